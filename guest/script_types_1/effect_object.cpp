// The effect object: a game object carrying one effect group of up to eight emitters, a pooled
// element and a collision volume that follows the effect's bounds. Its update skips most work
// for effects that were not drawn since their last update.
#include "guest/effects/effects.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/world/world.h"

namespace guest {

namespace {

// Wraps the effect instance embedded at EOBJ_GROUP, to which most calls pass straight through, and
// adds an effect type, a pending-draw flag and two borrowed parts. effectobj_attach_parts borrows
// the parts and effectobj_start binds and places an effect. From then on an update that runs the
// simulation raises the flag and a draw lowers it. effectobj_kill forgets the effect, and
// effectobj_release_parts gives the parts back.
void copy_vec4(u32 to, u32 from) {
  for (u32 w = 0; w < 16; w += 4) mem_store32(to + w, mem_load32(from + w));
}

}  // namespace

// The vtable and descriptor are written after the base constructor, so that it cannot replace
// them. Type -1 means no effect, and a zero part field means no part.
u32 effectobj_ctor(GuestContext& c, u32 object) {
  obj_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, EOBJ_VTABLE);
  fx_instance_init(c, object + EOBJ_GROUP);
  mem_store32(object + GOBJ_DESCRIPTOR, EOBJ_CLASS);
  fx_instance_alloc_emitters(c, object + EOBJ_GROUP);
  mem_store32(object + EOBJ_TYPE, u32(-1));
  mem_store8(object + EOBJ_PENDING_DRAW, 0);
  mem_store32(object + EOBJ_ELEMENT, 0);
  mem_store32(object + EOBJ_VOLUME, 0);
  return object;
}
GUEST_FUNCTION(effectobj_ctor, 0x15cd20)

u32 effectobj_start(GuestContext& c, u32 object, s32 type) {
  const u32 group = object + EOBJ_GROUP;
  // An effect with live particles is killed before the new one is bound. That also sets the type
  // to -1, so if the bind then fails the object is left with no type.
  if (fx_instance_has_particles(c, group) != 0) effectobj_kill(c, object);
  if (fx_instance_bind_effect(c, group, type) == 0) return 0;
  GuestFrame frame(c, 80);
  const u32 rotation = frame.at(0), position = frame.at(64);
  // The frame holds a 64-byte matrix, then a 16-byte position. Both come from the object's stored
  // angles and position, so a caller sets those before starting.
  mat4_identity(c, rotation);
  mat4_rotate_euler(c, rotation, mem_loadf(object + GOBJ_VECTOR2),
                    mem_loadf(object + GOBJ_VECTOR2 + 4), mem_loadf(object + GOBJ_VECTOR2 + 8));
  copy_vec4(position, object + GOBJ_POSITION);
  fx_instance_place(c, group, position, rotation);
  mem_store32(object + EOBJ_TYPE, u32(type));
  return 1;
}
GUEST_FUNCTION(effectobj_start, 0x15cf80)

u32 effectobj_is_finished(GuestContext& c, u32 object) {
  return fx_instance_finished(c, object + EOBJ_GROUP);
}
GUEST_FUNCTION(effectobj_is_finished, 0x15cf40)

u32 effectobj_has_particles(GuestContext& c, u32 object) {
  return fx_instance_has_particles(c, object + EOBJ_GROUP);
}
GUEST_FUNCTION(effectobj_has_particles, 0x15d1b0)

void effectobj_stop(GuestContext& c, u32 object) { fx_instance_stop(c, object + EOBJ_GROUP); }
GUEST_FUNCTION(effectobj_stop, 0x15d170)

void effectobj_kill(GuestContext& c, u32 object) {
  fx_instance_kill(c, object + EOBJ_GROUP);
  mem_store32(object + EOBJ_TYPE, u32(-1));
}
GUEST_FUNCTION(effectobj_kill, 0x15d180)

void effectobj_clear(GuestContext& c, u32 object) { fx_instance_reset(c, object + EOBJ_GROUP); }
GUEST_FUNCTION(effectobj_clear, 0x15d160)

void effectobj_set_vector(GuestContext& c, u32 object, u32 vector) {
  GuestFrame frame(c, 16);
  copy_vec4(frame.at(0), vector);
  fx_instance_set_end_point(c, object + EOBJ_GROUP, frame.at(0));
}
GUEST_FUNCTION(effectobj_set_vector, 0x15d1c0)

void effectobj_set_flag4(GuestContext& c, u32 object, u32 flag) {
  fx_instance_set_start_follow(c, object + EOBJ_GROUP, flag);
}
GUEST_FUNCTION(effectobj_set_flag4, 0x15d2c0)

void effectobj_follow_object(GuestContext& c, u32 object, u32 target) {
  if (target == 0) return;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  // The target's own position is the fallback; the two classes tested below use the fourth row of
  // their matrix, at byte 3 * 16 = 48. The point is sampled once per call.
  u32 point = target + GOBJ_POSITION;
  if (obj_is_kind_of(c, target, CLASS_LOBJ)) {
    lobj_get_world_matrix(c, m, target);
    point = m + 48;
  } else if (obj_is_kind_of(c, target, CLASS_STB1)) {
    stb1_get_matrix(c, m, target);
    point = m + 48;
  }
  effectobj_set_vector(c, object, point);
}
GUEST_FUNCTION(effectobj_follow_object, 0x15d1f0)

