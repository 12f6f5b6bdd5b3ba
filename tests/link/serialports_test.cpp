/*
 * Builds a small copy of the kernel's tty folders in a temporary directory, lets ListSysfsTtys
 * walk it, and compares the described ports, order included, with a fixed list. The tree mixes
 * ports that must appear with entries that must be left out. A second test gives the function
 * folders that do not exist and expects an empty list.
 */
#include "serial/serialports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "serial/sysfsttys_linux.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

// A /sys and a /dev as the kernel lays them out for the usual kinds of port: an FTDI
// adapter (ttyUSB, the USB device two folders above the tty), an Arduino's USB modem
// (ttyACM, one folder above), a native UART, a reserved UART slot without a chip, a
// virtual console, and a tty whose node is missing from /dev.
class SysfsTree {
 public:
  SysfsTree() {
    Usb("devices/usb1/1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI");
    Tty("ttyUSB0", "devices/usb1/1-2/1-2:1.0/ttyUSB0", "ftdi_sio");
    Usb("devices/usb1/1-3", "2341", "0043", "Arduino (www.arduino.cc)", "", "");
    Tty("ttyACM0", "devices/usb1/1-3/1-3:1.0", "cdc_acm");
    Usb("devices/usb1/1-4", "10c4", "ea60", "", "", "0001");
    Tty("ttyUSB10", "devices/usb1/1-4/1-4:1.0/ttyUSB10", "cp210x");
    Usb("devices/usb1/1-5", "1a86", "7523", "", "USB Serial", "");
    Tty("ttyUSB2", "devices/usb1/1-5/1-5:1.0/ttyUSB2", "ch341-uart");
    Tty("ttyS0", "devices/pnp0/00:04", "serial");
    dir.Write("class/tty/ttyS0/type", "4\n");
    Tty("ttyS1", "devices/platform/serial8250", "serial8250");
    dir.Write("class/tty/ttyS1/type", "0\n");
    // This entry has a node in dev but no device link, so a missing node cannot be what keeps it
    // off the list.
    dir.Write("class/tty/tty0/dev", "4:0\n");
    dir.Write("dev/tty0", "");
    Tty("ttyUSB7", "devices/usb1/1-6/1-6:1.0/ttyUSB7", "ftdi_sio");
    // Tty has just made the node. Taking it away again leaves an adapter that has its device and
    // driver links but cannot be opened.
    fs::remove(dir / "dev/ttyUSB7");
  }

  std::vector<SerialPortInfo> List() const { return ListSysfsTtys(dir / "class/tty", dir / "dev"); }
  std::string Dev(const std::string& name) const { return dir / ("dev/" + name); }

 private:
  void Usb(const std::string& folder, const std::string& vendor, const std::string& product,
           const std::string& manufacturer, const std::string& productName,
           const std::string& serial) {
    dir.Write(folder + "/idVendor", vendor + "\n");
    dir.Write(folder + "/idProduct", product + "\n");
    // An empty text means the file is not there at all, as for an adapter that does not report it.
    if (!manufacturer.empty()) dir.Write(folder + "/manufacturer", manufacturer + "\n");
    if (!productName.empty()) dir.Write(folder + "/product", productName + "\n");
    if (!serial.empty()) dir.Write(folder + "/serial", serial + "\n");
  }

  // Links the class entry to its device folder and that folder to its driver, whose folder name is
  // the driver name the test expects back. Each device folder can serve one tty only, since making
  // the driver link a second time throws.
  void Tty(const std::string& name, const std::string& device, const std::string& driver) {
    fs::create_directories(dir / device);
    fs::create_directories(dir / ("drivers/" + driver));
    fs::create_directory_symlink(dir / ("drivers/" + driver), dir / (device + "/driver"));
    fs::create_directories(dir / ("class/tty/" + name));
    fs::create_directory_symlink(dir / device, dir / ("class/tty/" + name + "/device"));
    dir.Write("dev/" + name, "");
  }

  TempDir dir;
};

TEST(SerialPorts, SysfsListsRealPortsUsbFirstWithTheirAdaptersFacts) {
  const SysfsTree tree;
  const std::vector<SerialPortInfo> ports = tree.List();
  std::vector<std::string> described;
  for (const SerialPortInfo& port : ports) described.push_back(DescribeSerialPort(port));
  // USB ports come first, and ttyUSB2 stands before ttyUSB10, so numbers are compared as numbers
  // and not as text. An adapter without texts shows its ids alone, and ttyS0, which has no ids,
  // shows its driver.
  const std::vector<std::string> expected{
      tree.Dev("ttyACM0") + " (Arduino (www.arduino.cc), 2341:0043)",
      tree.Dev("ttyUSB0") + " (FTDI FT232R USB UART, 0403:6001, serial A50285BI)",
      tree.Dev("ttyUSB2") + " (USB Serial, 1a86:7523)",
      tree.Dev("ttyUSB10") + " (10c4:ea60, serial 0001)",
      tree.Dev("ttyS0") + " (serial)",
  };
  EXPECT_EQ(described, expected);
  ASSERT_EQ(ports.size(), expected.size());
  EXPECT_EQ(ports[1].Driver, "ftdi_sio");
  EXPECT_EQ(ports[1].Manufacturer, "FTDI");
  EXPECT_EQ(ports[1].Product, "FT232R USB UART");
  EXPECT_EQ(ports[1].SerialNumber, "A50285BI");
  EXPECT_FALSE(ports[4].Usb());
}

TEST(SerialPorts, NoSysfsMeansNoPorts) {
  const TempDir empty;
  EXPECT_TRUE(ListSysfsTtys(empty / "class/tty", empty / "dev").empty());
}

}  // namespace
