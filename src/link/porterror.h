#pragma once

#include <exception>

// Thrown by every failing port operation. Carries no data: the message is built from
// the port's name ("Port <name> error.").
class PortError : public std::exception {
 public:
  const char* what() const noexcept override { return "port error"; }
};
