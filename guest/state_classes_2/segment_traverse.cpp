// The segment traverse: the object is taken to the nearest enabled segment of the navigation
// resource and across it, in phases: the approach to its start (timed by the first animation's
// length), the traverse to its end (advanced by the distance the animation moves the object),
// a hold while the third animation plays, and done. Until done it signals every frame.
#include <cmath>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/state_classes_2/stance_kit.h"
#include "guest/tables/nav_mesh.h"

namespace guest {

using namespace stance_kit;

namespace segment_traverse_detail {

constexpr f32 SGT_MS = 0.001f;
constexpr f32 SGT_FAR_AWAY = 3.4028235e38f;

// The first animation's length in seconds (-0.001 when its entry is absent).
f32 sgt_anim_seconds(GuestContext& c, u32 o, u32 d) {
  const u32 res = model_obj_get_anim_res(c, model_of(o));
  const s32 length = anim_res_entry_word8(c, res, mem_load32(d + SGT_ANIM_APPROACH), 0);
  return fpu_mul(fpu_cvt_s(length), SGT_MS);
}

// p = a + (b - a) x k over x, y and z (p's w is a's).
void sgt_lerp(u32 p, u32 a, u32 b, f32 k) {
  for (u32 i = 0; i < 12; i += 4) {
    const f32 from = mem_loadf(a + i);
    mem_storef(p + i, fpu_add(from, fpu_mul(fpu_sub(mem_loadf(b + i), from), k)));
  }
}

void sgt_point(u32 dst, u32 seg, u32 at) {
  for (u32 i = 0; i < 12; i += 4) mem_store32(dst + i, mem_load32(seg + at + i));
  mem_store32(dst + 12, 0);
}

}  // namespace segment_traverse_detail

using namespace segment_traverse_detail;

u32 sgt_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  ParamStream s(c, state);
  if (!(s.word(d + SGT_ANIM_APPROACH) && s.word(d + SGT_ANIM_TRAVERSE) &&
        s.word(d + SGT_ANIM_HOLD) && s.real(d + SGT_RATE)))
    return 0;
  mem_storef(d + SGT_ARG, -1.0f);
  s.real(d + SGT_ARG);
  return s.result();
}
GUEST_FUNCTION(sgt_read_fields, 0x2bfb90)

s32 sgt_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  mem_store32(d + SGT_ANIM, mem_load32(d + SGT_ANIM_APPROACH));
  const f32 rate = mem_loadf(d + SGT_RATE);
  start_anim(c, o, mem_load32(d + SGT_ANIM_APPROACH), d, SGT_ARG, 0, rate, 0);
  // Both times come from the first animation's entry.
  mem_storef(d + SGT_APPROACH_TIME, sgt_anim_seconds(c, o, d));
  mem_storef(d + SGT_HOLD_TIME, sgt_anim_seconds(c, o, d));
  mem_storef(d + SGT_APPROACH_TIME, fpu_div(mem_loadf(d + SGT_APPROACH_TIME), rate));
  mem_storef(d + SGT_HOLD_TIME, fpu_div(mem_loadf(d + SGT_HOLD_TIME), rate));
  mem_store32(d + SGT_PHASE, u32(SGT_PHASE_APPROACH));
  mem_storef(d + SGT_PHASE_TIME, 0.0f);
  mem_storef(d + SGT_DISTANCE, 0.0f);
  mem_store8(o + STH_OBJ_LOCK, 1);
  vec_zero(o + LOBJ_VELOCITY);
  // The nearest enabled segment by its start point (the first of equals).
  u32 best = 0;
  f32 best_d = SGT_FAR_AWAY;
  for (s32 i = 0; i < res_link_count(c); ++i) {
    const u32 seg = res_link_get(c, i);
    f32 d2 = 0.0f;
    for (u32 k = 0; k < 12; k += 4) {
      const f32 delta = fpu_sub(mem_loadf(seg + RSEG_START + k), mem_loadf(o + LOBJ_POSITION + k));
      d2 = fpu_add(d2, fpu_mul(delta, delta));
    }
    if (mem_load8(seg + RSEG_ENABLED) != 0 && best_d > d2) {
      best = seg;
      best_d = d2;
    }
    guest_back_edge(c, 0x2bf6b0);
  }
  if (best == 0) {
    mem_store32(d + SGT_PHASE, u32(SGT_PHASE_DONE));
  } else {
    vec_copy(d + SGT_ORIGIN, o + LOBJ_POSITION);
    sgt_point(d + SGT_SEG_START, best, RSEG_START);
    sgt_point(d + SGT_SEG_END, best, RSEG_END);
  }
  return -1;
}
GUEST_FUNCTION(sgt_enter, 0x2bf6b0)

