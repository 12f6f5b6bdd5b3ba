#pragma once

#include "operations/datahandler.h"

// The EEPROM data of a verification: the whole EEPROM is read, the controls come back,
// then it is compared with the source file (bytes the file does not set must read 0xFF).
class VerifyEEPDataHandler : public DataHandler {
 public:
  explicit VerifyEEPDataHandler(OperationContext& context)
      : DataHandler(context, Memory::Eeprom, ControlsBack::OnceCollected) {}

 private:
  void OnData() override;

  // The comparison with the source file, after the controls were restored.
  Outcome CompareWithSource();
};
