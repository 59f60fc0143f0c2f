// The shaped spawners: a sweeping circle and a turning ellipse whose angle the emitter keeps
// between frames, an ellipsoid shell in spherical coordinates, jittered chains between two
// points, and a segment walked by a phase at a rate that follows the emitter's travel.
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/particles/particles.h"

namespace guest {
namespace spawners_shape_detail {

using namespace pbhv;

// Each value equals the address under which the matching function is registered at its
// GUEST_FUNCTION line. The spawn loops pass it to guest_back_edge after every iteration, so it has
// to change together with that registration.
constexpr u32 SPAWN_CIRCLE = 0x1f4fe0, SPAWN_SHELL = 0x1f54f0, SPAWN_JITTER_CHAIN = 0x1f6cd0,
              SPAWN_SEGMENT = 0x1f7380, SPAWN_RING = 0x1f8130, SPAWN_RING_FACING = 0x1f8bc0;
constexpr f32 FULL_TURN = 360.0f;
constexpr f32 SEGMENT_RATE_UNIT = 0.002f;  // 0x3b03126f: travel per particle

// An angle in degrees advanced by `delta` and brought back by one turn at most each way.
f32 ss_turn(f32 angle, f32 delta) {
  // With 350 and a delta of 30 the sum 380 becomes 20; with 10 and -30 the sum -20 becomes 340.
  // The result stays within one turn provided the angle starts there and the delta is no larger
  // than a turn.
  f32 a = fpu_add(angle, delta);
  // The comparison is strict, so a sum of exactly 360 is kept as 360 and not turned into 0.
  if (a > FULL_TURN) a = fpu_sub(a, FULL_TURN);
  if (a < 0.0f) a = fpu_add(a, FULL_TURN);
  return a;
}

void ss_load3(u32 a, f32 out[3]) {
  for (u32 i = 0; i < 3; ++i) out[i] = mem_loadf(a + 4 * i);
}

// The segment phase after one advance: 1.0 is subtracted while it is above 1.0. Done in one
// step, with the same result, so a huge advance cannot keep the subtraction going forever
// (from 2^24 up, subtracting 1.0 no longer changes the value; such a phase becomes 1.0).
f32 ss_wrap_phase(f32 u) {
  // Written as a negation so that a NaN is returned here too and does not reach the integer
  // conversion below. A phase of exactly 1.0 also stays, which lets the far end of the segment be
  // used.
  if (!(u > 1.0f)) return u;
  if (u >= 16777216.0f) return 1.0f;
  const f32 whole = f32(s32(u));
  // A phase of 3.25 has the whole part 3 and becomes 0.25. A phase of exactly 3.0 becomes 1.0 and
  // not 0, because repeated subtraction would stop as soon as the value is no longer above 1.0.
  return fpu_sub(u, whole == u ? fpu_sub(whole, 1.0f) : whole);
}

// The facing orientation of behaviour 1011 (radians) from the ellipse offset.
void ss_facing(GuestContext& c, f32 ox, f32 oy, f32 out[3]) {
  using namespace vu0;
  // The offset is negated, so the direction points from the particle's place on the ellipse back
  // to its centre.
  c.vf[1].f[0] = fpu_neg(ox);
  c.vf[1].f[1] = fpu_neg(oy);
  c.vf[1].f[2] = 0.0f;
  c.vf[1].f[3] = 0.0f;
  normalize_xyz(c, 1, 3);
  const f32 d[3] = {lane(c, 1, 0), lane(c, 1, 1), lane(c, 1, 2)};
  const f32 u[3] = {0.0f, 0.0f, 1.0f};
  // The cross product of d and the z axis. As d[2] is zero it comes down to (d[1], -d[0], 0), so
  // out[2] is the one angle that follows the place on the ellipse. An offset of (1, 0) gives d =
  // (-1, 0, 0) and the product (0, 1, 0).
  const f32 cr[3] = {fpu_sub(fpu_mul(d[1], u[2]), fpu_mul(d[2], u[1])),
                     fpu_sub(fpu_mul(d[2], u[0]), fpu_mul(d[0], u[2])),
                     fpu_sub(fpu_mul(d[0], u[1]), fpu_mul(d[1], u[0]))};
  out[0] = fpu_add(math_atan2_approx(d[2], u[2]), MATH_HALF_PI);
  out[1] = fpu_sub(math_asin_approx(fpu_neg(cr[2])), MATH_HALF_PI);
  out[2] = math_atan2_approx(cr[1], cr[0]);
}

// Shared body of both ring spawners. The angle kept in the emitter is advanced by an equal share
// for each particle, and the ellipse offset is added to a random point of the position box. With
// `facing` set, the orientation is built from that offset plus a random part; otherwise it comes
// from the box alone.
void ss_spawn_ring(GuestContext& c, u32 e, u32 rec, f32 dt, bool facing) {
  // A box is 24 bytes, three low values followed by three high ones, which is why the first four
  // offsets lie 24 apart. The two radii are the x and y half axes.
  constexpr u32 REC_VELOCITY = 8, REC_POSITION = 32, REC_ORIENT = 56, REC_SPIN = 80,
                REC_RADII = 120, REC_TURN = 128, REC_CORNERS = 132;
  if (facing) emitter_box_from_corners(e, rec + REC_CORNERS);
  SpawnFrame f;
  // Leaving here skips the store at the end, so the kept angle does not move in such a frame.
  if (!spawn_frame_begin(c, e, dt, f)) return;
  const f32 turn = mem_loadf(rec + REC_TURN);
  // The turn of the frame is split evenly: dt 0.5, turn 90 and three particles give 15 degrees
  // each. The test for zero avoids the division when nothing is due.
  const f32 delta = f.n != 0 ? fpu_div(fpu_mul(dt, turn), fpu_cvt_s(f.n)) : 0.0f;
  f32 theta = mem_loadf(e + EM_SPAWNER_STATE);
  const u32 head = facing ? SPAWN_RING_FACING : SPAWN_RING;
  for (s32 i = 0; i < f.n; ++i, guest_back_edge(c, head)) {
    // Advanced before the spawn, so from angle 0 with a delta of 15 three particles land at 15, 30
    // and 45. A failed spawn still uses up its angle and leaves a gap in the ring.
    theta = fpu_add(theta, delta);
    spawn_frame_tick(f);
    const u32 p = fx_particle_spawn(c, e, 0.0f);
    if (p == 0) continue;
    f32 v[3], pos[3];
    random_in_box(c, rec, REC_POSITION, v);
    if (f.flags & EPF_POSITION_RAW)
      for (int k = 0; k < 3; ++k) pos[k] = v[k];
    else
      transform_point(f.m, v, pos);
    for (int k = 0; k < 3; ++k) pos[k] = fpu_add(pos[k], f.base[k]);
    const f32 a = fpu_mul(theta, DEG_TO_RAD);
    // The sine of the angle plus a quarter turn is its cosine, so the offset is (cos a * x radius,
    // sin a * y radius): angle 0 lies on the x axis, 90 degrees on the y axis.
    const f32 ox = fpu_mul(math_sin_approx(fpu_add(a, MATH_HALF_PI)), mem_loadf(rec + REC_RADII));
    const f32 oy = fpu_mul(math_sin_approx(a), mem_loadf(rec + REC_RADII + 4));
    // The offset is added after the matrix has been applied, so the ellipse stays in the x-y plane
    // however the emitter is rotated.
    pos[0] = fpu_add(pos[0], ox);
    pos[1] = fpu_add(pos[1], oy);
    pos[2] = fpu_add(pos[2], 0.0f);
    for (u32 k = 0; k < 3; ++k) {
      mem_storef(p + PT_POSITION + 4 * k, pos[k]);
      // Moves the base on for the next particle, once the current position has been stored from
      // it.
      f.base[k] = fpu_sub(f.base[k], f.step[k]);
    }
    random_in_box(c, rec, REC_VELOCITY, v);
    place_velocity(f, p, v);
    f32 o[3];
    if (!facing) {
      random_in_box(c, rec, REC_ORIENT, o);
    } else {
      f32 fr[3], r[3];
      ss_facing(c, ox, oy, fr);
      // All three numbers are drawn first and used in reverse below, the first one for the z
      // angle. Merging the two loops would hand the draws to other axes.
      for (int k = 0; k < 3; ++k) r[k] = math_random_float(c);
      for (u32 k = 0; k < 3; ++k) {
        const f32 lo = mem_loadf(rec + REC_ORIENT + 4 * k);
        const f32 range = fpu_sub(mem_loadf(rec + REC_ORIENT + 12 + 4 * k), lo);
        // Facing angle in degrees plus a random value between the box limits: facing 90, limits
        // -10 and 10 and a draw of 0.25 give 90 + 5 - 10 = 85.
        o[k] = fpu_add(fpu_add(fpu_mul(fr[k], RAD_TO_DEG), fpu_mul(range, r[2 - k])), lo);
      }
    }
    store_orientation(c, f, p + PT_ORIENT, o);
    random_in_box(c, rec, REC_SPIN, v);
    for (u32 k = 0; k < 3; ++k) mem_storef(p + PT_SPIN + 4 * k, v[k]);
    mem_storef(p + PT_SPIN + 12, 0.0f);
  }
  // Starts again from the stored angle instead of saving theta, so the full dt * turn is applied
  // once and wrapped, even when no particle was due.
  mem_storef(e + EM_SPAWNER_STATE, ss_turn(mem_loadf(e + EM_SPAWNER_STATE), fpu_mul(dt, turn)));
}

}  // namespace spawners_shape_detail

using namespace spawners_shape_detail;

// Puts each particle at (radius, 0, height) turned about z by the running angle. The speed is in
// degrees per unit of dt, and the frame's sweep is divided among its particles as in the ring.
void pbhv_spawn_circle(GuestContext& c, u32 e, u32 rec, f32 dt) {
  constexpr u32 REC_RADIUS = 8, REC_SPEED = 12, REC_VELOCITY = 16, REC_HEIGHT = 40;
  SpawnFrame f;
  if (!spawn_frame_begin(c, e, dt, f)) return;
  const f32 speed = mem_loadf(rec + REC_SPEED);
  const f32 step = f.n != 0 ? fpu_div(fpu_mul(speed, dt), fpu_cvt_s(f.n)) : 0.0f;
  f32 theta = mem_loadf(e + EM_SPAWNER_STATE);
  for (s32 i = 0; i < f.n; ++i, guest_back_edge(c, SPAWN_CIRCLE)) {
    theta = fpu_add(theta, step);
    spawn_frame_tick(f);
    const u32 p = fx_particle_spawn(c, e, 0.0f);
    if (p == 0) continue;
    f32 rot[4][4];
    {
      // The matrix is built in guest memory, 64 bytes for four rows of four floats, and copied to
      // `rot` because this stack frame ends with the block.
      GuestFrame frame(c, 64);
      const u32 m = reg_u32(c, R_SP);
      mat4_identity(c, m);
      mat4_rotate_z_vu0(c, m, fpu_mul(theta, DEG_TO_RAD));
      for (u32 r = 0; r < 4; ++r)
        for (u32 k = 0; k < 4; ++k) rot[r][k] = mem_loadf(m + 16 * r + 4 * k);
    }
    const f32 at[3] = {mem_loadf(rec + REC_RADIUS), 0.0f, mem_loadf(rec + REC_HEIGHT)};
    f32 v[3];
    transform_point(rot, at, v);
    place_position(f, p, v);
    random_in_box(c, rec, REC_VELOCITY, v);
    place_velocity(f, p, v);
  }
  mem_storef(e + EM_SPAWNER_STATE, ss_turn(mem_loadf(e + EM_SPAWNER_STATE), fpu_mul(speed, dt)));
}
GUEST_FUNCTION(pbhv_spawn_circle, 0x1f4fe0)

void pbhv_spawn_shell(GuestContext& c, u32 e, u32 rec, f32 dt) {
  // Low and high limits are stored as groups: three radii at 8 and 20, two angles at 32 and 40.
  // Nothing is kept in the emitter between frames here.
  constexpr u32 REC_RADIUS = 8, REC_ANGLES = 32, REC_VELOCITY = 48, REC_OFFSET = 72;
  SpawnFrame f;
  if (!spawn_frame_begin(c, e, dt, f)) return;
  for (s32 i = 0; i < f.n; ++i, guest_back_edge(c, SPAWN_SHELL)) {
    spawn_frame_tick(f);
    const u32 p = fx_particle_spawn(c, e, 0.0f);
    if (p == 0) continue;
    f32 radius[3];
    for (u32 k = 0; k < 3; ++k) {
      const f32 r = math_random_float(c);
      const f32 lo = mem_loadf(rec + REC_RADIUS + 4 * k);
      // Each axis draws its own radius; limits 2 and 6 with a draw of 0.5 give 4.
      radius[k] = fpu_add(fpu_mul(fpu_sub(mem_loadf(rec + REC_RADIUS + 12 + 4 * k), lo), r), lo);
    }
    f32 angle[2];  // azimuth, polar angle
    for (u32 k = 0; k < 2; ++k) {
      const f32 r = math_random_float(c);
      const f32 lo = mem_loadf(rec + REC_ANGLES + 4 * k);
      const f32 deg = fpu_add(fpu_mul(fpu_sub(mem_loadf(rec + REC_ANGLES + 8 + 4 * k), lo), r), lo);
      angle[k] = fpu_mul(deg, DEG_TO_RAD);
    }
    const f32 ca = math_cos_approx(angle[0]), sb = math_sin_approx(angle[1]),
              sa = math_sin_approx(angle[0]), cb = math_cos_approx(angle[1]);
    // The polar angle is measured from +z: 0 gives (0, 0, z radius), while 90 degrees with azimuth
    // 0 gives (x radius, 0, 0).
    f32 v[3] = {fpu_mul(sb, fpu_mul(radius[0], ca)), fpu_mul(fpu_mul(radius[1], sa), sb),
                fpu_mul(cb, radius[2])};
    for (u32 k = 0; k < 3; ++k) v[k] = fpu_add(v[k], mem_loadf(rec + REC_OFFSET + 4 * k));
    place_position(f, p, v);
    random_in_box(c, rec, REC_VELOCITY, v);
    place_velocity(f, p, v);
  }
}
GUEST_FUNCTION(pbhv_spawn_shell, 0x1f54f0)

void pbhv_spawn_jitter_chain(GuestContext& c, u32 e, u32 rec, f32 dt) {
  constexpr u32 REC_START = 8, REC_END = 32, REC_JITTER = 56, REC_POINTS = 80, REC_COPY_A = 84,
                REC_COPY_B = 96, REC_WORD = 132;
  SpawnFrame f;
  if (!spawn_frame_begin(c, e, dt, f)) return;
  // The number of links, not of points, since the start point gets no node. Five points give m = 4
  // and nodes at 0.25, 0.5, 0.75 and 1. With one point or fewer the inner loop does not run, so
  // there is no division by zero.
  const s32 m = s32(mem_load32(rec + REC_POINTS)) - 1;
  for (s32 i = 0; i < f.n; ++i, guest_back_edge(c, SPAWN_JITTER_CHAIN)) {
    spawn_frame_tick(f);
    const u32 p = fx_particle_alloc_with_slot(c, e, 0.0f);
    // Unlike in the other spawners, a failed allocation ends the whole loop and does not just skip
    // one particle.
    if (p == 0) return;
    mem_store32(p + 108, 0);
    f32 s[3], end[3];
    random_in_box(c, rec, REC_START, s);
    for (u32 k = 0; k < 3; ++k) {
      s[k] = fpu_add(s[k], f.base[k]);
      mem_storef(p + PT_POSITION + 4 * k, s[k]);
    }
    mem_storef(p + PT_POSITION + 12, 0.0f);
    // Cleared first, so that the chain reads as empty if the pool yields no node at all.
    mem_store32(p + PT_CHAIN_FIRST, 0);
    mem_store32(p + PT_CHAIN_LAST, 0);
    // The base moves on before the end point is anchored, so without a target the end is measured
    // from the already moved base.
    for (int k = 0; k < 3; ++k) f.base[k] = fpu_sub(f.base[k], f.step[k]);
    random_in_box(c, rec, REC_END, end);
    f32 anchor[3];
    if (mem_load8(e + EM_STATUS) & EMS_TARGET_SET)
      ss_load3(e + EM_TARGET, anchor);
    else
      for (int k = 0; k < 3; ++k) anchor[k] = f.base[k];
    for (int k = 0; k < 3; ++k) end[k] = fpu_add(end[k], anchor[k]);
    for (u32 k = 0; k < 12; k += 4) {
      mem_store32(p + PT_ORIENT + k, mem_load32(rec + REC_COPY_A + k));
      mem_store32(p + PT_SPIN + k, mem_load32(rec + REC_COPY_B + k));
    }
    mem_store32(p + 124, mem_load32(rec + REC_WORD));
    u32 prev = 0;
    s32 count = 0;
    for (s32 k = 1; k <= m; ++k, guest_back_edge(c, SPAWN_JITTER_CHAIN)) {
      const u32 q = particle_pool_take(c);
      // When the pool runs dry the nodes linked so far are kept. Since t is still based on m, a
      // short chain stops part of the way and is not stretched to the end.
      if (q == 0) break;
      // The first node is hooked to the particle, each later one to the node before it.
      mem_store32(prev != 0 ? prev + PN_NEXT : p + PT_CHAIN_FIRST, q);
      const f32 t = fpu_div(fpu_cvt_s(k), fpu_cvt_s(m));
      f32 at[3];
      for (int j = 0; j < 3; ++j) at[j] = fpu_add(s[j], fpu_mul(fpu_sub(end[j], s[j]), t));
      // For k == m the division gives exactly 1.0, so the last node sits on the end point without
      // jitter and draws no random numbers.
      if (t != 1.0f) {
        f32 jit[3];
        random_in_box(c, rec, REC_JITTER, jit);
        for (int j = 0; j < 3; ++j) at[j] = fpu_add(at[j], jit[j]);
      }
      for (u32 j = 0; j < 3; ++j) mem_storef(q + 4 * j, at[j]);
      mem_store32(q + PT_NEXT, 0);
      mem_store32(q + PN_NEXT, 0);
      mem_store32(q + PN_PREV, prev);
      prev = q;
      ++count;
    }
    mem_store32(p + PT_CHAIN_COUNT, u32(count));
    mem_store32(p + PT_CHAIN_LAST, prev);
  }
}
GUEST_FUNCTION(pbhv_spawn_jitter_chain, 0x1f6cd0)

void pbhv_spawn_segment(GuestContext& c, u32 e, u32 rec, f32 dt) {
  constexpr u32 REC_A = 8, REC_B = 20, REC_VELOCITY = 32, REC_ADVANCE = 56;
  // The rate follows the distance the emitter moved since the previous frame.
  f32 pos[3], prev[3], d[3];
  ss_load3(e + EM_POSITION, pos);
  ss_load3(e + EM_PREV_POSITION, prev);
  for (int k = 0; k < 3; ++k) d[k] = fpu_sub(pos[k], prev[k]);
  const f32 dist =
      fpu_sqrt(fpu_add(fpu_add(fpu_mul(d[0], d[0]), fpu_mul(d[1], d[1])), fpu_mul(d[2], d[2])));
  const u32 params = mem_load32(e + EM_PARAMS);
  // Stored ahead of spawn_frame_begin, so that this frame's rate is in place when the frame is set
  // up. The fraction is dropped: a move of 0.005 gives 2.5 and is stored as 2.
  mem_store16(params + EP_RATE,
              u16(fpu_cvt_w(fpu_div(dist, f32_from_bits(0x3b03126f)))));
  SpawnFrame f;
  if (!spawn_frame_begin(c, e, dt, f)) return;
  f32 a[3], b[3];
  ss_load3(rec + REC_A, a);
  ss_load3(rec + REC_B, b);
  const f32 advance = mem_loadf(rec + REC_ADVANCE);
  f32 u = mem_loadf(e + EM_SPAWNER_STATE);
  for (s32 i = 0; i < f.n; ++i, guest_back_edge(c, SPAWN_SEGMENT)) {
    spawn_frame_tick(f);
    const u32 p = fx_particle_spawn(c, e, 0.0f);
    if (p == 0) continue;
    f32 v[3];
    for (int k = 0; k < 3; ++k) v[k] = fpu_add(a[k], fpu_mul(fpu_sub(b[k], a[k]), u));
    // Advanced after use and after a successful spawn, so a failed spawn does not use up a phase,
    // unlike the angle of the circle and the ring.
    u = ss_wrap_phase(fpu_add(u, advance));
    place_position(f, p, v);
    random_in_box(c, rec, REC_VELOCITY, v);
    place_velocity(f, p, v);
  }
  // The phase itself is saved, so the next frame goes on along the segment where this one stopped.
  mem_storef(e + EM_SPAWNER_STATE, u);
}
GUEST_FUNCTION(pbhv_spawn_segment, 0x1f7380)

void pbhv_spawn_ring(GuestContext& c, u32 e, u32 rec, f32 dt) {
  ss_spawn_ring(c, e, rec, dt, false);
}
GUEST_FUNCTION(pbhv_spawn_ring, 0x1f8130)

void pbhv_spawn_ring_facing(GuestContext& c, u32 e, u32 rec, f32 dt) {
  ss_spawn_ring(c, e, rec, dt, true);
}
GUEST_FUNCTION(pbhv_spawn_ring_facing, 0x1f8bc0)

}  // namespace guest
