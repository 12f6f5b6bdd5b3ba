#include "operationsfixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

Model ATmega328P() { return {}; }

Model ATmega48() { return {5, 0x1E9205, "ATmega48/48A", 4096, 256, 64}; }

LoaderSetup LoaderFor(const Model& model) {
  LoaderSetup setup;
  setup.Address = model.Address;
  setup.Signature = model.Signature;
  setup.DeviceName = model.Name;
  setup.FlashSize = static_cast<std::size_t>(model.FlashSize);
  setup.EepromSize = static_cast<std::size_t>(model.EepromSize);
  setup.PageSize = static_cast<std::size_t>(model.PageSize);
  return setup;
}

OperationsFixture::OperationsFixture() {
  transceiver.SetPortErrorReporter([this](const std::string& text) { shell.ShowError(text); });
  transceiver.StopListening();
}

OperationsFixture::~OperationsFixture() { port.Close(); }

void OperationsFixture::OpenPort(std::unique_ptr<SerialDevice> device, std::int32_t baud) {
  auto owned = std::make_shared<std::unique_ptr<SerialDevice>>(std::move(device));
  port.SetDeviceFactory([owned](const std::string&) { return std::move(*owned); });
  ASSERT_TRUE(transceiver.Open("test", baud));
}

void OperationsFixture::Identify(const Model& model) {
  PLC& device = state.CurrentDevice;
  device.Sig = Signature((static_cast<std::uint32_t>(model.Address) << 24) | model.Signature);
  device.DeviceName = model.Name;
  device.FlashSize = model.FlashSize;
  device.EepromSize = model.EepromSize;
  device.PageSize = model.PageSize;
  state.Connected = true;
  shell.SetLamp(1);
  shell.RestoreControls();
  shell.ClearEvents();
}

void OperationsFixture::LoadSource(const TextLines& lines, bool flash) {
  state.SourceLines = lines;
  state.FlashFileLoaded = flash;
  state.EepromFileLoaded = !flash;
  shell.RestoreControls();
  shell.ClearEvents();
}

bool OperationsFixture::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(2ms);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { loop.quit(); });
  poll.start();
  deadline.start(limit);
  loop.exec();
  return done();
}

bool OperationsFixture::RunUntilEnded(std::chrono::milliseconds limit) {
  return RunUntil([this] { return shell.EndedCount() > 0; }, limit);
}

void OperationsFixture::RunFor(std::chrono::milliseconds time) {
  RunUntil([] { return false; }, time);
}

bool OperationsFixture::ControlsLeftDisabled() const {
  bool disabled = false;
  for (const auto& event : shell.Events()) {
    if (event.Kind == "DisableCommands") disabled = true;
    if (event.Kind == "RestoreControls") disabled = false;
  }
  return disabled && !shell.Controls().AnyOperation() && !shell.Controls().OpenFile;
}

void ScriptedFixture::Start(const Model& model) {
  auto scripted = std::make_unique<ScriptedDevice>(model.Address, model.Signature);
  device = scripted.get();
  OpenPort(std::move(scripted));
  Identify(model);
}

bool ScriptedFixture::WaitForFrames(std::size_t count) {
  return RunUntil([&] { return device->Frames().size() >= count; });
}

bool ScriptedFixture::WaitForBlockBytes(std::size_t count) {
  return RunUntil([&] { return device->BytesAfterLastFrame().size() >= count; });
}

bool ScriptedFixture::PushAndProcess(const Bytes& chunk) {
  const int before = device->Processed();
  device->Push(chunk);
  return RunUntil([&] { return device->Processed() > before; });
}

void SimFixture::StartBus(const std::vector<LoaderSetup>& loaders, const Model& identified, std::int32_t baud) {
  auto simulated = std::make_unique<SimBus>(SimBusOptions{TestTimeScale});
  for (const auto& loader : loaders) simulated->AddDevice(loader);
  bus = simulated.get();
  OpenPort(std::move(simulated), baud);
  Identify(identified);
}
