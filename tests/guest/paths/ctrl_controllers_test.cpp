// The controller classes' shared operations, the two static controllers, the free-look
// computation and the orbit controller, on view states with a planted input source.
#include <cmath>
#include <map>

#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "tests/guest/paths/paths_fixture.h"
#include "tests/support/vu0_pages.h"

namespace paths_test {
namespace ctrl_controllers_test {

constexpr u32 S = WORK + 0x100, SOURCE = 0x632000, SOURCE_TABLE = 0x616000;
constexpr u32 SOURCE_OP = 0x6f0600;  // + byte offset of the operation
constexpr u32 ORBIT = 0x633000, ORBIT_REC = 0x634000;
constexpr f32 PITCH0 = 0.34906584f, TWO_PI = 6.2831855f;

class Controllers : public PathsTest {
 protected:
  std::map<std::pair<u32, u32>, f32> input;  // (operation, mask) -> value
  std::vector<std::pair<u32, u32>> asked;

  void SetUp() override {
    PathsTest::SetUp();
    for (u32 op = 0; op < 96; op += 4) {
      put_u32(SOURCE_TABLE + op, SOURCE_OP + op);
      on_call(SOURCE_OP + op, [this, op](GuestContext& c) {
        EXPECT_EQ(reg_u32(c, R_A0), SOURCE);
        const u32 mask = reg_u32(c, R_A1);
        asked.push_back({op, mask});
        c.fpr[0].f = input.count({op, mask}) ? input[{op, mask}] : 0.0f;
      });
    }
    put_u32(SOURCE, SOURCE_TABLE);
  }
  void state(Vec4 eye, Vec4 look_at, u32 flags, f32 step, u32 subject) {
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(S + o, 0);
    put_vec4(S + CVS_EYE_NOW, eye);
    put_vec4(S + CVS_LOOK_AT_NOW, look_at);
    put_u32(S + CVS_FLAGS, flags);
    put_f32(S + CVS_STEP, step);
    put_u32(S + CVS_SUBJECT, subject);
    put_f32(S + CVS_FOV, 90.0f);
    put_f32(S + CVS_FOV_H, 90.0f);
    put_vec4(S + CVS_OUT_EYE, {-1, -1, -1, -1});
    put_vec4(S + CVS_OUT_LOOK_AT, {-2, -2, -2, -2});
  }
  static void near3(Vec4 got, Vec4 want, f32 tol = 1e-4f) {
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << k;
  }
  // An orbit instance over a record with limits [lo, hi] and fov 50.
  void orbit(f32 lo, f32 hi) {
    put_f32(ORBIT_REC + ORBITP_MIN_DISTANCE, lo);
    put_f32(ORBIT_REC + ORBITP_MAX_DISTANCE, hi);
    put_f32(ORBIT_REC + ORBITP_FOV, 50.0f);
    EXPECT_EQ(call<u32>(0x14f980, ORBIT, ORBIT_REC), ORBIT);
  }
  f32 f(u32 field) { return get_f32(ORBIT + field); }
};

// ---- free look ----

TEST_F(Controllers, FreeLookWithoutInputPassesTheViewThrough) {
  state({1, 2, 3, 4}, {50, -60, 70, 8}, 0, 0.5f, SOURCE);
  input[{60, 0x8000000}] = 0.0009f;  // below the idle threshold
  EXPECT_EQ(call<u32>(0x149c40, S), 1u);
  EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), (Vec4{50, -60, 70, 8}));
  const std::vector<std::pair<u32, u32>> order = {
      {60, 0x4000000}, {60, 0x8000000}, {60, 0x10000000}, {60, 0x20000000},
      {60, 0x4000},    {60, 0x10000},   {60, 0x8000},     {60, 0x20000}};
  EXPECT_EQ(asked, order);
  state({1, 2, 3, 4}, {5, 6, 7, 8}, 0, 0.5f, 0);
  EXPECT_EQ(call<u32>(0x149c40, S), 0u);
  EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{-1, -1, -1, -1}));
}

