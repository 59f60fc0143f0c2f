// The regroup with the partner and the lock-on action.
#include <cmath>

#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/script_types_5/script_types_5.h"
#include "tests/guest/controlled_objects/co_items_fixture.h"

namespace co_test {
namespace {

constexpr u32 WIDE_TABLES = 0x6a0000, STATICS = 0x6b8000, FRUSTUM_PLANE0 = CAMERA + 32 + 320;

class CoItemsRegroup : public CoItemsTest {
 protected:
  void SetUp() override {
    CoItemsTest::SetUp();
    o = wide(0);
    p = wide(1);
    register_player(0, o, 0, 0);
    register_player(1, p, 1, 0);
    put_u32(REGISTRY_ACTIVE_COUNT_WORD, 2);
    camera();
    put_vec4(FRUSTUM_PLANE0, {1, 0, 0, -10});  // the view ends at x = 10
    put_f32(REGISTRY_JOIN_DISTANCE, 10.0f);
    put_f32(COI_FRAME_STEP, 0.25f);
    put_f32(STATICS, 0.5f);
    put_f32(STATICS + 4, 2.0f);
    co_items_data().regroup_out_of_view_time = STATICS;
    co_items_data().regroup_check_time = STATICS + 4;
    put_vec4(p + LO_POSITION, {3, 4, 5, 1});
    put_vec4(o + LO_MATRIX + 48, {0, 0, 0, 1});
  }
  // Object i with its table widened to the regroup slot, which runs the real attempt.
  u32 wide(u32 i) {
    const u32 obj = make(i), table = WIDE_TABLES + 0x400 * i, fn = FNS + FN_STRIDE * i;
    for (u32 s = 0; s < TABLE_BYTES; s += 4) put_u32(table + s, get_u32(TABLES + TABLE_BYTES * i + s));
    put_u32(table + COI_SLOT_REGROUP, fn + COI_SLOT_REGROUP);
    on_call(fn + COI_SLOT_REGROUP, [this](GuestContext& c) {
      ++attempts;
      reg_set_s32(c, R_V0, cobj_regroup_try(c, reg_u32(c, R_A0)));
    });
    // The object's own set-matrix operation keeps the matrix.
    on_call(fn + GOBJ_SLOT_SET_MATRIX, [](GuestContext& c) {
      for (u32 k = 0; k < 64; k += 4) mem_store32(reg_u32(c, R_A0) + LO_MATRIX + k, mem_load32(reg_u32(c, R_A1) + k));
    });
    put_u32(obj + GOBJ_VTABLE, table);
    return obj;
  }
  u32 o = 0, p = 0;
  int attempts = 0;
};

TEST_F(CoItemsRegroup, SettersFillTheRequest) {
  put_vec4(OUT, {7, 8, 9, 1});
  cobj_regroup_to_point(ctx, o, OUT, p);
  EXPECT_EQ(get_vec4(o + CO_REGROUP_POINT), (test::Vec4{7, 8, 9, 1}));
  EXPECT_EQ(get_u32(o + CO_REGROUP_PARTNER), p);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REQUESTED), 1);
  EXPECT_EQ(get_u8(o + CO_REGROUP_FOLLOW), 0);
  EXPECT_EQ(s32(get_u32(o + CO_REGROUP_SLOT_WORD)), -1);
  // A fixed point: the partner's later move does not change it.
  put_vec4(p + LO_POSITION, {0, 0, 0, 1});
  EXPECT_EQ(cobj_regroup_try(ctx, o), 1);
  EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), (test::Vec4{7, 8, 9, 1}));

  cobj_regroup_to_slot(ctx, o, 3);
  EXPECT_EQ(get_u32(o + CO_REGROUP_PARTNER), o);  // the object of key 0
  EXPECT_EQ(get_u8(o + CO_REGROUP_FOLLOW), 1);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REACTIVATE), 1);
  EXPECT_EQ(get_u32(o + CO_REGROUP_SLOT_WORD), 3u);
  cobj_regroup_to_object(ctx, o, p);
  EXPECT_EQ(get_u32(o + CO_REGROUP_PARTNER), p);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REACTIVATE), 0);
}

