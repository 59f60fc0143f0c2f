// Switching controllers at once and blended, the transition record, the saved-view switches and
// the view state's focus readers.
#include <functional>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "tests/guest/paths/paths_fixture.h"
#include "tests/support/low_memory.h"

namespace paths_test {
namespace ctrl_switch_test {

// Drives the guest's camera director and its transition record through calls by guest address,
// then compares guest memory and the recorded callbacks with expected values. The controllers are
// test doubles with known views: an immediate switch takes the new view at once, while a blended
// switch fills the transition record inside the director, and later step calls carry the view
// across and start a queued request. Tests plant stale values first, so that a reset can be told
// from a field nobody wrote. The later fixtures run the record's start and reverse routines on
// plain work memory, with no director, and check which point the focus readers return.
constexpr u32 TR = SET + PCS_TRANSITION;
// Each test controller has one listener: a script instance whose native object answers the
// switch-on and switch-off operations.
constexpr u32 LINK_VM = 0x6b0000, LINK_OBJECTS = 0x6b1000, LINK_TABLE = 0x6b2000;
// These are guest code addresses, not data: the table slots hold them and on_call answers when the
// guest jumps there.
constexpr u32 LINK_ON = 0x6f0200, LINK_OFF = 0x6f0210;

// Three controllers with distinct views, each with a listener that logs its notices. The views
// differ in every component checked, so a result shows which controller it came from.
class Switching : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    place_set();
    // The values run eye, look-at, fov, roll and control value, and the last word is the world
    // item, so B's eye of 5, fov of 60 and item of 8 are the numbers to look for below.
    controller(CTRL_A, {{1, 1, 1, 0}, {2, 2, 2, 0}, 45.0f, 3.0f, 0.5f, 0, 1, 7});
    controller(CTRL_B, {{5, 5, 5, 0}, {6, 6, 6, 0}, 60.0f, 4.0f, 0.25f, 1, 1, 8});
    controller(CTRL_C, {{9, 9, 9, 0}, {8, 8, 8, 0}, 30.0f, 0.0f, 0.0f, 0, 1, 9});
    script_instances(LINK_VM, 3);
    put_u32(LINK_TABLE + state_classes_2::CLINK_OP_ENABLE, LINK_ON);
    put_u32(LINK_TABLE + state_classes_2::CLINK_OP_DISABLE, LINK_OFF);
    const u32 ctrls[] = {CTRL_A, CTRL_B, CTRL_C};
    for (u32 i = 0; i < 3; ++i) {
      // References are offsets from LINK_VM and begin at 0x40, so no listener has reference 0. The
      // native objects are spaced the same way but begin at offset 0: controller B gets reference
      // 0x80 and object LINK_OBJECTS + 0x40.
      const u32 reference = 0x40 * (i + 1), object = LINK_OBJECTS + 0x40 * i;
      put_u32(LINK_VM + reference + state_classes_2::ACC_INST_NATIVE, object);
      put_u32(object + state_classes_2::CLINK_OBJ_TABLE, LINK_TABLE);
      owner_of[object] = ctrls[i];
      ctrl_link_add(ctx, ctrls[i], reference);
    }
    // One handler serves both operations, and the sign tells them apart. The first argument
    // register holds the listener object, and at() throws for an object SetUp did not register, so
    // a stray notice cannot pass unnoticed.
    for (auto [fn, sign] : {std::pair{LINK_ON, 1}, {LINK_OFF, -1}})
      on_call(fn, [this, sign](GuestContext& c) { notices.push_back({sign, owner_of.at(reg_u32(c, R_A0))}); });
  }
  // An item of -1 leaves the world item to the incoming controller; another value is stored in the
  // record and used as it is. Kind 1 restarts during a running transition, while the kind 2
  // requests below wait in the queue.
  void blended(u32 ctrl, s32 kind, f32 duration = 2.0f, s32 item = -1) {
    call<void>(0x14c790, SET, ctrl, kind, 11, 22, item, duration, 0.5f, 0.75f);
  }
  // What the controllers' listeners were told, in order: +1 switched on, -1 switched off, with
  // the controller.
  std::vector<std::pair<int, u32>> links() { return notices; }
  std::map<u32, u32> owner_of;  // listener object -> its controller
  std::vector<std::pair<int, u32>> notices;
};

