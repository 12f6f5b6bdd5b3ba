// A read saved as Intel HEX, S-record or raw binary, by the FILE's extension or the format
// asked for: the file holds the device's memory exactly, for our readers and srec_cat.

#include <QCryptographicHash>
#include <QJsonObject>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "clibustest.h"
#include "image/sourceformat.h"
#include "image/sourceimage.h"
#include "jsonlines.h"
#include "testfiles.h"

namespace {

std::string Sha256(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

class CliReadFormats : public CliBusTest {
 protected:
  // Puts a pattern into Pump's flash and EEPROM, so that a read shows where each byte went.
  void FillPump() {
    File("fill.hex", IntelHexText(Pattern(PumpFlash, 5), true));
    File("fill.eep", IntelHexText(Pattern(PumpEeprom, 6), false));
    ASSERT_EQ(Run({"write-flash", "fill.hex", "-qya5", "--no-verify"}).ExitCode, 0);
    ASSERT_EQ(Run({"write-eeprom", "fill.eep", "-qya5", "--no-verify"}).ExitCode, 0);
  }

  // The device's memory as the simulated bus keeps it.
  std::string Memory(const std::string& kind) const {
    return ReadFile(dir / ("state5/5-" + kind + ".bin"));
  }
};

TEST_F(CliReadFormats, TheFileHoldsTheMemoryInTheFormatItsNameOrTheLetterSays) {
  FillPump();
  struct Case {
    std::vector<std::string> Arguments;
    std::string File;
    SourceFormat Format;
    std::string Memory;
  };
  const std::vector<Case> cases{
      {{"read-flash", "out.hex"}, "out.hex", SourceFormat::IntelHex, "flash"},
      {{"read-flash", "out.ihx"}, "out.ihx", SourceFormat::IntelHex, "flash"},
      {{"read-flash", "out.txt"}, "out.txt", SourceFormat::IntelHex, "flash"},
      {{"read-flash", "out.srec"}, "out.srec", SourceFormat::SRecord, "flash"},
      {{"read-flash", "out.S19"}, "out.S19", SourceFormat::SRecord, "flash"},
      {{"read-flash", "out.bin"}, "out.bin", SourceFormat::Binary, "flash"},
      {{"read-flash", "out.raw"}, "out.raw", SourceFormat::Binary, "flash"},
      {{"read-flash", "out.dat", "--format", "srec"}, "out.dat", SourceFormat::SRecord, "flash"},
      {{"read-flash", "out.hex", "-f", "bin"}, "out.hex", SourceFormat::Binary, "flash"},
      {{"read-eeprom", "out.eep"}, "out.eep", SourceFormat::IntelHex, "eeprom"},
      {{"read-eeprom", "out.mot"}, "out.mot", SourceFormat::SRecord, "eeprom"},
      {{"-U", "eeprom:r:e.img:r"}, "e.img", SourceFormat::Binary, "eeprom"},
      {{"-U", "flash:r:f.hex:s"}, "f.hex", SourceFormat::SRecord, "flash"},
      {{"-U", "flash:r:f.bin:i"}, "f.bin", SourceFormat::IntelHex, "flash"},
      {{"-U", "flash:r:f.bin:a"}, "f.bin", SourceFormat::Binary, "flash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments[1]);
    std::vector<std::string> arguments = c.Arguments;
    arguments.insert(arguments.end(), {"-a5", "--log", "run.jsonl"});
    const CliResult result = Run(arguments);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const std::string command = c.Memory == "flash" ? "read-flash" : "read-eeprom";
    EXPECT_EQ(result.Out,
              "address 5: " + command + ": Complete successfully, saved to " + c.File + "\n");
    const std::string saved = ReadFile(dir / c.File);
    const std::string memory = Memory(c.Memory);
    ASSERT_FALSE(memory.empty());
    // Binary is the memory itself; the text formats say what they are and read back to it.
    if (c.Format == SourceFormat::Binary) {
      EXPECT_EQ(saved, memory);
    } else {
      EXPECT_EQ(FormatOfContent(saved), c.Format);
      EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
    }
    const SourceImage back = ReadSourceImage(saved, c.Format);
    ASSERT_TRUE(back.Flash.Image) << back.Flash.Problem;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.Flash.Image->Data()),
                          back.Flash.Image->Length()),
              memory);
    // The log names the bytes the file holds.
    const std::vector<QJsonObject> log = JsonLines(dir / "run.jsonl");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["operation"].toString().toStdString(), command);
    EXPECT_EQ(log.back()["sha256"].toString().toStdString(), Sha256(saved));
  }
}

// srec_cat (package srecord) takes the saved S-record and Intel HEX files to the memory.
TEST_F(CliReadFormats, SrecCatReadsTheSavedFilesToTheMemory) {
  if (!OnPath("srec_cat")) GTEST_SKIP() << "srec_cat is not on PATH (package srecord)";
  FillPump();
  for (const auto& [file, form] :
       {std::pair<std::string, std::string>{"f.srec", "-motorola"}, {"f.hex", "-intel"}}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Run({"read-flash", file, "-qa5"}).ExitCode, 0);
    const std::string command =
        "srec_cat '" + (dir / file) + "' " + form + " -o '" + (dir / "tool.bin") + "' -binary";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadFile(dir / "tool.bin"), Memory("flash"));
  }
}

// Standard output gets the same bytes a file would, and the summary moves to standard error.
TEST_F(CliReadFormats, StandardOutputTakesTheFormatAskedFor) {
  FillPump();
  const CliResult binary = Run({"read-eeprom", "-", "--format", "bin", "-qa5"});
  ASSERT_EQ(binary.ExitCode, 0) << binary.Err;
  EXPECT_EQ(binary.Out, Memory("eeprom"));
  EXPECT_EQ(binary.Err, "address 5: read-eeprom: Complete successfully, saved to -\n");
  const CliResult srec = Run({"-U", "eeprom:r:-:s", "-qa5"});
  ASSERT_EQ(srec.ExitCode, 0) << srec.Err;
  ASSERT_EQ(Run({"-U", "eeprom:r:e.srec", "-qa5"}).ExitCode, 0);
  EXPECT_EQ(srec.Out, ReadFile(dir / "e.srec"));
}

// ELF is made by a linker, not by a read: refused before anything is read.
TEST_F(CliReadFormats, AReadIntoElfIsRefusedBeforeTheDeviceIsAsked) {
  const struct {
    std::vector<std::string> Arguments;
    std::string Message;
  } cases[] = {
      {{"read-flash", "out.elf", "-a5"},
       "tarvelin-cli: read-flash out.elf: a read saves Intel HEX, S-record or raw binary, not "
       "ELF\n"},
      {{"read-flash", "out.hex", "--format", "elf", "-a5"},
       "tarvelin-cli: read-flash out.hex: a read saves Intel HEX, S-record or raw binary, not "
       "ELF\n"},
      {{"-U", "flash:r:out.hex:e", "-a5"},
       "tarvelin-cli: -U flash:r:out.hex:e: a read saves Intel HEX, S-record or raw binary, not "
       "ELF\n"},
      {{"-U", "eeprom:r:OUT.ELF", "-a5"},
       "tarvelin-cli: -U eeprom:r:OUT.ELF: a read saves Intel HEX, S-record or raw binary, not "
       "ELF\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments[1]);
    const CliResult result = Run(c.Arguments);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Err.substr(0, c.Message.size()), c.Message);
    EXPECT_FALSE(FileExists(dir / "out.elf"));
  }
}

}  // namespace
