// The RFC 2217 client device against a small server of the test's own, byte by byte.
#include "serial/rfc2217device.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "fakerfc2217server.h"
#include "serial/rfc2217address.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Generous, for a loaded machine: only the silent server makes a test wait for a time-out.
constexpr Rfc2217Device::Timing Patient{5000ms, 5000ms};
// The 300 ms comes back in the expected error texts ("within 300 ms"), for the missing answer to
// the COM port option and for the subnegotiation that does not end. Change both together.
constexpr Rfc2217Device::Timing QuickToGiveUp{5000ms, 300ms};

// What the client sends on every open at 115200 baud, written out by hand.
const Bytes OpenSequence = {
    0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00,                          // WILL, DO binary
    0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x03,                          // WILL, DO suppress-go-ahead
    0xFF, 0xFB, 0x2C,                                            // WILL COM-PORT-OPTION
    0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x01, 0xC2, 0x00, 0xFF, 0xF0,  // SET-BAUDRATE 115200
    0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF, 0xF0,                    // SET-DATASIZE 8
    0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0,                    // SET-PARITY none
    0xFF, 0xFA, 0x2C, 0x04, 0x01, 0xFF, 0xF0,                    // SET-STOPSIZE 1
    0xFF, 0xFA, 0x2C, 0x05, 0x01, 0xFF, 0xF0,                    // SET-CONTROL no flow control
    0xFF, 0xFA, 0x2C, 0x05, 0x09, 0xFF, 0xF0,                    // SET-CONTROL DTR off
    0xFF, 0xFA, 0x2C, 0x05, 0x0C, 0xFF, 0xF0,                    // SET-CONTROL RTS off
    0xFF, 0xFA, 0x2C, 0x0C, 0x01, 0xFF, 0xF0,                    // PURGE-DATA receive buffer
    0xFF, 0xFA, 0x2C, 0x03, 0x04, 0xFF, 0xF0,                    // SET-PARITY MARK
    0xFF, 0xFA, 0x2C, 0x03, 0x05, 0xFF, 0xF0,                    // SET-PARITY SPACE
    0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0,                    // SET-PARITY none
};

// Both are complete telnet subnegotiations: FF FA begins one, 2C is the COM port option, 03 is
// SET-PARITY with its value, FF F0 ends it. The open sends the same seven bytes in its parity
// probe.
const Bytes SetMark = {0xFF, 0xFA, 0x2C, 0x03, 0x04, 0xFF, 0xF0};
const Bytes SetSpace = {0xFF, 0xFA, 0x2C, 0x03, 0x05, 0xFF, 0xF0};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Reads until count data bytes have come or the device reports anything but data.
Bytes ReadData(Rfc2217Device& device, std::size_t count, ReadStatus* last = nullptr) {
  Bytes got;
  std::uint8_t buffer[4098];
  while (got.size() < count) {
    // The five seconds hold for each read, not for the whole loop. A read may bring fewer bytes
    // than are still missing, or more, so the result can be longer than count and then fails the
    // caller's comparison.
    const ReadResult result = device.Read(buffer, sizeof buffer, std::chrono::seconds(5));
    // Stored before the break, so the caller learns which status ended the loop.
    if (last != nullptr) *last = result.Status;
    if (result.Status != ReadStatus::Data) break;
    got.insert(got.end(), buffer, buffer + result.Count);
  }
  return got;
}

// A server that answers the parity request of this index (0: the none at open) with
// another parity.
FakeRfc2217Server::Answer RefuseParityRequest(int index, std::uint8_t answered) {
  // The count is shared because the lambda may be copied on its way into the server: all copies
  // then count the same requests. It also lets a lambda that is not mutable change the count.
  auto seen = std::make_shared<int>(0);
  return [=](std::uint8_t request, const Bytes& value) {
    // 3 is SET-PARITY. Giving back the requested value is how a server accepts a setting, so
    // everything but parity is accepted.
    if (request != 3) return value;
    // The count goes up at each parity request, refused or not. The open makes four: none (0),
    // MARK (1), SPACE (2), none (3). The first SetParity after it is therefore 4 and the second 5.
    return (*seen)++ == index ? Bytes{answered} : value;
  };
}

