// Menu screens: the one MenuSystem object and the menu manager over it (modes, the current
// screen, the menu data load of each visit, the menu loop sound), the menus' text-tag handler,
// the dialogs that screens and panels embed (countdown dialog, three-way chooser, message dialog,
// with their MenuCallback listener records) and the button sequences that toggle game-state
// flags. Records live in guest RAM at the offsets named here.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- MenuSystem: the one object at MENU_SYSTEM ----
constexpr u32 MENU_SYSTEM = 0x5c7410;
constexpr u32 MSYS_ARCHIVE_A = 0, MSYS_ARCHIVE_B = 4, MSYS_MODE = 8, MSYS_SCREEN = 12,
              MSYS_LOADED = 5064, MSYS_LOOP_SOUND = 5068;
// Members (screens), in address order.
constexpr u32 MSYS_STARTCHK = 16, MSYS_FE_A = 56, MSYS_DIFFICULTY = 264, MSYS_FE_B = 316,
              MSYS_SAVE = 1132, MSYS_OPTIONS = 1940, MSYS_TEXTVIEW = 2380, MSYS_RESULTS = 2460,
              MSYS_MOVLIST = 3568, MSYS_STAGESEL = 4468, MSYS_ENTSUM = 4892;
// The options screen's embedded cross-fade panel.
constexpr u32 MSYS_OPTIONS_PANEL = MSYS_OPTIONS + 144;

// ---- MenuObject: the head of every screen ----
constexpr u32 MOBJ_VTABLE = 0, MOBJ_NEXT_MODE = 4;
constexpr u32 MENU_OBJECT_VT = 0x396450;
constexpr s32 MENU_DEFAULT_MODE = 2;
// Operations of a screen's class table.
constexpr u32 MOBJ_OP_DESTROY = 8, MOBJ_OP_RESET = 12, MOBJ_OP_IDLE = 16, MOBJ_OP_ENTER = 20,
              MOBJ_OP_LEAVE = 24, MOBJ_OP_UPDATE = 28, MOBJ_OP_DRAW = 32, MOBJ_OP_REFRESH = 36;
// Class tables of the screens (game data).
constexpr u32 MENU_VT_STARTCHK = 0x398dc0, MENU_VT_FE_A = 0x396480, MENU_VT_DIFFICULTY = 0x3964c0,
              MENU_VT_FE_B = 0x396420, MENU_VT_SAVE = 0x396560, MENU_VT_OPTIONS = 0x396500,
              MENU_VT_TEXTVIEW = 0x396590, MENU_VT_RESULTS = 0x3965d0,
              MENU_VT_MOVLIST = 0x398460, MENU_VT_STAGESEL = 0x396610, MENU_VT_ENTSUM = 0x3984a0;
// The cross-fade panel's class tables as its destruction walks them, derived first.
constexpr u32 MENU_VT_PANEL_CHAIN[] = {0x3988f0, 0x398800, 0x398870, 0x392700};

// Mode to screen: a jump table of MENU_MODE_COUNT case addresses (game data).
constexpr u32 MENU_MODE_TABLE = 0x389b40, MENU_MODE_COUNT = 14;
constexpr u32 MENU_MODE_CASE_FIRST = 0x2a9e78, MENU_MODE_CASE_STEP = 8, MENU_MODE_CASES = 12;

// The menu loop sound's bank.
constexpr s32 MENU_LOOP_BANK = 30;

// menu_apply_nearby: the record's object, the name (game data) and the two extents.
constexpr u32 MENU_NEARBY_OBJECT = 36, MENU_NEARBY_NAME = 0x389b80;

// ---- per-visit globals that menu_load sets ----
constexpr u32 MENU_VISIT_MOVIE = 0x39a234, MENU_VISIT_SAVED = 0x39a244,
              MENU_VISIT_TALLIED = 0x39a248, MENU_VISIT_GAUGES = 0x39a24c,
              MENU_VISIT_SPARE = 0x39a250, MENU_VISIT_ENTRY = 0x39a254;

