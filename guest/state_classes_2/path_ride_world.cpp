// The path ride's step against the static world triangles: the model's two probe points scrape,
// the object's sphere is pushed out of the solid triangles within the offset plane, and a
// contact with the others plays the impact and pushes the object three units away.
#include "guest/math/geometry.h"
#include "guest/model/model.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_classes_2/path_ride_support.h"
#include "guest/world/world_collision.h"

namespace guest {

using namespace state_classes_2;

namespace prh_world_detail {

// Effects of a probe scrape and of the two impact variants: event word, vibration, sound, signal.
struct PrhImpact {
  u32 event_word, motor;
  f32 strength, duration;
  u32 sound, signal;  // signal 0: none
};
constexpr PrhImpact PRH_IMPACT_SLOW2{PRH_EVENT_WORD_IMPACT_SLOW2, 1, 0.3f, 0.5f,
                                     PRH_SOUND_IMPACT_SLOW2, 0};
constexpr PrhImpact PRH_IMPACT{PRH_EVENT_WORD_IMPACT, 0, 0.5f, 1.0f, PRH_SOUND_IMPACT,
                               PRH_SIGNAL_IMPACT};

// A probe's world position from the first entry of one of the model's animation lists; false
// when the list or its node is missing (then the probe is neither swept nor recorded).
bool prh_probe(GuestContext& c, u32 object, u32 list, PrhVec& out) {
  const u32 model = mem_load32(object + state_handlers::LOBJ_MODEL);
  const s32 id = model_obj_res_list_entry(c, model, list, 0);
  if (id == -1) return false;
  const s32 index = model_obj_find_anim_rec(c, model, u32(id));
  if (index < 0) return false;
  out = prh_load(model_obj_bone_state(c, model, u32(index)) + 48);
  return true;
}

// The query record for one sweep from start to end.
void prh_sweep_setup(u32 q, const PrhVec& start, const PrhVec& end, u32 exclude, u32 include) {
  prh_store(q + CQ_START, start);
  prh_store(q + CQ_END, end);
  for (u32 i = 0; i < 3; ++i) mem_storef(q + CQ_DIR + 4 * i, fpu_sub(end[int(i)], start[int(i)]));
  mem_store32(q + CQ_TRI_EXCLUDE, exclude);
  mem_store32(q + CQ_TRI_INCLUDE, include);
}
void prh_sphere_sweep(GuestContext& c, u32 q, const PrhVec& start, const PrhVec& end,
                      u32 exclude, u32 include) {
  prh_sweep_setup(q, start, end, exclude, include);
  for (u32 k : {CQ_RADIUS, CQ_RADIUS_H, CQ_RADIUS_V}) mem_storef(q + k, PRH_STRIKE_RADIUS);
  coll_query_ellipsoid(c, q);
}

f32 prh_dot3(const PrhVec& a, const PrhVec& b) {
  return fpu_add(fpu_add(fpu_mul(a[0], b[0]), fpu_mul(a[1], b[1])), fpu_mul(a[2], b[2]));
}

// The triangle's normal projected on the path's side and up axes, made a unit pair.
void prh_push_direction(GuestContext& c, u32 d, u32 tri, f32& u, f32& w) {
  const PrhVec c0 = prh_load(tri + CTRI_A), c1 = prh_load(tri + CTRI_B), c2 = prh_load(tri + CTRI_C);
  const PrhVec n = prh_scale(prh_cross(c, prh_sub(c2, c1), prh_sub(c1, c0)),
                             fpu_neg(mem_loadf(tri + CTRI_DATA)));
  u = prh_dot3(prh_load(d + PRH_SIDE), n);
  w = prh_dot3(prh_load(d + PRH_UP), n);
  const f32 len = fpu_sqrt(fpu_add(fpu_mul(u, u), fpu_mul(w, w)));
  if (len > 0.0f) {
    const f32 inv = fpu_div(1.0f, len);
    u = fpu_mul(u, inv);
    w = fpu_mul(w, inv);
  }
}

// Distance from p to the triangle's nearest point.
f32 prh_distance_to(GuestContext& c, u32 tri, u32 p, u32 scratch) {
  vec3_triangle_closest_point(c, 0, tri + CTRI_A, tri + CTRI_B, tri + CTRI_C, p, scratch,
                              scratch + 16, scratch + 20);
  const PrhVec e = prh_sub(prh_load(p), prh_load(scratch));
  return fpu_sqrt(prh_dot3(e, e));
}

}  // namespace prh_world_detail

using namespace prh_world_detail;

void prh_world_collision(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                         u32 velocities, u32 accels) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return;
  PrhVec probe[2];
  bool found[2];
  for (u32 i = 0; i < 2; ++i) found[i] = prh_probe(c, o, PRH_PROBE_LISTS[i], probe[i]);
  const u32 last[2] = {d + PRH_PROBE1, d + PRH_PROBE2};
  if (mem_load8(d + PRH_SETTLED) == 0) {
    for (u32 i = 0; i < 2; ++i)
      if (found[i]) prh_store(last[i], probe[i]);
    return;
  }

