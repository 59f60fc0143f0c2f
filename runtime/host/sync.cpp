/*
 * Builds the event from a flag guarded by a mutex: set raises it, and the waiter that sees it
 * lowers it before releasing the lock, so several sets before one wait count as one.
 */
#include "runtime/host/sync.h"

#include <chrono>

namespace host {

void AutoResetEvent::set() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    signalled_ = true;
  }
  cv_.notify_one();
}

void AutoResetEvent::wait() {
  std::unique_lock<std::mutex> hold(lock_);
  cv_.wait(hold, [this] { return signalled_; });
  signalled_ = false;
}

bool AutoResetEvent::wait_for_ns(int64_t timeout_ns) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!cv_.wait_for(hold, std::chrono::nanoseconds(timeout_ns), [this] { return signalled_; }))
    return false;
  signalled_ = false;
  return true;
}

}  // namespace host
