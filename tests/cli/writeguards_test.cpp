// What keeps a write on the device and the file it was meant for.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "clibustest.h"

namespace {

class CliWriteGuards : public CliBusTest {};

TEST_F(CliWriteGuards, ANodeWhoseSignatureReplyCarriesAnotherAddressIsNotProgrammed) {
  // The node at address 9 puts 5 in its signature reply, which is the address of another device on
  // this bus.
  WriteBus("9.SignatureAddress=5\n");
  File("fw.hex", IntelHexText(Pattern(300, 5), true));
  const CliResult result = Run({"write-flash", "fw.hex", "--address", "9", "--yes", "--verify"});
  EXPECT_EQ(result.ExitCode, 6);
  EXPECT_TRUE(Has(result.Err, "Device not found: Address 9 answered as 5")) << result.Err;
  EXPECT_EQ(result.Out, "address 9: write-flash: device not found or lost (exit 6)\n");

  // Back to the plain bus, so that Fan answers under its own address and can be read. Both devices
  // are checked, since a misdirected write could have landed on either.
  WriteBus("");
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), std::vector<std::uint8_t>(PumpFlash, 0xFF));
  EXPECT_EQ(ReadBack("read-flash", "Fan", FanFlash), std::vector<std::uint8_t>(FanFlash, 0xFF));
}

}  // namespace

namespace {

class CliSourceChecks : public CliBusTest {};

// A damaged or cut source is refused before the device is asked; what the device
// held before stays.
TEST_F(CliSourceChecks, ACorruptOrTruncatedHexFileIsRefusedWithTheLineAndNothingIsWritten) {
  // The old contents use another pattern than the damaged files, so even a partly written page
  // would show in the last read-back.
  const std::vector<std::uint8_t> before = Pattern(3000, 6);
  File("before.hex", IntelHexText(before, true));
  ASSERT_EQ(Run({"write-flash", "before.hex", "--address", "5", "--yes"}).ExitCode, 0);

  const std::string whole = IntelHexText(Pattern(3000, 7), true);  // 190 lines with CR LF
  std::vector<std::string> lines;
  // Relies on the text ending in CR LF: without a match, end + 2 would wrap round to 1 and the
  // loop would never finish.
  for (std::size_t start = 0; start < whole.size();) {
    const std::size_t end = whole.find("\r\n", start);
    lines.push_back(whole.substr(start, end - start));
    start = end + 2;
  }
  // 3000 bytes at 16 a record make 188 data records; the segment record and the end record bring
  // that to 190.
  ASSERT_EQ(lines.size(), 190u);
  const auto Join = [](const std::vector<std::string>& part) {
    std::string text;
    for (const std::string& line : part) text += line + "\r\n";
    return text;
  };
  std::vector<std::string> flipped = lines;
  flipped[1][12] = flipped[1][12] == '0' ? '1' : '0';
  std::string withNul = Join(lines);
  withNul[withNul.size() / 2] = '\0';
  // Counts the line ends before the NUL and adds one, as the messages number lines from 1.
  const std::size_t nulLine = static_cast<std::size_t>(std::count(
                                  withNul.begin(), withNul.begin() + withNul.size() / 2, '\n')) +
                              1;
  struct Case {
    const char* name;
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"checksum", Join(flipped), "Line 2: checksum error"},
      {"cut at line 100", Join({lines.begin(), lines.begin() + 100}),
       "No end record: the file may be truncated"},
      {"cut inside line 57", Join({lines.begin(), lines.begin() + 56}) + lines[56].substr(0, 20),
       "Line 57: record cut short"},
      {"NUL", withNul, "Line " + std::to_string(nulLine) + ": NUL character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File("bad.hex", c.text);
    const CliResult result = Run({"write-flash", "bad.hex", "--address", "5", "--yes", "--verify"});
    EXPECT_EQ(result.ExitCode, 4);
    EXPECT_TRUE(Has(result.Err, "Source file format error.\n" + c.problem + "\n")) << result.Err;
  }
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), Padded(before, PumpFlash));
}

}  // namespace

