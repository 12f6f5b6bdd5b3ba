#include "cli/options.h"

#include <array>
#include <functional>
#include <map>
#include <utility>

#include "image/configtext.h"

namespace {

struct CommandEntry {
  Command Cmd;
  const char* Name;
};

constexpr std::array<CommandEntry, 8> Commands{{
    {Command::Identify, "identify"},
    {Command::Scan, "scan"},
    {Command::WriteFlash, "write-flash"},
    {Command::ReadFlash, "read-flash"},
    {Command::VerifyFlash, "verify-flash"},
    {Command::WriteEeprom, "write-eeprom"},
    {Command::ReadEeprom, "read-eeprom"},
    {Command::VerifyEeprom, "verify-eeprom"},
}};

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// Integers take the same forms as the configuration files (5, $05, 0x05).
std::int32_t ParseInteger(const std::string& option, const std::string& text) {
  try {
    return StrToInt(text);
  } catch (const ConversionError& error) {
    throw UsageError(option + ": " + error.what());
  }
}

std::uint8_t ParseAddress(const std::string& option, const std::string& text) {
  const std::int32_t value = ParseInteger(option, text);
  if (value < 1 || value > 255)
    throw UsageError(option + ": a bus address is 1 to 255, not " + text);
  return static_cast<std::uint8_t>(value);
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : args_(arguments) {}

  CliOptions Parse() {
    std::vector<std::string> words;
    for (index_ = 0; index_ < args_.size(); ++index_) {
      const std::string& arg = args_[index_];
      if (arg == "--") {
        words.insert(words.end(), args_.begin() + static_cast<std::ptrdiff_t>(index_) + 1,
                     args_.end());
        break;
      }
      if (arg.size() > 1 && arg[0] == '-') {
        Option(arg);
      } else {
        words.push_back(arg);
      }
    }
    if (options_.Help || options_.Version) return options_;
    Words(words);
    Check();
    return options_;
  }

 private:
  using Handler = std::function<void(const std::string& name, const std::string& value)>;

  void Option(const std::string& arg) {
    std::string name = arg;
    std::optional<std::string> inlineValue;
    const auto equals = arg.find('=');
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
    }
    name = LongName(name);
    if (const auto flag = Flags().find(name); flag != Flags().end()) {
      if (inlineValue) throw UsageError(name + " takes no value");
      options_.*(flag->second) = true;
      return;
    }
    const auto valued = Valued().find(name);
    if (valued == Valued().end()) throw UsageError("unknown option " + arg);
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else {
      if (index_ + 1 >= args_.size()) throw UsageError(name + " needs a value");
      value = args_[++index_];
    }
    valued->second(name, value);
  }

  static std::string LongName(const std::string& name) {
    static const std::map<std::string, std::string> shorts{
        {"-h", "--help"},    {"-y", "--yes"},  {"-q", "--quiet"}, {"-d", "--device"},
        {"-a", "--address"}, {"-p", "--port"}, {"-b", "--baud"},
    };
    const auto found = shorts.find(name);
    return found == shorts.end() ? name : found->second;
  }

  static const std::map<std::string, bool CliOptions::*>& Flags() {
    static const std::map<std::string, bool CliOptions::*> flags{
        {"--help", &CliOptions::Help},     {"--version", &CliOptions::Version},
        {"--all", &CliOptions::All},       {"--yes", &CliOptions::Yes},
        {"--quiet", &CliOptions::Quiet},   {"--json", &CliOptions::Json},
        {"--verify", &CliOptions::Verify}, {"--stop-on-error", &CliOptions::StopOnError},
    };
    return flags;
  }

  const std::map<std::string, Handler>& Valued() {
    if (valued_.empty()) {
      valued_ = {
          {"--port", [this](const std::string& n, const std::string& v) { Port(n, v); }},
          {"--baud", [this](const std::string& n, const std::string& v) { Baud(n, v); }},
          {"--config-dir", [this](const std::string& n, const std::string& v) { ConfigDir(n, v); }},
          {"--device", [this](const std::string& n, const std::string& v) { Device(n, v); }},
          {"--address", [this](const std::string& n, const std::string& v) { Address(n, v); }},
          {"--from", [this](const std::string& n, const std::string& v) { From(n, v); }},
          {"--to", [this](const std::string& n, const std::string& v) { To(n, v); }},
          {"--watchdog-ms", [this](const std::string& n, const std::string& v) { WatchDog(n, v); }},
      };
    }
    return valued_;
  }

