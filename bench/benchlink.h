#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/comport.h"
#include "link/transceiver.h"
#include "sim/sharedserialdevice.h"
#include "sim/simbus.h"

// One simulated loader on a bus at the real time scale, behind a port and a transceiver
// of their own, as the benchmarks measure them. The bus keeps its wire log.
struct BenchLink {
  explicit BenchLink(const LoaderSetup& loader)
      : bus(std::make_shared<SimBus>(SimBusOptions{1.0})) {
    bus->AddDevice(loader);
    bus->SetWireLogLimit(1 << 20);
    port.SetDeviceFactory([this](const std::string&) { return ShareSerialDevice(bus); });
    transceiver.StopListening();
  }

  // Opens the port on the bus; false when it does not open.
  bool Open(std::int32_t baud) { return transceiver.Open("sim:bench", baud); }

  std::shared_ptr<SimBus> bus;
  COMport port;
  Transceiver transceiver{port};
};
