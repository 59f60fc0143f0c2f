#include <string>
#include <vector>

#include <functional>
#include <span>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/screen_effects.h"
#include "guest/game_state/game_state.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/system/iop_layout.h"
#include "guest/text_ui/text_ui.h"
#include "tests/guest/display/draw2d_test_support.h"
#include "tests/guest/system/console_test_support.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/guest/system/system_test_data.h"

namespace app_base_test {

using namespace system_test;

constexpr u32 CONSTRUCT = 0x1d7d70, START = 0x1d7d90, INIT_RENDERERS = 0x1d7e80;
constexpr u32 FORWARD_48 = 0x1d7f10, BEGIN_WORLD = 0x1d7f20, STOP_MEDIA = 0x1d7fb0;
constexpr u32 FRAME = 0x1d8000, DISPLAY_CHANGED = 0x1d8060;

constexpr u32 APP = 0x399508, GAME_TABLE = 0x3959d0, PARAMS = 0x366cb0;
constexpr u32 BIND_FAILED_TEXT = 0x380bf0;
constexpr u32 HEAP_ALLOC_TOP = 0x1c3c70, HEAP_INIT = 0x1c3810, HEAP_TOP_LOCK = 0x399a84;
// Hooks of the game's class (game data: its table of operations): recorders at these
// addresses, one per slot from +36 to +60.
constexpr u32 HOOKS = 0x610000;

constexpr u32 REAL_S = 0x399960, REAL_STEP_S = 0x399964, GAME_STEP_S = 0x39992c;
constexpr u32 LINES_FIELD = 0x3999d0, FIELDS = 0x3999d4, T0_COUNT = 0x10000000;

// A word of a module's state that its start-up sets, and the value it sets; `marker` is planted
// first, so a start-up that did not run leaves it.
struct ModuleWord {
  const char* what;
  u32 address, value;
  u32 bytes = 4;
};
constexpr u32 MARKER = 0x5a5a5a5a;
inline u32 f(f32 v) { return f32_bits(v); }

// What the engine's start-up sets, module by module, with the parameters of PARAMS.
const ModuleWord STARTED[] = {
    {"sound manager", guest::SOUND_MANAGER + guest::SM_NEXT_SERIAL, 1},
    {"sound output", guest::SOUND_MANAGER + guest::SM_OUTPUT_MODE, 2},
    {"text module", guest::TEXT_STATE + guest::TLS_TAG_HANDLER, guest::TEXT_DEFAULT_HANDLER},
    {"capture fade", guest::FXR_FADE_MODE, u32(guest::FADE_IDLE)},
    {"glow parameters", guest::L_ENABLE, 0, 1},
    {"fade toggle", guest::FADETOGGLE_FADE + guest::FADE_RATE, f(5.0f)},
    {"string banks", guest::UI_BANK_COUNT, 0xa4},
    {"screen tint", guest::TINT_RED, 128},
    {"refraction sphere", guest::C_ACTIVE, 0, 1},
    {"distortion patches", guest::F_PATCH_COUNT, 0},
    {"save area", guest::MCF_AREA_SIZE, 0xa0},
    {"save slots", guest::MCF_SLOT_COUNT, 0xa8},
    {"save slot size", guest::MCF_SLOT_SIZE, 0xac},
    {"save name", guest::MCF_NAME, 0xb0},
    {"save word 0", guest::MCF_WORD0, 0xb4},
    {"save word 1", guest::MCF_WORD1, 0xb8},
    {"save extra 1", guest::MCF_EXTRA1, 0xbc},
    {"save extra 2", guest::MCF_EXTRA2, 0xc0},
};
// What the renderers' start-up sets before the hook, and after it.
const ModuleWord RENDERERS[] = {
    {"light table", guest::LIGHT_ACTIVE_HEAD, 0},
    {"ribbon trails", guest::M_LIST_COUNT, 0},
    {"capture dome", guest::H_DURATION, f(-1.0f)},
    {"camera dome", guest::N_REQUEST_COUNT, 0},
    {"screen jitter", guest::E_PERIOD, 0},
    {"colour flash", guest::G_DURATION, f(5.0f)},
    {"environment sway", guest::ENV_SWAY_ROLL, f(0.0f)},
};
const ModuleWord RENDERERS_AFTER_HOOK[] = {{"screen blend", guest::N_BLEND_AMOUNT, f(0.0f)}};

class AppBase : public iop_system_test::IopSystemTest {
 protected:
  void SetUp() override {
    IopSystemTest::SetUp();
    link_up();
    put_u32(APP, GAME_TABLE);
    for (u32 slot = 36; slot <= 60; slot += 4) {
      put_u32(GAME_TABLE + slot, HOOKS + slot);
      record(HOOKS + slot, "hook" + std::to_string(slot), 1);
    }
  }

