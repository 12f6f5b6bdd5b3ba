// The COM ports Windows knows, from HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: each value there
// names a port's device (\Device\VCP0 for an FTDI adapter, \Device\Serial0 for a UART)
// and holds its COM name. The USB ids need the SetupAPI's device tree, which this listing
// does not read: every port is listed by its name and its device's driver name.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/widestring_win.h"
#include "serial/serialports.h"

namespace {

// COM2 before COM10.
bool NameOrder(const SerialPortInfo& a, const SerialPortInfo& b) {
  const auto number = [](const std::string& name) {
    return name.size() > 3 ? std::atoi(name.c_str() + 3) : 0;
  };
  if (number(a.Name) != number(b.Name)) return number(a.Name) < number(b.Name);
  return a.Name < b.Name;
}

// \Device\VCP0 -> VCP, \Device\Serial0 -> Serial.
std::string DriverOf(const std::wstring& device) {
  std::wstring name = device.substr(device.find_last_of(L'\\') + 1);
  while (!name.empty() && name.back() >= L'0' && name.back() <= L'9') name.pop_back();
  return Narrow(name);
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts() {
  std::vector<SerialPortInfo> ports;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return ports;
  for (DWORD index = 0;; ++index) {
    wchar_t device[256];
    wchar_t name[256];
    DWORD deviceLength = 256;
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    const LONG result = ::RegEnumValueW(key, index, device, &deviceLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(name), &nameSize);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    SerialPortInfo port;
    port.Name = Narrow(std::wstring(name, wcsnlen(name, nameSize / sizeof(wchar_t))));
    port.Driver = DriverOf(std::wstring(device, deviceLength));
    ports.push_back(port);
  }
  ::RegCloseKey(key);
  std::sort(ports.begin(), ports.end(), NameOrder);
  return ports;
}
