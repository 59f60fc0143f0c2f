// The pair-move state (a timed move along the model object's vector while the partner is
// watched) and the avoid-turn state (the heading turned towards the pad's direction or away from
// the nearest obstacle of eight probes; or carried around a turning partner).
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/class_support.h"
#include "guest/state_classes_1/edge_hang_private.h"
#include "guest/state_classes_1/pair_move.h"
#include "guest/state_classes_1/sc1_links.h"
#include "runtime/host/diag.h"

namespace guest {

u32 spawntab_contains(GuestContext& c, u32 object);
u32 lobj_component_code_is14(GuestContext& c, u32 object);
u32 lobj_is_alive(GuestContext& c, u32 object);
u32 lobj_get_state_code(GuestContext& c, u32 object);

using namespace state_classes_1;
using namespace ehang;

namespace {

constexpr f32 PAIR_DEG = 0.0174532924f;  // 0x3c8efa35
constexpr f32 PAIR_INPUT_LEVEL = 0.1f;   // 0x3dcccccd
constexpr f32 PAIR_PROBE_ANGLES[] = {0.0f, 90.0f, -90.0f, 180.0f, 45.0f, 135.0f, -45.0f, -135.0f};

// The pair's words are the model object's: an object the heap gave no model object has no pair (no
// definition, mode or partner) and nothing moves it as one.
u32 pair_def(u32 model) { return model != 0 ? mem_load32(model + PAIRM_DEF) : 0; }
bool pair_mode(u32 model) { return model != 0 && mem_load8(model + PAIRM_MODE) != 0; }

// The partner: the model object's word, absent while it must be in the spawn table and is not.
// Its words are a LargeObject's: a word of another class there is no partner (one line).
u32 partner_of(GuestContext& c, u32 model) {
  if (model == 0) return 0;
  const u32 p = mem_load32(model + PAIRM_PARTNER);
  if (p == 0) return 0;
  if (!obj_is_kind_of(c, p, CLASS_LARGE_OBJECT)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[fsm] pair: the partner %08x of model %08x is no large object: no partner\n", p,
                 model);
    return 0;
  }
  if (mem_load8(model + PAIRM_SPAWN_CHECK) != 0 && spawntab_contains(c, p) == 0) return 0;
  return p;
}

// The definition's events on `object`, in order; at most the eight codes the record holds.
void raise_def_events(GuestContext& c, u32 object, u32 def) {
  if (def == 0) return;
  const s32 n = s32(mem_load32(def + PAIRDEF_EVENT_COUNT));
  for (s32 i = 0; i < n && u32(i) < PAIRDEF_EVENT_ROOM; ++i)
    lobj_event(c, object, mem_load32(def + PAIRDEF_EVENTS + 4 * u32(i)));
}

// The rotation rebuilt at heading h whatever the object's guard byte says.
void turn_now(GuestContext& c, u32 o, f32 h) {
  const u8 guard = mem_load8(o + LOBJ_BYTE144);
  mem_store8(o + LOBJ_BYTE144, 0);
  obj_reset_rotation(c, o, h);
  mem_store8(o + LOBJ_BYTE144, guard);
}

void sequence_of(GuestContext& c, u32 object, u32 data) {
  clip_start(c, object, mem_load32(data + PARAMS_FIRST), clip_arg(data + AVTURN_COUNT),
             mem_load8(data + AVTURN_FLAG), mem_loadf(data + AVTURN_RATE));
}

}  // namespace

