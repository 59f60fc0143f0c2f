// The ballistic movers (a constant acceleration; a trail chain dragged behind, or Euler angles
// turned for model and oriented-quad particles) and the lightning chain, which lays its points
// out again on the line from start to end every period with a random offset each.
#include "guest/math/math.h"
#include "guest/particles/behaviours.h"

namespace guest {
namespace behaviours_motion_detail {

constexpr u32 BALLISTIC_TRAIL = 0x1faf20, BALLISTIC_MODEL = 0x1fb120, BALLISTIC_QUAD = 0x1fb710,
              LIGHTNING = 0x1fb2a0;
constexpr f32 MODEL_EXTENT = 2.0f;

u32 bm_kind(u32 e) { return mem_load8(mem_load32(e + EM_PARAMS) + EP_FREE_KIND) & 0xf; }

void bm_copy_qword(u32 to, u32 from) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(to + i, mem_load32(from + i));
}

// Position += velocity * dt with the old velocity; velocity += a * dt.
void bm_motion(u32 p, f32 dt, const f32 accel_dt[3]) {
  for (u32 k = 0; k < 3; ++k) {
    const u32 pos = p + PT_POSITION + 4 * k, vel = p + PT_VELOCITY + 4 * k;
    const f32 v = mem_loadf(vel);
    mem_storef(pos, fpu_add(mem_loadf(pos), fpu_mul(v, dt)));
    mem_storef(vel, fpu_add(v, accel_dt[k]));
  }
}

void bm_accel(u32 rec, f32 dt, f32 out[3]) {
  for (u32 k = 0; k < 3; ++k) out[k] = fpu_mul(mem_loadf(rec + BAL_ACCEL + 4 * k), dt);
}

// Euler angles (degrees) += angular velocity * dt.
void bm_turn(u32 angles, u32 spin, f32 dt) {
  for (u32 k = 0; k < 12; k += 4)
    mem_storef(angles + k, fpu_add(mem_loadf(angles + k), fpu_mul(mem_loadf(spin + k), dt)));
}

// The oldest trail point becomes the newest (when there are two or more).
void bm_rotate_trail(u32 p) {
  const u32 last = mem_load32(p + PT_CHAIN_LAST), first = mem_load32(p + PT_CHAIN_FIRST);
  if (last == 0 || first == 0 || last == first) return;
  mem_store32(last + PN_NEXT, first);
  const u32 before = mem_load32(last + PN_PREV);
  mem_store32(before + PN_NEXT, 0);
  mem_store32(p + PT_CHAIN_LAST, before);
  mem_store32(last + PN_PREV, 0);
  mem_store32(first + PN_PREV, last);
  mem_store32(p + PT_CHAIN_FIRST, last);
}

}  // namespace behaviours_motion_detail

using namespace behaviours_motion_detail;

u32 particle_ballistic_trail(GuestContext& c, u32 e, u32 rec, f32 dt) {
  const pbhv::EmitterFrame f = pbhv::emitter_frame(e);
  f32 accel_dt[3];
  bm_accel(rec, dt, accel_dt);
  const bool moving = dt > 0.0f;
  pbhv::each_particle(c, e, BALLISTIC_TRAIL, [&](u32 p) {
    if (moving) {
      bm_rotate_trail(p);
      const u32 first = mem_load32(p + PT_CHAIN_FIRST);
      if (first != 0) bm_copy_qword(first, p + PT_POSITION);
    }
    bm_motion(p, dt, accel_dt);
    const f32 r = mem_loadf(p + PT_SIZE);
    pbhv::bounds_point(e, f, p + PT_POSITION, r);
    for (u32 n = mem_load32(p + PT_CHAIN_FIRST); n != 0;
         n = mem_load32(n + PN_NEXT), guest_back_edge(c, BALLISTIC_TRAIL))
      pbhv::bounds_point(e, f, n, r);
  });
  return 1;
}
GUEST_FUNCTION(particle_ballistic_trail, 0x1faf20)

u32 particle_ballistic_model(GuestContext& c, u32 e, u32 rec, f32 dt) {
  if (bm_kind(e) != PK_MODEL) return 0;
  const pbhv::EmitterFrame f = pbhv::emitter_frame(e);
  f32 accel_dt[3];
  bm_accel(rec, dt, accel_dt);
  pbhv::each_particle(c, e, BALLISTIC_MODEL, [&](u32 p) {
    bm_motion(p, dt, accel_dt);
    // A main-pool record has no angles past its 128 bytes: the next records lie there.
    if (particle_is_model(p)) bm_turn(p + PT_B_ORIENT, p + PT_B_SPIN, dt);
    pbhv::bounds_point(e, f, p + PT_POSITION, MODEL_EXTENT);
  });
  return 1;
}
GUEST_FUNCTION(particle_ballistic_model, 0x1fb120)

