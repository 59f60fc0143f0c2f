// The front-end mode: the menus over a fade, the attract movie after 30 idle seconds or the
// movie a menu asked for, and, when the menus reach a final choice, the fade-out and the next
// mode (play, the front end again, or none), over the menu manager of guest/menus.
#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/front_end/menus.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {
namespace frontend_mode_detail {

s32 fem_word(u32 at) { return s32(mem_load32(at)); }

void fade_to(u32 mode, s32 state) { mem_store32(mode + FEM_FADE_STATE, u32(state)); }

}  // namespace frontend_mode_detail

using namespace frontend_mode_detail;

void frontend_init(GuestContext& c, u32 mode) {
  mem_store32(mode + FEM_PREVIOUS, 0);
  mem_store8(mode + FEM_NO_ATTRACT, sys_var_find(c, FE_NO_ATTRACT_VAR) != 0 ? 1 : 0);
}
GUEST_FUNCTION(frontend_init, 0x2a3d20)

void frontend_enter(GuestContext& c, u32 mode, s32 previous) {
  mem_store32(mode + FEM_PREVIOUS, u32(previous));
  mem_store32(mode + GMODE_NEXT, 0);
  mem_store8(FE_PROGRESSIVE_COPY, mem_load8(DISP_PROGRESSIVE));
  mem_store32(FE_SCREEN_MODE_COPY, u32(state_get_w5c(c, 0)));
  menu_load(c);
  frontend_begin_menus(c, mode);
  menu_enter_current(c);
  task_stop_vsync_draw(c);
  sys_timer_reset(c);
  rumble_reset_all(c);
  // The menu layer resolves the markup tags of texts while the front end runs.
  mem_store32(FE_TAG_HANDLER, menu_singleton_get(c));
  menu_reset_state_records(c);
}
GUEST_FUNCTION(frontend_enter, 0x2a3d60)

void frontend_begin_menus(GuestContext&, u32 mode) {
  mem_store32(mode + FEM_STATE, u32(FEM_MENUS));
  mem_store32(mode + FEM_OUTCOME, u32(FEM_OUTCOME_AGAIN));
  // A duration that is no time (0, negative or NaN) is the default one.
  if (!(mem_loadf(FE_FADE_SECONDS) > 0.0f)) mem_storef(FE_FADE_SECONDS, FE_DEFAULT_FADE_SECONDS);
  mem_storef(mode + FEM_FADE_RATE, fpu_div(1.0f, mem_loadf(FE_FADE_SECONDS)));
  fade_to(mode, GMODE_FADE_IN);
  mem_storef(mode + FEM_FADE_LEVEL, 0.0f);
  mem_storef(mode + FEM_IDLE, 0.0f);
}
GUEST_FUNCTION(frontend_begin_menus, 0x2a40b0)

u32 frontend_update(GuestContext& c, u32 mode) {
  u32 r = 0;
  if (u32(fem_word(mode + FEM_STATE)) <= u32(FEM_LEAVING)) r = frontend_frame(c, mode);
  const u8 progressive = mem_load8(DISP_PROGRESSIVE);
  if (progressive != mem_load8(FE_PROGRESSIVE_COPY)) {
    mem_store8(FE_PROGRESSIVE_COPY, progressive);
    if (const u32 app = mem_load32(FE_APP_POINTER); app != 0) cxx_vcall(c, app, FE_APP_DISPLAY_CHANGED);
  }
  const s32 screen_mode = state_get_w5c(c, 0);
  if (screen_mode != fem_word(FE_SCREEN_MODE_COPY)) {
    mem_store32(FE_SCREEN_MODE_COPY, u32(screen_mode));
    menu_refresh(c);
  }
  return r;
}
GUEST_FUNCTION(frontend_update, 0x2a3e90)

u32 frontend_frame(GuestContext& c, u32 mode) {
  u32 r = 0;
  disp_frame_begin(c);
  disp_present(c);
  // The movie picture is not cleared: the fade is drawn over it.
  if (fem_word(mode + FEM_STATE) != FEM_MOVIE) disp_clear_surface(c, 0, 0, 0, 0);
  sys_timer_update(c);
  iopcmd_file_cmd12(c);
  const f32 dt = fe_frame_time(mem_loadf(FE_FRAME_STEP));
  console_tick(c, dt);
  rumble_update(c, dt);
  if (log_sema_enabled(c) != 0) {
    // The vsync draw task still runs: only the log overlay moves.
    log_tick(c, dt);
    log_draw(c);
  } else {
    fade_update(c, mode + FEM_FADE, dt);
    if (fem_word(mode + FEM_STATE) == FEM_MOVIE) {
      frontend_movie_step(c, mode, dt);
    } else {
      r = frontend_menus_step(c, mode, dt);
      if (fem_word(mode + FEM_STATE) == FEM_FADING_FOR_MOVIE &&
          fem_word(mode + FEM_FADE_STATE) == GMODE_FADED_OUT) {
        mem_store32(mode + FEM_MOVIE_STATE, u32(FEM_MOVIE_PREPARE));
        mem_store32(mode + FEM_STATE, u32(FEM_MOVIE));
      } else {
        frontend_menus_draw(c, mode, dt);
      }
    }
    fade_draw(c, mode + FEM_FADE, 1.0f);
  }
  disp_frame_end(c);
  return r;
}
GUEST_FUNCTION(frontend_frame, 0x2a3f60)

