// The life-curve behaviours: every particle's colour, alpha and size follow its normalised age
// (age / lifetime) from its spawn values; the movers among them also advance the particles
// (by velocity, with drag, turbulence and wind, or under a z acceleration) and grow the
// emitter's bounds, and the spinner turns the roll angle by a rate that changes over the life.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/particles/behaviours.h"

namespace guest {
namespace behaviours_life_detail {

constexpr u32 LIFE_CURVES = 0x1fa8e0, DRIFT_LIFE = 0x1fbd90, WIND_LIFE = 0x1fb850,
              SPIN_LIFE = 0x1fab20, GRAVITY_LIFE = 0x1fc110;
constexpr f32 INV_255 = 0.003921569f;
constexpr f32 WIND_GAIN = 20.0f;
constexpr f32 EASE_QUARTER = 1.57079f;  // not quite pi / 2

// Alpha or size: ramps in from the birth value before the fade-in ends, out to the death value
// after the fade-out starts (the fade-in wins where they overlap), else the spawn value.
f32 lc_envelope(u32 env, f32 t, f32 base) {
  const f32 first = mem_loadf(env + ENV_BIRTH), ta = mem_loadf(env + ENV_IN_END),
            tb = mem_loadf(env + ENV_OUT_START), last = mem_loadf(env + ENV_DEATH);
  if (t < ta && ta != 0.0f) return fpu_add(first, fpu_mul(fpu_sub(base, first), fpu_div(t, ta)));
  if (t > tb && tb != 1.0f)
    return fpu_add(base, fpu_mul(fpu_sub(last, base), fpu_div(fpu_sub(t, tb), fpu_sub(1.0f, tb))));
  return base;
}

// Position += velocity * dt (x, y, z), with the velocity as it is now.
void lc_advance(u32 p, f32 dt) {
  for (u32 k = 0; k < 3; ++k) {
    const u32 a = p + PT_POSITION + 4 * k;
    mem_storef(a, fpu_add(mem_loadf(a), fpu_mul(mem_loadf(p + PT_VELOCITY + 4 * k), dt)));
  }
}

// The movers' common tail: life curves, then the bounds around the new position.
void lc_finish(u32 e, const pbhv::EmitterFrame& f, u32 rec, u32 p) {
  pbhv::life_curve_step(rec, p);
  pbhv::bounds_point(e, f, p + PT_POSITION, mem_loadf(p + PT_SIZE));
}

// The spin rate at normalised age t: r0, then eased towards r1, then decaying.
f32 lc_spin_rate(u32 rec, u32 p, f32 t) {
  const f32 t1 = mem_loadf(rec + LCS_T1), t2 = mem_loadf(rec + LCS_T2);
  const f32 r0 = mem_loadf(p + PT_SPIN_RATE1), r1 = mem_loadf(p + PT_SPIN_RATE2);
  if (t <= t1) return r0;
  const f32 age = mem_loadf(p + PT_AGE), life = mem_loadf(p + PT_LIFETIME);
  const f32 end = fpu_mul(t2, life);
  if (t <= t2) {
    const f32 start = fpu_mul(t1, life);
    const f32 u = fpu_div(fpu_sub(age, start), fpu_sub(end, start));
    const f32 span = fpu_sub(r1, r0);
    const f32 straight = fpu_add(r0, fpu_mul(span, u));
    const f32 eased = fpu_add(r0, fpu_mul(span, math_sin_approx(fpu_mul(EASE_QUARTER, u))));
    const f32 w = mem_loadf(rec + LCS_EASE);
    return fpu_add(fpu_mul(w, eased), fpu_mul(fpu_sub(1.0f, w), straight));
  }
  const f32 v = life == end ? 1.0f : fpu_div(fpu_sub(age, end), fpu_sub(life, end));
  return fpu_mul(fpu_sub(1.0f, fpu_mul(v, mem_loadf(rec + LCS_DECAY))), r1);
}

}  // namespace behaviours_life_detail

using namespace behaviours_life_detail;

namespace pbhv {

EmitterFrame emitter_frame(u32 e) {
  EmitterFrame f;
  f.on = mem_load8(mem_load32(e + EM_PARAMS) + EP_FLAGS) & EPF_LOCAL;
  if (!f.on) return f;
  for (u32 r = 0; r < 3; ++r)
    for (u32 k = 0; k < 4; ++k) f.m[r][k] = mem_loadf(e + EM_MATRIX + 16 * r + 4 * k);
  for (u32 k = 0; k < 4; ++k) f.m[3][k] = mem_loadf(e + EM_POSITION + 4 * k);
  return f;
}

void frame_map(const EmitterFrame& f, const f32 p[3], f32 out[3]) {
  if (!f.on) {
    for (int k = 0; k < 3; ++k) out[k] = p[k];
    return;
  }
  for (int k = 0; k < 3; ++k) {
    f32 s = fpu_mul(p[0], f.m[0][k]);
    s = fpu_add(s, fpu_mul(p[1], f.m[1][k]));
    s = fpu_add(s, fpu_mul(p[2], f.m[2][k]));
    out[k] = fpu_add(s, f.m[3][k]);
  }
}

void bounds_grow(u32 e, const f32 lo[3], const f32 hi[3]) {
  for (u32 k = 0; k < 3; ++k) {
    const u32 mn = e + EM_BOX_MIN + 4 * k, mx = e + EM_BOX_MAX + 4 * k;
    mem_storef(mn, fpu_min(mem_loadf(mn), lo[k]));
    mem_storef(mx, fpu_max(mem_loadf(mx), hi[k]));
  }
}

void bounds_point(u32 e, const EmitterFrame& f, u32 at, f32 r) {
  f32 p[3], q[3];
  for (u32 k = 0; k < 3; ++k) p[k] = mem_loadf(at + 4 * k);
  frame_map(f, p, q);
  f32 lo[3], hi[3];
  for (u32 k = 0; k < 3; ++k) lo[k] = fpu_sub(q[k], r), hi[k] = fpu_add(q[k], r);
  bounds_grow(e, lo, hi);
}

f32 life_curve_step(u32 rec, u32 p) {
  const f32 t = fpu_div(mem_loadf(p + PT_AGE), mem_loadf(p + PT_LIFETIME));
  const f32 s = mem_loadf(rec + LC_RAMP_START);
  if (!(s > t)) {
    const f32 u = s < 1.0f ? fpu_div(fpu_sub(t, s), fpu_sub(1.0f, s)) : 1.0f;
    const f32 keep = fpu_sub(1.0f, u);
    for (u32 k = 0; k < 3; ++k) {
      const f32 a = fpu_mul(fpu_mul(mem_loadf(rec + LC_COLOUR_A + 4 * k), keep), INV_255);
      const f32 b = fpu_mul(fpu_mul(mem_loadf(rec + LC_COLOUR_B + 4 * k), u), INV_255);
      mem_storef(p + PT_COLOUR + 4 * k, fpu_add(a, b));
    }
    mem_storef(p + PT_ALPHA, 1.0f);
  }
  mem_storef(p + PT_ALPHA, lc_envelope(rec + LC_ALPHA, t, mem_loadf(p + PT_SPAWN_ALPHA)));
  mem_storef(p + PT_SIZE, lc_envelope(rec + LC_SIZE, t, mem_loadf(p + PT_BASE_SIZE)));
  return t;
}

}  // namespace pbhv

u32 particle_life_curves(GuestContext& c, u32 e, u32 rec, f32) {
  pbhv::each_particle(c, e, LIFE_CURVES, [&](u32 p) { pbhv::life_curve_step(rec, p); });
  return 0;
}
GUEST_FUNCTION(particle_life_curves, 0x1fa8e0)

u32 particle_drift_life_curves(GuestContext& c, u32 e, u32 rec, f32 dt) {
  const pbhv::EmitterFrame f = pbhv::emitter_frame(e);
  pbhv::each_particle(c, e, DRIFT_LIFE, [&](u32 p) {
    lc_advance(p, dt);
    lc_finish(e, f, rec, p);
  });
  return 1;
}
GUEST_FUNCTION(particle_drift_life_curves, 0x1fbd90)

u32 particle_wind_life_curves(GuestContext& c, u32 e, u32 rec, f32 dt) {
  const pbhv::EmitterFrame f = pbhv::emitter_frame(e);
  f32 lo[3], spread[3], wind[3];
  const f32 strength = mem_loadf(rec + LCW_WIND);
  for (u32 k = 0; k < 3; ++k) {
    lo[k] = mem_loadf(rec + LCW_TURB_MIN + 4 * k);
    spread[k] = fpu_sub(mem_loadf(rec + LCW_TURB_MAX + 4 * k), lo[k]);
    wind[k] = fpu_mul(fpu_mul(fpu_mul(mem_loadf(PARTICLE_FORCE_VEC + 4 * k), strength), WIND_GAIN),
                      dt);
  }
  const f32 drag = fpu_mul(dt, mem_loadf(rec + LCW_VELOCITY_FACTOR));
  pbhv::each_particle(c, e, WIND_LIFE, [&](u32 p) {
    lc_advance(p, dt);
    f32 vel[3], r[3];
    for (u32 k = 0; k < 3; ++k) {
      vel[k] = mem_loadf(p + PT_VELOCITY + 4 * k);
      vel[k] = fpu_add(vel[k], fpu_mul(vel[k], drag));
    }
    for (int k = 2; k >= 0; --k) r[k] = math_random_float(c);  // drawn for z, y, x
    for (u32 k = 0; k < 3; ++k) {
      const f32 turb = fpu_add(lo[k], fpu_mul(spread[k], r[k]));
      vel[k] = fpu_add(fpu_add(vel[k], fpu_mul(turb, dt)), wind[k]);
      mem_storef(p + PT_VELOCITY + 4 * k, vel[k]);
    }
    lc_finish(e, f, rec, p);
  });
  return 1;
}
GUEST_FUNCTION(particle_wind_life_curves, 0x1fb850)

// Reports its own entry address: the low byte is not zero, so it counts as having moved them.
u32 particle_spin_life_curves(GuestContext& c, u32 e, u32 rec, f32 dt) {
  pbhv::each_particle(c, e, SPIN_LIFE, [&](u32 p) {
    const f32 t = pbhv::life_curve_step(rec, p);
    const f32 r = lc_spin_rate(rec, p, t);
    mem_storef(p + PT_ROTATION, fpu_add(mem_loadf(p + PT_ROTATION), fpu_mul(dt, r)));
  });
  return SPIN_LIFE;
}
GUEST_FUNCTION(particle_spin_life_curves, 0x1fab20)

u32 particle_gravity_life_curves(GuestContext& c, u32 e, u32 rec, f32 dt) {
  const pbhv::EmitterFrame f = pbhv::emitter_frame(e);
  const f32 g[3] = {0.0f, 0.0f, mem_loadf(rec + LCG_ACCEL_Z)};
  pbhv::each_particle(c, e, GRAVITY_LIFE, [&](u32 p) {
    lc_advance(p, dt);
    for (u32 k = 0; k < 3; ++k) {
      const u32 a = p + PT_VELOCITY + 4 * k;
      mem_storef(a, fpu_add(mem_loadf(a), fpu_mul(g[k], dt)));
    }
    lc_finish(e, f, rec, p);
  });
  return 1;
}
GUEST_FUNCTION(particle_gravity_life_curves, 0x1fc110)

}  // namespace guest
