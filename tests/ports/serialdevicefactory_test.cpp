// The device chosen for a port name.
#include "ports/serialdevicefactory.h"

#include <gtest/gtest.h>

#include "link/termiosdevice.h"
#include "sim/simbus.h"

namespace {

TEST(SerialDeviceFactory, SimNamesGetTheBusOthersTheRealPort) {
  EXPECT_NE(dynamic_cast<SimBus*>(MakeSerialDevice("sim:bus.cfg").get()), nullptr);
  EXPECT_NE(dynamic_cast<TermiosDevice*>(MakeSerialDevice("/dev/ttyUSB0").get()), nullptr);
  EXPECT_NE(dynamic_cast<TermiosDevice*>(MakeSerialDevice("SIM:bus.cfg").get()), nullptr);
}

}  // namespace
