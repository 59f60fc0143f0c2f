// The engine's application class: each public operation does the engine's share of one phase of
// the game (start-up, renderer set-up, world start, media stop, frame, display change) and calls
// a hook that the game's own application class implements in its table of operations.
#include <algorithm>
#include <string>

#include "guest/display/display.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/system/system.h"

namespace guest {
namespace app_base_detail {

constexpr u32 APP_TABLE = 0, APP_MOVIE_FLAG = 4;
constexpr u32 APP_BASE_TABLE = 0x3950f0;

// Operations of the game's class that the engine calls, by offset in the table.
constexpr u32 APP_HOOK_EACH_FRAME = 36, APP_HOOK_START = 40, APP_HOOK_RENDERERS = 44;
constexpr u32 APP_HOOK_FORWARD = 48, APP_HOOK_WORLD = 52, APP_HOOK_STOP_MEDIA = 56;
constexpr u32 APP_HOOK_FRAME = 60;

// AppStartParams.
constexpr u32 START_MCFLOW_ARG3 = 0, START_STRING_BANKS = 4, START_MCFLOW_ARG1 = 8;
constexpr u32 START_MCFLOW_ARG2 = 12, START_SIZE1 = 16, START_SIZE2 = 20, START_SIZE3 = 24;
constexpr u32 START_PARAM1 = 28, START_PARAM2 = 32, START_MOVIE_FLAG = 36;

// Log line of a failed script binding.
constexpr u32 APP_BIND_FAILED_TEXT = 0x380bf0;
constexpr size_t APP_TEXT_LIMIT = 256;

// Routines of other modules, by guest entry address until they are translated.
constexpr u32 MOVIE_MODULE_INIT = 0x28f4e0, MOVIE_MODULE_STOP = 0x28f5a0;
constexpr u32 SOUND_INIT = 0x2659a0, SOUND_STOP = 0x265a50;
constexpr u32 TEXT_SYSTEM_INIT = 0x1e31b0;
constexpr u32 FXR_OVERLAY_INIT = 0x272310, FXR_MODULE_INIT = 0x2742b0;
constexpr u32 VU1DRAW_C_INIT = 0x254510, VU1DRAW_E_INIT = 0x255910, VU1DRAW_F_INIT = 0x256250;
constexpr u32 VU1DRAW_G_INIT = 0x258dc0, VU1DRAW_H_INIT = 0x259170, VU1DRAW_L_INIT = 0x260ab0;
constexpr u32 VU1DRAW_M_INIT = 0x260b90, VU1DRAW_N_INIT = 0x262060, VU1DRAW_N_CLEAR = 0x262e40;
constexpr u32 UI_STRING_BANKS_INIT = 0x290970, UI_STATE_CLEAR = 0x293060;
constexpr u32 MCFLOW_INIT = 0x273910, MCFLOW_SET_SIZE1 = 0x273a60, MCFLOW_SET_SIZE2 = 0x273a80;
constexpr u32 MCFLOW_SET_SIZE3 = 0x273a90, MCFLOW_SET_PARAM1 = 0x273f30, MCFLOW_SET_PARAM2 = 0x273f40;
constexpr u32 RLIST_INIT = 0x1ec960, RLIST_FRAME = 0x1ecd60;
constexpr u32 DRAW_METHOD_INIT = 0x22d180, DRAW_VU1_RENDER_A = 0x220fc0;
constexpr u32 SEQ_TABLE_LOAD = 0x1d80b0, SEQ_TABLE_CLEAR = 0x1d8220;

void hook(GuestContext& c, u32 object, u32 offset) {
  cxx_vcall(c, object, offset);
}

// The guest text of a log line, at most APP_TEXT_LIMIT bytes and never past its memory region,
// without its line ends.
std::string app_text(u32 at) {
  std::string s;
  const size_t left = std::min<size_t>(APP_TEXT_LIMIT, mem_region_left(at));
  for (size_t i = 0; i < left; ++i) {
    const u8 ch = mem_load8(at + u32(i));
    if (ch == 0) break;
    if (ch != '\n' && ch != '\r') s += char(ch);
  }
  return s;
}

}  // namespace app_base_detail

using namespace app_base_detail;

void app_base_construct(GuestContext&, u32 object) {
  mem_store32(object + APP_TABLE, APP_BASE_TABLE);
  mem_store8(object + APP_MOVIE_FLAG, 0);
}
GUEST_FUNCTION(app_base_construct, 0x1d7d70)

void app_start(GuestContext& c, u32 object, u32 params) {
  const u8 movie = mem_load8(params + START_MOVIE_FLAG);
  mem_store8(object + APP_MOVIE_FLAG, movie);
  if (movie != 0) ps2_call(c, MOVIE_MODULE_INIT);
  ps2_call(c, SOUND_INIT);
  hook(c, object, APP_HOOK_START);
  ps2_call(c, TEXT_SYSTEM_INIT);
  script_vm_unload(c);
  routine_module_init(c);
  for (u32 init : {FXR_OVERLAY_INIT, VU1DRAW_L_INIT, FXR_MODULE_INIT}) ps2_call(c, init);
  ps2_invoke(c, UI_STRING_BANKS_INIT, mem_load32(params + START_STRING_BANKS));
  for (u32 init : {UI_STATE_CLEAR, VU1DRAW_C_INIT, VU1DRAW_F_INIT}) ps2_call(c, init);
  ps2_invoke(c, MCFLOW_INIT, mem_load32(params + START_MCFLOW_ARG1),
             mem_load32(params + START_MCFLOW_ARG2), mem_load32(params + START_MCFLOW_ARG3));
  ps2_invoke(c, MCFLOW_SET_SIZE1, mem_load32(params + START_SIZE1));
  ps2_invoke(c, MCFLOW_SET_SIZE2, mem_load32(params + START_SIZE2));
  ps2_invoke(c, MCFLOW_SET_SIZE3, mem_load32(params + START_SIZE3));
  ps2_invoke(c, MCFLOW_SET_PARAM1, mem_load32(params + START_PARAM1));
  ps2_invoke(c, MCFLOW_SET_PARAM2, mem_load32(params + START_PARAM2));
  heap_lock_top(c);  // what start-up did not take from the top of the heap stays there
}
GUEST_FUNCTION(app_start, 0x1d7d90)

void app_init_renderers(GuestContext& c, u32 object) {
  for (u32 init : {RLIST_INIT, VU1DRAW_M_INIT, VU1DRAW_H_INIT, VU1DRAW_N_INIT, VU1DRAW_E_INIT,
                   VU1DRAW_G_INIT, DRAW_METHOD_INIT})
    ps2_call(c, init);
  hook(c, object, APP_HOOK_RENDERERS);
  routine_player_init(c);
  ps2_call(c, VU1DRAW_N_CLEAR);
}
GUEST_FUNCTION(app_init_renderers, 0x1d7e80)

// A jump to the hook: every argument register and the hook's result pass through unchanged.
void app_forward_48(GuestContext& c, u32 object) {
  reg_set_u32(c, R_A0, object);
  ps2_call_tail(c, cxx_vslot(object, APP_HOOK_FORWARD));
}
GUEST_FUNCTION(app_forward_48, 0x1d7f10)

// The game cannot go on without its script statics: the guest stops here for good, the
// program ends with the log line.
void app_begin_world(GuestContext& c, u32 object, u32 scene, u32 skip_scene) {
  if (skip_scene == 0) {
    ps2_invoke(c, SEQ_TABLE_LOAD, scene);
    ps2_call(c, SEQ_TABLE_CLEAR);
  }
  if (script_bind_static_instances(c, 0) == 0) {
    log_printf(c, APP_BIND_FAILED_TEXT);
    guest_ramdump();
    guest_fatal("[system] script statics not bound, the game stops: %s",
                app_text(APP_BIND_FAILED_TEXT).c_str());
  }
  hook(c, object, APP_HOOK_WORLD);
}
GUEST_FUNCTION(app_begin_world, 0x1d7f20)

void app_stop_media(GuestContext& c, u32 object) {
  ps2_call(c, SOUND_STOP);
  ps2_call(c, MOVIE_MODULE_STOP);
  hook(c, object, APP_HOOK_STOP_MEDIA);
}
GUEST_FUNCTION(app_stop_media, 0x1d7fb0)

void app_frame(GuestContext& c, u32 object, f32 dt) {
  ps2_invoke(c, RLIST_FRAME, dt);
  cxx_vcall(c, object, APP_HOOK_FRAME, dt);
  hook(c, object, APP_HOOK_EACH_FRAME);
}
GUEST_FUNCTION(app_frame, 0x1d8000)

void app_display_changed(GuestContext& c, u32) {
  disp_mode_apply(c);
  log_layout(c);
  disp_clip_reset(c);
  ps2_call(c, DRAW_VU1_RENDER_A);
  sys_timer_update(c);
  sys_timer_update(c);
}
GUEST_FUNCTION(app_display_changed, 0x1d8060)

}  // namespace guest
