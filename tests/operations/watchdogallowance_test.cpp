// The watchdog allows for what takes its time on the device and on the line: an EEPROM
// write answered only once every byte is written, a whole EEPROM arriving on a slow
// line, a block longer on the line than the interval.
#include "link/frames.h"
#include "operationsfixture.h"

namespace {

// A watchdog shorter than the write of the image.
class EepromWriteTime : public SimFixture {
 protected:
  EepromWriteTime() : SimFixture({.WatchDog = 300ms}) {}
};

// The device answers an EEPROM write only once every byte is written; the wait for
// that answer allows the write time of the image on top of the watchdog's interval.
TEST_F(EepromWriteTime, AnImageThatTakesLongerToWriteThanTheWatchdogStillCompletes) {
  Model model = ATmega48();
  LoaderSetup loader = LoaderFor(model);
  loader.Timings.EepromByte = 25ms;  // 2.5 ms per byte at the test's time scale
  StartBus({loader}, model);
  const Bytes file = Pattern(256, 3);  // about 640 ms to write, twice the watchdog
  LoadSource(IntelHexLines(file, false), false);

  ops.WriteEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(shell.Status(), "Complete successfully");
  EXPECT_EQ(bus->Eeprom(model.Address), file);
}

// On a slow line a whole EEPROM takes longer to arrive than the watchdog's interval:
// the wait allows the data's own time on the line (here about 2.8 s against 1 s).
// A 100 baud line: the query and its answer take 90 ms there, so the signature waits are
// longer; a watchdog shorter than the EEPROM's time on the line.
class SlowEepromRead : public SimFixture {
 protected:
  SlowEepromRead() : SimFixture({.SignatureWait = 1000ms, .WatchDog = 1000ms}) {}
};

TEST_F(SlowEepromRead, AnEepromThatTakesLongerToArriveThanTheWatchdogIsStillRead) {
  const Model model = ATmega48();
  StartBus({LoaderFor(model)}, model, 100);
  const Bytes eeprom = Pattern(256, 5);
  bus->WithDevice(model.Address, [&](LoaderDevice& d) { d.SetEeprom(eeprom); });

  ops.ReadEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(state.SourceLines, SavedHexLines(eeprom, false));
}

// A watchdog shorter than the block's time on the line: 0.6 s with 4 ms per byte to write,
// without the line.
class SlowLine : public ScriptedFixture {
 protected:
  SlowLine() : ScriptedFixture({.WatchDog = 200ms}) {}
  void SetUp() override { Start(ATmega328P()); }
};

// The watchdog starts when the block is handed to the line; on a slow line the block
// itself takes longer than the interval, and the device's answer still counts.
TEST_F(SlowLine, TheAnswerToABlockLongerOnTheLineThanTheWatchdogStillCounts) {
  device->SetCharacterTime(20ms);  // 102 characters: 2.04 s on the line
  LoadSource(IntelHexLines(Pattern(100), false), false);
  ops.WriteEEPButtonClick();
  ASSERT_TRUE(WaitForFrames(2));
  device->Push(Frame(5, REPLY_REQUEST, 100));
  ASSERT_TRUE(WaitForBlockBytes(102));
  ProcessEventsFor(1300ms);
  ASSERT_EQ(shell.EndedCount(), 0) << shell.Status();
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
}

}  // namespace
