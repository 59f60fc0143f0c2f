// The precipitation effect: per-world set-up, setters, the per-frame update (ageing, packed
// removal, spawning within the accumulator's cap) and the spawners, the slow pool of mode 1
// among them, on a planted height grid and the real random generator.
#include <cmath>

#include "guest/particles/particles.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"
#include "tests/guest/effect_renderers/effect_fixture.h"

namespace effect_test {
namespace precipitation_test {

constexpr u32 INIT = 0x26e070, SETUP = 0x26e0a0, ENABLE = 0x26e3e0, FALL_ALPHAS = 0x26e3f0;
constexpr u32 HIT_ALPHAS = 0x26e4a0, COLOR = 0x26e580, UPDATE = 0x26f0c0;
constexpr u32 REMOVE_FALL = 0x26ef20, REMOVE_HIT = 0x26f040, SPAWN_FALL = 0x26e650;
constexpr u32 SPAWN_HIT = 0x26ea10, OFFSET = 0x270c70, CUBIC = 0x26de40, RANDOM = 0x1b7180;
constexpr u32 SPAWN_SLOW = 0x26ebe0, REMOVE_SLOW = 0x26efb0;
constexpr u32 SEED = 0x3991bc, HEAP_BOTTOM = 0x399a60, HEAP_FREE_WORD = 0x399a64;
constexpr u32 WDATA = 0x5e0000, GRID = 0x5e0200, SAMPLES = 0x5e0400;
constexpr u32 EYE = 0x5e1000, CENTRE = 0x5e1010, K = 0x5e1020, SCRATCH = 0x5e1040;
constexpr u32 FALL = guest::PRECIP_FALL_POOL, HIT = guest::PRECIP_HIT_POOL;
constexpr u32 SLOW = guest::PRECIP_SLOW_POOL;

class Precip : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    put_u32(HEAP_BOTTOM, 0x800000);
    put_u32(HEAP_FREE_WORD, 0x100000);
    put_vec4(guest::PRECIP_ALT_OFFSET, {0.1f, 0.1f, f32_from_bits(0xbf7d6a16), 0});
    grid(0);
    // The material index holds the grid's drop material (key 1): its surface is the drop
    // texture of sub-state 1 worlds.
    put_u32(0x5e2000 + guest::MAT_KEY, 1);
    put_u32(0x5e2000 + guest::MAT_SURFACE, 0x5e3000);
    guest::dtype_index_init(ctx, 1, 1, 0, 0x5e2000);
    camera({0, 0, 10, 1}, {0, 1, 0}, 0.5f);
  }
  // A flat grid of 4 x 4 cells of 100 units from (-200, -200), in the given sub-state.
  void grid(u32 mode, s16 sample = 0) {
    put_u32(guest::WORLD_DATA_WORD, WDATA);
    put_u32(WDATA + guest::WD_SUBSTATE, GRID);
    put_words(GRID, {4, 4});
    put_f32(GRID + guest::WG_SCALE, 0.01f);
    put_f32(GRID + guest::WG_ORIGIN_X, -200.0f);
    put_f32(GRID + guest::WG_ORIGIN_Y, -200.0f);
    put_u32(GRID + guest::WG_SAMPLES, SAMPLES);
    put_u32(GRID + guest::WG_MODE, mode);
    put_u32(GRID + guest::WG_DTYPE_A, 1);
    for (u32 i = 0; i < 16; ++i) put_u16(SAMPLES + 2 * i, u16(sample));
  }
  void camera(Vec4 eye, Vec4 forward, f32 fov) {
    put_vec4(CAMERA + 1680, eye);
    put_f32(CAMERA + 1060, forward[0]);
    put_f32(CAMERA + 1076, forward[1]);
    put_f32(CAMERA + 1092, forward[2]);
    put_f32(CAMERA + 32 + 440, fov);
  }
  void setup_enabled() {
    call<void>(SETUP);
    call<void>(ENABLE, 1u);
  }
  void update(f32 dt) {
    ctx.fpr[12].f = dt;
    call<void>(UPDATE, CAMERA);
  }
  u32 live(u32 pool) { return get_u32(pool + guest::PPOOL_LIVE); }
  u32 base(u32 pool) { return get_u32(pool + guest::PPOOL_BASE); }
  // The next two values of the shared generator, the seed left as it was.
  std::pair<f32, f32> next_two() {
    const u32 seed = get_u32(SEED);
    const f32 a = call<f32>(RANDOM), b = call<f32>(RANDOM);
    put_u32(SEED, seed);
    return {a, b};
  }
  // A drop placed by hand: position z, age and lifetime.
  void plant_drop(u32 i, f32 z, f32 age, f32 life) {
    const u32 d = base(FALL) + 48 * i;
    put_vec4(d, {f32(i), 0, z, 0});
    put_f32(d + 40, age);
    put_f32(d + 44, life);
  }
  // A spawn from the eye (0, 0, h) around the centre (0, 20, h) with k 0.5: where its drop must
  // lie, from the generator's next two values and the square's side.
  struct Placed {
    f32 x, y, z;
  };
  Placed spawn_at(u32 spawn, f32 h, f32 spread) {
    put_vec4(EYE, {0, 0, h, 1});
    put_vec4(CENTRE, {0, 20, h, 1});
    put_f32(K, 0.5f);
    const auto [r1, r2] = next_two();
    call<void>(spawn, EYE, CENTRE, 0u, K);
    const f32 x = (r2 - 0.5f) * spread, y = 20.0f + (r1 - 0.5f) * spread;
    return {x, y, h + 2.0f + std::sqrt(x * x + y * y) * 0.5f};
  }
  void expect_placed(u32 d, const Placed& p, f32 z_tolerance) {
    EXPECT_FLOAT_EQ(get_f32(d), p.x);
    EXPECT_FLOAT_EQ(get_f32(d + 4), p.y);
    EXPECT_NEAR(get_f32(d + 8), p.z, z_tolerance);
  }
  u32 slow_base() { return get_u32(SLOW + guest::PSLOW_BASE); }
  // Slow drop i placed by hand: position and lifetime, age 0; n of them live.
  void plant_slow(u32 i, Vec4 p, f32 life) {
    const u32 d = slow_base() + 48 * i;
    put_vec4(d, p);
    put_f32(d + 40, 0.0f);
    put_f32(d + 44, life);
  }
  void slow_drops(u32 n) {
    put_u32(SLOW + guest::PPOOL_LIVE, n);
    put_u32(SLOW + guest::PPOOL_FREE, 128 - n);
    put_u32(SLOW + guest::PSLOW_END, slow_base() + 48 * n);
  }
  void drops(u32 n) {
    put_u32(FALL + guest::PPOOL_LIVE, n);
    put_u32(FALL + guest::PPOOL_FREE, 1536 - n);
    put_u32(FALL + guest::PPOOL_END, base(FALL) + 48 * n);
  }
};

