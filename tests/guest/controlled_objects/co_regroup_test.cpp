// The regroup with the partner and the lock-on action (its launches started in the real attachment
// pool, its prop a real touch part), with the steps whose game data or service is not located
// refused.
#include <algorithm>
#include <string>
#include <vector>

#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_4/st21.h"
#include "guest/script_types_5/effect_attacher.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/attacher_tasks_private.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/controlled_objects/co_items_fixture.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/system/engine_config.h"

namespace co_test {
namespace {

constexpr u32 WIDE_TABLES = 0x6a0000, FRUSTUM_PLANE0 = CAMERA + 32 + 320;
constexpr u32 TASKS = 0x6b8000, TASK_BYTES = 44, MODEL = 0x6b9000, MODEL_TABLE = 0x6b9800;
constexpr u32 MODEL_FNS = 0x0e0000, DEF_NO_FADE = 0x6ba000;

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
  // A task pool of two free nodes.
  void tasks() {
    put_words(TASK_POOL_BASE, {TASKS, 2, TASK_BYTES});
    for (u32 k = 0; k < 2 * TASK_BYTES; k += 4) put_u32(TASKS + k, 0);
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

// The check first runs the large object's velocity estimate with the same step.
TEST_F(CoItemsRegroup, TheCheckRunsTheLargeObjectsEstimateFirst) {
  put_u32(MODEL, MODEL_TABLE);
  u32 settled = 0;
  for (u32 s = 0; s < 64; s += 4) {
    put_u32(MODEL_TABLE + s, MODEL_FNS + s);
    on_call(MODEL_FNS + s, [&settled, s](GuestContext&) { settled += s == LO_MODEL_SLOT_SETTLE ? 1 : 0; });
  }
  put_vec4(MODEL + LO_MODEL_TRANSLATION, {1, 0, 0, 1});
  put_u32(o + LO_MODEL, MODEL);
  put_u8(DEF_NO_FADE + LODEF_NO_DISTANCE_FACTOR, 1);
  put_u32(o + LO_DEFINITION, DEF_NO_FADE);
  put_u8(o + LO_F495, 0x10);  // updated once
  put_vec4(o + LO_POSITION, {2, 1, 0, 1});
  put_u32(REGISTRY_ACTIVE_COUNT_WORD, 1);
  cobj_regroup_check(ctx, o, 0.5f);
  EXPECT_EQ(settled, 1u);
  EXPECT_EQ(get_vec4(o + LO_VELOCITY), (test::Vec4{2, 2, 0, 0}));
}

// Out of view the time adds up by the frame step and in view it starts again; a request by time
// or by distance needs the regroup's times, which the configuration does not give here: none is
// made, and each missing time is said once.
TEST_F(CoItemsRegroup, OutOfViewTimeAddsUpButNoRequestIsMadeByItself) {
  struct Case {
    f32 x;
    bool definition;
    f32 start, time_after;
  };
  const Case cases[] = {
      {20.0f, true, 0.25f, 0.5f},   // out of view
      {20.0f, true, 5.0f, 5.25f},   // long out of view
      {11.5f, true, 0.25f, 0.0f},   // radius 2 keeps it in view
      {11.5f, false, 0.25f, 0.5f},  // radius 1 does not
      {3.0f, true, 0.0f, 0.0f},     // next to the partner
  };
  put_u32(DEFS + COI_DEF_DIAMETER, f32_bits(4.0f));
  put_f32(o + LO_MARKER_TIMER, 100.0f);
  testing::internal::CaptureStderr();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    put_vec4(o + LO_POSITION, {k.x, 0, 0, 1});
    put_u32(o + LO_DEFINITION, k.definition ? DEFS : 0);
    put_f32(o + CO_OUT_OF_VIEW_TIME, k.start);
    put_u8(o + CO_REGROUP_REQUESTED, 0);
    put_vec4(o + LO_MATRIX + 48, {0, 0, 0, 1});
    cobj_regroup_check(ctx, o, 0.1f);
    EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), (test::Vec4{0, 0, 0, 1}));
    EXPECT_EQ(get_f32(o + CO_OUT_OF_VIEW_TIME), k.time_after);
    EXPECT_EQ(get_u8(o + CO_REGROUP_REQUESTED), 0);
  }
  // A frame step below 0 or NaN is no time: out of view, the time stands.
  put_vec4(o + LO_POSITION, {20.0f, 0, 0, 1});
  put_u32(o + LO_DEFINITION, DEFS);
  for (u32 bits : {f32_bits(-0.25f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(COI_FRAME_STEP, bits);
    put_f32(o + CO_OUT_OF_VIEW_TIME, 0.25f);
    cobj_regroup_check(ctx, o, 0.1f);
    EXPECT_EQ(get_f32(o + CO_OUT_OF_VIEW_TIME), 0.25f) << std::hex << bits;
  }
  EXPECT_EQ(attempts, 0);
  const auto lines = refusals(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("(variable regroup_out_of_view_time)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("(variable regroup_check_time)"), std::string::npos) << lines[1];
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

// With one active player no request is made, but a pending one is still carried out: the object
// moves to its partner and fades in over a second (a fade task of the pool attached to it).
TEST_F(CoItemsRegroup, OnePlayerStillCarriesOutAPendingRequest) {
  tasks();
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
  EXPECT_EQ(get_u32(TASK_ACTIVE_HEAD), TASKS);
  EXPECT_EQ(get_u32(TASKS + TASK_OWNER), o);
  EXPECT_EQ(get_u16(TASKS + TASK_KIND), 2u);
  EXPECT_EQ(get_f32(TASKS + 24), 1.0f) << "ends after one second";
  EXPECT_EQ(get_f32(TASKS + 32), 0.0f);
  EXPECT_EQ(get_f32(TASKS + 36), 1.0f);
}

// A regroup of an object whose model's table is the class's as the executable holds it, its +44 a
// word of the controlled object's code that no registration knows (no document gives it), bound
// by the start-up step: the regroup point lands in the model's translation row (+64), its w
// kept, and the object itself is placed once, by its own move to the point.
TEST_F(CoItemsRegroup, TheRegroupPointBecomesTheModelsTranslation) {
  tasks();
  game_model(MODEL, o, MO_SLOT_POINT, COB_CODE_FIRST + 0x1000);
  const test::Mat4 model_matrix = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 7}}};
  put_mat4(MODEL + MO_WORLD, model_matrix);
  put_u32(o + LO_MODEL, MODEL);
  std::vector<test::Vec4> placed;  // the translations the object's own set-matrix received
  on_call(FNS + GOBJ_SLOT_SET_MATRIX, [&](GuestContext& c) {
    placed.push_back(get_vec4(reg_u32(c, R_A1) + 48));
  });
  put_vec4(OUT, {7, 8, 9, 1});
  cobj_regroup_to_point(ctx, o, OUT, 0);
  EXPECT_EQ(cobj_regroup_try(ctx, o), 1);
  EXPECT_EQ(get_vec4(MODEL + MO_WORLD_TRANSLATION), (test::Vec4{7, 8, 9, 7}));
  for (u32 r = 0; r < 3; ++r) EXPECT_EQ(get_vec4(MODEL + MO_WORLD + 16 * r), model_matrix[r]) << r;
  EXPECT_EQ(placed, (std::vector<test::Vec4>{{7, 8, 9, 1}}));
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

// A following regroup waits for a partner that is blocked; behind an airborne partner it would
// wait for the check time, which is not located: it waits, and says so once.
TEST_F(CoItemsRegroup, FollowingRegroupWaits) {
  struct Case {
    u8 p489, p494;
    f32 timer;
    s32 want;
    size_t lines;
  };
  for (const Case& k : {Case{0x02, 0, 0, 0, 0}, Case{0, 0x02, 1.0f, 0, 1}, Case{0, 0x02, 100.0f, 0, 1},
                        Case{0, 0, 0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << int(k.p489) << " " << int(k.p494) << " " << k.timer);
    host::diag_limits_reset();
    put_u8(p + LO_F489, k.p489);
    put_u8(p + LO_F494, k.p494);
    put_f32(o + LO_MARKER_TIMER, k.timer);
    cobj_regroup_to_object(ctx, o, p);
    put_vec4(o + CO_REGROUP_POINT, {0, 0, 0, 0});
    testing::internal::CaptureStderr();
    EXPECT_EQ(cobj_regroup_try(ctx, o), k.want);
    EXPECT_EQ(refusals(testing::internal::GetCapturedStderr()).size(), k.lines);
    EXPECT_EQ(get_vec4(o + CO_REGROUP_POINT), k.want ? (test::Vec4{3, 4, 5, 1}) : (test::Vec4{0, 0, 0, 0}));
  }
  // Re-activation without a slot word only clears the request's words.
  cobj_regroup_to_slot(ctx, o, -1);
  EXPECT_EQ(cobj_regroup_try(ctx, o), 1);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REACTIVATE), 0);
}

// ---- the regroup's times from the engine configuration ----

class CoRegroupConfigured : public CoItemsRegroup, protected test::EngineConfig {
 protected:
  void SetUp() override {
    CoItemsRegroup::SetUp();
    engine_config_start(ctx);
    tasks();
  }
  void TearDown() override {
    engine_config_stop();
    CoItemsRegroup::TearDown();
  }
  // The configuration loaded; the frame step, which the load's waits for the file service move
  // on, set again.
  void configure(const std::string& text) {
    ASSERT_TRUE(load_engine_config(ctx, text));
    put_f32(COI_FRAME_STEP, 0.25f);
  }
  // One check, with what it said.
  std::string check() {
    testing::internal::CaptureStderr();
    cobj_regroup_check(ctx, o, 0.1f);
    return testing::internal::GetCapturedStderr();
  }
};

// A character out of view for the configured time is brought back to its partner, not before
// (the time adds up by the frame step of 0.25).
TEST_F(CoRegroupConfigured, OutOfViewForTheConfiguredTimeBringsTheCharacterBack) {
  configure("regroup_out_of_view_time 0.75\nregroup_check_time 100.0\n");
  put_vec4(o + LO_POSITION, {20, 0, 0, 1});
  put_vec4(o + LO_MATRIX + 48, {20, 0, 0, 1});
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(refusals(check()).size(), 0u);
    EXPECT_EQ(attempts, 0);
    EXPECT_EQ(get_f32(o + CO_OUT_OF_VIEW_TIME), 0.25f * f32(frame));
    EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), (test::Vec4{20, 0, 0, 1}));
  }
  check();
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), (test::Vec4{3, 4, 5, 1})) << "at the partner";
  EXPECT_EQ(get_u32(o + CO_REGROUP_PARTNER), p);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REQUESTED), 0);
  EXPECT_EQ(get_f32(o + CO_OUT_OF_VIEW_TIME), 0.0f);
}