// The director begins as if in the middle of a transition, with a pending request and a partly
// used hold, because an immediate switch must wipe all of that as well as change the view.
TEST_F(Switching, SwitchAtOnceTakesTheControllersView) {
  put_u32(SET + PCS_ACTIVE, CTRL_A);
  put_u8(SET + PCS_FLAGS, PCSF_TRANSITIONING | PCSF_HOLD_LATCHED);
  put_u8(SET + PCS_PENDING, 1);
  put_f32(SET + PCS_CTRL_VALUE, 9.0f);
  put_f32(SET + PCS_HOLD_TIME, 0.5f);
  call<void>(0x14c560, SET, CTRL_B);
  // The new controller is asked once, with a zero step and the cut flag, so it can place itself
  // without moving over time.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].op, CTRL_OP_ACTIVATE);
  EXPECT_EQ(seen[0].flags, CVSF_CUT);
  EXPECT_EQ(seen[0].step, 0.0f);
  EXPECT_EQ(seen[0].value, 0.0f);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_B);
  EXPECT_EQ(get_vec4(SET + PCS_EYE), (Vec4{5, 5, 5, 0}));
  EXPECT_EQ(get_vec4(SET + PCS_LOOK_AT), (Vec4{6, 6, 6, 0}));
  EXPECT_EQ(get_f32(SET + PCS_FOV), 60.0f);
  EXPECT_EQ(get_f32(SET + PCS_ROLL), 4.0f);
  EXPECT_EQ(get_u32(SET + PCS_AT_MAX_BACKOFF), 1u);
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 8u);
  // B offers 0.25, but an immediate switch leaves the control value at 0. Reaching B through a
  // blend does take the 0.25, as the queue test shows.
  EXPECT_EQ(get_f32(SET + PCS_CTRL_VALUE), 0.0f);
  EXPECT_EQ(flags(), PCSF_SETTLING);  // transition, hold and settle count cleared
  EXPECT_EQ(get_u8(SET + PCS_PENDING), 0);
  EXPECT_EQ(get_f32(SET + PCS_HOLD_TIME), 2.0f);
  // The order matters: the old controller's listener is switched off before the new one's is
  // switched on.
  EXPECT_EQ(links(), (std::vector<std::pair<int, u32>>{{-1, CTRL_A}, {1, CTRL_B}}));
  // The new fov rebuilt the projection at 60 degrees.
  EXPECT_FLOAT_EQ(get_f32(SET + CAMERA_FOV), 60.0f * 0.017453292f);
  EXPECT_EQ(get_f32(SET + CAMERA_FAR), 1024.0f);
  EXPECT_EQ(get_f32(SET + PCS_PREV_FOV), 60.0f);
}

// The sign of a target's rate decides where its weight lands: a rising one goes straight to 2,
// while a falling or resting one goes to 0.
TEST_F(Switching, ResetWeightsSnapsToTheEndValues) {
  put_u32(SET + PCS_TARGET_COUNT, 3);
  put_f32(SET + PCS_TARGET_RATE + 0, 1.0f);
  put_f32(SET + PCS_TARGET_RATE + 4, -1.0f);
  put_f32(SET + PCS_TARGET_RATE + 8, 0.0f);
  put_u8(SET + PCS_FLAGS, 0x03);
  call<void>(0x14ce90, SET);
  EXPECT_EQ(get_f32(SET + PCS_TARGET_WEIGHT + 0), 2.0f);
  EXPECT_EQ(get_f32(SET + PCS_TARGET_WEIGHT + 4), 0.0f);
  EXPECT_EQ(get_f32(SET + PCS_TARGET_WEIGHT + 8), 0.0f);
  EXPECT_EQ(flags(), PCSF_SETTLING);
}