TEST(Rfc2217Device, OpensWithTheNegotiationAndTheLineSettingsInOrder) {
  FakeRfc2217Server server;
  Rfc2217Device device(Patient);
  ASSERT_TRUE(device.Open(server.Name(), 115200)) << device.LastError();
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(server.Received(), OpenSequence);
  // Eleven bits to a character (start, eight data, parity, stop): 11 / 115200 s is 95.49 us,
  // rounded up to 96.
  EXPECT_EQ(device.CharacterTime(), 96us);
  // Far more than three character times (288 us), and twice what the termios port gives at this
  // speed.
  EXPECT_EQ(device.ChunkGap(), 2000us);
}

TEST(Rfc2217Device, EscapesTheByteFFInABaudRate) {
  FakeRfc2217Server server;
  Rfc2217Device device(Patient);
  // 0x0001FFFF is 131071 baud, a rate picked for its bytes: 00 01 FF FF has two that telnet would
  // take for the start of a command unless each is doubled.
  ASSERT_TRUE(device.Open(server.Name(), 0x0001FFFF)) << device.LastError();
  const Bytes got = server.Received();
  const Bytes baud = {0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0};
  // The request starts after the 15 bytes of WILL and DO (6 + 6 + 3). It is 12 bytes long: four of
  // header, six of value once both FF are doubled, two of ending.
  EXPECT_EQ(Bytes(got.begin() + 15, got.begin() + 15 + 12), baud);
}

TEST(Rfc2217Device, SendsParityChangesInTheStreamBetweenTheBytesTheyBelongTo) {
  FakeRfc2217Server server;
  Rfc2217Device device(Patient);
  ASSERT_TRUE(device.Open(server.Name(), 115200)) << device.LastError();
  // Drops the opening sequence, so that the comparison starts with the first parity change.
  server.ClearReceived();
  const std::uint8_t address = 0xFF;
  // FB is WILL in telnet, but only after an FF; here it is plain data and must go out single. The
  // FF at the end must be doubled.
  const Bytes command = {0xFB, 0x00, 0xFF};
  ASSERT_TRUE(device.SetParity(Parity::Mark));
  ASSERT_TRUE(device.Write(&address, 1));
  ASSERT_TRUE(device.SetParity(Parity::Space));
  ASSERT_TRUE(device.Write(command.data(), command.size()));
  const Bytes expected = Join({SetMark, {0xFF, 0xFF}, SetSpace, {0xFB, 0x00, 0xFF, 0xFF}});
  // A Write that has returned says nothing about what the server has read yet, so wait for the
  // full length before comparing.
  ASSERT_TRUE(server.WaitForReceived(expected.size()));
  EXPECT_EQ(server.Received(), expected);
  // The same stream as the line would see it: parity requests taken out and each doubled FF back
  // to one.
  EXPECT_EQ(server.Data(), (Bytes{0xFF, 0xFB, 0x00, 0xFF}));
}

TEST(Rfc2217Device, ReadsDataWithoutTheServersCommandsAndAnswersItsOffers) {
  FakeRfc2217Server server;
  Rfc2217Device device(Patient);
  ASSERT_TRUE(device.Open(server.Name(), 115200)) << device.LastError();
  server.ClearReceived();
  // 05 FF 1E 95, with a modem state notice, an offer of ECHO and a request for
  // STATUS in between, and the notice cut over two sends.
  server.Send({0x05, 0xFF, 0xFF, 0xFF, 0xFA, 0x2C, 0x6B});
  // The first two bytes after 30 end the notice. Then come the data byte 1E, the offer (FF FB 01),
  // the request (FF FD 05) and the data byte 95.
  server.Send({0x30, 0xFF, 0xF0, 0x1E, 0xFF, 0xFB, 0x01, 0xFF, 0xFD, 0x05, 0x95});
  // Of the 18 bytes sent only four are data: FF FF counts as one, and neither half of the cut
  // notice may show up.
  EXPECT_EQ(ReadData(device, 4), (Bytes{0x05, 0xFF, 0x1E, 0x95}));
  const Bytes declined = {0xFF, 0xFE, 0x01, 0xFF, 0xFC, 0x05};  // DONT echo, WONT status
  ASSERT_TRUE(server.WaitForReceived(declined.size()));
  EXPECT_EQ(server.Received(), declined);
}

