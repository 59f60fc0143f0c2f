// The soft-body record base class and the kind-0 record (build, point list, cut), and the force
// on a point.
#include "guest/effect_renderers/effect_renderers.h"
#include "tests/guest/pooled_records/softbody_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace pooled_records_test {
namespace softbody_records_test {

using namespace softbody_test;

constexpr u32 REC = REC128_RECORD, OUT = 0x1e20000;

class SoftBodyRecords : public SoftBodyTest {
 protected:
  // Two points 1 and 2 at x = 0 and x = `length`, one distance constraint (tag 5) between them
  // and a strip of size 1 over both (so cuts keep segments of 2 or more).
  void segment(f32 length) {
    const u32 end = describe(0, {{1, {0, 0, 0, 0}, 2.0f}, {2, {length, 0, 0, 0}, 3.0f}}, 1, dist(1, 2, length, 5),
                             0, 0, 1);
    words(end, {7, f32_bits(1.0f), f32_bits(1.0f), 2, 32, 0, 0, 0, 1, 2});
    ASSERT_EQ(call<s32>(0x244c80, 0u, DESC, 0u), 0);
  }
  u32 find(u32 id) { return call<u32>(0x244650, REC, id); }
  u32 count() { return get_u32(REC + PREC_POINT_COUNT); }
  Vec4 force(u32 p, f32 dt) {
    call<void>(0x2430a0, OUT, p, dt);
    return get_vec4(OUT);
  }
};

TEST_F(SoftBodyRecords, ConstructionAndBuild) {
  EXPECT_EQ(get_u32(REC + PREC_VTABLE), PREC_VT_128);
  EXPECT_EQ(get_u32(REC704_RECORDS + PREC_VTABLE), PREC_VT_704);
  EXPECT_EQ(get_u32(REC704_RECORDS + REC704_HANDLES + 124), 0xffffffffu);
  const u32 end = describe(9.5f, {{0x10, {1, 2, 3, 0}, 2.0f, 0.5f, 0.25f, 4}, {0x11, {4, 5, 6, 0}}}, 2,
                           join({pin(0x10, {7, 8, 9, 0}, 3), dist(0x10, 0x11, 1.5f, 4)}), 0, 2, 2);
  words(end + 32, {7, f32_bits(1.0f), f32_bits(2.5f), 2, 64});  // ids at end + 96
  words(end + 64, {7, f32_bits(1.0f), f32_bits(0.5f), 1, 40});  // ids at end + 104
  words(end + 96, {0x10, 0x11, 0x11});
  put_mat4(REC + PREC_TRANSFORM, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 1, 1, 1}}});
  ASSERT_EQ(call<s32>(0x244c80, 0u, DESC, 0u), 0);
  EXPECT_EQ(get_u8(REC + PREC_BUILT), 1u);
  EXPECT_EQ(get_f32(REC + PREC_GRAVITY), 9.5f);
  EXPECT_EQ(get_u32(REC + REC128_CUT_COUNTER), 1u);
  EXPECT_EQ(get_mat4(REC + PREC_TRANSFORM)[3], (Vec4{0, 0, 0, 1})) << "identity";
  EXPECT_EQ(count(), 2u);
  const u32 p = find(0x10);
  EXPECT_EQ(points_of(REC), (std::vector<u32>{find(0x11), p})) << "the last attached first";
  EXPECT_EQ(pos(p), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(p + SPT_INITIAL), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_f32(p + SPT_MASS), 2.0f);
  EXPECT_EQ(get_f32(p + SPT_SPRING), 0.5f);
  EXPECT_EQ(get_f32(p + SPT_RESPONSE), 0.25f);
  EXPECT_EQ(get_u32(p + SPT_BONE), 4u);
  EXPECT_EQ(get_u32(p + SPT_OWNER), 0u);
  const u32 pin_c = get_u32(soft_table_find(ctx, 2, 0) + SKL_FIRST);
  EXPECT_EQ(get_u32(pin_c + SCON_POINT), p);
  EXPECT_EQ(get_vec4(pin_c + SCON_PIN_TARGET), (Vec4{7, 8, 9, 0}));
  EXPECT_EQ(get_u32(pin_c + SCON_PIN_TAG), 3u);
  const u32 d = get_u32(soft_table_find(ctx, 0, 0) + SKL_FIRST);
  EXPECT_EQ(get_u32(d + SCON_DIST_POINT_B), find(0x11));
  EXPECT_EQ(get_f32(d + SCON_DIST_REST), 1.5f);
  EXPECT_EQ(get_u32(d + SCON_KEY), 0u);
  EXPECT_EQ(get_u32(REC + PREC_EXTRA_COUNT), 2u);
  EXPECT_EQ(get_u32(REC + PREC_EXTRA_TABLE), end);
  EXPECT_EQ(get_f32(REC + REC128_STRIP_SIZE_MAX), 2.5f);
  EXPECT_EQ(get_u32(TUBE_STRANDS_IN_USE), 2u);
  // Freeing releases the points, their constraints and the strips.
  call<void>(0x244d30, 0);
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(get_u8(REC + PREC_BUILT), 0u);
  EXPECT_EQ(list_count(0, 0) + list_count(2, 0), 0u);
  EXPECT_EQ(get_u32(TUBE_STRANDS_IN_USE), 0u);
}