// At the configured check time a character at least 0.9 of the partner distance limit (10 here)
// from its partner is brought back, taking over bit 1 of the partner's +494; nearer, or before
// the check time, it stays.
TEST_F(CoRegroupConfigured, FarFromThePartnerAtTheCheckTimeBringsTheCharacterBack) {
  configure("regroup_out_of_view_time 100.0\nregroup_check_time 2.0\n");
  struct Case {
    f32 timer, distance;
    bool brought;
  } cases[] = {{2.0f, 9.0f, true}, {2.0f, 8.99f, false}, {1.99f, 20.0f, false}, {5.0f, 9.5f, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.timer << " " << k.distance);
    attempts = 0;
    put_vec4(o + LO_POSITION, {0, 0, 0, 1});
    put_vec4(o + LO_MATRIX + 48, {0, 0, 0, 1});
    put_vec4(p + LO_POSITION, {0, -k.distance, 0, 1});
    put_u8(p + LO_F494, 0x06);
    put_u8(o + LO_F494, 0x01);
    put_f32(o + LO_MARKER_TIMER, k.timer);
    EXPECT_EQ(refusals(check()).size(), 0u);
    EXPECT_EQ(attempts, k.brought ? 1 : 0);
    EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), k.brought ? (test::Vec4{0, -k.distance, 0, 1}) : (test::Vec4{0, 0, 0, 1}));
    EXPECT_EQ(get_u8(o + LO_F494), k.brought ? 0x03 : 0x01);
  }
}

