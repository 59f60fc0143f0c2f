// The boot flow: the game mode between the start mode and the front end. Its record, the four
// mode operations, the per-frame state machine, the notice pages, the loading of the interface
// data of the current language, and the helpers its screens share (confirm test, state entries,
// a page of text in the safe area).
#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/math/math.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script/pack_paths.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "runtime/core/jump_cases.h"
#include "runtime/host/diag.h"

namespace guest {
namespace boot_flow_detail {

s32 bf_word(u32 at) { return s32(mem_load32(at)); }
void bf_set_state(u32 flow, s32 state) { mem_store32(flow + BF_STATE, u32(state)); }

// The states in the order of their code in flow_update.
enum FlowCase : s32 {
  CASE_REGION, CASE_LANGUAGE, CASE_CARD_CHECK, CASE_CARD_DIALOG, CASE_AUTOLOAD,
  CASE_FIRST_NOTICE, CASE_NO_SAVE, CASE_FINAL_NOTICE, CASE_COMPLETE
};
// The final notice's fade cases in the order of their code: faded out, fully shown, the rest.
enum FinalFadeCase : s32 { FINAL_FADED_OUT, FINAL_SHOWN, FINAL_OTHER };

// A block the heap had no room for: what needs it is left out.
void bf_no_room(const char* what, u32 bytes, const char* left_out) {
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[boot] no room on the heap for the %s (%u bytes): %s\n", what, bytes, left_out);
}

void bf_images_none(u32 flow) {
  for (u32 i = 0; i < BF_IMAGE_COUNT; ++i) mem_store32(flow + BF_IMAGES + 4 * i, 0);
}

// Interface data that did not load give the flow none: what an earlier load set (the load before
// a region choice) lies in heap the flow's leave gave back, which the heap hands out again. No
// directory, string bank, font or region image is left set.
void bf_data_none(GuestContext& c, u32 flow) {
  game_keytable_clear(c, BF_KEY_SLOT);
  ui_string_banks_clear(c);
  text_init(c);
  bf_images_none(flow);
}

}  // namespace boot_flow_detail

using namespace boot_flow_detail;

// ---- the record's helpers ----

u32 flow_confirm_pressed(GuestContext& c) {
  const s32 slots = pad_slot_count(c, PAD_DEVICE_ADDRESS, 0);
  for (s32 s = 0; s < slots; ++s) {
    const u32 slot = pad_get_slot(c, PAD_DEVICE_ADDRESS, 0, s);
    if (slot != 0 && cxx_vcall<f32>(c, slot, BF_PAD_BUTTON_OP, BF_CONFIRM_MASK) != 0.0f) return 1;
  }
  return 0;
}
GUEST_FUNCTION(flow_confirm_pressed, 0x2aa320)

void flow_enter_first_notice(GuestContext&, u32 flow) {
  mem_storef(flow + BF_TIMER, 0.0f);
  bf_set_state(flow, BF_FIRST_NOTICE);
}
GUEST_FUNCTION(flow_enter_first_notice, 0x2aaef0)

void flow_enter_card_check(GuestContext&, u32 flow) {
  mem_storef(flow + BF_TIMER, 0.0f);
  bf_set_state(flow, BF_CARD_CHECK);
}
GUEST_FUNCTION(flow_enter_card_check, 0x2aaf80)

void flow_draw_page(GuestContext& c, u32, u32 text) {
  text_font_acquire(c, 0);
  text_select_font(c, 0);
  const s32 w = bf_word(DISP_WIDTH), h = bf_word(DISP_HEIGHT);
  const s32 mx = bf_word(DISP_SAFE_X), my = bf_word(DISP_SAFE_Y);
  mem_store32(TEXT_STATE + TLS_COLOUR, mem_load32(BF_TEXT_COLOUR));
  mem_store8(TEXT_STATE + TLS_WORD_MODE, 1);
  mem_store32(TEXT_STATE + TLS_BOX_X, u32(mx));
  mem_store32(TEXT_STATE + TLS_BOX_Y, u32(my));
  mem_store32(TEXT_STATE + TLS_BOX_W, u32(w - 2 * mx));
  mem_store32(TEXT_STATE + TLS_BOX_H, u32(h - 2 * my));
  mem_store32(TEXT_STATE + TLS_ALIGN_X, u32(TEXT_ALIGN_CENTRE));
  mem_store32(TEXT_STATE + TLS_ALIGN_Y, u32(TEXT_ALIGN_CENTRE));
  text_reset_layout(c);
  text_layout(c, text);
  text_draw(c);
  text_font_release(c, 0);
}
GUEST_FUNCTION(flow_draw_page, 0x2ab770)

// ---- the mode ----

void flow_init(GuestContext& c, u32 flow) {
  if (const u32 value = sys_var_find(c, BF_DEBUG_VAR))
    mem_store8(BF_DEBUG_BYTE, mem_load32(value) != 0 ? 1 : 0);
  mem_store32(flow + BF_CARD_PORT, 0);
  mem_store32(flow + BF_CARD_STEP, 0);
}
GUEST_FUNCTION(flow_init, 0x2aa3c0)

void flow_enter(GuestContext& c, u32 flow, s32 previous) {
  menu_set_mode(c, FEMENU_MODE_TITLE);
  mem_store32(flow + GMODE_NEXT, u32(GMODE_FRONT_END));
  mem_storef(flow + BF_FADE_RATE, BF_FADE_RATE_IN);
  mem_store32(flow + BF_FADE_STATE, u32(GMODE_FADE_IN));
  mem_storef(flow + BF_FADE_LEVEL, 0.0f);
  mem_storef(flow + BF_FINAL_TIMER, 0.0f);
  const u32 message = heap_alloc(c, BF_MESSAGE_BYTES);
  if (message == 0) bf_no_room("card message", BF_MESSAGE_BYTES, "the card dialog has no text");
  mem_store32(flow + BF_MESSAGE, message);
  flow_load_data(c, flow);
  if (sys_record_count(c) >= 2 && mem_load8(DISP_VIDEO_STANDARD) != 0) {
    // Re-entered after a region choice: the region's data is loaded, go on.
    if (previous == GMODE_BOOT) {
      flow_enter_first_notice(c, flow);
    } else {
      flow_build_region_menu(c, flow);
      bf_set_state(flow, BF_REGION);
    }
  } else if (sys_ids_differ(c) != 0) {
    flow_build_language_menu(c, flow);
    bf_set_state(flow, BF_LANGUAGE);
  } else {
    flow_enter_first_notice(c, flow);
  }
  task_stop_vsync_draw(c);
  sys_timer_reset(c);
}
GUEST_FUNCTION(flow_enter, 0x2aa420)

u32 flow_update(GuestContext& c, u32 flow) {
  u32 r = 0;
  disp_frame_begin(c);
  disp_present(c);
  disp_clear_surface(c, 0, 0, 0, 0);
  iopcmd_file_cmd12(c);
  f32 dt = fe_frame_time(mem_loadf(FE_FRAME_STEP));
  console_tick(c, dt);
  if (log_sema_enabled(c) != 0) {
    log_tick(c, dt);
    log_draw(c);
    disp_frame_end(c);
    return 0;
  }
  sys_timer_update(c);
  const s32 w = bf_word(DISP_WIDTH), h = bf_word(DISP_HEIGHT);
  rstate_set_viewport(c, w, h, 2);
  const u32 matrix = rstate_get_screen_matrix(c);
  rstate_set_viewport_explicit(c, w, h, 0, 0, matrix);
  rstate_emit(c);
  dt = fe_frame_time(mem_loadf(FE_FRAME_STEP));
  fade_update(c, flow + BF_FADE, dt);
  const u32 state = mem_load32(flow + BF_STATE);
  if (state < BF_STATE_COUNT) {
    switch (jump_case_rank(BF_STATE_TABLE, BF_STATE_COUNT, state, BF_UPDATE_ENTRY,
                           BF_UPDATE_END)) {
      case CASE_REGION: r = flow_region_step(c, flow, dt); break;
      case CASE_LANGUAGE: flow_language_step(c, flow, dt); break;
      case CASE_CARD_CHECK: flow_card_check_step(c, flow, dt); break;
      case CASE_CARD_DIALOG:
        flow_card_dialog_step(c, flow, dt);
        flow_card_dialog_draw(c, flow, dt);
        break;
      case CASE_AUTOLOAD: flow_autoload_step(c, flow); break;
      case CASE_FIRST_NOTICE:
        flow_first_notice_step(c, flow, dt);
        flow_first_notice_draw(c, flow);
        break;
      case CASE_NO_SAVE:
        flow_nosave_step(c, flow);
        flow_nosave_draw(c, flow);
        break;
      case CASE_FINAL_NOTICE:
        flow_final_notice_step(c, flow, dt);
        flow_final_notice_draw(c, flow);
        break;
      case CASE_COMPLETE: r = 1; break;
      default:  // a case outside the routine
        reg_set_u32(c, R_A0, flow);
        c.fpr[12].f = dt;
        ps2_call_tail(c, mem_load32(BF_STATE_TABLE + 4 * state));
        return reg_u32(c, R_V0);
    }
  }
  fade_draw(c, flow + BF_FADE, 1.0f);
  disp_frame_end(c);
  return r;
}
GUEST_FUNCTION(flow_update, 0x2aa5e0)

void flow_exit(GuestContext& c, u32 flow) {
  iopcmd_file_rpc_fn21(c, sys_mode_field20(c));
  if (bf_word(flow + GMODE_NEXT) != GMODE_BOOT) {
    // The intro movies, one after the other (each blocks until it ends).
    mem_store32(flow + BF_MOVIE_INDEX, 0);
    for (;;) {
      const u32 name = mem_load32(BF_INTRO_MOVIES + 4 * mem_load32(flow + BF_MOVIE_INDEX));
      if (name == 0) break;
      movie_play(c, name);
      mem_store32(flow + BF_MOVIE_INDEX, mem_load32(flow + BF_MOVIE_INDEX) + 1);
      guest_back_edge(c, 0x2aa520);
    }
  }
  // The flow's memory goes back to the heap: neither its directory slot nor its own words (the
  // two files' handles, the region images, the card message, the widget's texts) name any of it.
  game_keytable_clear(c, BF_KEY_SLOT);
  mem_store32(flow + BF_PACK_COMMON, 0);
  mem_store32(flow + BF_PACK_LOCAL, 0);
  bf_images_none(flow);
  mem_store32(flow + BF_MESSAGE, 0);
  widget_clear_items(c, flow + BF_WIDGET);
  widget_set_caption(c, flow + BF_WIDGET, 0);
  mem_store32(flow + BF_WIDGET + W_BODY, 0);
  heap_reset(c);
  task_start_vsync_draw(c, 1);
}
GUEST_FUNCTION(flow_exit, 0x2aa520)

// ---- the notice pages ----

void flow_first_notice_step(GuestContext& c, u32 flow, f32 dt) {
  const f32 t = fpu_add(mem_loadf(flow + BF_TIMER), fe_frame_time(dt));
  mem_storef(flow + BF_TIMER, t);
  if (t < BF_NOTICE_MIN) return;
  if (flow_confirm_pressed(c) == 1 || t > BF_NOTICE_MAX) flow_enter_card_check(c, flow);
}
GUEST_FUNCTION(flow_first_notice_step, 0x2ab8c0)

void flow_first_notice_draw(GuestContext& c, u32 flow) {
  flow_draw_page(c, flow, ui_string_get(c, 5, 9));
}
GUEST_FUNCTION(flow_first_notice_draw, 0x2ab950)

void flow_nosave_step(GuestContext& c, u32 flow) {
  if (flow_confirm_pressed(c) == 1) bf_set_state(flow, BF_AUTOLOAD);
}
GUEST_FUNCTION(flow_nosave_step, 0x2aaf00)

void flow_nosave_draw(GuestContext& c, u32 flow) {
  flow_draw_page(c, flow, ui_string_get(c, 0, 53));
}
GUEST_FUNCTION(flow_nosave_draw, 0x2aaf40)

void flow_final_notice_step(GuestContext& c, u32 flow, f32 dt) {
  bool done = false;
  const u32 fade = mem_load32(flow + BF_FADE_STATE);
  if (fade < BF_FADE_STATE_COUNT) {
    switch (jump_case_rank(BF_FINAL_FADE_TABLE, BF_FADE_STATE_COUNT, fade, BF_FINAL_ENTRY,
                           BF_FINAL_END)) {
      case FINAL_FADED_OUT: done = true; break;
      case FINAL_SHOWN: {
        const f32 t = fpu_add(mem_loadf(flow + BF_FINAL_TIMER), fe_frame_time(dt));
        mem_storef(flow + BF_FINAL_TIMER, t);
        if (t >= BF_FINAL_SECONDS) mem_store32(flow + BF_FADE_STATE, u32(GMODE_FADE_OUT));
        break;
      }
      default: break;
    }
  }
  // On the media that carries the boot flow the notice cannot be cut short.
  if (mem_load8(MOVIE_MEDIA_BYTE) == 0 && flow_confirm_pressed(c) == 1) done = true;
  if (!done) return;
  mem_store32(flow + BF_FADE_STATE, u32(GMODE_FADE_IN));
  mem_store32(flow + BF_MOVIE_INDEX, 0);
  mem_store32(flow + BF_DONE, 1);
  bf_set_state(flow, BF_COMPLETE);
}
GUEST_FUNCTION(flow_final_notice_step, 0x2ab660)

void flow_final_notice_draw(GuestContext& c, u32 flow) {
  flow_draw_page(c, flow, ui_string_get(c, 5, 1000));
}
GUEST_FUNCTION(flow_final_notice_draw, 0x2ab730)

// ---- the interface data of the current language ----

u32 flow_load_data(GuestContext& c, u32 flow) {
  log_printf(c, BF_FMT_LOAD_BEGIN);
  clear_and_mark(c, flow + BF_PACK_COMMON);
  clear_and_mark(c, flow + BF_PACK_LOCAL);
  // No file is read into a block the heap could not give: without the first the load fails as
  // a failed read does, without the second the localised data is left out.
  const u32 block = heap_alloc_aligned(c, BF_LOAD_BYTES, BF_LOAD_ALIGN);
  if (block == 0) bf_no_room("interface data", BF_LOAD_BYTES, "it is not loaded");
  if (block == 0 ||
      op_start_and_poll(c, flow + BF_PACK_COMMON, BF_LOAD_BYTES, block, BF_COMMON_FILE, 0) == 0) {
    // A read that failed gives its block back: nothing holds it.
    if (block != 0) heap_release_to(c, block);
    bf_data_none(c, flow);
    return 0;
  }
  {
    // The localised file lies beside the common one: same directory, same file name, under the
    // language's and the video standard's directories. Both buffers hold at most 256 bytes.
    GuestFrame f(c, 2 * BF_PATH_BYTES);
    const u32 dir = f.at(0), path = f.at(BF_PATH_BYTES);
    pack_local_path(c, BF_COMMON_FILE, BF_LOCAL_PATH_FMT, dir, path, BF_PATH_BYTES);
    const u32 block2 = heap_alloc_aligned(c, BF_LOAD_BYTES, BF_LOAD_ALIGN);
    if (block2 != 0) {
      if (op_start_and_poll(c, flow + BF_PACK_LOCAL, BF_LOAD_BYTES, block2, path, 1) == 0)
        heap_release_to(c, block2);  // the localised data is left out, and its block goes back
    } else {
      bf_no_room("localised interface data", BF_LOAD_BYTES, "it is not loaded");
    }
  }
  game_keytable_clear(c, BF_KEY_SLOT);
  const u32 directory = pack_entry_word8(c, flow + BF_PACK_COMMON, 0);
  if (game_keytable_populate(c, BF_KEY_SLOT, directory, flow + BF_PACK_COMMON,
                             flow + BF_PACK_LOCAL) == 0) {
    // Without its directory the data gives the flow nothing (once the run ended here): as when
    // the common file does not load, the flow goes on with none. What the directory made goes,
    // and the files' memory goes back to the heap.
    bf_data_none(c, flow);
    clear_and_mark(c, flow + BF_PACK_COMMON);
    clear_and_mark(c, flow + BF_PACK_LOCAL);
    heap_release_to(c, block);
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[boot] the interface data's resource directory cannot be built: the boot flow "
                 "loads none of its strings, fonts or images\n");
    return 0;
  }
  ui_string_banks_clear(c);
  for (s32 bank : {0, 5})
    ui_string_bank_set(c, bank, game_keytable_find(c, BF_KEY_SLOT, BF_KEY_STRINGS, bank + 1),
                       BF_RES_STRINGS_0, BF_RES_STRINGS_1, BF_RES_STRINGS_2);
  text_init(c);
  for (s32 slot : {0, 1}) {
    const u32 font = table16_find(c, game_keytable_find(c, BF_KEY_SLOT, BF_KEY_FONTS, slot + 1),
                                  BF_RES_FONT);
    text_set_font(c, slot, keyed_font(font));
  }
  // An image no pair names is none, not an earlier load's.
  bf_images_none(flow);
  for (u32 i = 0; i < BF_IMAGE_COUNT; ++i) {
    const u32 index = mem_load32(BF_IMAGE_PAIRS + 8 * i);
    const s32 key = s32(mem_load32(BF_IMAGE_PAIRS + 8 * i + 4));
    // An index past the six names no image slot: the flow's other words are left alone.
    if (index >= BF_IMAGE_COUNT) {
      static host::DiagLimit limit(4);
      if (limit.take())
        host::diag("[boot] region image pair %u names image %u of the six: left out\n", i, index);
      continue;
    }
    const u32 image =
        table16_find(c, game_keytable_find(c, BF_KEY_SLOT, BF_KEY_IMAGES, key), BF_RES_IMAGE);
    mem_store32(flow + BF_IMAGES + 4 * index, image);
  }
  log_printf(c, BF_FMT_LOAD_DONE);
  return 1;
}
GUEST_FUNCTION(flow_load_data, 0x2aa7e0)

}  // namespace guest
