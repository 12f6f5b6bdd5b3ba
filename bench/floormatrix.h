#pragma once

// Host time against the protocol's floor for ATmega328P and ATmega2560, at 9600, 115200
// and 1 Mbaud, with no adapter model, the USB adapter model at its factory 16 ms, and at
// 16 ms with low latency granted (1 ms): flash write, verify and read on the simulated
// bus at its real time scale, each as a ratio to the floor and to the best host at that
// latency (idealhost.h), with the CPU time of the process and of the bus for it.
struct FloorMatrixOptions {
  // The CI form: ATmega328P at 1 Mbaud, write and verify of its first 64 pages, at each
  // adapter setting (about 10 s).
  bool Short = false;
  // Whole flashes at 9600 baud too, reads included (an hour and more); otherwise the 9600
  // rows cover the first 32 pages and leave the read out.
  bool Full = false;
  // Measure as the machine idles, without asking for a low wake-up latency
  // (wakelatency.h); the header says which it was.
  bool IdleAsIs = false;
  // After each row, where the host's time went: the mean loss per gap (wirelosses.h).
  bool Losses = false;
  long OnlyBaud = 0;                // 0: every rate
  const char* OnlyModel = nullptr;  // "ATmega328P" or "ATmega2560"; null: both
};

// Prints the table on standard output; false when an operation failed or the characters
// on the line were not those the protocol requires (said on standard error).
bool RunFloorMatrix(const FloorMatrixOptions& options);
