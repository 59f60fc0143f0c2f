// The precipitation effect's state: its per-world set-up, setters and per-frame update. Drops
// fall from just above the camera's view towards the ground; in mode 0 ground hits appear in
// front of the camera and fade within half a time unit; in mode 1 a third pool of slower drops
// fills beside the falling ones (nothing draws it). The pools stay packed from their base.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/system/system.h"
#include "guest/world/world.h"

namespace guest {
namespace precipitation_detail {

constexpr f32 PRECIP_FALL_INTERVAL = 0.0006f, PRECIP_HIT_INTERVAL = 0.0005f;
constexpr f32 PRECIP_SLOW_INTERVAL = 0.01f, PRECIP_SLOW_SPEED = 10.0f;
constexpr f32 PRECIP_HIT_LIFE = 0.5f;
// 0x3d888889: a frame spawns at most 111 falling drops (and 6 slow ones).
constexpr f32 PRECIP_ACC_CAP = 0.0666667f;
// Spawn attempts one update makes at most, whatever the step: the pools are far smaller.
constexpr u32 PRECIP_SPAWN_LIMIT = 4096;

f32 unit_clamp(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A pool's buffer: base = end = the block; a pool without a block stays empty (no free slot).
void pool_setup(const PrecipPool& pool, u32 buffer, s32 capacity, f32 interval) {
  mem_store32(pool.header + pool.base, buffer);
  mem_store32(pool.header + pool.end, buffer);
  mem_store32(pool.header + PPOOL_FREE, u32(buffer != 0 ? capacity : 0));
  mem_store32(pool.header + PPOOL_LIVE, 0);
  mem_storef(pool.header + PPOOL_INTERVAL, interval);
}

void pool_clear(const PrecipPool& pool) {
  for (u32 f : {pool.base, pool.end, PPOOL_FREE, PPOOL_LIVE}) mem_store32(pool.header + f, 0);
}

void slow_pool_clear() {
  for (u32 i = 0; i < PSLOW_BYTES; i += 4) mem_store32(PRECIP_SLOW_POOL + i, 0);
}

// Removal of a packed element: the last one moves into its slot.
void pool_remove(const PrecipPool& pool, u32 element, u32 bytes) {
  const u32 last = mem_load32(pool.header + pool.end) - bytes;
  mem_store32(pool.header + pool.end, last);
  if (last != element)
    for (u32 i = 0; i < bytes; i += 4) mem_store32(element + i, mem_load32(last + i));
  mem_store32(pool.header + PPOOL_FREE, mem_load32(pool.header + PPOOL_FREE) + 1);
  mem_store32(pool.header + PPOOL_LIVE, mem_load32(pool.header + PPOOL_LIVE) - 1);
}

// Ages a drop pool's drops by dt, removing those past their lifetime; `shift` (or null) moves
// the survivors. The walk stays below the end, re-read after every step: a removal moves the
// last drop into the current slot, which is examined next.
void age_drops(GuestContext& c, const PrecipPool& pool, void (*remove)(GuestContext&, u32), f32 dt,
               const f32* shift) {
  for (u32 d = mem_load32(pool.header + pool.base); d < mem_load32(pool.header + pool.end);) {
    const f32 age = fpu_add(mem_loadf(d + PDROP_AGE), dt);
    mem_storef(d + PDROP_AGE, age);
    if (age <= mem_loadf(d + PDROP_LIFE)) {
      if (shift != nullptr)
        for (u32 i = 0; i < 3; ++i) mem_storef(d + 4 * i, fpu_add(mem_loadf(d + 4 * i), shift[i]));
      d += PDROP_BYTES;
    } else {
      remove(c, d);
    }
  }
}

// Spawns through `spawn` once per elapsed interval of the pool; a capped accumulator `acc` is
// held to PRECIP_ACC_CAP.
template <class Spawn>
void spawn_due(u32 pool, u32 acc, f32 dt, bool capped, Spawn spawn) {
  f32 owed = fpu_add(mem_loadf(acc), dt);
  if (capped && owed > PRECIP_ACC_CAP) owed = PRECIP_ACC_CAP;
  mem_storef(acc, owed);
  const f32 interval = mem_loadf(pool + PPOOL_INTERVAL);
  for (u32 n = 0; interval > 0.0f && n < PRECIP_SPAWN_LIMIT && mem_loadf(acc) > interval; ++n) {
    spawn();
    mem_storef(acc, fpu_sub(mem_loadf(acc), interval));
  }
}

// v.xyz = normalise(v.xyz) on VU0, w as given.
void normalize_into(GuestContext& c, u32 at, f32 x, f32 y, f32 z, f32 w) {
  fxr_floats4(at, x, y, z, w);
  vu0::lqc2(c, 3, at);
  vu0::normalize_xyz(c, 3, 4);
  vu0::sqc2(c, 3, at);
}

}  // namespace precipitation_detail

f32 precip_cubic_node_product(GuestContext&, f32 a, f32 b, f32 cc, f32 t) {
  const f32 t2 = fpu_mul(t, t), t3 = fpu_mul(t2, t);
  const f32 sum = fpu_add(fpu_add(a, b), cc);
  const f32 pairs = fpu_add(fpu_add(fpu_mul(a, b), fpu_mul(a, cc)), fpu_mul(b, cc));
  const f32 product = fpu_mul(fpu_mul(a, b), cc);
  return fpu_sub(fpu_add(fpu_sub(t3, fpu_mul(sum, t2)), fpu_mul(pairs, t)), product);
}
GUEST_FUNCTION(precip_cubic_node_product, 0x26de40)

void precip_build_interp_tables(GuestContext& c) {
  f32 x[4];
  for (u32 k = 0; k < 4; ++k) x[k] = mem_loadf(PRECIP_INTERP_NODES + 4 * k);
  for (s32 n = 1; n <= 8; ++n) {
    const u32 table = PRECIP_INTERP_TABLES + 400 * u32(n - 1);
    for (s32 i = 0; i <= 3 * n; ++i) {
      const f32 t = fpu_div(fpu_cvt_s(i), fpu_cvt_s(3 * n));
      for (u32 k = 0; k < 4; ++k) {
        f32 others[3];
        for (u32 j = 0, m = 0; j < 4; ++j)
          if (j != k) others[m++] = x[j];
        const f32 l = fpu_mul(precip_cubic_node_product(c, others[0], others[1], others[2], t),
                              mem_loadf(PRECIP_INTERP_NORM + 4 * k));
        mem_storef(table + 16 * u32(i) + 4 * k, l);
      }
    }
  }
}
GUEST_FUNCTION(precip_build_interp_tables, 0x26de80)

void precip_init_random_table(GuestContext& c) {
  for (u32 i = 0; i < 32; ++i) mem_storef(PRECIP_RANDOM_TABLE + 4 * i, math_random_float(c));
  for (u32 i = 0; i < 32 * 16; i += 4) mem_store32(PRECIP_RANDOM_VECS + i, 0);
}
GUEST_FUNCTION(precip_init_random_table, 0x26dfe0)

void precip_module_init(GuestContext& c) {
  precip_init_random_table(c);
  precip_build_interp_tables(c);
}
GUEST_FUNCTION(precip_module_init, 0x26e070)

void precip_world_setup(GuestContext& c) {
  using namespace precipitation_detail;
  const bool mode0 = world_sub_state_is0(c) != 0;
  if (!mode0 && world_sub_state_is1(c) == 0) return;
  mem_store32(PRECIP_MODE, mode0 ? 0 : 1);
  slow_pool_clear();  // mode 0 keeps no slow pool
  if (!mode0) {
    mem_store32(PRECIP_TEXTURE, world_grid_dtype_word_a(c));
    pool_setup(PRECIP_FALL,
               heap_alloc(c, u32(PDROP_BYTES * PRECIP_FALL_CAPACITY_1)), PRECIP_FALL_CAPACITY_1,
               PRECIP_FALL_INTERVAL);
    mem_storef(PRECIP_FALL_POOL + PFALL_SPEED, 20.0f);
    precip_set_fall_alphas(c, 0.15f, 0.275f);
    pool_clear(PRECIP_HIT);
    mem_storef(PRECIP_SPREAD, 45.0f);
    pool_setup(PRECIP_SLOW, heap_alloc(c, u32(PDROP_BYTES * PRECIP_SLOW_CAPACITY)),
               PRECIP_SLOW_CAPACITY, PRECIP_SLOW_INTERVAL);
    mem_storef(PRECIP_SLOW_POOL + PSLOW_SPEED, PRECIP_SLOW_SPEED);
  } else {
    mem_store32(PRECIP_TEXTURE, 0);
    pool_setup(PRECIP_FALL,
               heap_alloc(c, u32(PDROP_BYTES * PRECIP_FALL_CAPACITY_0)), PRECIP_FALL_CAPACITY_0,
               PRECIP_FALL_INTERVAL);
    mem_storef(PRECIP_FALL_POOL + PFALL_SPEED, 30.0f);
    pool_setup(PRECIP_HIT, heap_alloc(c, u32(PHIT_BYTES * PRECIP_HIT_CAPACITY)),
               PRECIP_HIT_CAPACITY, PRECIP_HIT_INTERVAL);
    precip_set_fall_alphas(c, 0.15f, 0.275f);
    precip_set_hit_alphas(c, 0.375f, 0.0f);
    world_grid_down_vector(c, PRECIP_FALL_DIR);
    fxr_copy_qwords(PRECIP_ALT_DIR, PRECIP_ALT_OFFSET, 1);
    mem_storef(PRECIP_SPREAD, 60.0f);
  }
  precip_set_color(c, 0.8f, 0.8f, 0.8f);
  mem_storef(PRECIP_FALL_ACC, 0.0f);
  mem_storef(PRECIP_SLOW_ACC, 0.0f);
  mem_store8(PRECIP_ENABLED, 0);
  fxr_floats4(PRECIP_PREV_EYE, 0.0f, 0.0f, 0.0f, 0.0f);
}
GUEST_FUNCTION(precip_world_setup, 0x26e0a0)

void precip_forget_level(GuestContext&) {
  using namespace precipitation_detail;
  mem_store8(PRECIP_ENABLED, 0);
  pool_clear(PRECIP_FALL);
  pool_clear(PRECIP_HIT);
  slow_pool_clear();
  mem_store32(PRECIP_TEXTURE, 0);
  for (u32 word : {PRECIP_FALL_ACC, PRECIP_SLOW_ACC, PRECIP_HIT_ACC, PRECIP_FALL_COUNTER,
                   PRECIP_SLOW_COUNTER})
    mem_store32(word, 0);
}

void precip_set_enabled(GuestContext&, u32 on) { mem_store8(PRECIP_ENABLED, u8(on)); }
GUEST_FUNCTION(precip_set_enabled, 0x26e3e0)

void precip_set_fall_alphas(GuestContext&, f32 first, f32 second) {
  using namespace precipitation_detail;
  mem_storef(PRECIP_FALL_POOL + PFALL_ALPHA1, fpu_mul(unit_clamp(first), 128.0f));
  mem_storef(PRECIP_FALL_POOL + PFALL_ALPHA2, fpu_mul(unit_clamp(second), 128.0f));
}
GUEST_FUNCTION(precip_set_fall_alphas, 0x26e3f0)

void precip_set_hit_alphas(GuestContext&, f32 first, f32 second) {
  using namespace precipitation_detail;
  mem_storef(PRECIP_HIT_POOL + PHIT_ALPHA1, fpu_mul(unit_clamp(first), 128.0f));
  mem_storef(PRECIP_HIT_POOL + PHIT_ALPHA2, fpu_mul(unit_clamp(second), 128.0f));
  mem_storef(PRECIP_HIT_POOL + PHIT_SLOPE,
             fpu_div(fpu_sub(mem_loadf(PRECIP_HIT_POOL + PHIT_ALPHA2),
                             mem_loadf(PRECIP_HIT_POOL + PHIT_ALPHA1)),
                     PRECIP_HIT_LIFE));
}
GUEST_FUNCTION(precip_set_hit_alphas, 0x26e4a0)

void precip_set_color(GuestContext&, f32 r, f32 g, f32 b) {
  using namespace precipitation_detail;
  mem_storef(PRECIP_COLOR, fpu_mul(unit_clamp(r), 128.0f));
  mem_storef(PRECIP_COLOR + 4, fpu_mul(unit_clamp(g), 128.0f));
  mem_storef(PRECIP_COLOR + 8, fpu_mul(unit_clamp(b), 128.0f));
}
GUEST_FUNCTION(precip_set_color, 0x26e580)

void precip_remove_fall(GuestContext&, u32 drop) {
  precipitation_detail::pool_remove(PRECIP_FALL, drop, PDROP_BYTES);
}
GUEST_FUNCTION(precip_remove_fall, 0x26ef20)

void precip_remove_slow(GuestContext&, u32 drop) {
  precipitation_detail::pool_remove(PRECIP_SLOW, drop, PDROP_BYTES);
}
GUEST_FUNCTION(precip_remove_slow, 0x26efb0)

void precip_remove_hit(GuestContext&, u32 hit) {
  precipitation_detail::pool_remove(PRECIP_HIT, hit, PHIT_BYTES);
}
GUEST_FUNCTION(precip_remove_hit, 0x26f040)

void precip_update(GuestContext& c, u32 camera, f32 dt) {
  using namespace precipitation_detail;
  if (mem_load8(PRECIP_ENABLED) == 0) return;
  if (mem_load8(PRECIP_UP_SET) == 0) {
    fxr_floats4(PRECIP_UP, 0.0f, 0.0f, 1.0f, 0.0f);
    mem_store8(PRECIP_UP_SET, 1);
  }
  GuestFrame frame(c, 48 + PCAM_FRUSTUM_BYTES);
  const u32 eye = reg_u32(c, R_SP), centre = eye + 16, k_word = eye + 32, frustum = eye + 48;
  camera_get_vec(c, eye, camera);
  f32 delta[3];
  for (u32 i = 0; i < 3; ++i) {
    delta[i] = fpu_sub(mem_loadf(eye + 4 * i), mem_loadf(PRECIP_PREV_EYE + 4 * i));
    mem_store32(PRECIP_PREV_EYE + 4 * i, mem_load32(eye + 4 * i));
  }
  mem_store32(PRECIP_PREV_EYE + 12, mem_load32(eye + 12));
  const u32 mode = mem_load32(PRECIP_MODE);

  // Mode-1 drops move with the camera; the slow ones do not.
  age_drops(c, PRECIP_FALL, precip_remove_fall, dt, mode != 0 ? delta : nullptr);
  age_drops(c, PRECIP_SLOW, precip_remove_slow, dt, nullptr);
  for (u32 h = mem_load32(PRECIP_HIT_POOL + PPOOL_BASE);
       h < mem_load32(PRECIP_HIT_POOL + PPOOL_END);) {
    const f32 age = fpu_add(mem_loadf(h + PHIT_AGE), dt);
    mem_storef(h + PHIT_AGE, age);
    if (age <= PRECIP_HIT_LIFE)
      h += PHIT_BYTES;
    else
      precip_remove_hit(c, h);
  }

  const f32 fwd[3] = {mem_loadf(camera + PCAM_FORWARD_X), mem_loadf(camera + PCAM_FORWARD_Y),
                      mem_loadf(camera + PCAM_FORWARD_Z)};
  camera_get_frustum(c, camera, frustum);
  const f32 fov = mem_loadf(frustum + PFRUSTUM_FOV);
  const f32 dist = fpu_sub(80.0f, fpu_mul(80.0f, fov));
  mem_storef(k_word, fpu_add(fwd[2], tanf(c, fpu_mul(fov, 0.5f))));
  f32 offset[3] = {0.0f, 0.0f, 0.0f};
  if (mode == 1) {
    const f32 side[2] = {fwd[1], fpu_neg(fwd[0])};
    offset[0] = fpu_mul(side[0], -20.0f);
    offset[1] = fpu_mul(side[1], -20.0f);
    normalize_into(c, PRECIP_FALL_DIR, side[0], side[1], -0.7f, 0.0f);
    normalize_into(c, PRECIP_ALT_DIR,
                   fpu_add(mem_loadf(PRECIP_FALL_DIR), mem_loadf(PRECIP_ALT_OFFSET)),
                   fpu_add(mem_loadf(PRECIP_FALL_DIR + 4), mem_loadf(PRECIP_ALT_OFFSET + 4)),
                   fpu_add(mem_loadf(PRECIP_FALL_DIR + 8), mem_loadf(PRECIP_ALT_OFFSET + 8)),
                   fpu_add(mem_loadf(PRECIP_FALL_DIR + 12), mem_loadf(PRECIP_ALT_OFFSET + 12)));
  }
  // ahead = eye + fwd * dist; the drops' square is centred on it plus the side offset.
  f32 ahead[3];
  for (u32 i = 0; i < 3; ++i) ahead[i] = fpu_add(mem_loadf(eye + 4 * i), fpu_mul(fwd[i], dist));
  fxr_floats4(centre, fpu_add(ahead[0], offset[0]), fpu_add(ahead[1], offset[1]),
            fpu_add(ahead[2], offset[2]), mem_loadf(eye + 12));

  spawn_due(PRECIP_FALL_POOL, PRECIP_FALL_ACC, dt, true,
            [&] { precip_spawn_fall(c, eye, centre, 0, k_word); });
  // The slow drops and the hits are placed around the point ahead, without the side offset.
  fxr_floats4(centre, ahead[0], ahead[1], ahead[2], mem_loadf(eye + 12));
  if (mode != 0) {
    spawn_due(PRECIP_SLOW_POOL, PRECIP_SLOW_ACC, dt, true,
              [&] { precip_spawn_slow(c, eye, centre, 0, k_word); });
    return;
  }
  // Hits have no cap on what is owed.
  spawn_due(PRECIP_HIT_POOL, PRECIP_HIT_ACC, dt, false,
            [&] { precip_spawn_hit(c, centre, eye); });
}
GUEST_FUNCTION(precip_update, 0x26f0c0)

}  // namespace guest
