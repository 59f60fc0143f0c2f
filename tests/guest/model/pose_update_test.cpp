// The per-frame pose update on the stand-in for VU0 program 1 (pose = local frame + parent pose):
// the root frame, bones without samples, the samples handed to the bone routine, the mask
// transition records and pruning, the marked bones' early store, the bone matrices and the
// palette copy out of the scratchpad.
#include "tests/guest/model/pose_fixture.h"

namespace model_test {
namespace pose_update_test {

using test::Mat4;
using test::Vec4;

constexpr u32 UPDATE = 0x215430, EVAL = 0x218840;
constexpr u32 ROT_EVAL = 0x0e3000, POS_EVAL = 0x0e3100, DRAW = 0x5e4000, WEIGHTS = 0x5e4200;
constexpr u32 WORLD = 0x5e4300, BOUND = 0x5e4400, BOUND_TABLE = 0x5e4480, BOUND_OP = 0x0e3200;

constexpr Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct EvalCall {
  u32 sample, draw, bone, object, table, previous;
  Vec4 parent_row3;  // pose-table entry b (the parent's, for a chain) while the evaluator runs
  Vec4 entry1_row3;  // pose-table entry 1 (bone 0) while the evaluator runs
};

class PoseUpdate : public PoseTest {
 protected:
  // Bones in a chain (bone b hangs on bone b - 1); local frame b = zeros with row 3 (b + 1, 0, 0,
  // 0); offset matrix b = diag 2 with row 3 (b, 0, 0, 1); mask records {0, 1, 2} and {0, 1, 3}.
  void build() {
    Desc s = runtime_desc();
    s.parents = {0, 1, 2, 3};
    s.mask_records = {bones_set({0, 1, 2}), bones_set({0, 1, 3})};
    built = make(s);
    for (u32 b = 0; b < 4; ++b) {
      const u32 rec = built.bone_records + 192 * b;
      put_mat4(rec, {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {f32(b + 1), 0, 0, 0}}});
      put_mat4(rec + 64, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {f32(b), 0, 0, 1}}});
    }
    put_u8(mixer + 28, 0);  // drive lists as planted here
    for (u32 b = 0; b < 4; ++b) put_u32(drive_list(b), 0);
    put_vec4(0x381e10, {2, 3, 4, 0});
    put_vec4(0x381e20, {1, 0, 0, 1});
    put_f32(INST + 192, 2.5f);
    on_call(ROT_EVAL, [this](GuestContext& c) {
      const u32 b = reg_u32(c, R_A2);
      evals.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1), b, reg_u32(c, R_A3), reg_u32(c, R_T0),
                       reg_u32(c, R_T1), get_vec4(TABLE + 64 * b + 48), get_vec4(TABLE + 64 + 48)});
    });
    on_call(POS_EVAL, [this](GuestContext& c) { pos_bones.push_back(reg_u32(c, R_A2)); });
  }
  u32 drive_list(u32 b) { return get_u32(mixer + 32) + 68 * b; }
  void add_entry(u32 b, u32 rot, u32 pos, f32 weight, u8 object) {
    const u32 l = drive_list(b), n = get_u32(l), e = l + 4 + 16 * n;
    put_f32(WEIGHTS + 4 * (4 * b + n), weight);
    put_u32(e, rot);
    put_u32(e + 4, pos);
    put_u32(e + 8, WEIGHTS + 4 * (4 * b + n));
    put_u8(e + 12, object);
    put_u32(l, n + 1);
  }
  Built built;
  std::vector<EvalCall> evals;
  std::vector<u32> pos_bones;
};

