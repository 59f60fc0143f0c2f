// Particle allocation and spawning: the pools, the drawn size, colour and lifetime, the sprite
// start values, the order of random draws, the slot word and the spawn rate.
#include "tests/guest/effects/effects_fixture.h"

namespace fx_test {
namespace particle_alloc_test {

using namespace guest;

constexpr u32 ALLOC = 0x205c80, SPAWN = 0x205f60, WITH_SLOT = 0x206280,
              WITH_SLOT_TWIN = 0x2065a0, MODEL_ALLOC = 0x2062c0, PARAM24 = 0x2065e0;

class ParticleAlloc : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    e = bound(0);
    put_bytes(PARAMS + EP_COLOUR_A, {10, 20, 30, 255, 110, 120, 130, 55});
    put_f32(PARAMS + EP_SIZE, 2.0f);
    put_f32(PARAMS + EP_SIZE + 4, 4.0f);
    put_f32(PARAMS + EP_LIFETIME, 1.0f);
    put_f32(PARAMS + EP_LIFETIME + 4, 3.0f);
    for (u32 i = 0; i < 4; ++i) put_u32(PARAMS + EP_FRAMES + 4 * i, 0x300 + i);
  }
  // The generator state after k draws from the current one (which is kept).
  u32 seed_after(int k) {
    const u32 seed = get_u32(RNG_SEED);
    for (int i = 0; i < k; ++i) call<f32>(MATH_RANDOM_FLOAT);
    const u32 after = get_u32(RNG_SEED);
    put_u32(RNG_SEED, seed);
    return after;
  }
  u32 e = 0;
};

TEST_F(ParticleAlloc, DrawsSizeColourAndLifetimeInThatOrder) {
  const std::vector<f32> r = draws(3);
  const u32 after = seed_after(3);
  const u32 p = call(ALLOC, e, 0.25f);
  EXPECT_EQ(p, particle(0));
  EXPECT_EQ(get_u32(PS_FREE_PARTICLES), particle(1));
  EXPECT_EQ(get_u32(e + EM_HEAD), p);
  EXPECT_EQ(get_u16(e + EM_LIVE), 1u);
  EXPECT_EQ(get_u32(RNG_SEED), after);
  EXPECT_NEAR(get_f32(p + PT_SIZE), 2.0f + 2.0f * r[0], 1e-6);
  EXPECT_EQ(get_f32(p + PT_BASE_SIZE), get_f32(p + PT_SIZE));
  const f32 start[4] = {10, 20, 30, 255}, end[4] = {110, 120, 130, 55};
  for (u32 i = 0; i < 4; ++i)
    EXPECT_NEAR(get_f32(p + PT_COLOUR + 4 * i), (start[i] + (end[i] - start[i]) * r[1]) / 255.0f,
                1e-6);
  EXPECT_EQ(get_f32(p + PT_SPAWN_ALPHA), get_f32(p + PT_ALPHA));
  EXPECT_EQ(get_f32(p + PT_AGE), 0.25f);
  EXPECT_NEAR(get_f32(p + PT_LIFETIME), 1.0f + 2.0f * r[2], 1e-6);
  // The second goes in front of the first.
  EXPECT_EQ(call(ALLOC, e, 0.0f), particle(1));
  EXPECT_EQ(get_u32(particle(1) + PT_NEXT), particle(0));
}

// A record comes as its last owner left it: a particle of a chain or node kind (1, 3, 5) starts
// with no chain, and a spawn writes none of a sprite's values over its chain words, whatever
// spawner made it; a sprite's record keeps the values it is given.
TEST_F(ParticleAlloc, ChainKindsStartWithNoChainAndKeepIt) {
  put_u8(PARAMS + EP_FLAGS, EPF_RANDOM_ROTATION);
  for (u32 kind : {1u, 3u, 5u, 0u}) {
    SCOPED_TRACE(kind);
    put_u8(PARAMS + EP_FREE_KIND, u8(kind));
    const u32 next = get_u32(PS_FREE_PARTICLES);
    for (u32 w = 80; w < 96; w += 4) put_u32(next + w, 0xbbbbbbbb);
    const u32 p = call(SPAWN, e, 0.0f);
    ASSERT_EQ(p, next);
    if (kind == 0) {
      EXPECT_EQ(get_u8(p + PT_FRAME_OFFSET), 0u);
      EXPECT_NE(get_u32(p + PT_ROTATION), 0xbbbbbbbbu);
    } else {
      for (u32 w : {PT_CHAIN_FIRST, PT_CHAIN_LAST, PT_CHAIN_COUNT}) EXPECT_EQ(get_u32(p + w), 0u) << w;
    }
  }
}

