#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/transceiver.h"
#include "operations/mergeeepdatahandler.h"
#include "operations/operationcontext.h"
#include "operations/operationresult.h"
#include "operations/operationshell.h"
#include "operations/programstate.h"
#include "operations/readeepdatahandler.h"
#include "operations/readeepframehandler.h"
#include "operations/readflashdatahandler.h"
#include "operations/readflashframehandler.h"
#include "operations/shell.h"
#include "operations/verifyeepdatahandler.h"
#include "operations/verifyflashdatahandler.h"
#include "operations/writeeepframehandler.h"
#include "operations/writeflashframehandler.h"

class Exchange;

// The device operations: write, read and verify of flash and EEPROM, with Cancel and
// the watchdog. One instance lives for the whole run; the window's buttons, the
// command line and the tests all call the same starters. Every call comes from the
// user-interface thread; replies arrive through the Transceiver's receivers,
// serialised with it.
class DeviceOperations {
 public:
  // Installs itself as the transceiver's reply dispatch until it is destroyed.
  DeviceOperations(ProgramState& state, Transceiver& transceiver, Shell& shell);
  ~DeviceOperations();
  DeviceOperations(const DeviceOperations&) = delete;
  DeviceOperations& operator=(const DeviceOperations&) = delete;

  // The starters. Each checks its input, asks what must be asked, disables the
  // commands, checks the device's signature and sends the first command; the rest
  // runs as replies arrive and ends in Shell::RestoreControls (or leaves the commands
  // disabled when the device is lost). Every end, early refusals included, is
  // reported once through Shell::OperationEnded after the last message.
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

  // What the operation in progress or last ended did: its outcome, the pages asked for
  // again, the repeated requests, a partial image left by a write (see OperationResult).
  // Complete when Shell::OperationEnded is called; reset by the next starter.
  const OperationResult& LastResult() const;

  // The shell the operations report to (the front end's, behind the record of each
  // operation): what a sequence's identification reports to as well.
  OperationShell& ReportingShell() { return shell_; }
  // Called with each operation's outcome once the front end has been told of it.
  void SetEndListener(std::function<void(Outcome)> listener);

 private:
  // The steps the starters share; each false ends the operation (reported).
  // A refusal before anything is disabled or sent: the problem's error box and the
  // end reported. True when there is no problem.
  bool Accepted(const std::optional<std::string>& problem);
  bool PrepareImage(MemoryKind memory, std::int32_t memorySize);
  bool ConfirmWrite(bool flash);
  bool DeviceStillThere();
  // Progress maximum, position 0, status text empty, commands disabled.
  void BeginOperation(int progressMaximum);
  // The start command; on success the progress moves (when given) and the exchange
  // begins waiting. A failed send loses the device.
  void SendStartCommand(std::uint8_t command, std::int32_t parameter, int progressAfter);
  // The page-by-page read of a flash read or verification, from page 0.
  void StartPageRead(DataHandler& dataHandler, const char* statusText);
  // The EEPROM read of a read or verification, the data going to dataHandler.
  void StartEepromRead(DataHandler& dataHandler);
  // The command of an EEPROM read, the data going to dataHandler; the read of a read,
  // a verification and a merged write.
  void SendEepromRead(DataHandler& dataHandler);

  // The exchange, for the tests only (tests/operations/operationspeek.h).
  friend class OperationsPeek;

  ProgramState& state_;
  Transceiver& transceiver_;
  OperationShell shell_;
  std::unique_ptr<Exchange> exchange_;
  OperationContext context_;
  WriteFlashFrameHandler writeFlashFrameHandler_;
  WriteEEPFrameHandler writeEEPFrameHandler_;
  ReadFlashFrameHandler readFlashFrameHandler_;
  ReadEEPFrameHandler readEEPFrameHandler_;
  ReadFlashDataHandler readFlashDataHandler_;
  ReadEEPDataHandler readEEPDataHandler_;
  VerifyFlashDataHandler verifyFlashDataHandler_;
  VerifyEEPDataHandler verifyEEPDataHandler_;
  MergeEEPDataHandler mergeEEPDataHandler_;
};
