#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/datacontainer.h"
#include "serial/lineoptions.h"

// A configuration file that stops the start-up; what() is the message to show, e.g.
// "Cannot open file config.cfg" or "File items.cfg format error\n'x' is not a valid
// integer value".
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PortSettings {
  std::string Port;
  std::int32_t Baudrate = 0;
  LineOptions Line;
};

struct DeviceItem {
  std::string Name;
  std::uint8_t Address = 0;
};

// The three file names, relative to the working directory (or a directory given).
constexpr const char* ConfigFileName = "config.cfg";
constexpr const char* ItemsFileName = "items.cfg";
constexpr const char* PrefixFileName = "prefix.cfg";

// The longest Port value taken; no device path is longer.
constexpr std::size_t MaxPortNameLength = 4096;

// config.cfg: Port as written, Baudrate as an integer; both lines must be there ("config.cfg
// has no Port line"). A relative sim: path in a config.cfg of another directory is taken
// from that directory (sim:bus.cfg in /etc/tarvelin is sim:/etc/tarvelin/bus.cfg).
// The line options (below) come with it. Throws StartupError.
PortSettings ReadPortSettings(const std::string& directory = "");
// The adapter's keys of config.cfg, each optional: Echo=1 (the adapter gives back what
// it sends), RS485=1 (the kernel's RS-485 mode) with RS485RtsOnSend (1, the default: RTS
// active while sending; 0: the reverse), RS485DelayBeforeSend and RS485DelayAfterSend
// (milliseconds, 0 to 1000, default 0). Throws StartupError for a value out of range.
LineOptions ReadLineOptions(const std::string& directory = "");
// config.cfg's Port alone (the Baudrate line need not be valid). Throws StartupError.
std::string ReadPortName(const std::string& directory = "");
// items.cfg: one entry per line, in order. Throws StartupError.
std::vector<DeviceItem> ReadDeviceItems(const std::string& directory = "");
// prefix.cfg: none when the file does not exist; otherwise one byte per line, at most
// Transceiver::BufferSize of them (the whole prefix goes out in one write).
// Throws StartupError.
std::optional<DataContainer> ReadPrefixBytes(const std::string& directory = "");

// The format error of a prefix of this many bytes that the transmit buffer cannot hold
// (also for a Transceiver::SetPrefix that refuses it).
StartupError PrefixTooLong(std::size_t bytes);
