// Engine system services that the game's other translated code calls directly: the engine heap,
// the frame timer, the debug log ring, the intrusive list, the stream readers, the text lexer,
// profiling slots and request ids, the screen fade, the application base class, the state
// runner, the vsync draw task, the system start-up, the IOP command batch and its file-service
// client, the IOP link start-up, named engine variables, the system settings, and the pads: the
// pad device, its pad-port objects with their update and input queries, the input recorder and
// vibration.
#pragma once
#include <string>

#include "runtime/core/guest.h"

namespace guest {

// Engine heap: a bottom and a top bump allocator over the RAM above the program image. Its reset
// fills the memory it frees with HEAP_RESET_FILL.
constexpr u8 HEAP_RESET_FILL = 0xbb;
u32 heap_init(GuestContext& c);
u32 heap_reset(GuestContext& c);
u32 heap_free_bytes(GuestContext& c);
void heap_set_tag(GuestContext& c, u32 tag);
void heap_lock(GuestContext& c);
void heap_unlock(GuestContext& c);
u32 heap_alloc(GuestContext& c, u32 size);
u32 heap_alloc_aligned(GuestContext& c, u32 size, u32 alignment);
void heap_release_to(GuestContext& c, u32 mark);
void heap_set_arena(GuestContext& c, u32 arena_pointer, u32 arena_free_word);
void heap_mark_top(GuestContext& c);
void heap_lock_top(GuestContext& c);
u32 heap_alloc_top(GuestContext& c, u32 size, u32 alignment);

// The bytes each live pack resource came with, and the class whose object the directory made for
// it (its class table; 0 for bytes noted with none): the keyed resource directory notes them for a
// slot as it makes each resource's object, before the class's constructor runs. A note replaces
// every older one of another slot whose bytes it shares (those bytes hold another file now). In
// its slot the same resource or a part of it noted again for its class (one file, or a part of
// it, under another id) is the one resource it was; a note of another class in its bytes, or of
// bytes it holds only some of, is refused (false), the record unchanged. A slot's notes go when
// it is cleared, and every note in memory the heap takes back goes with it (res_bytes_release).
// Every class holds what it reads and writes of a resource to these bytes.
//
// `how` (RES_NOTE_*): RES_NOTE_IN_PLACE for a class whose making rewrites its file in place. Its
// making and its uses may read any byte of the file, so a part of such a resource under another
// id is no resource: made too, it would rewrite bytes of the whole's. Such a part is refused
// whichever comes first: noted after its whole, or before it with RES_NOTE_AHEAD (the note of a
// resource whose object is not made yet: the directory notes each resource of its walk ahead, so
// that a whole is known when its part's object is made). A whole noted, not ahead, over a part of
// it whose object was made is refused in its turn: the part may have rewritten its bytes. `*why`
// (when given) says why a note was refused.
constexpr u32 RES_NOTE_IN_PLACE = 1, RES_NOTE_AHEAD = 2;
enum class ResRefusal : u8 {
  NONE,
  ANOTHER_CLASS,     // in another class's resource, or sharing only some of a resource's bytes
  PART_IN_PLACE,     // a part of a resource of its class, which that class makes in place
  HOLDS_MADE_PART,   // over a part of it that its class made in place for another id
};
bool res_bytes_note(u32 slot, u32 start, u32 bytes, u32 cls = 0, u32 how = 0,
                    ResRefusal* why = nullptr);
void res_bytes_forget(u32 slot);
// The memory [from, to) went back: the notes and marks there go.
void res_bytes_release(u32 from, u32 to);
// Every note and mark goes (a machine started afresh without its memory being started again).
void res_bytes_reset();
// Moves on whenever memory the run-time knew goes back (res_bytes_release, res_bytes_reset) or
// starts afresh: what the run-time keeps elsewhere of memory's contents (what a pack's measure
// read) is gathered again once it has moved.
u32 res_bytes_generation();
// Whether a noted resource holds `address`, and in `*bytes` the bytes from it to that resource's
// end (a resource of no bytes holds its start, with none).
bool res_bytes_noted(u32 address, u32* bytes);
// The same, with that resource's bytes as [*start, *end).
bool res_bytes_span(u32 address, u32* start, u32* end);
// Whether a noted resource, or a part of one that another id names, starts at `address` (the
// bytes from it to the resource's end in `*bytes` when given): the data of an object the
// directory made for a pack resource. Any other address inside one, or in none, is not.
bool res_bytes_starts(u32 address, u32* bytes = nullptr);
// The class of the noted resource that holds `address`, 0 where none does.
u32 res_bytes_class(u32 address);
// Whether a resource of the class `cls` (not 0), or a part of one that another id names, starts
// at `address`: the data a taker of that class takes from an object the directory made.
bool res_bytes_starts_of(u32 address, u32 cls, u32* bytes = nullptr);
// The bytes from `address` a class may read or write: to the end of the noted resource that holds
// it, else (data no pack resource holds: the run-time's own, a test's) to the end of its memory
// region. An address at or past a resource's end is no resource's: measure a structure's bound
// from the resource's start, not from an address the data gives.
u32 res_bytes_left(u32 address);
// Whether `size` bytes at `address` lie in those bytes, none of them (nor the address, for a size
// of 0) in the page at address 0 through any view of RAM.
bool res_bytes_hold(u32 address, u64 size);
// What the run-time prepared in place as a draw resource (by its address; the draw preparation's
// mark alone, so a holder of draw resources takes no other class's record for one): its own
// knowledge, kept while that memory holds what it prepared (the marks go with the notes and memory
// above), never read from a byte a file sets.
void res_prepared_mark(u32 address);
bool res_prepared(u32 address);
// What the run-time refused (a mesh binding would not take, by its address), kept the same way:
// its other takers take it as none and need not say so again.
void res_refused_mark(u32 address);
bool res_refused(u32 address);
// What a resource's class made of it in place, kept the same way: a Surface laid out, a mesh
// bound. Its takers take only a resource its class made so.
void res_laid_out_mark(u32 address);
bool res_laid_out(u32 address);
void res_bound_mark(u32 address);
bool res_bound(u32 address);
// The record a class made of the resource at `address` (a font of its file, the object that holds
// what the class made of it), 0 where it made none: another id of the same file takes that one,
// as the file is made once. It goes with the resource's memory, or with its own.
void res_made_note(u32 address, u32 made);
u32 res_made(u32 address);
// For a class that rewrites its file in place, its holder object being the record: the holder
// whose fields hold what the class made of the pack resource starting at `data` for another of its
// ids, 0 when the class made nothing of it yet, when that holder is `holder` itself, or when
// `data` is no noted resource's start (memory the run-time does not follow). A second id takes
// that holder's product rather than rewriting the file again.
u32 res_first_holder(u32 data, u32 holder);
// `holder` holds what its class made of the pack resource starting at `data` (nothing is kept for
// data no noted resource starts at).
void res_first_holder_note(u32 data, u32 holder);
// The class of an object the keyed resource directory made (0 for any other memory), kept while
// the object's memory lives: a holder takes only its own class's resource, whatever its word says
// (a world object's name may spell another resource's address).
void res_object_note(u32 object, u32 cls, bool data_refused = false);
u32 res_object_class(u32 object);
// The record at `object` is no such object any more: one that game code builds as the directory
// makes its objects, for a taker it calls, is noted for that call and forgotten once the call is
// done (its memory, a stack frame, goes back then).
void res_object_forget(u32 object);
// Whether the directory made `object` without data as it refused the data its record names (its
// one line said why: another class's bytes, bytes its pack never read, a part of a resource made
// in place): its class has nothing to make of it, keeps it as an object of no data without a word
// more, and the directory goes on.
bool res_object_data_refused(u32 object);
// Whether `holder` holds a resource of the class `cls` (not 0): it is an object the directory
// made of that class (res_object_note). Every taker asks this before it reads a word of its
// holder, and takes nothing of any other: another class's object may be smaller than its own (a
// plain object's 24 bytes under a font's or a save object's +24) and its words are none of the
// taker's class (a world object's name may spell another resource's address), and memory the
// directory made no object of (0, a word an entry kept from its image, any other record) is no
// holder at all.
bool res_holder_of(u32 holder, u32 cls);
// Why `holder` holds nothing for a taker that res_holder_of refused, as the taker's line says it:
// "its object at H is of another class (C)", or "H is no resource object the directory made".
std::string res_holder_refusal(u32 holder);
// The classes (last tables of virtual operations) whose resources takers elsewhere ask the record
// for: the data class, whose prepare lays its Surface out (the images, the models' skins; types 2,
// 3, 20 to 23, 7000 to 7999 and more); the class whose objects hold the models' and the props'
// meshes (types 0, 150, 8000, 8500 to 8506); the font class (type 6005); the draw class, whose
// prepare prepares its draw resource (types 2000 to 2006).
constexpr u32 RES_CLASS_SURFACE = 0x3927b0, RES_CLASS_MESH = 0x392800, RES_CLASS_FONT = 0x394bc0,
              RES_CLASS_DRAW = 0x394c30;

// Frame timer on EE timer 0; the game's time step is the float at FRAME_TIME_STEP.
constexpr u32 FRAME_TIME_STEP = 0x39992c;
// A time step as the engine's steps take it: a negative or NaN time is no time, so that every
// task, timer, fade and motion keeps what it holds.
inline f32 sys_time_step(f32 dt) { return dt > 0.0f ? dt : 0.0f; }
// A step word of the frame timer's clocks (the game step at FRAME_TIME_STEP, the second or the
// real clock's step), taken so.
inline f32 sys_clock_step(u32 word) { return sys_time_step(mem_loadf(word)); }
s32 sys_timer_irq(GuestContext& c, u32 cause);
void sys_timer_init(GuestContext& c);
void sys_timer_reset(GuestContext& c);
void sys_timer_update(GuestContext& c);
void sys_timer_pause_a(GuestContext& c);
void sys_timer_resume_a(GuestContext& c);
void sys_timer_pause_b(GuestContext& c);
void sys_timer_resume_b(GuestContext& c);
void sys_timer_set_scale_pause(GuestContext& c, f32 factor);
void sys_timer_hold(GuestContext& c);
void sys_timer_fixed_step_on(GuestContext& c);
void sys_timer_fixed_step_off(GuestContext& c);

// Debug log ring. log_printf takes up to seven argument words, each a 64-bit register slot.
void log_init(GuestContext& c);
void log_set_sema_mode(GuestContext& c, u32 on);
u32 log_sema_enabled(GuestContext& c);
void log_clear(GuestContext& c);
void log_printf(GuestContext& c, u32 format, u64 a1 = 0, u64 a2 = 0, u64 a3 = 0, u64 t0 = 0,
                u64 t1 = 0, u64 t2 = 0, u64 t3 = 0);
void log_show_progress(GuestContext& c, u32 on);
void log_set_progress(GuestContext& c, f32 fraction);
void log_tick(GuestContext& c, f32 step);  // callers' a0 is not read

// Intrusive doubly linked list (DList header, DListNode at +0 of each element).
u32 dlist_pop_front(GuestContext& c, u32 list);
u32 dlist_pop_back(GuestContext& c, u32 list);
void dlist_push_back(GuestContext& c, u32 list, u32 node);
void dlist_push_front(GuestContext& c, u32 list, u32 node);
void dlist_insert_before(GuestContext& c, u32 list, u32 node, u32 member);
u32 dlist_find(GuestContext& c, u32 list, u32 node);
void dlist_remove(GuestContext& c, u32 list, u32 node);

// Stream readers over a (read pointer word, remaining count word) cursor; 1 on success.
u32 stream_read_u32(GuestContext& c, u32 record, u32 read_ptr, u32 remaining, u32 dst);
u32 stream_read_f32(GuestContext& c, u32 record, u32 read_ptr, u32 remaining, u32 dst);
u32 stream_read_bool(GuestContext& c, u32 record, u32 read_ptr, u32 remaining, u32 dst);
u32 stream_read_string(GuestContext& c, u32 record, u32 read_ptr, u32 remaining, u32 dst,
                       s32 capacity);

// Text lexer (TextLexer base class).
u32 lex_construct(GuestContext& c, u32 lexer);
void lex_reset(GuestContext& c, u32 lexer);
u32 lex_next_token(GuestContext& c, u32 lexer);
void lex_set_error(GuestContext& c, u32 lexer, s32 code);
void lex_match_keyword(GuestContext& c, u32 lexer, u32 text);
u32 lex_destroy(GuestContext& c, u32 lexer, u32 flags);

// Profiling slots, the display-mode scaled value and IOP request ids.
void sys_mode_scale_init(GuestContext& c);
void sys_perf_begin(GuestContext& c, u32 slot);
void sys_perf_end(GuestContext& c, u32 slot);
u32 iopcmd_id_make(GuestContext& c, u32 kind, u32 serial);
s32 iopcmd_id_kind(GuestContext& c, u32 id);

// Screen fade (ScreenFade, 20 bytes).
u32 fade_init(GuestContext& c, u32 fade);
void fade_set_color(GuestContext& c, u32 fade, u32 red, u32 green, u32 blue);
f32 fade_get_level(GuestContext& c, u32 fade);
u32 fade_is_past_2(GuestContext& c, u32 fade);
void fade_update(GuestContext& c, u32 fade, f32 dt);
void fade_draw(GuestContext& c, u32 fade, f32 opacity);

// ---- display services: interrupt handlers and frame queue, VU0 program table, viewport and
// scissor packet, recorded GS register packets, on-screen console, log overlay ----

// Interrupt handlers (vertical blank with the frame kick, GS, timer 1, VIF1) and the frame queue.
void sys_intr_install_gs(GuestContext& c);
s32 sys_gs_irq(GuestContext& c, u32 cause);
void sys_intr_install_timer1(GuestContext& c);
void sys_timer1_set_rate(GuestContext& c, s32 rate);
s32 sys_timer1_irq(GuestContext& c, u32 cause);
void sys_intr_install_vblank(GuestContext& c);
void frame_queue_submit(GuestContext& c, u32 chain, u32 channel);
s32 sys_vblank_irq(GuestContext& c, u32 cause);
void sys_intr_install_vif1(GuestContext& c);
s32 sys_vif1_irq(GuestContext& c, u32 cause);

// VU0 program table and the flipbook frame stepper.
void anim_frame_step(GuestContext& c, u32 record, f32 dt);
void vu0prog_table_init(GuestContext& c);
void vu0prog_reset_counters(GuestContext& c);

// CameraViewport (96 bytes, 16-byte aligned) and the display scissor packet.
void dbg_switches_init(GuestContext& c);
void disp_scissor_packet_init(GuestContext& c, u32 packet);
void vport_set(GuestContext& c, u32 viewport, s32 width, s32 height, s32 x, s32 y, s32 mode);
void vport_apply(GuestContext& c, u32 viewport);
void disp_scissor_from_rect(GuestContext& c, u32 viewport, u32 emit);
f32 vport_center_x(GuestContext& c, u32 viewport);
f32 vport_center_y(GuestContext& c, u32 viewport);

// Recorded GS register packets (RegPacket, 28 bytes). A record that the heap could not give
// its blocks has no buffer: adding, patching and submitting do nothing for it.
void regpkt_init(GuestContext& c, u32 packet, s32 qwords, s32 patches);
void regpkt_add(GuestContext& c, u32 packet, u64 reg, u64 data, u32 mark, s32 index, u64 mask);
void regpkt_patch(GuestContext& c, u32 packet, s32 index, u64 value);
u64 regpkt_submit(GuestContext& c, u32 packet);
// Whether the record has its buffer; one without is reported once.
bool regpkt_has_buffer(u32 packet);
// Not a guest entry: the record as its init left it, on the blocks it has (none for one without
// a buffer): no write recorded and no patch entry filled; the quadwords its writes took and its
// patch entries' masks hold the heap's fill (HEAP_RESET_FILL) again, as the free memory the init
// took them from did.
void regpkt_empty(GuestContext& c, u32 packet);

// On-screen console (ConsoleState at CONSOLE_STATE). console_printf takes up to five argument
// words, each a 64-bit register slot.
constexpr u32 CONSOLE_STATE = 0x3c3f90;
// The cursor's blink: the time since its last turn (f32 seconds) and its phase.
constexpr u32 CON_CS_BLINK_TIMER = 140, CON_CS_BLINK_PHASE = 144;
u32 con_init(GuestContext& c);
void console_printf(GuestContext& c, s32 x, s32 y, u32 format, u64 a3 = 0, u64 t0 = 0,
                    u64 t1 = 0, u64 t2 = 0, u64 t3 = 0);
void console_tick(GuestContext& c, f32 step);
void con_fonts_acquire(GuestContext& c);
void con_draw(GuestContext& c, f32 alpha);
void con_fonts_release(GuestContext& c);
void con_reset(GuestContext& c);
void con_clear(GuestContext& c, u32 state);
void con_add_text(GuestContext& c, u32 state, u32 x, u32 y, u32 text);
void con_draw_glyph(GuestContext& c, u32 glyph, s32 height, s32 x, s32 y, u32 colour, f32 alpha);
u32 con_font_construct(GuestContext& c, u32 record);
u32 con_font_load_builtin(GuestContext& c, u32 index, u32 variant);
u32 con_font_load(GuestContext& c, u32 record, u32 index, u32 image);
u32 con_font_glyph(GuestContext& c, u32 record, u32 ch);
u32 con_font_glyph_width(GuestContext& c, u32 record, u32 index);
u32 con_font_line_height(GuestContext& c, u32 record);
u32 con_font_surface(GuestContext& c, u32 record);
u32 con_glyph_width(GuestContext& c, u32 index);
u32 con_line_height(GuestContext& c);
s32 con_display_width(GuestContext& c);
s32 con_display_height(GuestContext& c);
u32 con_colour_slot(GuestContext& c, u32 digit);
s32 con_last_x(GuestContext& c);
s32 con_last_y(GuestContext& c);
u32 con_pool_alloc(GuestContext& c, u32 pool, u32 size);

// Log overlay of the loading display.
void log_layout(GuestContext& c);
void log_draw(GuestContext& c);
void log_draw_background(GuestContext& c);
void log_draw_text(GuestContext& c);
void log_draw_progress(GuestContext& c);
void log_draw_bar(GuestContext& c, s32 x, s32 y, u32 frame, u32 fill, f32 fraction);

// Application base class (AppBase; the single object's table of operations is replaced by the
// game's own). Each operation calls a hook of the game's class through that table.
void app_base_construct(GuestContext& c, u32 object);
void app_start(GuestContext& c, u32 object, u32 params);
void app_init_renderers(GuestContext& c, u32 object);
void app_forward_48(GuestContext& c, u32 object);  // passes a1.. and the hook's result through
void app_begin_world(GuestContext& c, u32 object, u32 scene, u32 skip_scene);
void app_stop_media(GuestContext& c, u32 object);
void app_frame(GuestContext& c, u32 object, f32 dt);
void app_display_changed(GuestContext& c, u32 object);

// State runner (StateRunner, 48 bytes) over a StateGraph of StateRecords.
u32 fsm_construct(GuestContext& c, u32 runner);
void fsm_reset(GuestContext& c, u32 runner);
void fsm_init(GuestContext& c, u32 runner, u32 graph, u32 factory);
void fsm_start(GuestContext& c, u32 runner, u32 name);
void fsm_apply_pending(GuestContext& c, u32 runner);
u32 fsm_dispatch(GuestContext& c, u32 runner, u32 event);
u32 fsm_pick_target(GuestContext& c, u32 runner, u32 transition);
s32 fsm_update(GuestContext& c, u32 runner, f32 dt);
s32 fsm_check_transitions(GuestContext& c, u32 runner);
u32 fsm_graph_construct(GuestContext& c, u32 graph);
// The handler object of `state` in the runner's graph: 0 when the graph has no handler list or
// the state's index lies past the list's count (one "[system]" line).
u32 fsm_state_handler(u32 runner, u32 state);
void chain_count_to_head(GuestContext& c, u32 graph, u32 list);

// Vsync draw task (VsyncDrawTask at VSYNC_DRAW_TASK): a second thread that draws at every
// vertical-blank start while the main thread loads.
constexpr u32 VSYNC_DRAW_TASK = 0x3badc0;
void task_vsync_init(GuestContext& c, u32 function);
void task_start_vsync_draw(GuestContext& c, s32 mode);
u32 task_get_word100(GuestContext& c, u32 object);
void task_set_log_overlay(GuestContext& c, u8 on);
void task_set_draw_callback(GuestContext& c, u32 function);
void task_stop_vsync_draw(GuestContext& c);
s32 task_vsync_irq(GuestContext& c, u32 cause);
void task_vsync_draw_thread(GuestContext& c);
void task_wait_fade_settled(GuestContext& c, u32 record);
void task_draw_overlay(GuestContext& c, u32 record);

// System start-up, the per-frame system tick and the elapsed-time display.
u32 game_system_init(GuestContext& c, u32 params);
void sys_frame_tick(GuestContext& c);
u32 clock_display_init(GuestContext& c);
void clock_slot_reset(GuestContext& c, u32 slot);
void clock_display_draw(GuestContext& c);
// ---- IOP command batch, file-service client, IOP link, named variables, settings ----

// IOP command batch (IopCmdModule at 0x3d4500): 64-byte records sent to KvIOP in batches.
void iopcmd_init(GuestContext& c, u32 base);
void iopcmd_table_set(GuestContext& c, u32 type, u32 handler);
u32 iopcmd_alloc(GuestContext& c);
void iopcmd_batch_send(GuestContext& c, u32 base);
void iopcmd_wait_previous(GuestContext& c, u32 base);
void iopcmd_clear_past_counts(GuestContext& c);
void iopcmd_flush(GuestContext& c);
void iopcmd_print_messages(GuestContext& c, u32 base);
void iopcmd_rpc_call(GuestContext& c, u32 fn, u32 send, u32 send_size, u32 wait);
void iopcmd_response_irq(GuestContext& c);
void iopcmd_process_responses(GuestContext& c);
void iopcmd_message_response(GuestContext& c, u32 record);

// File commands and stream slots (FileClient at 0x3c9080).
u32 iopcmd_file_open(GuestContext& c, u32 name, u32 maximum, u32 ee, u32 flags, u32 id_out);
u32 iopcmd_file_open_split(GuestContext& c, u32 name, u32 size1, u32 ee, u32 size2, u32 iop,
                           u32 flags, u32 id_out);
u32 iopcmd_file_read_chunk(GuestContext& c, u32 id, u32 length, u32 ee, u32 offset, u32 flags);
u32 iopcmd_file_cmd6(GuestContext& c, u32 id);
u32 iopcmd_file_cmd7(GuestContext& c, u32 id);
void iopcmd_file_cmd10(GuestContext& c, u32 id);
void iopcmd_file_cmd12(GuestContext& c);
u32 iopcmd_file_request15(GuestContext& c, u32 id);
void iopcmd_file_set_rate(GuestContext& c, s32 rate);
u32 iopcmd_file_status_text(GuestContext& c);
void iopcmd_file_status_words(GuestContext& c, u32 p, u32 q);
u32 iopcmd_file_record(GuestContext& c);
void iopcmd_file_send_name(GuestContext& c, u32 name);
void iopcmd_file_response(GuestContext& c, u32 record);
u32 iopcmd_file_slot_alloc(GuestContext& c, u32 base);
void iopcmd_file_slot_free(GuestContext& c, u32 base, u32 slot);
void iopcmd_file_forget_free_slots();
void iopcmd_file_aux_free(GuestContext& c, u32 base, u32 aux);
u32 iopcmd_file_slot_find(GuestContext& c, u32 base, u32 id);
u32 iopcmd_file_stream_find(GuestContext& c, u32 base, u32 id);
u32 iopcmd_file_aux_find(GuestContext& c, u32 base, u32 id);

// File-service RPC calls to KvFile, start-up and buffered stream readers.
void iopcmd_file_set_root(GuestContext& c, u32 s);
u32 iopcmd_stream_table(GuestContext& c);
void iopcmd_file_cd_init(GuestContext& c);
void iopcmd_file_init(GuestContext& c);
u32 iopcmd_file_rpc_check(GuestContext& c);
u32 iopcmd_file_rpc_query(GuestContext& c, u32 base, u32 result);
void iopcmd_file_rpc_set_root(GuestContext& c, u32 base);
void iopcmd_file_rpc_fn21(GuestContext& c, u32 s);
u32 iopcmd_file_call_sync(GuestContext& c, u32 id);
u32 iopcmd_file_read_sync(GuestContext& c, u32 p);
u32 iopcmd_file_stream_open(GuestContext& c, u32 name);
u32 iopcmd_file_stream_read(GuestContext& c, u32 id, u32 dst, u32 count);
u32 iopcmd_file_stream_unget(GuestContext& c, u32 id, u32 byte);
void iopcmd_file_close_all(GuestContext& c);

// IOP link start-up: reboot and SIF clients, module loads, KvIOP bind and handshake.
void iop_link_reset(GuestContext& c);
void iop_module_load(GuestContext& c, u32 name, u32 a1, u32 a2, u32 a3, u32 log_only);
void iop_link_bind(GuestContext& c);

// Named engine variables (NamedVarTable at 0x3bb610).
void sys_vars_reset(GuestContext& c);
u32 sys_vars_load_default(GuestContext& c);
s32 sys_var_count(GuestContext& c, u32 name);
u32 sys_var_find(GuestContext& c, u32 name);
u32 sys_var_parse(GuestContext& c, u32 table);
u32 sys_vars_load(GuestContext& c, u32 table, u32 name);
u32 sys_vars_read_char(GuestContext& c, u32 table, u32 out);
u32 sys_vars_unget_char(GuestContext& c, u32 table, u32 ch);
u32 sys_vars_input_status(GuestContext& c, u32 table);
u32 sys_var_lookup(GuestContext& c, u32 table, u32 name);
u32 sys_vars_destroy(GuestContext& c, u32 table, u32 flags);

// System settings (block at 0x3bac50) and the file-service client's switches.
void sys_records_clear(GuestContext& c);
void sys_vars_configure(GuestContext& c, s32 id0, s32 id1, s32 id2);
void sys_record_add(GuestContext& c, s32 id, u32 text1, u32 text2);
s32 sys_record_count(GuestContext& c);
s32 sys_record_id(GuestContext& c, s32 index);
u32 sys_record_text1(GuestContext& c, s32 index);
u32 sys_record_text2(GuestContext& c, s32 index);
u32 sys_ids_differ(GuestContext& c);
u32 sys_ids_differ_01(GuestContext& c);
u32 sys_ids_differ_02(GuestContext& c);
s32 sys_get_mode_id(GuestContext& c);
void sys_set_mode_id(GuestContext& c, s32 id);
u32 sys_mode_word8(GuestContext& c);
u32 sys_mode_field20(GuestContext& c);
u32 sys_mode_byte12(GuestContext& c);
u32 sys_mode_word8_of(GuestContext& c, u32 k);
u32 sys_mode_byte12_of(GuestContext& c, u32 k);
u32 sys_date_format(GuestContext& c);
u32 sys_time_format(GuestContext& c);
u32 sys_is_widescreen(GuestContext& c);
void sys_mode_set_id_by_name(GuestContext& c, u32 block, u32 k, u32 text);
u32 sys_mode_find(GuestContext& c, u32 ignored, s32 key);
void iopcmd_file_read_settings(GuestContext& c);

// ---- Pads ----
// The controller manager (PadDevice, the one instance at PAD_DEVICE_ADDRESS) and its two
// pad-port objects (PadPort, 48 bytes) over the console's pad client.
constexpr u32 PAD_DEVICE_ADDRESS = 0x3ce450;
u32 pad_device_ctor(GuestContext& c, u32 device);
u32 pad_device_dtor(GuestContext& c, u32 device, u32 flags);
u32 paddev_base_dtor(GuestContext& c, u32 device, u32 flags);
u32 padport_dtor(GuestContext& c, u32 port, u32 flags);
u32 padport_mid_dtor(GuestContext& c, u32 port, u32 flags);
void padport_set_active(GuestContext& c, u32 port, u32 value);
void pad_start(GuestContext& c, u32 device, u32 mode);
void pad_shutdown(GuestContext& c, u32 device, u32 group);
void pad_set_callbacks(GuestContext& c, u32 device, u32 lost, u32 connected, u32 selected);
void pad_set_notify(GuestContext& c, u32 device, u32 flag);
void pad_update(GuestContext& c, u32 device, u32 group, u32 argument);
void pad_frame_update(GuestContext& c, u32 device, u32 argument);
u32 pad_on_lost(GuestContext& c, u32 device, s32 index, u32 zero, u32 status);
void pad_port_activate(GuestContext& c, u32 device, s32 index, u32 value);
u32 pad_get_slot(GuestContext& c, u32 device, u32 group, s32 index);
s32 pad_slot_count(GuestContext& c, u32 device, u32 group);
u32 pad_index_valid(GuestContext& c, u32 device, u32 group, s32 index);
u32 pad_open_count(GuestContext& c, u32 device, u32 group);
u32 pad_is_started(GuestContext& c, u32 device);
u32 pad_select(GuestContext& c, u32 device, s32 index);
u32 pad_select_port(GuestContext& c, u32 device, u32 group, s32 index);
u32 pad_deselect(GuestContext& c, u32 device);
u32 pad_has_selection(GuestContext& c, u32 device);
void pad_set_enabled(GuestContext& c, u32 device, s32 index, u32 on);
u32 pad_is_enabled(GuestContext& c, u32 device, s32 index);
u32 pad_get_active_slot(GuestContext& c, u32 device);
u32 pad_find_other_ready(GuestContext& c, u32 device, u32 group);
u32 pad_any_ready(GuestContext& c, u32 device, u32 group);
u32 pad_select_first_ready(GuestContext& c, u32 device, u32 group);
u32 pad_prompt_step(GuestContext& c, u32 device, u32 a, u32 b);
u32 pad_none_selectable(GuestContext& c, u32 device);
void pad_stop_motors(GuestContext& c, u32 device);
void vcall_slot60(GuestContext& c, u32 device);

// Pad-port object and connection. Keys name one input each (a single bit); the key tables of
// the executable map them to analog byte indices and button-word masks.
u32 padport_ctor(GuestContext& c, u32 port);
u32 padport_base_dtor(GuestContext& c, u32 port, u32 flags);
u32 padport_is_active(GuestContext& c, u32 port);
u32 padport_open(GuestContext& c, u32 port, u32 index, u32 slot);
u32 padport_close(GuestContext& c, u32 port, u32 index);
void padport_poll_state(GuestContext& c, u32 port, u32 index, u32 slot);
s32 padport_status(GuestContext& c, u32 port, u32 index, u32 slot);
u32 padport_is_ready(GuestContext& c, u32 port, u32 index, u32 slot);
u32 padport_setup(GuestContext& c, u32 port, u32 index, u32 slot);
s32 padport_key_byte_index(GuestContext& c, u32 any, u32 key);
u32 padport_key_bits(GuestContext& c, u32 any, u32 key);
u32 padport_is_pressure_key(GuestContext& c, u32 any, u32 key);
u32 padport_index_valid(GuestContext& c, u32 any, s32 index);

// Pad-port update: one frame of (index, slot) into its input area.
u32 padport_update(GuestContext& c, u32 port, u32 index, u32 slot, u32 argument);
void padport_decode_analog(GuestContext& c, u32 port, u32 area, u32 key, u32 on);
void padport_shape_stick(GuestContext& c, u32 port, u32 area, u32 key_x, u32 key_y);

// Pad-port input queries.
f32 padport_value(GuestContext& c, u32 port, u32 key);
f32 padport_take_value(GuestContext& c, u32 port, u32 key);
f32 padport_press_repeat(GuestContext& c, u32 port, u32 key, f32 delay, f32 interval);
void padport_take_all(GuestContext& c, u32 port);
u32 padport_is_down(GuestContext& c, u32 port, u32 key);
f32 padport_analog(GuestContext& c, u32 port, u32 key);
f32 padport_analog_repeat(GuestContext& c, u32 port, u32 key, f32 delay, f32 interval);
f32 padport_analog_raw(GuestContext& c, u32 port, u32 key);
u32 padport_any_down(GuestContext& c, u32 port, u32 take);
u32 padport_any_input(GuestContext& c, u32 port);
f32 padport_motor_get(GuestContext& c, u32 port, u32 key);
void padport_motor_set(GuestContext& c, u32 port, u32 key, f32 level);
void padport_set_flag44(GuestContext& c, u32 port, u32 value);
void padport_key_info(GuestContext& c, u32 port, u32 key, u32 out);
u32 padport_is_analog_key(GuestContext& c, u32 port, u32 key);
u32 padport_is_motor_key(GuestContext& c, u32 port, u32 key);
f32 padport_analog_any(GuestContext& c, u32 port, u32 key);
f32 padport_pressure_raw(GuestContext& c, u32 port, u32 key);
f32 padport_get_dead_zone(GuestContext& c, u32 port);
f32 padport_get_param40(GuestContext& c, u32 port);
void padport_set_dead_zone(GuestContext& c, u32 port, f32 value);
void padport_set_param40(GuestContext& c, u32 port, f32 value);

// Input recorder: pad data and frame steps recorded to, or played back from, a file.
void padrec_init(GuestContext& c, s32 mode);
s32 padrec_mode(GuestContext& c);
void padrec_port_setup(GuestContext& c, u32 port, u32 slot);
void padrec_save(GuestContext& c, u32 port, u32 slot);
void padrec_hold(GuestContext& c, u32 port, u32 slot);
void padrec_release(GuestContext& c, u32 port, u32 slot);
void padrec_record(GuestContext& c, u32 port, u32 slot, s32 length, u32 data);
void padrec_play(GuestContext& c, u32 port, u32 slot, u32 length_address, u32 data);
f32 padrec_frame_step(GuestContext& c);
void padrec_set_frame_step(GuestContext& c, f32 step);
void padrec_advance(GuestContext& c);
// The heap gives [from, to) back: a recording in it ends, or is taken again at gameplay start
// when it had not begun (run-time helper of the heap's reset and rewind).
void padrec_heap_released(GuestContext& c, u32 from, u32 to);

// Vibration: up to ten timed effects per pad drive its two motors.
void rumble_init(GuestContext& c);
void rumble_reset_all(GuestContext& c);
void rumble_add_effect(GuestContext& c, u32 pad, u32 motor, f32 strength, f32 time);
void rumble_start(GuestContext& c, u32 pad, u32 motor, f32 strength, f32 time);
void rumble_reset_pad(GuestContext& c, u32 pad);
void rumble_set_enabled(GuestContext& c, u32 pad, u32 value);
void rumble_set_enabled_all(GuestContext& c, u32 value);
void rumble_update(GuestContext& c, f32 dt);
void input_reset_ports(GuestContext& c);

}  // namespace guest
