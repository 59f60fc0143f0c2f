// The aim-and-turn state: the target point, the moving decision, the turn start at its
// boundaries, heading tracking and the turn's progress by the frames of its sequence.
#include "guest/large_object/lobj_actions.h"
#include "tests/guest/state_classes_1/class_fixture.h"

namespace sc1_test {
namespace aim_turn_test {

constexpr u32 ENTER = 0x297730, UPDATE = 0x297820, AIM = 0x297c40, TRACK = 0x297ee0;
constexpr u32 START_TURN = 0x297ff0, CONTINUE = 0x298100, READ = 0x2983a0;
constexpr f32 AIM_LEVEL = 0.5f, MOVE_LEVEL = 0.8f;

class AimTurn : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    put_f32(ETURN_AIM_LEVEL, AIM_LEVEL);
    put_f32(ETURN_MOVE_LEVEL, MOVE_LEVEL);
    put_f32(o.def + LDEF_TURN_RATE, 90.0f);
    for (u32 w = 0; w < 68; w += 4) put_u32(P + w, 0xcccccccc);
    call<void>(READ, P, STATE);
    set_model_position(o, {1, 2, 3, 1});
  }
  u32 aim(f32 level) {
    const u32 r = call<u32>(AIM, 0u, RUNNER, level);
    take_point();
    return r;
  }
  // The aim point given to the object since the last look (its flag taken back).
  void take_point() {
    if ((get_u8(o.o + guest::LO_F493) & guest::LOACT_F493_AIM_POINT) == 0) return;
    points.push_back(get_vec4(o.o + guest::LOACT_AIM_POINT));
    put_u8(o.o + guest::LO_F493, u8(get_u8(o.o + guest::LO_F493) & ~guest::LOACT_F493_AIM_POINT));
  }
  s32 turn() { return s32(get_u32(P + ETURN_TURN_SEQ)); }
  std::vector<Vec4> points;
};

TEST_F(AimTurn, TheTargetPointFollowsTheStickWithinAQuarterTurn) {
  EXPECT_EQ(aim(0.9f), SEQ_MOVING);  // stick straight ahead, heading 0: 80 along -y
  EXPECT_EQ(get_f32(P + ETURN_LEVEL), 0.9f);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0][0], 1.0f, 1e-3);  // the game's sine and cosine
  EXPECT_NEAR(points[0][1], -78.0f, 1e-3);
  EXPECT_EQ(points[0][2], 3.0f);
  stick(-1, 0);  // a quarter turn
  EXPECT_EQ(aim(0.6f), SEQ_IDLE);  // aiming, not moving
  EXPECT_NEAR(points.back()[0], 81.0f, 1e-3);
  EXPECT_NEAR(points.back()[1], 2.0f, 1e-3);
  stick(0, -1);  // behind: held at a quarter turn
  aim(0.9f);
  EXPECT_NEAR(std::fabs(points.back()[0] - 1.0f), 80.0f, 1e-3);
  EXPECT_NEAR(points.back()[1], 2.0f, 1e-3);
  // below both levels: straight ahead along the model's heading, whatever the stick
  put_f32(o.o + LOBJ_HEADING, 1.5707964f);
  EXPECT_EQ(aim(0.3f), SEQ_IDLE);
  EXPECT_NEAR(points.back()[0], 81.0f, 1e-3);
  EXPECT_EQ(points.size(), 4u);
}

TEST_F(AimTurn, TheReaderAndTheFirstEntry) {
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0u);
  EXPECT_EQ(get_f32(P + ETURN_SEQ_TIME), 0.0f);
  EXPECT_EQ(get_u32(P + ETURN_HEADING), 0xccccccccu);  // nothing else is read
  put_f32(o.o + LOBJ_HEADING, 0.25f);
  EXPECT_EQ(call<s32>(ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{0xffffffff, 0xffffffff, 1, 1.0f, 0}}));  // sequence -1
  EXPECT_EQ(get_f32(P + ETURN_HEADING), 0.25f);
  EXPECT_EQ(get_f32(P + ETURN_WORD20), 0.0f);
  EXPECT_EQ(turn(), -1);
  take_point();
  EXPECT_EQ(points.size(), 1u);  // the entry aims
}

