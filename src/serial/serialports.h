#pragma once

#include <string>
#include <vector>

// A serial port of this machine, as the set-up dialog, `tarvelin-cli ports` and a port
// that fails to open name it.
struct SerialPortInfo {
  std::string Name;    // what Port= of config.cfg takes: /dev/ttyUSB0
  std::string Driver;  // the system's driver (ftdi_sio, cp210x, cdc_acm, serial), or empty
  // A USB adapter's ids (four hexadecimal digits each) and the texts it reports; all
  // empty for a port that is not on USB.
  std::string VendorId;
  std::string ProductId;
  std::string Manufacturer;
  std::string Product;
  std::string SerialNumber;

  bool Usb() const { return !VendorId.empty(); }
};

// The serial ports present: USB adapters first, then the others, each in the order of
// their names (ttyUSB2 before ttyUSB10). Platform-private (serialports_linux.cpp reads
// /sys/class/tty).
std::vector<SerialPortInfo> ListSerialPorts();

// "/dev/ttyUSB0 (FTDI FT232R USB UART, 0403:6001, serial A50285BI)"; a port without USB
// facts is its name with its driver, "/dev/ttyS0 (serial)".
std::string DescribeSerialPort(const SerialPortInfo& port);
