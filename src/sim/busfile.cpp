/*
 * Turns the text of a bus file into a filled BusFile, or gives up at the first fault it meets with
 * a message that says where. Lines are first sorted into bus-wide settings, device lines and
 * device settings. The groups are then worked off in that order and the memory images are loaded
 * last, so lines of different kinds may be mixed freely in the file. The conversion helpers throw
 * without knowing the line, the reader adds the line number and setting name, and Read turns the
 * exception into the returned error text.
 */
#include "sim/busfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "image/modelfile.h"
#include "image/strtoint.h"
#include "image/textfile.h"
#include "sim/devicemodel.h"
#include "sim/hexmemoryfile.h"

namespace {

// A value that does not fit its key; caught with the line it came from.
class SettingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The lambda takes unsigned char because tolower is undefined for negative values other than EOF,
// which bytes above 0x7F become where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Tries the same conversion that AddDevice and ApplyDeviceSetting apply to an address later, so a
// name sorted as an address here also converts there.
bool IsInteger(const std::string& text) {
  try {
    StrToInt(text);
    return true;
  } catch (const ConversionError&) {
    return false;
  }
}

// A non-negative decimal number with an optional fraction ("9", "3.3", ".5"), blanks
// before it allowed, nothing after it.
double Decimal(const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) begin = text.size();
  const char* first = text.data() + begin;
  const char* last = text.data() + text.size();
  // The characters are checked first because from_chars alone would also take a minus sign, an
  // exponent, inf or nan. So "-1" and "1e3" are refused, as are "", "." and "1.2.3", while "5."
  // passes.
  const bool shape =
      first != last &&
      std::all_of(first, last,
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }) &&
      std::count(first, last, '.') <= 1 && !(last - first == 1 && *first == '.');
  double value = 0;
  if (!shape || std::from_chars(first, last, value).ptr != last) {
    throw SettingError(Quoted(text) + " is not a valid number");
  }
  return value;
}

std::chrono::nanoseconds Milliseconds(const std::string& text) {
  const double ms = Decimal(text);
  // The limit keeps the result at or below 1e13 ns, well within a long long.
  if (ms > 1e7) throw SettingError(Quoted(text) + " ms is too long");
  // The cast cuts off the fraction, so 0.5 is added to round to the nearest nanosecond: "3.3"
  // gives 3300000 even if the product lands just below that.
  return std::chrono::nanoseconds(static_cast<long long>(ms * 1e6 + 0.5));
}

// Zero passes; a setting that needs at least 1, such as AdapterPacket, checks that itself.
int Count(const std::string& text) {
  const std::int32_t value = StrToInt(text);
  if (value < 0) throw SettingError(Quoted(text) + " is negative");
  return value;
}

std::vector<std::string> CommaList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    // Empty pieces are kept: "3,,5" gives "3", "" and "5", and an empty text gives one empty item.
    items.push_back(
        text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return items;
    from = comma + 1;
  }
}

// Works on the text of the path alone and does not look at the disk: with base "sim", "../a.hex"
// becomes "a.hex". An empty value is refused because joined to base it would name the directory
// itself.
std::string Resolve(const std::filesystem::path& base, const std::string& value) {
  if (value.empty()) throw SettingError("empty path");
  const std::filesystem::path path(value);
  return (path.is_absolute() ? path : base / path).lexically_normal().string();
}

// The places a handler may write to. The two file names live in the reader, not in BusDevice,
// since they are needed only until LoadMemory has run. As the members are references, a context
// must not outlast the device and reader it was made from.
struct SettingContext {
  BusDevice& Device;
  const std::filesystem::path& Base;
  std::string& FlashFile;
  std::string& EepromFile;
};

using SettingHandler = std::function<void(SettingContext&, const std::string&)>;

