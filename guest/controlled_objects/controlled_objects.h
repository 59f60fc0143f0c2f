// The controlled object (ControlledObject, the LargeObject subclass of the player characters):
// its three candidate lists with their pushes, removals and picks, the pad input record that
// binds pad buttons to command events and converts the two sticks, the binding text that fills
// it, and the construction and set-up of the class. Record layouts are field offsets (the
// object's own in co_record.h).
#pragma once
#include "guest/controlled_objects/co_record.h"
#include "runtime/core/bindings.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- ControlledObject ----
constexpr u32 COB_BYTES = 4816;
constexpr u32 COB_CLASS = 0x36f088, COB_VTABLE_ADDRESS = 0x393ec0;
// The class's own code, with its steering record, pad input and script type, lies between its
// first and last documented entries (its enable operation, ScriptType05's binder). The
// operations in slots whose word may be the large object's own, which other classes share, are
// bound only to a word strictly between them.
constexpr u32 COB_CODE_FIRST = 0x17cba0, COB_CODE_LAST = 0x185bf0;
// A slot of the class's table bound only to a word of the class's own code.
constexpr GuestSlotRef cob_own_slot(u32 slot) { return guest_slot_in_code(slot, COB_CODE_FIRST, COB_CODE_LAST); }
// Operations of the object's table (+24) this class calls, by byte offset.
constexpr u32 COB_SLOT_MESSAGE = 32, COB_SLOT_ACCEPT = 132, COB_SLOT_POST_EVENT = 216;
// LargeObject fields this class reads.
constexpr u32 COB_POSITION = 112, COB_HEADING = 136, COB_DEFINITION = 476, COB_PAD_INPUT = 504;
constexpr u32 COB_SECTOR_SIZE = 1356, COB_TARGET_LINK = 1744, COB_LINKED_RECEIVER = 2268;
// Definition record: candidate sector half-angle (degrees).
constexpr u32 COB_DEF_SECTOR_ANGLE = 256;
// Component keys: the side component and the collision body.
constexpr u32 COB_COMPONENT_SIDE = 12, COB_COMPONENT_BODY = 5;
// The frame clock's second running time in seconds, against which suppression is measured.
constexpr u32 COB_FRAME_TIME_B = 0x399948;
constexpr f32 COB_DEG_TO_RAD = 0.017453292f;

// ---- CandidateList: a count and 12-byte entries (16 of them, or 4 for list 2) ----
constexpr u32 CAND_COUNT = 0, CAND_ENTRIES = 4, CAND_ENTRY_BYTES = 12;
constexpr u32 CANDE_KEY = 0, CANDE_SUPPRESS_UNTIL = 4, CANDE_NO_SIDE = 8, CANDE_MARK = 9;
constexpr s32 CAND_CAPACITY = 16, CAND4_CAPACITY = 4;
// List selectors of the object-level operations.
constexpr s32 CAND_SELECT_0 = 0, CAND_SELECT_1 = 1, CAND_SELECT_ALL = 3;
// Target notice codes a controlled object sends.
constexpr u32 CAND_NOTICE_TAKEN = 1, CAND_NOTICE_LET_GO = 2;
// The extra candidate list: its capacity and the collision-body flags its gather matches.
constexpr s32 EXTRA_CAPACITY = 32;
constexpr u32 EXTRA_BODY_MASK = 524;
// LargeObject fields the small operations use: matrix row 1, the flag byte with the suspended
// bit, the model object and its record whose +136 is the facing; definition radii.
constexpr u32 COB_MATRIX_ROW1 = 64, COB_FLAGS488 = 488, COB_MODEL = 468, COB_MODEL_RECORD = 96;
constexpr u8 COB_SUSPENDED = 0x02;
constexpr u32 COB_DEF_SEARCH_RADIUS = 144, COB_DEF_NEAR_RADIUS_A = 312, COB_DEF_NEAR_RADIUS_B = 316;
constexpr u32 COB_EVENT_NEAR_A = 190, COB_EVENT_NEAR_B = 191;