// Behind a partner with bit 1 of +494 a following regroup waits for the configured check time.
TEST_F(CoRegroupConfigured, AFollowingRegroupWaitsForTheCheckTime) {
  configure("regroup_out_of_view_time 100.0\nregroup_check_time 2.0\n");
  put_u8(p + LO_F494, 0x02);
  for (auto [timer, done] : std::vector<std::pair<f32, s32>>{{1.5f, 0}, {2.0f, 1}}) {
    SCOPED_TRACE(timer);
    put_f32(o + LO_MARKER_TIMER, timer);
    cobj_regroup_to_object(ctx, o, p);
    put_vec4(o + CO_REGROUP_POINT, {0, 0, 0, 0});
    testing::internal::CaptureStderr();
    EXPECT_EQ(cobj_regroup_try(ctx, o), done);
    EXPECT_EQ(refusals(testing::internal::GetCapturedStderr()).size(), 0u);
    EXPECT_EQ(get_vec4(o + CO_REGROUP_POINT), done ? (test::Vec4{3, 4, 5, 1}) : (test::Vec4{0, 0, 0, 0}));
  }
}

// A time of another kind, a list or a negative time is refused with one line naming the variable:
// the character stays where it is.
TEST_F(CoRegroupConfigured, ATimeOfAnotherKindIsRefusedWithItsLine) {
  struct Case {
    const char* variable;
    const char* value;
    const char* said;
  } cases[] = {
      {"regroup_out_of_view_time", "1", "gives an integer as value 1 where a number with a decimal point is read"},
      {"regroup_out_of_view_time", "(0.5 0.5)", "gives 2 values where 1 is read"},
      {"regroup_out_of_view_time", "-0.5", "is below 0.0"},
      {"regroup_out_of_view_time", "soon", "gives a text as value 1 where a number with a decimal point is read"},
      {"regroup_check_time", "2", "gives an integer as value 1 where a number with a decimal point is read"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.variable) + " " + k.value);
    const bool view = std::string(k.variable) == "regroup_out_of_view_time";
    configure(std::string(k.variable) + " " + k.value + "\n" +
              (view ? "regroup_check_time 100.0\n" : "regroup_out_of_view_time 100.0\n"));
    host::diag_limits_reset();
    attempts = 0;
    put_vec4(o + LO_POSITION, {view ? 20.0f : 0.0f, 0, 0, 1});
    put_vec4(o + LO_MATRIX + 48, {9, 9, 9, 1});
    put_vec4(p + LO_POSITION, {0, -50, 0, 1});
    put_f32(o + CO_OUT_OF_VIEW_TIME, 50.0f);
    put_f32(o + LO_MARKER_TIMER, view ? 0.0f : 200.0f);  // the other time given is not reached
    const auto lines = refusals(check());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(view ? "[cobj] the regroup's time out of view is refused (variable "
                                         : "[cobj] the regroup's check time is refused (variable ") +
                            k.variable + " " + k.said +
                            (view ? "): a player character out of view is not brought back"
                                  : "): a player character far from its partner is not brought back, and a regroup "
                                    "that follows a waiting partner waits"));
    EXPECT_EQ(attempts, 0);
    EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), (test::Vec4{9, 9, 9, 1}));
  }
}

