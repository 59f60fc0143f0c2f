// Low guest memory as the tests of blocks the heap could not give watch it: the bytes below the
// run-time's own words, which nothing uses, hold a pattern while an operation runs, so that a
// read through address 0 answers the pattern and a write through it changes it.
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

}  // namespace test
