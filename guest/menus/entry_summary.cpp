// The entry summary screen: the current profile entry's named record shown on screen 16 (in
// front of screen 40) with a picture, two texts and three bar gauges that compare the entry's
// successor with the best values over all entries. Its buttons wait for the gauges.
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/menus/menus.h"
#include "guest/menus/result_screens.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {
namespace entry_summary_detail {

// The mode that follows: 10 is set on entry and stays when the player backs out, 12 is set by
// entsum_close, and 9 replaces 12 for entry 18 once that is unlocked.
constexpr s32 ENTSUM_NEXT_MODE = 10, ENTSUM_DONE_MODE = 12, ENTSUM_ENTRY18_MODE = 9;
constexpr s32 ENTSUM_MOVIE_ENTRY = 0, ENTSUM_SPECIAL_ENTRY = 18, ENTSUM_ALT_PICTURE_ENTRY = 9;
constexpr s32 ENTSUM_PICTURE_KEY = 114, ENTSUM_ALT_PICTURE_KEY = 115, ENTSUM_ALT_LABEL = 451;
constexpr s32 ENTSUM_BUTTON1 = 101, ENTSUM_BUTTON2 = 102;
constexpr s32 ENTSUM_LABEL_BANK = 1;

// gauge is an offset inside the screen object; the other three are child ids on screen 16.
struct GaugeChildren {
  u32 gauge;
  s32 lead, main, marker;
};
// The order counts, as entsum_open picks the gauges by index. It also repeats the ids of the
// second and third rows when it hides their children, so both places must change together.
constexpr GaugeChildren ENTSUM_GAUGES[] = {
    {ENTSUM_GAUGE_A, 4, 5, 8}, {ENTSUM_GAUGE_B, 6, 7, 9}, {ENTSUM_GAUGE_C, 12, 13, 14}};

u32 es_content(u32 s) { return mem_load32(s + ENTSUM_CONTENT); }
u32 es_backdrop(u32 s) { return mem_load32(s + ENTSUM_BACKDROP); }
// A child of screen 16; 0 without the screen or the child.
u32 es_child(GuestContext& c, u32 s, s32 id) {
  const u32 screen = es_content(s);
  return screen == 0 ? 0 : ui_node_find_child(c, screen, id);
}
void es_set_disabled(GuestContext& c, u32 s, s32 id, bool disabled) {
  // The byte behind this is UE_HIDDEN, the one the gauges also write for their markers.
  if (const u32 e = es_child(c, s, id); e != 0) mem_store8(e + UE_HIDDEN, disabled ? 1 : 0);
}
// A record word; a name without a record reads as all zero.
u32 es_record_word(u32 record, u32 offset) { return record == 0 ? 0 : mem_load32(record + offset); }

// Starts one gauge from 0 toward value / best (EE division: a best of 0 shows full).
void es_start_gauge(GuestContext& c, u32 s, const GaugeChildren& g, f32 value, f32 best, u32 mode,
                 u32 duration, u32 sound) {
  // gauge_init and gauge_set_target take addresses of floats, so the two fractions need a place in
  // guest memory. A value of 30 against a best of 40 runs the gauge from 0 to 0.75.
  GuestFrame frame(c, 16);
  mem_storef(frame.at(0), fpu_div(0.0f, best));
  mem_storef(frame.at(4), fpu_div(value, best));
  const u32 gauge = s + g.gauge;
  gauge_init(c, gauge, es_child(c, s, g.lead), es_child(c, s, g.main), es_child(c, s, g.marker), frame.at(0),
             mode);
  gauge_set_target(c, gauge, frame.at(4), duration, sound);
}

}  // namespace entry_summary_detail

using namespace entry_summary_detail;

// The picture resource of a key: keyed entry (2, 23, key), record 7000; 0 when missing.
u32 rscr_picture(GuestContext& c, s32 key) {
  return table16_find(c, game_keytable_find(c, MENU_KEYTABLE_SLOT, RSCR_PICTURE_KIND, key),
                      RSCR_PICTURE_RECORD);
}

