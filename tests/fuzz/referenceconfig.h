#pragma once

// A second reader of the configuration text, written from the documented rules and
// sharing no code with the product's: the oracle of config_fuzzer.

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Reference {

using Lines = std::vector<std::string>;

// A UTF-8 byte-order mark at the start is skipped; a NUL ends the text; lines end at
// CR LF, LF or CR, and a line end at the very end makes no extra line.
inline Lines SplitText(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  Lines lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

inline std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

inline std::string NameOf(const std::string& line) {
  const std::size_t equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

// The value of the first line named key (ASCII letters of either case alike).
inline std::optional<std::string> Lookup(const Lines& lines, const std::string& key) {
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && Lower(line.substr(0, equals)) == Lower(key)) {
      return line.substr(equals + 1);
    }
  }
  return std::nullopt;
}

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blanks, then a signed decimal from -2^31 to 2^31-1, or hexadecimal after "$", "x",
// "X", "0x", "0X" with at most 8 significant digits (80000000 and up negative).
inline std::optional<std::int32_t> Integer(const std::string& text) {
  std::size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos) return std::nullopt;
  std::string rest = text.substr(at);
  bool hex = false;
  if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
    hex = true;
    rest.erase(0, 1);
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hex = true;
    rest.erase(0, 2);
  }
  if (hex) {
    if (rest.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : rest) {
      if (HexValue(c) < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(HexValue(c));
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  bool negative = false;
  if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    rest.erase(0, 1);
  }
  if (rest.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// What a bus file must give, with the one model file the fuzzer provides (1E950F).
struct BusDevice {
  std::uint8_t Address = 0;
  std::uint32_t Signature = 0;
};
struct BusVerdict {
  enum Kind { MustRead, MustFail, MayFail } Outcome = MustRead;
  std::vector<BusDevice> Devices;
  bool Echo = false;
  std::optional<double> TimeScale;
};

// Digits with at most one dot (not the dot alone), after spaces.
inline std::optional<double> Decimal(const std::string& text) {
  const std::size_t at = text.find_first_not_of(' ');
  const std::string rest = at == std::string::npos ? std::string() : text.substr(at);
  int dots = 0;
  for (const char c : rest) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  if (rest.empty() || dots > 1 || rest == ".") return std::nullopt;
  try {
    return std::stod(rest);
  } catch (const std::out_of_range&) {
    return std::nullopt;  // no number a scale can be
  }
}

inline BusVerdict JudgeBusFile(const Lines& lines) {
  BusVerdict verdict;
  bool mustFail = false;
  bool mayFail = false;
  const auto fail = [&mustFail] { mustFail = true; };
  std::set<std::string> seen;
  std::set<int> addresses;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || line[0] == '#') continue;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos && Integer(name)) {
      const int address = *Integer(name) & 0xFF;
      bool six = value.size() == 6;
      std::uint32_t signature = 0;
      for (const char c : value) {
        six = six && HexValue(c) >= 0;
        if (six) signature = signature * 16 + static_cast<std::uint32_t>(HexValue(c));
      }
      if (address == 0 || !addresses.insert(address).second || !six || signature != 0x1E950F) {
        fail();
      } else {
        verdict.Devices.push_back({static_cast<std::uint8_t>(address), signature});
      }
    } else if (dot != std::string::npos && Integer(name.substr(0, dot))) {
      // Device settings are many; whether one is known is not judged here.
      mayFail = true;
    } else {
      const std::string key = Lower(name);
      const std::set<std::string> known{"timescale", "echo", "models", "adapterlatencyms",
                                        "adapterpacket"};
      if (known.count(key) == 0) {
        fail();
        continue;
      }
      if (!seen.insert(key).second) continue;
      if (key == "timescale") {
        const std::optional<double> scale = Decimal(value);
        if (!scale || *scale <= 0 || *scale > 1000) fail();
        verdict.TimeScale = scale;
      } else if (key == "echo") {
        if (value != "0" && value != "1") fail();
        verdict.Echo = value == "1";
      } else if (key == "models" || key == "adapterlatencyms" || key == "adapterpacket") {
        // Another models folder has none of the fuzzer's models; latencies and packet
        // sizes have rules of their own.
        mayFail = true;
      }
    }
  }
  verdict.Outcome = mustFail  ? BusVerdict::MustFail
                    : mayFail ? BusVerdict::MayFail
                              : BusVerdict::MustRead;
  return verdict;
}

}  // namespace Reference
