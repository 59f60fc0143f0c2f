// The tests' watch over the page at address 0: every test of every program fails when game code
// (or the run-time's guest-side libraries, the DMAC, the SIF) reached it ("[null]" lines), unless
// the test says it means to reach it with a NullPageExpected scope. The test support's own
// planting and reading of guest memory is no game code's and is not counted (NullPageQuiet,
// runtime/core/memory.h).
#pragma once
#include <atomic>

#include "runtime/core/memory.h"

namespace test {

// Accesses of the page that NullPageExpected scopes took, over the process.
extern std::atomic<u64> null_page_excused;

inline u64 null_page_reached() {
  return null_page_reach.loads.load(std::memory_order_relaxed) +
         null_page_reach.stores.load(std::memory_order_relaxed);
}

// While it lives, the page's accesses do not fail the test: a test of the report itself, or of
// a routine whose own behaviour is to reach it. `reached()` says how many it took so far. Scopes
// inside it excuse their own accesses: each access is excused once, by the innermost.
class NullPageExpected {
 public:
  NullPageExpected()
      : from_(null_page_reached()), excused_from_(null_page_excused.load(std::memory_order_relaxed)) {}
  ~NullPageExpected() {
    const u64 inner = null_page_excused.load(std::memory_order_relaxed) - excused_from_;
    const u64 mine = reached();
    null_page_excused.fetch_add(mine > inner ? mine - inner : 0, std::memory_order_relaxed);
  }
  NullPageExpected(const NullPageExpected&) = delete;
  NullPageExpected& operator=(const NullPageExpected&) = delete;
  u64 reached() const { return null_page_reached() - from_; }

 private:
  u64 from_, excused_from_;
};

}  // namespace test
