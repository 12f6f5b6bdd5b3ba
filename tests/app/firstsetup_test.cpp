#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/firstsetupdialog.h"
#include "environmentvariable.h"
#include "ports/serialdevicefactory.h"
#include "serialportsamples.h"
#include "windowfixture.h"

namespace {

using FirstSetupTest = WindowFixture;

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A start with no config.cfg in any folder offers the set-up; after it, the window starts
// from what it wrote and identifies a device of the examples' simulated bus.
TEST_F(FirstSetupTest, WithoutAnyConfigurationTheSetUpWritesTheUsersFolderAndTheWindowStarts) {
  if (std::filesystem::exists("/etc/tarvelin/config.cfg")) GTEST_SKIP() << "/etc/tarvelin has one";
  TempDir here;
  WorkingDirectory cwd(here.Path());
  EnvironmentVariable configHome("XDG_CONFIG_HOME", here / "xdg");
  port.SetDeviceFactory(MakeSerialDevice);
  const std::string folder = here / "xdg/tarvelin";
  int offered = 0;
  AppEnvironment environment;
  environment.Boxes = &boxes;
  environment.Dialogs = &dialogs;
  environment.ModelDirectory = modelDirectory;
  environment.FirstSetup = [&] {
    ++offered;
    FirstSetupDialog dialog({}, folder);
    // No port on this machine: the simulated bus is the choice offered.
    EXPECT_TRUE(dialog.SimulatedChoice()->isChecked());
    EXPECT_FALSE(dialog.PortBox()->isEnabled());
    EXPECT_EQ(dialog.ItemsEdit()->toPlainText(), "Pump=17\nPanel=5\nLogger=42\nSpare=99\n");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.ProblemLabel()->text().toStdString();
  };
  transceiver = std::make_unique<Transceiver>(port);
  form = std::make_unique<TMainForm>(state, *transceiver, environment);
  ASSERT_TRUE(form->StartUp()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(FileText(folder + "/config.cfg"), "Port=sim:bus.cfg\nBaudrate=19200\n");
  EXPECT_EQ(FileText(folder + "/bus.cfg"), FileText(TARVELIN_TEST_DATA "/../../examples/bus.cfg"));
  EXPECT_EQ(StatusPanel(0), QString::fromStdString("Port sim:" + folder + "/bus.cfg"));
  ASSERT_EQ(DeviceList()->count(), 4);
  Select(0);
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "ATmega328P");
  EXPECT_EQ(form->LampIndex(), 1);

  // Once a folder has a config.cfg, the set-up is not offered again.
  form = std::make_unique<TMainForm>(state, *transceiver, environment);
  ASSERT_TRUE(form->StartUp());
  EXPECT_EQ(offered, 1);
}

// The ports found are offered with their adapters' facts; the one picked is written by
// its name, a typed one as typed.
TEST_F(FirstSetupTest, APortFoundOrTypedIsWrittenWithTheBaudRateAndTheDevices) {
  struct Case {
    const char* Name;
    int Index;  // the entry picked, or -1 to type Typed
    const char* Typed;
    const char* Port;  // what config.cfg must say
  };
  const Case cases[] = {
      {"picked USB adapter", 0, "", "/dev/ttyUSB0"},
      {"picked native port", 1, "", "/dev/ttyS0"},
      {"typed", -1, "/dev/serial/by-id/usb-FTDI-if00", "/dev/serial/by-id/usb-FTDI-if00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir here;
    FirstSetupDialog dialog(TwoSerialPorts(), here / "tarvelin");
    EXPECT_TRUE(dialog.SerialChoice()->isChecked());
    ASSERT_EQ(dialog.PortBox()->count(), 2);
    EXPECT_EQ(dialog.PortBox()->itemText(0),
              "/dev/ttyUSB0 (FTDI FT232R USB UART, 0403:6001, serial A50285BI)");
    EXPECT_EQ(dialog.PortBox()->itemText(1), "/dev/ttyS0 (serial)");
    if (c.Index >= 0) {
      dialog.PortBox()->setCurrentIndex(c.Index);
    } else {
      dialog.PortBox()->setCurrentText(c.Typed);
    }
    dialog.BaudBox()->setCurrentText("38400");
    dialog.ItemsEdit()->setPlainText("Pump=17\nPanel=$05");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.ProblemLabel()->text().toStdString();
    EXPECT_EQ(FileText(here / "tarvelin/config.cfg"),
              std::string("Port=") + c.Port + "\nBaudrate=38400\n");
    EXPECT_EQ(FileText(here / "tarvelin/items.cfg"), "Pump=17\nPanel=$05");
    EXPECT_FALSE(std::filesystem::exists(here / "tarvelin/bus.cfg"));
  }
}

// What the start-up would refuse is refused in the dialog, which stays open, and
// nothing is written: the next start offers the set-up again.
TEST_F(FirstSetupTest, AChoiceTheStartUpWouldRefuseKeepsTheDialogOpenAndWritesNothing) {
  struct Case {
    const char* Name;
    const char* Port;
    const char* Baud;
    const char* Items;
    const char* Problem;
  };
  const Case cases[] = {
      {"empty line in the list", "/dev/ttyUSB0", "19200", "Pump=17\n\nPanel=5",
       "File items.cfg format error\n'' is not a valid integer value"},
      {"no devices", "/dev/ttyUSB0", "19200", "", "The device list is empty."},
      {"no port", "", "19200", "Pump=17", "Choose a serial port or the simulated bus."},
      {"baud rate not a number", "/dev/ttyUSB0", "fast", "Pump=17",
       "The baud rate must be positive."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir here;
    FirstSetupDialog dialog({}, here / "tarvelin");
    dialog.SerialChoice()->setChecked(true);
    dialog.PortBox()->setCurrentText(c.Port);
    dialog.BaudBox()->setCurrentText(c.Baud);
    dialog.ItemsEdit()->setPlainText(c.Items);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ProblemLabel()->text().toStdString(), c.Problem);
    EXPECT_FALSE(std::filesystem::exists(here / "tarvelin/config.cfg"));
  }
}

}  // namespace
