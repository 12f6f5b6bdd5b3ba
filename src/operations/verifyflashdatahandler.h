#pragma once

#include "operations/datahandler.h"

// The pages of a flash verification: each page checked and compared with the same
// page of the source image (0xFF past its end), up to the last page the image covers.
class VerifyFlashDataHandler : public DataHandler {
 public:
  explicit VerifyFlashDataHandler(OperationContext& context)
      : DataHandler(context, Memory::Flash) {}

 private:
  void OnData() override;
};