// Out of view for as long as the limit requests a regroup to the partner, carried out at once.
TEST_F(CoItemsRegroup, OutOfViewTimeRequestsARegroup) {
  struct Case {
    f32 x;
    bool definition;
    f32 start;
    bool regrouped;
    f32 time_after;
  };
  const Case cases[] = {
      {20.0f, true, 0.25f, true, 0.0f},   // 0.25 + 0.25 reaches 0.5
      {20.0f, true, 0.0f, false, 0.25f},  // not yet
      {11.5f, true, 0.25f, false, 0.0f},  // radius 2 keeps it in view
      {11.5f, false, 0.25f, true, 0.0f},  // radius 1 does not
  };
  put_u32(DEFS + COI_DEF_DIAMETER, f32_bits(4.0f));
  for (const Case& k : cases) {
    put_vec4(o + LO_POSITION, {k.x, 0, 0, 1});
    put_u32(o + LO_DEFINITION, k.definition ? DEFS : 0);
    put_f32(o + CO_OUT_OF_VIEW_TIME, k.start);
    put_u8(o + CO_REGROUP_REQUESTED, 0);
    put_vec4(o + LO_MATRIX + 48, {0, 0, 0, 1});
    g_hooked.clear();
    cobj_regroup_check(ctx, o, 0.1f);
    ASSERT_EQ(hooked("clamp").size(), 1u);
    EXPECT_EQ(hooked("clamp")[0].f, 0.1f);
    EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), k.regrouped ? (test::Vec4{3, 4, 5, 1}) : (test::Vec4{0, 0, 0, 1})) << k.x;
    EXPECT_EQ(get_f32(o + CO_OUT_OF_VIEW_TIME), k.time_after) << k.x;
    EXPECT_EQ(get_u8(o + CO_REGROUP_REQUESTED), 0);
  }
}

// A partner at exactly 0.9 of the limit is too far; the partner's airborne bit is copied.
TEST_F(CoItemsRegroup, PartnerDistanceRequestsARegroup) {
  for (f32 y : {8.99f, 9.0f}) {
    put_vec4(o + LO_POSITION, {3, 4 - y, 5, 1});
    put_vec4(o + LO_MATRIX + 48, {0, 0, 0, 1});
    put_f32(o + LO_MARKER_TIMER, 2.0f);
    put_u8(o + LO_F494, 0x05);
    put_u8(p + LO_F494, 0x02);
    attempts = 0;
    cobj_regroup_check(ctx, o, 0.1f);
    const bool far = y == 9.0f;
    EXPECT_EQ(attempts, far ? 1 : 0) << y;
    EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), far ? (test::Vec4{3, 4, 5, 1}) : (test::Vec4{0, 0, 0, 1})) << y;
    EXPECT_EQ(get_u8(o + LO_F494), far ? 0x07 : 0x05) << y;
    EXPECT_EQ(get_f32(o + LO_MARKER_TIMER), far ? 0.0f : 2.0f) << y;
  }
}

// The check turns the companion by the step (6.28 a unit) while it spins, suspended or not.
TEST_F(CoItemsRegroup, TheCheckTurnsTheCompanion) {
  constexpr u32 COMPANION = 0x6c8000;
  cobj_regroup_check(ctx, o, 0.5f);  // no companion: nothing to turn
  spinmarker_ctor(ctx, COMPANION);
  put_u32(o + CO_COMPANION_OBJ, COMPANION);
  cobj_regroup_check(ctx, o, 0.5f);
  EXPECT_EQ(get_f32(COMPANION + SPINM_ANGLE), 3.14f);
  put_u8(o + LO_F488, 0x02);
  cobj_regroup_check(ctx, o, 0.25f);
  EXPECT_EQ(get_f32(COMPANION + SPINM_ANGLE), 3.14f + 6.28f * 0.25f);
  put_u8(COMPANION + SPINM_SPINNING, 0);
  cobj_regroup_check(ctx, o, 0.5f);
  EXPECT_EQ(get_f32(COMPANION + SPINM_ANGLE), 3.14f + 6.28f * 0.25f);
}

