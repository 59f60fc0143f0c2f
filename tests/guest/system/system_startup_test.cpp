#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "guest/display/display.h"
#include "guest/render/render.h"
#include "tests/guest/system/system_test_data.h"

namespace system_startup_test {

using namespace system_test;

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

constexpr u32 CLOCK_SLOTS = 0x3ed900, CLOCK_ENABLED = 0x399b58, FRAME_TIME_STEP = 0x39992c;
constexpr u32 COLOUR_SLOT_9 = 0x3c4018;

class SystemStartup : public DrawTaskTest {
 protected:
  void SetUp() override {
    DrawTaskTest::SetUp();
    on_call(OS_INTC_ENABLE, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
    const std::pair<u32, const char*> plain[] = {
        {SYS_VARS_RESET, "sys_vars_reset"}, {CON_INIT, "con_init"},
        {SYS_INTR_INSTALL_VBLANK, "sys_intr_install_vblank"}, {SYS_INTR_INSTALL_VIF1, "sys_intr_install_vif1"},
        {SYS_INTR_INSTALL_GS, "sys_intr_install_gs"}, {SYS_INTR_INSTALL_TIMER1, "sys_intr_install_timer1"},
        {DMA_SYSTEM_INIT, "dma_system_init"}, {VU0PROG_TABLE_INIT, "vu0prog_table_init"},
        {VU1PROG_INIT, "vu1prog_init"},
        {DISP_INIT_SURFACES, "disp_init_surfaces"}, {DISP_CLIP_RESET, "disp_clip_reset"},
        {LOG_LAYOUT, "log_layout"}, {STARTUP_FN, "startup_function"},
        {DISP_WAIT_PACKETS, "disp_wait_packets"}, {CON_RESET, "con_reset"},
        {IOPCMD_FILE_CD_INIT, "iopcmd_file_cd_init"}, {IOP_LINK_RESET, "iop_link_reset"},
        {IOP_LINK_BIND, "iop_link_bind"}, {IOPCMD_FILE_INIT, "iopcmd_file_init"},
        {SYS_VARS_LOAD_DEFAULT, "sys_vars_load_default"}, {SYS_RECORDS_CLEAR, "sys_records_clear"},
        {DISP_MODE_APPLY, "disp_mode_apply"}, {IOPCMD_FILE_READ_SETTINGS, "iopcmd_file_read_settings"},
        {RUMBLE_INIT, "rumble_init"}, {DBG_SWITCHES_INIT, "dbg_switches_init"},
        {VU0PROG_RESET_COUNTERS, "vu0prog_reset_counters"}, {VU1PROG_RESET, "vu1prog_reset"}};
    for (auto [address, name] : plain) record(address, name);
    const std::tuple<u32, const char*, int> with_args[] = {
        {RENDER_SET_VIF_MODE, "render_set_vif_mode", 1},
        {IOP_MODULE_LOAD, "iop_module_load", 5}, {SYS_VARS_CONFIGURE, "sys_vars_configure", 3},
        {SAVE_MC_INIT, "save_mc_init", 3}, {SYS_RECORD_ADD, "sys_record_add", 3},
        {IOPCMD_FILE_SET_RATE, "iopcmd_file_set_rate", 1}, {PADREC_INIT, "padrec_init", 1},
        {PAD_START, "pad_start", 2}};
    for (auto [address, name, args] : with_args) record(address, name, args);
    answers(0, 0);
    on_call(DRAW_CALLBACK, [this](GuestContext&) { ++callback_frames; });
    on_call(SYS_VAR_FIND, [this](GuestContext& c) {
      const u32 name = reg_u32(c, R_A0);
      char line[32];
      std::snprintf(line, sizeof line, "sys_var_find(%x)", name);
      calls.push_back(line);
      const auto found = vars.find(name);
      reg_set_u32(c, R_V0, found == vars.end() ? 0 : found->second);
    });

    put_words(PARAMS, {STARTUP_FN, DRAW_CALLBACK, 0x1234});
    put_u32(CONFIG_ASPECT, 2);
    put_string(CONFIG_SAVE_NAME, "SAVEDIR");
    records(2);
    for (u32 i = 0; i < 8; ++i) put_string(MODULE_NAMES + 8 * i, "MOD" + std::to_string(i));
    put_string(TEXT_RECORD, "record");
    put_string(TEXT_PLAY, "play");
  }

  // sys_is_widescreen and render_tex_uses_gif give these.
  void answers(u32 widescreen, u32 uses_gif) {
    record(SYS_IS_WIDESCREEN, "sys_is_widescreen", 0, widescreen);
    record(RENDER_TEX_USES_GIF, "render_tex_uses_gif", 0, uses_gif);
  }

  // A stand-in that notes, with its name, the display words as it is reached:
  // "name[standard,progressive,aspect mode,PATH3 mode]".
  void watch(u32 address, const char* name, u32 result = 0) {
    on_call(address, [this, name, result](GuestContext& c) {
      char line[64];
      std::snprintf(line, sizeof line, "%s[%u,%u,%d,%u]", name, get_u8(guest::DISP_VIDEO_STANDARD),
                    get_u8(guest::DISP_PROGRESSIVE), s32(get_u32(guest::DISP_ASPECT_MODE)),
                    get_u32(guest::VIF_PATH3_MODE));
      calls.push_back(line);
      reg_set_u32(c, R_V0, result);
    });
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

  // A named variable holding a word, or a text.
  void var(u32 name, u32 value) {
    const u32 at = VALUES + 0x40 * u32(vars.size());
    put_u32(at, value);
    vars[name] = at;
  }
  void var(u32 name, const std::string& text) {
    const u32 at = VALUES + 0x40 * u32(vars.size());
    put_string(at, text);
    vars[name] = at;
  }

  // One start-up from a fresh kernel, with the calls it made.
  u32 start_up() {
    fresh_kernel();
    put_u8(MODE_SCALE_DONE, 0);
    calls.clear();
    frames = 0;
    return call<u32>(GAME_SYSTEM_INIT, PARAMS);
  }

  // The calls between the first call `from` and the next call `to` (both left out).
  std::vector<std::string> between(const std::string& from, const std::string& to) {
    auto a = std::find(calls.begin(), calls.end(), from);
    auto b = std::find(a, calls.end(), to);
    if (a == calls.end() || b == calls.end()) return {"<missing>"};
    return {a + 1, b};
  }

  std::map<u32, u32> vars;
  int callback_frames = 0;
};

TEST_F(SystemStartup, BringsTheServicesUpInOrder) {
  put_u32(CONFIG_PAL, 5);
  put_u32(CONFIG_PROGRESSIVE, 0);
  // The video standard (PAL, aspect mode 2) is set first; the render core's set-up (PATH3 mode
  // 1) comes after the VU1 programs; the aspect mode follows the widescreen answer.
  watch(SYS_VARS_RESET, "sys_vars_reset");
  watch(VU1PROG_INIT, "vu1prog_init");
  watch(RENDER_TEX_USES_GIF, "render_tex_uses_gif");
  watch(SYS_IS_WIDESCREEN, "sys_is_widescreen");
  EXPECT_EQ(start_up(), 1u);
  std::vector<std::string> expected = {
      "sys_vars_reset[1,0,2,0]", "con_init", "sys_intr_install_vblank",
      "sys_intr_install_vif1", "sys_intr_install_gs", "sys_intr_install_timer1", "dma_system_init",
      "vu0prog_table_init", "vu1prog_init[1,0,2,0]", "render_tex_uses_gif[1,0,2,1]",
      "dmapkt_set(3cfe80,0)", "dmapkt_set(3cff00,0)", "disp_init_surfaces", "disp_clip_reset", "log_layout",
      "startup_function", "dmapkt_get(3cfe80)", "dmapkt_set(3cfe80,1)", "dmapkt_set(3cff00,1)",
      "disp_wait_packets", "iopcmd_file_cd_init", "iop_link_reset"};
  for (u32 i = 0; i < 8; ++i) {
    char line[48];
    std::snprintf(line, sizeof line, "iop_module_load(%x,1,1,0,0)", MODULE_NAMES + 8 * i);
    expected.push_back(line);
  }
  for (const char* line :
       {"iop_link_bind", "iopcmd_file_init", "sys_vars_load_default", "sys_records_clear",
        "sys_vars_configure(65,65,65)", "save_mc_init(38073c,380764,380784)",
        "sys_record_add(65,380764,380784)", "sys_record_add(66,3807a8,3807c8)",
        "sys_is_widescreen[1,0,2,1]", "sys_var_find(3808f8)", "sys_var_find(380908)",
        "iopcmd_file_set_rate(1234)", "sys_var_find(380920)", "iopcmd_file_read_settings",
        "pad_start(3ce450,0)", "rumble_init", "dbg_switches_init"})
    expected.push_back(line);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(get_u32(guest::DISP_ASPECT_MODE), 0u);
  EXPECT_EQ(get_f32(guest::DISP_FIELD_RATE), 50.0f);  // PAL: the fade takes 17 frames

  // The draw thread runs with the record's callback and the log overlay, at the lowered priority.
  EXPECT_EQ(get_u8(TASK_RUNNING), 1);
  EXPECT_EQ(get_u32(TASK_CALLBACK), DRAW_CALLBACK);
  EXPECT_EQ(get_u8(TASK_OVERLAY), 1);
  EXPECT_EQ(guest_threads[1].priority, 10);
  EXPECT_EQ(frames, 17);
  // Services started directly: the frame timer's handler, the log's semaphore, the heap.
  EXPECT_EQ(get_u32(0x10000010), 0x283u);
  EXPECT_NE(get_u32(0x3bdb50 + 4), 0u);
  EXPECT_EQ(get_u8(0x399a80), 0);  // the second reset leaves the bottom unlocked
  EXPECT_NE(get_u32(0x399a60), 0u);
  EXPECT_EQ(get_u8(MODE_SCALE_DONE), 1);
  // The random seed is the count of timer 0 at the end.
  EXPECT_NE(get_u32(RANDOM_SEED), 0u);
  EXPECT_EQ(get_u32(RANDOM_SEED), get_u32(T0_COUNT));
}

TEST_F(SystemStartup, DisplayOverlayAspectAndTextureFlagsFollowTheConstantsAndAnswers) {
  struct Case {
    u32 pal, progressive, widescreen, uses_gif;
    u8 overlay_off;
    u8 standard, progressive_flag;
    u32 aspect;
    bool vif_mode;
    u8 overlay;
    int fade_frames;  // NTSC 20, PAL 17
  };
  const Case cases[] = {
      {0, 0x100, 1, 7, 0, 0, 1, 3, true, 1, 20},
      {0x80000000, 0, 2, 0, 4, 1, 0, 0, false, 0, 17},
  };
  for (const Case& k : cases) {
    put_u32(CONFIG_PAL, k.pal);
    put_u32(CONFIG_PROGRESSIVE, k.progressive);
    put_u8(LOG_OVERLAY_OFF, k.overlay_off);
    answers(k.widescreen, k.uses_gif);
    start_up();
    EXPECT_EQ(get_u8(guest::DISP_VIDEO_STANDARD), k.standard);
    EXPECT_EQ(get_u8(guest::DISP_PROGRESSIVE), k.progressive_flag);
    EXPECT_EQ(get_u32(guest::DISP_ASPECT_MODE), k.aspect);
    EXPECT_EQ(between("render_tex_uses_gif", "dmapkt_set(3cfe80,0)"),
              k.vif_mode ? std::vector<std::string>{"render_set_vif_mode(0)"} : std::vector<std::string>{});
    EXPECT_EQ(get_u8(TASK_OVERLAY), k.overlay);
    EXPECT_EQ(callback_frames, k.overlay ? 0 : k.fade_frames);
    callback_frames = 0;
  }
}

// Only five records fit the settings block; the first is handed to the configuration and the
// save manager whatever the count.
TEST_F(SystemStartup, StartupRecordsAreAddedUpToTheCountAndTheRoom) {
  const std::pair<s32, size_t> cases[] = {{0, 0}, {1, 1}, {5, 5}, {7, 5}, {-1, 0}};
  for (auto [count, added] : cases) {
    records(count);
    start_up();
    EXPECT_EQ(calls_of("sys_vars_configure"), std::vector<std::string>{"sys_vars_configure(65,65,65)"});
    EXPECT_EQ(calls_of("save_mc_init"), std::vector<std::string>{"save_mc_init(38073c,380764,380784)"});
    const std::vector<std::string> adds = calls_of("sys_record_add");
    ASSERT_EQ(adds.size(), added) << count;
    if (added > 0) {
      EXPECT_EQ(adds.back(), added == 5 ? "sys_record_add(69,380874,380894)" : "sys_record_add(65,380764,380784)");
    }
  }
}

TEST_F(SystemStartup, TransferRateAndRecorderModeComeFromNamedVariables) {
  struct Case {
    const char* what;
    bool rate_set;
    u32 rate;
    const char* recorder;  // nullptr: no variable
    std::vector<std::string> expected_rate, expected_recorder;
  };
  const Case cases[] = {
      {"nothing set", false, 0, nullptr, {"iopcmd_file_set_rate(1234)"}, {}},
      {"rate 0, record", true, 0, "RECORD", {"iopcmd_file_set_rate(0)"}, {"padrec_init(0)"}},
      {"rate 99, play", true, 99, "Play", {"iopcmd_file_set_rate(63)"}, {"padrec_init(1)"}},
      {"other text", false, 0, "pause", {"iopcmd_file_set_rate(1234)"}, {"padrec_init(ffffffff)"}},
  };
  for (const Case& k : cases) {
    vars.clear();
    if (k.rate_set) var(VAR_RATE, k.rate);
    if (k.recorder) var(VAR_RECORDER, std::string(k.recorder));
    start_up();
    EXPECT_EQ(calls_of("iopcmd_file_set_rate"), k.expected_rate) << k.what;
    EXPECT_EQ(calls_of("padrec_init"), k.expected_recorder) << k.what;
  }
}

TEST_F(SystemStartup, TheProgressiveVariableRestartsTheDrawTaskAroundTheModeChange) {
  watch(DISP_MODE_APPLY, "disp_mode_apply");
  var(VAR_PROGRESSIVE, 0u);
  start_up();
  EXPECT_EQ(between("sys_var_find(3808f8)", "sys_var_find(380908)"), std::vector<std::string>{});
  EXPECT_EQ(get_u8(guest::DISP_PROGRESSIVE), 0);

  vars.clear();
  var(VAR_PROGRESSIVE, 2u);
  start_up();
  EXPECT_EQ(between("sys_var_find(3808f8)", "sys_var_find(380908)"),
            (std::vector<std::string>{"disp_wait_packets", "con_reset", "dmapkt_set(3cfe80,55)",
                                      "dmapkt_set(3cff00,55)", "disp_mode_apply[0,1,0,1]",
                                      "dmapkt_get(3cfe80)", "dmapkt_set(3cfe80,1)", "dmapkt_set(3cff00,1)",
                                      "disp_wait_packets"}));
  EXPECT_EQ(get_u8(TASK_RUNNING), 1);
  EXPECT_EQ(frames, 20 + 22 + 20);  // faded in, out and in again
  EXPECT_EQ(guest_threads[1].priority, 10);
}

TEST_F(SystemStartup, FrameTickResetsTheProgramCountersAndUpdatesThePads) {
  record(PAD_UPDATE, "pad_update", 3);
  call<u32>(FRAME_TICK);
  EXPECT_EQ(calls, (std::vector<std::string>{"vu0prog_reset_counters", "vu1prog_reset", "pad_update(3ce450,0,0)"}));
}

TEST_F(SystemStartup, ClockDisplayInitFollowsItsVariableAndResetsSlotZero) {
  struct Case {
    bool set;
    u32 value;
    u8 before, after;
  };
  const Case cases[] = {{false, 0, 1, 1}, {false, 0, 0, 0}, {true, 0, 1, 0}, {true, 5, 0, 1}};
  for (const Case& k : cases) {
    vars.clear();
    if (k.set) var(VAR_CLOCK, k.value);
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

TEST_F(SystemStartup, ClockDisplayPrintsTheElapsedTime) {
  struct Case {
    u8 run;
    f32 step;
    u32 start, accumulated;
    u32 accumulated_after;
    const char* printed;
  };
  const Case cases[] = {
      {0, 0.5f, 0, 3723004, 3723004, "console_printf(10,10,380960,1,2,3,4)"},
      {0, 0.5f, 0, 216000000, 216000000, "console_printf(10,10,380960,0,0,0,0)"},  // 60 hours
      {0, 0.5f, 3723004, 0, 0, "console_printf(10,10,380960,ffffffff,fffffffe,fffffffd,fffffffc)"},
      {1, 0.0166f, 0, 1000, 1016, "console_printf(10,10,380960,0,0,1,10)"},
      {1, -0.0166f, 0, 1000, 984, "console_printf(10,10,380960,0,0,0,3d8)"},
      {1, 1e10f, 0, 5, 0x80000004u, "console_printf(10,10,380960,ffffffc8,ffffffe1,ffffffe9,fffffd7c)"},
  };
  put_u8(CLOCK_ENABLED, 1);
  record(CON_COLOUR_SLOT, "con_colour_slot", 1, COLOUR_SLOT_9);
  record(CONSOLE_PRINTF, "console_printf", 7);
  for (const Case& k : cases) {
    calls.clear();
    put_u32(COLOUR_SLOT_9, 0);
    put_u8(CLOCK_SLOTS, k.run);
    put_u32(CLOCK_SLOTS + 4, k.start);
    put_u32(CLOCK_SLOTS + 8, k.accumulated);
    put_f32(FRAME_TIME_STEP, k.step);
    call<u32>(CLOCK_DISPLAY_DRAW);
    EXPECT_EQ(get_u32(CLOCK_SLOTS + 8), k.accumulated_after) << k.printed;
    EXPECT_EQ(calls, (std::vector<std::string>{"con_colour_slot(39)", k.printed}));
    EXPECT_EQ(get_u32(COLOUR_SLOT_9), 0xff00ffffu);  // 255, 255, 0, 255
  }
  calls.clear();
  put_u8(CLOCK_ENABLED, 0);
  call<u32>(CLOCK_DISPLAY_DRAW);
  EXPECT_TRUE(calls.empty());
}

}  // namespace system_startup_test
