// The kernel's RS-485 mode asked of a port that has none: a pseudo-terminal answers as a
// USB adapter does (ENOTTY), and the port is refused with the reason, nothing changed.
#include <gtest/gtest.h>

#include <cerrno>

#include "link/comport.h"
#include "link/porterror.h"
#include "pseudoterminal.h"
#include "serial/nativeserialdevice.h"
#include "serial/termiosdevice.h"

namespace {

LineOptions WithRs485() {
  LineOptions options;
  options.Rs485 = Rs485Mode{true, 1, 2};
  return options;
}

TEST(Rs485Mode, APortWithoutItRefusesAndKeepsItsSettings) {
  PseudoTerminal terminal;
  TermiosDevice device;
  ASSERT_TRUE(device.Open(terminal.SlavePath(), 115200));
  const SlaveLine before = terminal.Line();
  EXPECT_FALSE(device.EnableRs485(*WithRs485().Rs485));
  EXPECT_EQ(device.LastErrno(), ENOTTY);
  const SlaveLine after = terminal.Line();
  EXPECT_EQ(after.Control, before.Control);
  EXPECT_EQ(after.OutputSpeed, before.OutputSpeed);
  EXPECT_TRUE(device.IsOpen());
}

TEST(Rs485Mode, OpeningAPortWithoutItIsAPortErrorWithTheReason) {
  PseudoTerminal terminal;
  COMport port;
  port.SetDeviceFactory(MakeNativeSerialDevice);
  port.SetLineOptions(WithRs485());
  EXPECT_THROW(port.Open(terminal.SlavePath(), 115200), PortError);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.LastErrno, ENOTTY);
  EXPECT_EQ(port.LastError, terminal.SlavePath() +
                                " has no kernel RS-485 mode (Inappropriate ioctl for device): a "
                                "USB adapter or a pseudo-terminal switches its transmitter "
                                "without the kernel; leave RS485 off.");
  // The port was let go: it opens again without the mode.
  port.SetLineOptions({});
  EXPECT_NO_THROW(port.Open(terminal.SlavePath(), 115200));
}

}  // namespace
