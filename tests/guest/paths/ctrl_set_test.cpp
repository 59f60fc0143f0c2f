// The set record's operations, the frame update and the active-controller, fixed-view and shake
// steps.
#include <cmath>
#include <functional>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "tests/guest/math/frustum_tables.h"
#include "tests/guest/paths/paths_fixture.h"
#include "tests/support/low_memory.h"

namespace paths_test {
namespace ctrl_set_test {

constexpr u32 VARS_TABLE = 0x3bb610, VARS_COUNT = VARS_TABLE + 552, VAR0 = VARS_TABLE + 556;
constexpr u32 RUMBLE_EFFECTS = 0x3cfd00;
constexpr u32 TIMER_SCALE = 0x3991c0, TIMER_PAUSE_B = 0x399938;

class SetRecord : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    place_set();
  }
  // The engine variable that selects the long view distance, with one integer value.
  void long_view_var(u32 value) {
    put_string(CTRL_LONG_VIEW_VAR_NAME, "farview");
    put_u32(VARS_COUNT, 1);
    put_u32(VAR0 + 0, 1);
    put_u32(VAR0 + 4, 4);
    put_u32(VAR0 + 8, WORK + 0x300);
    put_string(VAR0 + 12, "farview");
    put_u32(WORK + 0x300, value);
  }
};

TEST_F(SetRecord, ObjectSlotTableHoldsOneSet) {
  call<void>(0x1468a0);
  EXPECT_EQ(call<u32>(0x146890), 0u);
  EXPECT_EQ(call<u32>(0x146810, SET), 1u);
  EXPECT_EQ(call<u32>(0x146810, SET + 0x1000), 0u);
  EXPECT_EQ(call<u32>(0x146890), 1u);
  EXPECT_EQ(call<u32>(0x146850, 0), SET);
  EXPECT_EQ(call<u32>(0x146870, 0), SET);
}

// The director the heap had no room for (0 where slot 0 would hold it): every operation of its
// that the natives, the registry and the objects call with it does nothing, writes nothing from
// address 0 up and takes no modifier node from the pool.
TEST_F(SetRecord, WithoutADirectorItsOperationsDoNothing) {
  constexpr u32 SOURCE = WORK + 0x400;
  ctrl_pool_reset(ctx);
  put_vec4(SOURCE, {1, 2, 3, 4});
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"a zoom node", [&] { call<void>(0x14e430, 0u, 30.0f, 4.0f, 30.0f, 60.0f); }},
      {"a shake node",
       [&] { call<void>(0x14e760, 0u, SOURCE, 1.0f, 1.0f, 1.0f, 5.0f, 4.0f, 10.0f); }},
      {"a node listed", [&] { call<void>(0x14cba0, 0u, ctrl_pool_alloc(ctx)); }},
      {"the list cleared", [&] { call<void>(0x14cc20, 0u); }},
      {"a target added", [&] { call<void>(0x14c020, 0u, OBJ_A, SOURCE, 1u, 1.5f, 2.5f); }},
      {"a primary target", [&] { call<void>(0x14c170, 0u, OBJ_A); }},
      {"a target released", [&] { call<void>(0x14c220, 0u, OBJ_A); }},
      {"a switch", [&] { call<void>(0x14c560, 0u, SET + PCS_DEFAULT_CTRL); }},
      {"a blended switch", [&] {
         call<void>(0x14c790, 0u, SET + PCS_DEFAULT_CTRL, 1, 0, 0, 0, 1.0f, 0.0f, 0.0f);
       }},
      {"a saved view switched back",
       [&] { call<void>(0x14ca60, 0u, 1, 0, 0, 0, 1.0f, 0.0f, 0.0f); }},
      {"the slow-motion focus", [&] { call<void>(0x14c9a0, 0u, OBJ_A); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_TRUE(test::low_memory_kept(k.run)) << "written through address 0";
  }
  EXPECT_EQ(ctrl_pool_alloc(ctx), CTRL_NODE_POOL) << "every node is back in the pool";
}

