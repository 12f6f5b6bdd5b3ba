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
  std::string Err;
};

// Runs the program with the environment less the given variables; standard error is
// captured.
Ended RunWithout(const std::vector<std::string>& unset) {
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
  char* const argv[] = {program.data(), nullptr};

  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  close(fds[1]);
  Ended ended;
  char buffer[1024];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
    ended.Err.append(buffer, static_cast<std::size_t>(got));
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

}  // namespace
