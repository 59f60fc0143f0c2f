// One frame of the running game on the real modules (the level started as after a load): the
// clamped step, the pads, the play state's step, the world pass, the fade, the HUD and the
// messages. Game data planted: the state and HUD jump tables, the play phase's members' tables
// of operations (recording stand-ins), the pad device's and pad slots' tables, the distortion
// waves' rate (one phase unit a second, so that the phase counts the world pass's step).
#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/game_state/game_state.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/sound/sound.h"
#include "guest/startup/overlays_private.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/support/script_asm.h"

namespace startup_test {
namespace frame_update_cases {

constexpr u32 SLOTS[2] = {PAD_SLOT_OBJECTS[0], PAD_SLOT_OBJECTS[1]};
constexpr u32 PLAYER0 = 0x600000, PLAYER1 = 0x601000;

class FrameUpdate : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_tables();
    plant_play_members();
    plant_level_world();
    start_level();
    plant_tick_nodes();
    put_u32(P + PP_TRANSITION, 5);  // the wait body: nothing moves while no movie runs
    put_u32(P + PP_FADE_STATE, 1);
    put_f32(G_GAME_STEP, 0.02f);
    put_f32(G_FRAME_STEP, 0.03f);
    put_f32(G_SECOND_STEP, 0.04f);
    for (u32 s : SLOTS)
      vobject(s, new_vtable(), {PAD_IS_ACTIVE, PAD_HELD, PAD_QUERY_A, PAD_QUERY_B, PAD_PRESSED,
                                PAD_CLEAR, PAD_JOIN_ASK, PAD_MOTOR_SET});
    player(PLAYER0, new_vtable());
    player(PLAYER1, new_vtable());
    plant_fonts(16);
    put_f32(guest::F_RATE, 1.0f);
    put_words(guest::GST_PAIR10, {u32(-1), u32(-1)});  // no pad owned
  }
  u32 run() {
    put_f32(guest::F_PHASE, 0.0f);
    return call<u32>(FRAME_UPDATE, P);
  }
  // Widget `w` of the phase shown (its fade at full level).
  void shown(u32 w) { put_f32(w + guest::W_FADE + guest::WF_LEVEL, 1.0f); }
  // The input recorder in `mode` with a recording of port 0 whose first entry's step is
  // `first`; the address of that step.
  u32 recording(s32 mode, f32 first) {
    constexpr u32 RECORDING = 0x610000, ENTRIES = 0x610100;
    put_u32(RECORDER_MODE, u32(mode));
    put_u32(RECORDER_PORT0, RECORDING);
    put_words(RECORDING, {4, 0, ENTRIES});
    put_f32(ENTRIES, first);
    return ENTRIES;
  }
  // The step the world pass ran with: the distortion waves' phase it advanced (0: no pass).
  f32 dt_seen() { return get_f32(guest::F_PHASE); }

  // Two pad slots on port 0, both ready; slot i holds start when pressed[i].
  void pads(bool pressed0, bool pressed1, s32 owner0 = -1, s32 owner1 = -1) {
    pad_slots_ready(true, true);
    const bool pressed[2] = {pressed0, pressed1};
    for (u32 i = 0; i < 2; ++i) {
      stub(slot_fn(SLOTS[i], PAD_HELD), 1);
      stub_f(slot_fn(SLOTS[i], PAD_PRESSED), pressed[i] ? 1.0f : 0.0f);
    }
    // The game state's pads of the two players: owner<i> plays with pad i.
    put_words(guest::GST_PAIR10, {u32(-1), u32(-1)});
    if (owner0 >= 0) guest::state_set_pair10(ctx, G_GAME_STATE, owner0, 0);
    if (owner1 >= 0) guest::state_set_pair10(ctx, G_GAME_STATE, owner1, 1);
  }
  // Registry: players present, active count and limit.
  void players(bool p0, bool p1, s32 active = 1, s32 limit = 2) {
    registry(p0 ? PLAYER0 : 0, p1 ? PLAYER1 : 0, active, limit);
  }
};

