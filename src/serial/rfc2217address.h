#pragma once

#include <optional>
#include <string>

// Where an RFC 2217 port lives: the port name "rfc2217://HOST:PORT", HOST a name, an
// IPv4 address or an IPv6 address in brackets ("rfc2217://[::1]:2000"), optionally
// followed by "?unchecked-parity".
struct Rfc2217Address {
  std::string Host;  // without the brackets
  std::string Port;  // a TCP port number, 1 to 65535, in decimal
  // Take the server's answers to parity changes as they come: for a server that sets
  // MARK and SPACE but reports another parity, as ser2net does in front of a
  // pseudo-terminal (which keeps CMSPAR but clears PARENB).
  bool UncheckedParity = false;

  // "HOST:PORT" as the user wrote it, for messages.
  std::string Text() const;
};

constexpr const char* Rfc2217Scheme = "rfc2217://";

// True for a name that asks for an RFC 2217 port, well formed or not.
bool IsRfc2217Name(const std::string& name);
// The host and port of a well-formed name; nothing otherwise.
std::optional<Rfc2217Address> ParseRfc2217Name(const std::string& name);
