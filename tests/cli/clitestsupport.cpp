#include "clitestsupport.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

// A folder removed when the test process ends (the children exec or _exit, so only the
// parent removes it).
class StateFolder {
 public:
  StateFolder() {
    char name[] = "/tmp/tarvelin-state-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
    // Runs as another user log here too.
    chmod(path_.c_str(), 01777);
  }
  ~StateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& TestStateHome() {
  static const StateFolder folder;
  return folder.Path();
}

namespace {

// Generous: the sanitizer build on a loaded machine is slow, but a hang must end.
constexpr auto RunLimit = std::chrono::seconds(180);

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : arguments) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

[[noreturn]] void ExecIn(const std::string& workDir, const std::string& program,
                         const std::vector<std::string>& arguments) {
  if (chdir(workDir.c_str()) != 0) _exit(126);
  setenv("XDG_STATE_HOME", TestStateHome().c_str(), 1);
  std::vector<char*> argv = Argv(program, arguments);
  execv(argv[0], argv.data());
  _exit(127);
}

// Starts the program in a child; redirect runs in the child first and sets up its
// standard streams (false: it could not, and the child ends with 125).
pid_t StartChild(const std::string& workDir, const std::string& program,
                 const std::vector<std::string>& arguments, const std::function<bool()>& redirect) {
  TestStateHome();  // made here, in the parent, which removes it at the end
  const pid_t child = fork();
  if (child == 0) {
    if (!redirect()) _exit(125);
    ExecIn(workDir, program, arguments);
  }
  return child;
}

int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

// Waits for the child, killing it after the limit; returns its exit code or -1.
// Sends the signal (SIGINT) once the file at watchPath contains interruptWhen (when given).
int WaitFor(pid_t child, const std::string& watchPath = "", const std::string& interruptWhen = "",
            int signalNumber = SIGINT) {
  const auto deadline = std::chrono::steady_clock::now() + RunLimit;
  int status = 0;
  bool interrupted = interruptWhen.empty();
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (!interrupted && ReadFile(watchPath).find(interruptWhen) != std::string::npos) {
      kill(child, signalNumber);
      interrupted = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ExitStatus(status);
}

}  // namespace

namespace {

// Feeds input into the write end of a pipe from its own thread, so that a child that
// reads slowly, or not at all, cannot stall the test; closes it at the end.
std::thread Feed(int fd, std::string input) {
  // A child that ends without reading all must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  return std::thread([fd, input = std::move(input)] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t written = write(fd, input.data() + done, input.size() - done);
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
    close(fd);
  });
}

// Standard input is /dev/null, or a pipe that carries input when it is given.
CliResult Spawn(unsigned uid, unsigned gid, const std::string& workDir, const std::string& program,
                const std::vector<std::string>& arguments, const std::string& interruptWhen,
                const std::string* input = nullptr, int signalNumber = SIGINT) {
  const bool switchUser = uid != getuid();
  // The captures live apart from the working folder, which a test may have made read-only.
  const TempDir captures;
  const std::string outPath = captures / "stdout";
  const std::string errPath = captures / "stderr";
  int pipeFds[2] = {-1, -1};
  if (input != nullptr && pipe(pipeFds) != 0) return {};
  const pid_t child = StartChild(workDir, program, arguments, [&] {
    const int in = input != nullptr ? pipeFds[0] : open("/dev/null", O_RDONLY);
    if (input != nullptr) close(pipeFds[1]);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) return false;
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (switchUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
      _exit(124);
    return true;
  });
  std::thread feeder;
  if (input != nullptr) {
    close(pipeFds[0]);
    feeder = Feed(pipeFds[1], *input);
  }
  CliResult result;
  result.ExitCode = WaitFor(child, errPath, interruptWhen, signalNumber);
  if (feeder.joinable()) feeder.join();
  result.Out = ReadFile(outPath);
  result.Err = ReadFile(errPath);
  return result;
}

}  // namespace

CliResult RunCli(const std::string& workDir, const std::vector<std::string>& arguments) {
  return Spawn(getuid(), getgid(), workDir, TARVELIN_CLI, arguments, "");
}

CliResult RunCliTimed(const std::string& workDir, const CliTestTimings& timings,
                      const std::vector<std::string>& arguments) {
  std::vector<std::string> timed{std::to_string(timings.WatchDogMs),
                                 std::to_string(timings.ProgressLineMs)};
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  return Spawn(getuid(), getgid(), workDir, TARVELIN_CLI_TIMED, timed, "");
}

