// The paired action test over a planted pair table: the worked example, each failing condition,
// the slot walk and the records of two objects of one kind.
#include <functional>

#include "tests/guest/large_object/lobj_secondary_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 KIND_ROWS = 0x3a96a0, ROW_COUNT = 0x399628, SLOT_STRIDE = 0x39962c;
constexpr u32 INDEX_TABLE = 0x399630, RECORD_BASE = 0x399624;
constexpr u32 INDEX = 0x7c0000, RECORDS = 0x7c1000, MODEL2 = 0x7c8000, KINDTAB = 0x7ca000;
constexpr s32 KIND_I = 3, KIND_P = 5;
constexpr u32 PER_SLOT = 32;  // two kind rows: 2 x 2 x 4 classes x 2 roles
constexpr f32 DEG = 0.017453292f;

u32 rec(u32 b) { return RECORDS + 320 * b; }

class LobjSecondaryPair : public LobjSecondaryTest {
 protected:
  void SetUp() override {
    LobjSecondaryTest::SetUp();
    for (u32 k = 0; k < 100; ++k) put_u8(KIND_ROWS + k, 255);
    put_u8(KIND_ROWS + KIND_I, 0);
    put_u8(KIND_ROWS + KIND_P, 1);
    put_u32(ROW_COUNT, 2);
    put_u32(SLOT_STRIDE, 4 * PER_SLOT);
    put_u32(INDEX_TABLE, INDEX);
    put_u32(RECORD_BASE, RECORDS);
    for (u32 k = 0; k < 4 * PER_SLOT; ++k) put_u8(INDEX + k, 255);
    model();
    for (u32 o : {OBJ, OBJ2}) {
      put_u32(o + LO_MODEL, o == OBJ ? MODEL : MODEL2);
      put_u32(o + LO_DEFINITION, o == OBJ ? DEF : LOSEC_DEF2);
    }
    put_u32(DEF + LOSEC_DEF_KIND, KIND_I);
    put_u32(LOSEC_DEF2 + LOSEC_DEF_KIND, KIND_P);
    put_f32(DEF + LODEF_BODY_RADIUS, 0.5f);
    put_f32(DEF + LODEF_HEIGHT, 2.0f);
    put_f32(LOSEC_DEF2 + LODEF_BODY_RADIUS, 0.75f);
    put_f32(LOSEC_DEF2 + LODEF_HEIGHT, 3.0f);
    answers[{OBJ2, LOSEC_PAIR_READY_SLOT}] = 1;
    // The initiator at the origin facing the partner 2.0 away, the partner facing back.
    place(OBJ, 0, 0, 0.0f);
    place(OBJ2, 0, -2, MATH_PI);
    // The pair value table of the initiator's component: partner kind 5 has (1.5, 2.5).
    put_u32(OBJ + LO_COMPONENT, COMPONENT);
    put_u32(COMPONENT + 184, KINDTAB);
    put_words(KINDTAB, {1, 2, KINDTAB + 16, KINDTAB + 32});
    put_u32(KINDTAB + 16, KIND_P);
    put_f32(KINDTAB + 32, 1.5f);
    put_f32(KINDTAB + 36, 2.5f);
    // Slot 0 of class 1: the worked example's records.
    pair(1, 0, 0, 1, KIND_I, KIND_P);
    record(rec(0), 3.0f, 0.0f, 1.0f);
    record(rec(1), 0.0f, 0.0f, 1.0f);
    put_u32(rec(0) + PAIRREC_VALUE_COLUMN, 1);
    put_f32(rec(0) + PAIRREC_GROUND_TOLERANCE, 1.0f);
  }
  void place(u32 o, f32 x, f32 y, f32 heading) {
    put_vec4(o + LO_POSITION, {x, y, 0, 1});
    put_f32(o + LOSEC_HEADING, heading);
  }
  // The index bytes of class `cls`, slot `slot`: initiator side `bi`, partner side `bp`.
  void pair(u32 cls, u32 slot, u8 bi, u8 bp, s32 ki, s32 kp) {
    const u32 at = INDEX + PER_SLOT * slot + ((u32(get_u8(KIND_ROWS + u32(ki))) * 2 + get_u8(KIND_ROWS + u32(kp))) * 4 + cls) * 2;
    put_u8(at, bi);
    put_u8(at + 1, bp);
  }
  void record(u32 r, f32 distance, f32 near, f32 far, f32 facing = 0.0f, f32 lo = -10.0f, f32 hi = 10.0f) {
    put_f32(r + PAIRREC_DISTANCE, distance);
    put_f32(r + PAIRREC_NEAR, near);
    put_f32(r + PAIRREC_FAR, far);
    put_f32(r + PAIRREC_FACING, facing);
    put_f32(r + PAIRREC_FACING_MIN, lo);
    put_f32(r + PAIRREC_FACING_MAX, hi);
  }
  u32 test(u32 cls = 1) { return call<u32>(0x174cf0, OBJ, OBJ2, cls); }
  Vec4 to(u32 model) { return get_vec4(model + PLINK_TO); }
};

