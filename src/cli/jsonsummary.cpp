/*
 * Turns a run report, or the message of a refused command line, into the --json text. Both
 * documents have the same top-level keys, with null for what is unknown, so a reader can handle
 * them alike. Device results become objects in the order of the report. Inside such an object,
 * keys that do not apply, such as the model or the operation, are left out instead.
 */
#include "cli/jsonsummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cmath>

#include "operations/jsontext.h"

namespace {

QJsonValue Text(const std::string& text) { return JsonText(text); }

// Null stands for "nothing to tell"; fields that use Text directly, such as a device's name, show
// "" when empty.
QJsonValue TextOrNull(const std::string& text) {
  return text.empty() ? QJsonValue(QJsonValue::Null) : Text(text);
}

QJsonArray TextList(const std::vector<std::string>& texts) {
  QJsonArray list;
  for (const std::string& text : texts) list.append(Text(text));
  return list;
}

// The reason lines that follow "Port NAME error.", as one text.
QJsonValue Reason(const std::vector<std::string>& lines) {
  std::string text;
  // The break goes before a line, not after it, so "a" and "b" give "a\nb" without a trailing
  // break. An empty list leaves the text empty and becomes null.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return TextOrNull(text);
}

// Answered and Identified are tested separately: a device can have a signature here and still lack
// the model and size keys. Rounding the duration turns 1.23456 into 1.235.
QJsonObject DeviceObject(const DeviceResult& result) {
  const PLC& device = result.Device;
  QJsonObject object{
      {"name", Text(result.Target.Name)},
      {"address", result.Target.Address},
      {"signature", result.Answered ? Text(device.Sig.ToHex()) : QJsonValue(QJsonValue::Null)},
      {"steps", TextList(result.Steps)},
      {"verified", result.Verified},
      {"checksum_rereads", result.ChecksumRereads},
      {"repeated_requests", result.RepeatedRequests},
      {"partial_image", TextOrNull(result.PartialImage)},
      {"exit_code", ToInt(result.Code)},
      {"result", Text(ExitCodeName(result.Code))},
      {"outcome", Text(OutcomeName(result.Result))},
      {"status", Text(result.Status)},
      {"errors", TextList(result.Errors)},
      {"reason", Reason(result.PortReason)},
      // Milliseconds are what a clock on the host can tell apart.
      {"seconds", std::round(result.Seconds * 1000.0) / 1000.0},
  };
  if (result.Identified) {
    object.insert("model", Text(device.DeviceName));
    // QJsonValue has no constructor for unsigned integers, so the casts choose the qint64 one.
    object.insert("flash_size", static_cast<qint64>(device.FlashSize));
    object.insert("eeprom_size", static_cast<qint64>(device.EepromSize));
    object.insert("page_size", static_cast<qint64>(device.PageSize));
  }
  if (!result.File.empty()) object.insert("saved_to", Text(result.File));
  // Without a -U text all four keys are absent; with one, not_run is there even as an empty list.
  if (!result.Op.Text.empty()) {
    // -U: which of the operations this entry is.
    object.insert("operation", Text(result.Op.Text));
    object.insert("command", Text(CommandName(result.Op.Cmd)));
    object.insert("file", Text(result.Op.File));
    object.insert("not_run", TextList(result.NotRun));
  }
  return object;
}

std::string Document(const QJsonObject& object) {
  // The indented form already ends with a newline, so none is added.
  return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace

std::string JsonSummary(const RunReport& report) {
  QJsonArray devices;
  // A run without device results gives an empty array, not null, just as a usage error does.
  for (const DeviceResult& result : report.Devices) devices.append(DeviceObject(result));
  return Document({
      {"version", JsonSchemaVersion},
      {"command", Text(CommandName(report.Cmd))},
      {"file", TextOrNull(report.File)},
      {"port", Text(report.Port)},
      {"baudrate", static_cast<qint64>(report.Baudrate)},
      {"exit_code", ToInt(report.Code)},
      {"result", Text(ExitCodeName(report.Code))},
      {"error", TextOrNull(report.Error)},
      {"reason", Reason(report.PortReason)},
      {"devices", devices},
  });
}

std::string JsonUsageError(const std::string& message) {
  const QJsonValue none(QJsonValue::Null);
  return Document({
      {"version", JsonSchemaVersion},
      {"command", none},
      {"file", none},
      {"port", none},
      {"baudrate", none},
      {"exit_code", ToInt(ExitCode::Usage)},
      {"result", Text(ExitCodeName(ExitCode::Usage))},
      {"error", Text(message)},
      {"reason", none},
      {"devices", QJsonArray()},
  });
}
