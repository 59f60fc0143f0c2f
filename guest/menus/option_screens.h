// Menu screens of the MenuSystem object that pick and set things: the difficulty screen
// (`DIFF_*`), the start-up check screen (`SCHK_*`), the options screen (`OPTS_*`), the stage
// select screen (`STSEL_*`) and the text view screen (`TXV_*`); and the light mask of a game
// object that the game's data reaches by address. Each screen is a MenuObject whose class table
// (game data) the menu manager calls; its listeners are MenuCallback records whose
// pointer-to-member records are game data too.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// The game-state object's pointer word, and the entry the difficulty screen calls with 0.
constexpr u32 MSCR_STATE_OBJECT_PTR = 0x399dd4, MSCR_STATE_OP_ENTER = 24;
// Pad device port the start-up check counts.
constexpr u32 MSCR_PAD_PORT = 0;

// ---- DifficultyScreen (52 bytes, screen 3) ----
constexpr u32 DIFF_NODE = 8, DIFF_OPTION_CB = 12, DIFF_INPUT_CB = 32, DIFF_BYTES = 52;
constexpr u32 DIFF_CB_VT = 0x3964e8, DIFF_PMF_OPTION = 0x3636f0, DIFF_PMF_INPUT = 0x363700;
constexpr s32 DIFF_SCREEN = 3, DIFF_CHILD_FIRST = 4, DIFF_CHILD_BACK = 7, DIFF_LEVELS = 3,
              DIFF_CHOSEN_MODE = 2;  // ends the menu visit

// ---- StartupCheckScreen (40 bytes) ----
constexpr u32 SCHK_STATE = 8, SCHK_PADS = 12, SCHK_W16 = 16, SCHK_ITEMS = 20, SCHK_NEXT_ITEM = 24,
              SCHK_W28 = 28, SCHK_PASSES = 32, SCHK_CHILD = 36, SCHK_BYTES = 40;
constexpr s32 SCHK_PADS_STATE = 0, SCHK_ITEMS_STATE = 1, SCHK_PASSES_STATE = 2, SCHK_DONE = 3;
constexpr s32 SCHK_PASS_COUNT = 2, SCHK_NEXT_MODE = 3;
// Operations of the attached child (never attached by the game).
constexpr u32 SCHK_CHILD_OP_UPDATE = 16, SCHK_CHILD_OP_DRAW = 20, SCHK_CHILD_OP_SHOW = 32,
              SCHK_CHILD_OP_ACTIVE = 48;

// ---- object light mask ----
constexpr u32 LMASK_POSITION = 112, LMASK_MASK = 200;
constexpr u32 LMASK_NODE_NEXT = 0, LMASK_NODE_LIGHT = 4;
// The light-selection record's size (its fields are the render lists' `LS_*`).
constexpr u32 LMASK_SET_BYTES = 36;

// ---- OptionsScreen (440 bytes; settings screen 2 over backdrop 24) ----
constexpr u32 OPTS_LIST = 8, OPTS_BACKDROP = 12, OPTS_PAGE1 = 16, OPTS_PAGE2 = 20,
              OPTS_PANEL = 144, OPTS_DIALOG = 288, OPTS_INPUT_CB = 360, OPTS_ITEM_CB = 380,
              OPTS_PANEL_CB = 400, OPTS_FOCUS_CB = 420, OPTS_BYTES = 440;
constexpr u32 OPTS_CB_VT = 0x396548, OPTS_CB_VT2 = 0x396528;
// The six records the class builds and wires to nothing, then the four it wires.
struct OptsCallback {
  u32 offset, table, record;
};
constexpr OptsCallback OPTS_SPARE_CBS[] = {{24, OPTS_CB_VT, 0x363750},  {44, OPTS_CB_VT, 0x363760},
                                           {64, OPTS_CB_VT2, 0x363770}, {84, OPTS_CB_VT, 0x363780},
                                           {104, OPTS_CB_VT, 0x363790}, {124, OPTS_CB_VT2, 0x3637a0}};
