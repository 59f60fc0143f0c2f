#include "tests/guest/model/model_obj_extras_fixture.h"

namespace model_extras_test {
namespace detail_level_test {

constexpr u32 UPDATE_DETAIL = 0x235b80, REAPPLY = 0x236130;
constexpr u32 LOD_DRAW = 1792, PREV = 1824, COUNT = 1828, LEVEL = 1832, ANIM_DETAIL = 1836;
constexpr u32 CAMERA_FIELD = 1844, TIME_LEFT = 1184, COUNTDOWN = 152, PERIOD = 148;
constexpr u32 CAMERA = 0x650000, DRAW_TABLE = 0x651000, COMPONENT = 0x652000;
constexpr u32 DRAW_DISTANCE_OP = 0x0e2000, DRAW_BYTE_OP = 0x0e2100;
constexpr u32 DRAWS[3] = {0x653000, 0x653100, 0x653200};

class Detail : public ModelObjTest {
 protected:
  struct Told {
    u32 draw;
    f32 distance;
  };
  std::vector<Told> told;
  std::vector<std::pair<u32, u32>> bytes;

  void SetUp() override {
    ModelObjTest::SetUp();
    put_u32(OBJ + CAMERA_FIELD, CAMERA);
    put_vec4(CAMERA + 1680, {0, 0, 0, 1});  // the camera's eye
    put_words(guest::MODEL_LOD_THRESHOLDS, {f32_bits(50), f32_bits(0), f32_bits(100), f32_bits(40),
                                            f32_bits(300), f32_bits(90)});
    put_vtable(DRAW_TABLE, {0, 0, DRAW_DISTANCE_OP, DRAW_BYTE_OP});
    on_call(DRAW_DISTANCE_OP, [this](GuestContext& c) { told.push_back({reg_u32(c, R_A0), c.fpr[12].f}); });
    on_call(DRAW_BYTE_OP, [this](GuestContext& c) {
      bytes.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1)});
    });
    for (u32 i = 0; i < 3; ++i) {
      put_u32(DRAWS[i], DRAW_TABLE);
      put_u32(OBJ + LOD_DRAW + 4 * i, DRAWS[i]);
    }
    put_u32(OBJ + M_DRAW, DRAWS[0]);
    put_u32(OBJ + COUNT, 3);
    put_u32(MIXER + guest::MIX_MASK, 0);
  }
  // The owner at distance x from the camera's eye; one update.
  void at(f32 x) {
    put_vec4(OWNER + 112, {x, 0, 0, 1});
    call<void>(UPDATE_DETAIL, OBJ);
  }
  s32 level() { return s32(get_u32(OBJ + LEVEL)); }
};

TEST_F(Detail, LevelsStepOnceWithRisingAndFallingThresholds) {
  struct Step {
    f32 distance;
    s32 level;
  } steps[] = {
      {10, 0},   {60, 1},   // up(0) = 50 crossed while rising
      {55, 1},             // falling, above down(1) = 40
      {40, 0},             // down(1) reached
      {200, 1},            // a jump past up(1) still gives one level
      {201, 2},            // rising again: the next level
      {500, 2},            // the last level never rises
      {95, 2}, {90, 1},    // down(2) = 90
      {90, 1},             // an unchanged distance keeps the level
  };
  for (const Step& s : steps) {
    at(s.distance);
    EXPECT_EQ(level(), s.level) << s.distance;
    EXPECT_EQ(get_u32(OBJ + M_DRAW), DRAWS[s.level]) << s.distance;
    EXPECT_EQ(get_f32(OBJ + PREV), s.distance);
  }
  // the current draw object is told the distance on every update, after a switch
  ASSERT_EQ(told.size(), std::size(steps));
  for (size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].draw, DRAWS[steps[i].level]) << i;
    EXPECT_EQ(told[i].distance, steps[i].distance) << i;
  }
  EXPECT_TRUE(bytes.empty());  // no component 2 on the owner
}

TEST_F(Detail, WithoutCameraOrOwnerTheDistanceIsZero) {
  at(500);
  at(501);
  ASSERT_EQ(level(), 2);
  put_u32(OBJ + CAMERA_FIELD, 0);
  at(500);  // 0.0 now: falls one level
  EXPECT_EQ(level(), 1);
  EXPECT_EQ(get_f32(OBJ + PREV), 0.0f);
  at(500);  // unchanged 0.0: stays
  EXPECT_EQ(level(), 1);
  put_u32(OBJ + CAMERA_FIELD, CAMERA);
  put_u32(OBJ + M_OWNER, 0);
  put_f32(OBJ + PREV, 50.0f);
  call<void>(UPDATE_DETAIL, OBJ);
  EXPECT_EQ(level(), 0);
  EXPECT_EQ(told.back().distance, 0.0f);
}

TEST_F(Detail, OneLevelNeverRises) {
  put_u32(OBJ + COUNT, 1);
  at(10);
  at(1000);
  EXPECT_EQ(level(), 0);
  EXPECT_EQ(get_u32(OBJ + M_DRAW), DRAWS[0]);
}

TEST_F(Detail, ComponentTwoHandsItsByteToTheDrawObject) {
  put_u32(OWNER + guest::GOBJ_COMPONENTS, COMPONENT + 64);
  put_u32(COMPONENT + 64 + guest::CLINK_KEY, 1);
  put_u32(COMPONENT + 64 + guest::CLINK_NEXT, COMPONENT);
  put_u32(COMPONENT + guest::CLINK_KEY, 2);
  put_u8(COMPONENT + 70, 0xc7);
  at(10);
  ASSERT_EQ(bytes.size(), 1u);
  EXPECT_EQ(bytes[0], (std::pair<u32, u32>{DRAWS[0], 0xc7}));
}

TEST_F(Detail, AnimationDetailEntryByDistance) {
  put_details({0, 30, 80});
  put_u32(MIXER + guest::MIX_MASK, 7);
  struct Case {
    f32 distance;
    u32 index;
  } cases[] = {{30, 1}, {29.9f, 0}, {80, 2}, {1000, 2}, {0, 0}};
  for (const Case& k : cases) {
    at(k.distance);
    EXPECT_EQ(get_u32(OBJ + ANIM_DETAIL), k.index) << k.distance;
    EXPECT_EQ(get_u32(MIXER + guest::MIX_MASK), k.index) << k.distance;
  }
  // the same index again does not select: the mixer keeps what it holds
  put_u32(MIXER + guest::MIX_MASK, 9);
  at(5);
  EXPECT_EQ(get_u32(MIXER + guest::MIX_MASK), 9u);
  // fewer than two entries: index 0
  put_details({50});
  put_u32(OBJ + ANIM_DETAIL, 3);
  at(1000);
  EXPECT_EQ(get_u32(OBJ + ANIM_DETAIL), 0u);
}

TEST_F(Detail, ReapplyUpdatesTheDetailThenCyclesThePalette) {
  put_f32(OBJ + TIME_LEFT, 5.0f);
  put_f32(OBJ + COUNTDOWN, 1.0f);
  put_f32(OBJ + PERIOD, 1.0f);
  put_vec4(OWNER + 112, {60, 0, 0, 1});
  call<void>(REAPPLY, OBJ, 0.25f);
  EXPECT_EQ(get_f32(OBJ + PREV), 60.0f);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(get_f32(OBJ + TIME_LEFT), 4.75f);
  EXPECT_EQ(get_f32(OBJ + COUNTDOWN), 0.75f);
}

}  // namespace detail_level_test
}  // namespace model_extras_test