TEST_F(Precip, SetupByWorldSubState) {
  put_u8(guest::PRECIP_ENABLED, 1);
  grid(5);  // no precipitation in this world: nothing touched
  call<void>(SETUP);
  EXPECT_EQ(get_u8(guest::PRECIP_ENABLED), 1);

  grid(0);
  call<void>(SETUP);
  EXPECT_EQ(get_u32(guest::PRECIP_MODE), 0u);
  EXPECT_EQ(get_u8(guest::PRECIP_ENABLED), 0);
  EXPECT_NE(base(FALL), 0u);
  EXPECT_EQ(get_u32(FALL + guest::PPOOL_END), base(FALL));
  EXPECT_EQ(get_u32(FALL + guest::PPOOL_FREE), 1536u);
  EXPECT_EQ(get_f32(FALL + guest::PPOOL_INTERVAL), 0.0006f);
  EXPECT_EQ(get_f32(FALL + guest::PFALL_SPEED), 30.0f);
  EXPECT_EQ(get_f32(FALL + guest::PFALL_ALPHA1), 0.15f * 128.0f);
  EXPECT_EQ(get_f32(FALL + guest::PFALL_ALPHA2), 0.275f * 128.0f);
  EXPECT_EQ(base(HIT), base(FALL) + 73728);
  EXPECT_EQ(get_u32(HIT + guest::PPOOL_FREE), 128u);
  EXPECT_EQ(get_f32(HIT + guest::PHIT_ALPHA1), 48.0f);
  EXPECT_EQ(get_f32(HIT + guest::PHIT_SLOPE), -96.0f);
  EXPECT_EQ(get_vec4(guest::PRECIP_FALL_DIR), (Vec4{0, 0, -1, 0}));
  EXPECT_EQ(get_qword(guest::PRECIP_ALT_DIR), get_qword(guest::PRECIP_ALT_OFFSET));
  EXPECT_EQ(get_f32(guest::PRECIP_SPREAD), 60.0f);
  EXPECT_EQ(get_vec4(guest::PRECIP_COLOR), (Vec4{102.4f, 102.4f, 102.4f, 0}));

  grid(1);
  call<void>(SETUP);
  EXPECT_EQ(get_u32(guest::PRECIP_MODE), 1u);
  EXPECT_EQ(get_u32(guest::PRECIP_TEXTURE), 0x5e3000u);
  EXPECT_EQ(get_u32(FALL + guest::PPOOL_FREE), 128u);
  EXPECT_EQ(get_f32(FALL + guest::PFALL_SPEED), 20.0f);
  EXPECT_EQ(base(HIT), 0u);
  EXPECT_EQ(get_u32(HIT + guest::PPOOL_FREE), 0u);
  EXPECT_EQ(get_f32(guest::PRECIP_SPREAD), 45.0f);

  // the heap cannot give the buffers: the pools stay empty and spawning is refused
  put_u32(HEAP_FREE_WORD, 0);
  grid(0);
  setup_enabled();
  EXPECT_EQ(base(FALL), 0u);
  EXPECT_EQ(get_u32(FALL + guest::PPOOL_FREE), 0u);
  const u32 seed = get_u32(SEED);
  update(0.1f);
  EXPECT_EQ(live(FALL), 0u);
  EXPECT_EQ(live(HIT), 0u);
  EXPECT_EQ(get_u32(SEED), seed);
}

