// Component records whose code belongs to the object core: the activity link embedded in
// objects and its static manager, and the initialisers and attach and detach hooks of the
// collision-volume, rigid-body and callback-table records that the element pools hand out.
#include <algorithm>

#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script_internal.h"
#include "guest/world/world_collision.h"

namespace guest {

namespace components_detail {

inline void clear_link(u32 record, u32 key) {
  for (u32 f = CLINK_NEXT; f < CLINK_KEY; f += 4) mem_store32(record + f, 0);
  mem_store32(record + CLINK_KEY, key);
}

inline void copy_record_words(u32 to, u32 from, u32 bytes) {
  for (u32 i = 0; i < bytes; i += 4) mem_store32(to + i, mem_load32(from + i));
}

}  // namespace components_detail

using namespace components_detail;

void rec24_init(GuestContext&, u32 link) { clear_link(link, COMPONENT_KEY_LINK); }
GUEST_FUNCTION(rec24_init, 0x23d040)

void linkmgr_construct(GuestContext&, u32 manager) {
  mem_store32(manager + CMGR_VTABLE, CMGR_BASE_VTABLE);
  mem_store32(manager + CMGR_DEFERRED_ATTACH, 0);
  mem_store32(manager + CMGR_DEFERRED_DETACH, 0);
  mem_store32(manager + CMGR_CHAIN, 0);
  mem_store32(manager + CMGR_KEY, COMPONENT_KEY_LINK);
  mem_store32(manager + CMGR_VTABLE, LINK_MANAGER_VTABLE);
}
GUEST_FUNCTION(linkmgr_construct, 0x23d090)

// ---- collision volume ----

void volume_element_init(GuestContext& c, u32 volume) {
  clear_link(volume, COMPONENT_KEY_VOLUME);
  copy_record_words(volume + VOLUME_VEC_A, EMPTY_MEMBER, 12);
  copy_record_words(volume + VOLUME_VEC_B, EMPTY_MEMBER, 12);
  mem_store32(volume + VOLUME_WORLD_NODE, 0);
  mem_store32(volume + VOLUME_WORD180, 0);
  mem_store32(volume + VOLUME_SHAPE, 0xffffffff);
  comp2_appearance_init(c, volume + VOLUME_SUBREC, volume);
  mem_store32(volume + VOLUME_FREE_LINK, 0);
  mem_store8(volume + VOLUME_FLAG, 1);
}
GUEST_FUNCTION(volume_element_init, 0x23c540)

void volume_element_attach_hook(GuestContext& c, u32 volume) {
  comp2_appearance_init(c, volume + VOLUME_SUBREC, volume);
  volume_register(c, volume);
}
GUEST_FUNCTION(volume_element_attach_hook, 0x23c5f0)

void volume_element_detach_hook(GuestContext& c, u32 volume) {
  volume_unregister(c, volume);
}
GUEST_FUNCTION(volume_element_detach_hook, 0x23c630)

// ---- rigid-body record ----

void rbody_element_init(GuestContext&, u32 record) {
  clear_link(record, COMPONENT_KEY_BODY);
  mem_store32(record + RBODY_MODE, 0xffffffff);
  mem_store32(record + RBODY_FREE_LINK, 0);
}
GUEST_FUNCTION(rbody_element_init, 0x23d230)

void rbody_element_set(GuestContext&, u32 record, u32 matrix, u32 vector, f32 mass) {
  mem_store32(record + RBODY_MODE, 0);
  mem_storef(record + RBODY_MASS, mass);
  copy_record_words(record + RBODY_MATRIX, matrix & ~15u, 64);  // quadword loads
  copy_record_words(record + RBODY_VECTOR, vector & ~15u, 16);
  mem_store32(record + RBODY_BODY, 0);
}
GUEST_FUNCTION(rbody_element_set, 0x23d2d0)

// The owner's class gives the record its body after rbody_element_set; a record still without
// one builds nothing instead of clearing 592 bytes at guest address 0.
void rbody_element_attach_hook(GuestContext& c, u32 record) {
  if (mem_load32(record + RBODY_MODE) != 0) return;
  const u32 body = mem_load32(record + RBODY_BODY);
  if (body == 0) return;
  GuestFrame frame(c, 16);
  copy_record_words(frame.at(0), record + RBODY_VECTOR, 16);
  const u32 owner = mem_load32(record + CLINK_OWNER);
  body_init(c, body, record + RBODY_MATRIX, owner + GOBJ_MATRIX, frame.at(0),
            mem_loadf(record + RBODY_MASS));
}
GUEST_FUNCTION(rbody_element_attach_hook, 0x23d260)

void rbody_element_detach_hook(GuestContext&, u32 record) {
  if (mem_load32(record + RBODY_MODE) == 0) mem_store32(record + RBODY_BODY, 0);
}
GUEST_FUNCTION(rbody_element_detach_hook, 0x23d2b0)

// ---- callback table ----

void cbtable_set_slot_count(GuestContext&, s32 n) {
  mem_store32(CBTABLE_SLOT_COUNT, u32(n + 1));
}
GUEST_FUNCTION(cbtable_set_slot_count, 0x23d9a0)

// The record holds eight slots: a larger count clears only those rather than the records that
// follow it in the pool.
void cbtable_element_init(GuestContext&, u32 record) {
  clear_link(record, COMPONENT_KEY_CALLBACKS);
  const s32 n = std::min(s32(mem_load32(CBTABLE_SLOT_COUNT)), s32(CBTABLE_MAX_SLOTS));
  for (s32 i = 0; i < n; ++i) {
    mem_store32(record + CBTABLE_WORDS_A + 4 * u32(i), 0);
    mem_store32(record + CBTABLE_WORDS_B + 4 * u32(i), 0);
    copy_record_words(record + CBTABLE_SLOTS + 12 * u32(i), EMPTY_MEMBER, 12);
  }
  mem_store32(record + CBTABLE_FREE_LINK, 0);
}
GUEST_FUNCTION(cbtable_element_init, 0x23d9b0)

void obj_set_vec3_at(GuestContext&, u32 record, s32 slot, u32 value) {
  copy_record_words(record + CBTABLE_SLOTS + 12 * u32(slot), value, 12);
}
GUEST_FUNCTION(obj_set_vec3_at, 0x23da50)

void cbtable_get_slot(GuestContext&, u32 out, u32 record, s32 slot) {
  copy_record_words(out, record + CBTABLE_SLOTS + 12 * u32(slot), 12);
}
GUEST_FUNCTION(cbtable_get_slot, 0x23da80)

}  // namespace guest
