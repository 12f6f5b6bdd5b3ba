/*
 * Renders a list of serial ports either as lines for the terminal or as an indented JSON document.
 * In the JSON each port has the same keys, with null where a value does not apply, so a reader
 * need not test for missing ones.
 */
#include "cli/portlisting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "cli/jsonsummary.h"

namespace {

// Keeps "empty" and "absent" apart: a USB adapter without a serial number gets "", a port that is
// not on USB gets null.
QJsonValue TextOrNull(bool present, const std::string& text) {
  return present ? QJsonValue(QString::fromStdString(text)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

std::string PortListingText(const std::vector<SerialPortInfo>& ports) {
  if (ports.empty()) return "No serial port found.\n";
  std::string text;
  for (const SerialPortInfo& port : ports) text += DescribeSerialPort(port) + "\n";
  return text;
}

std::string PortListingJson(const std::vector<SerialPortInfo>& ports) {
  QJsonArray list;
  for (const SerialPortInfo& port : ports) {
    QJsonObject entry;
    entry["name"] = QString::fromStdString(port.Name);
    // The driver has no flag of its own, so an empty name means null.
    entry["driver"] = TextOrNull(!port.Driver.empty(), port.Driver);
    entry["vendor_id"] = TextOrNull(port.Usb(), port.VendorId);
    entry["product_id"] = TextOrNull(port.Usb(), port.ProductId);
    entry["manufacturer"] = TextOrNull(port.Usb(), port.Manufacturer);
    entry["product"] = TextOrNull(port.Usb(), port.Product);
    entry["serial_number"] = TextOrNull(port.Usb(), port.SerialNumber);
    list.append(entry);
  }
  QJsonObject document;
  document["command"] = "ports";
  document["ports"] = list;
  document["version"] = JsonSchemaVersion;
  return QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}