TEST_F(ParticleAlloc, EmptyPoolsSpawnNothingAndDrawNothing) {
  put_u32(PS_FREE_PARTICLES, 0);
  put_u32(PS_FREE_MODEL_PARTICLES, 0);
  const u32 seed = get_u32(RNG_SEED);
  for (u32 op : {ALLOC, SPAWN, WITH_SLOT, WITH_SLOT_TWIN, MODEL_ALLOC})
    EXPECT_EQ(call(op, e, 0.0f), 0u) << op;
  EXPECT_EQ(get_u32(e + EM_HEAD), 0u);
  EXPECT_EQ(get_u16(e + EM_LIVE), 0u);
  EXPECT_EQ(get_u32(RNG_SEED), seed);
}

TEST_F(ParticleAlloc, ModelParticlesComeFromTheModelPool) {
  put_u32(PS_FREE_MODEL_PARTICLES, MODEL_PARTICLES);
  put_u32(MODEL_PARTICLES + PT_NEXT, 0);
  EXPECT_EQ(call(MODEL_ALLOC, e, 0.5f), MODEL_PARTICLES);
  EXPECT_EQ(get_u32(PS_FREE_MODEL_PARTICLES), 0u);
  EXPECT_EQ(get_u32(PS_FREE_PARTICLES), particle(0));
  EXPECT_EQ(get_f32(MODEL_PARTICLES + PT_AGE), 0.5f);
  EXPECT_EQ(get_u32(e + EM_HEAD), MODEL_PARTICLES);
}

TEST_F(ParticleAlloc, SpawnSetsFrameMirrorsAndRollByItsFlags) {
  struct Case {
    u8 n, frame_bits, flags;
    int draws;  // after the three of the allocation
  };
  const Case cases[] = {
      {1, EPA_RANDOM_FIXED | EPA_RANDOM_PHASE, 0, 0},
      {3, EPA_RANDOM_PHASE, 0, 1},
      {4, EPA_RANDOM_FIXED, EPF_MIRROR1 | EPF_MIRROR2 | EPF_RANDOM_ROTATION, 4},
      {4, 0, EPF_MIRROR2, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.n));
    put_u8(PARAMS + EP_FRAME_COUNT, k.n);
    put_u8(PARAMS + EP_FRAME_FLAGS, k.frame_bits);
    put_u8(PARAMS + EP_FLAGS, k.flags);
    const std::vector<f32> r = draws(3 + k.draws);
    const u32 after = seed_after(3 + k.draws);
    put_u8(particle(0) + PT_FRAME_OFFSET, 0xee);
    put_u32(PS_FREE_PARTICLES, particle(0));
    put_u32(particle(0) + PT_NEXT, 0);
    const u32 p = call(SPAWN, e, 0.0f);
    ASSERT_EQ(p, particle(0));
    EXPECT_EQ(get_u32(RNG_SEED), after);
    size_t next = 3;
    if (k.n != 1 && k.frame_bits) {
      const u32 f = u32(f32(k.n) * r[next++]);
      EXPECT_EQ(get_u8(p + PT_SLOT), f);  // low byte of 0x300 + f
      EXPECT_EQ(get_u8(p + PT_FRAME_OFFSET), f);
    } else {
      EXPECT_EQ(get_u8(p + PT_SLOT), 0x00u);  // low byte of 0x300
      EXPECT_EQ(get_u8(p + PT_FRAME_OFFSET), 0u);
    }
    const u8 mirror1 = (k.flags & EPF_MIRROR1) ? (r[next++] <= 0.5f ? 0 : 1) : 0;
    const u8 mirror2 = (k.flags & EPF_MIRROR2) ? (r[next++] <= 0.5f ? 1 : 0) : 1;
    EXPECT_EQ(get_u8(p + PT_MIRROR1), mirror1);
    EXPECT_EQ(get_u8(p + PT_MIRROR2), mirror2);
    EXPECT_NEAR(get_f32(p + PT_ROTATION), (k.flags & EPF_RANDOM_ROTATION) ? 6.28f * r[next] : 0.0f,
                1e-5);
  }
}

