#pragma once

#include "image/sourceimage.h"
#include "operations/datahandler.h"

// The EEPROM data of a verification: the whole EEPROM is read, the controls come back,
// then it is compared with the source file over the bytes the file sets. A write keeps
// what the EEPROM held in the gaps of a file (and below its first byte), so those are
// the device's own, as is the rest of the EEPROM.
class VerifyEEPDataHandler : public DataHandler {
 public:
  explicit VerifyEEPDataHandler(OperationContext& context)
      : DataHandler(context, Memory::Eeprom, ControlsBack::OnceCollected) {}

 private:
  void OnData() override;

  // The comparison with the source file, after the controls were restored.
  Outcome CompareWithSource();
  // True when a byte the file sets differs from the EEPROM read.
  bool DiffersInSetBytes(const SourceData& source) const;
};