s32 pairmv_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner), m = model_of(o);
  if (data == 0) return -1;
  for (u32 k = 0; k < 12; k += 4) mem_storef(o + LOBJ_VELOCITY + k, 0.0f);
  mo_vcall(c, m, PAIR_MODEL_OP_68, 1.0f);
  mem_store8(o + LOBJ_BYTE144, 1);
  mem_store8(o + LOBJ_PAIR_FLAGS,
             u8((mem_load8(o + LOBJ_PAIR_FLAGS) & ~PAIR_F493_STEER) | PAIR_F493_ENTRY_SET));
  if (!pair_mode(m)) {
    if (const u32 p = partner_of(c, m); p != 0) {
      lobj_op(c, p, PAIR_LOBJ_OP_228);
      // A partner the heap gave no component has no part to tell.
      const u32 component = mem_load32(p + LOBJ_CONTROLLER);
      const u32 part = component + PAIR_COMPONENT_PART;
      if (component != 0) cxx_vcall(c, part, PAIR_PART_OP_B);
      lobj_event(c, p, PAIR_EV_LINKED_MODE);
      raise_def_events(c, p, pair_def(model_of(p)));
      if (component != 0) {
        cxx_vcall(c, part, PAIR_PART_OP_A);
        cxx_vcall(c, part, PAIR_PART_OP_B);
      }
    }
  }
  // Without a definition there is no window; without a model object no point to stand at.
  const u32 def = pair_def(m);
  const f32 start = def != 0 ? mem_loadf(def + PAIRDEF_WINDOW_START) : -1.0f;
  const f32 end = def != 0 ? mem_loadf(def + PAIRDEF_WINDOW_END) : -1.0f;
  if (!(start < 0.0f) && !(end < 0.0f) && end > start) {
    vec_zero(data + PAIRMV_APPLIED);
    mem_storef(data + PAIRMV_TIME, 0.0f);
  } else {
    mem_storef(data + PAIRMV_TIME, -1.0f);
    if (m != 0) obj_set_position(c, o, m + PAIRM_POINT_B);
  }
  model_obj_set_flag20(c, m, 1);
  mem_store8(o + LOBJ_BYTE144, 0);
  if (m != 0) mo_vcall(c, m, PAIR_MODEL_OP_48, mem_loadf(m + PAIRM_VALUE48));
  mem_store8(o + LOBJ_BYTE144, 1);
  if (!pair_mode(m))
    objkind_table_lookup_apply(c, o, PAIR_LOOKUP_NAME, 1, 0, 0, PAIR_LOOKUP_A, PAIR_LOOKUP_B);
  // An object the heap gave no component has no script to tell.
  const u32 component = mem_load32(o + LOBJ_CONTROLLER);
  const u32 script = component != 0 ? mem_load32(component + EHANG_COMPONENT_RECORD) : 0;
  if (script != 0)
    st20_script_event(c, script, pair_mode(m) ? PAIR_EVENT_MODE : PAIR_EVENT_PLAIN);
  return -1;
}
GUEST_FUNCTION(pairmv_enter, 0x298740)

// The object moves, relative to where it stood at entry, by the vector from point A to point B
// spread over the window; only the change of the applied part is added, so its own motion stays.
s32 pairmv_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner), m = model_of(o), def = pair_def(m);
  if (data == 0) return -1;
  if (def == 0) return -1;  // no pair (no model object or no definition): nothing moves
  raise_def_events(c, o, def);
  const u32 p = partner_of(c, m);
  if (p != 0 && lobj_component_code_is14(c, p) != 0)
    lobj_event(c, o, pair_mode(m) ? PAIR_EV_LINKED_MODE : PAIR_EV_LINKED);
  else
    mem_store32(m + PAIRM_PARTNER, 0);
  if (p != 0) {
    if (lobj_is_alive(c, p) == 0) lobj_event(c, o, PAIR_EV_PARTNER_DOWN);
    if (s32(mem_load32(def + PAIRDEF_HEALTH)) >= s32(mem_load32(p + LOBJ_HEALTH)))
      lobj_event(c, o, PAIR_EV_PARTNER_WEAK);
  }
  const f32 t = mem_loadf(data + PAIRMV_TIME);
  const f32 start = mem_loadf(def + PAIRDEF_WINDOW_START), end = mem_loadf(def + PAIRDEF_WINDOW_END);
  if (t < 0.0f || !(t < end)) return -1;
  const f32 now = fpu_min(fpu_add(t, dt), end);
  mem_storef(data + PAIRMV_TIME, now);
  if (!(now > start)) return -1;
  const V4 base = sub3(v4_load(o + LOBJ_POSITION), v4_load(data + PAIRMV_APPLIED));
  const f32 fraction = fpu_div(fpu_sub(now, start), fpu_sub(end, start));
  const V4 applied = scale3(sub3(v4_load(m + PAIRM_POINT_B), v4_load(m + PAIRM_POINT_A)), fraction);
  V4 kept = v4_load(data + PAIRMV_APPLIED);
  kept.x = applied.x, kept.y = applied.y, kept.z = applied.z;
  v4_store(data + PAIRMV_APPLIED, kept);
  GuestFrame frame(c, 16);
  v4_store(frame.at(0), add3(base, applied));
  obj_set_position(c, o, frame.at(0));
  return -1;
}
GUEST_FUNCTION(pairmv_update, 0x298a70)

s32 pairmv_leave(GuestContext& c, u32, u32 runner) {
  model_obj_set_flag20(c, model_of(object_of(runner)), 0);
  return -1;
}
GUEST_FUNCTION(pairmv_leave, 0x298ca0)

