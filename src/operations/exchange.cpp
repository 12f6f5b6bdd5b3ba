/*
 * Keeps track of whether an operation is waiting for a reply and brings it to its reported end.
 * BeginWaiting opens a wait; a reply, Cancel, the watchdog or a line failure closes it through
 * StopWaiting, and whichever comes later finds idle_ true and ends nothing. Replies go from the
 * transceiver through DispatchFrame and DispatchData to the handler set as active. The ends run
 * CompleteResult before the shell hears the outcome, so an end's own status text must be set
 * before that.
 */
#include "operations/exchange.h"

#include <algorithm>

#include "operations/datahandler.h"
#include "operations/framehandler.h"

Exchange::Exchange(ProgramState& state, Transceiver& transceiver, Shell& shell)
    : state_(state), transceiver_(transceiver), shell_(shell) {
  WatchDogTimer.setSingleShot(true);
  // A coarse timer may fire up to 5% early: a device answering in 7.7 s would time out.
  WatchDogTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&WatchDogTimer, &QTimer::timeout, &WatchDogTimer,
                   [this] { WatchDogTimerTimer(); });
  transceiver_.SetReplyDispatch(this);
}

Exchange::~Exchange() {
  WatchDogTimer.stop();
  transceiver_.SetReplyDispatch(nullptr);
}

void Exchange::BeginWaiting(std::chrono::milliseconds deviceTime) {
  // Starting a running QTimer restarts it, so a new wait gets its whole interval and not the
  // remainder of the last one.
  WatchDogTimer.start(transceiver_.Timings().WatchDog + deviceTime);
  idle_ = false;
}

void Exchange::StopWaiting() {
  WatchDogTimer.stop();
  idle_ = true;
}

void Exchange::MarkDeviceLost() {
  shell_.SetLamp(Shell::RedLamp);
  state_.Connected = false;
}

void Exchange::RestoreControls() {
  transceiver_.StopListening();
  shell_.RestoreControls();
}

void Exchange::BeginResult() {
  result_ = OperationResult();
  status_.clear();
}

void Exchange::SetStatusText(const std::string& text) {
  status_ = text;
  shell_.SetStatusText(text);
}

void Exchange::ShowDetail(const std::string& text) { shell_.ShowDetail(text); }

void Exchange::CompleteResult(Outcome outcome) {
  result_.End = outcome;
  // A result with ImagePages set is judged by its pages sent; otherwise one block handed over, as
  // FrameHandler::ServeRequest counts them, is enough.
  const bool sent = result_.ImagePages > 0 ? !result_.PagesSent.empty() : result_.BlocksSent > 0;
  if (outcome == Outcome::Complete || !sent) return;
  result_.PartialImage = true;
  result_.PartialImageText = PartialImageText(result_);
  // An end that set no status text shows the partial image alone, without the brackets.
  SetStatusText(status_.empty() ? result_.PartialImageText
                                : status_ + " (" + result_.PartialImageText + ")");
}

void Exchange::EndOperation(Outcome outcome) {
  CompleteResult(outcome);
  RestoreControls();
  shell_.OperationEnded(outcome);
}

void Exchange::ReportEnd(Outcome outcome) {
  CompleteResult(outcome);
  shell_.OperationEnded(outcome);
}

void Exchange::LoseDevice(Outcome outcome) {
  MarkDeviceLost();
  CompleteResult(outcome);
  shell_.OperationEnded(outcome);
}

void Exchange::CancelButtonClick() {
  if (idle_) return;
  StopWaiting();
  SetStatusText("Cancelled...");
  EndOperation(Outcome::Cancelled);
}

void Exchange::WatchDogTimerTimer() {
  // A tick can only be owed to a running watchdog; once a reply, Cancel or an earlier
  // tick has made the exchange idle, a late one must not end the next operation.
  if (idle_) return;
  StopWaiting();
  SetStatusText("Time overflow");
  EndOperation(Outcome::TimedOut);
}

void Exchange::DispatchFrame(const ReplyFrame& frame) {
  // Without an active handler the frame is dropped and the wait goes on, left to the watchdog.
  if (activeFrameHandler_ != nullptr) activeFrameHandler_->HandleFrame(frame);
}

void Exchange::DispatchLineFailure() {
  if (idle_) return;
  // Idle first, so that a watchdog tick due while the port error is reported cannot end the
  // operation a second time.
  StopWaiting();
  transceiver_.ShowPortError();
  LoseDevice(Outcome::PortError);
}

void Exchange::DispatchData(const DataContainer& chunk) {
  if (activeDataHandler_ != nullptr) activeDataHandler_->HandleData(chunk);
}