u32 particle_ballistic_quad(GuestContext& c, u32 e, u32 rec, f32 dt) {
  if (bm_kind(e) != PK_QUAD) return 0;
  f32 accel_dt[3];
  bm_accel(rec, dt, accel_dt);
  pbhv::each_particle(c, e, BALLISTIC_QUAD, [&](u32 p) {
    bm_motion(p, dt, accel_dt);
    bm_turn(p + PT_ORIENT, p + PT_SPIN, dt);
  });
  return 1;
}
GUEST_FUNCTION(particle_ballistic_quad, 0x1fb710)

// The layout walks the chain's count of points; a chain that ends early stops the walk there
// rather than lay points out at address 0.
u32 particle_lightning_chain(GuestContext& c, u32 e, u32 rec, f32 dt) {
  if (bm_kind(e) != PK_CHAIN_B) return 0;
  const pbhv::EmitterFrame f = pbhv::emitter_frame(e);
  f32 lo[3], hi[3], spread[3];
  for (u32 k = 0; k < 3; ++k) {
    lo[k] = mem_loadf(rec + LTN_OFFSET_MIN + 4 * k);
    hi[k] = mem_loadf(rec + LTN_OFFSET_MAX + 4 * k);
    spread[k] = fpu_sub(hi[k], lo[k]);
  }
  const f32 period = mem_loadf(rec + LTN_PERIOD);
  const u8 status = mem_load8(e + EM_STATUS);
  // Each point grows the bounds by its size below and above, widened by the offset range.
  const auto bound = [&](u32 at, f32 r) {
    f32 p[3], q[3], below[3], above[3];
    for (u32 k = 0; k < 3; ++k) p[k] = mem_loadf(at + 4 * k);
    pbhv::frame_map(f, p, q);
    for (u32 k = 0; k < 3; ++k) {
      below[k] = fpu_add(fpu_sub(q[k], r), lo[k]);
      above[k] = fpu_add(fpu_add(q[k], r), hi[k]);
    }
    pbhv::bounds_grow(e, below, above);
  };
  pbhv::each_particle(c, e, LIGHTNING, [&](u32 p) {
    const u32 first = mem_load32(p + PT_CHAIN_FIRST), last = mem_load32(p + PT_CHAIN_LAST);
    if (last == 0 || first == 0) return;
    if (status & EMS_START_FOLLOWS) bm_copy_qword(p + PT_POSITION, e + EM_POSITION);
    if (status & EMS_TARGET_SET) bm_copy_qword(last, e + EM_TARGET);
    const f32 timer = fpu_add(mem_loadf(p + PT_LAYOUT_TIME), dt);
    mem_storef(p + PT_LAYOUT_TIME, timer);
    if (!(period > timer)) {
      mem_storef(p + PT_LAYOUT_TIME, 0.0f);
      f32 start[4], end[4];
      for (u32 k = 0; k < 4; ++k) {
        start[k] = mem_loadf(p + PT_POSITION + 4 * k);
        end[k] = mem_loadf(last + 4 * k);
      }
      const s32 n = s32(mem_load32(p + PT_CHAIN_COUNT));
      u32 node = first;
      for (s32 i = 1; i <= n && node != 0; ++i, guest_back_edge(c, LIGHTNING)) {
        const f32 t = fpu_div(fpu_cvt_s(i), fpu_cvt_s(n));
        f32 q[4];
        for (u32 k = 0; k < 4; ++k) q[k] = fpu_add(start[k], fpu_mul(fpu_sub(end[k], start[k]), t));
        if (t != 1.0f) {
          f32 r[3];
          for (int k = 2; k >= 0; --k) r[k] = math_random_float(c);  // drawn for z, y, x
          for (u32 k = 0; k < 3; ++k) q[k] = fpu_add(fpu_add(q[k], fpu_mul(spread[k], r[k])), lo[k]);
        }
        for (u32 k = 0; k < 4; ++k) mem_storef(node + 4 * k, q[k]);
        node = mem_load32(node + PN_NEXT);
      }
    }
    const f32 r = mem_loadf(p + PT_SIZE);
    bound(p + PT_POSITION, r);
    for (u32 n = first; n != 0; n = mem_load32(n + PN_NEXT), guest_back_edge(c, LIGHTNING))
      bound(n, r);
  });
  return 1;
}
GUEST_FUNCTION(particle_lightning_chain, 0x1fb2a0)

}  // namespace guest
