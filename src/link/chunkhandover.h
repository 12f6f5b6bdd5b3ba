#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Runs the processing of each received chunk on the application's main thread (the
// thread of the QCoreApplication, where the user interface lives) while the reader
// thread waits for it to end. The processing is queued to the Qt event loop, so it runs
// when that loop or a nested one (a modal dialog) processes events, or at once while
// the main thread waits in ProcessFor; otherwise the chunk waits. The wait uses its own
// lock and condition, not a blocking queued connection, so that Cancel always frees the
// reader.
class ChunkHandover {
 public:
  explicit ChunkHandover(std::function<void()> process);
  ~ChunkHandover();  // cancels
  ChunkHandover(const ChunkHandover&) = delete;
  ChunkHandover& operator=(const ChunkHandover&) = delete;

  // Reader thread: queues one processing and waits until it has run. False when Cancel
  // came first; the queued processing then does nothing when its turn comes.
  bool Run();
  // Any thread, also from inside the processing: frees a waiting Run for good.
  void Cancel();
  // Main thread: waits for the given time, processing each chunk handed over meanwhile
  // and nothing else (no timer, no other event runs). Once cancelled it just waits.
  void ProcessFor(std::chrono::milliseconds duration);

 private:
  struct State;
  std::shared_ptr<State> state_;
};
