/*
 * Builds a port's display text by collecting the facts that are present, then joining them with
 * commas in parentheses after the name.
 */
#include "serial/serialports.h"

std::string DescribeSerialPort(const SerialPortInfo& port) {
  std::vector<std::string> facts;
  if (port.Usb()) {
    std::string what = port.Manufacturer;
    if (!port.Product.empty()) what += (what.empty() ? "" : " ") + port.Product;
    if (!what.empty()) facts.push_back(what);
    facts.push_back(port.VendorId + ":" + port.ProductId);
    if (!port.SerialNumber.empty()) facts.push_back("serial " + port.SerialNumber);
  } else if (!port.Driver.empty()) {
    facts.push_back(port.Driver);
  }
  // With no facts the bare name is returned, without empty parentheses.
  if (facts.empty()) return port.Name;
  std::string text = port.Name + " (";
  for (std::size_t i = 0; i < facts.size(); ++i) text += (i > 0 ? ", " : "") + facts[i];
  return text + ")";
}
