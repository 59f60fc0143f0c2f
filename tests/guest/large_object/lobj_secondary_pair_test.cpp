// The paired action test over a planted pair table: the worked example, each failing condition,
// the slot walk and the records of two objects of one kind. The participants' checks, path
// checks and collision queries are the real ones, over a world of one present item whose root
// holds one triangle; the code pages of the queries' VU0 programs (the game's microcode) are
// stand-ins that record what each query gives them and play the world's geometry.
#include <cstring>
#include <functional>

#include "guest/large_object/lobj_actions.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "tests/guest/large_object/lobj_secondary_fixture.h"
#include "tests/guest/world/coll_programs.h"

namespace lobj_test {
namespace {

constexpr u32 KIND_ROWS = 0x3a96a0, ROW_COUNT = 0x399628, SLOT_STRIDE = 0x39962c;
constexpr u32 INDEX_TABLE = 0x399630, RECORD_BASE = 0x399624;
constexpr u32 INDEX = 0x7c0000, RECORDS = 0x7c1000, MODEL2 = 0x7c8000, KINDTAB = 0x7ca000;
// Both models' drawing controller, its instance, mixer and current animation track.
constexpr u32 DRAWER = 0x7cc000, DRAW_INST = 0x7cc100, MIXER = 0x7cc200, TRACK = 0x7cc400;
// The world: its header, the item's collision root, the root's triangle, the programs' packets.
constexpr u32 WORLD = 0x770000, ROOT = 0x770400, TRI = 0x770600, PROGRAMS = 0x771000;
constexpr u32 D_CTRL = 0x1000e000;
// The participant conditions: condition 5 holds, 6 does not.
constexpr u32 COND_HOLDS = 5, COND_FAILS = 6;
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
    // Both models play one animation; the objects answer their conditions by id.
    for (u32 m : {MODEL, MODEL2}) put_u32(m + MO_DRAW_OBJECT, DRAWER);
    put_u32(DRAWER + MDRAW_INSTANCE, DRAW_INST);
    put_u32(DRAW_INST + MINST_MIXER, MIXER);
    put_words(MIXER, {1, MIXER + 0x40});
    put_u32(MIXER + MIX_ENABLES, MIXER + 0x80);
    put_u32(MIXER + 0x40 + SLOT_BONE_SET, 1);
    put_u32(MIXER + 0x40 + SLOT_LAYER_A, TRACK);
    put_u8(MIXER + 0x80 + 2, 1);
    put_u32(TRACK + LAYER_ANIM, 3);
    on_call(FN_LO + LO_SLOT_CONDITION, [this](GuestContext& c) {
      ops.push_back({reg_u32(c, R_A0), LO_SLOT_CONDITION, {reg_u32(c, R_A1), 0, 0}, 0.0f});
      reg_set_u32(c, R_V0, reg_u32(c, R_A1) == COND_HOLDS ? 1 : 0);
    });
    // The world: one present item, its root (wide enough for every query) holding the
    // triangle, whose segment runs give ground at height 0 (or `raised_z` under y = `raised_y`,
    // none under y = `missing_y`) to the probes straight down and block the way when
    // `path_blocked`; its spheroid runs leave room at every destination.
    put_u32(D_CTRL, 1);  // DMA enabled, as the system start-up leaves it
    current_ = this;
    world_test::plant_collision_programs(PROGRAMS, segment_page, spheroid_page);
    world_test::plant_one_triangle_world(WORLD, ROOT, TRI);
    put_u16(TRI + CTRI_FLAGS, 1);
  }
  void TearDown() override {
    world_test::remove_collision_programs();
    current_ = nullptr;
    LobjSecondaryTest::TearDown();
  }
  // What a query gave the VU0 program: the segment's start and direction; the spheroid's radii
  // (the reciprocals of its scale) and its direction out of the scaled space.
  struct Segment {
    Vec4 start, dir;
  };
  struct Spheroid {
    f32 radius_h, radius_v;
    Vec4 dir, end;
  };
  // The hit parameter the world gives a segment, negative for none.
  f32 world(const Segment& g) const {
    if (g.dir[0] == 0.0f && g.dir[1] == 0.0f && g.dir[2] == -12.0f) {
      const f32 y = g.start[1], z = g.start[2];
      if (y == missing_y) return -1.0f;
      return (z - (y == raised_y ? raised_z : 0.0f)) / 12.0f;
    }
    return path_blocked ? 0.5f : -1.0f;
  }
  // The programs' code pages. The batch's one triangle is the run of register set A (the
  // kernel's closing run on set B repeats it unread).
  static void segment_page(VuRunState* s, VuStep* step) {
    step->steps += 1, step->done = 1;
    if (step->pc * 8 != COLL_SEG_ENTRY_A) return;
    LobjSecondaryPair& t = *current_;
    const world_test::CollSegment r = world_test::coll_segment_received(s);
    const Segment g{r.start, r.dir};
    t.segments.push_back(g);
    world_test::coll_segment_answer(s, t.world(g));
  }
  static void spheroid_page(VuRunState* s, VuStep* step) {
    step->steps += 1, step->done = 1;
    const u32 entry = step->pc * 8;
    if (entry != COLL_SPH_ENTRY_A && entry != COLL_SPH_ENTRY_A_MATRIX) return;
    LobjSecondaryPair& t = *current_;
    Spheroid g{1.0f / s->vf[5][0], 1.0f / s->vf[5][2], {}, {}};
    for (int l = 0; l < 3; ++l) g.dir[l] = s->vf[6][l] / s->vf[5][l], g.end[l] = s->vf[7][l] / s->vf[5][l];
    t.spheroids.push_back(g);
    s->vf[12][0] = 0.0f;  // no touch: room at every destination
    s->vf[30][0] = s->vf[30][1] = s->vf[30][3] = 0.0f;
    s->vf[30][2] = 1.0f;
  }
  // A record's participant condition: one it must hold (the object holds 5, not 6), any
  // animation allowed.
  void condition(u32 r, u32 id) {
    put_u32(r + PAIRREC_REQUIRED, id);
    put_u32(r + PAIRREC_REQUIRED_COUNT, 1);
    put_u32(r + PAIRREC_ALLOWED, u32(PAIRREC_ANY));
    put_u32(r + PAIRREC_ALLOWED_COUNT, 1);
  }
  void refuse(u32 r) { condition(r, COND_FAILS); }
  // How often the participant checks asked object `o` its condition (one per check).
  size_t checks(u32 o) const { return ops_of(o, LO_SLOT_CONDITION).size(); }

