#pragma once

#include <QTimer>
#include <algorithm>
#include <chrono>

#include "operations/deviceoperations.h"
#include "operations/exchange.h"

// What the tests look at inside the operations and nothing in the product reads.
class OperationsPeek {
 public:
  // The time the watchdog has left; zero while it is stopped.
  static std::chrono::milliseconds WatchDogRemaining(const Exchange& exchange) {
    return std::chrono::milliseconds(std::max(0, exchange.WatchDogTimer.remainingTime()));
  }
  static std::chrono::milliseconds WatchDogRemaining(const DeviceOperations& operations) {
    return WatchDogRemaining(*operations.exchange_);
  }
};