// ---- menu data load: strings (game data), keyed-table slot and keys, record ids ----
constexpr u32 MENU_ARCHIVE_PATH = 0x389a60, MENU_ARCHIVE2_FORMAT = 0x389ad8,
              MENU_BANK_FILE = 0x389a70;
constexpr u32 MENU_FMT_LOAD_BEGIN = 0x389ac0, MENU_FMT_NO_KEYTABLE = 0x389af0,
              MENU_FMT_LOAD_DONE = 0x389b20, MENU_FMT_NO_SCRIPT = 0x389a80;
constexpr u32 MENU_KEYTABLE_SLOT = 2;
constexpr u32 MENU_ARCHIVE_BYTES = 0x1000000, MENU_ARCHIVE_ALIGN = 128, MENU_HEAP_KEPT = 256,
              MENU_PATH_BYTES = 256;
constexpr u32 MENU_LOOP_BANK_BYTES = 0x180000;
// Resource records found in a keyed entry: their data address.
constexpr u32 MENU_RES_DATA = 20;
// The script system's resolver and bind callback the menus install.
constexpr u32 MENU_SCRIPT_RESOLVER = 0x1a3330, MENU_SCRIPT_BIND = 0x1a3340;

// ---- MenuTagHandler: the singleton the text module calls for each markup tag ----
constexpr u32 MENU_TAG_HANDLER = 0x39a2f8, MENU_TAG_HANDLER_VT = 0x398df0;
constexpr u32 MTAG_VTABLE = 0, MTAG_PARENT = 4;
constexpr u32 MENU_TAG_BASE_HANDLER = 0x38cf08;  // the text module's base handler instance
constexpr u32 MENU_TAG_NAME_1 = 0x364a20, MENU_TAG_NAME_2 = 0x364a40;
constexpr u32 MENU_TAG_NAME_CHARS = 10, MENU_TAG_COMPARED = 9;
constexpr u32 MENU_TAG_FLAG_NO_BLANK_BEFORE = 1, MENU_TAG_FLAG_NO_BLANK_AFTER = 2;

// ---- MenuCallback: the listener record of the menu classes ----
constexpr u32 MCB_VTABLE = 0, MCB_TARGET = 4, MCB_PMF = 8, MCB_BYTES = 20, MCB_PMF_BYTES = 12;
constexpr u32 MCB_BASE_VT = 0x392780;

// Screen ids and child ids the dialogs use, and their sounds.
constexpr s32 MENU_SOUND_SELECT = 9, MENU_SOUND_CANCEL = 4, MENU_SOUND_UP = 5, MENU_SOUND_DOWN = 6;

// ---- CountdownDialog (72 bytes) ----
constexpr u32 CDLG_ANSWER = 0, CDLG_LIMIT = 4, CDLG_ELAPSED = 8, CDLG_SCREEN_ID = 12,
              CDLG_TEXT = 16, CDLG_SCREEN = 48, CDLG_CALLBACK = 52;
constexpr u32 CDLG_VT = 0x398770, CDLG_PMF = 0x3647c0;
constexpr s32 CDLG_DIGITS_CHILD = 200;

// ---- ThreeWayChooser (52 bytes) ----
constexpr u32 CHOOSER_CHOICE = 0, CHOOSER_CANCELLED = 4, CHOOSER_INPUT_ON = 5,
              CHOOSER_SCREEN = 8, CHOOSER_INPUT_CB = 12, CHOOSER_OPTION_CB = 32;
constexpr u32 CHOOSER_VT = 0x398750, CHOOSER_INPUT_PMF = 0x3647a0, CHOOSER_OPTION_PMF = 0x3647b0;
constexpr s32 CHOOSER_SCREEN_ID = 18, CHOOSER_FIRST_OPTION = 4, CHOOSER_CHILD_10 = 10,
              CHOOSER_CHILD_20 = 20;
// The game-state object the game-state accessors take, and the pad device.
constexpr u32 MENU_GAME_STATE = 0x399818, MENU_PAD_DEVICE = 0x3ce450;

