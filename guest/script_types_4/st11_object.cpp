// ScriptType11: the large object with a damage phase. While the phase is on, damage comes off a
// pool of 1500 phase points (scaled by who dealt it) instead of health, and renderer module c
// draws from one unit below the object along its turned (0, -1, 0) axis; when the points run out
// the object sends itself code 234 and leaves the phase. Separately it spawns five effects stacked
// above itself, turned toward the camera director's point, and lets them fade out on request.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/st11.h"
#include "runtime/core/bindings.h"
#include "runtime/host/diag.h"

namespace guest {
namespace st11_object_detail {

// The drawing's axis D (the image of (0, -1, 0) under the object's rotation) and its origin P,
// one unit out along it at the game's height above the object's place.
void st11_origin_axis(GuestContext& c, u32 o, u32 origin, u32 axis) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, mem_loadf(o + LO_ROTATION), mem_loadf(o + LO_ROTATION + 4),
                    mem_loadf(o + LO_ROTATION + 8));
  for (u32 i = 0; i < 16; i += 4)
    mem_storef(axis + i, fpu_sub(mem_loadf(m + 48 + i), mem_loadf(m + 16 + i)));
  mem_storef(origin, fpu_add(mem_loadf(o + LO_POSITION), mem_loadf(axis)));
  mem_storef(origin + 4, fpu_add(mem_loadf(o + LO_POSITION + 4), mem_loadf(axis + 4)));
  mem_storef(origin + 8, fpu_add(mem_loadf(o + LO_POSITION + 8), mem_loadf(ST11_ORIGIN_HEIGHT)));
  mem_storef(origin + 12, 1.0f);
}

void st11_envelope(GuestContext& c, void (*set)(GuestContext&, f32, f32, f32, f32),
                   const u32 (&words)[4]) {
  set(c, mem_loadf(words[0]), mem_loadf(words[1]), mem_loadf(words[2]), mem_loadf(words[3]));
}

// The attacker a source stands for: a large object itself, or the large object a kind object's
// helper chain leads to; 0 otherwise.
u32 st11_attacker(GuestContext& c, u32 source) {
  if (source == 0) return 0;
  if (obj_is_kind_of(c, source, ST11_LARGE_CLASS)) return source;
  if (!obj_is_kind_of(c, source, ST11_KIND_CLASS)) return 0;
  const u32 owner = obj_helper_subobject(c, source);
  return owner != 0 && obj_is_kind_of(c, owner, ST11_LARGE_CLASS) ? owner : 0;
}


// The large object's own event handler: the word its table holds in the slot where this class's
// table holds the override; 0 when this class's table holds the override in none of its slots.
u32 st11_base_event_handler() {
  u32 slot = 0;
  return guest_table_slot_of(ST11_VTABLE, ST11_HANDLE_EVENT_ENTRY, slot) ? mem_load32(LO_VTABLE_ADDRESS + slot) : 0;
}

}  // namespace st11_object_detail

using namespace st11_object_detail;

u32 st11_ctor(GuestContext& c, u32 object) {
  lobj_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST11_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST11_CLASS);
  for (u32 f : {ST11_BYTE2368, ST11_SPAWNED, ST11_PHASE}) mem_store8(object + f, 0);
  mem_store32(object + ST11_PHASE_POINTS, 0);
  for (u32 i = 0; i < ST11_EFFECT_COUNT; ++i) mem_store32(object + ST11_EFFECTS + 4 * i, 0);
  return object;
}
GUEST_FUNCTION(st11_ctor, 0x2c4850)

// The large object's handler is game code no translated body answers for yet: where its table's
// word names none, the event is dropped with one line.
void st11_handle_event(GuestContext& c, u32 o, u32 event) {
  if (mem_load8(o + ST11_PHASE) != 0) return;
  const u32 base = st11_base_event_handler();
  if (base == 0 || base == ST11_HANDLE_EVENT_ENTRY || !guest_function_exists(base)) {
    static host::DiagLimit limit(1);
    if (limit.take())
      host::diag("[st11] the large object's event handler (0x%08x, where its table holds the slot "
                 "of 0x%08x) has no translated body: events are dropped\n",
                 base, ST11_HANDLE_EVENT_ENTRY);
    return;
  }
  ps2_invoke<void>(c, base, o, event);
}
GUEST_FUNCTION(st11_handle_event, 0x2c48c0)

