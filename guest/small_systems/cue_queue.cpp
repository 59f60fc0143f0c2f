// Appending a line to the sound-cue queue.
#include "guest/small_systems/cue_queue.h"

#include "guest/script/script.h"

namespace guest {

u32 cue_enqueue(GuestContext& c, u32 speaker, s32 bank, s32 event, s32 cue) {
  const s32 count = s32(mem_load32(CUEQ_COUNT));
  // A count of 7 still fits and takes the last slot; 8 is refused.
  if (mem_load8(CUEQ_ENABLED) == 0 || count >= s32(CUEQ_CAPACITY)) return 0;
  const u32 entry = CUEQ_QUEUE + CUEQ_ENTRY_BYTES * u32(count);
  mem_store32(entry + CUEQ_SPEAKER, speaker);
  mem_store8(entry + CUEQ_CHECK_ALIVE, 0);
  mem_store32(entry + CUEQ_CUE, u32(cue));
  // The flag stays 0 for other speakers. For this class, bit 2 moves down to bit 0: a byte of 0x06
  // gives 1, and 0x03 gives 0.
  if (obj_is_kind_of(c, speaker, CUEQ_LARGE_CLASS))
    mem_store8(entry + CUEQ_CHECK_ALIVE, (mem_load8(speaker + CUEQ_SPEAKER_FLAGS) >> 2) & 1);
  mem_store32(entry + CUEQ_BANK, u32(bank));
  mem_store32(entry + CUEQ_EVENT, u32(event));
  mem_store32(CUEQ_COUNT, u32(count + 1));
  return 1;
}

}  // namespace guest