// ---- MessageDialog (52 bytes) ----
constexpr u32 MSGDLG_ACTIVE = 0, MSGDLG_SPARE = 1, MSGDLG_ANSWER = 4, MSGDLG_TAG = 8,
              MSGDLG_TEXT = 12, MSGDLG_ANSWER1 = 16, MSGDLG_ANSWER2 = 20, MSGDLG_TIME = 24,
              MSGDLG_SCREEN = 28, MSGDLG_CALLBACK = 32;
constexpr u32 MSGDLG_VT = 0x398760, MSGDLG_PMF = 0x3647d0;
constexpr s32 MSGDLG_SCREEN_ID = 23, MSGDLG_CHILD_TEXT = 100, MSGDLG_CHILD_ANSWER1 = 101,
              MSGDLG_CHILD_ANSWER2 = 102;

// ---- ButtonSequence (96 bytes) and its per-pad progress nodes (16 bytes) ----
constexpr u32 BSEQ_FLAGS = 0, BSEQ_SOUND = 4, BSEQ_HOLD = 8, BSEQ_RELEVANT = 12, BSEQ_STEPS = 16,
              BSEQ_STEP_COUNT = 80, BSEQ_HEAD = 88;
constexpr u32 BSEQ_MAX_STEPS = 16;
constexpr u32 BSEQ_RECORD_A = 0x5ca930, BSEQ_RECORD_B = 0x5ca990, BSEQ_RECORD_C = 0x5ca9f0;
constexpr u32 BPROG_KEY = 0, BPROG_NEXT = 4, BPROG_COUNT = 8, BPROG_LATCHED = 12, BPROG_BYTES = 16;
constexpr u32 BPROG_POOL_COUNT = 0x39a308, BPROG_POOL_BASE = 0x39a30c, BPROG_POOL_NODES = 16;
// Pad slot operations: the pad's key, and whether an input bit is down.
constexpr u32 BSEQ_PAD_OP_KEY = 40, BSEQ_PAD_OP_HELD = 76;
constexpr u32 BSEQ_INPUT_BITS = 28;

// ---- menu system and manager ----
u32 menu_base_ctor(GuestContext& c, u32 object);
u32 menu_loop_sound_play(GuestContext& c, s32 event);
void menu_loop_sound_stop(GuestContext& c);
void menu_reset_all(GuestContext& c);
void menu_set_mode(GuestContext& c, s32 mode);
u32 menu_idle_query(GuestContext& c);
void menu_enter_current(GuestContext& c);
u32 menu_leave(GuestContext& c, u32 out);
u32 menu_update(GuestContext& c, f32 dt);
void menu_draw(GuestContext& c, f32 dt);
void menu_refresh(GuestContext& c);
void menu_draw_setup(GuestContext& c);
u32 menu_mode_screen(GuestContext& c, u32 object, s32 mode);
u32 entsum_dtor(GuestContext& c, u32 object, u32 flags);
u32 movlist_dtor(GuestContext& c, u32 object, u32 flags);
u32 startchk_dtor(GuestContext& c, u32 object, u32 flags);
u32 menu_system_dtor(GuestContext& c, u32 object, u32 flags);
s32 menu_apply_nearby(GuestContext& c, u32 ignored, u32 record);
void menu_load(GuestContext& c);
void menu_mark_unloaded(GuestContext& c);
void menu_load_data(GuestContext& c, u32 object);
// The data tables the menus' load sets (categories 12, 13, 19 and the named records) forgotten,
// as their memory goes back to the heap.
void menu_tables_forget(GuestContext& c);

// ---- text-tag handler ----
u32 tagh_ctor(GuestContext& c, u32 handler);
u32 menu_singleton_get(GuestContext& c);
void tagh_set_parent(GuestContext& c, u32 handler, u32 parent);
u32 tagh_handle(GuestContext& c, u32 handler, u32 out, u32 tag, s32 length, s32 capacity,
                u32 flags);
