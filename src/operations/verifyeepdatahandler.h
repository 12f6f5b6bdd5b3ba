#pragma once

#include "operations/datahandler.h"

// The EEPROM data of a verification: the whole EEPROM is read, the controls come back,
// then it is compared with the source file over the bytes a write of it writes: 0 to
// the file's length - 1, where bytes the file leaves out must read 0xFF.
class VerifyEEPDataHandler : public DataHandler {
 public:
  explicit VerifyEEPDataHandler(OperationContext& context)
      : DataHandler(context, Memory::Eeprom, ControlsBack::OnceCollected) {}

 private:
  void OnData() override;

  // The comparison with the source file, after the controls were restored.
  Outcome CompareWithSource();
};
