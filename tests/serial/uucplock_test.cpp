// UUCP lock files and the refusal of a port that another process has open.
#include "serial/uucplock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "pseudoterminal.h"
#include "serial/termiosdevice.h"
#include "testfiles.h"

namespace {

namespace fs = std::filesystem;

std::string Ascii(int pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", pid);
  return text;
}

std::string Self() { return "Process " + std::to_string(getpid()) + " (serial_tests)"; }

// A process that lives until the test ends it; when given a path, it opens that file
// first and keeps it open. It keeps none of the test's descriptors (the test's
// pseudo-terminal master among them): it holds only what it opened itself. As a null
// modem does (socat pty,raw,echo=0), it can also open a pseudo-terminal of its own and
// hold both its master and its slave; FarEnd() is then that slave's path.
class OtherProcess {
 public:
  enum Kind { Holder, NullModem };
  explicit OtherProcess(const std::string& path = "", Kind kind = Holder) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close_range(3, static_cast<unsigned>(ready[1]) - 1, 0);
      close_range(static_cast<unsigned>(ready[1]) + 1, ~0u, 0);
      std::string said = "x";
      if (kind == NullModem) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(1);
        said = ptsname(master);
        if (open(said.c_str(), O_RDWR | O_NOCTTY) < 0) _exit(1);
      }
      if (!path.empty() && open(path.c_str(), O_RDWR | O_NOCTTY) < 0) _exit(1);
      [[maybe_unused]] const ssize_t sent = write(ready[1], said.data(), said.size());
      for (;;) pause();
    }
    close(ready[1]);
    char text[64] = {};
    const ssize_t heard = read(ready[0], text, sizeof text - 1);
    close(ready[0]);
    if (heard > 1) farEnd_ = text;
  }
  ~OtherProcess() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;
  int Pid() const { return pid_; }
  const std::string& FarEnd() const { return farEnd_; }

 private:
  pid_t pid_ = -1;
  std::string farEnd_;
};

// A process id that belonged to a process now gone.
int DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class UucpLockTest : public ::testing::Test {
 protected:
  std::string LockFor(const std::string& device) const {
    return locks / ("LCK.." + fs::path(device).filename().string());
  }

  TempDir locks;
  PseudoTerminal terminal;
};

TEST_F(UucpLockTest, TakesTheLockWithItsPidAndRemovesItOnRelease) {
  const std::string path = LockFor(terminal.SlavePath());
  {
    UucpLock lock(locks.Path());
    ASSERT_TRUE(lock.Acquire(terminal.SlavePath())) << lock.Reason();
    EXPECT_EQ(lock.Path(), path);
    EXPECT_EQ(ReadFile(path), Ascii(getpid()));
    lock.Release();
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(lock.Acquire(terminal.SlavePath()));
  }
  EXPECT_FALSE(fs::exists(path)) << "the destructor releases";
}

// A link names the device it leads to, so both names share one lock.
TEST_F(UucpLockTest, ALinkIsLockedByTheDevicesName) {
  const std::string link = locks / "by-id-adapter";
  fs::create_symlink(terminal.SlavePath(), link);
  UucpLock lock(locks.Path());
  ASSERT_TRUE(lock.Acquire(link));
  EXPECT_EQ(lock.Path(), LockFor(terminal.SlavePath()));
}

TEST_F(UucpLockTest, ALivingHolderRefusesTheLockAndIsNamed) {
  UucpLock first(locks.Path());
  ASSERT_TRUE(first.Acquire(terminal.SlavePath()));
  UucpLock second(locks.Path());
  EXPECT_FALSE(second.Acquire(terminal.SlavePath()));
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(second.Reason(), Self() + " holds the lock file " + LockFor(terminal.SlavePath()) +
                                 "; close that program and try again.");
  EXPECT_TRUE(second.Path().empty());

  // Another living process, its pid written in binary by an older program.
  first.Release();
  OtherProcess other;
  std::int32_t binary = other.Pid();
  WriteFile(LockFor(terminal.SlavePath()), std::string(reinterpret_cast<char*>(&binary), 4));
  EXPECT_FALSE(second.Acquire(terminal.SlavePath()));
  EXPECT_TRUE(second.Reason().starts_with("Process " + std::to_string(other.Pid()) + " ("))
      << second.Reason();
  second.Release();
  EXPECT_TRUE(fs::exists(LockFor(terminal.SlavePath()))) << "another's lock stays";
}