// ---- PadInputRecord (818 bytes, at LargeObject +504) and its 16-byte bindings ----
constexpr u32 PIR_BINDINGS = 0, PIR_BINDING_COUNT = 768, PIR_OWNER = 772;
constexpr u32 PIR_STICK1_X = 776, PIR_STICK1_Y = 780, PIR_STICK1_DIR_X = 784, PIR_STICK1_DIR_Y = 788;
constexpr u32 PIR_STICK1_MAG = 792, PIR_STICK2_X = 796, PIR_STICK2_Y = 800, PIR_STICK2_DIR_X = 804;
constexpr u32 PIR_STICK2_DIR_Y = 808, PIR_STICK2_MAG = 812, PIR_INPUT_ENABLED = 816, PIR_FLAG_817 = 817;
constexpr u32 PIR_MAX_BINDINGS = 48;
constexpr u32 PB_COMMAND = 0, PB_MASK = 4, PB_DOWN = 8, PB_FIRED = 9, PB_HOLD = 10, PB_EDGE_ONLY = 11;
constexpr u32 PB_ENABLED = 12, PB_BYTES = 16;
// Pad slot masks: the four stick axes and the buttons whose press restarts the HUD's idle time.
constexpr u32 PIR_AXIS_1X = 0x4000000, PIR_AXIS_1Y = 0x8000000, PIR_AXIS_2X = 0x10000000;
constexpr u32 PIR_AXIS_2Y = 0x20000000;
constexpr u32 PIR_ACTIVITY_MASKS[4] = {0x100, 0x200, 0x4000, 0x8000};
// The pad slot's value operation (its table at +0) and the camera byte whose bit 5 blocks input.
constexpr u32 PIR_SLOT_VALUE = 60, PIR_CAMERA_FLAGS = 3860;
constexpr u8 PIR_CAMERA_BLOCK = 0x20;
constexpr f32 PIR_DEAD_ZONE = 0.05f;  // 0x3d4ccccd

// ---- Binding text (a data record whose +20 points to the text) ----
constexpr u32 PIR_TEXT = 20, PIR_NAMES = 4;
// The binding syntax: a record of seven words, pointers to the comment marker (two characters
// compared), the end marker (three), the word scan format, the option words for hold and for
// every-read firing, the button name table (ended by a null pointer) and the button masks
// parallel to it. The game's own is not located: cobj_input_parse builds one from the engine
// configuration's variables below in the run-time's memory (owned::CO_PAD_SYNTAX: the record,
// then the name table, then the masks) and refuses every binding text without them;
// cobj_input_parse_syntax reads a text against a syntax record its caller holds.
constexpr u32 PIRS_COMMENT = 0, PIRS_END = 4, PIRS_FORMAT = 8, PIRS_HOLD = 12, PIRS_REPEAT = 16;
constexpr u32 PIRS_BUTTONS = 20, PIRS_MASKS = 24, PIRS_BYTES = 32;
constexpr u32 PIR_LINE_BYTES = 1024, PIR_WORD_BYTES = 80;
constexpr u32 PIRS_COMMENT_WIDTH = 2, PIRS_END_WIDTH = 3;
// The button names the built syntax holds at most, and where its tables lie.
constexpr u32 PIRS_BUTTON_CAPACITY = 64;
constexpr u32 PIRS_BUILT_NAMES = PIRS_BYTES, PIRS_BUILT_MASKS = PIRS_BUILT_NAMES + 4 * (PIRS_BUTTON_CAPACITY + 1);
constexpr u32 PIRS_BUILT_BYTES = PIRS_BUILT_MASKS + 4 * PIRS_BUTTON_CAPACITY;
// The configuration's variables: one text each for the comment marker (two characters), the end
// marker (three), the scan format (one %s conversion) and the two option words; a list of
// button names and a list of as many integer masks.
inline constexpr char CO_PAD_COMMENT_VAR[] = "pad_binding_comment";
inline constexpr char CO_PAD_END_VAR[] = "pad_binding_end";
inline constexpr char CO_PAD_FORMAT_VAR[] = "pad_binding_format";
inline constexpr char CO_PAD_HOLD_VAR[] = "pad_binding_hold";
inline constexpr char CO_PAD_REPEAT_VAR[] = "pad_binding_repeat";
inline constexpr char CO_PAD_BUTTONS_VAR[] = "pad_button_names";
inline constexpr char CO_PAD_MASKS_VAR[] = "pad_button_masks";

