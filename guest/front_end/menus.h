// The front end's two global menu objects: the main menu (title page, main page over a backdrop,
// the pulsing entry and the start dialog) and the component menu (one page around the
// memory-card panel). The menu manager drives them through their tables of operations; their
// dialogs belong to the menu screens (guest/menus).
#pragma once
#include "guest/menus/menus.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- MenuObject, the base of the global menu objects (MENU_OBJECT_VT, guest/menus) ----
constexpr u32 MENU_RESULT = 4;
constexpr u32 MENU_OP_IDLE = 16, MENU_OP_ACTIVATE = 20, MENU_OP_UPDATE = 28, MENU_OP_DRAW = 32,
              MENU_OP_RELAYOUT = 36;
// The three-way chooser (the start dialog): choice word, cancelled byte, page.
constexpr u32 CHS_CHOICE = 0, CHS_CANCELLED = 4, CHS_PAGE = 8;

// ---- MenuDelegate: a listener that calls a member function of its owner ----
constexpr u32 MENU_DELEGATE_VT = 0x3964a8, MENU_CALLBACK_BASE_VT = 0x392780;
constexpr u32 MDG_VTABLE = 0, MDG_OWNER = 4, MDG_MEMBER = 8, MDG_BYTES = 20, MDG_MEMBER_BYTES = 12;

void menu_delegate_invoke(GuestContext& c, u32 delegate, u32 argument);

// ---- MainMenu ----
constexpr u32 MAIN_MENU = 0x5c7448, MAIN_MENU_VT = 0x396480;
constexpr u32 MM_MAIN = 8, MM_TITLE = 12, MM_BACKDROP = 16, MM_MAIN_INPUT = 20, MM_ENTRY = 40,
              MM_TITLE_INPUT = 60, MM_EXTRA = 80, MM_FOURTH = 84, MM_START_DIALOG = 104,
              MM_SECOND = 156, MM_BYTES = 208;
// The member-function constants the four delegates copy (game data).
constexpr u32 MM_MEMBER_MAIN_INPUT = 0x3636b0, MM_MEMBER_ENTRY = 0x3636c0,
              MM_MEMBER_TITLE_INPUT = 0x3636d0, MM_MEMBER_FOURTH = 0x3636e0;
// Screens and entries.
constexpr s32 MM_SCREEN_MAIN = 1, MM_SCREEN_TITLE = 17, MM_SCREEN_BACKDROP = 22;
constexpr s32 MM_TITLE_FOCUS = 2, MM_FIRST_ENTRY = 4, MM_LAST_ENTRY = 10, MM_PULSE_ENTRY = 9;
// Game data and globals it reads and writes.
constexpr u32 MM_PULSE_FADE = 0x5c73c0, MM_UNLOCK_COLOUR = 0x389990, MM_ACTIONS = 0x3899a0;
constexpr u32 MM_ACTION_COUNT = 7, MM_ON_ENTRY = 0x2a52c0, MM_ON_ENTRY_END = 0x2a5420;
constexpr u32 MENU_VISITED_FLAG = 0x39a244;
constexpr u32 ASSIGNMENT_OP_RESET = 24;
// The pulsing entry's colour: the first text style's colour of an entry.
constexpr u32 MM_ENTRY_COLOUR = 80;

u32 main_menu_ctor(GuestContext& c, u32 menu);
u32 main_menu_dtor(GuestContext& c, u32 menu, u32 flags);
u32 main_menu_is_idle(GuestContext& c, u32 menu);
void main_menu_activate(GuestContext& c, u32 menu, u32 argument);
u32 main_menu_update(GuestContext& c, u32 menu, f32 dt);
void main_menu_draw(GuestContext& c, u32 menu, f32 dt);
void main_menu_set_entry(GuestContext& c, u32 menu, s32 id, s32 anchor_id, u32 enabled);
void main_menu_open(GuestContext& c, u32 menu);
void main_menu_open_title(GuestContext& c, u32 menu);
void main_menu_relayout(GuestContext& c, u32 menu);
u32 main_menu_has_new_unlocks(GuestContext& c);
void main_menu_pulse(GuestContext& c, u32 menu, f32 dt);
void main_menu_pulse_start(GuestContext& c);
void main_menu_open_main(GuestContext& c, u32 menu);
void main_menu_on_title_input(GuestContext& c, u32 menu, u32 bits);
void main_menu_on_main_input(GuestContext& c, u32 menu, u32 bits);
void main_menu_on_entry(GuestContext& c, u32 menu, s32 id);
// The front end's exit: the menu holds no page of the memory the heap takes back.
void main_menu_forget_pages(GuestContext& c);

// ---- ComponentMenu ----
constexpr u32 COMPONENT_MENU = 0x5c754c, COMPONENT_MENU_VT = 0x396420;
constexpr u32 CM_PAGE = 8, CM_PANEL = 12, CM_BYTES = 816;
constexpr s32 CM_SCREEN = 5, CM_RESULT_DONE = 12, CM_RESULT_LEFT = 3;

u32 component_menu_ctor(GuestContext& c, u32 menu);
u32 menu_object_dtor(GuestContext& c, u32 menu, u32 flags);
void component_menu_activate(GuestContext& c, u32 menu, u32 argument);
u32 component_menu_update(GuestContext& c, u32 menu, f32 dt);
void component_menu_draw(GuestContext& c, u32 menu, f32 dt);
u32 component_menu_dtor(GuestContext& c, u32 menu, u32 flags);

}  // namespace guest
