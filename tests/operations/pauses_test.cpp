// The host's pauses on the line, read from the simulated bus's wire log: 10 ms between
// the signature check and the start command of a write or an EEPROM read, 4 ms before
// each page request and before each block that answers a request. Only lower bounds
// are asserted: a loaded machine may always be later, never earlier.
#include <optional>

#include "link/frames.h"
#include "operationkind.h"
#include "operationsfixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measured from the end of the query's address byte: the command bytes are handed over
// only once it has left the line (the parity switch waits for it), and the query's wait
// of 100 ms starts after that hand-over; then comes the pause after the check. The
// writer thread's own latency can only make the command later, never earlier.
constexpr auto AfterQueryAndCheck = 110ms;
constexpr auto AfterQueryAndPageRequestPause = 104ms;
constexpr auto RequiredPause = 4ms;

class Pauses : public SimFixture {
 protected:
  // Each time the host sends after the device: the device's last character, the
  // host's first, and the gap between them.
  struct Answer {
    std::vector<std::uint8_t> Device;  // the device's characters since the host's last
    std::uint8_t HostFirst = 0;
    Clock::duration Gap{};
  };
  std::vector<Answer> Answers() {
    std::vector<Answer> answers;
    Answer current;
    Clock::time_point deviceEnd{};
    bool hostBefore = true;
    for (const WireCharacter& c : bus->WireLog()) {
      if (!c.FromHost) {
        current.Device.push_back(c.Byte);
        deviceEnd = c.End;
        hostBefore = false;
        continue;
      }
      if (!hostBefore) {
        current.HostFirst = c.Byte;
        current.Gap = c.Start - deviceEnd;
        answers.push_back(current);
        current = Answer{};
      }
      hostBefore = true;
    }
    return answers;
  }
  // From the end of the signature query's address byte to the address byte of the first
  // frame with this command.
  std::optional<Clock::duration> QueryToCommand(std::uint8_t command) {
    const std::vector<WireCharacter> log = bus->WireLog();
    std::optional<Clock::time_point> queryEnd;
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
      if (!log[i].FromHost || !log[i].NinthBit) continue;
      if (log[i + 1].Byte == CMD_SIGNATURE) queryEnd = log[i].End;
      if (log[i + 1].Byte == command && queryEnd) return log[i].Start - *queryEnd;
    }
    return std::nullopt;
  }

  Model model = ATmega48();
};

TEST_F(Pauses, EachOperationWaitsTenMillisecondsAfterTheSignatureCheckOrFourBeforeAPage) {
  struct Case {
    Operation operation;
    std::uint8_t command;
    Clock::duration least;
  };
  const Case cases[] = {
      {Operation::WriteFlash, CMD_WRITE_FLASH, AfterQueryAndCheck},
      {Operation::WriteEEP, CMD_WRITE_EEPROM, AfterQueryAndCheck},
      {Operation::ReadEEP, CMD_READ_EEPROM, AfterQueryAndCheck},
      {Operation::VerifyEEP, CMD_READ_EEPROM, AfterQueryAndCheck},
      {Operation::ReadFlash, CMD_READ_PAGE, AfterQueryAndPageRequestPause},
      {Operation::VerifyFlash, CMD_READ_PAGE, AfterQueryAndPageRequestPause},
  };
  StartBus({LoaderFor(model)}, model);
  for (const auto& c : cases) {
    SCOPED_TRACE(OperationName(c.operation));
    LoadSource(IntelHexLines(Erased({}, 100), IsFlash(c.operation)), IsFlash(c.operation));
    bus->ClearWireLog();
    Click(ops, c.operation);
    ASSERT_TRUE(RunUntilEnded());
    ASSERT_TRUE(bus->WaitQuiet(10s));
    const auto gap = QueryToCommand(c.command);
    ASSERT_TRUE(gap.has_value());
    EXPECT_GE(*gap, c.least);
  }
}

TEST_F(Pauses, EveryBlockAndEveryPageRequestFollowsTheDevicesLastCharacterByFourMilliseconds) {
  StartBus({LoaderFor(model)}, model);
  for (const Operation operation :
       {Operation::WriteFlash, Operation::WriteEEP, Operation::ReadFlash}) {
    SCOPED_TRACE(OperationName(operation));
    LoadSource(IntelHexLines(Pattern(200), IsFlash(operation)), IsFlash(operation));
    bus->ClearWireLog();
    Click(ops, operation);
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), Outcome::Complete);
    // The device's answers after the signature query: requests (writes) or pages
    // (reads); the host answers each after the pause.
    const std::vector<Answer> answers = Answers();
    std::size_t served = 0;
    for (std::size_t i = 1; i < answers.size(); ++i) {
      const bool request =
          answers[i].Device.size() == FrameBytes && answers[i].Device[1] == REPLY_REQUEST;
      const bool page = answers[i].Device.size() ==
                        FrameBytes + static_cast<std::size_t>(model.PageSize) + BlockChecksumBytes;
      if (!request && !page) continue;
      ++served;
      EXPECT_GE(answers[i].Gap, RequiredPause) << "answer " << i;
    }
    EXPECT_GE(served, operation == Operation::WriteEEP ? 1u : 4u);  // 200 bytes: 4 pages
    shell.ClearEvents();
  }
}

}  // namespace