TEST_F(SoftBodyRecords, AnUnknownEntryTypeEndsTheBuild) {
  describe(0, {{1, {0, 0, 0, 0}}}, 2, join({pin(1, {0, 0, 0, 0}, 0), {3, 0, 0, 0}}), 0, 1, 0);
  ASSERT_EQ(call<s32>(0x244c80, 0u, DESC, 0u), 0);
  EXPECT_EQ(get_u8(REC + PREC_BUILT), 0u);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(list_count(2, 0), 1u) << "what was made stays";
  EXPECT_EQ(get_u32(REC + PREC_EXTRA_COUNT), 0u);
}

// Entries that would run past the description's memory end the build: counts cannot walk on.
TEST_F(SoftBodyRecords, EntriesPastMemoryEndTheBuild) {
  const u32 at_end = 0x2000000 - SDESC_ENTRIES - SDPT_BYTES;
  put_words(at_end + SDESC_POINT_COUNT, {3, 0x7fffffff, 0, 0, 0, 0x7fffffff});
  put_f32(at_end + SDESC_ENTRIES + SDPT_MASS, 1.0f);
  ASSERT_EQ(call<s32>(0x244c80, 0u, at_end, 0u), 0);
  EXPECT_EQ(count(), 1u) << "the one point entry that lies in memory";
  EXPECT_EQ(get_u8(REC + PREC_BUILT), 0u);
  call<void>(0x244d30, 0);
  ASSERT_EQ(call<s32>(0x244c80, 0u, 0x2000000u - 16, 0u), 0) << "not even a header";
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(get_u8(REC + PREC_BUILT), 0u);
}

// A description its pack read ends where its file ends: a point entry behind the file makes no
// point, although the bytes behind it hold one; the same file holding both makes both.
TEST_F(SoftBodyRecords, EntriesPastTheFileAreNotRead) {
  constexpr u32 PACK = 0x1df0000, HANDLE = 0x1df0100;
  describe(0, {{1, {0, 0, 0, 0}}, {2, {1, 0, 0, 0}}}, 0, {});
  for (const u32 points : {2u, 1u}) {
    SCOPED_TRACE(points);
    res_bytes_forget(3);
    test::note_pack_file(ctx, PACK, HANDLE, DESC, SDESC_ENTRIES + SDPT_BYTES * points);
    ASSERT_EQ(call<s32>(0x244c80, 0u, DESC, 0u), 0);
    EXPECT_EQ(count(), points);
    EXPECT_EQ(find(2) != 0, points == 2);
    call<void>(0x244d30, 0);
  }
}

