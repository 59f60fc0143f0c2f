#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "guest/display/display.h"
#include "guest/game_state/game_state.h"
#include "guest/oslib/oslib.h"
#include "guest/oslib/oslib_io.h"
#include "guest/render/render.h"
#include "tests/guest/system/draw_task_test_support.h"
#include "tests/guest/game_state/card_manager_cases.h"
#include "tests/guest/system/iop_test_support.h"

namespace system_startup_test {

using namespace draw_task_test;
using system_test::SystemTest;

constexpr u32 GAME_SYSTEM_INIT = 0x1d5b20, FRAME_TICK = 0x1d5f60, CLOCK_DISPLAY_INIT = 0x1d5fa0;
constexpr u32 CLOCK_SLOT_RESET = 0x1d5ff0, CLOCK_DISPLAY_DRAW = 0x1d6040;

constexpr u32 PARAMS = 0x366c88, STARTUP_FN = 0x640000, DRAW_CALLBACK = 0x640010;
constexpr u32 CONFIG_PAL = 0x380730, CONFIG_PROGRESSIVE = 0x380734, CONFIG_ASPECT = 0x380738;
constexpr u32 CONFIG_SAVE_NAME = 0x38073c, CONFIG_COUNT = 0x38075c, CONFIG_RECORDS = 0x380760;
constexpr u32 MODULE_NAMES = 0x3808b8;
constexpr u32 VAR_PROGRESSIVE = 0x3808f8, VAR_RATE = 0x380908, VAR_RECORDER = 0x380920;
constexpr u32 TEXT_RECORD = 0x380938, TEXT_PLAY = 0x380940, VAR_CLOCK = 0x380948;
constexpr u32 CLOCK_FORMAT = 0x380960;
constexpr u32 LOG_OVERLAY_OFF = 0x373860, RANDOM_SEED = 0x3991bc, T0_COUNT = 0x10000000;
constexpr u32 MODE_SCALE_DONE = 0x399998;
constexpr u32 TASK_RUNNING = 0x3bb5f0, TASK_OVERLAY = 0x3bb5f1, TASK_CALLBACK = 0x3bb5d4;
constexpr u32 VALUES = 0x250000;  // values of the planted named variables, below the heap
constexpr u32 MODE_TABLE = 0x3734a0, SETTINGS = 0x3bac50, RATE_LIMIT = 0x3cde10;
constexpr u32 RECORDER_MODE = 0x3991e0, ROOT_TEXT = 0x200000, IRQ_IDS = 0x3991f0;
constexpr u32 VU0_TABLE = 0x35d100, VU0_TABLE_DONE = 0x399b40, VU0_TABLE_SELECT_STATE = 0x399b3c;
// The pad device's table slots that select a controller and tell whether a slot index is ready,
// its ports' slot that opens one, with their stand-ins.
constexpr u32 PAD_SELECT = 116, PAD_INDEX_VALID = 136, PORT_OPEN = 20;
constexpr u32 PORT_VTABLE = 0x268400, PAD_SELECT_FN = 0x01f00050, PORT_OPEN_FN = 0x01f00060,
              PAD_INDEX_VALID_FN = 0x01f00070;

constexpr u32 CLOCK_SLOTS = 0x3ed900, CLOCK_ENABLED = 0x399b58, FRAME_TIME_STEP = 0x39992c;
constexpr u32 COLOUR_SLOT_9 = 0x3c4018;

// The start-up on the real machine: the render world's tables planted but nothing brought up,
// the run-time's IOP side with a configuration file of named variables in its data root, the
// pad device's and its ports' tables with stand-ins, and the save manager's game data (its
// states' code, the formats of the save's names).
class SystemStartup : public DrawTaskTest, protected test::IopWorld {
 protected:
  bool display_ready() const override { return false; }

