#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>

#include "serial/serialports.h"
#include "serial/sysfsttys_linux.h"

namespace fs = std::filesystem;

namespace {

// A sysfs attribute: its first line; empty when it is not there.
std::string Attribute(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// The USB device a tty hangs from: the nearest folder above it with an idVendor (the
// interface of a ttyACM, or the interface above a ttyUSB's own folder).
void AddUsbFacts(const fs::path& device, SerialPortInfo& port) {
  fs::path folder = device;
  for (int level = 0; level < 4 && folder.has_relative_path(); ++level) {
    std::error_code code;
    if (fs::exists(folder / "idVendor", code)) {
      port.VendorId = Attribute(folder / "idVendor");
      port.ProductId = Attribute(folder / "idProduct");
      port.Manufacturer = Attribute(folder / "manufacturer");
      port.Product = Attribute(folder / "product");
      port.SerialNumber = Attribute(folder / "serial");
      return;
    }
    folder = folder.parent_path();
  }
}

// ttyUSB2 before ttyUSB10: the digits at the end count as a number.
std::tuple<bool, std::string, unsigned long> SortKey(const SerialPortInfo& port) {
  std::size_t digits = port.Name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(port.Name[digits - 1]))) --digits;
  const std::string number = port.Name.substr(digits).substr(0, 9);
  return {!port.Usb(), port.Name.substr(0, digits), number.empty() ? 0 : std::stoul(number)};
}

}  // namespace

std::vector<SerialPortInfo> ListSysfsTtys(const std::string& sysClassTty,
                                          const std::string& devFolder) {
  std::vector<SerialPortInfo> ports;
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(sysClassTty, code)) {
    const fs::path tty = entry.path();
    std::error_code missing;
    const fs::path device = fs::canonical(tty / "device", missing);
    if (missing) continue;
    const std::string type = Attribute(tty / "type");
    if (type == "0") continue;
    SerialPortInfo port;
    port.Name = devFolder + "/" + tty.filename().string();
    if (!fs::exists(port.Name, missing)) continue;
    const fs::path driver = fs::canonical(device / "driver", missing);
    if (!missing) port.Driver = driver.filename().string();
    AddUsbFacts(device, port);
    ports.push_back(port);
  }
  std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    return SortKey(a) < SortKey(b);
  });
  return ports;
}

std::vector<SerialPortInfo> ListSerialPorts() { return ListSysfsTtys("/sys/class/tty", "/dev"); }
