#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "app/commandlineanswer.h"
#include "app/firstsetupdialog.h"
#include "app/qtfiledialogs.h"
#include "app/qtmessageboxes.h"
#include "app/runtarvelin.h"
#include "app/tarvelinapplication.h"
#include "link/transceiver.h"
#include "operations/operationlog.h"
#include "ports/serialdevicefactory.h"

namespace {

// Without a display Qt aborts with a message about platform plugins and reinstalling;
// say instead what helps. A platform chosen explicitly (offscreen, eglfs) is left to Qt.
bool NoDisplay() {
  return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
         qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

constexpr const char* NoDisplayText =
    "tarvelin: no display ($DISPLAY and $WAYLAND_DISPLAY are empty), so the window cannot "
    "open.\n"
    "Start it in a desktop session, over \"ssh -X\", or under a virtual display "
    "(xvfb-run -a tarvelin).\n"
    "Without a window, tarvelin-cli does the same work from the command line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<std::string> answer = CommandLineAnswer(argc, argv)) {
    std::fputs(answer->c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (NoDisplay()) {
    std::fputs(NoDisplayText, stderr);
    return 1;
  }
  TarvelinApplication application(argc, argv);
  QtMessageBoxes boxes;
  QtFileDialogs dialogs;
  AppEnvironment environment;
  environment.Boxes = &boxes;
  environment.Dialogs = &dialogs;
  environment.OpenUrl = DefaultUrlOpener();
  environment.ModelDirectory = DefaultModelDirectory();
  environment.LogPath = OperationLog::DefaultPath();
  environment.FirstSetup = OfferFirstSetup;
  try {
    Transceiver transceiver;
    transceiver.SetDeviceFactory(MakeSerialDevice);
    return RunTarvelin(transceiver, environment);
  } catch (const std::exception& error) {
    // An error that escapes the construction of a window ends the program.
    TarvelinApplication::ShowErrorBox(error.what());
    return 0;
  }
}
