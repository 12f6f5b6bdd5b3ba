// The RFC 2217 device against a server stream the fuzzer makes: the open's negotiation
// and answers (healthy, or with one answer wrong in a way that must refuse the port),
// then any bytes at all, sent in pieces, until the server ends its stream.
//
// The oracle is a second telnet decoder written here from RFC 854/855: the data the
// device delivers are exactly the data bytes of the stream (IAC IAC a single 0xFF,
// commands and subnegotiations taken out), a subnegotiation longer than any answer fails
// the port with its own reason, and a wrong answer at open refuses the port with the
// reason that names it. The telnet decoder alone is fuzzed on every cut of the stream
// too, against the same reference.
//
// Input: byte 0 the answer to spoil, byte 1 the piece size, the rest the stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakerfc2217server.h"
#include "serial/rfc2217device.h"
#include "serial/telnetcodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "telnet_fuzzer: %s\n", what);
    std::abort();
  }
}

constexpr std::uint8_t Iac = 255, Sb = 250, Se = 240, Will = 251, Dont = 254;
constexpr std::size_t LongestSubnegotiation = 128;  // a 64-byte answer, every byte escaped

// The reference decoder: the data bytes of a stream, and whether a subnegotiation in it
// grew beyond any answer (the rest is then unknown to the device).
struct Decoded {
  Bytes Data;
  bool Overlong = false;
};

Decoded Reference(const Bytes& stream) {
  Decoded out;
  std::size_t i = 0;
  while (i < stream.size()) {
    if (stream[i] != Iac) {
      out.Data.push_back(stream[i++]);
      continue;
    }
    if (i + 1 >= stream.size()) break;  // IAC at the very end: a command never finished
    const std::uint8_t verb = stream[i + 1];
    if (verb == Iac) {
      out.Data.push_back(Iac);
      i += 2;
    } else if (verb >= Will && verb <= Dont) {
      i += 3;  // the option byte, if it ever comes
    } else if (verb == Sb) {
      // IAC SB option ... IAC SE; the bytes after the option count towards the length.
      std::size_t at = i + 3;
      std::size_t taken = 0;
      bool ended = false;
      while (at < stream.size()) {
        ++taken;
        if (stream[at] == Iac && at + 1 < stream.size()) {
          ++taken;
          if (taken > LongestSubnegotiation) break;
          if (stream[at + 1] == Se) {
            ended = true;
            at += 2;
            break;
          }
          at += 2;
          continue;
        }
        if (taken > LongestSubnegotiation) break;
        ++at;
      }
      if (taken > LongestSubnegotiation) {
        out.Overlong = true;
        return out;
      }
      if (!ended) return out;
      i = at;
    } else {
      i += 2;  // NOP, GA and the other two-byte commands
    }
  }
  return out;
}

enum Spoil { None, RefuseComPort, OtherBaud, JunkBaud, NoMark, NoSpace, SevenBits, SpoilCount };

FakeRfc2217Server::Answer AnswerFor(Spoil spoil) {
  auto parities = std::make_shared<int>(0);
  return [spoil, parities](std::uint8_t request, const Bytes& value) -> Bytes {
    if (request == 1 && spoil == OtherBaud) return {0x00, 0x01, 0xF4, 0x00};  // 128000
    if (request == 1 && spoil == JunkBaud) return {0x65, 0x65, 0x72, 0x65};
    if (request == 2 && spoil == SevenBits) return {7};
    if (request == 3) {
      const int index = (*parities)++;
      if (index == 1 && spoil == NoMark) return {1};
      if (index == 2 && spoil == NoSpace) return {3};
    }
    return value;
  };
}

const char* RefusalOf(Spoil spoil) {
  switch (spoil) {
    case RefuseComPort:
      return "refuses the COM port option";
    case OtherBaud:
      return "runs the line at 128000 baud, not at 115200.";
    case JunkBaud:
      return "answered the baud rate request with 65 65 72 65, which is no baud rate.";
    case NoMark:
      return "does not carry MARK parity (it set no parity)";
    case NoSpace:
      return "does not carry SPACE parity (it set even parity)";
    case SevenBits:
      return "cannot set 8 data bits and 1 stop bit.";
    default:
      return "";
  }
}

// The decoder alone, on every cut of the stream, gives the reference's data.
void CheckDecoder(const Bytes& stream, std::size_t piece) {
  TelnetDecoder decoder;
  std::vector<TelnetCommand> commands;
  Bytes decoded;
  Bytes out(piece);
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const std::size_t count = std::min(piece, stream.size() - at);
    const std::size_t got = decoder.Decode(stream.data() + at, count, out.data(), commands);
    Check(got <= count, "the decoder gave more bytes than it took");
    decoded.insert(decoded.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got));
  }
  for (const TelnetCommand& command : commands) {
    Check(command.Payload.size() <= TelnetDecoder::LongestPayload, "a payload beyond its limit");
  }
  const Decoded expected = Reference(stream);
  if (!expected.Overlong) Check(decoded == expected.Data, "the decoder's data");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto spoil = static_cast<Spoil>(data[0] % SpoilCount);
  const std::size_t piece = data[1] % 64 + 1;
  const Bytes stream(data + 2, data + size);
  CheckDecoder(stream, piece);

  FakeRfc2217Server server(spoil == RefuseComPort ? FakeRfc2217Server::ComPort::Refuse
                                                  : FakeRfc2217Server::ComPort::Accept,
                           AnswerFor(spoil));
  Rfc2217Device device(
      Rfc2217Device::Timing{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)});
  const bool opened = device.Open(server.Name(), 115200);
  Check(opened == (spoil == None), "the open took a spoilt answer or refused a good one");
  if (!opened) {
    Check(device.LastError().find(RefusalOf(spoil)) != std::string::npos,
          "the refusal names the spoilt answer");
    return 0;
  }
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    server.Send(
        Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
              stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + piece, stream.size()))));
  }
  server.EndSending();
  Bytes got;
  std::uint8_t buffer[4098];
  for (;;) {
    const ReadResult result = device.Read(buffer, sizeof buffer, std::chrono::seconds(10));
    if (result.Status != ReadStatus::Data) {
      Check(result.Status == ReadStatus::Failed, "the read ended otherwise than failed");
      break;
    }
    got.insert(got.end(), buffer, buffer + result.Count);
  }
  const Decoded expected = Reference(stream);
  const std::string reason = device.LastError();
  if (expected.Overlong) {
    Check(reason.find("longer than any RFC 2217 answer") != std::string::npos,
          "an overlong subnegotiation fails with its reason");
    Check(got.size() <= expected.Data.size() &&
              std::equal(got.begin(), got.end(), expected.Data.begin()),
          "the data before an overlong subnegotiation");
  } else {
    Check(reason.find("closed the connection") != std::string::npos, "the end of the stream");
    Check(got == expected.Data, "the data of the stream");
  }
  return 0;
}
