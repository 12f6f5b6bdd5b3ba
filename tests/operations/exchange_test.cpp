// Exchange control: Idle, the watchdog, Cancel, late replies and the first checks on
// every reply frame.
#include "operations/exchange.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "link/frames.h"
#include "operations/identification.h"
#include "operations/readeepdatahandler.h"
#include "operations/readflashdatahandler.h"
#include "operations/verifyeepdatahandler.h"
#include "operations/verifyflashdatahandler.h"
#include "operations/writeeepframehandler.h"
#include "operations/writeflashframehandler.h"
#include "operationsfixture.h"
#include "operationspeek.h"

namespace {

class ExchangeControl : public ScriptedFixture {
 protected:
  using ScriptedFixture::ScriptedFixture;

  void SetUp() override { Start(ATmega328P()); }
  // A write that waits for its first request.
  void StartWaiting() {
    LoadSource(IntelHexLines(Pattern(300), true), true);
    const std::size_t before = device->Frames().size();
    ops.WriteFlashButtonClick();
    ASSERT_TRUE(WaitForFrames(before + 2));
    ASSERT_FALSE(ops.Idle());
  }
};

TEST_F(ExchangeControl, CancelWhileWaitingEndsTheOperationAndSendsNothing) {
  StartWaiting();
  shell.ClearEvents();
  const std::size_t sent = device->Written().size();
  ops.CancelButtonClick();
  EXPECT_TRUE(ops.Idle());
  EXPECT_EQ(shell.Trace(),
            (std::vector<std::string>{"SetStatusText: Cancelled...", "RestoreControls",
                                      "OperationEnded: Cancelled"}));
  // The reply that was on its way arrives late and changes nothing.
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, 0)));
  ProcessEventsFor(20ms);
  EXPECT_EQ(shell.EndedCount(), 1);
  EXPECT_EQ(shell.Events().size(), 3u);
  EXPECT_EQ(device->Written().size(), sent);
}

TEST_F(ExchangeControl, CancelWhileIdleDoesNothingAtAll) {
  shell.SetStatusText("Complete successfully");
  shell.ClearEvents();
  ops.CancelButtonClick();
  EXPECT_TRUE(shell.Events().empty());
  EXPECT_EQ(shell.Status(), "Complete successfully");
}

// A watchdog short enough for a test to see it fall due.
class ShortWatchDog : public ExchangeControl {
 protected:
  ShortWatchDog() : ExchangeControl({.WatchDog = 200ms}) {}
};

TEST_F(ShortWatchDog, NoReplyEndsWithTimeOverflowAndALateReplyIsIgnored) {
  StartWaiting();
  shell.ClearEvents();
  const std::size_t sent = device->Written().size();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Trace(),
            (std::vector<std::string>{"SetStatusText: Time overflow", "RestoreControls",
                                      "OperationEnded: TimedOut"}));
  EXPECT_TRUE(ops.Idle());
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, 0)));
  ops.CancelButtonClick();
  ProcessEventsFor(300ms);  // longer than the watchdog: a stopped watchdog never fires again
  EXPECT_EQ(shell.Events().size(), 3u);
  EXPECT_EQ(device->Written().size(), sent);
}

// A device may take its whole interval to answer: the watchdog never fires early.
TEST_F(ShortWatchDog, TheWatchdogNeverFiresBeforeItsInterval) {
  Exchange exchange(state, transceiver, shell);
  QElapsedTimer clock;
  clock.start();
  exchange.BeginWaiting(100ms);
  ASSERT_TRUE(ProcessEventsUntil([&] { return exchange.Idle(); }));
  EXPECT_GE(clock.elapsed(), 300);
  EXPECT_EQ(shell.Status(), "Time overflow");
}

// Far longer than a test runs, so that no stall of the machine ends it.
class LongWatchDog : public ExchangeControl {
 protected:
  static constexpr auto Interval = 60s;
  LongWatchDog() : ExchangeControl({.WatchDog = Interval}) {}
};

