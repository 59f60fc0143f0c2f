// A large object's pose and registrations: its world matrix, the matrix pushed to its model and
// model handles, the model handles that mark points of its model, its place in the world list
// and the end of all its links, and the basic per-frame step of its events and state machines.
#include "guest/large_object/large_object.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world.h"

namespace guest {
namespace {

// A new pose is written to the object's matrix first and announced through the object's own table;
// lobj_sync_model_transform carries that matrix on to the model and to the record handles. Those
// handles are made by lobj_model_parts_attach, at most two for an object, and given back by
// lobj_model_parts_release. lobj_world_link and lobj_unlink_all enter and leave the world list
// through the same link record. lobj_step_events runs one frame in a fixed order: basic step,
// queued events, event tick, component, runner.
constexpr u32 MAX_HANDLES = 2, HANDLE_RECORD_KIND = 1;


}  // namespace

void lobj_set_matrix_notify(GuestContext& c, u32 o, u32 m) {
  obj_set_matrix(c, o, m);
  // Called after the matrix is stored, so the handler finds the new pose.
  obj_vcall<void>(c, o, LO_SLOT_MATRIX_CHANGED);
}
GUEST_FUNCTION(lobj_set_matrix_notify, 0x16a350)

void lobj_reset_pose(GuestContext& c, u32 o) {
  GuestFrame frame(c, 64);
  mat4_identity(c, frame.at(0));
  obj_set_matrix(c, o, frame.at(0));
  obj_vcall<void>(c, o, LO_SLOT_MATRIX_CHANGED);
  // Starting afresh also forgets the slots and the streak, so neither an earlier attacker nor its
  // time carries over.
  slot8_reset(c, o + LO_SLOTS8);
  mem_store32(o + LO_STREAK_ATTACKER, 0);
  mem_store32(o + LO_STREAK_TIME, 0);
}
GUEST_FUNCTION(lobj_reset_pose, 0x16ae70)

void lobj_sync_model_transform(GuestContext& c, u32 o) {
  mo_vcall<void>(c, mem_load32(o + LO_MODEL), LO_MODEL_SLOT_MATRIX, o + LO_MATRIX);
  for (u32 i = 0; i < mem_load32(o + LO_HANDLE_COUNT) && i < MAX_HANDLES; ++i)
    rec_handle_set_transform(c, s32(mem_load32(o + LO_HANDLES + 4 * i)), o + LO_MATRIX, o + LO_MATRIX,
                             mem_load8(o + LO_HANDLE_FLAG));
  // The flag works for one sync: both handles have been given it by now, and later syncs pass 0
  // until it is set again.
  mem_store8(o + LO_HANDLE_FLAG, 0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(o + LO_SYNCED_POSITION + k, mem_load32(o + LO_POSITION + k));
}
GUEST_FUNCTION(lobj_sync_model_transform, 0x16a390)

void drawitem_set_matrix(GuestContext&, u32 item, u32 m) {
  // The matrix occupies bytes 16 to 79 of the item.
  for (u32 k = 0; k < 64; k += 4) mem_store32(item + 16 + k, mem_load32(m + k));
}
GUEST_FUNCTION(drawitem_set_matrix, 0x16a420, 0x2d3a80)

void lobj_model_parts_attach(GuestContext& c, u32 o) {
  const u32 model = mem_load32(o + LO_MODEL);
  const u32 res = model_obj_get_anim_res(c, model);
  if (res == 0) return;
  const u32 n = anim_res_list84_count(c, res);
  GuestFrame frame(c, 64);
  for (u32 i = 0; i < n; ++i) {
    guest_back_edge(c, 0x16abd0);
    const u32 e = anim_res_list84_entry(c, res, s32(i));
    // An empty entry uses up no handle slot.
    if (e == 0) continue;
    // Counting goes on from the handles already held. With one held and three points to mark, the
    // first point takes slot 1 and the second ends the loop.
    const u32 count = mem_load32(o + LO_HANDLE_COUNT);
    if (count >= MAX_HANDLES) return;
    const s32 h = rec_handle_alloc(c, HANDLE_RECORD_KIND, e, model);
    if (h < 0) return;  // no record left: the later points get none either
    model_add_record_handle(c, model_obj_get_instance(c, model), u32(h));
    mem_store32(o + LO_HANDLES + 4 * count, u32(h));
    mat4_identity(c, frame.at(0));
    rec_handle_set_transform(c, h, frame.at(0), o + LO_MATRIX, 1);
    // Raised last, when the slot holds its handle and the handle has its transform.
    mem_store32(o + LO_HANDLE_COUNT, count + 1);
  }
}
GUEST_FUNCTION(lobj_model_parts_attach, 0x16abd0)

void lobj_model_parts_release(GuestContext& c, u32 o) {
  const u32 model = mem_load32(o + LO_MODEL);
  if (model_obj_get_anim_res(c, model) == 0) return;
  const u32 n = mem_load32(o + LO_HANDLE_COUNT);
  for (u32 i = 0; i < n && i < MAX_HANDLES; ++i) {
    rec_handle_free(c, s32(mem_load32(o + LO_HANDLES + 4 * i)));
    // Marks the slot as empty, since 0 passes for a valid handle in lobj_model_parts_attach.
    mem_store32(o + LO_HANDLES + 4 * i, u32(-1));
  }
  mem_store32(o + LO_HANDLE_COUNT, 0);
  model_obj_release_parts(c, model);
}
GUEST_FUNCTION(lobj_model_parts_release, 0x16acd0)

void lobj_world_link(GuestContext& c, u32 o) {
  obj_link_attach_wrap(c, LO_WORLD_LIST, o + LO_LINK10, o, 0);
  lobj_set_bits(o, LO_F488, 0x08);
  lobj_set_bits(o, LO_F495, 0x01);
  mem_store32(o + LO_MODE_WORD, 0);
}
GUEST_FUNCTION(lobj_world_link, 0x16aab0)

void lobj_unlink_all(GuestContext& c, u32 o) {
  obj_destroy_lists(c, o);
  // Names the same list and link record as lobj_world_link.
  obj_link_unlink_wrap(c, LO_WORLD_LIST, o + LO_LINK10, 0);
  // Each pooled pointer is cleared once released, so a second call finds 0 and does not release
  // the record twice.
  if (const u32 e = mem_load32(o + LO_ELEMENT)) {
    pool188_release(c, LO_POOL188, e, 0);
    mem_store32(o + LO_ELEMENT, 0);
  }
  if (const u32 v = mem_load32(o + LO_VOLUME)) {
    // The volume and the body share a release function but belong to different pools, so the pool
    // argument must match the field.
    pool384_release(c, LO_POOL272, v, 0);
    mem_store32(o + LO_VOLUME, 0);
  }
  if (const u32 b = mem_load32(o + LO_BODY)) {
    pool384_release(c, LO_POOL384, b, 0);
    mem_store32(o + LO_BODY, 0);
  }
  lobjlist_enabled_remove(c, o);
}
GUEST_FUNCTION(lobj_unlink_all, 0x16ab20)

void lobj_step_events(GuestContext& c, u32 o, f32 dt) {
  // Suspension stops the whole step, events and both machines included.
  if ((mem_load8(o + LO_F488) & LO_F488_SUSPENDED) != 0) return;
  obj_vcall<void>(c, o, LO_SLOT_BASIC_STEP, dt);
  // The count is read again before each event, so a handler that changes it affects this same
  // loop; the second test keeps the index inside the slots.
  for (u32 i = 0; i < mem_load32(o + LO_EVENT_COUNT) && i < LO_EVENT_SLOTS; ++i) {
    // Entries are four bytes apart, and the id is a bit field in the first halfword.
    const u32 id = (mem_load16(o + LO_EVENTS + 4 * i) >> LO_EVENT_ID_SHIFT) & LO_EVENT_ID_MASK;
    obj_vcall<void>(c, o, LO_SLOT_RAISE, id);
  }
  lobj_event_tick(c, o, dt);
  if (const u32 component = mem_load32(o + LO_COMPONENT)) {
    c.fpr[12].f = dt;  // the state part's step takes the time step as it is
    bctl_enter_pending(c, component);
  }
  if (const u32 runner = mem_load32(o + LO_RUNNER)) cxx_vcall<void>(c, runner, LORUNNER_SLOT_STEP);
}
GUEST_FUNCTION(lobj_step_events, 0x16ad60)

void lobj_component_clear_block(GuestContext& c, u32 o) {
  if (const u32 component = mem_load32(o + LO_COMPONENT)) objkind_set_block293(c, component, 0);
}
GUEST_FUNCTION(lobj_component_clear_block, 0x16ae40)

}  // namespace guest
