// The game's start-up and main loop: `game_main`, the top-level phase machine, the play phase
// with its per-frame update, the play-state steps and on-screen messages, the play-phase dialog
// layout, the pause, dialog, controls and listeners of the play phase, the 48-kind
// state-handler factory, the timed state runner, surface accessors and camera destructors, the
// two shared bodies of the game's empty and zero-store functions, and the
// static-initialiser section (global objects, class descriptors, constants, the class-create
// and sequencer record-handler tables) that the game's main function runs first.
//
// Other translated code calls the functions below directly; the records they work on (the
// `PhaseMachine` at MACHINE, the `PlayPhase` at PLAY_PHASE, the three `GameMessage`s) are
// described by the offsets and addresses below.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

namespace startup {

// The global pointer of the game's small data; gp-N is the word at GP - N.
constexpr u32 GP = 0x3a10f0;

// ---- the main loop's objects ----
constexpr u32 G_MACHINE_PTR = GP - 31728;    // u32: the PhaseMachine while the loop runs
constexpr u32 G_APP_BUILT = GP - 31724;      // u8: GameApp constructed
constexpr u32 G_APP = GP - 31720;            // the GameApp object (8 bytes)
constexpr u32 G_MACHINE_BUILT = GP - 31712;  // u8: PhaseMachine constructed
constexpr u32 G_APP_PTR = GP - 30052;        // u32: pointer to the GameApp
constexpr u32 MACHINE = 0x3a3cd0;            // the PhaseMachine
constexpr u32 MACHINE_DTOR_NODE = 0x3a3cc0;  // its destructor-chain node
constexpr u32 PROGRAM_PATH = 0x3a3c80;       // copy of argument vector entry 0
constexpr u32 PROGRAM_PATH_SIZE = 64;        // the buffer ends where the chain node begins
constexpr u32 PLAY_PHASE = MACHINE + 2848;   // phase 4

// PhaseMachine fields.
constexpr u32 FSM_INDEX = 0, FSM_CURRENT = 4;
constexpr u32 FSM_PHASE1 = 8, FSM_PHASE2 = 16, FSM_PHASE3 = 2796, FSM_PHASE4 = 2848;
constexpr u32 FSM_DISP_PROGRESSIVE = 14784, FSM_DISP_STANDARD = 14785, FSM_DISP_MODE = 14786;

// AppPhase fields and slots of its table of virtual operations (at +0).
constexpr u32 PHASE_NEXT = 4;
constexpr u32 PHASE_INIT = 12, PHASE_ENTER = 16, PHASE_LEAVE = 20, PHASE_UPDATE = 24;
// GameApp slots.
constexpr u32 APP_START = 8, APP_DISPLAY_CHANGED = 12, APP_FRAME = 32;

// Tables of virtual operations of the classes built here (game data).
constexpr u32 VT_APP_BASE = 0x3950f0, VT_APP = 0x3959d0;
constexpr u32 VT_PHASE_BASE = 0x3926e0, VT_PHASE1 = 0x3966d0, VT_PHASE2 = 0x3966b0,
              VT_PHASE3 = 0x396400, VT_PLAY = 0x392750;
constexpr u32 VT_UI_WIDGET = 0x395190, VT_OBJ_BASE = 0x392700;
constexpr u32 VT_MENU_OBJECT = 0x398ab0, VT_MENU_WIDGET = 0x398780;
constexpr u32 VT_OPEN_LISTENER_BASE = 0x3927a0, VT_OPEN_LISTENER = 0x392790;
constexpr u32 VT_CLOSE_LISTENER_BASE = 0x392780, VT_CLOSE_LISTENER = 0x392770;

// ---- the play phase ----
// PlayPhase fields.
constexpr u32 PP_FADE = 8;  // ScreenFade
constexpr u32 PP_FADE_STATE = 8, PP_FADE_LEVEL = 12, PP_FADE_SCALE = 16, PP_FADE_RATE = 20;
constexpr u32 PP_STATE = 28, PP_MODE = 32, PP_EXIT_REASON = 36, PP_TRANSITION = 40;
constexpr u32 PP_SAVED_STATE = 48;
constexpr u32 PP_WIDGET_A = 56, PP_WIDGET_B = 2724;      // UiWidgets
constexpr u32 PP_HUD = 5392, PP_HUD_B = 8072;            // widgets of class 0x397f10
constexpr u32 PP_OVERLAY = 10752;                        // current menu object or 0
constexpr u32 PP_MENU_WIDGET = 10756, PP_MENU_OBJECT = 11632;
constexpr u32 PP_PAUSE_LISTENER = 11888;
constexpr u32 PP_BYTE_11892 = 11892, PP_BYTE_11893 = 11893;
constexpr u32 PP_CLAMP_30 = 11894;                       // u8: clamp the step to 1/30 s
constexpr u32 PP_OPEN_LISTENER = 11896, PP_CLOSE_LISTENER = 11916;
// PlayPhase slot +28: pause (a1 = 1) or resume (a1 = 0).
constexpr u32 PLAY_PAUSE = 28;

// Play states (PlayPhase +28).
constexpr u32 PLAY_LOADED = 0, PLAY_RUNNING = 1, PLAY_PAUSED = 2, PLAY_LEVEL_END = 3,
              PLAY_PAUSE_MENU = 4, PLAY_NEXT_ENTRY = 5, PLAY_LEAVING = 6, PLAY_SCRIPT = 7;

// ScreenFade fields.
constexpr u32 FADE_STATE = 0, FADE_LEVEL = 4, FADE_SCALE = 8, FADE_RATE = 12;
// GameMessage fields and the three messages.
constexpr u32 MSG_AGE = 0, MSG_TEXT = 4;
constexpr u32 G_MSG_1 = GP - 31672, G_MSG_2 = GP - 31664, G_MSG_3 = GP - 31656;

// Play-request and pad globals.
constexpr u32 G_REQUEST_SCALE = GP - 32752;     // f32
constexpr u32 G_PENDING_PAD = GP - 32748;       // s32, -1 = none
constexpr u32 G_VAR_FLAG = GP - 31696;          // u8
constexpr u32 G_REQUEST_PULSE = GP - 31692;     // u8
constexpr u32 G_PENDING_PAD_FLAG = GP - 31688;  // u8
constexpr u32 G_REQUEST_SECONDS = GP - 31684;   // f32
constexpr u32 G_REQUEST_INDEX = GP - 31680;     // u32
constexpr u32 G_SCRIPT_REQUEST_FLAG = GP - 31708;  // u8
constexpr u32 G_SCRIPT_REQUEST = GP - 31704;       // request record
constexpr u32 G_MOVIE_OPEN = GP - 31632;        // u8
constexpr u32 G_ENTRY_END_TIME = GP - 31628;    // f32
constexpr u32 G_MOVIE_TIMER = GP - 31624;       // f32
constexpr u32 G_SCENE_FADE = GP - 32744;        // f32
constexpr u32 G_MENU_SINGLETON = 0x3eef78;

// Engine globals the play code reads.
constexpr u32 G_GAME_STEP = GP - 30660, G_FRAME_STEP = GP - 30604, G_SECOND_STEP = GP - 30628;
constexpr u32 G_TIMER_PAUSE_A = GP - 30652, G_TIMER_PAUSE_B = GP - 30648;
constexpr u32 G_TIMER_HOLD_B = GP - 30596;
constexpr u32 G_HOLD_REQUEST = GP - 31648;      // u8
constexpr u32 G_DISP_PROGRESSIVE = GP - 30456, G_DISP_STANDARD = GP - 30460;  // u8
constexpr u32 G_SCREEN_W = GP - 30524, G_SCREEN_H = GP - 30516;  // s32
constexpr u32 G_DISP_W = GP - 30508, G_DISP_H = GP - 30504;      // f32
constexpr u32 G_LEVEL_END = GP - 30856;         // u8
constexpr u32 G_LEVEL_RECORD = GP - 31516;      // u32: selected level record
constexpr u32 G_GAME_STATE = GP - 30936;        // the game-state record
constexpr u32 G_FLOW_PTR = GP - 29468;          // u32: the FlowController
constexpr u32 PAD_DEVICE = 0x3ce450;

// FlowController slots.
constexpr u32 FLOW_PACK = 24, FLOW_SET = 72;

}  // namespace startup