// With one active player no request is made, but a pending one is still carried out.
TEST_F(CoItemsRegroup, OnePlayerStillCarriesOutAPendingRequest) {
  put_u32(REGISTRY_ACTIVE_COUNT_WORD, 1);
  put_vec4(o + LO_POSITION, {50, 0, 0, 1});
  cobj_regroup_check(ctx, o, 0.1f);
  EXPECT_EQ(attempts, 0);
  EXPECT_EQ(get_f32(o + CO_OUT_OF_VIEW_TIME), 0.0f);
  cobj_regroup_to_object(ctx, o, p);
  cobj_regroup_check(ctx, o, 0.1f);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REQUESTED), 0);
  EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), (test::Vec4{3, 4, 5, 1}));
  EXPECT_EQ(ops_of(COI_SLOT_REGROUP_JOIN).size(), 1u);
  EXPECT_EQ(ops_of(COI_SLOT_REGROUP_JOIN)[0].a1, p);
  ASSERT_EQ(hooked("task").size(), 1u);
  EXPECT_EQ(hooked("task")[0].f, 1.0f);
}

TEST_F(CoItemsRegroup, SuspendedOrSceneClearsTheRequest) {
  put_u8(o + LO_F488, 0x02);
  cobj_regroup_to_object(ctx, o, p);
  put_f32(o + CO_OUT_OF_VIEW_TIME, 3.0f);
  put_f32(o + LO_MARKER_TIMER, 3.0f);
  cobj_regroup_check(ctx, o, 0.1f);
  EXPECT_EQ(attempts, 0);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REQUESTED), 0);
  EXPECT_EQ(get_f32(o + CO_OUT_OF_VIEW_TIME), 0.0f);
  EXPECT_EQ(get_f32(o + LO_MARKER_TIMER), 0.0f);
  EXPECT_EQ(cobj_regroup_try(ctx, o), 0);
}

// A following regroup waits for a partner that is blocked, or airborne before the check time.
TEST_F(CoItemsRegroup, FollowingRegroupWaits) {
  struct Case {
    u8 p489, p494;
    f32 timer;
    s32 want;
  };
  for (const Case& k : {Case{0x02, 0, 0, 0}, Case{0, 0x02, 1.0f, 0}, Case{0, 0x02, 2.0f, 1}, Case{0, 0, 0, 1}}) {
    put_u8(p + LO_F489, k.p489);
    put_u8(p + LO_F494, k.p494);
    put_f32(o + LO_MARKER_TIMER, k.timer);
    cobj_regroup_to_object(ctx, o, p);
    put_vec4(o + CO_REGROUP_POINT, {0, 0, 0, 0});
    EXPECT_EQ(cobj_regroup_try(ctx, o), k.want) << int(k.p489) << " " << k.timer;
    EXPECT_EQ(get_vec4(o + CO_REGROUP_POINT), k.want ? (test::Vec4{3, 4, 5, 1}) : (test::Vec4{0, 0, 0, 0}));
  }
  // Re-activation without a slot word only clears the request's words.
  cobj_regroup_to_slot(ctx, o, -1);
  EXPECT_EQ(cobj_regroup_try(ctx, o), 1);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REACTIVATE), 0);
  EXPECT_TRUE(hooked("copy").empty());
}

// ---- lock-on action ----

class CoItemsLockon : public CoItemsTest {
 protected:
  void SetUp() override {
    CoItemsTest::SetUp();
    o = player(0, 0);
    vitals(o, 10, 50, 5, 100);
    put_u8(o + CO_LOCKON_ACTIVE, 1);
    put_u32(o + CO_LOCKON_MODE, 1);
    put_vec4(o + LO_POSITION, {1, 1, 1, 1});
    put_f32(o + COI_LO_Z, 6.0f);
    put_vec4(ORIGIN, {0, 0, 0, 1});
    answer(o, COI_SLOT_SPEND, 1);
  }
  u32 target(u32 i, u32 cls = LO_CLASS) {
    const u32 t = make(i, cls);
    link(o, t);
    put_vec4(t + LO_POSITION, {1, 4, 5, 1});
    return t;
  }
  // An action record of table 8.
  void action(s32 code, u32 cost, f32 refill) {
    const u32 r = row(COI_CAT_ACTION, 64, u32(code), code);
    put_u32(r + COI_ACT_COST, cost);
    put_f32(r + COI_ACT_REFILL, refill);
  }
  f32 refill() { return get_f32(o + COI_GAUGE_REFILL_MS); }
  static constexpr u32 ORIGIN = 0x6c8000;
  u32 o = 0;
};

