// Two small stores of the camera director: the stack of up to three saved views, and the modifier
// nodes (a fixed pool of eight records, linked in a list ordered by priority) that adjust the
// proposed view each frame and remove themselves when they are finished.
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"

namespace guest {
namespace ctrl_modifiers_detail {
constexpr s32 NODE_WALK_LIMIT = 1 << 16;  // far above eight pooled nodes; bounds a looped list

u32 view_entry(u32 set, s32 i) { return set + PCS_VIEW_STACK + CSV_BYTES * u32(i); }

void copy_view(u32 dst, u32 src) {
  mem_store32(dst + CSV_CTRL, mem_load32(src + CSV_CTRL));
  ctrl_copy_qword(dst + CSV_EYE, src + CSV_EYE);
  ctrl_copy_qword(dst + CSV_LOOK_AT, src + CSV_LOOK_AT);
  mem_store32(dst + CSV_FOV, mem_load32(src + CSV_FOV));
  mem_store32(dst + CSV_FOV_H, mem_load32(src + CSV_FOV_H));
}
}  // namespace ctrl_modifiers_detail
using namespace ctrl_modifiers_detail;

// A fourth push drops the oldest view.
void ctrl_view_push(GuestContext&, u32 set, u32 ctrl) {
  s32 n = s32(mem_load32(set + PCS_VIEW_STACK_COUNT));
  if (n >= s32(CSV_DEPTH)) {
    for (s32 i = 0; i <= n - 2 && i + 1 < s32(CSV_DEPTH); ++i)
      copy_view(view_entry(set, i), view_entry(set, i + 1));
    n = s32(CSV_DEPTH) - 1;
    mem_store32(set + PCS_VIEW_STACK_COUNT, u32(n));
  }
  if (n < 0) n = 0;  // a damaged count: start the stack again
  const u32 e = view_entry(set, n);
  mem_store32(e + CSV_CTRL, ctrl);
  ctrl_copy_qword(e + CSV_EYE, set + PCS_EYE);
  ctrl_copy_qword(e + CSV_LOOK_AT, set + PCS_LOOK_AT);
  mem_store32(e + CSV_FOV, mem_load32(set + PCS_FOV));
  mem_store32(e + CSV_FOV_H, mem_load32(set + PCS_FOV_H));
  mem_store32(set + PCS_VIEW_STACK_COUNT, u32(n + 1));
}
GUEST_FUNCTION(ctrl_view_push, 0x14d930)

// The two field-of-view values saved with the entry are not returned.
u32 ctrl_view_pop(GuestContext&, u32 set, u32 ctrl_out, u32 eye_out, u32 look_at_out) {
  s32 n = s32(mem_load32(set + PCS_VIEW_STACK_COUNT));
  if (n <= 0) return 0;
  n = n - 1;
  mem_store32(set + PCS_VIEW_STACK_COUNT, u32(n));
  if (n >= s32(CSV_DEPTH)) n = s32(CSV_DEPTH) - 1;
  const u32 e = view_entry(set, n);
  ctrl_copy_qword(eye_out, e + CSV_EYE);
  ctrl_copy_qword(look_at_out, e + CSV_LOOK_AT);
  mem_store32(ctrl_out, mem_load32(e + CSV_CTRL));
  return 1;
}
GUEST_FUNCTION(ctrl_view_pop, 0x14da10)

void ctrl_pool_reset(GuestContext&) {
  for (u32 k = 0; k < CNODE_POOL_SIZE; ++k) {
    const u32 node = CTRL_NODE_POOL + CNODE_BYTES * k;
    mem_store8(node + CNODE_IN_USE, 0);
    mem_store32(node + CNODE_PRIORITY, 0);
    mem_store32(node + CNODE_NEXT, 0);
  }
}
GUEST_FUNCTION(ctrl_pool_reset, 0x14de50)

// The nodes a level's controllers made lie in the pool past its leave (their lists went with the
// level's memory): every word of every node is the start's again.
void ctrl_forget_node_pool() {
  for (u32 a = 0; a < CNODE_BYTES * CNODE_POOL_SIZE; a += 4) mem_store32(CTRL_NODE_POOL + a, 0);
}

// The caller constructs the node at once; the base part marks it in use.
u32 ctrl_pool_alloc(GuestContext&) {
  for (u32 k = 0; k < CNODE_POOL_SIZE; ++k) {
    const u32 node = CTRL_NODE_POOL + CNODE_BYTES * k;
    if (mem_load8(node + CNODE_IN_USE) == 0) return node;
  }
  return 0;
}
GUEST_FUNCTION(ctrl_pool_alloc, 0x14df10)

void ctrl_node_free(GuestContext&, u32 node) { mem_store8(node + CNODE_IN_USE, 0); }
GUEST_FUNCTION(ctrl_node_free, 0x14df60)

u32 ctrl_node_base_init(GuestContext&, u32 node) {
  mem_store32(node + CNODE_TABLE, CTRL_NODE_BASE_TABLE);
  mem_store8(node + CNODE_IN_USE, 1);
  mem_store32(node + CNODE_NEXT, 0);
  mem_store32(node + CNODE_PREV, 0);
  return node;
}
GUEST_FUNCTION(ctrl_node_base_init, 0x14df70)

// Equal priorities go after the nodes already in the list.
void ctrl_list_insert_sorted(GuestContext& c, u32 set, u32 node) {
  if (set == 0) {  // no director (the heap had no room for it): the node goes back to the pool
    ctrl_node_free(c, node);
    return;
  }
  u32 cur = mem_load32(set + PCS_MODIFIERS);
  if (cur == 0) {
    mem_store32(set + PCS_MODIFIERS, node);
    return;
  }
  s32 p = s32(mem_load32(node + CNODE_PRIORITY));
  for (s32 walked = 0; walked < NODE_WALK_LIMIT; ++walked) {
    if (p < s32(mem_load32(cur + CNODE_PRIORITY))) {
      u32 prev = mem_load32(cur + CNODE_PREV);
      mem_store32(node + CNODE_PREV, prev);
      mem_store32(node + CNODE_NEXT, cur);
      if (cur == mem_load32(set + PCS_MODIFIERS))
        mem_store32(set + PCS_MODIFIERS, node);
      else
        mem_store32(prev + CNODE_NEXT, node);
      mem_store32(cur + CNODE_PREV, node);
      return;
    }
    u32 next = mem_load32(cur + CNODE_NEXT);
    if (next == 0) {
      mem_store32(cur + CNODE_NEXT, node);
      mem_store32(node + CNODE_PREV, cur);
      return;
    }
    cur = next;
    guest_back_edge(c, 0x14cba0);
  }
}
GUEST_FUNCTION(ctrl_list_insert_sorted, 0x14cba0)

// The nodes' link words stay; the next construction resets them.
void ctrl_list_clear(GuestContext& c, u32 set) {
  if (set == 0) return;  // no director: the heap had no room for it
  u32 node = mem_load32(set + PCS_MODIFIERS);
  for (s32 walked = 0; node != 0 && walked < NODE_WALK_LIMIT; ++walked) {
    u32 next = mem_load32(node + CNODE_NEXT);
    ctrl_node_free(c, node);
    mem_store32(set + PCS_MODIFIERS, next);
    node = next;
    guest_back_edge(c, 0x14cc20);
  }
}
GUEST_FUNCTION(ctrl_list_clear, 0x14cc20)

void ctrl_modifiers_frame(GuestContext& c, u32 set, f32 step) {
  GuestFrame frame(c, 32 + CMS_BYTES);
  const u32 eye_start = frame.at(0), look_start = frame.at(16), ms = frame.at(32);
  ctrl_copy_qword(eye_start, set + PCS_EYE);
  ctrl_copy_qword(look_start, set + PCS_LOOK_AT);
  u32 node = mem_load32(set + PCS_MODIFIERS);
  for (s32 walked = 0; node != 0 && walked < NODE_WALK_LIMIT; ++walked) {
    ctrl_copy_qword(ms + CMS_EYE_START, eye_start);
    ctrl_copy_qword(ms + CMS_LOOK_AT_START, look_start);
    ctrl_copy_qword(ms + CMS_EYE, set + PCS_EYE);
    ctrl_copy_qword(ms + CMS_LOOK_AT, set + PCS_LOOK_AT);
    ctrl_get_focus(c, ms + CMS_FOCUS, set);
    ctrl_get_primary_point(c, ms + CMS_PRIMARY_POINT, set);
    mem_storef(ms + CMS_STEP, step);
    mem_store32(ms + CMS_FOV_H, mem_load32(set + PCS_FOV_H));
    mem_store32(ms + CMS_FOV, mem_load32(set + PCS_FOV));
    mem_store32(ms + CMS_ROLL, mem_load32(set + PCS_ROLL));
    mem_store8(ms + CMS_REMOVE, 0);
    if (cxx_vcall<u32>(c, node, CNODE_OP_APPLY, ms) != 0) {
      mem_store32(set + PCS_FOV, mem_load32(ms + CMS_FOV));
      mem_store32(set + PCS_ROLL, mem_load32(ms + CMS_ROLL));
      ctrl_copy_qword(set + PCS_EYE, ms + CMS_OUT_EYE);
      ctrl_copy_qword(set + PCS_LOOK_AT, ms + CMS_OUT_LOOK_AT);
    }
    // Read after the call: nodes the apply linked behind this one run in the same pass.
    u32 next = mem_load32(node + CNODE_NEXT);
    if (mem_load8(ms + CMS_REMOVE) != 0) {
      ctrl_modifier_unlink(c, set, node);
      ctrl_node_free(c, node);
    }
    node = next;
    guest_back_edge(c, 0x14da70);
  }
}
GUEST_FUNCTION(ctrl_modifiers_frame, 0x14da70)

// The node's own link words are left as they are.
void ctrl_modifier_unlink(GuestContext&, u32 set, u32 node) {
  u32 prev = mem_load32(node + CNODE_PREV), next = mem_load32(node + CNODE_NEXT);
  if (prev == 0)
    mem_store32(set + PCS_MODIFIERS, next);
  else
    mem_store32(prev + CNODE_NEXT, next);
  if (next != 0) mem_store32(next + CNODE_PREV, prev);
}
GUEST_FUNCTION(ctrl_modifier_unlink, 0x14db90)

}  // namespace guest