TEST_F(SoftBodyRecords, PointListOperations) {
  describe(0, {{1, {0, 0, 0, 0}}, {2, {1, 0, 0, 0}}, {3, {2, 0, 0, 0}}}, 1, dist(1, 3, 2.0f, 0));
  ASSERT_EQ(call<s32>(0x244c80, 0u, DESC, 0u), 0);
  EXPECT_EQ(call<u32>(0x2445b0, REC, 0), find(3));
  EXPECT_EQ(call<u32>(0x2445b0, REC, -4), find(3));
  EXPECT_EQ(call<u32>(0x2445b0, REC, 2), find(1));
  EXPECT_EQ(find(9), 0u);
  // Remove by tag: only the tagged points go, with their constraints.
  put_u32(find(2) + SPT_TAG, 6), put_u32(find(1) + SPT_TAG, 6);
  call<void>(0x2444f0, REC, 4u);
  EXPECT_EQ(count(), 3u);
  call<void>(0x2444f0, REC, 6u);
  EXPECT_EQ(points_of(REC), std::vector<u32>{find(3)});
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(get_u32(find(3) + SPT_PREV), 0u);
  EXPECT_EQ(list_count(0, 0), 0u) << "point 1's constraint went with it";
  // Detach finds by pool index; a point of no list does nothing.
  const u32 stray = point({0, 0, 0, 0});
  call<void>(0x2449a0, REC, stray);
  EXPECT_EQ(count(), 1u);
  call<void>(0x2449a0, REC, find(3));
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(get_u32(REC + PREC_POINTS), 0u);
}

TEST_F(SoftBodyRecords, CutInTheMiddleMakesTwoEnds) {
  segment(10.0f);
  const u32 p1 = find(1), p2 = find(2), c = soft_resolve(ctx, 0);
  // The strip renderer answers 0 to every cut, so the cut reports -1 and keeps its counter;
  // the points and constraints stay cut.
  EXPECT_EQ(call<s32>(0x243880, REC, 0u, 0.5f), -1);
  EXPECT_EQ(get_u32(REC + REC128_CUT_COUNTER), 1u);
  EXPECT_EQ(count(), 4u);
  const auto pts = points_of(REC);  // N2, N1, 2, 1
  const u32 n1 = pts[1], n2 = pts[0];
  EXPECT_EQ(pos(n1), (Vec4{5, 0, 0, 0}));
  EXPECT_EQ(get_f32(n1 + SPT_MASS), 2.0f) << "the first point's mass on both";
  EXPECT_EQ(get_f32(n2 + SPT_MASS), 2.0f);
  EXPECT_EQ(get_u32(n2 + SPT_BONE), 0xffffffffu);
  EXPECT_EQ(get_u32(c + SCON_POINT), p1);
  EXPECT_EQ(get_u32(c + SCON_DIST_POINT_B), n1);
  EXPECT_EQ(get_f32(c + SCON_DIST_REST), 5.0f);
  EXPECT_EQ(get_u32(c + SCON_DIST_TAG), 0xffffffffu);
  EXPECT_EQ(call<u32>(0x242630, p2), 1u);
  EXPECT_EQ(get_u32(get_u32(p2 + SPT_LINKS) + SLINK_HANDLE), 1u) << "only the new constraint";
  const u32 x = soft_resolve(ctx, 1);
  EXPECT_EQ(get_u32(x + SCON_POINT), n2);
  EXPECT_EQ(get_u32(x + SCON_DIST_POINT_B), p2);
  EXPECT_EQ(get_f32(x + SCON_DIST_REST), 5.0f);
}