TEST_F(PoseUpdate, EmptyDriveListsGiveEveryBoneTheRootFrame) {
  build();
  const u32 mats = get_u32(INST + 72);
  put_mat4(mats, {{{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}});
  call<void>(UPDATE, INST, 0u, 0u);
  const Mat4 root = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 2.5f, 1}}};
  for (u32 e = 0; e <= 4; ++e) EXPECT_EQ(get_mat4(TABLE + 64 * e), root) << e;
  EXPECT_EQ(g_begin_runs, 1u);
  EXPECT_TRUE(g_bone_runs.empty());
  // Matrix 0 is not written; matrix k = offset k x root frame.
  EXPECT_EQ(get_mat4(mats).at(0), (Vec4{7, 7, 7, 7}));
  for (u32 k = 1; k < 4; ++k)
    EXPECT_EQ(get_mat4(mats + 64 * k),
              (Mat4{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {f32(k), 0, 2.5f, 1}}}))
        << k;
  // The pose update publishes its table before it has program 1 sent.
  expect_program1_sent(TABLE);
  EXPECT_EQ(get_u32(0x399d2c), 0u);
  EXPECT_EQ(get_u8(INST + 276) & 1, 1);
  // Palettes without a mesh: both groups hold all four bones after entry 4; the instance's
  // 2 + 1 matrices are copied out from entry 5.
  const Mat4 pal = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 0, 2.5f, 1}}};
  for (u32 e = 5; e < 13; ++e) EXPECT_EQ(get_mat4(TABLE + 64 * e), pal) << e;
  const u32 out = get_u32(INST + 76);
  EXPECT_EQ(g_spr_writes, (std::vector<SprWrite>{{0x1000d010, out},
                                                 {0x1000d080, TABLE + 64 * 5},
                                                 {0x1000d020, 12},
                                                 {0x1000d000, 0x100}}));
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(get_mat4(out + 64 * k), pal) << k;
}

TEST_F(PoseUpdate, ModeOneWritesThePoseWithoutOffsets) {
  build();
  for (u32 b = 0; b < 4; ++b) add_entry(b, ROT_EVAL, 0, 1.0f, 0);
  call<void>(UPDATE, INST, 0u, 1u);
  const u32 mats = get_u32(INST + 72);
  for (u32 k = 1; k < 4; ++k) EXPECT_EQ(get_mat4(mats + 64 * k), get_mat4(TABLE + 64 * (k + 1))) << k;
  EXPECT_EQ(get_mat4(mats), IDENTITY);
}

TEST_F(PoseUpdate, BonesAreComposedFromTheirSamplesAndParents) {
  build();
  put_u32(OWNER + 1840, DRAW);
  attach_owner();
  put_u32(INST + 32, 0);  // no foot pass
  add_entry(0, ROT_EVAL, POS_EVAL, 0.5f, 0);
  add_entry(0, 0, 0, 0.25f, 1);
  add_entry(1, ROT_EVAL, 0, 1.0f, 0);
  add_entry(3, ROT_EVAL, 0, 1.0f, 1);
  call<void>(UPDATE, INST, 0u, 0u);
  // Bone 2 has no samples: it takes bone 1's pose, and bone 3 builds on that.
  const f32 x[4] = {1, 3, 3, 7};
  for (u32 b = 0; b < 4; ++b) EXPECT_EQ(table_row(b + 1, 3), (Vec4{x[b], 0, 2.5f, 1})) << b;
  ASSERT_EQ(g_bone_runs.size(), 3u);
  EXPECT_EQ(g_bone_runs[0].count, 2u);
  EXPECT_EQ(g_bone_runs[0].weights, (std::vector<f32>{0.5f, 0.25f}));
  EXPECT_EQ(g_bone_runs[0].finals, (std::vector<u32>{0, 1}));  // the second has no rotation
  EXPECT_EQ(g_bone_runs[2].count, 1u);
  const u32 objects = get_u32(mixer + 20);
  ASSERT_EQ(evals.size(), 3u);
  EXPECT_EQ(evals[0].draw, DRAW);
  EXPECT_EQ(evals[0].bone, 0u);
  EXPECT_EQ(evals[0].object, get_u32(objects));
  EXPECT_EQ(evals[0].table, TABLE);
  EXPECT_EQ(evals[0].previous, 0u);
  EXPECT_EQ(evals[0].sample % 16, 0u);
  EXPECT_EQ(evals[2].bone, 3u);
  EXPECT_EQ(evals[2].object, get_u32(objects + 4));
  EXPECT_EQ(pos_bones, (std::vector<u32>{0}));
}

