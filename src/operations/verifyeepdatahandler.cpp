#include "operations/verifyeepdatahandler.h"

#include <string>

#include "operations/exchange.h"

void VerifyEEPDataHandler::OnData() { EndData(CompareWithSource()); }

Outcome VerifyEEPDataHandler::CompareWithSource() {
  const auto& state = Context.State;
  const auto eepromSize = static_cast<std::uint32_t>(state.CurrentDevice.EepromSize);
  DataContainer model(eepromSize);
  std::string problem;
  if (!model.LoadHex(state.SourceLines, &problem)) {
    Context.Ui.ShowError("Model's file format error.\n" + problem);
    return Outcome::SourceFormatError;
  }
  if (model.Length() > eepromSize) {
    Context.Ui.ShowError("Model's file contains data which too big for " +
                         state.CurrentDevice.DeviceName);
    return Outcome::SourceTooBig;
  }
  if (state.ImageBuffer.Differs(model)) {
    Context.Ui.SetStatusText("Data differ");
    return Outcome::DataDiffer;
  }
  ReportComplete();
  return Outcome::Complete;
}
