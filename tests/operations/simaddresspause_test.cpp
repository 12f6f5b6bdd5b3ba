// The host's pause after the address byte, judged by the simulated device on the line:
// ours passes at 4 ms; a host that does not wait is ignored.
#include "operationsfixture.h"

namespace {

class SimAddressPause : public SimFixture {
 protected:
  using SimFixture::SimFixture;

  // The quiet between each address byte and the command byte after it, on the line.
  std::vector<std::chrono::nanoseconds> QuietsAfterAddress() {
    std::vector<std::chrono::nanoseconds> quiets;
    const auto host = bus->HostCharacters();
    for (std::size_t i = 1; i < host.size(); ++i) {
      if (host[i - 1].NinthBit && !host[i].NinthBit)
        quiets.push_back(host[i].Start - host[i - 1].End);
    }
    return quiets;
  }

  Model model = ATmega48();
};

TEST_F(SimAddressPause, OurHostKeepsThePauseInEveryOperation) {
  LoaderSetup loader = LoaderFor(model);
  loader.Flash = Pattern(300, 3);
  StartBus({loader}, model);
  LoadSource(IntelHexLines(Pattern(300, 3), true), true);
  ops.VerifyFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(bus->Counters(model.Address).TooSoonCommands, 0);
  EXPECT_TRUE(bus->Notes().empty());
  const auto quiets = QuietsAfterAddress();
  ASSERT_EQ(quiets.size(), 6u);  // the signature query and five pages
  for (auto quiet : quiets) EXPECT_GE(quiet, 4ms);
}

// A host that leaves out the pause after the address byte (only the byte's own time).
class NoAddressPause : public SimAddressPause {
 protected:
  NoAddressPause() : SimAddressPause({.AddressPause = 0ms}) {}
};

TEST_F(NoAddressPause, AHostThatDoesNotWaitFindsNoDevice) {
  struct Case {
    const char* what;
    std::chrono::nanoseconds devicePause;
  };
  // The device's 4 ms, and one that asks for more than any stall of a loaded machine
  // could add to a missing pause.
  const Case cases[] = {{"4 ms", 4ms}, {"one hour", std::chrono::hours(1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoaderSetup loader = LoaderFor(model);
    loader.Timings.AddressPause = c.devicePause;
    StartBus({loader}, model);
    const Signature signature = transceiver.ReadSignature(model.Address);
    // Each of the attempts is judged by the quiet it really had on the line.
    int tooSoon = 0;
    for (auto quiet : QuietsAfterAddress()) tooSoon += quiet < c.devicePause ? 1 : 0;
    if (c.devicePause > 1s) {
      EXPECT_EQ(tooSoon, 4);  // every attempt, however late we run
    }
    EXPECT_EQ(bus->Counters(model.Address).TooSoonCommands, tooSoon);
    EXPECT_EQ(bus->Notes().size(), static_cast<std::size_t>(tooSoon));
    if (tooSoon == static_cast<int>(QuietsAfterAddress().size())) {
      EXPECT_EQ(signature.Value(), 0u);
    }
  }
}

}  // namespace
