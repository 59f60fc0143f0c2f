// The text view screen: a panel (screen 43) with two items picks string bank 2 or 8, whose
// lines the text block (child 6 of screen 7) then shows. Back goes from the text to the panel
// and from the panel out of the screen.
#include "guest/front_end/credits_roll.h"
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/menus/menu_panels.h"
#include "guest/menus/menus.h"
#include "guest/menus/option_screens.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {
namespace text_view_detail {

// Looks up two interface screens, caches their nodes in the object and points their input
// listeners at callback records embedded in that same object. Input on the panel moves the focus
// or leaves, choosing an item closes the panel and fills the text block, and back on the main
// screen hides the block and brings the panel up again. The main node stays open throughout,
// because its being hidden is what ends the screen. The show method has to run before the others,
// as they work from the cached nodes.
u32 tv_main_node(u32 s) { return mem_load32(s + TXV_MAIN); }
u32 tv_panel_node(u32 s) { return mem_load32(s + TXV_PANEL); }

}  // namespace text_view_detail

using namespace text_view_detail;

u32 textview_ctor(GuestContext& c, u32 s) {
  menu_base_ctor(c, s);
  mem_store32(s + MOBJ_VTABLE, MENU_VT_TEXTVIEW);
  menu_callback_init(s + TXV_MAIN_CB, TXV_CB_VT, s, TXV_PMF_MAIN);
  menu_callback_init(s + TXV_PANEL_CB, TXV_CB_VT, s, TXV_PMF_PANEL);
  menu_callback_init(s + TXV_ITEM_CB, TXV_CB_VT, s, TXV_PMF_ITEM);
  return s;
}
GUEST_FUNCTION(textview_ctor, 0x2a6e50)

void textview_open(GuestContext& c, u32 s, s32 previous) {
  if (previous == TXV_MODE_BACK) {
    music_request(c, TXV_MUSIC_FROM_3);
    mem_store32(s + MOBJ_NEXT_MODE, u32(TXV_MODE_BACK));
  } else {
    music_request(c, TXV_MUSIC_OTHER);
    mem_store32(s + MOBJ_NEXT_MODE, u32(TXV_MODE_NEXT));
  }
  // The next mode is already stored by now, so it holds even if the show step finds a screen
  // missing and the following update returns 1.
  textview_show(c, s);
  sys_timer_reset(c);
}
GUEST_FUNCTION(textview_open, 0x2a6f60)

// Without both screens there is nothing to read: the screen reports itself finished.
u32 textview_update(GuestContext& c, u32 s, f32 dt) {
  const u32 main = tv_main_node(s), panel = tv_panel_node(s);
  if (main == 0 || panel == 0) return 1;
  // The updates run panel first, while the draw goes main first so that the panel is drawn after
  // it.
  cxx_vcall(c, panel, UE_OP_UPDATE, dt);
  cxx_vcall(c, main, UE_OP_UPDATE, dt);
  return ui_node_is_hidden(c, main);
}
GUEST_FUNCTION(textview_update, 0x2a6fd0)

void textview_draw(GuestContext& c, u32 s, f32 dt) {
  menu_draw_setup(c);
  const u32 main = tv_main_node(s), panel = tv_panel_node(s);
  if (main == 0 || panel == 0) return;
  cxx_vcall(c, main, UE_OP_DRAW, dt);
  cxx_vcall(c, panel, UE_OP_DRAW, dt);
}
GUEST_FUNCTION(textview_draw, 0x2a7030)

void textview_show(GuestContext& c, u32 s) {
  const u32 main = ui_screen_find(c, TXV_SCREEN), panel = ui_screen_find(c, TXV_PANEL_SCREEN);
  // Both results are stored before the null test, so a missing screen leaves a 0 that the update
  // and the draw can detect.
  mem_store32(s + TXV_MAIN, main);
  mem_store32(s + TXV_PANEL, panel);
  if (main == 0 || panel == 0) return;
  cxx_vcall(c, s, MOBJ_OP_REFRESH);
  mem_store32(main + US_INPUT_LISTENER, s + TXV_MAIN_CB);
  ui_node_transition_in(c, main);
  ui_node_set_visible(c, main, 1);
  mem_store32(panel + US_INPUT_LISTENER, s + TXV_PANEL_CB);
  for (s32 id : {TXV_ITEM_A, TXV_ITEM_B})
    if (const u32 item = ui_node_find_child(c, panel, id); item != 0)
      mem_store32(item + UE_LISTENER, s + TXV_ITEM_CB);
  // A missing block only skips this copy; the rest of the set-up goes on.
  if (const u32 block = ui_node_find_child(c, main, TXV_BLOCK); block != 0)
    mem_store32(s + TXV_LINE_HEIGHT, mem_load32(block + TXV_BLOCK_WORD88));
  textview_show_panel(c, s, 1);
  // The bank argument is not used when the text is switched off, so the 0 here selects nothing.
  textview_set_text(c, s, 0, 0);
  ui_node_focus_child(c, panel, TXV_ITEM_A);
  table_play_sound(c, TXV_SOUND_OPEN);
}
GUEST_FUNCTION(textview_show, 0x2a7090)