TEST_F(PoseUpdate, SecondEntryGetsThePreviousSample) {
  build();
  add_entry(1, ROT_EVAL, 0, 0.5f, 0);
  add_entry(1, ROT_EVAL, 0, 0.5f, 0);
  call<void>(EVAL, mixer, INST, 0u, TABLE);
  ASSERT_EQ(evals.size(), 2u);
  EXPECT_EQ(evals[1].previous, evals[0].sample);
  EXPECT_EQ(evals[1].sample, evals[0].sample + 80);
}

// Switch set, 25 of 100 elapsed: bone 2 (only in the current record) gets a record of weight
// 0.75, bone 3 (only in the previous one) 0.25; bones 0 and 1 (in both) none.
TEST_F(PoseUpdate, MaskTransitionAppendsIdentitySamples) {
  build();
  for (u32 b = 0; b < 4; ++b) add_entry(b, ROT_EVAL, 0, 1.0f, 0);
  put_u8(0x3992a8, 1);
  put_f32(0x3992ac, 100.0f);
  put_u32(mixer + 40, 0);
  put_u32(mixer + 44, 1);
  put_f32(mixer + 48, 25.0f);
  call<void>(EVAL, mixer, INST, 0u, TABLE);
  ASSERT_EQ(g_bone_runs.size(), 4u);
  EXPECT_EQ(g_bone_runs[0].weights, (std::vector<f32>{1.0f}));
  EXPECT_EQ(g_bone_runs[1].weights, (std::vector<f32>{1.0f}));
  EXPECT_EQ(g_bone_runs[2].weights, (std::vector<f32>{1.0f, 0.75f}));
  EXPECT_EQ(g_bone_runs[2].finals, (std::vector<u32>{0, 1}));
  EXPECT_EQ(g_bone_runs[3].weights, (std::vector<f32>{1.0f, 0.25f}));
  EXPECT_EQ(g_bone_runs[3].count, 2u);
}

TEST_F(PoseUpdate, CompletedTransitionPrunesBonesOutsideTheMask) {
  build();
  for (u32 b = 0; b < 4; ++b) add_entry(b, ROT_EVAL, 0, 1.0f, 0);
  put_u8(0x3992a8, 1);
  put_f32(0x3992ac, 100.0f);
  put_f32(mixer + 48, 100.0f);
  put_u8(mixer + 52, 1);
  call<void>(EVAL, mixer, INST, 0u, TABLE);
  EXPECT_EQ(get_u32(drive_list(3)), 0u);
  EXPECT_EQ(get_u32(drive_list(2)), 1u);
  EXPECT_EQ(g_bone_runs.size(), 3u);
  EXPECT_EQ(get_mat4(TABLE + 64 * 4), get_mat4(TABLE + 64 * 3));  // bone 3 = bone 2's pose
  EXPECT_EQ(get_u8(mixer + 52), 0);
}

TEST_F(PoseUpdate, SwitchClearMeansNoTransitionAndNoPruning) {
  build();
  for (u32 b = 0; b < 4; ++b) add_entry(b, ROT_EVAL, 0, 1.0f, 0);
  put_u8(0x3992a8, 0);
  put_f32(0x3992ac, 100.0f);
  put_f32(mixer + 48, 25.0f);
  put_u8(mixer + 52, 1);
  call<void>(EVAL, mixer, INST, 0u, TABLE);
  ASSERT_EQ(g_bone_runs.size(), 4u);
  for (const BoneRun& r : g_bone_runs) EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(get_u32(drive_list(3)), 1u);
  EXPECT_EQ(get_u8(mixer + 52), 0);
}

