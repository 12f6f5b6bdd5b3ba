// Winsock. The reader waits on the socket's network event (reads and the close, chosen
// by WSAEventSelect, which also makes the socket non-blocking) together with the wake-up
// event; a writer whose send buffer is full looks again every few milliseconds, which
// happens only while the server does not read.
// winsock2.h before windows.h and the socket headers that build on it.
#include <winsock2.h>
//
#include <mstcpip.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/systemmessage_win.h"
#include "platform/tcpsocket.h"
#include "platform/widestring_win.h"

namespace {

// How long WaitWritable stays in select before it looks at the wake-up again, so a wake-up is
// noticed after about 5 ms.
constexpr auto WriterLook = std::chrono::milliseconds(5);

SOCKET Socket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }
HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Several Winsock codes share one errno value, and those not listed become EIO; the text in
// SocketError still comes from the original code. WSAEWOULDBLOCK must stay EAGAIN, since Receive
// reports through it that nothing is there yet.
int ErrnoForSocket(int code) {
  switch (code) {
    case WSAEWOULDBLOCK:
      return EAGAIN;
    case WSAECONNREFUSED:
      return ECONNREFUSED;
    case WSAETIMEDOUT:
      return ETIMEDOUT;
    case WSAECONNRESET:
    case WSAENETRESET:
      return ECONNRESET;
    case WSAECONNABORTED:
      return ECONNABORTED;
    case WSAEHOSTUNREACH:
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
      return EHOSTUNREACH;
    case WSAENETUNREACH:
    case WSAENETDOWN:
      return ENETUNREACH;
    default:
      return EIO;
  }
}

// The system's words, without the full stop the callers add themselves.
TcpSocket::Error SocketError(int code) {
  std::string text = SystemMessage(static_cast<unsigned long>(code));
  if (!text.empty() && text.back() == '.') text.pop_back();
  return {ErrnoForSocket(code), text};
}

// Starts Winsock once for the whole process, at the first Connect, even when several threads get
// here together. The result is kept: after a failed start each later call fails with the same
// error and does not try again. WSAStartup returns its error directly, so WSAGetLastError is not
// asked.
bool Winsock(TcpSocket::Error& error) {
  static std::once_flag once;
  static int started = -1;
  std::call_once(once, [] {
    WSADATA data{};
    started = ::WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (started != 0) error = SocketError(started);
  return started == 0;
}

// Connects the non-blocking socket within the timeout; 0 or the Winsock error.
int ConnectWithin(SOCKET socket, const ADDRINFOW& address, std::chrono::milliseconds timeout) {
  if (::connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return 0;
  const int code = ::WSAGetLastError();
  // WSAEWOULDBLOCK means that the attempt is under way; another code is final.
  if (code != WSAEWOULDBLOCK) return code;
  fd_set writable;
  // On Windows select reports a failed connect in this set and not as writable; without it a
  // refused connection would look like a timeout.
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  // Whole seconds and the rest: 2500 ms is 2,500,000 microseconds, so 2 s and 500,000
  // microseconds.
  timeval limit{static_cast<long>(micro / 1'000'000), static_cast<long>(micro % 1'000'000)};
  const int ready = ::select(0, nullptr, &writable, &failed, &limit);
  if (ready == 0) return WSAETIMEDOUT;
  if (ready < 0) return ::WSAGetLastError();
  int result = 0;
  int length = sizeof result;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &length) != 0)
    return ::WSAGetLastError();
  return result;
}

// Milliseconds until the deadline, rounded up, so that a wait never ends before it.
DWORD MillisecondsUntil(TcpSocket::Clock::time_point deadline) {
  const auto left = deadline - TcpSocket::Clock::now();
  if (left <= TcpSocket::Clock::duration::zero()) return 0;
  // 0.3 ms left gives 1 and not 0, which would make the waiting loop spin. The cap keeps a far
  // deadline from becoming INFINITE, a wait without end.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
}

}  // namespace

bool TcpSocket::Connect(const std::string& host, const std::string& port,
                        std::chrono::milliseconds timeout, Error& error, bool& unknownHost) {
  Close();
  unknownHost = false;
  if (!Winsock(error)) return false;
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  const int lookup = ::GetAddrInfoW(Widen(host).c_str(), Widen(port).c_str(), &hints, &found);
  if (lookup != 0) {
    unknownHost = true;
    error = SocketError(lookup);
    return false;
  }
  int code = WSAECONNREFUSED;
  SOCKET connected = INVALID_SOCKET;
  for (ADDRINFOW* each = found; each != nullptr && connected == INVALID_SOCKET;
       each = each->ai_next) {
    const SOCKET socket =
        ::WSASocketW(each->ai_family, each->ai_socktype, each->ai_protocol, nullptr, 0,
                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
      code = ::WSAGetLastError();
      continue;
    }
    u_long nonBlocking = 1;
    // Non-blocking must come before the connect, which could otherwise block past the timeout.
    // code is set anew for each address, so the error reported is that of the last one tried.
    code = ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0 ? ConnectWithin(socket, *each, timeout)
                                                             : ::WSAGetLastError();
    if (code == 0) {
      connected = socket;
    } else {
      ::closesocket(socket);
    }
  }
  ::FreeAddrInfoW(found);
  if (connected == INVALID_SOCKET) {
    error = SocketError(code);
    return false;
  }
  // From here on FD_READ and FD_CLOSE set the event. Data that arrived before this call sets it as
  // well, so nothing is missed between the connect and the first wait.
  const WSAEVENT event = ::WSACreateEvent();
  if (event == WSA_INVALID_EVENT || ::WSAEventSelect(connected, event, FD_READ | FD_CLOSE) != 0) {
    // Read before the clean-up calls, which can change the last error.
    error = SocketError(::WSAGetLastError());
    if (event != WSA_INVALID_EVENT) ::WSACloseEvent(event);
    ::closesocket(connected);
    return false;
  }
  // Only a finished connection reaches the members, so a failed Connect leaves the object closed.
  handle_ = static_cast<std::intptr_t>(connected);
  event_ = reinterpret_cast<std::intptr_t>(event);
  ended_ = false;
  const BOOL on = TRUE;
  ::setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // Where the system does not know it (before Windows 10 1703, Wine), acknowledgements
  // stay as the system has them.
  TCP_ACK_FREQUENCY_PARAMETERS every{1};
  DWORD returned = 0;
  ::WSAIoctl(connected, SIO_TCP_SET_ACK_FREQUENCY, &every, sizeof every, nullptr, 0, &returned,
             nullptr, nullptr);
  return true;
}

