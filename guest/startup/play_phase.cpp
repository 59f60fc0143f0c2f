// The play phase, phase 4 of the phase machine: its construction, its four phase slots (init,
// enter, leave, update), the load, reset and unload of a run, the HUD layout and the
// destructors of the phase and of its two menu members. A load that found no main pack for its
// level plays nothing: the phase is done at once and leaves for the menus.
#include "guest/front_end/front_end.h"
#include "guest/front_end/message_box.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/menus/menu_panels.h"
#include "guest/menus/menus.h"
#include "guest/render_lists/render_lists.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup_private.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "runtime/core/owned_memory.h"

namespace guest {

using namespace startup;

namespace play_phase_detail {

// Embedded UiWidgets: screen fades at +2544 and +2564, listener words at +2660 and +2664.
constexpr u32 WIDGET_FADE_A = 2544, WIDGET_FADE_B = 2564, WIDGET_OPEN_LISTENER = 2660,
              WIDGET_CLOSE_LISTENER = 2664;
// HUD widget bytes set by the layout.
constexpr u32 HUD_BYTE_2654 = 2654, HUD_BYTE_2655 = 2655;
// Exit-reason cases of the leave.
constexpr u32 EXIT_RETRY = 0x125100, EXIT_NEXT_RUN = 0x125124, EXIT_ADVANCE = 0x125158,
              EXIT_END = 0x125188, EXIT_NONE = 0x1251b4;
constexpr u32 MENU_MODE_LEAVE = 10;
constexpr u32 PATH_BUFFER = 64;

void init_widget(GuestContext& c, u32 w) {
  mem_store32(w, VT_UI_WIDGET);
  fade_init(c, w + WIDGET_FADE_A);
  fade_init(c, w + WIDGET_FADE_B);
  mem_store32(w + WIDGET_OPEN_LISTENER, 0);
  mem_store32(w + WIDGET_CLOSE_LISTENER, 0);
}

void init_listener(u32 l, u32 base_vt, u32 vt, u32 target, u32 pmf) {
  mem_store32(l, base_vt);
  mem_store32(l, vt);
  mem_store32(l + LISTENER_TARGET, target);
  for (u32 i = 0; i < 12; i += 4) mem_store32(l + LISTENER_PMF + i, mem_load32(pmf + i));
}

// True when the engine variable of that name exists; its value word in *value.
bool find_var(GuestContext& c, u32 name, u32* value) {
  const u32 v = sys_var_find(c, name);
  if (v == 0) return false;
  *value = mem_load32(v);
  return true;
}

u32 profile(GuestContext& c) { return state_get_profile(c, G_GAME_STATE); }

}  // namespace play_phase_detail

using namespace play_phase_detail;

u32 game_play_ctor(GuestContext& c, u32 p) {
  game_phase_ctor(c, p);
  mem_store32(p, VT_PLAY);
  fade_init(c, p + PP_FADE);
  init_widget(c, p + PP_WIDGET_A);
  init_widget(c, p + PP_WIDGET_B);
  msgbox_ctor(c, p + PP_HUD);
  msgbox_ctor(c, p + PP_HUD_B);
  pause_ctor(c, p + PP_MENU_WIDGET);
  endmenu_ctor(c, p + PP_MENU_OBJECT);
  mem_store32(p + PP_PAUSE_LISTENER, 0);
  init_listener(p + PP_OPEN_LISTENER, VT_OPEN_LISTENER_BASE, VT_OPEN_LISTENER, p,
                OPEN_LISTENER_PMF);
  init_listener(p + PP_CLOSE_LISTENER, VT_CLOSE_LISTENER_BASE, VT_CLOSE_LISTENER, p,
                CLOSE_LISTENER_PMF);
  return p;
}
GUEST_FUNCTION(game_play_ctor, 0x124a50)

void game_play_init(GuestContext& c, u32 p) {
  mem_store32(p + PP_FADE_STATE, 0);
  mem_store32(G_PENDING_PAD, u32(-1));
  mem_store8(G_PENDING_PAD_FLAG, 0);
  mem_storef(G_REQUEST_SECONDS, 0.0f);
  mem_storef(G_REQUEST_SCALE, 1.0f);
  mem_store32(G_REQUEST_INDEX, 0);
  mem_store8(G_REQUEST_PULSE, 0);
  mem_store8(p + PP_CLAMP_30, 0);
  u32 value = 0;
  if (find_var(c, VAR_CLAMP_30, &value) && value != 0) mem_store8(p + PP_CLAMP_30, 1);
  if (find_var(c, VAR_FLAG, &value) && value != 0) mem_store8(G_VAR_FLAG, 1);
  mem_store32(p + PP_MODE, 0);
}
GUEST_FUNCTION(game_play_init, 0x124e10)

void game_play_enter(GuestContext& c, u32 p, u32) {
  game_loadscreen_start(c);
  const u32 mode = mem_load32(p + PP_MODE);
  if (mode == 1) {
    mem_store8(owned::PLAY_NO_LEVEL, 0);
    game_play_reset(c, p);
    game_level_rewind(c);
    game_play_load(c, p);
    mem_store32(p + PP_STATE, PLAY_RUNNING);
    mem_store32(p + PP_TRANSITION, 6);
    game_scripts_start(c);
  } else if (mode == 0 || mode == 2) {
    GuestFrame frame(c, PATH_BUFFER);
    const u32 path = frame.at(0);
    const u32 entry = profile_current_entry(c, profile(c));
    pentry_format_name(c, entry, path);
    const u32 flow = mem_load32(G_FLOW_PTR);
    cxx_vcall(c, flow, FLOW_PACK, 1u);
    cxx_vcall(c, flow, FLOW_SET, 0u);
    u32 value = 0;
    if (find_var(c, VAR_FLOW, &value)) cxx_vcall(c, flow, FLOW_SET, value);
    game_play_reset(c, p);
    game_play_load_tables(c, p, path);
    // A level whose main pack is missing or refused (its load said so) has nothing to play: no
    // module is started on it, no attempt begins, and the phase leaves for the menus at once.
    const bool no_level = mem_load32(GAME_LEVEL + GL_PACK_MAIN) == 0;
    mem_store8(owned::PLAY_NO_LEVEL, no_level ? 1 : 0);
    if (!no_level) game_play_load(c, p);
    mem_store32(p + PP_STATE, PLAY_LOADED);
    mem_store32(p + PP_TRANSITION, 0);
    if (!no_level) profile_attempt_begin(c, profile(c));
  }
  game_loadscreen_stop(c);
  pad_set_callbacks(c, PAD_DEVICE, PAD_CALLBACK_PAUSE, PAD_CALLBACK_CHANGE,
                   PAD_CALLBACK_SELECT);
  pad_set_notify(c, PAD_DEVICE, 0u);
  sys_timer_update(c);
  sys_timer_update(c);
  disp_set_two_vblank_mode(c, 1u);
  game_play_after_enter(c, p);
}
GUEST_FUNCTION(game_play_enter, 0x124ed0)

void game_play_reset(GuestContext& c, u32 p) {
  game_modules_reset(c);
  cxx_vcall(c, p + PP_MENU_WIDGET, MENU_RESET);
  cxx_vcall(c, p + PP_MENU_OBJECT, MENU_RESET);
  mem_storef(p + PP_FADE_RATE, 5.0f);
  mem_store32(p + PP_FADE_STATE, 1);
  mem_storef(p + PP_FADE_LEVEL, 0.0f);
  fade_set_color(c, p + PP_FADE, 0u, 0u, 0u);
  mem_storef(p + PP_FADE_SCALE, 1.0f);
  mem_store32(p + PP_EXIT_REASON, 0);
  mem_store8(p + PP_BYTE_11893, 0);
  mem_store8(p + PP_BYTE_11892, 0);
  mem_store32(p + PP_PAUSE_LISTENER, 0);
}
GUEST_FUNCTION(game_play_reset, 0x1252f0)

void game_play_load_tables(GuestContext& c, u32, u32 path) {
  game_level_clear(c);
  game_pack_load(c, path, 0);
  table_select_14(c, path);
}
GUEST_FUNCTION(game_play_load_tables, 0x125380)

void game_play_load(GuestContext& c, u32 p) {
  game_hud_init(c, p);
  game_modules_init(c);
  game_play_seed_init(c);
  menu_reset_state_records(c);
  heap_lock(c);
  game_msg_set(c, G_MSG_1, ui_string_get(c, MSG_BANK, MSG_1_ENTRY));
  game_msg_set(c, G_MSG_2, ui_string_get(c, MSG_BANK, MSG_2_ENTRY));
  game_msg_set(c, G_MSG_3, ui_string_get(c, MSG_BANK, MSG_3_ENTRY));
  mem_store32(G_MENU_SINGLETON, menu_singleton_get(c));
}
GUEST_FUNCTION(game_play_load, 0x1253c0)

void game_play_unload(GuestContext& c, u32) {
  game_modules_release(c);
  iopcmd_file_close_all(c);
  iopcmd_file_forget_free_slots();
  heap_reset(c);
  dtype_slots_reset(c);
  dtype_forget_slots(c);
  const u32 flow = mem_load32(G_FLOW_PTR);
  cxx_vcall(c, flow, FLOW_PACK, 0u);
}
GUEST_FUNCTION(game_play_unload, 0x125460)

void game_hud_layout(GuestContext& c, u32 p) {
  const u32 w = p + PP_HUD;
  msgbox_setup(c, w);
  widget_set_byte2647(c, w, 0);
  mem_store8(w + HUD_BYTE_2654, 0);
  mem_store8(w + HUD_BYTE_2655, 1);
  const s32 h = fpu_cvt_w(mem_loadf(G_DISP_H));
  const s32 line = s32(text_font_line_height(c, 0));
  field_set_w48(c, w, u32((h - 200) / 2 + 3 * line));
}
GUEST_FUNCTION(game_hud_layout, 0x125540)

u32 game_play_update(GuestContext& c, u32 p) {
  disp_frame_begin(c);
  disp_present(c);
  sys_timer_update(c);
  console_tick(c, mem_loadf(G_FRAME_STEP));
  if (mem_load8(owned::PLAY_NO_LEVEL) != 0) {
    // No level was loaded: the phase is done.
    disp_frame_end(c);
    return 1;
  }
  if (log_sema_enabled(c) != 0) {
    // The loading-screen task draws: only the log moves this frame.
    log_tick(c, mem_loadf(G_FRAME_STEP));
    log_draw(c);
  } else {
    game_play_input_step(c, p);
    if (game_frame_update(c, p) != 0) {
      disp_frame_end(c);
      return 1;
    }
  }
  disp_frame_end(c);
  game_play_idle(c, p);
  return 0;
}
GUEST_FUNCTION(game_play_update, 0x125240)

void game_play_input_step(GuestContext& c, u32) {
  const u32 slot = pad_get_slot(c, PAD_DEVICE, 0u, 1u);
  if (slot != 0) cxx_vcall(c, slot, PAD_SET_MODE, 1u, 0u);
  if (mem_load8(G_HOLD_REQUEST) != 0) {
    sys_timer_hold(c);
    mem_store8(G_HOLD_REQUEST, 0);
  }
  shared_return_void(c);
  handler_global_set(c, 0);
}
GUEST_FUNCTION(game_play_input_step, 0x1254b0)

void game_play_idle(GuestContext& c, u32) { shared_return_void(c); }
GUEST_FUNCTION(game_play_idle, 0x125530)

void game_play_leave(GuestContext& c, u32 p) {
  pad_set_notify(c, PAD_DEVICE, 0u);
  disp_wait_packets(c);
  task_start_vsync_draw(c, 1u);
  sound_reset(c);
  sound_set_global_pause(c, 0);
  const u32 overlay = mem_load32(p + PP_OVERLAY);
  if (overlay != 0) {
    cxx_vcall(c, overlay, MENU_RELEASE);
    mem_store32(p + PP_OVERLAY, 0);
  }
  // A transition movie that still runs (stopped at its entry's end time, decoded on until it
  // ends) is the level's and goes with it, as the transition's close would take it: the next
  // movie's open would take its handle over, and its decoder and its arena block stay taken.
  if (mem_load8(G_MOVIE_OPEN) != 0) {
    mem_store8(G_MOVIE_OPEN, 0);
    movie_close(c);
  }
  const u32 reason = mem_load32(p + PP_EXIT_REASON);
  if (mem_load8(owned::PLAY_NO_LEVEL) != 0) {
    // Nothing was played: what the failed load left goes, and the menus come back, as they
    // were when the level was chosen.
    mem_store8(owned::PLAY_NO_LEVEL, 0);
    game_play_unload(c, p);
    mem_store32(p + PP_MODE, 0);
    mem_store32(p + PHASE_NEXT, 3);
  } else if (reason < 6) {
    const u32 target = mem_load32(EXIT_TABLE + 4 * reason);
    switch (target) {
      case EXIT_RETRY:
        profile_restore_checkpoint(c, profile(c));
        mem_store32(p + PP_MODE, 1);
        mem_store32(p + PHASE_NEXT, 4);
        break;
      case EXIT_NEXT_RUN:
        game_res_word_set(c, 2);
        profile_restore_backup(c, profile(c));
        game_play_unload(c, p);
        mem_store32(p + PP_MODE, 2);
        mem_store32(p + PHASE_NEXT, 4);
        break;
      case EXIT_ADVANCE:
        menu_set_mode(c, MENU_MODE_LEAVE);
        profile_restore_backup(c, profile(c));
        game_play_unload(c, p);
        mem_store32(p + PP_MODE, 0);
        mem_store32(p + PHASE_NEXT, 3);
        break;
      case EXIT_END:
        menu_set_mode(c, MENU_MODE_LEAVE);
        game_play_unload(c, p);
        profile_attempt_complete(c, profile(c));
        mem_store32(p + PP_MODE, 0);
        mem_store32(p + PHASE_NEXT, 3);
        break;
      case EXIT_NONE:
        break;
      default:
        reg_set_u32(c, R_A0, p);
        ps2_call_tail(c, target);
        break;
    }
  }
  if (mem_load32(p + PHASE_NEXT) == 3) mem_storef(G_REQUEST_SECONDS, 0.0f);
  if (mem_load32(G_TIMER_PAUSE_A) != 0) sys_timer_resume_a(c);
  if (mem_load32(G_TIMER_PAUSE_B) != 0) sys_timer_resume_b(c);
  if (mem_load32(G_TIMER_HOLD_B) != 0) sys_timer_fixed_step_off(c);
  shared_return_void(c);
  disp_set_two_vblank_mode(c, 0u);
  pad_set_callbacks(c, PAD_DEVICE, 0u, 0u, 0u);
}
GUEST_FUNCTION(game_play_leave, 0x125070)

void game_msg_set(GuestContext&, u32 message, u32 text) {
  mem_store32(message + MSG_TEXT, text);
  mem_storef(message + MSG_AGE, 3.0f);
}
GUEST_FUNCTION(game_msg_set, 0x124830)

u32 game_obj_base_dtor(GuestContext&, u32 object, s16) {
  return destroy_object(object, {VT_OBJ_BASE});
}
GUEST_FUNCTION(game_obj_base_dtor, 0x1247c0)

// The menu members' nested parts are restored in turn, down to their common base.
u32 game_menu_obj_dtor(GuestContext&, u32 object, s16) {
  return destroy_object(object, {VT_MENU_OBJECT, 0x399060, 0x398800, 0x398870, VT_OBJ_BASE});
}
GUEST_FUNCTION(game_menu_obj_dtor, 0x124b90)

u32 game_menu_widget_dtor(GuestContext&, u32 object, s16) {
  return destroy_object(object, {VT_MENU_WIDGET, 0x398960, 0x3988f0, 0x399060, 0x3986f0, 0x396b70,
                                 VT_OBJ_BASE});
}
GUEST_FUNCTION(game_menu_widget_dtor, 0x124c50)

u32 game_play_dtor(GuestContext& c, u32 p, s16) {
  if (p == 0) return 0;
  mem_store32(p, VT_PLAY);
  game_menu_obj_dtor(c, p + PP_MENU_OBJECT, 0);
  game_menu_widget_dtor(c, p + PP_MENU_WIDGET, 0);
  mem_store32(p, VT_PHASE_BASE);
  return p;
}
GUEST_FUNCTION(game_play_dtor, 0x124100)

}  // namespace guest
