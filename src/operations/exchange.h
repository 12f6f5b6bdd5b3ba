#pragma once

#include <QTimer>
#include <chrono>

#include "link/replydispatch.h"
#include "link/transceiver.h"
#include "operations/operationresult.h"
#include "operations/outcome.h"
#include "operations/programstate.h"
#include "operations/shell.h"

class FrameHandler;
class DataHandler;

// The exchange control every operation shares: the Idle flag, the watchdog, the
// active handlers, Cancel and the ends of an operation. It installs itself as the
// transceiver's reply dispatch for its lifetime. Everything runs on the
// user-interface thread (received chunks are processed there too).
//
// Invariant: the watchdog runs exactly while Idle is false.
class Exchange : public ReplyDispatch {
 public:
  Exchange(ProgramState& state, Transceiver& transceiver, Shell& shell);
  ~Exchange() override;  // uninstalls itself from the transceiver
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // True while no exchange awaits a reply.
  bool Idle() const { return idle_; }

  // The handler that gets reply frames; set by each starter before its first command.
  void SetActiveFrameHandler(FrameHandler* handler) { activeFrameHandler_ = handler; }
  // The handler that gets data chunks; set by the read and verify starters.
  DataHandler* ActiveDataHandler() const { return activeDataHandler_; }
  void SetActiveDataHandler(DataHandler* handler) { activeDataHandler_ = handler; }

  // Begin waiting: the watchdog starts a full interval (the transceiver's
  // ProtocolTimings::WatchDog, plus the time the device is
  // known to need before it can answer) from now, then Idle is false.
  void BeginWaiting(std::chrono::milliseconds deviceTime = std::chrono::milliseconds::zero());
  // Stop waiting: the watchdog stops (a pending tick is dropped), then Idle is true.
  void StopWaiting();
  // The red lamp and Connected false.
  void MarkDeviceLost();

  // The controls back and the port's input to the default receiver: nothing more is
  // awaited, so a late reply reaches no handler.
  void RestoreControls();

  // The result of the operation in progress or last ended; handlers count into it.
  OperationResult& Result() { return result_; }
  const OperationResult& Result() const { return result_; }
  // A new operation: an empty result.
  void BeginResult();
  // The status text (status panel 2), kept so that an end can add to it.
  void SetStatusText(const std::string& text);
  // A note for the verbose output (each page asked for again, each repeated request).
  void ShowDetail(const std::string& text);

  // Each end below completes the result first: its outcome, and for a write that did not
  // end well after part of the image went out, the partial image, which the status text
  // then names ("Cancelled... (partial image: pages 0-266 of 1024 sent)").
  //
  // The end of an operation that restores the controls: the result, RestoreControls,
  // then the outcome to the shell.
  void EndOperation(Outcome outcome);
  // The end of an operation whose last step already restored the controls (or that
  // never disabled them): only the outcome to the shell.
  void ReportEnd(Outcome outcome);
  // The end of an operation that lost the device: red lamp, Connected false, the
  // outcome; the controls stay disabled until a device is identified again.
  void LoseDevice(Outcome outcome);

  // Cancel: nothing when idle; otherwise stop waiting, "Cancelled...", controls
  // restored. Nothing is sent.
  void CancelButtonClick();
  // The watchdog's time-out: stop waiting, "Time overflow", controls restored.
  void WatchDogTimerTimer();

  // From the frame and data receivers: to the active handler.
  void DispatchFrame(const ReplyFrame& frame) override;
  void DispatchData(const DataContainer& chunk) override;
  // A line that failed while an exchange waits ends it at once as a port error: the
  // port's box, the device lost (red lamp). Idle, the next send finds the port closed.
  void DispatchLineFailure() override;

 private:
  ProgramState& state_;
  Transceiver& transceiver_;
  Shell& shell_;
  QTimer WatchDogTimer;
  // The time the watchdog has left, for the tests only (tests/operations/operationspeek.h).
  friend class OperationsPeek;

  // The result's end, and the partial image said in the status text.
  void CompleteResult(Outcome outcome);

  OperationResult result_;
  std::string status_;
  bool idle_ = true;
  FrameHandler* activeFrameHandler_ = nullptr;
  DataHandler* activeDataHandler_ = nullptr;
};
