#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clitestsupport.h"

// Two small devices on one simulated bus, with their memory kept in state directories
// so that separate runs see what earlier runs wrote:
//   Pump at address 5, an ATmega48 (1E9205): flash 4096 bytes in 64-byte pages, EEPROM 256
//   Fan  at address 9, an ATmega8  (1E9307): flash 8192 bytes in 64-byte pages, EEPROM 512
// The bus runs fifty times faster than the line; the host keeps its own pauses.
class CliBusTest : public ::testing::Test {
 protected:
  static constexpr std::uint8_t PumpAddress = 5;
  static constexpr std::uint8_t FanAddress = 9;
  static constexpr std::size_t PumpFlash = 4096;
  static constexpr std::size_t FanFlash = 8192;
  static constexpr std::size_t PumpEeprom = 256;
  static constexpr std::size_t FanEeprom = 512;

  CliBusTest() {
    WriteBus("");
    WriteFile(dir / "config.cfg", "Port=sim:bus.cfg\r\nBaudrate=115200\r\n");
    WriteFile(dir / "items.cfg", "Pump=5\r\nFan=9\r\n");
  }

  // The bus file with extra lines (device settings, more devices) after the two devices.
  void WriteBus(const std::string& extra) {
    WriteFile(dir / "bus.cfg",
              "TimeScale=0.02\n5=1E9205\n5.State=state5\n9=1E9307\n9.State=state9\n" + extra);
  }

  CliResult Run(const std::vector<std::string>& arguments) { return RunCli(dir.Path(), arguments); }
  CliResult RunTimed(const CliTestTimings& timings, const std::vector<std::string>& arguments) {
    return RunCliTimed(dir.Path(), timings, arguments);
  }

  // A file in the working directory; returns its name.
  std::string File(const std::string& name, const std::string& text) {
    WriteFile(dir / name, text);
    return name;
  }

  // The device's whole memory, read back through the command line into a fresh file.
  std::vector<std::uint8_t> ReadBack(const std::string& command, const std::string& device,
                                     std::size_t size) {
    const std::string name = "readback-" + device + ".hex";
    const CliResult result = Run({command, name, "--device", device});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    return Image(ParseHex(ReadFile(dir / name)), size);
  }

  static std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size, 0xFF);
    return bytes;
  }

  TempDir dir;
};

// True when text contains part.
inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