TEST_F(FrameUpdate, GameStepIsClampedUnlessASceneRuns) {
  struct Case {
    f32 step;
    u8 clamp30;
    u32 scene;
    u32 want_bits;
  };
  const Case cases[] = {
      {0.2f, 0, 0, 0x3d888889},        // 1/15
      {0.2f, 1, 0, 0x3d088889},        // 1/30
      {0.2f, 1, 1, f32_bits(0.2f)},    // a scene runs: no clamp
      {0.05f, 0, 0, f32_bits(0.05f)},  // below both
      {0.05f, 1, 0, 0x3d088889},       // between the two: only the 1/30 clamp
      {f32_from_bits(0x3d888889), 0, 0, 0x3d888889},
  };
  put_u32(P + PP_STATE, PLAY_RUNNING);
  for (const Case& k : cases) {
    log.clear();
    const u32 recorded = recording(0, -1.0f);  // recording: the clamped step is kept
    put_f32(G_GAME_STEP, k.step);
    put_u8(P + PP_CLAMP_30, k.clamp30);
    scene(k.scene != 0);
    run();
    EXPECT_EQ(get_u32(recorded), k.want_bits) << k.step;
    EXPECT_EQ(f32_bits(dt_seen()), k.want_bits) << k.step;
  }
}

TEST_F(FrameUpdate, RecorderReplacesTheStep) {
  put_u32(P + PP_STATE, PLAY_RUNNING);
  recording(1, 0.5f);  // replaying
  // one timed caption, counted down with the interface step
  const u32 caption = STEXT_TABLE + STEXT_SLOTS;
  put_u8(caption + ST_FREE, 0);
  put_u32(caption + ST_MODE, ST_TIMED);
  put_f32(caption + ST_SECONDS, 1.0f);
  put_f32(G_ATT_CLOCK, 1.0f);
  run();
  EXPECT_EQ(dt_seen(), 0.5f);
  // the play body's modules: the game step and the interface step
  EXPECT_EQ(get_f32(G_ATT_CLOCK), 1.5f);
  EXPECT_EQ(get_f32(caption + ST_SECONDS), fpu_sub(1.0f, 0.04f));
}

// The clocks' steps below 0 or NaN are no time for every step of the frame: the world pass (the
// game step), the play body's modules (the game step and the interface step) and the play
// phase's fade (the frame step) keep what they hold.
TEST_F(FrameUpdate, StepsBelowZeroOrNaNAreNoTime) {
  put_u32(P + PP_STATE, PLAY_RUNNING);
  const u32 caption = STEXT_TABLE + STEXT_SLOTS;
  for (u32 bits : {f32_bits(-0.1f), 0x7fc00000u, 0xffc00000u}) {
    for (u32 a : {G_GAME_STEP, G_FRAME_STEP, G_SECOND_STEP}) put_u32(a, bits);
    put_u8(caption + ST_FREE, 0);
    put_u32(caption + ST_MODE, ST_TIMED);
    put_f32(caption + ST_SECONDS, 1.0f);
    put_f32(G_ATT_CLOCK, 1.0f);
    put_u32(P + PP_FADE_STATE, 1);  // rising at one level a second
    put_f32(P + PP_FADE_LEVEL, 0.5f);
    put_f32(P + PP_FADE_RATE, 1.0f);
    run();
    EXPECT_EQ(f32_bits(dt_seen()), 0u) << std::hex << bits;
    EXPECT_EQ(get_f32(G_ATT_CLOCK), 1.0f) << std::hex << bits;
    EXPECT_EQ(get_f32(caption + ST_SECONDS), 1.0f) << std::hex << bits;
    EXPECT_EQ(get_f32(P + PP_FADE_LEVEL), 0.5f) << std::hex << bits;
  }
  // With time the three move.
  put_f32(G_GAME_STEP, 0.02f);
  put_f32(G_FRAME_STEP, 0.03f);
  put_f32(G_SECOND_STEP, 0.04f);
  run();
  EXPECT_EQ(dt_seen(), 0.02f);
  EXPECT_EQ(get_f32(G_ATT_CLOCK), 1.02f);
  EXPECT_EQ(get_f32(caption + ST_SECONDS), fpu_sub(1.0f, 0.04f));
  EXPECT_EQ(get_f32(P + PP_FADE_LEVEL), 0.53f);
}

