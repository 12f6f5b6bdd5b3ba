/*
 * Parses the arguments with only help and version known to the parser, and returns the text to
 * print, or nothing when neither is set. The argument list is built from argv, so no application
 * object has to exist yet.
 */
#include "app/commandlineanswer.h"

#include <QCommandLineParser>
#include <QStringList>

#include "tarvelinversion.h"

namespace {

constexpr const char* HelpText =
    "Usage: tarvelin [OPTION]\n"
    "The window of Tarvelin: writes, reads and verifies the flash and EEPROM of ATmega\n"
    "devices on a shared serial bus through their loader. It reads config.cfg, items.cfg\n"
    "and prefix.cfg from the first folder that has config.cfg: the current directory,\n"
    "$XDG_CONFIG_HOME/tarvelin (~/.config/tarvelin), /etc/tarvelin. The device models come\n"
    "from AVR_signatures beside the program, from ../share/tarvelin/AVR_signatures, or\n"
    "from the folder named by TARVELIN_MODELS.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "Qt's own options (-platform, -style, ...) are passed on to Qt.\n"
    "\n"
    "Without a window, tarvelin-cli does the same work from the command line.\n";

}  // namespace

std::optional<std::string> CommandLineAnswer(int argc, char** argv) {
  QStringList arguments;
  // The program name stays in as the first entry, because parse() skips that one.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  // Qt's -reverse or -stylesheet must not read as clustered -v or -h.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // The descriptions are empty because the parser's own help is never shown; HelpText takes its
  // place.
  const QCommandLineOption help({"h", "help"}, "");
  const QCommandLineOption version(QStringList{"version"}, "");
  parser.addOption(help);
  parser.addOption(version);
  // Qt's options are unknown here; they are not ours to refuse.
  parser.parse(arguments);
  // Unknown options make parse() return false, but the known ones are still recorded: "-style
  // fusion --help" gives the help. Help also wins over version when both are given.
  if (parser.isSet(help)) return std::string(HelpText);
  if (parser.isSet(version)) return std::string("tarvelin ") + TARVELIN_VERSION + "\n";
  return std::nullopt;
}
