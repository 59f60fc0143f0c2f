// The shaped, chain and oriented spawners on planted emitters and records.
#include "guest/math/math_approx.h"
#include "tests/guest/particles/particles_fixture.h"

namespace pt_test {
namespace spawners_test {

using namespace guest;

constexpr u32 CIRCLE = 0x1f4fe0, SHELL = 0x1f54f0, BOX_CHAIN = 0x1f6000, ORIENTED_B = 0x1f6580,
              JITTER_CHAIN = 0x1f6cd0, SEGMENT = 0x1f7380, ORIENTED = 0x1f7930, RING = 0x1f8130,
              RING_FACING = 0x1f8bc0, BOX_CHAIN_ROTATED = 0x1f9c00;
constexpr u32 MAT4_FROM_EULER = 0x1b4ca0, MAT4_TO_EULER = 0x1b21f0, MAT4_ROTATE_Z = 0x1b4b10,
              MAT4_IDENTITY = 0x1b2d00, MAT4_MUL = 0x1b2db0;
constexpr u32 SCRATCH = 0x700000;
constexpr f32 K_RAD = 0.0174532924f, K_DEG = 57.2957764f;

class Spawners : public ParticlesTest {
 public:
  f32 angle() { return get_f32(EMITTER + EM_SPAWNER_STATE); }
  // Euler angles (degrees) through the matrix pair, optionally composed with `m`.
  test::Vec4 normalised(f32 x, f32 y, f32 z, const test::Mat4* m = nullptr) {
    call<void>(MAT4_FROM_EULER, SCRATCH, fpu_mul(x, K_RAD), fpu_mul(y, K_RAD), fpu_mul(z, K_RAD));
    if (m) {
      put_mat4(SCRATCH + 64, *m);
      call<void>(MAT4_MUL, SCRATCH, SCRATCH + 64);
    }
    call<void>(MAT4_TO_EULER, SCRATCH + 128, SCRATCH);
    return {fpu_mul(get_f32(SCRATCH + 128), K_DEG), fpu_mul(get_f32(SCRATCH + 132), K_DEG),
            fpu_mul(get_f32(SCRATCH + 136), K_DEG), 0};
  }
};

TEST_F(Spawners, TheCircleSpreadsOneFrameOverTheSweptArc) {
  burst(3);
  put_floats(REC + 8, {2, 90, 0, 0, 0, 0, 0, 0, 5});
  run(CIRCLE, 1.0f);
  for (u32 i = 0; i < 3; ++i) {
    call<void>(MAT4_IDENTITY, SCRATCH);
    call<void>(MAT4_ROTATE_Z, SCRATCH, fpu_mul(30.0f * f32(i + 1), K_RAD));
    const f32 cs = get_f32(SCRATCH), sn = get_f32(SCRATCH + 4);
    SCOPED_TRACE(i);
    expect_xyz(position(particle(i)), fpu_add(fpu_add(fpu_add(0, fpu_mul(2, cs)), 0), 0),
               fpu_add(fpu_add(fpu_add(0, fpu_mul(2, sn)), 0), 0), 5);
  }
  EXPECT_EQ(angle(), 90.0f);
}

TEST_F(Spawners, RingAndCircleAnglesWrapOnceEachWay) {
  struct Case {
    u32 behaviour, speed_at;
    f32 from, speed, to;
  };
  const Case cases[] = {{CIRCLE, 12, 350, 30, 20},   {CIRCLE, 12, 10, -30, 340},
                        {CIRCLE, 12, 350, 10, 360},  {RING, 128, 350, 300, 380 - 360},
                        {RING, 128, 10, -300, 340}, {RING_FACING, 128, 350, 100, 360}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.from);
    running(10, 0);  // full: n = 0 still turns
    put_f32(EMITTER + EM_SPAWNER_STATE, k.from);
    put_f32(REC + k.speed_at, k.speed);
    run(k.behaviour, k.behaviour == CIRCLE ? 1.0f : 0.1f);
    EXPECT_EQ(angle(), k.to);
  }
  // A stopped emitter keeps its angle.
  put_u16(EMITTER + EM_STATUS, STATE_RUNNING | EMS_STOPPED);
  run(RING, 0.1f);
  EXPECT_EQ(angle(), 360.0f);
}

TEST_F(Spawners, TheShellPlacesByTheInlineSine) {
  burst(1);
  put_floats(REC + 8, {2, 2, 2, 2, 2, 2, 0, 90, 0, 90});
  run(SHELL, 0.0f);
  expect_xyz(position(particle(0)), 1.9999907f, 0.0f, 0.0f);
  // A polar range of 0 puts the particle on the z axis, plus the offset.
  burst(1);
  put_floats(REC + 8, {1, 1, 3, 1, 1, 3, 0, 0, 360, 0});
  put_floats(REC + 72, {1, 2, 3});
  run(SHELL, 0.0f);
  expect_xyz(position(particle(1)), 1, 2, fpu_add(fpu_mul(math_cos_approx(0.0f), 3), 3));
}

TEST_F(Spawners, BoxChainsLinkTheirNodesAtTheParticle) {
  burst(2);
  put_floats(REC + 32, {1, 2, 3, 1, 2, 3});
  put_u32(REC + 56, 3);
  put_u8(PARAMS + EP_FRAME_COUNT, 1);  // a frame table of one frame
  put_u32(PARAMS + EP_FRAMES, 0x11223344);
  // Each particle comes off the main list, then its nodes: the second particle gets one node.
  free_nodes(6);
  run(BOX_CHAIN, 0.0f);
  const u32 p = node(0), q = node(4);
  for (u32 r : {p, q}) EXPECT_EQ(get_u32(r + PT_SLOT_WORD), 0x11223344u);  // with its slots
  EXPECT_EQ(get_u32(p + PT_CHAIN_COUNT), 3u);
  EXPECT_EQ(get_u32(p + PT_CHAIN_FIRST), node(1));
  EXPECT_EQ(get_u32(p + PT_CHAIN_LAST), node(3));
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const u32 n = node(1 + i);
    for (u32 w = 0; w < 16; w += 4) EXPECT_EQ(get_u32(n + w), get_u32(p + w));
    EXPECT_EQ(get_u32(n + PN_PREV), i == 0 ? 0 : node(i));
    EXPECT_EQ(get_u32(n + PN_NEXT), i == 2 ? 0 : node(i + 2));
    EXPECT_EQ(get_u32(n + PT_NEXT), 0u);
  }
  EXPECT_EQ(get_u32(q + PT_CHAIN_COUNT), 1u);
  EXPECT_EQ(get_u32(q + PT_CHAIN_LAST), node(5));