  static inline LobjSecondaryPair* current_ = nullptr;
  std::vector<Segment> segments;
  std::vector<Spheroid> spheroids;
  bool path_blocked = false;
  f32 missing_y = 1e9f, raised_y = 1e9f, raised_z = 0.0f;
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
    condition(r, COND_HOLDS);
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
  // Each participant checked once; the ground probes under both destinations, then each one's
  // way from where it stands (widened by its radius, raised by its height) and the room at its
  // destination, both asked for the initiator.
  EXPECT_EQ(checks(OBJ), 1u);
  EXPECT_EQ(checks(OBJ2), 1u);
  ASSERT_EQ(segments.size(), 4u);
  ASSERT_EQ(spheroids.size(), 2u);
  // the probes from 6 above to 6 below each destination
  EXPECT_EQ(segments[0].start, (Vec4{0, 0.5f, 6.0f, 0}));
  EXPECT_EQ(segments[0].dir, (Vec4{0, 0, -12.0f, 0}));
  EXPECT_EQ(segments[1].start, (Vec4{0, -2.5f, 6.0f, 0}));
  EXPECT_EQ(segments[1].dir, (Vec4{0, 0, -12.0f, 0}));
  // the initiator's way from (0, 0) to (0, 0.5), r 0.5, h 2, and the room there
  EXPECT_EQ(segments[2].start, (Vec4{0, -0.5f, 2.0f, 0}));
  EXPECT_EQ(segments[2].dir, (Vec4{0, 1.5f, 0, 0}));
  EXPECT_EQ((std::vector<f32>{spheroids[0].radius_h, spheroids[0].radius_v}), (std::vector<f32>{0.5f, 2.0f}));
  EXPECT_EQ(spheroids[0].dir, (Vec4{0, 0, 4.0f, 0}));
  EXPECT_EQ(spheroids[0].end, (Vec4{0, 0.5f, 0.1f + 4.0f, 0}));
  // the partner's way from (0, -2) to (0, -2.5), r 0.75, h 3, and the room there
  EXPECT_EQ(segments[3].start, (Vec4{0, -1.25f, 3.0f, 0}));
  EXPECT_EQ(segments[3].dir, (Vec4{0, -2.0f, 0, 0}));
  EXPECT_FLOAT_EQ(spheroids[1].radius_h, 0.75f);
  EXPECT_FLOAT_EQ(spheroids[1].radius_v, 3.0f);
  EXPECT_FLOAT_EQ(spheroids[1].dir[2], 6.0f);
  EXPECT_FLOAT_EQ(spheroids[1].end[1], -2.5f);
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
      {"initiator's record refused", [&] { refuse(rec(0)); }, false},
      {"partner's record refused", [&] { refuse(rec(1)); }, false},
      {"distance below the window", [&] { put_f32(rec(0) + PAIRREC_DISTANCE, 1.9f); }, false},
      {"distance at the window's low end", [&] { put_f32(rec(0) + PAIRREC_DISTANCE, 2.0f); }, true},
      {"distance at the window's high end", [&] { put_f32(rec(0) + PAIRREC_DISTANCE, 4.0f); }, false},
      {"initiator turned away", [&] { put_f32(OBJ + LOSEC_HEADING, 0.5f); }, false},
      {"partner turned away", [&] { put_f32(OBJ2 + LOSEC_HEADING, 2.5f); }, false},
      {"no ground under the partner", [&] { missing_y = -2.5f; }, false},
      {"no ground under the initiator", [&] { missing_y = 0.5f; }, false},
      {"ground heights too far apart", [&] { raised_y = -2.5f, raised_z = 1.5f; }, false},
      {"ground heights within the tolerance", [&] { raised_y = 0.5f, raised_z = 0.75f; }, true},
      // the probes take in the ground kinds (0x2f5f) but those left out (160)
      {"ground of another kind taken in", [&] { put_u16(TRI + CTRI_FLAGS, 0x100); }, true},
      {"ground of a kind left out", [&] { put_u16(TRI + CTRI_FLAGS, 0x20); }, false},
      {"ground of a kind not taken in", [&] { put_u16(TRI + CTRI_FLAGS, 0x4000); }, false},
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
    condition(rec(0), COND_HOLDS);
    condition(rec(1), COND_HOLDS);
    path_blocked = false;
    missing_y = raised_y = 1e9f;
    put_u16(TRI + CTRI_FLAGS, 1);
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
  refuse(rec(1));
  refuse(rec(3));
  ASSERT_EQ(test(), 1u);
  EXPECT_EQ(get_u32(MODEL + PLINK_RECORD), rec(4));
  EXPECT_EQ(get_u32(MODEL2 + PLINK_RECORD), rec(5));

  // Every slot failing on the initiator's record: four candidates (one check each), then the
  // fifth lookup ends the walk.
  ops.clear();
  put_u32(MODEL + PLINK_RECORD, 0);
  for (u32 b = 0; b < 8; b += 2) refuse(rec(b));
  EXPECT_EQ(test(), 0u);
  EXPECT_EQ(checks(OBJ), 4u);
  EXPECT_EQ(checks(OBJ2), 0u);
  EXPECT_EQ(get_u32(MODEL + PLINK_RECORD), 0u);

  // A missing partner record at slot 1 ends the walk although slot 2 would form: slot 0's two
  // checks only.
  for (u32 b = 0; b < 8; ++b) condition(rec(b), COND_HOLDS);
  refuse(rec(1));
  put_u8(INDEX + PER_SLOT + ((0 * 2 + 1) * 4 + 1) * 2 + 1, 255);
  ops.clear();
  EXPECT_EQ(test(), 0u);
  EXPECT_EQ(checks(OBJ) + checks(OBJ2), 2u);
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