u32 frontend_menus_step(GuestContext& c, u32 mode, f32 dt) {
  dt = fe_frame_time(dt);
  const s32 state = fem_word(mode + FEM_STATE);
  if (state == FEM_LEAVING) return fem_word(mode + FEM_FADE_STATE) == GMODE_FADED_OUT ? 1 : 0;
  if (menu_update(c, dt) == 0) {
    if (mem_load8(mode + FEM_NO_ATTRACT) == 0 && menu_idle_query(c) != 0) {
      mem_storef(mode + FEM_IDLE, fpu_add(mem_loadf(mode + FEM_IDLE), dt));
    } else if (state != FEM_FADING_FOR_MOVIE) {
      mem_store32(mode + FEM_STATE, u32(FEM_MENUS));
      fade_to(mode, GMODE_FADE_IN);
      mem_storef(mode + FEM_IDLE, 0.0f);
    }
    // The fade-out ends exactly when the idle time reaches the attract limit.
    const f32 limit = fpu_sub(FE_ATTRACT_SECONDS, mem_loadf(FE_FADE_SECONDS));
    if (limit > mem_loadf(mode + FEM_IDLE) && mem_load8(FE_MOVIE_REQUEST) == 0) return 0;
    if (fem_word(mode + FEM_STATE) != FEM_FADING_FOR_MOVIE) {
      fade_to(mode, GMODE_FADE_OUT);
      mem_storef(mode + FEM_IDLE, 0.0f);
      mem_store32(mode + FEM_STATE, u32(FEM_FADING_FOR_MOVIE));
      music_request(c, FE_MUSIC_MOVIE);
    }
    return 0;
  }
  mem_storef(mode + FEM_IDLE, 0.0f);
  GuestFrame f(c, 16);
  if (menu_leave(c, f.at(0)) != 0) {
    const s32 choice = fem_word(f.at(0));
    const s32 outcome = choice == 0 ? FEM_OUTCOME_QUIT : choice == 1 ? FEM_OUTCOME_AGAIN
                                                                     : FEM_OUTCOME_PLAY;
    mem_store32(mode + FEM_OUTCOME, u32(outcome));
    fade_to(mode, GMODE_FADE_OUT);
    mem_store32(mode + FEM_STATE, u32(FEM_LEAVING));
    music_request(c, FE_MUSIC_LEAVE);
  }
  return 0;
}
GUEST_FUNCTION(frontend_menus_step, 0x2a4100)

void frontend_menus_draw(GuestContext& c, u32, f32 dt) {
  menu_draw_setup(c);
  menu_draw(c, dt);
}
GUEST_FUNCTION(frontend_menus_draw, 0x2a4500)

void frontend_exit(GuestContext& c, u32 mode) {
  disp_wait_packets(c);
  switch (fem_word(mode + FEM_OUTCOME)) {
    case FEM_OUTCOME_QUIT: mem_store32(mode + GMODE_NEXT, u32(GMODE_NONE)); break;
    case FEM_OUTCOME_AGAIN: mem_store32(mode + GMODE_NEXT, u32(GMODE_FRONT_END)); break;
    case FEM_OUTCOME_PLAY: mem_store32(mode + GMODE_NEXT, u32(GMODE_PLAY)); break;
    default: break;
  }
  if (mem_load32(mode + GMODE_NEXT) != 0) task_start_vsync_draw(c, 1);
  music_stop_now(c);
  sound_reset(c);
  menu_mark_unloaded(c);
  // The menus' memory goes back to the heap: nothing a later mode looks up or writes to the card
  // names it (their archives, their directory slot, the save data they handed on, their tables,
  // the main menu's pages).
  mem_store32(MENU_SYSTEM + MSYS_ARCHIVE_A, 0);
  mem_store32(MENU_SYSTEM + MSYS_ARCHIVE_B, 0);
  game_keytable_clear(c, MENU_KEYTABLE_SLOT);
  save_set_buffer(c, 0, 0);
  menu_tables_forget(c);
  main_menu_forget_pages(c);
  heap_reset(c);
}
GUEST_FUNCTION(frontend_exit, 0x2a3de0)

