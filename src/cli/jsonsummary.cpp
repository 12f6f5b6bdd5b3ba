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
  for (const char c : text) json += Escaped(static_cast<unsigned char>(c));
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
