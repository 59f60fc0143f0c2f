// The game's low-level start-up: every engine service comes up once, in one fixed order, steered
// by a constant block of the executable and by named engine variables. Beside it the per-frame
// system tick and a debug display of elapsed time.
#include "guest/display/display.h"
#include "guest/game_state/game_state.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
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

constexpr u32 GAME_SYSTEM_INIT_ENTRY = 0x1d5b20;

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
  sys_vars_reset(c);
  con_init(c);
  heap_init(c);
  heap_reset(c);  // leaves the bottom unlocked, although heap_init ends locked
  sys_intr_install_vblank(c);
  sys_intr_install_vif1(c);
  sys_intr_install_gs(c);
  sys_intr_install_timer1(c);
  dma_system_init(c);
  vu0prog_table_init(c);
  vu1prog_init(c);
  render_core_init(c);
  if (render_tex_uses_gif(c) != 0) render_set_vif_mode(c, 0);
  for (u32 word : {system_support::DMAPKT_VIF1_CONTEXT, system_support::DMAPKT_GIF_CONTEXT}) {
    const u32 context = mem_load32(word);
    cxx_vcall(c, context, system_support::DMAPKT_OP_SET, u32(0));
  }
  disp_init_surfaces(c);
  disp_clip_reset(c);
  log_layout(c);

  // From here the draw thread keeps the screen alive while the rest loads.
  task_vsync_init(c, mem_load32(params + PARAMS_INIT_FUNCTION));
  task_set_draw_callback(c, mem_load32(params + PARAMS_DRAW_CALLBACK));
  task_set_log_overlay(c, mem_load8(LOG_OVERLAY_OFF) == 0 ? 1 : 0);
  task_start_vsync_draw(c, 1);

  iopcmd_file_cd_init(c);
  iop_link_reset(c);
  for (u32 i = 0; i < IOP_MODULE_COUNT; ++i)
    iop_module_load(c, IOP_MODULE_NAMES + IOP_MODULE_NAME_STRIDE * i, 1, 1, 0, 0);
  iop_link_bind(c);
  iopcmd_file_init(c);

  sys_vars_load_default(c);  // named variables can be found from here on
  sys_records_clear(c);
  const s32 first_id = s32(mem_load32(CONFIG_RECORDS + RECORD_ID));
  sys_vars_configure(c, first_id, first_id, first_id);
  save_mc_init(c, CONFIG_SAVE_NAME, CONFIG_RECORDS + RECORD_TEXT1, CONFIG_RECORDS + RECORD_TEXT2);
  // The settings block holds five records; more would run over the draw task's stack.
  for (s32 i = 0; i < s32(mem_load32(CONFIG_RECORD_COUNT)) && i < RECORD_ROOM; ++i) {
    const u32 record = CONFIG_RECORDS + RECORD_BYTES * u32(i);
    sys_record_add(c, s32(mem_load32(record + RECORD_ID)), record + RECORD_TEXT1,
                   record + RECORD_TEXT2);
    guest_back_edge(c, GAME_SYSTEM_INIT_ENTRY);
  }
  disp_set_aspect_mode(c, sys_is_widescreen(c) == 1 ? ASPECT_FULL_WIDE : ASPECT_DEFAULT);

  if (const u32 v = sys_var_find(c, VAR_PROGRESSIVE); v != 0 && mem_load32(v) != 0) {
    task_stop_vsync_draw(c);
    disp_set_progressive(c, 1);
    disp_mode_apply(c);
    task_start_vsync_draw(c, 1);
  }
  const u32 rate = sys_var_find(c, VAR_TRANSFER_RATE);
  iopcmd_file_set_rate(c, s32(rate != 0 ? mem_load32(rate) : mem_load32(params + PARAMS_TRANSFER_RATE)));
  if (const u32 mode = sys_var_find(c, VAR_RECORDER_MODE); mode != 0) {
    const s32 recorder = texts_equal_nocase(c, mode, TEXT_RECORD) ? RECORDER_RECORD
                         : texts_equal_nocase(c, mode, TEXT_PLAY) ? RECORDER_PLAY
                                                                  : RECORDER_OFF;
    padrec_init(c, recorder);
  }
  iopcmd_file_read_settings(c);
  pad_start(c, system_support::PAD_DEVICE, 0);
  rumble_init(c);
  dbg_switches_init(c);
  sys_mode_scale_init(c);
  mem_store32(RANDOM_SEED, mem_load32(T0_COUNT));
  return 1;
}
GUEST_FUNCTION(game_system_init, 0x1d5b20)

void sys_frame_tick(GuestContext& c) {
  vu0prog_reset_counters(c);
  vu1prog_reset(c);
  pad_update(c, system_support::PAD_DEVICE, 0, 0);
}
GUEST_FUNCTION(sys_frame_tick, 0x1d5f60)

u32 clock_display_init(GuestContext& c) {
  if (const u32 v = sys_var_find(c, VAR_CLOCK_DISPLAY); v != 0)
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
  const u32 colour = con_colour_slot(c, u32(s32(CLOCK_COLOUR_SLOT)));
  mem_store8(colour + 0, 255);
  mem_store8(colour + 1, 255);
  mem_store8(colour + 2, 0);
  mem_store8(colour + 3, 255);
  console_printf(c, CLOCK_X, CLOCK_Y, CLOCK_FORMAT, u64(s64((e / 3600000) % 60)),
                 u64(s64((e / 60000) % 60)), u64(s64((e / 1000) % 60)), u64(s64(e % 1000)));
}
GUEST_FUNCTION(clock_display_draw, 0x1d6040)

}  // namespace guest