TEST_F(Precip, SettersClampToTheUnitRange) {
  const std::pair<f32, f32> cases[] = {{-0.5f, 0.0f}, {0.5f, 64.0f}, {2.0f, 128.0f}};
  for (auto [v, want] : cases) {
    ctx.fpr[12].f = v;
    ctx.fpr[13].f = 1.0f - v;
    ctx.fpr[14].f = v;
    call<void>(FALL_ALPHAS);
    EXPECT_EQ(get_f32(FALL + guest::PFALL_ALPHA1), want);
    call<void>(HIT_ALPHAS);
    EXPECT_EQ(get_f32(HIT + guest::PHIT_ALPHA1), want);
    EXPECT_EQ(get_f32(HIT + guest::PHIT_SLOPE),
              (get_f32(HIT + guest::PHIT_ALPHA2) - want) / 0.5f);
    call<void>(COLOR);
    EXPECT_EQ(get_f32(guest::PRECIP_COLOR + 8), want);
  }
}

TEST_F(Precip, UpdateAgesAndRemovesPacked) {
  setup_enabled();
  put_f32(guest::PRECIP_SPREAD, 0.0f);
  update(0.0f);  // a zero step: nothing ages, nothing spawns
  EXPECT_EQ(live(FALL), 0u);
  EXPECT_EQ(get_f32(guest::PRECIP_FALL_ACC), 0.0f);
  EXPECT_EQ(get_vec4(guest::PRECIP_UP), (Vec4{0, 0, 1, 0}));

  plant_drop(0, 1, 0.0f, 0.4f);   // dies
  plant_drop(1, 2, 0.0f, 5.0f);   // stays
  plant_drop(2, 3, 0.5f, 1.0f);   // age reaches its lifetime: stays
  plant_drop(3, 4, 0.9f, 1.0f);   // dies; moved into slot 0 first, examined there
  drops(4);
  put_f32(guest::PRECIP_FALL_POOL + 8, 100.0f);  // no spawning in this update
  put_f32(HIT + 8, 100.0f);
  update(0.5f);
  ASSERT_EQ(live(FALL), 2u);
  EXPECT_EQ(get_u32(FALL + guest::PPOOL_FREE), 1534u);
  EXPECT_EQ(get_u32(FALL + guest::PPOOL_END), base(FALL) + 96);
  EXPECT_EQ(get_f32(base(FALL) + 8), 3.0f);   // the third drop moved in, then the second stays
  EXPECT_EQ(get_f32(base(FALL) + 48 + 8), 2.0f);
  EXPECT_EQ(get_f32(base(FALL) + 40), 1.0f);
  EXPECT_EQ(get_vec4(base(FALL)), (Vec4{2, 0, 3, 0}));  // mode 0: drops do not move

  // removing the last element only moves the end back
  call<void>(REMOVE_FALL, base(FALL) + 48);
  EXPECT_EQ(live(FALL), 1u);
  EXPECT_EQ(get_f32(base(FALL) + 8), 3.0f);

  // disabled: frozen
  call<void>(ENABLE, 0u);
  update(10.0f);
  EXPECT_EQ(get_f32(base(FALL) + 40), 1.0f);
}

