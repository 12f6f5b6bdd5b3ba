#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/wakeevent.h"

// A TCP connection that never blocks, for the network port: a connect with a time limit
// (TCP_NODELAY, so that each send goes out at once), sends and receives that return at
// once, and waits that end when the socket is ready, at a deadline, or when the port's
// WakeEvent is signalled from another thread. A failing call fills an Error: an errno
// value (ECONNREFUSED, ETIMEDOUT, ECONNRESET, ...) and the system's words for it,
// without a full stop. Send may run on one thread while another receives and waits.
class TcpSocket {
 public:
  using Clock = std::chrono::steady_clock;
  struct Error {
    int Code = 0;
    std::string Text;
  };
  enum class Wait { Ready, Woken, TimedOut, Failed };

  TcpSocket() = default;
  ~TcpSocket() { Close(); }
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to the first address of the host that takes the connection within the
  // timeout. A host name that does not resolve sets unknownHost.
  bool Connect(const std::string& host, const std::string& port, std::chrono::milliseconds timeout,
               Error& error, bool& unknownHost);
  void Close();
  bool IsOpen() const { return handle_ != Closed; }
  // The bytes handed to the network; 0 when its buffer is full (WaitWritable), -1 on
  // failure.
  std::ptrdiff_t Send(const std::uint8_t* data, std::size_t count, Error& error);
  // The bytes received; 0 when the server closed the connection; -1 with EAGAIN when
  // nothing is there yet, or on failure.
  std::ptrdiff_t Receive(std::uint8_t* buffer, std::size_t max, Error& error);
  // Until data (or the end of the connection) can be received, the deadline (never when
  // endless), or the wake-up, which wins over data; a signal does not end it early.
  Wait WaitReadable(const WakeEvent& wake, Clock::time_point deadline, bool endless, Error& error);
  // Until the network takes bytes again, or the wake-up (left for the reader to consume).
  Wait WaitWritable(const WakeEvent& wake, Error& error);
  // Acknowledgements without delay: otherwise the server's answer to our last send may
  // wait on our delayed ACK (up to 40 ms a turn on Linux, which turns this off again by
  // itself, so it is asked after each receive; Windows keeps it from the connect on).
  void AcknowledgeAtOnce();

 private:
  static constexpr std::intptr_t Closed = -1;
  std::intptr_t handle_ = Closed;  // the descriptor (Linux) or SOCKET (Windows)
  // Windows only: the event of the socket's reads and close; the close was seen (data
  // may still be there).
  [[maybe_unused]] std::intptr_t event_ = Closed;
  [[maybe_unused]] bool ended_ = false;
};
