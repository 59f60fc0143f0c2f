// The sequencer arena's descriptor and the lending of its top end to one outside owner (a
// script object's buffer), who gives it back when asked through a script function.
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "runtime/core/heap_refusal.h"

namespace guest {

void seq_mem_desc_init(GuestContext&, u32 desc) {
  mem_store32(desc, 0);
  mem_store32(desc + 4, 0);
  mem_store32(desc + 8, SEQ_DEFAULT_SLOTS);
}
GUEST_FUNCTION(seq_mem_desc_init, 0x1e19a0)

u32 seq_arena_lend(GuestContext&, s32 bytes, u32 owner) {
  if (mem_load8(SEQ_LENT_FLAG) != 0) return 0;
  s64 lent = bytes;
  if (lent % SEQ_LEND_GRAIN != 0) lent = (lent / SEQ_LEND_GRAIN + 1) * SEQ_LEND_GRAIN;
  // A block larger than the arena's free bytes would overlap what the scenes allocate next, and
  // a negative one would grow the arena past its end: both are refused as a busy arena is.
  const s32 free = s32(mem_load32(SEQ_ARENA_FREE));
  if (lent < 0 || lent > free || heap_refused(GuestHeap::LEND, u32(bytes))) return 0;
  mem_store32(SEQ_LENT_OWNER, owner);
  mem_store8(SEQ_LENT_FLAG, 1);
  mem_store32(SEQ_LENT, u32(lent));
  mem_store32(SEQ_ARENA_SIZE, mem_load32(SEQ_ARENA_SIZE) - u32(lent));
  mem_store32(SEQ_ARENA_FREE, u32(free) - u32(lent));
  return mem_load32(SEQ_MEM_BASE) + mem_load32(SEQ_MEM_TOTAL) - u32(lent);
}
GUEST_FUNCTION(seq_arena_lend, 0x1e0960)

u32 seq_arena_lend_owner(GuestContext&) { return mem_load32(SEQ_LENT_OWNER); }
GUEST_FUNCTION(seq_arena_lend_owner, 0x1e09f0)

u32 seq_arena_lend_size(GuestContext&) { return mem_load32(SEQ_LENT); }
GUEST_FUNCTION(seq_arena_lend_size, 0x1e0a00)

void seq_arena_lend_return(GuestContext&) {
  mem_store32(SEQ_COUNTDOWN, 2);
  mem_store8(SEQ_LENT_FLAG, 0);
  mem_store32(SEQ_LENT_OWNER, 0);
  const u32 size = mem_load32(SEQ_ARENA_SIZE), lent = mem_load32(SEQ_LENT);
  mem_store32(SEQ_SIZE_BEFORE_RETURN, size);
  mem_store32(SEQ_ARENA_SIZE, size + lent);
  mem_store32(SEQ_ARENA_FREE, mem_load32(SEQ_ARENA_FREE) + lent);
  mem_store32(SEQ_LENT, 0);
}
GUEST_FUNCTION(seq_arena_lend_return, 0x1e0a10)

void seq_arena_lend_notify(GuestContext& c) {
  const u32 owner = mem_load32(SEQ_LENT_OWNER);
  if (owner != 0) script_call(c, mem_load32(owner + SEQ_OWNER_INSTANCE), SEQ_RETURN_NOTICE_NAME);
}
GUEST_FUNCTION(seq_arena_lend_notify, 0x1e0a50)

}  // namespace guest