TEST_F(Switching, BlendedSwitchStartsATransition) {
  put_u32(SET + PCS_ACTIVE, CTRL_A);
  // This view differs from controller A's own (eye 1, 1, 1 and roll 3), which shows that the
  // record starts from what the director currently displays and not from what the outgoing
  // controller would propose.
  put_vec4(SET + PCS_EYE, {1, 2, 3, 0});
  put_vec4(SET + PCS_LOOK_AT, {4, 5, 6, 0});
  put_f32(SET + PCS_ROLL, 7.0f);
  blended(CTRL_B, 0, 2.0f, 5);
  // The incoming controller becomes the active one as soon as the blend starts, not when it ends.
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_B);
  EXPECT_NE(flags() & PCSF_TRANSITIONING, 0);
  EXPECT_EQ(get_u32(TR + CTR_OUTGOING), CTRL_A);
  EXPECT_EQ(get_u32(TR + CTR_INCOMING), CTRL_B);
  EXPECT_EQ(get_vec4(TR + CTR_EYE), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(TR + CTR_LOOK_AT), (Vec4{4, 5, 6, 0}));
  EXPECT_EQ(get_f32(TR + CTR_FOV), 45.0f);
  EXPECT_EQ(get_f32(TR + CTR_ROLL), 7.0f);
  EXPECT_EQ(get_f32(TR + CTR_DURATION), 2.0f);
  EXPECT_EQ(get_u32(TR + CTR_EXTRA), 5u);
  ASSERT_EQ(calls_to(OP_BEGINS).size(), 1u);
  EXPECT_EQ(calls_to(OP_BEGINS)[0].a[0], CTRL_B);
  EXPECT_EQ(links(), (std::vector<std::pair<int, u32>>{{-1, CTRL_A}, {1, CTRL_B}}));
  EXPECT_EQ(flags() & PCSF_SETTLING, 0);  // only kind 1 resets the weights
  // A repeated request for B is dropped: it is neither queued nor allowed to restart the blend, so
  // the begin count stays at 1.
  blended(CTRL_B, 0);                     // the incoming controller: nothing
  EXPECT_EQ(get_u8(SET + PCS_PENDING), 0);
  EXPECT_EQ(calls_to(OP_BEGINS).size(), 1u);
}

// The queue holds one request, so D overwrites C and C is never begun. A single step then finishes
// the blend to B and starts the one to D.
TEST_F(Switching, RequestsDuringATransitionQueueAndTheLastOneWins) {
  put_u32(SET + PCS_ACTIVE, CTRL_A);
  blended(CTRL_B, 0);
  blended(CTRL_C, 2, 3.0f);
  blended(OBJ_D, 2, 4.0f, 6);
  // D gets its view only after it was requested; a queued request does not need it before the step
  // that ends the running blend.
  controller(OBJ_D, {{7, 7, 7, 0}, {0, 0, 0, 0}});
  EXPECT_EQ(get_u8(SET + PCS_PENDING), 1);
  EXPECT_EQ(get_u32(SET + PCS_PENDING_ARGS), OBJ_D);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_B);
  put_f32(TR + CTR_ELAPSED, 10.0f);  // past every channel's duration: the blend is done
  call<void>(0x14d490, SET, 0.1f);
  // The blend finished on B, then the queued request for D started from B's view.
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), OBJ_D);
  EXPECT_EQ(get_u32(TR + CTR_OUTGOING), CTRL_B);
  EXPECT_EQ(get_u32(TR + CTR_INCOMING), OBJ_D);
  EXPECT_EQ(get_f32(TR + CTR_DURATION), 4.0f);
  // D's item 6 waits in the new record, while the director's world item below is still the one
  // from the finished blend to B.
  EXPECT_EQ(get_u32(TR + CTR_EXTRA), 6u);
  EXPECT_EQ(get_vec4(TR + CTR_EYE), (Vec4{5, 5, 5, 0}));  // B's view
  EXPECT_EQ(get_u8(SET + PCS_PENDING), 0);
  EXPECT_NE(flags() & PCSF_TRANSITIONING, 0);
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 8u);  // world word -1: B's own
  EXPECT_EQ(get_f32(SET + PCS_CTRL_VALUE), 0.25f);
  for (const Call& k : calls_to(OP_BEGINS)) EXPECT_NE(k.a[0], CTRL_C);
}