TEST(Rfc2217Device, OpenFailsWithAReasonForEachServerThatCannotServe) {
  struct Case {
    const char* what;
    FakeRfc2217Server::ComPort comPort;
    FakeRfc2217Server::Answer answer;
    std::int32_t baud;
    int error;
    std::string reason;  // after "The server at 127.0.0.1:PORT "
  };
  // 00 00 25 80 is 0x2580, that is 9600, most significant byte first: a proper rate, but not the
  // one asked for.
  const auto answerBaud = [](std::uint8_t request, const Bytes& value) {
    return request == 1 ? Bytes{0x00, 0x00, 0x25, 0x80} : value;
  };
  // As a number these bytes are 1701147237, which still fits a positive 32-bit integer, so a look
  // at the sign alone would not tell that it is junk.
  const auto answerJunk = [](std::uint8_t request, const Bytes& value) {
    return request == 1 ? Bytes{0x65, 0x65, 0x72, 0x65} : value;
  };
  // A server that runs another rate gives EINVAL, since the request could not be met; the others
  // break or lack the protocol and give EPROTO. In the parity cases the first number picks the
  // MARK (1) or SPACE (2) probe of the open, and the second is the answer: 1 is no parity, 3 is
  // even.
  const Case cases[] = {
      {"silent",
       FakeRfc2217Server::ComPort::Ignore,
       {},
       115200,
       EPROTO,
       "does not speak RFC 2217: no answer to the COM port option within 300 ms."},
      {"telnet only",
       FakeRfc2217Server::ComPort::Refuse,
       {},
       115200,
       EPROTO,
       "refuses the COM port option of RFC 2217 (it is a telnet server, but no serial port "
       "server)."},
      {"no MARK", FakeRfc2217Server::ComPort::Accept, RefuseParityRequest(1, 1), 115200, EPROTO,
       "does not carry MARK parity (it set no parity): the ninth bit cannot be sent "
       "through it."},
      {"no SPACE", FakeRfc2217Server::ComPort::Accept, RefuseParityRequest(2, 3), 115200, EPROTO,
       "does not carry SPACE parity (it set even parity): the ninth bit cannot be sent through "
       "it."},
      {"other baud", FakeRfc2217Server::ComPort::Accept, answerBaud, 115200, EINVAL,
       "runs the line at 9600 baud, not at 115200."},
      {"junk baud", FakeRfc2217Server::ComPort::Accept, answerJunk, 115200, EPROTO,
       "answered the baud rate request with 65 65 72 65, which is no baud rate."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRfc2217Server server(c.comPort, c.answer);
    // The silent server must be given the short limit, because its expected reason quotes 300 ms.
    Rfc2217Device device(c.comPort == FakeRfc2217Server::ComPort::Ignore ? QuickToGiveUp : Patient);
    EXPECT_FALSE(device.Open(server.Name(), c.baud));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.LastErrno(), c.error);
    // Error texts name the server as HOST:PORT, so the scheme is cut from the name.
    const std::string where = server.Name().substr(std::string("rfc2217://").size());
    EXPECT_EQ(device.LastError(), "The server at " + where + " " + c.reason);
  }
}

TEST(Rfc2217Device, OpenFailsForARefusedConnectionAndAMalformedName) {
  // A port that was just free: nothing listens on it.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still zero from the initialisation, which makes the kernel choose a free one;
  // getsockname then tells which.
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  Rfc2217Device device(Patient);
  EXPECT_FALSE(device.Open("rfc2217://" + where, 115200));
  EXPECT_EQ(device.LastErrno(), ECONNREFUSED);
  EXPECT_EQ(device.LastError(),
            "The connection to " + where + " was refused: no server listens on that port.");

  // The same device is used again: a failed open must not stand in the way of the next, and its
  // error must give way to the new one.
  EXPECT_FALSE(device.Open("rfc2217://127.0.0.1", 115200));
  EXPECT_EQ(device.LastErrno(), EINVAL);
  EXPECT_EQ(device.LastError(),
            "The port name rfc2217://127.0.0.1 is not of the form rfc2217://HOST:PORT (PORT a "
            "number from 1 to 65535, an IPv6 address in brackets), optionally followed by "
            "?unchecked-parity.");
}

