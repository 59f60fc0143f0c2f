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

// A per-site budget of lines: take() is true for the first `limit` calls, then false.
class DiagLimit {
 public:
  explicit constexpr DiagLimit(int32_t limit) : left_(limit) {}
  bool take() { return left_.fetch_sub(1, std::memory_order_relaxed) > 0; }

 private:
  std::atomic<int32_t> left_;
};

}  // namespace host