// ---- the movie sequence ----

namespace frontend_mode_detail {

s32 open_movie(GuestContext& c) {
  if (mem_load8(FE_MOVIE_REQUEST) == 0) return movie_open_simple(c, FE_ATTRACT_MOVIE);
  u32 record = game_keytable_find(c, FE_MOVIE_SLOT, s32(FE_MOVIE_KEY1),
                                  fem_word(FE_MOVIE_KEY));
  if (record != 0) record = table16_find(c, record, s32(FE_MOVIE_RESOURCE));
  // The player writes its event record's words: an object the directory made of another class
  // (24 bytes, most of them) or none at all is no such record (one line).
  if (!keyed_holder_is(record, res_type_class(FE_MOVIE_RESOURCE), "movie", "event record"))
    record = 0;
  return movie_open(c, FE_MOVIE_NAME, record);
}

// The movie ended, was skipped or is gone: a one-second fade-out.
void fade_out_after_end(u32 mode) {
  mem_storef(mode + FEM_FADE_RATE, 1.0f);
  fade_to(mode, GMODE_FADE_OUT);
  mem_store32(mode + FEM_MOVIE_STATE, u32(FEM_MOVIE_FADING));
}

}  // namespace frontend_mode_detail

void frontend_movie_step(GuestContext& c, u32 mode, f32) {
  switch (fem_word(mode + FEM_MOVIE_STATE)) {
    case FEM_MOVIE_PREPARE: {
      sound_set_streams_blocked(c, 1);
      if (sound_streams_fade_out(c, 0) != 0) return;  // a stream is still busy: next frame
      const f32 d = fe_frame_time(mem_loadf(FE_MOVIE_FADE_SECONDS));  // no time: no fades
      if (d == 0.0f) {
        fade_to(mode, GMODE_SHOWN);
        mem_storef(mode + FEM_FADE_LEVEL, 1.0f);
      } else {
        mem_storef(mode + FEM_FADE_RATE, fpu_div(1.0f, d));
        fade_to(mode, GMODE_FADE_IN);
      }
      movie_fade_volume(c, 0.0f, 0.0f);
      movie_fade_volume(c, state_get_f64(c, 0), d);
      if (open_movie(c) == MOVIE_PLAYING) {
        disp_set_two_vblank_mode(c, 1);
        mem_store32(mode + FEM_MOVIE_STATE, u32(FEM_MOVIE_PLAYING));
      } else {
        mem_store32(mode + FEM_MOVIE_STATE, u32(FEM_MOVIE_RETURN));
      }
      return;
    }
    case FEM_MOVIE_PLAYING: {
      if (movie_update(c) != 0 || movie_skip_requested(c, 0) != 0) {
        fade_out_after_end(mode);
        return;
      }
      const f32 left = movie_time_left(c);
      if (left <= 0.0f) {
        movie_close(c);
        fade_out_after_end(mode);
        return;
      }
      const f32 d = fe_frame_time(mem_loadf(FE_MOVIE_FADE_SECONDS));
      if (d == 0.0f || left > d) return;
      // Picture and sound reach zero at the movie's last frame.
      movie_fade_volume(c, 0.0f, left);
      mem_storef(mode + FEM_FADE_RATE, fpu_div(1.0f, left));
      fade_to(mode, GMODE_FADE_OUT);
      mem_store32(mode + FEM_MOVIE_STATE, u32(FEM_MOVIE_FADING));
      return;
    }
    case FEM_MOVIE_FADING:
      movie_update(c);
      if (fem_word(mode + FEM_FADE_STATE) == GMODE_FADED_OUT) {
        movie_close(c);
        disp_set_two_vblank_mode(c, 0);
        mem_store32(mode + FEM_MOVIE_STATE, u32(FEM_MOVIE_RETURN));
      }
      return;
    case FEM_MOVIE_RETURN:
      sound_set_streams_blocked(c, 0);
      mem_store32(mode + FEM_STATE, u32(FEM_MENUS));
      mem_storef(mode + FEM_FADE_RATE, fpu_div(1.0f, mem_loadf(FE_FADE_SECONDS)));
      fade_to(mode, GMODE_FADE_IN);
      mem_store8(FE_MOVIE_REQUEST, 0);
      music_request(c, FE_MUSIC_BACK);
      return;
    default: return;
  }
}
GUEST_FUNCTION(frontend_movie_step, 0x2a4250)

}  // namespace guest