// Bone 3 (list 8) hangs on bone 2, the bone before it: with a world matrix it is marked and
// finds bone 2's pose in the table while its evaluators run; without, the entry is still stale.
TEST_F(PoseUpdate, MarkedBoneFindsItsParentWhileItsEvaluatorsRun) {
  build();
  put_mat4(WORLD, IDENTITY);
  for (u32 b = 0; b < 4; ++b) add_entry(b, ROT_EVAL, 0, 1.0f, 0);
  for (u32 world : {0u, WORLD}) {
    evals.clear();
    std::memset(mem_host_ptr(TABLE), 0x7f, 64 * 5);
    call<void>(EVAL, mixer, INST, world, TABLE);
    ASSERT_EQ(evals.size(), 4u);
    if (world != 0)
      EXPECT_EQ(evals[3].parent_row3, (Vec4{6, 0, 2.5f, 1}));
    else
      EXPECT_NE(evals[3].parent_row3, (Vec4{6, 0, 2.5f, 1}));
    // Bone 2 is not marked: its parent (bone 1) is still pending, while a pose further back
    // (bone 0) is in the table.
    EXPECT_NE(evals[2].parent_row3, (Vec4{3, 0, 2.5f, 1}));
    EXPECT_EQ(evals[2].entry1_row3, (Vec4{1, 0, 2.5f, 1}));
  }
}

// The model object's pose step: its instance's pose update with its owner's matrix as the world
// (on the stand-in the sockets' second matrices are pose + world), the owner's own matrix
// untouched.
TEST_F(PoseUpdate, TheModelObjectsStepPosesWithItsOwnersMatrix) {
  Desc s = runtime_desc();
  s.sockets = {1, 3};
  make(s);
  attach_owner();
  const Mat4 world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 9, 1}}};
  put_mat4(WORLD, world);
  call<void>(UPDATE, INST, WORLD, 0u);
  const u32 sockets = get_u32(INST + 128);
  std::vector<Mat4> expected;
  for (u32 k = 0; k < 4; ++k) expected.push_back(get_mat4(sockets + 64 * k));
  EXPECT_EQ(expected[1].at(3)[2], expected[0].at(3)[2] + 9);  // the world is in them
  for (u32 i = 0; i < 256; i += 4) put_u32(sockets + i, 0);
  put_u8(INST + 276, 0);
  put_u32(OWNER + guest::MO_INSTANCE, INST);
  for (u32 holder : {guest::MO_ANIM_HOLDER, guest::MO_MESH_HOLDER, guest::MO_TEX_HOLDERS}) put_u32(OWNER + holder, 1);
  put_mat4(SCENE + guest::GOBJ_MATRIX, world);
  call<void>(0x234030, OWNER);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_mat4(sockets + 64 * k), expected[k]) << k;
  EXPECT_EQ(get_u8(INST + 276) & 1, 1);
  EXPECT_EQ(get_mat4(SCENE + guest::GOBJ_MATRIX), world);
}

TEST_F(PoseUpdate, WorldMatrixReachesTheLookControllerAndTheBoundRecordIsTold) {
  build();
  put_mat4(WORLD, IDENTITY);
  put_u32(INST + 292, BOUND);
  put_u32(BOUND, BOUND_TABLE);
  put_u32(BOUND_TABLE + 16, BOUND_OP);
  u32 told = 0;
  on_call(BOUND_OP, [&](GuestContext& c) { told = reg_u32(c, R_A0); });
  const u32 ctl = controller(1);
  ASSERT_NE(ctl, 0u);
  call<void>(UPDATE, INST, WORLD, 0u);
  EXPECT_EQ(get_u32(ctl + 80), WORLD);
  EXPECT_EQ(told, BOUND);
  // Without list 8 there is no look channel: the controller keeps its word.
  Desc s = runtime_desc();
  s.lists = {{6, {1}}};
  make(s);
  put_u32(controller(1) + 80, 0x1234);
  call<void>(UPDATE, INST, WORLD, 0u);
  EXPECT_EQ(get_u32(controller(1) + 80), 0x1234u);
}

}  // namespace pose_update_test
}  // namespace model_test
