// The game's low-level start-up: every engine service comes up once, in one fixed order, steered
// by a constant block of the executable and by named engine variables. Beside it the per-frame
// system tick and a debug display of elapsed time.
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/display/display.h"
#include "guest/render/render.h"
#include "guest/system/support.h"
#include "guest/system/system.h"

namespace guest {
namespace system_startup_detail {

// SysStartupParams.
constexpr u32 PARAMS_INIT_FUNCTION = 0, PARAMS_DRAW_CALLBACK = 4, PARAMS_TRANSFER_RATE = 8;

// SysConfigBlock and its StartupVarRecords.
constexpr u32 CONFIG_PAL = 0x380730, CONFIG_PROGRESSIVE = 0x380734, CONFIG_ASPECT = 0x380738;
constexpr u32 CONFIG_SAVE_NAME = 0x38073c, CONFIG_RECORD_COUNT = 0x38075c;
constexpr u32 CONFIG_RECORDS = 0x380760;
constexpr u32 RECORD_ID = 0, RECORD_TEXT1 = 4, RECORD_TEXT2 = 36, RECORD_BYTES = 68;
// The settings block has room for this many records.
constexpr s32 RECORD_ROOM = 5;

// Names of the IOP modules loaded at start-up: eight short texts, 8 bytes apart.
constexpr u32 IOP_MODULE_NAMES = 0x3808b8, IOP_MODULE_NAME_STRIDE = 8, IOP_MODULE_COUNT = 8;

// Named engine variables and the texts compared with them.
constexpr u32 VAR_PROGRESSIVE = 0x3808f8, VAR_TRANSFER_RATE = 0x380908;
constexpr u32 VAR_RECORDER_MODE = 0x380920, TEXT_RECORD = 0x380938, TEXT_PLAY = 0x380940;
constexpr u32 VAR_CLOCK_DISPLAY = 0x380948;
constexpr s32 RECORDER_RECORD = 0, RECORDER_PLAY = 1, RECORDER_OFF = -1;

constexpr u32 LOG_OVERLAY_OFF = 0x373860;  // non-zero: the draw task calls the callback instead
constexpr u32 RANDOM_SEED = 0x3991bc;
constexpr u32 T0_COUNT = 0x10000000;
constexpr s32 ASPECT_FULL_WIDE = 3, ASPECT_DEFAULT = 0;

// ClockSlot records and the elapsed-time display.
constexpr u32 CLOCK_SLOTS = 0x3ed900, CLOCK_SLOT_BYTES = 16;
constexpr u32 CLOCK_RUN = 0, CLOCK_START_MS = 4, CLOCK_ACCUMULATED_MS = 8, CLOCK_RESET_MARK = 12;
constexpr u32 CLOCK_DISPLAY_ENABLED = 0x399b58;
constexpr u32 CLOCK_FORMAT = 0x380960;
constexpr s32 CLOCK_X = 16, CLOCK_Y = 16;
constexpr s8 CLOCK_COLOUR_SLOT = '9';

// Routines of other modules, by guest entry address until they are translated.
constexpr u32 DISP_INIT_SURFACES = 0x1bd4f0;
constexpr u32 SYS_VARS_RESET = 0x1b8c20, SYS_VARS_LOAD_DEFAULT = 0x1b8c60;
constexpr u32 SYS_RECORDS_CLEAR = 0x1b82e0, SYS_VARS_CONFIGURE = 0x1b82f0, SYS_RECORD_ADD = 0x1b8450;
constexpr u32 SYS_IS_WIDESCREEN = 0x1b86c0;
constexpr u32 CON_INIT = 0x1ba1d0, CON_COLOUR_SLOT = 0x1ba340, CONSOLE_PRINTF = 0x1ba380;
constexpr u32 SYS_INTR_INSTALL_GS = 0x1d4010, SYS_INTR_INSTALL_TIMER1 = 0x1d4100;
constexpr u32 SYS_INTR_INSTALL_VBLANK = 0x1d4200, SYS_INTR_INSTALL_VIF1 = 0x1d45b0;
constexpr u32 DMA_SYSTEM_INIT = 0x1c6fc0;
constexpr u32 VU0PROG_TABLE_INIT = 0x1d4630, VU0PROG_RESET_COUNTERS = 0x1d4740;
constexpr u32 VU1PROG_INIT = 0x1d4880, VU1PROG_RESET = 0x1d4a80;
constexpr u32 RENDER_TEX_USES_GIF = 0x1c9fb0;
constexpr u32 RENDER_SET_VIF_MODE = 0x1cc530;
constexpr u32 IOPCMD_FILE_CD_INIT = 0x1bbc30, IOPCMD_FILE_INIT = 0x1bbcc0;
constexpr u32 IOPCMD_FILE_READ_SETTINGS = 0x1bbe80, IOPCMD_FILE_SET_RATE = 0x1bc090;
constexpr u32 IOP_LINK_RESET = 0x1d4f10, IOP_LINK_BIND = 0x1d5080, IOP_MODULE_LOAD = 0x1d5190;
constexpr u32 SAVE_MC_INIT = 0x1d6160;
constexpr u32 PADREC_INIT = 0x1c5d60, PAD_START = 0x1c28a0, RUMBLE_INIT = 0x1c6260;
constexpr u32 DBG_SWITCHES_INIT = 0x1c1e70;

constexpr u32 GAME_SYSTEM_INIT_ENTRY = 0x1d5b20;

u32 var_find(GuestContext& c, u32 name) { return ps2_invoke<u32>(c, system_support::SYS_VAR_FIND, name); }

bool texts_equal_nocase(GuestContext& c, u32 a, u32 b) {
  return guest::strcasecmp(c, a, b) == 0;
}

}  // namespace system_startup_detail

using namespace system_startup_detail;

u32 game_system_init(GuestContext& c, u32 params) {
  disp_set_video_standard(c, u8(mem_load32(CONFIG_PAL) != 0),
                          u8(mem_load32(CONFIG_PROGRESSIVE) != 0), s32(mem_load32(CONFIG_ASPECT)));
  sys_timer_init(c);
  log_init(c);
  ps2_call(c, SYS_VARS_RESET);
  ps2_call(c, CON_INIT);
  heap_init(c);
  heap_reset(c);  // leaves the bottom unlocked, although heap_init ends locked
  for (u32 install : {SYS_INTR_INSTALL_VBLANK, SYS_INTR_INSTALL_VIF1, SYS_INTR_INSTALL_GS,
                      SYS_INTR_INSTALL_TIMER1})
    ps2_call(c, install);
  ps2_call(c, DMA_SYSTEM_INIT);
  ps2_call(c, VU0PROG_TABLE_INIT);
  ps2_call(c, VU1PROG_INIT);
  render_core_init(c);
  if (ps2_invoke<u32>(c, RENDER_TEX_USES_GIF) != 0) ps2_invoke(c, RENDER_SET_VIF_MODE, u32(0));
  for (u32 word : {system_support::DMAPKT_VIF1_CONTEXT, system_support::DMAPKT_GIF_CONTEXT}) {
    const u32 context = mem_load32(word);
    cxx_vcall(c, context, system_support::DMAPKT_OP_SET, u32(0));
  }
  ps2_call(c, DISP_INIT_SURFACES);
  ps2_call(c, system_support::DISP_CLIP_RESET);
  ps2_call(c, system_support::LOG_LAYOUT);

  // From here the draw thread keeps the screen alive while the rest loads.
  task_vsync_init(c, mem_load32(params + PARAMS_INIT_FUNCTION));
  task_set_draw_callback(c, mem_load32(params + PARAMS_DRAW_CALLBACK));
  task_set_log_overlay(c, mem_load8(LOG_OVERLAY_OFF) == 0 ? 1 : 0);
  task_start_vsync_draw(c, 1);

  ps2_call(c, IOPCMD_FILE_CD_INIT);
  ps2_call(c, IOP_LINK_RESET);
  for (u32 i = 0; i < IOP_MODULE_COUNT; ++i)
    ps2_invoke(c, IOP_MODULE_LOAD, IOP_MODULE_NAMES + IOP_MODULE_NAME_STRIDE * i, u32(1), u32(1),
               u32(0), u32(0));
  ps2_call(c, IOP_LINK_BIND);
  ps2_call(c, IOPCMD_FILE_INIT);

  ps2_call(c, SYS_VARS_LOAD_DEFAULT);  // named variables can be found from here on
  ps2_call(c, SYS_RECORDS_CLEAR);
  const u32 first_id = mem_load32(CONFIG_RECORDS + RECORD_ID);
  ps2_invoke(c, SYS_VARS_CONFIGURE, first_id, first_id, first_id);
  ps2_invoke(c, SAVE_MC_INIT, CONFIG_SAVE_NAME, CONFIG_RECORDS + RECORD_TEXT1, CONFIG_RECORDS + RECORD_TEXT2);
  // The settings block holds five records; more would run over the draw task's stack.
  for (s32 i = 0; i < s32(mem_load32(CONFIG_RECORD_COUNT)) && i < RECORD_ROOM; ++i) {
    const u32 record = CONFIG_RECORDS + RECORD_BYTES * u32(i);
    ps2_invoke(c, SYS_RECORD_ADD, mem_load32(record + RECORD_ID), record + RECORD_TEXT1,
               record + RECORD_TEXT2);
    guest_back_edge(c, GAME_SYSTEM_INIT_ENTRY);
  }
  disp_set_aspect_mode(c,
                       ps2_invoke<s32>(c, SYS_IS_WIDESCREEN) == 1 ? ASPECT_FULL_WIDE : ASPECT_DEFAULT);

  if (const u32 v = var_find(c, VAR_PROGRESSIVE); v != 0 && mem_load32(v) != 0) {
    task_stop_vsync_draw(c);
    disp_set_progressive(c, 1);
    ps2_call(c, system_support::DISP_MODE_APPLY);
    task_start_vsync_draw(c, 1);
  }
  const u32 rate = var_find(c, VAR_TRANSFER_RATE);
  ps2_invoke(c, IOPCMD_FILE_SET_RATE, rate != 0 ? mem_load32(rate) : mem_load32(params + PARAMS_TRANSFER_RATE));
  if (const u32 mode = var_find(c, VAR_RECORDER_MODE); mode != 0) {
    const s32 recorder = texts_equal_nocase(c, mode, TEXT_RECORD) ? RECORDER_RECORD
                         : texts_equal_nocase(c, mode, TEXT_PLAY) ? RECORDER_PLAY
                                                                  : RECORDER_OFF;
    ps2_invoke(c, PADREC_INIT, recorder);
  }
  ps2_call(c, IOPCMD_FILE_READ_SETTINGS);
  ps2_invoke(c, PAD_START, system_support::PAD_DEVICE, u32(0));
  ps2_call(c, RUMBLE_INIT);
  ps2_call(c, DBG_SWITCHES_INIT);
  sys_mode_scale_init(c);
  mem_store32(RANDOM_SEED, mem_load32(T0_COUNT));
  return 1;
}
GUEST_FUNCTION(game_system_init, 0x1d5b20)

void sys_frame_tick(GuestContext& c) {
  ps2_call(c, VU0PROG_RESET_COUNTERS);
  ps2_call(c, VU1PROG_RESET);
  ps2_invoke(c, system_support::PAD_UPDATE, system_support::PAD_DEVICE, u32(0), u32(0));
}
GUEST_FUNCTION(sys_frame_tick, 0x1d5f60)

u32 clock_display_init(GuestContext& c) {
  if (const u32 v = var_find(c, VAR_CLOCK_DISPLAY); v != 0)
    mem_store8(CLOCK_DISPLAY_ENABLED, mem_load32(v) != 0 ? 1 : 0);
  clock_slot_reset(c, 0);
  return 1;
}
GUEST_FUNCTION(clock_display_init, 0x1d5fa0)

void clock_slot_reset(GuestContext& c, u32 slot) {
  const u32 s = CLOCK_SLOTS + CLOCK_SLOT_BYTES * slot;
  guest::memset(c, s, 0, CLOCK_SLOT_BYTES);
  mem_store32(s + CLOCK_RESET_MARK, u32(-1));
}
GUEST_FUNCTION(clock_slot_reset, 0x1d5ff0)

// Hours are reduced modulo 60 like minutes and seconds, as the game shows them.
void clock_display_draw(GuestContext& c) {
  if (mem_load8(CLOCK_DISPLAY_ENABLED) == 0) return;
  const u32 s = CLOCK_SLOTS;
  if (mem_load8(s + CLOCK_RUN) != 0) {
    const s32 step_ms = fpu_cvt_w(fpu_mul(mem_loadf(FRAME_TIME_STEP), 1000.0f));
    mem_store32(s + CLOCK_ACCUMULATED_MS, mem_load32(s + CLOCK_ACCUMULATED_MS) + u32(step_ms));
  }
  const s32 e = s32(mem_load32(s + CLOCK_ACCUMULATED_MS) - mem_load32(s + CLOCK_START_MS));
  const u32 colour = ps2_invoke<u32>(c, CON_COLOUR_SLOT, CLOCK_COLOUR_SLOT);
  mem_store8(colour + 0, 255);
  mem_store8(colour + 1, 255);
  mem_store8(colour + 2, 0);
  mem_store8(colour + 3, 255);
  ps2_invoke(c, CONSOLE_PRINTF, CLOCK_X, CLOCK_Y, CLOCK_FORMAT, (e / 3600000) % 60, (e / 60000) % 60,
             (e / 1000) % 60, e % 1000);
}
GUEST_FUNCTION(clock_display_draw, 0x1d6040)

}  // namespace guest