// A director built and not yet placed has no active controller: its frame of one does nothing.
// Nothing reaches the page at address 0 or is called, no byte of the director is written (its
// view, shake and modifier nodes keep what they have), and one line says so.
TEST_F(SetRecord, WithoutAnActiveControllerThereIsNoFrameOfOne) {
  ctrl_pool_reset(ctx);
  call<u32>(0x14b610, SET);  // the director built in place
  ASSERT_EQ(get_u32(SET + PCS_ACTIVE), 0u);
  put_vec4(SET + PCS_EYE, {1, 2, 3, 0});
  put_vec4(SET + PCS_LOOK_AT, {4, 5, 6, 0});
  put_u8(SET + PCS_SHAKE_ON, 1);
  put_u8(SET + PCS_SLOWMO_STARTED, 1);
  call<void>(0x14e430, SET, 30.0f, 4.0f, 30.0f, 60.0f);  // a zoom node in its list
  ASSERT_NE(get_u32(SET + PCS_MODIFIERS), 0u);
  std::vector<u32> before;
  for (u32 o = 0; o < PCS_BYTES; o += 4) before.push_back(get_u32(SET + o));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::low_memory_kept([&] { call<void>(0x14d690, SET, 0.1f); }));
  const std::string lines = testing::internal::GetCapturedStderr();
  std::vector<u32> after;
  for (u32 o = 0; o < PCS_BYTES; o += 4) after.push_back(get_u32(SET + o));
  EXPECT_EQ(after, before) << "the director kept what it had";
  EXPECT_EQ(lines, "[camera] the director at 0x00600000 has no active controller: no frame of one\n");
}

TEST_F(SetRecord, StaticsResetAndTheLongViewVariable) {
  const struct {
    bool present;
    u32 value;
    f32 requested;
    bool changeable;
  } cases[] = {{false, 0, 1024.0f, true}, {true, 2, 1024.0f, true}, {true, 1, 2000.0f, false}};
  for (const auto& k : cases) {
    put_u32(VARS_COUNT, 0);
    if (k.present) long_view_var(k.value);
    put_u8(CTRL_VIEW_DIST_CHANGEABLE, 1);
    put_u32(CTRL_EVENT_FLAGS, 3);
    call<void>(0x1467a0);
    EXPECT_EQ(get_u32(OBJSLOT_COUNT), 0u);
    EXPECT_EQ(get_u32(CTRL_EVENT_FLAGS), 0u);
    EXPECT_EQ(get_f32(CTRL_VIEW_DIST_REQUESTED), k.requested) << k.value;
    EXPECT_EQ(get_f32(CTRL_VIEW_DIST_APPLIED), 1024.0f);
    call<void>(0x1468b0, 500.0f);
    EXPECT_EQ(get_f32(CTRL_VIEW_DIST_REQUESTED), k.changeable ? 500.0f : k.requested);
  }
  call<void>(0x1468d0, 2u);
  call<void>(0x1468d0, 1u);
  EXPECT_EQ(call<u32>(0x1468e0), 3u);
}

TEST_F(SetRecord, HorizontalFieldOfView) {
  const struct {
    f32 fov, aspect;
  } cases[] = {
      {45.0f, 16.0f / 9.0f}, {45.0f, 1.0f}, {60.0f, 4.0f / 3.0f}, {120.0f, 2.0f}, {10.0f, 0.5f}};
  for (const auto& k : cases) {
    f32 got = call<f32>(0x14b420, k.fov, k.aspect);
    double want = 2.0 * std::atan(k.aspect * std::tan(k.fov * M_PI / 360.0)) * 180.0 / M_PI;
    EXPECT_NEAR(got, want, 0.01) << k.fov << " " << k.aspect;
  }
}