// Game main and main loop.
u32 game_main(GuestContext& c, s32 argc, u32 argv);
// The phase machine's construction, which the game's main makes inline once: the four phases
// with their tables and their members' initial state.
void game_fsm_construct(GuestContext& c, u32 machine);
void game_fsm_start(GuestContext& c, u32 machine, u32 path);
u32 game_frame_step(GuestContext& c, u32 machine);
u32 game_fsm_phase_at(GuestContext& c, u32 machine, u32 index);
u32 game_phase_ctor(GuestContext& c, u32 phase);
u32 game_phase_dtor(GuestContext& c, u32 phase, s16 flag);
u32 game_phase1_dtor(GuestContext& c, u32 phase, s16 flag);
u32 game_phase2_dtor(GuestContext& c, u32 phase, s16 flag);
u32 game_phase3_dtor(GuestContext& c, u32 phase, s16 flag);
u32 game_fsm_dtor(GuestContext& c, u32 machine, s16 flag);

// The shared bodies of the game's empty functions and of its one-word zero store.
void shared_return_void(GuestContext& c);
void shared_store_zero(GuestContext& c, u32 address);
u32 stb1_return_self(GuestContext& c, u32 value);
// Constant results and one-word field accessors that many classes' tables name.
f32 shared_return_float0(GuestContext& c);
f32 shared_return_255f(GuestContext& c);
void field_set_w00(GuestContext& c, u32 record, u32 value);
u32 field_get_w00(GuestContext& c, u32 record);
u32 field_get_w04(GuestContext& c, u32 record);
u32 field_get_w08(GuestContext& c, u32 record);
u32 field_get_b0(GuestContext& c, u32 record);
u32 field_get_w56(GuestContext& c, u32 record);
u32 field_get_w92(GuestContext& c, u32 record);
void field_set_w08(GuestContext& c, u32 record, u32 value);
u32 field_get_w12(GuestContext& c, u32 record);
u32 field_get_w16(GuestContext& c, u32 record);
void field_set_w12(GuestContext& c, u32 record, u32 value);
void field_set_w16(GuestContext& c, u32 record, u32 value);
void field_set_w20(GuestContext& c, u32 record, u32 value);
void field_set_w28(GuestContext& c, u32 record, u32 value);
void field_set_w48(GuestContext& c, u32 record, u32 value);
u32 field_get_b116(GuestContext& c, u32 record);
void shared_handle_release_all(GuestContext& c);
// The destructor of the list nodes of static arrays: frees a node when the flag (as a signed
// 16-bit value) is above 0; returns the node.
u32 shared_node_dtor(GuestContext& c, u32 node, s16 flags);
// Zeroes the three words of a DList header (count, head, tail); returns the record.
u32 dlist_clear(GuestContext& c, u32 record);

// Play phase.
u32 game_play_ctor(GuestContext& c, u32 p);
void game_play_init(GuestContext& c, u32 p);
void game_play_enter(GuestContext& c, u32 p, u32 previous);
void game_play_leave(GuestContext& c, u32 p);
u32 game_play_update(GuestContext& c, u32 p);
void game_play_reset(GuestContext& c, u32 p);
void game_play_load_tables(GuestContext& c, u32 p, u32 path);
void game_play_load(GuestContext& c, u32 p);
void game_play_unload(GuestContext& c, u32 p);
void game_play_input_step(GuestContext& c, u32 p);
void game_play_idle(GuestContext& c, u32 p);
void game_hud_layout(GuestContext& c, u32 p);
void game_msg_set(GuestContext& c, u32 message, u32 text);
u32 game_play_dtor(GuestContext& c, u32 p, s16 flag);
u32 game_menu_obj_dtor(GuestContext& c, u32 object, s16 flag);
u32 game_menu_widget_dtor(GuestContext& c, u32 object, s16 flag);
u32 game_obj_base_dtor(GuestContext& c, u32 object, s16 flag);

