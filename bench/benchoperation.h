#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/transceiver.h"
#include "operations/deviceoperations.h"
#include "operations/programstate.h"
#include "unattendedshell.h"

// A device model as the benchmarks run it: sizes in bytes.
struct BenchModel {
  const char* Name;
  std::uint32_t Signature;
  std::int32_t FlashSize;
  std::int32_t EepromSize;
  std::int32_t PageSize;
  int Pages() const { return FlashSize / PageSize; }
};
inline constexpr BenchModel ATmega328P{"ATmega328P", 0x1E950F, 32768, 1024, 128};
inline constexpr BenchModel ATmega2560{"ATmega2560", 0x1E9801, 262144, 4096, 256};

enum class BenchOperation { Write, Verify, Read };
const char* OperationName(BenchOperation operation);

// The window's flash operations on an open transceiver, for an identified device of a
// model at an address, with a random image of the first `imageBytes` of its flash (whole
// pages), as a user who opened that file and clicked the button runs them.
class OperationBench {
 public:
  using Millis = std::chrono::duration<double, std::milli>;

  OperationBench(Transceiver& transceiver, const BenchModel& model, std::uint8_t address,
                 std::int32_t imageBytes, std::uint32_t seed = 12345);

  // Runs the operation to its end and gives its time from the click; false, with the
  // reason on standard error, when it did not complete.
  bool Run(BenchOperation operation, Millis& measured);
  const std::vector<std::uint8_t>& Image() const { return image_; }
  // What the last read brought in.
  const DataContainer& ReadData() const { return state_.ImageBuffer; }

 private:
  std::vector<std::uint8_t> image_;
  ProgramState state_;
  UnattendedShell shell_;
  std::unique_ptr<DeviceOperations> operations_;
};
