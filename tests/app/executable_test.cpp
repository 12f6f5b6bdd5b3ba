// The window's executable, started as a user starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

struct Ended {
  int ExitCode = -1;
  std::string Err;  // standard error, or standard output when asked for
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[1024];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// Runs the program with the arguments and the environment less the given variables;
// standard error (or standard output) is captured.
Ended RunWithout(const std::vector<std::string>& unset, std::vector<std::string> arguments = {},
                 int captured = STDERR_FILENO) {
  std::vector<std::string> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    bool drop = false;
    for (const std::string& name : unset) drop = drop || variable.rfind(name + "=", 0) == 0;
    if (!drop) kept.push_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : kept) envp.push_back(variable.data());
  envp.push_back(nullptr);
  static std::string program = TARVELIN_APP;
  std::vector<char*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], captured);
    close(fds[0]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(fds[1]);
  Ended ended;
  ended.Err = ReadAll(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) ended.ExitCode = WEXITSTATUS(status);
  return ended;
}

// Qt alone would abort with a message about platform plugins and reinstalling.
TEST(TarvelinExecutableTest, WithoutADisplayItSaysHowToRunIt) {
  const Ended ended = RunWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  EXPECT_EQ(ended.ExitCode, 1) << ended.Err;
  EXPECT_NE(ended.Err.find("tarvelin: no display"), std::string::npos) << ended.Err;
  EXPECT_NE(ended.Err.find("xvfb-run -a tarvelin"), std::string::npos) << ended.Err;
}

// Help and version need no display and open no window.
TEST(TarvelinExecutableTest, HelpAndVersionAnswerOnTheTerminal) {
  const std::vector<std::string> noDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  const Ended version = RunWithout(noDisplay, {"--version"}, STDOUT_FILENO);
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Err, "tarvelin 2.2\n");
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const Ended answer = RunWithout(noDisplay, {help}, STDOUT_FILENO);
    EXPECT_EQ(answer.ExitCode, 0);
    EXPECT_EQ(answer.Err.rfind("Usage: tarvelin [OPTION]\n", 0), 0u) << answer.Err;
    EXPECT_NE(answer.Err.find("/etc/tarvelin"), std::string::npos) << answer.Err;
  }
  // Qt's own options are no clusters of ours: -reverse holds a v, but is not --version.
  const Ended qtOption = RunWithout(noDisplay, {"-reverse"});
  EXPECT_EQ(qtOption.ExitCode, 1);
  EXPECT_NE(qtOption.Err.find("tarvelin: no display"), std::string::npos) << qtOption.Err;
}

}  // namespace
