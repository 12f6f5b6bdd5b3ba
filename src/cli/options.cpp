/*
 * Turns the argument list into a checked CliOptions. The Parser class lets Qt split the arguments,
 * then works in stages: flags, valued options in the order given, the command word, and last the
 * rules on combinations. Each stage reads fields that the earlier ones filled, so their order
 * matters. A command line that breaks a rule leaves as a UsageError, and ParseOptions still
 * reports whether JSON output was asked for.
 */
#include "cli/options.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <utility>

#include "cli/memoryoperation.h"
#include "cli/partname.h"
#include "image/strtoint.h"

namespace {

struct CommandEntry {
  Command Cmd;
  const char* Name;
};

// Read in both directions, by FindCommand and CommandName. Command::Operations has no entry
// because it comes from -U, not from a word. The array size must match the entries: one too few
// would leave a null Name for FindCommand to compare with.
constexpr std::array<CommandEntry, 9> Commands{{
    {Command::Identify, "identify"},
    {Command::Scan, "scan"},
    {Command::WriteFlash, "write-flash"},
    {Command::ReadFlash, "read-flash"},
    {Command::VerifyFlash, "verify-flash"},
    {Command::WriteEeprom, "write-eeprom"},
    {Command::ReadEeprom, "read-eeprom"},
    {Command::VerifyEeprom, "verify-eeprom"},
    {Command::Ports, "ports"},
}};

// Arguments are 8-bit text of any encoding. Latin-1 maps each byte to one character and
// back, so a file name that is not valid UTF-8 reaches the program unchanged.
QString FromBytes(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The inverse of FromBytes. It restores text that came in that way byte for byte; a character
// above U+00FF has no Latin-1 form and would be lost.
std::string ToBytes(const QString& text) { return text.toLatin1().toStdString(); }

// Empty items are kept so that the callers can refuse them: "a,,b" gives "a", "" and "b", and an
// empty text gives one empty item.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // For the last item comma is npos; npos - start is still longer than what is left, so substr
    // takes the rest of the text.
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
    // StrToInt does not know which option it works for, so the option's name is put in front here.
    throw UsageError(option + ": " + error.what());
  }
}

std::uint8_t ParseAddress(const std::string& option, const std::string& text) {
  const std::int32_t value = ParseInteger(option, text);
  // The range is checked on the wide value, before the cast: 256 would wrap to 0 and 257 to
  // address 1.
  if (value < 1 || value > 255)
    throw UsageError(option + ": a bus address is 1 to 255, not " + text);
  return static_cast<std::uint8_t>(value);
}

// An option with its names: the first is the long one, the second, if any, the letter.
struct OptionDefinition {
  QStringList Names;
  QString ValueName;  // empty: a flag
};

