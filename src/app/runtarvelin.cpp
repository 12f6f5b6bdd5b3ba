#include "app/runtarvelin.h"

#include <QApplication>

#include "app/taboutform.h"
#include "app/tmainform.h"
#include "link/transceiver.h"
#include "operations/programstate.h"

int RunTarvelin(COMport& port, const AppEnvironment& environment) {
  ProgramState state;
  Transceiver transceiver(port);
  TMainForm mainForm(state, transceiver, environment);
  if (!mainForm.StartUp()) return 0;
  TAboutForm aboutForm(environment.OpenUrl, &mainForm);
  mainForm.SetAboutForm(&aboutForm);
  mainForm.show();
  QApplication::exec();
  return 0;
}
