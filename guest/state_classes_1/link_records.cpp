// Key-12 link records: the 56-byte component that LargeObjects, kind objects and scripted props
// attach to the one manager at 0x5c7210 while enabled. The record lists other objects nearest
// first; each frame the manager lets at most the record's limit of free LargeObjects on each list
// receive event 23, and a record that goes away tells every listed object so.
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {

using namespace state_classes_1;
using namespace state_handlers;

namespace {

bool rec56_is_large(GuestContext& c, u32 object) { return obj_is_kind_of(c, object, CLASS_LARGE_OBJECT); }

// Free: not busy by either flag and its listener component (if any) has no word +8.
bool rec56_is_free(u32 object) {
  if ((mem_load8(object + LOBJ_FLAGS494) & REC56_F494_BUSY) != 0) return false;
  const u32 component = mem_load32(object + LOBJ_CONTROLLER);
  if (component != 0 && mem_load32(component + ST20C_WORD8) != 0) return false;
  return (mem_load8(object + LOBJ_FLAGS495) & REC56_F495_BUSY) == 0;
}

}  // namespace

u32 rec56_init(GuestContext&, u32 record) {
  for (u32 at : {CLINK_NEXT, CLINK_OWNER, CLINK_CHAIN, CLINK_DEFERRED, CLINK_MANAGER})
    mem_store32(record + at, 0);
  mem_store32(record + CLINK_KEY, REC56_KEY);
  mem_store32(record + REC56_SIDE, 0);
  for (u32 k = 0; k < 12; k += 4) mem_store32(record + REC56_LIST + k, 0);  // count, first, last
  mem_store32(record + REC56_QUERY, 0);
  return record;
}
GUEST_FUNCTION(rec56_init, 0x2998f0)

u32 rec56_count_hostiles(GuestContext& c, u32 record) {
  u32 count = 0;
  for (u32 n = mem_load32(record + REC56_LIST_HEAD); n != 0;
       n = mem_load32(n + REC56_NODE_NEXT)) {
    const u32 object = mem_load32(n + REC56_NODE_OBJECT);
    guest_back_edge(c, 0x299930);
    if (!rec56_is_large(c, object)) continue;
    if (lobj_get_def184(c, object) == mem_load32(record + REC56_SIDE)) continue;
    if (!rec56_is_free(object)) continue;
    if (obj_vcall<u32>(c, object, LOBJ_OP_CURRENT_TARGET) == mem_load32(record + REC56_OWNER)) ++count;
  }
  return count;
}
GUEST_FUNCTION(rec56_count_hostiles, 0x299930)

// Every listed object hears that the owner's list is being emptied, whatever its class.
void rec56_notify_all(GuestContext& c, u32 record) {
  GuestFrame frame(c, REC56_NOTICE_BYTES + 8);
  const u32 message = frame.at(0);
  for (u32 n = mem_load32(record + REC56_LIST_HEAD); n != 0;) {
    const u32 next = mem_load32(n + REC56_NODE_NEXT);
    for (u32 w = 0; w < REC56_NOTICE_BYTES; w += 4) mem_store32(message + w, 0);
    mem_store32(message + OMSG_VTABLE, REC56_NOTICE_TABLE);
    mem_store16(message + OMSG_CODE, REC56_NOTICE_CODE);
    mem_store16(message + OMSG_SIZE, REC56_NOTICE_BYTES);
    mem_store32(message + REC56_NOTICE_OWNER, mem_load32(record + REC56_OWNER));
    // A node of no object has no one to tell.
    if (const u32 object = mem_load32(n + REC56_NODE_OBJECT); object != 0)
      obj_vcall<void>(c, object, LOBJ_OP_MESSAGE, message);
    n = next;
    guest_back_edge(c, 0x299a80);
  }
  objlist_free_all(c, record + REC56_LIST);
}
GUEST_FUNCTION(rec56_notify_all, 0x299a80)

u32 rec56mgr_construct(GuestContext&, u32 manager) {
  mem_store32(manager + CMGR_VTABLE, CMGR_BASE_VTABLE);
  for (u32 at : {CMGR_DEFERRED_ATTACH, CMGR_DEFERRED_DETACH, CMGR_CHAIN})
    mem_store32(manager + at, 0);
  mem_store32(manager + CMGR_KEY, REC56_KEY);
  mem_store32(manager + CMGR_VTABLE, LINKMGR_K12_TABLE);
  return manager;
}
GUEST_FUNCTION(rec56mgr_construct, 0x299b20)

void rec56_detach(GuestContext& c, u32 manager, u32 record, u32 deferred) {
  rec56_notify_all(c, record);
  obj_link_unlink(c, manager, record, deferred);
}
GUEST_FUNCTION(rec56_detach, 0x299b60)

void rec56mgr_update(GuestContext& c, u32 manager, f32 dt) {
  for (u32 record = mem_load32(manager + CMGR_CHAIN); record != 0;) {
    const u32 owner = mem_load32(record + REC56_OWNER);
    if (!(rec56_is_large(c, owner) && lobj_component_code_is14(c, owner) != 0)) {
      objlist_resort(c, record + REC56_LIST, dt);
      s32 served = 0;
      for (u32 n = mem_load32(record + REC56_LIST_HEAD);
           n != 0 && served < s32(mem_load32(record + REC56_LIMIT)); n = mem_load32(n + REC56_NODE_NEXT)) {
        const u32 object = mem_load32(n + REC56_NODE_OBJECT);
        if (rec56_is_large(c, object) && rec56_is_free(object)) {
          obj_vcall<void>(c, object, LOBJ_OP_EVENT, LINKMGR_SERVE_EVENT);
          ++served;
        }
        guest_back_edge(c, 0x299bb0);
      }
    }
    record = mem_load32(record + CLINK_CHAIN);
    guest_back_edge(c, 0x299bb0);
  }
  obj_lists_call_detach(c, manager);
}
GUEST_FUNCTION(rec56mgr_update, 0x299bb0)

void rec56mgr_run_queries(GuestContext& c, u32 manager) {
  for (u32 record = mem_load32(manager + CMGR_CHAIN); record != 0;
       record = mem_load32(record + CLINK_CHAIN)) {
    const u32 query = mem_load32(record + REC56_QUERY);
    if (query != 0) objkind_query_by_kind(c, query);  // its float argument is 0.0, unread
    guest_back_edge(c, 0x299d80);
  }
}
GUEST_FUNCTION(rec56mgr_run_queries, 0x299d80)

u32 linkset_contains(GuestContext& c, u32 manager, u32 object) {
  for (u32 record = mem_load32(manager + CMGR_CHAIN); record != 0;
       record = mem_load32(record + CLINK_CHAIN)) {
    if (mem_load32(record + REC56_OWNER) == object) return 1;
    guest_back_edge(c, 0x299dd0);
  }
  return 0;
}
GUEST_FUNCTION(linkset_contains, 0x299dd0)

}  // namespace guest
