// tarvelin-cli's argument handling and the UUCP lock files it reads, by the first byte:
//
// even: a lock file with the rest as its contents (bit 1 of the first byte: written long
//   ago, else just now) and an Acquire beside it, judged by a reference reading of the
//   lock format: an ASCII process id (blanks around it, nothing else) from 1 to
//   2147483647, or a 4-byte binary one. A living owner keeps the lock and is named, a dead
//   or unreadable old one is taken over, an unreadable fresh one is being written.
//
// odd: a command line built from the rest (options, values, the command and its FILE),
//   parsed as written and in each equivalent spelling the usage allows: "--name value"
//   or "--name=value", the short name, the options before or after the command. Every
//   spelling must give the same options, or all the same refusal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "serial/uucplock.h"

namespace {

using Arguments = std::vector<std::string>;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "cli_fuzzer: %s\n", what);
    std::abort();
  }
}

// ---- lock files ----

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The reference reading of a lock file's first 64 bytes (all a lock's reader looks at).
std::optional<int> Owner(const std::string& file) {
  const std::string text = file.substr(0, std::min<std::size_t>(file.size(), 64));
  const std::string ascii = text.substr(0, std::min(text.find('\0'), text.size()));
  std::size_t at = 0;
  while (at < ascii.size() && IsSpace(ascii[at])) ++at;
  if (at < ascii.size() && ascii[at] == '+') ++at;
  const std::size_t digits = at;
  std::int64_t value = 0;
  while (at < ascii.size() && ascii[at] >= '0' && ascii[at] <= '9' && value <= 2147483647) {
    value = value * 10 + (ascii[at++] - '0');
  }
  std::size_t rest = at;
  while (rest < ascii.size() && IsSpace(ascii[rest])) ++rest;
  if (at > digits && rest == ascii.size() && value >= 1 && value <= 2147483647) {
    return static_cast<int>(value);
  }
  if (text.size() == 4) {
    std::int32_t binary = 0;
    std::memcpy(&binary, text.data(), 4);
    if (binary > 0) return binary;
  }
  return std::nullopt;
}

const std::string& LockFolder() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/cli-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