// Services of the path controllers, declared here: their header's names clash with the state
// handlers' that this library also includes.
u32 objslot_get(GuestContext& c, s32 index);
s32 objslot_count(GuestContext& c);

// ---- candidate lists ----
s32 cand_list_push(GuestContext& c, u32 list, u32 key, s32 at_front);
s32 cand_list4_push(GuestContext& c, u32 list, u32 key, s32 at_front);
void cand_list_remove(GuestContext& c, u32 list, u32 key);
void cand_list4_remove(GuestContext& c, u32 list, u32 key);
u32 cobj_lists_push(GuestContext& c, u32 object, u32 key, s32 selector, s32 at_front);
void cobj_lists_remove(GuestContext& c, u32 object, u32 key, s32 selector);
void cobj_lists_clear(GuestContext& c, u32 object, s32 selector);
void cobj_lists_forget(GuestContext& c, u32 object, u32 key);
void cobj_lists_suppress(GuestContext& c, u32 object, u32 key, f32 seconds);
void cobj_forget_object(GuestContext& c, u32 object, u32 key);
u32 cobj_list2_contains(GuestContext& c, u32 object, u32 key);
// Queries of the lists.
void cand_list_set_value(GuestContext& c, u32 list, u32 key, f32 time);
void cand_list4_set_value(GuestContext& c, u32 list, u32 key, f32 time);
u32 cand_list_contains(GuestContext& c, u32 list, u32 key);
u32 cand_list4_contains(GuestContext& c, u32 list, u32 key);
s32 cand_list_index_of(GuestContext& c, u32 list, u32 key);
u32 cand_list_pick(GuestContext& c, u32 list, u32 owner, u32 index_out, s32 filter);
u32 cand_list4_pick(GuestContext& c, u32 list, u32 owner, u32 index_out, s32 filter);
u32 cand_list_candidate_ok(GuestContext& c, u32 list, u32 owner, u32 candidate);
u32 cand_list4_candidate_ok(GuestContext& c, u32 list, u32 owner, u32 candidate);
u32 cobj_pick_from_lists(GuestContext& c, u32 object, s32 mode);

// ---- extra candidates ----
void cobj_extra_add(GuestContext& c, u32 object, u32 candidate);
void cobj_extra_release_all(GuestContext& c, u32 object);
void cobj_extra_gather(GuestContext& c, u32 object, s32 need_sight, f32 radius, f32 angle);
u32 cobj_sector_test(GuestContext& c, u32 object, u32 other, f32 radius, f32 angle);

// ---- proximity events and small setters ----
void cobj_proximity_events(GuestContext& c, u32 object, f32 dt);
void obj_set_row1_xyz(GuestContext& c, u32 object, u32 v);
void cobj_gauge_refill_restart(GuestContext& c, u32 object);

// ---- pad input ----
void cobj_input_reset(GuestContext& c, u32 record);
void cobj_input_set_owner(GuestContext& c, u32 record, u32 owner);
u32 cobj_input_owner(GuestContext& c, u32 record);
void cobj_read_input(GuestContext& c, u32 record, f32 dt);
void cobj_input_set_enabled(GuestContext& c, u32 record, u32 command, u32 value);
void cobj_input_clear_latches(GuestContext& c, u32 record, u32 all);
void cobj_read_sticks(GuestContext& c, u32 record);
void cobj_get_input_vec3(GuestContext& c, u32 record, u32 x, u32 y, u32 mag);
void cobj_get_input_vec2(GuestContext& c, u32 record, u32 x, u32 y);
void cobj_get_input2_vec3(GuestContext& c, u32 record, u32 x, u32 y, u32 mag);
void cobj_input_parse(GuestContext& c, u32 record, u32 text_record, u32 command_list);
// The parse against the syntax record at `syntax`; 0 refuses the text: the record is reset and
// holds no binding (the caller says why).
void cobj_input_parse_syntax(GuestContext& c, u32 record, u32 text_record, u32 command_list,
                             u32 syntax);
// The syntax record built from the engine configuration at owned::CO_PAD_SYNTAX, or 0 when a
// variable is missing or its value is refused (one diagnostic line each, naming the variable,
// the text and the record refused); nothing is written then.
u32 cobj_input_syntax(GuestContext& c, u32 text, u32 record);

}  // namespace guest