TEST_F(FrameUpdate, PadsAreLockedOffWhileLoadingOrInTransition) {
  const std::pair<u32, u8> cases[] = {{0, 0}, {8, 0}, {9, 0}, {1, 1}, {2, 1}, {5, 1}};
  for (auto [state, lock] : cases) {
    log.clear();
    put_u32(P + PP_STATE, state);
    put_u32(P + PP_TRANSITION, 5);
    put_u8(PAD_DEVICE + PAD_DEVICE_NOTIFY, lock ^ 1);
    run();
    EXPECT_EQ(pad_notify(), lock) << state;
  }
}

TEST_F(FrameUpdate, OwnedPadPausesForItsPlayer) {
  put_u32(P + PP_STATE, PLAY_RUNNING);
  pads(false, true, -1, 1);
  run();
  EXPECT_EQ(count(slot_fn(SLOTS[1], PAD_CLEAR)), 1u);
  const Call pause = last(PAUSE_SLOT);
  EXPECT_EQ(pause.a[0], P);
  EXPECT_EQ(pause.a[1], 1u);
  EXPECT_EQ(pause.a[2], 1u);
  EXPECT_EQ(pause.a[3], 1u);
  EXPECT_EQ(last(slot_fn(SLOTS[1], PAD_PRESSED)).a[1], 16u);
  // the held test gets the two queried values
  stub(slot_fn(SLOTS[0], PAD_QUERY_A), 5);
  stub(slot_fn(SLOTS[0], PAD_QUERY_B), 6);
  log.clear();
  run();
  const Call held = last(slot_fn(SLOTS[0], PAD_HELD));
  EXPECT_EQ(held.a[1], 5u);
  EXPECT_EQ(held.a[2], 6u);
}

TEST_F(FrameUpdate, UnownedPadAsksToJoin) {
  struct Case {
    s32 active, limit;
    u8 first_flags;
    u32 request;
    bool pending;
  };
  const Case cases[] = {
      {2, 2, 0, 32, false},  // both players exist
      {1, 2, 0, 44, true},   // joins: pad 0 is pending
      {1, 2, 2, 45, false},  // the first player is busy
  };
  put_u32(P + PP_STATE, PLAY_RUNNING);
  for (const Case& k : cases) {
    log.clear();
    put_u32(G_PENDING_PAD, u32(-1)), put_u8(G_PENDING_PAD_FLAG, 0);
    put_u32(G_REQUEST_INDEX, 0);
    pads(true, false);
    players(true, false, k.active, k.limit);
    put_u8(PLAYER0 + 489, k.first_flags);
    run();
    EXPECT_EQ(get_u32(G_REQUEST_INDEX), k.request) << k.request;
    EXPECT_EQ(get_f32(G_REQUEST_SECONDS), fpu_sub(3.0f, 0.02f));  // drawn once this frame
    EXPECT_EQ(get_u8(G_PENDING_PAD_FLAG), k.pending ? 1 : 0) << k.request;
    EXPECT_EQ(get_u32(G_PENDING_PAD), k.pending ? 0u : u32(-1)) << k.request;
  }
}