// Per-frame game update.
u32 game_frame_update(GuestContext& c, u32 p);

// Play-state steps, messages and play requests.
void game_play_request(GuestContext& c, u32 unused, u32 index, u8 pulse, f32 seconds);
void game_msg_tick(GuestContext& c, u32 message, f32 step);
void game_msg_hold(GuestContext& c, u32 message);
u32 game_msg_draw(GuestContext& c, u32 message, s32 x, s32 y);
void game_play_step(GuestContext& c, u32 p, f32 game_step, f32 interface_step);
void game_pause_step(GuestContext& c, u32 p, f32 step);
u32 game_level_pick_next(GuestContext& c, u32 p, u32 text_out, u32 word_out, u32 float_out);
u32 game_transition_step(GuestContext& c, u32 p, f32 step);
u32 game_end_step(GuestContext& c, u32 p, f32 step);
void game_hud_draw(GuestContext& c, u32 p, f32 step);

// Play-phase dialog layout.
void game_layout_menu(GuestContext& c, u32 p, u32 unused, u32 title_entry, u32 title_bank,
                      u32 body_entry, u32 body_bank, u8 with_items, u32 second_widget);

// Play-phase pause and resume (the PlayPhase's slot +28), the HUD dialog, pad choice, HUD set-up,
// run seeding, the recorder's frame step, the join prompt and the request message.
void game_play_pause(GuestContext& c, u32 p, u32 mode, u8 flags, u32 arg);
void game_show_dialog(GuestContext& c, u32 p, u32 title_id, u32 answer_id, u32 question,
                      u32 title_bank, u32 image, u32 listener, f32 unused, f32 close_seconds);
void game_pad_choose(GuestContext& c, u32 p, s32 pad);
u32 game_play_is_paused(GuestContext& c, u32 p);
void game_hud_init(GuestContext& c, u32 p);
void game_play_seed_init(GuestContext& c);
void game_play_set_pause_listener(GuestContext& c, u32 p, u32 object);
void game_record_frame_step(GuestContext& c, u32 unused, u32 step);
void game_play_after_enter(GuestContext& c, u32 p);
void game_join_update(GuestContext& c, u32 p);
void game_request_draw(GuestContext& c, f32 step);

// Play-phase controls: the pause menu, the pad device's callbacks, leave requests, script
// natives' helpers and the listener thunks.
u32 game_play_sub8072(GuestContext& c, u32 p);
void game_play_pause_open(GuestContext& c, u32 p);
void game_play_on_player_drop(GuestContext& c, u32 p);
void game_pad_on_pause(GuestContext& c, s32 port);
void game_pad_on_change(GuestContext& c);
u32 game_pad_on_select(GuestContext& c, s32 port);
void game_set_pending_value(GuestContext& c, u64 value);
void game_flow_commit(GuestContext& c, u32 unused, u32 value);
void game_profile_mark_and_cue(GuestContext& c, u32 unused, u32 object);
void game_play_leave_1(GuestContext& c, u32 p);
void game_play_leave_2(GuestContext& c, u32 p);
void game_play_leave_3(GuestContext& c, u32 p);
void game_call_mode_zero(GuestContext& c, u32 object);
void game_listener_notify(GuestContext& c, u32 listener, u32 argument);
void game_callback_invoke(GuestContext& c, u32 callback, u32 argument);

// The factory of the 48 parameter kinds of state handler (a state record in, a handler out).
u32 game_handler_create(GuestContext& c, u32 record);

// The timed state runner, its messages and three small methods beside it.
void game_rec_reset(GuestContext& c, u32 record);
u32 game_runner_class_name(GuestContext& c);
void game_runner_reset(GuestContext& c, u32 runner);
s32 game_runner_update(GuestContext& c, u32 runner, f32 dt);
void game_flag_byte_set(GuestContext& c, u32 object, s32 index);
s32 game_runner_query_state(GuestContext& c, u32 runner);
void game_runner_enter_pending(GuestContext& c, u32 runner);
void game_runner_leave(GuestContext& c, u32 runner, u32 next);
u32 game_message_name(GuestContext& c, u32 message);
void game_chain_count(GuestContext& c, u32 record, u32 list);

// Surface accessors, a one-word setter and the camera destructors.
u32 game_surfref_layout(GuestContext& c, u32 holder);
u32 game_surfref_is_format4(GuestContext& c, u32 holder);
u32 game_surfref_get_size(GuestContext& c, u32 holder, u32 width_out, u32 height_out);
void game_set_word96(GuestContext& c, u32 object, u32 value);
u32 game_surfref_get_dim(GuestContext& c, u32 holder, u32 axis);
u32 game_surfref_has_entries(GuestContext& c, u32 holder);
u32 game_camera_dtor(GuestContext& c, u32 camera, s16 flags);
u32 game_camera_holder_dtor(GuestContext& c, u32 holder, s16 flags);

