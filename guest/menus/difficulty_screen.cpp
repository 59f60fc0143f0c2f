// The difficulty screen: three options for difficulty 0, 1 and 2 and a back option on screen 3.
// A chosen difficulty ends the menu visit (next mode 2); backing out returns to the mode the
// screen was entered from.
#include "guest/front_end/elements.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menu_panels.h"
#include "guest/menus/menus.h"
#include "guest/menus/option_screens.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace difficulty_screen_detail {

constexpr s32 HOOK_ORDER[] = {DIFF_CHILD_BACK, DIFF_CHILD_FIRST, DIFF_CHILD_FIRST + 1,
                              DIFF_CHILD_FIRST + 2};

u32 dif_node(u32 s) { return mem_load32(s + DIFF_NODE); }

// Without screen 3 there is no node to fade: what the choice stores is stored all the same.
void dif_fade_out(GuestContext& c, u32 s) {
  if (const u32 n = dif_node(s); n != 0) ui_node_transition_out(c, n);
}

}  // namespace difficulty_screen_detail

using namespace difficulty_screen_detail;

u32 diffscr_ctor(GuestContext& c, u32 s) {
  menu_base_ctor(c, s);
  mem_store32(s + MOBJ_VTABLE, MENU_VT_DIFFICULTY);
  menu_callback_init(s + DIFF_OPTION_CB, DIFF_CB_VT, s, DIFF_PMF_OPTION);
  menu_callback_init(s + DIFF_INPUT_CB, DIFF_CB_VT, s, DIFF_PMF_INPUT);
  return s;
}
GUEST_FUNCTION(diffscr_ctor, 0x2a54f0)

void diffscr_enter(GuestContext& c, u32 s, s32 previous) {
  mem_store32(s + MOBJ_NEXT_MODE, u32(previous));
  const u32 state = mem_load32(MSCR_STATE_OBJECT_PTR);
  cxx_vcall(c, state, MSCR_STATE_OP_ENTER, 0u);
  diffscr_show(c, s);
  sys_timer_reset(c);
}
GUEST_FUNCTION(diffscr_enter, 0x2a55c0)

// Without screen 3 there is nothing to show: the screen reports itself finished.
u32 diffscr_update(GuestContext& c, u32 s, f32 dt) {
  const u32 n = dif_node(s);
  if (n == 0) return 1;
  cxx_vcall(c, n, UE_OP_UPDATE, dt);
  return ui_node_is_hidden(c, n);
}
GUEST_FUNCTION(diffscr_update, 0x2a5630)

void diffscr_draw(GuestContext& c, u32 s, f32 dt) {
  menu_draw_setup(c);
  if (const u32 n = dif_node(s); n != 0) cxx_vcall(c, n, UE_OP_DRAW, dt);
}
GUEST_FUNCTION(diffscr_draw, 0x2a5670)

void diffscr_show(GuestContext& c, u32 s) {
  const u32 n = ui_screen_find(c, DIFF_SCREEN);
  mem_store32(s + DIFF_NODE, n);
  if (n == 0) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[menu] screen %d is not registered: the difficulty screen shows nothing\n",
                 DIFF_SCREEN);
    return;
  }
  const s32 d = state_get_w08(c, MENU_GAME_STATE);
  if (d >= 0 && d < DIFF_LEVELS) ui_node_focus_child(c, n, DIFF_CHILD_FIRST + d);
  for (s32 id : HOOK_ORDER) diffscr_hook_option(c, s, id);
  mem_store32(n + US_INPUT_LISTENER, s + DIFF_INPUT_CB);
  ui_node_transition_in(c, n);
  ui_node_set_visible(c, n, 1);
}
GUEST_FUNCTION(diffscr_show, 0x2a56c0)

void diffscr_hook_option(GuestContext& c, u32 s, s32 id) {
  const u32 n = dif_node(s);
  if (n == 0) return;
  if (const u32 child = ui_node_find_child(c, n, id); child != 0)
    mem_store32(child + UE_LISTENER, s + DIFF_OPTION_CB);
}
GUEST_FUNCTION(diffscr_hook_option, 0x2a57a0)

void diffscr_on_input(GuestContext& c, u32 s, u32 mask) {
  if ((mask & UI_INPUT_BACK) != 0) dif_fade_out(c, s);
}
GUEST_FUNCTION(diffscr_on_input, 0x2a57e0)

void diffscr_on_option(GuestContext& c, u32 s, s32 id) {
  if (id == DIFF_CHILD_BACK) {
    dif_fade_out(c, s);
    return;
  }
  const s32 level = id - DIFF_CHILD_FIRST;
  if (level < 0 || level >= DIFF_LEVELS) return;
  state_set_w08(c, MENU_GAME_STATE, level);
  dif_fade_out(c, s);
  mem_store32(s + MOBJ_NEXT_MODE, u32(DIFF_CHOSEN_MODE));
}
GUEST_FUNCTION(diffscr_on_option, 0x2a5810)

u32 diffscr_dtor(GuestContext& c, u32 s, u32 flags) {
  return panel_destroy(c, s, flags, {MENU_VT_DIFFICULTY, MENU_OBJECT_VT});
}
GUEST_FUNCTION(diffscr_dtor, 0x2a58c0)

// Each screen's class file carries a copy of the listener's invoker.
void mscreen_callback_invoke(GuestContext& c, u32 listener, u32 value) {
  game_listener_notify(c, listener, value);
}
GUEST_FUNCTION(mscreen_callback_invoke, 0x2a5930, 0x2a6c90, 0x2a7450, 0x2a9400)

}  // namespace guest
