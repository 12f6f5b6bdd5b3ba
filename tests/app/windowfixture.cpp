#include "windowfixture.h"

#include <QLabel>
#include <QTest>

#include "app/statusbar.h"
#include "operations/deviceoperations.h"
#include "sim/simbus.h"

WindowFixture::WindowFixture() {
  devices.push_back(Setup(Mega16, 0x1E9403, 16384, 512, 128));
  devices.push_back(Setup(Mega328P, 0x1E950F, 32768, 1024, 128));
  modelDirectory = DefaultModelDirectory();
  logPath = stateDir.File("tarvelin/log.jsonl");
  port.SetDeviceFactory([this](const std::string& name) -> std::unique_ptr<SerialDevice> {
    // sim:test, anchored in the folder of the config.cfg that names it.
    if (!name.starts_with("sim:") || !(name.ends_with(":test") || name.ends_with("/test")))
      return nullptr;
    SimBusOptions options;
    options.TimeScale = TimeScale;
    auto bus = std::make_unique<SimBus>(options);
    for (const LoaderSetup& setup : devices) bus->AddDevice(setup);
    bus_ = bus.get();
    return bus;
  });
}

WindowFixture::~WindowFixture() {
  form.reset();
  transceiver.reset();
  port.Close();
}

LoaderSetup WindowFixture::Setup(std::uint8_t address, std::uint32_t signature, std::size_t flash,
                                 std::size_t eeprom, std::size_t page) {
  LoaderSetup setup;
  setup.Address = address;
  setup.Signature = signature;
  setup.FlashSize = flash;
  setup.EepromSize = eeprom;
  setup.PageSize = page;
  return setup;
}

bool WindowFixture::Start(const std::string& items, const std::string& config) {
  dir.Write("config.cfg", config);
  dir.Write("items.cfg", items);
  AppEnvironment environment;
  environment.Boxes = &boxes;
  environment.Dialogs = &dialogs;
  environment.OpenUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
  environment.ConfigDirectory = dir.Path();
  environment.ModelDirectory = modelDirectory;
  environment.LogPath = logPath;
  environment.SettingsFile = stateDir.File("settings.ini");
  transceiver = std::make_unique<Transceiver>(port);
  form = std::make_unique<TMainForm>(state, *transceiver, environment);
  QObject::connect(form.get(), &TMainForm::OperationFinished, [this](int) { ++endedCount_; });
  if (!form->StartUp()) return false;
  form->show();
  return true;
}

void WindowFixture::Select(int index) {
  DeviceList()->setCurrentIndex(index);
  emit DeviceList()->activated(index);
}

void WindowFixture::Click(const char* button) {
  QPushButton* target = Button(button);
  ASSERT_NE(target, nullptr) << button;
  ASSERT_TRUE(target->isEnabled()) << button << " is disabled";
  QTest::mouseClick(target, Qt::LeftButton);
}

void WindowFixture::ClickAndWait(const char* button) {
  const int before = endedCount_;
  Click(button);
  ASSERT_TRUE(ProcessEventsUntil([&] { return endedCount_ > before; })) << button << " never ended";
}

QPushButton* WindowFixture::Button(const char* name) const {
  return form->findChild<QPushButton*>(name);
}

QLabel* WindowFixture::Label(const char* name) const { return form->findChild<QLabel*>(name); }

QComboBox* WindowFixture::DeviceList() const {
  return form->findChild<QComboBox*>("DeviceComboBox");
}

QString WindowFixture::StatusPanel(int panel) const {
  return form->findChild<StatusBar*>("StatusBar")->Text(panel);
}

QString WindowFixture::StatusToolTip() const {
  return form->findChild<StatusBar*>("StatusBar")->Panel(2)->toolTip();
}

std::string WindowFixture::OperationButtons() const {
  std::string states;
  for (const char* name : {"WriteFlashButton", "ReadFlashButton", "VerifyFlashButton",
                           "WriteEEPButton", "ReadEEPButton", "VerifyEEPButton"})
    states += Button(name)->isEnabled() ? '1' : '0';
  return states;
}

void WindowFixture::OpenSource(const std::string& path) {
  dialogs.OpenAnswers.push_back(path);
  Click("OpenFileButton");
}