// ---- the level driver, the keyed resource directory, class creation, the object list ----
namespace startup {

// GameLevel: the level driver's static object, with the keyed-table slot arrays after it.
constexpr u32 GAME_LEVEL = 0x3ba810;
constexpr u32 GL_PACK_MAIN = 0, GL_PACK_SECOND = 4;  // pack handles: image address or 0
constexpr u32 GL_RESULT = 8;                         // u32: the level result word
constexpr u32 GL_HEAP_MARK = 12;                     // u32: the heap mark of the loaded level
constexpr u32 GL_CLEAR_RGB = 16;                     // u8 x 3: clear-colour override
constexpr u32 GL_CLEAR_SET = 20;                     // u8: the override is set
constexpr u32 GL_SETTINGS_APPLIED = 21;              // u8: the settings record was applied
constexpr u32 KEY_LISTS = GAME_LEVEL + 32;           // u32 x 4: resource-object list heads
constexpr u32 KEY_DIRS = GAME_LEVEL + 48;            // u32 x 4: directory images
constexpr u32 KEY_SLOTS = 4;

// Directory groups (counted tables) and their 16-byte entries.
constexpr u32 DGROUP_KEY1 = 0, DGROUP_KEY2 = 4, DGROUP_COUNT = 8, DGROUP_ENTRIES = 12;
constexpr u32 DENTRY_TYPE = 0, DENTRY_KEY = 4, DENTRY_NAME = 8, DENTRY_VALUE = 12,
              DENTRY_BYTES = 16;
// Resource objects (the 24-byte base part) and the base class's operations.
constexpr u32 RES_VTABLE = 0, RES_NEXT = 4, RES_PREV = 8, RES_AUX = 12, RES_KEY = 16,
              RES_DATA = 20;
constexpr u32 RES_PREPARE = 8, RES_FINISH = 12;
constexpr u32 RES_NAME_BYTES = 64;  // the name buffer of a world resource (type 1000), from +20

// Game objects in the global object list (head G_OBJLIST_HEAD) and the operations the list
// calls (table of virtual operations at +24).
constexpr u32 OBJ_NEXT = 0, OBJ_PREV = 4, OBJ_KEY = 16, OBJ_VTABLE = 24;
constexpr u32 OBJ_NOTIFY = 20, OBJ_ENTERED = 36, OBJ_LEAVING = 40;

}  // namespace startup

// Level load, unload and restart.
u32 game_pack_load(GuestContext& c, u32 path, u32 unused);
u32 game_packs_load(GuestContext& c, u32 level, u32 path);
void game_level_clear(GuestContext& c);
void game_level_rewind(GuestContext& c);
void game_modules_reset(GuestContext& c);
void game_modules_release(GuestContext& c);
void game_natives_register_all(GuestContext& c);
void game_loadscreen_start(GuestContext& c);
void game_loadscreen_stop(GuestContext& c);
void game_level_task_start(GuestContext& c, u32 level);
void game_level_task_stop(GuestContext& c, u32 level);
void game_scripts_start(GuestContext& c);
void game_level_flags_clear(GuestContext& c);

// Level start and frame update.
void game_modules_init(GuestContext& c);
void game_modules_update(GuestContext& c, f32 dt, f32 dt2);
void game_objects_update(GuestContext& c, f32 dt);
void game_frame_late_update(GuestContext& c, f32 dt);
void game_view_draw(GuestContext& c, u32 view, u32 rig, f32 dt);
void game_level_step(GuestContext& c, u32 level, u32 view, u32 rig, f32 dt);
void game_level_draw_end(GuestContext& c, u32 level);
void game_level_wait_streams(GuestContext& c, u32 level);
void game_wait_streams(GuestContext& c);
void game_settings_apply_once(GuestContext& c);
void game_namedrec_select_from_profile(GuestContext& c);
void game_listener_update(GuestContext& c);
u32 game_res_word_get(GuestContext& c);
void game_res_word_set(GuestContext& c, u32 value);

// Keyed resource directory.
u32 game_keytable_populate(GuestContext& c, u32 slot, u32 image, u32 pack_a, u32 pack_b);
u32 game_keytable_find(GuestContext& c, u32 slot, s32 key1, s32 key2);
void game_keytable_foreach_group(GuestContext& c, u32 slot, s32 key1, u32 function);
void game_keytable_clear(GuestContext& c, u32 slot);
void game_keytable_clear_all(GuestContext& c);
u32 game_keytable_find_object(GuestContext& c, u32 slot, s32 key);
void game_keytable_link_object(GuestContext& c, u32 lists, u32 slot, u32 object);
u32 game_res_object_create(GuestContext& c, u32 lists, u32 slot, u32 entry, u32 pack);
// Not a guest entry: the class whose object the directory makes for an entry of type id `type`
// (its last class table, the fallback class's for an id the table does not list): the class the
// record of its resource's bytes names.
u32 res_type_class(u32 type);
// Not a guest entry: the note the directory makes for a resource of the pack whose handle word is
// `pack` at `data` as it makes its object of the class `cls`: the bytes the pack's loader read
// there (short of the record's claim), in `*bytes` when given, noted for `slot`
// (res_bytes_note, as a resource its class makes in place where it does). False, with nothing
// noted, where the loader read none there or the bytes are another class's resource, share only
// some of a resource's bytes or are a part of a resource its class makes in place (`*why` says
// which, when given).
enum class ResRefusal : u8;  // guest/system/system.h
bool game_res_note_bytes(GuestContext& c, u32 slot, u32 pack, u32 data, u32* bytes = nullptr,
                         u32 cls = 0, ResRefusal* why = nullptr);
