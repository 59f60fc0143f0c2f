// The stance of pad-controlled objects: one animation whose progress the object can follow, an
// optional heading lock, a one-shot action once the object allows it, the turn toward the
// current target (held while the object stands close to it), the trigger-plus-stick direction
// signals, and the signals of how close the object stands to the centre of its group.
#include <algorithm>

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/model/model.h"
#include "guest/script_types_4/st21.h"
#include "guest/state_classes_2/stance_kit.h"
#include "guest/system/system.h"

namespace guest {

using namespace stance_kit;

namespace stance_detail {

constexpr f32 STH_MS_PER_SECOND = 1000.0f;
constexpr f32 STH_RADIANS_TO_DEGREES = 57.29578f;  // 0x42652ee0
constexpr f32 STH_NO_CENTRE = 3.4028235e38f;

// `a` wrapped into (-pi, pi] through the game's wrap on a stack slot.
f32 sth_wrap(GuestContext& c, f32 a) {
  GuestFrame frame(c, 16);
  mem_storef(frame.at(0), a);
  math_wrap_angle_pi(c, 0, frame.at(0));
  return mem_loadf(frame.at(0));
}

// The direction code of a stick `deg` degrees off the camera.
u32 sth_direction(f32 deg) {
  if (deg < -135.0f) return STH_DIR_BEHIND;
  if (deg <= -45.0f) return STH_DIR_LEFT;
  if (deg < 45.0f) return STH_DIR_AHEAD;
  return deg <= 135.0f ? STH_DIR_RIGHT : STH_DIR_BEHIND;
}

f32 sth_radius(u32 o) { return lobj_def_f32(o, LDEF_RADIUS); }

// The progress of the state's animation is a word of a controlled object's.
bool sth_tracks_progress(GuestContext& c, u32 o, u32 d) {
  return mem_load8(d + STH_NO_PROGRESS) == 0 &&
         state_object_is(c, o, CLASS_CONTROLLED_OBJECT, "stance progress");
}

// The object's group: the ScriptType21 its component record names (none without the record, or
// for a word of another class).
u32 sth_group(GuestContext& c, u32 o) {
  const u32 record = mem_load32(o + STH_OBJ_GROUP_RECORD);
  const u32 group = record != 0 ? mem_load32(record + STH_RECORD_GROUP) : 0;
  return group != 0 && obj_is_kind_of(c, group, ST21_CLASS) ? group : 0;
}

}  // namespace stance_detail

using namespace stance_detail;

u32 sth_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  ParamStream s(c, state);
  if (!(s.word(d + STH_ANIM) && s.flag(d + STH_FLAG) && s.real(d + STH_RATE))) return 0;
  mem_storef(d + STH_ARG, -1.0f);
  mem_store8(d + STH_LOCK, 0);
  mem_store8(d + STH_NO_PROGRESS, 0);
  mem_storef(d + STH_HEADING_OFFSET, 0.0f);
  s.real(d + STH_ARG) && s.flag(d + STH_LOCK) && s.flag(d + STH_NO_PROGRESS);
  return s.result();
}
GUEST_FUNCTION(sth_read_fields, 0x2ad8c0)

s32 sth_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  const f32 rate = mem_loadf(d + STH_RATE);
  start_anim(c, o, mem_load32(d + STH_ANIM), d, STH_ARG, mem_load8(d + STH_FLAG), rate, 0);
  mem_store8(d + STH_FIRED, 0);
  mem_store8(d + STH_HOLD, 0);
  if (sth_tracks_progress(c, o, d)) {
    mem_storef(d + STH_DURATION, STH_DEFAULT_DURATION);
    const u32 inst = model_obj_get_instance(c, model_of(o));
    if (inst != 0) {
      const f32 k = rate > 0.0f ? fpu_div(1.0f, rate) : 0.0f;
      const s32 length = model_anim_length(c, inst, s32(mem_load32(d + STH_ANIM)), 0);
      mem_storef(d + STH_DURATION, fpu_mul(fpu_cvt_s(length), k));
    }
    mem_store32(d + STH_START_TIME, mem_load32(STH_CLOCK_TIME));
    mem_storef(o + STH_OBJ_PROGRESS, 0.0f);
  }
  if (mem_load8(d + STH_LOCK) != 0) mem_store8(o + STH_OBJ_LOCK, 1);
  return -1;
}
GUEST_FUNCTION(sth_enter, 0x2ad250)

s32 sth_stop_rumble(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  if (registry_active_by_object(c, o) != 0) {
    const s32 pad = registry_word8_by_object(c, o);
    if (pad >= 0) rumble_reset_pad(c, u32(pad));
  }
  return -1;
}
GUEST_FUNCTION(sth_stop_rumble, 0x2ad870)

u32 sth_get_descriptor(GuestContext&, u32) { return STH_DESCRIPTOR; }
GUEST_FUNCTION(sth_get_descriptor, 0x2ad9c0)