TEST_F(Precip, HitsLiveHalfATimeUnit) {
  setup_enabled();
  put_f32(HIT + 8, 100.0f);
  put_f32(FALL + 8, 100.0f);
  const f32 ages[] = {0.1f, 0.45f, 0.3f};
  for (u32 i = 0; i < 3; ++i) {
    put_vec4(base(HIT) + 32 * i, {f32(i), 0, 0, 0});
    put_f32(base(HIT) + 32 * i + 16, ages[i]);
  }
  put_u32(HIT + guest::PPOOL_LIVE, 3);
  put_u32(HIT + guest::PPOOL_FREE, 125);
  put_u32(HIT + guest::PPOOL_END, base(HIT) + 96);
  update(0.2f);  // 0.3 stays, 0.65 goes, 0.5 stays
  ASSERT_EQ(live(HIT), 2u);
  EXPECT_EQ(get_f32(base(HIT)), 0.0f);
  EXPECT_EQ(get_f32(base(HIT) + 32), 2.0f);
  EXPECT_EQ(get_f32(base(HIT) + 32 + 16), 0.5f);
  call<void>(REMOVE_HIT, base(HIT));
  EXPECT_EQ(get_f32(base(HIT)), 2.0f);
  EXPECT_EQ(get_u32(HIT + guest::PPOOL_FREE), 127u);
}

TEST_F(Precip, SpawningIsCappedPerFrame) {
  setup_enabled();
  update(1.0f);  // the fall accumulator is held to 1/15: 111 drops
  EXPECT_EQ(live(FALL), 111u);
  EXPECT_EQ(live(HIT), 128u);  // no cap on hits, but the pool holds 128
  EXPECT_LT(get_f32(guest::PRECIP_FALL_ACC), 0.0006f);
  EXPECT_NEAR(get_f32(guest::PRECIP_HIT_ACC), 0.0f, 0.0006f);
  EXPECT_EQ(get_u32(FALL + guest::PPOOL_FREE) + live(FALL), 1536u);
}

TEST_F(Precip, ModeOneDropsFollowTheCamera) {
  grid(1);
  setup_enabled();
  update(0.0f);
  EXPECT_EQ(get_vec4(guest::PRECIP_PREV_EYE), (Vec4{0, 0, 10, 1}));
  // side = fwd x up = (1, 0, 0) for a camera looking along y: fall (1, 0, -0.7) normalised
  const f32 n = 1.0f / std::sqrt(1.49f);
  const Vec4 fall = get_vec4(guest::PRECIP_FALL_DIR);
  EXPECT_NEAR(fall[0], n, 1e-5);
  EXPECT_NEAR(fall[2], -0.7f * n, 1e-5);
  put_vec4(base(FALL), {5, 6, 7, 0});
  put_f32(base(FALL) + 44, 9.0f);
  drops(1);
  put_f32(FALL + 8, 100.0f);
  camera({3, -1, 12, 1}, {0, 1, 0}, 0.5f);
  update(0.25f);
  EXPECT_EQ(get_vec4(base(FALL)), (Vec4{8, 5, 9, 0}));
  EXPECT_EQ(live(HIT), 0u);
}

