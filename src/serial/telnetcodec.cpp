/*
 * Writes and reads telnet framing. The Append functions add escaped data and commands to a buffer,
 * while Decode runs received bytes through a state machine. The unfinished command, the state and
 * the byte count stay in the decoder between calls, so one instance must be given the bytes of one
 * stream in order.
 */
#include "serial/telnetcodec.h"

namespace Telnet {

void AppendData(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(data[i]);
    if (data[i] == IAC) out.push_back(IAC);
  }
}

void AppendNegotiation(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option) {
  out.insert(out.end(), {IAC, verb, option});
}

void AppendSubnegotiation(std::vector<std::uint8_t>& out, std::uint8_t option,
                          const std::uint8_t* payload, std::size_t count) {
  out.insert(out.end(), {IAC, SB, option});
  // Only the payload is escaped; a doubled IAC in the framing would read as a 0xFF byte.
  AppendData(out, payload, count);
  out.insert(out.end(), {IAC, SE});
}

}  // namespace Telnet

std::size_t TelnetDecoder::Decode(const std::uint8_t* in, std::size_t count, std::uint8_t* data,
                                  std::vector<TelnetCommand>& commands) {
  using namespace Telnet;
  std::size_t out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = in[i];
    switch (state_) {
      case State::Data:
        if (byte == IAC) {
          state_ = State::Command;
        } else {
          // Each input byte yields at most one data byte, so out never passes i and room for count
          // bytes is enough.
          data[out++] = byte;
        }
        break;
      case State::Command:
        if (byte == IAC) {
          data[out++] = IAC;
          state_ = State::Data;
        } else if (byte == WILL || byte == WONT || byte == DO || byte == DONT || byte == SB) {
          command_.Verb = byte;
          // command_ is reused, so the payload of an earlier subnegotiation must not stay in the
          // next command.
          command_.Payload.clear();
          state_ = State::Option;
        } else {
          state_ = State::Data;
        }
        break;
      case State::Option:
        command_.Option = byte;
        if (command_.Verb == SB) {
          state_ = State::Payload;
          taken_ = 0;
        } else {
          commands.push_back(command_);
          state_ = State::Data;
        }
        break;
      case State::Payload:
        // The limit is 2 * 64 = 128, so the 129th byte after the option sets overran_. Decode
        // never clears it, and the short circuit then stops the counting.
        overran_ = overran_ || ++taken_ > LongestSubnegotiation;
        if (byte == IAC) {
          state_ = State::PayloadCommand;
        } else if (command_.Payload.size() < LongestPayload) {
          command_.Payload.push_back(byte);
        }
        break;
      case State::PayloadCommand:
        overran_ = overran_ || ++taken_ > LongestSubnegotiation;
        if (byte == SE) {
          commands.push_back(command_);
          state_ = State::Data;
        } else {
          // IAC IAC is a 0xFF of the payload; anything else after IAC inside a
          // subnegotiation is a fault of the peer, taken as a payload byte.
          if (command_.Payload.size() < LongestPayload) command_.Payload.push_back(byte);
          state_ = State::Payload;
        }
        break;
    }
  }
  return out;
}
