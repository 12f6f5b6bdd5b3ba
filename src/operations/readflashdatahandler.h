#pragma once

#include "operations/datahandler.h"

// The pages of a flash read: each page checked and appended to ImageBuffer until it
// holds FlashSize bytes, then the save step.
class ReadFlashDataHandler : public DataHandler {
 public:
  explicit ReadFlashDataHandler(OperationContext& context) : DataHandler(context, Memory::Flash) {}

 private:
  void OnData() override;
};
