// How the operation log's file is opened: private, never blocking, never through
// another user's link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "operations/operationlog.h"
#include "testfiles.h"

namespace {

unsigned Mode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777u : 0u;
}

TEST(LogFileTest, AFreshLogIsPrivateInAPrivateFolder) {
  TempDir dir;
  const mode_t old = ::umask(0);
  OperationLog log(dir.File("state/tarvelin/log.jsonl"));
  const bool appended = log.Append(LogEntry{});
  ::umask(old);
  ASSERT_TRUE(appended) << log.LastError();
  EXPECT_EQ(Mode(dir.File("state")), 0700u);
  EXPECT_EQ(Mode(dir.File("state/tarvelin")), 0700u);
  EXPECT_EQ(Mode(dir.File("state/tarvelin/log.jsonl")), 0600u);

  // A log the user opened up stays as the user left it.
  ASSERT_EQ(::chmod(dir.File("state/tarvelin/log.jsonl").c_str(), 0644), 0);
  ASSERT_TRUE(log.Append(LogEntry{}));
  EXPECT_EQ(Mode(dir.File("state/tarvelin/log.jsonl")), 0644u);
}

// A FIFO nobody reads would hold open() forever; a device is no log either.
TEST(LogFileTest, ALogThatIsNoRegularFileIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  for (const std::string& path : {dir.File("fifo"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    OperationLog log(path);
    auto appended = std::async(std::launch::async, [&] { return log.Append(LogEntry{}); });
    if (appended.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ::close(::open(path.c_str(), O_RDONLY | O_NONBLOCK));  // lets the stuck open return
      FAIL() << "the log's open blocked";
    }
    EXPECT_FALSE(appended.get());
    EXPECT_EQ(log.LastError(), "Cannot open the log " + path + ": it is not a regular file");
  }

  // A reader on the FIFO does not make it a log.
  const int reader = ::open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OperationLog log(dir.File("fifo"));
  EXPECT_FALSE(log.Append(LogEntry{}));
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing went into the FIFO";
  ::close(reader);
}

TEST(LogFileTest, AsRootALogLinkThatAnotherUserPlantedIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root and another user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string victim = dir.Write("victim", "root's file\n");
  ASSERT_EQ(::mkdir(dir.File("sticky").c_str(), 01777), 0);
  ASSERT_EQ(::chmod(dir.File("sticky").c_str(), 01777), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const bool planted = ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                         ::symlink(victim.c_str(), dir.File("sticky/log.jsonl").c_str()) == 0;
    ::_exit(planted ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nobody could not plant the link";

  OperationLog log(dir.File("sticky/log.jsonl"));
  EXPECT_FALSE(log.Append(LogEntry{}));
  EXPECT_EQ(log.LastError(), "Cannot open the log " + dir.File("sticky/log.jsonl") +
                                 ": it leads through " + dir.File("sticky/log.jsonl") +
                                 ", a symbolic link that user nobody made in a folder of user "
                                 "root; a save does not follow another user's link");
  EXPECT_EQ(ReadFile(victim), "root's file\n");
}

}  // namespace