TEST(Rfc2217Device, ADroppedConnectionFailsTheReadAtOnceAndEveryCallAfterIt) {
  FakeRfc2217Server server;
  Rfc2217Device device(Patient);
  ASSERT_TRUE(device.Open(server.Name(), 115200)) << device.LastError();
  server.Disconnect();
  std::uint8_t buffer[16];
  // Without limit: only the closed connection can end this read.
  EXPECT_EQ(device.Read(buffer, sizeof buffer, std::chrono::microseconds(-1)).Status,
            ReadStatus::Failed);
  const std::string where = server.Name().substr(std::string("rfc2217://").size());
  EXPECT_EQ(device.LastError(), "The server at " + where + " closed the connection.");
  EXPECT_EQ(device.LastErrno(), ECONNRESET);
  const std::uint8_t byte = 0x05;
  EXPECT_FALSE(device.Write(&byte, 1));
  EXPECT_FALSE(device.SetParity(Parity::Mark));
  // The failure stays: this read has a second to wait, yet must report Failed and not Timeout.
  EXPECT_EQ(device.Read(buffer, sizeof buffer, 1s).Status, ReadStatus::Failed);
  // The calls that failed in between have not replaced the first reason with one of their own.
  EXPECT_EQ(device.LastError(), "The server at " + where + " closed the connection.");
}

