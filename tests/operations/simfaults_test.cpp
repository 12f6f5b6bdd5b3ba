// The failure rows that a faulty simulated loader shows end to end.
#include <QTimer>

#include "link/frames.h"
#include "operationkind.h"
#include "operationsfixture.h"
#include "transceiverpeek.h"

namespace {

// Runs whole operations against a simulated loader that misbehaves in a chosen way, and checks how
// each ends, what the shell is told and what went over the bus. A test fills a LoaderFaults,
// StartWith puts it on a bus and loads a source, a click starts the operation, and RunUntilEnded
// takes it to its outcome. The checks then read the shell's trace, the bus's counters and the
// shared state. StartWith comes before a test's own LoadSource or SetTimings, because it loads a
// source itself and starts the bus whose timings are set. The derived fixtures change only the
// watchdog.
class SimFaults : public SimFixture {
 protected:
  using SimFixture::SimFixture;

  // A bus with one ATmega48 carrying the faults, a matching source for the operation.
  void StartWith(const LoaderFaults& faults, Operation operation,
                 const Bytes& flash = Pattern(4096, 4)) {
    // The faults and the flash go into the setup before StartBus, so the device has them from its
    // first exchange. The flash passed in must hold at least 300 bytes, because the source below
    // is cut from its start.
    LoaderSetup loader = LoaderFor(model);
    loader.Faults = faults;
    loader.Flash = flash;
    StartBus({loader}, model);
    // A flash source equal to the start of the device's flash, so a verification matches.
    const Bytes start(flash.begin(), flash.begin() + 300);
    // 300 bytes in pages of 64 make five pages, 0 to 4; the page counts in the expected status
    // texts rest on this. A test that needs a later page loads a longer source afterwards.
    LoadSource(IsFlash(operation) ? IntelHexLines(start, true) : IntelHexLines(Pattern(100), false),
               IsFlash(operation));
  }
  // The command each operation starts its exchange with.
  static std::uint8_t StartCommand(Operation operation) {
    // A verification shares the command of the matching read: the device only sends its data. A
    // count of this command therefore cannot tell the two operations apart.
    switch (operation) {
      case Operation::WriteFlash:
        return CMD_WRITE_FLASH;
      case Operation::WriteEEP:
        return CMD_WRITE_EEPROM;
      case Operation::ReadFlash:
      case Operation::VerifyFlash:
        return CMD_READ_PAGE;
      case Operation::ReadEEP:
      case Operation::VerifyEEP:
        return CMD_READ_EEPROM;
    }
    // Reached only by a value outside the enumerators listed above; each listed one returns from
    // the switch.
    return 0;
  }
  // Starts the operation on a faulty device and runs it to its end; false on no end.
  bool RunWith(const LoaderFaults& faults, Operation operation) {
    StartWith(faults, operation);
    Click(ops, operation);
    return RunUntilEnded();
  }

  // Not const, so that a test can put another device in its place. That has to happen before
  // StartWith, which builds the loader from it.
  Model model = ATmega48();
};

// Runs both bad replies through each operation in AllOperations, so an operation that handles one
// of them in its own way shows up under its name in the trace.
TEST_F(SimFaults, AReplyFromAnotherAddressOrUnsupportedEndsEveryOperationWithItsBox) {
  struct Case {
    const char* name;
    bool otherAddress;
    Outcome outcome;
    const char* box;
  };
  const Case cases[] = {
      {"reply from address 6", true, Outcome::ProtocolError,
       "Error of the protocol of connection."},
      {"0x83", false, Outcome::Unsupported, "The required device\n doesn't support this command."},
  };
  for (const auto& c : cases) {
    for (const Operation operation : AllOperations) {
      SCOPED_TRACE(std::string(c.name) + ", " + OperationName(operation));
      LoaderFaults faults;
      if (c.otherAddress) {
        faults.ReplyAddress = 6;
      } else {
        // Only the operation's own start command is refused. The signature query is still
        // answered, so the exchange gets as far as the command under test.
        faults.Unsupported = {StartCommand(operation)};
      }
      ASSERT_TRUE(RunWith(faults, operation));
      EXPECT_EQ(shell.Ended(), c.outcome);
      EXPECT_EQ(shell.Of("ShowError"), std::vector<std::string>{c.box});
      // The order is part of the check: the controls come back first, and OperationEnded is the
      // last thing the shell hears.
      EXPECT_EQ(shell.Trace().back(), std::string("OperationEnded: ") + OutcomeLabel(c.outcome));
      EXPECT_EQ(shell.Trace()[shell.Trace().size() - 2], "RestoreControls");
      EXPECT_TRUE(state.Connected);
      // After the failure the transceiver must be back at its default, or the next operation would
      // start with what this one left active.
      EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Default(transceiver));
    }
  }
}

