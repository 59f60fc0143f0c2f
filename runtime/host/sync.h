// Synchronisation beside the standard library's threads, mutexes and condition variables:
// the auto-reset event that the raster workers and the audio mixer wait on.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace host {

// Set wakes one waiter and clears itself; a set with no waiter stays until the next wait.
class AutoResetEvent {
 public:
  void set();
  void wait();
  // Waits at most timeout_ns; true when the event was set.
  bool wait_for_ns(int64_t timeout_ns);

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

}  // namespace host