s32 st11_apply_damage(GuestContext& c, u32 o, u32 source, u32 hit, s32 amount, u32 flags) {
  if (mem_load8(o + ST11_PHASE) == 0) return lobj_apply_damage(c, o, source, hit, amount, flags);
  const u32 a = st11_attacker(c, source);
  s32 n = amount;
  if (a != 0 && registry_is_kind_of_36f088(c, a) != 0) {
    const f32 f = obj_vcall<f32>(c, a, ST11_SLOT_FACTOR);
    n = fpu_cvt_w(fpu_mul(fpu_cvt_s(n), f));
  }
  if ((flags & ST11_FLAG_DEF_FACTOR) != 0) {
    if (const u32 def = mem_load32(o + LO_DEFINITION); def != 0)
      n = fpu_cvt_w(fpu_mul(fpu_cvt_s(n), mem_loadf(def + ST11_DEF_FACTOR)));
  }
  if (a != 0 && obj_vcall<u32>(c, a, ST11_SLOT_HALVES) != 0 && hit != 0)
    n = s32(u32(n) * u32(fpu_cvt_w(mem_loadf(hit + ST11_HIT_MULTIPLIER))));
  if (obj_vcall<u32>(c, o, ST11_SLOT_HALVES) != 0) n /= 2;
  const s32 left = s32(mem_load32(o + ST11_PHASE_POINTS)) - n;
  mem_store32(o + ST11_PHASE_POINTS, u32(left));
  if (left <= 0) {
    obj_vcall<void>(c, o, ST11_SLOT_RAISE, ST11_PHASE_OVER_CODE);
    st11_phase_end(c, o);
  }
  return n;
}
GUEST_FUNCTION(st11_apply_damage, 0x2c48f0)

void st11_spawn_effects(GuestContext& c, u32 o) {
  GuestFrame frame(c, 48);
  const u32 id = frame.at(0), v = frame.at(16), q = frame.at(32);
  script_pop_int(c, id);
  if (mem_load8(o + ST11_SPAWNED) != 0) return;
  for (u32 i = 0; i < 16; i += 4) mem_store32(v + i, 0);
  if (const u32 director = objslot_get(c, 0); director != 0) {
    for (u32 i = 0; i < 12; i += 4) {
      const f32 t = fpu_add(mem_loadf(director + ST11_DIRECTOR_POINT_A + i),
                            mem_loadf(director + ST11_DIRECTOR_POINT_B + i));
      mem_storef(v + i, fpu_sub(t, mem_loadf(o + LO_POSITION + i)));
    }
    mem_storef(v + 8, 0.0f);
    vu0::lqc2(c, 5, v);
    vu0::normalize_xyz(c, 5, 6);
    vu0::sqc2(c, 5, v);
  }
  for (u32 i = 0; i < ST11_EFFECT_COUNT; ++i) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(q + k, mem_load32(o + LO_POSITION + k));
    mem_storef(q + 8, fpu_add(fpu_add(mem_loadf(q + 8), f32(i)), 0.5f));
    for (u32 k = 0; k < 12; k += 4)
      mem_storef(q + k, fpu_add(mem_loadf(q + k), fpu_mul(2.0f, mem_loadf(v + k))));
    const s32 h = handle_create(c, s32(mem_load32(id)), q, o + LO_ROTATION,
                                mem_load32(o + LO_WORLD_ITEM), 0, -1.0f);
    mem_store32(o + ST11_EFFECTS + 4 * i, u32(h));
  }
  mem_store8(o + ST11_SPAWNED, 1);
}
GUEST_FUNCTION(st11_spawn_effects, 0x2c4b90)