TEST_F(Switching, AStoredWorldWordIsTakenAsItIs) {
  put_u32(SET + PCS_ACTIVE, CTRL_A);
  // B's own item is 8, so finding 42 at the end shows that the requested item took precedence.
  blended(CTRL_B, 0, 2.0f, 42);
  put_f32(TR + CTR_ELAPSED, 10.0f);
  call<void>(0x14d490, SET, 0.1f);
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 42u);
  EXPECT_EQ(flags() & PCSF_TRANSITIONING, 0);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_B);
}

TEST_F(Switching, KindOneDuringATransitionStartsAgainFromTheCurrentView) {
  put_u32(SET + PCS_ACTIVE, CTRL_A);
  blended(CTRL_B, 0);
  // An eye that belongs to no controller here, so the restarted blend can be seen to begin at the
  // current view and not at B's 5, 5, 5.
  put_vec4(SET + PCS_EYE, {8, 8, 8, 0});
  blended(CTRL_C, 1);
  EXPECT_EQ(get_u32(TR + CTR_OUTGOING), CTRL_B);
  EXPECT_EQ(get_u32(TR + CTR_INCOMING), CTRL_C);
  EXPECT_EQ(get_vec4(TR + CTR_EYE), (Vec4{8, 8, 8, 0}));
  EXPECT_EQ(get_u32(TR + CTR_KIND1), 1u);
  EXPECT_NE(flags() & PCSF_SETTLING, 0);
}

TEST_F(Switching, ARequestForTheOutgoingControllerReversesTheBlend) {
  put_u32(SET + PCS_ACTIVE, CTRL_A);
  blended(CTRL_B, 0, 2.0f);
  put_f32(TR + CTR_ELAPSED, 0.5f);
  put_vec4(SET + PCS_EYE, {4, 4, 4, 0});
  // The first blend already logged a begin call and two notices; clearing them makes the checks
  // below speak for the reversal alone.
  calls.clear();
  notices.clear();
  blended(CTRL_A, 0, 4.0f);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_A);
  EXPECT_EQ(get_u32(TR + CTR_OUTGOING), CTRL_B);
  EXPECT_EQ(get_u32(TR + CTR_INCOMING), CTRL_A);
  EXPECT_EQ(get_f32(TR + CTR_DIRECTION), -1.0f);
  EXPECT_EQ(get_f32(TR + CTR_ELAPSED), 3.0f);  // a quarter done: 3/4 of 4.0 counted
  EXPECT_EQ(get_vec4(TR + CTR_EYE), (Vec4{4, 4, 4, 0}));
  // A reversal turns the existing record around, so A gets no new begin call, although the
  // listeners are still told of the change.
  EXPECT_TRUE(calls_to(OP_BEGINS).empty());
  EXPECT_EQ(links(), (std::vector<std::pair<int, u32>>{{-1, CTRL_B}, {1, CTRL_A}}));
}

TEST_F(Switching, PopSwitchesBackBlendedAndAlwaysDropsTheHold) {
  put_u32(SET + PCS_ACTIVE, CTRL_A);
  call<void>(0x14ca50, SET);  // push A
  call<void>(0x14c560, SET, CTRL_B);
  // Planted after the switch to B, because an immediate switch clears the latch and restores the
  // hold time itself and would hide what the pop does.
  put_u8(SET + PCS_FLAGS, PCSF_HOLD_LATCHED);
  put_f32(SET + PCS_HOLD_TIME, 0.0f);
  call<void>(0x14ca60, SET, 0, 1, 2, -1, 1.5f, 0.0f, 0.0f);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_A);
  EXPECT_EQ(get_u32(TR + CTR_OUTGOING), CTRL_B);
  EXPECT_EQ(get_f32(TR + CTR_DURATION), 1.5f);
  EXPECT_EQ(flags() & PCSF_HOLD_LATCHED, 0);
  EXPECT_EQ(get_f32(SET + PCS_HOLD_TIME), 2.0f);
  // An empty stack switches nothing.
  put_u8(SET + PCS_FLAGS, PCSF_HOLD_LATCHED);
  put_f32(SET + PCS_HOLD_TIME, 0.0f);
  call<void>(0x14ca60, SET, 0, 1, 2, -1, 1.5f, 0.0f, 0.0f);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_A);
  EXPECT_EQ(flags() & PCSF_HOLD_LATCHED, 0);
  EXPECT_EQ(get_f32(SET + PCS_HOLD_TIME), 2.0f);
}

