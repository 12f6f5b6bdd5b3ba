#include <sys/stat.h>

#include <QCryptographicHash>
#include <QJsonObject>

#include "clibustest.h"
#include "jsonlines.h"

namespace {

class CliLog : public CliBusTest {
 protected:
  static std::vector<QJsonObject> Entries(const std::string& path) { return JsonLines(path); }

  static std::string Sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
  }
};

// A run over every node logs each step on each node with the file's hash, and the node
// that does not answer with the reason.
TEST_F(CliLog, EachStepOnEachNodeIsAppended) {
  WriteFile(dir / "items.cfg", "Pump=5\r\nFan=9\r\nGhost=12\r\n");
  const std::string firmware = IntelHexText(Pattern(600, 1), true);
  File("fw.hex", firmware);
  const CliResult run =
      Run({"write-flash", "fw.hex", "--all", "--yes", "--verify", "--log", "logs/run.jsonl"});
  EXPECT_EQ(run.ExitCode, 6) << run.Err;  // a device not found

  const std::vector<QJsonObject> entries = Entries(dir / "logs/run.jsonl");
  ASSERT_EQ(entries.size(), 5u);
  const struct {
    const char* device;
    int address;
    const char* model;
    const char* operation;
    const char* outcome;
  } expected[] = {
      {"Pump", 5, "ATmega48", "write-flash", "complete"},
      {"Pump", 5, "ATmega48", "verify-flash", "complete"},
      {"Fan", 9, "ATmega8", "write-flash", "complete"},
      {"Fan", 9, "ATmega8", "verify-flash", "complete"},
      {"Ghost", 12, "", "write-flash", "device-not-found"},
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const QJsonObject& entry = entries[i];
    EXPECT_EQ(entry["device"].toString().toStdString(), expected[i].device);
    EXPECT_EQ(entry["address"].toInt(), expected[i].address);
    EXPECT_EQ(entry["model"].toString().toStdString(), expected[i].model);
    EXPECT_EQ(entry["operation"].toString().toStdString(), expected[i].operation);
    EXPECT_EQ(entry["outcome"].toString().toStdString(), expected[i].outcome);
    EXPECT_EQ(entry["file"].toString().toStdString(), dir / "fw.hex");
    EXPECT_EQ(entry["sha256"].toString().toStdString(), Sha256(firmware));
    EXPECT_TRUE(entry["time"].toString().endsWith('Z'));
  }
}

// Without --log the lines go to the state folder's log, as the window's do; a read names
// the file it saved; --no-log writes nothing.
TEST_F(CliLog, DefaultLogUnderTheStateFolderAndNoLog) {
  const std::string log = TestStateHome() + "/tarvelin/log.jsonl";
  const std::size_t before = Entries(log).size();
  const CliResult read = Run({"read-eeprom", "out-{name}.eep", "--device", "Pump"});
  ASSERT_EQ(read.ExitCode, 0) << read.Err;
  std::vector<QJsonObject> entries = Entries(log);
  ASSERT_EQ(entries.size(), before + 1);
  EXPECT_EQ(entries.back()["operation"].toString(), "read-eeprom");
  EXPECT_EQ(entries.back()["file"].toString().toStdString(), dir / "out-Pump.eep");
  EXPECT_EQ(entries.back()["sha256"].toString().toStdString(),
            Sha256(ReadFile(dir / "out-Pump.eep")));

  ASSERT_EQ(Run({"read-eeprom", "out-{name}.eep", "--device", "Pump", "--no-log"}).ExitCode, 0);
  EXPECT_EQ(Entries(log).size(), before + 1);
}

// A log that is a FIFO nobody reads returns at once; the operation keeps its own exit
// code and the reason goes to standard error.
TEST_F(CliLog, ALogThatIsNoRegularFileNeitherBlocksNorChangesTheExitCode) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const CliResult run = Run({"read-eeprom", "out.eep", "--device", "Pump", "--log", "fifo"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Count(run.Err, "Cannot open the log fifo: it is not a regular file\n"), 1) << run.Err;
  EXPECT_TRUE(FileExists(dir / "out.eep"));
}

}  // namespace
