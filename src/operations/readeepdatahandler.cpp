#include "operations/readeepdatahandler.h"

#include "operations/exchange.h"

void ReadEEPDataHandler::OnData(const DataContainer& chunk) {
  if (Context.Control.Idle()) return;
  if (!CollectEeprom(chunk)) return;
  if (!ChecksumMatches(chunk, Context.State.ImageBuffer)) {
    Context.Ui.SetStatusText("EEPROM check sum error");
    EndOperation(Outcome::ChecksumError);
    return;
  }
  HandOverReadData(Memory::Eeprom);
}
