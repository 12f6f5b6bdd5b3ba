#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/configtext.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class TextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "tarvelin-text-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static unsigned Mode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777u : 0u;
  }
  // Names in the directory: a save leaves no temporary file behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // WriteTextFile as the owner of the directory and its files, whom the permission bits
  // hold back. Root may write anything, so as root the directory is handed to the
  // unprivileged user "nobody" and the write runs in a child that has become that user.
  bool WriteAsOwner(const std::string& path, const TextLines& lines) const {
    if (::geteuid() != 0) return WriteTextFile(path, lines);
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      EXPECT_EQ(::lchown(entry.path().c_str(), Nobody, Nobody), 0) << entry.path();
    }
    EXPECT_EQ(::lchown(dir_.c_str(), Nobody, Nobody), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
        ::_exit(CannotDrop);
      }
      // Only the bits may refuse: a folder above that nobody may enter would prove nothing.
      if (::access(path.c_str(), R_OK) != 0) ::_exit(CannotReach);
      ::_exit(WriteTextFile(path, lines) ? Written : Refused);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), CannotDrop) << "the child could not become nobody";
    EXPECT_NE(WEXITSTATUS(status), CannotReach) << "nobody cannot reach " << path;
    return WIFEXITED(status) && WEXITSTATUS(status) == Written;
  }

  std::string dir_;

 private:
  static constexpr uid_t Nobody = 65534;
  static constexpr int Refused = 0;
  static constexpr int Written = 1;
  static constexpr int CannotDrop = 2;
  static constexpr int CannotReach = 3;
};

TEST_F(TextFileTest, ReadTextFileSplitsTheWholeFile) {
  Put(Path("a.cfg"), "Port=sim:bus.txt\r\nBaudrate=9600\rx\ny\r\n");
  EXPECT_EQ(ReadTextFile(Path("a.cfg")),
            (TextLines{"Port=sim:bus.txt", "Baudrate=9600", "x", "y"}));
  Put(Path("nul.cfg"), "a\nb\0c\nd"s);
  EXPECT_EQ(ReadTextFile(Path("nul.cfg")), (TextLines{"a", "b"}));
  // A source file keeps its NUL in its line, and the lines after it.
  EXPECT_EQ(ReadTextFile(Path("nul.cfg"), NulCharacter::Kept), (TextLines{"a", "b\0c"s, "d"}));
  Put(Path("empty.cfg"), "");
  EXPECT_EQ(ReadTextFile(Path("empty.cfg")), TextLines{});
}

// Windows Notepad starts a UTF-8 file with a byte-order mark; it is no part of the first
// line. Anywhere else the same bytes are text.
TEST_F(TextFileTest, ReadTextFileSkipsAByteOrderMarkAtTheStartOnly) {
  Put(Path("bom.cfg"), "\xEF\xBB\xBFPort=/dev/ttyS0\r\nx=\xEF\xBB\xBF\r\n");
  EXPECT_EQ(ReadTextFile(Path("bom.cfg")), (TextLines{"Port=/dev/ttyS0", "x=\xEF\xBB\xBF"}));
  Put(Path("bom-only.cfg"), "\xEF\xBB\xBF");
  EXPECT_EQ(ReadTextFile(Path("bom-only.cfg")), TextLines{});
  Put(Path("half.cfg"), "\xEF\xBBx");
  EXPECT_EQ(ReadTextFile(Path("half.cfg")), TextLines{"\xEF\xBBx"});
}

TEST_F(TextFileTest, ReadTextFileReadsFilesLargerThanOneChunk) {
  std::string text;
  TextLines expected;
  for (int i = 0; i < 20000; ++i) {
    expected.push_back("line " + std::to_string(i));
    text += expected.back() + "\r\n";
  }
  ASSERT_GT(text.size(), 65536u * 2);
  Put(Path("big.hex"), text);
  EXPECT_EQ(ReadTextFile(Path("big.hex")), expected);
}

TEST_F(TextFileTest, ReadTextFileThatCannotBeOpenedNamesThePath) {
  // A FIFO with no writer would block a plain open() for ever.
  const std::string fifo = Path("fifo.hex");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {Path("missing.cfg"), dir_, fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    try {
      ReadTextFile(path);
      ADD_FAILURE() << "no error";
    } catch (const FileOpenError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
  }
}

TEST_F(TextFileTest, ReadTextFileRefusesAFileLargerThanAnyImageNeeds) {
  // Sparse files: no disk is used, and their zeros end the reading at once.
  const std::string largest = Path("largest.hex");
  const std::string larger = Path("larger.hex");
  Put(largest, "");
  Put(larger, "");
  fs::resize_file(largest, MaxTextFileSize);
  fs::resize_file(larger, MaxTextFileSize + 1);
  EXPECT_EQ(ReadTextFile(largest), TextLines{});
  try {
    ReadTextFile(larger);
    ADD_FAILURE() << "no error";
  } catch (const FileOpenError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file " + larger + " (larger than 64 MB)");
  }
}

TEST_F(TextFileTest, WriteTextFileEndsEveryLineWithCrLf) {
  ASSERT_TRUE(WriteTextFile(Path("out.hex"), {":10000000", "", ":00000001FF"}));
  EXPECT_EQ(Bytes(Path("out.hex")), ":10000000\r\n\r\n:00000001FF\r\n");
  EXPECT_EQ(ReadTextFile(Path("out.hex")), (TextLines{":10000000", "", ":00000001FF"}));
  ASSERT_TRUE(WriteTextFile(Path("none.hex"), {}));
  EXPECT_EQ(Bytes(Path("none.hex")), "");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"none.hex", "out.hex"}));
}

