// The in-game menu panels: the screen panel base (`ScreenPanel`, fields `SPN_*`), which drives one
// front-end screen, and its host form (`HostPanel`, `HPN_*`) that shows one sub-panel in front
// of itself; the confirm, choice, cross-fade and settings panels and the paged entry list built
// on them; the pause and end-of-play menus that the gameplay object opens. Panels reach each
// other through their class tables (game data) at the `SPN_OP_*` entries.
#pragma once
#include <initializer_list>

#include "runtime/core/guest.h"

namespace guest {

// ---- The listener record panels embed (20 bytes) ----
// Class word, target object, pointer-to-member record naming the target's member.
constexpr u32 PNL_CB_VTABLE = 0, PNL_CB_TARGET = 4, PNL_CB_PMF = 8, PNL_CB_BYTES = 20;
constexpr u32 PNL_CB_OP_INVOKE = 8;                                 // the invoker's entry
constexpr u32 PNL_CB_VT_BASE = 0x392780, PNL_CB_VT_BASE2 = 0x396538;  // one- and two-value bases

// ---- ScreenPanel (92 bytes) ----
constexpr u32 SPN_VTABLE = 0, SPN_SOUND1 = 4, SPN_SOUND2 = 8, SPN_SOUND4 = 12, SPN_OWNER = 16,
              SPN_SCREEN_ID = 20, SPN_NODE = 24, SPN_OPENED = 28, SPN_ACTIVATE_CB = 32,
              SPN_INPUT_CB = 52, SPN_FOCUS_CB = 72, SPN_BYTES = 92;
constexpr u32 SPN_VT_ROOT = 0x392700, SPN_VT = 0x398870;
constexpr u32 SPN_CB_VT = 0x3988e0, SPN_CB_VT2 = 0x3988d0;  // the listeners' own tables
// Pointer-to-member records of the activation, input and focus-change listeners (game data).
constexpr u32 SPN_PMF_ACTIVATE = 0x364810, SPN_PMF_INPUT = 0x364820, SPN_PMF_FOCUS = 0x364830;
constexpr s32 SPN_SOUND1_DEFAULT = 43, SPN_SOUND2_DEFAULT = 44, SPN_SOUND4_DEFAULT = 45;
// Sound requests every panel shares; the next panel update plays one of them.
constexpr u32 SPN_PENDING_SOUND = 0x39a2d0;
constexpr u32 SPN_SOUND_OPEN = 1, SPN_SOUND_CLOSE = 2, SPN_SOUND_MOVE = 4;
// Input bits the panels read.
constexpr u32 SPN_IN_LEFT = 0x4, SPN_IN_RIGHT = 0x8, SPN_IN_PAUSE = 0x10, SPN_IN_ACCEPT = 0x100,
              SPN_IN_BACK = 0x800;
// Class-table entries of a panel.
constexpr u32 SPN_OP_DTOR = 8, SPN_OP_RESET = 12, SPN_OP_UPDATE = 16, SPN_OP_DRAW = 20,
              SPN_OP_OPEN = 24, SPN_OP_CLOSE = 28, SPN_OP_HIDE = 32, SPN_OP_SET_OWNER = 36,
              SPN_OP_CLOSED = 40, SPN_OP_SHOWN = 44, SPN_OP_ACTIVE = 48, SPN_OP_KEEP = 52,
              SPN_OP_OPACITY = 56, SPN_OP_FADE = 60, SPN_OP_OWNER = 64, SPN_OP_72 = 72,
              SPN_OP_76 = 76, SPN_OP_80 = 80, SPN_OP_SOUND = 84, SPN_OP_INPUT_SOURCE = 88,
              SPN_OP_PAD = 92, SPN_OP_SET_SUB = 96, SPN_OP_REMEMBER = 100;
// Screen children: the text word and the display-state notice (0 in use, 3 blanked).
constexpr u32 SPN_CHILD_TEXT = 72, SPN_CHILD_ROW_WORD = 96;
constexpr u32 SPN_CHILD_STATE_USED = 0, SPN_CHILD_STATE_BLANK = 3;

// ---- HostPanel (116 bytes) ----
constexpr u32 HPN_SUB = 92, HPN_SEEN = 96, HPN_SEEN_SLOTS = 5, HPN_BYTES = 116;
constexpr u32 HPN_VT = 0x398800;

// ---- CrossFadePanel (144 bytes, a HostPanel over screen 15) ----
constexpr u32 XFP_FADE = 116, XFP_LISTENER = 136, XFP_PAIR = 140, XFP_BYTES = 144;
constexpr u32 XFP_VT = 0x3988f0;
constexpr s32 XFP_SCREEN = 15;
constexpr f32 XFP_RATE = 1.5f;
// The guest jump table of the reverse by fade state, and the two cases it names.
constexpr u32 XFP_REVERSE_TABLE = 0x38ca30, XFP_REVERSE_CASES = 6;
constexpr u32 XFP_CASE_FALL = 0x2ddfd4, XFP_CASE_RISE = 0x2ddff4;
constexpr u32 XFP_INPUT_ENTRY = 0x2ddf80, XFP_INPUT_END = 0x2de030;

// ---- ConfirmPanel (108 bytes, screen 25) ----
constexpr u32 CFP_LISTENER = 92, CFP_TITLE = 96, CFP_MESSAGE = 100, CFP_TWO_ANSWERS = 104,
              CFP_BYTES = 108;
constexpr u32 CFP_VT = 0x398960;
constexpr u32 CFP_OP_SET_MESSAGE = 96, CFP_OP_SET_MESSAGE_ID = 100, CFP_OP_SET_TITLE = 104,
              CFP_OP_SET_TITLE_ID = 108, CFP_OP_SET_LISTENER = 112, CFP_OP_SET_ANSWERS = 116;
constexpr s32 CFP_SCREEN = 25;

// ---- ChoicePanel (100 bytes, screen 41) ----
constexpr u32 CHP_TEXT = 92, CHP_LISTENER = 96, CHP_BYTES = 100;
constexpr u32 CHP_VT = 0x399060;
constexpr u32 CHP_OP_SET_TEXT = 96, CHP_OP_SET_MESSAGE = 100, CHP_OP_SET_LISTENER = 104;
constexpr s32 CHP_SCREEN = 41;

// ---- SettingsPanel (92 bytes, screen 21) ----
constexpr u32 SETP_VT = 0x396b70;
constexpr s32 SETP_SCREEN = 21;
// The value control's words.
constexpr u32 SETP_STEP = 184, SETP_STEPS = 188, SETP_WORD192 = 192, SETP_WORD196 = 196;

// ---- PagedListPanel (256 bytes, screen 19) ----
constexpr u32 PLS_PAGE = 92, PLS_COUNT = 93, PLS_IDS = 96, PLS_BYTES = 256;
constexpr u32 PLS_MAX = 40, PLS_ROWS = 8;
constexpr u32 PLS_VT = 0x3986f0;
constexpr s32 PLS_SCREEN = 19;
// The owner object's words that allow the extra entries.
constexpr u32 PLS_OWNER_B4445 = 4445, PLS_OWNER_B4446 = 4446, PLS_OWNER_W1364 = 1364;

// ---- PauseMenu (876 bytes, a HostPanel over screen 20) ----
constexpr u32 PSM_SETTINGS = 116, PSM_LIST = 208, PSM_CHOICE = 464, PSM_XFADE = 564,
              PSM_CONFIRM = 708, PSM_CB_A = 816, PSM_CB_B = 836, PSM_CB_C = 856, PSM_BYTES = 876;
constexpr u32 PSM_VT = 0x398780, PSM_CB_VT = 0x3987e8;
constexpr u32 PSM_PMF_A = 0x3647f0, PSM_PMF_B = 0x3647e0, PSM_PMF_C = 0x364800;
constexpr s32 PSM_SCREEN = 20;
// The item jump table (ids 10 to 16) and its continuations.
constexpr u32 PSM_ITEM_TABLE = 0x38ca10;
constexpr u32 PSM_CASE_RESUME = 0x2dcb78, PSM_CASE_CHOICE_A = 0x2dcb8c,
              PSM_CASE_CHOICE_B = 0x2dcbd4, PSM_CASE_XFADE = 0x2dcc1c, PSM_CASE_LIST = 0x2dcc38,
              PSM_CASE_SETTINGS = 0x2dcc54, PSM_CASE_CONFIRM = 0x2dcc70;
// The two button sequences fed while the menu is alone, and the owner words that hold one back.
constexpr u32 PSM_SEQ_A = 0x5ca990, PSM_SEQ_B = 0x5ca930;
constexpr u32 PSM_OWNER_W2264 = 2264, PSM_OWNER_W2268 = 2268;

// ---- PlayEndMenu (256 bytes, a HostPanel over screen 31) ----
constexpr u32 PEM_CHOICE = 116, PEM_CB_A = 216, PEM_CB_B = 236, PEM_BYTES = 256;
constexpr u32 PEM_VT = 0x398ab0, PEM_CB_VT = 0x398b18;
constexpr u32 PEM_PMF_A = 0x364970, PEM_PMF_B = 0x364960;
constexpr s32 PEM_SCREEN = 31;

// ---- What the panels reach outside themselves ----
// The game object (its word +4: the current mode object) and the game-state object's pointer.
constexpr u32 PNL_GAME_OBJECT_PTR = 0x399500, PNL_GAME_MODE = 4;
constexpr u32 PNL_STATE_OBJECT_PTR = 0x399dd4, PNL_STATE_OP_ANSWER = 52;

// Writes a listener: its base class word then its own, the target and a copy of the
// pointer-to-member record at `record`.
void panel_callback_init(u32 cb, u32 base_vt, u32 vt, u32 target, u32 record);
// A destroy operation: the class words `tables` stored in turn, the object freed when the low
// 16 bits of `flags` are above 0 as a signed number; 0 for a null object.
u32 panel_destroy(GuestContext& c, u32 object, u32 flags, std::initializer_list<u32> tables);

// ScreenPanel
u32 spanel_ctor(GuestContext& c, u32 p, s32 screen, s32 key);
void spanel_reset(GuestContext& c, u32 p);
u32 spanel_update(GuestContext& c, u32 p, f32 dt);
void spanel_draw(GuestContext& c, u32 p, f32 v);
void spanel_open(GuestContext& c, u32 p);
void spanel_close(GuestContext& c, u32 p);
void spanel_hide_now(GuestContext& c, u32 p);
u32 spanel_is_visible(GuestContext& c, u32 p);
u32 spanel_is_closing(GuestContext& c, u32 p);
f32 spanel_fade_level(GuestContext& c, u32 p);
s32 spanel_get_owner_key(GuestContext& c, u32 p);
void spanel_set_owner_key(GuestContext& c, u32 p, s32 key);
void spanel_on_input(GuestContext& c, u32 p, u32 mask);
void spanel_on_focus_change(GuestContext& c, u32 p, s32 old_id, s32 new_id);
void spanel_apply_input_source(GuestContext& c, u32 p, s32 key);
s32 spanel_last_pad(GuestContext& c, u32 p);
void spanel_bind_child(GuestContext& c, u32 p, s32 id);
u32 spanel_focused_child(GuestContext& c, u32 p);
u32 spanel_find_child(GuestContext& c, u32 p, s32 id);
u32 spanel_focus_child(GuestContext& c, u32 p, s32 id);
void spanel_request_sound(GuestContext& c, u32 p, u32 bits);
void spanel_set_sounds(GuestContext& c, u32 p, s32 a, s32 b, s32 d);
void spanel_play_pending_sound(GuestContext& c, u32 p);
void spanel_callback_invoke(GuestContext& c, u32 listener, u32 value);
void spanel_callback_invoke2(GuestContext& c, u32 listener, u32 first, u32 second);
u32 confirm_panel_dtor(GuestContext& c, u32 p, u32 flags);
u32 choice_dtor(GuestContext& c, u32 p, u32 flags);
// HostPanel
u32 hpanel_ctor(GuestContext& c, u32 p, s32 screen, s32 key);
void hpanel_reset(GuestContext& c, u32 p);
u32 hpanel_update(GuestContext& c, u32 p, f32 dt);
void hpanel_draw(GuestContext& c, u32 p, f32 v);
void hpanel_close(GuestContext& c, u32 p);
void hpanel_hide_now(GuestContext& c, u32 p);
f32 hpanel_fade_amount(GuestContext& c, u32 p);
f32 hpanel_opacity(GuestContext& c, u32 p);
void hpanel_set_owner_key(GuestContext& c, u32 p, s32 key);
void hpanel_remember(GuestContext& c, u32 p, u32 sub);
void hpanel_set_sub(GuestContext& c, u32 p, u32 sub);
u32 hpanel_dtor(GuestContext& c, u32 p, u32 flags);

// Children of a panel's screen by index (the settings and cross-fade panels share them).
void panel_set_child_index(GuestContext& c, u32 p, s32 id, s32 index);
s32 panel_child_index(GuestContext& c, u32 p, s32 id);

// CrossFadePanel
u32 xfpanel_ctor(GuestContext& c, u32 p);
u32 xfpanel_dtor(GuestContext& c, u32 p, u32 flags);
void xfpanel_open(GuestContext& c, u32 p);
u32 xfpanel_update(GuestContext& c, u32 p, f32 dt);
void xfpanel_draw(GuestContext& c, u32 p, f32 v);
void xfpanel_on_input(GuestContext& c, u32 p, u32 mask);
void xfpanel_on_activate(GuestContext& c, u32 p, s32 id);
void xfpanel_set_listener(GuestContext& c, u32 p, u32 cb);
void xfpanel_notify(GuestContext& c, u32 p);
// ConfirmPanel
u32 confirm_panel_ctor(GuestContext& c, u32 p);
void confirm_panel_open(GuestContext& c, u32 p);
void confirm_panel_on_input(GuestContext& c, u32 p, u32 mask);
void confirm_panel_set_message_id(GuestContext& c, u32 p, s32 bank, u32 index);
void confirm_panel_set_message(GuestContext& c, u32 p, u32 text);
void confirm_panel_set_title_id(GuestContext& c, u32 p, s32 bank, u32 index);
void confirm_panel_set_title(GuestContext& c, u32 p, u32 text);
void confirm_panel_set_answers(GuestContext& c, u32 p, u32 mode);
void confirm_panel_set_listener(GuestContext& c, u32 p, u32 cb);
// ChoicePanel
u32 choice_ctor(GuestContext& c, u32 p);
void choice_open(GuestContext& c, u32 p);
void choice_on_input(GuestContext& c, u32 p, u32 mask);
void choice_set_message(GuestContext& c, u32 p, s32 bank, u32 index);
void choice_set_text(GuestContext& c, u32 p, u32 text);
// SettingsPanel
u32 setpanel_ctor(GuestContext& c, u32 p);
void setpanel_open(GuestContext& c, u32 p);
void setpanel_close(GuestContext& c, u32 p);
u32 setpanel_update(GuestContext& c, u32 p, f32 dt);
void setpanel_on_activate(GuestContext& c, u32 p, s32 id);
u32 setpanel_dtor(GuestContext& c, u32 p, u32 flags);
u32 setpanel_base_dtor(GuestContext& c, u32 p, u32 flags);
f32 setpanel_child_fraction(GuestContext& c, u32 p, s32 id);
// PagedListPanel
u32 plist_ctor(GuestContext& c, u32 p, s32 key);
void plist_on_input(GuestContext& c, u32 p, u32 bits);
void plist_open(GuestContext& c, u32 p);
void plist_draw(GuestContext& c, u32 p, f32 v);
void plist_set_owner_key(GuestContext& c, u32 p, s32 key);
u32 plist_show_page(GuestContext& c, u32 p);
s32 plist_label_child_id(GuestContext& c, u32 p, u32 index);
s32 plist_text_child_id(GuestContext& c, u32 p, u32 index);
u32 plist_entry_label(GuestContext& c, u32 p, u32 index);
u32 plist_entry_text(GuestContext& c, u32 p, u32 index);
void plist_clear(GuestContext& c, u32 p);
void plist_add_blank(GuestContext& c, u32 p, u32 condition);
void plist_add(GuestContext& c, u32 p, u32 condition, u32 id);
void plist_build(GuestContext& c, u32 p, s32 progress);
void plist_build_special(GuestContext& c, u32 p, s32 progress);
u32 plist_dtor(GuestContext& c, u32 p, u32 flags);
// PauseMenu
u32 pause_ctor(GuestContext& c, u32 m);
u32 pause_update(GuestContext& c, u32 m, f32 dt);
void pause_open(GuestContext& c, u32 m);
void pause_on_input(GuestContext& c, u32 m, u32 mask);
// Also the end-of-play menu's listener members.
void pause_on_choice_a(GuestContext& c, u32 m, u32 answer);
void pause_on_choice_b(GuestContext& c, u32 m, u32 answer);
void pause_on_answer(GuestContext& c, u32 m, u32 answer);
void pause_select_first(GuestContext& c, u32 m, u32 mask);
void pause_select_second(GuestContext& c, u32 m, u32 mask);
void pause_set_item_text(GuestContext& c, u32 m, s32 id, u32 index);
void pause_set_item_state(GuestContext& c, u32 m, s32 id, u32 state);
void pause_resume(GuestContext& c, u32 m);
// PlayEndMenu
u32 endmenu_ctor(GuestContext& c, u32 m);
void endmenu_open(GuestContext& c, u32 m);
void endmenu_on_input(GuestContext& c, u32 m, u32 mask);

}  // namespace guest
