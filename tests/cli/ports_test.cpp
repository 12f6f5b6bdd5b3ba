/*
 * Checks the listing of serial ports in two stages. First the text and JSON functions get fixed
 * sample ports, so that every field can be compared with a known value. Then the ports command
 * itself runs, and its output is compared with the same functions applied to the ports of the
 * machine the test runs on.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/portlisting.h"
#include "clitestsupport.h"
#include "serial/serialports.h"
#include "serialportsamples.h"

namespace {

QJsonObject Parsed(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

TEST(CliPorts, ListingNamesEachPortWithItsAdaptersFactsAsTextAndJson) {
  EXPECT_EQ(PortListingText(TwoSerialPorts()),
            "/dev/ttyUSB0 (FTDI FT232R USB UART, 0403:6001, serial A50285BI)\n"
            "/dev/ttyS0 (serial)\n");
  EXPECT_EQ(PortListingText({}), "No serial port found.\n");

  const QJsonObject document = Parsed(PortListingJson(TwoSerialPorts()));
  EXPECT_EQ(document["command"].toString(), "ports");
  EXPECT_EQ(document["version"].toInt(), 1);
  const QJsonArray ports = document["ports"].toArray();
  ASSERT_EQ(ports.size(), 2);
  const QJsonObject usb = ports[0].toObject();
  EXPECT_EQ(usb["name"].toString(), "/dev/ttyUSB0");
  EXPECT_EQ(usb["driver"].toString(), "ftdi_sio");
  EXPECT_EQ(usb["vendor_id"].toString(), "0403");
  EXPECT_EQ(usb["product_id"].toString(), "6001");
  EXPECT_EQ(usb["manufacturer"].toString(), "FTDI");
  EXPECT_EQ(usb["product"].toString(), "FT232R USB UART");
  EXPECT_EQ(usb["serial_number"].toString(), "A50285BI");
  const QJsonObject native = ports[1].toObject();
  EXPECT_EQ(native["driver"].toString(), "serial");
  // A port without a USB adapter keeps these keys with the value null; a missing key would not
  // count as null here.
  for (const char* key : {"vendor_id", "product_id", "manufacturer", "product", "serial_number"}) {
    EXPECT_TRUE(native[key].isNull()) << key;
  }
  EXPECT_TRUE(Parsed(PortListingJson({}))["ports"].toArray().isEmpty());
}

// The command needs no configuration and no device: it lists this machine's ports.
TEST(CliPorts, TheCommandListsThisMachinesPortsWithoutAnyConfiguration) {
  // An empty directory, so there is no configuration the command could find in it.
  TempDir empty;
  const CliResult text = RunCli(empty.Path(), {"ports"});
  EXPECT_EQ(text.ExitCode, 0) << text.Err;
  // The ports are listed again for the comparison, so they must not change while the test runs.
  EXPECT_EQ(text.Out, PortListingText(ListSerialPorts()));
  const CliResult json = RunCli(empty.Path(), {"ports", "--json"});
  EXPECT_EQ(json.ExitCode, 0) << json.Err;
  EXPECT_EQ(json.Out, PortListingJson(ListSerialPorts()));

  const CliResult withDevice = RunCli(empty.Path(), {"ports", "--address", "5"});
  EXPECT_EQ(withDevice.ExitCode, 2);
  EXPECT_NE(withDevice.Err.find("ports lists the serial ports of this machine; it takes no device"),
            std::string::npos)
      << withDevice.Err;
}

}  // namespace