TEST_F(Controllers, FreeLookFliesTheEye) {
  const struct {
    u32 mask;
    f32 value;
    Vec4 eye;
  } cases[] = {
      {0x8000000, 1.0f, {0, 60, 0, 0}},   // forward: 120 per unit
      {0x4000000, -1.0f, {-45, 0, 0, 0}},  // sideways: 90 per unit
      {0x4000, 1.0f, {0, 0, 10, 0}},      // rise: 20 per unit
      {0x20000, 1.0f, {0, 0, -2.5f, 0}},  // sink slowly: 5 per unit
  };
  for (const auto& k : cases) {
    input.clear();
    input[{60, k.mask}] = k.value;
    state({0, 0, 0, 0}, {0, 10, 0, 0}, 0, 0.5f, SOURCE);
    EXPECT_EQ(call<u32>(0x149c40, S), 1u);
    near3(get_vec4(S + CVS_OUT_EYE), k.eye, 1e-3f);
    near3(get_vec4(S + CVS_OUT_LOOK_AT), {k.eye[0], k.eye[1] + 1, k.eye[2], 0}, 1e-3f);
  }
  // Rise and sink held together cancel.
  input.clear();
  input[{60, 0x4000}] = 1.0f;
  input[{60, 0x10000}] = 1.0f;
  state({3, 4, 5, 0}, {3, 14, 5, 0}, 0, 0.5f, SOURCE);
  call<u32>(0x149c40, S);
  EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{3, 4, 5, 0}));
}

TEST_F(Controllers, FreeLookTurnsTheHeading) {
  input[{60, 0x10000000}] = 1.0f;  // -45 degrees at h = 0.5
  state({0, 0, 0, 0}, {0, 10, 0, 0}, 0, 0.5f, SOURCE);
  call<u32>(0x149c40, S);
  near3(get_vec4(S + CVS_OUT_EYE), {0, 0, 0, 0});
  const Vec4 l = get_vec4(S + CVS_OUT_LOOK_AT);
  EXPECT_NEAR(std::fabs(l[0]), 0.70710677f, 5e-4f);
  EXPECT_NEAR(l[1], 0.70710677f, 5e-4f);
  EXPECT_NEAR(l[2], 0.0f, 1e-5f);
  input.clear();
  input[{60, 0x20000000}] = 1.0f;  // pitch up 30 degrees at h = 0.5
  state({0, 0, 0, 0}, {0, 10, 0, 0}, 0, 0.5f, SOURCE);
  call<u32>(0x149c40, S);
  const Vec4 up = get_vec4(S + CVS_OUT_LOOK_AT);
  EXPECT_NEAR(up[1], 0.8660254f, 5e-4f);
  EXPECT_NEAR(std::fabs(up[2]), 0.5f, 5e-4f);
}

// ---- the static controllers and the scene camera ----

