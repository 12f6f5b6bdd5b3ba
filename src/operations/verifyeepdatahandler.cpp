/*
 * Once the EEPROM has been read, settles the verification in one pass and hands the outcome to
 * EndData. The checks run from a source without an image, through one too big for the device, to
 * the byte comparison, and the first that fails decides.
 */
#include "operations/verifyeepdatahandler.h"

#include <string>

#include "operations/exchange.h"

void VerifyEEPDataHandler::OnData() { EndData(CompareWithSource()); }

bool VerifyEEPDataHandler::DiffersInSetBytes(const SourceData& source) const {
  const DataContainer& read = Context.State.ImageBuffer;
  for (const ByteSpan& span : source.Set.Spans()) {
    // End is exclusive: a span from 4 to 6 compares bytes 4 and 5.
    for (std::uint64_t at = span.Begin; at < span.End; ++at) {
      if (read.At(at) != source.Image->At(at)) return true;
    }
  }
  return false;
}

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
  // Checked before the comparison, which indexes the EEPROM read by the source's own addresses.
  if (model.Length() > eepromSize) {
    Context.Shell.ShowError("Model's file contains data which too big for " +
                            state.CurrentDevice.DeviceName);
    return Outcome::SourceTooBig;
  }
  if (DiffersInSetBytes(source)) {
    Context.Exchange.SetStatusText("Data differ");
    return Outcome::DataDiffer;
  }
  ReportComplete();
  return Outcome::Complete;
}