TEST_F(FrameUpdate, PadsAreIgnoredOutsideRunningOrWhenAbsent) {
  struct Case {
    u32 state;
    bool slot_present;
  };
  const Case cases[] = {
      {2, true},   // paused state: the pad step does not run
      {1, false},  // no pad device ready
  };
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_STATE, k.state);
    put_u32(G_REQUEST_INDEX, 0);
    pads(true, true);
    players(true, false);
    if (!k.slot_present) pad_slots_ready(false, false);
    run();
    EXPECT_EQ(get_u32(G_REQUEST_INDEX), 0u) << k.state;
    EXPECT_EQ(count(PAUSE_SLOT), 0u);
  }
  // both slots of the port are looked at, by the pad requests and by the join update
  log.clear();
  put_u32(P + PP_STATE, PLAY_RUNNING);
  pads(false, false);
  run();
  for (u32 slot : SLOTS) EXPECT_EQ(count(slot_fn(slot, PAD_HELD)), 2u);
}

TEST_F(FrameUpdate, PadsAfterOneThatPausedAreIgnored) {
  // Slot 0 belongs to player 0 and pauses the game; slot 1 would otherwise ask to join.
  put_u32(P + PP_STATE, PLAY_RUNNING);
  put_u32(G_REQUEST_INDEX, 0);
  pads(true, true, 0, -1);
  players(true, false);
  stub_with(PAUSE_SLOT, [](GuestContext& c) { mem_store32(reg_u32(c, R_A0) + PP_STATE, 2); });
  run();
  EXPECT_EQ(count(PAUSE_SLOT), 1u);
  EXPECT_EQ(count(slot_fn(SLOTS[1], PAD_PRESSED)), 0u);
  EXPECT_EQ(get_u32(G_REQUEST_INDEX), 0u);
}

TEST_F(FrameUpdate, PendingPadJoinsWhenTheFirstPlayerAllows) {
  struct Case {
    u32 word2268;
    u8 flags489, flags494;
    bool acts, via_player;
  };
  const Case cases[] = {
      {0, 0, 0, true, true},
      {0, 2, 0, false, false},  // kept for a later frame
      {0, 0, 2, false, false},
      {1, 2, 2, true, false},   // registry_activate regardless of the flags
  };
  put_u32(P + PP_STATE, 2);
  for (const Case& k : cases) {
    log.clear();
    put_u32(G_PENDING_PAD, 1), put_u8(G_PENDING_PAD_FLAG, 1);
    put_u32(G_REQUEST_INDEX, 0);
    players(true, true);
    put_u32(PLAYER0 + 2268, k.word2268);
    put_u8(PLAYER0 + 489, k.flags489), put_u8(PLAYER0 + 494, k.flags494);
    put_u32(PAD_DEVICE + PAD_DEVICE_ENABLE_MASK, 0xffffffff);
    run();
    const u32 join = get_u32(get_u32(PLAYER1 + 24) + 504);
    EXPECT_EQ(count(join), k.via_player ? 1u : 0u);
    if (k.via_player) {
      EXPECT_EQ(last(join).a[1], 1u);
    }
    // The registry activates the second player with the pending pad.
    const bool activated = k.acts && !k.via_player;
    const u32 second = guest::REGISTRY_SLOTS + guest::RSLOTREC_BYTES;
    EXPECT_EQ(get_u8(second + guest::RSLOTREC_ACTIVE), activated ? 1 : 0);
    EXPECT_EQ(get_u32(guest::REGISTRY_ACTIVE_COUNT_WORD), activated ? 2u : 1u);
    if (activated) {
      EXPECT_EQ(get_u32(second + guest::RSLOTREC_PAD), 1u);
      // its pad taken out of the device's free pads
      EXPECT_EQ(get_u32(PAD_DEVICE + PAD_DEVICE_ENABLE_MASK), 0xfffffffdu);
    }
    EXPECT_EQ(get_u8(G_PENDING_PAD_FLAG), k.acts ? 0 : 1);
    EXPECT_EQ(get_u32(G_PENDING_PAD), k.acts ? u32(-1) : 1u);
    EXPECT_EQ(get_u32(G_REQUEST_INDEX), k.acts ? 29u : 0u);
  }
  // without the second player nothing happens
  log.clear();
  put_u32(G_PENDING_PAD, 1), put_u8(G_PENDING_PAD_FLAG, 1);
  players(true, false);
  run();
  EXPECT_EQ(get_u8(G_PENDING_PAD_FLAG), 1);
}