// A switch to no controller (an object's controller word of 0, a view saved before the director
// had a controller) switches nothing: the director keeps its controller, its view and any running
// transition (no byte of it is written), no controller is called or told, nothing reaches the
// page at address 0; one line. The pop still takes the saved view off the stack and drops the
// hold.
TEST_F(Switching, ASwitchToNoControllerSwitchesNothing) {
  // prepare runs before the snapshot and run after it, so only the effects of run are judged. how
  // is the word expected in the log line, and pop marks the case where some state is meant to
  // change.
  const struct {
    const char* what;
    std::function<void()> prepare, run;
    const char* how;
    bool pop;
  } cases[] = {
      {"at once", [] {}, [&] { call<void>(0x14c560, SET, 0u); }, "direct", false},
      {"blended", [] {}, [&] { blended(0, 0); }, "blended", false},
      {"blended during a transition", [&] { blended(CTRL_B, 0); }, [&] { blended(0, 2); },
       "blended", false},
      {"back to a view saved with none",
       [&] {
         // The saved view records a controller of 0. A is then put back, so the pop has a live
         // controller that it must leave in place.
         put_u32(SET + PCS_ACTIVE, 0);
         call<void>(0x14ca50, SET);  // pushed while the director had no controller
         put_u32(SET + PCS_ACTIVE, CTRL_A);
         put_f32(SET + PCS_HOLD_TIME, 0.5f);
       },
       [&] { call<void>(0x14ca60, SET, 0, 1, 2, -1, 1.5f, 0.0f, 0.0f); }, "blended", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    place_set();
    put_u32(SET + PCS_ACTIVE, CTRL_A);
    put_u8(SET + PCS_FLAGS, 0);
    put_u32(SET + PCS_VIEW_STACK_COUNT, 0);
    put_vec4(SET + PCS_EYE, {1, 2, 3, 0});
    put_vec4(SET + PCS_LOOK_AT, {4, 5, 6, 0});
    k.prepare();
    // Read after prepare, since the case with a running transition has B active by now and the
    // others have A.
    const u32 active = get_u32(SET + PCS_ACTIVE);
    std::vector<u32> before, after;
    // The whole director is captured word by word, so a half-started transition or a newly queued
    // request would show up as well as a changed view.
    for (u32 o = 0; o < PCS_BYTES; o += 4) before.push_back(get_u32(SET + o));
    seen.clear();
    calls.clear();
    notices.clear();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::low_memory_kept(k.run)) << "written through address 0";
    const std::string lines = testing::internal::GetCapturedStderr();
    for (u32 o = 0; o < PCS_BYTES; o += 4) after.push_back(get_u32(SET + o));
    EXPECT_TRUE(seen.empty()) << "no controller asked";
    EXPECT_TRUE(calls_to(OP_BEGINS).empty());
    EXPECT_TRUE(notices.empty()) << "no controller told";
    // The pop cannot be held to an unchanged record, because it lowers the stack count from 1 to 0
    // and restores the hold time from 0.5 to 2.0; the view and controller are checked one by one
    // instead.
    if (k.pop) {
      EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_A);
      EXPECT_EQ(get_vec4(SET + PCS_EYE), (Vec4{1, 2, 3, 0}));
      EXPECT_EQ(get_vec4(SET + PCS_LOOK_AT), (Vec4{4, 5, 6, 0}));
      EXPECT_EQ(flags() & PCSF_TRANSITIONING, 0);
      EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK_COUNT), 0u);
      EXPECT_EQ(get_f32(SET + PCS_HOLD_TIME), 2.0f);
    } else {
      EXPECT_EQ(get_u32(SET + PCS_ACTIVE), active);
      EXPECT_EQ(after, before) << "the director kept what it had";
    }
    // The entire captured output is compared, so a second line or a different wording fails too.
    EXPECT_EQ(lines, std::string("[camera] a ") + k.how +
                         " switch of the director at 0x00600000 to no controller: nothing "
                         "switched\n");
  }
}

