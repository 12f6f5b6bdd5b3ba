#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "serial/serialdevice.h"

// The line settings of a tty through the kernel's own termios2 calls. glibc's termios
// layer cannot carry an arbitrary baud rate, and its tcsetattr reports EINVAL on a
// pseudo-terminal (which clears PARENB by itself) although the settings took effect;
// the kernel's ioctls behave alike on a real port and a pseudo-terminal, and only a
// failing ioctl counts as a failure. Every function returns false with errno set.

// A tty's settings as the program found them, so that letting go of the port puts them
// back: a terminal used as a port must not be left raw and silent.
struct FoundLine {
  unsigned Input = 0;
  unsigned Output = 0;
  unsigned Control = 0;
  unsigned Local = 0;
  unsigned char Discipline = 0;
  std::array<unsigned char, 19> Characters{};
  unsigned InputSpeed = 0;
  unsigned OutputSpeed = 0;
};
bool ReadLine(int fd, FoundLine& found);
// Waits until what was written has left, then puts the settings back.
bool RestoreLine(int fd, const FoundLine& found);

// The RS-485 mode as found (TIOCGRS485); nullopt on a tty without the mode.
struct FoundRs485 {
  unsigned Flags = 0;
  unsigned DelayBeforeSend = 0;
  unsigned DelayAfterSend = 0;
};
std::optional<FoundRs485> ReadRs485(int fd);
bool RestoreRs485(int fd, const FoundRs485& found);

// Raw 8 data bits, 1 stop bit, no parity, CLOCAL|CREAD, no hardware or XON/XOFF flow
// control, no input parity checking (bytes come through whatever their parity bit),
// no character translation, at exactly the given baud rate. A rate the port cannot
// take (it reports back another one) fails with EINVAL.
bool ConfigureRawLine(int fd, std::int32_t baud);

// The parity used for sending: none, MARK (PARENB|CMSPAR|PARODD) or SPACE
// (PARENB|CMSPAR). Changes nothing else.
bool SetSendParity(int fd, Parity parity);

// Waits until everything written has left the line (tcdrain).
bool DrainOutput(int fd);
// Drops what waits in the receive queue.
bool DiscardInput(int fd);

// Holds DTR and RTS inactive. A tty without modem lines (a pseudo-terminal) is fine.
bool ClearModemLines(int fd);

// The kernel's RS-485 mode (TIOCSRS485) with RTS driven around each send and the
// delays given; read back to make sure the driver took it. A tty without the mode
// (ENOTTY: a USB adapter, a pseudo-terminal) is left as it was.
bool EnableRs485Mode(int fd, const Rs485Mode& mode);

// Exclusive use (TIOCEXCL): refuses further opens by other programs. IsExclusive
// tells whether someone has already claimed the tty (a privileged process may open a
// claimed tty all the same, so it has to ask).
bool IsExclusive(int fd, bool& exclusive);
bool MakeExclusive(int fd);
void ReleaseExclusive(int fd);
