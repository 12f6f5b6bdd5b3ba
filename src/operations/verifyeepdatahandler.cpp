#include "operations/verifyeepdatahandler.h"

#include <string>

#include "operations/exchange.h"

void VerifyEEPDataHandler::OnData() { EndData(CompareWithSource()); }

Outcome VerifyEEPDataHandler::CompareWithSource() {
  const auto& state = Context.State;
  const auto eepromSize = static_cast<std::uint32_t>(state.CurrentDevice.EepromSize);
  const SourceData& source = state.Source.Eeprom;
  if (!source.Image) {
    Context.Shell.ShowError("Model's file format error.\n" + source.Problem);
    return Outcome::SourceFormatError;
  }
  DataContainer model(eepromSize);
  model.Append(*source.Image);
  if (model.Length() > eepromSize) {
    Context.Shell.ShowError("Model's file contains data which too big for " +
                            state.CurrentDevice.DeviceName);
    return Outcome::SourceTooBig;
  }
  // The bytes a write of the same file writes, 0 to its length - 1 (gaps in it as
  // 0xFF); the rest of the EEPROM is the device's own and no write touches it.
  if (model.Differs(state.ImageBuffer)) {
    Context.Exchange.SetStatusText("Data differ");
    return Outcome::DataDiffer;
  }
  ReportComplete();
  return Outcome::Complete;
}
