#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/statusbar.h"
#include "app/tmainform.h"
#include "apptestsupport.h"
#include "link/comport.h"
#include "link/transceiver.h"
#include "operations/programstate.h"
#include "sim/loadersetup.h"

class SimBus;

// The window on a simulated bus built in code, with scripted boxes and dialogs. The bus
// runs fifty times faster than the real line; the host keeps its own pauses.
class WindowFixture : public ::testing::Test {
 protected:
  static constexpr double TimeScale = 0.02;
  static constexpr std::uint8_t Mega16 = 5;     // ATmega16 at bus address 5
  static constexpr std::uint8_t Mega328P = 17;  // ATmega328P at 17
  static constexpr std::uint8_t Silent = 9;     // nobody answers at 9

  WindowFixture();
  ~WindowFixture() override;

  // Writes config.cfg and items.cfg as given, builds the window and runs its start-up;
  // true when it succeeded.
  bool Start(const std::string& items = "Mega16=5\nMega328P=17\nNobody=9\n",
             const std::string& config = "Port=sim:test\nBaudrate=115200\n");
  // Picks an entry of the device list as the user would.
  void Select(int index);
  // Clicks a button by name and processes events until the operation ends.
  void Click(const char* button);
  void ClickAndWait(const char* button);
  // Unticks both Write + Verify boxes: the writes that follow are written only.
  void WriteWithoutVerify();

  QPushButton* Button(const char* name) const;
  QLabel* Label(const char* name) const;
  QComboBox* DeviceList() const;
  // The whole text of a status panel (the outcome is panel 2).
  QString StatusPanel(int panel) const;
  QString StatusText() const { return StatusPanel(StatusBar::OutcomePanel); }
  // The outcome panel's tooltip: what completed, or the whole of a cut text.
  QString StatusToolTip() const;
  // The enabled state of the six operation buttons, in the order
  // WriteFlash ReadFlash VerifyFlash WriteEEP ReadEEP VerifyEEP, as "110100".
  std::string OperationButtons() const;
  // The bus the port opened (null before the start-up).
  SimBus* Bus() const { return bus_; }
  // Opens a source file through the scripted open dialog.
  void OpenSource(const std::string& path);
  // The adapter is pulled out: every read and write of the line fails from now on (the
  // port closes once its reader finds out), until a new open finds it plugged in again.
  void Unplug();
  void PlugIn() { unplugged_ = false; }
  // A port that cannot be opened at all (no such device) while set.
  bool portMissing = false;

  static LoaderSetup Setup(std::uint8_t address, std::uint32_t signature, std::size_t flash,
                           std::size_t eeprom, std::size_t page);

  TempDir dir;
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs dialogs;
  std::vector<QUrl> openedUrls;
  std::vector<LoaderSetup> devices;
  std::string modelDirectory;  // default: the model files beside the test executable
  TempDir stateDir;            // a state folder of its own, apart from the configuration
  std::string logPath;         // default: tarvelin/log.jsonl in stateDir

  COMport port;
  // What Start makes the transceiver with: the protocol's timings unless a test sets
  // others before.
  ProtocolTimings timings;
  ProgramState state;
  std::unique_ptr<Transceiver> transceiver;
  std::unique_ptr<TMainForm> form;

 private:
  SimBus* bus_ = nullptr;
  std::shared_ptr<SimBus> busHolder_;  // the last bus, kept after its port has closed
  std::atomic<bool> unplugged_{false};
  int endedCount_ = 0;
};
