#include "ser2netserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// ser2net lives in /usr/sbin, which a plain user's PATH may lack.
std::string FindSer2net() {
  for (const char* candidate :
       {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

// A TCP port that was free a moment ago.
int FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (probe >= 0) ::close(probe);
  return port;
}

// Whether someone listens on the port, asked without a connection: ser2net serves one
// client at a time, and a probing connection could still hold it when the test connects.
bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool taken = fd >= 0 &&
                     ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 &&
                     errno == EADDRINUSE;
  if (fd >= 0) ::close(fd);
  return taken;
}

}  // namespace

Ser2netServer::Ser2netServer(const std::string& serialDevice) {
  if (!folder_.isValid()) {
    why_ = "no temporary folder";
    return;
  }
  Start(serialDevice);
}

Ser2netServer::~Ser2netServer() { Kill(); }

std::string Ser2netServer::Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

bool Ser2netServer::Start(const std::string& serialDevice) {
  const std::string program = FindSer2net();
  if (program.empty()) {
    why_ = "ser2net is not installed (tools/install-deps installs it)";
    return false;
  }
  port_ = FreePort();
  const std::string folder = folder_.path().toStdString();
  const std::string config = folder + "/ser2net.yaml";
  // Set up as docs/adapters.md says: tcp(nodelay) and chardelay off, so that replies are
  // not held back. "local": no modem control lines, which a pseudo-terminal does not
  // have; the pid file in our folder, so that several of us can run at once.
  std::ofstream(config) << "connection: &bus\n"
                        << "  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1," << port_ << "\n"
                        << "  connector: serialdev," << serialDevice << ",115200n81,local\n"
                        << "  options:\n"
                        << "    chardelay: false\n";
  const std::string pidFile = folder + "/ser2net.pid";
  const std::string log = folder + "/ser2net.log";
  std::vector<std::string> arguments = {program, "-n", "-d", "-c", config, "-P", pidFile};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    why_ = "ser2net could not be started";
    return false;
  }
  pid_ = pid;
  return WaitUntilListening();
}

bool Ser2netServer::WaitUntilListening() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why_ = "ser2net ended at its start: " + Log();
      return false;
    }
    if (Listening(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Kill();
  why_ = "ser2net did not listen within 10 s: " + Log();
  return false;
}

void Ser2netServer::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string Ser2netServer::Log() const {
  std::ifstream in(folder_.path().toStdString() + "/ser2net.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