TEST_F(Controllers, StaticFixedControllerTakesTheSceneCamera) {
  vu_page_table_use(nullptr, 0);
  ASSERT_TRUE(test::load_vu0_quat_pages());
  call<void>(0x14eb80, CTRL_STATIC_FIXED);
  EXPECT_EQ(get_u32(CTRL_STATIC_FIXED), CTRL_FIXED_TABLE);
  for (u32 o : {4u, 8u, 32u}) EXPECT_EQ(get_u32(CTRL_STATIC_FIXED + o), 0u);
  put_u32(CTRL_STATIC_FIXED + 32, 12);
  EXPECT_EQ(call<s32>(0x14ec10, CTRL_STATIC_FIXED), 12);
  // No scene: the eye at the origin, the rotation (1, 0, 0, 0) (a half turn about x in the
  // x, y, z, w layout, so the look-at lies along -y), fov 45, roll 0.
  state({5, 5, 5, 0}, {6, 6, 6, 0}, 0, 0.5f, 0);
  put_u32(SEQ_TABLE, 0);
  EXPECT_EQ(call<u32>(0x14ebc0, CTRL_STATIC_FIXED, S), 1u);
  near3(get_vec4(S + CVS_OUT_EYE), {0, 0, 0, 0});
  near3(get_vec4(S + CVS_OUT_LOOK_AT), {0, -1, 0, 0});
  EXPECT_EQ(get_f32(S + CVS_FOV), 45.0f);
  EXPECT_EQ(get_f32(S + CVS_ROLL), 0.0f);
  // A scene driving the camera from (1, 2, 3) with fov 30 and roll 0.5.
  constexpr u32 TABLE = 0x660000, SCENE = 0x661000;
  const u32 view = TABLE + SEQSLOT_VIEW;
  put_u32(SEQ_TABLE, TABLE);
  put_u32(SEQ_SLOT_COUNT, 1);
  put_u32(TABLE + SEQSLOT_KIND, SEQ_KIND_SCENE);
  put_u32(TABLE + SEQSLOT_SCENE, SCENE);
  put_u8(SCENE + SEQSCENE_WORLD_ITEM, 1);
  put_vec4(view + SEQVIEW_POS_VALUE, {1, 2, 3, 0});
  put_vec4(view + SEQVIEW_ROT_VALUE, {0, 0, 0, 1});
  put_f32(view + SEQVIEW_FOV_VALUE, 30.0f);
  put_f32(view + SEQVIEW_PARAM_VALUE, 0.5f);
  EXPECT_EQ(call<u32>(0x148c00, S), 1u);
  near3(get_vec4(S + CVS_OUT_EYE), {1, 2, 3, 0});
  near3(get_vec4(S + CVS_OUT_LOOK_AT), {1, 3, 3, 0});
  EXPECT_EQ(get_f32(S + CVS_FOV), 30.0f);
  EXPECT_EQ(get_f32(S + CVS_ROLL), 0.5f);
  // The keep byte: the update declines and writes nothing.
  state({5, 5, 5, 0}, {6, 6, 6, 0}, 0, 0.5f, 0);
  put_u8(S + CVS_KEEP, 1);
  EXPECT_EQ(call<u32>(0x14ebc0, CTRL_STATIC_FIXED, S), 0u);
  EXPECT_EQ(call<u32>(0x14ef40, CTRL_FIXED_VIEW, S), 0u);
  EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{-1, -1, -1, -1}));
  EXPECT_EQ(get_f32(S + CVS_FOV), 90.0f);
  // The free-look update reports 1 even without an input source.
  put_u8(S + CVS_KEEP, 0);
  EXPECT_EQ(call<u32>(0x14ef40, CTRL_FIXED_VIEW, S), 1u);
}

// ---- shared class operations ----

TEST_F(Controllers, ParameterCellsObjectsAndZones) {
  constexpr u32 REC = 0x635000, CTRL = 0x636000, INST = SCRIPT_BASE + 0x100;
  put_u32(CTRL + CTRLB_PARAMS, REC);
  put_u32(REC + 16, 0x80000000u);
  EXPECT_EQ(call<u32>(0x14eec0, CTRL), 1u);
  put_f32(REC + 420, -0.0f);
  EXPECT_EQ(call<u32>(0x151870, CTRL), 0u);
  put_f32(REC + 420, 0.25f);
  EXPECT_EQ(call<u32>(0x151870, CTRL), 1u);
  // Reference cells name script instances; the instance's +16 is its native object.
  script_instances(SCRIPT_BASE, 4);
  put_u32(REC + 0, 0x100);
  put_u32(INST + SINST_NATIVE, OBJ_A);
  put_u32(REC + 48, 0);
  EXPECT_EQ(call<u32>(0x14ee00, CTRL), OBJ_A);
  EXPECT_EQ(call<u32>(0x150a60, CTRL), 0u);
  put_u32(INST + SINST_NATIVE, 0);
  EXPECT_EQ(call<u32>(0x14ee10, CTRL), 0u);
  // Zones: from the fraction T of the segment on the alternate item, else operation 20.
  constexpr u32 ZONE_CTRL = CTRL_A;
  controller(ZONE_CTRL, {});
  views[ZONE_CTRL].item = 3;  // operation 20 answers 103
  put_u32(ZONE_CTRL + CTRLB_PARAMS, REC);
  put_vec4(ZONE_CTRL + 48, {0, 0, 0, 0});
  put_vec4(ZONE_CTRL + 64, {10, 0, 0, 0});
  put_vec4(S + CVS_FOCUS, {4, 5, 0, 0});  // t = 0.4
  const struct {
    u32 entry, threshold, alternate;
  } classes[] = {{0x14f8e0, 820, 824}, {0x151510, 444, 448}, {0x1518e0, 432, 436}};
  const struct {
    f32 threshold;
    s32 want;
  } cases[] = {{0.4f, 55}, {0.1f, 55}, {0.5f, 103}, {-0.5f, 103}, {2.0f, 103}, {NAN, 103}};
  for (const auto& k : classes)
    for (const auto& z : cases) {
      put_f32(REC + k.threshold, z.threshold);
      put_u32(REC + k.alternate, 55);
      EXPECT_EQ(call<s32>(k.entry, ZONE_CTRL, S), z.want) << k.entry << " " << z.threshold;
    }
}

