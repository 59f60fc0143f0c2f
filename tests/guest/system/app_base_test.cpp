#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/script/script.h"
#include "tests/guest/display/draw2d_test_support.h"
#include "tests/guest/system/system_test_data.h"

namespace app_base_test {

using namespace system_test;

constexpr u32 CONSTRUCT = 0x1d7d70, START = 0x1d7d90, INIT_RENDERERS = 0x1d7e80;
constexpr u32 FORWARD_48 = 0x1d7f10, BEGIN_WORLD = 0x1d7f20, STOP_MEDIA = 0x1d7fb0;
constexpr u32 FRAME = 0x1d8000, DISPLAY_CHANGED = 0x1d8060;

constexpr u32 APP = 0x399508, GAME_TABLE = 0x3959d0, PARAMS = 0x366cb0;
constexpr u32 BIND_FAILED_TEXT = 0x380bf0;
constexpr u32 HEAP_ALLOC_TOP = 0x1c3c70, HEAP_INIT = 0x1c3810, HEAP_TOP_LOCK = 0x399a84;
// Hooks of the game's class: stand-ins at these addresses, one per slot from +36 to +60.
constexpr u32 HOOKS = 0x610000;

constexpr u32 REAL_S = 0x399960, REAL_STEP_S = 0x399964, GAME_STEP_S = 0x39992c;
constexpr u32 LINES_FIELD = 0x3999d0, FIELDS = 0x3999d4, T0_COUNT = 0x10000000;

class AppBase : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    put_u32(APP, GAME_TABLE);
    for (u32 slot = 36; slot <= 60; slot += 4) {
      put_u32(GAME_TABLE + slot, HOOKS + slot);
      record(HOOKS + slot, "hook" + std::to_string(slot), 1);
    }
    const std::pair<u32, const char*> engine[] = {
        {MOVIE_MODULE_INIT, "movie_module_init"}, {SOUND_INIT, "sound_init"},
        {TEXT_SYSTEM_INIT, "text_system_init"}, {FXR_OVERLAY_INIT, "fxr_overlay_init"},
        {VU1DRAW_L_INIT, "vu1draw_l_init"}, {FXR_MODULE_INIT, "fxr_module_init"},
        {UI_STATE_CLEAR, "ui_state_clear"}, {VU1DRAW_C_INIT, "vu1draw_c_init"},
        {VU1DRAW_F_INIT, "vu1draw_f_init"}, {RLIST_INIT, "rlist_init"},
        {VU1DRAW_M_INIT, "vu1draw_m_init"}, {VU1DRAW_H_INIT, "vu1draw_h_init"},
        {VU1DRAW_N_INIT, "vu1draw_n_init"}, {VU1DRAW_E_INIT, "vu1draw_e_init"},
        {VU1DRAW_G_INIT, "vu1draw_g_init"}, {DRAW_METHOD_INIT, "draw_method_init"},
        {VU1DRAW_N_CLEAR, "vu1draw_n_clear"},
        {SEQ_TABLE_CLEAR, "seq_table_clear"}, {SOUND_STOP, "sound_stop"},
        {MOVIE_MODULE_STOP, "movie_module_stop"}, {DRAW_VU1_RENDER_A, "draw_vu1_render_a"}};
    for (auto [address, name] : engine) record(address, name);
    const std::pair<u32, const char*> one_word[] = {
        {UI_STRING_BANKS_INIT, "ui_string_banks_init"}, {MCFLOW_SET_SIZE1, "mcflow_set_size1"},
        {MCFLOW_SET_SIZE2, "mcflow_set_size2"}, {MCFLOW_SET_SIZE3, "mcflow_set_size3"},
        {MCFLOW_SET_PARAM1, "mcflow_set_param1"}, {MCFLOW_SET_PARAM2, "mcflow_set_param2"},
        {SEQ_TABLE_LOAD, "seq_table_load"}};
    for (auto [address, name] : one_word) record(address, name, 1, 1);
    record(MCFLOW_INIT, "mcflow_init", 3);
  }

  // Plants a loaded script image and a routine player that has run: the script machine's unload
  // and the routine player's start-up undo both.
  void plant_script_state() {
    put_u32(guest::SCRIPT_IMAGE, 0x700000);
    put_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_SERIAL, 77);
  }
  std::string script_state() {
    return " image=" + std::to_string(get_u32(guest::SCRIPT_IMAGE) != 0) +
           " serial=" + std::to_string(get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_SERIAL));
  }
  // `name` as a stand-in that also notes the script state it finds.
  void record_with_script_state(u32 address, const std::string& name) {
    on_call(address, [this, name](GuestContext&) { calls.push_back(name + script_state()); });
  }
};

