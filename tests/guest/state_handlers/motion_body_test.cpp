// The shared move body: air time, gravity, the step, the messages and events after the collision
// step, the moving-platform ride and the model placement; the damping and the root-motion turn.
#include "guest/startup/startup.h"
#include "tests/guest/state_handlers/sh_fixture.h"
#include "tests/support/low_memory.h"

namespace sh_test {
namespace motion_body_test {

constexpr u32 UPDATE = 0x1296f0, ROTATE = 0x12a500, DAMP = 0x12a680, CARRY = 0x12ab50;
constexpr u32 VEC = 0x5d0000, OUT = 0x5d0100, GROUND = 0x5d0200;
constexpr f32 DT = 0.5f;

class MotionBody : public StateHandlerTest {
 protected:
  void SetUp() override {
    StateHandlerTest::SetUp();
    o = large_object(0);
    set_model_position(o, {0, 0, 10, 1});  // well above the floor: no ground below the probe
  }
  void update() { call<void>(UPDATE, o.o, o.o + LOBJ_VELOCITY, DT); }
  Obj o;
};

TEST_F(MotionBody, NothingForNoObjectOrAHeldOne) {
  call<void>(UPDATE, 0u, 0u, DT);
  put_u32(o.o + LOBJ_HOLDER, 0x1234);
  put_f32(o.o + LOBJ_AIR_TIME, 2.0f);
  update();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(get_f32(o.o + LOBJ_AIR_TIME), 2.0f);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494), F494_AIRBORNE);
}

// An object the heap gave no model object (0 at +468) moves as a model at rest on it would: the
// step starts at its own position (10 above the floor: it falls), its root motion turned by the
// heading is none, and nothing is placed. Low memory, where a model at 0 would be read, holds a
// pattern; nothing is written there.
TEST_F(MotionBody, WithoutAModelObjectTheStepStartsAtTheObject) {
  put_u32(o.o + LOBJ_MODEL, 0);
  put_vec4(o.o + LOBJ_VELOCITY, {2, 0, 0, 0});
  put_vec4(OUT, {9, 9, 9, 9});
  EXPECT_TRUE(test::low_memory_kept([&] {
    call<void>(ROTATE, OUT, o.o);
    update();
  }));
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{0, 0, 0, 1})) << "no root motion";
  EXPECT_TRUE(placed.empty());
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FALLING}));
}

TEST_F(MotionBody, AirTimeGravityAndPlacement) {
  put_f32(o.o + LOBJ_AIR_TIME, 1.0f);
  put_vec4(o.o + LOBJ_VELOCITY, {2, 0, 0, 0});
  put_vec4(o.model + MODEL_ROOT_MOTION, {0, 1, 0, 0});
  update();
  EXPECT_EQ(get_f32(o.o + LOBJ_AIR_TIME), 1.5f);  // airborne last frame: the timer runs
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), -5.0f);  // 0 - 0.5 * 10
  ASSERT_EQ(placed.size(), 1u);
  // step = root motion (heading 0) + velocity * dt; no floor within reach
  EXPECT_EQ(placed[0][0], 1.0f);
  EXPECT_NEAR(placed[0][1], 1.0f, 1e-5f);  // the game's cosine of 0 is a little below 1
  EXPECT_EQ(placed[0][2], 7.5f);
  EXPECT_EQ(last(op(44)).a[1], 0u);               // the ground item handed back
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FALLING}));
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494) & F494_AIRBORNE, F494_AIRBORNE);
}

TEST_F(MotionBody, TheFrameAfterLandingClearsTheAirTime) {
  put_u8(o.o + LOBJ_FLAGS494, 0);  // the last collision step found ground
  put_f32(o.o + LOBJ_AIR_TIME, 1.0f);
  update();
  EXPECT_EQ(get_f32(o.o + LOBJ_AIR_TIME), 0.0f);
  EXPECT_EQ(count(op(424)), 0u);
  // Vetoed, or with both stop bits: no air time either.
  for (auto [veto, bits] : {std::pair<u32, u8>{1, 0}, {0, F488_AIR_STOP}}) {
    put_u8(o.o + LOBJ_FLAGS494, F494_AIRBORNE);
    put_u8(o.o + LOBJ_FLAGS488, bits);
    air_veto = veto;
    put_f32(o.o + LOBJ_AIR_TIME, 1.0f);
    update();
    EXPECT_EQ(get_f32(o.o + LOBJ_AIR_TIME), 0.0f);
  }
}