u32 tagh_dtor(GuestContext& c, u32 handler, u32 flags);

// ---- MenuCallback ----
// Fills a listener record: base table, then the class's own, the target and the member record.
void menu_callback_init(u32 callback, u32 table, u32 target, u32 pmf_source);

// ---- countdown dialog ----
u32 cdlg_ctor(GuestContext& c, u32 d);
void cdlg_open(GuestContext& c, u32 d, s32 id);
u32 cdlg_is_shown(GuestContext& c, u32 d);
u32 cdlg_update(GuestContext& c, u32 d, f32 dt);
void cdlg_draw(GuestContext& c, u32 d, f32 v);
void cdlg_on_input(GuestContext& c, u32 d, u32 mask);
void cdlg_set_time_limit(GuestContext& c, u32 d, f32 seconds);

// ---- three-way chooser ----
u32 chooser_ctor(GuestContext& c, u32 ch);
void chooser_open(GuestContext& c, u32 ch);
void chooser_enable_input(GuestContext& c, u32 ch, u32 flag);
void chooser_enable_child10(GuestContext& c, u32 ch, u32 flag);
u32 chooser_is_open(GuestContext& c, u32 ch);
u32 chooser_update(GuestContext& c, u32 ch, f32 dt);
void chooser_draw(GuestContext& c, u32 ch);
u32 chooser_was_cancelled(GuestContext& c, u32 ch);
void chooser_on_option(GuestContext& c, u32 ch, s32 id);
void chooser_on_input(GuestContext& c, u32 ch, u32 mask);
void chooser_take_pad(GuestContext& c, u32 ch);

// ---- message dialog ----
u32 msgdlg_ctor(GuestContext& c, u32 d);
void msgdlg_open(GuestContext& c, u32 d, s32 tag, s32 bank, s32 text, s32 answer_bank,
                 s32 answer1, s32 answer2);
void msgdlg_set_text(GuestContext& c, u32 d, s32 bank, s32 index);
void msgdlg_hide(GuestContext& c, u32 d);
void msgdlg_close(GuestContext& c, u32 d);
u32 msgdlg_is_shown(GuestContext& c, u32 d);
u32 msgdlg_update(GuestContext& c, u32 d, f32 dt);
void msgdlg_draw(GuestContext& c, u32 d);
void msgdlg_on_input(GuestContext& c, u32 d, u32 mask);

// ---- button sequences ----
u32 btnseq_ctor(GuestContext& c, u32 r, u32 flags, s32 sound, u32 steps, u32 count, u32 hold,
                u32 relevant);
u32 btnseq_has_progress(GuestContext& c, u32 r);
u32 btnseq_is_complete(GuestContext& c, u32 r);
void btnseq_apply(GuestContext& c, u32 r);
u32 menu_state_bit_test(GuestContext& c, u32 r);
void btnseq_clear(GuestContext& c, u32 r);
void btnseq_reset_progress(GuestContext& c, u32 r);
void btnseq_step(GuestContext& c, u32 r, s32 key);
void btnseq_poll_pads(GuestContext& c, u32 r);
u32 btnseq_progress_for(GuestContext& c, u32 r, s32 key);
u32 btnseq_new_presses(GuestContext& c, u32 r, u32 node);
void menu_reset_state_records(GuestContext& c);
u32 btnprog_init(GuestContext& c, u32 node, s32 key);
u32 btnprog_alloc(GuestContext& c, s32 key);
u32 btnprog_has_next(GuestContext& c, u32 node);
u32 btnprog_append(GuestContext& c, u32 node, s32 key);
void btnprog_reset(GuestContext& c, u32 node);
void btnprog_reset_all(GuestContext& c, u32 node);
void btnprog_pool_reset(GuestContext& c);
u32 btnprog_find_or_add(GuestContext& c, u32 node, s32 key);
u32 btnprog_max_count(GuestContext& c, u32 node);
void btnprog_advance(GuestContext& c, u32 node);

}  // namespace guest
