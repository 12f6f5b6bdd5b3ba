#include "operations/operationlog.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "testfiles.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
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
  const char* name_;
  bool had_;
  QByteArray old_;
};

TEST(OperationLogTest, DefaultPathFollowsTheXdgStateFolder) {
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
    ScopedEnv state("XDG_STATE_HOME", c.state);
    EXPECT_EQ(OperationLog::DefaultPath(), c.path);
  }
}

TEST(OperationLogTest, AppendsOneJsonObjectPerLineMakingTheFolder) {
  TempDir dir;
  OperationLog log(dir.File("state/tarvelin/log.jsonl"));
  LogEntry entry;
  entry.Time = "2026-12-22T09:50:01Z";
  entry.Device = "Pump";
  entry.Address = 17;
  entry.Model = "ATmega328P";
  entry.Operation = "write-flash";
  entry.File = "/fw/pump \"v2\".hex";
  entry.Sha256 = Sha256Of("abc");
  entry.Result = OutcomeName(Outcome::Complete);
  entry.Seconds = 3.25;
  ASSERT_TRUE(log.Append(entry)) << log.LastError();
  entry.Time.clear();
  entry.Result = OutcomeName(Outcome::TimedOut);
  ASSERT_TRUE(log.Append(entry));

  const std::string text = ReadFile(dir.File("state/tarvelin/log.jsonl"));
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "{\"address\":17,\"device\":\"Pump\",\"file\":\"/fw/pump \\\"v2\\\".hex\","
            "\"model\":\"ATmega328P\",\"operation\":\"write-flash\",\"outcome\":\"complete\","
            "\"seconds\":3.25,\"sha256\":"
            "\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\","
            "\"time\":\"2026-12-22T09:50:01Z\"}");
  const std::string second = text.substr(text.find('\n') + 1);
  ASSERT_EQ(second.back(), '\n');
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(second)).object();
  EXPECT_EQ(object["outcome"].toString(), "time-overflow");
  EXPECT_TRUE(object["time"].toString().endsWith('Z')) << second;
}

TEST(OperationLogTest, AnUnwritableLogSaysWhy) {
  TempDir dir;
  dir.Write("file", "x");
  OperationLog log(dir.File("file/log.jsonl"));
  EXPECT_FALSE(log.Append(LogEntry{}));
  EXPECT_NE(log.LastError().find(dir.File("file")), std::string::npos) << log.LastError();
  EXPECT_TRUE(OperationLog("").Append(LogEntry{}));
}

TEST(OperationLogTest, LinesHashAsASavedFileHoldsThem) {
  TempDir dir;
  const std::string path = dir.Write("saved.hex", ":00000001FF\r\n");
  EXPECT_EQ(Sha256OfLines({":00000001FF"}), Sha256OfFile(path));
  EXPECT_EQ(Sha256OfFile(dir.File("missing")), "");
}

}  // namespace