  void SetUp() override {
    DrawTaskTest::SetUp();
    blanks.start(ctx, {}, false);  // the start-up installs the engine's blank handler itself
    iop_world_start();
    system_test::plant_lexer_tables();
    iop_system_test::plant_iop_texts(ctx);
    put_words(MODE_TABLE, {13});  // the table of mode records: its end only
    // The interrupt handlers' id words: none installed, as the executable's data holds them.
    for (u32 id = IRQ_IDS; id < IRQ_IDS + 16; id += 4) put_u32(id, 0xffffffff);
    // The pad device and its two ports: no controller opens.
    put_u32(PAD_DEVICE + 4, 0);
    put_u32(PAD_VTABLE + PAD_SELECT, PAD_SELECT_FN);
    on_call(PAD_SELECT_FN, [this](GuestContext& c) { calls.push_back("pad_select(" + hex(reg_u32(c, R_A1)) + ")"); });
    put_u32(PAD_VTABLE + PAD_INDEX_VALID, PAD_INDEX_VALID_FN);
    on_call(PAD_INDEX_VALID_FN, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });  // no pad ready
    for (u32 port : {PAD_DEVICE + 28, PAD_DEVICE + 76}) put_u32(port, PORT_VTABLE);
    put_u32(PORT_VTABLE + PORT_OPEN, PORT_OPEN_FN);
    on_call(PORT_OPEN_FN, [this](GuestContext& c) {
      calls.push_back("port_open(" + hex(reg_u32(c, R_A1)) + ")");
      reg_set_u32(c, R_V0, 0);
    });
    on_call(STARTUP_FN, [this](GuestContext&) { calls.push_back("startup_function"); });
    on_call(DRAW_CALLBACK, [this](GuestContext&) { ++callback_frames; });

    put_words(PARAMS, {STARTUP_FN, DRAW_CALLBACK, 0x1234});
    put_u32(CONFIG_ASPECT, 2);
    put_string(CONFIG_SAVE_NAME, "SAVEDIR");
    // The save manager's game data: its states' code and the formats of the save's names and
    // of the icon title's parts.
    game_state_test::plant_card_manager_cases();
    put_string(0x3809d0, "%s");
    put_string(guest::SAVE_TITLE_FORMAT, "%s");
    records(2);
    for (u32 i = 0; i < 8; ++i) put_string(MODULE_NAMES + 8 * i, "MOD" + std::to_string(i));
    put_string(TEXT_RECORD, "record");
    put_string(TEXT_PLAY, "play");
    put_string(VAR_PROGRESSIVE, "PROGRESSIVE");
    put_string(VAR_RATE, "XFER_RATE");
    put_string(VAR_RECORDER, "PADREC");
    put_string(VAR_CLOCK, "CLOCK");
    screen(0);
    // The game's main sets the file root before the start-up.
    put_string(ROOT_TEXT, "cdrom0:\\");
    guest::iopcmd_file_set_root(ctx, ROOT_TEXT);
  }
  void TearDown() override {
    iop_world_stop();
    DrawTaskTest::TearDown();
  }

  static std::string hex(u32 v) {
    char word[16];
    std::snprintf(word, sizeof word, "%x", v);
    return word;
  }

  // The console's screen setting, from the cached configuration of a machine whose version
  // text carries the letter T: 2 is wide.
  void screen(u8 type) {
    put_string(guest::OS_SYSVER_TEXT, "0160TC");
    put_u8(guest::OS_CONFIG_CACHE + 2, type);
  }

  // `count` in the count word and seven StartupVarRecords with ids 0x65.. planted.
  void records(s32 count) {
    put_u32(CONFIG_COUNT, u32(count));
    for (u32 i = 0; i < 7; ++i) {
      const u32 r = CONFIG_RECORDS + 68 * i;
      put_u32(r, 0x65 + i);
      put_string(r + 4, "first" + std::to_string(i));
      put_string(r + 36, "second" + std::to_string(i));
    }
  }

