// The real readers of config.cfg, items.cfg, prefix.cfg, a model file and a bus file,
// each given an arbitrary file and compared with a reference reader written here from
// the files' documented rules (textlines.h, namevalue.h, strtoint.h, startupconfig.h,
// modelfile.h, busfile.h): a value read wrongly, an error that should have been one (or was not)
// aborts.
//
// The first byte picks the file, the rest is its contents.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/modelfile.h"
#include "image/strtoint.h"
#include "operations/startupconfig.h"
#include "referenceconfig.h"
#include "sim/busfile.h"

namespace {

using namespace Reference;

// Prints the failed rule and aborts, so the fuzzer records the input as a crash. Unlike assert, it
// still works in builds that define NDEBUG.
void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "config_fuzzer: %s\n", what);
    std::abort();
  }
}

// One folder for the whole run, with a model file for signature 1E950F.
const std::string& Folder() {
  // The initializer runs on the first call only, so later inputs share one folder. mkdtemp writes
  // the chosen name over the X's in place, which is why it gets the string's own buffer.
  static const std::string folder = [] {
    std::string pattern = "/tmp/config-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    // FLASHEND and PAGESIZE count words: (0x3FFF + 1) * 2 = 32768 bytes of flash and 64 * 2 = 128
    // bytes a page, the figures BusFileCheck expects. Change them together.
    std::ofstream(pattern + "/1E950F.cfg")
        << "DEVICE=ATmega328P\nFLASHEND=0x3FFF\nEEPROMEND=0x3FF\nPAGESIZE=64\n";
    return pattern;
  }();
  return folder;
}

