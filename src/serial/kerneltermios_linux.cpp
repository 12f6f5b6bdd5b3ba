// Only the kernel's headers here: <asm/termbits.h> and glibc's <termios.h> define
// struct termios differently and cannot meet in one translation unit.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "serial/kerneltermios.h"

namespace {

// A port may round the rate to what its clock divides to; more than this is a rate
// the port cannot take (serial receivers tolerate about 2 %).
constexpr double RateTolerance = 0.02;

// Repeats the call while a signal interrupts it, so that callers see only real failures, with
// errno from the last try.
bool Ioctl(int fd, unsigned long request, void* argument) {
  int result;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result >= 0;
}

// For requests whose argument is the number itself, not a pointer to it.
bool IoctlValue(int fd, unsigned long request, unsigned long value) {
  int result;
  do {
    result = ::ioctl(fd, request, value);
  } while (result < 0 && errno == EINTR);
  return result >= 0;
}

bool GetLine(int fd, termios2& line) { return Ioctl(fd, TCGETS2, &line); }
bool PutLine(int fd, const termios2& line) {
  // TCSETS2 applies the settings at once, without waiting for output; it only reads the structure,
  // so the const can be cast away.
  return Ioctl(fd, TCSETS2, const_cast<termios2*>(&line));
}

// Edits settings already read from the tty, so bits not named here keep their values.
void MakeRaw(termios2& line, std::int32_t baud) {
  line.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                             ICRNL | IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
  line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  line.c_lflag &=
      ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN | EXTPROC);
  // The rate code sits in the CBAUD bits for output and, shifted by IBSHIFT, for input. Both are
  // cleared before BOTHER goes in, which makes the kernel take the rates from c_ispeed and
  // c_ospeed as plain numbers.
  line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS |
                                         CBAUD | (CBAUD << IBSHIFT));
  line.c_cflag |= static_cast<tcflag_t>(CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT));
  line.c_ispeed = static_cast<speed_t>(baud);
  line.c_ospeed = static_cast<speed_t>(baud);
  // A blocking read returns as soon as one byte is there, with no timer running between bytes.
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
}

// For 19200 wanted, 384 either way is allowed: 19500 reported passes, 19600 does not.
bool RateTaken(speed_t reported, std::int32_t wanted) {
  const double difference = std::abs(static_cast<double>(reported) - static_cast<double>(wanted));
  return difference <= RateTolerance * static_cast<double>(wanted);
}

}  // namespace

bool ConfigureRawLine(int fd, std::int32_t baud) {
  if (baud <= 0) {
    errno = EINVAL;
    return false;
  }
  termios2 line{};
  if (!GetLine(fd, line)) return false;
  MakeRaw(line, baud);
  if (!PutLine(fd, line)) return false;
  // The kernel can accept the call and still set another rate, so the settings are read back and
  // the output rate is compared.
  termios2 taken{};
  if (!GetLine(fd, taken)) return false;
  if (!RateTaken(taken.c_ospeed, baud)) {
    errno = EINVAL;
    return false;
  }
  return true;
}

bool SetSendParity(int fd, Parity parity) {
  termios2 line{};
  if (!GetLine(fd, line)) return false;
  // All three bits go first, so that a change from Mark to Space drops PARODD and no parity leaves
  // none of them. With CMSPAR the parity bit is constant: 1 with PARODD, 0 without.
  line.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
  if (parity == Parity::Mark) line.c_cflag |= static_cast<tcflag_t>(PARENB | CMSPAR | PARODD);
  if (parity == Parity::Space) line.c_cflag |= static_cast<tcflag_t>(PARENB | CMSPAR);
  return PutLine(fd, line);
}

// The header gives Characters a size of its own; the copies in both directions need it to equal
// the kernel's array.
static_assert(sizeof(FoundLine::Characters) == sizeof(termios2::c_cc));