TEST_F(AppBase, ConstructSetsTheBaseTableAndClearsTheMovieFlag) {
  put_u32(APP, 0x11111111);
  put_u8(APP + 4, 9);
  put_u8(APP + 5, 0x77);
  call<u32>(CONSTRUCT, APP);
  EXPECT_EQ(get_u32(APP), 0x3950f0u);
  EXPECT_EQ(get_u8(APP + 4), 0);
  EXPECT_EQ(get_u8(APP + 5), 0x77);
}

TEST_F(AppBase, StartRunsTheEngineStartUpsAroundItsHookAndLocksTheTopOfTheHeap) {
  for (u8 movie : {u8(0), u8(7)}) {
    calls.clear();
    put_words(PARAMS, {0xa0, 0xa4, 0xa8, 0xac, 0xb0, 0xb4, 0xb8, 0xbc, 0xc0});
    put_u8(PARAMS + 36, movie);
    call<u32>(HEAP_INIT);
    plant_script_state();
    record_with_script_state(TEXT_SYSTEM_INIT, "text_system_init");
    record_with_script_state(FXR_OVERLAY_INIT, "fxr_overlay_init");
    put_u8(HEAP_TOP_LOCK, 0);  // nothing else ever unlocks it
    ASSERT_NE(call<u32>(HEAP_ALLOC_TOP, 64u, 16u), 0u);  // the top serves requests before start-up
    call<u32>(START, APP, PARAMS);
    std::vector<std::string> expected = {"sound_init",
                                         "hook40(399508)",
                                         // the script image unloaded, the routine player reset
                                         "text_system_init image=1 serial=77",
                                         "fxr_overlay_init image=0 serial=1",
                                         "vu1draw_l_init",
                                         "fxr_module_init",
                                         "ui_string_banks_init(a4)",
                                         "ui_state_clear",
                                         "vu1draw_c_init",
                                         "vu1draw_f_init",
                                         "mcflow_init(a8,ac,a0)",
                                         "mcflow_set_size1(b0)",
                                         "mcflow_set_size2(b4)",
                                         "mcflow_set_size3(b8)",
                                         "mcflow_set_param1(bc)",
                                         "mcflow_set_param2(c0)"};
    if (movie) expected.insert(expected.begin(), "movie_module_init");
    EXPECT_EQ(calls, expected) << int(movie);
    EXPECT_EQ(get_u8(APP + 4), movie);
    for (u32 size : {0u, 16u, 4096u}) EXPECT_EQ(call<u32>(HEAP_ALLOC_TOP, size, 16u), 0u) << size;
  }
}

TEST_F(AppBase, InitRenderersCallsItsHookBetweenTheModuleStartUps) {
  plant_script_state();
  record_with_script_state(HOOKS + 44, "hook44");
  record_with_script_state(VU1DRAW_N_CLEAR, "vu1draw_n_clear");
  call<u32>(INIT_RENDERERS, APP);
  // The routine player starts again between the hook and the last renderer; the image stays.
  EXPECT_EQ(calls, (std::vector<std::string>{"rlist_init", "vu1draw_m_init", "vu1draw_h_init",
                                             "vu1draw_n_init", "vu1draw_e_init", "vu1draw_g_init",
                                             "draw_method_init", "hook44 image=1 serial=77",
                                             "vu1draw_n_clear image=1 serial=1"}));
}

TEST_F(AppBase, Forward48PassesEveryArgumentAndTheHookResult) {
  on_call(HOOKS + 48, [&](GuestContext& c) {
    calls.push_back("hook48");
    EXPECT_EQ(reg_u32(c, R_A0), APP);
    EXPECT_EQ(reg_u32(c, R_A1), 5u);
    EXPECT_EQ(reg_u32(c, R_A2), 6u);
    EXPECT_EQ(reg_u32(c, R_T0), 8u);
    EXPECT_EQ(c.fpr[12].f, 2.5f);
    reg_set_u32(c, R_V0, 0x1234);
  });
  EXPECT_EQ(call<u32>(FORWARD_48, APP, 5u, 6u, 7u, 8u, 2.5f), 0x1234u);
  EXPECT_EQ(calls, (std::vector<std::string>{"hook48"}));
}