TEST_F(SetRecord, ProjectionAndViewDistanceGoToTheCamera) {
  put_f32(SET + PCS_FOV, 90.0f);
  put_f32(DISPLAY_ASPECT, 16.0f / 9.0f);
  put_f32(DISPLAY_VSCALE, 0.875f);
  call<void>(0x14d900, SET);
  call<void>(0x14dbe0, SET, 333.0f);
  // The projection went to the set's camera at the projection's own time, the view distance
  // after it.
  EXPECT_EQ(get_f32(SET + CAMERA_FOV), 90.0f * 0.017453292f);
  EXPECT_EQ(get_f32(SET + CAMERA_ASPECT), 16.0f / 9.0f);
  EXPECT_EQ(get_f32(SET + CAMERA_ASPECT_FACTOR), 0.875f);
  EXPECT_EQ(get_f32(SET + CAMERA_NEAR), 2.0f);
  EXPECT_EQ(get_f32(SET + CAMERA_FAR), 333.0f);
  EXPECT_EQ(get_f32(SET + PCS_VIEW_DISTANCE), 333.0f);
  call<void>(0x14d900, SET);  // the projection now reaches the new view distance
  EXPECT_EQ(get_f32(SET + CAMERA_FAR), 333.0f);
  call<void>(0x14b930, SET, 640, 448, 1, 2, 0);
  const u32 vp = SET + CAMERA_VIEWPORT;
  EXPECT_EQ((std::vector<u16>{get_u16(vp + CAMERA_VP_WIDTH), get_u16(vp + CAMERA_VP_HEIGHT),
                              get_u16(vp + CAMERA_VP_X), get_u16(vp + CAMERA_VP_Y)}),
            (std::vector<u16>{640, 448, 1, 2}));
  put_u32(FOG_CAMERA, 0);
  call<void>(0x14dbd0, SET);
  EXPECT_EQ(get_u32(FOG_CAMERA), SET);  // the fog is drawn from the set's camera
  call<void>(0x14c010, SET, OBJ_A);
  EXPECT_EQ(get_u32(SET + PCS_SUBJECT), OBJ_A);
}

TEST_F(SetRecord, SlowMotionStartAndEnd) {
  put_u8(SET + PCS_SLOWMO_ENDED, 1);
  put_f32(RUMBLE_EFFECTS + 4, 3.0f);  // a vibration running on pad 0
  call<void>(0x14c9a0, SET, OBJ_B);
  EXPECT_EQ(get_f32(RUMBLE_EFFECTS + 4), 0.0f);
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ACTIVE), 1);
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_STARTED), 1);
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ENDED), 0);
  EXPECT_EQ(get_u32(SET + PCS_SLOWMO_SUBJECT), OBJ_B);
  EXPECT_EQ(get_u32(SET + PCS_SLOWMO_TIME), 0x3f666666u);
  EXPECT_EQ(get_f32(SET + PCS_SLOWMO_LIMIT), 10.0f);
  put_u32(CLOCK_PAUSE_A, 1);
  put_u32(TIMER_PAUSE_B, 1);
  put_u8(N_BLEND_ON, 1);
  call<void>(0x14ca00, SET);
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ACTIVE), 0);
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ENDED), 1);
  EXPECT_EQ(get_u32(CLOCK_PAUSE_A), 0u);
  EXPECT_EQ(get_u32(TIMER_PAUSE_B), 0u);
  EXPECT_EQ(get_u8(N_BLEND_ON), 0);
}

TEST_F(SetRecord, SmallConstantsAndTheForwardedWorldItem) {
  ctx.gpr[R_V0].d[0] = 0;
  EXPECT_EQ(call<f32>(0x14c530), 2.0f);
  EXPECT_EQ(reg_u32(ctx, R_V0), 0x40000000u);
  EXPECT_EQ(call<u32>(0x14c540), CTRL_CLASS_DESCRIPTOR);
  controller(CTRL_A, {.item = 5});
  EXPECT_EQ(call<u32>(0x14c780, CTRL_A), 105u);
  EXPECT_EQ(call<u32>(0x150790, CTRL_A), 105u);
}

// ---- frame update ----

