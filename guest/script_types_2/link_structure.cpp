// ScriptType27: a breakable structure of nodes and links whose render record (the one record of
// kind 0) draws and simulates it. The object holds the game side: presence of its world item,
// the record's handle, a collision volume and body kept on the structure's bounds, a light mask,
// and the queued render properties that are replayed whenever the record is created again.
#include <algorithm>
#include <array>
#include <utility>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "runtime/host/diag.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

using namespace coll_vec;

bool st27_is_enabled(GuestContext& c, u32 object) {
  return obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) != 0;
}

// Copies whole words in ascending order, so a byte count of 12 moves three words and 64 moves
// sixteen. Counts are expected to be multiples of 4, since the loop would round 10 up to 12.
void copy_words(u32 dst, u32 src, u32 bytes) {
  for (u32 w = 0; w < bytes; w += 4) mem_store32(dst + w, mem_load32(src + w));
}

// Releases the three pool elements, detaching them first when asked.
void st27_release_elements(GuestContext& c, u32 object, bool detach) {
  // Clearing each field after its release makes a second call harmless: an element already given
  // back reads as 0 and is skipped.
  if (const u32 e = mem_load32(object + ST27_ELEMENT); e != 0) {
    if (detach) pool188_detach(c, UPDSUB_POOL, e, 0);
    pool188_release(c, UPDSUB_POOL, e, 0);
    mem_store32(object + ST27_ELEMENT, 0);
  }
  // The volume and the body share one release routine and differ only in how they are detached, so
  // a pair of field and pool is enough to drive both.
  const std::pair<u32, u32> held[] = {{ST27_VOLUME, VOLUME_POOL}, {ST27_BODY, BODY_POOL}};
  for (auto [field, pool] : held) {
    const u32 e = mem_load32(object + field);
    if (e == 0) continue;
    if (detach) {
      if (field == ST27_VOLUME) pool272_detach(c, pool, e, 0);
      else pool384_detach(c, pool, e, 0);
    }
    pool384_release(c, pool, e, 0);
    mem_store32(object + field, 0);
  }
}

// Queues a property record at the head of the object's list, applied at once while a render
// record exists.
void st27_queue(GuestContext& c, u32 object, u32 record, u32 vtable, s32 id) {
  // Both table words are written before the record can be applied; the second store is the one
  // that stands and decides which apply operation the call below reaches.
  mem_store32(record + ST27P_VTABLE, ST27P_VT_BASE);
  mem_store32(record + ST27P_VTABLE, vtable);
  mem_store32(record + ST27P_ID, u32(id));
  // The old head is saved in the new record before the head is replaced, otherwise the rest of the
  // list would be lost.
  mem_store32(record + ST27P_NEXT, mem_load32(object + ST27_PROPS));
  mem_store32(object + ST27_PROPS, record);
  // With handle -1 nothing is applied now. The record just stays on the list until
  // st27_render_create walks it with a valid handle.
  const s32 handle = s32(mem_load32(object + ST27_HANDLE));
  if (handle != -1) cxx_vcall<void>(c, record, ST27P_SLOT_APPLY, u32(handle));
}

}  // namespace

// The field is written even when the pool yields nothing, so it holds either an element this
// object must release or 0. The vectors are loaded before the element is attached.
void element_take_loaded(GuestContext& c, u32 object, u32 field,
                         const std::array<std::pair<s32, u32>, 3>& vectors) {
  const u32 element = pool188_take(c, UPDSUB_POOL);
  mem_store32(object + field, element);
  if (element == 0) return;
  for (auto [index, constant] : vectors) obj_set_vec3_at(c, element, index, constant);
  pool188_attach(c, UPDSUB_POOL, element, object, 0);
}

// Moves three words into each of the two constant groups, at offsets 84 and 96 of the volume; 84 +
// 12 = 96, so the groups adjoin without overlapping.
void volume_load_constants(u32 volume, u32 floats, u32 words) {
  copy_words(volume + ST27_VOL_FLOATS, floats, 12);
  copy_words(volume + ST27_VOL_WORDS, words, 12);
}

// Resolves the handle afresh on each call; the object stores only the handle and no record
// address. Callers must be ready for 0.
u32 st27_record(GuestContext& c, u32 object) {
  return rec_handle_resolve(c, s32(mem_load32(object + ST27_HANDLE)));
}

