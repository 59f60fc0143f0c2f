// Diagnostic lines on standard error. Every line begins with its unit's bracketed tag
// ("[io] ...", "[iop] ...") and is written whole, so lines from several host threads never
// interleave. Sites that can repeat hold a DiagLimit with the number of lines they may print.
#pragma once
#include <atomic>
#include <cstdint>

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

// Test seam: every DiagLimit of the process starts its count again.
void diag_limits_reset();

}  // namespace host