TEST_F(SoftBodyRecords, ShortSidesFreeTheConstraint) {
  // Near the first end: the constraint goes, point 1 with it; the far side gets its end.
  segment(10.0f);
  const u32 p2 = find(2);
  call<void>(0x243880, REC, 0u, 0.1f);
  EXPECT_EQ(count(), 2u);
  const u32 n2 = points_of(REC)[0];
  EXPECT_EQ(points_of(REC)[1], p2);
  EXPECT_NEAR(get_f32(n2 + SPT_POSITION), 1.0f, 1e-6f);
  const u32 x = get_u32(soft_table_find(ctx, 0, 0) + SKL_FIRST);
  EXPECT_EQ(get_u32(x + SCON_POINT), n2);
  EXPECT_EQ(get_u32(x + SCON_DIST_POINT_B), p2);
  EXPECT_EQ(list_count(0, 0), 1u);
  // Both sides below the threshold: nothing is left of the segment.
  call<void>(0x244d30, 0);
  segment(3.0f);
  call<void>(0x243880, REC, 0u, 0.5f);
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(list_count(0, 0), 0u);
}

// A segment whose constraint lacks one of its points (0) has no side to cut: no cut, nothing
// made or freed, nothing read at address 0.
TEST_F(SoftBodyRecords, ACutOfAConstraintWithoutItsPointsCutsNothing) {
  for (u32 field : {SCON_POINT, SCON_DIST_POINT_B}) {
    SCOPED_TRACE(field);
    call<void>(0x244d30, 0);
    segment(10.0f);
    const u32 c = soft_resolve(ctx, 0), kept = get_u32(c + (field == SCON_POINT ? SCON_DIST_POINT_B : SCON_POINT));
    put_u32(c + field, 0);
    const u32 cuts = get_u32(REC + REC128_CUT_COUNTER);
    EXPECT_EQ(call<s32>(0x243880, REC, 0u, 0.5f), -1);
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(get_u32(REC + REC128_CUT_COUNTER), cuts);
    EXPECT_EQ(list_count(0, 0), 1u);
    EXPECT_EQ(get_u32(c + field), 0u);
    EXPECT_EQ(get_u32(c + (field == SCON_POINT ? SCON_DIST_POINT_B : SCON_POINT)), kept);
  }
}

TEST_F(SoftBodyRecords, PointForce) {
  describe(9.8f, {}, 0, {});
  ASSERT_EQ(call<s32>(0x244c80, 0u, DESC, 0u), 0);
  const u32 p = point({1, 0, 0, 0}, 1, 0, 1, 1);
  EXPECT_EQ(force(p, 0.5f), (Vec4{0, 0, -9.8f, 0})) << "gravity alone";
  // With a time step of 0 the spring terms are zero vectors that still dilute gravity.
  const u32 base = point({0, 0, 0, 0}), p0 = point({-1, 0, 0, 0});
  put_vec4(SCRATCH + 0x100, {0, 1, 0, 0});
  softforce_anchor_add(ctx, base, p, SCRATCH + 0x100);
  softforce_bend_add(ctx, p0, base, p);
  const f32 w = 9.8f / 32.7f, scale = w * (1.0f / (w + 1.0f + 1.0f));
  EXPECT_EQ(force(p, 0.0f), (Vec4{0, 0, -9.8f * scale, 0}));
  // A push acts once.
  put_f32(REC + PREC_GRAVITY, 0.0f);
  put_u32(p + SPT_ANCHOR, 0), put_u32(p + SPT_BEND, 0);
  EXPECT_EQ(force(p, 1.0f), (Vec4{0, 0, 0, 0})) << "no term with weight";
  put_vec4(SCRATCH + 0x110, {3, 0, 0, 0});
  softforce_push_add(ctx, p, SCRATCH + 0x110);
  EXPECT_EQ(force(p, 1.0f), (Vec4{3, 0, 0, 0}));
  EXPECT_EQ(get_u32(p + SPT_PUSH), 0u);
  EXPECT_EQ(force(p, 1.0f), (Vec4{0, 0, 0, 0}));
}

