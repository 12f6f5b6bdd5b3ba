/*
 * Runs a nested Qt event loop that ends by a repeating poll or a single-shot deadline.
 */
#include "eventloop.h"

#include <QEventLoop>
#include <QTimer>

bool ProcessEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds patience) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(std::chrono::milliseconds(2));
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { loop.quit(); });
  poll.start();
  deadline.start(patience);
  loop.exec();
  // Asked afresh, since the deadline may have ended the loop, or the condition may have changed
  // after the poll saw it.
  return condition();
}

void ProcessEventsFor(std::chrono::milliseconds time) {
  ProcessEventsUntil([] { return false; }, time);
}
