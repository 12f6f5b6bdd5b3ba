#include <exception>

#include "app/qtfiledialogs.h"
#include "app/qtmessageboxes.h"
#include "app/runtarvelin.h"
#include "app/tarvelinapplication.h"
#include "link/comport.h"
#include "sim/serialdevicefactory.h"

int main(int argc, char** argv) {
  TarvelinApplication application(argc, argv);
  QtMessageBoxes boxes;
  QtFileDialogs dialogs;
  AppEnvironment environment;
  environment.Boxes = &boxes;
  environment.Dialogs = &dialogs;
  environment.OpenUrl = DefaultUrlOpener();
  environment.ModelDirectory = DefaultModelDirectory();
  COMport::Instance().SetDeviceFactory(MakeSerialDevice);
  try {
    return RunTarvelin(COMport::Instance(), environment);
  } catch (const std::exception& error) {
    // An error that escapes the construction of a window ends the program.
    TarvelinApplication::ShowErrorBox(error.what());
    return 0;
  }
}