// With both faults in one reply the address decides: the box is that of the protocol error, not
// the one for an unsupported command.
TEST_F(SimFaults, UnsupportedFromAnotherAddressCountsAsAProtocolError) {
  LoaderFaults faults;
  faults.ReplyAddress = 6;
  faults.Unsupported = {CMD_WRITE_FLASH};
  StartWith(faults, Operation::WriteFlash);
  ops.WriteFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Of("ShowError"),
            std::vector<std::string>{"Error of the protocol of connection."});
}

// Both cases fail at the signature check that precedes an operation. Unlike the failures later in
// an exchange, these clear Connected and leave the controls disabled, since there is no device
// left to work with.
TEST_F(SimFaults, ADeviceThatIsGoneOrAnotherOneLosesTheDeviceAndLeavesTheControlsDisabled) {
  struct Case {
    const char* name;
    bool silent;
  };
  const Case cases[] = {{"no answer", true}, {"another signature", false}};
  for (const auto& c : cases) {
    for (const Operation operation : AllOperations) {
      SCOPED_TRACE(std::string(c.name) + ", " + OperationName(operation));
      LoaderFaults faults;
      faults.NoAnswer = c.silent;
      LoaderSetup loader = LoaderFor(model);
      if (!c.silent) loader.Signature = 0x1E920A;  // an ATmega48P in its place
      loader.Faults = faults;
      StartBus({loader}, model);
      LoadSource(IsFlash(operation) ? IntelHexLines(Pattern(300), true)
                                    : IntelHexLines(Pattern(100), false),
                 IsFlash(operation));
      Click(ops, operation);
      ASSERT_TRUE(RunUntilEnded());
      EXPECT_EQ(shell.Ended(), Outcome::DeviceNotFound);
      EXPECT_EQ(shell.Lamp(), 2);
      EXPECT_FALSE(state.Connected);
      EXPECT_TRUE(ControlsLeftDisabled());
      EXPECT_TRUE(shell.Of("ShowError").empty());
      // The start command never reached the device, so a silent or exchanged device is not asked
      // to read or write anything.
      EXPECT_EQ(bus->Counters(model.Address).Commands.count(StartCommand(operation)), 0u);
    }
  }
}

TEST_F(SimFaults, ADeviceWriteErrorShowsTheByteInHexAndTheBox) {
  LoaderFaults faults;
  // 0x01A0 is byte 416; with pages of 64 bytes that is 32 bytes into page 6, hence "pages 0-6" in
  // the status below.
  faults.FlashWriteErrorAt = 0x01A0;
  StartWith(faults, Operation::WriteFlash);
  // Replaces the 300 bytes loaded by StartWith, which end in page 4 and would never reach the
  // failing byte. 1000 bytes take 16 pages, the total named in the status.
  LoadSource(IntelHexLines(Pattern(1000), true), true);
  ops.WriteFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::WriteError);
  const auto trace = shell.Trace();
  const auto status =
      std::find(trace.begin(), trace.end(), "SetStatusText: Write error in byte: 01A0");
  // Stops the test here if the text is absent, because the next checks step on from this position.
  // They expect the box, the longer status and RestoreControls directly after it, in that order.
  ASSERT_NE(status, trace.end());
  EXPECT_EQ(*(status + 1), "ShowError: ATmega48/48A write error.");
  // Pages 0 to 6 went out; the device failed in page 6: it now holds a partial image.
  EXPECT_EQ(*(status + 2),
            "SetStatusText: Write error in byte: 01A0 (partial image: pages 0-6 of 16 sent)");
  EXPECT_EQ(*(status + 3), "RestoreControls");
}