// Truncates, so nothing of an earlier input is left behind. The temporary stream closes at the end
// of its statement, so the contents are on disk before a reader opens the returned path.
std::string Put(const char* name, const std::string& text) {
  const std::string path = Folder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

void ConfigFile(const std::string& text) {
  Put(ConfigFileName, text);
  const Lines lines = SplitText(text);
  std::optional<PortSettings> real;
  // A StartupError leaves real empty, which stands for "refused" below. Another exception type is
  // not caught and ends the run as a failure.
  try {
    real = ReadPortSettings(Folder());
  } catch (const StartupError&) {
  }
  const std::optional<std::string> port = Lookup(lines, "port");
  const std::optional<std::string> baud = Lookup(lines, "baudrate");
  const std::optional<std::int32_t> rate = baud ? Integer(*baud) : std::nullopt;
  // The port may be empty but not missing, and the baud rate needs only to be an integer: no range
  // is applied to it here.
  bool good = port && port->size() <= 4096 && rate;
  // The adapter keys: each optional, each within its limits when there.
  const auto limited = [&](const char* key, std::int32_t low, std::int32_t high,
                           std::int32_t fallback) -> std::optional<std::int32_t> {
    const std::optional<std::string> value = Lookup(lines, key);
    // A missing key gives the fallback, but a key that is there and malformed or out of range
    // gives nullopt. The caller can thus tell "use the default" from "refuse the file".
    if (!value) return fallback;
    const std::optional<std::int32_t> number = Integer(*value);
    if (!number || *number < low || *number > high) return std::nullopt;
    return number;
  };
  const std::optional<std::int32_t> echo = limited("echo", 0, 1, 0);
  const std::optional<std::int32_t> rs485 = limited("rs485", 0, 1, 0);
  // Tests that both values were readable, not that they are nonzero: "echo=0" is still good.
  good = good && echo && rs485;
  std::optional<std::int32_t> rtsOnSend = 1, before = 0, after = 0;
  // The three dependent keys count only with rs485=1; with rs485=0 a delay of 5000 does not spoil
  // the file. Testing good first also keeps *rs485 from being read when empty.
  if (good && *rs485 == 1) {
    rtsOnSend = limited("rs485rtsonsend", 0, 1, 1);
    before = limited("rs485delaybeforesend", 0, 1000, 0);
    after = limited("rs485delayaftersend", 0, 1000, 0);
    good = rtsOnSend && before && after;
  }
  Check(real.has_value() == good, "config.cfg accepted or refused against its rules");
  // The dereferences below rely on this return: past it, port, rate and the adapter values are all
  // set.
  if (!good) return;
  std::string expectedPort = *port;
  // A relative simulator path is taken from the configuration folder: "sim:bus.cfg" becomes
  // "sim:", the folder, then "/bus.cfg". "sim:" alone and "sim:/x" stay as written.
  if (expectedPort.starts_with("sim:") && expectedPort.size() > 4 && expectedPort[4] != '/') {
    expectedPort = "sim:" + Folder() + "/" + expectedPort.substr(4);
  }
  Check(real->Port == expectedPort, "Port");
  Check(real->Baudrate == *rate, "Baudrate");
  Check(real->Line.Echo == (*echo == 1), "Echo");
  Check(real->Line.Rs485.has_value() == (*rs485 == 1), "RS485");
  if (real->Line.Rs485) {
    Check(real->Line.Rs485->RtsOnSend == (*rtsOnSend == 1), "RS485RtsOnSend");
    Check(real->Line.Rs485->DelayBeforeSendMs == static_cast<std::uint32_t>(*before),
          "RS485DelayBeforeSend");
    Check(real->Line.Rs485->DelayAfterSendMs == static_cast<std::uint32_t>(*after),
          "RS485DelayAfterSend");
  }
}

void ItemsFile(const std::string& text) {
  Put(ItemsFileName, text);
  const Lines lines = SplitText(text);
  std::optional<std::vector<DeviceItem>> real;
  try {
    real = ReadDeviceItems(Folder());
  } catch (const StartupError& error) {
    Check(std::string(error.what()).starts_with("File items.cfg format error\n"),
          "an items.cfg error names the file");
  }
  // Every line is an entry: its name, and the address of the first line of that name.
  std::vector<DeviceItem> expected;
  for (const std::string& line : lines) {
    const std::string name = NameOf(line);
    // With "Pump=5" and "pump=7" both entries get address 5, each under its own spelling. A line
    // without "=" has an empty name, so it is bad unless some line starts with "=".
    const std::optional<std::string> value = Lookup(lines, name);
    const std::optional<std::int32_t> address = Integer(value.value_or(""));
    if (!address) {
      Check(!real, "items.cfg with a bad address accepted");
      return;
    }
    // Only the low byte is kept: 300 becomes 44 and -1 becomes 255.
    expected.push_back({name, static_cast<std::uint8_t>(*address & 0xFF)});
  }
  Check(real.has_value(), "a good items.cfg refused");
  Check(real->size() == expected.size(), "items.cfg entry count");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Check((*real)[i].Name == expected[i].Name, "items.cfg name");
    Check((*real)[i].Address == expected[i].Address, "items.cfg address");
  }
}

void PrefixFile(const std::string& text) {
  Put(PrefixFileName, text);
  const Lines lines = SplitText(text);
  // Two levels: the outer optional is empty when the reader threw, the inner one when it reported
  // no file. Put has just written the file, so an empty inner one is an error.
  std::optional<std::optional<DataContainer>> real;
  try {
    real = ReadPrefixBytes(Folder());
  } catch (const StartupError& error) {
    Check(std::string(error.what()).starts_with("File prefix.cfg format error\n"),
          "a prefix.cfg error names the file");
  }
  constexpr std::size_t TransmitBuffer = 4098;
  std::vector<std::uint8_t> expected;
  // 4098 lines may pass, 4099 are refused whatever they hold. An empty file is good and gives zero
  // bytes.
  bool good = lines.size() <= TransmitBuffer;
  for (std::size_t i = 0; good && i < lines.size(); ++i) {
    const std::optional<std::int32_t> value = Integer(lines[i]);
    good = value.has_value();
    if (good) expected.push_back(static_cast<std::uint8_t>(*value & 0xFF));
  }
  Check(real.has_value() == good, "prefix.cfg accepted or refused against its rules");
  if (!good) return;
  Check(real->has_value(), "an existing prefix.cfg read as missing");
  const DataContainer& bytes = **real;
  Check(bytes.Length() == expected.size(), "prefix byte count");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Check(bytes[static_cast<std::uint32_t>(i)] == expected[i], "prefix byte");
  }
}