void textview_refresh_nodes(GuestContext& c, u32 s) {
  if (const u32 main = tv_main_node(s); main != 0) cxx_vcall(c, main, UE_OP_ATTACHED);
}
GUEST_FUNCTION(textview_refresh_nodes, 0x2a7170)

void textview_on_main_input(GuestContext& c, u32 s, u32 mask) {
  if ((mask & UI_INPUT_BACK) == 0) return;
  textview_set_text(c, s, 0, 0);
  textview_show_panel(c, s, 1);
}
GUEST_FUNCTION(textview_on_main_input, 0x2a71a0)

// A panel without a focused child moves the focus to the first item.
void textview_on_panel_input(GuestContext& c, u32 s, u32 mask) {
  const u32 panel = tv_panel_node(s);
  // Back is tested first, so a mask holding both back and a direction only leaves the screen and
  // does not move the focus.
  if ((mask & UI_INPUT_BACK) != 0) {
    textview_show_panel(c, s, 0);
    // Hiding the main node is what makes the update report the end; closing the panel alone would
    // not, as that also happens when an item is chosen.
    ui_node_close(c, tv_main_node(s), 1);
  } else if ((mask & (UI_INPUT_DECREASE | UI_INPUT_INCREASE)) != 0) {
    const u32 focused = mem_load32(panel + US_FOCUS);
    // Both directions do the same thing, since with two items either one is a toggle: from A to B,
    // and from B to A.
    const bool on_a = focused != 0 && s32(mem_load32(focused + UE_ID)) == TXV_ITEM_A;
    ui_node_focus_child(c, panel, on_a ? TXV_ITEM_B : TXV_ITEM_A);
  }
}
GUEST_FUNCTION(textview_on_panel_input, 0x2a71e0)

void textview_on_item(GuestContext& c, u32 s, s32 id) {
  const u32 item = ui_node_find_child(c, tv_panel_node(s), id);
  if (item == 0) return;
  // The choice rests on the id held by the node that was found, and any id other than the two
  // items leaves before the sound and the panel change.
  const s32 item_id = s32(mem_load32(item + UE_ID));
  s32 bank;
  if (item_id == TXV_ITEM_B) bank = TXV_BANK_B;
  else if (item_id == TXV_ITEM_A) bank = TXV_BANK_A;
  else return;
  table_play_sound(c, TXV_SOUND_SELECT);
  textview_show_panel(c, s, 0);
  textview_set_text(c, s, 1, bank);
}
GUEST_FUNCTION(textview_on_item, 0x2a7270)

// A main screen without its text block has nothing to fill.
void textview_set_text(GuestContext& c, u32 s, u32 on, s32 bank) {
  const u32 block = ui_node_find_child(c, tv_main_node(s), TXV_BLOCK);
  if (block == 0) return;
  // The lines are loaded and rewound before the block is unhidden, so it appears with the new bank
  // from its start. Switching off only hides the block and leaves its lines loaded.
  if (on != 0) {
    roll_load_lines(c, block, bank);
    roll_rewind(c, block);
  }
  mem_store8(block + UE_HIDDEN, on == 0 ? 1 : 0);
}
GUEST_FUNCTION(textview_set_text, 0x2a7320)

void textview_show_panel(GuestContext& c, u32 s, u32 on) {
  const u32 panel = tv_panel_node(s);
  if (on == 0) {
    ui_node_close(c, panel, 1);
    return;
  }
  ui_node_transition_in(c, panel);
  ui_node_set_visible(c, panel, 1);
}
GUEST_FUNCTION(textview_show_panel, 0x2a7390)

u32 textview_dtor(GuestContext& c, u32 s, u32 flags) {
  return panel_destroy(c, s, flags, {MENU_VT_TEXTVIEW, MENU_OBJECT_VT});
}
GUEST_FUNCTION(textview_dtor, 0x2a73e0)

}  // namespace guest