constexpr OptsCallback OPTS_WIRED_CBS[] = {{OPTS_INPUT_CB, OPTS_CB_VT, 0x363710},
                                           {OPTS_ITEM_CB, OPTS_CB_VT, 0x363720},
                                           {OPTS_PANEL_CB, OPTS_CB_VT, 0x363740},
                                           {OPTS_FOCUS_CB, OPTS_CB_VT2, 0x363730}};
constexpr s32 OPTS_SCREEN = 2, OPTS_BACKDROP_SCREEN = 24;
constexpr s32 OPTS_ITEM_AUDIO = 4, OPTS_ITEM_LEVEL = 5, OPTS_ITEM_B90 = 6, OPTS_ITEM_VIBRATION = 7,
              OPTS_ITEM_PROGRESSIVE = 9, OPTS_ITEM_ACTION = 10, OPTS_ITEM_FORMAT = 11,
              OPTS_ITEM_14 = 14, OPTS_HINT_CHILD = 101;
// The progressive-scan confirmation's dialog screens.
constexpr s32 OPTS_DLG_WARNING = 50, OPTS_DLG_COUNTDOWN = 51, OPTS_DLG_KEEP = 52;
constexpr f32 OPTS_COUNTDOWN_SECONDS = 10.0f;
// Item and hint jump tables (game data) by item id 4..14, and their cases.
constexpr u32 OPTS_ITEM_TABLE = 0x3899c0, OPTS_HINT_TABLE = 0x3899f0;
constexpr s32 OPTS_TABLE_FIRST = 4, OPTS_TABLE_LAST = 14;
constexpr u32 OPTS_CASE_AUDIO = 0x2a643c, OPTS_CASE_LEVEL = 0x2a6464, OPTS_CASE_B90 = 0x2a64a8,
              OPTS_CASE_VIBRATION = 0x2a64d4, OPTS_CASE_PROGRESSIVE = 0x2a6544,
              OPTS_CASE_FORMAT = 0x2a6590, OPTS_CASE_ACTION = 0x2a65f4,
              OPTS_CASE_PANEL = 0x2a660c, OPTS_CASE_NONE = 0x2a6650;
constexpr u32 OPTS_HINT_CASE_B = 0x2a6b2c, OPTS_HINT_CASE_A = 0x2a6b30;
constexpr s32 OPTS_HINT_BANK = 5, OPTS_HINT_A = 361, OPTS_HINT_B = 364;
constexpr s32 OPTS_PAGE_HINT_CHILD = 3, OPTS_PAGE2_TOGGLE_CHILD = 4, OPTS_PAGE1_HINT_ID = 13,
              OPTS_PAGE2_HINT_ID = 106;
constexpr s32 OPTS_SOUND_FOCUS = 5, OPTS_SOUND_SELECT = 9, OPTS_SOUND_SLIDER = 11,
              OPTS_SOUND_CHOICE = 13;
constexpr s32 OPTS_NEXT_MODE = 3, OPTS_PAGE2_NEXT_MODE = 1;
// The cross-fade panel's entries the screen calls.
constexpr u32 OPTS_PANEL_OP_SOUNDS = 68, OPTS_PANEL_OP_LISTENER = 104;
// The display's aspect-mode word, and the front end's last applied screen format.
constexpr u32 OPTS_ASPECT_MODE = 0x3999e8, OPTS_APPLIED_FORMAT = 0x39a240;
constexpr s32 OPTS_MUSIC_FROM_MODE2 = 2;

// ---- StageSelectScreen (424 bytes; list screen 4 over backdrop 36) ----
constexpr u32 STSEL_ASK = 8, STSEL_FOCUS = 12, STSEL_DIFF_TEXT = 16, STSEL_COUNT_TEXT = 144,
              STSEL_LIST = 272, STSEL_BACKDROP = 276, STSEL_ITEM_CB = 280, STSEL_INPUT_CB = 300,
              STSEL_CHOOSER = 320, STSEL_DIALOG = 372, STSEL_BYTES = 424;
constexpr u32 STSEL_CB_VT = 0x396638, STSEL_PMF_ITEM = 0x3637f0, STSEL_PMF_INPUT = 0x363800;
constexpr s32 STSEL_SCREEN = 4, STSEL_BACKDROP_SCREEN = 36;
constexpr s32 STSEL_ENTRIES = 23, STSEL_SELECTABLE = 20, STSEL_SPECIAL_ENTRY = 19,
              STSEL_ITEM_FIRST = 5;