  // One start-up; the configuration file holds `config` (named variables).
  u32 start_up(const std::string& config = "") {
    make_text_file("ENGINE.CFG", config);
    put_u8(MODE_SCALE_DONE, 0);
    calls.clear();
    testing::internal::CaptureStderr();
    const u32 r = call<u32>(GAME_SYSTEM_INIT, PARAMS);
    iop_log = testing::internal::GetCapturedStderr();
    return r;
  }
  // A fresh machine for the next start-up.
  void restart() {
    TearDown();
    SetUp();
  }

  // The save manager as its start-up leaves it, with the configuration's save name and its first
  // record's two texts.
  void expect_save_manager_set_up() {
    EXPECT_EQ(get_string(guest::SAVE_DIR_NAME, 32), "SAVEDIR");
    EXPECT_EQ(get_string(guest::SAVE_TITLE_PART1, 32), "first0");
    EXPECT_EQ(get_string(guest::SAVE_TITLE_PART2, 32), "second0");
    EXPECT_EQ(get_u32(guest::SMC_STATE), guest::SMC_IDLE);
  }
  // The calls between the first call `from` and the next call `to` (both left out).
  std::vector<std::string> between(const std::string& from, const std::string& to) {
    auto a = std::find(calls.begin(), calls.end(), from);
    auto b = std::find(a, calls.end(), to);
    if (a == calls.end() || b == calls.end()) return {"<missing>"};
    return {a + 1, b};
  }
  // The lines of the log ring from the first, in order.
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    const u32 current = get_u32(system_test::LOG_CURRENT);
    for (u32 i = get_u32(system_test::LOG_OLDEST); i != current; i = (i + 1) % 200)
      lines.push_back(get_string(system_test::LOG_SLOTS + 128 * i, 128));
    return lines;
  }
  // The startup records copied into the settings block: id, first and second text.
  std::vector<std::string> settings_records() {
    std::vector<std::string> out;
    for (u32 i = 0; i < get_u32(SETTINGS + 16); ++i) {
      const u32 r = SETTINGS + 20 + 68 * i;
      out.push_back(hex(get_u32(r)) + " " + get_string(r + 4, 32) + " " + get_string(r + 36, 32));
    }
    return out;
  }
  // The frames the draw task drew with the log overlay.
  int overlay_frames() {
    int n = 0;
    for (const std::vector<GsWrite>& w : frame_writes) n += has_log_background(w);
    return n;
  }

  system_test::EngineBlanks blanks;
  int callback_frames = 0;
  std::string iop_log;
};