namespace {

class CliVerifyRule : public CliBusTest {};

TEST_F(CliVerifyRule, ASmallEepromFileWrittenOverAUsedEepromVerifies) {
  const std::vector<std::uint8_t> used = Pattern(PumpEeprom, 10);
  File("used.eep", IntelHexText(used, false));
  ASSERT_EQ(Run({"write-eeprom", "used.eep", "--address", "5", "--yes"}).ExitCode, 0);
  const std::vector<std::uint8_t> settings = Pattern(16, 11);
  File("settings.eep", IntelHexText(settings, false));

  const CliResult result =
      Run({"write-eeprom", "settings.eep", "--address", "5", "--yes", "--verify"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  // The file covers only the first 16 bytes, so verifying must not compare the rest, where the old
  // data still stands.
  EXPECT_EQ(Run({"verify-eeprom", "settings.eep", "--address", "5"}).ExitCode, 0);
  // An EEPROM write leaves the bytes outside the file alone: 16 new ones, then the old contents
  // from offset 16 on.
  std::vector<std::uint8_t> expected = settings;
  expected.insert(expected.end(), used.begin() + 16, used.end());
  EXPECT_EQ(ReadBack("read-eeprom", "Pump", PumpEeprom), expected);
}

}  // namespace

namespace {

class CliKindQuestion : public CliBusTest {};

// Files with no evidence of the other memory are written with the plain question: our
// own read-back and a file without the segment record, as avr-objcopy writes it.
TEST_F(CliKindQuestion, OrdinaryFlashFilesAndOurOwnReadsDrawNoWarning) {
  const std::vector<std::uint8_t> firmware = Pattern(700, 12);
  File("objcopy.hex", IntelHexText(firmware, false));
  const CliResult write = Run({"write-flash", "objcopy.hex", "--address", "5", "--yes"});
  ASSERT_EQ(write.ExitCode, 0) << write.Err;
  const CliResult read = Run({"read-flash", "back.hex", "--address", "5"});
  ASSERT_EQ(read.ExitCode, 0) << read.Err;
  // The 17 characters are the segment record's 15 and CR LF. Its bytes 02, 00, 00, 02, 00, 00 add
  // up to 04, which gives the checksum FC.
  EXPECT_EQ(ReadFile(dir / "back.hex").substr(0, 17), ":020000020000FC\r\n");
  const CliResult again = Run({"write-flash", "back.hex", "--address", "5", "--yes", "--verify"});
  ASSERT_EQ(again.ExitCode, 0) << again.Err;
  for (const CliResult* result : {&write, &again}) {
    EXPECT_FALSE(Has(result->Err, "Possibly")) << result->Err;
    // The question is printed even with --yes, so its wording can be checked here.
    EXPECT_TRUE(Has(result->Err, "Do you really want to rewrite firmware to device?"));
  }
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), Padded(firmware, PumpFlash));
}

// An EEPROM file offered for flash: the warning's default is No, so Enter sends nothing.
TEST_F(CliKindQuestion, AnEepromFileForFlashIsWarnedAboutAndEnterAnswersNo) {
  // The missing segment record alone draws no warning, as objcopy.hex shows above; this file also
  // has an EEPROM ending, in capitals.
  File("Settings.EEP", IntelHexText(Pattern(48, 13), false));
  const CliResult result =
      RunCliOnTerminal(dir.Path(), {"write-flash", "Settings.EEP", "--address", "5"}, "\n");
  EXPECT_EQ(result.ExitCode, 3) << result.Out;
  EXPECT_TRUE(Has(result.Out, "Possibly the source file contains data\r\n which aren't"))
      << result.Out;
  EXPECT_TRUE(Has(result.Out, "the Flash data.\r\n Do you want to continue? [y/N] ")) << result.Out;
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), std::vector<std::uint8_t>(PumpFlash, 0xFF));
}

}  // namespace

namespace {

class CliSaveSafety : public CliBusTest {};

// A FILE that cannot be saved stops the read before the device is asked.
TEST_F(CliSaveSafety, AReadWhoseFileCannotBeSavedIsRefusedBeforeTheDeviceIsRead) {
  File("readonly.hex", "precious\r\n");
  ASSERT_EQ(::chmod((dir / "readonly.hex").c_str(), 0444), 0);
  // Opening a FIFO for writing normally waits for a reader, so the program has to look at the file
  // type first or this run would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo.hex").c_str(), 0600), 0);
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"missing/out.hex", "No such file or directory"},
      {"readonly.hex", "it is read-only"},  // also as root
      {"fifo.hex", "it is not a regular file"},
      {"/dev/null", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const CliResult result = Run({"read-flash", c.file, "--address", "5"});
    EXPECT_EQ(result.ExitCode, 5);
    // Comparing all of standard error also shows that no progress line was printed, so the read
    // had not begun.
    EXPECT_EQ(result.Err,
              std::string("Cannot save to ") + c.file + ": " + c.reason + "; nothing was read.\n");
    EXPECT_EQ(result.Out, "");
  }
  EXPECT_EQ(ReadFile(dir / "readonly.hex"), "precious\r\n");
  EXPECT_FALSE(FileExists(dir / "missing"));
}

// Another user's link in a sticky folder such as /tmp must not pick the file that root's
// save replaces.
TEST_F(CliSaveSafety, AsRootALinkPlantedByAnotherUserIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root and another user";
  // The other user needs search permission on the parent folder to reach the sticky one.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  File("victim", "root's file\n");
  ASSERT_EQ(::mkdir((dir / "sticky").c_str(), 01777), 0);
  // The umask cuts the mode given to mkdir, so the write permission for others is set again here.
  ASSERT_EQ(::chmod((dir / "sticky").c_str(), 01777), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. If either
    // step fails, the chain stops before a link is made as root.
    const bool planted = ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                         ::symlink((dir / "victim").c_str(), (dir / "sticky/out.hex").c_str()) == 0;
    ::_exit(planted ? 0 : 1);
  }
  int status = 0;
  // Waits until the link exists before the read starts, and checks that the child really planted
  // it.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nobody could not plant the link";

  const CliResult result = Run({"read-flash", "sticky/out.hex", "--address", "5"});
  EXPECT_EQ(result.ExitCode, 5);
  EXPECT_EQ(result.Err,
            "Cannot save to sticky/out.hex: it leads through sticky/out.hex, a "
            "symbolic link that user nobody made in a folder of user root; a save "
            "does not follow another user's link; nothing was read.\n");
  // Root may write to this file, so its permissions would not have stopped a save that followed
  // the link.
  EXPECT_EQ(ReadFile(dir / "victim"), "root's file\n");
}

}  // namespace
