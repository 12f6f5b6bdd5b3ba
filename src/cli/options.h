#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/sourceformat.h"

// What the user asked for.
enum class Command {
  Identify,
  Scan,
  WriteFlash,
  ReadFlash,
  VerifyFlash,
  WriteEeprom,
  ReadEeprom,
  VerifyEeprom,
  Ports,      // lists the serial ports of this machine; no device, no configuration
  Operations  // -U: the memory operations of CliOptions::Operations, on one identification
};

// One operation on the memory of each device: a command with its FILE. The command word
// ("write-flash fw.hex") gives one; each avrdude-style -U MEMORY:OP:FILE[:FORMAT] one more.
struct MemoryOperation {
  Command Cmd = Command::Identify;
  std::string File;
  // The FILE's format as given (--format, or the letter of -U); none: by its name (and a
  // source's content).
  std::optional<SourceFormat> Format;
  std::string Text;  // the -U value as given ("flash:w:fw.hex"); empty for a command word
};

// One --device NAME or --address N, in the order given.
struct DeviceSelector {
  bool ByName = false;
  std::string Name;          // an items.cfg name when ByName
  std::uint8_t Address = 0;  // a bus address otherwise
};

struct CliOptions {
  bool Help = false;
  bool Version = false;
  Command Cmd = Command::Identify;
  std::string File;                  // the FILE of the memory commands
  std::optional<std::string> Port;   // --port: replaces Port of config.cfg
  std::optional<std::int32_t> Baud;  // --baud: replaces Baudrate of config.cfg
  // --config-dir: where the three files are; empty: the first of the searched folders
  // (the working directory, the user's, /etc/tarvelin) that holds config.cfg
  std::string ConfigDir;
  std::vector<DeviceSelector> Devices;  // --device, --address
  // --expect: the models a device may be (names or six-digit signatures); empty: any
  std::vector<std::string> Expect;
  bool All = false;  // --all: every entry of items.cfg
  bool Yes = false;
  bool Quiet = false;
  bool Silent = false;        // -q twice: nothing at all for a device that succeeds
  bool DryRun = false;        // -n: identify and check the model, nothing written or read
  bool Verbose = false;       // -v: per-step detail on standard error
  bool Echo = false;          // --echo: the adapter gives back what it sends
  bool NoLowLatency = false;  // --no-low-latency: leave the adapter's latency timer alone
  bool Trace = false;         // every byte on the wire, with its ninth bit and a time
  bool Json = false;
  bool Verify = false;    // read back and compare after a write: every write unless --no-verify
  bool NoVerify = false;  // --no-verify: a write without the read-back
  bool Force = false;     // --force: write a file built for another part all the same
  bool StopOnError = false;
  std::optional<std::string> Log;  // --log: the operation log; default under the state folder
  bool NoLog = false;              // --no-log: no operation log
  std::uint8_t From = 1;           // scan range
  std::uint8_t To = 255;
  std::optional<SourceFormat> Format;  // --format: the FILE's format, not by its name
  // What to do on each device, in order: the command word's one operation (identify too),
  // or the -U operations. Empty for scan and ports.
  std::vector<MemoryOperation> Operations;
};

// A command line that cannot be run; what() says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the arguments (without the program name). Options may stand before or after
// the command; "--name value", "--name=value", "-a17" and "-ya 17" all work; lists may
// be comma separated. Throws UsageError; jsonWanted tells, even then, whether --json
// was given, so that a usage error can be answered in JSON too.
CliOptions ParseOptions(const std::vector<std::string>& arguments, bool& jsonWanted);

// The command's name as typed, e.g. "write-flash"; "-U" for Operations.
std::string CommandName(Command command);

bool IsWrite(Command command);
bool IsRead(Command command);
// Commands that take a FILE.
bool TakesFile(Command command);