TEST_F(SystemStartup, BringsTheServicesUpInOrder) {
  put_u32(CONFIG_PAL, 5);
  put_u32(CONFIG_PROGRESSIVE, 0);
  EXPECT_EQ(start_up(), 1u);
  // The display: PAL, aspect mode 2 until the screen answer (not wide) gives mode 0.
  EXPECT_EQ(get_u8(guest::DISP_VIDEO_STANDARD), 1);
  EXPECT_EQ(get_u32(guest::DISP_ASPECT_MODE), 0u);
  EXPECT_EQ(get_f32(guest::DISP_FIELD_RATE), 50.0f);  // PAL: the fade takes 17 frames
  // The packet contexts as the services meet them: built (each ring's set-up waits for both),
  // brought up to start at the end of each frame, set to start at the blank, the display reset
  // (which waits and gives back that mode), the start-up function, then the draw task, which
  // starts frames at their end; last the pad device selects no controller and opens its ports.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "dmapkt_wait(3cfe80)", "dmapkt_wait(3cff00)", "dmapkt_wait(3cfe80)",
                       "dmapkt_wait(3cff00)",
                       "dmapkt_set(3cfe80,1)", "dmapkt_set(3cff00,1)", "dmapkt_set(3cfe80,0)",
                       "dmapkt_set(3cff00,0)", "dmapkt_get(3cfe80)", "dmapkt_wait(3cff00)",
                       "dmapkt_wait(3cfe80)", "dmapkt_set(3cfe80,0)", "dmapkt_set(3cff00,0)",
                       "startup_function", "dmapkt_get(3cfe80)", "dmapkt_set(3cfe80,1)",
                       "dmapkt_set(3cff00,1)", "dmapkt_wait(3cff00)", "dmapkt_wait(3cfe80)",
                       "pad_select(0)", "port_open(0)", "port_open(1)"}));
  // The save manager set up after the draw task, before the pads: the save's directory and the
  // icon title from the configuration's name and first record, its first card check run out.
  expect_save_manager_set_up();
  // The IOP link: rebooted, the eight modules loaded in order, KvIOP bound, the file service up.
  const std::vector<std::string> lines = log_lines();
  std::vector<std::string> modules;
  for (const std::string& l : lines)
    if (l.rfind("module ", 0) == 0) modules.push_back(l);
  ASSERT_EQ(modules.size(), 8u);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(modules[i], "module cdrom0:\\M\\MOD" + std::to_string(i) + ".IRX");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "file init"), lines.end());
  EXPECT_NE(iop_log.find("[iop] bind sid 0x0000ff04"), std::string::npos) << iop_log;
  // Named variables loaded, the records added, the settings taken.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "loaded"), lines.end());
  EXPECT_EQ(settings_records(), (std::vector<std::string>{"65 first0 second0", "66 first1 second1"}));
  EXPECT_EQ(get_u32(SETTINGS + 4), 0x65u);
  EXPECT_EQ(get_f32(RATE_LIMIT), f32(0x1234));  // no rate variable: the parameter's
  EXPECT_EQ(get_u8(PAD_DEVICE + 124), 1);       // the pad device started
  // The display Surfaces laid out for PAL, the 2D clip and the log overlay's layout from them.
  EXPECT_EQ(get_u16(guest::DISP_BACK + guest::SURFACE_WIDTH), 576u);
  EXPECT_EQ(get_u32(guest::DRAW2D_CLIP_Y1), 511u);
  EXPECT_NE(get_u32(system_test::LOG_VISIBLE), 0u);
  // The interrupt handlers installed: blank start, VIF1, GS and timer 1.
  for (u32 handler : {0x1d4400u, 0x1d4610u, 0x1d4080u, 0x1d41e0u}) {
    bool found = false;
    for (const IrqHandler& h : intc_handlers) found |= h.in_use && h.handler == handler;
    for (const IrqHandler& h : dmac_handlers) found |= h.in_use && h.handler == handler;
    EXPECT_TRUE(found) << std::hex << handler;
  }
  EXPECT_EQ(get_u8(VU0_TABLE_DONE), 1);

  // The draw thread runs with the record's callback and the log overlay, at the lowered priority.
  EXPECT_EQ(get_u8(TASK_RUNNING), 1);
  EXPECT_EQ(get_u32(TASK_CALLBACK), DRAW_CALLBACK);
  EXPECT_EQ(get_u8(TASK_OVERLAY), 1);
  EXPECT_EQ(guest_threads[1].priority, 10);
  EXPECT_GE(overlay_frames(), 17);
  EXPECT_EQ(callback_frames, 0);
  // Services started directly: the frame timer's handler, the log's semaphore, the heap.
  EXPECT_EQ(get_u32(0x10000010) & 0x3ff, 0x283u);
  EXPECT_NE(get_u32(0x3bdb50 + 4), 0u);
  EXPECT_EQ(get_u8(0x399a80), 0);  // the second reset leaves the bottom unlocked
  EXPECT_NE(get_u32(0x399a60), 0u);
  EXPECT_EQ(get_u8(MODE_SCALE_DONE), 1);
  // The random seed is the count of timer 0 at the end.
  EXPECT_EQ(get_u32(RANDOM_SEED), get_u32(T0_COUNT));
}