TEST_F(Precip, FallSpawnPlacesLiftsAndTimesADrop) {
  setup_enabled();
  const Placed p = spawn_at(SPAWN_FALL, 10.0f, 60.0f);
  ASSERT_EQ(live(FALL), 1u);
  const u32 d = base(FALL);
  expect_placed(d, p, 1e-4f);
  EXPECT_EQ(get_vec4(d + 16), (Vec4{0, 0, -1, 0}));
  EXPECT_EQ(get_f32(d + 32), 30.0f);
  EXPECT_EQ(get_f32(d + 40), 0.0f);
  EXPECT_NEAR(get_f32(d + 44), p.z / 30.0f, 1e-5);  // ground 0

  // three drops in four take the main direction
  put_vec4(guest::PRECIP_ALT_DIR, {1.2f, 0, -1.6f, 0});
  for (u32 i = 0; i < 4; ++i) call<void>(SPAWN_FALL, EYE, CENTRE, 0u, K);
  ASSERT_EQ(live(FALL), 5u);
  for (u32 i : {1u, 2u, 4u}) EXPECT_EQ(get_vec4(d + 48 * i + 16), (Vec4{0, 0, -1, 0})) << i;
  const Vec4 alt = get_vec4(d + 48 * 3 + 16);  // the fourth drop: the alternate, normalised
  EXPECT_NEAR(alt[0], 0.6f, 1e-6);
  EXPECT_NEAR(alt[2], -0.8f, 1e-6);
  EXPECT_NEAR(get_f32(d + 48 * 3 + 44), get_f32(d + 48 * 3 + 8) / 24.0f, 1e-5);
  EXPECT_EQ(get_u32(guest::PRECIP_FALL_COUNTER), 1u);

  // below the ground: no drop, but the counter and the generator moved on
  grid(0, 1200);  // ground at 100
  const u32 seed = get_u32(SEED);
  call<void>(SPAWN_FALL, EYE, CENTRE, 0u, K);
  EXPECT_EQ(live(FALL), 5u);
  EXPECT_NE(get_u32(SEED), seed);
  EXPECT_EQ(get_u32(guest::PRECIP_FALL_COUNTER), 2u);

  // a full pool draws nothing from the generator
  put_u32(FALL + guest::PPOOL_LIVE, 1536);
  const u32 seed2 = get_u32(SEED);
  call<void>(SPAWN_FALL, EYE, CENTRE, 0u, K);
  EXPECT_EQ(get_u32(SEED), seed2);
}

TEST_F(Precip, ModeOneLifetimeIsCappedAtPi) {
  grid(1);
  setup_enabled();
  put_vec4(guest::PRECIP_FALL_DIR, {0, 0, -1, 0});
  put_vec4(EYE, {0, 0, 500, 1});
  put_vec4(CENTRE, {0, 0, 500, 1});
  put_f32(K, 0.0f);
  call<void>(SPAWN_FALL, EYE, CENTRE, 0u, K);
  ASSERT_EQ(live(FALL), 1u);
  EXPECT_EQ(get_u32(base(FALL) + 44), 0x40490fdbu);
}

// Mode 1 keeps a third pool, the falling drops' twin: its own buffer, interval 0.01, speed 10.
TEST_F(Precip, ModeOneSetsUpTheSlowPool) {
  put_words(SLOW, {1, 2, 3, 4, 5, 6});
  call<void>(SETUP);  // mode 0: no slow pool
  for (u32 k = 0; k < guest::PSLOW_BYTES; k += 4) EXPECT_EQ(get_u32(SLOW + k), 0u) << k;
  grid(1);
  put_f32(guest::PRECIP_SLOW_ACC, 0.5f);
  call<void>(SETUP);
  EXPECT_NE(slow_base(), 0u);
  EXPECT_GE(slow_base(), base(FALL) + 48 * 128);  // apart from the falling drops' buffer
  EXPECT_EQ(get_u32(SLOW + guest::PSLOW_END), slow_base());
  EXPECT_EQ(get_u32(SLOW + guest::PPOOL_FREE), 128u);
  EXPECT_EQ(live(SLOW), 0u);
  EXPECT_EQ(get_f32(SLOW + guest::PPOOL_INTERVAL), 0.01f);
  EXPECT_EQ(get_f32(SLOW + guest::PSLOW_SPEED), 10.0f);
  EXPECT_EQ(get_f32(guest::PRECIP_SLOW_ACC), 0.0f);
  // without a buffer the pool stays empty
  put_u32(HEAP_FREE_WORD, 48 * 128 + 64);  // room for the falling drops only
  call<void>(SETUP);
  EXPECT_EQ(slow_base(), 0u);
  EXPECT_EQ(get_u32(SLOW + guest::PPOOL_FREE), 0u);
  call<void>(ENABLE, 1u);
  update(0.1f);
  EXPECT_EQ(live(SLOW), 0u);
}