// With the second player's table as the game's holds it (+504 a word of the controlled object's
// own code, which no registration knows), the pad that asked to join asks that player for a
// regroup behind player 0 that gives player slot 1 the pad; the frame goes on.
TEST_F(FrameUpdate, ASecondPadJoiningAsksTheSecondPlayerToRegroup) {
  constexpr u32 JOIN_WORD = 0x180000;  // between the class's first and last documented entries
  ASSERT_FALSE(guest_function_exists(JOIN_WORD));
  put_u32(PLAYER1 + 24, guest::COB_VTABLE_ADDRESS);
  put_u32(guest::COB_VTABLE_ADDRESS + guest::COI_SLOT_JOIN_PAD, JOIN_WORD);
  testing::internal::CaptureStderr();
  bind_tables({{0x100000, 0x300000}});
  testing::internal::GetCapturedStderr();  // the slots of the tables this test leaves empty
  put_u32(P + PP_STATE, 2);
  put_u32(G_PENDING_PAD, 1), put_u8(G_PENDING_PAD_FLAG, 1);
  players(true, true);
  put_u32(PAD_DEVICE + PAD_DEVICE_ENABLE_MASK, 0xffffffff);
  put_vec4(PLAYER1 + guest::CO_REGROUP_POINT, {7, 8, 9, 1});
  run();
  EXPECT_EQ(get_u32(PLAYER1 + guest::CO_REGROUP_PARTNER), PLAYER0);
  EXPECT_EQ(get_u8(PLAYER1 + guest::CO_REGROUP_REQUESTED), 1u);
  EXPECT_EQ(get_u8(PLAYER1 + guest::CO_REGROUP_FOLLOW), 1u);
  EXPECT_EQ(get_u8(PLAYER1 + guest::CO_REGROUP_REACTIVATE), 1u);
  EXPECT_EQ(get_u32(PLAYER1 + guest::CO_REGROUP_SLOT_WORD), 1u) << "the pad";
  EXPECT_EQ(get_vec4(PLAYER1 + guest::CO_REGROUP_POINT), (test::Vec4{7, 8, 9, 1})) << "taken at the regroup";
  // Slot 1 waits for the regroup; the pad is handled.
  EXPECT_EQ(get_u8(guest::REGISTRY_SLOTS + guest::RSLOTREC_BYTES + guest::RSLOTREC_ACTIVE), 0u);
  EXPECT_EQ(get_u8(G_PENDING_PAD_FLAG), 0);
  EXPECT_EQ(get_u32(G_REQUEST_INDEX), 29u);
}

TEST_F(FrameUpdate, FinishedOverlayIsDroppedBeforeTheStep) {
  const u32 menu = P + PP_MENU_OBJECT;
  put_u32(P + PP_STATE, 2);  // the overlay-update body
  put_u32(P + PP_OVERLAY, menu);
  run();
  EXPECT_EQ(get_u32(P + PP_OVERLAY), 0u);
  EXPECT_EQ(count(slot_fn(menu, MENU_UPDATE)), 0u);
  // a running overlay dims the phase's fade and is updated and drawn
  log.clear();
  put_u32(P + PP_OVERLAY, menu);
  stub(slot_fn(menu, MENU_ACTIVE), 1);
  stub_f(slot_fn(menu, MENU_FADE), 0.5f);
  run();
  EXPECT_EQ(get_f32(P + PP_FADE_SCALE), 0.75f);
  EXPECT_EQ(last(slot_fn(menu, MENU_UPDATE)).f[0], 0.03f);
  EXPECT_EQ(last(slot_fn(menu, MENU_DRAW)).f[0], 0.03f);
}

