// List-3 and list-5 members: the object's pose from its tracks and placement, the world item
// carried along, list-3 part matrices, list-5 part values offered to the pools, and the seeks.
#include "guest/pooled_records/softbody.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace list3_list5_test {

using namespace guest;

constexpr u32 M = 0x650000, PARTS = 0x651000, OBJ = 0x652000, OBJ_TABLE = 0x652200;
constexpr u32 OBJ_FN = 0x0d2000;

class MemberPose : public SeqTest {
 protected:
  void SetUp() override {
    SeqTest::SetUp();
    put_u32(OBJ + GOBJ_VTABLE, OBJ_TABLE);
    for (u32 s = 0; s < 128; s += 4) {
      put_u32(OBJ_TABLE + s, OBJ_FN + s);
      record(OBJ_FN + s);
    }
    // The object's matrix operation keeps the matrix and its translation as the position.
    record(OBJ_FN + GOBJ_SLOT_SET_MATRIX, [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      for (u32 i = 0; i < 64; i += 4) put_u32(OBJ + GOBJ_MATRIX + i, get_u32(m + i));
      put_vec4(OBJ + GOBJ_POSITION, get_vec4(m + 48));
    });
    put_u32(M + SEQL3_OBJECT, OBJ);
    guest::seq_track_clear(ctx, M + SEQL3_POS);
    guest::seq_track_clear_rot(ctx, M + SEQL3_ROT);
    put_vec4(M + SEQL3_POS_VALUE, {1, 2, 3, 9});
    put_vec4(OBJ + GOBJ_POSITION, {7, 7, 7, 1});
    put_u32(OBJ + GOBJ_PROPERTY, 0xffffffffu);
    portal(0, 4, 5.0f, 6);
  }
  Mat4 object_matrix() { return get_mat4(OBJ + GOBJ_MATRIX); }
};

TEST_F(MemberPose, ObjectFollowsTheTracksThroughThePlacement) {
  for (u32 entry : {0x1db370u, 0x1db990u}) {
    SCOPED_TRACE(entry);
    calls.clear();
    put_u32(M + SEQL3_PLACE_MODE, 0);
    call<void>(entry, M, 16.0f);
    EXPECT_EQ(object_matrix(), (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}}));
    EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_SET_PROPERTY), 0u);  // no world item
    // Mode 2: through the placement matrix (a quarter turn about z, then moved by 10 in x).
    put_u32(M + SEQL3_PLACE_MODE, SEQ_PLACE_MAPPED);
    put_mat4(M + SEQL3_PLACE_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
    put_u32(OBJ + GOBJ_PROPERTY, 4);
    call<void>(entry, M, 16.0f);
    const Mat4 m = object_matrix();
    EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{8, 1, 3, 1}));
    EXPECT_NEAR(m[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[1][0], -1.0f, 1e-6f);
    // The world item goes with the move (from (1, 2, 3) to (8, 1, 3) across item 4's portal at
    // x = 5 into item 6), and the object is told every frame.
    ASSERT_EQ(count(OBJ_FN + GOBJ_SLOT_SET_PROPERTY), 1u);
    EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY)[0].a[1], 6u);
    // Without a surface on the way the item stays.
    put_u32(OBJ + GOBJ_PROPERTY, 4);
    calls.clear();
    call<void>(entry, M, 16.0f);
    ASSERT_EQ(count(OBJ_FN + GOBJ_SLOT_SET_PROPERTY), 1u);
    EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY)[0].a[1], 4u);
    put_u32(OBJ + GOBJ_PROPERTY, 0xffffffffu);
  }
}

TEST_F(MemberPose, List3PartsGetTheirMatricesThroughTheManager) {
  put_u32(M + SEQL3_PART_COUNT, 3);
  put_u32(M + SEQL3_PARTS, PARTS);
  // Part 0: position (1, 0, 0) in object space; part 1: nothing; part 2: rotation only.
  for (u32 i = 0; i < 3 * 92; i += 4) put_u32(PARTS + i, 0);
  put_vec4(PARTS + SEQTRK_OUT, {1, 0, 0, 0});
  put_u8(PARTS + 88, 1);
  put_vec4(PARTS + 2 * 92 + 44 + SEQTRK_OUT, {0, 0, 0, 2});  // normalised to (0, 0, 0, 1)
  put_u8(PARTS + 2 * 92 + 89, 1);
  manager_results[72] = [this](GuestContext& c) {
    const u32 m = reg_u32(c, R_A3);
    put_vec4(m + 48, {5, 6, 7, 1});
    return 0u;
  };
  std::vector<Mat4> set;
  manager_results[76] = [&](GuestContext& c) {
    set.push_back(get_mat4(reg_u32(c, R_A3)));
    return 0u;
  };
  call<void>(0x1db370, M, 0.0f);
  ASSERT_EQ(manager_calls(76).size(), 2u);
  EXPECT_EQ(manager_calls(76)[0].a[2], 0u);
  EXPECT_EQ(manager_calls(76)[1].a[2], 2u);
  // Part 0: the point through the object's matrix (translation 1, 2, 3).
  EXPECT_EQ(set[0][3][0], 2.0f);
  EXPECT_EQ(set[0][3][1], 2.0f);
  EXPECT_EQ(set[0][3][2], 3.0f);
  // Part 2: the object's rotation with the translation the manager gave.
  EXPECT_EQ(set[1], (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}}));
  // No parts: no manager calls.
  calls.clear();
  put_u32(M + SEQL3_PART_COUNT, 0);
  call<void>(0x1db370, M, 0.0f);
  EXPECT_EQ(manager_calls(72).size(), 0u);
}