// Keys must be entered in lower case, because ApplyDeviceSetting lowers a name before looking it
// up. The table is built on the first call and shared from then on.
const std::map<std::string, SettingHandler>& DeviceSettings() {
  static const std::map<std::string, SettingHandler> table = {
      {"flash", [](SettingContext& c, const std::string& v) { c.FlashFile = Resolve(c.Base, v); }},
      {"eeprom",
       [](SettingContext& c, const std::string& v) { c.EepromFile = Resolve(c.Base, v); }},
      {"state",
       [](SettingContext& c, const std::string& v) { c.Device.StateDir = Resolve(c.Base, v); }},
      {"pagewritems",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Timings.PageWrite = Milliseconds(v);
       }},
      {"eeprombytems",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Timings.EepromByte = Milliseconds(v);
       }},
      {"ackgapms", [](SettingContext& c,
                      const std::string& v) { c.Device.Setup.Timings.AckGap = Milliseconds(v); }},
      {"rxtimeoutms",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Timings.RxTimeout = Milliseconds(v);
       }},
      {"replydelayms",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Timings.ReplyDelay = Milliseconds(v);
       }},
      {"addresspausems",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Timings.AddressPause = Milliseconds(v);
       }},
      {"noanswer", [](SettingContext& c,
                      const std::string& v) { c.Device.Setup.Faults.NoAnswer = StrToInt(v) != 0; }},
      {"stopafterframes",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Faults.StopAfterFrames = Count(v);
       }},
      {"badchecksum",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Faults.BadChecksumBlocks = Count(v);
       }},
      {"badchecksumpage",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Faults.BadChecksumPage = Count(v);
       }},
      {"replyaddress",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Faults.ReplyAddress = ToByte(StrToInt(v));
       }},
      {"signatureaddress",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Faults.SignatureAddress = ToByte(StrToInt(v));
       }},
      {"unsupported",
       [](SettingContext& c, const std::string& v) {
         // The word counts only when it is the whole value; inside a list it would be converted as
         // a number like the other items. Repeated numbers in a list collapse, as they go into a
         // set.
         if (Lower(v) == "all") {
           c.Device.Setup.Faults.UnsupportedAll = true;
           return;
         }
         for (const std::string& item : CommaList(v))
           c.Device.Setup.Faults.Unsupported.insert(ToByte(StrToInt(item)));
       }},
      {"overrun",
       [](SettingContext& c, const std::string& v) { c.Device.Setup.Faults.Overrun = Count(v); }},
      {"splitat",
       [](SettingContext& c, const std::string& v) {
         // Positions are appended in the order given, without sorting or removing repeats.
         for (const std::string& item : CommaList(v))
           c.Device.Setup.Faults.SplitAt.push_back(static_cast<std::size_t>(Count(item)));
       }},
      {"splitpausems",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Faults.SplitPause = Milliseconds(v);
       }},
      {"flashwriteerrorat",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Faults.FlashWriteErrorAt = Count(v);
       }},
      {"eepromwriteerrorat",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Faults.EepromWriteErrorAt = Count(v);
       }},
      {"outofrangefrompage",
       [](SettingContext& c, const std::string& v) {
         c.Device.Setup.Faults.OutOfRangeFromPage = Count(v);
       }},
      {"pageorder",
       [](SettingContext& c, const std::string& v) {
         static const std::map<std::string, PageOrder> orders = {
             {"ascending", PageOrder::Ascending},
             {"descending", PageOrder::Descending},
             {"zerolast", PageOrder::ZeroLast}};
         const auto order = orders.find(Lower(v));
         if (order == orders.end())
           throw SettingError(Quoted(v) + " is not ascending, descending or zerolast");
         c.Device.Setup.Faults.Order = order->second;
       }},
  };
  return table;
}

std::uint32_t SixDigitSignature(const std::string& text) {
  // Both checks come before the conversion, so a sign, a blank or a "0x" of its own is refused.
  // Six digits give at most 0xFFFFFF, which fits a signed 32-bit value, so the cast keeps it
  // unchanged.
  if (text.size() != 6 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); })) {
    throw SettingError(Quoted(text) + " is not a six-digit signature");
  }
  return static_cast<std::uint32_t>(StrToInt("0x" + text));
}

// One "name=value" line of the file, with its number for messages.
struct Entry {
  // Counted from 1.
  std::size_t Line;
  std::string Name;
  std::string Value;
};

// Fills the caller's BusFile in place and is made for a single Read, since the entry lists only
// grow. contexts_[i] belongs to bus_.Devices[i]; the two vectors must grow together.
class BusFileReader {
 public:
  BusFileReader(const std::string& path, const std::string& defaultModels, BusFile& bus)
      : path_(path),
        base_(std::filesystem::path(path).parent_path()),
        defaultModels_(defaultModels),
        bus_(bus) {}