// Not a guest entry: the data a loader takes from the directory object `object` for the class of
// entry `id`, in `*data`: its data word (the save class's +24, every other class's +20), read only
// of an object the directory made of that class, where a noted pack resource of that class starts
// (or 0, which the loader refuses); true then. The object is the first one made for its key,
// whatever class took it: an object of another class (whose 24 bytes may end where the save
// class's data word lies), a save object's size, a font made on the heap, a world object's name or
// another class's resource gives none (false, *data 0, one "[keytable]" line), which a loader
// would read and prepare as its own.
bool keyed_pack_data(u32 object, s32 id, u32* data);
// Not a guest entry: whether the pack resource at `data` that the directory object `object` holds
// is one its class refused as it prepared it for another of its ids (one file under two ids,
// made once): the object takes none either, with one "[res] what at ... refused for another of
// its ids" line.
bool res_refused_for_another_id(u32 data, u32 object, const char* what);
// Not a guest entry: the resource a taker of the class `cls` holds through the directory object
// `holder` (0 for none; the first object made for its key, whatever class took it): its data word
// where a noted pack resource of that class starts there (res_bytes_starts_of: a part of one
// another id names is the whole's class), a Surface of the data class only once its class laid it
// out; else none (0). A save object's size, a font made on the heap, a world object's name or
// another class's file (a draw resource, an image's Surface) would be written as the taker's own
// (a mesh's binding and records, a skin's texture set-up, a prop's draw block). With `tag`, a word
// that names none is told in one "[tag] what at ... refused" line; the takers after the first
// that says so ask quietly.
u32 keyed_holder_data(u32 holder, u32 cls, const char* tag = nullptr, const char* what = nullptr);
// Not a guest entry: whether its taker of the class `cls` may read the words of `holder` (a
// directory entry's value, 0 for none): it is an object the directory made of that class
// (res_holder_of). Any other (another class's object, memory the directory made no object of)
// holds nothing of the class and none of its words is read: with `tag`, one "[tag] what refused:
// ..." line says so (none for 0, which holds nothing). Nor does an object of the class whose data
// the directory or its class refused (res_object_data_refused), quietly: that refusal's line said
// why.
bool keyed_holder_is(u32 holder, u32 cls, const char* tag = nullptr, const char* what = nullptr);
// Not a guest entry: the mesh of the mesh holder `holder` as the takers after its binding take it
// (its draw object, the named parts): the mesh class's resource, once a binding bound it (a
// model's or a prop's), else none (0, quietly: the binding said why).
u32 keyed_bound_mesh(u32 holder);
// Not a guest entry: the font the directory object `entry` (0 for none) holds for a text slot:
// the one the font class's prepare made of the pack's font file it holds (the run-time's record of
// it: every id of the file holds that one), asked of an object the directory made of the font
// class only; else none (0; one "[keytable]" line for any other object, for memory the directory
// made no object of, and for a word that names another class's data: a save object's size, a
// Surface, a draw resource, a world object's name).
u32 keyed_font(u32 entry);
// Not a guest entry: the level load's start of the particle system over the effect data that the
// directory object `effects` names, with room for `capacity` particles; 0 (the load stops) for
// data that is no pack resource or that the start-up refuses.
u32 game_level_effects_start(GuestContext& c, u32 effects, s32 capacity);
// Not a guest entry: the name of the level's world that the directory object `world` (0 for none)
// holds (its +20), asked its class first: 0 for no object, and for an object the directory made of
// another class than the world's or memory it made no object of (one "[keytable]" line), whose
// words name no world; the level's
// load then stops there, as for a world file that does not load, and the level plays on without a
// world.
u32 keyed_world_name(u32 world);
u32 res_font_prepare(GuestContext& c, u32 object);
u32 res_draw_prepare(GuestContext& c, u32 object);
u32 res_block_prepare(GuestContext& c, u32 object);

// Class creation by name hash.
u32 game_class_create(GuestContext& c, u32 hash, u32 memory);