  // No chain for L <= 0; an empty free list ends the call after one attempt.
  put_u32(REC + 56, u32(-1));
  put_u16(EMITTER + EM_LIVE, 0);
  running(3, 10);
  free_particles(1);
  run(BOX_CHAIN, 1.0f);
  EXPECT_EQ(newest(), particle(0));
  EXPECT_EQ(get_u32(particle(0) + PT_CHAIN_COUNT), 0u);
  EXPECT_EQ(get_u32(particle(0) + PT_CHAIN_FIRST), 0u);
  EXPECT_EQ(spawned(), 3u);  // the two of the first call and this one
  // Two of the three due were tried: the second found the list empty.
  EXPECT_EQ(accumulator(), fpu_sub(fpu_sub(1.0f, 1.0f / 3.0f), 1.0f / 3.0f));
}

TEST_F(Spawners, TheRotatedChainBoxTurnsTheBoxByTheRecordAngles) {
  burst(1);
  put_floats(REC + 32, {1, 0, 0, 1, 0, 0});
  put_floats(REC + 56, {0.3f, -0.2f, 1.1f});
  put_u32(REC + 80, 2);
  run(BOX_CHAIN_ROTATED, 0.0f);
  call<void>(MAT4_FROM_EULER, SCRATCH, 0.3f, -0.2f, 1.1f);
  expect_xyz(position(particle(0)), get_f32(SCRATCH), get_f32(SCRATCH + 4), get_f32(SCRATCH + 8));
  EXPECT_EQ(get_u32(particle(0) + PT_CHAIN_COUNT), 2u);
  // Emitter-local particles drop the rotation with the matrix.
  burst(1, EPF_LOCAL);
  run(BOX_CHAIN_ROTATED, 0.0f);
  expect_xyz(position(newest()), 1, 0, 0);  // after the first particle and its two nodes
}

