#include "operations/readeepdatahandler.h"

#include "operations/exchange.h"

void ReadEEPDataHandler::OnData(const DataContainer& chunk) {
  if (Context.Control.Idle()) return;
  if (!CollectEeprom(chunk)) return;
  if (!EepromChecksumPassed(chunk)) {
    EndOperation(Outcome::ChecksumError);
    return;
  }
  HandOverReadData(Memory::Eeprom);
}