TEST_F(FrameUpdate, StepBodiesActOnTheTransitionResult) {
  // Transition kind 2 (close) reports 1 every frame.
  put_u32(P + PP_TRANSITION, 2);
  put_u32(P + PP_STATE, PLAY_LOADED);
  // The camera controllers' step clears their event flags and applies the view distance asked
  // for; the scripts' replay notice turns the sound events off, then on.
  put_u32(guest::CTRL_EVENT_FLAGS, 5);
  put_f32(guest::CTRL_VIEW_DIST_REQUESTED, 3.0f), put_f32(guest::CTRL_VIEW_DIST_APPLIED, 3.0f);
  put_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED, 0);
  run();
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_RUNNING);  // advanced
  EXPECT_EQ(get_u32(guest::CTRL_EVENT_FLAGS), 0u);
  EXPECT_EQ(get_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED), 1u);

  // A script request in script memory whose target instance is at script memory + 8, to run in
  // 2 seconds, no flow: a script-call task from the task pool, first on the active list.
  log.clear();
  const test::ScriptImage image =
      test::write_script_image(0x5c0000, test::counting_image_desc("Thing", "f"));
  ASSERT_EQ(guest::script_load_image(ctx, image.image), 1u);
  const u32 REQUEST = image.base + 0x20, SCRIPT_MEMORY = image.base;
  put_u32(G_SCRIPT_REQUEST + guest::SREQ_REF_REQUEST, REQUEST);
  put_words(REQUEST, {8, 0, guest::SREQ_MODE_EVERY, f32_bits(2.0f), 0xffffffff});
  put_u32(P + PP_STATE, PLAY_SCRIPT);
  run();
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_RUNNING);  // restarted
  const u32 NODE = get_u32(guest::TASK_ACTIVE_HEAD);  // the request became a task
  ASSERT_NE(NODE, 0u);
  EXPECT_EQ(get_u16(NODE + guest::TASK_KIND), guest::TASK_KIND_SCRIPT_CALL);
  EXPECT_EQ(get_u32(NODE + guest::STASK_INSTANCE), SCRIPT_MEMORY + 8);
  EXPECT_EQ(get_f32(NODE + guest::TASK_DELAY), 2.0f);

  log.clear();
  put_u32(P + PP_STATE, PLAY_NEXT_ENTRY);
  put_u32(P + PP_FADE_STATE, 3);
  put_f32(P + PP_FADE_LEVEL, 0.5f);
  EXPECT_EQ(run(), 1u);  // leave: fade out at once, and the end step reports 1
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_LEAVING);
  EXPECT_EQ(get_u32(P + PP_EXIT_REASON), 4u);
  EXPECT_EQ(get_f32(P + PP_FADE_LEVEL), 0.0f);
  EXPECT_EQ(pad_notify(), 0);

  // Without the transition result the bodies do nothing.
  log.clear();
  put_u32(P + PP_TRANSITION, 5);
  put_u32(P + PP_STATE, PLAY_LOADED);
  put_u32(guest::CTRL_EVENT_FLAGS, 5);
  run();
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_LOADED);
  EXPECT_EQ(get_u32(guest::CTRL_EVENT_FLAGS), 5u);
}

TEST_F(FrameUpdate, PlayBodyRunsTheGameAndTakesTheScriptRequest) {
  put_u32(P + PP_STATE, PLAY_RUNNING);
  put_u8(G_SCRIPT_REQUEST_FLAG, 1);
  put_f32(G_REQUEST_SCALE, 0.25f), put_f32(G_REQUEST_SECONDS, 0.25f);
  run();
  // the pad requests and the join update asked the pad device for both slots (and so did the
  // vibration's ageing in the module updates), and the request faded
  EXPECT_EQ(count(slot_fn(PAD_DEVICE, PAD_DEVICE_INDEX_VALID)), 6u);
  EXPECT_EQ(get_f32(G_REQUEST_SCALE), 0.5f);
  EXPECT_EQ(last(slot_fn(P + PP_HUD, WIDGET_UPDATE)).f[0], 0.02f);
  EXPECT_EQ(get_u8(G_SCRIPT_REQUEST_FLAG), 0);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 2u);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_SCRIPT);
}

