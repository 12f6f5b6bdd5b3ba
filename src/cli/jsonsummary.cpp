#include "cli/jsonsummary.h"

#include <cstdio>

namespace {

std::string Escaped(unsigned char byte) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  if (byte < 0x20 || byte >= 0x7F) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", byte);
    return text;
  }
  return std::string(1, static_cast<char>(byte));
}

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

std::string Field(const std::string& name, const std::string& json) {
  return JsonString(name) + ": " + json;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string StringList(const std::vector<std::string>& texts) {
  std::string list = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) list += (i ? ", " : "") + JsonString(texts[i]);
  return list + "]";
}

std::string Join(const std::vector<std::string>& fields, const std::string& indent) {
  std::string text = "{\n";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    text += indent + "  " + fields[i] + (i + 1 < fields.size() ? ",\n" : "\n");
  }
  return text + indent + "}";
}

std::string DeviceObject(const DeviceResult& result) {
  const PLC& device = result.Device;
  std::vector<std::string> fields{
      Field("name", JsonString(result.Target.Name)),
      Field("address", std::to_string(result.Target.Address)),
      Field("signature", result.Answered ? JsonString(device.Sig.ToHex()) : "null"),
  };
  if (result.Identified) {
    fields.push_back(Field("model", JsonString(device.DeviceName)));
    fields.push_back(Field("flash_size", std::to_string(device.FlashSize)));
    fields.push_back(Field("eeprom_size", std::to_string(device.EepromSize)));
    fields.push_back(Field("page_size", std::to_string(device.PageSize)));
  }
  fields.push_back(Field("steps", StringList(result.Steps)));
  if (!result.File.empty()) fields.push_back(Field("saved_to", JsonString(result.File)));
  fields.push_back(Field("exit_code", std::to_string(ToInt(result.Code))));
  fields.push_back(Field("result", JsonString(ExitCodeName(result.Code))));
  fields.push_back(Field("status", JsonString(result.Status)));
  fields.push_back(Field("errors", StringList(result.Errors)));
  fields.push_back(Field("seconds", Number(result.Seconds)));
  return Join(fields, "    ");
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size();) {
    // Text is 8-bit: UTF-8 passes as it is, any other byte is read as Latin-1.
    const std::size_t length = Utf8Length(text, at);
    if (length > 0) {
      json.append(text, at, length);
      at += length;
    } else {
      json += Escaped(static_cast<unsigned char>(text[at++]));
    }
  }
  return json + "\"";
}

std::string JsonSummary(const RunReport& report) {
  std::string devices = "[";
  for (std::size_t i = 0; i < report.Devices.size(); ++i) {
    devices += std::string(i ? ", " : "\n    ") + DeviceObject(report.Devices[i]);
  }
  devices += report.Devices.empty() ? "]" : "\n  ]";
  std::vector<std::string> fields{
      Field("command", JsonString(CommandName(report.Cmd))),
      Field("file", report.File.empty() ? "null" : JsonString(report.File)),
      Field("port", JsonString(report.Port)),
      Field("baudrate", std::to_string(report.Baudrate)),
      Field("exit_code", std::to_string(ToInt(report.Code))),
      Field("result", JsonString(ExitCodeName(report.Code))),
      Field("error", report.Error.empty() ? "null" : JsonString(report.Error)),
      Field("devices", devices),
  };
  return Join(fields, "") + "\n";
}
