/*
 * Builds fixed sample data for tests; the second port leaves the fields from VendorId to
 * SerialNumber at their defaults.
 */
#include "serialportsamples.h"

std::vector<SerialPortInfo> TwoSerialPorts() {
  SerialPortInfo usb;
  usb.Name = "/dev/ttyUSB0";
  usb.Driver = "ftdi_sio";
  usb.VendorId = "0403";
  usb.ProductId = "6001";
  usb.Manufacturer = "FTDI";
  usb.Product = "FT232R USB UART";
  usb.SerialNumber = "A50285BI";
  SerialPortInfo native;
  native.Name = "/dev/ttyS0";
  native.Driver = "serial";
  return {usb, native};
}