TEST_F(AimTurn, StartingToMoveWithTheStickFarBehindStartsATurn) {
  const struct {
    f32 deg;
    s32 turn;
  } cases[] = {{112.5f, 341}, {-112.5f, 342}, {112.4f, -1}, {-112.4f, -1}, {150.0f, 341}};
  for (const auto& k : cases) {
    call<void>(READ, P, STATE);
    put_u32(P + PARAMS_FIRST, SEQ_IDLE);
    put_u32(P + ETURN_TURN_SEQ, u32(-1));
    const f32 h = heading_for(k.deg);
    put_f32(o.o + LOBJ_HEADING, h);
    put_f32(P + ETURN_HEADING, h);
    tilt(0.9f);
    log.clear();
    call<s32>(UPDATE, 0u, RUNNER, 0.0f);
    EXPECT_EQ(turn(), k.turn) << k.deg;
    if (k.turn != -1) {
      EXPECT_EQ(clips(), (std::vector<Clip>{{u32(k.turn), 0xffffffff, 0, 1.0f, 0}}));
      EXPECT_EQ(get_f32(P + ETURN_TURN_TARGET), 0.0f);  // the camera's heading plus the stick's
      EXPECT_EQ(get_f32(P + ETURN_TURN_RATE), -h * 3.0f);
      EXPECT_EQ(get_u8(P + ETURN_MOVED_OUT), 0u);
      EXPECT_EQ(seq(), 0);
    } else {
      // moving instead: the desired heading (0) is more than half a radian away
      EXPECT_EQ(seq(), k.deg > 0 ? s32(SEQ_TURN_RIGHT_EASE) : s32(SEQ_TURN_LEFT_EASE));
      EXPECT_EQ(clips().size(), 1u);
      EXPECT_EQ(clips()[0].blend, 0u);  // from sequence 0
    }
  }
  // just below the moving level: never a turn, sequence 0 kept
  call<void>(READ, P, STATE);
  put_u32(P + PARAMS_FIRST, SEQ_IDLE);
  put_u32(P + ETURN_TURN_SEQ, u32(-1));
  put_f32(o.o + LOBJ_HEADING, heading_for(150.0f));
  tilt(0.79f);
  log.clear();
  call<s32>(UPDATE, 0u, RUNNER, 0.0f);
  EXPECT_EQ(turn(), -1);
  EXPECT_EQ(seq(), 0);
  EXPECT_TRUE(clips().empty());
}

TEST_F(AimTurn, HeadingTrackingEasesPastHalfARadian) {
  const struct {
    f32 desired;
    u32 seq;
  } cases[] = {{0.5f, SEQ_MOVING}, {0.51f, SEQ_TURN_LEFT_EASE}, {-0.51f, SEQ_TURN_RIGHT_EASE}};
  for (const auto& k : cases) {
    input_heading = k.desired;
    call<void>(TRACK, 0u, RUNNER, 1.0f, 0.0f, 0.9f, 0.5f);
    EXPECT_EQ(u32(seq()), k.seq) << k.desired;
    // 90 degrees per second for half a second, times the remaining turn
    EXPECT_NEAR(get_f32(P + ETURN_HEADING), 0.5f * 1.5707964f * k.desired, 1e-5);
  }
}

