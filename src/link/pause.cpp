#include "link/pause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <thread>

void Pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void WaitProcessingChunks(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  if (QCoreApplication::instance() == nullptr) {
    Pause(duration);
    return;
  }
  const Clock::time_point end = Clock::now() + duration;
  // A timer may fire a little early; the wait must last at least its full duration.
  for (auto left = duration; left.count() > 0;
       left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now())) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(left);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
}