// The limit is tested from both sides: one request and eight repeats make nine reads. With eight
// bad blocks the ninth read is good and the operation goes on; with nine the last repeat fails too
// and ends it.
TEST_F(SimFaults, PageChecksumErrorsAreReRequestedEightTimes) {
  struct Case {
    const char* name;
    Operation operation;
    int badBlocks;
    Outcome outcome;
  };
  const Case cases[] = {
      {"read, nine bad", Operation::ReadFlash, 9, Outcome::ChecksumError},
      {"read, eight bad", Operation::ReadFlash, 8, Outcome::Complete},
      {"verify, nine bad", Operation::VerifyFlash, 9, Outcome::ChecksumError},
      {"verify, eight bad", Operation::VerifyFlash, 8, Outcome::Complete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoaderFaults faults;
    faults.BadChecksumBlocks = c.badBlocks;
    faults.BadChecksumPage = 5;
    const Bytes flash = Erased(Pattern(400), 4096);  // verify: the file covers pages 0 to 6
    StartWith(faults, c.operation, flash);
    if (c.operation == Operation::VerifyFlash) {
      // The source from StartWith ends in page 4, so a verification would never ask for the bad
      // page 5. 400 bytes reach into page 6, which also lets the check below see whether the
      // operation went on.
      LoadSource(IntelHexLines(Bytes(flash.begin(), flash.begin() + 400), true), true);
    }
    Click(ops, c.operation);
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), c.outcome);
    const auto reads = bus->Counters(model.Address).PageReads;
    // Nine reads in both outcomes: the number of bad blocks decides only whether the ninth is
    // accepted. Each case starts its own bus, so the count is not carried over from the case
    // before.
    EXPECT_EQ(reads.at(5), 9);
    // Each page asked for again is counted and named in the verbose output.
    EXPECT_EQ(ops.LastResult().ChecksumRereads, 8);
    const auto details = shell.Of("ShowDetail");
    ASSERT_EQ(details.size(), 8u);
    EXPECT_EQ(details.front(), "Page#5 check sum error, asked for again (1 of 8)");
    EXPECT_EQ(details.back(), "Page#5 check sum error, asked for again (8 of 8)");
    if (c.outcome == Outcome::ChecksumError) {
      EXPECT_EQ(shell.Status(), "Page#5 check sum error");
      // The operation gave up on page 5 and did not skip ahead to the next page.
      EXPECT_EQ(reads.count(6), 0u);
      EXPECT_EQ(shell.Trace()[shell.Trace().size() - 2], "RestoreControls");
    } else {
      EXPECT_EQ(reads.at(6), 1);
    }
    EXPECT_TRUE(shell.Of("ShowError").empty());
  }
}

// In contrast to a flash page, one bad block is enough here: the EEPROM is asked for once, and
// what was read is not offered for saving.
TEST_F(SimFaults, AnEepromChecksumErrorEndsAtOnceWithoutASecondTry) {
  for (const Operation operation : {Operation::ReadEEP, Operation::VerifyEEP}) {
    SCOPED_TRACE(OperationName(operation));
    LoaderFaults faults;
    faults.BadChecksumBlocks = 1;
    ASSERT_TRUE(RunWith(faults, operation));
    EXPECT_EQ(shell.Ended(), Outcome::ChecksumError);
    EXPECT_EQ(shell.Status(), "EEPROM check sum error");
    EXPECT_EQ(bus->Counters(model.Address).Commands.at(CMD_READ_EEPROM), 1);
    EXPECT_TRUE(shell.Of("SaveReadData").empty());
  }
}

// The block is 64 bytes of data and 2 of checksum, 66 in all, so a cut at 64 separates the
// checksum and one at 65 divides it. The reader has to gather the pieces by length, not by chunk,
// and still notice a 67th byte.
TEST_F(SimFaults, BlocksSplitOverChunksAreTakenWhereverTheCutsFall) {
  struct Case {
    const char* name;
    std::vector<std::size_t> splitAt;
    int overrun;
    Outcome outcome;
  };
  const Case cases[] = {
      {"split inside the data", {20, 40}, 0, Outcome::Complete},
      {"checksum alone", {64}, 0, Outcome::Complete},
      {"checksum cut in two", {65}, 0, Outcome::Complete},
      {"cut everywhere", {1, 2, 3, 63, 64, 65}, 0, Outcome::Complete},
      {"one byte after the checksum (over by 3)", {}, 1, Outcome::ProtocolError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoaderFaults faults;
    faults.SplitAt = c.splitAt;
    faults.Overrun = c.overrun;
    StartWith(faults, Operation::ReadFlash);
    ops.ReadFlashButtonClick();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), c.outcome);
    if (c.outcome == Outcome::ProtocolError) {
      EXPECT_EQ(shell.Of("ShowError"),
                std::vector<std::string>{"Error of the protocol of connection."});
      // The surplus byte ends the read at its first page; no second page is asked for.
      EXPECT_EQ(bus->Counters(model.Address).PageReads.size(), 1u);
    }
  }
}