bool ReadLine(int fd, FoundLine& found) {
  termios2 line{};
  if (!GetLine(fd, line)) return false;
  found.Input = line.c_iflag;
  found.Output = line.c_oflag;
  found.Control = line.c_cflag;
  found.Local = line.c_lflag;
  found.Discipline = line.c_line;
  std::copy(std::begin(line.c_cc), std::end(line.c_cc), found.Characters.begin());
  found.InputSpeed = line.c_ispeed;
  found.OutputSpeed = line.c_ospeed;
  return true;
}

bool RestoreLine(int fd, const FoundLine& found) {
  termios2 line{};
  line.c_iflag = found.Input;
  line.c_oflag = found.Output;
  line.c_cflag = found.Control;
  line.c_lflag = found.Local;
  line.c_line = found.Discipline;
  std::copy(found.Characters.begin(), found.Characters.end(), std::begin(line.c_cc));
  line.c_ispeed = found.InputSpeed;
  line.c_ospeed = found.OutputSpeed;
  // TCSETSW2 lets pending output leave under the settings it was written for before these take
  // over.
  return Ioctl(fd, TCSETSW2, &line);
}

std::optional<FoundRs485> ReadRs485(int fd) {
  serial_rs485 settings{};
  if (!Ioctl(fd, TIOCGRS485, &settings)) return std::nullopt;
  return FoundRs485{settings.flags, settings.delay_rts_before_send, settings.delay_rts_after_send};
}

bool RestoreRs485(int fd, const FoundRs485& found) {
  serial_rs485 settings{};
  // The current settings are read first, so that fields FoundRs485 does not carry are written back
  // unchanged.
  if (!Ioctl(fd, TIOCGRS485, &settings)) return false;
  settings.flags = found.Flags;
  settings.delay_rts_before_send = found.DelayBeforeSend;
  settings.delay_rts_after_send = found.DelayAfterSend;
  return Ioctl(fd, TIOCSRS485, &settings);
}

// With a nonzero argument TCSBRK sends no break and only waits for the output to drain.
bool DrainOutput(int fd) { return IoctlValue(fd, TCSBRK, 1); }

bool DiscardInput(int fd) { return IoctlValue(fd, TCFLSH, TCIFLUSH); }

bool ClearModemLines(int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  // TIOCMBIC clears just the bits named. ENOTTY and EINVAL count as a tty without modem lines,
  // which is a success here.
  if (Ioctl(fd, TIOCMBIC, &lines)) return true;
  return errno == ENOTTY || errno == EINVAL;
}

bool EnableRs485Mode(int fd, const Rs485Mode& mode) {
  serial_rs485 settings{};
  if (!Ioctl(fd, TIOCGRS485, &settings)) return false;
  // The two RTS flags give its level during and after a send. Clearing both first leaves exactly
  // one set below, whatever was there before.
  settings.flags &= ~static_cast<__u32>(SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND |
                                        SER_RS485_RX_DURING_TX);
  settings.flags |= SER_RS485_ENABLED;
  settings.flags |= mode.RtsOnSend ? SER_RS485_RTS_ON_SEND : SER_RS485_RTS_AFTER_SEND;
  settings.delay_rts_before_send = mode.DelayBeforeSendMs;
  settings.delay_rts_after_send = mode.DelayAfterSendMs;
  if (!Ioctl(fd, TIOCSRS485, &settings)) return false;
  // A driver may accept the request and yet leave the mode off, so the enable flag is read back;
  // the delays are not compared.
  serial_rs485 taken{};
  if (!Ioctl(fd, TIOCGRS485, &taken)) return false;
  if ((taken.flags & SER_RS485_ENABLED) == 0) {
    errno = EOPNOTSUPP;
    return false;
  }
  return true;
}

bool IsExclusive(int fd, bool& exclusive) {
  int state = 0;
  // Set before the query, so that a failed one leaves false and not the caller's old value.
  exclusive = false;
  if (!Ioctl(fd, TIOCGEXCL, &state)) return false;
  exclusive = state != 0;
  return true;
}

bool MakeExclusive(int fd) { return Ioctl(fd, TIOCEXCL, nullptr); }

void ReleaseExclusive(int fd) { Ioctl(fd, TIOCNXCL, nullptr); }
