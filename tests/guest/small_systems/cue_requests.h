// The sound-cue module set up just far enough for callers' tests to see their requests: the
// module on, its records at `records` with no definitions, so a request stamps its cue's record
// with the clock and goes no further (nothing queued, nothing played).
#pragma once
#include <vector>

#include "guest/small_systems/cue_module.h"

namespace cue_test {

constexpr u32 REQUEST_RECORDS = 0x01e40000;
constexpr f32 REQUEST_CLOCK = 42.0f;

// Records cleared to "never requested", module enabled, clock at REQUEST_CLOCK.
inline void plant_cue_requests(u32 records = REQUEST_RECORDS) {
  mem_store32(guest::CUEQ_RECORDS, records);
  mem_store8(guest::CUEQ_ENABLED, 1);
  mem_store32(guest::CUEQ_COUNT, 0);
  mem_storef(guest::CUE_CLOCK, REQUEST_CLOCK);
  for (u32 i = 0; i < guest::CUEQ_CUES; ++i) {
    const u32 r = records + guest::CREC_BYTES * i;
    mem_store32(r + guest::CREC_DEF, 0);
    mem_storef(r + guest::CREC_LAST_REQUESTED, -1.0f);
  }
}

// The cues requested since plant_cue_requests (or since clear_cue_requests), in index order.
inline std::vector<s32> requested_cues(u32 records = REQUEST_RECORDS) {
  std::vector<s32> out;
  for (u32 i = 0; i < guest::CUEQ_CUES; ++i)
    if (mem_loadf(records + guest::CREC_BYTES * i + guest::CREC_LAST_REQUESTED) == REQUEST_CLOCK)
      out.push_back(s32(i));
  return out;
}

inline void clear_cue_requests(u32 records = REQUEST_RECORDS) {
  for (u32 i = 0; i < guest::CUEQ_CUES; ++i)
    mem_storef(records + guest::CREC_BYTES * i + guest::CREC_LAST_REQUESTED, -1.0f);
}

}  // namespace cue_test
