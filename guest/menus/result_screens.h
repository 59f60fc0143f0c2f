// The menu screens that show results and progress: the animated bar gauge (`BarGauge`, `BG_*`),
// the entry summary screen (`ENTSUM_*`) with its three gauges, the movie list screen
// (`MOVLIST_*`) and the stage results screen (`RESULTS_*`). Records live in guest RAM at the
// offsets named here; the screens are members of the MenuSystem (menus.h).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- screen element fields and operations these screens use (front-end elements) ----
constexpr u32 RSCR_COLOUR = 72;       // colour bytes red, green, blue, alpha
constexpr u32 RSCR_TEXT = 72;         // a text element's 16-bit string
constexpr u32 RSCR_PICTURE = 100;     // a picture element's resource word
constexpr u32 RSCR_OP_REMOVE_CHILD = 52;
// Picture resources: keyed entry (slot 2, kind 23, key), record id 7000.
constexpr s32 RSCR_PICTURE_KIND = 23, RSCR_PICTURE_RECORD = 7000;
// The menu loop sound that counts up a tally or a gauge.
constexpr s32 RSCR_TALLY_SOUND = 300;
// The movie request the front end's movie flow reads, shared by two screens.
constexpr u32 RSCR_MOVIE_NAME = 0x5c73e0, RSCR_MOVIE_NUMBER = 0x39a238;

// ---- BarGauge (40 bytes) ----
constexpr u32 BG_SOUND = 0, BG_ACTIVE = 1, BG_RUNNING = 2, BG_HELD = 3, BG_FINISHED = 4,
              BG_PHASE1 = 5, BG_ANCHOR = 6, BG_START = 8, BG_CURRENT = 12, BG_TARGET = 16,
              BG_ELAPSED = 20, BG_DURATION = 24, BG_LEAD = 28, BG_MAIN = 32, BG_MARKER = 36,
              BG_BYTES = 40;
// Element fields a gauge reads: the marker's offset and a bar's full width (floats).
constexpr u32 BG_EL_OFFSET = 48, BG_EL_FULL_W = 56;
constexpr s32 BG_LEAD_EXTRA = 2;

void gauge_init(GuestContext& c, u32 g, u32 lead, u32 main, u32 marker, u32 start, u32 mode);
void gauge_set_target(GuestContext& c, u32 g, u32 target, u32 duration, u32 sound);
void gauge_finish(GuestContext& c, u32 g);
void gauge_set_bar_width(GuestContext& c, u32 g, u32 bar, s32 width);
void gauge_place_marker(GuestContext& c, u32 g, u32 bar);
void gauge_marker_glow(GuestContext& c, u32 g);
void gauge_step(GuestContext& c, u32 g, f32 dt);
u32 gauge_is_done(GuestContext& c, u32 g);

// ---- EntrySummaryScreen (172 bytes, MenuSystem member) ----
constexpr u32 ENTSUM_GAUGE_A = 8, ENTSUM_GAUGE_B = 48, ENTSUM_GAUGE_C = 88, ENTSUM_CALLBACK = 128,
              ENTSUM_CONTENT = 148, ENTSUM_BACKDROP = 152, ENTSUM_TEXT1 = 156, ENTSUM_TEXT2 = 160,
              ENTSUM_ENTRY = 164, ENTSUM_SPARE = 168, ENTSUM_MOVIE = 169, ENTSUM_BYTES = 172;
constexpr u32 ENTSUM_CB_VT = 0x3984c8, ENTSUM_PMF = 0x3646e0;
constexpr s32 ENTSUM_CONTENT_ID = 16, ENTSUM_BACKDROP_ID = 40;
// Phase durations of the three gauges, the movie-name and log formats (game data).
constexpr u32 ENTSUM_DURATION_A = 0x3994a0, ENTSUM_DURATION_B = 0x3994a4,
              ENTSUM_DURATION_C = 0x3994a8;
