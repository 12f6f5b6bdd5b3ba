#pragma once

#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../link/ptyloaderpeer.h"
#include "operationsfixture.h"

// A small device of its own, so that whole-memory reads stay short: 1024 bytes of flash
// in 64-byte pages, 128 bytes of EEPROM, at address 9; its model file is written by
// PtyBenchFixture.
LoaderSetup BenchDevice();
constexpr std::uint8_t BenchAddress = 9;

// The simulated loader on a pseudo-terminal of its own: its peer ends when the last
// program using the terminal's other side closes it, so each run needs one.
struct Bench {
  explicit Bench(bool echo = false) : peer(terminal, BenchDevice(), echo) {}
  PseudoTerminal terminal;
  PtyLoaderPeer peer;
};

// What a run of every operation left.
struct BenchRun {
  using Clock = std::chrono::steady_clock;
  std::vector<Outcome> Outcomes;
  Bytes FlashRead;
  Bytes EepromRead;
  Clock::duration Time{};
};

// The operations on a real line to a bench: identification from a model file, then
// write, verify and read of flash and EEPROM.
class PtyBenchFixture : public OperationsFixture {
 protected:
  PtyBenchFixture();

  // Opens the port with this name on the device.
  void OpenOn(const std::string& name, std::unique_ptr<SerialDevice> device);
  // Starts the operation and runs it to its end.
  Outcome Run(void (DeviceOperations::*start)());
  bool IdentifyBench();
  BenchRun RunEverything();

  QTemporaryDir models;
  const Bytes flashFile = Pattern(600, 3);  // 9 full pages and part of a 10th
  const Bytes eepromFile = Pattern(100, 11);
};

// Every operation of RunEverything completed.
const std::vector<Outcome>& AllComplete();
