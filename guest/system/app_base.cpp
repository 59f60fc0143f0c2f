// The engine's application class: each public operation does the engine's share of one phase of
// the game (start-up, renderer set-up, world start, media stop, frame, display change) and calls
// a hook that the game's own application class implements in its table of operations.
#include <algorithm>
#include <string>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/screen_effects.h"
#include "guest/game_state/game_state.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/platform/cxx.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"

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
  if (movie != 0) movie_system_init(c);
  sound_init(c);
  hook(c, object, APP_HOOK_START);
  text_startup(c);
  script_vm_unload(c);
  routine_module_init(c);
  fxr_fade_reset(c);
  vu1draw_l_init(c);
  fadetoggle_init(c);
  ui_string_banks_init(c, s32(mem_load32(params + START_STRING_BANKS)));
  screen_tint_init(c);
  vu1draw_c_init(c);
  vu1draw_f_init(c);
  mcflow_init(c, s32(mem_load32(params + START_MCFLOW_ARG1)),
              mem_load32(params + START_MCFLOW_ARG2), mem_load32(params + START_MCFLOW_ARG3));
  mcflow_set_name(c, mem_load32(params + START_SIZE1));
  mcflow_set_word0(c, mem_load32(params + START_SIZE2));
  mcflow_set_word1(c, mem_load32(params + START_SIZE3));
  mcflow_set_extra1(c, mem_load32(params + START_PARAM1));
  mcflow_set_extra2(c, mem_load32(params + START_PARAM2));
  heap_lock_top(c);  // what start-up did not take from the top of the heap stays there
}
GUEST_FUNCTION(app_start, 0x1d7d90)

void app_init_renderers(GuestContext& c, u32 object) {
  light_init(c);
  vu1draw_m_init(c);
  vu1draw_h_init(c);
  vu1draw_n_init(c);
  vu1draw_e_init(c);
  vu1draw_g_init(c);
  env_sway_init_all(c);
  hook(c, object, APP_HOOK_RENDERERS);
  routine_player_init(c);
  vu1draw_n_blend_init(c);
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
    seq_module_init(c, s32(scene));
    seq_table_clear(c);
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
  sound_reset_path(c);
  movie_iop_start(c);
  hook(c, object, APP_HOOK_STOP_MEDIA);
}
GUEST_FUNCTION(app_stop_media, 0x1d7fb0)

void app_frame(GuestContext& c, u32 object, f32 dt) {
  light_update_all(c, dt);
  cxx_vcall(c, object, APP_HOOK_FRAME, dt);
  hook(c, object, APP_HOOK_EACH_FRAME);
}
GUEST_FUNCTION(app_frame, 0x1d8000)

void app_display_changed(GuestContext& c, u32) {
  disp_mode_apply(c);
  log_layout(c);
  disp_clip_reset(c);
  draw_vu1_blocks_init(c);
  sys_timer_update(c);
  sys_timer_update(c);
}
GUEST_FUNCTION(app_display_changed, 0x1d8060)

}  // namespace guest