TEST_F(SystemStartup, DisplayOverlayAspectAndTextureFlagsFollowTheConstantsAndAnswers) {
  struct Case {
    u32 pal, progressive;
    u8 screen, uses_gif, overlay_off;
    u8 standard, progressive_flag;
    u32 aspect;
    u32 path3_mode;
    u8 overlay;
  };
  const Case cases[] = {
      {0, 0x100, 2, 7, 0, 0, 1, 3, 0, 1},
      {0x80000000, 0, 1, 0, 4, 1, 0, 0, 1, 0},
  };
  bool first = true;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pal);
    if (!first) restart();
    first = false;
    put_u32(CONFIG_PAL, k.pal);
    put_u32(CONFIG_PROGRESSIVE, k.progressive);
    put_u8(LOG_OVERLAY_OFF, k.overlay_off);
    screen(k.screen);
    put_u8(guest::TEX_PATH_GIF, k.uses_gif);
    start_up();
    EXPECT_EQ(get_u8(guest::DISP_VIDEO_STANDARD), k.standard);
    EXPECT_EQ(get_u8(guest::DISP_PROGRESSIVE), k.progressive_flag);
    EXPECT_EQ(get_u32(guest::DISP_ASPECT_MODE), k.aspect);
    // Textures on the GIF road: the VIF1 stream masks PATH3 (mode 0) from the start.
    EXPECT_EQ(get_u32(guest::VIF_PATH3_MODE), k.path3_mode);
    EXPECT_EQ(get_u8(TASK_OVERLAY), k.overlay);
    EXPECT_EQ(overlay_frames() > 0, k.overlay == 1);
    EXPECT_EQ(callback_frames > 0, k.overlay == 0);
  }
}

// Only five records fit the settings block; the first is handed to the configuration and the
// save manager whatever the count.
TEST_F(SystemStartup, StartupRecordsAreAddedUpToTheCountAndTheRoom) {
  const std::pair<s32, size_t> cases[] = {{0, 0}, {1, 1}, {5, 5}, {7, 5}, {-1, 0}};
  bool first = true;
  for (auto [count, added] : cases) {
    SCOPED_TRACE(count);
    if (!first) restart();
    first = false;
    records(count);
    start_up();
    EXPECT_EQ(get_u32(SETTINGS + 4), 0x65u);  // the configuration's ids: the first record's
    EXPECT_EQ(get_u32(SETTINGS + 8), 0x65u);
    EXPECT_EQ(get_u32(SETTINGS + 12), 0x65u);
    expect_save_manager_set_up();
    const std::vector<std::string> adds = settings_records();
    ASSERT_EQ(adds.size(), added);
    if (added > 0) {
      EXPECT_EQ(adds.back(), added == 5 ? "69 first4 second4" : "65 first0 second0");
    }
  }
}

TEST_F(SystemStartup, TransferRateAndRecorderModeComeFromNamedVariables) {
  struct Case {
    const char* what;
    std::string config;
    f32 rate;
    u32 recorder;
  };
  const Case cases[] = {
      {"nothing set", "", f32(0x1234), 0x5a5a5a5a},
      {"rate 0, record", "XFER_RATE 0\nPADREC \"RECORD\"\n", 0.0f, 0},
      {"rate 99, play", "XFER_RATE 99\nPADREC \"Play\"\n", 99.0f, 1},
      {"other text", "PADREC \"pause\"\n", f32(0x1234), 0xffffffff},
  };
  bool first = true;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (!first) restart();
    first = false;
    put_u32(RECORDER_MODE, 0x5a5a5a5a);  // no variable: the recorder is not set up
    start_up(k.config);
    EXPECT_EQ(get_f32(RATE_LIMIT), k.rate);
    EXPECT_EQ(get_u32(RECORDER_MODE), k.recorder);
  }
}

