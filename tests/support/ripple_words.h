// The ripple field's words a level's water steps change: the module's statics (but the clock value
// its step last ran for, which follows the level's time), the drop ring, and the per-pass packet
// records with their buffers and patch tables (a record without a buffer or table has none).
#pragma once
#include <vector>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "runtime/core/memory.h"

namespace test {

inline std::vector<u32> ripple_words() {
  using namespace guest;
  std::vector<u32> w = {mem_load32(J_BUILD_FLAGS), mem_load32(J_RESET_REQUEST),
                        mem_load32(J_DROPS_LEFT)};
  for (u32 at = J_BUFFER_INDEX; at <= J_DROP_TIMER; at += 4)
    if (at != J_CLOCK_SEEN) w.push_back(mem_load32(at));
  for (u32 at = 0; at < J_DROP_BYTES * J_RING_SIZE; at += 4) w.push_back(mem_load32(J_DROPS + at));
  std::vector<u32> records;
  for (u32 x = 0; x < 2; ++x) {
    records.push_back(J_PK_GATHER + REGPKT_RECORD_BYTES * x);
    for (u32 r : J_PK_ACCUMULATE) records.push_back(r + REGPKT_RECORD_BYTES * x);
    for (u32 j = 0; j < 8; ++j)
      for (u32 pages : {J_PK_PAGES_D, J_PK_PAGES_C})
        records.push_back(pages + J_PK_PAGES_STRIDE * x + REGPKT_RECORD_BYTES * j);
  }
  for (u32 r : records) {
    for (u32 at = 0; at < REGPKT_RECORD_BYTES; at += 4) w.push_back(mem_load32(r + at));
    // Its buffer (+0) of its capacity (+4) in quadwords, its patch table (+20) of its slots (+24).
    for (u32 at = 0; mem_load32(r) != 0 && at < 16 * mem_load32(r + 4); at += 4)
      w.push_back(mem_load32(mem_load32(r) + at));
    for (u32 at = 0; mem_load32(r + 20) != 0 && at < 16 * mem_load32(r + 24); at += 4)
      w.push_back(mem_load32(mem_load32(r + 20) + at));
  }
  return w;
}

}  // namespace test