TEST_F(CoItemsLockon, TheGaugePaysUnlessTheRecordMakesItFree) {
  const u32 t = target(1);
  component(t, COB_COMPONENT_SIDE);
  answer(o, COI_SLOT_SPEND, 0);
  cobj_lockon_action(ctx, o, 0, ORIGIN, 0, 0);  // no record: the gauge pays, and refuses
  ASSERT_EQ(ops_of(COI_SLOT_SPEND).size(), 1u);
  EXPECT_EQ(ops_of(COI_SLOT_SPEND)[0].a1, 100u);
  EXPECT_EQ(cues(), (std::vector<s32>{COI_CUE_DENIED}));
  EXPECT_TRUE(hooked("emit").empty());
  action(0, 0, 500.0f);
  cue_test::clear_cue_requests();
  cobj_lockon_action(ctx, o, 0, ORIGIN, 0, 0);  // free
  EXPECT_EQ(ops_of(COI_SLOT_SPEND).size(), 1u);
  ASSERT_EQ(hooked("emit").size(), 1u);
  EXPECT_EQ(hooked("emit")[0].i, 0);
  EXPECT_EQ(get_vec4(hooked("emit")[0].b), (test::Vec4{0, 0, 6, 0}));
  EXPECT_EQ(cues(), std::vector<s32>{44});
}

TEST_F(CoItemsLockon, RefillTimeAndItsFactors) {
  select_named(NAMED);
  put_f32(NAMED + COI_NR_REFILL_3, 2.0f);
  put_f32(NAMED + COI_NR_REFILL_BOOST, 1.5f);
  action(3, 1, 800.0f);
  put_f32(o + CO_GAUGE_REFILL_ELAPSED_MS, 9.0f);
  answer(o, COI_SLOT_BOOSTED, 1);
  cobj_lockon_action(ctx, o, 3, ORIGIN, 0, 0);  // code 3 needs no target
  EXPECT_EQ(refill(), 2400.0f);
  EXPECT_EQ(get_f32(o + CO_GAUGE_REFILL_ELAPSED_MS), 0.0f);
  EXPECT_EQ(get_f32(o + COI_ACTION_TIMER), 2.0f);
  ASSERT_EQ(hooked("emit").size(), 1u);
  EXPECT_EQ(hooked("emit")[0].i, 3);
  EXPECT_EQ(cues(), (std::vector<s32>{43}));
  // A linked receiver makes it 0, whatever the factors.
  put_u32(o + COB_LINKED_RECEIVER, 0x6c0100);
  cobj_lockon_action(ctx, o, 3, ORIGIN, 0, 0);
  EXPECT_EQ(refill(), 0.0f);
}

// Code 1 on a plain scripted target: no cue, 3000 ms (a ScriptType51's own time) on the marker.
TEST_F(CoItemsLockon, PlainTargetOfCodeOne) {
  const u32 t = target(1);
  cobj_lockon_action(ctx, o, 1, ORIGIN, 0, 0);
  EXPECT_EQ(refill(), 3000.0f);
  EXPECT_EQ(get_u8(o + CO_AIM_MARKER + 99), 1);
  EXPECT_EQ(get_f32(o + CO_AIM_MARKER + 100), 3.0f);
  EXPECT_TRUE(cues().empty());
  ASSERT_EQ(hooked("emit").size(), 1u);
  const test::Vec4 d = get_vec4(hooked("emit")[0].b);
  EXPECT_FLOAT_EQ(d[1], 4.0f / std::sqrt(42.0f));
  EXPECT_FLOAT_EQ(d[2], 5.0f / std::sqrt(42.0f));

  put_words(0x38a630, {0, LO_CLASS});
  put_u32(t + LO_DESCRIPTOR, 0x38a630);
  put_f32(t + COI_ST51_REFILL, 4.0f);
  select_named(NAMED);
  put_f32(NAMED + COI_NR_REFILL_01, 1.0f);
  put_f32(NAMED + COI_NR_REFILL_ST51, 0.5f);
  cobj_lockon_action(ctx, o, 1, ORIGIN, 0, 0);
  EXPECT_EQ(refill(), 1000.0f);
  EXPECT_EQ(get_f32(o + CO_AIM_MARKER + 100), 1.0f);
}