// The one MenuCallback invoker the result screens' class files carry.
void rscr_callback_invoke(GuestContext& c, u32 listener, u32 value) {
  game_listener_notify(c, listener, value);
}
GUEST_FUNCTION(rscr_callback_invoke, 0x2a8580, 0x2b7ad0, 0x2d7420, 0x2d87c0, 0x2e4630)

u32 entsum_ctor(GuestContext& c, u32 s) {
  menu_base_ctor(c, s);
  // The table must be in place before the virtual reset below, or the call would not reach this
  // screen's own version.
  mem_store32(s + MOBJ_VTABLE, MENU_VT_ENTSUM);
  // Until entsum_open starts them the gauges are inactive, so stepping them does nothing and they
  // count as done.
  for (const GaugeChildren& g : ENTSUM_GAUGES) mem_store8(s + g.gauge + BG_ACTIVE, 0);
  menu_callback_init(s + ENTSUM_CALLBACK, ENTSUM_CB_VT, s, ENTSUM_PMF);
  cxx_vcall(c, s, MOBJ_OP_RESET);
  return s;
}
GUEST_FUNCTION(entsum_ctor, 0x2d7480)

void entsum_reset(GuestContext&, u32 s) {
  mem_store32(s + ENTSUM_CONTENT, 0);
  mem_store32(s + ENTSUM_TEXT2, 0);
  mem_store32(s + ENTSUM_TEXT1, 0);
  mem_store32(s + ENTSUM_ENTRY, u32(-1));
}
GUEST_FUNCTION(entsum_reset, 0x2d7520)

void entsum_enter(GuestContext& c, u32 s, s32) {
  // Must be set before entsum_open, which looks up the profile entry and its record from this
  // index.
  mem_store32(s + ENTSUM_ENTRY, mem_load32(MENU_VISIT_ENTRY));
  mem_store8(s + ENTSUM_SPARE, 0);
  mem_store8(s + ENTSUM_MOVIE, 0);
  mem_store32(s + MOBJ_NEXT_MODE, u32(ENTSUM_NEXT_MODE));
  entsum_open(c, s);
}
GUEST_FUNCTION(entsum_enter, 0x2d7550)

