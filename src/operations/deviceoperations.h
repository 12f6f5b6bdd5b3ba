#pragma once

#include <chrono>
#include <memory>

#include "link/transceiver.h"
#include "operations/programstate.h"
#include "operations/shell.h"

class Exchange;

// The device operations: write, read and verify of flash and EEPROM, with Cancel and
// the watchdog. One instance lives for the whole run; the window's buttons, the
// command line and the tests all call the same starters. Every call comes from the
// user-interface thread; replies arrive through the Transceiver's receivers,
// serialised with it.
class DeviceOperations {
public:
  static constexpr std::chrono::milliseconds WatchDogInterval{8000};

  DeviceOperations(ProgramState& state, Transceiver& transceiver, Shell& shell);
  ~DeviceOperations();
  DeviceOperations(const DeviceOperations&) = delete;
  DeviceOperations& operator=(const DeviceOperations&) = delete;

  // The starters. Each checks its input, asks what must be asked, disables the
  // commands, checks the device's signature and sends the first command; the rest
  // runs as replies arrive and ends in Shell::RestoreControls (or leaves the commands
  // disabled when the device is lost).
  void WriteFlashButtonClick();
  void WriteEEPButtonClick();
  void ReadFlashButtonClick();
  void ReadEEPButtonClick();
  void VerifyFlashButtonClick();
  void VerifyEEPButtonClick();

  // Ends a waiting exchange: "Cancelled...", controls restored. Nothing when idle.
  void CancelButtonClick();

  // True while no exchange awaits a reply.
  bool Idle() const;

  // Tests shorten the watchdog; the product keeps 8000 ms.
  void SetWatchDogInterval(std::chrono::milliseconds interval);

private:
  std::unique_ptr<Exchange> exchange_;
};