TEST_F(MotionBody, RailModeHasNoGravityAndNoAirTime) {
  put_u8(o.o + LOBJ_FLAGS489, F489_RAIL);
  put_f32(o.o + LOBJ_AIR_TIME, 1.0f);
  put_vec4(o.o + LOBJ_VELOCITY, {0, 4, 1, 0});
  update();
  EXPECT_EQ(get_f32(o.o + LOBJ_AIR_TIME), 0.0f);
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), 1.0f);
  EXPECT_EQ(count(op(260)), 0u);
  // The rail step is projected on the heading's x axis, but with no adjustment reported the
  // model is placed where the step before the projection led.
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0], (test::Vec4{0, 2, 10.5f, 1}));
}

TEST_F(MotionBody, ComponentCode14StopsGravityUnlessTheObjectWalks) {
  component_code(o.o, 14);
  update();
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), 0.0f);
  put_u8(o.o + LOBJ_FLAGS493, F493_WALKS);
  update();
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), -5.0f);
}

// A hit by the wall sweep that the ground lies under: the hit owner gets the ground message.
TEST_F(MotionBody, GroundContactSendsTheOwnerTheGroundMessage) {
  const Obj x = large_object(1);
  put_string(OMSG3_NAME, "OnStand");
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, -2, 0});
  // X's box, its top 0.55 below where the sweep ends (Q at 13.05 - 3.5).
  world.box(x.o, {0, 0, 8.5f, 1}, {5, 5, 0.5f, 0});
  record_messages(40);
  update();
  const Call c = last(op(32));
  EXPECT_EQ(c.a[0], x.o);
  ASSERT_EQ(messages.size(), 1u);
  const std::vector<u32>& message = messages[0];
  ASSERT_EQ(message.size(), 10u);
  EXPECT_EQ(message[0], OMSG3_VTABLE);
  EXPECT_EQ(message[1], 3u | 40u << 16);
  EXPECT_EQ(message[2], guest::name_hash(ctx, OMSG3_NAME));
  EXPECT_EQ(message[3], OMSG3_NAME);
  EXPECT_EQ(message[8], o.o);
  EXPECT_EQ(message[9], SCRIPT_INSTANCE);
}

class MotionBodyStb1 : public MotionBody {
 protected:
  void SetUp() override {
    MotionBody::SetUp();
    x = OBJ_BASE + 5 * OBJ_STRIDE;
    put_u32(x + 8, CLASS_SCRIPT_TYPE_BASE1);
    put_u32(x + LOBJ_VTABLE, VT_LOBJ);
    gravity = 0.0f;  // no step down: no falling events
    // X's box behind the object, its face (normal +y, the way the object faces: row 1) 0.3
    // beyond where the step back ends.
    world.box(x, {0, -1.3f, 13.05f, 1}, {5, 0.5f, 5, 0});
  }
  // A step back of 0.5 into the box.
  void update() {
    put_vec4(o.o + LOBJ_VELOCITY, {0, -1, 0, 0});
    MotionBody::update();
  }
  u32 x = 0;
};

TEST_F(MotionBodyStb1, ABlockingOwnerRaisesItsEventInsteadOfFacing) {
  put_u8(x + STB1_BLOCKS, 1);
  update();
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_BLOCKED_BY}));
  put_u8(x + STB1_BLOCKS, 0);
  log.clear();
  update();
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FACING_SURFACE}));
  EXPECT_EQ(count(op(32)), 0u);
}

TEST_F(MotionBodyStb1, ACrushingObjectSendsTheCrushMessage) {
  put_u8(o.o + LOBJ_FLAGS489, F489_CRUSH);
  put_u8(x + STB1_CRUSHABLE, 1);
  put_u8(x + STB1_BLOCKS, 1);
  put_u32(o.def + LDEF_SIDE, 4);
  record_messages(52);
  update();
  EXPECT_EQ(last(op(32)).a[0], x);
  ASSERT_EQ(messages.size(), 1u);
  const std::vector<u32>& message = messages[0];
  ASSERT_EQ(message.size(), 13u);
  EXPECT_EQ(message[0], OMSG15_VTABLE);
  EXPECT_EQ(message[1], 15u | 52u << 16);
  EXPECT_EQ(message[8], o.o);
  EXPECT_EQ(message[9], 4u);
  EXPECT_EQ(message[10], 1000000u);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FACING_SURFACE}));
}