TEST_F(TextFileTest, WriteTextFileReplacesAFileAndKeepsItsPermissions) {
  Put(Path("out.hex"), "old content that is longer than the new\r\n");
  ASSERT_EQ(::chmod(Path("out.hex").c_str(), 0604), 0);
  ASSERT_TRUE(WriteTextFile(Path("out.hex"), {"new"}));
  EXPECT_EQ(Bytes(Path("out.hex")), "new\r\n");
  EXPECT_EQ(Mode(Path("out.hex")), 0604u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.hex"});
}

TEST_F(TextFileTest, WriteTextFileGivesANewFileTheUsualMode) {
  const mode_t old = ::umask(027);
  const bool written = WriteTextFile(Path("new.hex"), {"x"});
  ::umask(old);
  ASSERT_TRUE(written);
  EXPECT_EQ(Mode(Path("new.hex")), 0640u);
}

TEST_F(TextFileTest, WriteTextFileKeepsALinkAndReplacesTheFileItNames) {
  Put(Path("real.hex"), "old\r\n");
  fs::create_symlink("real.hex", Path("link.hex"));
  ASSERT_TRUE(WriteTextFile(Path("link.hex"), {"new"}));
  EXPECT_TRUE(fs::is_symlink(Path("link.hex")));
  EXPECT_EQ(Bytes(Path("real.hex")), "new\r\n");

  fs::create_symlink("nowhere.hex", Path("dangling.hex"));
  EXPECT_FALSE(WriteTextFile(Path("dangling.hex"), {"new"}));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling.hex", "link.hex", "real.hex"}));
}

TEST_F(TextFileTest, FailedWritesChangeNothing) {
  EXPECT_FALSE(WriteTextFile(Path("missing/out.hex"), {"x"}));
  EXPECT_FALSE(fs::exists(Path("missing")));

  fs::create_directory(Path("folder"));
  EXPECT_FALSE(WriteTextFile(Path("folder"), {"x"}));
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
}

TEST_F(TextFileTest, AWriteThatFailsHalfwayKeepsTheOldFile) {
  // A file size limit makes the write fail after the temporary file exists, as a full disk
  // would, even for root.
  Put(Path("out.hex"), "old\r\n");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteTextFile(Path("out.hex"), TextLines(100, std::string(40, 'A')));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_EQ(Bytes(Path("out.hex")), "old\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.hex"});
}

TEST_F(TextFileTest, UnwritableFilesAndFoldersAreRefused) {
  Put(Path("readonly.hex"), "old\r\n");
  ASSERT_EQ(::chmod(Path("readonly.hex").c_str(), 0444), 0);
  EXPECT_FALSE(WriteAsOwner(Path("readonly.hex"), {"new"}));
  EXPECT_EQ(Bytes(Path("readonly.hex")), "old\r\n");

  fs::create_directory(Path("locked"));
  Put(Path("locked/out.hex"), "old\r\n");
  ASSERT_EQ(::chmod(Path("locked").c_str(), 0555), 0);
  EXPECT_FALSE(WriteAsOwner(Path("locked/out.hex"), {"new"}));
  EXPECT_EQ(Bytes(Path("locked/out.hex")), "old\r\n");
  ::chmod(Path("locked").c_str(), 0755);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"locked", "readonly.hex"}));
}

// Root may write anything; a save must still not take more than it was given.
TEST_F(TextFileTest, AsRootAReadOnlyFileIsRefusedAndAnotherUsersFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Put(Path("readonly.hex"), "old\r\n");
  ASSERT_EQ(::chmod(Path("readonly.hex").c_str(), 0444), 0);
  EXPECT_FALSE(WriteTextFile(Path("readonly.hex"), {"new"}));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(Bytes(Path("readonly.hex")), "old\r\n");
  EXPECT_EQ(SaveTargetError(Path("readonly.hex")), EACCES);

  Put(Path("theirs.hex"), "old\r\n");
  ASSERT_EQ(::chown(Path("theirs.hex").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(Path("theirs.hex").c_str(), 0640), 0);
  ASSERT_TRUE(WriteTextFile(Path("theirs.hex"), {"new"}));
  EXPECT_EQ(Bytes(Path("theirs.hex")), "new\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(Path("theirs.hex").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777u, 0640u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"readonly.hex", "theirs.hex"}));
}

// What a read checks of its FILE before it spends its time on the device.
TEST_F(TextFileTest, SaveTargetErrorNamesWhatWouldRefuseTheSave) {
  fs::create_directory(Path("folder"));
  Put(Path("file"), "x");
  EXPECT_EQ(SaveTargetError(Path("new.hex")), 0);
  EXPECT_EQ(SaveTargetError(Path("file")), 0);
  EXPECT_EQ(SaveTargetError(Path("missing/new.hex")), ENOENT);
  EXPECT_EQ(SaveTargetError(Path("file/new.hex")), ENOTDIR);
  EXPECT_EQ(SaveTargetError(Path("folder")), EISDIR);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"file", "folder"}));
}

}  // namespace