// The largest EEPROM fills a transmit buffer exactly; a byte too many after it still
// shows, whether the block follows its announcement at once or after a pause.
TEST_F(SimFaults, AByteTooManyAfterAFull4KBEepromIsAProtocolError) {
  // Set before StartWith, which takes the loader from it. The 4096 is the EEPROM size that this
  // test is about.
  model = {5, 0x1E9801, "ATmega2560", 262144, 4096, 256};
  struct Case {
    const char* name;
    int overrun;
    std::chrono::nanoseconds ackGap;
    Outcome outcome;
  };
  const Case cases[] = {
      {"exact", 0, 2ms, Outcome::Complete},
      {"one byte too many", 1, 2ms, Outcome::ProtocolError},
      {"block at once after the frame, one byte too many", 1, 0ms, Outcome::ProtocolError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoaderFaults faults;
    faults.Overrun = c.overrun;
    StartWith(faults, Operation::ReadEEP, Pattern(4096, 4));
    LoaderTimings timings;
    timings.AckGap = c.ackGap;
    // Timings belong to the running device, so they are set once StartWith has started the bus,
    // and before the click that begins the exchange.
    bus->SetTimings(model.Address, timings);
    ops.ReadEEPButtonClick();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), c.outcome);
  }
}

// A device slower than the signature query's 100 ms answers the first attempt during
// the second, and the second after the start command: that repeat is no reply to it.
TEST_F(SimFaults, ALateRepeatOfTheSignatureReplyIsNoReplyToTheNextCommand) {
  StartWith({}, Operation::ReadEEP);
  LoaderTimings timings;
  // The bus scales device times, so the delay is divided by the scale to last 150 ms on the real
  // clock. At a scale of 0.1, for example, 1500 ms are set. That is past the query's 100 ms but
  // within the second attempt.
  timings.ReplyDelay = std::chrono::milliseconds(static_cast<int>(150 / TestTimeScale));
  bus->SetTimings(model.Address, timings);
  ops.ReadEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  // Two queries went out, so a second signature reply was indeed on its way when the read began.
  // Without this count the test could pass with no late repeat at all.
  EXPECT_EQ(bus->Counters(model.Address).Commands.at(CMD_SIGNATURE), 2);
}

// An adapter pulled out while an exchange waits ends it at once as a port error (the
// port's box, the device lost), not after the watchdog as a time-out.
// A watchdog far longer than the test runs, so that only the failure can end it.
class SimFaultsLongWatchDog : public SimFaults {
 protected:
  // The 60 s exceed the 20 s the test below waits, so an end within that wait cannot come from the
  // watchdog.
  SimFaultsLongWatchDog() : SimFaults({.WatchDog = 60s}) {}
};

TEST_F(SimFaultsLongWatchDog, ALineThatFailsWhileAnExchangeWaitsIsAPortErrorAtOnce) {
  LoaderFaults faults;
  faults.StopAfterFrames = 1;  // answers the signature query, then nothing
  StartWith(faults, Operation::ReadFlash);
  ops.ReadFlashButtonClick();
  // The click returns while the exchange is still waiting; otherwise closing the line would
  // interrupt nothing.
  ASSERT_FALSE(ops.Idle());
  bus->Close();
  ASSERT_TRUE(RunUntilEnded(20s));
  EXPECT_EQ(shell.Ended(), Outcome::PortError);
  EXPECT_EQ(shell.Of("ShowError"), std::vector<std::string>{"Port " + port.Name + " error."});
  EXPECT_FALSE(state.Connected);
  EXPECT_TRUE(ops.Idle());
}

TEST_F(SimFaults, OutOfRangeFromTheDeviceShowsTheBoxThenTheAddress) {
  for (const Operation operation : {Operation::ReadFlash, Operation::VerifyFlash}) {
    SCOPED_TRACE(OperationName(operation));
    LoaderFaults faults;
    // Pages 0 and 1 are still answered. Page 2 starts at 2 times 64, which is 128 or 0x0080, the
    // address in the status.
    faults.OutOfRangeFromPage = 2;
    ASSERT_TRUE(RunWith(faults, operation));
    EXPECT_EQ(shell.Ended(), Outcome::OutOfRange);
    const auto trace = shell.Trace();
    const auto box =
        std::find(trace.begin(), trace.end(),
                  "ShowError: Attempt of access out of limits\n of resolved address space.");
    ASSERT_NE(box, trace.end());
    EXPECT_EQ(*(box + 1), "SetStatusText: Try to request addr: 0080");
  }
}