// A blend begun while the director had no controller (before it was placed) blends from the view
// it had: the outgoing side, which has no controller, proposes the view the transition started
// from, and the blend ends on the incoming controller's view. Nothing is called through a
// controller of 0; one line.
TEST_F(Switching, ABlendFromNoControllerStartsFromTheViewItHad) {
  // The test depends on place_set leaving the director without a controller; otherwise the blend
  // would have an ordinary outgoing side.
  ASSERT_EQ(get_u32(SET + PCS_ACTIVE), 0u);
  put_vec4(SET + PCS_EYE, {1, 1, 1, 0});
  put_vec4(SET + PCS_LOOK_AT, {2, 2, 2, 0});
  blended(CTRL_B, 2, 1.0f);  // linear, one second
  ASSERT_EQ(get_u32(TR + CTR_OUTGOING), 0u);
  ASSERT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_B);
  testing::internal::CaptureStderr();
  std::vector<Vec4> eyes;
  EXPECT_TRUE(test::low_memory_kept([&] {
    for (int f = 0; f < 3; ++f) {
      call<void>(0x14d490, SET, 0.5f);
      eyes.push_back(get_vec4(SET + PCS_EYE));
    }
  }));
  const std::string lines = testing::internal::GetCapturedStderr();
  // With a one-second linear blend and half-second steps, the first eye is 1 + (5 - 1) * 0.5 = 3,
  // the second reaches B's 5, and the third stays there.
  EXPECT_EQ(eyes, (std::vector<Vec4>{{3, 3, 3, 0}, {5, 5, 5, 0}, {5, 5, 5, 0}}));
  EXPECT_EQ(flags() & PCSF_TRANSITIONING, 0) << "the blend ended";
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_B);
  for (const SeenState& st : seen) EXPECT_EQ(st.ctrl, CTRL_B) << "only the incoming one asked";
  std::string line = "[camera] a transition whose outgoing controller is none: its view stands "
                     "still\n";
  // One line per step: the outgoing side is still consulted in the third step, although the eye
  // arrived at B in the second.
  EXPECT_EQ(lines, line + line + line);
}

// The director's current world item, 12, is copied into the static controller's own item word.
// Shake is turned off, and slow motion is both stopped and marked as ended.
TEST_F(Switching, FixedViewSwitchesToTheStaticController) {
  controller(CTRL_STATIC_FIXED, {{0, 0, 9, 0}, {0, 1, 9, 0}});
  put_u32(SET + PCS_WORLD_ITEM, 12);
  put_u8(SET + PCS_SHAKE_ON, 1);
  put_u8(SET + PCS_SLOWMO_ACTIVE, 1);
  call<void>(0x14cb40, SET);
  EXPECT_EQ(get_u32(CTRL_STATIC_FIXED_ITEM), 12u);
  EXPECT_EQ(get_u8(SET + PCS_SHAKE_ON), 0);
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ACTIVE), 0);
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ENDED), 1);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_STATIC_FIXED);
  EXPECT_EQ(get_vec4(SET + PCS_EYE), (Vec4{0, 0, 9, 0}));
}