void entsum_open(GuestContext& c, u32 s) {
  const u32 back = ui_screen_find(c, ENTSUM_BACKDROP_ID);
  mem_store32(s + ENTSUM_BACKDROP, back);
  if (back != 0) ui_node_transition_in(c, back);
  const u32 screen = ui_screen_find(c, ENTSUM_CONTENT_ID);
  mem_store32(s + ENTSUM_CONTENT, screen);
  if (screen != 0) mem_store32(screen + US_INPUT_LISTENER, s + ENTSUM_CALLBACK);
  // Needs the screen word stored just above. The buttons come back when the gauges are done or the
  // player cuts them short.
  entsum_enable_buttons(c, s, 0);
  cxx_vcall(c, s, MOBJ_OP_REFRESH);

  const u32 profile = state_get_profile(c, MENU_GAME_STATE);
  const s32 index = s32(mem_load32(s + ENTSUM_ENTRY));
  const u32 record = namedrec_find(c, field_get_w04(c, profile_entry(c, profile, index)));
  if (const u32 picture = es_child(c, s, 30); picture != 0) {
    // A key of 0 or less, which includes a missing record, hides the picture.
    const s32 key = s32(es_record_word(record, ENTSUM_REC_PICTURE));
    if (key > 0)
      mem_store32(picture + RSCR_PICTURE, rscr_picture(c, key));
    else
      mem_store8(picture + UE_HIDDEN, 1);
  }
  // Texts 50 and 51 are taken out of the screen's children because entsum_draw_texts draws them
  // itself.
  entsum_detach_child(c, s, 50, s + ENTSUM_TEXT1);
  entsum_set_text(c, s, mem_load32(s + ENTSUM_TEXT1), s32(es_record_word(record, ENTSUM_REC_TEXT1)));
  entsum_detach_child(c, s, 51, s + ENTSUM_TEXT2);
  entsum_set_text(c, s, mem_load32(s + ENTSUM_TEXT2), s32(es_record_word(record, ENTSUM_REC_TEXT2)));

  const s32 next = profile_next_enabled(c, profile, index);
  // The first gauge shows the following entry's value against the best of all. It is the one
  // started with sound, so the tally sound follows this gauge.
  es_start_gauge(c, s, ENTSUM_GAUGES[0], namedrec_entry_value(c, 1, next),
              namedrec_entry_value_max(c, 1), 1, ENTSUM_DURATION_A, 1);
  f32 b = namedrec_entry_value44(c, next);
  // When the entry's own value is 0 the second gauge is hidden but still started. Its start and
  // target are then equal, so it ends in its first step, which also hides the marker again.
  if (namedrec_entry_value44(c, index) == 0.0f) {
    for (s32 id : {6, 7, 9}) es_set_disabled(c, s, id, true);
    b = 0.0f;
  }
  es_start_gauge(c, s, ENTSUM_GAUGES[1], b, namedrec_entry_value44_max(c), 1, ENTSUM_DURATION_B, 0);

  const u32 label = es_record_word(record, ENTSUM_REC_LABEL);
  // A record without a label has no third gauge: its picture, its text and its bars are hidden and
  // it is not started.
  const bool hide = label == 0;
  es_set_disabled(c, s, 11, hide);
  es_set_disabled(c, s, 10, hide);
  if (!hide) {
    // Picture 115 is used for label 451 or for entry 9, picture 114 for the rest.
    const s32 key = label == u32(ENTSUM_ALT_LABEL) || index == ENTSUM_ALT_PICTURE_ENTRY
                        ? ENTSUM_ALT_PICTURE_KEY
                        : ENTSUM_PICTURE_KEY;
    if (const u32 picture = es_child(c, s, 10); picture != 0)
      mem_store32(picture + RSCR_PICTURE, rscr_picture(c, key));
  }
  const f32 value_c = namedrec_entry_value(c, 0, next), best_c = namedrec_entry_value_max(c, 0);
  // Done before the gauge starts, because from then on the gauge itself shows and hides its
  // marker, child 14.
  for (s32 id : {12, 13, 14}) es_set_disabled(c, s, id, hide);
  // Mode 0 makes this gauge keep its right edge and grow to the left; the other two are started
  // with mode 1.
  if (!hide) es_start_gauge(c, s, ENTSUM_GAUGES[2], value_c, best_c, 0, ENTSUM_DURATION_C, 0);

  if (screen != 0) {
    ui_node_transition_in(c, screen);
    ui_node_set_visible(c, screen, 1);
  }
  // If the gauges have already run during this visit they go straight to their end. The buttons
  // follow at the first update that steps them.
  if (mem_load8(MENU_VISIT_GAUGES) != 0) entsum_finish_gauges(c, s);
}
GUEST_FUNCTION(entsum_open, 0x2d7690)

u32 entsum_update(GuestContext& c, u32 s, f32 dt) {
  // While the movie flag is up nothing moves, so a closing screen waits with its fade until the
  // flag is cleared.
  if (mem_load8(MENU_VISIT_MOVIE) != 0) return 0;
  const u32 screen = es_content(s);
  if (screen == 0) return 1;
  const u32 back = es_backdrop(s);
  if (back != 0) cxx_vcall(c, back, UE_OP_UPDATE, dt);
  cxx_vcall(c, screen, UE_OP_UPDATE, dt);
  // The gauges wait until the screen counts as shown, so none of their run is lost during the fade
  // in.
  if (ui_node_is_shown(c, screen) != 0) entsum_step_gauges(c, s, dt);
  // The backdrop's fade decides when the visit is over, not that of screen 16.
  return back == 0 ? 1 : ui_node_is_hidden(c, back);
}
GUEST_FUNCTION(entsum_update, 0x2d7580)