// A watchdog short enough for a test to see it fall due.
class SimFaultsShortWatchDog : public SimFaults {
 protected:
  SimFaultsShortWatchDog() : SimFaults({.WatchDog = 300ms}) {}
};

// The frame counts include the signature reply. For a flash write, frame 2 asks for page 0 and
// frame 3 for page 1, so silence after three frames leaves two of the five pages sent. After one
// frame nothing was written, and the status names no partial image.
TEST_F(SimFaultsShortWatchDog, ADeviceThatStopsAnsweringEndsTheExchangeWithTimeOverflow) {
  struct Case {
    const char* name;
    Operation operation;
    int framesBeforeSilence;
    const char* status;
  };
  const Case cases[] = {
      {"write flash, no reply to the command", Operation::WriteFlash, 1, "Time overflow"},
      {"write flash, silent after page 1 was asked for", Operation::WriteFlash, 3,
       "Time overflow (partial image: pages 0-1 of 5 sent)"},
      {"read flash, silent in the middle", Operation::ReadFlash, 6, "Time overflow"},
      {"write EEPROM, no reply to the command", Operation::WriteEEP, 1, "Time overflow"},
      {"write EEPROM, no reply to the data", Operation::WriteEEP, 2,
       "Time overflow (partial image: the EEPROM data were sent, the write did not end)"},
      {"read EEPROM, no reply to the command", Operation::ReadEEP, 1, "Time overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoaderFaults faults;
    faults.StopAfterFrames = c.framesBeforeSilence;
    StartWith(faults, c.operation);
    Click(ops, c.operation);
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), Outcome::TimedOut);
    EXPECT_EQ(shell.Status(), c.status);
    // The flag must agree with the text: it is set exactly where the status has more than the bare
    // "Time overflow". The std::string makes this a comparison of contents, not of pointers.
    EXPECT_EQ(ops.LastResult().PartialImage, c.status != std::string("Time overflow"));
    EXPECT_TRUE(shell.Of("ShowError").empty());
    EXPECT_EQ(shell.Trace()[shell.Trace().size() - 2], "RestoreControls");
    EXPECT_TRUE(ops.Idle());
    // A time-out gives the controls back, unlike a lost device, so the user can try again.
    EXPECT_TRUE(shell.Controls().ReadFlash);
  }
}

TEST_F(SimFaults, CancelWhileTheDeviceIsBusyEndsAtOnceAndTheLateReplyIsIgnored) {
  LoaderSetup loader = LoaderFor(model);
  loader.Timings.PageWrite = 3s;  // scaled: 300 ms to write each page
  StartBus({loader}, model);
  LoadSource(IntelHexLines(Pattern(300), true), true);
  ops.WriteFlashButtonClick();
  // Waits until the device has page 0 and is busy writing it. The 300 ms of that write are the
  // time in which the cancel must fall.
  ASSERT_TRUE(ProcessEventsUntil([&] { return bus->Counters(model.Address).BlocksReceived >= 1; }));
  ASSERT_FALSE(ops.Idle());
  // Emptied before the cancel, so that the host characters found at the end can only be ones sent
  // from here on.
  bus->ClearWireLog();
  ops.CancelButtonClick();
  // Checked with no events processed in between: the cancel itself ends the operation and does not
  // wait for the device.
  EXPECT_TRUE(ops.Idle());
  EXPECT_EQ(shell.Ended(), Outcome::Cancelled);
  EXPECT_EQ(shell.Status(), "Cancelled... (partial image: page 0 of 5 sent)");
  EXPECT_TRUE(ops.LastResult().PartialImage);
  // A span names its first and last page, both included, so {0, 0} is page 0 alone.
  EXPECT_EQ(ops.LastResult().PagesSent, (std::vector<PageSpan>{{0, 0}}));
  EXPECT_EQ(shell.Trace()[shell.Trace().size() - 2], "RestoreControls");
  const auto endedTrace = shell.Trace();
  // The request for page 1 comes once the page is written; nothing more happens.
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return bus->Counters(model.Address).PageRequests.count(1) == 1; }));
  ASSERT_TRUE(bus->WaitQuiet(10s));
  // Gives the host time to take in the late request after the line has gone quiet; only then does
  // an unchanged trace show that it was ignored.
  ProcessEventsFor(50ms);
  EXPECT_EQ(shell.Trace(), endedTrace);
  EXPECT_TRUE(bus->HostCharacters().empty());
  // The device did send after the cancel, so the silence of the host is not just for want of
  // anything to answer.
  EXPECT_FALSE(bus->DeviceCharacters().empty());
}

}  // namespace