  void Port(const std::string& name, const std::string& value) {
    if (value.empty()) throw UsageError(name + " needs a port name");
    options_.Port = value;
  }
  void Baud(const std::string& name, const std::string& value) {
    const std::int32_t baud = ParseInteger(name, value);
    if (baud <= 0) throw UsageError(name + ": the baud rate must be positive, not " + value);
    options_.Baud = baud;
  }
  void ConfigDir(const std::string& name, const std::string& value) {
    if (value.empty()) throw UsageError(name + " needs a directory");
    options_.ConfigDir = value;
  }
  void Device(const std::string& name, const std::string& value) {
    for (const std::string& item : SplitList(value)) {
      if (item.empty()) throw UsageError(name + " needs a device name");
      options_.Devices.push_back({true, item, 0});
    }
  }
  void Address(const std::string& name, const std::string& value) {
    for (const std::string& item : SplitList(value)) {
      options_.Devices.push_back({false, "", ParseAddress(name, item)});
    }
  }
  void From(const std::string& name, const std::string& value) {
    options_.From = ParseAddress(name, value);
    rangeGiven_ = true;
  }
  void To(const std::string& name, const std::string& value) {
    options_.To = ParseAddress(name, value);
    rangeGiven_ = true;
  }
  void WatchDog(const std::string& name, const std::string& value) {
    const std::int32_t ms = ParseInteger(name, value);
    if (ms <= 0) throw UsageError(name + " must be positive");
    options_.WatchDogMs = ms;
  }

  void Words(const std::vector<std::string>& words) {
    if (words.empty()) throw UsageError("no command given");
    const auto command = FindCommand(words[0]);
    if (!command) throw UsageError("unknown command " + words[0]);
    options_.Cmd = *command;
    const std::size_t expected = TakesFile(options_.Cmd) ? 2 : 1;
    if (words.size() < expected) throw UsageError(words[0] + " needs a FILE");
    if (words.size() > expected) throw UsageError("unexpected argument " + words[expected]);
    if (expected == 2) {
      options_.File = words[1];
      if (options_.File.empty()) throw UsageError(words[0] + " needs a FILE");
    }
  }

  static std::optional<Command> FindCommand(const std::string& word) {
    for (const CommandEntry& entry : Commands) {
      if (word == entry.Name) return entry.Cmd;
    }
    return std::nullopt;
  }

  void Check() const {
    const bool scan = options_.Cmd == Command::Scan;
    const bool devices = options_.All || !options_.Devices.empty();
    if (scan && devices)
      throw UsageError(
          "scan asks a range of addresses (--from, --to), not --device, --address or --all");
    if (!scan && !devices)
      throw UsageError("no device given: use --device NAME, --address N or --all");
    if (!scan && rangeGiven_) throw UsageError("--from and --to belong to scan");
    if (scan && options_.From > options_.To) throw UsageError("--from must not be above --to");
    if (options_.Verify && !IsWrite(options_.Cmd))
      throw UsageError("--verify belongs to write-flash and write-eeprom");
  }

  const std::vector<std::string>& args_;
  std::size_t index_ = 0;
  CliOptions options_;
  bool rangeGiven_ = false;
  std::map<std::string, Handler> valued_;
};

}  // namespace

CliOptions ParseOptions(const std::vector<std::string>& arguments) {
  return Parser(arguments).Parse();
}

std::string CommandName(Command command) {
  for (const CommandEntry& entry : Commands) {
    if (entry.Cmd == command) return entry.Name;
  }
  return "";
}

bool IsWrite(Command command) {
  return command == Command::WriteFlash || command == Command::WriteEeprom;
}

bool IsRead(Command command) {
  return command == Command::ReadFlash || command == Command::ReadEeprom;
}

bool TakesFile(Command command) { return command != Command::Identify && command != Command::Scan; }
