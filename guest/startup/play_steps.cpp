// The steps that the per-frame update runs for the play states: the play body, the pause
// widget, the transition between levels (next pack entry, movie), the ending and the HUD draw;
// the three on-screen messages and the play request.
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup_private.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "guest/world/world.h"

namespace guest {

using namespace startup;

namespace play_steps_detail {

// An age at or above this means the message is not on screen; ages run from 0.0 when a message is
// shown up to this value.
constexpr f32 MSG_HIDDEN = 3.0f;
constexpr u32 MSG_FADE_START = 0x40333333;  // 2.8
// This is exactly 3.0 minus the float nearest 2.8, so the fade reaches alpha 0 just as the age
// reaches MSG_HIDDEN; change the start and this has to be worked out again.
constexpr u32 MSG_FADE_SPAN = 0x3e4cccd0;   // 0.20000005
constexpr s32 MSG_MARGIN = 20;
constexpr u32 MSG_FONT = 1;
constexpr u32 PROFILE_LAST_ENTRY = 19;
// Loops are identified by their functions.
constexpr u32 SKIP_LOOP_HEAD = 0x125fb0, CLEAR_PADS_LOOP_HEAD = 0x126380;
// Level record entries: text, word passed on, float passed on.
constexpr u32 LEVEL_TEXT_0 = 36, LEVEL_FLOAT_0 = 52, LEVEL_WORD_0 = 56;
// Entry 1 lies after entry 2 in the record. Each text has 16 bytes before the next field, and only
// entry 0 also carries a float.
constexpr u32 LEVEL_TEXT_1 = 80, LEVEL_WORD_1 = 96;
constexpr u32 LEVEL_TEXT_2 = 60, LEVEL_WORD_2 = 76;
// Transition cases (TRANSITION_TABLE).
constexpr u32 TR_PICK = 0x1263c8, TR_PLAY = 0x126510, TR_FADE_IN = 0x12664c, TR_WAIT = 0x126684,
              TR_CLOSE = 0x1266a0;
// These are later values of PP_TRANSITION. While an entry is still being picked, the same field
// holds 0, 1 or another value that tells game_level_pick_next which entry to read.
constexpr u32 TR_MOVIE = 3, TR_FADE = 4, TR_STOPPED = 5, TR_DONE = 6;
constexpr f32 MOVIE_SHORT = 3.0f;

bool world_ready(GuestContext& c) { return world_driver_settled(c) != 0; }
bool movie_done(GuestContext& c) { return movie_update(c) != 0; }
// Zeroing the age restarts the message: 2.8 at full alpha, then 0.2 of fade. Showing it again
// while it is visible just starts it over.
void show(GuestContext& c, u32 message) { shared_store_zero(c, message + MSG_AGE); }

// A pad of an active player asks to skip the running scenes.
bool skip_asked(GuestContext& c) {
  for (s32 i = 0; i < registry_active_count(c);
       ++i, guest_back_edge(c, SKIP_LOOP_HEAD)) {
    // The index leads to a pad number and that to a slot; a player whose pad has no slot is passed
    // over, and the first pad that asks ends the search.
    const u32 pad = registry_word8_by_key(c, u32(i));
    const u32 slot = pad_get_slot(c, PAD_DEVICE, 0u, pad);
    if (slot != 0 &&
        cxx_vcall<f32>(c, slot, PAD_PRESSED, PAD_BUTTON_SKIP) != 0.0f)
      return true;
  }
  return false;
}

u32 transition_pick(GuestContext& c, u32 p) {
  GuestFrame frame(c, 16);
  const u32 text_at = frame.at(0), word_at = frame.at(4);
  // The pick leaves its outputs untouched when there is no level record, so both words start at 0.
  mem_store32(text_at, 0);
  mem_store32(word_at, 0);
  // The float goes straight to G_ENTRY_END_TIME, where transition_play reads it on later frames.
  if (game_level_pick_next(c, p, text_at, word_at, G_ENTRY_END_TIME) == 0) {
    if (mem_load32(p + PP_STATE) == PLAY_NEXT_ENTRY) mem_store32(p + PP_STATE, 9);
    mem_store32(p + PP_TRANSITION, TR_DONE);
    return 0;
  }
  sound_set_streams_blocked(c, 1);
  // PP_TRANSITION is still unchanged here, so the next call picks the same entry again and asks
  // about the fade again; nothing below runs until the streams have faded.
  if (sound_streams_fade_out(c, 1) != 0) return 0;  // again next frame
  if (mem_load32(p + PP_STATE) == PLAY_NEXT_ENTRY) mem_store32(p + PP_STATE, 9);
  // The movie player answers 0 when it has opened the movie; switched off or not opened, the
  // transition ends here.
  if (movie_open_simple(c, mem_load32(text_at)) != MOVIE_PLAYING) {
    mem_store32(p + PP_TRANSITION, TR_DONE);
    return 0;
  }
  // TR_CLOSE closes the movie only when this flag is set, so it is raised only after the open has
  // succeeded.
  mem_store8(G_MOVIE_OPEN, 1);
  // The level record's word holds the bits of a float, so it is reinterpreted and not converted.
  movie_fade_volume(c, f32_from_bits(mem_load32(word_at)), 0.0f);
  mem_store32(p + PP_TRANSITION, TR_MOVIE);
  mem_storef(G_MOVIE_TIMER, 0.0f);
  // Every connected slot is cleared before the movie starts.
  for (u32 i = 0; i < u32(pad_slot_count(c, PAD_DEVICE, 0u));
       ++i, guest_back_edge(c, CLEAR_PADS_LOOP_HEAD)) {
    const u32 slot = pad_get_slot(c, PAD_DEVICE, 0u, i);
    if (slot != 0) cxx_vcall(c, slot, PAD_CLEAR);
  }
  return 0;
}

u32 transition_play(GuestContext& c, u32 p, f32 step) {
  const f32 timer = fpu_add(mem_loadf(G_MOVIE_TIMER), step);
  mem_storef(G_MOVIE_TIMER, timer);
  const f32 end = mem_loadf(G_ENTRY_END_TIME);
  // An end time of 0.0, which entries other than 0 get, switches this early stop off. With 2.0,
  // the stop comes on the first frame on which the time left is 2.0 or less, and the volume fade
  // is given that same 2.0.
  if (end > 0.0f && !(movie_time_left(c) > end)) {
    movie_fade_volume(c, 0.0f, end);
    movie_set_suppress(c, 1);
    mem_store32(p + PP_TRANSITION, TR_STOPPED);
    return 1;
  }
  // movie_done also advances the movie, so it has to come first and run every frame; the skip
  // request is looked at only while the movie has not finished.
  const bool finished = movie_done(c) || movie_skip_requested(c, 1) != 0;
  // The world goes on streaming behind the movie, in state 8 only, until it has settled.
  if (!world_ready(c) && mem_load32(p + PP_STATE) == 8) wstream_update(c, step);
  if (finished) {
    // Up to 3.0 on the timer a skip or an end only brings up the message. The timer grows on every
    // call, so a later call gets past this test.
    if (timer <= MOVIE_SHORT) {
      show(c, G_MSG_1);
    } else if (!world_ready(c) && mem_load32(p + PP_STATE) != 9) {
      show(c, G_MSG_1);
      return 0;
    } else {
      // Sound and picture fade out together at rate 1.0, and the message is sent into its own fade
      // so that it doesn't outlast the movie.
      movie_fade_volume(c, 0.0f, 1.0f);
      mem_storef(p + PP_FADE_RATE, 1.0f);
      mem_store32(p + PP_FADE_STATE, 3);
      mem_store32(p + PP_TRANSITION, TR_FADE);
      game_msg_hold(c, G_MSG_1);
    }
  }
  return 0;
}

}  // namespace play_steps_detail

using namespace play_steps_detail;

// There is one request slot: a new request overwrites the one before it and puts the scale back to
// 1.0.
void game_play_request(GuestContext&, u32, u32 index, u8 pulse, f32 seconds) {
  mem_store32(G_REQUEST_INDEX, index);
  mem_storef(G_REQUEST_SECONDS, seconds);
  mem_store8(G_REQUEST_PULSE, pulse);
  mem_storef(G_REQUEST_SCALE, 1.0f);
}
GUEST_FUNCTION(game_play_request, 0x1255d0)

void game_msg_tick(GuestContext&, u32 m, f32 step) {
  const f32 age = mem_loadf(m + MSG_AGE);
  // The last step may pass 3.0, for example 2.99 to 3.007; after that the age stands still and the
  // message stays hidden.
  if (age < MSG_HIDDEN) mem_storef(m + MSG_AGE, fpu_add(age, step));
}
GUEST_FUNCTION(game_msg_tick, 0x124880)

void game_msg_hold(GuestContext&, u32 m) {
  // This only moves the age forward: 1.0 becomes 2.8 and starts to fade, while 2.9 or a hidden 3.0
  // is left alone, so a hold can't bring a message back.
  if (mem_loadf(m + MSG_AGE) < f32_from_bits(MSG_FADE_START))
    mem_storef(m + MSG_AGE, f32_from_bits(MSG_FADE_START));
}
GUEST_FUNCTION(game_msg_hold, 0x124850)

u32 game_msg_draw(GuestContext& c, u32 m, s32 x, s32 y) {
  const f32 age = mem_loadf(m + MSG_AGE);
  if (!(age < MSG_HIDDEN)) return 0;
  // A message without its text (none was ever set) shows nothing.
  const u32 text = mem_load32(m + MSG_TEXT);
  if (text == 0) return 0;
  // A negative coordinate asks for the default margin of 20; x and y are handled separately.
  if (x < 0) x = MSG_MARGIN;
  if (y < 0) y = MSG_MARGIN;
  // The font is held from before measuring until after drawing, so each return above must come
  // before this line and the release must stay last.
  text_font_acquire(c, MSG_FONT);
  text_select_font(c, MSG_FONT);
  const u32 width = u32(text_measure(c, MSG_FONT, text));
  const u32 height = text_font_line_height(c, MSG_FONT);
  mem_store32(TEXT_BOX_X, u32(x));
  mem_store32(TEXT_BOX_Y, u32(y));
  mem_store32(TEXT_BOX_W, width);
  mem_store32(TEXT_BOX_H, height);
  f32 alpha = 1.0f;
  const f32 fade_start = f32_from_bits(MSG_FADE_START);
  // At age 2.9 this gives 1 - 0.1 / 0.2, about 0.5, and an alpha byte of about 127; up to 2.8 the
  // alpha stays at 255.
  if (age > fade_start)
    alpha = fpu_sub(1.0f, fpu_div(fpu_sub(age, fade_start), f32_from_bits(MSG_FADE_SPAN)));
  mem_store8(TEXT_COLOUR + 0, 255);
  mem_store8(TEXT_COLOUR + 1, 255);
  mem_store8(TEXT_COLOUR + 2, 255);
  mem_store8(TEXT_COLOUR + 3, u8(fpu_cvt_w(fpu_mul(255.0f, alpha))));
  text_reset_layout(c);
  text_layout(c, text);
  text_draw(c);
  text_font_release(c, MSG_FONT);
  return 1;
}
GUEST_FUNCTION(game_msg_draw, 0x1248b0)

void game_play_step(GuestContext& c, u32 p, f32 game_step, f32 interface_step) {
  // 1. A running scene: its fade level, and a pad that asks to skip it.
  if (scene_running(c)) {
    // The scene's level is kept here because the level-end branch below caps the play fade with
    // it; without a scene it goes back to 1.0 at the end of the step.
    mem_storef(G_SCENE_FADE, seq_min_fade_level(c));
    if (skip_asked(c)) {
      // A skip needs a settled world, a sequence that may be skipped and idle sound banks. If one
      // of these is missing, the message answers the request and the player has to ask again.
      if (world_ready(c) && seq_skippable_running(c) != 0 && sound_banks_busy(c) == 0) {
        game_msg_hold(c, G_MSG_1);
        seq_skip_skippable(c);
      } else {
        show(c, G_MSG_1);
      }
    }
  }
  // 2. The game's modules.
  game_modules_update(c, game_step, interface_step);
  clock_display_draw(c);
  // 3. The level ended: leave after the last entry, else the level-end menu.
  const u32 state = mem_load32(p + PP_STATE);
  // The two leaving states are shut out so that the end flag, if still set, can't turn an exit
  // already under way into the level-end menu.
  if (mem_load8(G_LEVEL_END) != 0 && state != PLAY_LEAVING && state != PLAY_NEXT_ENTRY) {
    if (field_get_w00(c, state_get_profile(c, G_GAME_STATE)) == PROFILE_LAST_ENTRY) {
      mem_store32(p + PP_STATE, PLAY_LEAVING);
      mem_store32(p + PP_EXIT_REASON, 4);
    } else {
      mem_store32(p + PP_STATE, PLAY_LEVEL_END);
      cxx_vcall(c, p, PLAY_PAUSE, 1u, 0u, 0u);
      const f32 scene_fade = mem_loadf(G_SCENE_FADE);
      // The fade is only ever lowered to the scene's level: with the scene at 0.3 and the fade at
      // 0.8 it starts from 0.3, so the picture doesn't jump brighter.
      if (scene_fade < fade_get_level(c, p + PP_FADE))
        mem_storef(p + PP_FADE_LEVEL, scene_fade);
      mem_store32(p + PP_FADE_STATE, 3);
      mem_storef(p + PP_FADE_RATE, 2.0f);
      const u32 menu = p + PP_MENU_OBJECT;
      mem_store32(p + PP_OVERLAY, menu);
      cxx_vcall(c, menu, MENU_OPEN);
    }
  }
  // 4. The level asks for its next entry.
  if (game_res_word_get(c) == 1) {
    // The pick chooses its entry by PP_TRANSITION, so the 1 must be stored first. The outputs go
    // to scratch space, as only the answer matters here; transition_pick fetches the entry again.
    // This step runs after the level-end one and overrides the state it set.
    mem_store32(p + PP_TRANSITION, 1);
    GuestFrame frame(c, 16);
    const u32 picked = game_level_pick_next(c, p, frame.at(0), frame.at(4), frame.at(8));
    mem_store32(p + PP_STATE, picked != 0 ? PLAY_NEXT_ENTRY : PLAY_LEAVING);
  }
  // 5.
  if (!scene_running(c)) mem_storef(G_SCENE_FADE, 1.0f);
}
GUEST_FUNCTION(game_play_step, 0x125fb0)

void game_pause_step(GuestContext& c, u32 p, f32 step) {
  const u32 w = p + PP_WIDGET_B;
  cxx_vcall(c, w, WIDGET_UPDATE, step);
  const f32 fade = widget_get_fade(c, w);
  // A fade of exactly 0 means the widget has gone, and the pause ends on this frame.
  if (fade == 0.0f) {
    widget_close(c, w);
    // The mode call is made only when the pause interrupted running play. The saved state is then
    // restored only if the state is still the pause menu, so a state chosen from the menu stands.
    if (mem_load32(p + PP_SAVED_STATE) == PLAY_RUNNING) game_call_mode_zero(c, p);
    mem_storef(p + PP_FADE_SCALE, 1.0f);
    if (mem_load32(p + PP_STATE) == PLAY_PAUSE_MENU)
      mem_store32(p + PP_STATE, mem_load32(p + PP_SAVED_STATE));
  } else {
    // The scale falls to 0.5 at full fade: 1.0 gives 0.5, 0.5 gives 0.75. It meets the 1.0 set
    // above as the fade nears 0.
    mem_storef(p + PP_FADE_SCALE, fpu_sub(1.0f, fpu_mul(0.5f, fade)));
  }
  pad_stop_motors(c, PAD_DEVICE);
}
GUEST_FUNCTION(game_pause_step, 0x126220)

u32 game_level_pick_next(GuestContext&, u32 p, u32 text_out, u32 word_out, u32 float_out) {
  const u32 level = mem_load32(G_LEVEL_RECORD);
  // The outputs are not written on this path, unlike the one for an empty text below.
  if (level == 0) return 0;
  u32 text, word;
  f32 value = 0.0f;
  switch (mem_load32(p + PP_TRANSITION)) {
    case 0:
      text = level + LEVEL_TEXT_0;
      word = mem_load32(level + LEVEL_WORD_0);
      value = mem_loadf(level + LEVEL_FLOAT_0);
      break;
    case 1:
      text = level + LEVEL_TEXT_1;
      word = mem_load32(level + LEVEL_WORD_1);
      break;
    // Transition 2 and every other value read entry 2.
    default:
      text = level + LEVEL_TEXT_2;
      word = mem_load32(level + LEVEL_WORD_2);
      break;
  }
  mem_store32(text_out, text);
  mem_storef(float_out, value);
  mem_store32(word_out, word);
  // The caller gets the address of the text inside the level record, not a copy. An empty text
  // means there is no entry, though the outputs have been stored by then.
  return mem_load8(text) != 0 ? 1 : 0;
}
GUEST_FUNCTION(game_level_pick_next, 0x1262f0)

u32 game_transition_step(GuestContext& c, u32 p, f32 step) {
  const u32 kind = mem_load32(p + PP_TRANSITION);
  // The table is read for kinds 0 to 6 only.
  if (kind >= 7) return 0;
  const u32 target = mem_load32(TRANSITION_TABLE + 4 * kind);
  switch (target) {
    case TR_PICK:
      return transition_pick(c, p);
    case TR_PLAY:
      return transition_play(c, p, step);
    case TR_FADE_IN:
      // The wait ends when the movie is done or the fade has gone idle, whichever comes first;
      // movie_done is asked first so that the movie keeps advancing.
      if (!movie_done(c) && mem_load32(p + PP_FADE_STATE) != 0) return 0;
      mem_store32(p + PP_FADE_STATE, 1);
      mem_storef(p + PP_FADE_RATE, 1.0f);
      mem_store32(p + PP_TRANSITION, TR_DONE);
      return 0;
    case TR_WAIT:
      if (movie_done(c)) mem_store32(p + PP_TRANSITION, TR_DONE);
      return 0;
    case TR_CLOSE:
      // This undoes the block set by transition_pick and runs even when no movie was opened.
      sound_set_streams_blocked(c, 0);
      if (mem_load8(G_MOVIE_OPEN) != 0) {
        // The flag is cleared so that another pass through this case doesn't close the movie
        // twice.
        mem_store8(G_MOVIE_OPEN, 0);
        movie_close(c);
      }
      return 1;
    default:
      // A target without a case here is run as guest code, with its arguments in a0 and f12 and
      // its answer in v0.
      reg_set_u32(c, R_A0, p);
      c.fpr[12].f = step;
      ps2_call_tail(c, target);
      return reg_u32(c, R_V0);
  }
}
GUEST_FUNCTION(game_transition_step, 0x126380)

u32 game_end_step(GuestContext& c, u32 p, f32) {
  // An idle fade means the ending is over.
  if (mem_load32(p + PP_FADE_STATE) == 0) return 1;
  if (fade_is_past_2(c, p + PP_FADE) != 0) return 0;  // the fade-out runs
  switch (game_res_word_get(c)) {
    case 1:
      mem_store32(p + PP_EXIT_REASON, 4);
      // Word 1 ends at once: with the fade state 0 and the level 0.0, further calls also return 1
      // from the first test.
      mem_store32(p + PP_FADE_STATE, 0);
      mem_storef(p + PP_FADE_LEVEL, 0.0f);
      return 1;
    case 2:
      mem_store32(p + PP_EXIT_REASON, 2);
      // Word 2 only records its exit reason and starts fade state 3 again; the ending finishes on
      // a later call.
      mem_store32(p + PP_FADE_STATE, 3);
      return 0;
    default:
      mem_store32(p + PP_FADE_STATE, 3);
      return 0;
  }
}
GUEST_FUNCTION(game_end_step, 0x1266f0)

void game_hud_draw(GuestContext& c, u32 p, f32 step) {
  if (state_test_flags(c, G_GAME_STATE, 4) != 0) return;
  // PP_HUD is drawn second, so it lies on top where the two overlap.
  widget_draw(c, p + PP_HUD_B, step);
  widget_draw(c, p + PP_HUD, step);
}
GUEST_FUNCTION(game_hud_draw, 0x126780)

}  // namespace guest