TEST_F(Spawners, OrientedSpawnersStoreNormalisedAnglesAndTheRawSpin) {
  // 1007: the box from two corners, even while stopped.
  put_floats(REC + 120, {-1, -1, -1, 1, 1, 1});
  emitter_at({10, 0, 0, 1}, {10, 0, 0, 1});
  put_u16(EMITTER + EM_STATUS, STATE_RUNNING | EMS_STOPPED);
  run(ORIENTED, 1.0f);
  expect_xyz(get_vec4(EMITTER + EM_BOX_MIN), 9, -1, -1);
  expect_xyz(get_vec4(EMITTER + EM_BOX_MAX), 11, 1, 1);
  EXPECT_EQ(spawned(), 0u);

  test::Mat4 m = IDENTITY;
  m[0] = {0, 1, 0, 0};
  m[1] = {-1, 0, 0, 0};
  put_mat4(EMITTER + EM_MATRIX, m);
  put_floats(REC + 56, {200, 30, -40, 200, 30, -40, 1, 2, 3, 1, 2, 3});
  put_u32(REC + 104, 0xabcd);
  for (u32 flags : {0u, u32(EPF_POSITION_RAW)}) {
    SCOPED_TRACE(flags);
    burst(1, u8(flags));
    run(ORIENTED, 0.0f);
    const u32 p = newest();
    const test::Vec4 want = normalised(200, 30, -40, flags ? nullptr : &m);
    expect_xyz(get_vec4(p + PT_ORIENT), want[0], want[1], want[2]);
    expect_xyz(get_vec4(p + PT_SPIN), 1, 2, 3);
  }
  // 1004: the second pool, its own offsets, the record word and an identity matrix.
  burst(1);
  run(ORIENTED_B, 0.0f);
  const u32 p = newest();
  EXPECT_EQ(p, model_particle(0));  // from the model list
  EXPECT_EQ(get_u32(p + PT_B_WORD), 0xabcdu);
  EXPECT_EQ(get_mat4(p + PT_B_MATRIX), IDENTITY);
  const test::Vec4 want = normalised(200, 30, -40, &m);
  expect_xyz(get_vec4(p + PT_B_ORIENT), want[0], want[1], want[2]);
  expect_xyz(get_vec4(p + PT_B_SPIN), 1, 2, 3);
}