constexpr u32 ENTSUM_MOVIE_FORMAT = 0x38c848, ENTSUM_IDLE_FORMAT = 0x38c850,
              ENTSUM_IDLE_WORD = 0x3999e8;
// NamedRecord words the screen reads.
constexpr u32 ENTSUM_REC_LABEL = 256, ENTSUM_REC_TEXT1 = 260, ENTSUM_REC_TEXT2 = 264,
              ENTSUM_REC_PICTURE = 300;

u32 entsum_ctor(GuestContext& c, u32 s);
void entsum_reset(GuestContext& c, u32 s);
void entsum_enter(GuestContext& c, u32 s, s32 previous);
u32 entsum_update(GuestContext& c, u32 s, f32 dt);
void entsum_draw(GuestContext& c, u32 s, f32 dt);
u32 entsum_idle_query(GuestContext& c, u32 s);
void entsum_open(GuestContext& c, u32 s);
u32 entsum_gauges_busy(GuestContext& c, u32 s);
void entsum_step_gauges(GuestContext& c, u32 s, f32 dt);
void entsum_draw_texts(GuestContext& c, u32 s, f32 dt);
void entsum_detach_child(GuestContext& c, u32 s, s32 id, u32 slot);
void entsum_set_text(GuestContext& c, u32 s, u32 element, s32 index);
void entsum_finish_gauges(GuestContext& c, u32 s);
void entsum_enable_buttons(GuestContext& c, u32 s, u32 on);
u32 entsum_buttons_enabled(GuestContext& c, u32 s);
void entsum_request_movie(GuestContext& c, u32 s);
void entsum_close(GuestContext& c, u32 s);
void entsum_on_input(GuestContext& c, u32 s, u32 mask);
// The MenuCallback invoker of the result screens' class files.
void rscr_callback_invoke(GuestContext& c, u32 listener, u32 value);

// ---- MovieListScreen (900 bytes, MenuSystem member) ----
constexpr u32 MOVLIST_COUNT = 8, MOVLIST_CURRENT = 12, MOVLIST_SPARE = 16, MOVLIST_CALLBACK = 20,
              MOVLIST_SCREEN = 40, MOVLIST_DIALOG = 44, MOVLIST_PANEL = 96, MOVLIST_BYTES = 900;
constexpr u32 MOVLIST_CB_VT = 0x398488, MOVLIST_PMF = 0x3646d0;
constexpr s32 MOVLIST_SCREEN_ID = 14, MOVLIST_ROWS = 16;
constexpr s32 MOVLIST_CHILD_ALL = 11, MOVLIST_CHILD_ROW = 12, MOVLIST_CHILD_HINT = 44;
// The reveal and row pulse fades, the pulse's lower bound and rate, the movie-name format.
constexpr u32 MOVLIST_REVEAL_FADE = 0x5ca340, MOVLIST_PULSE_FADE = 0x5ca360;
constexpr u32 MOVLIST_PULSE_FLOOR = 0x399498, MOVLIST_PULSE_RATE = 0x39949c;
constexpr u32 MOVLIST_MOVIE_FORMAT = 0x38c830;
constexpr f32 MOVLIST_REVEAL_RATE = 0.5f;

u32 movlist_ctor(GuestContext& c, u32 s);
void movlist_reset(GuestContext& c, u32 s);
void movlist_enter(GuestContext& c, u32 s, s32 previous);
void movlist_leave(GuestContext& c, u32 s);
u32 movlist_update(GuestContext& c, u32 s, f32 dt);
void movlist_draw(GuestContext& c, u32 s, f32 dt);
u32 movlist_idle_query(GuestContext& c, u32 s);
void movlist_pulse_current(GuestContext& c, u32 s, f32 dt);
void movlist_reveal_step(GuestContext& c, u32 s, f32 dt);
void movlist_disable_rows(GuestContext& c, u32 s);
void movlist_select_row(GuestContext& c, u32 s, s32 row);
void movlist_refresh_rows(GuestContext& c, u32 s);
void movlist_open(GuestContext& c, u32 s);
void movlist_enable_input(GuestContext& c, u32 s, u32 on);
void movlist_refresh_hints(GuestContext& c, u32 s, u32 on);
void movlist_on_input(GuestContext& c, u32 s, u32 mask);

