// The paired move body: wall corrections handed across, gravity only for walkers, a pair still
// adjusted in the sixth pass stays where it was, and the crush message from B.
#include "tests/guest/state_handlers/sh_fixture.h"
#include "tests/support/low_memory.h"

namespace sh_test {
namespace pair_motion_test {

constexpr u32 PAIR_UPDATE = 0x129db0, PAIR_COLLIDE = 0x12c7c0;
constexpr f32 DT = 0.5f;

// A at the origin, B at x = 100; both 10 above the floor (no ground within reach).
class PairMotion : public StateHandlerTest {
 protected:
  void SetUp() override {
    StateHandlerTest::SetUp();
    a = large_object(0);
    b = large_object(1);
    set_model_position(a, {0, 0, 10, 1});
    set_model_position(b, {100, 0, 10, 1});
    put_vec4(a.o + LOBJ_VELOCITY, {2, 0, 0, 0});
    put_vec4(b.o + LOBJ_VELOCITY, {2, 0, 0, 0});
  }
  // A wall just ahead of A (0.2 beyond the end of its step of 1 along +x), far from B; or the
  // box of `owner` there. The box (the hit record).
  u32 wall_before_a(u32 owner = 0) {
    if (owner != 0) return world.box(owner, {1.7f, 0, 13.05f, 1}, {0.5f, 5, 5, 0});
    wall({1.2f, 0, 13.05f, 1}, {-1, 0, 0, 0});
    return 0;
  }
  void update() { call<void>(PAIR_UPDATE, a.o, b.o, DT); }
  Obj a, b;
};

TEST_F(PairMotion, WithoutWallsEachStepsOnItsOwn) {
  floor(9.5f);  // within a probe's reach: nobody walks, so nobody is snapped down onto it
  update();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0], (test::Vec4{1, 0, 10, 1}));  // velocity * dt, no gravity for non-walkers
  EXPECT_EQ(placed[1], (test::Vec4{101, 0, 10, 1}));
  EXPECT_EQ(count(op(260)), 0u);
  EXPECT_EQ(get_f32(a.o + LOBJ_VELOCITY), 2.0f);      // the stored velocities stay
  EXPECT_EQ(get_f32(a.o + LOBJ_AIR_TIME), 0.0f);
}

// B without a model object (the heap gave none): its half starts at its own position, so A steps
// on its own; B is not placed. Address 0, where a model would be read, holds a model position
// just before a wall, from which B would meet it and hand its correction to A.
TEST_F(PairMotion, AHalfWithoutAModelObjectStartsAtItsObject) {
  wall({51.2f, 0, 13.05f, 1}, {-1, 0, 0, 0});
  put_u32(b.o + LOBJ_MODEL, 0);
  put_vec4(MODEL_POSITION, {50, 0, 10, 1});
  update();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0], (test::Vec4{1, 0, 10, 1}));
}

TEST_F(PairMotion, AWallStoppingAMovesBByTheSameCorrection) {
  wall_before_a();
  update();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_TRUE(same_bits(placed[0][0], -0.0005f));
  const f32 correction = -0.0005f - 1.0f;  // A's step after the sweep less before it
  EXPECT_TRUE(same_bits(placed[1][0], 100.0f + (1.0f + correction)));
  const std::vector<Call> taken = calls(op(44));
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].a[0], a.o);
  EXPECT_EQ(taken[1].a[0], b.o);
}

TEST_F(PairMotion, WalkersFeelGravityAndProbe) {
  put_u8(a.o + LOBJ_FLAGS493, F493_WALKS);
  update();
  EXPECT_EQ(count(op(260)), 1u);
  EXPECT_EQ(placed[0], (test::Vec4{1, 0, 7.5f, 1}));  // z step -5 * 0.5
  EXPECT_EQ(get_f32(a.o + LOBJ_VELOCITY_Z), 0.0f);
  // The walker probes: a floor at 8 within reach of where it would be holds it up.
  SetUp();
  put_u8(a.o + LOBJ_FLAGS493, F493_WALKS);
  floor(8.0f);
  update();
  EXPECT_NEAR(placed[0][2], 8.0f, 1e-5f);
}

TEST_F(PairMotion, APairAdjustedInEveryPassDoesNotMove) {
  // Each wedged between two walls nearer than its radius, moving 0.2 along +x.
  for (f32 x : {0.0f, 100.0f}) {
    wall({x + 0.3f, 0, 13.05f, 1}, {-1, 0, 0, 0});
    wall({x - 0.3f, 0, 13.05f, 1}, {1, 0, 0, 0});
  }
  put_vec4(a.o + LOBJ_VELOCITY, {0.4f, 0, 0, 0});
  put_vec4(b.o + LOBJ_VELOCITY, {0.4f, 0, 0, 0});
  update();
  EXPECT_EQ(placed[0], (test::Vec4{0, 0, 10, 1}));
  EXPECT_EQ(placed[1], (test::Vec4{100, 0, 10, 1}));
}

TEST_F(PairMotion, TheHitOwnerIsCrushedByB) {
  const u32 x = OBJ_BASE + 5 * OBJ_STRIDE;
  put_u32(x + 8, CLASS_SCRIPT_TYPE_BASE1);
  put_u32(x + LOBJ_VTABLE, VT_LOBJ);
  put_u8(x + STB1_CRUSHABLE, 1);
  put_u32(b.def + LDEF_SIDE, 3);
  wall_before_a(x);
  record_messages(52);
  update();
  EXPECT_EQ(last(op(32)).a[0], x);
  ASSERT_EQ(messages.size(), 1u);
  const std::vector<u32>& message = messages[0];
  ASSERT_EQ(message.size(), 13u);
  EXPECT_EQ(message[8], b.o);
  EXPECT_EQ(message[9], 3u);
}

TEST_F(PairMotion, TheCollideEntryTakesItsRecordsFromTheArgumentArea) {
  constexpr u32 PA = 0x5d0000, PB = 0x5d0010, DA = 0x5d0020, DB = 0x5d0030, HIT = 0x5d0040;
  constexpr u32 CONTACT = 0x5d0044;
  put_vec4(PA, {0, 0, 10, 1});
  put_vec4(PB, {100, 0, 10, 1});
  put_vec4(DA, {1, 0, 0, 0});
  put_vec4(DB, {1, 0, 0, 0});
  const Obj x = large_object(5);
  const u32 box = wall_before_a(x.o);
  const u32 sp = reg_u32(ctx, R_SP);
  put_u32(sp, HIT);
  put_u32(sp + 8, CONTACT);
  put_u8(CONTACT, 7);
  EXPECT_EQ(call<u32>(PAIR_COLLIDE, a.o, b.o, 0u, 0u, PA, PB, DA, DB, DT), 1u);
  EXPECT_EQ(get_u32(HIT), box);
  EXPECT_EQ(get_u8(CONTACT), 1u);
  put_vec4(DA, {-1, 0, 0, 0});
  EXPECT_EQ(call<u32>(PAIR_COLLIDE, a.o, b.o, 0u, 0u, PA, PB, DA, DB, DT), 0u);
  EXPECT_EQ(get_u8(CONTACT), 0u);
}

}  // namespace pair_motion_test
}  // namespace sh_test
