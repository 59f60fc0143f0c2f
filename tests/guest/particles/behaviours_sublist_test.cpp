// The node-list spawner meters one particle a call by the accumulator and rate, places it in
// the record's boxes and hangs its nodes from it, all at its start position.
#include <functional>

#include "tests/guest/particles/behaviours_fixture.h"

namespace pt_test {
namespace behaviours_sublist_test {

using namespace guest;

constexpr u32 SPAWNER = 0x1fd200;

class SublistSpawner : public Behaviours {
 public:
  void SetUp() override {
    Behaviours::SetUp();
    running(10, 100);
    kind(PK_NODES);
    pool(8);
    put_floats(REC + SUB_VELOCITY_MIN, {1, 2, 3, 2, 4, 6, -1, -1, -1, 1, 1, 1});
    put_u32(REC + SUB_COUNT, 3);
    put_vec4(EMITTER + EM_POSITION, {100, 200, 300, 1});
  }
  // The main free list: n particle-sized records (node lists use +80 to +115).
  void pool(u32 n) {
    for (u32 i = 0; i < n; ++i) put_u32(rec_node(i) + PT_NEXT, i + 1 < n ? rec_node(i + 1) : 0);
    put_u32(PS_FREE_PARTICLES, n ? rec_node(0) : 0);
  }
  static u32 rec_node(u32 i) { return particle(20 + i); }
  void spawn(f32 dt) { call<void>(SPAWNER, EMITTER, REC, dt); }
};

TEST_F(SublistSpawner, AccumulatorMetersOneParticleACall) {
  spawn(0.05f);
  EXPECT_EQ(spawned(), 0u);
  EXPECT_EQ(accumulator(), 0.05f);
  put_u8(PARAMS + EP_FRAME_COUNT, 1);  // a frame table of one frame
  put_u32(PARAMS + EP_FRAMES, 0x11223344);
  spawn(0.05f);
  EXPECT_EQ(spawned(), 1u);
  EXPECT_NEAR(accumulator(), 0.0f, 1e-7);
  EXPECT_EQ(get_u32(newest() + PT_SLOT_WORD), 0x11223344u);  // allocated with its frame slots
}

TEST_F(SublistSpawner, FastRateBuildsUpUntilTheCapLowersIt) {
  running(600, 12);
  spawn(1.0f / 60);
  EXPECT_EQ(spawned(), 1u);
  EXPECT_EQ(accumulator(), fpu_sub(1.0f / 60, fpu_div(1, 600)));
  put_u16(EMITTER + EM_LIVE, 11);  // due 10 more, room for 1
  spawn(1.0f / 60);
  EXPECT_EQ(spawned(), 2u);
  EXPECT_EQ(accumulator(), fpu_sub(fpu_mul(1, fpu_div(1, 600)), fpu_div(1, 600)));
}

TEST_F(SublistSpawner, AtTheCapOneIsStillMade) {
  running(10, 5);
  put_u16(EMITTER + EM_LIVE, 5);
  put_f32(EMITTER + EM_ACCUMULATOR, 0.05f);
  spawn(0.05f);
  EXPECT_EQ(spawned(), 1u);
  EXPECT_EQ(accumulator(), -fpu_div(1, 10));
}

TEST_F(SublistSpawner, NothingIsMadeWhenATestFails) {
  struct Case {
    const char* what;
    std::function<void(SublistSpawner&)> set;
  };
  const Case cases[] = {
      {"32 live", [](SublistSpawner& t) { t.put_u16(EMITTER + EM_LIVE, 32); }},
      {"rate 0", [](SublistSpawner& t) { t.running(0, 100); }},
      {"stopped", [](SublistSpawner& t) { t.put_u16(EMITTER + EM_STATUS, EMS_STOPPED); }},
      {"wrong kind", [](SublistSpawner& t) { t.kind(PK_CHAIN); }},
      {"pool one short", [](SublistSpawner& t) { t.pool(3); }},
      {"17 nodes", [](SublistSpawner& t) {
         t.put_u32(REC + SUB_COUNT, 17);
         t.pool(20);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    running(10, 100);
    kind(PK_NODES);
    pool(8);
    put_u32(REC + SUB_COUNT, 3);
    put_u16(EMITTER + EM_LIVE, 0);
    put_f32(EMITTER + EM_ACCUMULATOR, 0.5f);
    k.set(*this);
    spawn(1.0f);
    EXPECT_EQ(spawned(), 0u);
    EXPECT_EQ(accumulator(), 0.5f);  // failed tests leave it alone
  }
}

TEST_F(SublistSpawner, ParticleIsPlacedInItsBoxesWithItsNodes) {
  put_f32(EMITTER + EM_ACCUMULATOR, 0.1f);
  const std::vector<f32> r = draws(10);
  spawn(0.0f);
  ASSERT_EQ(spawned(), 1u);
  const u32 p = newest();
  EXPECT_EQ(p, rec_node(0));  // the first record of the pool, its nodes after it
  // The allocation's three draws (size, colour, lifetime), then the spawner's.
  const f32 vlo[3] = {-1, -1, -1}, origin[3] = {100, 200, 300}, wlo[3] = {1, 2, 3};
  for (u32 k = 0; k < 3; ++k) {  // drawn for z, y, x: position first, then velocity
    EXPECT_EQ(get_f32(p + 4 * k), fpu_add(fpu_add(fpu_mul(2, r[5 - k]), vlo[k]), origin[k])) << k;
    EXPECT_EQ(get_f32(p + 16 + 4 * k), fpu_add(fpu_mul(wlo[k], r[8 - k]), wlo[k])) << k;
  }
  EXPECT_EQ(get_u32(p + 12), 0u);
  EXPECT_EQ(get_u32(p + 28), 0u);
  EXPECT_EQ(call<f32>(MATH_RANDOM_FLOAT), r[9]);  // nine draws
  EXPECT_EQ(get_u32(p + PT_NODE_COUNT), 3u);
  // Nodes taken in pool order; the newest heads the list.
  const u32 want[3] = {rec_node(3), rec_node(2), rec_node(1)};
  u32 n = get_u32(p + PT_CHAIN_FIRST);
  for (u32 i = 0; i < 3; ++i, n = get_u32(n + PT_NEXT)) {
    ASSERT_EQ(n, want[i]) << i;
    EXPECT_EQ(get_vec4(n + SN_POSITION), get_vec4(p + PT_POSITION));
    EXPECT_EQ(get_vec4(n + SN_VELOCITY), (test::Vec4{0, 0, 0, 0}));
    EXPECT_EQ(get_f32(n + SN_TIMER), 0.0f);
  }
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(get_u32(PS_FREE_PARTICLES), rec_node(4));
}

TEST_F(SublistSpawner, NodeCountsOfZeroOrLess) {
  for (s32 count : {0, -2}) {
    SCOPED_TRACE(count);
    put_u32(REC + SUB_COUNT, u32(count));
    put_f32(EMITTER + EM_ACCUMULATOR, 0.1f);
    const u32 before = spawned();
    spawn(0.0f);
    ASSERT_EQ(spawned(), before + 1);
    const u32 p = newest();
    EXPECT_EQ(get_u32(p + PT_CHAIN_FIRST), 0u);
    EXPECT_EQ(s32(get_u32(p + PT_NODE_COUNT)), count);
    EXPECT_EQ(get_u32(PS_FREE_PARTICLES), rec_node(before + 1));  // the particle's record only
  }
}

TEST_F(SublistSpawner, EmitterFramePositionsAreAroundTheOrigin) {
  put_u8(PARAMS + EP_FLAGS, EPF_LOCAL);
  put_f32(EMITTER + EM_ACCUMULATOR, 0.1f);
  spawn(0.0f);
  const test::Vec4 pos = position(newest());
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_GE(pos[k], -1.0f);
    EXPECT_LE(pos[k], 1.0f);
  }
}

TEST_F(SublistSpawner, APoolWithoutRoomForTheNodesMakesNothing) {
  pool(3);  // the particle and its three nodes need four
  put_f32(EMITTER + EM_ACCUMULATOR, 0.1f);
  spawn(0.0f);
  EXPECT_EQ(spawned(), 0u);
  EXPECT_EQ(get_u32(PS_FREE_PARTICLES), rec_node(0));
}

}  // namespace behaviours_sublist_test
}  // namespace pt_test