class Frame : public SetRecord {
 protected:
  void SetUp() override {
    SetRecord::SetUp();
    controller(CTRL_A, {{1, 2, 3, 0}, {4, 5, 6, 0}, 45.0f, 10.0f, 0.5f, 0, 1, 3});
    put_u32(SET + PCS_ACTIVE, CTRL_A);
    put_f32(CLOCK_GAME_STEP, 0.0f);
    put_f32(CLOCK_REAL_STEP, 0.0f);
    put_f32(CTRL_VIEW_DIST_REQUESTED, 1024.0f);
    put_f32(CTRL_VIEW_DIST_APPLIED, 1024.0f);
  }
  void frame(f32 step = 0.1f) { call<void>(0x1468f0, step); }
  f32 blend_value() { return get_u8(N_BLEND_ON) ? get_f32(N_BLEND_AMOUNT) : 0.0f; }
};

TEST_F(Frame, TheViewGoesToTheCameraWithShakeAndRoll) {
  put_vec4(SET + PCS_SHAKE_OFFSET, {0.5f, 0.25f, 1.0f, 0});
  frame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].op, CTRL_OP_UPDATE);
  EXPECT_EQ(seen[0].step, 0.1f);
  // The camera looks from the shaken eye at the shaken look-at, rolled by -10 degrees.
  const auto [want_view, want_world] =
      camera_view({1.5f, 2.25f, 4.0f, 0}, {4.5f, 5.25f, 7.0f, 0}, -10.0f * 0.017453292f);
  EXPECT_EQ(view(), want_view);
  EXPECT_EQ(world(), want_world);
  EXPECT_NE(view(), camera_view({1, 2, 3, 0}, {4, 5, 6, 0}, -10.0f * 0.017453292f).first);
  EXPECT_EQ(get_f32(SET + CAMERA_FOV), 45.0f * 0.017453292f);  // the projection at the end
  EXPECT_EQ(get_vec4(SET + PCS_EYE), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_f32(SET + PCS_CTRL_VALUE), 0.5f);
}

TEST_F(Frame, AChangedViewDistanceIsAppliedOnceBeforeTheUpdate) {
  frame();
  EXPECT_EQ(get_f32(SET + CAMERA_FAR), 1024.0f);
  put_f32(CTRL_VIEW_DIST_REQUESTED, 2000.0f);
  put_u32(CTRL_EVENT_FLAGS, 3);
  seen.clear();
  // The controller's update sees the camera's new far distance: it was applied before it.
  on_call(OP_UPDATE, [this](GuestContext& c) {
    seen.push_back({reg_u32(c, R_A0), CTRL_OP_UPDATE, 0, get_f32(SET + CAMERA_FAR), 0, {}, {}, 0, 0});
    reg_set_u32(c, R_V0, 0);
  });
  frame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].step, 2000.0f);
  EXPECT_EQ(get_f32(SET + PCS_VIEW_DISTANCE), 2000.0f);
  EXPECT_EQ(get_f32(CTRL_VIEW_DIST_APPLIED), 2000.0f);
  EXPECT_EQ(get_u32(CTRL_EVENT_FLAGS), 0u);
  put_f32(SET + PCS_VIEW_DISTANCE, 1500.0f);  // not applied again: the request is spent
  frame();
  EXPECT_EQ(get_f32(SET + PCS_VIEW_DISTANCE), 1500.0f);
}

TEST_F(Frame, SlowMotionScreenEffectAndTimeScale) {
  const struct {
    f32 time_before, step;
    f32 screen;
    bool scaled;
    f32 scale;
  } cases[] = {
      {0.55f, 0.1f, 0.4f, true, 0.03f},  // the middle: full effect
      {0.9f, 0.0f, 0.0f, false, 0},      // the start: off, time scale left alone
      {0.1f, 0.1f, 0.0f, false, 0},      // the end
  };
  for (const auto& k : cases) {
    put_u8(SET + PCS_SLOWMO_ACTIVE, 1);
    put_f32(SET + PCS_SLOWMO_TIME, k.time_before);
    put_f32(SET + PCS_SLOWMO_LIMIT, 10.0f);
    put_f32(CLOCK_GAME_STEP, k.step);
    put_f32(TIMER_SCALE, 1.0f);
    put_u32(TIMER_PAUSE_B, 0);
    put_f32(SET + PCS_PULSE_TIME, -1.0f);
    put_u8(N_BLEND_ON, 1);
    frame();
    EXPECT_NEAR(blend_value(), k.screen, 1e-6f) << k.time_before;
    if (k.scaled) {
      EXPECT_NEAR(get_f32(TIMER_SCALE), k.scale, 1e-6f);
      EXPECT_EQ(get_u32(TIMER_PAUSE_B), 1u);
    } else {
      EXPECT_EQ(get_f32(TIMER_SCALE), 1.0f);
    }
  }
  // Either clock running out ends the effect.
  put_f32(SET + PCS_SLOWMO_TIME, 0.5f);
  put_f32(SET + PCS_SLOWMO_LIMIT, 0.05f);
  put_f32(CLOCK_REAL_STEP, 0.1f);
  frame();
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ACTIVE), 0);
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ENDED), 0);  // consumed by the same frame's controller step
  EXPECT_EQ(seen.back().flags & CVSF_CUT, CVSF_CUT);
}

