/*
 * Drives a TCP connection through a descriptor that is non-blocking from its creation, so that the
 * waiting is done in PollUntil and not in connect, send or recv. Connect tries the addresses of
 * the lookup in turn and sets handle_ only for one that succeeded; sends, receives and waits need
 * that to have happened. A Send of 0 leads to WaitWritable, a Receive with EAGAIN to WaitReadable.
 * Both waits watch the wake-up descriptor beside the socket and leave its signal for Consume.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pollwait.h"
#include "platform/tcpsocket.h"

namespace {

TcpSocket::Error SystemError(int code) { return {code, std::strerror(code)}; }

}  // namespace

bool TcpSocket::Connect(const std::string& host, const std::string& port,
                        std::chrono::milliseconds timeout, Error& error, bool& unknownHost) {
  Close();
  unknownHost = false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (lookup != 0) {
    // getaddrinfo returns codes of its own, not errno values, so the text comes from gai_strerror
    // and the code is set to EHOSTUNREACH.
    unknownHost = true;
    error = {EHOSTUNREACH, ::gai_strerror(lookup)};
    return false;
  }
  int code = ECONNREFUSED;
  int connected = -1;
  for (addrinfo* each = found; each != nullptr && connected < 0; each = each->ai_next) {
    const int fd = ::socket(each->ai_family, each->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            each->ai_protocol);
    if (fd < 0) {
      code = errno;
      continue;
    }
    if (::connect(fd, each->ai_addr, each->ai_addrlen) < 0 && errno == EINPROGRESS) {
      pollfd wait{fd, POLLOUT, 0};
      // Each address gets the whole timeout: with 3 s and two silent addresses, Connect can take 6
      // s.
      const int ready = PollUntil(&wait, 1, Clock::now() + timeout, false);
      // Writable only means that the attempt has ended; SO_ERROR tells how, with 0 for success.
      socklen_t length = sizeof code;
      if (ready == 0) {
        code = ETIMEDOUT;
      } else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) < 0) {
        code = errno;
      }
    } else {
      code = errno;
    }
    if (code == 0 || code == EISCONN) {
      connected = fd;
    } else {
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (connected < 0) {
    error = SystemError(code);
    return false;
  }
  handle_ = connected;
  const int on = 1;
  ::setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

void TcpSocket::Close() {
  if (handle_ == Closed) return;
  ::close(static_cast<int>(handle_));
  handle_ = Closed;
}

std::ptrdiff_t TcpSocket::Send(const std::uint8_t* data, std::size_t count, Error& error) {
  for (;;) {
    const ssize_t sent =
        ::send(static_cast<int>(handle_), data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    // May be less than count; the rest is still to be sent.
    if (sent >= 0) return sent;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    error = SystemError(errno);
    return -1;
  }
}

std::ptrdiff_t TcpSocket::Receive(std::uint8_t* buffer, std::size_t max, Error& error) {
  const ssize_t got = ::recv(static_cast<int>(handle_), buffer, max, MSG_DONTWAIT);
  if (got >= 0) return got;
  // An interrupted receive looks like one without data, so the caller just waits again.
  error = SystemError(errno == EINTR ? EAGAIN : errno);
  return -1;
}

TcpSocket::Wait TcpSocket::WaitReadable(const WakeEvent& wake, Clock::time_point deadline,
                                        bool endless, Error& error) {
  pollfd fds[2] = {{static_cast<int>(handle_), POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
  const int ready = PollUntil(fds, 2, deadline, endless);
  if (ready < 0) {
    error = SystemError(errno);
    return Wait::Failed;
  }
  // Looked at before the socket, so the wake-up wins when both are ready. A hang-up or an error on
  // the socket counts as Ready, and the next Receive reports it.
  if ((fds[1].revents & POLLIN) != 0) return Wait::Woken;
  return ready == 0 ? Wait::TimedOut : Wait::Ready;
}

TcpSocket::Wait TcpSocket::WaitWritable(const WakeEvent& wake, Error& error) {
  pollfd fds[2] = {{static_cast<int>(handle_), POLLOUT, 0}, {wake.Fd(), POLLIN, 0}};
  if (PollUntil(fds, 2, Clock::now(), true) < 0) {
    error = SystemError(errno);
    return Wait::Failed;
  }
  return (fds[1].revents & POLLIN) != 0 ? Wait::Woken : Wait::Ready;
}

void TcpSocket::AcknowledgeAtOnce() {
  const int quick = 1;
  ::setsockopt(static_cast<int>(handle_), IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
}