void TcpSocket::Close() {
  if (handle_ != Closed) ::closesocket(Socket(handle_));
  if (event_ != Closed) ::WSACloseEvent(Handle(event_));
  // Both are reset together, so a second Close, such as the destructor's, does nothing.
  handle_ = event_ = Closed;
  ended_ = false;
}

std::ptrdiff_t TcpSocket::Send(const std::uint8_t* data, std::size_t count, Error& error) {
  // Winsock counts in int, so a larger block goes out in part and the return value says how much.
  const int piece = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
  const int sent = ::send(Socket(handle_), reinterpret_cast<const char*>(data), piece, 0);
  if (sent >= 0) return sent;
  const int code = ::WSAGetLastError();
  if (code == WSAEWOULDBLOCK) return 0;
  error = SocketError(code);
  return -1;
}

std::ptrdiff_t TcpSocket::Receive(std::uint8_t* buffer, std::size_t max, Error& error) {
  const int piece = static_cast<int>(std::min<std::size_t>(max, INT_MAX));
  const int got = ::recv(Socket(handle_), reinterpret_cast<char*>(buffer), piece, 0);
  if (got >= 0) return got;
  // WSAEWOULDBLOCK becomes EAGAIN here, which tells the caller to wait and not to give up.
  error = SocketError(::WSAGetLastError());
  return -1;
}

TcpSocket::Wait TcpSocket::WaitReadable(const WakeEvent& wake, Clock::time_point deadline,
                                        bool endless, Error& error) {
  // The close is told once: after it, the receives say what is left and then 0.
  if (ended_) {
    return ::WaitForSingleObject(Handle(wake.Native()), 0) == WAIT_OBJECT_0 ? Wait::Woken
                                                                            : Wait::Ready;
  }
  // WaitForMultipleObjects reports the lowest index that is signalled, so the wake-up must stay
  // first to win over data.
  const HANDLE events[2] = {Handle(wake.Native()), Handle(event_)};
  for (;;) {
    const DWORD result = ::WaitForMultipleObjects(2, events, FALSE,
                                                  endless ? INFINITE : MillisecondsUntil(deadline));
    if (result == WAIT_OBJECT_0) return Wait::Woken;
    if (result == WAIT_OBJECT_0 + 1) {
      WSANETWORKEVENTS happened{};
      // Reads and clears the recorded events and resets the event in one step. Winsock records
      // FD_READ again only after a receive, so the caller must receive after a Ready before it
      // waits again.
      if (::WSAEnumNetworkEvents(Socket(handle_), Handle(event_), &happened) != 0) {
        error = SocketError(::WSAGetLastError());
        return Wait::Failed;
      }
      // Without this note a later wait would sleep on an event that nothing sets again.
      if ((happened.lNetworkEvents & FD_CLOSE) != 0) ended_ = true;
      return Wait::Ready;
    }
    if (result != WAIT_TIMEOUT) {
      error = SocketError(static_cast<int>(::GetLastError()));
      return Wait::Failed;
    }
    // The wait may have ended a little early or at the cap, so the clock decides.
    if (!endless && Clock::now() >= deadline) return Wait::TimedOut;
  }
}

TcpSocket::Wait TcpSocket::WaitWritable(const WakeEvent& wake, Error& error) {
  for (;;) {
    // Looked at first in each round, so a wake-up wins even when the socket is writable.
    if (::WaitForSingleObject(Handle(wake.Native()), 0) == WAIT_OBJECT_0) return Wait::Woken;
    // select overwrites the set, so it is filled anew each round.
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(Socket(handle_), &writable);
    timeval look{0, static_cast<long>(std::chrono::microseconds(WriterLook).count())};
    const int ready = ::select(0, nullptr, &writable, nullptr, &look);
    if (ready < 0) {
      error = SocketError(::WSAGetLastError());
      return Wait::Failed;
    }
    if (ready > 0) return Wait::Ready;
  }
}

// Asked once, at the connect: Windows keeps the setting.
void TcpSocket::AcknowledgeAtOnce() {}