// ---- StageResultsScreen (1108 bytes, MenuSystem member) ----
constexpr u32 RESULTS_MAIN = 8, RESULTS_BACKDROP = 12, RESULTS_CALLBACK = 16, RESULTS_ENTRY = 36,
              RESULTS_BONUS = 40, RESULTS_LOCKED = 41, RESULTS_COLUMN2 = 43, RESULTS_RATE = 44,
              RESULTS_CLOCK = 48, RESULTS_PHASE = 52, RESULTS_LOOPING = 56, RESULTS_SHOWN = 60,
              RESULTS_TARGET = 76, RESULTS_TEXTS = 92, RESULTS_EXTRA_TEXT = 220,
              RESULTS_CHOOSER = 252, RESULTS_PANEL = 304, RESULTS_BYTES = 1108;
// Shown values and targets: row r (0, 1), column k (0, 1) at +4 x (2r + k).
constexpr u32 RESULTS_TEXT_BYTES = 32;
constexpr u32 RESULTS_CB_VT = 0x3965f8, RESULTS_PMF = 0x3637e0;
constexpr s32 RESULTS_MAIN_ID = 8, RESULTS_BACKDROP_ID = 54;
constexpr s32 RESULTS_PHASE_DONE = 2;
constexpr s32 RESULTS_MUSIC = 5;

u32 results_ctor(GuestContext& c, u32 s);
void results_clear_phase(GuestContext& c, u32 s);
void results_open(GuestContext& c, u32 s, s32 previous);
u32 results_update(GuestContext& c, u32 s, f32 dt);
void results_draw(GuestContext& c, u32 s);
void results_show_backdrop(GuestContext& c, u32 s);
void results_refresh_nodes(GuestContext& c, u32 s);
void results_update_main(GuestContext& c, u32 s, f32 dt);
void results_tick(GuestContext& c, u32 s, f32 dt);
void results_tally_step(GuestContext& c, u32 s, f32 dt);
void results_refresh_numbers(GuestContext& c, u32 s);
void results_begin(GuestContext& c, u32 s);
void results_update_save(GuestContext& c, u32 s, f32 dt);
void results_show_plain(GuestContext& c, u32 s);
void results_show(GuestContext& c, u32 s);
void results_on_input(GuestContext& c, u32 s, u32 mask);
u32 results_dtor(GuestContext& c, u32 s, u32 flags);

// ---- McPanel: the memory-card panel the screens embed (804 bytes) ----
constexpr u32 MCPANEL_MODE = 0, MCPANEL_PORT = 4, MCPANEL_SLOT = 8, MCPANEL_LABELS = 12,
              MCPANEL_DONE = 652, MCPANEL_FLOW = 656, MCPANEL_SHARED = 660, MCPANEL_AUTO = 661,
              MCPANEL_PORTS = 664, MCPANEL_PORTS_INPUT_CB = 668, MCPANEL_PORTS_CHOOSE_CB = 688,
              MCPANEL_SLOTS = 708, MCPANEL_SLOTS_INPUT_CB = 712, MCPANEL_SLOTS_CHOOSE_CB = 732,
              MCPANEL_DIALOG = 752, MCPANEL_BYTES = 804;
constexpr u32 MCPANEL_CB_VT = 0x398e08;
constexpr u32 MCPANEL_PMF_PORTS_INPUT = 0x364a78, MCPANEL_PMF_PORTS_CHOOSE = 0x364a88,
              MCPANEL_PMF_SLOTS_INPUT = 0x364a58, MCPANEL_PMF_SLOTS_CHOOSE = 0x364a68;
