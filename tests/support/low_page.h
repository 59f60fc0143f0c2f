// Guest memory [0, 0xf00), the page at address 0 that no record lies in: a test plants a pattern
// there before code that might follow a word of 0, then checks that the pattern is unchanged
// (nothing was written there) and that no result came from it. Each of its bytes is non-zero, so
// a text read there is not empty and a word read there is not 0.
#pragma once
#include "runtime/core/memory.h"

namespace test {

constexpr u32 LOW_PAGE_END = 0xf00;

// The pattern's word at `address` (a multiple of 4 below LOW_PAGE_END).
constexpr u32 low_page_word(u32 address) { return 0xa5a5a5a5u ^ address; }

inline void low_page_plant() {
  for (u32 a = 0; a < LOW_PAGE_END; a += 4) mem_store32(a, low_page_word(a));
}

// The first address whose word is not the pattern's, or LOW_PAGE_END when none was written.
inline u32 low_page_written() {
  for (u32 a = 0; a < LOW_PAGE_END; a += 4)
    if (mem_load32(a) != low_page_word(a)) return a;
  return LOW_PAGE_END;
}

}  // namespace test