  bool Read(std::string& error) {
    try {
      Collect(ReadTextFile(path_));
      // The order of these steps matters: AddDevice needs the final ModelsDir, a device setting
      // needs its device to exist, and LoadMemory needs both the sizes from the model and the file
      // names from the settings.
      ReadBusSettings();
      for (const Entry& e : devices_) AddDevice(e);
      for (const Entry& e : deviceSettings_) ApplyDeviceSetting(e);
      for (std::size_t i = 0; i < bus_.Devices.size(); ++i) LoadMemory(i);
      return true;
    } catch (const FileOpenError& e) {
      error = e.what();
    } catch (const std::runtime_error& e) {
      error = path_ + ", " + e.what();
    }
    return false;
  }

 private:
  // Throws a plain runtime_error, not a SettingError, so a call from inside a try block passes the
  // handlers there and the setting's name is not added twice.
  [[noreturn]] static void Fail(const Entry& e, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(e.Line) + ": " + what);
  }

  void Collect(const TextLines& lines) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string& line = lines[n];
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos || line[0] == '#') continue;
      // The first "=" splits the line, so a value may itself contain "=". Nothing is trimmed here.
      Entry e{n + 1, line.substr(0, equals), line.substr(equals + 1)};
      const std::size_t dot = e.Name.find('.');
      // "5=1E950F" is a device line, "5.PageWriteMs=9" a device setting and "Echo=1" a bus
      // setting. A name such as "x.Echo" also lands among the bus settings, where it is refused as
      // unknown.
      if (dot == std::string::npos && IsInteger(e.Name)) {
        devices_.push_back(e);
      } else if (dot != std::string::npos && IsInteger(e.Name.substr(0, dot))) {
        deviceSettings_.push_back(e);
      } else {
        busSettings_.push_back(e);
      }
    }
  }

  void ReadBusSettings() {
    std::set<std::string> seen;
    // Set before the loop so that a Models line replaces it.
    bus_.ModelsDir = defaultModels_;
    for (const Entry& e : busSettings_) {
      const std::string key = Lower(e.Name);
      try {
        if (!IsBusSetting(key)) Fail(e, "unknown setting '" + e.Name + "'");
        // A repeated key is skipped before its value is looked at, so a bad value there does no
        // harm. An unknown name is an error each time.
        if (!seen.insert(key).second) continue;
        ApplyBusSetting(e, key);
      } catch (const SettingError& x) {
        Fail(e, e.Name + ": " + x.what());
      } catch (const ConversionError& x) {
        Fail(e, e.Name + ": " + x.what());
      }
    }
  }

  // Must list the same keys as the branches of ApplyBusSetting: a key found only here would be
  // accepted without effect, one found only there would be refused.
  static bool IsBusSetting(const std::string& key) {
    static const std::set<std::string> keys = {
        "timescale", "echo", "models", "adapterlatencyms", "adapterpacket", "adapterlowlatency"};
    return keys.count(key) != 0;
  }

  void ApplyBusSetting(const Entry& e, const std::string& key) {
    if (key == "timescale") {
      bus_.TimeScale = Decimal(e.Value);
      // Decimal yields no negative number, so the lower bound refuses just 0; 1000 itself is
      // allowed.
      if (*bus_.TimeScale <= 0 || *bus_.TimeScale > 1000)
        Fail(e, "TimeScale must lie above 0, at most 1000");
    } else if (key == "echo") {
      if (e.Value != "0" && e.Value != "1") Fail(e, "Echo must be 0 or 1");
      bus_.Echo = e.Value == "1";
    } else if (key == "models") {
      bus_.ModelsDir = Resolve(base_, e.Value);
    } else if (key == "adapterlatencyms") {
      bus_.AdapterLatency = Milliseconds(e.Value);
    } else if (key == "adapterpacket") {
      const int packet = Count(e.Value);
      if (packet < 1) Fail(e, "AdapterPacket must be at least 1");
      bus_.AdapterPacket = static_cast<std::size_t>(packet);
    } else if (key == "adapterlowlatency") {
      if (e.Value != "0" && e.Value != "1") Fail(e, "AdapterLowLatency must be 0 or 1");
      bus_.AdapterLowLatency = e.Value == "1";
    }
  }

  void AddDevice(const Entry& e) {
    const std::uint8_t address = ToByte(StrToInt(e.Name));
    if (address == 0) Fail(e, "0 is not a bus address");
    // Unlike a repeated setting, a repeated address is an error, because Find could reach only the
    // first of the two devices.
    if (Find(address) != nullptr) Fail(e, "a second device at address " + std::to_string(address));
    BusDevice device;
    device.Setup.Address = address;
    try {
      device.Setup.Signature = SixDigitSignature(e.Value);
    } catch (const SettingError& x) {
      Fail(e, x.what());
    }
    DeviceModel model;
    std::string why;
    // The device joins the bus only once its model has been read, so each entry in Devices has a
    // checked geometry.
    if (!ReadDeviceModel(ModelFilePath(bus_.ModelsDir, device.Setup.Signature), model, why))
      Fail(e, why);
    device.Setup.DeviceName = model.Name;
    device.Setup.FlashSize = model.FlashSize;
    device.Setup.EepromSize = model.EepromSize;
    device.Setup.PageSize = model.PageSize;
    bus_.Devices.push_back(device);
    // Keeps contexts_ in step with Devices; ApplyDeviceSetting and LoadMemory use one index for
    // both.
    contexts_.push_back({});
  }

  void ApplyDeviceSetting(const Entry& e) {
    const std::size_t dot = e.Name.find('.');
    const std::uint8_t address = ToByte(StrToInt(e.Name.substr(0, dot)));
    const std::string key = Lower(e.Name.substr(dot + 1));
    BusDevice* device = Find(address);
    if (device == nullptr)
      Fail(e, "setting '" + e.Name + "' for address " + std::to_string(address) +
                  ", which has no device line");
    // Both calls return the same static map, which is what makes comparing the iterators valid.
    const auto handler = DeviceSettings().find(key);
    if (handler == DeviceSettings().end()) Fail(e, "unknown setting '" + e.Name + "'");
    // The pointer came from Find and points into the vector's storage, so the difference is the
    // device's index.
    const std::size_t index = static_cast<std::size_t>(device - bus_.Devices.data());
    if (!contexts_[index].Seen.insert(key).second) return;
    SettingContext context{*device, base_, contexts_[index].FlashFile, contexts_[index].EepromFile};
    try {
      handler->second(context, e.Value);
    } catch (const SettingError& x) {
      Fail(e, e.Name + ": " + x.what());
    } catch (const ConversionError& x) {
      Fail(e, e.Name + ": " + x.what());
    }
  }

  // A device without a flash or eeprom setting keeps the memory its LoaderSetup started with.
  // Errors name the device, as the line of the setting is no longer at hand.
  void LoadMemory(std::size_t index) {
    LoaderSetup& setup = bus_.Devices[index].Setup;
    std::string why;
    if (!contexts_[index].FlashFile.empty() &&
        !ReadHexMemory(contexts_[index].FlashFile, setup.FlashSize, setup.Flash, why)) {
      throw std::runtime_error("device " + std::to_string(setup.Address) + ": " + why);
    }
    if (!contexts_[index].EepromFile.empty() &&
        !ReadHexMemory(contexts_[index].EepromFile, setup.EepromSize, setup.Eeprom, why)) {
      throw std::runtime_error("device " + std::to_string(setup.Address) + ": " + why);
    }
  }

  // The pointer stays valid only until the next device is added, since push_back may move the
  // vector's storage.
  BusDevice* Find(std::uint8_t address) {
    for (BusDevice& d : bus_.Devices) {
      if (d.Setup.Address == address) return &d;
    }
    return nullptr;
  }

  // What the reader remembers for one device. Seen is kept per device, so the same key may be set
  // once for each address.
  struct DeviceFiles {
    std::set<std::string> Seen;
    std::string FlashFile;
    std::string EepromFile;
  };

  std::string path_;
  std::filesystem::path base_;
  std::string defaultModels_;
  BusFile& bus_;
  std::vector<Entry> devices_;
  std::vector<Entry> deviceSettings_;
  std::vector<Entry> busSettings_;
  std::vector<DeviceFiles> contexts_;
};

}  // namespace

bool ReadBusFile(const std::string& path, const std::string& defaultModelsDir, BusFile& bus,
                 std::string& error) {
  // Clears whatever the caller had in bus, also when the read then fails; after a failure bus may
  // be partly filled.
  bus = BusFile{};
  return BusFileReader(path, defaultModelsDir, bus).Read(error);
}
