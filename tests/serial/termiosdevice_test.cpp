// The real termios driver, on a pseudo-terminal pair.
#include "serial/termiosdevice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <numeric>
#include <vector>

#include "pseudoterminal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::microseconds;

bool Has(unsigned flags, unsigned bits) { return (flags & bits) == bits; }
// Not the opposite of Has: !Has is already true when one of several bits is missing, while this
// asks that all of them are clear.
bool HasNone(unsigned flags, unsigned bits) { return (flags & bits) == 0; }

// Members are destroyed in reverse order, so the device goes while the terminal still exists.
class TermiosDeviceTest : public ::testing::Test {
 protected:
  PseudoTerminal terminal;
  TermiosDevice device;
};

TEST_F(TermiosDeviceTest, OpensRawEightBitsOneStopNoFlowControlNoInputParityCheck) {
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 115200)) << device.LastErrno();
  const SlaveLine line = terminal.Line();
  EXPECT_EQ(line.OutputSpeed, 115200u);
  EXPECT_EQ(line.InputSpeed, 115200u);
  EXPECT_EQ(line.Control & CSIZE, static_cast<unsigned>(CS8));
  EXPECT_TRUE(Has(line.Control, CLOCAL | CREAD));
  EXPECT_TRUE(HasNone(line.Control, CSTOPB | CRTSCTS));
  EXPECT_EQ(SendParity(line), 'N');
  // Each of these would change, drop or act on received bytes: ICRNL turns 0D into 0A, ISTRIP
  // clears the top bit, IXON swallows 11 and 13.
  EXPECT_TRUE(
      HasNone(line.Input, INPCK | IXON | IXOFF | ISTRIP | ICRNL | INLCR | IGNCR | PARMRK | BRKINT));
  EXPECT_TRUE(HasNone(line.Output, OPOST));
  EXPECT_TRUE(HasNone(line.Local, ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_EQ(device.CharacterTime(), microseconds(96));
  // Three character times would be 288 us here, so a lower bound of 1000 us applies; at 1200 baud,
  // tested below, three character times are the larger value.
  EXPECT_EQ(device.ChunkGap(), microseconds(1000));
}

TEST_F(TermiosDeviceTest, TakesAnyBaudRate) {
  // 31250 and 250000 have no B constant in Linux, so they only work if the speed is set as a plain
  // number.
  for (std::int32_t baud : {31250, 250000, 1000000, 1200}) {
    SCOPED_TRACE(baud);
    ASSERT_TRUE(device.Open(terminal.SlavePath(), baud)) << device.LastErrno();
    EXPECT_EQ(terminal.Line().OutputSpeed, static_cast<unsigned>(baud));
    // An open device refuses a second Open, so each rate needs its own open and close.
    device.Close();
  }
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 1200));
  // 11 bits / 1200 s is 9166.67 us, rounded up.
  EXPECT_EQ(device.CharacterTime(), microseconds(9167));
  EXPECT_EQ(device.ChunkGap(), 3 * microseconds(9167));
}

TEST_F(TermiosDeviceTest, MarkAndSpaceAreStickParity) {
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 115200));
  const struct {
    Parity parity;
    // The order matters: MARK after SPACE must set PARODD again, and None at the end must clear
    // both flags, since PARODD alone would read as '?'.
    char seen;
  } cases[] = {{Parity::Mark, 'M'}, {Parity::Space, 'S'}, {Parity::Mark, 'M'}, {Parity::None, 'N'}};
  for (const auto& c : cases) {
    ASSERT_TRUE(device.SetParity(c.parity));
    EXPECT_EQ(SendParity(terminal.Line()), c.seen);
    // Nothing else changes with the parity.
    EXPECT_EQ(terminal.Line().OutputSpeed, 115200u);
    EXPECT_EQ(terminal.Line().Control & CSIZE, static_cast<unsigned>(CS8));
  }
}

TEST_F(TermiosDeviceTest, EveryByteValueComesThroughUnchangedBothWays) {
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 115200));
  Bytes all(256);
  std::iota(all.begin(), all.end(), 0);
  // All 256 values, so the ones a cooked terminal acts on (03, 0D, 11, 13) are among them.
  terminal.Write(all);
  Bytes received;
  while (received.size() < all.size()) {
    std::uint8_t buffer[512];
    const ReadResult result = device.Read(buffer, sizeof buffer, std::chrono::seconds(10));
    // ASSERT, not EXPECT: it leaves the test on a time-out or failure, where the loop would
    // otherwise go on waiting for bytes.
    ASSERT_EQ(result.Status, ReadStatus::Data);
    received.insert(received.end(), buffer, buffer + result.Count);
  }
  EXPECT_EQ(received, all);

  ASSERT_TRUE(device.Write(all.data(), all.size()));
  EXPECT_EQ(terminal.Read(all.size()), all);
}

TEST_F(TermiosDeviceTest, QuietLineTimesOutAndInterruptWakesARead) {
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 115200));
  std::uint8_t byte = 0;
  // A limit of zero only looks and returns; a negative one, as below, waits for ever.
  EXPECT_EQ(device.Read(&byte, 1, microseconds(0)).Status, ReadStatus::Timeout);
  EXPECT_EQ(device.Read(&byte, 1, microseconds(2000)).Status, ReadStatus::Timeout);
  device.Interrupt();
  EXPECT_EQ(device.Read(&byte, 1, microseconds(-1)).Status, ReadStatus::Interrupted);
  EXPECT_EQ(device.Read(&byte, 1, microseconds(0)).Status, ReadStatus::Timeout);
}

