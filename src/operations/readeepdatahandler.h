#pragma once

#include "operations/datahandler.h"

// The EEPROM data of a read: collected into ImageBuffer, checked once (no second
// try), then the save step.
class ReadEEPDataHandler : public DataHandler {
 public:
  explicit ReadEEPDataHandler(OperationContext& context) : DataHandler(context, Memory::Eeprom) {}

 private:
  void OnData() override;
};
