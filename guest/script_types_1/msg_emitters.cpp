// The timed message emitters: a pool of 32 records that, while active, send a kind-6 message to
// every listener of the global link object each frame until their time runs out. Nothing in the
// game activates one, so the update only advances the module clock; the step is what an active
// record would do.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/system/system.h"

namespace guest {

// Allocates the records once and wraps each in a list node; the nodes move between the active and
// free lists while the records stay put. An update walks the active list, stepping records that
// still run and retiring those marked done. A record is marked in one update and retired in the
// next, so its last message goes out before its node moves.
void msgemit_startup(GuestContext& c) {
  msgemit_reset(c);
  for (u32 i = 0; i < MSGE_POOL; ++i) {
    const u32 record = heap_alloc(c, MSGE_BYTES);
    if (record != 0) msgemit_init(c, record);
    // A failed allocation leaves 0 in the table, and msgemit_add_node ignores it, so the pool is
    // just smaller.
    mem_store32(MSGE_RECORDS + 4 * i, record);
    msgemit_add_node(c, record);
    guest_back_edge(c, 0x15aee0);
  }
}
GUEST_FUNCTION(msgemit_startup, 0x15aee0)

void msgemit_reset(GuestContext&) {
  mem_store32(MSGE_ACTIVE_COUNT, 0);
  mem_storef(MSGE_CLOCK, 0.0f);
  for (u32 list : {MSGE_ACTIVE, MSGE_FREE})
    for (u32 w : {PLIST_COUNT, PLIST_HEAD, PLIST_TAIL}) mem_store32(list + w, 0);
}
GUEST_FUNCTION(msgemit_reset, 0x15af70)

void msgemit_add_node(GuestContext& c, u32 record) {
  if (record == 0) return;
  const u32 node = heap_alloc(c, MSGE_NODE_BYTES);
  if (node == 0) return;
  for (u32 w : {0u, 4u, 8u}) mem_store32(node + w, 0);
  mem_store32(node + MSGE_NODE_RECORD, record);
  dlist_push_back(c, MSGE_FREE, node);
}
GUEST_FUNCTION(msgemit_add_node, 0x15afb0)

void msgemit_update(GuestContext& c, f32 t) {
  mem_storef(MSGE_CLOCK, fpu_add(mem_loadf(MSGE_CLOCK), t));
  for (u32 node = mem_load32(MSGE_ACTIVE + PLIST_HEAD); node != 0;) {
    // Read first because retiring relinks the node into the free list.
    const u32 next = mem_load32(node + PNODE_NEXT);
    const u32 record = mem_load32(node + MSGE_NODE_RECORD);
    if (mem_load8(record + MSGE_DONE) != 0) msgemit_retire(c, node);
    else msgemit_step(c, record, t);
    node = next;
    guest_back_edge(c, 0x15b010);
  }
}
GUEST_FUNCTION(msgemit_update, 0x15b010)

void msgemit_retire(GuestContext& c, u32 node) {
  if (s32(mem_load32(MSGE_ACTIVE + PLIST_COUNT)) <= 0 || node == 0) return;
  // The membership test keeps a node that is not active from being pushed onto the free list again
  // or lowering MSGE_ACTIVE_COUNT.
  if (dlist_find(c, MSGE_ACTIVE, node) == 0) return;
  dlist_remove(c, MSGE_ACTIVE, node);
  dlist_push_back(c, MSGE_FREE, node);
  mem_store32(MSGE_ACTIVE_COUNT, mem_load32(MSGE_ACTIVE_COUNT) - 1);
}
GUEST_FUNCTION(msgemit_retire, 0x15b090)

u32 msgemit_init(GuestContext&, u32 record) {
  // Clears the done mark alone; time, source, data and position must be filled in before the
  // record is stepped.
  mem_store8(record + MSGE_DONE, 0);
  return record;
}
GUEST_FUNCTION(msgemit_init, 0x15b120)

void msgemit_step(GuestContext& c, u32 record, f32 t) {
  if (mem_load8(record + MSGE_DONE) != 0) return;
  const f32 left = mem_loadf(record + MSGE_TIME);
  // The message below is sent even in the step that sets the mark. With time 1.0 and t 0.5, the
  // steps see 1.0, 0.5 and 0.0, so three messages go out before the node is retired.
  if (left <= 0.0f) mem_store8(record + MSGE_DONE, 1);
  else mem_storef(record + MSGE_TIME, fpu_sub(left, t));

  GuestFrame frame(c, OMSG6_BYTES);
  const u32 msg = frame.at(0), source = mem_load32(record + MSGE_SOURCE);
  const u32 data = mem_load32(record + MSGE_DATA);
  mem_store32(msg + OBJMSG_TABLE, OMSG6_TABLE);
  mem_store16(msg + OBJMSG_KIND, 6);
  mem_store16(msg + OBJMSG_SIZE, u16(OMSG6_BYTES));
  for (u32 w = 8; w < 32; w += 4) mem_store32(msg + w, 0);
  mem_store32(msg + OMSG6_SOURCE, source);
  for (u32 w = 0; w < 16; w += 4)
    mem_store32(msg + OMSG6_POSITION + w, mem_load32(record + MSGE_POSITION + w));
  // The data block is read without a test, so an active record must have one.
  mem_store32(msg + OMSG6_VALUE, mem_load32(data + MSGE_DATA_VALUE));
  mem_store32(msg + OMSG6_DATA, data);
  mem_store32(msg + OMSG6_WORD72, mem_load32(data + MSGE_DATA_WORD44));
  mem_store32(msg + OMSG6_WORD76, mem_load32(data + MSGE_DATA_WORD52));
  mem_storef(msg + OMSG6_VALUE2, 1.0f);
  mem_store32(msg + OMSG6_SIDE, u32(objclass_side_of(c, source)));

  // One message buffer serves all listeners in turn, so a change made by one is seen by the next.
  // The following link is read after the call, so the current link must outlive it.
  for (u32 link = field_get_w12(c, MSGE_LISTENERS); link != 0;
       link = mem_load32(link + LINKREC_NEXT)) {
    const u32 listener = mem_load32(link + LINKREC_OBJECT);
    if (listener != 0)
      obj_vcall<void>(c, listener, OBJ_SLOT_RECEIVE, msg);
    guest_back_edge(c, 0x15b130);
  }
}
GUEST_FUNCTION(msgemit_step, 0x15b130)

}  // namespace guest
