// ScriptType42, the track marker base, and its subclasses ScriptType43 (request marker) and
// ScriptType44 (mode marker).
#include "guest/script_types_5/st42_44.h"

#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/small_systems/cue_module.h"

namespace guest {

// The camera director's one-slot object table (its library sits above this one).
u32 objslot_get(GuestContext& c, s32 index);

namespace st42_44_detail {

constexpr u32 ST42_SLOT_ENABLE = 60;

// A native object is taken as a path only when its class chain reaches ScriptType39's.
u32 st44_path_or_zero(GuestContext& c, u32 object) {
  return object != 0 && obj_is_kind_of(c, object, ST39_CLASS) ? object : 0;
}

void st44_ride(GuestContext& c, u32 mover, u32 path) {
  obj_vcall<void>(c, mover, ST44_MOVER_SLOT_RIDE, path, 1u, 0.0f);
}

}  // namespace st42_44_detail

using namespace st42_44_detail;

// ---- ScriptType42 ----

u32 st42_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST42_VTABLE);
  mem_store32(object + ST42_NEXT, 0);
  mem_storef(object + ST42_KEY_TIME, 0.0f);
  mem_store32(object + GOBJ_DESCRIPTOR, ST42_CLASS);
  return object;
}
GUEST_FUNCTION(st42_ctor, 0x2cf820)

// A new key time does not move the marker in a path's list: the list keeps the order of the
// times the markers had when they were inserted.
void st42_set_position_param(GuestContext& c, u32 object) {
  GuestFrame frame(c, 32);
  script_pop_vector(c, frame.at(0));
  script_pop_float(c, frame.at(16));
  obj_set_position(c, object, frame.at(0));
  mem_store32(object + ST42_KEY_TIME, mem_load32(frame.at(16)));
}
GUEST_FUNCTION(st42_set_position_param, 0x2cf870)

void st42_bind_natives(GuestContext& c) {
  const u32 names[1] = {ST42_METHOD_NAME};
  bind_class_methods(c, ST42_INVOKERS, ST42_MEMBERS, ST42_CLASS_NAME, names, 1);
}
GUEST_FUNCTION(st42_bind_natives, 0x2cf8c0)

// ---- ScriptType43 ----

u32 st43_ctor(GuestContext& c, u32 object) {
  st42_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST43_VTABLE);
  rec8_clear(c, object + ST43_REQUEST);
  mem_store32(object + GOBJ_DESCRIPTOR, ST43_CLASS);
  return object;
}
GUEST_FUNCTION(st43_ctor, 0x2cf650)

// Each pass records the mover's script instance (0 when it has none) and submits the request
// again; the task module decides whether it still fires.
void st43_on_passed(GuestContext& c, u32 marker, u32 mover, u32) {
  if (mem_load32(marker + ST43_REQUEST) == 0) return;
  mem_store32(marker + ST43_INSTANCE, mem_load32(mover + SCRIPTABLE_INSTANCE));
  script_request_to_task(c, marker + ST43_REQUEST);
}
GUEST_FUNCTION(st43_on_passed, 0x2cf6a0)

// Arms the marker: place, key time, request (any earlier mover forgotten), then enabled.
void st43_setup(GuestContext& c, u32 object) {
  GuestFrame frame(c, 32);
  const u32 position = frame.at(0), time = frame.at(16), request = frame.at(20);
  script_pop_vector(c, position);
  script_pop_float(c, time);
  script_pop_instance_assign(c, request);
  obj_set_position(c, object, position);
  mem_store32(object + ST42_KEY_TIME, mem_load32(time));
  mem_store32(object + ST43_REQUEST, mem_load32(request));
  mem_store32(object + ST43_INSTANCE, 0);
  obj_vcall<void>(c, object, ST42_SLOT_ENABLE);
}
GUEST_FUNCTION(st43_setup, 0x2cf6b0)

void st43_bind_natives(GuestContext& c) {
  const u32 names[1] = {ST43_METHOD_NAME};
  bind_class_methods(c, ST43_INVOKERS, ST43_MEMBERS, ST43_CLASS_NAME, names, 1);
}
GUEST_FUNCTION(st43_bind_natives, 0x2cf730)

// ---- ScriptType44 ----

u32 st44_ctor(GuestContext& c, u32 object) {
  st42_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST44_VTABLE);
  for (u32 w = ST44_MODE; w <= ST44_SPARE; w += 4) mem_store32(object + w, 0);
  mem_store32(object + GOBJ_DESCRIPTOR, ST44_CLASS);
  return object;
}
GUEST_FUNCTION(st44_ctor, 0x2cf9b0)

void st44_on_passed(GuestContext& c, u32 marker, u32 mover, u32 track) {
  const s32 mode = s32(mem_load32(marker + ST44_MODE));
  if (mode == ST44_MODE_CALL) {
    GuestFrame frame(c, 32);
    script_value_object(c, frame.at(0), mem_load32(track + SCRIPTABLE_INSTANCE));
    script_call_values(c, mem_load32(marker + SCRIPTABLE_INSTANCE), ST44_FN_PASSED, {frame.at(0)});
  } else if (mode == ST44_MODE_FORK) {
    // The screen half the mover is in picks the path; a mover exactly at the centre goes right.
    GuestFrame frame(c, 32);
    const u32 point = frame.at(0), centre = frame.at(16);
    for (u32 k = 0; k < 16; k += 4) mem_store32(point + k, mem_load32(mover + GOBJ_POSITION + k));
    // Without a director there is no screen half: no path is taken.
    if (const u32 camera = objslot_get(c, 0); camera != 0) {
      camera_world_to_screen(c, camera, point, point);
      disp_get_center_margin(c, centre, centre + 4);
      const bool left = mem_loadf(point) < fpu_cvt_s(s32(mem_load32(centre)));
      const u32 path = mem_load32(marker + (left ? ST44_TRACK_LEFT : ST44_TRACK_RIGHT));
      if (path != 0) st44_ride(c, mover, path);
    }
    const u32 companion = mem_load32(mover + ST44_MOVER_COMPANION);
    cue_request(c, companion != 0 ? companion : mover, s32(ST44_FORK_CUE));
  } else if (mode == ST44_MODE_SWITCH) {
    st44_ride(c, mover, mem_load32(marker + ST44_TRACK_LEFT));
  }
}
GUEST_FUNCTION(st44_on_passed, 0x2cfa00)

