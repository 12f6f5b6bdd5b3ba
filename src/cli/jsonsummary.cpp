#include "cli/jsonsummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cmath>

namespace {

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0 when the
// bytes there are none (a byte of another 8-bit encoding).
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// Text is 8-bit: well-formed UTF-8 is kept as it is, any other byte is read as the
// Latin-1 character it stands for, so the document is always valid UTF-8.
QJsonValue Text(const std::string& text) {
  QString string;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8Length(text, at);
    if (length > 0) {
      string += QString::fromUtf8(text.data() + at, static_cast<qsizetype>(length));
      at += length;
    } else {
      string += QChar(static_cast<unsigned char>(text[at++]));
    }
  }
  return string;
}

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
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return TextOrNull(text);
}

QJsonObject DeviceObject(const DeviceResult& result) {
  const PLC& device = result.Device;
  QJsonObject object{
      {"name", Text(result.Target.Name)},
      {"address", result.Target.Address},
      {"signature", result.Answered ? Text(device.Sig.ToHex()) : QJsonValue(QJsonValue::Null)},
      {"steps", TextList(result.Steps)},
      {"exit_code", ToInt(result.Code)},
      {"result", Text(ExitCodeName(result.Code))},
      {"status", Text(result.Status)},
      {"errors", TextList(result.Errors)},
      {"reason", Reason(result.PortReason)},
      // Milliseconds are what a clock on the host can tell apart.
      {"seconds", std::round(result.Seconds * 1000.0) / 1000.0},
  };
  if (result.Identified) {
    object.insert("model", Text(device.DeviceName));
    object.insert("flash_size", static_cast<qint64>(device.FlashSize));
    object.insert("eeprom_size", static_cast<qint64>(device.EepromSize));
    object.insert("page_size", static_cast<qint64>(device.PageSize));
  }
  if (!result.File.empty()) object.insert("saved_to", Text(result.File));
  return object;
}

std::string Document(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace

std::string JsonSummary(const RunReport& report) {
  QJsonArray devices;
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