  void plant(std::span<const ModuleWord> words) {
    for (const ModuleWord& w : words)
      w.bytes == 1 ? put_u8(w.address, u8(MARKER)) : put_u32(w.address, MARKER);
  }
  u32 word(const ModuleWord& w) { return w.bytes == 1 ? get_u8(w.address) : get_u32(w.address); }
  void expect_set(std::span<const ModuleWord> words) {
    for (const ModuleWord& w : words) EXPECT_EQ(word(w), w.value) << w.what;
  }
  void expect_planted(std::span<const ModuleWord> words) {
    for (const ModuleWord& w : words)
      EXPECT_EQ(word(w), w.bytes == 1 ? u32(u8(MARKER)) : MARKER) << w.what << " not yet";
  }
  // The hook at `slot` also runs `check` when it is called.
  void on_hook(u32 slot, std::function<void()> check) {
    on_call(HOOKS + slot, [this, slot, check](GuestContext&) {
      calls.push_back("hook" + std::to_string(slot));
      check();
    });
  }

  // Plants a loaded script image and a routine player that has run: the script machine's unload
  // and the routine player's start-up undo both.
  void plant_script_state() {
    put_u32(guest::SCRIPT_IMAGE, 0x700000);
    put_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_SERIAL, 77);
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
    SCOPED_TRACE(int(movie));
    calls.clear();
    put_words(PARAMS, {0xa0, 0xa4, 0xa8, 0xac, 0xb0, 0xb4, 0xb8, 0xbc, 0xc0});
    put_u8(PARAMS + 36, movie);
    call<u32>(HEAP_INIT);
    plant_script_state();
    plant(STARTED);
    put_u32(guest::MOVIE_ARENA_SIZE, MARKER);
    // The hook comes after the sound manager's start-up and before the text module's.
    on_hook(40, [this] {
      EXPECT_EQ(get_u32(guest::SOUND_MANAGER + guest::SM_NEXT_SERIAL), 1u);
      expect_planted(std::span(STARTED).subspan(2));
    });
    put_u8(HEAP_TOP_LOCK, 0);  // nothing else ever unlocks it
    ASSERT_NE(call<u32>(HEAP_ALLOC_TOP, 64u, 16u), 0u);  // the top serves requests before start-up
    testing::internal::CaptureStderr();
    call<u32>(START, APP, PARAMS);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, (std::vector<std::string>{"hook40"}));
    expect_set(STARTED);
    EXPECT_NE(get_u32(guest::SIL_CLIENT + 36), 0u) << "the sound module bound";
    // The movie module starts only with the flag: its arena taken from the top of the heap.
    EXPECT_EQ(get_u32(guest::MOVIE_ARENA_SIZE), movie != 0 ? guest::MOVIE_ARENA_BYTES : MARKER);
    // The script image unloaded and the routine player reset.
    EXPECT_EQ(get_u32(guest::SCRIPT_IMAGE), 0u);
    EXPECT_EQ(get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_SERIAL), 1u);
    EXPECT_EQ(get_u8(APP + 4), movie);
    for (u32 size : {0u, 16u, 4096u}) EXPECT_EQ(call<u32>(HEAP_ALLOC_TOP, size, 16u), 0u) << size;
  }
}

TEST_F(AppBase, InitRenderersCallsItsHookBetweenTheModuleStartUps) {
  plant_script_state();
  plant(RENDERERS);
  plant(RENDERERS_AFTER_HOOK);
  put_u32(guest::LIGHT_FREE_HEAD, MARKER);
  on_hook(44, [this] {
    expect_set(RENDERERS);
    expect_planted(RENDERERS_AFTER_HOOK);
    EXPECT_EQ(get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_SERIAL), 77u) << "not started yet";
  });
  call<u32>(INIT_RENDERERS, APP);
  EXPECT_EQ(calls, (std::vector<std::string>{"hook44"}));
  expect_set(RENDERERS_AFTER_HOOK);
  EXPECT_NE(get_u32(guest::LIGHT_FREE_HEAD), MARKER);  // the free lights chained
  // The routine player starts again between the hook and the last renderer; the image stays.
  EXPECT_EQ(get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_SERIAL), 1u);
  EXPECT_EQ(get_u32(guest::SCRIPT_IMAGE), 0x700000u);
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
    bool loads;
  };
  const Case cases[] = {{0, true}, {1, false}, {0x80000000, false}};
  // Binding with a resolver and a bind callback, and static instances none of which names an
  // object: it succeeds and binds nothing.
  constexpr u32 STATICS = 0x700000;
  put_u32(guest::SCRIPT_IMAGE, 0x710000);
  put_u32(guest::SCRIPT_RESOLVER, HOOKS + 64);
  put_u32(guest::SCRIPT_BIND_CALLBACK, HOOKS + 68);
  put_u32(guest::SCRIPT_STATICS, STATICS);
  put_u32(STATICS, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.skip);
    calls.clear();
    put_u32(guest::SEQ_TABLE, MARKER);
    // The scene module is started (its slot table from the heap) before the hook.
    on_hook(52, [this, k] { EXPECT_EQ(get_u32(guest::SEQ_TABLE) != MARKER, k.loads); });
    call<u32>(BEGIN_WORLD, APP, 0x2au, k.skip);
    EXPECT_EQ(calls, (std::vector<std::string>{"hook52"}));
  }
}