TEST_F(SystemStartup, TheProgressiveVariableRestartsTheDrawTaskAroundTheModeChange) {
  start_up("PROGRESSIVE 0\n");
  EXPECT_EQ(get_u8(guest::DISP_PROGRESSIVE), 0);
  // After the draw task's start (the start-up function's turn) nothing but the save manager's
  // set-up comes before the pads.
  const std::vector<std::string> draw_task = {"dmapkt_get(3cfe80)", "dmapkt_set(3cfe80,1)",
                                              "dmapkt_set(3cff00,1)", "dmapkt_wait(3cff00)",
                                              "dmapkt_wait(3cfe80)"};
  EXPECT_EQ(between("startup_function", "pad_select(0)"), draw_task);

  restart();
  start_up("PROGRESSIVE 2\n");
  // The draw task stopped (its waits, the kick mode given back), the mode applied (the display
  // blanked and reset in progressive mode), the task started again.
  std::vector<std::string> restarted = draw_task;
  for (const char* call : {"dmapkt_wait(3cff00)", "dmapkt_wait(3cfe80)", "dmapkt_set(3cfe80,0)",
                           "dmapkt_set(3cff00,0)", "dmapkt_wait(3cff00)", "dmapkt_wait(3cfe80)",
                           "dmapkt_wait(3cff00)", "dmapkt_wait(3cfe80)", "dmapkt_get(3cfe80)",
                           "dmapkt_wait(3cff00)", "dmapkt_wait(3cfe80)", "dmapkt_set(3cfe80,0)",
                           "dmapkt_set(3cff00,0)", "dmapkt_get(3cfe80)", "dmapkt_set(3cfe80,1)",
                           "dmapkt_set(3cff00,1)", "dmapkt_wait(3cff00)", "dmapkt_wait(3cfe80)"})
    restarted.push_back(call);
  EXPECT_EQ(between("startup_function", "pad_select(0)"), restarted);
  EXPECT_EQ(get_u8(guest::DISP_PROGRESSIVE), 1);
  EXPECT_EQ(get_u8(TASK_RUNNING), 1);
  EXPECT_EQ(get_u32(TASK_FADE), 2u);  // risen again
  EXPECT_EQ(guest_threads[1].priority, 10);
}

// The tick on a running machine: the VU programs' use counters cleared, the pads updated.
TEST_F(SystemStartup, FrameTickResetsTheProgramCountersAndUpdatesThePads) {
  start_up();
  for (u32 i = 0; i < 7; ++i) put_u16(VU0_TABLE + 16 * i + 12, 5);
  put_u32(VU0_TABLE_SELECT_STATE, 3);
  const int updates = pad_updates;
  call<u32>(FRAME_TICK);
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(get_u16(VU0_TABLE + 16 * i + 12), 0u) << i;
  EXPECT_EQ(get_u32(VU0_TABLE_SELECT_STATE), 0u);
  EXPECT_EQ(pad_updates, updates + 1);
}

// The elapsed-time display: its switch from a named variable, its slots, and the line it
// queues on the console.
class ClockDisplay : public SystemTest {
 protected:
  // The console's entry `i`: position and text.
  std::string console_entry(u32 i) {
    const u32 e = CONSOLE_STATE + 2204 + 8 * i;
    char line[160];
    std::snprintf(line, sizeof line, "%d,%d:%s", s16(get_u16(e)), s16(get_u16(e + 2)),
                  get_string(get_u32(e + 4), 128).c_str());
    return line;
  }
  static constexpr u32 CONSOLE_STATE = 0x3c3f90;
};