// Holds the state of a single Parse. The lists in options_ are only appended to, so a second Parse
// on the same object would add to the results of the first.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) {
    // Qt takes the first entry for the program name and skips it. Without this one the user's
    // first argument would be lost.
    args_ << QStringLiteral("tarvelin-cli");
    for (const std::string& arg : arguments) args_ << FromBytes(arg);
    // Options stand anywhere; "-ya 17" is -y -a 17, "-a17" is -a 17.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser_.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const auto& [key, definition] : Definitions()) {
      QCommandLineOption option(definition.Names);
      // The value name is what makes Qt expect a value. Without one the option is a flag, and
      // "--json=x" fails to parse.
      if (!definition.ValueName.isEmpty()) option.setValueName(definition.ValueName);
      parser_.addOption(option);
    }
  }

  CliOptions Parse() {
    const bool parsed = parser_.parse(args_);
    // Set before the throw below, because ParseOptions asks JsonWanted after a failure.
    options_.Json = parser_.isSet(QStringLiteral("json"));
    if (!parsed) throw UsageError(ParseErrorText());
    Flags();
    // Help and version win before values and command are looked at, so "--help --baud x" is not an
    // error and needs no command.
    if (options_.Help || options_.Version) return options_;
    Values();
    Words(parser_.positionalArguments());
    Check();
    // A write is verified, as avrdude's are; --verify says so explicitly.
    options_.Verify = Writes() && !options_.NoVerify;
    return options_;
  }

  // Whether --json was among the arguments, even when they cannot be parsed.
  bool JsonWanted() const { return options_.Json; }

 private:
  using Handler = std::function<void(Parser&, const std::string& name, const std::string& value)>;

  // Each key repeats the option's long name. Flags and Values hand the key to Qt, and Count and
  // LongName compare by it, so a key that differs from the name would break the lookup.
  static const std::map<std::string, OptionDefinition>& Definitions() {
    static const std::map<std::string, OptionDefinition> definitions{
        {"help", {{"help", "h"}, {}}},
        {"version", {{"version"}, {}}},
        {"all", {{"all"}, {}}},
        {"yes", {{"yes", "y"}, {}}},
        {"quiet", {{"quiet", "q"}, {}}},
        {"dry-run", {{"dry-run", "n"}, {}}},
        {"verbose", {{"verbose", "v"}, {}}},
        {"trace", {{"trace"}, {}}},
        {"echo", {{"echo"}, {}}},
        {"no-low-latency", {{"no-low-latency"}, {}}},
        {"json", {{"json"}, {}}},
        {"verify", {{"verify"}, {}}},
        {"no-verify", {{"no-verify"}, {}}},
        {"force", {{"force"}, {}}},
        {"stop-on-error", {{"stop-on-error"}, {}}},
        {"no-log", {{"no-log"}, {}}},
        {"log", {{"log"}, "FILE"}},
        {"port", {{"port", "p"}, "NAME"}},
        {"baud", {{"baud", "b"}, "N"}},
        {"config-dir", {{"config-dir"}, "DIR"}},
        {"format", {{"format", "f"}, "FORMAT"}},
        {"U", {{"U"}, "MEMORY:OP:FILE[:FORMAT]"}},
        {"device", {{"device", "d"}, "NAME"}},
        {"address", {{"address", "a"}, "N"}},
        {"expect", {{"expect"}, "MODEL"}},
        {"from", {{"from"}, "N"}},
        {"to", {{"to"}, "N"}},
    };
    return definitions;
  }

  // How many times the option was given, by either of its names ("-qq" is twice).
  int Count(const std::string& key) const {
    int count = 0;
    // optionNames has an entry for each occurrence, under the name that was typed. "-q --quiet"
    // gives "q" and "quiet", both of which map to "quiet", so the count is 2.
    for (const QString& found : parser_.optionNames()) count += LongName(found) == key ? 1 : 0;
    return count;
  }

  // The long name of an option as the parser found it (a letter or a long name).
  static std::string LongName(const QString& found) {
    for (const auto& [key, definition] : Definitions()) {
      if (definition.Names.contains(found)) return key;
    }
    return ToBytes(found);
  }

  // The parser's complaint in the words of our messages ("--address needs a value").
  std::string ParseErrorText() const {
    // Unknown options are reported ahead of other complaints, and only the first of them. A
    // one-letter name is shown with one dash, a longer one with two.
    const QStringList unknown = parser_.unknownOptionNames();
    if (!unknown.isEmpty()) {
      const QString& name = unknown.front();
      return "unknown option " + std::string(name.size() == 1 ? "-" : "--") + ToBytes(name);
    }
    const QString text = parser_.errorText();
    // These patterns pick the argument out of Qt's English messages. A message in other words,
    // such as a translated one, matches neither and is passed on unchanged by the last return.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(
        QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    if (const auto match = missing.match(text); match.hasMatch())
      return ToBytes(match.captured(1)) + " needs a value";
    if (const auto match = unexpected.match(text); match.hasMatch())
      return ToBytes(match.captured(1)) + " takes no value";
    return ToBytes(text);
  }

  void Flags() {
    // Pointers to members let one loop fill all these fields. A new flag needs an entry here as
    // well as in Definitions; with only the latter it would be accepted and have no effect.
    static const std::map<std::string, bool CliOptions::*> flags{
        {"help", &CliOptions::Help},
        {"version", &CliOptions::Version},
        {"all", &CliOptions::All},
        {"yes", &CliOptions::Yes},
        {"quiet", &CliOptions::Quiet},
        {"json", &CliOptions::Json},
        {"verify", &CliOptions::Verify},
        {"stop-on-error", &CliOptions::StopOnError},
        {"verbose", &CliOptions::Verbose},
        {"trace", &CliOptions::Trace},
        {"echo", &CliOptions::Echo},
        {"no-log", &CliOptions::NoLog},
        {"dry-run", &CliOptions::DryRun},
        {"no-low-latency", &CliOptions::NoLowLatency},
        {"no-verify", &CliOptions::NoVerify},
        {"force", &CliOptions::Force},
    };
    for (const auto& [name, member] : flags) options_.*member = parser_.isSet(FromBytes(name));
    // avrdude's habits: -q twice is silent on success, -v twice adds the trace.
    options_.Silent = Count("quiet") >= 2;
    // Only ever switches Trace on, so that --trace without a doubled -v keeps its effect.
    if (Count("verbose") >= 2) options_.Trace = true;
  }

  // The valued options in the order they were given: --device and --address together
  // say in which order the devices are processed.
  void Values() {
    // std::function calls a pointer to member with the object as first argument, which is why the
    // call below passes *this.
    static const std::map<std::string, Handler> handlers{
        {"port", &Parser::Port},
        {"baud", &Parser::Baud},
        {"config-dir", &Parser::ConfigDir},
        {"format", &Parser::Format},
        {"U", &Parser::Operation},
        {"device", &Parser::Device},
        {"address", &Parser::Address},
        {"expect", &Parser::Expect},
        {"from", &Parser::From},
        {"to", &Parser::To},
        {"log", &Parser::Log},
    };
    // Counts the values already used of each option. optionNames gives the order across options,
    // while values() gives only the list of one option. For "-d A -a 5 -d B" the names are d, a,
    // d: the first d takes device value 0 (A), a takes address value 0 (5), the second d takes
    // device value 1 (B). Devices ends up as A, 5, B.
    std::map<std::string, qsizetype> taken;
    for (const QString& found : parser_.optionNames()) {
      const std::string name = LongName(found);
      const auto handler = handlers.find(name);
      // Flags are in optionNames too; they have no handler here.
      if (handler == handlers.end()) continue;
      const QStringList values = parser_.values(FromBytes(name));
      const qsizetype index = taken[name]++;
      if (index < values.size()) handler->second(*this, "--" + name, ToBytes(values[index]));
    }
  }

  void Log(const std::string& name, const std::string& value) {
    if (value.empty()) throw UsageError(name + " needs a file name");
    options_.Log = value;
  }
  void Port(const std::string& name, const std::string& value) {
    if (value.empty()) throw UsageError(name + " needs a port name");
    // "-p m328p" is refused with the hint "--expect ATmega328P", unless a file of that name
    // exists.
    if (const std::optional<std::string> model = ModelOfPartName(value)) {
      throw UsageError("-p is the port (--port); " + value +
                       " names a part: did you mean --expect " + *model + "?");
    }
    // When the option is repeated, the later value replaces this one, as Values calls the handlers
    // in the order given. Devices, Expect and Operations collect instead.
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
  void Operation(const std::string&, const std::string& value) {
    options_.Operations.push_back(ParseMemoryOperation(value));
  }
  void Format(const std::string& name, const std::string& value) {
    options_.Format = FormatNamed(value);
    if (!options_.Format) throw UsageError(name + ": ihex, bin, srec or elf, not " + value);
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
  void Expect(const std::string& name, const std::string& value) {
    for (const std::string& item : SplitList(value)) {
      if (item.empty()) throw UsageError(name + " needs a model name or signature");
      options_.Expect.push_back(item);
    }
  }
  void From(const std::string& name, const std::string& value) {
    options_.From = ParseAddress(name, value);
    // From has a default, so its value cannot tell whether "--from 1" was typed. Check needs to
    // know, to refuse a range outside scan.
    rangeGiven_ = true;
  }
  void To(const std::string& name, const std::string& value) {
    options_.To = ParseAddress(name, value);
    rangeGiven_ = true;
  }

  // Settles the command after Values has run, since it needs the -U operations and the format. A
  // command word is turned into a list of one operation, so that later code handles both styles
  // alike.
  void Words(const QStringList& positional) {
    std::vector<std::string> words;
    for (const QString& word : positional) words.push_back(ToBytes(word));
    if (!options_.Operations.empty()) {
      // -U says what to do; a command word beside it would say it twice.
      if (!words.empty())
        throw UsageError("-U and " + words[0] + " both say what to do; give one of them");
      options_.Cmd = Command::Operations;
      return;
    }
    if (words.empty()) throw UsageError("no command given");
    const auto command = FindCommand(words[0]);
    if (!command) throw UsageError("unknown command " + words[0]);
    options_.Cmd = *command;
    // "read-flash a.hex b.hex" has 3 words where 2 are expected, so words[2], "b.hex", is named as
    // unexpected.
    const std::size_t expected = TakesFile(options_.Cmd) ? 2 : 1;
    if (words.size() < expected) throw UsageError(words[0] + " needs a FILE");
    if (words.size() > expected) throw UsageError("unexpected argument " + words[expected]);
    if (expected == 2) {
      options_.File = words[1];
      // An empty argument still counts as a word, so the size check alone would let it through as
      // the FILE.
      if (options_.File.empty()) throw UsageError(words[0] + " needs a FILE");
    }
    // Identify joins the list too, with an empty File. Scan and ports leave it empty, so Writes()
    // is false for them.
    if (options_.Cmd != Command::Scan && options_.Cmd != Command::Ports)
      options_.Operations.push_back({options_.Cmd, options_.File, options_.Format, ""});
  }

  // Whether any operation writes.
  bool Writes() const {
    for (const MemoryOperation& operation : options_.Operations) {
      if (IsWrite(operation.Cmd)) return true;
    }
    return false;
  }

  static std::optional<Command> FindCommand(const std::string& word) {
    for (const CommandEntry& entry : Commands) {
      if (word == entry.Name) return entry.Cmd;
    }
    return std::nullopt;
  }

  // Refuses options that parse well but do not fit together. The first rule broken supplies the
  // message, so the order of the tests decides what the user reads.
  void Check() const {
    const bool scan = options_.Cmd == Command::Scan;
    const bool devices = options_.All || !options_.Devices.empty();
    if (options_.Cmd == Command::Ports) {
      if (devices || rangeGiven_ || !options_.Expect.empty())
        throw UsageError("ports lists the serial ports of this machine; it takes no device");
      return;
    }
    if (scan && devices)
      throw UsageError(
          "scan asks a range of addresses (--from, --to), not --device, --address or --all");
    if (!scan && !devices)
      throw UsageError("no device given: use --device NAME, --address N or --all");
    if (!scan && rangeGiven_) throw UsageError("--from and --to belong to scan");
    // Equal bounds pass: "--from 9 --to 9" asks a single address.
    if (scan && options_.From > options_.To) throw UsageError("--from must not be above --to");
    if (scan && !options_.Expect.empty())
      throw UsageError("--expect belongs to the commands that take devices, not scan");
    if (options_.Verify && !Writes())
      throw UsageError("--verify belongs to write-flash and write-eeprom");
    if (options_.NoVerify && !Writes())
      throw UsageError("--no-verify belongs to write-flash and write-eeprom");
    if (options_.Verify && options_.NoVerify)
      throw UsageError("--verify and --no-verify say the opposite; give one of them");
    if (options_.Force && !Writes())
      throw UsageError("--force belongs to write-flash and write-eeprom");
    // TakesFile is true for Operations, so the next rule alone would accept --format beside -U.
    if (options_.Format && options_.Cmd == Command::Operations)
      throw UsageError(
          "--format belongs to the commands; -U takes its own (MEMORY:OP:FILE:FORMAT)");
    if (options_.Format && !TakesFile(options_.Cmd))
      throw UsageError("--format belongs to the commands that take a FILE");
    CheckStreams();
    for (const MemoryOperation& operation : options_.Operations) {
      // A -U list may mix reads with writes, so the output format is tested for each read by
      // itself.
      if (!IsRead(operation.Cmd)) continue;
      if (const std::optional<std::string> problem = SaveFormatProblem(operation))
        throw UsageError(*problem);
    }
  }

  // Standard input carries one source at most, standard output one read, and not beside
  // the JSON document.
  void CheckStreams() const {
    int sources = 0;
    int reads = 0;
    for (const MemoryOperation& operation : options_.Operations) {
      // Whatever is not a read counts as a source, so a write and a verify that both name "-" make
      // 2 sources and are refused: the first would use up the input.
      if (operation.File != "-") continue;
      (IsRead(operation.Cmd) ? reads : sources) += 1;
    }
    if (options_.Json && reads > 0)
      throw UsageError("--json and a read to - would both write to standard output");
    if (sources > 1)
      throw UsageError("standard input (-) can carry the FILE of one operation only");
    if (reads > 1) throw UsageError("standard output (-) can take the FILE of one read only");
  }

  QStringList args_;
  QCommandLineParser parser_;
  CliOptions options_;
  bool rangeGiven_ = false;
};

}  // namespace

CliOptions ParseOptions(const std::vector<std::string>& arguments, bool& jsonWanted) {
  // Built outside the try block so that the handler can still ask it about --json.
  Parser parser(arguments);
  try {
    CliOptions options = parser.Parse();
    jsonWanted = options.Json;
    return options;
  } catch (const UsageError&) {
    jsonWanted = parser.JsonWanted();
    throw;
  }
}

std::string CommandName(Command command) {
  if (command == Command::Operations) return "-U";
  for (const CommandEntry& entry : Commands) {
    if (entry.Cmd == command) return entry.Name;
  }
  return "";
}

// False for Command::Operations even when its list holds a write. Ask it of each MemoryOperation,
// as Writes does.
bool IsWrite(Command command) {
  return command == Command::WriteFlash || command == Command::WriteEeprom;
}

bool IsRead(Command command) {
  return command == Command::ReadFlash || command == Command::ReadEeprom;
}

// Written as an exclusion: the verify commands and Operations count as well, and so does a new
// command until it is listed here.
bool TakesFile(Command command) {
  return command != Command::Identify && command != Command::Scan && command != Command::Ports;
}
