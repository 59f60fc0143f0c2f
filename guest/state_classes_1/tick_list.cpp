// The tick list: objects that need a call every frame link an embedded node into one global
// list, newest first. Ticks may add and remove nodes while the list is run: a node's next link
// is read after its tick, and a removed node keeps its own link.
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace state_classes_1;

namespace {

constexpr u32 ADD_LOOP = 0x29a960, REMOVE_LOOP = 0x29a9a0, RUN_LOOP = 0x29a900;

// A node of 0 is no node: it is neither listed nor looked for.
bool tick_node_held(u32 node, const char* what) {
  if (node != 0) return true;
  static host::DiagLimit limit(8);
  if (limit.take()) host::diag("[tick] %s of a node of 0: nothing changes\n", what);
  return false;
}

}  // namespace

// The nodes keep their links: a node listed before clearing counts as absent afterwards.
void ticklist_clear(GuestContext&) { mem_store32(TICKLIST_HEAD, 0); }
GUEST_FUNCTION(ticklist_clear, 0x29a8f0)

// Every node gets the same step, whatever a tick leaves in f12. A node whose class's table holds
// no tick (the game data leaves the entry empty) is passed over.
void ticklist_run(GuestContext& c, f32 step) {
  for (u32 node = mem_load32(TICKLIST_HEAD); node != 0; guest_back_edge(c, RUN_LOOP)) {
    if (obj_has_operation(node, TICK_OP_TICK, 0)) cxx_vcall(c, node, TICK_OP_TICK, step);
    node = mem_load32(node + TICK_NEXT);
  }
}
GUEST_FUNCTION(ticklist_run, 0x29a900)

void ticklist_add(GuestContext& c, u32 node) {
  if (!tick_node_held(node, "an add")) return;
  const u32 head = mem_load32(TICKLIST_HEAD);
  for (u32 n = head; n != 0; guest_back_edge(c, ADD_LOOP)) {
    if (n == node) return;
    n = mem_load32(n + TICK_NEXT);
  }
  mem_store32(node + TICK_NEXT, head);
  mem_store32(TICKLIST_HEAD, node);
}
GUEST_FUNCTION(ticklist_add, 0x29a960)

void ticklist_remove(GuestContext& c, u32 node) {
  if (!tick_node_held(node, "a removal")) return;
  u32 prev = mem_load32(TICKLIST_HEAD);
  if (prev == node) {
    mem_store32(TICKLIST_HEAD, mem_load32(node + TICK_NEXT));
    return;
  }
  if (prev == 0) return;
  for (u32 next = mem_load32(prev + TICK_NEXT); next != 0; guest_back_edge(c, REMOVE_LOOP)) {
    if (next == node) {
      mem_store32(prev + TICK_NEXT, mem_load32(node + TICK_NEXT));
      return;
    }
    prev = next;
    next = mem_load32(prev + TICK_NEXT);
  }
}
GUEST_FUNCTION(ticklist_remove, 0x29a9a0)

}  // namespace guest
