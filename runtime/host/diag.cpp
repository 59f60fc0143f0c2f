/*
 * Formats diagnostic lines into a stack buffer and writes each with one call; resetting limits
 * only bumps a shared round, which each limit compares on its next take.
 */
#include "runtime/host/diag.h"

#include <cstdarg>
#include <cstdio>

namespace host {

std::atomic<uint32_t> diag_limit_round{0};

void diag_limits_reset() { diag_limit_round.fetch_add(1, std::memory_order_relaxed); }

bool DiagOnce::take(uint32_t key) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const uint32_t round = diag_limit_round.load(std::memory_order_relaxed);
  if (round_ != round) {
    round_ = round;
    keys_.clear();
  }
  for (uint32_t k : keys_)
    if (k == key) return false;
  if (int32_t(keys_.size()) >= limit_) return false;
  keys_.push_back(key);
  return true;
}

void diag(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  size_t len = size_t(n);
  if (len >= sizeof line) {  // cut, but still one whole line
    len = sizeof line - 1;
    // A 3000-character message keeps 2047 characters, the last of them replaced by the newline.
    line[len - 1] = '\n';
  }
  std::fwrite(line, 1, len, stderr);
}

}  // namespace host