// Global object list.
void game_objlist_clear(GuestContext& c);
u32 game_objlist_link(GuestContext& c, u32 object);
void game_objlist_unlink(GuestContext& c, u32 object);
u32 game_objlist_find(GuestContext& c, u32 key);
void game_nat_task_start(GuestContext& c);
// ==== attachment pool, trigger commands, target search and volley, task-pool tasks ====
namespace startup {

// The attachment pool: active and free DLists of 20-byte AttacherNodes, one 128-byte slot each.
constexpr u32 ATT_ACTIVE = 0x3b9310, ATT_FREE = 0x3b9320, ATT_SLOTS = 0x3b9330;
constexpr u32 ATT_SLOT_COUNT = 32, ATT_SLOT_BYTES = 128;
constexpr u32 G_ATT_LIVE = GP - 30712;   // s32: attachments created minus released
constexpr u32 G_ATT_CLOCK = GP - 30708;  // f32: seconds of pool updates since the reset
constexpr u32 G_ATT_READY = GP - 30704;  // u8: the pool is built
// AttacherNode: the DList link, the attachment in the node's slot, the start time.
constexpr u32 ATTNODE_ATTACHER = 12, ATTNODE_TIME = 16, ATTNODE_BYTES = 20;
// Attacher (table of virtual operations at +0) and its slots.
constexpr u32 ATT_TARGET = 4, ATT_FINISHED = 8;
constexpr u32 VT_ATTACHER = 0x394b10;
constexpr u32 ATT_SLOT_START = 8, ATT_SLOT_FINISH = 12, ATT_SLOT_UPDATE = 16, ATT_SLOT_DRAW = 20,
              ATT_SLOT_KIND = 24, ATT_SLOT_LEAVING = 28;
constexpr u32 ATT_KIND_COUNT = 29;
// LargeObject words that binding writes: the attachment group and the flag byte (bit 2).
constexpr u32 LOBJ_ATT_GROUP = 464, LOBJ_FLAGS_492 = 492;
constexpr u8 LOBJ_ATTACHED = 0x04;

// TaskNode words beyond those of guest/script: the pending link and the table of virtual
// operations (slot +8 = step); the remove-request bit of the flag byte.
constexpr u32 TASK_PENDING = 8, TASK_VTABLE = 16;
constexpr u8 TASK_REMOVE = 0x01;
constexpr u32 TASK_SLOT_STEP = 8;
// Task kinds of the module and their tables (the base, the effect tasks' intermediate class).
constexpr u32 VT_TASK_BASE = 0x393828, VT_TASK_EFFECT = 0x394b40;
constexpr u32 VT_TASK_VIEWFX = 0x394b60, VT_TASK_GROUNDFX = 0x394b50, VT_TASK_ANCHORFX = 0x394b30,
              VT_TASK_FADE = 0x394b90, VT_TASK_RECFADE = 0x394b80, VT_TASK_WOBBLE = 0x394b70,
              VT_TASK_VIEWTIMEOUT = 0x394bb0, VT_TASK_PROXIMITY = 0x394ba0;
constexpr u16 TASK_KIND_VIEWFX = 18, TASK_KIND_GROUNDFX = 19, TASK_KIND_ANCHORFX = 20,
              TASK_KIND_FADE = 21, TASK_KIND_RECFADE = 22, TASK_KIND_VIEWTIMEOUT = 23,
              TASK_KIND_WOBBLE = 24, TASK_KIND_PROXIMITY = 28;
// Class fields.
constexpr u32 VIEWFX_VECTOR = 32, VIEWFX_PARAMS = 48;  // seven f32
constexpr u32 GROUNDFX_OBJECT = 20, GROUNDFX_WORD24 = 24, GROUNDFX_DURATION = 28,
              GROUNDFX_ELAPSED = 32;
constexpr u32 ANCHORFX_DURATION = 20, ANCHORFX_ELAPSED = 24, ANCHORFX_OFFSET = 32,
              ANCHORFX_OBJECT = 48;
constexpr u32 TFADE_ELAPSED = 20, TFADE_DURATION = 24, TFADE_KEY = 28, TFADE_PARAM = 32;
constexpr u32 WOBBLE_TIME = 20, WOBBLE_DIR3 = 32, WOBBLE_DIR2 = 48, WOBBLE_DIR1 = 64,
              WOBBLE_FREQ3 = 80, WOBBLE_FREQ2 = 84, WOBBLE_FREQ1 = 88, WOBBLE_PHASE3 = 92,
              WOBBLE_PHASE2 = 96, WOBBLE_PHASE1 = 100;
constexpr u32 VIEWTIMEOUT_NOTIFY = 20, VIEWTIMEOUT_WATCHED = 24, VIEWTIMEOUT_LIMIT = 28,
              VIEWTIMEOUT_TIME = 32;
constexpr u32 PROXIMITY_CENTRE = 32, PROXIMITY_RADIUS2 = 48, PROXIMITY_ENTER = 52,
              PROXIMITY_LEAVE = 56, PROXIMITY_INSIDE = 60, PROXIMITY_ENABLED = 62;
// The camera controller set's words that the tasks read.
constexpr u32 CTRL_FRAME = 1632, CTRL_VEC_A = 1984, CTRL_VEC_B = 3728, CTRL_EFFECT_WORD = 3744,
              CTRL_FLAGS = 3860;
constexpr u8 CTRL_VIEW_DRAWN = 0x08;

}  // namespace startup

// Attachment pool and attachment base.
void game_attacher_pool_init(GuestContext& c);
void game_attacher_pool_reset(GuestContext& c);
void game_attacher_pool_add_slot(GuestContext& c, u32 slot);
void game_attacher_pool_update(GuestContext& c, f32 dt);
void game_attacher_pool_draw(GuestContext& c, u32 argument);
u32 game_attacher_start(GuestContext& c, u32 target, s32 kind, u32 position, u32 rotation,
                        u32 extra);
void game_attacher_stop_kind(GuestContext& c, u32 target, s32 kind);
void game_attacher_stop_all(GuestContext& c);
void game_attacher_pool_notify(GuestContext& c, u32 object);
void game_attacher_node_release(GuestContext& c, u32 node);
u32 game_attacher_node_take(GuestContext& c, s32 kind);
void game_attacher_node_free(GuestContext& c, u32 node);
u32 game_attacher_init(GuestContext& c, u32 memory);
void game_attacher_bind(GuestContext& c, u32 attacher, u32 target);
u32 game_attacher_kind_group(GuestContext& c, u32 attacher, s32 kind);
u32 game_attacher_construct(GuestContext& c, u32 memory, u32 kind);
u32 game_sound_request(GuestContext& c, u32 bank, u32 event, u32 position, u32 keep, f32 fade_a,
                       f32 fade_b, f32 fade_c);

// Trigger commands: the installation of the game's handlers, the definitions from the keyed
// tables, the handlers and the conditions they test.
void game_trigger_handlers_install(GuestContext& c);
u32 game_trigger_defs_load(GuestContext& c);
u32 game_trig_participant_health(GuestContext& c, u32 context);
u32 game_trig_player_health(GuestContext& c, u32 context);
u32 game_trig_participant_state(GuestContext& c, u32 context);
u32 game_trig_player_active(GuestContext& c, u32 context);
u32 game_trig_group_tally(GuestContext& c, u32 context);
u32 game_trig_player_sound(GuestContext& c, u32 context);
u32 game_cond_health_fraction(GuestContext& c, u32 instance, s32 index, u32 op, f32 fraction);
u32 game_cond_player_health(GuestContext& c, s32 key, u32 op, f32 fraction);
u32 game_cond_participant_state(GuestContext& c, u32 instance, s32 index, u32 op, s32 value);
u32 game_cond_group_tally(GuestContext& c, u32 instance, u32 op, s32 value);
u32 game_cond_player_active(GuestContext& c, s32 key, s32 expected);

// Target search and volley launch.
void game_sort_by_distance(GuestContext& c, u32 point, s32 n, u32 objects, u32 preferred);
void game_volley_launch(GuestContext& c, u32 launcher, s32 limit, s32 shots, u32 matrix,
                        u32 unused, s32 record_id, f32 radius, f32 height, f32 degrees);

// Task-pool tasks: effects, wobble, view timeout and proximity.
void shared_store_zero_at20(GuestContext& c, u32 record);
u32 game_task_groundfx_start(GuestContext& c, u32 owner, s32 effect, s32 bank, s32 event,
                             f32 duration);