// Runs the record routines on work memory. start builds a blend from A to B, and reverse needs
// such a record, because it works from the elapsed time and controllers already there.
class TransitionRecord : public PathsTest {
 protected:
  constexpr static u32 REC = WORK, EYE = WORK + 0x100, LOOK = WORK + 0x110;
  void start(s32 mode, f32 duration) {
    put_vec4(EYE, {1, 2, 3, 4});
    put_vec4(LOOK, {5, 6, 7, 8});
    controller(CTRL_B);
    // Eight integer and pointer arguments come first, so the ninth goes on the guest stack. The
    // frame must stay alive until the call returns; the word reappears as CTR_EXTRA.
    GuestFrame frame(ctx, 16);
    put_u32(frame.at(0), 0xabcd);
    call<void>(0x146b50, REC, CTRL_A, CTRL_B, mode, 0, 0, EYE, LOOK, duration, 0.0f, 0.0f, 50.0f,
               6.0f);
  }
  void reverse(f32 duration) {
    put_vec4(EYE, {9, 9, 9, 9});
    call<void>(0x146bf0, REC, EYE, LOOK, duration, 33.0f, 2.0f);
  }
};

TEST_F(TransitionRecord, StartFillsTheRecordAndTellsTheIncomingController) {
  // Of the three modes only mode 1 sets the kind words; modes 0 and 2 both leave them at 0.
  const struct {
    s32 mode;
    u32 kind;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}};
  for (const auto& k : cases) {
    start(k.mode, 3.0f);
    EXPECT_EQ(get_u32(REC + CTR_KIND1), k.kind) << k.mode;
    EXPECT_EQ(get_u32(REC + CTR_KIND2), k.kind) << k.mode;
  }
  EXPECT_EQ(get_u32(REC + CTR_OUTGOING), CTRL_A);
  EXPECT_EQ(get_u32(REC + CTR_INCOMING), CTRL_B);
  // The two floats after the duration are passed as 0.0, yet all three duration fields come out as
  // 3.0.
  for (u32 f : {CTR_DURATION, CTR_DURATION1, CTR_DURATION2}) EXPECT_EQ(get_f32(REC + f), 3.0f);
  EXPECT_EQ(get_f32(REC + CTR_ELAPSED), 0.0f);
  EXPECT_EQ(get_f32(REC + CTR_DIRECTION), 1.0f);
  EXPECT_EQ(get_vec4(REC + CTR_EYE), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_vec4(REC + CTR_LOOK_AT), (Vec4{5, 6, 7, 8}));
  EXPECT_EQ(get_f32(REC + CTR_FOV), 50.0f);
  EXPECT_EQ(get_f32(REC + CTR_ROLL), 6.0f);
  EXPECT_EQ(get_u32(REC + CTR_EXTRA), 0xabcdu);
  // One begin call for each of the three starts.
  EXPECT_EQ(calls_to(OP_BEGINS).size(), 3u);
}

TEST_F(TransitionRecord, ReverseContinuesFromTheSamePoint) {
  // The new elapsed time is (1 - progress) * new duration, with progress clamped to 0 through 1.
  // For the zero duration, 0.05 / 0.1 gives 0.5, and half of 6.0 is 3.0.
  const struct {
    f32 duration, elapsed, new_duration, want_elapsed;
  } cases[] = {
      {3.0f, 0.0f, 2.0f, 2.0f},   // at once: the whole new duration
      {2.0f, 1.0f, 4.0f, 2.0f},   // halfway
      {0.0f, 0.05f, 6.0f, 3.0f},  // a zero duration counts as 0.1
      {1.0f, 5.0f, 2.0f, 0.0f},   // past the end: progress 1
      {1.0f, -1.0f, 2.0f, 2.0f},  // before the start: progress 0
  };
  for (const auto& k : cases) {
    // Each case needs a fresh record, because reverse swaps the two controllers and flips the
    // direction.
    start(0, 1.0f);
    // Only the main duration is overwritten and the other two stay at 1.0, so the halfway case
    // also shows that progress is measured against the main one.
    put_f32(REC + CTR_DURATION, k.duration);
    put_f32(REC + CTR_ELAPSED, k.elapsed);
    reverse(k.new_duration);
    EXPECT_EQ(get_f32(REC + CTR_ELAPSED), k.want_elapsed) << k.elapsed;
    for (u32 f : {CTR_DURATION, CTR_DURATION1, CTR_DURATION2})
      EXPECT_EQ(get_f32(REC + f), k.new_duration);
    EXPECT_EQ(get_f32(REC + CTR_DIRECTION), -1.0f);
    EXPECT_EQ(get_u32(REC + CTR_OUTGOING), CTRL_B);
    EXPECT_EQ(get_u32(REC + CTR_INCOMING), CTRL_A);
    EXPECT_EQ(get_vec4(REC + CTR_EYE), (Vec4{9, 9, 9, 9}));
    EXPECT_EQ(get_f32(REC + CTR_FOV), 33.0f);
    EXPECT_EQ(get_f32(REC + CTR_ROLL), 2.0f);
  }
  // A second reversal restores the original direction and puts A back on the outgoing side.
  reverse(2.0f);
  EXPECT_EQ(get_f32(REC + CTR_DIRECTION), 1.0f);
  EXPECT_EQ(get_u32(REC + CTR_OUTGOING), CTRL_A);
}