constexpr s32 STSEL_CHILD_TITLE = 3, STSEL_CHILD_PICTURE = 4, STSEL_CHILD_NAME = 30,
              STSEL_CHILD_SECOND = 31, STSEL_CHILD_DIFFICULTY = 33, STSEL_CHILD_34 = 34;
// Texts by bank and index.
constexpr s32 STSEL_TITLE_BANK = 1, STSEL_TITLE = 70, STSEL_NAME_BANK = 3, STSEL_DIFF_PREFIX = 602,
              STSEL_COUNT_PREFIX = 610, STSEL_BONUS_YES = 600, STSEL_BONUS_NO = 601,
              STSEL_LEVEL_NAMES = 23;
// Picture lookup: keyed-table slot 2 keys (23, picture key), record 7000.
constexpr s32 STSEL_PICTURE_KEY = 23, STSEL_PICTURE_RECORD = 7000;
// Colours of a selectable item: focused and dimmed alpha.
constexpr u8 STSEL_ALPHA_FOCUSED = 255, STSEL_ALPHA_DIMMED = 100;
constexpr s32 STSEL_MODE_BACK = 6, STSEL_MODE_FROM_9 = 9, STSEL_MODE_FROM_13 = 13,
              STSEL_MODE_PLAY = 2, STSEL_MODE_QUIT = 3;
constexpr s32 STSEL_MUSIC = 4;
constexpr s32 STSEL_SOUND_SELECT = 9, STSEL_SOUND_CANCEL = 4, STSEL_SOUND_MOVE = 14,
              STSEL_SOUND_ENTRY_BASE = 20;
constexpr f32 STSEL_START_RATE = 0.5f;
constexpr u32 STSEL_IN_QUIT = 0x400;
// The quit question: bank and text, answer bank and answers.
constexpr s32 STSEL_QUIT_BANK = 1, STSEL_QUIT_TEXT = 53, STSEL_QUIT_ANSWER_BANK = 5,
              STSEL_QUIT_ANSWER1 = 347, STSEL_QUIT_ANSWER2 = 354;
constexpr u32 STSEL_LOG_ITEM = 0x389a20;  // debug line of an activated item (game data)

// ---- TextViewScreen (80 bytes; main screen 7, panel screen 43) ----
constexpr u32 TXV_MAIN = 8, TXV_PANEL = 12, TXV_LINE_HEIGHT = 16, TXV_MAIN_CB = 20,
              TXV_PANEL_CB = 40, TXV_ITEM_CB = 60, TXV_BYTES = 80;
constexpr u32 TXV_CB_VT = 0x3965b8, TXV_PMF_MAIN = 0x3637b0, TXV_PMF_PANEL = 0x3637c0,
              TXV_PMF_ITEM = 0x3637d0;
constexpr s32 TXV_SCREEN = 7, TXV_PANEL_SCREEN = 43, TXV_BLOCK = 6, TXV_ITEM_A = 10,
              TXV_ITEM_B = 11, TXV_BANK_A = 2, TXV_BANK_B = 8;
constexpr u32 TXV_BLOCK_WORD88 = 88;
constexpr s32 TXV_MUSIC_FROM_3 = 6, TXV_MUSIC_OTHER = 7, TXV_MODE_BACK = 3, TXV_MODE_NEXT = 12;
constexpr s32 TXV_SOUND_OPEN = 1, TXV_SOUND_SELECT = 9;

// ---- difficulty screen ----
u32 diffscr_ctor(GuestContext& c, u32 s);
void diffscr_enter(GuestContext& c, u32 s, s32 previous);
u32 diffscr_update(GuestContext& c, u32 s, f32 dt);
void diffscr_draw(GuestContext& c, u32 s, f32 dt);
void diffscr_show(GuestContext& c, u32 s);
void diffscr_hook_option(GuestContext& c, u32 s, s32 id);
void diffscr_on_input(GuestContext& c, u32 s, u32 mask);
void diffscr_on_option(GuestContext& c, u32 s, s32 id);
u32 diffscr_dtor(GuestContext& c, u32 s, u32 flags);
// The one-value MenuCallback invoker of the screens' class files.
void mscreen_callback_invoke(GuestContext& c, u32 listener, u32 value);