// The restart shows in the time the watchdog has left, which only a restart makes grow.
TEST_F(LongWatchDog, EachReplyRestartsTheWatchdogForTheNextStep) {
  constexpr auto interval = Interval;
  StartWaiting();
  for (std::uint16_t page = 0; page < 3; ++page) {
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return OperationsPeek::WatchDogRemaining(ops) <= interval - 500ms; }));
    const auto before = OperationsPeek::WatchDogRemaining(ops);
    EXPECT_EQ(shell.EndedCount(), 0);
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, page)));
    EXPECT_GT(OperationsPeek::WatchDogRemaining(ops), before) << "page " << page;
  }
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
}

TEST_F(ExchangeControl, FramesThatArriveWhileAnErrorBoxIsOpenDoNothing) {
  StartWaiting();
  int lastPushed = -1;
  shell.WhileErrorShown = [&](const std::string&) {
    if (lastPushed >= 0) return;
    device->Push(Frame(5, REPLY_DONE, 0));
    lastPushed = device->Push(Frame(5, REPLY_REQUEST, 0));
  };
  device->Push(Frame(6, REPLY_REQUEST, 0));
  ASSERT_TRUE(RunUntilEnded());
  // The reader hands over the next chunk only once this one, box and all, is done.
  ASSERT_TRUE(ProcessEventsUntil([&] { return device->ChunksDone() >= lastPushed; }));
  EXPECT_EQ(shell.Ended(), Outcome::ProtocolError);
  EXPECT_EQ(shell.EndedCount(), 1);
  EXPECT_EQ(shell.Of("ShowError"),
            std::vector<std::string>{"Error of the protocol of connection."});
  EXPECT_TRUE(shell.Of("Beep").empty());
  EXPECT_EQ(device->Frames().size(), 2u);
}

TEST_F(ExchangeControl, TheAddressIsTestedBeforeTheCode) {
  struct Case {
    std::uint8_t address;
    std::uint8_t code;
    Outcome outcome;
    const char* box;
  };
  const Case cases[] = {
      {6, REPLY_UNSUPPORTED, Outcome::ProtocolError, "Error of the protocol of connection."},
      {6, REPLY_DONE, Outcome::ProtocolError, "Error of the protocol of connection."},
      {5, REPLY_UNSUPPORTED, Outcome::Unsupported,
       "The required device\n doesn't support this command."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    StartWaiting();
    shell.ClearEvents();
    ASSERT_TRUE(PushAndProcess(Frame(c.address, c.code, 0)));
    EXPECT_EQ(shell.Trace(), (std::vector<std::string>{
                                 std::string("ShowError: ") + c.box, "RestoreControls",
                                 std::string("OperationEnded: ") + OutcomeLabel(c.outcome)}));
  }
}

// Picking a device while an exchange waits: the identification takes the reception
// over and runs to its end, whenever the watchdog falls due; the waiting exchange then
// ends with "Time overflow". Here the watchdog falls due during the first, unanswered
// query, and the second query's answer must still reach the signature receiver.
// A watchdog that falls due within one signature query.
class QuickWatchDog : public ExchangeControl {
 protected:
  QuickWatchDog() : ExchangeControl({.WatchDog = 50ms}) {}
};

TEST_F(QuickWatchDog, AnIdentificationWhileAnExchangeWaitsIsNotCutShortByItsTimeOut) {
  QTemporaryDir models;
  ASSERT_TRUE(models.isValid());
  const std::string directory = models.path().toStdString();
  std::ofstream(directory + "/1E950F.cfg")
      << "DEVICE=ATmega328P\nFLASHEND=0x3FFF\nEEPROMEND=0x3FF\nPAGESIZE=64\n";
  LoadSource(IntelHexLines(Pattern(300), true), true);
  ops.WriteFlashButtonClick();
  ASSERT_FALSE(ops.Idle());
  shell.ClearEvents();
  device->SkipSignatureQueries(1);
  EXPECT_TRUE(IdentifyDevice(state, transceiver, shell, 5, directory));
  EXPECT_EQ(shell.Of("ShowDeviceText"), std::vector<std::string>{"ATmega328P"});
  EXPECT_EQ(shell.EndedCount(), 0);
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::TimedOut);
  EXPECT_EQ(shell.Status(), "Time overflow");
  EXPECT_TRUE(state.Connected);
  EXPECT_TRUE(shell.Controls().WriteFlash);
}