TEST_F(TransitionRecord, MatrixFromFourRows) {
  // The four rows run on from EYE across LOOK, which is free here because this test never calls
  // start.
  for (u32 r = 0; r < 4; ++r) put_vec4(EYE + 16 * r, {f32(r), f32(r) + 0.5f, -f32(r), 1});
  call<void>(0x146b10, WORK + 0x200, EYE, EYE + 16, EYE + 32, EYE + 48);
  for (u32 r = 0; r < 4; ++r) EXPECT_EQ(get_vec4(WORK + 0x200 + 16 * r), get_vec4(EYE + 16 * r));
}

class PrimaryPoint : public PathsTest {
 protected:
  Vec4 primary() {
    // Filled with 7s first, so a zero result means the reader wrote zeros and did not merely leave
    // the output untouched.
    put_vec4(WORK, {7, 7, 7, 7});
    call<void>(0x14c490, WORK, SET);
    return get_vec4(WORK);
  }
};

TEST_F(PrimaryPoint, PinnedFirstActiveOrNothing) {
  place_set();
  object(OBJ_A, {}, {1, 1, 1, 1});
  object(OBJ_B, {}, {2, 2, 2, 2});
  put_u32(SET + PCS_PRIMARY_INDEX, 1);
  EXPECT_EQ(primary(), (Vec4{0, 0, 0, 0}));  // no targets, whatever the pin says
  put_u32(SET + PCS_TARGET_COUNT, 2);
  put_words(SET + PCS_TARGET_OBJ, {OBJ_A, OBJ_B});
  // A is marked as leaving, so the search without a pin has to pass over slot 0 and answer with
  // B's point.
  put_words(SET + PCS_TARGET_LEAVING, {1, 0});
  EXPECT_EQ(primary(), (Vec4{2, 2, 2, 2}));  // pinned
  put_u32(SET + PCS_PRIMARY_INDEX, u32(-1));
  EXPECT_EQ(primary(), (Vec4{2, 2, 2, 2}));  // first not leaving
  put_words(SET + PCS_TARGET_LEAVING, {1, 1});
  EXPECT_EQ(primary(), (Vec4{0, 0, 0, 0}));
  put_u32(SET + PCS_PRIMARY_INDEX, 0);  // a released pin has no object
  put_u32(SET + PCS_TARGET_OBJ, 0);
  EXPECT_EQ(primary(), (Vec4{0, 0, 0, 0}));
  // This reader returns the stored focus with its w lane, even though the primary point has just
  // come out as zero.
  put_vec4(SET + PCS_FOCUS, {3, 4, 5, 6});
  call<void>(0x14c480, WORK, SET);
  EXPECT_EQ(get_vec4(WORK), (Vec4{3, 4, 5, 6}));
}

}  // namespace ctrl_switch_test
}  // namespace paths_test