// ---- orbit ----

TEST_F(Controllers, OrbitCutSnapsBehindTheFocus) {
  orbit(6.0f, 20.0f);
  EXPECT_EQ(get_u32(ORBIT), CTRL_ORBIT_TABLE);
  EXPECT_EQ(get_u32(ORBIT + CTRLB_PARAMS), ORBIT_REC);
  EXPECT_EQ(f(ORBIT_PITCH), PITCH0);
  EXPECT_EQ(f(ORBIT_DISTANCE), 15.0f);
  state({0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0.5f, SOURCE);
  put_vec4(S + CVS_FOCUS, {10, 20, 30, 0});
  put_f32(S + CVS_HEADING, -7.0f);
  put_f32(CTRL_SMOOTHED_BACKOFF, 3.0f);
  EXPECT_EQ(call<u32>(0x14fb00, ORBIT, S), 1u);
  EXPECT_NEAR(f(ORBIT_YAW), 5.5664f, 1e-4f);
  EXPECT_EQ(f(ORBIT_PITCH), PITCH0);
  EXPECT_EQ(f(ORBIT_INPUT_TIMER), -1.0f);
  EXPECT_EQ(f(ORBIT_RESET_TIMER), -1.0f);
  EXPECT_EQ(get_f32(S + CVS_FOV), 50.0f);
  near3(get_vec4(S + CVS_OUT_LOOK_AT), {10, 20, 33, 0});
  const Vec4 e = get_vec4(S + CVS_OUT_EYE);
  const f32 dx = e[0] - 10, dy = e[1] - 20, dz = e[2] - 33;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 15.0f, 5e-3f);
  EXPECT_NEAR(std::fabs(dz), 15.0f * std::sin(PITCH0), 5e-3f);
  EXPECT_EQ(get_f32(CTRL_SMOOTHED_BACKOFF), 3.0f);  // no framing on a cut
  asked.clear();
  // Activation through the table is a cut: the whole flags word becomes 1.
  state({0, 0, 0, 0}, {0, 0, 0, 0}, 0xf0, 0.5f, SOURCE);
  put_f32(S + CVS_HEADING, 1.0f);
  EXPECT_EQ(call<u32>(0x14fae0, ORBIT, S), 1u);
  EXPECT_EQ(get_u32(S + CVS_FLAGS), 1u);
  EXPECT_EQ(f(ORBIT_YAW), 1.0f);
  EXPECT_TRUE(asked.empty());
}

