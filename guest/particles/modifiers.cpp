// The modifier behaviours that walk an emitter's whole particle list once per frame: the movers
// (velocity, gain, random acceleration and force), which fold every particle into the emitter's
// bounding box, and the faders and the spinner, which set one scalar of every particle.
#include "guest/math/math.h"
#include "guest/particles/particles.h"

namespace guest {
namespace modifiers_detail {

constexpr u32 MOVE_FORCES = 0x1fa220, MOVE_LINEAR = 0x1fa4c0, MOVE_ACCEL_Z = 0x1fa5c0,
              FADE_SIZE = 0x1fa700, FADE_ALPHA = 0x1fa810, SPIN_ANGLE = 0x1fa7d0;
constexpr f32 FORCE_GAIN = 20.0f;

// Folds particle p at position `pos` (its own space) into the emitter's world-space box.
void md_box_fold(u32 e, u32 p, const f32 pos[3]) {
  const f32 s = mem_loadf(p + PT_SIZE);
  f32 w[3] = {pos[0], pos[1], pos[2]};
  if (mem_load8(mem_load32(e + EM_PARAMS) + EP_FLAGS) & EPF_LOCAL) {
    f32 m[4][4];
    for (u32 r = 0; r < 3; ++r)
      for (u32 k = 0; k < 4; ++k) m[r][k] = mem_loadf(e + EM_MATRIX + 16 * r + 4 * k);
    for (u32 k = 0; k < 4; ++k) m[3][k] = mem_loadf(e + EM_POSITION + 4 * k);
    pbhv::transform_point(m, pos, w);
  }
  for (u32 k = 0; k < 3; ++k) {
    const u32 lo = e + EM_BOX_MIN + 4 * k, hi = e + EM_BOX_MAX + 4 * k;
    const f32 a = fpu_sub(w[k], s), b = fpu_add(w[k], s);
    const f32 old_lo = mem_loadf(lo), old_hi = mem_loadf(hi);
    mem_storef(lo, old_lo < a ? old_lo : a);
    mem_storef(hi, old_hi > b ? old_hi : b);
  }
}

// Position += velocity * dt; then the velocity change; then the fold.
template <typename F>
void md_move(GuestContext& c, u32 e, f32 dt, u32 loop_head, F change_velocity) {
  pbhv::each_particle(c, e, loop_head, [&](u32 p) {
    f32 pos[3], vel[3];
    for (u32 k = 0; k < 3; ++k) {
      vel[k] = mem_loadf(p + PT_VELOCITY + 4 * k);
      pos[k] = fpu_add(mem_loadf(p + PT_POSITION + 4 * k), fpu_mul(vel[k], dt));
    }
    change_velocity(vel);
    for (u32 k = 0; k < 3; ++k) {
      mem_storef(p + PT_POSITION + 4 * k, pos[k]);
      mem_storef(p + PT_VELOCITY + 4 * k, vel[k]);
    }
    md_box_fold(e, p, pos);
  });
}

// Behaviours 2001 and 2002: the field at `value` follows the one at `base` over the lifetime.
void md_fade(GuestContext& c, u32 e, u32 rec, u32 value, u32 base, u32 loop_head) {
  const f32 fade_in = mem_loadf(rec + BR_PARAMS), fade_out = mem_loadf(rec + BR_PARAMS + 4);
  const f32 k = fpu_sub(1.0f, fade_out);
  pbhv::each_particle(c, e, loop_head, [&](u32 p) {
    const f32 b = mem_loadf(p + base);
    const f32 t = fpu_div(mem_loadf(p + PT_AGE), mem_loadf(p + PT_LIFETIME));
    f32 v = t < fade_in ? fpu_mul(fpu_div(t, fade_in), b) : b;
    if (t > fade_out) {
      const f32 u = k != 0.0f ? fpu_div(fpu_sub(t, fade_out), k) : 1.0f;
      v = fpu_mul(fpu_sub(1.0f, u), b);
    }
    mem_storef(p + value, v);
  });
}

}  // namespace modifiers_detail

using namespace modifiers_detail;

u32 pbhv_move_forces(GuestContext& c, u32 e, u32 rec, f32 dt) {
  f32 lo[3], range[3], force[3];
  for (u32 k = 0; k < 3; ++k) {
    lo[k] = mem_loadf(rec + 8 + 4 * k);
    range[k] = fpu_sub(mem_loadf(rec + 20 + 4 * k), lo[k]);
  }
  const f32 gain = fpu_mul(dt, mem_loadf(rec + 32)), scale = mem_loadf(rec + 36);
  for (u32 k = 0; k < 3; ++k)
    force[k] = fpu_mul(fpu_mul(fpu_mul(mem_loadf(PARTICLE_FORCE_VEC + 4 * k), scale), FORCE_GAIN),
                       dt);
  md_move(c, e, dt, MOVE_FORCES, [&](f32 vel[3]) {
    for (int k = 0; k < 3; ++k) vel[k] = fpu_add(vel[k], fpu_mul(vel[k], gain));
    f32 r[3];
    for (int k = 2; k >= 0; --k) r[k] = math_random_float(c);  // drawn for z, y, x
    for (int k = 0; k < 3; ++k) {
      const f32 a = fpu_add(lo[k], fpu_mul(range[k], r[k]));
      vel[k] = fpu_add(fpu_add(vel[k], fpu_mul(a, dt)), force[k]);
    }
  });
  return 1;
}
GUEST_FUNCTION(pbhv_move_forces, 0x1fa220)

u32 pbhv_move_linear(GuestContext& c, u32 e, u32, f32 dt) {
  md_move(c, e, dt, MOVE_LINEAR, [](f32*) {});
  return 1;
}
GUEST_FUNCTION(pbhv_move_linear, 0x1fa4c0)

u32 pbhv_move_accel_z(GuestContext& c, u32 e, u32 rec, f32 dt) {
  const f32 accel = fpu_mul(mem_loadf(rec + BR_PARAMS), dt);
  md_move(c, e, dt, MOVE_ACCEL_Z, [&](f32 vel[3]) { vel[2] = fpu_add(vel[2], accel); });
  return 1;
}
GUEST_FUNCTION(pbhv_move_accel_z, 0x1fa5c0)

u32 pbhv_fade_size(GuestContext& c, u32 e, u32 rec, f32) {
  md_fade(c, e, rec, PT_SIZE, PT_BASE_SIZE, FADE_SIZE);
  return 0;
}
GUEST_FUNCTION(pbhv_fade_size, 0x1fa700)

u32 pbhv_fade_alpha(GuestContext& c, u32 e, u32 rec, f32) {
  md_fade(c, e, rec, PT_ALPHA, PT_SPAWN_ALPHA, FADE_ALPHA);
  return 0;
}
GUEST_FUNCTION(pbhv_fade_alpha, 0x1fa810)

// Reports its own entry address, whose low byte is not zero: no default modifier this frame.
u32 pbhv_spin_angle(GuestContext& c, u32 e, u32 rec, f32 dt) {
  const f32 step = fpu_mul(dt, mem_loadf(rec + BR_PARAMS));
  pbhv::each_particle(c, e, SPIN_ANGLE, [&](u32 p) {
    mem_storef(p + PT_ROTATION, fpu_add(mem_loadf(p + PT_ROTATION), step));
  });
  return SPIN_ANGLE;
}
GUEST_FUNCTION(pbhv_spin_angle, 0x1fa7d0)

}  // namespace guest