// Re-activating player slot 1 with a slot word (here a slot already active, which the activation
// leaves as it is): the object takes over its partner's animation-set state, the model's four
// stack words and its index, by the large object's copy; the request's words are cleared. No
// slot word, a partner without a model, or no partner (whatever lies where an object at 0
// would keep its model is not read) leave the object's model as it is.
TEST_F(CoItemsRegroup, ReactivationTakesOverThePartnersModelState) {
  constexpr u32 PARTNER_MODEL = 0x6bb000, NO_OBJECT_MODEL = 0x6bc000;
  const u32 q = make(2);
  register_player(0, p, 0, 1);
  register_player(1, q, 1, 1);  // the object itself holds no slot
  put_u32(MODEL, MODEL_TABLE);
  for (u32 s = 0; s < 64; s += 4) {
    put_u32(MODEL_TABLE + s, MODEL_FNS + s);
    on_call(MODEL_FNS + s, [](GuestContext&) {});
  }
  put_u32(o + LO_MODEL, MODEL);
  put_words(NO_OBJECT_MODEL + MO_ANIM_SET_VALUES, {21, 22, 23, 24, 3});
  put_u32(0 + LO_MODEL, NO_OBJECT_MODEL);
  struct Case {
    const char* what;
    s32 word;
    u32 partner, partner_model;
    std::vector<u32> values;  // the object's model's stack words and index after the regroup
  };
  const Case cases[] = {
      {"copied", 3, p, PARTNER_MODEL, {11, 12, 13, 14, 2}},
      {"no slot word", -1, p, PARTNER_MODEL, {1, 2, 3, 4, 1}},
      {"a partner without a model", 3, p, 0, {1, 2, 3, 4, 1}},
      {"no partner", 3, 0, 0, {1, 2, 3, 4, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_words(MODEL + MO_ANIM_SET_VALUES, {1, 2, 3, 4, 1});
    put_words(PARTNER_MODEL + MO_ANIM_SET_VALUES, {11, 12, 13, 14, 2});
    put_u32(p + LO_MODEL, k.partner_model);
    cobj_regroup_to_slot(ctx, o, k.word);
    put_u32(o + CO_REGROUP_PARTNER, k.partner);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(cobj_regroup_try(ctx, o), 1);
    EXPECT_TRUE(refusals(testing::internal::GetCapturedStderr()).empty());
    std::vector<u32> values;
    for (u32 w = 0; w < 5; ++w) values.push_back(get_u32(MODEL + MO_ANIM_SET_VALUES + 4 * w));
    EXPECT_EQ(values, k.values);
    EXPECT_EQ(get_u32(PARTNER_MODEL + MO_ANIM_SET_INDEX), 2u) << "the partner's model is only read";
    EXPECT_EQ(get_u8(o + CO_REGROUP_REACTIVATE), 0);
    EXPECT_EQ(s32(get_u32(o + CO_REGROUP_SLOT_WORD)), -1);
  }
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
    // The attachment pool, built on an arena of its own. The kind table (game data) makes every
    // kind the effect attachment, whose start (game code) records what each launch hands it.
    put_u32(ARENA_FREE, 0x8000);
    heap_set_arena(ctx, ARENA, ARENA_FREE);
    game_attacher_pool_init(ctx);
    heap_set_arena(ctx, 0, 0);
    for (u32 k = 0; k < 29; ++k) put_u32(startup::ATT_KIND_TABLE + 4 * k, startup::ATT_CASES[0]);
    put_u32(EFFATT_VTABLE + startup::ATT_SLOT_START, LAUNCH_FN);
    on_call(LAUNCH_FN, [this](GuestContext& c) {
      launches.push_back({s32(get_u32(reg_u32(c, R_A0) + EFFATT_KIND)), reg_u32(c, R_A1),
                          get_vec4(reg_u32(c, R_A2)), get_vec4(reg_u32(c, R_A3)), reg_u32(c, R_T0)});
    });
  }
  // One launch: the attachment's kind, its target, position, rotation and word.
  struct Launch {
    s32 kind;
    u32 target;
    test::Vec4 at, rotation;
    u32 word;
    bool operator==(const Launch&) const = default;
  };
  // The launch of `code` on the object from the origin, turned by the object's heading.
  Launch launch(s32 code) const { return {code, o, {0, 0, 0, 1}, {0, 0, 6, 0}, WORD}; }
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
  // The action with the refusals' lines it gives (every refusal counted afresh).
  std::vector<std::string> act(s32 code) {
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    cobj_lockon_action(ctx, o, code, ORIGIN, 0, WORD);
    return refusals(testing::internal::GetCapturedStderr());
  }
  static bool says(const std::vector<std::string>& lines, const char* what) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  }
  static constexpr u32 ORIGIN = 0x6c8000, WORD = 0x55;
  static constexpr u32 ARENA = 0x6a8000, ARENA_FREE = 0x6a7ff0, LAUNCH_FN = 0x0ef000;
  u32 o = 0;
  std::vector<Launch> launches;
};