TEST_F(Frame, PulsePeaksHalfwayAndWinsOverTheSlowMotionValue) {
  put_f32(CLOCK_GAME_STEP, 0.1f);
  const struct {
    f32 before, value;
  } cases[] = {{0.5f, 0.7f}, {0.9f, 0.0f}, {0.05f, 9.0f}};  // an ended pulse leaves the screen
  for (const auto& k : cases) {
    put_f32(SET + PCS_PULSE_TIME, k.before);
    put_u8(N_BLEND_ON, 1);
    put_f32(N_BLEND_AMOUNT, 9.0f);
    frame();
    EXPECT_NEAR(blend_value(), k.value, 1e-6f) << k.before;
  }
  put_f32(SET + PCS_PULSE_TIME, 0.5f);
  put_u8(SET + PCS_SLOWMO_ACTIVE, 1);
  put_f32(SET + PCS_SLOWMO_TIME, 0.55f);
  put_f32(SET + PCS_SLOWMO_LIMIT, 10.0f);
  frame();
  EXPECT_NEAR(blend_value(), 0.7f, 1e-6f);
}

// The director's timed windows (the slow motion and its limit, the lowered focus, the pulse)
// take a clock's step below 0 or NaN as no time: none moves, and an ended pulse stays ended.
TEST_F(Frame, ClockStepsBelowZeroOrNaNMoveNoWindow) {
  constexpr u32 P0 = OBJ_A;
  player(0, 0, P0, 1);
  for (u32 bits : {f32_bits(-0.1f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(CLOCK_GAME_STEP, bits);
    put_u32(CLOCK_REAL_STEP, bits);
    put_u8(SET + PCS_SLOWMO_ACTIVE, 1);
    put_f32(SET + PCS_SLOWMO_TIME, 0.5f);
    put_f32(SET + PCS_SLOWMO_LIMIT, 10.0f);
    put_u8(SET + PCS_LOW_FOCUS_ACTIVE, 1);
    put_f32(SET + PCS_LOW_FOCUS_TIME, 1.0f);
    put_f32(SET + PCS_PULSE_TIME, -0.05f);
    frame();
    EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ACTIVE), 1) << std::hex << bits;
    EXPECT_EQ(get_f32(SET + PCS_SLOWMO_TIME), 0.5f) << std::hex << bits;
    EXPECT_EQ(get_f32(SET + PCS_SLOWMO_LIMIT), 10.0f) << std::hex << bits;
    EXPECT_EQ(get_u8(SET + PCS_LOW_FOCUS_ACTIVE), 1) << std::hex << bits;
    EXPECT_EQ(get_f32(SET + PCS_LOW_FOCUS_TIME), 1.0f) << std::hex << bits;
    EXPECT_EQ(get_f32(SET + PCS_PULSE_TIME), -0.05f) << std::hex << bits;
  }
}