// Handle -1 resolves to no record: a structure without links.
s32 st27_link_count(GuestContext& c, u32 record) {
  return record == 0 ? 0 : rec_constraint_count(c, record);
}

u32 st27_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  // This store follows the base constructor so that the object ends up with this class's table.
  mem_store32(object + GOBJ_VTABLE, ST27_VTABLE);
  rec24_init(c, object + ST27_LINK);
  slot8_init(c, object + ST27_ATTACKERS);
  mem_store32(object + GOBJ_DESCRIPTOR, ST27_CLASS);
  for (u32 f : {ST27_ELEMENT, ST27_VOLUME, ST27_BODY, ST27_DATA, ST27_PROPS, ST27_CONTACT_MODE})
    mem_store32(object + f, 0);
  for (u32 f : {ST27_PRESENT, ST27_ACTIVE, ST27_BLOCK, ST27_DEFORM}) mem_store8(object + f, 0);
  // The handle is kept out of the zeroing loop because its empty value is -1, the value tested
  // before a record is used or freed.
  mem_store32(object + ST27_HANDLE, u32(-1));
  // One is also the lowest value st27_native_set_hit_points will store.
  mem_store32(object + ST27_HIT_POINTS, 1);
  return object;
}
GUEST_FUNCTION(st27_ctor, 0x1611a0)