TEST_F(UucpLockTest, StaleLocksAreRemovedAndTaken) {
  const std::string path = LockFor(terminal.SlavePath());
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  // A number beyond any process id is no owner: read as an int it would wrap to 1 (init,
  // always alive), and the port would stay refused for ever.
  for (const std::string& stale : {Ascii(DeadPid()), std::string("garbage\n"), std::string(),
                                   std::string("4294967297\n"), std::string("  17 18\n")}) {
    SCOPED_TRACE(stale);
    WriteFile(path, stale);
    fs::last_write_time(path, old);
    UucpLock lock(locks.Path());
    ASSERT_TRUE(lock.Acquire(terminal.SlavePath())) << lock.Reason();
    EXPECT_EQ(ReadFile(path), Ascii(getpid()));
  }
}

// A lock file just made may still be empty while its creator writes it.
TEST_F(UucpLockTest, AFreshUnreadableLockIsBeingTaken) {
  WriteFile(LockFor(terminal.SlavePath()), "");
  UucpLock lock(locks.Path());
  EXPECT_FALSE(lock.Acquire(terminal.SlavePath()));
  EXPECT_EQ(lock.Reason(), "Another program is taking the lock file " +
                               LockFor(terminal.SlavePath()) + "; try again.");
}

TEST_F(UucpLockTest, WithoutALockFolderThePortGoesUnlocked) {
  UucpLock lock(locks / "missing");
  EXPECT_TRUE(lock.Acquire(terminal.SlavePath()));
  EXPECT_TRUE(lock.Path().empty());
}

// The device takes the lock with the port and gives it back with it.
TEST_F(UucpLockTest, TheTermiosDeviceHoldsTheLockWhileOpen) {
  TermiosDevice device(locks.Path());
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 9600)) << device.LastError();
  EXPECT_EQ(ReadFile(LockFor(terminal.SlavePath())), Ascii(getpid()));
  device.Close();
  EXPECT_FALSE(fs::exists(LockFor(terminal.SlavePath())));

  OtherProcess other;
  WriteFile(LockFor(terminal.SlavePath()), Ascii(other.Pid()));
  const unsigned speed = terminal.Line().OutputSpeed;
  EXPECT_FALSE(device.Open(terminal.SlavePath(), 115200));
  EXPECT_EQ(device.LastErrno(), EBUSY);
  EXPECT_TRUE(device.LastError().find("holds the lock file") != std::string::npos)
      << device.LastError();
  EXPECT_EQ(terminal.Line().OutputSpeed, speed) << "the refused open changed nothing";
  EXPECT_TRUE(fs::exists(LockFor(terminal.SlavePath())));
}

// screen or cat takes no lock and no claim; the port is still theirs.
TEST_F(UucpLockTest, APortAnotherProcessHasOpenIsRefusedAndLeftAlone) {
  TermiosDevice device(locks.Path());
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 9600));
  device.Close();
  OtherProcess other(terminal.SlavePath());
  const unsigned speed = terminal.Line().OutputSpeed;
  EXPECT_FALSE(device.Open(terminal.SlavePath(), 115200));
  EXPECT_EQ(device.LastErrno(), EBUSY);
  EXPECT_TRUE(device.LastError().starts_with("Process " + std::to_string(other.Pid()) + " ("))
      << device.LastError();
  EXPECT_TRUE(device.LastError().ends_with(" has " + terminal.SlavePath() +
                                           " open; close that program and try again."))
      << device.LastError();
  EXPECT_EQ(terminal.Line().OutputSpeed, speed);
  EXPECT_FALSE(fs::exists(LockFor(terminal.SlavePath()))) << "the refused open keeps no lock";
}

// A null modem or a device emulator holds the master of the pseudo-terminal, and often
// its slave as well: it is the other end of the line, not a second user of it.
TEST_F(UucpLockTest, TheProcessAtTheFarEndOfAPseudoTerminalIsNoCompetingUser) {
  const OtherProcess nullModem("", OtherProcess::NullModem);
  ASSERT_FALSE(nullModem.FarEnd().empty());
  TermiosDevice device(locks.Path());
  EXPECT_TRUE(device.Open(nullModem.FarEnd(), 9600)) << device.LastError();
  device.Close();

  // Holding another pseudo-terminal's master makes no process the far end of this one.
  const OtherProcess elsewhere(terminal.SlavePath(), OtherProcess::NullModem);
  EXPECT_FALSE(device.Open(terminal.SlavePath(), 9600));
  EXPECT_TRUE(device.LastError().starts_with("Process " + std::to_string(elsewhere.Pid()) + " ("))
      << device.LastError();
}

}  // namespace