TEST_F(Controllers, OrbitInputTurnsTiltsAndResets) {
  const struct {
    f32 turn, tilt, button, yaw, step;
    f32 want_yaw, want_pitch, want_distance;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 6.4f, 0.5f, 6.4f - TWO_PI, PITCH0, 15.0f},  // one wrap
      {0.05f, 0.05f, 0.0f, 1.0f, 0.5f, 1.0f, PITCH0, 15.0f},         // inside the dead zone
      {0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, -0.2f, 10.0f},            // tilt: pitch and distance
      {1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 1.0f + 0.5235988f, PITCH0, 15.0f},
      {1.0f, 1.0f, 2.0f, 1.0f, 0.5f, 0.75f, PITCH0, 15.0f},  // the button wins: the heading
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.turn + 2 * k.tilt + 4 * k.button);
    orbit(6.0f, 20.0f);
    put_f32(ORBIT + ORBIT_YAW, k.yaw);
    put_vec4(ORBIT + ORBIT_FOCUS_VELOCITY, {1, 1, 1, 1});
    input.clear();
    input[{80, 0x10000000}] = k.turn;
    input[{80, 0x20000000}] = k.tilt;
    input[{64, 128}] = k.button;
    state({0, 0, 0, 0}, {0, 1, 0, 0}, 0, k.step, SOURCE);
    put_vec4(S + CVS_FOCUS, {0, 0, 0, 0});
    put_f32(S + CVS_HEADING, 0.75f);
    put_u32(ORBIT + ORBIT_SMOOTHED_HEADING, 0);
    EXPECT_EQ(call<u32>(0x14fb00, ORBIT, S), 1u);
    EXPECT_NEAR(f(ORBIT_YAW), k.want_yaw, 1e-5f);
    EXPECT_NEAR(f(ORBIT_PITCH), k.want_pitch, 1e-6f);
    EXPECT_EQ(f(ORBIT_DISTANCE), k.want_distance);
    if (k.button == 0.0f && k.turn < 0.1f && k.tilt < 0.1f) {
      EXPECT_EQ(f(ORBIT_SMOOTHED_HEADING), k.yaw);  // taken before the wrap
      EXPECT_EQ(get_vec4(ORBIT + ORBIT_FOCUS_VELOCITY), (Vec4{0, 0, 0, 0}));
    }
    if (k.button != 0.0f) {
      EXPECT_EQ(f(ORBIT_SMOOTHED_HEADING), 0.75f);
    }
  }
}

TEST_F(Controllers, OrbitDistanceLimitsAndFraming) {
  const struct {
    f32 lo, hi, distance, want;
  } cases[] = {{6, 20, 25, 20}, {6, 20, 3, 6}, {20, 6, 10, 20}, {20, 6, 3, 20}};
  for (const auto& k : cases) {
    orbit(k.lo, k.hi);
    put_f32(ORBIT + ORBIT_DISTANCE, k.distance);
    state({0, 0, 0, 0}, {0, 1, 0, 0}, 0, 0.5f, SOURCE);
    put_f32(CTRL_SMOOTHED_BACKOFF, 0.0f);
    call<u32>(0x14fb00, ORBIT, S);
    EXPECT_EQ(f(ORBIT_DISTANCE), k.want) << k.distance;
  }
  // The framing runs after the orbit's proposal: a smoothed back-off of 4 falls by
  // 0.5 * (4 * 2) to 0 (nothing to frame) and the eye ends 15 from the pivot.
  orbit(6.0f, 20.0f);
  state({0, 0, 0, 0}, {0, 1, 0, 0}, 0, 0.25f, SOURCE);
  put_f32(CTRL_SMOOTHED_BACKOFF, 4.0f);
  call<u32>(0x14fb00, ORBIT, S);
  EXPECT_EQ(get_f32(CTRL_SMOOTHED_BACKOFF), 2.0f);
  near3(get_vec4(S + CVS_OUT_LOOK_AT), {0, 0, 3, 0});
  const Vec4 e = get_vec4(S + CVS_OUT_EYE);
  EXPECT_NEAR(std::sqrt(e[0] * e[0] + e[1] * e[1] + (e[2] - 3) * (e[2] - 3)), 17.0f, 5e-3f);
  EXPECT_EQ(get_vec4(S + CVS_EYE_NOW), e);  // committed
}

TEST_F(Controllers, OrbitKeepAndNoSource) {
  orbit(6.0f, 20.0f);
  state({1, 2, 3, 0}, {4, 5, 6, 0}, 0, 0.5f, SOURCE);
  put_u8(S + CVS_KEEP, 1);
  EXPECT_EQ(call<u32>(0x14fb00, ORBIT, S), 0u);
  EXPECT_EQ(get_f32(S + CVS_FOV), 90.0f);
  EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{-1, -1, -1, -1}));
  // Without an input source the current view stands; the focus is still tracked.
  state({1, 2, 3, 0}, {4, 5, 6, 0}, 0, 0.5f, 0);
  put_vec4(S + CVS_FOCUS, {8, 9, 10, 11});
  EXPECT_EQ(call<u32>(0x14fb00, ORBIT, S), 1u);
  EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), (Vec4{4, 5, 6, 0}));
  EXPECT_EQ(get_vec4(ORBIT + ORBIT_PREV_FOCUS), (Vec4{8, 9, 10, 11}));
  EXPECT_EQ(get_f32(S + CVS_FOV), 50.0f);
  EXPECT_EQ(get_f32(S + CVS_ROLL), 0.0f);
}