TEST_F(LobjSecondaryPair, WorkedExampleFormsThePairAndWritesBothLinks) {
  put_u8(OBJ2 + LO_F494, LOSEC_F494_PAIR_FLAG);
  ASSERT_EQ(test(), 1u);
  // t = 0.5: each destination 0.5 further from the other, 3.0 apart.
  EXPECT_EQ(to(MODEL), (Vec4{0, 0.5f, 0, 1}));
  EXPECT_EQ(to(MODEL2), (Vec4{0, -2.5f, 0, 1}));
  EXPECT_EQ(get_vec4(MODEL + PLINK_FROM), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_vec4(MODEL2 + PLINK_FROM), (Vec4{0, -2, 0, 1}));
  EXPECT_EQ(get_f32(MODEL + PLINK_HEADING), vec3_xy_angle_between(ctx, OBJ + LO_POSITION, OBJ2 + LO_POSITION));
  EXPECT_EQ(get_f32(MODEL2 + PLINK_HEADING), vec3_xy_angle_between(ctx, OBJ2 + LO_POSITION, OBJ + LO_POSITION));
  EXPECT_EQ((std::vector<u32>{get_u32(MODEL + PLINK_OTHER), get_u8(MODEL + PLINK_OTHER_FLAG), get_u8(MODEL + PLINK_ROLE),
                              get_u32(MODEL + PLINK_RECORD)}),
            (std::vector<u32>{OBJ2, 1, 0, rec(0)}));
  EXPECT_EQ((std::vector<u32>{get_u32(MODEL2 + PLINK_OTHER), get_u8(MODEL2 + PLINK_OTHER_FLAG), get_u8(MODEL2 + PLINK_ROLE),
                              get_u32(MODEL2 + PLINK_RECORD)}),
            (std::vector<u32>{OBJ, 0, 1, rec(1)}));
  EXPECT_EQ(get_f32(OBJ + LOSEC_PAIR_VALUE), 2.5f);
  // The ground probes under both destinations, then the two paths, both asked for the initiator.
  const auto probes = stand_in_calls(LOSEC_SEGMENT_QUERY);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].a[0], LOSEC_COLLISION_POOL);
  const u32* q = probes[0].at_a1;
  EXPECT_EQ((std::vector<f32>{f32_from_bits(q[1]), f32_from_bits(q[2]), f32_from_bits(q[6]), f32_from_bits(q[10])}),
            (std::vector<f32>{0.5f, 6.0f, -6.0f, -12.0f}));
  EXPECT_EQ((std::vector<u32>{q[12], q[15], q[16], q[17], q[18], q[19], q[20]}),
            (std::vector<u32>{0, 0, 0, 8, 0, 160, 0x2f5f}));
  const auto paths = stand_in_calls(LOSEC_PATH_CLEAR);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ((std::vector<u32>{paths[0].a[0], paths[0].a[1], paths[1].a[0], paths[1].a[1]}),
            (std::vector<u32>{OBJ, OBJ + LO_POSITION, OBJ, OBJ2 + LO_POSITION}));
  EXPECT_EQ((std::vector<f32>{paths[0].f[0], paths[0].f[1], paths[1].f[0], paths[1].f[1]}),
            (std::vector<f32>{0.5f, 2.0f, 0.75f, 3.0f}));
  EXPECT_EQ((std::vector<f32>(paths[1].at_a2, paths[1].at_a2 + 3)), (std::vector<f32>{0, -2.5f, 0}));
}