TEST_F(Frame, FocusBytesFollowTheEventsAndThePlayers) {
  constexpr u32 P0 = OBJ_A, P1 = OBJ_B;
  player(0, 0, P0, 1);
  auto bytes = [&] {
    return std::vector<u8>{get_u8(SET + PCS_FOCUS_RAISED), get_u8(SET + PCS_FOCUS_LOWERED),
                           get_u8(SET + PCS_RAISE_BLOCKED), get_u8(SET + PCS_LOW_FOCUS_ACTIVE)};
  };
  // The lowered-focus window opens on event 2 and runs for 2.0 units of game time.
  put_u32(CTRL_EVENT_FLAGS, 2);
  frame();
  EXPECT_EQ(bytes(), (std::vector<u8>{0, 1, 0, 1}));
  EXPECT_EQ(get_f32(SET + PCS_LOW_FOCUS_TIME), 2.0f);
  put_f32(CLOCK_GAME_STEP, 1.5f);
  frame();
  EXPECT_EQ(bytes(), (std::vector<u8>{0, 1, 0, 1}));
  frame();
  EXPECT_EQ(bytes(), (std::vector<u8>{0, 0, 0, 0}));
  // Player 0's component code 14 raises the focus until event 1 blocks it.
  constexpr u32 COMPONENT = 0x670000, STATE = 0x670100;
  put_u32(P0 + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT + LOC_STATE, STATE);
  put_u32(STATE + LOSTATE_KIND, 14);
  frame();
  EXPECT_EQ(bytes(), (std::vector<u8>{1, 0, 0, 0}));
  put_u32(CTRL_EVENT_FLAGS, 1);
  frame();
  EXPECT_EQ(bytes(), (std::vector<u8>{0, 0, 1, 0}));
  // A second active player keeps every byte at 0 whatever the events say.
  player(1, 1, P1, 1);
  put_u32(CTRL_EVENT_FLAGS, 2);
  frame();
  EXPECT_EQ(bytes(), (std::vector<u8>{0, 0, 0, 0}));
}

TEST_F(Frame, FixedViewSkipsShakeAndHoldAndHasNoRoll) {
  constexpr u32 FIXED_TABLE = 0x613000, FIXED_UPDATE = 0x6f0200, SUBJECT_TABLE = 0x614000;
  constexpr u32 SUBJECT_QUERY = 0x6f0300;
  put_u32(CTRL_FIXED_VIEW, FIXED_TABLE);
  put_vtable(FIXED_TABLE, {0, 0, 0, 0, FIXED_UPDATE});
  u32 fixed_state_subject = 0, fixed_object = 0;
  Vec4 fixed_focus{};
  on_call(FIXED_UPDATE, [&](GuestContext& c) {
    u32 s = reg_u32(c, R_A1);
    fixed_object = reg_u32(c, R_A0);
    fixed_focus = get_vec4(s + CVS_FOCUS);
    fixed_state_subject = get_u32(s + CVS_SUBJECT);
    put_vec4(s + CVS_OUT_EYE, {7, 7, 7, 0});
    put_vec4(s + CVS_OUT_LOOK_AT, {8, 8, 8, 0});
    reg_set_u32(c, R_V0, 1);
  });
  f32 query = 0.0f;
  on_call(SUBJECT_QUERY, [&](GuestContext& c) {
    EXPECT_EQ(reg_u32(c, R_A1), 1024u);
    c.fpr[0].f = query;
  });
  put_u32(OBJ_C, SUBJECT_TABLE);
  put_u32(SUBJECT_TABLE + 64, SUBJECT_QUERY);
  put_u32(SET + PCS_SUBJECT, OBJ_D);
  put_u32(SET + PCS_FIXED_SUBJECT, OBJ_C);
  put_vec4(SET + PCS_FIXED_LOOK_AT, {0, 1, 0, 0});
  put_vec4(SET + PCS_SHAKE_OFFSET, {5, 5, 5, 0});
  put_u8(SET + PCS_FLAGS, PCSF_FIXED_B);
  frame();
  EXPECT_EQ(fixed_object, CTRL_FIXED_VIEW);
  EXPECT_EQ(fixed_focus, (Vec4{0, 1, 0, 0}));  // the fixed look-at
  EXPECT_EQ(fixed_state_subject, OBJ_C);
  EXPECT_EQ(get_vec4(SET + PCS_FIXED_EYE), (Vec4{7, 7, 7, 0}));
  // The camera looks from the fixed eye at the fixed look-at, unrolled and unshaken.
  const auto [want_view, want_world] = camera_view({7, 7, 7, 0}, {8, 8, 8, 0}, 0.0f);
  EXPECT_EQ(view(), want_view);
  EXPECT_EQ(world(), want_world);
  EXPECT_EQ(get_u8(FADETOGGLE_DIRECTION), 1);  // the subject answered 0.0: the fade flipped
  query = 1.0f;
  frame();
  EXPECT_EQ(get_u8(FADETOGGLE_DIRECTION), 1);  // not flipped back
}

