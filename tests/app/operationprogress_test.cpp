/*
 * Checks the texts made for a memory operation: the question before it, the one on abandoning it,
 * the completion text and the progress bar's caption. Each case gives a fresh object Start, the
 * maximum, the page count where there is one, and the position, then compares the returned texts
 * exactly. Elapsed time is passed in by the test, so no clock is involved.
 */
#include "app/operationprogress.h"

#include <gtest/gtest.h>

#include "app/qtext.h"

namespace {

using namespace std::chrono_literals;
using Memory = OperationProgress::Memory;
using Action = OperationProgress::Action;

// Every question names the node with its model and the file; the page is counted as the
// status counts it ("Request page#71": from 0) with its place among the pages beside it.
TEST(OperationProgressTest, NamesTheWorkTheNodeTheFileAndHowFarItHasCome) {
  // The page shown is position minus one, held within the pages: 72 gives page 71 (72 of 1024), 0
  // gives page 0 (1 of 256) and 9 gives page 2 (3 of 3). The maximum may exceed the page count, as
  // 1025 does here. With pages 0 the text only says the work is under way.
  struct Case {
    Memory memory;
    Action action;
    const char* file;
    int pages;
    int maximum;
    int position;
    const char* question;
    const char* abandon;
    const char* complete;
  };
  const Case cases[] = {
      {Memory::Flash, Action::Write, "firmware.hex", 1024, 1025, 72,
       "Write firmware.hex to Logger (42), ATmega2560?",
       "Flash write of firmware.hex to Logger (42), ATmega2560 is at page 71 (72 of 1024). "
       "Abandon it?",
       "Flash write of firmware.hex to Logger (42), ATmega2560 complete"},
      {Memory::Flash, Action::Read, "", 256, 256, 0, "Read the flash of Logger (42), ATmega2560?",
       "Flash read from Logger (42), ATmega2560 is at page 0 (1 of 256). Abandon it?",
       "Flash read from Logger (42), ATmega2560 complete"},
      {Memory::Flash, Action::Verify, "firmware.hex", 3, 3, 9,
       "Verify firmware.hex against Logger (42), ATmega2560?",
       "Flash verify of firmware.hex against Logger (42), ATmega2560 is at page 2 (3 of 3). "
       "Abandon it?",
       "Flash verify of firmware.hex against Logger (42), ATmega2560 complete"},
      {Memory::Eeprom, Action::Write, "settings.eep", 0, 4, 2,
       "Write settings.eep to Logger (42), ATmega2560?",
       "EEPROM write of settings.eep to Logger (42), ATmega2560 is under way. Abandon it?",
       "EEPROM write of settings.eep to Logger (42), ATmega2560 complete"},
      {Memory::Eeprom, Action::Read, "", 0, 4, 1, "Read the EEPROM of Logger (42), ATmega2560?",
       "EEPROM read from Logger (42), ATmega2560 is under way. Abandon it?",
       "EEPROM read from Logger (42), ATmega2560 complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.abandon);
    OperationProgress progress;
    progress.Start(c.memory, c.action, "Logger (42), ATmega2560", c.file);
    progress.SetMaximum(c.maximum);
    progress.SetPages(c.pages);
    progress.SetPosition(c.position);
    EXPECT_EQ(FromQt(progress.Question()), c.question);
    EXPECT_EQ(FromQt(progress.AbandonQuestion()), c.abandon);
    EXPECT_EQ(FromQt(progress.CompleteText()), c.complete);
  }
}

// The time left is elapsed * (maximum - position) / position, rounded up to whole seconds: 818
// after 60 s gives 60 * 206 / 818 = 15.1, shown as 16 s, and 100 after 20 s gives 184.8, shown as
// 3:05. At 1024 nothing remains and the time is dropped.
TEST(OperationProgressTest, TimeLeftOnceEstimable) {
  struct Case {
    int position;
    std::chrono::milliseconds elapsed;
    const char* bar;
  };
  // 1024 pages, maximum 1024. The page index is the one "Request page#N" names; the share
  // done is the bar itself.
  const Case cases[] = {
      {0, 0ms, "page 0 (1 of 1024)"},
      {40, 5000ms, "page 39 (40 of 1024)"},   // under a twentieth: no estimate yet
      {100, 500ms, "page 99 (100 of 1024)"},  // under a second: no estimate yet
      {512, 10000ms, "page 511 (512 of 1024), 10 s left"},
      {818, 60000ms, "page 817 (818 of 1024), 16 s left"},
      {100, 20000ms, "page 99 (100 of 1024), 3:05 left"},
      {1023, 1023000ms, "page 1022 (1023 of 1024), 1 s left"},
      {1024, 9000ms, "page 1023 (1024 of 1024)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    OperationProgress progress;
    progress.Start(Memory::Flash, Action::Write, "Logger", "fw.hex");
    progress.SetMaximum(1024);
    progress.SetPages(1024);
    progress.SetPosition(c.position);
    EXPECT_EQ(FromQt(progress.BarText(c.elapsed)), c.bar);
  }
}

// SetPages is not called here: 2 of 4 gives 50%, with neither a page nor a time.
TEST(OperationProgressTest, EepromShowsOnlyThePercentage) {
  OperationProgress progress;
  progress.Start(Memory::Eeprom, Action::Read, "Pump", "");
  progress.SetMaximum(4);
  progress.SetPosition(2);
  EXPECT_EQ(FromQt(progress.BarText(0ms)), "50%");
}

}  // namespace