// A long frame fills the slow pool within the same cap on what is owed; its drops age and go
// like the falling ones but stay where they are when the camera moves.
TEST_F(Precip, SlowDropsAreSpawnedCappedAndAgedInPlace) {
  grid(1);
  setup_enabled();
  update(1.0f);
  EXPECT_EQ(live(SLOW), 6u);  // 1/15 of a time unit at 0.01 each
  EXPECT_LT(get_f32(guest::PRECIP_SLOW_ACC), 0.01f);
  EXPECT_EQ(get_u32(SLOW + guest::PPOOL_FREE) + live(SLOW), 128u);
  EXPECT_EQ(get_u32(SLOW + guest::PSLOW_END), slow_base() + 48 * 6);

  put_f32(FALL + 8, 100.0f);  // no more spawning
  put_f32(SLOW + 8, 100.0f);
  plant_slow(0, {1, 1, 1, 0}, 0.1f);  // goes; the last one moves in
  plant_slow(1, {2, 2, 2, 0}, 5.0f);
  plant_slow(2, {3, 3, 3, 0}, 5.0f);
  slow_drops(3);
  camera({3, -1, 12, 1}, {0, 1, 0}, 0.5f);
  update(0.25f);
  ASSERT_EQ(live(SLOW), 2u);
  EXPECT_EQ(get_vec4(slow_base()), (Vec4{3, 3, 3, 0}));
  EXPECT_EQ(get_vec4(slow_base() + 48), (Vec4{2, 2, 2, 0}));
  EXPECT_EQ(get_f32(slow_base() + 40), 0.25f);
  call<void>(REMOVE_SLOW, slow_base());
  EXPECT_EQ(live(SLOW), 1u);
  EXPECT_EQ(get_vec4(slow_base()), (Vec4{2, 2, 2, 0}));
  EXPECT_EQ(get_u32(SLOW + guest::PPOOL_FREE), 127u);
}

// The slow spawner places and lifts a drop as the falling one does; the particle wind bends it,
// it counts its own fourth drops, and it lives until it reaches the ground at its own speed,
// however long that takes.
TEST_F(Precip, SlowSpawnIsTheFallSpawnsTwin) {
  grid(1);
  setup_enabled();
  put_vec4(guest::PRECIP_FALL_DIR, {0, 0, -1, 0});
  put_vec4(guest::PRECIP_ALT_DIR, {0, 0, -2, 0});
  put_vec4(guest::PARTICLE_VEC_B, {0.75f, 0, 0, 0});  // the wind, weighted (1 - 0) x 1
  put_vec4(guest::PARTICLE_VEC_A, {0, 0, 0, 0});
  put_f32(guest::PARTICLE_VEC_SCALE, 1.0f);
  const Placed p = spawn_at(SPAWN_SLOW, 100.0f, 45.0f);
  ASSERT_EQ(live(SLOW), 1u);
  const u32 d = slow_base();
  expect_placed(d, p, 1e-3f);
  const Vec4 dir = get_vec4(d + 16);
  EXPECT_NEAR(dir[0], 0.6f, 1e-6);
  EXPECT_NEAR(dir[2], -0.8f, 1e-6);
  EXPECT_EQ(get_f32(d + 32), 10.0f);
  EXPECT_EQ(get_f32(d + 40), 0.0f);
  EXPECT_NEAR(get_f32(d + 44), p.z / 8.0f, 1e-3);  // far beyond pi
  EXPECT_EQ(get_u32(guest::PRECIP_SLOW_COUNTER), 1u);
  EXPECT_EQ(get_u32(guest::PRECIP_FALL_COUNTER), 0u);
  // the fourth slow drop takes the alternate direction
  for (u32 i = 0; i < 3; ++i) call<void>(SPAWN_SLOW, EYE, CENTRE, 0u, K);
  ASSERT_EQ(live(SLOW), 4u);
  const Vec4 alt = get_vec4(d + 48 * 3 + 16);
  const f32 n = std::sqrt(0.75f * 0.75f + 4.0f);  // (0, 0, -2) bent by the wind as well
  EXPECT_NEAR(alt[0], 0.75f / n, 1e-6);
  EXPECT_NEAR(alt[2], -2.0f / n, 1e-6);
  EXPECT_EQ(get_u32(guest::PRECIP_SLOW_COUNTER), 0u);
  // a falling drop of mode 1 feels no wind and keeps its lifetime cap
  call<void>(SPAWN_FALL, EYE, CENTRE, 0u, K);
  ASSERT_EQ(live(FALL), 1u);
  EXPECT_EQ(get_vec4(base(FALL) + 16), (Vec4{0, 0, -1, 0}));
  EXPECT_EQ(get_u32(base(FALL) + 44), 0x40490fdbu);
  // a full slow pool draws nothing from the generator
  put_u32(SLOW + guest::PPOOL_LIVE, 128);
  const u32 seed = get_u32(SEED);
  call<void>(SPAWN_SLOW, EYE, CENTRE, 0u, K);
  EXPECT_EQ(get_u32(SEED), seed);
}

