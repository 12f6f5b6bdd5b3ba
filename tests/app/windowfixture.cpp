/*
 * Drives the main form against a simulated bus in the same process. The constructor gives the port
 * a factory; Start writes the configuration, builds transceiver and form and runs the start-up, in
 * which opening the port builds a bus from devices. Changes to devices therefore count only from
 * the next open. Tests then work the widgets by object name, and ClickAndWait counts
 * OperationFinished signals to know when an operation is over.
 */
#include "windowfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <cerrno>

#include "app/statusbar.h"
#include "operations/deviceoperations.h"
#include "sim/sharedserialdevice.h"
#include "sim/simbus.h"

namespace {

// The bus behind an adapter that can be pulled out: once it is, the line fails as an
// unplugged USB adapter's does (EIO), whatever is asked of it.
class UnpluggableDevice : public SharedSerialDevice {
 public:
  // The flag is kept by reference: it must outlive the device, and a change to it acts on a device
  // already open.
  UnpluggableDevice(std::shared_ptr<SerialDevice> bus, const std::atomic<bool>& unplugged)
      : SharedSerialDevice(std::move(bus)), unplugged_(unplugged) {}

  bool SetParity(Parity parity) override {
    return !unplugged_ && SharedSerialDevice::SetParity(parity);
  }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    return !unplugged_ && SharedSerialDevice::Write(data, count);
  }
  bool Drain() override { return !unplugged_ && SharedSerialDevice::Drain(); }
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override {
    if (unplugged_) return {ReadStatus::Failed, 0};
    ReadResult result = SharedSerialDevice::Read(buffer, max, timeout);
    // The adapter may have been pulled out while the read waited; without this second check the
    // woken read would report the inner result, not a failure.
    if (unplugged_) return {ReadStatus::Failed, 0};
    return result;
  }
  int LastErrno() const override { return unplugged_ ? EIO : SharedSerialDevice::LastErrno(); }
  std::string LastError() const override {
    return unplugged_ ? std::string() : SharedSerialDevice::LastError();
  }

 private:
  const std::atomic<bool>& unplugged_;
};

}  // namespace

WindowFixture::WindowFixture() {
  devices.push_back(Setup(Mega16, 0x1E9403, 16384, 512, 128));
  devices.push_back(Setup(Mega328P, 0x1E950F, 32768, 1024, 128));
  modelDirectory = DefaultModelDirectory();
  logPath = stateDir.File("tarvelin/log.jsonl");
  port.SetDeviceFactory([this](const std::string& name) -> std::unique_ptr<SerialDevice> {
    // sim:test, anchored in the folder of the config.cfg that names it.
    if (!name.starts_with("sim:") || !(name.ends_with(":test") || name.ends_with("/test")))
      return nullptr;
    // Both flags are looked at on each open, so once they are clear the next attempt finds the
    // bus.
    if (portMissing || unplugged_) return nullptr;
    SimBusOptions options;
    options.TimeScale = TimeScale;
    auto bus = std::make_shared<SimBus>(options);
    for (const LoaderSetup& setup : devices) bus->AddDevice(setup);
    bus_ = bus.get();
    // The port's device shares this ownership. Holding it here keeps Bus() valid after the port
    // closes; the next open replaces the bus with a new one.
    busHolder_ = bus;
    return std::make_unique<UnpluggableDevice>(bus, unplugged_);
  });
}

WindowFixture::~WindowFixture() {
  // Users go before what they use: the form refers to the transceiver, which refers to the port.
  // The port must close here because unplugged_ is declared after it and so is destroyed first,
  // while an open device would still refer to it.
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
  transceiver = std::make_unique<Transceiver>(port, timings);
  form = std::make_unique<TMainForm>(state, *transceiver, environment);
  QObject::connect(form.get(), &TMainForm::OperationFinished, [this](int) { ++endedCount_; });
  // After a failure the form stays in place but hidden, so a test can still inspect it.
  if (!form->StartUp()) return false;
  form->show();
  return true;
}

void WindowFixture::Select(int index) {
  DeviceList()->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is emitted
  // by hand.
  emit DeviceList()->activated(index);
}

void WindowFixture::Click(const char* button) {
  QPushButton* target = Button(button);
  ASSERT_NE(target, nullptr) << button;
  ASSERT_TRUE(target->isEnabled()) << button << " is disabled";
  QTest::mouseClick(target, Qt::LeftButton);
}

void WindowFixture::ClickAndWait(const char* button) {
  // Taken before the click, since the operation may end within the click itself.
  const int before = endedCount_;
  Click(button);
  // A Write + Verify ends with its verify.
  ASSERT_TRUE(ProcessEventsUntil([&] { return endedCount_ > before && !form->SequenceRunning(); }))
      << button << " never ended";
}

void WindowFixture::WriteWithoutVerify() {
  for (const char* name : {"WriteVerifyFlashCheckBox", "WriteVerifyEEPCheckBox"})
    form->findChild<QCheckBox*>(name)->setChecked(false);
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
  return form->findChild<StatusBar*>("StatusBar")->Panel(StatusBar::OutcomePanel)->toolTip();
}

std::string WindowFixture::OperationButtons() const {
  std::string states;
  for (const char* name : {"WriteFlashButton", "ReadFlashButton", "VerifyFlashButton",
                           "WriteEEPButton", "ReadEEPButton", "VerifyEEPButton"})
    states += Button(name)->isEnabled() ? '1' : '0';
  return states;
}

void WindowFixture::Unplug() {
  // Set before the interrupt, so the woken read finds the flag and fails.
  unplugged_ = true;
  // A read waiting on a quiet line learns of it at once, as on a real port.
  if (SerialDevice* device = port.Device()) device->Interrupt();
}

void WindowFixture::OpenSource(const std::string& path) {
  // Queued first: the dialog needs its answer while the click is handled.
  dialogs.OpenAnswers.push_back(path);
  Click("OpenFileButton");
}