TEST_F(FrameUpdate, PauseMenuStateSkipsTheSecondHudUpdate) {
  shown(P + PP_WIDGET_B);  // the pause widget stays open
  for (u32 state : {4u, 3u}) {
    log.clear();
    put_u32(P + PP_STATE, state);
    run();
    EXPECT_EQ(count(slot_fn(P + PP_HUD_B, WIDGET_UPDATE)), state == 4 ? 0u : 1u);
  }
  EXPECT_EQ(last(slot_fn(P + PP_HUD_B, WIDGET_UPDATE)).f[0], 0.04f);
  // The phase's fade rises by the frame step and covers the screen at full opacity.
  put_f32(P + PP_FADE_LEVEL, 0.25f);
  put_f32(P + PP_FADE_RATE, 10.0f);
  put_f32(P + PP_FADE_SCALE, 1.0f);
  direct.clear();
  run();
  const f32 level = fpu_add(0.25f, fpu_mul(0.03f, 10.0f));
  EXPECT_EQ(get_f32(P + PP_FADE_LEVEL), level);
  const std::vector<AdWrite> colours = direct_sprite_colours();
  ASSERT_FALSE(colours.empty());
  const u32 alpha = u32(fpu_cvt_w(fpu_mul(fpu_sub(1.0f, level), 255.0f)));
  EXPECT_EQ(colours.back().value >> 24 & 0xff, (alpha + 1) >> 1);  // the fade's, on the GS scale
}

TEST_F(FrameUpdate, WorldPassRunsByStateAndLevelResult) {
  struct Case {
    u32 state, result;
    bool world;
  };
  const Case cases[] = {
      {1, 0, true}, {1, 1, false}, {5, 1, true}, {0, 0, false},
      {8, 0, false}, {9, 0, false}, {3, 0, true},
  };
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_STATE, k.state);
    put_u32(P + PP_TRANSITION, 5);
    put_u32(GAME_LEVEL + GL_RESULT, k.result);
    run();
    EXPECT_EQ(dt_seen(), k.world ? 0.02f : 0.0f) << k.state << " " << k.result;
    // the second pass always runs; the fade's rectangle sends its state and restores it
    EXPECT_EQ(emits(), k.world ? 4u : 3u);
  }
  // The centred viewport of the screen, made the defaults with its origin words at 0, and
  // emitted: 17 qwords reserved and committed.
  put_u32(G_SCREEN_W, 640), put_u32(G_SCREEN_H, 448);
  log.clear();
  run();
  EXPECT_EQ(last(slot_fn(VIF1_CONTEXT, PACKET_RESERVE)).a[1], 17u);
  EXPECT_EQ(last(slot_fn(VIF1_CONTEXT, PACKET_COMMIT_TO)).a[1], PACKET_SCRATCH + 272);
  for (u32 r : {guest::RSTATE_STACK, guest::RSTATE_DEFAULTS}) {
    EXPECT_EQ(get_u32(r + guest::RS_VIEWPORT_WIDTH), 640u);
    EXPECT_EQ(get_u32(r + guest::RS_VIEWPORT_HEIGHT), 448u);
    EXPECT_EQ(get_u32(r + guest::RS_ORIGIN_X), 0u);
    EXPECT_EQ(get_u32(r + guest::RS_ORIGIN_Y), 0u);
    const u32 m = r + guest::RS_SCREEN_MATRIX;
    EXPECT_EQ(get_f32(m), 320.0f);
    EXPECT_EQ(get_f32(m + 20), -224.0f);
    EXPECT_EQ(get_f32(m + 48), 2048.0f);
    EXPECT_EQ(get_f32(m + 52), 2048.0f);
  }
  EXPECT_EQ(get_u64(guest::RSTATE_STACK + guest::RS_XYOFFSET), 0x0000720000006c00ull);
}

