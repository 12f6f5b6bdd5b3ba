/*
 * Builds the result line of one device from its DeviceResult, which it only reads. SummaryLine
 * picks the first form that fits, in the order dry run, answered lookup, success, failure, and
 * then appends the counts of repeated work to whichever it took. DeviceFacts supplies the
 * identification for the first two forms.
 */
#include "cli/summaryline.h"

#include "cli/printable.h"

namespace {

std::string Failure(ExitCode code) {
  return ExitCodeName(code) + " (exit " + std::to_string(ToInt(code)) + ")";
}

std::string StepsText(const DeviceResult& result, Command command) {
  // Without recorded steps the command's name stands in, so the line still says what was
  // attempted.
  if (result.Steps.empty()) return CommandName(command);
  std::string text;
  for (const std::string& step : result.Steps) text += (text.empty() ? "" : ", ") + step;
  return text;
}

// What the steps had to do again, and a partial image a write left.
std::string Counts(const DeviceResult& result) {
  // One reread and two repeats give "; 1 page read again; 2 requests repeated". Zero counts and an
  // empty partial image add nothing.
  std::string text;
  if (result.ChecksumRereads > 0)
    text += "; " + std::to_string(result.ChecksumRereads) +
            (result.ChecksumRereads == 1 ? " page read again" : " pages read again");
  if (result.RepeatedRequests > 0)
    text += "; " + std::to_string(result.RepeatedRequests) +
            (result.RepeatedRequests == 1 ? " request repeated" : " requests repeated");
  if (!result.PartialImage.empty()) text += "; " + result.PartialImage;
  return text;
}

}  // namespace

std::string SummaryLine(const DeviceResult& result, Command command, bool dryRun) {
  std::string line = result.Target.Label() + ": ";
  const bool lookup = command == Command::Identify || command == Command::Scan;
  // A lookup has the same facts to report in a dry run, so it skips this form and takes one of
  // those below.
  if (dryRun && !lookup) {
    line += "dry run of " + CommandName(command) + ": ";
    line += result.Answered ? DeviceFacts(result) + "; " : std::string();
    const char* nothing = IsWrite(command)  ? "nothing was written"
                          : IsRead(command) ? "nothing was read"
                                            : "nothing was compared";
    line += result.Code == ExitCode::Success ? nothing : Failure(result.Code);
  } else if (lookup && result.Answered) {
    line += DeviceFacts(result);
    // A device that answered keeps its facts even when the lookup failed, with the failure after
    // them. A lookup without an answer goes on to the last two forms.
    if (result.Code != ExitCode::Success) line += ": " + Failure(result.Code);
  } else if (result.Code == ExitCode::Success) {
    line += StepsText(result, command) + ": Complete successfully";
    if (!result.File.empty()) line += ", saved to " + result.File;
  } else {
    line += StepsText(result, command) + ": " + Failure(result.Code);
  }
  return line + Counts(result) + "\n";
}

std::string DeviceFacts(const DeviceResult& result) {
  const PLC& device = result.Device;
  std::string text = device.Sig.ToHex();
  if (!result.Identified) return text;
  text += ' ';
  text += device.DeviceName.empty() ? std::string("(no name)") : Printable(device.DeviceName);
  text += ", flash " + std::to_string(device.FlashSize) + " bytes";
  text += ", EEPROM " + std::to_string(device.EepromSize) + " bytes";
  text += ", page " + std::to_string(device.PageSize) + " bytes";
  return text;
}