// An action on a component-12 target is launched (an attachment of its kind from the origin, with
// the object's heading); the cue and the refusal of the kind table entry follow.
TEST_F(CoItemsLockon, TheGaugePaysUnlessTheRecordMakesItFree) {
  const u32 t = target(1);
  component(t, COB_COMPONENT_SIDE);
  answer(o, COI_SLOT_SPEND, 0);
  EXPECT_TRUE(act(0).empty());  // no record: the gauge pays, and refuses
  ASSERT_EQ(ops_of(COI_SLOT_SPEND).size(), 1u);
  EXPECT_EQ(ops_of(COI_SLOT_SPEND)[0].a1, 100u);
  EXPECT_EQ(cues(), (std::vector<s32>{COI_CUE_DENIED}));
  EXPECT_TRUE(launches.empty());
  action(0, 0, 500.0f);
  cue_test::clear_cue_requests();
  const auto lines = act(0);  // free
  EXPECT_EQ(ops_of(COI_SLOT_SPEND).size(), 1u);
  EXPECT_EQ(launches, std::vector<Launch>{launch(0)});
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(says(lines, "kind table"));
  EXPECT_EQ(cues(), std::vector<s32>{44});
}

TEST_F(CoItemsLockon, RefillTimeAndItsFactors) {
  select_named(NAMED);
  put_f32(NAMED + COI_NR_REFILL_3, 2.0f);
  put_f32(NAMED + COI_NR_REFILL_BOOST, 1.5f);
  action(3, 1, 800.0f);
  put_f32(o + CO_GAUGE_REFILL_ELAPSED_MS, 9.0f);
  answer(o, COI_SLOT_BOOSTED, 1);
  act(3);  // code 3 needs no target
  EXPECT_EQ(launches, std::vector<Launch>{launch(3)});
  EXPECT_EQ(refill(), 2400.0f);
  EXPECT_EQ(get_f32(o + CO_GAUGE_REFILL_ELAPSED_MS), 0.0f);
  EXPECT_EQ(get_f32(o + COI_ACTION_TIMER), 2.0f);
  EXPECT_EQ(cues(), (std::vector<s32>{43}));
  // A linked receiver makes it 0, whatever the factors.
  put_u32(o + COB_LINKED_RECEIVER, 0x6c0100);
  cobj_lockon_action(ctx, o, 3, ORIGIN, 0, 0);
  EXPECT_EQ(refill(), 0.0f);
}