void entsum_draw(GuestContext& c, u32 s, f32 dt) {
  // Tests the screen's own byte, not the visit's flag. It is cleared in entsum_enter, so once a
  // movie was asked for the screen stays undrawn until it is entered again.
  if (mem_load8(s + ENTSUM_MOVIE) != 0) return;
  if (const u32 back = es_backdrop(s); back != 0) cxx_vcall(c, back, UE_OP_DRAW, dt);
  const u32 screen = es_content(s);
  if (screen == 0) return;
  cxx_vcall(c, screen, UE_OP_DRAW, dt);
  entsum_draw_texts(c, s, dt);
}
GUEST_FUNCTION(entsum_draw, 0x2d7620)

u32 entsum_idle_query(GuestContext& c, u32 s) {
  log_printf(c, ENTSUM_IDLE_FORMAT, mem_load32(ENTSUM_IDLE_WORD));
  const u32 screen = es_content(s);
  return screen == 0 ? 0 : cxx_vcall<u32>(c, screen, UE_OP_ATTACHED);
}
GUEST_FUNCTION(entsum_idle_query, 0x2d7fe0)

u32 entsum_gauges_busy(GuestContext& c, u32 s) {
  for (const GaugeChildren& g : ENTSUM_GAUGES)
    if (gauge_is_done(c, s + g.gauge) == 0) return 1;
  return 0;
}
GUEST_FUNCTION(entsum_gauges_busy, 0x2d7ad0)

void entsum_step_gauges(GuestContext& c, u32 s, f32 dt) {
  for (const GaugeChildren& g : ENTSUM_GAUGES) gauge_step(c, s + g.gauge, dt);
  if (entsum_gauges_busy(c, s) != 0) return;
  // Remembered for the visit, so reopening the screen skips the animation. Later updates come
  // through here too and write the same values.
  mem_store8(MENU_VISIT_GAUGES, 1);
  entsum_enable_buttons(c, s, 1);
}
GUEST_FUNCTION(entsum_step_gauges, 0x2d7b30)

// The two texts are drawn here, faded with screen 16's own transition.
void entsum_draw_texts(GuestContext& c, u32 s, f32 dt) {
  // Reads from screen 16 without testing for it; entsum_draw has already made sure that it exists.
  const f32 level = fade_get_level(c, es_content(s) + US_SHOW_FADE);
  for (u32 slot : {ENTSUM_TEXT1, ENTSUM_TEXT2}) {
    const u32 e = mem_load32(s + slot);
    if (e == 0 || mem_load8(e + UE_HIDDEN) != 0) continue;
    cxx_vcall(c, e, UE_OP_SET_ALPHA, level);
    cxx_vcall(c, e, UE_OP_DRAW, dt);
  }
}
GUEST_FUNCTION(entsum_draw_texts, 0x2d7ba0)

void entsum_detach_child(GuestContext& c, u32 s, s32 id, u32 slot) {
  const u32 e = es_child(c, s, id);
  // When the child is not found, for instance because it was detached earlier, the slot keeps the
  // element it holds.
  if (e == 0) return;
  mem_store32(slot, e);
  cxx_vcall(c, es_content(s), RSCR_OP_REMOVE_CHILD, e);
}
GUEST_FUNCTION(entsum_detach_child, 0x2d7c60)

void entsum_set_text(GuestContext& c, u32, u32 element, s32 index) {
  if (element == 0) return;
  // Index 0 stands for no text: the element is hidden and its old string is left alone.
  mem_store8(element + UE_HIDDEN, index == 0 ? 1 : 0);
  if (index != 0) mem_store32(element + RSCR_TEXT, ui_string_get(c, ENTSUM_LABEL_BANK, u32(index)));
}
GUEST_FUNCTION(entsum_set_text, 0x2d7cc0)

void entsum_finish_gauges(GuestContext& c, u32 s) {
  mem_store8(MENU_VISIT_GAUGES, 1);
  // The buttons are not touched here, so callers that want them at once enable them afterwards.
  for (const GaugeChildren& g : ENTSUM_GAUGES) gauge_finish(c, s + g.gauge);
}
GUEST_FUNCTION(entsum_finish_gauges, 0x2d7d10)