// A pool that has no element left leaves its field 0: nothing is configured or attached.
void st27_enable(GuestContext& c, u32 object) {
  // Returning early when already enabled keeps a second call from overwriting the element fields
  // and losing what they hold.
  if (st27_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  element_take_loaded(c, object, ST27_ELEMENT,
                      {{{1, ST27_ELEMENT_VEC1}, {3, ST27_ELEMENT_VEC3}, {6, ST27_ELEMENT_VEC6}}});
  const u32 volume = pool272_take(c, VOLUME_POOL);
  mem_store32(object + ST27_VOLUME, volume);
  if (volume != 0) {
    // Both corners are the object's position, a box of zero size. It and the unit sphere below are
    // placeholders until st27_update finds nodes to measure.
    volume_set_box(c, volume, object + GOBJ_POSITION, object + GOBJ_POSITION);
    volume_load_constants(volume, ST27_VOLUME_FLOATS, ST27_VOLUME_WORDS);
    pool272_attach(c, VOLUME_POOL, volume, object, 0);
  }
  const u32 body = pool384_take(c, BODY_POOL);
  mem_store32(object + ST27_BODY, body);
  if (body != 0) {
    coll_shape_set_sphere(c, body, 1.0f);
    mem_store32(body + CB_MASK, ST27_BODY_MASK_VALUE);
    mem_store8(body + CB_STATIC, 1);
    pool384_attach(c, BODY_POOL, body, object, 0);
  }
  obj_link_attach_wrap(c, ST27_LINK_OWNER, object + ST27_LINK, object, 0);
  // This comes after scriptable_enable because st27_render_create asks again whether the object is
  // enabled. It does nothing if the world item is not yet present; st27_update_presence then makes
  // the record later.
  st27_render_create(c, object);
}
GUEST_FUNCTION(st27_enable, 0x161230)

void st27_disable(GuestContext& c, u32 object) {
  // Undoes st27_enable, and is skipped when the object is not enabled. The queued properties are
  // left in place, so enabling again can replay them.
  if (!st27_is_enabled(c, object)) return;
  scriptable_disable(c, object);
  st27_render_release(c, object);
  st27_release_elements(c, object, true);
  obj_link_unlink_wrap(c, ST27_LINK_OWNER, object + ST27_LINK, 0);
}
GUEST_FUNCTION(st27_disable, 0x1613d0)

void st27_render_create(GuestContext& c, u32 object) {
  // Three conditions must hold: no creation already in force, the object enabled, and its item
  // present. Both enabling and the item's arrival call here, so whichever happens last creates the
  // record.
  if (mem_load8(object + ST27_ACTIVE) != 0) return;
  if (!st27_is_enabled(c, object)) return;
  if (mem_load8(object + ST27_PRESENT) == 0) return;
  // The flag is set before the allocation and stays set if that fails. Further calls then return
  // at once, and a new attempt needs st27_render_release first.
  mem_store8(object + ST27_ACTIVE, 1);
  const s32 handle =
      rec_handle_alloc(c, ST27_REC_KIND, mem_load32(object + ST27_RENDER_PARAM), 0);
  mem_store32(object + ST27_HANDLE, u32(handle));
  if (handle == -1) return;  // the one kind-0 record belongs to another structure
  const u32 record = rec_handle_resolve(c, handle);
  // A new record is given its own reference matrix here, whereas later transforms pass the rest
  // matrix held in the object.
  rec_set_transform(c, record, object + GOBJ_MATRIX, record + ST27_REC_REFERENCE, 1, 0);
  // A new record knows nothing of earlier settings, so the whole list is applied to it. Records
  // stay queued afterwards for the next creation.
  for (u32 p = mem_load32(object + ST27_PROPS); p != 0; p = mem_load32(p + ST27P_NEXT)) {
    cxx_vcall<void>(c, p, ST27P_SLOT_APPLY, mem_load32(object + ST27_HANDLE));
    guest_back_edge(c, 0x1614d0);
  }
}
GUEST_FUNCTION(st27_render_create, 0x1614d0)

void st27_render_release(GuestContext& c, u32 object) {
  // Tests the active flag rather than the handle, so a creation that obtained no record is also
  // reset. Only a handle other than -1 is freed.
  if (mem_load8(object + ST27_ACTIVE) == 0) return;
  mem_store8(object + ST27_ACTIVE, 0);
  const s32 handle = s32(mem_load32(object + ST27_HANDLE));
  if (handle != -1) rec_handle_free(c, handle);
  mem_store32(object + ST27_HANDLE, u32(-1));
}
GUEST_FUNCTION(st27_render_release, 0x1615a0)

void st27_render_sync(GuestContext& c, u32 object) {
  const s32 handle = s32(mem_load32(object + ST27_HANDLE));
  if (handle == -1) return;
  rec_set_transform(c, rec_handle_resolve(c, handle), object + GOBJ_MATRIX, object + ST27_REST, 1, 0);
}
GUEST_FUNCTION(st27_render_sync, 0x1615e0)

void st27_matrix_changed(GuestContext& c, u32 object, u32 matrix) {
  // The volume and body carry a copy of the object's item id, the same word st27_update_presence
  // looks up, and it is refreshed even when there is no render record.
  if (const u32 v = mem_load32(object + ST27_VOLUME); v != 0)
    mem_store32(v + ST27_VOL_ITEM, mem_load32(object + GOBJ_PROPERTY));
  if (const u32 b = mem_load32(object + ST27_BODY); b != 0)
    mem_store32(b + CB_ITEM, mem_load32(object + GOBJ_PROPERTY));
  const s32 handle = s32(mem_load32(object + ST27_HANDLE));
  if (handle == -1) return;
  // Uses the matrix passed in, not the one stored in the object, and passes 0 where
  // st27_render_sync passes 1.
  rec_set_transform(c, rec_handle_resolve(c, handle), matrix, object + ST27_REST, 0, 0);
}
GUEST_FUNCTION(st27_matrix_changed, 0x161630)

void st27_destroy(GuestContext& c, u32 object) {
  // Unlike st27_disable, this gives the elements back without detaching them one by one, after
  // obj_destroy_lists has run.
  obj_destroy_lists(c, object);
  st27_release_elements(c, object, false);
}
GUEST_FUNCTION(st27_destroy, 0x1616c0)

// An entry without the render parameter's value, or whose value is no object the directory made
// of its id's class (one line), gives the parameter 0. No entry (a key that names none in the
// keyed table) gives neither the parameter nor the record, with one line.
void st27_setup(GuestContext& c, u32 object, u32 entry) {
  if (mem_null_page(entry)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st27] %08x: no keyed-table entry: no render parameter, no record\n", object);
    mem_store32(object + ST27_RENDER_PARAM, 0);
    mem_store32(object + ST27_DATA, 0);
    return;
  }
  // The parameter is read when a record is created, so a setup made while one exists takes effect
  // only at the next creation.
  const u32 value = table16_find(c, entry, ST27_ENTRY_KEY);
  const bool held = keyed_holder_is(value, res_type_class(u32(ST27_ENTRY_KEY)), "st27",
                                    "render parameter");
  mem_store32(object + ST27_RENDER_PARAM, held ? mem_load32(value + ST27_ENTRY_FIELD) : 0);
  // The word at entry +4 is the key for the category 10 lookup, which is made whether or not the
  // render parameter was accepted.
  mem_store32(object + ST27_DATA, table_find(c, ST27_DATA_CATEGORY, s32(mem_load32(entry + 4))));
}
GUEST_FUNCTION(st27_setup, 0x161750)