  GuestFrame frame(c, CQ_BYTES + 96);
  const u32 q = frame.at(0), n = frame.at(CQ_BYTES), p2 = frame.at(CQ_BYTES + 16);
  const u32 scratch = frame.at(CQ_BYTES + 32), moved = frame.at(CQ_BYTES + 64);
  const u32 hit_at = frame.at(CQ_BYTES + 80);
  for (u32 k : {CQ_EXCLUDE_A, CQ_EXCLUDE_B, CQ_BODY_EXCLUDE}) mem_store32(q + k, 0);

  // The probes scrape what they crossed since the last frame; one effect per frame at most.
  for (u32 i = 0; i < 2; ++i) {
    if (!found[i]) continue;
    prh_sweep_setup(q, prh_load(last[i]), probe[i], PRH_WORLD_SOLID, PRH_WORLD_SURFACE);
    coll_query_segment(c, q);
    if (mem_load32(q + CQ_HIT) != 0 && prh_effects_due(d)) {
      prh_event_call(c, o, PRH_EVENT_WORD_SCRAPE);
      prh_rumble(c, handler, runner, 1, 0.2f, 0.2f);
      handlers::lobj_op(c, o, PRH_OBJ_OP_SIGNAL, PRH_SIGNAL_SCRAPE[i]);
    }
  }
  for (u32 i = 0; i < 2; ++i)
    if (found[i]) prh_store(last[i], probe[i]);

  // Out of the solid triangles: a trial step of three units along the push direction tells how
  // far the offsets must move for the sphere to clear the triangle.
  const PrhVec start = prh_load(d + PRH_LAST_POS);
  prh_object_position(c, n, handler, runner, offsets);
  prh_sphere_sweep(c, q, start, prh_load(n), 0, PRH_WORLD_SOLID);
  if (mem_load32(q + CQ_HIT) != 0 && mem_load32(q + CQ_TRI) != 0) {
    const u32 tri = mem_load32(q + CQ_TRI);
    f32 u, w;
    prh_push_direction(c, d, tri, u, w);
    const f32 x = mem_loadf(offsets), z = mem_loadf(offsets + 4);
    const f32 qx = fpu_add(x, fpu_mul(PRH_PUSH_DISTANCE, u));
    const f32 qz = fpu_add(z, fpu_mul(PRH_PUSH_DISTANCE, w));
    mem_storef(moved, qx);
    mem_storef(moved + 4, qz);
    prh_object_position(c, p2, handler, runner, moved);
    const f32 d1 = prh_distance_to(c, tri, n, scratch);
    const f32 d2 = prh_distance_to(c, tri, p2, scratch);
    const f32 gain = fpu_sub(d2, d1);
    if (gain > 0.0f) {
      const f32 f = fpu_div(fpu_sub(PRH_STRIKE_RADIUS, d1), gain);
      mem_storef(offsets, fpu_add(x, fpu_mul(f, fpu_sub(qx, x))));
      mem_storef(offsets + 4, fpu_add(z, fpu_mul(f, fpu_sub(qz, z))));
      prh_rederive_motion(c, handler, runner, dt, offsets, velocities, accels);
    }
  }

  // The impact with the other surfaces.
  prh_object_position(c, n, handler, runner, offsets);
  prh_sphere_sweep(c, q, start, prh_load(n), PRH_WORLD_SOLID, PRH_WORLD_SURFACE);
  if (mem_load32(q + CQ_HIT) == 0 || mem_load32(q + CQ_TRI) == 0) return;
  const u32 tri = mem_load32(q + CQ_TRI);
  if (prh_effects_due(d)) {
    const PrhImpact& e =
        s32(mem_load32(d + PRH_MODE)) == PRH_MODE_SLOW2 ? PRH_IMPACT_SLOW2 : PRH_IMPACT;
    prh_event_call(c, o, e.event_word);
    prh_rumble(c, handler, runner, e.motor, e.strength, e.duration);
    if (e.signal != 0) handlers::lobj_op(c, o, PRH_OBJ_OP_SIGNAL, e.signal);
    prh_play_sound(c, o + state_handlers::LOBJ_POSITION, PRH_SOUND_BANK, e.sound);
    const PrhVec from = prh_load(q + CQ_START), dir = prh_load(q + CQ_DIR);
    PrhVec h = prh_add(from, prh_scale(dir, mem_loadf(q + CQ_T)));
    h[3] = from[3];
    prh_store(hit_at, h);
    handle_create(c, PRH_EFFECT_IMPACT, hit_at, o + PRH_OBJ_ROTATION,
                  mem_load32(o + PRH_OBJ_EFFECT_WORD), 0, -1.0f);
  }
  f32 u, w;
  prh_push_direction(c, d, tri, u, w);
  mem_storef(offsets, fpu_add(mem_loadf(offsets), fpu_mul(PRH_PUSH_DISTANCE, u)));
  mem_storef(offsets + 4, fpu_add(mem_loadf(offsets + 4), fpu_mul(PRH_PUSH_DISTANCE, w)));
  prh_rederive_motion(c, handler, runner, dt, offsets, velocities, accels);
}
GUEST_FUNCTION(prh_world_collision, 0x2b0ff0)

}  // namespace guest