TEST_F(ClockDisplay, InitFollowsItsVariableAndResetsSlotZero) {
  struct Case {
    bool set;
    u32 value;
    u8 before, after;
  };
  const Case cases[] = {{false, 0, 1, 1}, {false, 0, 0, 0}, {true, 0, 1, 0}, {true, 5, 0, 1}};
  put_string(VAR_CLOCK, "CLOCK");
  for (const Case& k : cases) {
    put_u32(system_test::NAMED_VARS + system_test::NAMED_VARS_COUNT, 0);
    put_u32(VALUES, k.value);
    if (k.set) system_test::plant_named_var("clock", VALUES);
    put_u8(CLOCK_ENABLED, k.before);
    put_words(CLOCK_SLOTS, {1, 2, 3, 4, 5});
    EXPECT_EQ(call<u32>(CLOCK_DISPLAY_INIT), 1u);
    EXPECT_EQ(get_u8(CLOCK_ENABLED), k.after) << k.set << k.value;
    for (u32 w = 0; w < 3; ++w) EXPECT_EQ(get_u32(CLOCK_SLOTS + 4 * w), 0u);
    EXPECT_EQ(get_u32(CLOCK_SLOTS + 12), 0xffffffffu);
    EXPECT_EQ(get_u32(CLOCK_SLOTS + 16), 5u);  // slot 1 untouched
  }
  put_words(CLOCK_SLOTS, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  call<u32>(CLOCK_SLOT_RESET, 2u);
  EXPECT_EQ(get_u32(CLOCK_SLOTS + 28), 8u);
  for (u32 w = 8; w < 11; ++w) EXPECT_EQ(get_u32(CLOCK_SLOTS + 4 * w), 0u);
  EXPECT_EQ(get_u32(CLOCK_SLOTS + 44), 0xffffffffu);
  EXPECT_EQ(get_u32(CLOCK_SLOTS + 48), 13u);
}

// Hours, minutes, seconds and milliseconds of the slot's time, in yellow at (16, 16).
TEST_F(ClockDisplay, PrintsTheElapsedTime) {
  struct Case {
    u8 run;
    f32 step;
    u32 start, accumulated;
    u32 accumulated_after;
    const char* printed;
  };
  const Case cases[] = {
      {0, 0.5f, 0, 3723004, 3723004, "16,16:1:2:3.4"},
      {0, 0.5f, 0, 216000000, 216000000, "16,16:0:0:0.0"},  // 60 hours
      {0, 0.5f, 3723004, 0, 0, "16,16:-1:-2:-3.-4"},
      {1, 0.0166f, 0, 1000, 1016, "16,16:0:0:1.16"},
      {1, -0.0166f, 0, 1000, 984, "16,16:0:0:0.984"},
      {1, 1e10f, 0, 5, 0x80000004u, "16,16:-56:-31:-23.-644"},
  };
  put_string(CLOCK_FORMAT, "%d:%d:%d.%d");
  put_u8(CLOCK_ENABLED, 1);
  for (const Case& k : cases) {
    put_u32(COLOUR_SLOT_9, 0);
    put_u32(CONSOLE_STATE + 16, 0);  // the console's queue empty
    put_u8(CLOCK_SLOTS, k.run);
    put_u32(CLOCK_SLOTS + 4, k.start);
    put_u32(CLOCK_SLOTS + 8, k.accumulated);
    put_f32(FRAME_TIME_STEP, k.step);
    call<u32>(CLOCK_DISPLAY_DRAW);
    EXPECT_EQ(get_u32(CLOCK_SLOTS + 8), k.accumulated_after) << k.printed;
    ASSERT_EQ(get_u32(CONSOLE_STATE + 16), 1u) << k.printed;
    EXPECT_EQ(console_entry(0), k.printed);
    EXPECT_EQ(get_u32(COLOUR_SLOT_9), 0xff00ffffu);  // colour code 9: 255, 255, 0, 255
  }
  put_u32(CONSOLE_STATE + 16, 0);
  put_u8(CLOCK_ENABLED, 0);
  call<u32>(CLOCK_DISPLAY_DRAW);
  EXPECT_EQ(get_u32(CONSOLE_STATE + 16), 0u);
}

}  // namespace system_startup_test
