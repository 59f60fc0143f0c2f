// ScriptType28: a script object standing for one record of the handle pools. It moves the record
// with its own matrix against a reference matrix it captures from itself, owns a pooled element
// and a collision volume (fitted on request to the record's points) while enabled, keeps the
// mask of its three nearest lights for the record's draw and can give the record back.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {

namespace {

constexpr s32 ST28_NO_RECORD = -1;

bool st28_enabled(GuestContext& c, u32 object) {
  return obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) != 0;
}

void st28_copy_words(u32 to, u32 from, u32 bytes) {
  for (u32 w = 0; w < bytes; w += 4) mem_store32(to + w, mem_load32(from + w));
}

// The object's record, 0 when it holds none or the handle names no record.
u32 st28_record(GuestContext& c, u32 object) {
  const s32 handle = s32(mem_load32(object + ST28_RECORD));
  return handle == ST28_NO_RECORD ? 0 : rec_handle_resolve(c, handle);
}

}  // namespace

u32 st28_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST28_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST28_CLASS);
  mem_store32(object + ST28_RECORD, u32(ST28_NO_RECORD));
  mem_store32(object + ST28_ELEMENT, 0);
  mem_store32(object + ST28_VOLUME, 0);
  return object;
}
GUEST_FUNCTION(st28_ctor, 0x15a150)

void st28_enable(GuestContext& c, u32 object) {
  if (st28_enabled(c, object)) return;
  scriptable_enable(c, object);
  const u32 element = pool188_take(c, POOL_ELEMENTS_188);
  mem_store32(object + ST28_ELEMENT, element);
  if (element != 0) {
    obj_set_vec3_at(c, element, 1, ST28_ELEMENT_VEC1);
    obj_set_vec3_at(c, element, 6, ST28_ELEMENT_VEC6);
    pool188_attach(c, POOL_ELEMENTS_188, element, object, 0);
  }
  const u32 volume = pool272_take(c, POOL_VOLUMES_272);
  mem_store32(object + ST28_VOLUME, volume);
  if (volume == 0) return;
  volume_set_box(c, volume, object + GOBJ_POSITION, object + GOBJ_POSITION);
  st28_copy_words(volume + VOL_WORDS84, ST28_VOLUME_WORDS84, 12);
  st28_copy_words(volume + VOL_WORDS96, ST28_VOLUME_WORDS96, 12);
  pool272_attach(c, POOL_VOLUMES_272, volume, object, 0);
}
GUEST_FUNCTION(st28_enable, 0x15a1a0)

void st28_disable(GuestContext& c, u32 object) {
  if (!st28_enabled(c, object)) return;
  scriptable_disable(c, object);
  const u32 element = mem_load32(object + ST28_ELEMENT);
  if (element != 0) {
    pool188_detach(c, POOL_ELEMENTS_188, element, 0);
    pool188_release(c, POOL_ELEMENTS_188, element, 0);
    mem_store32(object + ST28_ELEMENT, 0);
  }
  const u32 volume = mem_load32(object + ST28_VOLUME);
  if (volume != 0) {
    pool272_detach(c, POOL_VOLUMES_272, volume, 0);
    pool384_release(c, POOL_VOLUMES_272, volume, 0);
    mem_store32(object + ST28_VOLUME, 0);
  }
}
GUEST_FUNCTION(st28_disable, 0x15a2c0)

void st28_update_record(GuestContext& c, u32 object) {
  const u32 record = st28_record(c, object);
  if (record != 0)
    rec_set_transform(c, record, object + GOBJ_MATRIX, object + ST28_REFERENCE, 1, 0);
}
GUEST_FUNCTION(st28_update_record, 0x15a370)

void st28_set_record_matrix(GuestContext& c, u32 object, u32 matrix) {
  const u32 volume = mem_load32(object + ST28_VOLUME);
  if (volume != 0) mem_store32(volume + VOL_LINK, mem_load32(object + GOBJ_PROPERTY));
  const u32 record = st28_record(c, object);
  if (record != 0) rec_set_transform(c, record, matrix, object + ST28_REFERENCE, 0, 0);
}
GUEST_FUNCTION(st28_set_record_matrix, 0x15a3c0)

