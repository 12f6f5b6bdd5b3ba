/*
 * Plays the server end of a telnet connection for a test, on a thread of its own. The constructor
 * binds a loopback port and starts Loop, which accepts one client and feeds each byte it reads to
 * Parse. Parse records the byte, separates data from commands and sends the replies. The test's
 * calls and the thread share the buffers and the connection under one mutex, and a pipe wakes the
 * thread out of poll so that Disconnect can join it.
 */
#include "fakerfc2217server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {
constexpr std::uint8_t Iac = 0xFF;
constexpr std::uint8_t Sb = 0xFA;
constexpr std::uint8_t Se = 0xF0;
constexpr std::uint8_t Will = 0xFB;
constexpr std::uint8_t Do = 0xFD;
constexpr std::uint8_t Dont = 0xFE;
constexpr std::uint8_t ComPortOption = 0x2C;
}  // namespace

FakeRfc2217Server::FakeRfc2217Server(ComPort comPort, Answer answer)
    : comPort_(comPort), answer_(std::move(answer)) {
  // The port stays zero in the address, so the kernel picks a free one and getsockname reads it
  // back for Name.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) < 0 ||
      ::listen(listener_, 1) < 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) < 0 ||
      ::pipe(wake_) < 0) {
    throw std::runtime_error("no listening socket");
  }
  port_ = ntohs(address.sin_port);
  // Started last, because Loop reads the listener and the pipe without the lock.
  thread_ = std::thread([this] { Loop(); });
}

FakeRfc2217Server::~FakeRfc2217Server() {
  Disconnect();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string FakeRfc2217Server::Name() const {
  return "rfc2217://127.0.0.1:" + std::to_string(port_);
}

void FakeRfc2217Server::Send(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (connection_ >= 0) {
    [[maybe_unused]] const ssize_t sent =
        ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
}

void FakeRfc2217Server::EndSending() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (connection_ >= 0) ::shutdown(connection_, SHUT_WR);
}

void FakeRfc2217Server::Disconnect() {
  if (thread_.joinable()) {
    const char stop = 1;
    // The byte is never read back, so the pipe stays readable and stops whichever poll the thread
    // reaches next.
    [[maybe_unused]] const ssize_t put = ::write(wake_[1], &stop, 1);
    // Joined before the lock is taken, since Parse needs the mutex to finish, and before the
    // descriptors close, since Loop still uses them. A second call finds nothing to join and both
    // descriptors at -1.
    thread_.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (connection_ >= 0) ::close(connection_);
  if (listener_ >= 0) ::close(listener_);
  connection_ = listener_ = -1;
}

std::vector<std::uint8_t> FakeRfc2217Server::Received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::vector<std::uint8_t> FakeRfc2217Server::Data() {
  std::lock_guard<std::mutex> lock(mutex_);
  return data_;
}

void FakeRfc2217Server::ClearReceived() {
  std::lock_guard<std::mutex> lock(mutex_);
  received_.clear();
  data_.clear();
}

bool FakeRfc2217Server::WaitForReceived(std::size_t count, std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counts command bytes as well as data, from the last ClearReceived on, and returns at once if
  // enough are already there.
  return changed_.wait_for(lock, patience, [&] { return received_.size() >= count; });
}

void FakeRfc2217Server::Loop() {
  pollfd accepting[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  if (::poll(accepting, 2, -1) <= 0 || (accepting[1].revents & POLLIN) != 0) return;
  const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return;
  const int on = 1;
  ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connection_ = connection;
  }
  for (;;) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return;
    std::uint8_t buffer[4096];
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    // Zero means the client closed its side. The thread ends here, but the descriptor stays open
    // until Disconnect.
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) Parse(buffer[i]);
  }
}

// Runs on the server's thread; answers go out under the same lock as Send.
void FakeRfc2217Server::Parse(std::uint8_t byte) {
  std::unique_lock<std::mutex> lock(mutex_);
  received_.push_back(byte);
  // The lock is held until Parse returns, so a waiter woken by a byte also finds its data recorded
  // and its reply already handed to send.
  changed_.notify_all();
  if (!inCommand_) {
    if (byte == Iac) {
      inCommand_ = true;
      command_ = {Iac};
    } else {
      data_.push_back(byte);
    }
    return;
  }
  command_.push_back(byte);
  if (command_.size() == 2 && byte == Iac) {
    data_.push_back(Iac);
    inCommand_ = false;
    return;
  }
  const bool subnegotiation = command_[1] == Sb;
  // Outside a subnegotiation a command is taken as three bytes: IAC, verb, option.
  if (!subnegotiation && command_.size() < 3) return;
  if (subnegotiation) {
    const std::size_t n = command_.size();
    // IAC SE ends it; IAC IAC inside is one 0xFF.
    if (!(n >= 5 && command_[n - 2] == Iac && command_[n - 1] == Se)) return;
    std::size_t iacs = 0;
    for (std::size_t i = 3; i + 2 < n; ++i) iacs += command_[i] == Iac ? 1 : 0;
    // An odd count means the last IAC is the second half of a doubled pair, so this Se is payload.
    // FF FA 2C 01 FF FF F0 counts one and goes on; a further FF F0 then counts two, or ends it.
    if (iacs % 2 != 0) return;
  }
  inCommand_ = false;
  std::vector<std::uint8_t> reply;
  if (!subnegotiation && command_[1] == Will && command_[2] == ComPortOption) {
    if (comPort_ == ComPort::Accept) reply = {Iac, Do, ComPortOption};
    if (comPort_ == ComPort::Refuse) reply = {Iac, Dont, ComPortOption};
  }
  // Six bytes is the shortest form with a request code: IAC, SB, option, code, IAC, SE.
  if (subnegotiation && command_[2] == ComPortOption && comPort_ == ComPort::Accept &&
      command_.size() >= 6) {
    std::vector<std::uint8_t> value;
    for (std::size_t i = 4; i + 2 < command_.size(); ++i) {
      value.push_back(command_[i]);
      // Skips the twin of a doubled IAC, so the value holds it once.
      if (command_[i] == Iac) ++i;
    }
    const std::uint8_t request = command_[3];
    // Runs on the server's thread with the mutex held, so an answer that calls Send or Received
    // would deadlock.
    if (answer_) value = answer_(request, value);
    reply = {Iac, Sb, ComPortOption, static_cast<std::uint8_t>(request + 100)};
    for (std::uint8_t v : value) {
      reply.push_back(v);
      if (v == Iac) reply.push_back(Iac);
    }
    reply.insert(reply.end(), {Iac, Se});
  }
  if (!reply.empty() && connection_ >= 0) {
    [[maybe_unused]] const ssize_t sent =
        ::send(connection_, reply.data(), reply.size(), MSG_NOSIGNAL);
  }
}