TEST_F(Frame, TheSettleWindowLastsTwoFrames) {
  put_u8(SET + PCS_FLAGS, PCSF_SETTLING);
  frame();
  EXPECT_EQ(flags(), PCSF_SETTLING | 1);
  frame();
  EXPECT_EQ(flags(), 2);
  frame();
  EXPECT_EQ(flags(), 2);
}

// ---- the active controller's step ----

TEST_F(Frame, StateFlagsFromTheEffects) {
  const struct {
    u8 raised, shake, started, active, ended;
    u32 events;
    u32 want;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0},
      {1, 0, 0, 0, 0, 0, 12},
      {0, 1, 0, 0, 0, 0, 4},
      {0, 0, 0, 0, 0, 2, 1},  // event 2 with no second player: a cut
      {0, 0, 1, 0, 0, 0, 1},
      {1, 0, 1, 0, 0, 0, 12},  // started together with raised: consumed
                               // without a cut
      {0, 0, 0, 1, 0, 0, 8},
      {0, 0, 0, 0, 1, 0, 1},
  };
  for (const auto& k : cases) {
    put_u8(SET + PCS_FOCUS_RAISED, k.raised);
    put_u8(SET + PCS_SHAKE_ON, k.shake);
    put_u8(SET + PCS_SLOWMO_STARTED, k.started);
    put_u8(SET + PCS_SLOWMO_ACTIVE, k.active);
    put_u8(SET + PCS_SLOWMO_ENDED, k.ended);
    put_f32(SET + PCS_SLOWMO_TIME, 0.5f);
    put_f32(SET + PCS_SLOWMO_LIMIT, 5.0f);
    put_u32(CTRL_EVENT_FLAGS, k.events);
    seen.clear();
    call<void>(0x14d690, SET, 0.0f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].flags, k.want) << int(k.raised) << int(k.shake) << int(k.started);
    EXPECT_EQ(get_u8(SET + PCS_SLOWMO_STARTED), 0);
    EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ENDED), 0);
  }
}

TEST_F(Frame, ADecliningControllerLeavesTheView) {
  views[CTRL_A].result = 0;
  put_vec4(SET + PCS_EYE, {9, 9, 9, 0});
  put_f32(SET + PCS_CTRL_VALUE, 0.75f);
  call<void>(0x14d690, SET, 0.1f);
  EXPECT_EQ(seen[0].value, 0.75f);
  EXPECT_EQ(get_vec4(SET + PCS_EYE), (Vec4{9, 9, 9, 0}));
  EXPECT_EQ(get_f32(SET + PCS_CTRL_VALUE), 0.75f);
}

class PlayersInView : public Frame {
 protected:
  void SetUp() override {
    Frame::SetUp();
    put_vec4(SET + PCS_EYE, {0, 0, 0, 0});
    put_vec4(SET + PCS_LOOK_AT, {0, 10, 0, 0});
    put_vec4(SET + PCS_FOCUS, {1, 1, 1, 0});
    put_vec4(SET + PCS_PREV_FOCUS, {2, 2, 2, 0});
    test::plant_frustum_tables();
  }
  f32 in_view() {
    GuestFrame frame(ctx, CVS_BYTES);
    ctrl_view_state_fill(ctx, frame.at(0), SET, 0, 0.0f, 0.0f);
    return call<f32>(0x14b1b0, frame.at(0));
  }
};