void st28_teardown(GuestContext& c, u32 object) {
  pooled_parts_release(c, object, ST28_ELEMENT, ST28_VOLUME);
}
GUEST_FUNCTION(st28_teardown, 0x15a440)

void st28_submit_record(GuestContext& c, u32 object, u32 a1, u32 a2) {
  const u32 record = rec_handle_resolve(c, s32(mem_load32(object + ST28_RECORD)));
  if (record == 0) return;
  GuestFrame frame(c, 16);
  const f32 white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  mem_store128(frame.at(0), white);
  cxx_vcall<void>(c, record, ST28_REC_SLOT_SUBMIT, a1, a2, mem_load32(object + ST28_LIGHTS),
                  frame.at(0));
}
GUEST_FUNCTION(st28_submit_record, 0x15a4b0)

void st28_select_lights(GuestContext& c, u32 object, u32 list) {
  mem_store32(object + ST28_LIGHTS, nearest_lights_mask(c, object + GOBJ_POSITION, list, 0x15a530));
}
GUEST_FUNCTION(st28_select_lights, 0x15a530)

void st28_capture_reference(GuestContext&, u32 object) {
  st28_copy_words(object + ST28_REFERENCE, object + GOBJ_MATRIX, 64);
}
GUEST_FUNCTION(st28_capture_reference, 0x15a5e0)

void st28_fit_volume(GuestContext& c, u32 object) {
  const u32 record = rec_handle_resolve(c, s32(mem_load32(object + ST28_RECORD)));
  if (record == 0) return;
  const s32 n = s32(mem_load32(record + PREC_POINT_COUNT));
  if (n <= 0) return;
  f32 lo[4], hi[4];
  mem_load128(lo, cxx_vcall<u32>(c, record, PREC_SLOT_POINT_AT, 0u));
  for (u32 k = 0; k < 4; ++k) hi[k] = lo[k];
  for (s32 i = 1; i < n; ++i) {
    f32 p[4];
    mem_load128(p, cxx_vcall<u32>(c, record, PREC_SLOT_POINT_AT, u32(i)));
    for (u32 k = 0; k < 3; ++k) {
      if (p[k] < lo[k]) lo[k] = p[k];
      if (p[k] > hi[k]) hi[k] = p[k];
    }
    guest_back_edge(c, 0x15a610);
  }
  const u32 volume = mem_load32(object + ST28_VOLUME);
  if (volume == 0) return;
  GuestFrame frame(c, 32);
  mem_store128(frame.at(0), lo);
  mem_store128(frame.at(16), hi);
  volume_set_box(c, volume, frame.at(0), frame.at(16));
}
GUEST_FUNCTION(st28_fit_volume, 0x15a610)

// The two values the game keeps at +1424 and +1428 of the record lie past the end of every
// pooled record kind (and would land in the next record), so they are taken and not kept.
void st28_set_record_axis(GuestContext& c, u32 object) {
  GuestFrame frame(c, 32);
  script_pop_int(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  script_pop_float(c, frame.at(8));
  const s32 handle = s32(mem_load32(object + ST28_RECORD));
  if (handle < 0) return;
  const u32 record = rec_handle_resolve(c, handle);
  if (record == 0) return;
  const s32 axis = s32(mem_load32(frame.at(0)));
  if (axis >= 0 && axis <= 2) {
    f32 unit[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unit[axis] = 1.0f;
    mem_store128(frame.at(16), unit);
    rec_set_axis(c, record, frame.at(16));
  }
  // The record keeps the two values beside its axis, in its own block.
  rec_set_axis_values(record, mem_loadf(frame.at(4)), mem_loadf(frame.at(8)));
}
GUEST_FUNCTION(st28_set_record_axis, 0x15a720)

void st28_release_record(GuestContext& c, u32 object) {
  const s32 handle = s32(mem_load32(object + ST28_RECORD));
  if (handle == ST28_NO_RECORD) return;
  rec_handle_free(c, handle);
  mem_store32(object + ST28_RECORD, u32(ST28_NO_RECORD));
}
GUEST_FUNCTION(st28_release_record, 0x15a840, 0x15a83c)

void st28_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST28_INVOKERS, ST28_MEMBERS, ST28_CLASS_NAME, ST28_METHOD_NAMES, 6);
}
GUEST_FUNCTION(st28_bind_natives, 0x15a880)

}  // namespace guest