// The handles are given up, not released: the effects fade out on their own.
void st11_stop_effects(GuestContext& c, u32 o) {
  if (mem_load8(o + ST11_SPAWNED) != 0) {
    for (u32 i = 0; i < ST11_EFFECT_COUNT; ++i) {
      const s32 h = s32(mem_load32(o + ST11_EFFECTS + 4 * i));
      if (h == 0) continue;
      if (const u32 effect = handle_get_object(c, h); effect != 0) effectobj_stop(c, effect);
      mem_store32(o + ST11_EFFECTS + 4 * i, 0);
    }
  }
  mem_store8(o + ST11_SPAWNED, 0);
}
GUEST_FUNCTION(st11_stop_effects, 0x2c4d00)

void st11_phase_start(GuestContext& c, u32 o) {
  mem_store8(o + ST11_PHASE, 1);
  mem_store32(o + ST11_PHASE_POINTS, u32(ST11_PHASE_START_POINTS));
  const u32 linked = mem_load32(o + ST11_LINKED);
  if (linked == 0) return;
  // The overlay's image: a source that names no Surface its class laid out (keyed_image_surface,
  // one line) is none, as the overlay pass would take its word for its texture.
  const u32 source = table16_find(c, mem_load32(linked + ST11_LINKED_TABLE), ST11_SOURCE_KEY);
  if (keyed_image_surface(source) == 0) return;
  GuestFrame frame(c, 32);
  const u32 origin = frame.at(0), axis = frame.at(16);
  st11_origin_axis(c, o, origin, axis);
  st11_envelope(c, vu1draw_c_set_speed_env, ST11_ENV_SPEED);
  st11_envelope(c, vu1draw_c_set_amplitude_env, ST11_ENV_AMPLITUDE);
  st11_envelope(c, vu1draw_c_set_size_env, ST11_ENV_SIZE);
  st11_envelope(c, vu1draw_c_set_shift_env, ST11_ENV_SHIFT);
  vu1draw_c_set_overlay(c, source);
  vu1draw_c_set_overlay_times(c, mem_loadf(ST11_OVERLAY_TIMES[0]), mem_loadf(ST11_OVERLAY_TIMES[1]));
  vu1draw_c_start(c, origin, axis, mem_loadf(ST11_START_A), mem_loadf(ST11_START_B));
}
GUEST_FUNCTION(st11_phase_start, 0x2c4d90)

void st11_phase_end(GuestContext& c, u32 o) {
  mem_store8(o + ST11_PHASE, 0);
  vu1draw_c_clear_flag(c);
}
GUEST_FUNCTION(st11_phase_end, 0x2c4f30)

void st11_clamp_distance(GuestContext& c, u32 o, f32 step) {
  lobj_track_velocity(c, o, step);
  if (mem_load8(o + ST11_PHASE) == 0) return;
  GuestFrame frame(c, 32);
  st11_origin_axis(c, o, frame.at(0), frame.at(16));
  vu1draw_c_set_points(c, frame.at(0), frame.at(16));
}
GUEST_FUNCTION(st11_clamp_distance, 0x2c4f40)

// The large object's transform sync, except that the model handles always take the transform.
void st11_sync_transform(GuestContext& c, u32 o) {
  mo_vcall<void>(c, mem_load32(o + LO_MODEL), LO_MODEL_SLOT_MATRIX, o + LO_MATRIX);
  for (u32 i = 0; i < mem_load32(o + LO_HANDLE_COUNT) && i < ST11_MAX_HANDLES; ++i)
    rec_handle_set_transform(c, s32(mem_load32(o + LO_HANDLES + 4 * i)), o + LO_MATRIX,
                             o + LO_MATRIX, 1);
  mem_store8(o + LO_HANDLE_FLAG, 0);
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(o + LO_SYNCED_POSITION + k, mem_load32(o + LO_POSITION + k));
}
GUEST_FUNCTION(st11_sync_transform, 0x2c5050)

void st11_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST11_INVOKERS, ST11_MEMBERS, ST11_CLASS_NAME, ST11_METHOD_NAMES, 20);
}
GUEST_FUNCTION(st11_bind_natives, 0x2c50e0)

}  // namespace guest