TEST_F(PlayersInView, NoPlayerIsAlwaysInView) {
  EXPECT_EQ(in_view(), 1.0f);
  call<void>(0x14d690, SET, 0.0f);
  EXPECT_EQ(seen[0].focus, (Vec4{1, 1, 1, 0}));
  EXPECT_EQ(get_u8(CTRL_SCRATCH_FRUSTUM_USED), 1);
}

TEST_F(PlayersInView, APlayerOutsideOrTouchingASidePlaneIsNot) {
  constexpr u32 DEF = WORK + 0x500;
  player(0, 0, OBJ_A, 1);
  put_u32(REGISTRY_ACTIVE_COUNT_WORD, 1);
  const struct {
    Vec4 position;
    f32 radius_term;
    f32 want;
  } cases[] = {
      {{0, 50, 0, 0}, 0.0f, 1.0f},    // ahead, well inside
      {{0, -5, 0, 0}, 0.0f, 0.0f},    // behind the eye
      {{0, 50, 0, 0}, 400.0f, 0.0f},  // a sphere of radius 200 crosses the side planes
      {{0, 2000, 0, 0}, 0.0f, 0.0f},  // beyond the view distance
  };
  for (const auto& k : cases) {
    object(OBJ_A, k.position);
    put_u32(OBJ_A + LO_DEFINITION, k.radius_term != 0.0f ? DEF : 0);
    put_f32(DEF + LOBJ_DEF_RADIUS, k.radius_term);
    EXPECT_EQ(in_view(), k.want) << k.position[1] << " " << k.radius_term;
  }
  seen.clear();
  call<void>(0x14d690, SET, 0.0f);  // the last player is out: the previous focus is used
  EXPECT_EQ(seen[0].focus, (Vec4{2, 2, 2, 0}));
}

TEST_F(Frame, ShakeMovesTheOffsetTowardARandomGoal) {
  put_vec4(SET + PCS_EYE, {0, 0, 0, 0});
  put_vec4(SET + PCS_LOOK_AT, {0, 10, 0, 0});
  put_f32(CTRL_SHAKE_INTERVAL, 0.05f);
  put_u8(SET + PCS_SHAKE_ON, 1);
  views[CTRL_A].result = 0;
  call<void>(0x14d690, SET, 0.1f);
  Vec4 goal = get_vec4(SET + PCS_SHAKE_GOAL);
  // The goal lies in the plane across the view (side = forward x up = (1, 0, 0)).
  EXPECT_EQ(goal[1], 0.0f);
  EXPECT_LE(std::fabs(goal[0]), 0.1f);
  EXPECT_LE(std::fabs(goal[2]), 0.1f);
  f32 interval = get_f32(CTRL_SHAKE_INTERVAL);
  EXPECT_GE(interval, 0.08f);
  EXPECT_LE(interval, 0.12f);
  EXPECT_EQ(get_f32(CTRL_SHAKE_CLOCK), 0.0f);
  Vec4 off = get_vec4(SET + PCS_SHAKE_OFFSET), vel = get_vec4(CTRL_SHAKE_VELOCITY);
  f32 speed = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
  if (goal[0] * goal[0] + goal[2] * goal[2] > 0.002025f) {
    EXPECT_NEAR(speed, 1.5f, 1e-4f);
    EXPECT_NEAR(off[0], vel[0] * 0.1f, 1e-6f);
    EXPECT_NEAR(off[2], vel[2] * 0.1f, 1e-6f);
  } else {
    EXPECT_EQ(speed, 0.0f);
  }
  // A goal within 0.045 is reached: the velocity stops.
  put_vec4(SET + PCS_SHAKE_GOAL, {0.01f, 0, 0.01f, 0});
  put_vec4(SET + PCS_SHAKE_OFFSET, {0, 0, 0, 0});
  put_f32(CTRL_SHAKE_INTERVAL, 100.0f);
  call<void>(0x14d690, SET, 0.1f);
  EXPECT_EQ(get_vec4(CTRL_SHAKE_VELOCITY), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(SET + PCS_SHAKE_OFFSET), (Vec4{0, 0, 0, 0}));
}

}  // namespace ctrl_set_test
}  // namespace paths_test
