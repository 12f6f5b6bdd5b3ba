#include "cli/progressdisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A ProgressDisplay without a terminal (standard error captured), on a clock the test
// moves by hand.
class ProgressLines : public ::testing::Test {
 protected:
  ProgressLines() { testing::internal::CaptureStderr(); }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream text(testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  std::chrono::steady_clock::time_point now_{};
  Console console_{false, false, true};
  ProgressDisplay progress_{console_, 2s, [this] { return now_; }};
};

// 1024 pages, each with its request status: one line per 5 %, and the last step.
TEST_F(ProgressLines, ALongOperationGetsALineEvery5PercentAndEndsWith100) {
  progress_.Start();
  progress_.SetMaximum(1024);
  for (int page = 1; page <= 1024; ++page) {
    progress_.SetStatus("Request page#" + std::to_string(page - 1));
    progress_.SetPosition(page);
    now_ += 1ms;
  }
  progress_.SetStatus("Complete successfully");
  progress_.Finish();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 22u);  // 0 %, 5 % ... 100 %, then the final status
  EXPECT_EQ(lines.front(), "  0% 1/1024 00:00 Request page#0");
  EXPECT_EQ(lines[1], "  5% 52/1024 00:00 Request page#51");
  EXPECT_EQ(lines[20], "100% 1024/1024 00:01 Request page#1023");
  EXPECT_EQ(lines.back(), "Complete successfully");
}

TEST_F(ProgressLines, ASlowOperationGetsALineWhenTheIntervalHasPassed) {
  progress_.Start();
  progress_.SetMaximum(1000);
  for (int step = 1; step <= 30; ++step) {
    now_ += 500ms;
    progress_.SetPosition(step);  // 0.1 % a step: only the time makes lines
  }
  progress_.Finish();
  const std::vector<std::string> lines = Lines();
  // The first step, then every fourth (2 s), then where it stopped.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "  0% 1/1000 00:00");
  EXPECT_EQ(lines[1], "  0% 5/1000 00:02");
  EXPECT_EQ(lines[7], "  2% 29/1000 00:14");
  EXPECT_EQ(lines[8], "  3% 30/1000 00:15");
}

// A status of another kind is no routine progress: it keeps its own line, also when no
// step line is due.
TEST_F(ProgressLines, AStatusOfAnotherKindKeepsItsLine) {
  progress_.Start();
  progress_.SetMaximum(1000);
  progress_.SetPosition(1);
  progress_.SetStatus("Request page#1");
  progress_.SetStatus("Page#1 check sum error");
  progress_.SetStatus("Request page#1");
  progress_.SetStatus("Request page#2");
  progress_.SetPosition(2);
  progress_.SetStatus("Time overflow");
  progress_.Finish();
  const std::vector<std::string> lines = Lines();
  const std::vector<std::string> expected{"  0% 1/1000 00:00", "Request page#1",
                                          "Page#1 check sum error", "Request page#2",
                                          "  0% 2/1000 00:00 Time overflow"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
