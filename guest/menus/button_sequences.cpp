// Button sequences: while hold buttons stay down, a fixed series of button combinations toggles
// bits of the game-state flag word. Progress is kept per pad in nodes from one shared pool of 16.
#include <algorithm>

#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/host/diag.h"

namespace guest {
namespace button_sequences_detail {

// The records whose flags and lists menu_reset_state_records clears. A further record that takes
// nodes from the pool has to be added here, or its head would still point into the pool after a
// reset.
constexpr u32 RECORDS[] = {BSEQ_RECORD_A, BSEQ_RECORD_B, BSEQ_RECORD_C};
constexpr u32 POOL_BYTES = BPROG_POOL_NODES * BPROG_BYTES;

// The nodes of a list from `node` on. Lists are built from the one pool, so no list holds more
// nodes than it has; a damaged link is not followed past that many.
template <class F>
void for_each_node(u32 node, F f) {
  // The next link is read after the callback has run, so a callback that changed the link would
  // change the walk.
  for (u32 n = 0; node != 0 && n < BPROG_POOL_NODES; ++n) {
    f(node);
    node = mem_load32(node + BPROG_NEXT);
  }
}

}  // namespace button_sequences_detail

using namespace button_sequences_detail;

// A count above the record's 16 step words copies only those 16.
u32 btnseq_ctor(GuestContext&, u32 r, u32 flags, s32 sound, u32 steps, u32 count, u32 hold,
                u32 relevant) {
  mem_store32(r + BSEQ_FLAGS, flags);
  mem_store32(r + BSEQ_SOUND, u32(sound));
  mem_store32(r + BSEQ_HOLD, hold);
  mem_store32(r + BSEQ_RELEVANT, relevant);
  mem_store32(r + BSEQ_STEP_COUNT, count);
  // No node is taken from the pool yet; btnseq_progress_for fetches the first one when a pad is
  // stepped.
  mem_store32(r + BSEQ_HEAD, 0);
  for (u32 i = 0; i < count && i < BSEQ_MAX_STEPS; ++i)
    mem_store32(r + BSEQ_STEPS + 4 * i, mem_load32(steps + 4 * i));
  return r;
}
GUEST_FUNCTION(btnseq_ctor, 0x2e50f0)

u32 btnseq_has_progress(GuestContext& c, u32 r) {
  const u32 head = mem_load32(r + BSEQ_HEAD);
  return head != 0 && btnprog_max_count(c, head) != 0 ? 1 : 0;
}
GUEST_FUNCTION(btnseq_has_progress, 0x2e51c0)

u32 btnseq_is_complete(GuestContext& c, u32 r) {
  // One pad has to enter the whole sequence. With five steps, three done on one pad and two on
  // another give a maximum of 3, which is not complete. A record without steps does not count as
  // complete.
  const u32 count = mem_load32(r + BSEQ_STEP_COUNT), head = mem_load32(r + BSEQ_HEAD);
  return count != 0 && head != 0 && btnprog_max_count(c, head) == count ? 1 : 0;
}
GUEST_FUNCTION(btnseq_is_complete, 0x2e5200)

void btnseq_apply(GuestContext& c, u32 r) {
  const u32 mask = mem_load32(r + BSEQ_FLAGS);
  // The mask is switched as a whole: a test result of 0 sets all its bits, any other result clears
  // them all.
  const u32 any = state_test_flags(c, MENU_GAME_STATE, mask);
  state_change_flags(c, MENU_GAME_STATE, mask, any == 0 ? 1 : 0);
  table_play_sound(c, s32(mem_load32(r + BSEQ_SOUND)));
  // Without this the record would stay complete, and btnseq_step ignores every pad while it is.
  btnseq_reset_progress(c, r);
}
GUEST_FUNCTION(btnseq_apply, 0x2e5250)

u32 menu_state_bit_test(GuestContext& c, u32 r) {
  return state_test_flags(c, MENU_GAME_STATE, mem_load32(r + BSEQ_FLAGS));
}
GUEST_FUNCTION(menu_state_bit_test, 0x2e52b0)

void btnseq_clear(GuestContext& c, u32 r) {
  state_change_flags(c, MENU_GAME_STATE, mem_load32(r + BSEQ_FLAGS), 0);
  // The nodes are dropped, not given back one by one; the pool takes them back as a whole in
  // btnprog_pool_reset.
  mem_store32(r + BSEQ_HEAD, 0);
}
GUEST_FUNCTION(btnseq_clear, 0x2e52c0)

void btnseq_reset_progress(GuestContext& c, u32 r) {
  if (const u32 head = mem_load32(r + BSEQ_HEAD); head != 0) btnprog_reset_all(c, head);
}
GUEST_FUNCTION(btnseq_reset_progress, 0x2e5300)

void btnseq_step(GuestContext& c, u32 r, s32 key) {
  if (btnseq_is_complete(c, r) != 0) return;
  const u32 node = btnseq_progress_for(c, r, key);
  if (node == 0) return;
  // This call also updates the node's latches, so it should run once per step.
  const u32 pressed = btnseq_new_presses(c, r, node);
  const u32 hold = mem_load32(r + BSEQ_HOLD);
  // Letting go of any hold button sends this pad back to the first step. The latches are kept, so
  // a button still down from an earlier step does not count as new.
  if ((pressed & hold) != hold) {
    btnprog_reset(c, node);
    return;
  }
  // The count of steps done is also the index of the step awaited next.
  const u32 step = mem_load32(r + BSEQ_STEPS + 4 * mem_load32(node + BPROG_COUNT));
  if ((pressed & step) == step) {
    // Buttons that completed this step must be released before they count again; the hold buttons
    // are left out because they stay down throughout.
    mem_store32(node + BPROG_LATCHED, ~hold);
    btnprog_advance(c, node);
  } else if ((pressed & ~(hold | step)) != 0) {
    // A button that belongs to neither the hold nor the step starts the pad over. With hold 0x3
    // and step 0x30, 0x13 merely waits for the missing button, while 0x43 resets.
    btnprog_reset(c, node);
  }
}
GUEST_FUNCTION(btnseq_step, 0x2e5330)

void btnseq_poll_pads(GuestContext& c, u32 r) {
  const s32 n = pad_slot_count(c, MENU_PAD_DEVICE, 0);
  for (s32 slot = 0; slot < n; ++slot)
    if (const u32 p = pad_get_slot(c, MENU_PAD_DEVICE, 0, slot); p != 0)
      btnseq_step(c, r, cxx_vcall<s32>(c, p, BSEQ_PAD_OP_KEY));
}
GUEST_FUNCTION(btnseq_poll_pads, 0x2e5410)

// An empty list whose first node cannot be had (no pool, or the pool used up) gives no node.
u32 btnseq_progress_for(GuestContext& c, u32 r, s32 key) {
  // A failed allocation stores 0 again, so the next call tries once more.
  if (mem_load32(r + BSEQ_HEAD) == 0) mem_store32(r + BSEQ_HEAD, btnprog_alloc(c, key));
  const u32 head = mem_load32(r + BSEQ_HEAD);
  return head != 0 ? btnprog_find_or_add(c, head, key) : 0;
}
GUEST_FUNCTION(btnseq_progress_for, 0x2e54b0)

u32 btnseq_new_presses(GuestContext& c, u32 r, u32 node) {
  // The node's key serves as the slot number, so the key a pad reports in btnseq_poll_pads must
  // lead back to that same pad.
  const u32 slot = pad_get_slot(c, MENU_PAD_DEVICE, 0, s32(mem_load32(node + BPROG_KEY)));
  if (slot == 0) return 0;
  u32 held = 0;
  for (u32 i = 0; i < BSEQ_INPUT_BITS; ++i)
    if (cxx_vcall<u32>(c, slot, BSEQ_PAD_OP_HELD, 1u << i) != 0) held |= 1u << i;
  // Buttons outside the relevant mask neither advance nor reset a sequence. The hold and step
  // buttons must therefore lie inside it, or they could not be seen as pressed.
  const u32 h = held & mem_load32(r + BSEQ_RELEVANT);
  const u32 latched = mem_load32(node + BPROG_LATCHED);
  // With hold 0x3, latches 0x10 and 0x13 held, the result is 0x3: the latched button is masked
  // out, the hold buttons pass regardless.
  const u32 result = h & (mem_load32(r + BSEQ_HOLD) | ~latched);
  // A latch survives only while its button is down. Once 0x10 is released its latch goes, and the
  // next press counts.
  mem_store32(node + BPROG_LATCHED, h & latched);
  return result;
}
GUEST_FUNCTION(btnseq_new_presses, 0x2e5500)

void menu_reset_state_records(GuestContext& c) {
  // The heads are cleared before the pool starts over; an old head would otherwise share nodes
  // with a newly built list.
  for (u32 r : RECORDS) btnseq_clear(c, r);
  btnprog_pool_reset(c);
}
GUEST_FUNCTION(menu_reset_state_records, 0x2e5600)

u32 btnprog_init(GuestContext&, u32 node, s32 key) {
  mem_store32(node + BPROG_KEY, u32(key));
  mem_store32(node + BPROG_NEXT, 0);
  mem_store32(node + BPROG_COUNT, 0);
  mem_store32(node + BPROG_LATCHED, 0);
  return node;
}
GUEST_FUNCTION(btnprog_init, 0x2e5640)

// A pool the heap could not give has no nodes: nothing is taken from address 0 up.
u32 btnprog_alloc(GuestContext& c, s32 key) {
  const u32 count = mem_load32(BPROG_POOL_COUNT), base = mem_load32(BPROG_POOL_BASE);
  // Nodes are handed out in order and not freed singly: with a count of 2 the next one lies at
  // base + 2 x BPROG_BYTES.
  if (s32(count) >= s32(BPROG_POOL_NODES) || base == 0) return 0;
  const u32 node = base + BPROG_BYTES * count;
  mem_store32(BPROG_POOL_COUNT, count + 1);
  return btnprog_init(c, node, key);
}
GUEST_FUNCTION(btnprog_alloc, 0x2e5660)

u32 btnprog_has_next(GuestContext&, u32 node) { return mem_load32(node + BPROG_NEXT) != 0 ? 1 : 0; }
GUEST_FUNCTION(btnprog_has_next, 0x2e56c0)

u32 btnprog_append(GuestContext& c, u32 node, s32 key) {
  const u32 added = btnprog_alloc(c, key);
  // The old link is overwritten, so the node must be the last of its list. A failed allocation
  // stores 0, which leaves the list properly ended.
  mem_store32(node + BPROG_NEXT, added);
  return added;
}
GUEST_FUNCTION(btnprog_append, 0x2e56e0)

void btnprog_reset(GuestContext&, u32 node) { mem_store32(node + BPROG_COUNT, 0); }
GUEST_FUNCTION(btnprog_reset, 0x2e5710)

void btnprog_reset_all(GuestContext& c, u32 node) {
  for_each_node(node, [&](u32 n) { btnprog_reset(c, n); });
}
GUEST_FUNCTION(btnprog_reset_all, 0x2e5720)

void btnprog_pool_reset(GuestContext& c) {
  mem_store32(BPROG_POOL_COUNT, 0);
  const u32 base = heap_alloc(c, POOL_BYTES);
  mem_store32(BPROG_POOL_BASE, base);
  static host::DiagLimit limit(1);
  // The base is tested first, so a successful allocation does not use up the one message.
  if (base == 0 && limit.take())
    host::diag("[menu] no room on the heap for the button sequences' pool (%u bytes): no "
               "sequence is followed\n", POOL_BYTES);
}
GUEST_FUNCTION(btnprog_pool_reset, 0x2e5770)

u32 btnprog_find_or_add(GuestContext& c, u32 node, s32 key) {
  u32 last = node;
  u32 found = 0;
  // The walk does not stop at a match, hence the test that keeps the first one found.
  for_each_node(node, [&](u32 n) {
    if (found == 0 && s32(mem_load32(n + BPROG_KEY)) == key) found = n;
    last = n;
  });
  if (found != 0) return found;
  // A list cut at the pool's size ends at the node reached; the new key goes after it.
  return btnprog_append(c, last, key);
}
GUEST_FUNCTION(btnprog_find_or_add, 0x2e57a0)

u32 btnprog_max_count(GuestContext&, u32 node) {
  u32 m = 0;
  for_each_node(node, [&](u32 n) { m = std::max(m, mem_load32(n + BPROG_COUNT)); });
  return m;
}
GUEST_FUNCTION(btnprog_max_count, 0x2e5830)

void btnprog_advance(GuestContext&, u32 node) {
  mem_store32(node + BPROG_COUNT, mem_load32(node + BPROG_COUNT) + 1);
}
GUEST_FUNCTION(btnprog_advance, 0x2e58a0)

}  // namespace guest
