// The Windows runner of the command line's tests: the program started by QProcess, its
// standard input empty or a given text, its output captured. Signals, terminals, other
// users and redirections are POSIX matters; their tests run on Linux only.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "clitestsupport.h"

namespace {

// Generous: Wine starts a program slowly, but a hang must end.
constexpr int RunLimitMs = 180'000;

CliResult Run(const char* program, const std::string& workDir,
              const std::vector<std::string>& arguments, const std::string* input) {
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  QProcess process;
  process.setProgram(QString::fromUtf8(program));
  process.setArguments(list);
  process.setWorkingDirectory(QString::fromStdString(workDir));
  // The operation log goes to the test's folder, not to the user's.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LOCALAPPDATA", QString::fromStdString(TestStateHome()));
  process.setProcessEnvironment(environment);
  if (input == nullptr) process.setStandardInputFile(QProcess::nullDevice());
  process.start();
  CliResult result;
  if (!process.waitForStarted(RunLimitMs)) {
    result.NotRun = process.errorString().toStdString();
    return result;
  }
  if (input != nullptr) {
    process.write(input->data(), static_cast<qint64>(input->size()));
    process.closeWriteChannel();
  }
  if (!process.waitForFinished(RunLimitMs)) {
    process.kill();
    process.waitForFinished();
  } else if (process.exitStatus() == QProcess::NormalExit) {
    result.ExitCode = process.exitCode();
  }
  result.Out = process.readAllStandardOutput().toStdString();
  result.Err = process.readAllStandardError().toStdString();
  return result;
}

}  // namespace

const std::string& TestStateHome() {
  static const TempDir folder;
  return folder.Path();
}

CliResult RunCli(const std::string& workDir, const std::vector<std::string>& arguments) {
  return Run(TARVELIN_CLI, workDir, arguments, nullptr);
}

CliResult RunCliTimed(const std::string& workDir, const CliTestTimings& timings,
                      const std::vector<std::string>& arguments) {
  std::vector<std::string> timed{std::to_string(timings.WatchDogMs),
                                 std::to_string(timings.ProgressLineMs)};
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  return Run(TARVELIN_CLI_TIMED, workDir, timed, nullptr);
}

CliResult RunCliWithInput(const std::string& workDir, const std::vector<std::string>& arguments,
                          const std::string& input) {
  return Run(TARVELIN_CLI, workDir, arguments, &input);
}

// Signals are POSIX matters: the cases that send one are Linux cases (LINUX_ONLY_TESTS in
// CMakeLists.txt); one that comes here all the same is told it did not run.
CliResult RunCliInterrupted(const std::string& workDir, const std::vector<std::string>& arguments,
                            const std::string& interruptWhen, int signalNumber) {
  static_cast<void>(workDir);
  static_cast<void>(arguments);
  static_cast<void>(interruptWhen);
  static_cast<void>(signalNumber);
  CliResult result;
  result.NotRun = "Windows has no signals to send";
  return result;
}
