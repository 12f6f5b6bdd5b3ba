#include "link/chunkhandover.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Shared with every queued call, so a call that runs after the port has gone finds
// the hand-over cancelled instead of a dangling object.
struct ChunkHandover::State {
  std::mutex mutex;
  std::condition_variable done;
  std::function<void()> process;
  std::uint64_t last = 0;
  std::uint64_t pending = 0;  // the chunk queued and not yet processed, 0 if none
  bool cancelled = false;

  void Process(std::uint64_t id) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (cancelled || pending != id) return;
    }
    // Marks the chunk processed also when the processing throws.
    struct Finish {
      State& state;
      ~Finish() {
        std::lock_guard<std::mutex> lock(state.mutex);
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
  QCoreApplication* application = QCoreApplication::instance();
  if (application != nullptr) {
    std::shared_ptr<State> state = state_;
    QMetaObject::invokeMethod(
        application, [state, id] { state->Process(id); }, Qt::QueuedConnection);
  }
  state_->done.wait(lock, [&] { return state_->cancelled || state_->pending != id; });
  return !state_->cancelled;
}

void ChunkHandover::Cancel() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->cancelled = true;
  state_->done.notify_all();
}