void LockFile(std::uint8_t flags, const std::string& contents) {
  const std::string port = "/dev/ttyFUZZ0";  // no such device: the lock is named after it
  const std::string path = LockFolder() + "/LCK..ttyFUZZ0";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
  const bool old = (flags & 2) != 0;
  if (old) {
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  const std::optional<int> owner = Owner(contents);
  const bool alive = owner && (::kill(*owner, 0) == 0 || errno == EPERM);
  UucpLock lock(LockFolder());
  const bool taken = lock.Acquire(port);
  if (alive) {
    Check(!taken, "a living owner's lock was taken");
    Check(lock.Reason().starts_with("Process " + std::to_string(*owner)),
          "the refusal names the owner");
  } else if (owner || old) {
    Check(taken, "a stale lock was not taken over");
    char own[16];
    std::snprintf(own, sizeof own, "%10d\n", static_cast<int>(::getpid()));
    std::ifstream file(path, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Check(now == own, "the lock taken holds our process id");
  } else {
    Check(!taken, "a lock still being written was taken");
    Check(lock.Reason().starts_with("Another program is taking the lock file"),
          "the refusal says the lock is being taken");
  }
  lock.Release();
  ::unlink(path.c_str());
}

// ---- command lines ----

struct OptionName {
  const char* Long;
  const char* Short;  // nullptr: none
  bool TakesValue;
};

constexpr OptionName Names[] = {
    {"all", nullptr, false},     {"yes", "y", false},           {"quiet", "q", false},
    {"verbose", "v", false},     {"trace", nullptr, false},     {"echo", nullptr, false},
    {"json", nullptr, false},    {"verify", nullptr, false},    {"stop-on-error", nullptr, false},
    {"no-log", nullptr, false},  {"log", nullptr, true},        {"port", "p", true},
    {"baud", "b", true},         {"config-dir", nullptr, true}, {"format", "f", true},
    {"device", "d", true},       {"address", "a", true},        {"expect", nullptr, true},
    {"from", nullptr, true},     {"to", nullptr, true},         {"help", "h", false},
    {"version", nullptr, false}, {"dry-run", "n", false},       {"U", "U", true},
};
constexpr std::size_t NameCount = sizeof Names / sizeof Names[0];

const char* const Values[] = {
    "5",    "17",         "0",           "256",        "$11",          "0x1F",      "-1",
    "",     "5,9",        "5,,9",        "Pump",       "ATmega328P",   "1E950F",    "hex",
    "srec", "bin",        "elf",         "=",          "out.hex",      "a b",       "9600",
    "x7",   "/dev/ttyS0", "sim:bus.cfg", "flash:w:fw", "eeprom:r:o:s", "flash:v:-", "fw.hex:x"};
constexpr std::size_t ValueCount = sizeof Values / sizeof Values[0];

const char* const Commands[] = {"identify",    "scan",          "write-flash",
                                "read-flash",  "verify-flash",  "write-eeprom",
                                "read-eeprom", "verify-eeprom", "frobnicate"};
constexpr std::size_t CommandCount = sizeof Commands / sizeof Commands[0];

struct Given {
  std::size_t Name;
  std::string Value;
};

struct Line {
  std::vector<Given> Options;
  std::vector<std::string> Positionals;  // the command and its FILE
};

// Each step of the input: an option with a value from the list (or a raw value made of
// the input's next bytes), or a positional word.
Line MakeLine(const std::uint8_t* data, std::size_t size) {
  Line line;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t step = data[i++];
    if (step % 8 == 7) {
      if (line.Positionals.empty()) {
        line.Positionals.push_back(Commands[(step / 8) % CommandCount]);
      } else {
        line.Positionals.push_back(Values[(step / 8) % ValueCount]);
      }
      continue;
    }
    Given given{static_cast<std::size_t>(step) % NameCount, {}};
    if (Names[given.Name].TakesValue && i < size) {
      const std::uint8_t pick = data[i++];
      if (pick < ValueCount) {
        given.Value = Values[pick];
      } else {
        // Raw: up to pick % 8 bytes, no NUL (an argument cannot hold one).
        for (std::size_t n = pick % 8; n > 0 && i < size; --n) {
          const char c = static_cast<char>(data[i++]);
          if (c != '\0') given.Value += c;
        }
      }
    }
    line.Options.push_back(given);
  }
  return line;
}

enum class Spelling { Separate, Joined, Short, OptionsLast };

Arguments Spell(const Line& line, Spelling spelling) {
  Arguments options;
  for (const Given& given : line.Options) {
    const OptionName& name = Names[given.Name];
    const bool useShort = spelling == Spelling::Short && name.Short != nullptr;
    const std::string flag =
        useShort ? std::string("-") + name.Short : std::string("--") + name.Long;
    if (!name.TakesValue) {
      options.push_back(flag);
    } else if (spelling == Spelling::Joined) {
      options.push_back(flag + "=" + given.Value);
    } else {
      options.push_back(flag);
      options.push_back(given.Value);
    }
  }
  Arguments all;
  if (spelling == Spelling::OptionsLast) {
    all = line.Positionals;
    all.insert(all.end(), options.begin(), options.end());
  } else {
    all = options;
    all.insert(all.end(), line.Positionals.begin(), line.Positionals.end());
  }
  return all;
}

struct Parsed {
  std::optional<CliOptions> Options;
  std::string Error;
  bool Json = false;
};

Parsed Parse(const Arguments& arguments) {
  Parsed parsed;
  try {
    parsed.Options = ParseOptions(arguments, parsed.Json);
  } catch (const UsageError& error) {
    parsed.Error = error.what();
  }
  return parsed;
}

bool Same(const DeviceSelector& a, const DeviceSelector& b) {
  return a.ByName == b.ByName && a.Name == b.Name && a.Address == b.Address;
}

bool Same(const MemoryOperation& a, const MemoryOperation& b) {
  return a.Cmd == b.Cmd && a.File == b.File && a.Format == b.Format && a.Text == b.Text;
}

bool Same(const CliOptions& a, const CliOptions& b) {
  if (a.Devices.size() != b.Devices.size()) return false;
  for (std::size_t i = 0; i < a.Devices.size(); ++i) {
    if (!Same(a.Devices[i], b.Devices[i])) return false;
  }
  if (a.Operations.size() != b.Operations.size()) return false;
  for (std::size_t i = 0; i < a.Operations.size(); ++i) {
    if (!Same(a.Operations[i], b.Operations[i])) return false;
  }
  return a.Help == b.Help && a.Version == b.Version && a.Cmd == b.Cmd && a.File == b.File &&
         a.Port == b.Port && a.Baud == b.Baud && a.ConfigDir == b.ConfigDir &&
         a.Expect == b.Expect && a.All == b.All && a.Yes == b.Yes && a.Quiet == b.Quiet &&
         a.Silent == b.Silent && a.DryRun == b.DryRun && a.Verbose == b.Verbose &&
         a.Echo == b.Echo && a.Trace == b.Trace && a.Json == b.Json && a.Verify == b.Verify &&
         a.StopOnError == b.StopOnError && a.Log == b.Log && a.NoLog == b.NoLog &&
         a.From == b.From && a.To == b.To && a.Format == b.Format;
}

void CommandLine(const std::uint8_t* data, std::size_t size) {
  const Line line = MakeLine(data, size);
  const Parsed first = Parse(Spell(line, Spelling::Separate));
  // A value that starts with "-" only goes joined: separate, it reads as an option.
  bool dashValue = false;
  for (const Given& given : line.Options) {
    if (Names[given.Name].TakesValue && (given.Value.starts_with('-'))) dashValue = true;
  }
  for (const Spelling spelling : {Spelling::Joined, Spelling::Short, Spelling::OptionsLast}) {
    if (dashValue && spelling == Spelling::Joined) continue;
    const Parsed other = Parse(Spell(line, spelling));
    Check(first.Options.has_value() == other.Options.has_value(),
          "one spelling refused, another accepted");
    Check(first.Json == other.Json, "--json seen in one spelling only");
    if (first.Options) {
      Check(Same(*first.Options, *other.Options), "two spellings gave different options");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    LockFile(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  } else {
    CommandLine(data + 1, size - 1);
  }
  return 0;
}