// Code 1 on a plain scripted target: no cue, 3000 ms (a ScriptType51's own time) on the marker;
// the launch is made (with the object's heading, whatever the direction toward the target), and
// the script call is refused (its name not configured).
TEST_F(CoItemsLockon, PlainTargetOfCodeOne) {
  const u32 t = target(1);
  const auto lines = act(1);
  EXPECT_EQ(refill(), 3000.0f);
  EXPECT_EQ(get_u8(o + CO_AIM_MARKER + 99), 1);
  EXPECT_EQ(get_f32(o + CO_AIM_MARKER + 100), 3.0f);
  EXPECT_TRUE(cues().empty());
  EXPECT_EQ(launches, std::vector<Launch>{launch(1)});
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(says(lines, "lockon_script_a"));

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
  EXPECT_TRUE(act(5).empty());
  EXPECT_EQ(ops_of(COI_SLOT_SPEND).size(), 1u);
  component(t, COB_COMPONENT_SIDE);
  EXPECT_TRUE(launches.empty());
  act(5);
  EXPECT_EQ(launches, std::vector<Launch>{launch(5)});
  EXPECT_TRUE(cues().empty());
  // No lock-on running: nothing.
  put_u32(o + CO_LOCKON_MODE, 0);
  cobj_lockon_action(ctx, o, 2, ORIGIN, 0, 0);
  EXPECT_EQ(ops_of(COI_SLOT_SPEND).size(), 2u);
}

