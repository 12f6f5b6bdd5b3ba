#pragma once

#include <chrono>

// The pauses and waits of the wire protocol, in one table. The defaults are the protocol's
// own and the product keeps them; a test passes a table of its own where it must (a short
// watchdog for a device that falls silent, longer signature waits on a loaded machine).
// The Transceiver is given the table when it is made, and everything above it reads it there.
struct ProtocolTimings {
  using Milliseconds = std::chrono::milliseconds;

  // Between the address byte and the command bytes of every command frame, counted from
  // the moment the address byte has left the line.
  Milliseconds AddressPause{4};
  // After the prefix bytes, before the address byte of the signature query.
  Milliseconds PrefixPause{100};
  // After each signature query, before the host looks at the answer (at most 4 queries).
  Milliseconds SignatureWait{100};
  // After the signature check, before the command that starts a write or an EEPROM read.
  Milliseconds StartPause{10};
  // Before each page request.
  Milliseconds PageRequestPause{4};
  // Between the device's request and the block that answers it.
  Milliseconds BlockPause{4};
  // From the device's last character to the first frame of the next operation.
  Milliseconds SettlePause{4};
  // After the done reply of an EEPROM write, before its success is reported.
  Milliseconds EepromDonePause{200};
  // The longest wait for the next expected reply frame or block.
  Milliseconds WatchDog{8000};
  // What the wait for the answer to an EEPROM block grows by for each of its bytes: a
  // cell takes about 3.3 ms to write and the device answers once all are written (a 4 KB
  // EEPROM needs some 13.5 s, longer than the watchdog allows for one reply).
  Milliseconds EepromByteAllowance{4};
};
