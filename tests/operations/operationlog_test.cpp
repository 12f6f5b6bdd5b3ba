/*
 * Checks where the operation log is placed, what an appended line holds, how a failed append is
 * reported and how saved lines are hashed. The append test writes into a temporary folder and
 * reads the file back as text, so it sees the exact bytes. The path test changes the process
 * environment through a guard object, so the values hold only while that guard is in scope.
 */
#include "operations/operationlog.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "testfiles.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old state is read before anything is changed; a null value removes the variable instead of
  // setting it.
  ScopedEnv(const char* name, const char* value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    if (value == nullptr) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
  const char* name_;
  // Kept apart from the old value because qgetenv returns an empty array both for an unset and for
  // an empty variable.
  bool had_;
  QByteArray old_;
};

TEST(OperationLogTest, DefaultPathFollowsTheXdgStateFolder) {
  // The fallback path is built from HOME, so it is pinned to make the expected text the same on
  // each machine.
  ScopedEnv home("HOME", "/home/ann");
  struct Case {
    const char* state;
    const char* path;
  };
  const Case cases[] = {
      {"/var/lib/bench", "/var/lib/bench/tarvelin/log.jsonl"},
      {nullptr, "/home/ann/.local/state/tarvelin/log.jsonl"},
      {"", "/home/ann/.local/state/tarvelin/log.jsonl"},
      {"relative/state", "/home/ann/.local/state/tarvelin/log.jsonl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state == nullptr ? "unset" : c.state);
    // Made anew in each pass, so one case's value is undone before the next case sets its own.
    ScopedEnv state("XDG_STATE_HOME", c.state);
    EXPECT_EQ(OperationLog::DefaultPath(), c.path);
  }
}

TEST(OperationLogTest, AppendsOneJsonObjectPerLineMakingTheFolder) {
  TempDir dir;
  OperationLog log(dir.File("state/tarvelin/log.jsonl"));
  log.SetContext({"tarvelin-cli 2.2.0", "/dev/ttyUSB0", "18d4c2-0001"});
  LogEntry entry;
  entry.Time = "2026-12-22T09:50:01Z";
  entry.TimeMs = 1797933001123;
  entry.Signature = "1E950F";
  entry.ExitCode = 0;
  entry.Device = "Pump";
  entry.Address = 17;
  entry.Model = "ATmega328P";
  entry.Operation = "write-flash";
  entry.File = "/fw/pump \"v2\".hex";
  entry.Sha256 = Sha256Of("abc");
  entry.Result = OutcomeName(Outcome::Complete);
  entry.Seconds = 3.25;
  ASSERT_TRUE(log.Append(entry)) << log.LastError();
  // With both stamps cleared, Append has to supply the time itself, and a reset exit code must
  // come out as JSON null, not as 0.
  entry.Time.clear();
  entry.TimeMs = 0;
  entry.Result = OutcomeName(Outcome::TimedOut);
  entry.ExitCode.reset();
  entry.Error = "Time overflow";
  ASSERT_TRUE(log.Append(entry));

  const std::string text = ReadFile(dir.File("state/tarvelin/log.jsonl"));
  // Comparing the whole line as text also pins the key order, the escaped quotes in the file name
  // and the values written for fields the entry never set.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "{\"address\":17,\"checksum_rereads\":0,\"device\":\"Pump\",\"eeprom_merged\":false,"
            "\"error\":\"\",\"exit_code\":0,\"file\":\"/fw/pump \\\"v2\\\".hex\","
            "\"model\":\"ATmega328P\",\"operation\":\"write-flash\",\"outcome\":\"complete\","
            "\"partial_image\":\"\",\"port\":\"/dev/ttyUSB0\",\"program\":\"tarvelin-cli 2.2.0\","
            "\"repeated_requests\":0,\"run\":\"18d4c2-0001\",\"seconds\":3.25,"
            "\"sha256\":\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\","
            "\"signature\":\"1E950F\",\"time\":\"2026-12-22T09:50:01Z\","
            "\"time_ms\":1797933001123,\"version\":2}");
  const std::string second = text.substr(text.find('\n') + 1);
  // The closing newline lets the next append start on a line of its own.
  ASSERT_EQ(second.back(), '\n');
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(second)).object();
  EXPECT_EQ(object["outcome"].toString(), "time-overflow");
  EXPECT_TRUE(object["exit_code"].isNull()) << second;
  EXPECT_EQ(object["error"].toString(), "Time overflow");
  EXPECT_TRUE(object["time"].toString().endsWith('Z')) << second;
  // The two stamps are one moment: the text to the second, the number to the millisecond.
  const QDateTime time = QDateTime::fromString(object["time"].toString(), Qt::ISODate);
  EXPECT_EQ(time.toSecsSinceEpoch(), object["time_ms"].toInteger() / 1000) << second;
}

TEST(OperationLogTest, AnUnwritableLogSaysWhy) {
  TempDir dir;
  dir.Write("file", "x");
  // Here "file" is a regular file, so no folder of that name can be made and the append must fail
  // with that path in its message.
  OperationLog log(dir.File("file/log.jsonl"));
  EXPECT_FALSE(log.Append(LogEntry{}));
  EXPECT_NE(log.LastError().find(dir.File("file")), std::string::npos) << log.LastError();
  EXPECT_TRUE(OperationLog("").Append(LogEntry{}));
}

TEST(OperationLogTest, LinesHashAsASavedFileHoldsThem) {
  TempDir dir;
  const std::string path = dir.Write("saved.hex", ":00000001FF\r\n");
  // The hash covers each line with CR LF after it, matching the bytes written to the file above.
  EXPECT_EQ(Sha256OfLines({":00000001FF"}), Sha256OfFile(path));
  EXPECT_EQ(Sha256OfFile(dir.File("missing")), "");
}

}  // namespace
