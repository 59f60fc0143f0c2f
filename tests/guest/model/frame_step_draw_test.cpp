// The model object's frame step, pose and draw, release of its bound elements, bounds, time and
// decal count. (The pose and bounds steps are tested on the VU0 stand-in, beside the pose update
// and the bounds transform.)
#include <gtest/gtest.h>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/render_lists/render_lists.h"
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
  step(0, {2, 3, 0.5f, 0});
  EXPECT_EQ(get_u8(INST + MINST_FLAGS), MINST_FLAG_POSED);  // no time step
  put_u8(INST + MINST_FLAGS, 0);
  call<void>(0x234030, OBJ);
  EXPECT_EQ(get_u8(INST + MINST_FLAGS), 0);  // a pose update would mark the instance posed
  put_u32(guest::DTYPE_VIEW, 0x777);
  call<void>(0x2340c0, OBJ, 0x1234u, 1u, 2u);
  EXPECT_EQ(get_u32(guest::DTYPE_VIEW), 0x777u);  // no view set, nothing drawn
  EXPECT_EQ(get_u32(guest::J_RING_HEAD), 0u);     // no ground mark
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

// The object's groups are batch sets of one batch each, of a registered draw type: the
// registry queues them as frame nodes, in the order they were handed to it.
class Draw : public FrameStep {
 protected:
  static constexpr u32 GROUPS = 0x5c4000, DECALS = 0x5c4100, CAMERA = 0x5c4200;
  static constexpr u32 BATCHES = 0x5c7000, TYPE = 0x1012;
  void SetUp() override {
    FrameStep::SetUp();
    guest::dtype_registry_init(ctx);
    guest::dtype_register_all(ctx);
    put_words(GROUPS, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
    for (u32 g : {GROUPS, GROUPS + 16, GROUPS + 32, DECALS}) group(g);
    put_u32(OBJ + MO_MAIN_GROUP_COUNT, 3);
    put_u32(OBJ + MO_MAIN_GROUPS, GROUPS);
    put_u32(OBJ + MO_DECAL_GROUP_COUNT, 1);
    put_u32(OBJ + MO_DECAL_GROUPS, DECALS);
    put_u32(OBJ + MO_DRAW_OBJECT, DRAW);
  }
  // Group `g`: one batch (its owner word naming the group), bound in the registry.
  void group(u32 g) {
    const u32 b = BATCHES + 0x40 * ((g - GROUPS) / 16);
    put_u32(g + MGROUP_ELEMENT_COUNT, 1);
    put_u32(g + MGROUP_ELEMENTS, b);
    put_u32(b, g);
    put_u16(b + 14, u16(TYPE));
    guest::dtype_bind_records(ctx, g, 0);
  }
  // The groups the registry was handed since the frame began, with the draw flags (7), the
  // owner (the draw object) and the view of every node.
  std::vector<u32> drawn() {
    std::vector<u32> out;
    for (u32 n = 0; n < get_u32(guest::DTYPE_NODE_COUNT); ++n) {
      const u32 node = guest::DTYPE_NODES + guest::DN_BYTES * n;
      EXPECT_EQ(get_u8(node + guest::DN_FLAGS), 7u);
      EXPECT_EQ(get_u32(node + guest::DN_OWNER), DRAW);
      EXPECT_EQ(get_u32(node + guest::DN_VIEW), CAMERA);
      out.push_back(get_u32(get_u32(node + guest::DN_BATCH)));
    }
    return out;
  }
  void draw_frame() {
    guest::dtype_frame_begin(ctx);
    call<void>(0x2340c0, OBJ, CAMERA, 5u, 7u);
  }
};

TEST_F(Draw, AlternateLayerGroupsNeedTheFlag) {
  draw_frame();
  EXPECT_EQ(get_u32(guest::DTYPE_VIEW), CAMERA);  // the registry's view, its bucket kept
  EXPECT_EQ(get_u32(OBJ + MO_CAMERA), CAMERA);
  EXPECT_EQ(get_u32(OBJ + MO_DRAW_ARG), 5u);
  EXPECT_EQ(drawn(), (std::vector<u32>{GROUPS, GROUPS + 32}));
  put_u8(OBJ + MO_FLAGS, MOF_ALT_LAYER);
  draw_frame();
  EXPECT_EQ(drawn(), (std::vector<u32>{GROUPS, GROUPS + 16, GROUPS + 32}));
  EXPECT_EQ(get_u32(guest::J_RING_HEAD), 0u);  // no ground mark
}

TEST_F(Draw, DecalGroupsNeedARectangleAndMarksFollowTheByte) {
  put_u32(OBJ + MO_DECAL_COUNTS + 8, 2);
  put_u8(OBJ + MO_GROUND_MARK, 1);
  EXPECT_EQ(call<s32>(0x2359b0, OBJ), 2);
  draw_frame();
  EXPECT_EQ(drawn(), (std::vector<u32>{GROUPS, GROUPS + 32, DECALS}));
  // One drop for the water ripples under the owner (x 10, y 20), of size 0.26.
  ASSERT_EQ(get_u32(guest::J_RING_HEAD), 1u);
  EXPECT_EQ(get_u32(guest::J_DROPS + guest::WDROP_SIZE), 0x3e851eb8u);
  guest::vu1draw_j_drop_add(ctx, 10.0f, 20.0f, 1.0f);  // the same place, for its cells
  const u32 second = guest::J_DROPS + guest::J_DROP_BYTES;
  EXPECT_EQ(get_u32(guest::J_DROPS + guest::WDROP_X), get_u32(second + guest::WDROP_X));
  EXPECT_EQ(get_u32(guest::J_DROPS + guest::WDROP_Y), get_u32(second + guest::WDROP_Y));
  // Counts that cancel out draw no decal groups.
  put_u32(OBJ + MO_DECAL_COUNTS, 0xfffffffeu);
  EXPECT_EQ(call<s32>(0x2359b0, OBJ), 0);
  draw_frame();
  EXPECT_EQ(drawn(), (std::vector<u32>{GROUPS, GROUPS + 32}));
}

TEST_F(Draw, ReleaseVisitsEveryElementOfTheMainGroups) {
  // Three bound batches in two groups, each in a state slot of its own (programs 1, 2, 3),
  // every slot held once more by an owner set: release lets each go once.
  put_words(GROUPS, {0, 0, 2, 0x5c5000, 0, 0, 0, 0, 0, 0, 1, 0x5c6000});
  const u32 batches[] = {0x5c5000, 0x5c5028, 0x5c6000};
  for (u32 i = 0; i < 3; ++i) {
    put_u16(batches[i] + 12, u16(i + 1));
    put_u16(batches[i] + 14, u16(TYPE));
  }
  guest::dtype_bind_records(ctx, GROUPS, 0);
  guest::dtype_bind_records(ctx, GROUPS + 32, 0);
  const u32 entry = guest::dtype_entry(guest::dtype_find(ctx, TYPE));
  const auto refs = [&](u32 b) {
    return get_u32(guest::dtype_slot(entry, get_u32(b + 8)) + guest::DTS_REFS);
  };
  for (u32 b : batches) put_u32(guest::dtype_slot(entry, get_u32(b + 8)) + guest::DTS_REFS, 2);
  put_u32(OBJ + MO_TEX_HOLDERS, 0);  // release does not ask for a complete object
  call<void>(0x233d70, OBJ);
  for (u32 b : batches) EXPECT_EQ(refs(b), 1u) << std::hex << b;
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