// The messages are drawn on the real text module (line height 16); the second and third above
// the first player's HUD panel (at (300, 100)).
TEST_F(FrameUpdate, LowerMessagesOnlyWhenTheFirstIsHidden) {
  using namespace guest::state_classes_1;
  constexpr u32 PANEL = 0x1d02000, TEXTS = 0x1d03000;
  put_u32(P + PP_STATE, 2);
  players(true, false);
  put_words(HUDM_PANELS, {PANEL, 0});
  put_u32(PANEL + HPNL_OWNER, PLAYER0);
  put_words(HUDM_POSITIONS, {300, 100});
  const u32 text[3] = {TEXTS, TEXTS + 0x10, TEXTS + 0x20};
  for (u32 i = 0; i < 3; ++i) put_u16string(text[i], u"A");
  put_u32(G_MSG_1 + MSG_TEXT, text[0]), put_u32(G_MSG_2 + MSG_TEXT, text[1]);
  put_u32(G_MSG_3 + MSG_TEXT, text[2]);
  auto drawn = [&](u32 t, u32 x, u32 y) {
    EXPECT_EQ(laid_out(), (std::vector<u32>{t}));
    EXPECT_EQ(get_u32(TEXT_BOX_X), x);
    EXPECT_EQ(get_u32(TEXT_BOX_Y), y);
  };

  // the first shown: drawn (twice) at the margin; the others not
  put_f32(G_MSG_1, 0.0f), put_f32(G_MSG_2, 0.0f), put_f32(G_MSG_3, 0.0f);
  run();
  drawn(text[0], 20, 20);

  put_f32(G_MSG_1, 3.0f), put_f32(G_MSG_2, 0.0f), put_f32(G_MSG_3, 0.0f);
  run();
  drawn(text[1], 300, 100 - 21);

  put_f32(G_MSG_1, 3.0f), put_f32(G_MSG_2, 3.0f), put_f32(G_MSG_3, 0.0f);
  run();
  drawn(text[2], 300, 100 - 21);

  // no panel position for the object: nothing more is drawn
  guest::text_reset_layout(ctx);
  put_u32(PANEL + HPNL_OWNER, PLAYER1);
  put_f32(G_MSG_1, 3.0f), put_f32(G_MSG_2, 0.0f);
  run();
  EXPECT_TRUE(laid_out().empty());
}

// The widgets shown are drawn through their class's frame operation (game data: a recording
// stand-in); the request's text (string bank 3, id 5) is laid out by the request's draw.
TEST_F(FrameUpdate, HudPassByState) {
  struct Case {
    u32 state;
    bool hud, request, dialog;
  };
  const Case cases[] = {
      {1, true, true, false},   // HUD and request
      {2, true, false, false},  // HUD and overlay
      {4, false, false, true},  // overlay and dialog widget
      {0, false, false, false},
  };
  const u32 request_text = string_bank(3, {{5, u"A"}})[5];
  for (u32 w : {P + PP_HUD, P + PP_HUD_B, P + PP_WIDGET_B}) shown(w);
  for (const Case& k : cases) {
    log.clear();
    guest::text_reset_layout(ctx);
    put_u32(P + PP_STATE, k.state);
    put_u32(P + PP_SAVED_STATE, 4);
    put_u32(G_REQUEST_INDEX, 5), put_f32(G_REQUEST_SECONDS, 1.0f);
    run();
    size_t hud = 0, dialog = 0;
    for (const Call& d : calls(slot_fn(P + PP_HUD, guest::WIDGET_OP_FRAME)))
      hud += d.a[0] == P + PP_HUD;
    for (const Call& d : calls(slot_fn(P + PP_WIDGET_B, guest::WIDGET_OP_FRAME)))
      dialog += d.a[0] == P + PP_WIDGET_B;
    EXPECT_EQ(hud, k.hud ? 1u : 0u) << k.state;
    const std::vector<u32> lines = laid_out();
    EXPECT_EQ(!lines.empty() && lines[0] == request_text, k.request) << k.state;
    EXPECT_EQ(dialog, k.dialog ? 1u : 0u) << k.state;
  }
}

}  // namespace frame_update_cases
}  // namespace startup_test