TEST_F(SoftBodyRecords, SpringTermsActInTheRecordsFrame) {
  describe(0, {}, 0, {});
  ASSERT_EQ(call<s32>(0x244c80, 0u, DESC, 0u), 0);
  // Anchor: base at the origin, the point at (1, 0, 0) held towards (0, 1, 0).
  const u32 base = point({0, 0, 0, 0}), p = point({1, 0, 0, 0}, 1, 0, 1, 1);
  put_vec4(SCRATCH + 0x100, {0, 1, 0, 0});
  softforce_anchor_add(ctx, base, p, SCRATCH + 0x100);
  EXPECT_EQ(force(p, 1.0f), (Vec4{-1, 1, 0, 0}));
  // The record turned a quarter about z with the point turned along: the same pull, turned.
  put_mat4(REC + PREC_TRANSFORM, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_vec4(p + SPT_POSITION, {0, 1, 0, 0});
  EXPECT_EQ(force(p, 1.0f), (Vec4{-1, -1, 0, 0}));
  // Bend: along the preceding segment, from the middle point, by the point's distance to it.
  put_u32(p + SPT_ANCHOR, 0);
  const u32 q = point({1, 1, 0, 0}, 2, 0, 0.5f, 1), m = point({1, 0, 0, 0});
  softforce_bend_add(ctx, base, m, q);
  EXPECT_EQ(force(q, 0.5f), (Vec4{4, 0, 0, 0}));  // (1, 0, 0) x k 1 x m 2 x 4 x s 0.5 / W 1
}

// The axis lands in the record's own block, turned by the record's rows (x, y, z only) and
// normalised; an address that starts no pool record has no block and changes nothing.
TEST_F(SoftBodyRecords, AxisTurnsIntoTheRecordsFrame) {
  const test::Mat4 turn{{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {7, 8, 9, 1}}};
  struct Case {
    u32 rec, block;
    Vec4 axis, kept;
  };
  const u32 r3 = REC704_RECORDS + 3 * REC704_BYTES;
  for (const Case& k : std::vector<Case>{
           {REC, REC_AXIS_BLOCKS, {1, 0, 0, 0}, {0, 1, 0, 0}},
           {REC, REC_AXIS_BLOCKS, {0, 1, 0, 0}, {-1, 0, 0, 0}},
           {r3, REC_AXIS_BLOCKS + 4 * REC_AXIS_BYTES, {0, 0, 1, 0}, {0, 0, 1, 0}},
           {r3, REC_AXIS_BLOCKS + 4 * REC_AXIS_BYTES, {3, 0, 4, 0}, {0, 0.6f, 0.8f, 0}},
       }) {
    SCOPED_TRACE(k.rec);
    put_mat4(k.rec + PREC_TRANSFORM, turn);
    put_vec4(OUT, k.axis);
    call<void>(0x243bd0, k.rec, OUT);
    EXPECT_EQ(get_vec4(k.block), k.kept);
    rec_set_axis_values(k.rec, 1.5f, -2.0f);
    EXPECT_EQ(get_f32(k.block + REC_AXIS_VALUE_A), 1.5f);
    EXPECT_EQ(get_f32(k.block + REC_AXIS_VALUE_B), -2.0f);
  }
  // Between two kind-1 records, and past the last one.
  auto blocks = [&] {
    std::vector<u32> w;
    for (u32 k = 0; k < 9 * REC_AXIS_BYTES; k += 4) w.push_back(get_u32(REC_AXIS_BLOCKS + k));
    return w;
  };
  const std::vector<u32> before = blocks();
  for (const u32 rec : {REC704_RECORDS + 4, REC704_RECORDS + REC704_COUNT * REC704_BYTES, REC + 4}) {
    EXPECT_EQ(rec_axis_block(rec), 0u);
    call<void>(0x243bd0, rec, OUT);
    rec_set_axis_values(rec, 9.0f, 9.0f);
  }
  EXPECT_EQ(blocks(), before);
}

}  // namespace softbody_records_test
}  // namespace pooled_records_test