s32 sgt_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  const f32 time = fpu_add(mem_loadf(d + SGT_PHASE_TIME), dt);
  mem_storef(d + SGT_PHASE_TIME, time);
  GuestFrame frame(c, 32);
  const u32 p = frame.at(0), v = frame.at(16);
  const f32 rate = mem_loadf(d + SGT_RATE);
  switch (s32(mem_load32(d + SGT_PHASE))) {
    case SGT_PHASE_APPROACH: {
      const f32 span = mem_loadf(d + SGT_APPROACH_TIME);
      vec_copy(p, d + SGT_ORIGIN);
      sgt_lerp(p, d + SGT_ORIGIN, d + SGT_SEG_START, fpu_div(time, span));
      if (!(span > time)) {
        mem_store32(d + SGT_PHASE, u32(SGT_PHASE_TRAVERSE));
        mem_storef(d + SGT_PHASE_TIME, 0.0f);
        mem_store32(d + SGT_ANIM, mem_load32(d + SGT_ANIM_TRAVERSE));
        clip_start(c, o, mem_load32(d + SGT_ANIM_TRAVERSE), u32(-1), 1, rate);
        vec_copy(p, d + SGT_SEG_START);
      }
      obj_set_position(c, o, p);
      break;
    }
    case SGT_PHASE_TRAVERSE: {
      objkind_rotate_by_heading(c, v, o);
      const f32 moved = fpu_add(mem_loadf(d + SGT_DISTANCE), std::fabs(mem_loadf(v + 8)));
      mem_storef(d + SGT_DISTANCE, moved);
      vec_copy(p, o + LOBJ_POSITION);
      const f32 len = distance3(c, d + SGT_SEG_END, d + SGT_SEG_START);
      if (len > 0.0f) sgt_lerp(p, d + SGT_SEG_START, d + SGT_SEG_END, fpu_div(moved, len));
      if (!(len > moved)) {
        mem_store32(d + SGT_ANIM, mem_load32(d + SGT_ANIM_HOLD));
        clip_start(c, o, mem_load32(d + SGT_ANIM_HOLD), u32(-1), 0, rate);
        mem_store32(d + SGT_PHASE, u32(SGT_PHASE_HOLD));
        mem_storef(d + SGT_PHASE_TIME, 0.0f);
        vec_copy(p, d + SGT_SEG_END);
      }
      obj_set_position(c, o, p);
      break;
    }
    case SGT_PHASE_HOLD:
      if (!(mem_loadf(d + SGT_HOLD_TIME) > time))
        mem_store32(d + SGT_PHASE, u32(SGT_PHASE_DONE));
      break;
    default:
      break;
  }
  if (s32(mem_load32(d + SGT_PHASE)) < SGT_PHASE_DONE) lobj_event(c, o, SGT_SIGNAL_MOVING);
  return -1;
}
GUEST_FUNCTION(sgt_update, 0x2bf930)

u32 sgt_get_descriptor(GuestContext&, u32) { return SGT_DESCRIPTOR; }
GUEST_FUNCTION(sgt_get_descriptor, 0x2bfc70)

}  // namespace guest