TEST_F(AppBase, BeginWorldLoadsTheSceneUnlessSkippedThenBindsAndCallsItsHook) {
  struct Case {
    u32 skip;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, {"seq_table_load(2a)", "seq_table_clear", "hook52(399508)"}},
      {1, {"hook52(399508)"}},
      {0x80000000, {"hook52(399508)"}},
  };
  // Binding with a resolver and a bind callback, and static instances none of which names an
  // object: it succeeds and binds nothing.
  constexpr u32 STATICS = 0x700000;
  put_u32(guest::SCRIPT_IMAGE, 0x710000);
  put_u32(guest::SCRIPT_RESOLVER, HOOKS + 64);
  put_u32(guest::SCRIPT_BIND_CALLBACK, HOOKS + 68);
  put_u32(guest::SCRIPT_STATICS, STATICS);
  put_u32(STATICS, 0);
  for (const Case& k : cases) {
    calls.clear();
    call<u32>(BEGIN_WORLD, APP, 0x2au, k.skip);
    EXPECT_EQ(calls, k.expected) << k.skip;
  }
}

TEST_F(AppBase, BeginWorldStopsTheGameWhenTheScriptStaticsCannotBeBound) {
  put_string(BIND_FAILED_TEXT, "script statics: no binder\n");
  put_u32(guest::SCRIPT_IMAGE, 0x710000);  // an image, but nothing to resolve its objects
  put_u32(guest::SCRIPT_RESOLVER, 0);
  EXPECT_GUEST_FATAL(call<u32>(BEGIN_WORLD, APP, 0u, 1u), "statics not bound.*script statics: no binder");
}

TEST_F(AppBase, StopMediaAndFrameCallTheirHooksLast) {
  call<u32>(STOP_MEDIA, APP);
  EXPECT_EQ(calls, (std::vector<std::string>{"sound_stop", "movie_module_stop", "hook56(399508)"}));

  calls.clear();
  std::vector<f32> steps;
  on_call(RLIST_FRAME, [&](GuestContext& c) {
    calls.push_back("rlist_frame");
    steps.push_back(c.fpr[12].f);
  });
  on_call(HOOKS + 60, [&](GuestContext& c) {
    calls.push_back("hook60");
    EXPECT_EQ(reg_u32(c, R_A0), APP);
    steps.push_back(c.fpr[12].f);
  });
  call<u32>(FRAME, APP, 0.0166f);
  EXPECT_EQ(calls, (std::vector<std::string>{"rlist_frame", "hook60", "hook36(399508)"}));
  EXPECT_EQ(steps, (std::vector<f32>{0.0166f, 0.0166f}));
}

// The display change runs on the real display: the mode applied (the GS reset, the Surfaces laid
// out again, frames drawn and blanks waited for), the log overlay's layout and the 2D clip.
class AppDisplay : public draw2d_test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    blanks.start(ctx);
    on_call(DRAW_VU1_RENDER_A, [this](GuestContext&) { calls.push_back("draw_vu1_render_a"); });
  }
  EngineBlanks blanks;
  std::vector<std::string> calls;
};

TEST_F(AppDisplay, DisplayChangedReappliesTheDisplayAndUpdatesTheFrameTimerTwice) {
  put_u32(T0_COUNT, 1310);  // horizontal blanks since the last update
  // The display was NTSC; PAL is asked for. The mode is applied first: the log overlay's layout
  // and the 2D clip that follow it see the PAL display.
  put_u8(guest::DISP_VIDEO_STANDARD, 1);
  put_u32(LOG_LINE_HEIGHT, 99);
  put_u32(LOG_TOP_MARGIN, 16);
  put_u32(LOG_BOTTOM_MARGIN, 16);
  call<u32>(DISPLAY_CHANGED, APP);
  EXPECT_EQ(get_u32(guest::DISP_HEIGHT), 512u);
  EXPECT_EQ(get_u16(guest::DISP_BACK + guest::SURFACE_HEIGHT), 512u);  // the Surfaces laid out
  EXPECT_GE(blanks.taken(), 2u);  // the reset waited for blanks
  EXPECT_EQ(get_u32(LOG_LINE_HEIGHT), 10u);  // no console font: the default line height
  EXPECT_EQ(get_u32(LOG_VISIBLE), (512u - 32u) / 10u - 3u);
  EXPECT_EQ(get_u32(guest::DRAW2D_CLIP_X1), get_u32(guest::DISP_WIDTH) - 1);
  EXPECT_EQ(get_u32(guest::DRAW2D_CLIP_Y1), 511u);
  EXPECT_EQ(calls, (std::vector<std::string>{"draw_vu1_render_a"}));
  // The first update took the horizontal blanks, at PAL's line rate.
  EXPECT_EQ(get_f32(LINES_FIELD), 312.0f);
  EXPECT_EQ(get_f32(REAL_S), fpu_div(1310.0f, fpu_mul(312.0f, 50.0f)));
  EXPECT_EQ(get_f32(REAL_STEP_S), 0.0f);  // the second found nothing left
  EXPECT_EQ(get_f32(GAME_STEP_S), 0.0f);
}

}  // namespace app_base_test
