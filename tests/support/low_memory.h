// Low guest memory as the tests of blocks the heap could not give watch it: the bytes below the
// run-time's own words, the page at address 0 that nothing uses, hold a pattern while an
// operation runs, so that a read through address 0 answers the pattern and a write through it
// changes it. (The page's watch fails a test whose game code reached it at all; the pattern shows
// what a result would have been made of.) Written and read through host memory: the test's own
// planting is no game code's access.
#pragma once
#include <cstring>
#include <functional>

#include "runtime/core/memory.h"
#include "runtime/core/owned_memory.h"

namespace test {

constexpr u8 LOW_PATTERN = 0xa5;
constexpr u32 LOW_BYTES = owned::LIBC_STATE;

// Whether `op` left every byte of the pattern as it was.
inline bool low_memory_kept(const std::function<void()>& op) {
  std::memset(mem_host_ptr(0), LOW_PATTERN, LOW_BYTES);
  op();
  const u8* low = static_cast<const u8*>(mem_host_ptr(0));
  for (u32 a = 0; a < LOW_BYTES; ++a)
    if (low[a] != LOW_PATTERN) return false;
  return true;
}

// A pattern of words that each name their own address and hold no zero byte, so that a text read
// there is not empty, a word read there is not 0, and a result taken from it says where.
constexpr u32 low_page_word(u32 address) { return 0xa5a5a5a5u ^ address; }

inline void low_page_plant() {
  for (u32 a = 0; a < LOW_BYTES; a += 4) {
    const u32 w = low_page_word(a);
    std::memcpy(mem_host_ptr(a), &w, 4);
  }
}

// The first address whose word is not the pattern's, or LOW_BYTES when none was written.
inline u32 low_page_written() {
  for (u32 a = 0; a < LOW_BYTES; a += 4) {
    u32 w;
    std::memcpy(&w, mem_host_ptr(a), 4);
    if (w != low_page_word(a)) return a;
  }
  return LOW_BYTES;
}

}  // namespace test