u32 game_task_anchorfx_start(GuestContext& c, u32 offset, u32 rotation, s32 effect,
                             f32 duration);
void game_task_anchorfx_stop(GuestContext& c, u32 node);
void game_task_viewfx_step(GuestContext& c, u32 node, f32 dt);
void game_task_groundfx_step(GuestContext& c, u32 node, f32 dt);
void game_task_anchorfx_step(GuestContext& c, u32 node, f32 dt);
void game_task_fade_step(GuestContext& c, u32 node, f32 dt);
void game_task_recfade_step(GuestContext& c, u32 node, f32 dt);
void game_task_request_remove(GuestContext& c, u32 node);
void game_task_wobble_step(GuestContext& c, u32 node, f32 dt);
u32 game_task_viewtimeout_init(GuestContext& c, u32 node, u32 watched, u32 notify, f32 limit);
u32 game_task_viewtimeout_start(GuestContext& c, u32 watched, u32 notify, f32 limit);
void game_task_viewtimeout_step(GuestContext& c, u32 node, f32 dt);
void game_task_proximity_init(GuestContext& c, u32 node, u32 centre, u32 enter, u32 leave,
                              u32 owner, f32 radius);
u32 game_task_proximity_start(GuestContext& c, u32 centre, u32 enter, u32 leave, u32 owner,
                              f32 radius);
void game_task_proximity_step(GuestContext& c, u32 node, f32 dt);

// ---- the static-initialiser section ----
// The initialisers themselves are reached only through the executable's table of static
// initialisers (cxx_run_static_ctors); what other code reads of their work is below.
namespace startup {

// ClassDescriptor (8 bytes): the class name text and the parent's descriptor (0 at the root).
// Descriptors are compared by address; a GameObject holds its class's at +8.
constexpr u32 DESC_NAME = 0, DESC_PARENT = 4;
constexpr u32 DESC_CLASS_ROOT = 0x3826f8, DESC_GAME_OBJECT = 0x382660,
              DESC_SCRIPTABLE_OBJECT = 0x382710, DESC_LARGE_OBJECT = 0x36e900,
              DESC_CONTROLLED_OBJECT = 0x36f088, DESC_SCRIPT_TYPE_BASE1 = 0x36f718,
              DESC_SCRIPT_TYPE42 = 0x38c438;

// The class-create table: ClassCreateEntry {name text, name_hash of it, kind} per creatable
// class; game_class_create takes the first entry with the hash and dispatches on the kind
// through the jump table that follows it.
constexpr u32 CLASS_CREATE_TABLE = 0x3706b0, CLASS_CREATE_COUNT = 57, CLASS_CREATE_STRIDE = 12;
constexpr u32 CCE_NAME = 0, CCE_HASH = 4, CCE_KIND = 8;
constexpr u32 CLASS_CREATE_JUMP_TABLE = 0x370960, CLASS_CREATE_KINDS = 58;
// What the table's initialiser writes: entry i's name text (the executable's data) and its kind,
// the case of game_class_create: kind 17 belongs to no entry, and entries 25 and 26 carry their
// kinds in swapped order.
constexpr u32 CLASS_CREATE_NAMES[CLASS_CREATE_COUNT] = {
    0x370a48, 0x370a58, 0x370a68, 0x370a78, 0x370a88, 0x370aa0, 0x370ac0, 0x370ae0, 0x370b00,
    0x370b18, 0x370b30, 0x370b48, 0x370b60, 0x370b70, 0x370b88, 0x370b98, 0x370ba8, 0x370bb8,
    0x370bc8, 0x370bd8, 0x370be8, 0x370bf8, 0x370c10, 0x370c28, 0x370c38, 0x370c50, 0x370c68,
    0x370c78, 0x370c90, 0x370ca0, 0x370cb0, 0x370cd0, 0x370cf0, 0x370d08, 0x370d20, 0x370d40,
    0x370d60, 0x370d70, 0x370d80, 0x370d90, 0x370da0, 0x370db0, 0x370dd0, 0x370df0, 0x370e10,
    0x370e30, 0x370e50, 0x370e70, 0x370e80, 0x370e90, 0x370ea0, 0x370eb8, 0x370ec8, 0x370ee0,
    0x370ef8, 0x370f10, 0x370f30};
constexpr u32 class_create_kind(u32 i) {
  if (i <= 16) return i;
  if (i == 25) return 27;
  if (i == 26) return 26;
  return i + 1;
}

// The sequencer's record-handler table: SeqHandlerEntry {u32 tag, MemberFnPtr handler}; the
// tags are the executable's data, the handlers are copied in from its read-only constants.
constexpr u32 SEQ_HANDLER_TABLE = 0x380c30, SEQ_HANDLER_COUNT = 75, SEQ_HANDLER_STRIDE = 16;
constexpr u32 SEQH_TAG = 0, SEQH_HANDLER = 4;
constexpr u32 SEQ_HANDLER_SOURCE = 0x35d958, SEQ_HANDLER_SOURCE_STRIDE = 16;

// The global object list's head (cleared by the section).
constexpr u32 G_OBJLIST_HEAD = 0x39990c;

}  // namespace startup

// The program-wide 32-bit hash of names (class names, script names, image strings): h = h +
// (h << (c & 7)) + c for each byte c of the text taken as signed, wrapping; no case folding.
u32 name_hash(GuestContext& c, u32 text);
// The same hash where no guest context is at hand (host-side checks of game data).
u32 name_hash_text(u32 text);
void class_create_table_init(GuestContext& c);
void seq_handler_table_init(GuestContext& c);

