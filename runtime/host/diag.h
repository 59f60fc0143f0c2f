// Diagnostic lines on standard error. Every line begins with its unit's bracketed tag
// ("[io] ...", "[iop] ...") and is written whole, so lines from several host threads never
// interleave. Sites that can repeat hold a DiagLimit with the number of lines they may print.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace host {

// Formats one line and writes it to standard error in one piece. The format carries its own
// tag and trailing newline, as the run-time's messages are written with them.
void diag(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Bumped by diag_limits_reset: a limit whose round is older starts its count again.
extern std::atomic<uint32_t> diag_limit_round;

// A per-site budget of lines: take() is true for the first `limit` calls, then false.
class DiagLimit {
 public:
  explicit constexpr DiagLimit(int32_t limit) : limit_(limit), left_(limit) {}
  bool take() {
    const uint32_t round = diag_limit_round.load(std::memory_order_relaxed);
    if (round_.load(std::memory_order_relaxed) != round) {
      round_.store(round, std::memory_order_relaxed);
      left_.store(limit_, std::memory_order_relaxed);
    }
    // Spent limits are not counted down further, so the count never wraps round.
    return left_.load(std::memory_order_relaxed) > 0 &&
           left_.fetch_sub(1, std::memory_order_relaxed) > 0;
  }

 private:
  int32_t limit_;
  std::atomic<uint32_t> round_{0};
  std::atomic<int32_t> left_;
};

// A per-site budget of one line for each of the first `limit` keys met (an address, an index):
// take(key) is true the first time the key is met, then false for it, and false for every new
// key once `limit` were met. It starts again with diag_limits_reset, as a DiagLimit does.
class DiagOnce {
 public:
  explicit DiagOnce(int32_t limit) : limit_(limit) {}
  bool take(uint32_t key);

 private:
  std::mutex mutex_;
  int32_t limit_;
  uint32_t round_ = 0;
  std::vector<uint32_t> keys_;
};

// Test seam: every DiagLimit and DiagOnce of the process starts its count again.
void diag_limits_reset();

}  // namespace host
