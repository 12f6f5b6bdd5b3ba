#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <string>

#include "app/runtarvelin.h"
#include "app/tmainform.h"
#include "environmentvariable.h"
#include "link/comport.h"
#include "operations/porterrorreason.h"
#include "serial/echoline.h"
#include "sim/simbus.h"
#include "transceiverpeek.h"
#include "windowfixture.h"

namespace {

using WindowStartupTest = WindowFixture;

struct FailingStart {
  const char* Name;
  const char* Config;  // null: no config.cfg
  const char* Items;   // null: no items.cfg
  const char* Prefix;  // null: no prefix.cfg; "/": a folder of that name, which cannot be opened
  const char* Caption;
  std::string Message;
};

// A port that is not there names the ports that are.
const std::string PortsHere = "\n" + PresentPorts(ListSerialPorts());

// Every start-up failure: one box with its message while no window is on screen, then
// the end of the program with exit code 0.
TEST_F(WindowStartupTest, EachFailingConfigurationShowsItsMessageAndEndsWithExitCodeZero) {
  const FailingStart cases[] = {
      {"baud rate with a blank", "Port=sim:test\nBaudrate=9600 ", "A=1", nullptr, "Tarvelin v2.1",
       "File config.cfg format error\n'9600 ' is not a valid integer value"},
      {"baud rate missing", "Port=sim:test", "A=1", nullptr, "Tarvelin v2.1",
       "config.cfg has no Baudrate line"},
      {"port does not open", "Port=nowhere\nBaudrate=9600", "A=1", nullptr, "Error",
       "Port nowhere error.\nNo such file or directory.\nNo such device: check the port name "
       "and that the adapter is plugged in." +
           PortsHere},
      {"a key with a blank is no Port line", "Port =sim:test\nBaudrate=9600", "A=1", nullptr,
       "Tarvelin v2.1", "config.cfg has no Port line"},
      {"an empty port does not open", "Port=\nBaudrate=9600", "A=1", nullptr, "Error",
       "Port  error.\nNo such file or directory.\nNo such device: check the port name and that "
       "the adapter is plugged in." +
           PortsHere},
      {"items.cfg missing", "Port=sim:test\nBaudrate=9600", nullptr, nullptr, "Tarvelin v2.1",
       "Cannot open file items.cfg"},
      {"empty line in items.cfg", "Port=sim:test\nBaudrate=9600", "A=1\n\nB=2", nullptr,
       "Tarvelin v2.1", "File items.cfg format error\n'' is not a valid integer value"},
      {"bad prefix line", "Port=sim:test\nBaudrate=9600", "A=1", "$55\n0x", "Tarvelin v2.1",
       "File prefix.cfg format error\n'0x' is not a valid integer value"},
      {"prefix.cfg that cannot be opened", "Port=sim:test\nBaudrate=9600", "A=1", "/",
       "Tarvelin v2.1", "Cannot open file prefix.cfg (is not a regular file)"},
  };
  for (const FailingStart& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir here;
    if (c.Config != nullptr) here.Write("config.cfg", c.Config);
    if (c.Items != nullptr) here.Write("items.cfg", c.Items);
    if (c.Prefix != nullptr && std::string(c.Prefix) == "/") {
      std::filesystem::create_directory(here.File("prefix.cfg"));
    } else if (c.Prefix != nullptr) {
      here.Write("prefix.cfg", c.Prefix);
    }
    WorkingDirectory cwd(here.Path());
    ScriptedMessageBoxes scripted;
    AppEnvironment environment;
    environment.Boxes = &scripted;
    environment.Dialogs = &dialogs;
    environment.ModelDirectory = modelDirectory;
    // Any window that showed would keep the event loop running: fail instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "a window was shown";
      QApplication::closeAllWindows();
    });
    guard.start(30000);

    transceiver = std::make_unique<Transceiver>(port);
    EXPECT_EQ(RunTarvelin(*transceiver, environment), 0);
    transceiver.reset();
    ASSERT_EQ(scripted.Boxes.size(), 1u);
    EXPECT_FALSE(scripted.Boxes[0].Question);
    EXPECT_EQ(scripted.Boxes[0].Caption.toStdString(), c.Caption);
    EXPECT_EQ(scripted.Boxes[0].Text.toStdString(), c.Message);
    EXPECT_FALSE(scripted.Boxes[0].ParentVisible);
    for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(port.IsOpen());  // the threads are stopped before the program ends
  }
}

// The window looks for its files where the command line does: the working directory,
// then the user's folder, then /etc/tarvelin; a bus file named there lies there.
TEST_F(WindowStartupTest, TheConfigurationComesFromTheFirstFolderThatHasIt) {
  if (std::filesystem::exists("/etc/tarvelin/config.cfg")) GTEST_SKIP() << "/etc/tarvelin has one";
  TempDir here;
  WorkingDirectory cwd(here.Path());
  EnvironmentVariable configHome("XDG_CONFIG_HOME", here / "xdg");
  AppEnvironment environment;
  environment.Boxes = &boxes;
  environment.Dialogs = &dialogs;
  environment.ModelDirectory = modelDirectory;
  transceiver = std::make_unique<Transceiver>(port);
  form = std::make_unique<TMainForm>(state, *transceiver, environment);
  EXPECT_FALSE(form->StartUp());
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{"Cannot open file config.cfg (looked in " +
                                     std::filesystem::current_path().string() + ", " + here.Path() +
                                     "/xdg/tarvelin and /etc/tarvelin)"});

  here.Write("xdg/tarvelin/config.cfg", "Port=sim:test\nBaudrate=9600\n");
  here.Write("xdg/tarvelin/items.cfg", "Mega16=5\n");
  form = std::make_unique<TMainForm>(state, *transceiver, environment);
  ASSERT_TRUE(form->StartUp());
  EXPECT_EQ(StatusPanel(0),
            QString::fromStdString("Port sim:" + here.Path() + "/xdg/tarvelin/test"));
  EXPECT_EQ(DeviceList()->itemText(0), "Mega16");
}