CliResult RunCliWithInput(const std::string& workDir, const std::vector<std::string>& arguments,
                          const std::string& input) {
  return Spawn(getuid(), getgid(), workDir, TARVELIN_CLI, arguments, "", &input);
}

CliResult RunCliInterrupted(const std::string& workDir, const std::vector<std::string>& arguments,
                            const std::string& interruptWhen, int signalNumber) {
  return Spawn(getuid(), getgid(), workDir, TARVELIN_CLI, arguments, interruptWhen, nullptr,
               signalNumber);
}

CliResult RunCliInterruptedInSave(const std::string& workDir,
                                  const std::vector<std::string>& arguments) {
  static constexpr char WakeName[] = ".wake-the-interrupter";
  const TempDir captures;
  const std::string outPath = captures / "stdout";
  const std::string errPath = captures / "stderr";
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, workDir.c_str(), IN_CREATE) < 0) return {};
  const pid_t child = StartChild(workDir, TARVELIN_CLI, arguments, [&] {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) return false;
    return dup2(in, STDIN_FILENO) >= 0 && dup2(out, STDOUT_FILENO) >= 0 &&
           dup2(err, STDERR_FILENO) >= 0;
  });
  std::thread interrupter([&] {
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t got = read(watch, events, sizeof events);
      if (got <= 0) return;  // closed: the program has ended
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        const std::string name = event->len > 0 ? event->name : "";
        if (name == WakeName) return;
        if (name.starts_with(".tarvelin-")) {
          kill(child, SIGINT);
          return;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  });
  CliResult result;
  result.ExitCode = WaitFor(child);
  // Wakes the interrupter if no save ever began.
  const std::string wake = workDir + "/" + WakeName;
  close(open(wake.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  interrupter.join();
  unlink(wake.c_str());
  close(watch);
  result.Out = ReadFile(outPath);
  result.Err = ReadFile(errPath);
  return result;
}

int RunCliRedirected(const std::string& workDir, const std::vector<std::string>& arguments,
                     const std::function<bool()>& redirect) {
  const pid_t child = StartChild(workDir, TARVELIN_CLI, arguments, [&] {
    const int in = open("/dev/null", O_RDONLY);
    return in >= 0 && dup2(in, STDIN_FILENO) >= 0 && redirect();
  });
  return WaitFor(child);
}

CliResult RunCliAs(unsigned uid, unsigned gid, const std::string& workDir,
                   const std::vector<std::string>& arguments) {
  // The build tree may lie where the other user cannot go (a clone under /root): it runs
  // a copy of the program and its model files from a folder everyone may enter.
  const TempDir stage;
  const std::string program = stage / "tarvelin-cli";
  const std::filesystem::path built(TARVELIN_CLI);
  std::filesystem::copy_file(built, program);
  std::filesystem::copy(built.parent_path() / "AVR_signatures", stage / "AVR_signatures",
                        std::filesystem::copy_options::recursive);
  const auto everyoneMayRead = std::filesystem::perms(0755);
  std::filesystem::permissions(stage.Path(), everyoneMayRead);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(stage.Path()))
    std::filesystem::permissions(entry.path(), everyoneMayRead);
  CliResult result = Spawn(uid, gid, workDir, program, arguments, "");
  // Even the temporary folder may be out of reach (TMPDIR under /root): the test cannot
  // run there, and says why instead of failing.
  const std::string user = "user " + std::to_string(uid);
  if (result.ExitCode == 126) result.NotRun = user + " cannot enter " + workDir;
  if (result.ExitCode == 127) result.NotRun = user + " cannot run " + program;
  return result;
}

CliResult RunCliOnTerminal(const std::string& workDir, const std::vector<std::string>& arguments,
                           const std::string& input) {
  int master = -1;
  winsize size{};
  size.ws_col = 200;
  size.ws_row = 50;
  TestStateHome();
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) ExecIn(workDir, TARVELIN_CLI, arguments);
  CliResult result;
  bool typed = input.empty();
  const auto deadline = std::chrono::steady_clock::now() + RunLimit;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    const int ready = poll(&fd, 1, 50);
    if (ready > 0) {
      char buffer[4096];
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // the child closed the terminal (EIO)
      result.Out.append(buffer, static_cast<std::size_t>(got));
    }
    if (!typed && result.Out.find('?') != std::string::npos) {
      typed = write(master, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    }
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  close(master);
  result.ExitCode = WaitFor(child);
  return result;
}