TEST_F(MotionBody, TheFacingEventComesFromTheSweepsNormalWithoutAHitRecord) {
  // A wall (normal +y) 0.3 beyond where a step back of 0.5 ends.
  gravity = 0.0f;
  wall({0, -0.8f, 13.05f, 1}, {0, 1, 0, 0});
  put_vec4(o.o + LOBJ_VELOCITY, {0, -1, 0, 0});
  update();
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FACING_SURFACE}));
  // Facing away from that normal: no event.
  log.clear();
  put_vec4(o.o + LOBJ_ROW1, {0, -1, 0, 0});
  put_vec4(o.o + LOBJ_VELOCITY, {0, -1, 0, 0});
  update();
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(MotionBody, DampingScalesXAndY) {
  const struct {
    f32 dt;
    test::Vec4 out;
  } cases[] = {
      {0.0f, {3, -2, 5, 7}},
      {1.0f / 6.0f, {0, 0, 5, 7}},  // dt * 6 = 1
      {1.0f, {0, 0, 5, 7}},
  };
  for (const auto& k : cases) {
    put_vec4(VEC, {3, -2, 5, 7});
    call<void>(DAMP, VEC, k.dt);
    EXPECT_EQ(get_vec4(VEC), k.out) << k.dt;
  }
  put_vec4(VEC, {10, 20, 5, 7});
  call<void>(DAMP, VEC, 0.1f);  // k = 0.6
  EXPECT_NEAR(get_f32(VEC), 4.0f, 1e-5f);
  EXPECT_NEAR(get_f32(VEC + 4), 8.0f, 1e-5f);
}

TEST_F(MotionBody, RootMotionTurnsWithTheModelHeading) {
  put_vec4(o.model + MODEL_ROOT_MOTION, {0, 2, 3, 0});
  put_f32(o.o + LOBJ_HEADING, 1.5707964f);  // facing -x
  call<void>(ROTATE, OUT, o.o);
  EXPECT_NEAR(get_f32(OUT), -2.0f, 1e-5f);
  EXPECT_NEAR(get_f32(OUT + 4), 0.0f, 1e-5f);
  EXPECT_NEAR(get_f32(OUT + 8), 3.0f, 1e-5f);
}

TEST_F(MotionBody, AMovingWorldItemCarriesTheObject) {
  constexpr u32 STEP = 0x5d0300;
  const u32 component = add_component(o.o, COMPONENT_KEY_MOVER);
  put_u8(component + MOVER_COMPONENT_FLAG, 9);
  put_vec4(STEP, {1, 0, 0, 0});
  put_vec4(VEC, {0, 0, 0, 0});
  put_u32(GROUND, 0);
  // The ground item's surface at x = 0.5, which the step's segment from the raised model
  // position (0, 0, 12) to (1, 0, 12) crosses; it leads into item 13, moved by (5, 6, 0).
  world.linked_surface({0.5f, -5, 7, 1}, {0, 10, 0, 0}, {0, 0, 10, 0}, {5, 6, 0, 1}, 13);
  // Not a moving item: nothing.
  call<void>(CARRY, o.o, STEP, VEC, GROUND);
  EXPECT_EQ(get_vec4(VEC), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(GROUND), 0u);
  world.item_has_portals(true);
  call<void>(CARRY, o.o, STEP, VEC, GROUND);
  EXPECT_EQ(get_vec4(VEC), (test::Vec4{6, 6, 10, 1}));  // model position + step, moved
  EXPECT_EQ(get_u32(GROUND), 13u);
  EXPECT_EQ(get_u8(component + MOVER_COMPONENT_FLAG), 0u);
  // A step that stops short of the surface stays where it is.
  put_u8(component + MOVER_COMPONENT_FLAG, 9);
  put_vec4(STEP, {0.4f, 0, 0, 0});
  put_vec4(VEC, {0, 0, 0, 0});
  put_u32(GROUND, 0);
  call<void>(CARRY, o.o, STEP, VEC, GROUND);
  EXPECT_EQ(get_vec4(VEC), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(GROUND), 0u);
  EXPECT_EQ(get_u8(component + MOVER_COMPONENT_FLAG), 9u);
}

}  // namespace motion_body_test
}  // namespace sh_test
