/*
 * Checks the JSON document that --json puts on standard output, for runs that succeed, that lose a
 * device and that fail before reaching one. Each test starts the program, passes its output
 * through Document and looks at the run's fields and the entries under "devices". The environment
 * is changed through ScopedEnv, which the started programs inherit, to repeat the runs under a
 * locale with a decimal comma. The last test makes standard output itself fail and expects an
 * error in place of a silent success.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "clibustest.h"
#include "operations/porterrorreason.h"

namespace {

// The document on standard output; fails the test when it is not valid JSON.
QJsonObject Document(const CliResult& result) {
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(result.Out), &error);
  // Nonfatal checks, since a function that returns a value cannot use ASSERT. After a parse error
  // the object returned is empty, so the caller's own checks fail too. Text after the document is
  // also a parse error, which keeps other output off standard output.
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                   << result.Out;
  EXPECT_TRUE(document.isObject()) << result.Out;
  return document.object();
}

// Sets an environment variable for the programs this test starts, until the scope ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // An empty optional means the variable was not set at all; it is then removed, as setting it
    // to an empty string would not be the same state.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at the end of its own scope.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

// A German locale (decimal comma) built into folder, for glibc to find through LOCPATH;
// false when this machine has no locale sources to build it from.
bool BuildGermanLocale(const std::string& folder) {
  if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) return false;
  const std::string command =
      "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
  // A status other than 0, also when the shell finds no localedef, counts as no locale.
  return std::system(command.c_str()) == 0;
}

class CliJson : public CliBusTest {};

TEST_F(CliJson, TheDocumentNamesTheDeviceAndItsSteps) {
  const CliResult result = Run({"read-eeprom", "out-{address}.eep", "--address", "9,33", "--json"});
  // Address 9 succeeds and 33 does not answer; one lost device is enough to give the whole run
  // exit code 6.
  EXPECT_EQ(result.ExitCode, 6);
  const QJsonObject run = Document(result);
  EXPECT_EQ(run["version"].toInt(), 1);
  EXPECT_EQ(run["command"].toString(), "read-eeprom");
  // The run keeps the pattern as it was typed; the name filled in for a device stands in its
  // "saved_to".
  EXPECT_EQ(run["file"].toString(), "out-{address}.eep");
  EXPECT_EQ(run["port"].toString(), "sim:bus.cfg");
  EXPECT_EQ(run["baudrate"].toInt(), 115200);
  EXPECT_EQ(run["exit_code"].toInt(), 6);
  EXPECT_EQ(run["result"].toString(), "device not found or lost");
  // The failure belongs to a device, so the run itself has no error. isNull is false for an absent
  // key, so both keys must be present with a null value.
  EXPECT_TRUE(run["error"].isNull());
  EXPECT_TRUE(run["reason"].isNull());
  const QJsonArray devices = run["devices"].toArray();
  ASSERT_EQ(devices.size(), 2);
  const QJsonObject fan = devices[0].toObject();
  EXPECT_EQ(fan["address"].toInt(), 9);
  EXPECT_EQ(fan["signature"].toString(), "1E9307");
  EXPECT_EQ(fan["model"].toString(), "ATmega8");
  EXPECT_EQ(fan["eeprom_size"].toInt(), 512);
  EXPECT_EQ(fan["steps"].toArray(), QJsonArray{"read-eeprom"});
  EXPECT_EQ(fan["saved_to"].toString(), "out-9.eep");
  EXPECT_EQ(fan["status"].toString(), "Complete successfully");
  EXPECT_EQ(fan["errors"].toArray(), QJsonArray{});
  EXPECT_TRUE(fan["seconds"].isDouble());
  EXPECT_GT(fan["seconds"].toDouble(), 0.0);
  const QJsonObject missing = devices[1].toObject();
  EXPECT_EQ(missing["address"].toInt(), 33);
  EXPECT_TRUE(missing["signature"].isNull());
  // Unlike the signature, which is present as null, the model is left out for a device that never
  // answered.
  EXPECT_FALSE(missing.contains("model"));
  EXPECT_EQ(missing["steps"].toArray(), QJsonArray{});
  EXPECT_EQ(missing["errors"].toArray(), QJsonArray{"Device not found"});
  EXPECT_EQ(missing["result"].toString(), "device not found or lost");
}

// Names are 8-bit text: UTF-8 stays UTF-8 in the document, a byte of another encoding
// is read as Latin-1, so the document is always valid UTF-8.
TEST_F(CliJson, Utf8NamesStayAndOtherBytesReadAsLatin1) {
  // C3 A9 is an e with acute accent in UTF-8, and E9 alone is the same letter in Latin-1, so both
  // names must end in the same character. The "=" also ends the hex escape, which would otherwise
  // take in further hex digits.
  WriteFile(dir / "items.cfg", "Pump\xC3\xA9=5\r\nFan\xE9=9\r\n");
  const CliResult result = Run({"identify", "--all", "--json"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const QJsonArray devices = Document(result)["devices"].toArray();
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[0].toObject()["name"].toString(), QString::fromUtf8("Pump\xC3\xA9"));
  EXPECT_EQ(devices[1].toObject()["name"].toString(), QString::fromUtf8("Fan\xC3\xA9"));
}

// Every way a run can end gives one valid document, also in a locale that writes
// numbers with a decimal comma.
TEST_F(CliJson, EveryPathGivesValidJsonInEveryLocale) {
  File("fw.eep", IntelHexText(Pattern(32, 1), false));
  struct PathCase {
    std::vector<std::string> Arguments;
    int ExitCode;
  };
  // The codes cover success (0), usage (2), source file (4), device not found (6), unknown item
  // name (13) and port (14).
  const std::vector<PathCase> cases{
      {{"write-eeprom", "fw.eep", "-ya9", "--json"}, 0},
      {{"identify", "-a5,9,40", "--json"}, 6},
      {{"--json", "--frob", "identify"}, 2},
      {{"identify", "--json"}, 2},
      {{"write-eeprom", "missing.eep", "-ya9", "--json"}, 4},
      {{"identify", "-a9", "--json", "--port", "/dev/tarvelin-no-such-port"}, 14},
      {{"identify", "-d", "Nobody", "--json"}, 13},
      {{"scan", "--from", "8", "--to", "9", "--json"}, 0},
  };
  TempDir locales;
  const bool german = BuildGermanLocale(locales.Path());
  if (!german) std::cout << "no de_DE locale sources here: runs in the C locale only\n";
  // Declared after locales, so LOCPATH is restored before the folder object is destroyed.
  const ScopedEnv path("LOCPATH", locales.Path());
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    if (std::string(locale) != "C" && !german) continue;
    // LC_ALL takes precedence over LANG and the other LC_ variables, so the machine's own settings
    // do not matter. It is restored at the end of each pass.
    const ScopedEnv all("LC_ALL", locale);
    for (const PathCase& c : cases) {
      std::string line = std::string(locale) + ":";
      for (const std::string& arg : c.Arguments) line += " " + arg;
      SCOPED_TRACE(line);
      const CliResult result = Run(c.Arguments);
      EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
      const QJsonObject run = Document(result);
      EXPECT_EQ(run["version"].toInt(), 1);
      EXPECT_EQ(run["exit_code"].toInt(), c.ExitCode);
      // The seconds are the fraction a decimal comma would spoil: 0,25 is not a JSON number. Runs
      // that end before the devices have no entries to check.
      for (const QJsonValue& device : run["devices"].toArray())
        EXPECT_TRUE(device.toObject()["seconds"].isDouble());
    }
  }
}

TEST_F(CliJson, AUsageErrorIsADocumentToo) {
  const CliResult result = Run({"--json", "--frob", "identify"});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_TRUE(Has(result.Err, "unknown option --frob")) << result.Err;
  const QJsonObject run = Document(result);
  EXPECT_EQ(run["error"].toString(), "unknown option --frob");
  EXPECT_EQ(run["result"].toString(), "usage error");
  // The command is null although identify was typed, because it comes after the unknown option.
  EXPECT_TRUE(run["command"].isNull());
  EXPECT_EQ(run["devices"].toArray(), QJsonArray{});
}

TEST_F(CliJson, APortErrorCarriesItsReason) {
  const CliResult result =
      Run({"identify", "-a", "5", "--port", "/dev/tarvelin-no-such-port", "--json"});
  EXPECT_EQ(result.ExitCode, 14);
  const QJsonObject run = Document(result);
  EXPECT_EQ(run["error"].toString(), "Port /dev/tarvelin-no-such-port error.");
  // The list of ports differs between machines, so the expected text is built from the ports
  // present where the test runs.
  EXPECT_EQ(run["reason"].toString().toStdString(),
            "No such file or directory.\nNo such device: check the port name and that the "
            "adapter is plugged in.\n" +
                PresentPorts(ListSerialPorts()));
}

// Runs the program with standard output on /dev/full; returns its exit code and
// standard error.
std::pair<int, std::string> RunOnFullDisk(const std::string& workDir,
                                          const std::vector<std::string>& arguments) {
  const std::string errPath = workDir + "/.full-stderr";
  const int code = RunCliRedirected(workDir, arguments, [&] {
    // Each write to /dev/full fails with "no space left". Standard error goes to a real file so
    // that the message can be read afterwards; the result is false as soon as one step fails.
    const int out = open("/dev/full", O_WRONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return out >= 0 && err >= 0 && dup2(out, STDOUT_FILENO) >= 0 && dup2(err, STDERR_FILENO) >= 0;
  });
  return {code, ReadFile(errPath)};
}

TEST_F(CliJson, ResultsThatCannotBeWrittenAreAnError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"identify", "-a9", "--json"}, {"identify", "-a9"}, {"--json", "--frob"}, {"--help"}}) {
    SCOPED_TRACE(arguments.front() + " " + arguments.back());
    const auto [code, err] = RunOnFullDisk(dir.Path(), arguments);
    // A usage error keeps its own code 2; the other runs would have ended with 0 and now end with
    // 1.
    EXPECT_EQ(code, arguments.back() == "--frob" ? 2 : 1) << err;
    EXPECT_TRUE(Has(err, "tarvelin-cli: cannot write to standard output: No space left on device"))
        << err;
  }
}

}  // namespace