// ---- on-screen overlays: the pulse screen, the caption slots and the voice subtitles ----
namespace startup {

// PulseScreen (the static object at PULSE_SCREEN): the emblem screen with its fade and callback.
constexpr u32 PULSE_SCREEN = 0x3ba340;
constexpr u32 PULSE_STATE = 0, PULSE_PHASE = 4, PULSE_INDEX = 8, PULSE_BRIGHTNESS = 12,
              PULSE_REVEAL = 16, PULSE_BANK = 20, PULSE_CALLBACK = 24, PULSE_FADE = 28,
              PULSE_IMAGE_A = 48, PULSE_IMAGE_B = 52;
constexpr u32 PULSE_SMALL_TL = 60, PULSE_SMALL_BR = 72, PULSE_LARGE_TL = 84,
              PULSE_LARGE_BR = 96;
// A corner record {i16 x, i16 y, u16 u, u16 v, u8 red, green, blue, alpha}.
constexpr u32 CORNER_X = 0, CORNER_Y = 2, CORNER_U = 4, CORNER_V = 6, CORNER_COLOUR = 8;
// The states: 0 and 1 draw the emblem, 2 and 3 run the callback; 1 and 3 wait for the fade.
constexpr u32 PULSE_SHOW = 0, PULSE_SHOW_REQUEST = 1, PULSE_CALLBACK_RUN = 2,
              PULSE_SHOW_AFTER = 3;
constexpr u32 PULSE_PHASE_END = 8;  // ends the phase sequence and restarts it
// The two image Surfaces, the screen centre and the nominal frame rate.
constexpr u32 G_PULSE_SURFACE_A = GP - 30700, G_PULSE_SURFACE_B = GP - 30696;
constexpr u32 G_SCREEN_CX = GP - 30520, G_SCREEN_CY = GP - 30512;
constexpr u32 G_MARGIN_X = GP - 30484, G_MARGIN_Y = GP - 30480;
constexpr u32 G_NOMINAL_RATE = GP - 30492;  // f32

// ScreenTextTable: the next id, then sixteen ScreenText slots.
constexpr u32 STEXT_TABLE = 0x3ba3b0, STEXT_NEXT_ID = 0, STEXT_SLOTS = 4;
constexpr u32 STEXT_SLOT_COUNT = 16, STEXT_SLOT_BYTES = 52;
constexpr u32 ST_MODE = 0, ST_FADE = 4, ST_SECONDS = 24, ST_ID = 28, ST_TEXT = 32, ST_KIND = 36,
              ST_X = 40, ST_Y = 44, ST_FREE = 48;
constexpr u32 ST_IDLE = 0, ST_SHOWN = 1, ST_TIMED = 2, ST_CLOSING = 3;
constexpr u32 ST_KIND_EXPLICIT = 9;
// ScreenTextDesc.
constexpr u32 STD_TEXT = 0, STD_KIND = 4, STD_X = 8, STD_Y = 12, STD_BYTES = 16;

// The voice subtitle block: voices playing, the text, and whether it began with an at sign.
constexpr u32 SUBTITLE_COUNT = 0x3ba700, SUBTITLE_TEXT = 0x3ba704, SUBTITLE_AT_SIGN = 0x3ba804;
constexpr u32 SUBTITLE_TEXT_UNITS = 128;  // UTF-16 units up to the flag byte

}  // namespace startup

// Pulse screen.
// The two entries with the static object as their fixed argument.
void game_pulse_begin_static(GuestContext& c);
void game_pulse_frame_static(GuestContext& c);
u32 game_pulse_init(GuestContext& c, u32 record);
u32 game_pulse_dtor(GuestContext& c, u32 record, s16 flag);
void game_pulse_begin(GuestContext& c, u32 record);
void game_pulse_place(GuestContext& c, u32 record);
void game_pulse_update(GuestContext& c, u32 record, f32 dt);
void game_pulse_frame(GuestContext& c, u32 record);
void game_pulse_draw_layers(GuestContext& c, u32 record);
void game_pulse_run_callback(GuestContext& c, u32 record, f32 dt);
void game_pulse_next_phase(GuestContext& c, u32 record);
void game_pulse_animate(GuestContext& c, u32 record, f32 dt);
void game_pulse_set_surfaces(GuestContext& c);
void game_pulse_layout_surfaces(GuestContext& c);
void game_pulse_draw(GuestContext& c, u32 record);
f32 game_nominal_frame_time(GuestContext& c);
void game_pulse_draw_layer(GuestContext& c, u32 record, s32 grey, s32 threshold);
void game_pulse_set_alpha_mode(GuestContext& c, u32 record, u32 on);
void game_pulse_set_alpha_ref(GuestContext& c, u32 unused, u32 value);

// On-screen caption slots and their script natives.
u32 game_stext_desc_init(GuestContext& c, u32 desc);
void game_stext_init(GuestContext& c);
void game_stext_update_all(GuestContext& c, f32 dt);
void game_stext_draw_all(GuestContext& c);
u32 game_stext_create(GuestContext& c, u32 desc);
void game_stext_show(GuestContext& c, u32 id);
void game_stext_hide(GuestContext& c, u32 id);
void game_stext_show_for(GuestContext& c, u32 id_word, f32 seconds);
void game_stext_release(GuestContext& c, u32 id_word);
u32 game_stext_alloc(GuestContext& c, u32 table, u32 desc);
void game_stext_free(GuestContext& c, u32 table, u32 slot);
u32 game_stext_find(GuestContext& c, u32 table, u32 id);
void game_stext_update(GuestContext& c, u32 slot, f32 dt);
u32 game_stext_draw(GuestContext& c, u32 slot, s32 w, s32 h);
void game_stext_register_natives(GuestContext& c);
void game_stext_native_create(GuestContext& c);
void game_stext_native_show(GuestContext& c);
void game_stext_native_hide(GuestContext& c);
void game_stext_native_dismiss(GuestContext& c);
void game_stext_native_release(GuestContext& c);

// Voice subtitles.
void game_subtitles_init(GuestContext& c);
void game_subtitle_voice_event(GuestContext& c, u32 event, u32 name);
void game_subtitles_draw(GuestContext& c);

}  // namespace guest
