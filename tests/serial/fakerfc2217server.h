#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A network port server on 127.0.0.1 for one connection, with its own small telnet
// parser: it answers WILL COM-PORT-OPTION and each COM port request as the test says,
// and records every byte the client sent.
class FakeRfc2217Server {
 public:
  enum class ComPort { Accept, Refuse, Ignore };
  // The value the server reports back for a request code and the value asked for;
  // by default the value asked for.
  using Answer = std::function<std::vector<std::uint8_t>(std::uint8_t request,
                                                         const std::vector<std::uint8_t>& value)>;

  explicit FakeRfc2217Server(ComPort comPort = ComPort::Accept, Answer answer = {});
  ~FakeRfc2217Server();
  FakeRfc2217Server(const FakeRfc2217Server&) = delete;
  FakeRfc2217Server& operator=(const FakeRfc2217Server&) = delete;

  std::string Name() const;  // "rfc2217://127.0.0.1:PORT"
  // Raw bytes to the client, as they go on the connection.
  void Send(const std::vector<std::uint8_t>& bytes);
  // Sends nothing more (the client sees the end of the stream) but still reads.
  void EndSending();
  // Closes the connection (and stops listening).
  void Disconnect();
  // Every byte the client sent so far.
  std::vector<std::uint8_t> Received();
  // Waits until the client has sent at least count bytes; false after the patience.
  bool WaitForReceived(std::size_t count,
                       std::chrono::milliseconds patience = std::chrono::seconds(10));
  // Forgets what was received so far.
  void ClearReceived();
  // The data bytes the client sent (commands taken out, IAC IAC as one 0xFF).
  std::vector<std::uint8_t> Data();

 private:
  void Loop();
  void Parse(std::uint8_t byte);

  ComPort comPort_;
  Answer answer_;
  int listener_ = -1;
  int connection_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint8_t> received_;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> command_;
  bool inCommand_ = false;
  std::thread thread_;
};