TEST_F(AppBase, BeginWorldStopsTheGameWhenTheScriptStaticsCannotBeBound) {
  put_string(BIND_FAILED_TEXT, "script statics: no binder\n");
  put_u32(guest::SCRIPT_IMAGE, 0x710000);  // an image, but nothing to resolve its objects
  put_u32(guest::SCRIPT_RESOLVER, 0);
  EXPECT_GUEST_FATAL(call<u32>(BEGIN_WORLD, APP, 0u, 1u), "statics not bound.*script statics: no binder");
}

TEST_F(AppBase, StopMediaAndFrameCallTheirHooksLast) {
  // The sound link bound as the engine's start-up binds it; the stop resets its window, which
  // the module gives again in full.
  guest::sound_iop_bind(ctx, guest::SOUND_IOP_SINK);
  put_u32(guest::SIL_SAMPLE_FREE, 0);
  put_u32(guest::MOVIE_EVENT_RECORD, MARKER);
  on_hook(56, [this] {
    EXPECT_EQ(get_u32(guest::MOVIE_EVENT_RECORD), 0u) << "the movie module's IOP side started";
  });
  call<u32>(STOP_MEDIA, APP);
  EXPECT_EQ(calls, (std::vector<std::string>{"hook56"}));
  EXPECT_NE(get_u32(guest::SIL_SAMPLE_FREE), 0u) << "the sound window given again";

  // The frame steps the lights first: a light fading in has its timer advanced by the frame
  // time (the update's cases by light kind: game data).
  calls.clear();
  put_words(guest::LIGHT_KIND_TABLE, {0x1ece00, 0x1ece80, 0x1ecf00, 0x1ecf00, 0x1ece00, 0x1ecf00,
                                      0x1ecf00});
  guest::light_init(ctx);
  constexpr u32 DEF = 0x620000;
  put_u32(DEF + guest::LD_KIND, 0);
  put_f32(DEF + guest::LD_RADIUS, 10.0f);
  put_f32(DEF + guest::LD_FADE_IN, 1.0f);
  const s32 light = guest::light_alloc(ctx, DEF);
  ASSERT_GE(light, 0);
  const u32 entry = guest::light_entry(ctx, light);
  std::vector<f32> steps;
  on_call(HOOKS + 60, [&](GuestContext& c) {
    calls.push_back("hook60");
    EXPECT_EQ(reg_u32(c, R_A0), APP);
    EXPECT_EQ(get_f32(entry + guest::LE_TIMER), 0.0166f) << "the lights first";
    steps.push_back(c.fpr[12].f);
  });
  call<u32>(FRAME, APP, 0.0166f);
  EXPECT_EQ(calls, (std::vector<std::string>{"hook60", "hook36(399508)"}));
  EXPECT_EQ(steps, (std::vector<f32>{0.0166f}));
}

// The display change runs on the real display: the mode applied (the GS reset, the Surfaces laid
// out again, frames drawn and blanks waited for), the log overlay's layout and the 2D clip. The
// console is up with its fonts, as the system start-up leaves it; its current font's lines are
// 14 pixels high.
class AppDisplay : public console_test_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    plant_font(console_test_support::FONT1_IMAGE, 14, 96, 16);
    init();
    blanks.start(ctx);
  }
  EngineBlanks blanks;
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
  EXPECT_EQ(get_u32(LOG_LINE_HEIGHT), 14u);  // the console font's
  EXPECT_EQ(get_u32(LOG_VISIBLE), (512u - 32u) / 14u - 3u);
  EXPECT_EQ(get_u32(guest::DRAW2D_CLIP_X1), get_u32(guest::DISP_WIDTH) - 1);
  EXPECT_EQ(get_u32(guest::DRAW2D_CLIP_Y1), 511u);
  // The VU1 draw blocks built again: each channel packet's second register is FRAME_1.
  for (u32 k = 0; k < 3; ++k)
    EXPECT_EQ(get_u64(guest::DRAW_VU1_CHANNEL_PACKETS + guest::DRAW_VU1_CHANNEL_PACKET_BYTES * k + 24),
              0x4cu) << k;
  // The first update took the horizontal blanks, at PAL's line rate.
  EXPECT_EQ(get_f32(LINES_FIELD), 312.0f);
  EXPECT_EQ(get_f32(REAL_S), fpu_div(1310.0f, fpu_mul(312.0f, 50.0f)));
  EXPECT_EQ(get_f32(REAL_STEP_S), 0.0f);  // the second found nothing left
  EXPECT_EQ(get_f32(GAME_STEP_S), 0.0f);
}

}  // namespace app_base_test
