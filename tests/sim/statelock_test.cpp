// Programs that share one state directory: each save takes the directory's lock and
// puts only what its own device wrote onto the files, so no write is lost.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "buskit.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A data block as the host sends it: the bytes, then their checksum, low byte first.
Bytes WithChecksum(Bytes data) {
  unsigned sum = 0;
  for (std::uint8_t b : data) sum += b;
  const auto checksum = static_cast<std::uint16_t>(0x10000 - (sum & 0xFFFF));
  data.push_back(static_cast<std::uint8_t>(checksum & 0xFF));
  data.push_back(static_cast<std::uint8_t>(checksum >> 8));
  return data;
}

// Writes pages 0, 1, ... of the device at address 5 as the host does, each after its
// request. False when the device did not take them all.
bool WriteFlash(SimBus& bus, const std::vector<Bytes>& pages) {
  SendCommandFrame(bus, 5, 0xFE, 0x00, static_cast<std::uint8_t>(pages.size() - 1));
  for (const Bytes& page : pages) {
    if (!bus.WaitQuiet(5s)) return false;
    const Bytes block = WithChecksum(page);
    bus.Write(block.data(), block.size());
  }
  return bus.WaitQuiet(5s) && bus.Counters(5).BadBlocks == 0;
}

bool WriteEeprom(SimBus& bus, const Bytes& data) {
  SendCommandFrame(bus, 5, 0xFC, 0x00, static_cast<std::uint8_t>(data.size()));
  if (!bus.WaitQuiet(5s)) return false;
  const Bytes block = WithChecksum(data);
  bus.Write(block.data(), block.size());
  return bus.WaitQuiet(5s) && bus.Counters(5).BadBlocks == 0;
}

class StateLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("simstate-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "models");
    // 256 bytes of flash in pages of 64, 32 bytes of EEPROM (sizes in words).
    std::ofstream(dir / "models/1E9999.cfg")
        << "DEVICE=Tiny\nFLASHEND=$7F\nEEPROMEND=31\nPAGESIZE=32\n";
    std::ofstream(dir / "bus.cfg") << "Models=models\nTimeScale=0.01\n5=1E9999\n5.State=state\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Port() const { return "sim:" + (dir / "bus.cfg").string(); }

  fs::path dir;
};

TEST_F(StateLockTest, TwoBusesOnOneStateDirectoryKeepEachOthersWrites) {
  const Bytes x0 = Repeat(0x10, 64), x1 = Repeat(0x11, 64), y0 = Repeat(0x20, 64);
  const Bytes erased = Repeat(0xFF, 64);
  using Step = std::function<bool(SimBus&)>;
  struct Case {
    const char* what;
    Step first;          // on bus A
    Step second;         // then on bus B, which opened before A wrote
    bool closeFirstToo;  // A closes first (else B first)
    Bytes flash;
    Bytes eeprom;  // its first 4 bytes
  };
  const Case cases[] = {
      {"flash on one, EEPROM on the other",
       [&](SimBus& b) { return WriteFlash(b, {x0}); },
       [&](SimBus& b) {
         return WriteEeprom(b, {1, 2, 3, 4});
       },
       true,
       Join(Join(x0, erased), Join(erased, erased)),
       {1, 2, 3, 4}},
      {"two pages, then one: the later write wins where both wrote",
       [&](SimBus& b) {
         return WriteFlash(b, {x0, x1});
       },
       [&](SimBus& b) { return WriteFlash(b, {y0}); }, false,
       Join(Join(y0, x1), Join(erased, erased)), Repeat(0xFF, 4)},
      {"the same page twice, closed the other way round",
       [&](SimBus& b) { return WriteFlash(b, {y0}); },
       [&](SimBus& b) { return WriteFlash(b, {x0}); }, true,
       Join(Join(x0, erased), Join(erased, erased)), Repeat(0xFF, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "state");
    {
      SimBus a;
      SimBus b;
      ASSERT_TRUE(a.Open(Port(), 9600)) << a.LastError();
      ASSERT_TRUE(b.Open(Port(), 9600)) << b.LastError();
      ASSERT_TRUE(c.first(a));
      ASSERT_TRUE(c.second(b));
      if (c.closeFirstToo) {
        a.Close();
        b.Close();
      } else {
        b.Close();
        a.Close();
      }
      EXPECT_EQ(a.LastError(), "");
      EXPECT_EQ(b.LastError(), "");
    }
    SimBus next;
    ASSERT_TRUE(next.Open(Port(), 9600)) << next.LastError();
    EXPECT_EQ(next.Flash(5), c.flash);
    const Bytes eeprom = next.Eeprom(5);
    EXPECT_EQ(Bytes(eeprom.begin(), eeprom.begin() + 4), c.eeprom);
  }
  EXPECT_TRUE(fs::exists(dir / "state" / "state.lock"));
}

// A bus that only read writes no state files.
TEST_F(StateLockTest, ABusThatWroteNothingSavesNothing) {
  {
    SimBus bus;
    ASSERT_TRUE(bus.Open(Port(), 9600)) << bus.LastError();
    SendCommandFrame(bus, 5, 0xFB, 0x00, 0x00);
    ASSERT_TRUE(bus.WaitQuiet(5s));
  }
  EXPECT_FALSE(fs::exists(dir / "state" / "5-flash.bin"));
  EXPECT_FALSE(fs::exists(dir / "state" / "5-eeprom.bin"));
}

// Two processes write the same file at the same time, again and again: one page 0, the
// other pages 0 and 1. Page 1 has one writer, so each of its writes must be in the file
// until the next; page 0 ends with the last write of one or the other.
TEST_F(StateLockTest, TwoProcessesWritingAtOnceLoseNoWrite) {
  constexpr int Rounds = 25;
  constexpr std::uint8_t Second = 100;  // the second process writes 101, 102, ...
  const auto run = [&](bool first) {
    for (int i = 1; i <= Rounds; ++i) {
      SimBus bus;
      if (!bus.Open(Port(), 9600)) return 1;
      // The second finds its own last write of page 1 in the file, every time.
      if (!first && i > 1 && bus.Flash(5)[64] != Second + i - 1) return 2;
      const auto value = static_cast<std::uint8_t>(first ? i : Second + i);
      const bool ok = first ? WriteFlash(bus, {Repeat(value, 64)})
                            : WriteFlash(bus, {Repeat(value, 64), Repeat(value, 64)});
      bus.Close();
      if (!ok || !bus.LastError().empty()) return 1;
    }
    return 0;
  };
  std::vector<pid_t> children;
  for (bool first : {true, false}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(run(first));
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  SimBus next;
  ASSERT_TRUE(next.Open(Port(), 9600)) << next.LastError();
  const Bytes flash = next.Flash(5);
  EXPECT_EQ(Bytes(flash.begin() + 64, flash.begin() + 128), Repeat(Second + Rounds, 64));
  const Bytes page0(flash.begin(), flash.begin() + 64);
  EXPECT_TRUE(page0 == Repeat(Rounds, 64) || page0 == Repeat(Second + Rounds, 64));
}

}  // namespace
