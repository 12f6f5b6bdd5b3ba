#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The slave's line settings as the master side sees them (the kernel's termios2).
struct SlaveLine {
  unsigned Input = 0;
  unsigned Output = 0;
  unsigned Control = 0;
  unsigned Local = 0;
  unsigned InputSpeed = 0;
  unsigned OutputSpeed = 0;
};

// The parity the slave sends with, as the master sees it (the pseudo-terminal drops
// PARENB itself): 'M' MARK, 'S' SPACE, 'N' none, '?' odd or even.
char SendParity(const SlaveLine& line);

// A pseudo-terminal pair: the test holds the master, the code under test opens
// SlavePath. A pseudo-terminal carries no parity bit, but termios calls on the master
// act on the slave, so the master sees the parity the slave sends with.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& SlavePath() const { return slave_; }
  int Master() const { return master_; }
  // The slave side hangs up.
  void CloseMaster();

  // What the slave sent, count bytes, waiting at most the patience.
  std::vector<std::uint8_t> Read(std::size_t count,
                                 std::chrono::milliseconds patience = std::chrono::seconds(10));
  // One byte the slave sent and when it reached the master: after EmptyAt (the master
  // found nothing to read then), at ReadAt at the latest.
  struct Arrival {
    std::uint8_t Byte = 0;
    std::chrono::steady_clock::time_point EmptyAt;
    std::chrono::steady_clock::time_point ReadAt;
  };
  // Reads count bytes one at a time with their arrival bounds, at most the patience.
  std::vector<Arrival> ReadArrivals(std::size_t count,
                                    std::chrono::milliseconds patience = std::chrono::seconds(10));
  void Write(const std::vector<std::uint8_t>& bytes);
  SlaveLine Line() const;

 private:
  int master_ = -1;
  std::string slave_;
};

// Reads the slave's settings through a master descriptor (kernel headers only).
SlaveLine ReadSlaveLine(int master);