// Slot label buffers: 64 characters of 16 bits, the terminator included.
constexpr u32 MCPANEL_LABEL_BYTES = 128, MCPANEL_LABEL_CHARS = 64;
constexpr s32 MCPANEL_PORTS_ID = 27, MCPANEL_SLOTS_ID = 28;
// The byte that marks a failed read (it picks the empty slots' label).
constexpr u32 MCPANEL_READ_FAILED = 0x39a300;
// The dialog tags' jump table and its cases (game data).
constexpr u32 MCPANEL_TAG_TABLE = 0x38cf50, MCPANEL_TAG_COUNT = 12;
constexpr u32 MCPANEL_CASE_CHECKING = 0x2e3180, MCPANEL_CASE_READING = 0x2e3194,
              MCPANEL_CASE_ERROR = 0x2e31a8, MCPANEL_CASE_NOTICE = 0x2e31bc,
              MCPANEL_CASE_SAVING = 0x2e31d0, MCPANEL_CASE_FORMAT_ANSWER = 0x2e31e4,
              MCPANEL_CASE_FORMATTING = 0x2e31f8, MCPANEL_CASE_DAMAGED = 0x2e320c,
              MCPANEL_CASE_SAVE_ANSWER = 0x2e3220, MCPANEL_CASE_QUIT = 0x2e3234;
// Debug log formats (game data).
constexpr u32 MCPANEL_FMT_OPEN = 0x38cf10, MCPANEL_TEXT_AUTO = 0x38cf40,
              MCPANEL_TEXT_MANUAL = 0x38cf48, MCPANEL_FMT_PORTS_INPUT = 0x38cf80,
              MCPANEL_FMT_PORT = 0x38cfb0, MCPANEL_FMT_NO_PICTURE = 0x38cfe0,
              MCPANEL_FMT_SLOTS_INPUT = 0x38d010, MCPANEL_FMT_SLOT = 0x38d040;
// Automatic flow states.
constexpr s32 MCFLOW_IDLE = 0, MCFLOW_CHECK = 1, MCFLOW_FIND = 2, MCFLOW_READ = 3,
              MCFLOW_WRITE = 4;
// The dialog stays up this long before its handler goes on (seconds).
constexpr f32 MCPANEL_DIALOG_WAIT = 3.0f;
// A NamedRecord's picture key the slot pictures use.
constexpr u32 MCPANEL_REC_PICTURE = 312;

