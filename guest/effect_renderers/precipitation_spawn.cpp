// Precipitation spawning: a drop at a random point of a square ahead of the camera, lifted above
// the view's upper edge, falling until the ground the height grid gives (the falling and the slow
// drops alike); a ground hit at a random point of the same kind of square, its detail by
// distance.
#include <cmath>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/particles/particles.h"
#include "guest/world/world.h"

namespace guest {
namespace precipitation_spawn_detail {

constexpr f32 PRECIP_MODE1_LIFE_CAP = 3.1415927f;  // 0x40490fdb
constexpr f32 PRECIP_LIFT = 2.0f;
constexpr f32 PRECIP_NEAR = 200.0f, PRECIP_MIDDLE = 900.0f;

// A pool with room: its live count below the capacity and a buffer with a free slot.
bool has_room(const PrecipPool& pool, s32 capacity) {
  return s32(mem_load32(pool.header + PPOOL_LIVE)) != capacity &&
         s32(mem_load32(pool.header + PPOOL_FREE)) > 0 && mem_load32(pool.header + pool.base) != 0;
}

// p = a random point of the square of side S around the centre (r1 drawn first, for y).
void random_point(GuestContext& c, u32 centre, u32 p, u32 scratch) {
  const f32 r1 = math_random_float(c), r2 = math_random_float(c);
  const f32 s = mem_loadf(PRECIP_SPREAD);
  fxr_floats4(scratch, s, s, 0.5f, 0.0f);
  fxr_floats4(scratch + 16, r2, r1, 0.0f, 0.0f);
  precip_offset_in_square(c, centre, p, scratch, scratch + 16);
}

void grow(const PrecipPool& pool, u32 bytes) {
  mem_store32(pool.header + pool.end, mem_load32(pool.header + pool.end) + bytes);
  mem_store32(pool.header + PPOOL_LIVE, mem_load32(pool.header + PPOOL_LIVE) + 1);
  mem_store32(pool.header + PPOOL_FREE, mem_load32(pool.header + PPOOL_FREE) - 1);
}

// What sets a drop pool's spawning apart: the pool, its capacity and speed word, whether the
// particle wind bends the fall, its fourth-drop counter and the longest lifetime (0: none).
struct DropSpawn {
  PrecipPool pool;
  s32 capacity;
  u32 speed;
  bool wind;
  u32 counter;
  f32 life_cap;
};

void spawn_drop(GuestContext& c, const DropSpawn& s, u32 eye, u32 centre, u32 k) {
  using namespace vu0;
  GuestFrame frame(c, 96);
  const u32 p = reg_u32(c, R_SP), wind = p + 16, velocity = p + 32, scratch = p + 48;
  if (s.wind)
    particle_get_vec(c, wind);
  else
    fxr_floats4(wind, 0.0f, 0.0f, 0.0f, 0.0f);
  if (!has_room(s.pool, s.capacity)) return;
  random_point(c, centre, p, scratch);
  math_random_float(c);  // drawn and not used
  const f32 g = particle_get_vec_z_factor(c);

  lqc2(c, 1, p);
  lqc2(c, 5, eye);
  vsub(c, XYZ, 6, 1, 5);
  const f32 d = length(c, 7, 6);
  const f32 ez = mem_loadf(eye + 8);
  mem_storef(p + 8, fpu_add(fpu_add(ez, PRECIP_LIFT), fpu_mul(d, mem_loadf(k))));

  const u32 counter = mem_load32(s.counter);
  const u32 base = counter == 3 ? PRECIP_ALT_DIR : PRECIP_FALL_DIR;
  mem_store32(s.counter, counter == 3 ? 0 : counter + 1);
  // dir = (base + wind * g) / |xyz|, w scaled along.
  lqc2(c, 1, base);
  lqc2(c, 3, wind);
  set_x(c, 4, g);
  vmulbc(c, XYZW, 3, 3, 4, BX);
  vadd(c, XYZW, 1, 1, 3);
  vmul(c, XYZ, 3, 1, 1);
  sum_xyz(c, 3, 3);
  vrsqrt(c, 0, BW, 3, BX);
  vwaitq(c);
  vmulq(c, XYZW, 1, 1);
  const u32 dir = scratch;
  sqc2(c, 1, dir);
  const f32 speed = mem_loadf(s.speed);
  set_x(c, 4, speed);
  vmulbc(c, XYZW, 3, 1, 4, BX);
  sqc2(c, 3, velocity);
  const f32 ground = world_grid_ray_height(c, p, velocity);
  const f32 pz = mem_loadf(p + 8);
  if (pz <= ground) return;

  const u32 drop = mem_load32(s.pool.header + s.pool.end);
  fxr_copy_qwords(drop + PDROP_POS, p, 1);
  fxr_copy_qwords(drop + PDROP_DIR, dir, 1);
  mem_storef(drop + PDROP_SPEED, speed);
  mem_storef(drop + PDROP_AGE, 0.0f);
  f32 life = fpu_div(fpu_sub(pz, ground), std::fabs(fpu_mul(mem_loadf(dir + 8), speed)));
  if (s.life_cap > 0.0f && life > s.life_cap) life = s.life_cap;
  mem_storef(drop + PDROP_LIFE, life);
  grow(s.pool, PDROP_BYTES);
}

}  // namespace precipitation_spawn_detail

void precip_offset_in_square(GuestContext&, u32 centre, u32 out, u32 h, u32 r) {
  const f32 hz = mem_loadf(h + 8);
  const f32 x = fpu_add(mem_loadf(centre), fpu_mul(fpu_sub(mem_loadf(r), hz), mem_loadf(h)));
  const f32 y =
      fpu_add(mem_loadf(centre + 4), fpu_mul(fpu_sub(mem_loadf(r + 4), hz), mem_loadf(h + 4)));
  const u32 z = mem_load32(centre + 8), w = mem_load32(centre + 12);
  mem_storef(out, x);
  mem_storef(out + 4, y);
  mem_store32(out + 8, z);
  mem_store32(out + 12, w);
}
GUEST_FUNCTION(precip_offset_in_square, 0x270c70)

void precip_spawn_fall(GuestContext& c, u32 eye, u32 centre, u32, u32 k) {
  using namespace precipitation_spawn_detail;
  const bool mode0 = mem_load32(PRECIP_MODE) == 0;
  const DropSpawn fall{PRECIP_FALL,
                       mode0 ? PRECIP_FALL_CAPACITY_0 : PRECIP_FALL_CAPACITY_1,
                       PRECIP_FALL_POOL + PFALL_SPEED,
                       mode0,
                       PRECIP_FALL_COUNTER,
                       mode0 ? 0.0f : PRECIP_MODE1_LIFE_CAP};
  spawn_drop(c, fall, eye, centre, k);
}
GUEST_FUNCTION(precip_spawn_fall, 0x26e650)

// The slow drops: the wind bends them, they have their own counter and no lifetime cap, and they
// live until they reach the ground at their own speed.
void precip_spawn_slow(GuestContext& c, u32 eye, u32 centre, u32, u32 k) {
  using namespace precipitation_spawn_detail;
  constexpr DropSpawn slow{PRECIP_SLOW, PRECIP_SLOW_CAPACITY, PRECIP_SLOW_POOL + PSLOW_SPEED,
                           true, PRECIP_SLOW_COUNTER, 0.0f};
  spawn_drop(c, slow, eye, centre, k);
}
GUEST_FUNCTION(precip_spawn_slow, 0x26ebe0)

void precip_spawn_hit(GuestContext& c, u32 centre, u32 eye) {
  using namespace precipitation_spawn_detail;
  if (!has_room(PRECIP_HIT, PRECIP_HIT_CAPACITY)) return;
  GuestFrame frame(c, 48);
  const u32 p = reg_u32(c, R_SP), scratch = p + 16;
  random_point(c, centre, p, scratch);
  mem_storef(p + 8, world_grid_height_at(c, mem_loadf(p), mem_loadf(p + 4)));
  const u32 hit = mem_load32(PRECIP_HIT_POOL + PPOOL_END);
  mem_storef(hit + PHIT_PHASE, fpu_mul(0.5f, math_random_float(c)));
  mem_storef(hit + PHIT_AGE, 0.0f);
  fxr_copy_qwords(hit + PHIT_POS, p, 1);
  f32 q = 0.0f;
  for (u32 i = 0; i < 3; ++i) {
    const f32 e = fpu_sub(mem_loadf(p + 4 * i), mem_loadf(eye + 4 * i));
    q = fpu_add(q, fpu_mul(e, e));
  }
  mem_store32(hit + PHIT_DETAIL, q < PRECIP_NEAR ? 8 : (q < PRECIP_MIDDLE ? 4 : 1));
  grow(PRECIP_HIT, PHIT_BYTES);
}
GUEST_FUNCTION(precip_spawn_hit, 0x26ea10)

}  // namespace guest
