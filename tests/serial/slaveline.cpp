// Kernel headers only: <asm/termbits.h> cannot meet glibc's <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "pseudoterminal.h"

SlaveLine ReadSlaveLine(int master) {
  termios2 line{};
  if (::ioctl(master, TCGETS2, &line) < 0) return {};
  return {line.c_iflag, line.c_oflag, line.c_cflag, line.c_lflag, line.c_ispeed, line.c_ospeed};
}

char SendParity(const SlaveLine& line) {
  // Without CMSPAR, a PARODD left behind gives '?' and so cannot pass for no parity. With CMSPAR,
  // PARODD means MARK and its absence SPACE.
  if ((line.Control & CMSPAR) == 0) return (line.Control & PARODD) == 0 ? 'N' : '?';
  return (line.Control & PARODD) != 0 ? 'M' : 'S';
}