// The draw operation: the record's tube set goes out with the object's light mask.
void st27_push_lights(GuestContext& c, u32 object, u32 camera, s32 pass) {
  if (mem_load8(object + ST27_PRESENT) == 0) return;
  tube_submit(c, s32(mem_load32(object + ST27_HANDLE)), camera, pass,
              mem_load32(object + ST27_LIGHTS));
}
GUEST_FUNCTION(st27_push_lights, 0x162400)

// The mask of the nearest lights (at most three) of a list (entry +0 next, +4 the light): bit n
// for a chosen light whose first word is n.
u32 nearest_light_mask(GuestContext& c, u32 position, u32 list, u32 loop_pc) {
  // The light set is scratch data in guest memory and lasts only for this call. Callers pass their
  // own loop address for guest_back_edge.
  GuestFrame frame(c, 48);
  const u32 set = frame.at(0);
  lightset_init(c, set);
  for (u32 entry = mem_load32(list); entry != 0; entry = mem_load32(entry)) {
    lightset_add_nearest(c, set, position, mem_load32(entry + 4), ST27_LIGHT_LIMIT);
    guest_back_edge(c, loop_pc);
  }
  u32 mask = 0;
  const u32 count = mem_load32(set + LS_COUNT);
  // The count is capped by the slot array's size. Chosen lights whose first words are 2 and 5 give
  // 4 | 32 = 36; the & 31 keeps the shift within the word, so 33 would share bit 1.
  for (u32 i = 0; i < count && i < LS_SLOT_COUNT; ++i)
    mask |= 1u << (mem_load32(mem_load32(set + LS_SLOTS + 4 * i)) & 31);
  return mask;
}

void st27_collect_lights(GuestContext& c, u32 object, u32 list) {
  mem_store32(object + ST27_LIGHTS, nearest_light_mask(c, object + GOBJ_POSITION, list, 0x162430));
}
GUEST_FUNCTION(st27_collect_lights, 0x162430)

void st27_save_rest_matrix(GuestContext&, u32 object) {
  // Stores the current 64-byte matrix as the rest matrix that st27_render_sync and
  // st27_matrix_changed hand to the record.
  copy_words(object + ST27_REST, object + GOBJ_MATRIX, 64);
}
GUEST_FUNCTION(st27_save_rest_matrix, 0x1624e0)

void st27_update_presence(GuestContext& c, u32 object) {
  const u32 present = world_item_is_present(c, s32(mem_load32(object + GOBJ_PROPERTY)));
  // Acts only when presence changes, so repeated calls with the same answer cost nothing more than
  // the lookup.
  if (present == 0 && mem_load8(object + ST27_PRESENT) != 0) {
    mem_store8(object + ST27_PRESENT, 0);
    st27_render_release(c, object);
  } else if (present != 0 && mem_load8(object + ST27_PRESENT) == 0) {
    // The flag must be set before the call, because st27_render_create returns while it is 0. It
    // is set even for a disabled object, which lets a later st27_enable create the record.
    mem_store8(object + ST27_PRESENT, 1);
    st27_render_create(c, object);
  }
}
GUEST_FUNCTION(st27_update_presence, 0x162510)

