/*
 * Brings the port, program state and shell to a known start, then lets tests drive an operation
 * and wait for its effects. A device is put behind the port, the state is filled as if it had been
 * identified, and a source image is loaded. The scripted variant answers the host's frames through
 * a responder, the simulated one through loaders on a bus. The waits run the event loop until a
 * condition holds. Page and EEPROM responders take the address from the state, so the model must
 * be identified before they are installed.
 */
#include "operationsfixture.h"

#include "image/sourceimage.h"
#include "link/frames.h"
#include "sim/sharedserialdevice.h"

Model ATmega328P() { return {}; }

Model ATmega48() { return {5, 0x1E9205, "ATmega48/48A", 4096, 256, 64}; }

// The signed sizes are cast to size_t, so a negative one would turn into a huge memory.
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

OperationsFixture::OperationsFixture(const ProtocolTimings& timings) : transceiver(port, timings) {
  transceiver.SetPortErrorReporter([this](const std::string& text) { shell.ShowError(text); });
  transceiver.StopListening();
}

// Members are destroyed in reverse order, the shell before the port, so the port is closed here
// while everything its callbacks may reach still exists.
OperationsFixture::~OperationsFixture() { port.Close(); }

void OperationsFixture::OpenPort(std::unique_ptr<SerialDevice> device, std::int32_t baud) {
  // A std::function must be copyable and a unique_ptr is not, hence the shared holder. It yields
  // the device once; a second call of the factory would return null.
  auto owned = std::make_shared<std::unique_ptr<SerialDevice>>(std::move(device));
  port.SetDeviceFactory([owned](const std::string&) { return std::move(*owned); });
  ASSERT_TRUE(transceiver.Open("test", baud));
}

void OperationsFixture::Identify(const Model& model) {
  PLC& device = state.CurrentDevice;
  // The address goes above the 24-bit signature: 5 and 0x1E950F give 0x051E950F. The cast comes
  // first so that the shift is done unsigned.
  device.Sig = Signature((static_cast<std::uint32_t>(model.Address) << 24) | model.Signature);
  device.DeviceName = model.Name;
  device.FlashSize = model.FlashSize;
  device.EepromSize = model.EepromSize;
  device.PageSize = model.PageSize;
  state.Connected = true;
  shell.SetLamp(1);
  shell.RestoreControls();
  // Cleared last, so that events from this setup don't count in what a test expects.
  shell.ClearEvents();
}

void OperationsFixture::LoadSource(const TextLines& lines, bool flash, const std::string& name) {
  // The lines as the file a user opens would hold them.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  state.Source = ReadSourceImage(text, SourceFormat::IntelHex);
  state.SourceName = name;
  state.FlashFileLoaded = flash;
  state.EepromFileLoaded = !flash;
  shell.RestoreControls();
  shell.ClearEvents();
}

bool OperationsFixture::RunUntilEnded(std::chrono::milliseconds limit) {
  // An end still counted from an earlier run would finish this wait at once.
  return ProcessEventsUntil([this] { return shell.EndedCount() > 0; }, limit);
}

// Replays the events in order, so the last of the two kinds decides: disable, restore, disable
// gives true. The present controls must agree as well.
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
  // The raw pointer is taken before ownership moves to the port, and is valid only while the port
  // keeps the device.
  device = scripted.get();
  OpenPort(std::move(scripted));
  Identify(model);
}

bool ScriptedFixture::WaitForFrames(std::size_t count) {
  return ProcessEventsUntil([&] { return device->Frames().size() >= count; });
}

bool ScriptedFixture::WaitForBlockBytes(std::size_t count) {
  return ProcessEventsUntil([&] { return device->BytesAfterLastFrame().size() >= count; });
}

bool ScriptedFixture::PushAndProcess(const Bytes& chunk) {
  // Waits for this very chunk: a request's processing may still be ending when its
  // answer has already been written, and must not count as this chunk's.
  const int number = device->Push(chunk);
  // Later chunks may be done by now too, so the count is compared with >=.
  return ProcessEventsUntil([&] { return device->ChunksDone() >= number; });
}

std::shared_ptr<ScriptedFixture::PageServer> ScriptedFixture::ServePages(
    const Bytes& flash, std::map<int, int> badChecksums) {
  auto server = std::make_shared<PageServer>();
  const auto pageSize = static_cast<std::size_t>(state.CurrentDevice.PageSize);
  const std::uint8_t address = state.CurrentDevice.Sig.Address();
  // Captures by value, so the responder outlives this call's locals; only the server's counts are
  // shared, under its mutex, with ReadsOf.
  device->SetResponder([=](ScriptedDevice& d, const CommandFrame& frame) {
    if (frame.Command != CMD_READ_PAGE) return;
    const auto page = static_cast<std::size_t>(frame.Parameter);
    int bad = 0;
    {
      std::lock_guard lock(server->Mutex);
      bad =
          badChecksums.count(static_cast<int>(page)) ? badChecksums.at(static_cast<int>(page)) : 0;
      const int reads = ++server->Reads[static_cast<int>(page)];
      // Until here bad is the number of spoiled answers wanted, from now on a flag: with 2 wanted,
      // reads 1 and 2 give 1 and read 3 gives 0.
      bad = reads <= bad ? 1 : 0;
    }
    // Bytes past the end of flash stay 0xFF: with 100 bytes and 64-byte pages, page 1 holds 36
    // bytes of flash and 28 of fill.
    Bytes data(pageSize, 0xFF);
    for (std::size_t i = 0; i < pageSize && page * pageSize + i < flash.size(); ++i)
      data[i] = flash[page * pageSize + i];
    Bytes block = Block(data);
    // The index just past the data is the checksum, so flipping one bit there leaves the page
    // bytes intact.
    if (bad) block[pageSize] ^= 0x01;
    d.Push(Frame(address, REPLY_PAGE_FOLLOWS, static_cast<std::uint16_t>(page)));
    d.Push(block);
  });
  return server;
}

void ScriptedFixture::ServeEeprom(const std::vector<Bytes>& chunks) {
  const std::uint8_t address = state.CurrentDevice.Sig.Address();
  device->SetResponder([=](ScriptedDevice& d, const CommandFrame& frame) {
    if (frame.Command != CMD_READ_EEPROM) return;
    d.Push(Frame(address, REPLY_EEPROM_FOLLOWS, 0));
    for (const auto& chunk : chunks) d.Push(chunk);
  });
}

void SimFixture::StartBus(const std::vector<LoaderSetup>& loaders, const Model& identified,
                          std::int32_t baud) {
  port.Close();  // a new bus replaces the one of a previous case
  bus = std::make_shared<SimBus>(SimBusOptions{TestTimeScale});
  for (const auto& loader : loaders) bus->AddDevice(loader);
  OpenPort(ShareSerialDevice(bus), baud);
  Identify(identified);
}
