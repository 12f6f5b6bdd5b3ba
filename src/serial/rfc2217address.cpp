/*
 * Splits a network port name into host, port and parity option, and joins host and port again in
 * Text. ParseRfc2217Name works inwards, cutting off the scheme, the option and the port before it
 * checks the host, and returns nothing once a part does not fit.
 */
#include "serial/rfc2217address.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr const char* UncheckedParityOption = "?unchecked-parity";

bool IsPortNumber(const std::string& text) {
  // At most five digits keep stoi within range; refusing a leading zero also rules out port 0.
  if (text.empty() || text.size() > 5 || text[0] == '0') return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  return std::stoi(text) <= 65535;
}

bool IsHostName(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
  });
}

}  // namespace

std::string Rfc2217Address::Text() const {
  // Brackets keep the colons of an IPv6 host apart from the port's: ::1 and 4000 give [::1]:4000.
  const bool bracketed = Host.find(':') != std::string::npos;
  return (bracketed ? "[" + Host + "]" : Host) + ":" + Port;
}

bool IsRfc2217Name(const std::string& name) { return name.rfind(Rfc2217Scheme, 0) == 0; }

std::optional<Rfc2217Address> ParseRfc2217Name(const std::string& name) {
  if (!IsRfc2217Name(name)) return std::nullopt;
  std::string rest = name.substr(std::strlen(Rfc2217Scheme));
  bool unchecked = false;
  const std::size_t query = rest.find('?');
  if (query != std::string::npos) {
    if (rest.substr(query) != UncheckedParityOption) return std::nullopt;
    unchecked = true;
    rest.resize(query);
  }
  // The last colon is the port's, since an IPv6 host has colons of its own.
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  Rfc2217Address address{rest.substr(0, colon), rest.substr(colon + 1), unchecked};
  if (!IsPortNumber(address.Port)) return std::nullopt;
  std::string& host = address.Host;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    const bool ipv6 = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
    });
    return ipv6 ? std::optional(address) : std::nullopt;
  }
  // An IPv6 address without brackets fails here, as IsHostName allows no colon.
  return IsHostName(host) ? std::optional(address) : std::nullopt;
}
