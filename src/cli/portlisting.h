#pragma once

#include <string>
#include <vector>

#include "serial/serialports.h"

// What `tarvelin-cli ports` prints: a line per port ("/dev/ttyUSB0 (FTDI FT232R USB UART,
// 0403:6001, serial A50285BI)"), or "No serial port found." on a machine without one.
std::string PortListingText(const std::vector<SerialPortInfo>& ports);

// The same with --json: {"command": "ports", "ports": [...], "version": 1}, each port with
// name, driver and, for a USB adapter, vendor_id, product_id, manufacturer, product and
// serial_number (null for a port that is not on USB).
std::string PortListingJson(const std::vector<SerialPortInfo>& ports);
