// The main menu: the title page on the first activation, then the main page over its backdrop
// with the entries arranged top to bottom, the entry that pulses while there are unviewed
// unlocks, and the entries' actions (the start dialog, a final outcome or a sub-menu).
#include <iterator>

#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/menus.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/core/jump_cases.h"
#include "runtime/core/owned_memory.h"

namespace guest {

namespace {

// Sounds of the menu's input.
constexpr s32 MM_SOUND_TITLE = 18, MM_SOUND_MOVE = 5, MM_SOUND_CHOOSE = 9;
constexpr u32 MM_TITLE_BUTTON = 0x10, MM_MOVE_BITS = UI_INPUT_PREV | UI_INPUT_NEXT;
constexpr f32 MM_PULSE_RATE = 0.2f;
// Music requests of the two pages.
constexpr s32 MM_MUSIC_TITLE = 1, MM_MUSIC_MAIN = 2;
// The entries in the order they are arranged: id, the entry it sits below, enabled.
struct EntryRow {
  s32 id, anchor;
  u32 enabled;
};
constexpr EntryRow MM_ENTRIES[] = {{4, 0, 1}, {5, 0, 1}, {6, 5, 0}, {7, 5, 1},
                                   {8, 7, 1}, {9, 8, 1}, {10, 0, 0}};
// The sub-menu modes of the entries' actions after the start dialog and the final outcome, in
// the order of the actions' code.
constexpr s32 MM_SUBMENU_MODES[] = {6, 8, 9, 11, 12};
constexpr s32 MM_ACTION_START = 0, MM_ACTION_FINAL = 1;
constexpr s32 MM_FINAL_RESULT = 0, MM_START_RESULT = 2;

void init_delegate(u32 menu, u32 delegate, u32 member) {
  mem_store32(delegate + MDG_VTABLE, MENU_CALLBACK_BASE_VT);
  mem_store32(delegate + MDG_VTABLE, MENU_DELEGATE_VT);
  mem_store32(delegate + MDG_OWNER, menu);
  for (u32 o = 0; o < MDG_MEMBER_BYTES; o += 4)
    mem_store32(delegate + MDG_MEMBER + o, mem_load32(member + o));
}

u32 main_page(u32 menu) { return mem_load32(menu + MM_MAIN); }

// A page's own drawing, and its showing, when the menu holds the page.
void page_draw(GuestContext& c, u32 page, f32 dt) {
  if (page != 0) cxx_vcall(c, page, UE_OP_DRAW, dt);
}
void page_show(GuestContext& c, u32 page) {
  if (page == 0) return;
  ui_node_transition_in(c, page);
  ui_node_set_visible(c, page, 1);
}

// The main page and the backdrop fade out; the menu ends with `result` once the backdrop hides.
void leave_with(GuestContext& c, u32 menu, s32 result) {
  if (const u32 main = main_page(menu); main != 0) ui_node_transition_out(c, main);
  if (const u32 back = mem_load32(menu + MM_BACKDROP); back != 0) ui_node_transition_out(c, back);
  mem_store32(menu + MENU_RESULT, u32(result));
}

// The start dialog's confirmed choice starts a new game: the profile starts over.
void start_new_game(GuestContext& c, u32 menu) {
  const u32 dialog = menu + MM_START_DIALOG;
  state_set_w08(c, GAME_STATE, s32(mem_load32(dialog + CHS_CHOICE)));
  profile_new(c, state_get_profile(c, GAME_STATE));
  profile_select_start_entry(c, state_get_profile(c, GAME_STATE));
  state_set_pair10(c, GAME_STATE, 1, -1);
  state_set_w84(c, GAME_STATE, -1);
  state_set_w88(c, GAME_STATE, -1);
  mem_store32(menu + MENU_RESULT, u32(MM_START_RESULT));
  if (const u32 back = mem_load32(menu + MM_BACKDROP); back != 0) ui_node_transition_out(c, back);
}

}  // namespace

u32 main_menu_ctor(GuestContext& c, u32 menu) {
  menu_base_ctor(c, menu);
  mem_store32(menu, MAIN_MENU_VT);
  init_delegate(menu, menu + MM_MAIN_INPUT, MM_MEMBER_MAIN_INPUT);
  init_delegate(menu, menu + MM_ENTRY, MM_MEMBER_ENTRY);
  init_delegate(menu, menu + MM_TITLE_INPUT, MM_MEMBER_TITLE_INPUT);
  init_delegate(menu, menu + MM_FOURTH, MM_MEMBER_FOURTH);
  chooser_ctor(c, menu + MM_START_DIALOG);
  msgdlg_ctor(c, menu + MM_SECOND);
  mem_store32(menu + MM_MAIN, 0);
  mem_store32(menu + MM_TITLE, 0);
  mem_store32(menu + MM_EXTRA, 0);
  return menu;
}
GUEST_FUNCTION(main_menu_ctor, 0x2a47d0)

u32 main_menu_dtor(GuestContext& c, u32 menu, u32 flags) {
  if (menu == 0) return 0;
  mem_store32(menu, MAIN_MENU_VT);
  return menu_object_dtor(c, menu, flags);
}
GUEST_FUNCTION(main_menu_dtor, 0x2a5430)

u32 main_menu_is_idle(GuestContext&, u32 menu) {
  u32 page = main_page(menu);
  if (page == 0) page = mem_load32(menu + MM_TITLE);
  if (page == 0) return 0;
  return mem_load32(page + US_LAST_BITS) == 0 ? 1 : 0;
}
GUEST_FUNCTION(main_menu_is_idle, 0x2a4930)

// Without the controller assignment the start mode names (its word still 0) none is reset.
void main_menu_activate(GuestContext& c, u32 menu, u32) {
  if (const u32 assignment = mem_load32(MOVIE_ASSIGNMENT); assignment != 0)
    cxx_vcall(c, assignment, ASSIGNMENT_OP_RESET, 0u);
  mem_store32(menu + MENU_RESULT, u32(MM_START_RESULT));
  mem_store8(MENU_VISITED_FLAG, 1);
  main_menu_open(c, menu);
  sys_timer_reset(c);
}
GUEST_FUNCTION(main_menu_activate, 0x2a4970)

u32 main_menu_update(GuestContext& c, u32 menu, f32 dt) {
  dt = fe_frame_time(dt);
  if (const u32 title = mem_load32(menu + MM_TITLE); title != 0) {
    cxx_vcall(c, title, UE_OP_UPDATE, dt);
    if (ui_node_is_hidden(c, title) != 0) {
      ui_node_set_visible(c, title, 0);
      mem_store32(menu + MM_TITLE, 0);
      main_menu_open_main(c, menu);
    } else {
      ui_node_focus_child(c, title, MM_TITLE_FOCUS);
    }
  }
  const u32 dialog = menu + MM_START_DIALOG;
  if (chooser_is_open(c, dialog) != 0 && chooser_update(c, dialog, dt) != 0) {
    if (mem_load8(dialog + CHS_CANCELLED) == 0)
      start_new_game(c, menu);
    else
      page_show(c, main_page(menu));
  }
  if (main_page(menu) != 0) {
    cxx_vcall(c, main_page(menu), UE_OP_UPDATE, dt);
    main_menu_pulse(c, menu, dt);
  }
  if (const u32 back = mem_load32(menu + MM_BACKDROP); back != 0) {
    cxx_vcall(c, back, UE_OP_UPDATE, dt);
    if (ui_node_is_hidden(c, back) != 0) {
      if (main_page(menu) != 0) ui_node_set_visible(c, main_page(menu), 0);
      ui_node_set_visible(c, back, 0);
      return 1;
    }
  }
  if (const u32 extra = mem_load32(menu + MM_EXTRA); extra != 0) {
    cxx_vcall(c, extra, UE_OP_UPDATE, dt);
    if (ui_node_is_hidden(c, extra) != 0) {
      ui_node_set_visible(c, extra, 0);
      mem_store32(menu + MM_EXTRA, 0);
    }
  }
  return 0;
}
GUEST_FUNCTION(main_menu_update, 0x2a49e0)

void main_menu_draw(GuestContext& c, u32 menu, f32 dt) {
  menu_draw_setup(c);
  page_draw(c, mem_load32(menu + MM_BACKDROP), dt);
  page_draw(c, main_page(menu), dt);
  page_draw(c, mem_load32(menu + MM_TITLE), dt);
  chooser_draw(c, menu + MM_START_DIALOG);
  page_draw(c, mem_load32(menu + MM_EXTRA), dt);
  msgdlg_draw(c, menu + MM_SECOND);
}
GUEST_FUNCTION(main_menu_draw, 0x2a4be0)

// A disabled entry is hidden, deaf and cannot keep the focus; every entry sits directly below
// its anchor when the page has one.
void main_menu_set_entry(GuestContext& c, u32 menu, s32 id, s32 anchor_id, u32 enabled) {
  const u32 main = main_page(menu);
  if (main == 0) return;  // no main page: no entry to arrange
  const u32 entry = ui_node_find_child(c, main, id);
  if (entry == 0) return;
  if (enabled == 0) {
    mem_store32(entry + UE_LISTENER, 0);
    mem_store8(entry + UE_HIDDEN, 1);
    if (mem_load32(main + US_FOCUS) == entry) ui_node_clear_focus(c, main);
    cxx_vcall(c, entry, UE_OP_FOCUS_CHANGED, 3u);
  } else {
    mem_store32(entry + UE_LISTENER, menu + MM_ENTRY);
    mem_store8(entry + UE_HIDDEN, 0);
    if (mem_load32(entry + UE_FOCUS_STATE) == 3) cxx_vcall(c, entry, UE_OP_FOCUS_CHANGED, 0u);
  }
  const u32 anchor = ui_node_find_child(c, main, anchor_id);
  if (anchor == 0) return;
  cxx_vcall(c, entry, UE_OP_SET_POSITION, mem_load32(anchor + UE_X),
            mem_load32(anchor + UE_Y) + mem_load32(anchor + UE_H));
}
GUEST_FUNCTION(main_menu_set_entry, 0x2a4ca0)

// The title page is shown until the main page has been found once, in any visit of the front end.
void main_menu_open(GuestContext& c, u32 menu) {
  if (main_page(menu) == 0 && mem_load8(owned::MAIN_MENU_TITLE_PASSED) == 0)
    main_menu_open_title(c, menu);
  else
    main_menu_open_main(c, menu);
}
GUEST_FUNCTION(main_menu_open, 0x2a4da0)

// A game without the title page goes on to the main page at once.
void main_menu_open_title(GuestContext& c, u32 menu) {
  const u32 title = ui_screen_find(c, MM_SCREEN_TITLE);
  mem_store32(menu + MM_TITLE, title);
  cxx_vcall(c, menu, MENU_OP_RELAYOUT);
  if (title == 0) {
    main_menu_open_main(c, menu);
    return;
  }
  ui_node_focus_child(c, title, MM_TITLE_FOCUS);
  mem_store32(title + US_INPUT_LISTENER, menu + MM_TITLE_INPUT);
  ui_node_set_visible(c, title, 1);
  ui_node_transition_in(c, title);
  music_request(c, MM_MUSIC_TITLE);
}
GUEST_FUNCTION(main_menu_open_title, 0x2a4de0)

void main_menu_relayout(GuestContext& c, u32 menu) {
  for (u32 field : {MM_BACKDROP, MM_MAIN, MM_TITLE})
    if (const u32 page = mem_load32(menu + field); page != 0) cxx_vcall(c, page, UE_OP_ATTACHED);
}
GUEST_FUNCTION(main_menu_relayout, 0x2a4e50)

// The counts are compared, not the bits.
u32 main_menu_has_new_unlocks(GuestContext& c) {
  return state_count_bits_b(c, GAME_STATE) < state_count_bits(c, GAME_STATE) ? 1 : 0;
}
GUEST_FUNCTION(main_menu_has_new_unlocks, 0x2a4ed0)

// Entry 9 takes entry 4's colour blended towards the unlock colour by the pulse level. A page
// without the two entries has nothing to pulse.
void main_menu_pulse(GuestContext& c, u32 menu, f32 dt) {
  const u32 main = main_page(menu);
  if (main == 0) return;
  const u32 e9 = ui_node_find_child(c, main, MM_PULSE_ENTRY);
  const u32 e4 = ui_node_find_child(c, main, MM_FIRST_ENTRY);
  if (e9 == 0 || e4 == 0) return;
  fade_update(c, MM_PULSE_FADE, fe_frame_time(dt));
  const s32 state = s32(mem_load32(MM_PULSE_FADE + SF_STATE));
  if (state == SF_IDLE) mem_store32(MM_PULSE_FADE + SF_STATE, u32(SF_RISING));
  if (state == SF_SHOWN) mem_store32(MM_PULSE_FADE + SF_STATE, u32(SF_FALLING));
  const f32 level = fade_get_level(c, MM_PULSE_FADE);
  const u32 from = e4 + MM_ENTRY_COLOUR;
  const u32 to = main_menu_has_new_unlocks(c) != 0 ? MM_UNLOCK_COLOUR : from;
  const f32 keep = fpu_sub(1.0f, level);
  for (u32 i = 0; i < 4; ++i) {
    const f32 mixed = fpu_add(fpu_mul(fpu_cvt_s(mem_load8(from + i)), keep),
                              fpu_mul(fpu_cvt_s(mem_load8(to + i)), level));
    const f32 rounded = mixed < 0.0f ? fpu_sub(mixed, 0.5f) : fpu_add(mixed, 0.5f);
    mem_store8(e9 + MM_ENTRY_COLOUR + i, u8(fpu_cvt_w(rounded)));
  }
}
GUEST_FUNCTION(main_menu_pulse, 0x2a4f10)

void main_menu_pulse_start(GuestContext&) {
  mem_store32(MM_PULSE_FADE + SF_STATE, u32(SF_RISING));
  mem_storef(MM_PULSE_FADE + SF_RATE, MM_PULSE_RATE);
}
GUEST_FUNCTION(main_menu_pulse_start, 0x2a50e0)

void main_menu_open_main(GuestContext& c, u32 menu) {
  const u32 main = ui_screen_find(c, MM_SCREEN_MAIN);
  mem_store32(menu + MM_MAIN, main);
  mem_store32(menu + MM_BACKDROP, ui_screen_find(c, MM_SCREEN_BACKDROP));
  if (main != 0) mem_store32(main + US_INPUT_LISTENER, menu + MM_MAIN_INPUT);
  cxx_vcall(c, menu, MENU_OP_RELAYOUT);
  if (main != 0) {
    for (const EntryRow& r : MM_ENTRIES) main_menu_set_entry(c, menu, r.id, r.anchor, r.enabled);
    if (mem_load32(main + US_FOCUS) == 0) ui_node_focus_child(c, main, MM_FIRST_ENTRY);
  }
  main_menu_pulse_start(c);
  page_show(c, mem_load32(menu + MM_BACKDROP));
  page_show(c, main);
  music_request(c, MM_MUSIC_MAIN);
}
GUEST_FUNCTION(main_menu_open_main, 0x2a5100)

// The pages lie in the menus' memory, which the heap takes back when the front end is left: the
// menu keeps only that the title page was passed, and finds its pages again when next activated.
void main_menu_forget_pages(GuestContext&) {
  if (main_page(MAIN_MENU) != 0) mem_store8(owned::MAIN_MENU_TITLE_PASSED, 1);
  for (u32 field : {MM_MAIN, MM_TITLE, MM_BACKDROP, MM_EXTRA}) mem_store32(MAIN_MENU + field, 0);
}

void main_menu_on_title_input(GuestContext& c, u32 menu, u32 bits) {
  if ((bits & MM_TITLE_BUTTON) == 0) return;
  table_play_sound(c, MM_SOUND_TITLE);
  if (const u32 title = mem_load32(menu + MM_TITLE); title != 0) ui_node_transition_out(c, title);
}
GUEST_FUNCTION(main_menu_on_title_input, 0x2a5240)

void main_menu_on_main_input(GuestContext& c, u32, u32 bits) {
  if ((bits & MM_MOVE_BITS) != 0) table_play_sound(c, MM_SOUND_MOVE);
}
GUEST_FUNCTION(main_menu_on_main_input, 0x2a5280)

// Which entry does what is the game's jump table; its cases are placed by the order of their
// code: the start dialog, the final outcome, then the five sub-menus.
void main_menu_on_entry(GuestContext& c, u32 menu, s32 id) {
  const u32 main = main_page(menu);
  if (main == 0 || ui_node_find_child(c, main, id) == 0) return;
  if (id < MM_FIRST_ENTRY || id > MM_LAST_ENTRY) return;
  const u32 index = u32(id - MM_FIRST_ENTRY);
  const s32 action =
      jump_case_rank(MM_ACTIONS, MM_ACTION_COUNT, index, MM_ON_ENTRY, MM_ON_ENTRY_END);
  if (action < 0) {
    ps2_call_tail(c, mem_load32(MM_ACTIONS + 4 * index));
    return;
  }
  table_play_sound(c, MM_SOUND_CHOOSE);
  if (action == MM_ACTION_START) {
    chooser_open(c, menu + MM_START_DIALOG);
    ui_node_close(c, main, 1);
  } else if (action == MM_ACTION_FINAL) {
    leave_with(c, menu, MM_FINAL_RESULT);
  } else if (u32(action - 2) < std::size(MM_SUBMENU_MODES)) {
    leave_with(c, menu, MM_SUBMENU_MODES[action - 2]);
  }
}
GUEST_FUNCTION(main_menu_on_entry, 0x2a52c0)

void menu_delegate_invoke(GuestContext& c, u32 delegate, u32 argument) {
  const u32 owner = mem_load32(delegate + MDG_OWNER);
  if (owner == 0 || cxx_pmf_nonnull(c, delegate + MDG_MEMBER) == 0) return;
  cxx_pmf_invoke(c, delegate + MDG_MEMBER, owner, argument);
}
GUEST_FUNCTION(menu_delegate_invoke, 0x2a5490)

}  // namespace guest