// The handlers on their own: nothing reaches them while no exchange waits.
TEST(IdleHandlers, AFrameOrDataWhileIdleIsDroppedWithoutATrace) {
  COMport port;
  Transceiver transceiver(port);
  ProgramState state;
  state.CurrentDevice.Sig = Signature(0x051E950F);
  state.CurrentDevice.PageSize = 128;
  state.CurrentDevice.EepromSize = 1024;
  state.PageBuffer.Reset(128);
  RecorderShell shell(state, transceiver);
  Exchange exchange(state, transceiver, shell);
  OperationContext context{state, transceiver, shell, exchange};
  WriteFlashFrameHandler writeFlash(context);
  WriteEEPFrameHandler writeEeprom(context);
  ReadFlashDataHandler readFlash(context);
  ReadEEPDataHandler readEeprom(context);
  VerifyFlashDataHandler verifyFlash(context);
  VerifyEEPDataHandler verifyEeprom(context);
  ASSERT_TRUE(exchange.Idle());

  for (FrameHandler* handler : std::initializer_list<FrameHandler*>{&writeFlash, &writeEeprom}) {
    for (const std::uint8_t code : {REPLY_DONE, REPLY_UNSUPPORTED, REPLY_WRITE_ERROR}) {
      handler->HandleFrame(ReplyFrame(5, code, 0));
      handler->HandleFrame(ReplyFrame(9, code, 0));
    }
  }
  const Bytes page = Block(Pattern(128));
  const DataContainer chunk(page.data(), static_cast<std::uint32_t>(page.size()));
  for (DataHandler* handler :
       std::initializer_list<DataHandler*>{&readFlash, &readEeprom, &verifyFlash, &verifyEeprom}) {
    handler->HandleData(chunk);
  }
  EXPECT_TRUE(shell.Events().empty());
  EXPECT_TRUE(exchange.Idle());
  EXPECT_EQ(state.PageBuffer.Length(), 0u);
  // A time-out owed to nobody ends nothing either.
  exchange.WatchDogTimerTimer();
  EXPECT_TRUE(shell.Events().empty());
}

TEST(IdleHandlers, TheDispatchReachesTheActiveHandlersOnly) {
  COMport port;
  Transceiver transceiver(port);
  ProgramState state;
  state.CurrentDevice.Sig = Signature(0x051E950F);
  RecorderShell shell(state, transceiver);
  Exchange exchange(state, transceiver, shell);
  OperationContext context{state, transceiver, shell, exchange};
  WriteFlashFrameHandler writeFlash(context);
  // Nothing active yet: a delivery is dropped.
  exchange.DispatchFrame(ReplyFrame(5, REPLY_DONE, 0));
  EXPECT_TRUE(shell.Events().empty());

  exchange.SetActiveFrameHandler(&writeFlash);
  state.CurrentDevice.DeviceName = "ATmega328P";
  state.CurrentDevice.PageSize = 128;
  state.ImageBuffer.Push(0x55);
  writeFlash.BeginWrite();
  exchange.BeginWaiting();
  exchange.DispatchFrame(ReplyFrame(5, REPLY_DONE, 0));
  EXPECT_EQ(
      shell.Trace(),
      (std::vector<std::string>{
          "SetStatusText: The device ended the write with page 0 of 1 not sent",
          "ShowError: ATmega328P write error.", "RestoreControls", "OperationEnded: WriteError"}));
  EXPECT_TRUE(exchange.Idle());
}

}  // namespace
