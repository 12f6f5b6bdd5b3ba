/*
 * Checks how the readers of config.cfg, items.cfg and prefix.cfg turn text into settings, and the
 * exact messages they refuse it with. The table tests write each case's text into a new temporary
 * directory, run the reader on that directory and compare either the values or the text of the
 * StartupError. ErrorOf turns the exception into a string, so a refusal is compared like a value.
 * The remaining tests cover huge values, the length limit of the prefix, and files that are absent
 * or cannot be opened.
 */
#include "operations/startupconfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/comport.h"
#include "testfiles.h"

namespace {

// What a read of the files refuses them with: the StartupError's message, or "no error".
template <typename Read>
std::string ErrorOf(Read read) {
  // Only StartupError is turned into text; an exception of another type escapes and fails the
  // test. A read that succeeds where a refusal was expected fails too, since "no error" matches
  // none of the messages.
  try {
    read();
  } catch (const StartupError& error) {
    return error.what();
  }
  return "no error";
}

// When Error is set, Port and Baudrate are mere fillers: the test leaves the case before it
// compares them.
struct PortCase {
  const char* Name;
  const char* Text;
  const char* Port;
  std::int32_t Baudrate;
  const char* Error;  // null: no error
};

TEST(StartupConfigTest, ConfigFileRules) {
  // Blanks count on both sides of the equals sign: "Port " is not the key Port, and "/dev/ttyS0 "
  // keeps its blank, while a number with a blank after it is refused. $2580 and 0x2580 are both
  // 9600. 2147483648 is one more than a signed 32-bit number can hold. The carriage return belongs
  // to the line end, or the port would read "P\r".
  const PortCase cases[] = {
      {"plain", "Port=/dev/ttyUSB0\nBaudrate=19200\n", "/dev/ttyUSB0", 19200, nullptr},
      {"key in any letter case", "port=COM2\nBAUDRATE=9600", "COM2", 9600, nullptr},
      {"value kept as written", "Port=/dev/ttyS0 \nBaudrate=9600", "/dev/ttyS0 ", 9600, nullptr},
      {"first match counts", "Port=A\nPort=B\nBaudrate=1", "A", 1, nullptr},
      {"dollar hex", "Port=P\nBaudrate=$2580", "P", 9600, nullptr},
      {"0x hex", "Port=P\r\nBaudrate=0x2580\r\n", "P", 9600, nullptr},
      {"trailing blank", "Port=P\nBaudrate=9600 ", nullptr, 0,
       "File config.cfg format error\n'9600 ' is not a valid integer value"},
      {"empty baud rate", "Port=P\nBaudrate=", nullptr, 0,
       "File config.cfg format error\n'' is not a valid integer value"},
      {"missing baud rate", "Port=P\n", nullptr, 0, "config.cfg has no Baudrate line"},
      {"a blank makes another key", "Port = COM2\nBaudrate=9600", nullptr, 0,
       "config.cfg has no Port line"},
      {"empty port is a port", "Port=\nBaudrate=9600", "", 9600, nullptr},
      {"byte-order mark skipped", "\xEF\xBB\xBFPort=P\r\nBaudrate=9600", "P", 9600, nullptr},
      {"beyond 32 bits", "Port=P\nBaudrate=2147483648", nullptr, 0,
       "File config.cfg format error\n'2147483648' is not a valid integer value"},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new directory for each case, so that no file of an earlier case can be read by mistake.
    TempDir dir;
    dir.Write("config.cfg", c.Text);
    if (c.Error != nullptr) {
      EXPECT_EQ(ErrorOf([&] { ReadPortSettings(dir.Path()); }), c.Error);
      continue;
    }
    const PortSettings settings = ReadPortSettings(dir.Path());
    EXPECT_EQ(settings.Port, c.Port);
    EXPECT_EQ(settings.Baudrate, c.Baudrate);
  }
}

// The adapter's keys: each optional, each checked.
TEST(StartupConfigTest, LineOptionRules) {
  // Text is added after a valid Port and Baudrate, so an error can come only from the adapter's
  // keys.
  struct Case {
    const char* Name;
    const char* Text;
    bool Echo;
    std::optional<Rs485Mode> Rs485;
    const char* Error;  // null: no error
  };
  // RS485=1 alone gives RTS on send and no delays. Without it the other RS485 keys have no effect,
  // and the result holds no mode at all. $10 is a delay of 16, and 1001 is the first value above
  // the limit of 1000.
  const Case cases[] = {
      {"none", "", false, std::nullopt, nullptr},
      {"echo", "echo=1", true, std::nullopt, nullptr},
      {"echo off", "Echo=0", false, std::nullopt, nullptr},
      {"RS-485 defaults", "RS485=1", false, Rs485Mode{true, 0, 0}, nullptr},
      {"RS-485 inverted with delays",
       "RS485=1\nRS485RtsOnSend=0\nRS485DelayBeforeSend=2\nRS485DelayAfterSend=$10", false,
       Rs485Mode{false, 2, 16}, nullptr},
      {"RS-485 keys without RS485=1", "RS485DelayBeforeSend=2", false, std::nullopt, nullptr},
      {"echo out of range", "Echo=2", false, std::nullopt,
       "File config.cfg format error\nThe Echo value '2' must lie from 0 to 1"},
      {"delay out of range", "RS485=1\nRS485DelayAfterSend=1001", false, std::nullopt,
       "File config.cfg format error\nThe RS485DelayAfterSend value '1001' must lie from 0 to "
       "1000"},
      {"not a number", "Echo=yes", false, std::nullopt,
       "File config.cfg format error\n'yes' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("config.cfg", std::string("Port=P\nBaudrate=9600\n") + c.Text);
    if (c.Error != nullptr) {
      EXPECT_EQ(ErrorOf([&] { ReadPortSettings(dir.Path()); }), c.Error);
      continue;
    }
    const LineOptions options = ReadPortSettings(dir.Path()).Line;
    EXPECT_EQ(options.Echo, c.Echo);
    // The line options can also be read on their own; both ways must give the same Echo for the
    // same file.
    EXPECT_EQ(ReadLineOptions(dir.Path()).Echo, c.Echo);
    // Both must agree on whether there is a mode before the fields are compared. This has to be an
    // ASSERT: going on after a mismatch would dereference an empty optional.
    ASSERT_EQ(options.Rs485.has_value(), c.Rs485.has_value());
    if (!c.Rs485) continue;
    EXPECT_EQ(options.Rs485->RtsOnSend, c.Rs485->RtsOnSend);
    EXPECT_EQ(options.Rs485->DelayBeforeSendMs, c.Rs485->DelayBeforeSendMs);
    EXPECT_EQ(options.Rs485->DelayAfterSendMs, c.Rs485->DelayAfterSendMs);
  }
}

struct ItemsCase {
  const char* Name;
  const char* Text;
  std::vector<std::pair<std::string, int>> Items;
  const char* Error;
};

TEST(StartupConfigTest, ItemsFileRules) {
  // An address keeps its low byte: 300 is 256 + 44 and gives 44, -1 gives 255. It is looked up by
  // name, ignoring case, and the first match wins, so "a=2" after "A=1" gets 1. "Lonely" has an
  // empty name and so finds the 7 of "=7"; the empty line between A and B finds no such line, and
  // its empty value is refused. A minus sign is accepted before decimal digits but not before a
  // hex prefix.
  const ItemsCase cases[] = {
      {"in file order",
       "Pump=3\nValve=0x10\nFan=$FF",
       {{"Pump", 3}, {"Valve", 16}, {"Fan", 255}},
       nullptr},
      {"only the low byte", "Pump=300\nBack=-1", {{"Pump", 44}, {"Back", 255}}, nullptr},
      {"names differing in case share the first address",
       "A=1\na=2",
       {{"A", 1}, {"a", 1}},
       nullptr},
      {"a final line end adds no entry", "A=1\r\n", {{"A", 1}}, nullptr},
      {"empty file", "", {}, nullptr},
      {"name kept with its blanks", "Main pump =7", {{"Main pump ", 7}}, nullptr},
      {"a line without = takes the address of a line beginning with =",
       "=7\nLonely",
       {{"", 7}, {"", 7}},
       nullptr},
      {"empty line between entries",
       "A=1\n\nB=2",
       {},
       "File items.cfg format error\n'' is not a valid integer value"},
      {"no sign before a hex prefix",
       "Main=-0x10",
       {},
       "File items.cfg format error\n'-0x10' is not a valid integer value"},
      {"text after the digits",
       "Main=16 ",
       {},
       "File items.cfg format error\n'16 ' is not a valid integer value"},
  };
  for (const ItemsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("items.cfg", c.Text);
    if (c.Error != nullptr) {
      EXPECT_EQ(ErrorOf([&] { ReadDeviceItems(dir.Path()); }), c.Error);
      continue;
    }
    std::vector<std::pair<std::string, int>> items;
    // Flattened into pairs so that one comparison covers names, addresses, their order and their
    // number.
    for (const DeviceItem& item : ReadDeviceItems(dir.Path()))
      items.emplace_back(item.Name, item.Address);
    EXPECT_EQ(items, c.Items);
  }
}

struct PrefixCase {
  const char* Name;
  const char* Text;
  std::vector<std::uint8_t> Bytes;
  const char* Error;
};

TEST(StartupConfigTest, PrefixFileRules) {
  // Each line is one byte, cut to its low eight bits as in items.cfg: -1 gives 0xFF and 300 gives
  // 44.
  const PrefixCase cases[] = {
      {"bytes in file order", "$55\n-1\n0x10\n300", {0x55, 0xFF, 0x10, 44}, nullptr},
      {"an empty file gives no bytes", "", {}, nullptr},
      {"empty line", "1\n\n2", {}, "File prefix.cfg format error\n'' is not a valid integer value"},
      {"not a number",
       "1\nU",
       {},
       "File prefix.cfg format error\n'U' is not a valid integer value"},
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("prefix.cfg", c.Text);
    if (c.Error != nullptr) {
      EXPECT_EQ(ErrorOf([&] { ReadPrefixBytes(dir.Path()); }), c.Error);
      continue;
    }
    const std::optional<DataContainer> prefix = ReadPrefixBytes(dir.Path());
    // An empty file still yields a container, one of length 0; no container at all is the result
    // for an absent file.
    ASSERT_TRUE(prefix.has_value());
    EXPECT_EQ(std::vector<std::uint8_t>(prefix->Data(), prefix->Data() + prefix->Length()),
              c.Bytes);
  }
}

// A huge line (a file filled by mistake) gives a message of a few lines, not of its size.
TEST(StartupConfigTest, AHugeBadValueIsQuotedInPart) {
  TempDir dir;
  const std::string huge(2'000'000, '9');
  // The read is passed in as a callable, so that it runs only after the file has been written.
  const auto message = [&](const char* file, const std::string& text, auto read) {
    dir.Write(file, text);
    return ErrorOf(read);
  };
  // The first 80 characters, then three dots inside the quotes. The three files must shorten a
  // value in the same way.
  const std::string quoted = "'" + huge.substr(0, 80) + "...'";
  EXPECT_EQ(message("prefix.cfg", huge, [&] { ReadPrefixBytes(dir.Path()); }),
            "File prefix.cfg format error\n" + quoted + " is not a valid integer value");
  EXPECT_EQ(message("items.cfg", "A=" + huge, [&] { ReadDeviceItems(dir.Path()); }),
            "File items.cfg format error\n" + quoted + " is not a valid integer value");
  EXPECT_EQ(
      message("config.cfg", "Port=" + huge + "\nBaudrate=1", [&] { ReadPortSettings(dir.Path()); }),
      "File config.cfg format error\nThe Port value " + quoted + " is 2000000 characters long");
}

TEST(StartupConfigTest, AbsentPrefixFileGivesNoPrefix) {
  TempDir dir;
  EXPECT_FALSE(ReadPrefixBytes(dir.Path()).has_value());
}

// The prefix goes out in one write through the port's transmit buffer: a longer one
// is a format error of the file, not a send that would fail on every query.
TEST(StartupConfigTest, PrefixLongerThanTheTransmitBufferIsAFormatError) {
  TempDir dir;
  std::string fits;
  // Each line adds one byte, so the text fills the buffer exactly; the line end after the last one
  // must not count as another entry.
  for (int i = 0; i < COMport::BufferSize; ++i) fits += "85\n";
  dir.Write("prefix.cfg", fits);
  EXPECT_EQ(ReadPrefixBytes(dir.Path())->Length(), static_cast<std::uint32_t>(COMport::BufferSize));

  // One byte more is the smallest prefix that must be refused: 4099 against 4098.
  dir.Write("prefix.cfg", fits + "85\n");
  EXPECT_EQ(ErrorOf([&] { ReadPrefixBytes(dir.Path()); }),
            "File prefix.cfg format error\nThe prefix has 4099 bytes; at most 4098 fit the "
            "transmit buffer");
}

TEST(StartupConfigTest, MissingFilesNameThePathThatWasOpened) {
  TempDir dir;
  EXPECT_EQ(ErrorOf([&] { ReadPortSettings(dir.Path()); }),
            "Cannot open file " + dir.File("config.cfg"));
  EXPECT_EQ(ErrorOf([&] { ReadDeviceItems(dir.Path()); }),
            "Cannot open file " + dir.File("items.cfg"));
  // The prefix file may be absent, but a directory in its place is an error and not a missing
  // prefix.
  std::filesystem::create_directory(dir.File("prefix.cfg"));
  EXPECT_EQ(ErrorOf([&] { ReadPrefixBytes(dir.Path()); }),
            "Cannot open file " + dir.File("prefix.cfg") + " (is not a regular file)");

  // Without an argument the readers use the working directory, and the message then gives the bare
  // file name. Moving into the empty directory keeps files from where the tests were started out
  // of the result.
  WorkingDirectory here(dir.Path());
  EXPECT_EQ(ErrorOf([] { ReadPortSettings(); }), "Cannot open file config.cfg");
  EXPECT_EQ(ErrorOf([] { ReadDeviceItems(); }), "Cannot open file items.cfg");
}

}  // namespace
