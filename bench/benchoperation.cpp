/*
 * Runs the window's flash operations without a window and times them. The constructor builds the
 * image and fills in the state that identifying a device and opening a file would leave behind.
 * Run then clicks an operation, sits in a Qt event loop until the shell reports an end, and
 * measures from before the click to after the loop.
 */
#include "benchoperation.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "image/sourceimage.h"

namespace {

// The longest any operation of the benchmarks takes: a 256 KB read at 9600 baud.
constexpr std::chrono::minutes LongestRun(10);

// Quits on the shell's word, not by polling, so that the benchmark adds no wake-ups of
// its own to what it measures.
bool RunUntilEnded(UnattendedShell& shell) {
  QEventLoop loop;
  // Captures the local loop by reference, so it is taken off again before the loop goes out of
  // scope.
  shell.OnEnded = [&] { loop.quit(); };
  QTimer::singleShot(LongestRun, &loop, &QEventLoop::quit);
  // An operation that ended during the click did so before OnEnded was set; waiting for that call
  // would last the full ten minutes.
  if (!shell.Ended()) loop.exec();
  shell.OnEnded = nullptr;
  return shell.Ended().has_value();
}

}  // namespace

const char* OperationName(BenchOperation operation) {
  switch (operation) {
    case BenchOperation::Write:
      return "write";
    case BenchOperation::Verify:
      return "verify";
    case BenchOperation::Read:
      return "read";
  }
  return "?";
}

OperationBench::OperationBench(Transceiver& transceiver, const BenchModel& model,
                               std::uint8_t address, std::int32_t imageBytes, std::uint32_t seed)
    : shell_(transceiver) {
  std::uint32_t x = seed;
  for (std::int32_t i = 0; i < imageBytes; ++i) {
    x = x * 1103515245u + 12345u;
    // Bits 16 to 23 are used because the low bits of such a generator repeat after short periods.
    image_.push_back(static_cast<std::uint8_t>(x >> 16));
  }
  // The address goes above the three signature bytes: address 42 with 0x1E9801 gives 0x2A1E9801.
  state_.CurrentDevice.Sig = Signature((std::uint32_t{address} << 24) | model.Signature);
  state_.CurrentDevice.DeviceName = model.Name;
  state_.CurrentDevice.FlashSize = model.FlashSize;
  state_.CurrentDevice.EepromSize = model.EepromSize;
  state_.CurrentDevice.PageSize = model.PageSize;
  state_.Connected = true;
  state_.Source = ReadSourceImage(std::string(image_.begin(), image_.end()), SourceFormat::Binary);
  state_.FlashFileLoaded = true;
  shell_.OnError = [](const std::string& text) {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  };
  operations_ = std::make_unique<DeviceOperations>(state_, transceiver, shell_);
}

bool OperationBench::Run(BenchOperation operation, Millis& measured) {
  // An end left over from the previous run would otherwise stop the wait at once.
  shell_.ClearEnded();
  const auto start = std::chrono::steady_clock::now();
  switch (operation) {
    case BenchOperation::Write:
      operations_->WriteFlashButtonClick();
      break;
    case BenchOperation::Verify:
      operations_->VerifyFlashButtonClick();
      break;
    case BenchOperation::Read:
      operations_->ReadFlashButtonClick();
      break;
  }
  if (!RunUntilEnded(shell_) || shell_.Ended() != Outcome::Complete) {
    std::fprintf(stderr, "%s failed: %s\n", OperationName(operation), shell_.Status().c_str());
    return false;
  }
  measured = std::chrono::steady_clock::now() - start;
  return true;
}