TEST_F(MemberPose, List5PartsOfferTheirValuesToThePools) {
  put_u32(M + SEQL3_PART_COUNT, 3);
  put_u32(M + SEQL3_PARTS, PARTS);
  for (u32 i = 0; i < 3 * 52; i += 4) put_u32(PARTS + i, 0);
  const u32 kinds[] = {2, 1, 2};
  for (u32 i = 0; i < 3; ++i) {
    put_vec4(PARTS + 52 * i + SEQTRK_OUT, {f32(i), 1, 2, 9});
    put_u32(PARTS + 52 * i + 44, kinds[i]);
    put_u8(PARTS + 52 * i + 48, 1);
  }
  s32 key = 12;
  manager_results[168] = [&](GuestContext&) { return u32(key); };
  // The pools' constraints filed under handle 12: one distance constraint whose class (game
  // data: its table of operations) records the vectors it is offered.
  constexpr u32 CONSTRAINT = 0x653000, CONSTRAINT_TABLE = 0x653100, SET_VECTOR = 0x0d3000;
  std::vector<std::pair<u32, Vec4>> offered;  // {tag, vector}
  soft_table_init(ctx, SOFT_TABLES, 0);
  put_u32(CONSTRAINT + SCON_VTABLE, CONSTRAINT_TABLE);
  put_u32(CONSTRAINT_TABLE + SCON_SLOT_SET_VECTOR, SET_VECTOR);
  on_call(SET_VECTOR, [&](GuestContext& c) {
    EXPECT_EQ(reg_u32(c, R_A1), 12u);
    offered.push_back({reg_u32(c, R_A2), get_vec4(reg_u32(c, R_A3))});
    reg_set_u32(c, R_V0, 0);
  });
  soft_table_insert(ctx, SOFT_TABLES, 12, CONSTRAINT);
  call<void>(0x1db990, M, 0.0f);
  EXPECT_EQ(manager_calls(168).size(), 2u);  // asked for every acted-on part
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0].first, 0u);  // the entry's index
  EXPECT_EQ(offered[1].first, 2u);
  EXPECT_EQ(offered[1].second, (Vec4{2, 1, 2, 0}));
  offered.clear();
  key = -1;
  call<void>(0x1db990, M, 0.0f);
  EXPECT_TRUE(offered.empty());
  // A host whose table holds no key operation gives the object no key: not the key 0 of the
  // pool's first record (its handle 0), whose constraints are offered nothing.
  soft_table_insert(ctx, SOFT_TABLES, 0, CONSTRAINT);
  put_u32(MANAGER_TABLE + 168, 0);
  call<void>(0x1db990, M, 0.0f);
  EXPECT_TRUE(offered.empty());
}

TEST_F(MemberPose, SeeksRestoreByIndexOrDirectly) {
  // No restore state: untouched.
  call<void>(0x1db680, M);
  call<void>(0x1dbba0, M);
  EXPECT_TRUE(calls.empty());
  put_u8(M + SEQL3_RESTORE, 1);
  put_u16(M + SEQL3_RESTORE_INDEX, 0);
  call<void>(0x1db680, M);
  ASSERT_EQ(manager_calls(84).size(), 1u);
  EXPECT_EQ(manager_calls(84)[0].a[2], 0u);
  // A negative index restores from the saved pose; list 5 always does.
  put_u16(M + SEQL3_RESTORE_INDEX, 0xffff);
  put_vec4(M + SEQL3_RESTORE_POS, {4, 5, 6, 0});
  put_vec4(M + SEQL3_RESTORE_ROT, {0, 0, 0, 1});
  put_u16(M + SEQL3_RESTORE_ITEM, 0xfffe);
  for (u32 entry : {0x1db680u, 0x1dbba0u}) {
    calls.clear();
    put_vec4(OBJ + GOBJ_POSITION, {0, 0, 0, 1});
    call<void>(entry, M);
    EXPECT_EQ(manager_calls(84).size(), 0u);
    const Vec4 at = get_vec4(OBJ + GOBJ_POSITION);
    EXPECT_EQ((std::array<f32, 3>{at[0], at[1], at[2]}), (std::array<f32, 3>{4, 5, 6}));
    EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 1u);
    ASSERT_EQ(count(OBJ_FN + GOBJ_SLOT_SET_PROPERTY), 1u);
    EXPECT_EQ(s32(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY)[0].a[1]), -2);
  }
}

}  // namespace list3_list5_test
}  // namespace seq_test