TEST_F(AimTurn, ATurnThatMovesOutEndsAtFrame333) {
  put_f32(P + ETURN_HEADING, 0.0f);
  call<void>(START_TURN, 0u, RUNNER, SEQ_TURN_A, 1.0f);
  EXPECT_EQ(get_f32(P + ETURN_TURN_RATE), 3.0f);
  put_u32(P + PARAMS_FIRST, SEQ_IDLE);
  put_vec4(o.o + LOBJ_VELOCITY, {5, 5, 5, 5});
  playing(SEQ_TURN_A, 100);  // before frame 150: standing, turning
  EXPECT_EQ(call<u32>(CONTINUE, 0u, RUNNER, 0.6f, 0.1f), 0u);
  EXPECT_EQ(velocity(), (Vec4{0, 0, 0, 0}));
  EXPECT_NEAR(get_f32(P + ETURN_HEADING), 0.3f, 1e-6);
  EXPECT_EQ(last(model_op(MODEL_OP_SET_HEADING)).f[0], get_f32(P + ETURN_HEADING));
  playing(SEQ_TURN_A, 200);  // after the aiming time: out along the new heading
  log.clear();
  EXPECT_EQ(call<u32>(CONTINUE, 0u, RUNNER, 0.6f, 0.1f), 0u);
  const Vec4 v = velocity();
  EXPECT_NEAR(v[0], 60.0f * std::sin(1.0f), 0.02);  // the game's sine and cosine
  EXPECT_NEAR(v[1], -60.0f * std::cos(1.0f), 0.02);
  EXPECT_EQ(get_u8(P + ETURN_MOVED_OUT), 1u);
  EXPECT_TRUE(calls(op(LOBJ_OP_CLIP_START)).empty());  // frame 250 not reached
  playing(SEQ_TURN_A, 260);
  EXPECT_EQ(call<u32>(CONTINUE, 0u, RUNNER, 0.6f, 0.1f), 0u);
  const Call seven = last(op(LOBJ_OP_CLIP_START));
  EXPECT_EQ((std::vector<u32>{seven.a[1], seven.a[2], seven.a[3], seven.a[4], seven.a[5],
                              seven.a[6]}),
            (std::vector<u32>{SEQ_MOVING, 100, 0, 1, 0xffffffff, 400}));
  EXPECT_EQ(seq(), s32(SEQ_MOVING));
  log.clear();
  playing(SEQ_TURN_A, 333);  // the end: the heading set, no sequence started
  EXPECT_EQ(call<u32>(CONTINUE, 0u, RUNNER, 0.6f, 0.1f), 1u);
  EXPECT_EQ(turn(), -1);
  EXPECT_EQ(get_f32(P + ETURN_HEADING), 1.0f);
  EXPECT_EQ(last(model_op(MODEL_OP_SET_HEADING)).f[0], 1.0f);
  EXPECT_EQ(velocity(), (Vec4{0, 0, 0, 0}));
  EXPECT_TRUE(calls(op(LOBJ_OP_CLIP_START)).empty());
}

TEST_F(AimTurn, ATurnThatStaysEndsWithItsSequence) {
  put_f32(P + ETURN_HEADING, 0.0f);
  call<void>(START_TURN, 0u, RUNNER, SEQ_TURN_B, -1.0f);
  put_u32(P + PARAMS_FIRST, 7);
  playing(SEQ_TURN_B, 400, 1000);  // past frame 333, before the end, not moved out
  EXPECT_EQ(call<u32>(CONTINUE, 0u, RUNNER, 0.1f, 0.1f), 0u);
  EXPECT_EQ(turn(), s32(SEQ_TURN_B));
  log.clear();
  playing(SEQ_TURN_B, 999, 1000);  // the last frame
  EXPECT_EQ(call<u32>(CONTINUE, 0u, RUNNER, 0.1f, 0.1f), 1u);
  EXPECT_EQ(turn(), -1);
  EXPECT_EQ(seq(), 0);
  EXPECT_EQ(clips(), (std::vector<Clip>{{0, 0xffffffff, 1, 1.0f, 0}}));
  EXPECT_EQ(get_f32(P + ETURN_HEADING), -1.0f);
  // While a turn plays the update only continues it.
  call<void>(START_TURN, 0u, RUNNER, SEQ_TURN_B, -1.0f);
  playing(SEQ_TURN_B, 10);
  log.clear();
  call<s32>(UPDATE, 0u, RUNNER, 0.1f);
  take_point();
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(turn(), s32(SEQ_TURN_B));
  EXPECT_EQ(count(model_op(MODEL_OP_SET_HEADING)), 1u);
}

}  // namespace aim_turn_test
}  // namespace sc1_test
