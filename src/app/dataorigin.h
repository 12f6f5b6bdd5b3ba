#pragma once

#include <QString>
#include <cstdint>

// Where data read from a device came from, so that they are never taken for a file and
// never go into another node unasked.
struct DataOrigin {
  QString Device;  // "Pump (17)": the device-list name with its bus address
  std::uint8_t Address = 0;
  QString Model;  // "ATmega328P"

  // "Read from Pump (17), ATmega328P"
  QString Text() const { return QStringLiteral("Read from %1, %2").arg(Device, Model); }
};