s32 avturn_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner), m = model_of(o);
  if (data == 0) return -1;
  if (!pair_mode(m) && s32(mem_load32(data + PARAMS_FIRST)) >= 0) {
    sequence_of(c, o, data);
    const u32 p = partner_of(c, m);
    if (p != 0 && model_word(p, MODEL_DRAW_OBJECT) != 0) sequence_of(c, p, data);
    mem_storef(data + AVTURN_HEADING, mem_loadf(o + LOBJ_HEADING));
  }
  mem_store8(data + AVTURN_PROBED, 0);
  mem_store8(data + AVTURN_FOUND, 0);
  return -1;
}
GUEST_FUNCTION(avturn_enter, 0x298ce0)

s32 avturn_steer(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  const f32 countdown = mem_loadf(o + LOBJ_PAIR_COUNTDOWN);
  if (countdown > 0.0f) mem_storef(o + LOBJ_PAIR_COUNTDOWN, fpu_sub(countdown, dt));
  else lobj_event(c, o, PAIR_EV_COUNTDOWN);
  mem_storef(data + AVTURN_DELTA, 0.0f);
  if ((mem_load8(o + LOBJ_PAIR_FLAGS) & PAIR_F493_STEER) == 0) return -1;
  const f32 current = mem_loadf(o + LOBJ_HEADING);
  f32 target = mem_loadf(data + AVTURN_HEADING);
  if (registry_active_by_object(c, o) != 0) {
    GuestFrame frame(c, 16);
    const u32 x = frame.at(0), y = frame.at(4), level = frame.at(8), angle = frame.at(12);
    read_input(c, o, x, y, level);
    if (mem_loadf(level) > PAIR_INPUT_LEVEL) {
      const f32 a = lobj_op<f32>(c, o, LOBJ_OP_HEADING_FROM_INPUT, mem_loadf(x), mem_loadf(y),
                                 mem_loadf(level));
      mem_storef(angle, fpu_add(a, fpu_mul(PAIR_DEG, mem_loadf(o + LOBJ_INPUT_OFFSET))));
      math_wrap_angle_pi_2(c, angle);
      target = mem_loadf(angle);
    }
  } else {
    if (mem_load8(data + AVTURN_PROBED) == 0) avturn_probe(c, handler, runner);
    target = mem_loadf(data + AVTURN_TARGET);
  }
  // Without a pair definition (no model object) there is no turn rate: the heading stays.
  const u32 def = pair_def(model_of(o));
  const f32 rate = def != 0 ? fpu_mul(PAIR_DEG, mem_loadf(def + PAIRDEF_TURN_RATE)) : 0.0f;
  const f32 turned = math_angle_lerp_wrapped(c, current, target, dt, rate);
  mem_storef(data + AVTURN_HEADING, turned);
  mem_storef(data + AVTURN_DELTA, fpu_sub(turned, current));
  vec_copy(data + AVTURN_POSITION, o + LOBJ_POSITION);
  return -1;
}
GUEST_FUNCTION(avturn_steer, 0x298e00)

// Eight probes around the object; the target heading points from the nearest obstacle towards
// the object, or keeps the heading when nothing was hit.
void avturn_probe(GuestContext& c, u32 handler, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return;
  for (f32 angle : PAIR_PROBE_ANGLES)
    avturn_probe_dir(c, handler, runner, angle, mem_loadf(AVTURN_PROBE_LENGTH));
  if (mem_load8(data + AVTURN_FOUND) == 0) {
    mem_storef(data + AVTURN_TARGET, mem_loadf(o + LOBJ_HEADING));
  } else {
    V4 d = sub3(v4_load(data + AVTURN_OBSTACLE), v4_load(o + LOBJ_POSITION));
    d = scale3(d, fpu_div(1.0f, fpu_sqrt(dot3(d, d))));
    mem_storef(data + AVTURN_TARGET, math_atan2_poly_2(c, fpu_neg(d.x), fpu_neg(d.y)));
  }
  mem_store8(data + AVTURN_PROBED, 1);
}
GUEST_FUNCTION(avturn_probe, 0x2992b0)

