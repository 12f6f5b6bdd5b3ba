#pragma once

#include <sys/types.h>

#include <QTemporaryDir>
#include <string>

// ser2net 4 run by the test: one RFC 2217 accepter on 127.0.0.1 in front of a serial
// device (a pseudo-terminal's slave), in the foreground, with its configuration and
// log in a folder of its own.
class Ser2netServer {
 public:
  explicit Ser2netServer(const std::string& serialDevice);
  ~Ser2netServer();  // stops it
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  // True once it accepts connections; otherwise Why() says what went wrong.
  bool Started() const { return pid_ > 0; }
  const std::string& Why() const { return why_; }
  // "rfc2217://127.0.0.1:PORT"
  std::string Name() const;
  // Ends it at once (SIGKILL), as a crash or a pulled network cable would.
  void Kill();

 private:
  bool Start(const std::string& serialDevice);
  bool WaitUntilListening();
  std::string Log() const;

  QTemporaryDir folder_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string why_;
};