TEST_F(Controllers, DefaultOrbitHasItsOwnRecord) {
  EXPECT_EQ(call<u32>(0x14f9d0, ORBIT), ORBIT);
  const u32 rec = get_u32(ORBIT + CTRLB_PARAMS);
  EXPECT_EQ(rec, HEAP_BASE);
  const f32 cells[] = {4, 2, 4, 4, 10, 6, 20, 12, 2, 3, 2};
  for (u32 k = 0; k < 11; ++k) EXPECT_EQ(get_f32(rec + 4 * k), cells[k]) << k;
  EXPECT_EQ(get_f32(rec + 48), 9.0f);
  EXPECT_EQ(get_f32(rec + 56), 45.0f);
  EXPECT_EQ(f(ORBIT_INPUT_TIMER), -1.0f);
  EXPECT_EQ(f(ORBIT_RESET_TIMER), -1.0f);
  // With the heap exhausted the controller gets no record and nothing is written at 0.
  put_u32(HEAP_FREE_WORD, 0);
  put_u32(0, 0x12345678);
  put_u32(56, 0x9abcdef0);
  call<u32>(0x14f9d0, ORBIT);
  EXPECT_EQ(get_u32(ORBIT + CTRLB_PARAMS), 0u);
  EXPECT_EQ(get_u32(0), 0x12345678u);
  EXPECT_EQ(get_u32(56), 0x9abcdef0u);
}

// The default orbit without its record (the heap had none): its updates keep the view's field of
// view and leave the distance unlimited, whatever address 0 holds where the record's cells would
// lie (a field of view of 0 and limits of 1 there).
TEST_F(Controllers, ADefaultOrbitWithoutItsRecordReadsNoneFromAddressZero) {
  put_u32(HEAP_FREE_WORD, 0);
  call<u32>(0x14f9d0, ORBIT);
  ASSERT_EQ(get_u32(ORBIT + CTRLB_PARAMS), 0u);
  put_f32(ORBITP_FOV, 0.0f);
  put_f32(ORBITP_MIN_DISTANCE, 1.0f);
  put_f32(ORBITP_MAX_DISTANCE, 1.0f);
  for (u32 flags : {1u, 0u}) {  // a cut, then a step with input
    SCOPED_TRACE(flags);
    state({0, 0, 0, 0}, {0, 1, 0, 0}, flags, 0.5f, SOURCE);
    put_f32(S + CVS_FOV, 60.0f);
    EXPECT_EQ(call<u32>(0x14fb00, ORBIT, S), 1u);
    EXPECT_EQ(get_f32(S + CVS_FOV), 60.0f);
    EXPECT_EQ(f(ORBIT_DISTANCE), 15.0f);
  }
  // Its cells, as the operations and the getters read them, are 0: its world item among them
  // (what the page holds at 0x34 is no world item).
  put_u32(52, 0x1234);
  EXPECT_EQ(call<s32>(0x150280, ORBIT), 0);     // ctrl_param_word52, its world-item operation
  EXPECT_EQ(call<f32>(0x14f550, ORBIT), 0.0f);  // ctrl_param_float24
  EXPECT_EQ(call<u32>(0x14eec0, ORBIT), 0u);    // ctrl_param_flag16
  EXPECT_EQ(call<u32>(0x14ee10, ORBIT), 0u);    // ctrl_param_object0
  put_vec4(WORK + 0x800, {9, 9, 9, 9});
  call<void>(0x14f4f0, WORK + 0x800, ORBIT);    // ctrl_param_vec0
  EXPECT_EQ(get_vec4(WORK + 0x800), (test::Vec4{0, 0, 0, 0}));
}

}  // namespace ctrl_controllers_test
}  // namespace paths_test