void avturn_probe_dir(GuestContext& c, u32, u32 runner, f32 degrees, f32 length) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return;
  GuestFrame frame(c, 64 + CQ_BYTES);
  const u32 l = frame.at(0), q = frame.at(64);
  for (u32 k = 0; k < 64; k += 16) vec_copy(l + k, o + LOBJ_MATRIX + k);
  mat4_rotate_z(c, l, fpu_mul(degrees, PAIR_DEG));
  const V4 start = add3(v4_load(o + LOBJ_POSITION),
                        {0.0f, 0.0f, fpu_mul(2.0f, lobj_def_f32(o, LDEF_HEIGHT)), 0.0f});
  const V4 dir = scale3(v4_load(l + 16), fpu_neg(length));
  query_clear(q);
  v4_store(q + CQ_START, start);
  v4_store(q + CQ_END, add3(start, dir));
  v4_store(q + CQ_DIR, dir);
  mem_store32(q + CQ_TRI_INCLUDE, AVTURN_PROBE_MASK);
  coll_query_segment(c, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  const V4 hit = add3(start, scale3(dir, mem_loadf(q + CQ_T)));
  const V4 to_hit = sub3(hit, start), to_kept = sub3(v4_load(data + AVTURN_OBSTACLE), start);
  if (mem_load8(data + AVTURN_FOUND) == 0 || dot2(to_hit, to_hit) < dot2(to_kept, to_kept)) {
    v4_store(data + AVTURN_OBSTACLE, hit);
    mem_store8(data + AVTURN_FOUND, 1);
  }
}
GUEST_FUNCTION(avturn_probe_dir, 0x299420)

s32 avturn_move(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner), m = model_of(o);
  if (data == 0) return -1;
  mem_storef(o + LOBJ_VELOCITY, 0.0f);
  mem_storef(o + LOBJ_VELOCITY + 4, 0.0f);
  const u32 p = partner_of(c, m);
  if (!pair_mode(m)) {
    const f32 delta = mem_loadf(data + AVTURN_DELTA);
    if (delta != 0.0f) turn_now(c, o, fpu_add(mem_loadf(o + LOBJ_HEADING), delta));
  } else if (p != 0 && lobj_get_state_code(c, p) == PAIR_STATE_PAIRED) {
    // Carried around the partner as it turns; a partner whose state has no data object (its
    // runner has none, or the heap gave none) turns nothing.
    const u32 runner_p = mem_load32(p + LOBJ_SUB_RUNNER);
    const u32 pd = runner_p != 0 ? params_of(runner_p) : 0;
    const f32 a = pd != 0 ? mem_loadf(pd + AVTURN_DELTA) : 0.0f;
    if (a != 0.0f) {
      turn_now(c, o, fpu_add(mem_loadf(o + LOBJ_HEADING), a));
      const V4 rel = sub3(v4_load(o + LOBJ_POSITION), v4_load(pd + AVTURN_POSITION));
      GuestFrame frame(c, 64);
      const u32 rz = frame.at(0);
      mat4_identity(c, rz);
      mat4_rotate_z(c, rz, a);
      const V4 r0 = v4_load(rz), r1 = v4_load(rz + 16), r2 = v4_load(rz + 32);
      const V4 rot = add3(add3(scale3(r0, rel.x), scale3(r1, rel.y)), scale3(r2, rel.z));
      const V4 disp = sub3(rot, rel);
      if (dt > 0.0f) {
        const f32 k = fpu_div(1.0f, dt);
        mem_storef(o + LOBJ_VELOCITY, fpu_mul(disp.x, k));
        mem_storef(o + LOBJ_VELOCITY + 4, fpu_mul(disp.y, k));
      }
    }
  }
  const bool linked = (mem_load8(o + LOBJ_PAIR_FLAGS) & PAIR_F493_LINKED) != 0 && p != 0 &&
                      lobj_get_state_code(c, p) == PAIR_STATE_PAIRED &&
                      (mem_load8(p + LOBJ_PAIR_FLAGS) & PAIR_F493_LINKED) != 0;
  if (!linked) fsm_state_update_common(c, o, o + LOBJ_VELOCITY, dt);
  else if (pair_mode(m)) fsm_pair_update_common(c, p, o, dt);
  return -1;
}
GUEST_FUNCTION(avturn_move, 0x298fe0)

u32 avturn_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  ParamStream in(c, state);
  if (!in.word(data + PARAMS_FIRST) || !in.flag(data + AVTURN_FLAG) || !in.real(data + AVTURN_RATE))
    return 0;
  mem_storef(data + AVTURN_COUNT, -1.0f);
  return in.real(data + AVTURN_COUNT) ? 1 : 0;
}
GUEST_FUNCTION(avturn_read_params, 0x2995d0)

u32 avturn_class_id(GuestContext&) { return AVTURN_IDENTITY; }
GUEST_FUNCTION(avturn_class_id, 0x299690)

}  // namespace guest