void effectobj_update(GuestContext& c, u32 object, f32 step) {
  const u32 group = object + EOBJ_GROUP;
  GuestFrame frame(c, 112);
  const u32 m = frame.at(0), lo = frame.at(64), hi = frame.at(80), position = frame.at(96);
  for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(object + GOBJ_MATRIX + w));
  if (mem_load8(EOBJ_ZERO_GUARD) == 0) {
    for (u32 w = 0; w < 16; w += 4) mem_store32(EOBJ_ZERO_STATIC + w, 0);
    mem_store8(EOBJ_ZERO_GUARD, 1);
  }
  // Clears the translation in the matrix copy, because the group receives its position separately.
  // The object's own matrix is not touched.
  for (u32 w = 0; w < 12; w += 4) mem_store32(m + 48 + w, mem_load32(EOBJ_ZERO_STATIC + w));
  copy_vec4(position, object + GOBJ_POSITION);
  fx_instance_move(c, group, position);
  fx_instance_set_matrix(c, group, m);

  const u32 volume = mem_load32(object + EOBJ_VOLUME);
  if (volume != 0) {
    mem_store32(volume + VOL_LINK, mem_load32(object + GOBJ_PROPERTY));
    // The box is read before fx_instance_update below, so the volume gets the bounds from before
    // this step, even when the simulation is skipped.
    copy_vec4(lo, group + FI_BOX_MIN);
    copy_vec4(hi, group + FI_BOX_MAX);
    volume_set_box(c, volume, lo, hi);
  }

  // A finished update leaves the flag at 1, so the next one is skipped unless a draw has cleared
  // it, the definition asks for constant updating or the stop byte is set.
  bool run = mem_load8(object + EOBJ_PENDING_DRAW) == 0 ||
             mem_load8(mem_load32(group + FI_DEF) + FXDEF_KEEP_UPDATING) != 0 ||
             mem_load8(group + FI_STOP) != 0;
  // An undrawn effect younger than 1.0 still has a one in twenty chance to run, about 5 calls in
  // 100. A skipped call drops its step instead of saving it for a later one.
  if (!run && mem_loadf(group + FI_AGE) < 1.0f) run = rand(c) % 20 == 0;
  if (!run) return;
  // The scale comes from the volume's two factors; an object without a volume (an empty pool)
  // runs at full scale rather than reading the factors from address 0.
  const f32 scale = volume != 0
                        ? fpu_mul(mem_loadf(volume + VOL_SCALE_A), mem_loadf(volume + VOL_SCALE_B))
                        : 1.0f;
  fx_instance_update(c, group, step, scale);
  mem_store8(object + EOBJ_PENDING_DRAW, 1);
}
GUEST_FUNCTION(effectobj_update, 0x15cd90)

void effectobj_draw(GuestContext& c, u32 object, u32 a1, u32 a2) {
  fx_instance_draw(c, object + EOBJ_GROUP, a1, a2);
  mem_store8(object + EOBJ_PENDING_DRAW, 0);
}
GUEST_FUNCTION(effectobj_draw, 0x15cf50)

void effectobj_mark_drawn(GuestContext&, u32 object) {
  // Lowers the flag without drawing, which lets the next update run the simulation.
  mem_store8(object + EOBJ_PENDING_DRAW, 0);
}
GUEST_FUNCTION(effectobj_mark_drawn, 0x15d150)

void effectobj_attach_parts(GuestContext& c, u32 object) {
  // Overwrites both part fields, so earlier parts must be released first. If a pool gives nothing,
  // the field holds 0 and the object goes on without that part.
  const u32 element = pool188_take(c, POOL_ELEMENTS_188);
  mem_store32(object + EOBJ_ELEMENT, element);
  if (element != 0) {
    obj_set_vec3_at(c, element, 6, EOBJ_ELEMENT_VEC);
    pool188_attach(c, POOL_ELEMENTS_188, element, object, 0);
  }
  const u32 volume = pool272_take(c, POOL_VOLUMES_272);
  mem_store32(object + EOBJ_VOLUME, volume);
  if (volume != 0) {
    // Both corners are the object's position, giving a box of no size until an update supplies the
    // effect's bounds.
    volume_set_box(c, volume, object + GOBJ_POSITION, object + GOBJ_POSITION);
    for (u32 w = 0; w < 12; w += 4)
      mem_store32(volume + VOL_WORDS84 + w, mem_load32(EOBJ_VOLUME_WORDS + w));
    pool272_attach(c, POOL_VOLUMES_272, volume, object, 0);
  }
}
GUEST_FUNCTION(effectobj_attach_parts, 0x15d020)

void pooled_parts_release(GuestContext& c, u32 object, u32 element_field, u32 volume_field) {
  // The field offsets are parameters so that classes with different layouts can share this.
  // Zeroing a field after its release keeps a second call from releasing the same part again.
  obj_destroy_lists(c, object);
  const u32 element = mem_load32(object + element_field);
  if (element != 0) {
    pool188_release(c, POOL_ELEMENTS_188, element, 0);
    mem_store32(object + element_field, 0);
  }
  const u32 volume = mem_load32(object + volume_field);
  if (volume != 0) {
    pool384_release(c, POOL_VOLUMES_272, volume, 0);
    mem_store32(object + volume_field, 0);
  }
}

void effectobj_release_parts(GuestContext& c, u32 object) {
  pooled_parts_release(c, object, EOBJ_ELEMENT, EOBJ_VOLUME);
}
GUEST_FUNCTION(effectobj_release_parts, 0x15d0e0)

}  // namespace guest