TEST_F(Spawners, JitteredChainsRunFromStartToEnd) {
  struct Case {
    s32 points;
    u32 nodes;
  };
  put_floats(REC + 8, {1, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0, 4, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
  put_floats(REC + 84, {7, 8, 9, 10, 11, 12});
  put_u32(REC + 132, 0x55);
  for (const Case& k : {Case{2, 1}, Case{5, 4}, Case{1, 0}}) {
    SCOPED_TRACE(k.points);
    burst(1);
    put_u32(REC + 80, u32(k.points));
    free_nodes(64);  // the particle comes off it first, then its nodes
    run(JITTER_CHAIN, 0.0f);
    const u32 p = newest();
    EXPECT_EQ(p, node(0));
    EXPECT_EQ(get_vec4(p), (test::Vec4{1, 0, 0, 0}));
    EXPECT_EQ(get_u32(p + PT_CHAIN_COUNT), k.nodes);
    EXPECT_EQ(get_u32(p + PT_CHAIN_LAST), k.nodes ? node(k.nodes) : 0);
    EXPECT_EQ(get_f32(p + 96), 7.0f);
    EXPECT_EQ(get_f32(p + 120), 12.0f);
    EXPECT_EQ(get_u32(p + 124), 0x55u);
    for (u32 i = 0; i < k.nodes; ++i) {
      const f32 t = fpu_div(f32(i + 1), f32(k.nodes));
      const f32 jitter = i + 1 == k.nodes ? 0.0f : 0.5f;
      expect_xyz(position(node(i + 1)), fpu_add(fpu_add(1, fpu_mul(-1, t)), jitter), jitter,
                 fpu_add(fpu_mul(4, t), jitter));
    }
  }
  // With the target set, the end point is offset from it.
  burst(1);
  put_u32(REC + 80, 2);
  put_u8(EMITTER + EM_STATUS, u8(STATE_RUNNING | EMS_TARGET_SET));
  put_vec4(EMITTER + EM_TARGET, {0, 10, 0, 0});
  free_nodes(64);
  run(JITTER_CHAIN, 0.0f);
  expect_xyz(position(node(1)), 0, 10, 4);
}

TEST_F(Spawners, TheSegmentRateFollowsTheTravel) {
  struct Case {
    f32 distance;
    u16 rate;
  };
  for (const Case& k : {Case{1.0f, 499}, Case{0.002f, 1}, Case{140.0f, 4464}, Case{0.0f, 0}}) {
    SCOPED_TRACE(k.distance);
    running(0, 0);
    emitter_at({0, k.distance, 0, 0}, {0, 0, 0, 0});
    run(SEGMENT, 0.0f);
    EXPECT_EQ(get_u16(PARAMS + EP_RATE), k.rate);
  }
}

TEST_F(Spawners, TheSegmentPhaseWalksAndWraps) {
  struct Case {
    f32 phase, advance, placed, next;
  };
  const Case cases[] = {
      {0.75f, 0.5f, 0.75f, 0.25f}, {0.5f, 0.5f, 0.5f, 1.0f},  {0.0f, 2.5f, 0.0f, 0.5f},
      {0.0f, 3.0f, 0.0f, 1.0f},    {0.0f, 1e30f, 0.0f, 1.0f},  // would never finish subtracting
  };
  put_floats(REC + 8, {0, 0, 0, 8, 0, 0});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.advance);
    emitter_at({0, 0, 0, 0}, {0, 0, 0, 0});
    burst(1);
    put_f32(EMITTER + EM_SPAWNER_STATE, k.phase);
    put_f32(REC + 56, k.advance);
    run(SEGMENT, 0.0f);
    expect_xyz(position(newest()), fpu_mul(8, k.placed), 0, 0);
    EXPECT_EQ(angle(), k.next);
  }
}

TEST_F(Spawners, RingsAddTheEllipseAfterTheMatrix) {
  put_floats(REC + 120, {2, 1, 900});
  for (f32 from : {0.0f, -90.0f}) {  // one particle at 90 and at 0 degrees
    SCOPED_TRACE(from);
    burst(1);
    put_f32(EMITTER + EM_SPAWNER_STATE, from);
    run(RING, 0.1f);
  }
  expect_xyz(position(particle(0)), 0.0f, 0.99999768f, 0.0f);
  expect_xyz(position(particle(1)), 1.99999535f, 0.0f, 0.0f);
}

TEST_F(Spawners, TheFacingRingStartsFromTheCentreDirection) {
  put_floats(REC + 132, {-1, -1, -1, 1, 1, 1});
  emitter_at({10, 0, 0, 1}, {10, 0, 0, 1});
  burst(1, EPF_POSITION_RAW);
  run(RING_FACING, 0.0f);  // radii 0, orientation box 0
  expect_xyz(get_vec4(EMITTER + EM_BOX_MIN), 9, -1, -1);
  // The facing part alone: (90.0, -89.996124, 0.0) degrees, through the matrix pair.
  const test::Vec4 want = normalised(90.0f, -89.996124f, 0.0f);
  const test::Vec4 got = get_vec4(particle(0) + PT_ORIENT);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2e-3) << i;
}

}  // namespace spawners_test
}  // namespace pt_test