// A kind object is turned back along (0, 0, -1) + D and leaves list 1; only code 1 acts on it. A
// game object of another class (here one derived from the game object directly) is a plain
// target: code 1 launches toward it and calls its script.
TEST_F(CoItemsLockon, KindObjectsAndOtherGameObjectsOfCodeOne) {
  put_words(KOB_CLASS, {0, CLASS_GAME_OBJECT});
  const u32 shot = target(2, KOB_CLASS);
  put_u32(shot + COI_KIND_RECORD, 0x6c0300);
  cobj_lists_push(ctx, o, shot, 1, 0);
  cobj_lockon_action(ctx, o, 1, ORIGIN, 0, 0);
  ASSERT_EQ(ops_of(COI_KIND_SLOT_DEFLECT).size(), 1u);
  EXPECT_EQ(ops_of(COI_KIND_SLOT_DEFLECT)[0].object, shot);
  EXPECT_TRUE(keys(o + CO_CAND_LIST1).empty());
  EXPECT_EQ(cues(), (std::vector<s32>{45}));
  cobj_lockon_action(ctx, o, 0, ORIGIN, 0, 0);  // only code 1 acts on it
  EXPECT_EQ(ops_of(COI_KIND_SLOT_DEFLECT).size(), 1u);

  constexpr u32 OTHER_CLASS = 0x6c0200;
  put_words(OTHER_CLASS, {0, CLASS_GAME_OBJECT});
  target(1, OTHER_CLASS);
  cue_test::clear_cue_requests();
  const auto lines = act(1);
  EXPECT_EQ(launches.size(), 1u);
  EXPECT_EQ(refill(), 3000.0f);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(says(lines, "lockon_script_a"));
  EXPECT_TRUE(cues().empty());
}