// A subnegotiation that never ends would take every byte of the line after it: the
// operation would wait for its time-out and blame the device. The server is named.
TEST(Rfc2217Device, ASubnegotiationThatDoesNotEndFailsTheReadNamingTheServer) {
  struct Case {
    const char* what;
    Bytes sent;
    std::string reason;  // after "The server at 127.0.0.1:PORT "
  };
  // An ordinary run of line bytes without an FF, so nothing in it can end the subnegotiation
  // before it.
  const Bytes frame{0x05, 0x1E, 0x95, 0x02};
  Bytes endless{0xFF, 0xFA, 0x2C, 0x6A};
  // Makes 304 bytes, well over the limit of 128 and again without an ending, so the length is what
  // the device must complain of.
  endless.resize(endless.size() + 300, 0x41);
  const Case cases[] = {
      {"unended", Join({{0xFF, 0xFA, 0x2C, 0x6A, 0x01}, frame}),
       "began a telnet subnegotiation that did not end within 300 ms; the bytes of the line "
       "after it were lost in it."},
      {"too long", endless,
       "sent a telnet subnegotiation longer than any RFC 2217 answer (more than 128 bytes); "
       "the bytes of the line after it were lost in it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRfc2217Server server;
    Rfc2217Device device(QuickToGiveUp);
    ASSERT_TRUE(device.Open(server.Name(), 115200)) << device.LastError();
    server.Send(c.sent);
    std::uint8_t buffer[16];
    // The read itself has no limit, so only the device's own checks on the subnegotiation can end
    // it.
    EXPECT_EQ(device.Read(buffer, sizeof buffer, std::chrono::microseconds(-1)).Status,
              ReadStatus::Failed);
    const std::string where = server.Name().substr(std::string("rfc2217://").size());
    EXPECT_EQ(device.LastError(), "The server at " + where + " " + c.reason);
    EXPECT_EQ(device.LastErrno(), EPROTO);
    // The connection is given up for writing too, not just for the read that found the fault.
    EXPECT_FALSE(device.Write(buffer, 1));
  }
}

TEST(Rfc2217Device, AParityRefusedAfterTheOpenFailsTheNextCalls) {
  // Parity requests 0 to 3 belong to the open and 4 is the MARK below, so 5 is the SPACE after it.
  // The server answers that one with 1, no parity.
  FakeRfc2217Server server(FakeRfc2217Server::ComPort::Accept, RefuseParityRequest(5, 1));
  Rfc2217Device device(Patient);
  ASSERT_TRUE(device.Open(server.Name(), 115200)) << device.LastError();
  ASSERT_TRUE(device.SetParity(Parity::Mark));
  // True although the server refuses this very request: SetParity does not wait for the answer, so
  // the refusal can only come out in a later call.
  ASSERT_TRUE(device.SetParity(Parity::Space));
  ReadStatus last = ReadStatus::Data;
  // The server sends no data, so the read ends when the refusal arrives. The status starts as
  // Data, so the check below fails if nothing is written to it.
  ReadData(device, 1, &last);
  EXPECT_EQ(last, ReadStatus::Failed);
  const std::uint8_t byte = 0x05;
  EXPECT_FALSE(device.Write(&byte, 1));
  EXPECT_NE(device.LastError().find("does not carry SPACE parity (it set no parity)"),
            std::string::npos)
      << device.LastError();
}

TEST(Rfc2217Device, UncheckedParityTakesAnAnswerThatDiffers) {
  FakeRfc2217Server server(
      FakeRfc2217Server::ComPort::Accept,
      [](std::uint8_t request, const Bytes& value) { return request == 3 ? Bytes{1} : value; });
  Rfc2217Device device(Patient);
  // Without the suffix this server would fail the open at the MARK probe, as in the "no MARK" case
  // above, since it answers every parity request with 1.
  ASSERT_TRUE(device.Open(server.Name() + "?unchecked-parity", 115200)) << device.LastError();
  ASSERT_TRUE(device.SetParity(Parity::Mark));
  const std::uint8_t byte = 0x05;
  ASSERT_TRUE(device.Write(&byte, 1));
  // Nothing was cleared after the open, so its 95 bytes count as well: 95 + 7 for MARK + 1 data
  // byte = 103.
  EXPECT_TRUE(server.WaitForReceived(OpenSequence.size() + SetMark.size() + 1));
  std::uint8_t buffer[4];
  // Timeout shows two things: the differing answer to MARK did not fail the device, and it was not
  // passed on as data.
  EXPECT_EQ(device.Read(buffer, sizeof buffer, 50ms).Status, ReadStatus::Timeout);
}

TEST(Rfc2217Device, InterruptWakesARead) {
  FakeRfc2217Server server;
  Rfc2217Device device(Patient);
  ASSERT_TRUE(device.Open(server.Name(), 115200)) << device.LastError();
  // Given before any read waits, the interrupt must be remembered, or the read below, which has no
  // limit, would never return.
  device.Interrupt();
  std::uint8_t buffer[4];
  EXPECT_EQ(device.Read(buffer, sizeof buffer, std::chrono::microseconds(-1)).Status,
            ReadStatus::Interrupted);
  // The first read used the interrupt up, so this one runs into its time-out.
  EXPECT_EQ(device.Read(buffer, sizeof buffer, 20ms).Status, ReadStatus::Timeout);
}

TEST(Rfc2217Address, TakesHostAndPortOfWellFormedNamesOnly) {
  struct Case {
    const char* name;
    bool valid;
    const char* host;
    const char* port;
  };
  // The refused ports are zero, one above 65535, one with a leading zero, none at all and one with
  // a letter in it. The scheme is matched with its case, and an unknown option spoils the whole
  // name.
  const Case cases[] = {
      {"rfc2217://127.0.0.1:2000", true, "127.0.0.1", "2000"},
      {"rfc2217://bench-3.lab:65535", true, "bench-3.lab", "65535"},
      {"rfc2217://[::1]:7000", true, "::1", "7000"},
      {"rfc2217://host:0", false, "", ""},
      {"rfc2217://host:65536", false, "", ""},
      {"rfc2217://host:02000", false, "", ""},
      {"rfc2217://host:", false, "", ""},
      {"rfc2217://:2000", false, "", ""},
      {"rfc2217://host", false, "", ""},
      {"rfc2217://ho st:2000", false, "", ""},
      {"rfc2217://host:20x0", false, "", ""},
      {"rfc2217://[]:2000", false, "", ""},
      {"RFC2217://host:2000", false, "", ""},
      {"rfc2217://host:2000?unchecked", false, "", ""},
      {"/dev/ttyUSB0", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Rfc2217Address> address = ParseRfc2217Name(c.name);
    ASSERT_EQ(address.has_value(), c.valid);
    // A refused name has no address to look into; reading the empty optional would be undefined.
    if (!c.valid) continue;
    EXPECT_EQ(address->Host, c.host);
    EXPECT_EQ(address->Port, c.port);
  }
  // Host holds the IPv6 address without its brackets; Text puts them back, as otherwise the port
  // could not be told from the address.
  EXPECT_EQ(ParseRfc2217Name("rfc2217://[::1]:7000")->Text(), "[::1]:7000");
  EXPECT_FALSE(ParseRfc2217Name("rfc2217://host:2000")->UncheckedParity);
  const auto unchecked = ParseRfc2217Name("rfc2217://host:2000?unchecked-parity");
  ASSERT_TRUE(unchecked.has_value());
  EXPECT_TRUE(unchecked->UncheckedParity);
  EXPECT_EQ(unchecked->Port, "2000");
  // Only the scheme counts here. A name without a port is still an RFC 2217 name, so opening it
  // can explain what is malformed.
  EXPECT_TRUE(IsRfc2217Name("rfc2217://host"));
  EXPECT_FALSE(IsRfc2217Name("sim:bus.cfg"));
}

}  // namespace
