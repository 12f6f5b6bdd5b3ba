// The device chosen for a port name.
#include "ports/serialdevicefactory.h"

#include <gtest/gtest.h>

#include "serial/rfc2217device.h"
#include "serial/termiosdevice.h"
#include "sim/simbus.h"

namespace {

TEST(SerialDeviceFactory, SimNamesGetTheBusNetworkNamesTheServerOthersTheRealPort) {
  EXPECT_NE(dynamic_cast<SimBus*>(MakeSerialDevice("sim:bus.cfg").get()), nullptr);
  EXPECT_NE(dynamic_cast<Rfc2217Device*>(MakeSerialDevice("rfc2217://host:2000").get()), nullptr);
  // A malformed network name still gets the network device, which says what is wrong.
  EXPECT_NE(dynamic_cast<Rfc2217Device*>(MakeSerialDevice("rfc2217://host").get()), nullptr);
  EXPECT_NE(dynamic_cast<TermiosDevice*>(MakeSerialDevice("/dev/ttyUSB0").get()), nullptr);
  EXPECT_NE(dynamic_cast<TermiosDevice*>(MakeSerialDevice("SIM:bus.cfg").get()), nullptr);
}

}  // namespace