// The lock-on's prop is a group anchor's touch part, known by its class descriptor on the
// target's chain (the game's static initialiser fills it). Code 1 touches it as the part's touch
// says, with 0.0: the anchor's group (a kind object it owns) is turned back with that value and
// the touch sound plays at the part; the part leaves list 1, and the action's cue and kind table
// step follow. Other codes leave it alone.
class CoItemsLockonProp : public sound_test::SoundFixture<CoItemsLockon> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    const u32 image = ready_bank(ST23_TOUCH_SOUND_BANK, {{.id = ST23_TOUCH_SOUND_EVENT, .kind = sound_test::K_SAMPLE,
                                                          .flags = SEF_POSITIONAL}});
    put_u32(event_at(image, 0) + SE_KIND_WORD, sample(22050));
    call<void>(TOUCH_CLASS_INIT);
    // The touch part's table (game data) holds one of its class's routines at the message slot;
    // which one no document says: a stand-in keeps the notices it is sent.
    put_u32(ST23_TOUCH_VTABLE + OP_MESSAGE, TOUCH_MESSAGE_FN);
    on_call(TOUCH_MESSAGE_FN, [this](GuestContext& c) {
      notices.push_back(get_u32(reg_u32(c, R_A1) + TNOTICE_KIND));
      reg_set_u32(c, R_V0, 1);
    });
    part = ANCHOR + ST23_PROXY;
    EXPECT_EQ(touchpart_ctor(ctx, part), part);
    put_u32(part + ST23_TOUCH_OWNER, ANCHOR);  // as the anchor links it when it offers it
    put_vec4(part + GOBJ_POSITION, {1, 4, 5, 1});
    link(o, part);
    cobj_lists_push(ctx, o, part, 1, 1);
    // One live kind object of the anchor's group, its motion answered by a planted vector.
    member = make(3, KOB_CLASS);
    put_u32(member + KOB_OWNER_ID, ANCHOR);
    put_u32(KSLOT_USED + KLIST_HEAD, MEMBER_SLOT);
    put_words(MEMBER_SLOT, {0, 0, 0, member});
    put_vec4(MOTION, {1, -2, 3, 9});
    answer(member, KOB_SLOT_MOTION, MOTION);
  }
  // The touch sounds played: the positions of the instances of the touch event.
  std::vector<test::Vec4> touch_sounds() {
    std::vector<test::Vec4> out;
    for (u32 i = 0; i < active_instances(); ++i) {
      const u32 r = sound_instance_at(sound_test::M, i);
      if (get_u32(get_u32(r + SI_EVENT) + SE_ID) == ST23_TOUCH_SOUND_EVENT) out.push_back(get_vec4(r + SI_POSITION));
    }
    return out;
  }
  static constexpr u32 TOUCH_CLASS_INIT = 0x391c30;  // the static initialiser of its descriptor
  static constexpr u32 ANCHOR = 0x6c4000, MEMBER_SLOT = 0x6c5000, MOTION = 0x6c5100;
  static constexpr u32 TOUCH_MESSAGE_FN = 0x0ef100;
  u32 part = 0, member = 0;
  std::vector<u32> notices;  // the notices' kinds the part received
};

TEST_F(CoItemsLockonProp, CodeOneTouchesTheTouchPartAndDropsItFromListOne) {
  ASSERT_TRUE(obj_is_kind_of(ctx, part, ST23_TOUCH_CLASS));
  EXPECT_EQ(notices, std::vector<u32>{CAND_NOTICE_TAKEN});
  for (s32 code : {0, 2, 4}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(act(code).empty());
    EXPECT_EQ(keys(o + CO_CAND_LIST1), std::vector<u32>{part});
    EXPECT_TRUE(touch_sounds().empty());
    EXPECT_TRUE(ops_of(KOB_SLOT_DEFLECT).empty());
    EXPECT_TRUE(cues().empty());
  }
  put_f32(o + COI_GAUGE_REFILL_MS, 7.0f);
  const auto lines = act(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(says(lines, "kind table"));  // nothing refused but the unconfigured kind table
  const auto deflected = ops_of(KOB_SLOT_DEFLECT);
  ASSERT_EQ(deflected.size(), 1u);
  EXPECT_EQ(deflected[0].object, member);
  EXPECT_EQ(deflected[0].f, 0.0f);
  EXPECT_EQ(touch_sounds(), std::vector<test::Vec4>{get_vec4(part + GOBJ_POSITION)}) << "at the part";
  EXPECT_TRUE(keys(o + CO_CAND_LIST1).empty());
  EXPECT_EQ(get_u32(get_u32(o + COB_TARGET_LINK) + OKQ_TARGET), 0u) << "the lock-on lets it go";
  EXPECT_EQ(notices, std::vector<u32>{CAND_NOTICE_TAKEN});
  EXPECT_EQ(cues(), std::vector<s32>{45});
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(refill(), 7.0f) << "a taken prop leaves the refill time as it was";
}

}  // namespace
}  // namespace co_test
