#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tcpsocket.h"
#include "platform/wakeevent.h"
#include "serial/rfc2217address.h"
#include "serial/serialdevice.h"
#include "serial/telnetcodec.h"

// A serial line behind a network device server that speaks RFC 2217 (telnet COM port
// control), named "rfc2217://HOST:PORT". Open connects over TCP (TCP_NODELAY), offers
// binary transmission, suppress-go-ahead and the COM port option, then sets the line:
// the baud rate, 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS off,
// and discards what the server had received. It asks once for MARK and for SPACE
// parity to learn at open whether the server can carry the ninth bit (unless the name
// says "?unchecked-parity").
//
// Parity changes travel in the data stream, in order with the bytes around them, so a
// server applies SPACE only after it has passed the address byte on. Over a network
// the host cannot see when a byte has left the far line: SetParity does not wait for
// anything, and a pause that follows a Write counts from when the bytes were handed to
// the network. The network's jitter adds to every pause as the device sees it, and
// bytes may reach the server in other groupings than they were sent.
//
// Threads as the interface says: Read on the reader thread decodes the stream and
// answers the server's negotiation; Write and SetParity on the writer's slot; one
// mutex keeps every send to the socket whole. A dropped connection, or a server that
// answers a parity change with another parity, makes every later call fail with the
// reason in LastError.
class Rfc2217Device : public SerialDevice {
 public:
  struct Timing {
    std::chrono::milliseconds Connect{5000};  // for the TCP connection
    std::chrono::milliseconds Answer{3000};   // for each answer the open waits for
  };

  Rfc2217Device();
  explicit Rfc2217Device(Timing timing);
  ~Rfc2217Device() override;
  Rfc2217Device(const Rfc2217Device&) = delete;
  Rfc2217Device& operator=(const Rfc2217Device&) = delete;

  // False with LastError set: a malformed name, an unknown host, a refused or silent
  // connection, a server without RFC 2217, a setting the server does not take.
  bool Open(const std::string& name, std::int32_t baud) override;
  void Close() override;
  bool IsOpen() const override { return socket_.IsOpen(); }
  // Nothing to wait for: the far line is out of sight (see above). False once the
  // connection has failed.
  bool Drain() override { return socket_.IsOpen() ? !Broken() : Closed(); }
  // Sends SET-PARITY in the stream; returns once it is handed to the network.
  bool SetParity(Parity parity) override;
  // Sends the bytes with 0xFF doubled; returns once they are handed to the network.
  bool Write(const std::uint8_t* data, std::size_t count) override;
  // Data bytes only: the server's commands are taken out of the stream. Failed at once
  // when the connection has ended.
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;
  void Interrupt() override;
  std::chrono::microseconds CharacterTime() const override;
  // Three character times, at least 2 ms: a server forwards what its own port read,
  // and a frame may be carried in two network packets.
  std::chrono::microseconds ChunkGap() const override;
  int LastErrno() const override { return errno_; }
  std::string LastError() const override;

 private:
  bool Connect(const Rfc2217Address& address);
  bool Negotiate();
  bool ConfigureLine(std::int32_t baud);
  bool CheckParities();
  // Waits until the server has sent this many answers in all, or the answer time-out.
  bool AwaitAnswers(std::size_t count, const char* waitingFor);

  bool SendComPort(std::uint8_t request, const std::uint8_t* value, std::size_t count);
  bool Send(const std::vector<std::uint8_t>& bytes);
  // Takes what the socket holds into the decoder; data bytes go to buffer. Returns at
  // the first data, or with untilCommand also at the first command of the server.
  ReadResult Receive(std::uint8_t* buffer, std::size_t max, std::chrono::microseconds timeout,
                     bool untilCommand = false);
  bool CheckSubnegotiation(bool wasInside);
  void Handle(const TelnetCommand& command);
  void HandleAnswer(const std::vector<std::uint8_t>& payload);
  void ExpectParity(std::uint8_t value);

  bool Fail(int error, const std::string& reason);
  // A call on a closed device: EBADF, whatever failed before the close.
  bool Closed() {
    errno_ = EBADF;
    return false;
  }
  bool Broken() const { return broken_; }

  Timing timing_;
  std::string where_;
  bool uncheckedParity_ = false;
  TcpSocket socket_;
  WakeEvent wake_;
  std::int32_t baud_ = 0;

  // Reader side (and the open, before any thread runs).
  TelnetDecoder decoder_;
  std::vector<TelnetCommand> commands_;
  std::chrono::steady_clock::time_point subnegotiationDue_;
  std::vector<std::uint8_t> raw_;
  std::vector<std::uint8_t> discard_;
  bool comPortAccepted_ = false;
  bool comPortRefused_ = false;
  std::size_t answers_ = 0;
  std::uint32_t answeredBaud_ = 0;
  std::uint8_t answeredDataSize_ = 0;
  std::uint8_t answeredStopSize_ = 0;

  std::mutex sendMutex_;  // one send on the socket at a time
  std::vector<std::uint8_t> out_;
  std::vector<std::uint8_t> reply_;

  mutable std::mutex stateMutex_;
  std::deque<std::uint8_t> expectedParity_;
  std::string reason_;
  std::atomic<bool> broken_{false};
  std::atomic<int> errno_{0};
};