// Other codes pass the gate only with the object's word; they act only on component-12 targets.
TEST_F(CoItemsLockon, GateAndOtherCodes) {
  const u32 t = target(1);
  answer(o, 196, 7);
  put_u32(o + COI_ACTION_WORD, 8);
  cobj_lockon_action(ctx, o, 5, ORIGIN, 0, 0);
  EXPECT_TRUE(ops_of(COI_SLOT_SPEND).empty());
  put_u32(o + COI_ACTION_WORD, 7);
  cobj_lockon_action(ctx, o, 5, ORIGIN, 0, 0);
  EXPECT_EQ(ops_of(COI_SLOT_SPEND).size(), 1u);
  EXPECT_TRUE(hooked("emit").empty());
  component(t, COB_COMPONENT_SIDE);
  cobj_lockon_action(ctx, o, 5, ORIGIN, 0, 0);
  EXPECT_EQ(hooked("emit").size(), 1u);
  EXPECT_TRUE(cues().empty());
  // No lock-on running: nothing.
  put_u32(o + CO_LOCKON_MODE, 0);
  cobj_lockon_action(ctx, o, 2, ORIGIN, 0, 0);
  EXPECT_EQ(ops_of(COI_SLOT_SPEND).size(), 2u);
}

// A prop or a kind object is turned back along (0, 0, -1) + D and leaves list 1.
TEST_F(CoItemsLockon, PropsAndKindObjectsOfCodeOne) {
  constexpr u32 PROP_CLASS = 0x6c0200;
  put_words(PROP_CLASS, {0, 0});
  put_words(KOB_CLASS, {0, 0});
  co_items_data().lockon_prop_class = PROP_CLASS;
  const u32 prop = target(1, PROP_CLASS);
  cobj_lists_push(ctx, o, prop, 1, 0);
  cobj_lockon_action(ctx, o, 1, ORIGIN, 0, 0);
  ASSERT_EQ(hooked("take").size(), 1u);
  const test::Vec4 b = get_vec4(hooked("take")[0].b);
  const f32 n = std::sqrt(9.0f / 25.0f + 1.0f / 25.0f);
  EXPECT_FLOAT_EQ(b[1], 0.6f / n);
  EXPECT_FLOAT_EQ(b[2], -0.2f / n);
  EXPECT_TRUE(keys(o + CO_CAND_LIST1).empty());
  EXPECT_EQ(cues(), (std::vector<s32>{45}));

  const u32 shot = target(2, KOB_CLASS);
  put_u32(shot + COI_KIND_RECORD, 0x6c0300);
  cobj_lists_push(ctx, o, shot, 1, 0);
  cobj_lockon_action(ctx, o, 1, ORIGIN, 0, 0);
  ASSERT_EQ(ops_of(COI_KIND_SLOT_DEFLECT).size(), 1u);
  EXPECT_EQ(ops_of(COI_KIND_SLOT_DEFLECT)[0].object, shot);
  EXPECT_TRUE(keys(o + CO_CAND_LIST1).empty());
  cobj_lockon_action(ctx, o, 0, ORIGIN, 0, 0);  // only code 1 acts on them
  EXPECT_EQ(ops_of(COI_KIND_SLOT_DEFLECT).size(), 1u);
}

}  // namespace
}  // namespace co_test
