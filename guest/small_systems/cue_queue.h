// The sound-cue module's line queue and the per-cue record fields that script natives reach:
// appending a line to the queue. The rest of the module (definitions, records, requests, the
// frame step that plays the queue) is in cue_module.h.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 CUEQ_ENABLED = 0x39a2dc, CUEQ_RECORDS = 0x39a2e0, CUEQ_COUNT = 0x39a2e4,
              CUEQ_QUEUE = 0x5ca380;
constexpr u32 CUEQ_CAPACITY = 8, CUEQ_CUES = 74, CUEQ_LARGE_CLASS = 0x36e900;
// A queued line: speaker, check-alive flag, bank, event, cue index.
constexpr u32 CUEQ_SPEAKER = 0, CUEQ_CHECK_ALIVE = 4, CUEQ_BANK = 8, CUEQ_EVENT = 12, CUEQ_CUE = 16,
              CUEQ_ENTRY_BYTES = 20;
// A per-cue record: its enabled byte; a large object's byte whose bit 2 asks for the alive check.
constexpr u32 CUEQ_RECORD_ENABLED = 4, CUEQ_RECORD_BYTES = 412, CUEQ_SPEAKER_FLAGS = 494;

// 1 when the line was queued; 0 when the module is disabled or the queue is full.
u32 cue_enqueue(GuestContext& c, u32 speaker, s32 bank, s32 event, s32 cue);

}  // namespace guest