s32 sth_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), d = state_data(runner);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  if (d == 0) return -1;
  if (sth_tracks_progress(c, o, d)) {
    const f32 step = fpu_div(fpu_mul(dt, STH_MS_PER_SECOND), mem_loadf(d + STH_DURATION));
    const f32 p = fpu_add(mem_loadf(o + STH_OBJ_PROGRESS), step);
    mem_storef(o + STH_OBJ_PROGRESS, fpu_min(fpu_max(p, 0.0f), 1.0f));
  }
  // The one-shot action: both queries answered and the counter at its limit.
  if (mem_load8(d + STH_FIRED) == 0 && lobj_op<u32>(c, o, LOBJ_OP_QUERY, STH_QUERY_ACTION_A) != 0 &&
      lobj_op<u32>(c, o, LOBJ_OP_QUERY, STH_QUERY_ACTION_B) != 0 &&
      lobj_amount_full(c, o) != 0) {
    lobj_op(c, o, STH_OBJ_OP_ACTION, 0u, 0u);
    lobj_op(c, o, STH_OBJ_OP_ACTION, 1u, 1u);
    mem_store8(d + STH_FIRED, 1);
  }
  if (mem_load8(d + STH_FIRED) != 0) lobj_event(c, o, STH_SIGNAL_FIRED);

  GuestFrame frame(c, 48);
  const u32 p = frame.at(0), in = frame.at(16);
  if (const u32 t = lobj_op<u32>(c, o, STH_OBJ_OP_TARGET); t != 0) {
    vec_copy(p, t + LOBJ_POSITION);
    const f32 h = mem_loadf(o + LOBJ_HEADING);
    const f32 target = fpu_add(vec3_xy_angle_between(c, o + LOBJ_POSITION, p),
                               fpu_mul(mem_loadf(d + STH_HEADING_OFFSET), DEGREES));
    hold_band(d + STH_HOLD, planar_distance(c, p, o + LOBJ_POSITION));
    if (mem_load8(d + STH_HOLD) == 0) {
      const f32 rate = fpu_mul(lobj_def_f32(o, LDEF_TURN_RATE), DEGREES);
      const f32 k = math_angle_lerp_wrapped(c, h, target, dt, rate);
      mem_store8(o + STH_OBJ_LOCK, 0);
      obj_reset_rotation(c, o, k);
    }
  }
  // The trigger with the stick: a direction relative to the camera and the model's heading.
  const u32 source = input_source(c, o);
  cobj_get_input_vec3(c, source, in, in + 4, in + 8);
  if (mem_loadf(in + 8) > STH_TRIGGER_LEVEL) {
    const f32 camera = camera_heading(c);
    cobj_get_input_vec2(c, source, in, in + 4);
    const f32 stick = math_atan2_poly(c, 0, mem_loadf(in), mem_loadf(in + 4));
    const f32 g = mem_loadf(mover::model_owner(o) + LOBJ_HEADING);
    const f32 r = sth_wrap(c, fpu_sub(sth_wrap(c, fpu_sub(g, stick)), camera));
    lobj_event(c, o, STH_SIGNAL_DIRECTION);
    lobj_event(c, o, sth_direction(fpu_mul(r, STH_RADIANS_TO_DEGREES)));
  }
  return -1;
}
GUEST_FUNCTION(sth_update, 0x2ad390)

s32 sth_group_range_update(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  const u32 group = sth_group(c, o);
  if (group == 0) return 0;
  auto ask = [&](u32 code) { return lobj_op<u32>(c, o, LOBJ_OP_QUERY, code) != 0; };
  if (ask(STH_QUERY_GROUP_A) || ask(STH_QUERY_GROUP_B)) return -1;
  if (!ask(STH_QUERY_GROUP_C)) {
    if (!ask(STH_QUERY_GROUP_D)) ask(STH_QUERY_GROUP_E);
    return -1;
  }
  const u32 key = u32(st21_member_value(c, group, o));
  // The members of that key, at most the group's eight entries.
  u32 members[STH_GROUP_MAX];
  u32 n = 0;
  const u32 count = std::min(mem_load32(group + STH_GROUP_COUNT), STH_GROUP_MAX);
  for (u32 i = 0; i < count; ++i) {
    const u32 entry = group + STH_GROUP_ENTRIES + STH_GROUP_ENTRY_BYTES * i;
    if (mem_load32(entry + 4) == key) members[n++] = mem_load32(entry);
  }
  // The centre: the member whose farthest fellow member is nearest (the first of equals).
  u32 centre = 0;
  f32 best = STH_NO_CENTRE;
  for (u32 j = 0; j < n; ++j) {
    f32 farthest = 0.0f;
    for (u32 k = 0; k < n; ++k)
      farthest = std::max(farthest, distance_sq(c, members[j] + LOBJ_POSITION,
                                                members[k] + LOBJ_POSITION));
    if (farthest < best) {
      best = farthest;
      centre = members[j];
    }
  }
  if (centre == 0) {
    for (u32 code : STH_SIGNAL_RANGE) lobj_event(c, o, code);
    return -1;
  }
  // Without its centre record (the heap gave the object none) the centre is kept nowhere.
  if (const u32 record = mem_load32(o + STH_OBJ_CENTRE_RECORD); record != 0) {
    vec_copy(record + STH_CENTRE_POINT, centre + LOBJ_POSITION);
  } else {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[fsm] stance: the object at %08x has no centre record: the centre is not kept\n", o);
  }
  const f32 distance = distance3(c, o + LOBJ_POSITION, centre + LOBJ_POSITION);
  const f32 gap = fpu_sub(distance, fpu_add(sth_radius(o), sth_radius(centre)));
  for (u32 i = 0; i < 3; ++i)
    if (mem_loadf(o + STH_OBJ_THRESHOLDS + 4 * i) > gap) lobj_event(c, o, STH_SIGNAL_RANGE[i]);
  return -1;
}
GUEST_FUNCTION(sth_group_range_update, 0x2acf30)

}  // namespace guest
