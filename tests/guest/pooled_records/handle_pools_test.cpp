// The soft-body record pools: handles, allocation and freeing, the per-frame step, the frame
// move and the queries through a record's constraints.
#include "tests/guest/pooled_records/softbody_fixture.h"

namespace pooled_records_test {
namespace handle_pools_test {

using namespace softbody_test;

constexpr u32 ALLOC = 0x244c80, FREE = 0x244d30, RESOLVE = 0x244e50, STEP = 0x244b90;
constexpr u32 OUT = 0x1e20000, MAT_A = 0x1e21000, MAT_B = 0x1e21100;
constexpr u32 R1 = REC704_RECORDS;

class HandlePools : public SoftBodyTest {
 protected:
  // An empty kind-1 description (no points).
  s32 alloc1(u32 owner = 0) {
    describe(0, {}, 0, {});
    return call<s32>(ALLOC, 1u, DESC, owner);
  }
  u32 active(u32 kind) { return get_u32(REC_ACTIVE_HEADS + 4 * kind); }
};

TEST_F(HandlePools, AllocationFreeingAndResolution) {
  EXPECT_EQ(alloc1(0x1e40000), 0x10000);
  EXPECT_EQ(get_u32(R1 + REC704_OWNER), 0x1e40000u);
  EXPECT_EQ(get_u8(R1 + PREC_BUILT), 1u) << "built through slot +8";
  EXPECT_EQ(alloc1(), 0x10001);
  EXPECT_EQ(active(1), R1 + REC704_BYTES) << "newest first";
  call<void>(FREE, 0x10000);
  EXPECT_EQ(get_u8(R1 + PREC_BUILT), 0u) << "released through slot +40";
  EXPECT_EQ(active(1), R1 + REC704_BYTES);
  EXPECT_EQ(get_u32(R1 + REC704_BYTES + PREC_NEXT), 0u);
  EXPECT_EQ(alloc1(), 0x10000) << "last in, first out";
  for (int i = 2; i < 8; ++i) EXPECT_EQ(alloc1(), 0x10000 + i);
  EXPECT_EQ(alloc1(), -1) << "a ninth";
  describe(0, {}, 0, {});
  EXPECT_EQ(call<s32>(ALLOC, 0u, DESC, 0u), 0);
  EXPECT_EQ(call<s32>(ALLOC, 0u, DESC, 0u), -1) << "a second kind-0 record";
  EXPECT_EQ(call<u32>(RESOLVE, 0x20000u), 0u);
  EXPECT_EQ(call<u32>(RESOLVE, 0xffffffffu), 0u);
  EXPECT_EQ(call<u32>(RESOLVE, 0x10003u), R1 + 3 * 704);
  EXPECT_EQ(call<u32>(RESOLVE, 0u), REC128_RECORD);
  // Freeing what is not active is ignored: the record is not handed out twice.
  call<void>(FREE, 0x10003);
  call<void>(FREE, 0x10003);
  EXPECT_EQ(alloc1(), 0x10003);
  EXPECT_EQ(alloc1(), -1);
  call<void>(FREE, -1);
  // The reset puts everything back on the free lists.
  call<void>(0x244a40);
  EXPECT_EQ(alloc1(), 0x10000);
}

// A record still active at a reset (a level left while its owner lived) keeps nothing of its
// build: its next build lists only its new points, and no extra table of the level before.
TEST_F(HandlePools, TheResetForgetsWhatActiveRecordsWereBuiltOf) {
  describe(0, {{1, {0, 0, 0, 0}}, {2, {0, 0, -1, 0}}}, 0, {});
  ASSERT_EQ(call<s32>(ALLOC, 1u, DESC, 0u), 0x10000);
  ASSERT_EQ(points_of(R1).size(), 2u);
  put_u32(R1 + PREC_EXTRA_COUNT, 1);
  put_u32(R1 + PREC_EXTRA_TABLE, DESC);
  call<void>(0x244a40);
  EXPECT_EQ(get_u32(R1 + PREC_POINTS), 0u);
  EXPECT_EQ(get_u32(R1 + PREC_POINT_COUNT), 0u);
  EXPECT_EQ(get_u32(R1 + PREC_EXTRA_TABLE), 0u);
  EXPECT_EQ(get_u8(R1 + PREC_BUILT), 0u);
  describe(0, {{1, {0, 0, 0, 0}}, {2, {0, 0, -1, 0}}}, 0, {});
  ASSERT_EQ(call<s32>(ALLOC, 1u, DESC, 0u), 0x10000);
  EXPECT_EQ(points_of(R1).size(), 2u) << "its new points only, the list ending";
}

TEST_F(HandlePools, StepOrderAndRelaxation) {
  describe(9.8f, {{1, {0, 0, 0, 0}}, {2, {0, 0, -2, 0}}}, 1, dist(1, 2, 1.0f, 0));
  ASSERT_EQ(call<s32>(ALLOC, 0u, DESC, 0u), 0);
  const s32 h1 = alloc1(), h2 = alloc1();
  call<void>(STEP, 0.0f);
  EXPECT_EQ(post_steps, (std::vector<u32>{REC128_RECORD, call<u32>(RESOLVE, h2), call<u32>(RESOLVE, h1)}));
  // dt 0: points stay, nothing relaxed; a positive step moves them and then relaxes.
  const u32 top = points_of(REC128_RECORD).back();
  EXPECT_EQ(pos(top), (Vec4{0, 0, 0, 0}));
  put_f32(0x3999d8, 0.5f);
  call<void>(STEP, 0.25f);
  const auto pts = points_of(REC128_RECORD);
  const f32 dz = get_f32(pts[1] + SPT_POSITION + 8) - get_f32(pts[0] + SPT_POSITION + 8);
  EXPECT_LT(get_f32(pts[1] + SPT_POSITION + 8), 0.0f) << "gravity pulled them";
  EXPECT_NEAR(dz, 1.0f, 1e-5f) << "relaxed to the rest length";
  EXPECT_EQ(post_steps.size(), 6u);
  // Pushes last one frame.
  put_vec4(SCRATCH, {1, 0, 0, 0});
  softforce_push_add(ctx, pts[0], SCRATCH);
  call<void>(STEP, 0.0f);
  EXPECT_EQ(get_u32(SPUSH_USED_HEAD), 0u);
  call<void>(0x244e10, h2, 0x77u);
  call<void>(0x244e10, 0x30000, 0x78u);
  EXPECT_EQ(notified, (std::vector<std::pair<u32, u32>>{{call<u32>(RESOLVE, h2), 0x77}}));
}

// A table the game's data fills only in part: an operation whose slot holds 0 is left out (the
// kind-1 records' post-step here, and their two clean-ups before a build), the others run. (A
// record of no owner has no model to ask for the parts that collide.)
TEST_F(HandlePools, AnOperationWhoseSlotHoldsNoneIsLeftOut) {
  put_u32(PREC_VT_704 + PREC_SLOT_POST_STEP, 0);
  put_u32(PREC_VT_704 + PREC_SLOT_CLEAN_A, 0);
  put_u32(PREC_VT_704 + PREC_SLOT_CLEAN_B, 0);
  describe(0, {{1, {0, 0, 0, 0}}}, 0, {});
  ASSERT_EQ(call<s32>(ALLOC, 1u, DESC, 0u), 0x10000);
  EXPECT_EQ(get_u8(R1 + PREC_BUILT), 1u) << "built all the same";
  EXPECT_EQ(points_of(R1).size(), 1u);
  call<void>(STEP, 0.0f);
  EXPECT_TRUE(post_steps.empty());
  call<void>(FREE, 0x10000);
  EXPECT_EQ(get_u8(R1 + PREC_BUILT), 0u);
}

TEST_F(HandlePools, FrameMoveCarriesPoints) {
  describe(0, {{1, {1, 0, 0, 0}}, {2, {0, 1, 0, 0}}}, 0, {});
  ASSERT_EQ(call<s32>(ALLOC, 0u, DESC, 0u), 0);
  const auto pts = points_of(REC128_RECORD);
  put_vec4(pts[0] + SPT_PREVIOUS, {9, 9, 9, 9});
  put_mat4(MAT_A, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  // A = B: nothing moves but the velocity is gone.
  call<void>(0x245130, 0, MAT_A, MAT_A, 0u);
  EXPECT_EQ(pos(pts[0]), (Vec4{0, 1, 0, 0}));
  EXPECT_EQ(get_vec4(pts[0] + SPT_PREVIOUS), (Vec4{0, 1, 0, 0}));
  // A translation by (0, 0, 5) and a quarter turn about z.
  put_mat4(MAT_B, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}});
  call<void>(0x245130, 0, MAT_A, MAT_B, 0u);
  EXPECT_EQ(pos(pts[1]), (Vec4{0, 1, 5, 0}));
  EXPECT_EQ(pos(pts[0]), (Vec4{-1, 0, 5, 0}));
  EXPECT_EQ(get_mat4(REC128_RECORD + PREC_TRANSFORM), get_mat4(MAT_B));
  // Reattach: a carried point is seated from its initial position by B alone.
  put_u32(pts[1] + SPT_ATTACHMENT, 0x1234);
  call<void>(0x244690, REC128_RECORD, MAT_B, MAT_B, 1u, 1u);
  EXPECT_EQ(pos(pts[1]), (Vec4{0, 1, 5, 0}));  // (1, 0, 0) turned and raised
  // Move 0 only sets the frame.
  call<void>(0x244690, REC128_RECORD, MAT_A, MAT_B, 0u, 0u);
  EXPECT_EQ(pos(pts[0]), (Vec4{-1, 0, 5, 0}));
  EXPECT_EQ(get_mat4(REC128_RECORD + PREC_TRANSFORM), get_mat4(MAT_A));
  call<void>(0x245130, 0x20000, MAT_A, MAT_B, 0u);  // no record: nothing
  EXPECT_EQ(get_mat4(REC128_RECORD + PREC_TRANSFORM), get_mat4(MAT_A));
}

TEST_F(HandlePools, QueriesThroughTheConstraints) {
  describe(0, {{1, {0, 0, 0, 0}}, {2, {1, 0, 0, 0}}, {3, {2, 0, 0, 0}}}, 3,
           join({dist(1, 2, 1.0f, 5), dist(2, 3, 1.0f, 6), pin(3, {0, 0, 0, 0}, 7)}));
  ASSERT_EQ(call<s32>(ALLOC, 0u, DESC, 0u), 0);
  const u32 rec = REC128_RECORD;
  EXPECT_EQ(call<s32>(0x244840, rec), 2);
  const u32 p = points_of(rec)[0];  // id 3
  // Entry 0 is the newest: the constraint between ids 2 and 3.
  call<void>(0x2448b0, rec, 0, OUT, OUT + 4, OUT + 8);
  EXPECT_EQ(get_u32(get_u32(OUT) + SPT_ID), 2u);
  EXPECT_EQ(get_u32(OUT + 4), p);
  EXPECT_EQ(get_u32(OUT + 8), 1u);
  put_u32(OUT, 0xaaaa);
  call<void>(0x2448b0, rec, 2, OUT, OUT + 4, OUT + 8);
  EXPECT_EQ(get_u32(OUT), 0xaaaau) << "past the end: nothing stored";
  call<void>(0x244950, 0u, 0u, OUT, OUT + 4);
  EXPECT_EQ(get_u32(get_u32(OUT) + SPT_ID), 1u);
  // Tags are the points' tags (+96) for the match, the constraint's own for the rest length.
  put_u32(p + SPT_TAG, 9);
  EXPECT_EQ(call<u32>(0x244ec0, 0, 9u, 0u), 1u);
  EXPECT_EQ(call<u32>(0x244ec0, 0, 4u, 0u), 0u);
  EXPECT_EQ(call<u32>(0x244f90, 0, 6u, 3.5f), 1u);
  const u32 second = soft_resolve(ctx, 1);
  EXPECT_EQ(get_f32(second + SCON_DIST_REST), 3.5f);
  EXPECT_EQ(call<u32>(0x244f90, 0, 9u, 3.5f), 0u);
  // The pin's vector setter compares the constraint's own tag, not its point's.
  put_vec4(OUT + 0x20, {4, 5, 6, 7});
  EXPECT_EQ(call<u32>(0x245060, 0, 9u, OUT + 0x20), 0u);
  EXPECT_EQ(call<u32>(0x245060, 0x10000, 7u, OUT + 0x20), 0u) << "another record";
  EXPECT_EQ(call<u32>(0x245060, 0, 7u, OUT + 0x20), 1u);
  const u32 pin = get_u32(soft_table_find(ctx, 2, 0) + SKL_FIRST);
  EXPECT_EQ(get_vec4(pin + SCON_PIN_TARGET), (Vec4{4, 5, 6, 7}));
  EXPECT_EQ(get_vec4(OUT + 0x20), (Vec4{4, 5, 6, 7}));
  // The chain table of a kind-1 record.
  put_u32(R1 + REC704_CHAIN_COUNT, 2);
  put_words(R1 + REC704_CHAINS, {0x111, 0x222});
  EXPECT_EQ(call<u32>(0x240230, R1, 1), 0x222u);
  EXPECT_EQ(call<u32>(0x240230, R1, 2), 0u);
  EXPECT_EQ(call<u32>(0x240230, R1, -1), 0u);
}

}  // namespace handle_pools_test
}  // namespace pooled_records_test
