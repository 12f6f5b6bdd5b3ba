#include "app/operationprogress.h"

#include <gtest/gtest.h>

#include "app/qtext.h"

namespace {

using namespace std::chrono_literals;
using Memory = OperationProgress::Memory;
using Action = OperationProgress::Action;

TEST(OperationProgressTest, NamesTheWorkAndHowFarItHasCome) {
  struct Case {
    Memory memory;
    Action action;
    int pages;
    int maximum;
    int position;
    const char* question;
    const char* complete;
  };
  const Case cases[] = {
      {Memory::Flash, Action::Write, 1024, 1025, 72,
       "Flash write to Logger is at page 72 of 1024. Abandon it?", "Flash write complete"},
      {Memory::Flash, Action::Read, 256, 256, 0,
       "Flash read from Logger is at page 1 of 256. Abandon it?", "Flash read complete"},
      {Memory::Flash, Action::Verify, 3, 3, 9,
       "Flash verify of Logger is at page 3 of 3. Abandon it?", "Flash verify complete"},
      {Memory::Eeprom, Action::Write, 0, 4, 2, "EEPROM write to Logger is under way. Abandon it?",
       "EEPROM write complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    OperationProgress progress;
    progress.Start(c.memory, c.action, "Logger");
    progress.SetMaximum(c.maximum);
    progress.SetPages(c.pages);
    progress.SetPosition(c.position);
    EXPECT_EQ(FromQt(progress.AbandonQuestion()), c.question);
    EXPECT_EQ(FromQt(progress.CompleteText()), c.complete);
  }
}

TEST(OperationProgressTest, TimeLeftOnceEstimable) {
  struct Case {
    int position;
    std::chrono::milliseconds elapsed;
    const char* bar;
  };
  // 1024 pages, maximum 1024.
  const Case cases[] = {
      {0, 0ms, "Page 1 of 1024, 0%"},
      {40, 5000ms, "Page 40 of 1024, 3%"},   // under a twentieth: no estimate yet
      {100, 500ms, "Page 100 of 1024, 9%"},  // under a second: no estimate yet
      {512, 10000ms, "Page 512 of 1024, 50%, 10 s left"},
      {818, 60000ms, "Page 818 of 1024, 79%, 16 s left"},
      {100, 20000ms, "Page 100 of 1024, 9%, 3:05 left"},
      {1023, 1023000ms, "Page 1023 of 1024, 99%, 1 s left"},
      {1024, 9000ms, "Page 1024 of 1024, 100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    OperationProgress progress;
    progress.Start(Memory::Flash, Action::Write, "Logger");
    progress.SetMaximum(1024);
    progress.SetPages(1024);
    progress.SetPosition(c.position);
    EXPECT_EQ(FromQt(progress.BarText(c.elapsed)), c.bar);
  }
}

TEST(OperationProgressTest, EepromShowsOnlyThePercentage) {
  OperationProgress progress;
  progress.Start(Memory::Eeprom, Action::Read, "Pump");
  progress.SetMaximum(4);
  progress.SetPosition(2);
  EXPECT_EQ(FromQt(progress.BarText(0ms)), "50%");
}

}  // namespace
