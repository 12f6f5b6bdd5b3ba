#include <sys/stat.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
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

// Every device the run meant to work on has a line: the identification of identify, a
// device given by its address (named from items.cfg), and the devices --stop-on-error
// stopped before; they all share the run's id, program and port.
TEST_F(CliLog, EveryDeviceTheRunMeantToTouchHasALine) {
  WriteFile(dir / "items.cfg", "Ghost=12\r\nPump=5\r\nFan=9\r\n");
  File("fw.hex", IntelHexText(Pattern(64, 1), true));
  ASSERT_EQ(Run({"identify", "--address", "5", "--log", "run.jsonl"}).ExitCode, 0);
  const CliResult stopped =
      Run({"write-flash", "fw.hex", "--all", "--yes", "--stop-on-error", "--log", "run.jsonl"});
  EXPECT_EQ(stopped.ExitCode, 6) << stopped.Err;

  const std::vector<QJsonObject> entries = Entries(dir / "run.jsonl");
  ASSERT_EQ(entries.size(), 4u);
  const struct {
    const char* device;
    int address;
    const char* operation;
    const char* outcome;
    const char* signature;
  } expected[] = {
      {"Pump", 5, "identify", "complete", "1E9205"},
      {"Ghost", 12, "write-flash", "device-not-found", ""},
      {"Pump", 5, "write-flash", "skipped", ""},
      {"Fan", 9, "write-flash", "skipped", ""},
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i]["device"].toString().toStdString(), expected[i].device);
    EXPECT_EQ(entries[i]["address"].toInt(), expected[i].address);
    EXPECT_EQ(entries[i]["operation"].toString().toStdString(), expected[i].operation);
    EXPECT_EQ(entries[i]["outcome"].toString().toStdString(), expected[i].outcome);
    EXPECT_EQ(entries[i]["signature"].toString().toStdString(), expected[i].signature);
    EXPECT_EQ(entries[i]["version"].toInt(), 2);
    EXPECT_EQ(entries[i]["port"].toString(), "sim:bus.cfg");
    EXPECT_TRUE(entries[i]["program"].toString().startsWith("tarvelin-cli ")) << i;
  }
  EXPECT_EQ(entries[1]["exit_code"].toInt(), 6);
  EXPECT_TRUE(entries[2]["exit_code"].isNull());
  EXPECT_EQ(entries[1]["run"].toString(), entries[3]["run"].toString());
  EXPECT_NE(entries[0]["run"].toString(), entries[1]["run"].toString());
}

// A run that fails before the devices (its source file, its port) leaves a line for each
// device it was for, with the reason.
TEST_F(CliLog, ARunThatFailsBeforeTheDevicesLogsEachOfThem) {
  File("bad.hex", ":0100000001FE\r\n:00000001FE\r\n");
  EXPECT_EQ(Run({"write-flash", "bad.hex", "-ya", "5,9", "--log", "run.jsonl"}).ExitCode, 4);
  EXPECT_EQ(Run({"verify-flash", "missing.hex", "-a", "5", "--log", "run.jsonl"}).ExitCode, 4);
  File("fw.hex", IntelHexText(Pattern(64, 1), true));
  EXPECT_EQ(
      Run({"write-flash", "fw.hex", "-ya5", "--port", "/nonexistent/tty", "--log", "run.jsonl"})
          .ExitCode,
      14);

  const std::vector<QJsonObject> entries = Entries(dir / "run.jsonl");
  ASSERT_EQ(entries.size(), 4u);
  const char* outcomes[] = {"source-format-error", "source-format-error", "source-file-error",
                            "port-error"};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i]["outcome"].toString().toStdString(), outcomes[i]);
    EXPECT_FALSE(entries[i]["error"].toString().isEmpty());
  }
  EXPECT_EQ(entries[1]["device"].toString(), "Fan");
  EXPECT_TRUE(entries[2]["error"].toString().contains("missing.hex"))
      << entries[2]["error"].toString().toStdString();
  EXPECT_EQ(entries[3]["port"].toString(), "/nonexistent/tty");
  EXPECT_TRUE(entries[3]["error"].toString().startsWith("Port /nonexistent/tty error."));
}

// An item name in another 8-bit encoding is written the same way in the JSON and the log.
TEST_F(CliLog, AnEightBitNameIsWrittenTheSameWayInTheJsonAndTheLog) {
  WriteFile(dir / "items.cfg", "Pump\xE9=5\r\n");
  const CliResult run = Run({"identify", "--device", "Pump\xE9", "--json", "--log", "run.jsonl"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
  const QString inJson = json["devices"].toArray()[0].toObject()["name"].toString();
  EXPECT_EQ(inJson, QString::fromUtf8("Pump\u00E9"));
  EXPECT_EQ(Entries(dir / "run.jsonl").at(0)["device"].toString(), inJson);
}

// What a step had to do again is counted in its log line, the JSON and the summary.
TEST_F(CliLog, PagesReadAgainAreCountedInTheLogTheJsonAndTheSummary) {
  WriteBus("5.BadChecksum=2\n");
  File("fw.hex", IntelHexText(Pattern(300, 2), true));
  const CliResult run = Run({"write-flash", "fw.hex", "-ya5", "--json", "--log", "run.jsonl"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const QJsonObject device = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out))
                                 .object()["devices"]
                                 .toArray()[0]
                                 .toObject();
  EXPECT_EQ(device["checksum_rereads"].toInt(), 2);
  EXPECT_EQ(device["repeated_requests"].toInt(), 0);
  EXPECT_TRUE(device["partial_image"].isNull());
  const std::vector<QJsonObject> entries = Entries(dir / "run.jsonl");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["checksum_rereads"].toInt(), 0);
  EXPECT_EQ(entries[1]["operation"].toString(), "verify-flash");
  EXPECT_EQ(entries[1]["checksum_rereads"].toInt(), 2);
  EXPECT_EQ(entries[1]["partial_image"].toString(), "");
  EXPECT_FALSE(entries[1]["eeprom_merged"].toBool());

  const CliResult plain = Run({"verify-flash", "fw.hex", "-a5"});
  EXPECT_EQ(plain.ExitCode, 0) << plain.Err;
  WriteBus("5.BadChecksum=1\n");
  const CliResult again = Run({"verify-flash", "fw.hex", "-a5"});
  EXPECT_EQ(again.Out, "address 5: verify-flash: Complete successfully; 1 page read again\n");
}

}  // namespace
