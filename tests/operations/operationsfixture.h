#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "eventloop.h"
#include "link/comport.h"
#include "link/transceiver.h"
#include "operations/deviceoperations.h"
#include "operations/programstate.h"
#include "recordershell.h"
#include "scripteddevice.h"
#include "sim/simbus.h"
#include "testbytes.h"

using namespace std::chrono_literals;

// A device record as identification would leave it.
struct Model {
  std::uint8_t Address = 5;
  std::uint32_t Signature = 0x1E950F;
  std::string Name = "ATmega328P";
  std::int32_t FlashSize = 32768;
  std::int32_t EepromSize = 1024;
  std::int32_t PageSize = 128;
};

// The device models the tests use most.
Model ATmega328P();
Model ATmega48();
// A simulated loader on the bus with a model's geometry and erased memory.
LoaderSetup LoaderFor(const Model& model);

// A port of its own with a device behind it, a transceiver, the program state, a
// recording shell and the operations, wired as the window wires them. The transceiver
// has the protocol's timings unless a fixture made from this one passes others.
class OperationsFixture : public ::testing::Test {
 protected:
  explicit OperationsFixture(const ProtocolTimings& timings = {});
  ~OperationsFixture() override;

  // Opens the port on the device (the port owns it).
  void OpenPort(std::unique_ptr<SerialDevice> device, std::int32_t baud = 115200);
  // CurrentDevice as identification leaves it: the record, Connected, green lamp.
  void Identify(const Model& model);
  // The source file as opening it leaves it, with the file's name.
  void LoadSource(const TextLines& lines, bool flash, const std::string& name = "");

  // Runs the event loop until the operation has reported its end.
  bool RunUntilEnded(std::chrono::milliseconds limit = 60s);

  // No RestoreControls since the last DisableCommands: the controls stay disabled.
  bool ControlsLeftDisabled() const;

  COMport port;
  Transceiver transceiver;
  ProgramState state;
  RecorderShell shell{state, transceiver};
  DeviceOperations ops{state, transceiver, shell};
};

// The operations against a scripted device at address 5 that answers the signature
// query of the identified model by itself.
class ScriptedFixture : public OperationsFixture {
 protected:
  using OperationsFixture::OperationsFixture;

  // Opens the port on a scripted device and identifies the model.
  void Start(const Model& model);
  // Waits until the host has sent this many command frames in all.
  bool WaitForFrames(std::size_t count);
  // Waits until the host has sent this many bytes after its last command frame.
  bool WaitForBlockBytes(std::size_t count);
  // Pushes a chunk and waits until the host has processed it.
  bool PushAndProcess(const Bytes& chunk);

  // Makes the device answer page requests from flash: the announcement, then the page
  // with its checksum as one chunk; the first badChecksums[page] answers of a page carry
  // a wrong checksum. Returns the count of answers per page.
  struct PageServer {
    std::mutex Mutex;
    std::map<int, int> Reads;
    int ReadsOf(int page) {
      std::lock_guard lock(Mutex);
      return Reads.count(page) ? Reads[page] : 0;
    }
  };
  std::shared_ptr<PageServer> ServePages(const Bytes& flash, std::map<int, int> badChecksums = {});
  // Makes the device answer an EEPROM read with the announcement and then the chunks
  // (already split and checksummed by the test).
  void ServeEeprom(const std::vector<Bytes>& chunks);

  ScriptedDevice* device = nullptr;
};

// The operations against the simulated bus, time-scaled.
class SimFixture : public OperationsFixture {
 protected:
  using OperationsFixture::OperationsFixture;

  static constexpr double TestTimeScale = 0.1;
  // Opens the port on a bus with these loaders and identifies the first model; a port
  // open before (the previous case of a table) is closed first.
  void StartBus(const std::vector<LoaderSetup>& loaders, const Model& identified,
                std::int32_t baud = 115200);

  // Shared with the port, so that it can be read back after the port has closed.
  std::shared_ptr<SimBus> bus;
};