// Each value is read on its own, as the readers do: a failure of one leaves the others.
void ModelFileCheck(const std::string& text) {
  const std::string path = Put("model.cfg", text);
  const Lines lines = SplitText(text);
  // Built outside any try: a bad number must surface when its getter is called, not here.
  const ModelFile model(path);
  Check(model.DeviceName() == Lookup(lines, "device").value_or(""), "DEVICE");
  // Widened to 64 bits so the arithmetic below cannot overflow: a FLASHEND of 2147483647 gives
  // 4294967296.
  const auto value = [&](const char* key) -> std::optional<std::int64_t> {
    const std::optional<std::string> found = Lookup(lines, key);
    if (!found) return std::nullopt;
    return Integer(*found);
  };
  // Turns a ConversionError into nullopt, so a getter's failure compares equal to a missing or
  // malformed value in the reference.
  const auto read = [](auto get) -> std::optional<std::int64_t> {
    try {
      return get();
    } catch (const ConversionError&) {
      return std::nullopt;
    }
  };
  const std::optional<std::int64_t> flash = value("flashend");
  const std::optional<std::int64_t> eeprom = value("eepromend");
  const std::optional<std::int64_t> page = value("pagesize");
  Check(read([&] { return model.FlashSize(); }) ==
            (flash ? std::optional<std::int64_t>((*flash + 1) * 2) : std::nullopt),
        "FLASHEND");
  Check(read([&] { return model.EepromSize(); }) ==
            (eeprom ? std::optional<std::int64_t>(*eeprom + 1) : std::nullopt),
        "EEPROMEND");
  Check(read([&] { return model.PageSize(); }) ==
            (page ? std::optional<std::int64_t>(*page * 2) : std::nullopt),
        "PAGESIZE");
}

void BusFileCheck(const std::string& text) {
  const std::string path = Put("bus.cfg", text);
  BusFile bus;
  std::string error;
  const bool read = ReadBusFile(path, Folder(), bus, error);
  // The verdict has three outcomes. MayFail covers settings the reference does not judge, so
  // either result passes; only a refusal of MustRead or a reading of MustFail is wrong.
  const BusVerdict verdict = JudgeBusFile(SplitText(text));
  if (!read) {
    Check(verdict.Outcome != BusVerdict::MustRead, "a good bus file refused");
    Check(error.starts_with(path + ", line ") || error.starts_with(path + ", device "),
          "a bus file error names the file and the line");
    return;
  }
  Check(verdict.Outcome != BusVerdict::MustFail, "a bad bus file read");
  // Also compared under MayFail: once the file was read, its devices must match in number and in
  // file order.
  Check(bus.Devices.size() == verdict.Devices.size(), "bus device count");
  for (std::size_t i = 0; i < bus.Devices.size(); ++i) {
    Check(bus.Devices[i].Setup.Address == verdict.Devices[i].Address, "bus device address");
    Check(bus.Devices[i].Setup.Signature == verdict.Devices[i].Signature, "bus device signature");
    Check(bus.Devices[i].Setup.FlashSize == 32768 && bus.Devices[i].Setup.PageSize == 128,
          "bus device model");
  }
  Check(bus.Echo == verdict.Echo, "bus Echo");
  Check(bus.TimeScale.has_value() == verdict.TimeScale.has_value(), "bus TimeScale given");
  if (bus.TimeScale) {
    // Relative tolerance, since two decimal conversions may differ in the last bits. The check
    // above guarantees that the reference has a scale too, and MustFail has already ruled out zero
    // and negative ones.
    Check(std::fabs(*bus.TimeScale - *verdict.TimeScale) <= 1e-9 * *verdict.TimeScale,
          "bus TimeScale");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Built from pointer and length, so NUL bytes in the input are kept. The size check above keeps
  // size - 1 from wrapping; a one-byte input means an empty file.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The remainder spreads all byte values over the five readers: 7 picks prefix.cfg, 9 the bus
  // file. Reordering the cases changes what a saved corpus input tests.
  switch (data[0] % 5) {
    case 0:
      ConfigFile(text);
      break;
    case 1:
      ItemsFile(text);
      break;
    case 2:
      PrefixFile(text);
      break;
    case 3:
      ModelFileCheck(text);
      break;
    default:
      BusFileCheck(text);
      break;
  }
  return 0;
}
