#include "cli/climain.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/commandrunner.h"
#include "cli/console.h"
#include "cli/helptext.h"
#include "cli/jsonsummary.h"
#include "cli/options.h"
#include "cli/portlisting.h"
#include "image/modeldirectory.h"
#include "operations/exitcode.h"
#include "platform/terminal.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

// Writes text; returns 0 or the system's error number.
int Print(std::FILE* stream, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (std::fflush(stream) == 0 && written) return 0;
  return errno ? errno : EIO;
}

// A result that did not reach standard output is a failed run, whatever the devices
// did: a script reading it would otherwise take a missing record for a success.
int Checked(int code, int outError) {
  if (outError == 0 && std::fflush(stdout) != 0) outError = errno ? errno : EIO;
  if (outError == 0) return code;
  Print(stderr, std::string("tarvelin-cli: cannot write to standard output: ") +
                    std::strerror(outError) + "\n");
  return code == ToInt(ExitCode::Success) ? ToInt(ExitCode::Internal) : code;
}

int Run(const CliOptions& options, const CliTimings& timings) {
  Console console(options.Quiet, options.Verbose, !options.Trace);
  const ExitCode code = CommandRunner(options, console, ModelDirectory(), timings).Run();
  return Checked(ToInt(code), console.OutError());
}

}  // namespace

int TarvelinCliMain(int argc, char** argv, const CliTimings& timings) {
  // A reader that goes away (... | head) must not kill a write half-way: the writes to
  // it fail instead, the operation runs to its end, and the summary is written where it
  // still can be (a failed standard output then makes the exit code 1).
  IgnoreBrokenPipes();
  UseBinaryStandardStreams();
  // The arguments are read before Qt sees them: a FILE may look like a Qt option.
  const std::vector<std::string> arguments = Arguments(argc, argv);
  CliOptions options;
  bool jsonWanted = false;
  try {
    options = ParseOptions(arguments, jsonWanted);
  } catch (const UsageError& error) {
    Print(stderr, std::string("tarvelin-cli: ") + error.what() + "\n" + UsageHint + "\n");
    const int outError = jsonWanted ? Print(stdout, JsonUsageError(error.what())) : 0;
    return Checked(ToInt(ExitCode::Usage), outError);
  }
  if (options.Help) return Checked(ToInt(ExitCode::Success), Print(stdout, HelpText()));
  if (options.Version) return Checked(ToInt(ExitCode::Success), Print(stdout, VersionText()));
  if (options.Cmd == Command::Ports) {
    const std::vector<SerialPortInfo> ports = ListSerialPorts();
    return Checked(ToInt(ExitCode::Success),
                   Print(stdout, options.Json ? PortListingJson(ports) : PortListingText(ports)));
  }
  int qtArgc = 1;
  QCoreApplication app(qtArgc, argv);
  try {
    return Run(options, timings);
  } catch (const std::exception& error) {
    Print(stderr, std::string("tarvelin-cli: unexpected error: ") + error.what() + "\n");
    return ToInt(ExitCode::Internal);
  }
}
