#include "app/runtarvelin.h"

#include <QApplication>

#include "app/taboutform.h"
#include "app/tmainform.h"
#include "link/transceiver.h"
#include "operations/programstate.h"

int RunTarvelin(Transceiver& transceiver, const AppEnvironment& environment) {
  ProgramState state;
  TMainForm mainForm(state, transceiver, environment);
  // The port's threads stop before the window, the transceiver and the application go,
  // so that no chunk is handed to any of them on the way out.
  if (!mainForm.StartUp()) {
    transceiver.Close();
    return 0;
  }
  TAboutForm aboutForm(environment.OpenUrl, &mainForm);
  mainForm.SetAboutForm(&aboutForm);
  mainForm.show();
  QApplication::exec();
  transceiver.Close();
  return 0;
}
