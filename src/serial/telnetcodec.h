#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The telnet layer under an RFC 2217 port: the commands, the escaping of 0xFF in data
// and a decoder that splits a received stream into data bytes and commands. Plain
// standard C++, so that the fuzzer builds it alone.
//
// Hand-written because Debian's telnet library (libtelnet 0.21) is a MUD client's
// toolkit: a server's COMPRESS2 request switches it to zlib inflation, and it parses
// ZMP, TTYPE and ENVIRON, none of which a serial line wants; the part we need is small.
namespace Telnet {

constexpr std::uint8_t IAC = 255;
constexpr std::uint8_t DONT = 254;
constexpr std::uint8_t DO = 253;
constexpr std::uint8_t WONT = 252;
constexpr std::uint8_t WILL = 251;
constexpr std::uint8_t SB = 250;
constexpr std::uint8_t SE = 240;

constexpr std::uint8_t OptionBinary = 0;
constexpr std::uint8_t OptionSuppressGoAhead = 3;
constexpr std::uint8_t OptionComPort = 44;

// Appends data bytes, each 0xFF doubled.
void AppendData(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t count);
// Appends IAC verb option (verb one of WILL, WONT, DO, DONT).
void AppendNegotiation(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option);
// Appends IAC SB option payload IAC SE, 0xFF in the payload doubled.
void AppendSubnegotiation(std::vector<std::uint8_t>& out, std::uint8_t option,
                          const std::uint8_t* payload, std::size_t count);

}  // namespace Telnet

// A command the peer sent: a negotiation (verb WILL, WONT, DO or DONT) or a
// subnegotiation (verb SB) with its unescaped payload.
struct TelnetCommand {
  std::uint8_t Verb = 0;
  std::uint8_t Option = 0;
  std::vector<std::uint8_t> Payload;
};

// Decodes a telnet stream that may arrive split anywhere: a command cut between two
// reads is finished by the next. Other two-byte commands (NOP, GA, ...) are dropped; a
// subnegotiation payload longer than LongestPayload is cut to it, since no answer of a
// serial port server is longer.
class TelnetDecoder {
 public:
  static constexpr std::size_t LongestPayload = 64;

  // Decodes count bytes: the data bytes go to data (room for count bytes), the finished
  // commands are appended to commands. Returns the number of data bytes.
  std::size_t Decode(const std::uint8_t* in, std::size_t count, std::uint8_t* data,
                     std::vector<TelnetCommand>& commands);

  // True while a subnegotiation has begun and not ended: the bytes that come are taken
  // into it, none is data.
  bool InSubnegotiation() const {
    return state_ == State::Payload || state_ == State::PayloadCommand;
  }
  // True once a subnegotiation has taken more than LongestSubnegotiation bytes (its
  // escapes and its end included), ended or not: no serial port server's answer is that
  // long, so the stream is not what it claims.
  bool Overran() const { return overran_; }
  static constexpr std::size_t LongestSubnegotiation = 2 * LongestPayload;

 private:
  enum class State { Data, Command, Option, Payload, PayloadCommand };

  State state_ = State::Data;
  TelnetCommand command_;
  std::size_t taken_ = 0;
  bool overran_ = false;
};
