#include "image/textfile.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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
#include <utility>
#include <vector>

#include "image/textlines.h"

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

  // Runs body in a child that has become the unprivileged user "nobody"; its result
  // (0 to 255) is the child's exit code.
  template <typename Body>
  static int AsNobody(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
        ::_exit(255);
      }
      ::_exit(body() & 0xFF);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 255) << "the child could not become nobody";
    return WEXITSTATUS(status);
  }

  // A symbolic link made: 0, or the errno of the failure.
  static int Link(const std::string& target, const std::string& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0 ? 0 : errno;
  }

  static constexpr uid_t Nobody = 65534;
  std::string dir_;

 private:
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
  const std::string notRegular = " (is not a regular file)";
  for (const auto& [path, reason] :
       std::vector<std::pair<std::string, std::string>>{{Path("missing.cfg"), ""},
                                                        {dir_, notRegular},
                                                        {fifo, notRegular},
                                                        {"/dev/null", notRegular}}) {
    SCOPED_TRACE(path);
    try {
      ReadTextFile(path);
      ADD_FAILURE() << "no error";
    } catch (const FileOpenError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + path + reason);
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

  // Our own link that leads nowhere names the file to make.
  fs::create_symlink("made.hex", Path("dangling.hex"));
  ASSERT_TRUE(WriteTextFile(Path("dangling.hex"), {"new"}));
  EXPECT_TRUE(fs::is_symlink(Path("dangling.hex")));
  EXPECT_EQ(Bytes(Path("made.hex")), "new\r\n");

  // A folder on the way may be a link too.
  fs::create_directory(Path("folder"));
  fs::create_symlink("folder", Path("via"));
  ASSERT_TRUE(WriteTextFile(Path("via/../via/in.hex"), {"in"}));
  EXPECT_EQ(Bytes(Path("folder/in.hex")), "in\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling.hex", "folder", "link.hex", "made.hex",
                                                 "real.hex", "via"}));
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
  EXPECT_EQ(SaveTargetProblem(Path("readonly.hex")).Error, EACCES);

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
TEST_F(TextFileTest, SaveTargetProblemNamesWhatWouldRefuseTheSave) {
  fs::create_directory(Path("folder"));
  Put(Path("file"), "x");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string Name;
    int Error;
    std::string Reason;
  };
  const Case cases[] = {
      {"new.hex", 0, ""},
      {"file", 0, ""},
      {"missing/new.hex", ENOENT, "No such file or directory"},
      {"file/new.hex", ENOTDIR, "Not a directory"},
      {"folder", EISDIR, "it is a folder"},
      {"fifo", EINVAL, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const SaveProblem problem = SaveTargetProblem(Path(c.Name));
    EXPECT_EQ(problem.Error, c.Error);
    EXPECT_EQ(problem.Reason, c.Reason);
  }
  SaveProblem problem;
  EXPECT_FALSE(WriteTextFile("/dev/null", {"x"}, &problem));
  EXPECT_EQ(problem.Reason, "it is not a regular file");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"fifo", "file", "folder"}));
}

// Another user's link in a sticky folder (as in /tmp) must not choose the file that
// root's save replaces; links of root or of the folder's owner are still followed.
TEST_F(TextFileTest, AsRootALinkThatAnotherUserPlantedIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root and another user";
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  Put(Path("victim"), "root's own\n");
  ASSERT_EQ(::chmod(Path("victim").c_str(), 0644), 0);
  fs::create_directory(Path("sticky"));
  ASSERT_EQ(::chmod(Path("sticky").c_str(), 01777), 0);
  ASSERT_EQ(AsNobody([&] { return Link(Path("victim"), Path("sticky/out.hex")); }), 0);

  SaveProblem problem;
  EXPECT_FALSE(WriteTextFile(Path("sticky/out.hex"), {"new"}, &problem));
  EXPECT_EQ(problem.Error, EPERM);
  EXPECT_EQ(problem.Reason, "it leads through " + Path("sticky/out.hex") +
                                ", a symbolic link that user nobody made in a folder of user "
                                "root; a save does not follow another user's link");
  EXPECT_EQ(SaveTargetProblem(Path("sticky/out.hex")).Reason, problem.Reason);
  EXPECT_EQ(Bytes(Path("victim")), "root's own\n");
  EXPECT_TRUE(fs::is_symlink(Path("sticky/out.hex")));
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("sticky")), fs::directory_iterator()), 1)
      << "no temp file";
  // ... nor when the link is only a folder on the way.
  ASSERT_EQ(AsNobody([&] { return Link(dir_, Path("sticky/folder")); }), 0);
  EXPECT_EQ(SaveTargetProblem(Path("sticky/folder/victim")).Error, EPERM);

  fs::create_symlink(Path("victim"), Path("sticky/root.hex"));
  EXPECT_TRUE(WriteTextFile(Path("sticky/root.hex"), {"root's link"}));
  EXPECT_EQ(Bytes(Path("victim")), "root's link\r\n");

  // The folder's owner could replace its files anyway: its links are followed.
  fs::create_directory(Path("theirs"));
  ASSERT_EQ(::chown(Path("theirs").c_str(), Nobody, Nobody), 0);
  ASSERT_EQ(AsNobody([&] { return Link(Path("victim"), Path("theirs/out.hex")); }), 0);
  EXPECT_TRUE(WriteTextFile(Path("theirs/out.hex"), {"owner's link"}));
  EXPECT_EQ(Bytes(Path("victim")), "owner's link\r\n");
}

// A save that could not keep the owner of the file it replaces says so before it starts,
// not after a whole read.
TEST_F(TextFileTest, AnotherUsersWritableFileIsRefusedBeforehand) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root and another user";
  ASSERT_EQ(::chown(dir_.c_str(), Nobody, Nobody), 0);
  Put(Path("shared.hex"), "old\r\n");
  ASSERT_EQ(::chown(Path("shared.hex").c_str(), 0, Nobody), 0);
  ASSERT_EQ(::chmod(Path("shared.hex").c_str(), 0666), 0);
  EXPECT_EQ(AsNobody([&] { return SaveTargetProblem(Path("shared.hex")).Error; }), EPERM);
  EXPECT_EQ(AsNobody([&] { return WriteTextFile(Path("shared.hex"), {"new"}) ? 0 : errno; }),
            EPERM);
  EXPECT_EQ(Bytes(Path("shared.hex")), "old\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"shared.hex"});
}

// A save killed before its rename leaves its temporary file; the next save beside it
// removes it, but never one that a running save holds, nor another user's, nor a file
// that only looks alike.
TEST_F(TextFileTest, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
  Put(Path(".tarvelin-k1lled.tmp"), "half a save");
  Put(Path(".tarvelin-runnin.tmp"), "a save in progress");
  Put(Path(".tarvelin-notes.txt"), "the user's");
  Put(Path(".tarvelin-toolong1.tmp"), "the user's");
  const int running = ::open(Path(".tarvelin-runnin.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);
  std::vector<std::string> expected{".tarvelin-notes.txt", ".tarvelin-runnin.tmp",
                                    ".tarvelin-toolong1.tmp", "out.hex"};
  if (::geteuid() == 0) {
    Put(Path(".tarvelin-theirs.tmp"), "another user's");
    ASSERT_EQ(::chown(Path(".tarvelin-theirs.tmp").c_str(), Nobody, Nobody), 0);
    expected.insert(expected.begin() + 2, ".tarvelin-theirs.tmp");
  }
  ASSERT_TRUE(WriteTextFile(Path("out.hex"), {"new"}));
  ::close(running);
  EXPECT_EQ(Entries(), expected);
}

}  // namespace
