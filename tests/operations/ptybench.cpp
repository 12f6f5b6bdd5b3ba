#include "ptybench.h"

#include <fstream>

#include "operations/identification.h"

LoaderSetup BenchDevice() {
  LoaderSetup setup;
  setup.Address = BenchAddress;
  setup.Signature = 0x1E9999;
  setup.DeviceName = "Bench chip";
  setup.FlashSize = 1024;
  setup.EepromSize = 128;
  setup.PageSize = 64;
  // The pseudo-terminal (and a server in front of it) passes bytes on as the machine
  // finds time: a wide gap keeps each acknowledge frame a chunk by itself.
  setup.Timings.AckGap = std::chrono::milliseconds(50);
  return setup;
}

const std::vector<Outcome>& AllComplete() {
  static const std::vector<Outcome> all(6, Outcome::Complete);
  return all;
}

// The peer takes the ninth bit from the line settings when a byte arrives; a wide address
// pause keeps MARK in force long enough on a loaded machine.
PtyBenchFixture::PtyBenchFixture()
    : OperationsFixture({.AddressPause = std::chrono::milliseconds(50)}) {
  std::ofstream(models.path().toStdString() + "/1E9999.cfg")
      << "DEVICE=Bench chip\nFLASHEND=0x1FF\nEEPROMEND=0x7F\nPAGESIZE=32\n";
}

void PtyBenchFixture::OpenOn(const std::string& name, std::unique_ptr<SerialDevice> device) {
  auto owned = std::make_shared<std::unique_ptr<SerialDevice>>(std::move(device));
  port.SetDeviceFactory([owned](const std::string&) { return std::move(*owned); });
  ASSERT_TRUE(transceiver.Open(name, 115200)) << port.LastError;
}

Outcome PtyBenchFixture::Run(void (DeviceOperations::*start)()) {
  shell.ClearEvents();
  (ops.*start)();
  EXPECT_TRUE(RunUntilEnded());
  return shell.Ended().value_or(Outcome::TimedOut);
}

bool PtyBenchFixture::IdentifyBench() {
  const bool found =
      IdentifyDevice(state, transceiver, shell, BenchAddress, models.path().toStdString());
  shell.ClearEvents();
  return found;
}

BenchRun PtyBenchFixture::RunEverything() {
  BenchRun result;
  const BenchRun::Clock::time_point start = BenchRun::Clock::now();
  EXPECT_TRUE(IdentifyBench());
  LoadSource(IntelHexLines(flashFile, true), true);
  result.Outcomes.push_back(Run(&DeviceOperations::WriteFlashButtonClick));
  result.Outcomes.push_back(Run(&DeviceOperations::VerifyFlashButtonClick));
  result.Outcomes.push_back(Run(&DeviceOperations::ReadFlashButtonClick));
  result.FlashRead.assign(state.ImageBuffer.Data(),
                          state.ImageBuffer.Data() + state.ImageBuffer.Length());
  LoadSource(IntelHexLines(eepromFile, false), false);
  result.Outcomes.push_back(Run(&DeviceOperations::WriteEEPButtonClick));
  result.Outcomes.push_back(Run(&DeviceOperations::VerifyEEPButtonClick));
  result.Outcomes.push_back(Run(&DeviceOperations::ReadEEPButtonClick));
  result.EepromRead.assign(state.ImageBuffer.Data(),
                           state.ImageBuffer.Data() + state.ImageBuffer.Length());
  result.Time = BenchRun::Clock::now() - start;
  return result;
}