TEST_F(Precip, HitDetailByDistance) {
  setup_enabled();
  put_f32(guest::PRECIP_SPREAD, 0.0f);  // the hit lands on the centre
  put_vec4(EYE, {0, 0, 0, 1});
  const std::pair<Vec4, u32> cases[] = {
      {{10, 9.9f, 5, 0}, 8}, {{10, 10, 5, 0}, 4}, {{20, 20, 5, 0}, 4}, {{30, 0, 5, 0}, 1}};
  u32 i = 0;
  for (auto [centre, detail] : cases) {
    put_vec4(CENTRE, centre);
    call<void>(SPAWN_HIT, CENTRE, EYE);
    const u32 h = base(HIT) + 32 * i++;
    EXPECT_EQ(get_vec4(h), (Vec4{centre[0], centre[1], 0, 0})) << detail;  // on the ground
    EXPECT_EQ(get_u32(h + 24), detail);
    EXPECT_EQ(get_f32(h + 16), 0.0f);
    EXPECT_GE(get_f32(h + 20), 0.0f);
    EXPECT_LE(get_f32(h + 20), 0.5f);
  }
  EXPECT_EQ(live(HIT), 4u);
  put_u32(HIT + guest::PPOOL_LIVE, 128);
  const u32 seed = get_u32(SEED);
  call<void>(SPAWN_HIT, CENTRE, EYE);
  EXPECT_EQ(get_u32(SEED), seed);
}

TEST_F(Precip, OffsetAndStartupTables) {
  put_vec4(SCRATCH, {1, 2, 3, 4});
  put_vec4(SCRATCH + 16, {10, 20, 0.5f, 0});
  put_vec4(SCRATCH + 32, {0.25f, 1.0f, 0, 0});
  call<void>(OFFSET, SCRATCH, SCRATCH + 48, SCRATCH + 16, SCRATCH + 32);
  EXPECT_EQ(get_vec4(SCRATCH + 48), (Vec4{-1.5f, 12, 3, 4}));

  ctx.fpr[12].f = 1;
  ctx.fpr[13].f = 2;
  ctx.fpr[14].f = 3;
  ctx.fpr[15].f = 4;
  EXPECT_EQ(call<f32>(CUBIC), 6.0f);

  // nodes 0, 1/3, 2/3, 1: the first table samples t at the nodes, giving the unit weights
  const f32 x[4] = {0.0f, 1.0f / 3, 2.0f / 3, 1.0f};
  for (u32 k = 0; k < 4; ++k) {
    put_f32(guest::PRECIP_INTERP_NODES + 4 * k, x[k]);
    f32 p = 1.0f;
    for (u32 j = 0; j < 4; ++j)
      if (j != k) p *= x[k] - x[j];
    put_f32(guest::PRECIP_INTERP_NORM + 4 * k, 1.0f / p);
  }
  call<void>(INIT);
  for (u32 i = 0; i < 4; ++i)
    for (u32 k = 0; k < 4; ++k)
      EXPECT_NEAR(get_f32(guest::PRECIP_INTERP_TABLES + 16 * i + 4 * k), i == k ? 1.0f : 0.0f, 1e-5);
  // the eighth table: weights at t = 0.5 sum to 1
  f32 sum = 0.0f;
  for (u32 k = 0; k < 4; ++k) sum += get_f32(guest::PRECIP_INTERP_TABLES + 400 * 7 + 16 * 12 + 4 * k);
  EXPECT_NEAR(sum, 1.0f, 1e-5);
  for (u32 i = 1; i < 32; ++i)
    EXPECT_NE(get_f32(guest::PRECIP_RANDOM_TABLE + 4 * i), get_f32(guest::PRECIP_RANDOM_TABLE));
}

}  // namespace precipitation_test
}  // namespace effect_test