// A prefix is a real prefix even when prefix.cfg holds more than the port can send at
// once: then it is refused at start-up, with the reason, before any query goes out.
TEST_F(WindowStartupTest, PrefixTooLongForTheTransmitBufferEndsTheStartUp) {
  std::string prefix;
  for (int i = 0; i <= COMport::BufferSize; ++i) prefix += "0\n";
  dir.Write("prefix.cfg", prefix);
  EXPECT_FALSE(Start());
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Texts()[0],
            "File prefix.cfg format error\nThe prefix has 4099 bytes; at most 4098 fit "
            "the transmit buffer");
}

// The port was opened and the lamp drawn before items.cfg failed: the program still ends.
TEST_F(WindowStartupTest, FailingItemsFileEndsAfterThePortOpened) {
  EXPECT_FALSE(Start("A=1\nB\n"));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                               "File items.cfg format error\n'' is not a valid integer value"});
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(form->LampIndex(), 0);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowStartupTest, WindowShowsItsInitialState) {
  dir.Write("prefix.cfg", "$55\n-1\n");
  ASSERT_TRUE(Start("Pump=300\nA=1\na=2\nMain=0x10\n"));
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(StatusPanel(0), QString::fromStdString("Port sim:" + dir.File("test")));
  EXPECT_EQ(StatusPanel(1), "Baud Rate 115200 bps");
  EXPECT_EQ(StatusText(), "");

  QComboBox* list = DeviceList();
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->itemText(0), "Pump");
  EXPECT_EQ(list->itemText(2), "a");
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_EQ(state.ItemAddresses, (std::vector<std::uint8_t>{44, 1, 1, 16}));
  EXPECT_TRUE(list->isEnabled());

  EXPECT_TRUE(transceiver->PrefixEnabled());
  ASSERT_TRUE(transceiver->PrefixBytes().has_value());
  EXPECT_EQ(transceiver->PrefixBytes()->Length(), 2u);
  EXPECT_EQ((*transceiver->PrefixBytes())[1], 0xFF);

  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "");
  EXPECT_EQ(Label("FileNameLabel")->text(), "");
  EXPECT_EQ(form->LampIndex(), 0);
  EXPECT_EQ(OperationButtons(), "000000");
  EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
  EXPECT_TRUE(Button("CancelButton")->isEnabled());
  EXPECT_TRUE(Button("AboutButton")->isEnabled());
  EXPECT_EQ(TransceiverPeek::Active(*transceiver), TransceiverPeek::Default(*transceiver));
  EXPECT_FALSE(state.Connected);
  EXPECT_TRUE(state.SourceLines.empty());
}

TEST_F(WindowStartupTest, HexBaudRateAndNoPrefix) {
  dir.Write("prefix.cfg", "");
  ASSERT_TRUE(Start("", "Port=sim:test\nBaudrate=$2580\n"));
  EXPECT_EQ(StatusPanel(1), "Baud Rate 9600 bps");
  EXPECT_EQ(DeviceList()->count(), 0);
  EXPECT_TRUE(DeviceList()->isEnabled());
  EXPECT_FALSE(transceiver->PrefixEnabled());
}

// The adapter's keys of config.cfg reach the port: here an echoing adapter.
TEST_F(WindowStartupTest, EchoInTheConfigurationMakesThePortTakeTheEchoes) {
  ASSERT_TRUE(Start("", "Port=sim:test\nBaudrate=9600\nEcho=1\n"));
  EXPECT_NE(dynamic_cast<EchoLine*>(port.Device()), nullptr);
}

// The whole program: start-up, the window, the About box, the event loop; closing the
// window ends it with exit code 0.
TEST_F(WindowStartupTest, NormalRunEndsWithExitCodeZeroWhenTheWindowCloses) {
  TempDir here;
  here.Write("config.cfg", "Port=sim:test\nBaudrate=115200\n");
  here.Write("items.cfg", "Mega16=5\n");
  WorkingDirectory cwd(here.Path());
  AppEnvironment environment;
  environment.Boxes = &boxes;
  environment.Dialogs = &dialogs;
  environment.ModelDirectory = modelDirectory;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == "MainForm" && window->isVisible()) {
        shown = true;
        EXPECT_NE(window->findChild<QWidget*>("AboutForm"), nullptr);
        window->close();
      }
    }
  });
  transceiver = std::make_unique<Transceiver>(port);
  EXPECT_EQ(RunTarvelin(*transceiver, environment), 0);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(boxes.Boxes.empty());
}

}  // namespace