TEST_F(LobjSecondaryPair, AControlledInitiatorScalesThePairValue) {
  put_u32(OBJ + LO_DESCRIPTOR, LOSEC_CONTROLLED_CLASS);
  pair_scale = 0.5f;
  ASSERT_EQ(test(), 1u);
  EXPECT_EQ(get_f32(OBJ + LOSEC_PAIR_VALUE), 1.25f);
}

TEST_F(LobjSecondaryPair, EveryFailingConditionFormsNothing) {
  struct Case {
    const char* what;
    std::function<void()> set;
    bool forms;
  };
  const std::vector<Case> cases = {
      {"initiator may not pair", [&] { put_u8(OBJ + LO_F488, LOSEC_F488_NO_PAIR); }, false},
      {"partner may not pair", [&] { put_u8(OBJ2 + LO_F488, LOSEC_F488_NO_PAIR); }, false},
      {"initiator grouped", [&] { put_u32(OBJ + LO_GROUP, 1); }, false},
      {"partner grouped", [&] { put_u32(OBJ2 + LO_GROUP, 1); }, false},
      {"partner dead", [&] { put_u32(OBJ2 + LO_VITALITY + VITAL_HEALTH, 0); }, false},
      {"partner not ready", [&] { answers[{OBJ2, LOSEC_PAIR_READY_SLOT}] = 0; }, false},
      {"initiator's record refused", [&] { refused[rec(0)] = 1; }, false},
      {"partner's record refused", [&] { refused[rec(1)] = 1; }, false},
      {"distance below the window", [&] { put_f32(rec(0) + PAIRREC_DISTANCE, 1.9f); }, false},
      {"distance at the window's low end", [&] { put_f32(rec(0) + PAIRREC_DISTANCE, 2.0f); }, true},
      {"distance at the window's high end", [&] { put_f32(rec(0) + PAIRREC_DISTANCE, 4.0f); }, false},
      {"initiator turned away", [&] { put_f32(OBJ + LOSEC_HEADING, 0.5f); }, false},
      {"partner turned away", [&] { put_f32(OBJ2 + LOSEC_HEADING, 2.5f); }, false},
      {"no ground under the partner", [&] { missing_y = -2.5f; }, false},
      {"no ground under the initiator", [&] { missing_y = 0.5f; }, false},
      {"ground heights too far apart", [&] { raised_y = -2.5f, raised_z = 1.5f; }, false},
      {"ground heights within the tolerance", [&] { raised_y = 0.5f, raised_z = 0.75f; }, true},
      {"path blocked", [&] { path_blocked = true; }, false},
      {"kind in no pair", [&] { put_u8(KIND_ROWS + KIND_P, 255); }, false},
      {"class without records", [&] { put_u32(OUT, 2); }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(OUT, 1);
    put_f32(OBJ + LOSEC_PAIR_VALUE, 9.0f);
    k.set();
    EXPECT_EQ(test(get_u32(OUT)), k.forms ? 1u : 0u);
    EXPECT_EQ(get_u32(MODEL2 + PLINK_RECORD), k.forms ? rec(1) : 0u);
    EXPECT_EQ(get_f32(OBJ + LOSEC_PAIR_VALUE), k.forms ? 2.5f : 9.0f);
    // Back to the worked example.
    refused.clear();
    path_blocked = false;
    missing_y = raised_y = 1e9f;
    for (u32 o : {OBJ, OBJ2}) {
      put_u8(o + LO_F488, 0);
      put_u32(o + LO_GROUP, 0);
      put_u32(o + LO_VITALITY + VITAL_HEALTH, 10);
    }
    answers[{OBJ2, LOSEC_PAIR_READY_SLOT}] = 1;
    put_f32(rec(0) + PAIRREC_DISTANCE, 3.0f);
    place(OBJ, 0, 0, 0.0f);
    place(OBJ2, 0, -2, MATH_PI);
    put_u8(KIND_ROWS + KIND_P, 1);
    put_u32(MODEL2 + PLINK_RECORD, 0);
  }
}

TEST_F(LobjSecondaryPair, SlotsAreTriedInOrderUntilAPartnerRecordIsMissing) {
  for (u32 slot = 1; slot < 4; ++slot) {
    pair(1, slot, u8(2 * slot), u8(2 * slot + 1), KIND_I, KIND_P);
    record(rec(2 * slot), 3.0f, 0.0f, 1.0f);
    record(rec(2 * slot + 1), 0.0f, 0.0f, 1.0f);
    put_f32(rec(2 * slot) + PAIRREC_GROUND_TOLERANCE, 1.0f);
  }
  // Slot 0 and 1 fail on their partner records; slot 2 forms the pair.
  refused[rec(1)] = refused[rec(3)] = 1;
  ASSERT_EQ(test(), 1u);
  EXPECT_EQ(get_u32(MODEL + PLINK_RECORD), rec(4));
  EXPECT_EQ(get_u32(MODEL2 + PLINK_RECORD), rec(5));

  // Every slot failing: four candidates, then the fifth lookup ends the walk.
  stand_ins.clear();
  put_u32(MODEL + PLINK_RECORD, 0);
  for (u32 b = 0; b < 8; b += 2) refused[rec(b)] = 1;
  EXPECT_EQ(test(), 0u);
  EXPECT_EQ(stand_in_calls(LOSEC_PARTICIPANT_OK).size(), 4u);
  EXPECT_EQ(get_u32(MODEL + PLINK_RECORD), 0u);

  // A missing partner record at slot 1 ends the walk although slot 2 would form.
  refused.clear();
  refused[rec(1)] = 1;
  put_u8(INDEX + PER_SLOT + ((0 * 2 + 1) * 4 + 1) * 2 + 1, 255);
  stand_ins.clear();
  EXPECT_EQ(test(), 0u);
  EXPECT_EQ(stand_in_calls(LOSEC_PARTICIPANT_OK).size(), 2u);
}

TEST_F(LobjSecondaryPair, ObjectsOfOneKindBothUseThePartnerSideRecords) {
  put_u32(LOSEC_DEF2 + LOSEC_DEF_KIND, KIND_I);
  pair(1, 0, 255, 7, KIND_I, KIND_I);  // only the partner side exists
  record(rec(7), 3.0f, 0.0f, 1.0f);
  put_f32(rec(7) + PAIRREC_GROUND_TOLERANCE, 1.0f);
  put_u32(rec(7) + PAIRREC_VALUE_COLUMN, 0);
  put_u32(KINDTAB + 16, KIND_I);
  ASSERT_EQ(test(), 1u);
  EXPECT_EQ(get_u32(MODEL + PLINK_RECORD), rec(7));
  EXPECT_EQ(get_u32(MODEL2 + PLINK_RECORD), rec(7));
  EXPECT_EQ(get_f32(OBJ + LOSEC_PAIR_VALUE), 1.5f);
}

TEST_F(LobjSecondaryPair, AFacingOffsetPastPiIsWrappedBeforeTheWindow) {
  // Facing the partner exactly, the offset of -200 degrees makes the angle 200 degrees, wrapped
  // to -160 degrees: inside [-165, -155] only after the wrap.
  record(rec(0), 3.0f, 0.0f, 1.0f, -200.0f, -165.0f, -155.0f);
  ASSERT_EQ(test(), 1u);
  EXPECT_EQ(get_f32(MODEL + PLINK_HEADING),
            fpu_add(fpu_mul(-200.0f, DEG), vec3_xy_angle_between(ctx, OBJ + LO_POSITION, OBJ2 + LO_POSITION)));
  record(rec(0), 3.0f, 0.0f, 1.0f, -200.0f, 155.0f, 165.0f);
  EXPECT_EQ(test(), 0u);
}

}  // namespace
}  // namespace lobj_test
