// The model object's frame step, pose and draw, release of its bound elements, bounds, time and
// decal count. (The pose and bounds steps are tested on the VU0 stand-in, beside the pose update
// and the bounds transform.)
#include <gtest/gtest.h>

#include "tests/guest/model/model_object_fixture.h"

namespace model_test {
namespace frame_step_draw_test {

class FrameStep : public ModelObjectTest {
 protected:
  void SetUp() override {
    ModelObjectTest::SetUp();
    put_u32(OBJ + MO_ANIM_HOLDER, ANIM_HOLDER);
    put_u32(OBJ + MO_MESH_HOLDER, MESH_HOLDER);
    put_u32(OBJ + MO_TEX_HOLDERS, TEX_HOLDER);
    put_mat4(OWNER + GOBJ_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
    put_vec4(OWNER + GOBJ_POSITION, {10, 20, 30, 1});
    put_vec4(OBJ + MO_WORLD_TRANSLATION, {0, 0, 0, 5});
    put_u8(INST + MINST_FLAGS, MINST_FLAG_POSED);
    on_call(OP_SET_MATRIX, [this](GuestContext& c) {
      moved_to.push_back(get_vec4(reg_u32(c, R_A1) + 48));
    });
  }
  void step(u32 hold, Vec4 d) {
    put_vec4(INST + MINST_ROOT_MOTION, d);
    call<void>(0x233ee0, OBJ, hold, 0.016f);
  }
  std::vector<Vec4> moved_to;
};

TEST_F(FrameStep, RootMotionMovesTheOwnerInItsOwnFrame) {
  step(0, {2, 3, 0.5f, 9});
  ASSERT_EQ(moved_to.size(), 1u);
  EXPECT_EQ(moved_to[0][0], 7.0f);
  EXPECT_EQ(moved_to[0][1], 22.0f);
  EXPECT_EQ(moved_to[0][2], 30.5f);
  EXPECT_EQ(get_vec4(OBJ + MO_ROOT_MOTION), (Vec4{2, 3, 0.5f, 9}));
  EXPECT_EQ(get_vec4(INST + MINST_ROOT_MOTION), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(OBJ + MO_WORLD_TRANSLATION), (Vec4{10, 20, 30, 5}));
  EXPECT_EQ(get_u8(INST + MINST_FLAGS) & MINST_FLAG_POSED, 0);  // the time step ran
}

TEST_F(FrameStep, HeldOrZeroMotionLeavesTheOwner) {
  step(1, {2, 3, 0.5f, 0});
  EXPECT_TRUE(moved_to.empty());
  EXPECT_EQ(get_vec4(OBJ + MO_ROOT_MOTION), (Vec4{2, 3, 0.5f, 0}));
  step(0, {0, 0, 0, 4});
  EXPECT_TRUE(moved_to.empty());
  EXPECT_EQ(get_vec4(OBJ + MO_ROOT_MOTION), (Vec4{0, 0, 0, 4}));
}

TEST_F(FrameStep, AnIncompleteObjectDoesNothing) {
  put_u32(OBJ + MO_TEX_HOLDERS, 0);
  put_u8(OBJ + MO_GROUND_MARK, 1);
  record_at(DTYPE_SET_CURRENT);
  step(0, {2, 3, 0.5f, 0});
  EXPECT_EQ(get_u8(INST + MINST_FLAGS), MINST_FLAG_POSED);  // no time step
  put_u8(INST + MINST_FLAGS, 0);
  call<void>(0x234030, OBJ);
  EXPECT_EQ(get_u8(INST + MINST_FLAGS), 0);  // a pose update would mark the instance posed
  call<void>(0x2340c0, OBJ, 0x1234u, 1u, 2u);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(moved_to.empty());
  EXPECT_EQ(get_vec4(INST + MINST_ROOT_MOTION), (Vec4{2, 3, 0.5f, 0}));
  EXPECT_EQ(get_u32(OBJ + MO_CAMERA), 0u);
}

TEST_F(FrameStep, TimeIsPassedInWholeMilliseconds) {
  // The second instance is a morph controller whose slot 0 track runs at rate 1 from
  // 0x60000000 (its length far beyond): the time step moves it by the milliseconds given.
  constexpr u32 TRACK = SECOND + 0x40, START = 0x60000000;
  for (u32 i = 0; i < 0x80; i += 4) put_u32(SECOND + i, 0);
  put_f32(SECOND + MORPH_CTL_SCALE, 1.0f);
  put_u32(SECOND + MORPH_CTL_SLOT0, TRACK);
  put_u32(SECOND + MORPH_CTL_SLOT1, TRACK);
  put_u8(SECOND + MORPH_CTL_ACTIVE0, 1);
  put_u32(TRACK + MTRACK_LENGTH, 0x7fffffff);
  put_f32(TRACK + MTRACK_RATE, 1.0f);
  put_u32(OBJ + MO_SECOND_INSTANCE, SECOND);
  const struct {
    f32 seconds;
    u32 ms;
  } cases[] = {{1.5f, 1500}, {0.0004f, 0}, {3000000.0f, 3000000000u}, {-1.0f, 0xfffffc18u}};
  for (const auto& k : cases) {
    put_u32(TRACK + MTRACK_TIME, START);
    call<void>(0x235fb0, OBJ, k.seconds);
    EXPECT_EQ(get_u32(TRACK + MTRACK_PREV), START) << k.seconds;
    EXPECT_EQ(get_u32(TRACK + MTRACK_TIME), START + k.ms) << k.seconds;
    EXPECT_EQ(get_u8(TRACK + MTRACK_HELD), 0) << k.seconds;
  }
  put_u32(OBJ + MO_SECOND_INSTANCE, 0);
  put_u32(TRACK + MTRACK_TIME, START);
  call<void>(0x235fb0, OBJ, 1.0f);
  EXPECT_EQ(get_u32(TRACK + MTRACK_TIME), START);
}

class Draw : public FrameStep {
 protected:
  static constexpr u32 GROUPS = 0x5c4000, DECALS = 0x5c4100, CAMERA = 0x5c4200;
  void SetUp() override {
    FrameStep::SetUp();
    put_words(GROUPS, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
    put_u32(OBJ + MO_MAIN_GROUP_COUNT, 3);
    put_u32(OBJ + MO_MAIN_GROUPS, GROUPS);
    put_u32(OBJ + MO_DECAL_GROUP_COUNT, 1);
    put_u32(OBJ + MO_DECAL_GROUPS, DECALS);
    put_u32(OBJ + MO_DRAW_OBJECT, DRAW);
    record_at(DTYPE_SET_CURRENT);
    record_at(DTYPE_PROCESS_ITEM);
    record_at(GROUND_MARK_POST);
  }
  std::vector<u32> drawn() {
    std::vector<u32> out;
    for (const Recorded& r : calls_to(DTYPE_PROCESS_ITEM)) {
      EXPECT_EQ(r.ints[1], 7u);
      EXPECT_EQ(r.ints[2], DRAW);
      EXPECT_EQ(r.ints[3], 5u);
      out.push_back(r.ints[0]);
    }
    return out;
  }
};

TEST_F(Draw, AlternateLayerGroupsNeedTheFlag) {
  call<void>(0x2340c0, OBJ, CAMERA, 5u, 7u);
  ASSERT_EQ(calls_to(DTYPE_SET_CURRENT).size(), 1u);
  EXPECT_EQ(calls_to(DTYPE_SET_CURRENT)[0].ints[0], CAMERA);
  EXPECT_EQ(calls_to(DTYPE_SET_CURRENT)[0].ints[1], 0u);
  EXPECT_EQ(get_u32(OBJ + MO_CAMERA), CAMERA);
  EXPECT_EQ(get_u32(OBJ + MO_DRAW_ARG), 5u);
  EXPECT_EQ(drawn(), (std::vector<u32>{GROUPS, GROUPS + 32}));
  calls.clear();
  put_u8(OBJ + MO_FLAGS, MOF_ALT_LAYER);
  call<void>(0x2340c0, OBJ, CAMERA, 5u, 7u);
  EXPECT_EQ(drawn(), (std::vector<u32>{GROUPS, GROUPS + 16, GROUPS + 32}));
  EXPECT_TRUE(calls_to(GROUND_MARK_POST).empty());
}

TEST_F(Draw, DecalGroupsNeedARectangleAndMarksFollowTheByte) {
  put_u32(OBJ + MO_DECAL_COUNTS + 8, 2);
  put_u8(OBJ + MO_GROUND_MARK, 1);
  EXPECT_EQ(call<s32>(0x2359b0, OBJ), 2);
  call<void>(0x2340c0, OBJ, CAMERA, 5u, 7u);
  EXPECT_EQ(drawn(), (std::vector<u32>{GROUPS, GROUPS + 32, DECALS}));
  const auto marks = calls_to(GROUND_MARK_POST);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].floats[0], 10.0f);
  EXPECT_EQ(marks[0].floats[1], 20.0f);
  EXPECT_EQ(f32_bits(marks[0].floats[2]), 0x3e851eb8u);
  // Counts that cancel out draw no decal groups.
  put_u32(OBJ + MO_DECAL_COUNTS, 0xfffffffeu);
  EXPECT_EQ(call<s32>(0x2359b0, OBJ), 0);
  calls.clear();
  call<void>(0x2340c0, OBJ, CAMERA, 5u, 7u);
  EXPECT_EQ(drawn(), (std::vector<u32>{GROUPS, GROUPS + 32}));
}

TEST_F(Draw, ReleaseVisitsEveryElementOfTheMainGroups) {
  put_words(GROUPS, {0, 0, 2, 0x5c5000, 0, 0, 0, 0, 0, 0, 1, 0x5c6000});
  record_at(DTYPE_RELEASE_ITEM);
  put_u32(OBJ + MO_TEX_HOLDERS, 0);  // release does not ask for a complete object
  call<void>(0x233d70, OBJ);
  std::vector<u32> released;
  for (const Recorded& r : calls_to(DTYPE_RELEASE_ITEM)) released.push_back(r.ints[0]);
  EXPECT_EQ(released, (std::vector<u32>{0x5c5000, 0x5c5028, 0x5c6000}));
}

TEST_F(FrameStep, BoundsWithoutABoxAreTheDefaultAroundTheOwner) {
  constexpr u32 MIN = 0x5c4300, MAX = 0x5c4310, ORIGIN = 0x5c4320;
  put_u32(INST + MINST_REF_BOX_MIN, 0x7f7fffff);
  call<void>(0x2348c0, OBJ, MIN, MAX, 0u);
  EXPECT_EQ(get_vec4(MIN), (Vec4{7, 17, 30, 0}));
  EXPECT_EQ(get_vec4(MAX), (Vec4{13, 23, 36, 0}));
  put_vec4(INST + MINST_REF_BOX_MIN, {-1, -2, -3, 8});
  put_vec4(INST + MINST_REF_BOX_MAX, {1, 2, 3, 9});
  put_vec4(ORIGIN, {100, 200, 300, 400});
  call<void>(0x2348c0, OBJ, MIN, MAX, ORIGIN);
  EXPECT_EQ(get_vec4(MIN), (Vec4{99, 198, 297, 8}));
  EXPECT_EQ(get_vec4(MAX), (Vec4{101, 202, 303, 9}));
}

}  // namespace frame_step_draw_test
}  // namespace model_test
