/*
 * OnData merges the file onto the EEPROM image just read and then turns the same exchange into a
 * write. MergeSource leaves its result in State.ImageBuffer, whose length sizes the write command.
 * The writer is made the active frame handler and begun before the command goes out, so it is
 * already in place for whatever the device answers.
 */
#include "operations/mergeeepdatahandler.h"

#include "link/frames.h"
#include "operations/exchange.h"
#include "operations/writeeepframehandler.h"

void MergeEEPDataHandler::OnData() {
  MergeSource();
  auto& state = Context.State;
  const std::uint32_t length = state.ImageBuffer.Length();
  Context.Exchange.ShowDetail("EEPROM read; the file's bytes merged onto it, bytes 0 to " +
                              std::to_string(length - 1) + " are written");
  Context.Shell.SetProgress(ReadSteps + 1);
  Context.Transceiver.PauseOnLine(Context.Transceiver.Timings().StartPause);
  Context.Exchange.SetActiveFrameHandler(&writer_);
  writer_.BeginWrite();
  // The writer's progress continues after the read's 4 steps; the two steps set here are 5 and 6.
  writer_.SetProgressOffset(ReadSteps);
  const CommandFrame command(state.CurrentDevice.Sig.Address(), CMD_WRITE_EEPROM,
                             static_cast<std::int32_t>(length));
  if (!Context.Transceiver.SendCommand(command)) {
    Context.Exchange.LoseDevice(Outcome::PortError);
    return;
  }
  Context.Shell.SetProgress(ReadSteps + 2);
  Context.Exchange.BeginWaiting();
}

void MergeEEPDataHandler::MergeSource() {
  auto& state = Context.State;
  const DataContainer& file = *state.Source.Eeprom.Image;
  const std::uint32_t length = file.Length();
  DataContainer merged(static_cast<std::uint32_t>(state.CurrentDevice.EepromSize));
  merged.Append(state.ImageBuffer.Page(0, static_cast<std::int32_t>(length)));
  for (const ByteSpan& span : state.Source.Eeprom.Set.Spans()) {
    // A span's End is exclusive, and the bound on length cuts a span that reaches past the image:
    // with length 16, a span from 10 to 20 copies bytes 10 to 15.
    for (std::uint64_t at = span.Begin; at < span.End && at < length; ++at) {
      merged[static_cast<std::uint32_t>(at)] = file[static_cast<std::uint32_t>(at)];
    }
  }
  state.ImageBuffer = std::move(merged);
}
