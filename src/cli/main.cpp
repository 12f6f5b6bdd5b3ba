#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commandrunner.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/helptext.h"
#include "cli/options.h"
#include "link/comport.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The model files ship beside the executable, whatever the working directory.
std::string ModelDirectory() {
  return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() +
         "/AVR_signatures";
}

int Run(const CliOptions& options) {
  Console console(options.Quiet, options.Verbose, !options.Trace);
  const ExitCode code = CommandRunner(options, console, ModelDirectory()).Run();
  COMport::Instance().Close();
  return ToInt(code);
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments are read before Qt sees them: a FILE may look like a Qt option.
  const std::vector<std::string> arguments = Arguments(argc, argv);
  CliOptions options;
  bool jsonWanted = false;
  try {
    options = ParseOptions(arguments, jsonWanted);
  } catch (const UsageError& error) {
    Print(stderr, std::string("tarvelin-cli: ") + error.what() + "\n" + UsageHint + "\n");
    return ToInt(ExitCode::Usage);
  }
  if (options.Help) {
    Print(stdout, HelpText());
    return ToInt(ExitCode::Success);
  }
  if (options.Version) {
    Print(stdout, VersionText());
    return ToInt(ExitCode::Success);
  }
  int qtArgc = 1;
  QCoreApplication app(qtArgc, argv);
  try {
    return Run(options);
  } catch (const std::exception& error) {
    Print(stderr, std::string("tarvelin-cli: unexpected error: ") + error.what() + "\n");
    return ToInt(ExitCode::Internal);
  }
}