// Mode 1 fires on the window that holds the key time less the lead; modes 2 and 3 hand the
// window on to their paths in those paths' own time, counted from this marker's key time.
void st44_on_window(GuestContext& c, u32 marker, u32 depth, f32 from, f32 to) {
  const s32 mode = s32(mem_load32(marker + ST44_MODE));
  const f32 key = mem_loadf(marker + ST42_KEY_TIME);
  if (mode == ST44_MODE_TIMED) {
    const f32 due = fpu_sub(key, mem_loadf(marker + ST44_LEAD));
    if (!(from <= due && due < to)) return;
    GuestFrame frame(c, 32);
    script_value_float(c, frame.at(0), fpu_sub(fpu_sub(key, to), mem_loadf(marker + ST44_OFFSET)));
    script_call_values(c, mem_load32(marker + SCRIPTABLE_INSTANCE), ST44_FN_WINDOW, {frame.at(0)});
    return;
  }
  if (mode != ST44_MODE_FORK && mode != ST44_MODE_SWITCH) return;
  if (!(s32(depth) < ST44_RELAY_DEPTH)) return;
  const f32 from2 = fpu_sub(from, key), to2 = fpu_sub(to, key);
  if (const u32 left = mem_load32(marker + ST44_TRACK_LEFT))
    st39_update_triggers(c, left, depth + 1, from2, to2);
  if (mode != ST44_MODE_FORK) return;
  if (const u32 right = mem_load32(marker + ST44_TRACK_RIGHT))
    st39_update_triggers(c, right, depth + 1, from2, to2);
}
GUEST_FUNCTION(st44_on_window, 0x2cfb80)

u32 st44_is_switch_mode(GuestContext&, u32 marker) {
  return s32(mem_load32(marker + ST44_MODE)) == ST44_MODE_SWITCH ? 1 : 0;
}
GUEST_FUNCTION(st44_is_switch_mode, 0x2d02b0)

void st44_set_mode_call(GuestContext&, u32 object) {
  mem_store32(object + ST44_MODE, u32(ST44_MODE_CALL));
}
GUEST_FUNCTION(st44_set_mode_call, 0x2cfcf0)

void st44_set_mode_timed(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  mem_store32(object + ST44_LEAD, mem_load32(frame.at(0)));
  mem_store32(object + ST44_OFFSET, mem_load32(frame.at(4)));
  mem_store32(object + ST44_MODE, u32(ST44_MODE_TIMED));
}
GUEST_FUNCTION(st44_set_mode_timed, 0x2cfd00)

void st44_set_mode_fork(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  script_pop_native_object(c, frame.at(4));
  mem_store32(object + ST44_TRACK_LEFT, 0);
  mem_store32(object + ST44_TRACK_RIGHT, 0);
  mem_store32(object + ST44_TRACK_LEFT, st44_path_or_zero(c, mem_load32(frame.at(0))));
  mem_store32(object + ST44_TRACK_RIGHT, st44_path_or_zero(c, mem_load32(frame.at(4))));
  mem_store32(object + ST44_MODE, u32(ST44_MODE_FORK));
}
GUEST_FUNCTION(st44_set_mode_fork, 0x2cfd40)

void st44_set_mode_switch(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  mem_store32(object + ST44_TRACK_LEFT, 0);
  mem_store32(object + ST44_TRACK_RIGHT, 0);
  mem_store32(object + ST44_TRACK_LEFT, st44_path_or_zero(c, mem_load32(frame.at(0))));
  mem_store32(object + ST44_MODE, u32(ST44_MODE_SWITCH));
}
GUEST_FUNCTION(st44_set_mode_switch, 0x2cfe10)

// Leaves the path it is on, then joins the given one at the path time nearest its place; an
// object that is no path leaves the marker detached.
void st44_attach_track(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  if (const u32 old = mem_load32(object + ST44_TRACK)) {
    st39_remove_trigger(c, old, object);
    mem_store32(object + ST44_TRACK, 0);
  }
  const u32 path = st44_path_or_zero(c, mem_load32(frame.at(0)));
  if (path == 0) return;
  mem_store32(object + ST44_TRACK, path);
  mem_storef(object + ST42_KEY_TIME, st39_nearest_time(c, path, object + GOBJ_POSITION));
  st39_insert_trigger(c, path, object);
}
GUEST_FUNCTION(st44_attach_track, 0x2cfe90)

void st44_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST44_INVOKERS, ST44_MEMBERS, ST44_CLASS_NAME, ST44_METHOD_NAMES,
                     ST44_METHOD_COUNT);
}
GUEST_FUNCTION(st44_bind_natives, 0x2cff30)

}  // namespace guest