// ---- start-up check screen ----
u32 startchk_ctor(GuestContext& c, u32 s);
void startchk_enter(GuestContext& c, u32 s);
void startchk_restart(GuestContext& c, u32 s);
void startchk_install_tags(GuestContext& c, u32 s);
u32 startchk_update(GuestContext& c, u32 s, f32 dt);
u32 startchk_step_pads(GuestContext& c, u32 s);
u32 startchk_step_items(GuestContext& c, u32 s);
u32 startchk_step_passes(GuestContext& c, u32 s);
void startchk_draw(GuestContext& c, u32 s);
u32 startchk_count_pads(GuestContext& c, u32 s);

// ---- object light mask ----
void obj_update_light_mask(GuestContext& c, u32 object, u32 chain);

// ---- options screen ----
u32 options_ctor(GuestContext& c, u32 o);
u32 options_dtor(GuestContext& c, u32 o, u32 flags);
void options_reset(GuestContext& c, u32 o);
void options_enter(GuestContext& c, u32 o, s32 previous);
u32 options_update(GuestContext& c, u32 o, f32 dt);
void options_draw(GuestContext& c, u32 o, f32 v);
void options_refresh(GuestContext& c, u32 o);
void options_hook_child(GuestContext& c, u32 o, s32 id);
void options_show(GuestContext& c, u32 o);
void options_list_hint(GuestContext& c, u32 o, s32 id);
void options_page1_hint(GuestContext& c, u32 o, s32 id);
void options_page2_hint(GuestContext& c, u32 o, s32 id);
void options_page2_leave(GuestContext& c, u32 o);
void options_on_input(GuestContext& c, u32 o, u32 mask);
void options_reshow_list(GuestContext& c, u32 o);
void options_on_item(GuestContext& c, u32 o, s32 id);
void options_on_focus(GuestContext& c, u32 o, s32 old_id, s32 id);
void options_page1_on_input(GuestContext& c, u32 o, u32 mask);
void options_page1_on_focus(GuestContext& c, u32 o, s32 old_id, s32 id);
void options_page2_on_input(GuestContext& c, u32 o, u32 mask);
void options_page2_on_focus(GuestContext& c, u32 o, s32 old_id, s32 id);
void options_callback_invoke2(GuestContext& c, u32 listener, u32 first, u32 second);

// ---- stage select screen ----
u32 stagesel_ctor(GuestContext& c, u32 s);
void stagesel_open(GuestContext& c, u32 s, s32 previous);
u32 stagesel_update(GuestContext& c, u32 s, f32 dt);
void stagesel_draw(GuestContext& c, u32 s);
void stagesel_on_input(GuestContext& c, u32 s, u32 mask);
void stagesel_refresh(GuestContext& c, u32 s, s32 focused);
void stagesel_on_item(GuestContext& c, u32 s, s32 id);
void stagesel_refresh_nodes(GuestContext& c, u32 s);
u32 stagesel_is_selectable(GuestContext& c, u32 s, s32 index);
s32 stagesel_last_selectable(GuestContext& c, u32 s);
void stagesel_show(GuestContext& c, u32 s);
void stagesel_set_title(GuestContext& c, u32 s);
u32 stagesel_dtor(GuestContext& c, u32 s, u32 flags);

// ---- text view screen ----
u32 textview_ctor(GuestContext& c, u32 s);
void textview_open(GuestContext& c, u32 s, s32 previous);
u32 textview_update(GuestContext& c, u32 s, f32 dt);
void textview_draw(GuestContext& c, u32 s, f32 dt);
void textview_show(GuestContext& c, u32 s);
void textview_refresh_nodes(GuestContext& c, u32 s);
void textview_on_main_input(GuestContext& c, u32 s, u32 mask);
void textview_on_panel_input(GuestContext& c, u32 s, u32 mask);
void textview_on_item(GuestContext& c, u32 s, s32 id);
void textview_set_text(GuestContext& c, u32 s, u32 on, s32 bank);
void textview_show_panel(GuestContext& c, u32 s, u32 on);
u32 textview_dtor(GuestContext& c, u32 s, u32 flags);

}  // namespace guest