// Keeps the volume's box and the body's sphere on the nodes' bounds; a missing record counts as
// one without nodes.
void st27_update(GuestContext& c, u32 object, f32 dt) {
  if (mem_load8(object + ST27_PRESENT) == 0) return;
  const u32 record = st27_record(c, object);
  const s32 n = record == 0 ? 0 : s32(mem_load32(record + ST27_REC_NODE_COUNT));
  // Without nodes the volume and body keep their last shape, but the clock at the end still
  // advances.
  if (n > 0) {
    // Node 0 seeds both corners, so the loop starts at 1 and a single node gives a box of zero
    // size.
    V3 lo = load(cxx_vcall<u32>(c, record, ST27_REC_SLOT_NODE, 0u)), hi = lo;
    for (s32 i = 1; i < n; ++i) {
      const V3 p = load(cxx_vcall<u32>(c, record, ST27_REC_SLOT_NODE, u32(i)));
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      guest_back_edge(c, 0x162580);
    }
    // Nodes at (0,0,0) and (4,2,4) give centre (2,1,2) and half extent (2,1,2). The length of the
    // latter, 3, is the radius of the sphere through the box's corners.
    const V3 centre = scale(add(lo, hi), 0.5f), half = scale(sub(hi, lo), 0.5f);
    if (const u32 v = mem_load32(object + ST27_VOLUME); v != 0) {
      // volume_set_box takes guest addresses, so the host-side corners are first written to a
      // guest frame.
      GuestFrame frame(c, 32);
      store4(frame.at(0), lo, 0.0f);
      store4(frame.at(16), hi, 0.0f);
      volume_set_box(c, v, frame.at(0), frame.at(16));
    }
    if (const u32 b = mem_load32(object + ST27_BODY); b != 0) {
      coll_shape_set_sphere(c, b, length(half));
      // The offset is relative to the object's position: with centre (2,1,2) and the object at
      // (1,1,1) it is (1,0,1).
      store(b + CB_OFFSET, sub(centre, load(object + GOBJ_POSITION)));
    }
  }
  // The first word of the attackers block is a float that accumulates dt, and it stands still
  // while the item is absent.
  const u32 clock = object + ST27_ATTACKERS;
  mem_storef(clock, fpu_add(mem_loadf(clock), dt));
}
GUEST_FUNCTION(st27_update, 0x162580)

// ---- queued render properties ----

void st27_queue_int(GuestContext& c, u32 object, s32 id, s32 value) {
  const u32 record = heap_alloc(c, ST27P_BYTES);
  // If the heap has no room the property is dropped silently, neither queued nor applied. The
  // float and vector versions do the same.
  if (record == 0) return;
  // The value goes in before st27_queue, which may apply the record immediately.
  mem_store32(record + ST27P_VALUE, u32(value));
  st27_queue(c, object, record, ST27P_VT_INT, id);
}
GUEST_FUNCTION(st27_queue_int, 0x1617a0)

void st27_queue_float(GuestContext& c, u32 object, s32 id, f32 value) {
  const u32 record = heap_alloc(c, ST27P_BYTES);
  if (record == 0) return;
  mem_storef(record + ST27P_VALUE, value);
  st27_queue(c, object, record, ST27P_VT_FLOAT, id);
}
GUEST_FUNCTION(st27_queue_float, 0x161840)

void st27_queue_vector(GuestContext& c, u32 object, s32 id, u32 vector) {
  const u32 record = heap_alloc(c, ST27P_VECTOR_BYTES);
  if (record == 0) return;
  // The 16-byte vector starts at offset 16 rather than at the scalar value's 12, hence the 32-byte
  // record. The contents are copied, so the caller's vector need not outlive the call.
  copy_words(record + ST27P_VECTOR, vector, 16);
  st27_queue(c, object, record, ST27P_VT_VECTOR, id);
}
GUEST_FUNCTION(st27_queue_vector, 0x1618e0)

void st27_prop_int_apply(GuestContext& c, u32 record, s32 handle) {
  rec_constraint_query(c, handle, mem_load32(record + ST27P_ID), mem_load32(record + ST27P_VALUE));
}
GUEST_FUNCTION(st27_prop_int_apply, 0x1639d0)

void st27_prop_float_apply(GuestContext& c, u32 record, s32 handle) {
  rec_constraint_set_float(c, handle, mem_load32(record + ST27P_ID), mem_loadf(record + ST27P_VALUE));
}
GUEST_FUNCTION(st27_prop_float_apply, 0x1639f0)

void st27_prop_vector_apply(GuestContext& c, u32 record, s32 handle) {
  GuestFrame frame(c, 16);
  // The callee receives the address of a frame copy, so the queued vector stays as it was for
  // later replays.
  copy_words(frame.at(0), record + ST27P_VECTOR, 16);
  rec_walk_matches(c, handle, mem_load32(record + ST27P_ID), frame.at(0));
}
GUEST_FUNCTION(st27_prop_vector_apply, 0x163a10)

}  // namespace guest
