#include "link/chunkhandover.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Shared with every queued call, so a call that runs after the port has gone finds
// the hand-over cancelled instead of a dangling object.
struct ChunkHandover::State {
  std::mutex mutex;
  std::condition_variable done;
  std::function<void()> process;
  std::uint64_t last = 0;
  std::uint64_t pending = 0;  // the chunk handed over and not yet processed, 0 if none
  bool running = false;       // the pending chunk is being processed
  bool cancelled = false;

  void Process(std::uint64_t id) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (cancelled || pending != id || running) return;
      running = true;
    }
    // Marks the chunk processed also when the processing throws.
    struct Finish {
      State& state;
      ~Finish() {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.running = false;
        state.pending = 0;
        state.done.notify_all();
      }
    } finish{*this};
    process();
  }
};

ChunkHandover::ChunkHandover(std::function<void()> process) : state_(std::make_shared<State>()) {
  state_->process = std::move(process);
}

ChunkHandover::~ChunkHandover() { Cancel(); }

bool ChunkHandover::Run() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (state_->cancelled) return false;
  const std::uint64_t id = ++state_->last;
  state_->pending = id;
  state_->done.notify_all();  // a ProcessFor may be waiting for it
  QCoreApplication* application = QCoreApplication::instance();
  if (application != nullptr) {
    std::shared_ptr<State> state = state_;
    QMetaObject::invokeMethod(
        application, [state, id] { state->Process(id); }, Qt::QueuedConnection);
  }
  state_->done.wait(lock, [&] { return state_->cancelled || state_->pending != id; });
  return !state_->cancelled;
}

void ChunkHandover::ProcessFor(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + duration;
  // The processing may close the port and so destroy this hand-over; the state lives on.
  const std::shared_ptr<State> state = state_;
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    const bool ready = state->done.wait_until(
        lock, end, [&] { return state->cancelled || (state->pending != 0 && !state->running); });
    if (!ready) return;
    if (state->cancelled) break;
    const std::uint64_t id = state->pending;
    lock.unlock();
    // The call queued for this chunk finds it processed and does nothing.
    state->Process(id);
    lock.lock();
  }
  lock.unlock();
  std::this_thread::sleep_until(end);
}

void ChunkHandover::Cancel() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->cancelled = true;
  state_->done.notify_all();
}