void entsum_enable_buttons(GuestContext& c, u32 s, u32 on) {
  es_set_disabled(c, s, ENTSUM_BUTTON1, on == 0);
  es_set_disabled(c, s, ENTSUM_BUTTON2, on == 0);
}
GUEST_FUNCTION(entsum_enable_buttons, 0x2d7d50)

u32 entsum_buttons_enabled(GuestContext& c, u32 s) {
  // A button that does not exist does not count as disabled, so a screen without buttons can still
  // be left.
  for (s32 id : {ENTSUM_BUTTON1, ENTSUM_BUTTON2})
    if (const u32 e = es_child(c, s, id); e != 0 && mem_load8(e + UE_HIDDEN) != 0) return 0;
  return 1;
}
GUEST_FUNCTION(entsum_buttons_enabled, 0x2d7dc0)

void entsum_request_movie(GuestContext& c, u32 s) {
  mem_store8(s + ENTSUM_MOVIE, 1);
  sprintf_args(c, RSCR_MOVIE_NAME, ENTSUM_MOVIE_FORMAT, {});
  // Set after the name has been written, so that the name is ready when the flag is seen.
  mem_store8(MENU_VISIT_MOVIE, 1);
}
GUEST_FUNCTION(entsum_request_movie, 0x2d7e40)

void entsum_close(GuestContext& c, u32 s) {
  mem_store32(s + MOBJ_NEXT_MODE, u32(ENTSUM_DONE_MODE));
  if (s32(mem_load32(s + ENTSUM_ENTRY)) == ENTSUM_SPECIAL_ENTRY) {
    const u32 profile = state_get_profile(c, MENU_GAME_STATE);
    // The unlocked byte is read for entry 18 alone; all other entries go on with mode 12.
    if (mem_load8(profile_entry(c, profile, ENTSUM_SPECIAL_ENTRY) + PEN_UNLOCKED) != 0)
      mem_store32(s + MOBJ_NEXT_MODE, u32(ENTSUM_ENTRY18_MODE));
  }
  if (const u32 back = es_backdrop(s); back != 0) ui_node_close(c, back, 1);
  if (const u32 screen = es_content(s); screen != 0) ui_node_close(c, screen, 1);
}
GUEST_FUNCTION(entsum_close, 0x2d7e80)

// The first back or accept while the gauges run only finishes them.
void entsum_on_input(GuestContext& c, u32 s, u32 mask) {
  if ((mask & UI_INPUT_BACK) != 0) {
    // Disabled buttons mean that the gauges are still running, so this press ends the animation
    // and a second one is needed to leave.
    if (entsum_buttons_enabled(c, s) == 0) {
      entsum_finish_gauges(c, s);
      entsum_enable_buttons(c, s, 1);
      return;
    }
    menu_loop_sound_stop(c);
    table_play_sound(c, MENU_SOUND_SELECT);
    // Backing out does not go through entsum_close, so the next mode stays the 10 set on entry.
    if (const u32 screen = es_content(s); screen != 0) ui_node_close(c, screen, 1);
    if (const u32 back = es_backdrop(s); back != 0) ui_node_close(c, back, 1);
    return;
  }
  if ((mask & UI_INPUT_CONFIRM) == 0) return;
  table_play_sound(c, MENU_SOUND_SELECT);
  if (entsum_buttons_enabled(c, s) == 0) {
    entsum_finish_gauges(c, s);
    entsum_enable_buttons(c, s, 1);
    return;
  }
  // The movie is requested first and the screen is closed all the same.
  if (s32(mem_load32(s + ENTSUM_ENTRY)) == ENTSUM_MOVIE_ENTRY) entsum_request_movie(c, s);
  entsum_close(c, s);
}
GUEST_FUNCTION(entsum_on_input, 0x2d7f00)

}  // namespace guest
