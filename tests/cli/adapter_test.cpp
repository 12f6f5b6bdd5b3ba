// An adapter that gives back every byte sent (Echo=1 in the bus file): the host must be
// told, by --echo or Echo=1 in config.cfg.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "clibustest.h"

namespace {

class CliEcho : public CliBusTest {
 protected:
  // The bus file is written before a test body runs, so the commands in these tests meet an
  // echoing adapter.
  CliEcho() { WriteBus("Echo=1\n"); }
};

// The host takes its own command for the device's answer.
TEST_F(CliEcho, WithoutEchoAReadIsAProtocolError) {
  const CliResult result = Run({"read-flash", "out.hex", "--device", "Pump"});
  EXPECT_EQ(result.ExitCode, 10) << result.Err;
  EXPECT_TRUE(Has(result.Err, "Error of the protocol of connection.")) << result.Err;
}

TEST_F(CliEcho, WithTheEchoOptionOrKeyEveryOperationCompletes) {
  const std::vector<std::uint8_t> firmware = Pattern(700, 5);
  const std::vector<std::uint8_t> data = Pattern(90, 6);
  File("pump.hex", IntelHexText(firmware, true));
  File("pump.eep", IntelHexText(data, false));
  const CliResult flash =
      Run({"write-flash", "pump.hex", "--device", "Pump", "--yes", "--verify", "--echo"});
  ASSERT_EQ(flash.ExitCode, 0) << flash.Err;
  const CliResult eeprom =
      Run({"write-eeprom", "pump.eep", "--device", "Pump", "--yes", "--verify", "--echo"});
  ASSERT_EQ(eeprom.ExitCode, 0) << eeprom.Err;

  // Written only now, so the writes above depended on --echo alone; the reads below take the echo
  // from this key.
  WriteFile(dir / "config.cfg", "Port=sim:bus.cfg\r\nBaudrate=115200\r\nEcho=1\r\n");
  // The read covers the whole memory, so the 700 bytes written are compared after padding to
  // PumpFlash.
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), Padded(firmware, PumpFlash));
  EXPECT_EQ(ReadBack("read-eeprom", "Pump", PumpEeprom), Padded(data, PumpEeprom));
}

// A TCP port on 127.0.0.1 that was free a moment ago: nothing listens on it.
int ClosedPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port is 0 and bind lets the system pick a free port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname needs the size of the buffer here before it can fill in the port that was picked.
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  // The port is stored in network byte order. The socket never listened and is closed by now, so a
  // connection to it is refused.
  return ntohs(address.sin_port);
}

TEST(CliNetworkPort, ARefusedConnectionIsAPortErrorWithItsReason) {
  TempDir dir;
  const std::string where = "127.0.0.1:" + std::to_string(ClosedPort());
  // The test writes no config.cfg into the folder, so port and baud rate come from the options.
  const CliResult result =
      RunCli(dir.Path(), {"identify", "-a", "5", "--port", "rfc2217://" + where, "--baud", "9600"});
  EXPECT_EQ(result.ExitCode, 14);
  EXPECT_TRUE(Has(result.Err, "Port rfc2217://" + where + " error.\nThe connection to " + where +
                                  " was refused: no server listens on that port.\n"))
      << result.Err;

  // There is no colon and port number after nowhere, so the address itself is rejected, with the
  // same exit code 14 as a refused connection.
  const CliResult malformed =
      RunCli(dir.Path(), {"identify", "-a", "5", "--port", "rfc2217://nowhere", "--baud", "9600"});
  EXPECT_EQ(malformed.ExitCode, 14);
  EXPECT_TRUE(Has(malformed.Err, "is not of the form rfc2217://HOST:PORT")) << malformed.Err;
}

}  // namespace