TEST_F(TermiosDeviceTest, HungUpLineFailsInsteadOfReportingData) {
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 115200));
  terminal.CloseMaster();
  std::uint8_t byte = 0;
  // A hung-up terminal counts as readable but gives no bytes, so the device must tell this from
  // data, and a read without limit must still end.
  EXPECT_EQ(device.Read(&byte, 1, microseconds(-1)).Status, ReadStatus::Failed);
  EXPECT_FALSE(device.SetParity(Parity::Mark));
}

TEST_F(TermiosDeviceTest, PortInUseIsRefusedUntilReleased) {
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 115200));
  TermiosDevice second;
  // Both devices are in one process, so the claim has to belong to the open port and not to the
  // process.
  EXPECT_FALSE(second.Open(terminal.SlavePath(), 115200));
  EXPECT_EQ(second.LastErrno(), EBUSY);
  // The refused open left the holder's settings and claim alone.
  EXPECT_EQ(terminal.Line().OutputSpeed, 115200u);
  device.Close();
  EXPECT_TRUE(second.Open(terminal.SlavePath(), 9600)) << second.LastErrno();
}

// Compares the six values that ReadSlaveLine fills in. A field added to SlaveLine has to be added
// here, or a change in it goes unnoticed.
bool operator==(const SlaveLine& a, const SlaveLine& b) {
  return a.Input == b.Input && a.Output == b.Output && a.Control == b.Control &&
         a.Local == b.Local && a.InputSpeed == b.InputSpeed && a.OutputSpeed == b.OutputSpeed;
}

// A terminal given as the port (--port /dev/tty) comes back as the user had it: cooked,
// echoing, at its speed, without stick parity.
TEST_F(TermiosDeviceTest, ClosePutsBackTheSettingsItFound) {
  termios cooked{};
  ASSERT_EQ(::tcgetattr(terminal.Master(), &cooked), 0);
  // These are flags that Open clears, so a Close that failed to restore them would show.
  cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  cooked.c_iflag |= ICRNL | IXON;
  cooked.c_oflag |= OPOST;
  ASSERT_EQ(::cfsetspeed(&cooked, B38400), 0);
  ASSERT_EQ(::tcsetattr(terminal.Master(), TCSANOW, &cooked), 0);
  // Read back and not taken from cooked, because the terminal driver may not keep every flag as it
  // was asked to.
  const SlaveLine found = terminal.Line();

  ASSERT_TRUE(device.Open(terminal.SlavePath(), 115200));
  ASSERT_TRUE(device.SetParity(Parity::Mark));
  // Makes sure there is something to put back; otherwise the check after Close would pass without
  // any restoring.
  ASSERT_FALSE(terminal.Line() == found);
  device.Close();
  EXPECT_TRUE(terminal.Line() == found);

  // Opened again, the port starts from the same settings and puts them back again.
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 9600));
  ASSERT_TRUE(device.SetParity(Parity::Space));
  device.Close();
  EXPECT_TRUE(terminal.Line() == found);
}

// A program killed while it held the port leaves the tty's exclusive flag behind, but
// not its flock: the port is free. Only a privileged process can open a tty with the
// flag set at all; for others the kernel itself refuses the open.
TEST_F(TermiosDeviceTest, AnExclusiveFlagWithoutALockHolderIsNoBusyPort) {
  if (::geteuid() != 0) GTEST_SKIP() << "the kernel refuses a flagged tty to an unprivileged open";
  const int left = ::open(terminal.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(left, 0);
  ASSERT_EQ(::ioctl(left, TIOCEXCL), 0);
  ::close(left);  // the flag stays while the master keeps the terminal
  EXPECT_TRUE(device.Open(terminal.SlavePath(), 115200)) << device.LastErrno();
  device.Close();

  // A holder of the lock still makes it busy.
  const int holder = ::open(terminal.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A flock belongs to the open file, not to the process, so this one shuts out the device
  // although the test itself holds it.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(device.Open(terminal.SlavePath(), 115200));
  EXPECT_EQ(device.LastErrno(), EBUSY);
  ::close(holder);
}

TEST(TermiosDeviceOpen, FailuresKeepTheSystemsReason) {
  const struct {
    const char* name;
    std::int32_t baud;
    // /dev/null can be opened but is no terminal, hence ENOTTY. With a bad rate the same name
    // gives EINVAL, so the rate is judged first.
    int error;
  } cases[] = {
      {"/dev/nonexistent", 115200, ENOENT},
      {"/dev/null", 115200, ENOTTY},
      {"/dev/null", 0, EINVAL},
      {"/dev/null", -9600, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.baud));
    TermiosDevice device;
    EXPECT_FALSE(device.Open(c.name, c.baud));
    EXPECT_EQ(device.LastErrno(), c.error);
    EXPECT_FALSE(device.IsOpen());
  }
}

TEST(TermiosDeviceOpen, ZeroBaudOnARealTtyIsRefused) {
  PseudoTerminal terminal;
  TermiosDevice device;
  // Speed zero is a valid setting to the kernel, where it means hang up, so the device has to
  // refuse it by itself.
  EXPECT_FALSE(device.Open(terminal.SlavePath(), 0));
  EXPECT_EQ(device.LastErrno(), EINVAL);
}

}  // namespace