u32 mcpanel_ctor(GuestContext& c, u32 p);
u32 mcpanel_update(GuestContext& c, u32 p, f32 dt);
void mcpanel_draw(GuestContext& c, u32 p, f32 v);
void mcpanel_open(GuestContext& c, u32 p, s32 mode, u32 automatic, u32 shared);
void mcpanel_close(GuestContext& c, u32 p);
u32 mcpanel_is_active(GuestContext& c, u32 p);
s32 mcpanel_card_text(GuestContext& c, u32 p, s32 id);
void mcpanel_begin_save(GuestContext& c, u32 p);
void mcpanel_read_card(GuestContext& c, u32 p);
u32 mcpanel_slot_label(GuestContext& c, u32 p, s32 slot);
void mcpanel_flow_step(GuestContext& c, u32 p);
void mcpanel_dialog_step(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_checking(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_reading(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_damaged_answer(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_error_closed(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_formatting(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_saving(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_save_answer(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_format_answer(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_quit_answer(GuestContext& c, u32 p, f32 dt);
void mcpanel_on_notice_closed(GuestContext& c, u32 p, f32 dt);
void mcpanel_show_ports(GuestContext& c, u32 p);
void mcpanel_ports_on_input(GuestContext& c, u32 p, u32 mask);
void mcpanel_ports_on_choose(GuestContext& c, u32 p, s32 id);
void mcpanel_slot_row(GuestContext& c, u32 p, s32 slot);
void mcpanel_slot_picture(GuestContext& c, u32 p, s32 slot);
void mcpanel_show_slots(GuestContext& c, u32 p);
void mcpanel_focus_other_row(GuestContext& c, u32 p, s32 skip);
void mcpanel_slots_on_input(GuestContext& c, u32 p, u32 mask);
void mcpanel_slots_on_choose(GuestContext& c, u32 p, s32 id);
// The slot buttons' grid: two pairs {101, 102} and {103, 104}.
u32 slotgrid_minor(GuestContext& c, u32 unused, s32 id);
u32 slotgrid_major(GuestContext& c, u32 unused, s32 id);
s32 slotgrid_id(GuestContext& c, u32 unused, s32 pair, s32 position);
s32 slotgrid_move(GuestContext& c, u32 unused, u32 mask, s32 id);
u32 slotgrid_is_move(GuestContext& c, u32 unused, u32 mask);
// A slot's label into a buffer of MCPANEL_LABEL_CHARS characters: the name stored with the slot,
// a blank, `word` (a 16-bit string), a blank and the write time; the stored name is card data,
// so the label is cut to the buffer.
void mcpanel_build_label(GuestContext& c, u32 buffer, u32 slot_record, u32 word);
// What both card panels do with the card manager and their screens: a card check polled to its
// end within the call, the manager's step (true when idle), the manager polled until idle, a
// screen let go (not visible, fading out) and a screen word's update that releases a screen
// whose hide transition has ended.
void cardpanel_check_card(GuestContext& c);
// A save slot in use: one the save block holds (a slot outside it has no stream and is empty)
// whose image holds more than its header.
bool cardpanel_slot_used(GuestContext& c, s32 slot);
bool cardpanel_step_idle(GuestContext& c);
void cardpanel_wait_idle(GuestContext& c);
void cardpanel_hide_screen(GuestContext& c, u32 screen);
void cardpanel_update_screen(GuestContext& c, u32 word, f32 dt);
// A card panel's drawing: its ports and slots screens (words at `ports`, `slots`), then its
// message dialog while open.
void cardpanel_draw(GuestContext& c, u32 ports, u32 slots, u32 dialog, f32 v);
// The picture resource of a key (keyed-table slot 2, kind 23, record 7000); 0 when missing.
u32 rscr_picture(GuestContext& c, s32 key);

// ---- SavePanelMenu (808 bytes, MenuSystem member) and the SavePanel at its +8 (800 bytes) ----
constexpr u32 SAVEMENU_PANEL = 8;
constexpr u32 SPNL_PORT = 0, SPNL_SLOT = 4, SPNL_LABELS = 8, SPNL_ELAPSED = 648, SPNL_SAVED = 652,
              SPNL_FLOW = 656, SPNL_PORTS = 660, SPNL_PORTS_INPUT_CB = 664,
              SPNL_PORTS_CHOOSE_CB = 684, SPNL_SLOTS = 704, SPNL_SLOTS_INPUT_CB = 708,
              SPNL_SLOTS_CHOOSE_CB = 728, SPNL_DIALOG = 748, SPNL_BYTES = 800;
constexpr u32 SPNL_CB_VT = 0x396bd0;
constexpr u32 SPNL_PMF_PORTS_INPUT = 0x363a30, SPNL_PMF_PORTS_CHOOSE = 0x363a40,
              SPNL_PMF_SLOTS_INPUT = 0x363a10, SPNL_PMF_SLOTS_CHOOSE = 0x363a20;
constexpr s32 SPNL_PORTS_ID = 9, SPNL_SLOTS_ID = 28;
// The flow's and the dialog tags' jump tables and their cases (game data).
constexpr u32 SPNL_FLOW_TABLE = 0x38a200, SPNL_FLOW_COUNT = 11;
constexpr u32 SPNL_CASE_IDLE = 0x2b6b94, SPNL_CASE_LAST_CARD = 0x2b6724,
              SPNL_CASE_TRY0 = 0x2b6834, SPNL_CASE_TRY1 = 0x2b696c, SPNL_CASE_READ0 = 0x2b68f0,
              SPNL_CASE_READ1 = 0x2b6a38, SPNL_CASE_CURRENT = 0x2b6ac4,
              SPNL_CASE_CURRENT_READ = 0x2b6b04, SPNL_CASE_LAST_READ = 0x2b67e4;
constexpr u32 SPNL_TAG_TABLE = 0x38a230, SPNL_TAG_COUNT = 10;
constexpr u32 SPNL_CASE_CHECKING = 0x2b6c00, SPNL_CASE_READING = 0x2b6c14,
              SPNL_CASE_ERROR = 0x2b6c28, SPNL_CASE_NOTICE = 0x2b6c3c, SPNL_CASE_SAVING = 0x2b6c50,
              SPNL_CASE_FORMAT_ANSWER = 0x2b6c64, SPNL_CASE_FORMATTING = 0x2b6c78,
              SPNL_CASE_DAMAGED = 0x2b6c84, SPNL_CASE_SAVE_ANSWER = 0x2b6c98;
constexpr u32 SPNL_FMT_PORTS_INPUT = 0x38a260, SPNL_FMT_PORT = 0x38a290,
              SPNL_FMT_SLOTS_INPUT = 0x38a2d0, SPNL_FMT_SLOT = 0x38a300;
// The writing dialog stays at least this long by the frame clock (seconds).
constexpr f32 SPNL_WRITE_WAIT = 1.25f;
constexpr s32 SPNL_FLOW_SAVING = 10;

void savemenu_reset(GuestContext& c, u32 m);
void savemenu_enter(GuestContext& c, u32 m, s32 previous);
void savemenu_leave(GuestContext& c, u32 m);
u32 savemenu_update(GuestContext& c, u32 m, f32 dt);
void savemenu_draw(GuestContext& c, u32 m, f32 dt);
u32 savemenu_dtor(GuestContext& c, u32 m, u32 flags);
u32 savepanel_ctor(GuestContext& c, u32 p);
void savepanel_init(GuestContext& c, u32 p);
void savepanel_open(GuestContext& c, u32 p, u32 automatic);
void savepanel_close(GuestContext& c, u32 p);
u32 savepanel_update(GuestContext& c, u32 p, f32 dt);
void savepanel_draw(GuestContext& c, u32 p, f32 dt);
u32 savepanel_is_busy(GuestContext& c, u32 p);
s32 savepanel_card_text(GuestContext& c, u32 p, s32 id);
void savepanel_begin_save(GuestContext& c, u32 p);
u32 savepanel_slot_label(GuestContext& c, u32 p, s32 slot);
void savepanel_slot_picture(GuestContext& c, u32 p, s32 slot);
void savepanel_flow_step(GuestContext& c, u32 p);
void savepanel_dialog_step(GuestContext& c, u32 p, f32 dt);
void savepanel_on_checking(GuestContext& c, u32 p);
void savepanel_on_reading(GuestContext& c, u32 p);
void savepanel_on_damaged_answer(GuestContext& c, u32 p);
void savepanel_on_error_closed(GuestContext& c, u32 p);
void savepanel_on_formatting(GuestContext& c, u32 p);
void savepanel_on_saving(GuestContext& c, u32 p);
void savepanel_on_save_answer(GuestContext& c, u32 p);
void savepanel_on_format_answer(GuestContext& c, u32 p);
void savepanel_on_notice_closed(GuestContext& c, u32 p);
void savepanel_show_ports(GuestContext& c, u32 p);
void savepanel_ports_on_input(GuestContext& c, u32 p, u32 mask);
void savepanel_ports_on_choose(GuestContext& c, u32 p, s32 id);
void savepanel_show_slots(GuestContext& c, u32 p);
void savepanel_slots_on_input(GuestContext& c, u32 p, u32 mask);
void savepanel_slots_on_choose(GuestContext& c, u32 p, s32 id);

}  // namespace guest
