// The start-up check screen: a four-state sequence (count the pads, walk the items, make two
// passes) run from its update, then left for mode 3. The item and pass steps always succeed and
// the item list is empty, so the sequence ends in the first update.
#include "guest/menus/menus.h"
#include "guest/menus/option_screens.h"
#include "guest/oslib/oslib_io.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {
namespace startup_check_detail {

// Keeps a small state machine in the screen object and advances it from the update: a step that
// succeeds calls the update again through the vtable, so several states can pass in one frame. The
// item and pass counters live in the object as well, so a step that stops halfway picks up where
// it left off. An optional child object is updated ahead of the state step and drawn by the draw
// method, until its own update returns 0 and its pointer is dropped.
u32 sc_child(u32 s) { return mem_load32(s + SCHK_CHILD); }

}  // namespace startup_check_detail

using namespace startup_check_detail;

u32 startchk_ctor(GuestContext& c, u32 s) {
  menu_base_ctor(c, s);
  mem_store32(s + MOBJ_VTABLE, MENU_VT_STARTCHK);
  for (u32 f : {SCHK_STATE, SCHK_PADS, SCHK_ITEMS, SCHK_CHILD}) mem_store32(s + f, 0);
  return s;
}
GUEST_FUNCTION(startchk_ctor, 0x2e1d70)

void startchk_enter(GuestContext&, u32 s) { mem_store32(s + MOBJ_NEXT_MODE, u32(SCHK_NEXT_MODE)); }
GUEST_FUNCTION(startchk_enter, 0x2e1dd0)

void startchk_restart(GuestContext& c, u32 s) {
  mem_store32(s + SCHK_STATE, u32(SCHK_PADS_STATE));
  mem_store32(s + SCHK_CHILD, 0);
  mem_store32(s + SCHK_PADS, u32(pad_slot_count(c, PAD_DEVICE_ADDRESS, MSCR_PAD_PORT)));
  mem_store32(s + SCHK_ITEMS, 0);
  mem_store32(s + SCHK_W16, 0);
  mem_store32(s + SCHK_NEXT_ITEM, 0);
  mem_store32(s + SCHK_W28, u32(-1));
}
GUEST_FUNCTION(startchk_restart, 0x2e1df0)

void startchk_install_tags(GuestContext& c, u32 s) {
  mem_store32(startup::G_MENU_SINGLETON, menu_singleton_get(c));
  const u32 ch = sc_child(s);
  // The null test must come first, since the virtual call reads the child's vtable.
  if (ch != 0 && cxx_vcall<u32>(c, ch, SCHK_CHILD_OP_ACTIVE) != 0)
    cxx_vcall(c, ch, SCHK_CHILD_OP_SHOW);
}
GUEST_FUNCTION(startchk_install_tags, 0x2e1e40)

u32 startchk_update(GuestContext& c, u32 s, f32) {
  // Nested updates pass through here too, so one frame can update the child several times.
  if (const u32 ch = sc_child(s); ch != 0 && cxx_vcall<u32>(c, ch, SCHK_CHILD_OP_UPDATE) == 0)
    mem_store32(s + SCHK_CHILD, 0);
  u32 moved;
  switch (s32(mem_load32(s + SCHK_STATE))) {
    // The nested call's result is discarded below. When the sequence finishes inside a nested
    // call, the outer update still returns 0 and the caller sees the 1 on its next update.
    case SCHK_DONE: return 1;
    case SCHK_PASSES_STATE: moved = startchk_step_passes(c, s); break;
    case SCHK_ITEMS_STATE: moved = startchk_step_items(c, s); break;
    case SCHK_PADS_STATE: moved = startchk_step_pads(c, s); break;
    default: return 0;
  }
  // The next state runs in the same frame.
  if (moved != 0) cxx_vcall<u32>(c, s, MOBJ_OP_UPDATE, 0.0f);
  return 0;
}
GUEST_FUNCTION(startchk_update, 0x2e1eb0)

u32 startchk_step_pads(GuestContext& c, u32 s) {
  // The count call returns 1 whatever number it stores, so having no pads does not hold the
  // sequence here.
  if (startchk_count_pads(c, s) == 0) return 0;
  mem_store32(s + SCHK_STATE, u32(SCHK_ITEMS_STATE));
  return 1;
}
GUEST_FUNCTION(startchk_step_pads, 0x2e1fc0)

u32 startchk_step_items(GuestContext& c, u32 s) {
  while (s32(mem_load32(s + SCHK_NEXT_ITEM)) < s32(mem_load32(s + SCHK_ITEMS))) {
    if (shared_return_1(c) == 0) break;  // the item step
    mem_store32(s + SCHK_NEXT_ITEM, mem_load32(s + SCHK_NEXT_ITEM) + 1);
    guest_back_edge(c, 0x2e2000);
  }
  // Tells a finished loop from one left by the break. With 3 items and a stop at index 1, 1 < 3
  // returns 0, the state stays, and the next update tries item 1 again.
  if (s32(mem_load32(s + SCHK_NEXT_ITEM)) < s32(mem_load32(s + SCHK_ITEMS))) return 0;
  mem_store32(s + SCHK_STATE, u32(SCHK_PASSES_STATE));
  return 1;
}
GUEST_FUNCTION(startchk_step_items, 0x2e2000)

u32 startchk_step_passes(GuestContext& c, u32 s) {
  while (s32(mem_load32(s + SCHK_PASSES)) < SCHK_PASS_COUNT) {
    if (shared_return_1(c) == 0) break;  // the pass step
    mem_store32(s + SCHK_PASSES, mem_load32(s + SCHK_PASSES) + 1);
  }
  if (s32(mem_load32(s + SCHK_PASSES)) < SCHK_PASS_COUNT) return 0;
  mem_store32(s + SCHK_STATE, u32(SCHK_DONE));
  return 1;
}
GUEST_FUNCTION(startchk_step_passes, 0x2e2080)

void startchk_draw(GuestContext& c, u32 s) {
  if (const u32 ch = sc_child(s); ch != 0) cxx_vcall(c, ch, SCHK_CHILD_OP_DRAW);
}
GUEST_FUNCTION(startchk_draw, 0x2e20f0)

u32 startchk_count_pads(GuestContext& c, u32 s) {
  mem_store32(s + SCHK_PADS, u32(pad_slot_count(c, PAD_DEVICE_ADDRESS, MSCR_PAD_PORT)));
  mem_store32(s + SCHK_ITEMS, 0);
  return 1;
}
GUEST_FUNCTION(startchk_count_pads, 0x2e2120)

}  // namespace guest