TEST_F(ParticleAlloc, SpinRatesFollowBehaviour2019) {
  put_f32(REC_C + BR_SPIN1_MIN, 1.0f);
  put_f32(REC_C + BR_SPIN1_MAX, 3.0f);
  put_f32(REC_C + BR_SPIN2_MIN, -10.0f);
  put_f32(REC_C + BR_SPIN2_MAX, -5.0f);
  struct Case {
    u16 id_b, id_c;
    bool drawn;
  };
  const Case cases[] = {{BEHAVIOUR_NO_SPIN, BEHAVIOUR_SPIN_CURVES, false},
                        {2010, BEHAVIOUR_SPIN_CURVES, true},
                        {2010, 2011, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id_b);
    put_u16(e + EM_ID_B, k.id_b);
    put_u16(e + EM_ID_C, k.id_c);
    put_u32(e + EM_REC_C, REC_C);
    put_f32(particle(0) + PT_SPIN_RATE1, 77.0f);
    put_f32(particle(0) + PT_SPIN_RATE2, 77.0f);
    put_u32(PS_FREE_PARTICLES, particle(0));
    const u32 after = seed_after(k.drawn ? 5 : 3);
    call(SPAWN, e, 0.0f);
    EXPECT_EQ(get_u32(RNG_SEED), after);
    if (k.drawn) {
      EXPECT_GE(get_f32(particle(0) + PT_SPIN_RATE1), 1.0f);
      EXPECT_LE(get_f32(particle(0) + PT_SPIN_RATE1), 3.0f);
      EXPECT_EQ(get_f32(particle(0) + PT_SPIN_RATE2), 0.0f);  // the sign would change
    } else {
      EXPECT_EQ(get_f32(particle(0) + PT_SPIN_RATE1), 77.0f);
      EXPECT_EQ(get_f32(particle(0) + PT_SPIN_RATE2), 77.0f);
    }
  }
}

TEST_F(ParticleAlloc, SlotWordAndSpawnRate) {
  put_u8(PARAMS + EP_FRAME_COUNT, 1);
  put_u32(PARAMS + EP_FRAMES, 7);
  for (u32 op : {WITH_SLOT, WITH_SLOT_TWIN}) {
    const u32 p = call(op, e, 0.0f);
    EXPECT_EQ(get_u32(p + PT_SLOT_WORD), 7u) << op;
  }
  // Without a frame table the word behind the record is not the slot: the particle takes 0,
  // and so does a spawned one, random frame or not.
  put_u8(PARAMS + EP_FRAME_COUNT, 0);
  for (u32 op : {WITH_SLOT, WITH_SLOT_TWIN}) {
    const u32 p = call(op, e, 0.0f);
    EXPECT_EQ(get_u32(p + PT_SLOT_WORD), 0u) << op;
  }
  for (u8 frame_flags : {u8(0), u8(1), u8(4)}) {
    put_u8(PARAMS + EP_FRAME_FLAGS, frame_flags);
    const u32 p = call(SPAWN, e, 0.0f);
    EXPECT_EQ(get_u8(p + PT_SLOT), 0u) << int(frame_flags);
    EXPECT_EQ(get_u8(p + PT_FRAME_OFFSET), 0u) << int(frame_flags);
  }
  put_u8(PARAMS + EP_FRAME_FLAGS, 0);
  put_u16(PARAMS + EP_RATE, 40000);
  EXPECT_EQ(call<f32>(PARAM24, e), 40000.0f);
}

}  // namespace particle_alloc_test
}  // namespace fx_test
