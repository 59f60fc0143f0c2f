// The play phase's pause and resume, the dialog that scripts open on its HUD, the choice of a
// pad, the HUD set-up, the per-run seeding of the random generators, the input recorder's frame
// step, the prompt that invites a further pad to join and the pulsing request message.
#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/message_box.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup_private.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"

namespace guest {

using namespace startup;

namespace play_pause_detail {

// Texts of the game's data: the pause listener's script functions and the recorder's line.
constexpr u32 SCRIPT_ON_PAUSE = 0x366dc0, SCRIPT_ON_RESUME = 0x366dc8;
constexpr u32 RECORD_FORMAT = 0x366dd8, RECORD_TEXT_ON = 0x366de8, RECORD_TEXT_OFF = 0x366df0;

// Globals.
constexpr u32 G_FRAME_MS = GP - 30672;      // f32: the frame timer's step in milliseconds
constexpr u32 G_RANDOM_SEED = GP - 32564;   // the first random generator's seed
constexpr u32 G_FRAME_COUNTER = GP - 31620;

// PlayPhase dialog bytes.
constexpr u32 PP_DIALOG_QUESTION = 10726, PP_DIALOG_ANSWERED = 10727;
// The pause listener's script instance.
constexpr u32 LISTENER_INSTANCE = 196;
// The widget's timed-close slot; the pad slot's join query.
constexpr u32 WIDGET_TIMED_CLOSE = 8;
constexpr u32 PAD_JOIN_ASK = 96;

// Sound categories paused with the game, in the order they are set.
constexpr u32 SOUND_GROUPS[] = {99, 10, 100, 110};
constexpr u32 SOUND_GROUP_MAIN = 10;
constexpr f32 SILENT_DB = -96.0f;

// Dialog image, answer bank; the request message's bank, font and layout words.
constexpr u32 DIALOG_IMAGE_SLOT = 3, DIALOG_IMAGE_KIND = 23, DIALOG_IMAGE_INDEX = 70;
constexpr s32 DIALOG_IMAGE_ID = 7000;
constexpr s32 DIALOG_ANSWER_BANK = 6, ANSWER_ITEM = 1;
constexpr s32 REQUEST_BANK = 3, REQUEST_FONT = 0;
constexpr u32 TEXT_VARIANT = 0x3eef7c, TEXT_LAYOUT_WORD0 = 0x3eecd0;
constexpr u32 STATE_FLAG_NO_REQUEST = 4;
constexpr u32 PROFILE_ENTRY_HIGH_TEXT = 14;
constexpr f32 HIGH_TEXT_FRACTION = 0.4f;

constexpr u32 JOIN_REQUEST = 31;
constexpr f32 JOIN_REQUEST_SECONDS = 10.0f;
constexpr u32 JOIN_LOOP_HEAD = 0x1271b0;

void set_sound_groups(GuestContext& c, u32 paused) {
  for (u32 g : SOUND_GROUPS) sound_category_set_paused(c, g, paused);
}

void notify_listener(GuestContext& c, u32 p, u32 function) {
  const u32 listener = mem_load32(p + PP_PAUSE_LISTENER);
  if (listener != 0) script_call(c, mem_load32(listener + LISTENER_INSTANCE), function);
}

// The compiler's float-to-unsigned conversion.
u32 to_unsigned(f32 v) {
  constexpr f32 TWO_31 = 2147483648.0f;
  if (v < TWO_31) return u32(fpu_cvt_w(v));
  return u32(fpu_cvt_w(fpu_sub(v, TWO_31))) ^ 0x80000000u;
}

// Round half away from zero, then the saturating conversion.
s32 round_to_int(f32 v) { return fpu_cvt_w(v >= 0.0f ? fpu_add(v, 0.5f) : fpu_sub(v, 0.5f)); }

}  // namespace play_pause_detail

using namespace play_pause_detail;

void game_play_pause(GuestContext& c, u32 p, u32 mode, u8 flags, u32 arg) {
  if (mode != 0) {
    if (mem_load32(p + PP_STATE) == PLAY_RUNNING) {
      mem_store32(p + PP_STATE, PLAY_PAUSED);
      if ((flags & 5) != 0) {
        const u32 menu = p + PP_MENU_WIDGET;
        mem_store32(p + PP_OVERLAY, menu);
        cxx_vcall(c, menu, MENU_SET_OWNER, arg);
        const u32 overlay = mem_load32(p + PP_OVERLAY);
        cxx_vcall(c, overlay, MENU_OPEN);
      }
      notify_listener(c, p, SCRIPT_ON_PAUSE);
    }
    input_reset_ports(c);
    if ((flags & 2) == 0) {
      sound_category_set_volume(c, SOUND_GROUP_MAIN, SILENT_DB, SILENT_DB);
      set_sound_groups(c, 1);
    }
    if (mem_load32(p + PP_TRANSITION) != MOVIE_NONE) movie_pause(c, 1);
    seq_frame_update(c, mem_loadf(G_FRAME_MS));
    sys_timer_pause_a(c);
    evlog_flush(c);
    return;
  }
  // A menu that is open may keep the game paused.
  const u32 overlay = mem_load32(p + PP_OVERLAY);
  if (overlay != 0 && cxx_vcall<u32>(c, overlay, MENU_ACTIVE) != 0) {
    if (cxx_vcall<u32>(c, overlay, MENU_KEEP) == 0)
      cxx_vcall(c, overlay, MENU_CLOSE);
    return;
  }
  const u32 state = mem_load32(p + PP_STATE);
  if (state == PLAY_PAUSED || state == PLAY_PAUSE_MENU) mem_store32(p + PP_STATE, PLAY_RUNNING);
  if (sound_is_global_paused(c) != 0) sound_set_global_pause(c, 0);
  if (mem_load32(p + PP_TRANSITION) != MOVIE_NONE) movie_pause(c, 0);
  sound_category_set_volume(c, SOUND_GROUP_MAIN, 0.0f, 0.0f);
  set_sound_groups(c, 0);
  sys_timer_resume_a(c);
  if (mem_load32(p + PP_PAUSE_LISTENER) != 0) {
    notify_listener(c, p, SCRIPT_ON_RESUME);
    mem_store32(p + PP_PAUSE_LISTENER, 0);
  }
}
GUEST_FUNCTION(game_play_pause, 0x126a60)

void game_show_dialog(GuestContext& c, u32 p, u32 title_id, u32 answer_id, u32 question,
                      u32 title_bank, u32 image, u32 listener, f32, f32 close_seconds) {
  const u32 w = p + PP_HUD_B;
  const u32 title = ui_string_get(c, s32(title_bank), title_id);
  widget_set_caption(c, w, title);
  widget_set_byte2647(c, w, image);
  if (image == 0) {
    widget_set_word2592(c, w, 0);
  } else {
    const u32 group =
        game_keytable_find(c, DIALOG_IMAGE_SLOT, DIALOG_IMAGE_KIND, DIALOG_IMAGE_INDEX);
    if (group != 0) {
      const u32 found = table16_find(c, group, DIALOG_IMAGE_ID);
      if (found != 0) widget_set_word2592(c, w, found);
    }
  }
  if (question == 0) {
    mem_store8(p + PP_DIALOG_QUESTION, 0);
    widget_clear_items(c, w);
    cxx_vcall(c, w, WIDGET_TIMED_CLOSE, close_seconds);
  } else {
    const u32 answer = ui_string_get(c, DIALOG_ANSWER_BANK, answer_id);
    widget_clear_items(c, w);
    {
      GuestFrame frame(c, 16);  // the ninth argument goes in the outgoing stack area
      mem_store64(frame.at(0), 3);
      widget_add_item(c, w, ANSWER_ITEM, 0, 0, answer, 1, 1, 1, 0.0f);
    }
    widget_select_item(c, w, ANSWER_ITEM);
    mem_store8(p + PP_DIALOG_QUESTION, 1);
    mem_store8(p + PP_DIALOG_ANSWERED, 0);
    mem_store32(p + PP_PAUSE_LISTENER, listener);
    cxx_vcall(c, p, PLAY_PAUSE, 1u, 2u, 0u);  // keeps the sound running
  }
  msgbox_fit_height(c, w);
  widget_open(c, w);
}
GUEST_FUNCTION(game_show_dialog, 0x126cc0)

void game_pad_choose(GuestContext& c, u32 p, s32 pad) {
  if (mem_load32(p + PP_STATE) == PLAY_PAUSE_MENU && pad != -1) {
    const s32 selected = s32(mem_load32(PAD_SELECTED));
    if (selected == -1) {
      pad_select(c, PAD_DEVICE, pad);
      state_set_pair10(c, G_GAME_STATE, 0, pad);
    } else if (selected != pad) {
      game_play_request(c, p, 0, 0, 0.0f);
      registry_activate(c, 1, pad);
    }
    const u32 overlay = mem_load32(p + PP_OVERLAY);
    if (state_get_pair10(c, G_GAME_STATE, 1) == -1 && overlay != 0 &&
        cxx_vcall<u32>(c, overlay, MENU_OWNER_KEY) == 1)
      cxx_vcall(c, overlay, MENU_CLOSE);
  }
  if (game_play_is_paused(c, p) != 0) game_call_mode_zero(c, p);
}
GUEST_FUNCTION(game_pad_choose, 0x126e60)

u32 game_play_is_paused(GuestContext&, u32 p) {
  return mem_load32(p + PP_STATE) == PLAY_PAUSED ? 1 : 0;
}
GUEST_FUNCTION(game_play_is_paused, 0x126f70)

void game_hud_init(GuestContext& c, u32 p) {
  game_hud_layout(c, p);
  const u32 w = p + PP_HUD_B;
  msgbox_setup(c, w);
  widget_set_open_listener(c, w, p + PP_OPEN_LISTENER);
  widget_set_close_listener(c, w, p + PP_CLOSE_LISTENER);
}
GUEST_FUNCTION(game_hud_init, 0x126f80)

// With the recorder off nothing is seeded: such runs are not reproducible.
void game_play_seed_init(GuestContext& c) {
  if (padrec_mode(c) == -1) return;
  mem_store32(G_RANDOM_SEED, 0);
  srand(c, 0);
  math_seed_aux_set(c, 0);
  math_random2_seed_from_float(c, 0.0f);
  disp_set_two_vblank_mode(c, 1u);
  padrec_release(c, 0, 0);
  padrec_release(c, 1, 0);
}
GUEST_FUNCTION(game_play_seed_init, 0x126fd0)

void game_play_set_pause_listener(GuestContext&, u32 p, u32 object) {
  mem_store32(p + PP_PAUSE_LISTENER, object);
}
GUEST_FUNCTION(game_play_set_pause_listener, 0x127050)

// The recorder keeps each frame's step with the pad data, or plays the kept steps back; the
// files it reads and writes go through the file service's root-confined names.
void game_record_frame_step(GuestContext& c, u32, u32 step) {
  const s32 m = padrec_mode(c);
  if (m == -1) return;
  if (m == 0) {
    const u32 text = (mem_load32(G_FRAME_COUNTER) & 16) != 0 ? RECORD_TEXT_ON : RECORD_TEXT_OFF;
    console_printf(c, 10, 10, RECORD_FORMAT, text);
    padrec_set_frame_step(c, mem_loadf(step));
  }
  if (m == 1) mem_storef(step, padrec_frame_step(c));
  padrec_advance(c);
  mem_store32(G_FRAME_COUNTER, mem_load32(G_FRAME_COUNTER) + 1);
}
GUEST_FUNCTION(game_record_frame_step, 0x127060)

void game_play_after_enter(GuestContext& c, u32 p) {
  if (!(mem_loadf(G_REQUEST_SECONDS) <= 0.0f)) return;
  const s32 limit = registry_global_a(c);
  if (registry_active_count(c) >= limit) return;
  const u32 pads = pad_open_count(c, PAD_DEVICE, 0);
  if (u32(registry_active_count(c)) < pads)
    game_play_request(c, p, JOIN_REQUEST, 1, JOIN_REQUEST_SECONDS);
}
GUEST_FUNCTION(game_play_after_enter, 0x127120)

void game_join_update(GuestContext& c, u32 p) {
  for (s32 i = 0; i < pad_slot_count(c, PAD_DEVICE, 0); ++i, guest_back_edge(c, JOIN_LOOP_HEAD)) {
    const u32 s = pad_get_slot(c, PAD_DEVICE, 0, i);
    if (s == 0) continue;
    const u32 a = cxx_vcall<u32>(c, s, PAD_QUERY_A);
    const u32 b = cxx_vcall<u32>(c, s, PAD_QUERY_B);
    if (cxx_vcall<u32>(c, s, PAD_HELD, a, b) == 0) continue;
    const s32 port = cxx_vcall<s32>(c, s, PAD_QUERY_A);
    if (registry_key_by_word8(c, port) == -1 &&
        cxx_vcall<u32>(c, s, PAD_JOIN_ASK) != 0)
      game_play_after_enter(c, p);
  }
  // The request pulses while its flag is set and fades out over its last half second.
  f32 scale = 1.0f;
  mem_storef(G_REQUEST_SCALE, scale);
  const f32 t = mem_loadf(G_REQUEST_SECONDS);
  if (mem_load8(G_REQUEST_PULSE) != 0)
    scale = std::fabs(fpu_mul(math_sin_approx(fpu_mul(2.0f, t)), scale));
  if (t < 0.5f) scale = fpu_mul(scale, fpu_div(t, 0.5f));
  scale = fpu_min(fpu_max(scale, 0.0f), 1.0f);
  mem_storef(G_REQUEST_SCALE, scale);
}
GUEST_FUNCTION(game_join_update, 0x1271b0)

void game_request_draw(GuestContext& c, f32 step) {
  if (state_test_flags(c, G_GAME_STATE, STATE_FLAG_NO_REQUEST) != 0) return;
  if (scene_running(c)) return;
  const f32 scale = mem_loadf(G_REQUEST_SCALE);
  if (scale == 0.0f) return;
  if (mem_loadf(G_REQUEST_SECONDS) <= 0.0f) return;
  const u32 index = mem_load32(G_REQUEST_INDEX);
  if (index == 0) return;

  text_reset_layout(c);
  if (text_font_acquire(c, REQUEST_FONT) != 0) text_select_font(c, REQUEST_FONT);
  mem_store8(TEXT_VARIANT, 1);
  mem_store32(TEXT_LAYOUT_WORD0, 0);
  mem_store8(TEXT_COLOUR + 0, 255);
  mem_store8(TEXT_COLOUR + 1, 255);
  mem_store8(TEXT_COLOUR + 2, 255);
  mem_store8(TEXT_COLOUR + 3, u8(to_unsigned(fpu_mul(255.0f, scale))));

  // The text sits at the bottom of the safe area, across its width, unless the first player's
  // view slot or the profile's entry places it elsewhere.
  const u32 text = ui_string_get(c, REQUEST_BANK, index);
  GuestFrame frame(c, 32);
  const u32 left = frame.at(0), right = frame.at(4), top = frame.at(8), bottom = frame.at(12);
  const u32 xa = frame.at(16), ya = frame.at(20);
  disp_get_video_metrics(c, left, right, top, bottom);
  const s32 width = s32(mem_load32(right)) - s32(mem_load32(left));
  const s32 height = s32(text_layout_markup(c, text, REQUEST_FONT, width));
  mem_store32(xa, mem_load32(left));
  mem_store32(ya, u32(s32(mem_load32(bottom)) - height));
  hud_find_panel_position(c, registry_object_by_key(c, 0), xa, ya);
  if (field_get_w00(c, state_get_profile(c, G_GAME_STATE)) == PROFILE_ENTRY_HIGH_TEXT)
    mem_store32(ya, u32(round_to_int(fpu_mul(HIGH_TEXT_FRACTION, mem_loadf(G_DISP_W)))));
  mem_store32(TEXT_BOX_X, mem_load32(xa));
  mem_store32(TEXT_BOX_Y, mem_load32(ya));
  mem_store32(TEXT_BOX_W, u32(width));
  mem_store32(TEXT_BOX_H, u32(height));

  text_layout(c, text);
  text_draw(c);
  text_font_release(c, REQUEST_FONT);
  mem_storef(G_REQUEST_SECONDS, fpu_sub(mem_loadf(G_REQUEST_SECONDS), step));
}
GUEST_FUNCTION(game_request_draw, 0x127490)

}  // namespace guest
