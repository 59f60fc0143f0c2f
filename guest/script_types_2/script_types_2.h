// Script object types, second group: the slot table of recent contacts, the weapon piece
// (ScriptType14) with its pool, trail, drawing and hit sweep, the value tables, the large-object
// lists and the spawn table. Record layouts are field offsets; every function is also a guest
// entry.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- SlotTable8: the last eight contact sources of an owner (100 bytes, embedded) ----
constexpr u32 SLOT8_CLOCK = 0, SLOT8_KEY = 4, SLOT8_TAG = 8, SLOT8_TIME = 12, SLOT8_STRIDE = 12,
              SLOT8_COUNT = 8, SLOT8_BYTES = 100;
constexpr f32 SLOT8_SAME_WINDOW = 1.0f, SLOT8_OTHER_WINDOW = 0.3f, SLOT8_OLDEST_START = 99999.0f;
// Classes and fields the key and the tag read.
constexpr u32 ST2_CLASS_LOBJ = 0x36e900, ST2_CLASS_ST14 = 0x36e548, ST2_CLASS_GAME_OBJECT = 0x382660;
// The prefix tells which record an offset belongs to, so the three values are not offsets from one
// common base.
constexpr u32 ST2_LOBJ_RUNNER = 496, ST2_RUNNER_CHANGES = 28, ST2_COBJ_INDEX = 3540;

// ---- LargeObject fields the group reads ----
constexpr u32 ST2_LOBJ_MODEL_OBJECT = 468, ST2_LOBJ_ATTACK = 484, ST2_LOBJ_FLAGS488 = 488,
              ST2_LOBJ_FLAGS491 = 491, ST2_LOBJ_FLAGS492 = 492, ST2_LOBJ_FLAGS494 = 494,
              ST2_LOBJ_COMPONENT = 1720, ST2_LOBJ_SERIAL16 = 2026, ST2_LOBJ_ENABLED_NEXT = 2304,
              ST2_LOBJ_NEAR_NEXT = 2308;
// The slot values here are multiples of 4, being byte offsets into a table of 32-bit words: 156 is
// word 39, not method number 156.
constexpr u32 ST2_LOBJ_SLOT_DESTROY = 8, ST2_LOBJ_SLOT_REMOVAL_REQUEST = 156,
              ST2_LOBJ_SLOT_REMOVAL_STEP = 172, ST2_LOBJ_SLOT_WEAPON_FACTOR = 328,
              ST2_LOBJ_SLOT_STATE17_FACTOR = 336;
// Not interchangeable with the WREC offsets: damage is at 40 in both records, but 36 is WREC_SCALE
// in a WeaponRecord, whose flags are at 44.
constexpr u32 ST2_ATTACK_FLAGS = 36, ST2_ATTACK_DAMAGE = 40;
constexpr s32 ST2_LOBJ_STATE_FACTOR_CODE = 17;

// ---- Weapon piece pool ----
constexpr u32 WPOOL_BLOCK = 0x399874, WPOOL_USED = 0x3ac9d0, WPOOL_IN_USE = 0x399870,
              WPOOL_FREE = 0x39918c;
// The cell size has to stay equal to ST14_BYTES; 96 cells of 608 bytes make 58368 bytes. From
// WPOOL_USED to VALTAB_HEADS there are 0x180 = 384 bytes, 4 for each of the 96 cells, so a larger
// count finds no more room there.
constexpr u32 WPOOL_CELLS = 96, WPOOL_CELL_BYTES = 608;
// Guest addresses of text, not host pointers: the characters have to be read through guest memory.
constexpr u32 WPOOL_TAKE_NAME = 0x36e3f0, WPOOL_RELEASE_NAME = 0x36e400;
constexpr u32 WPOOL_FMT_NO_FREE = 0x36e470, WPOOL_FMT_NO_CELL = 0x36e410,
              WPOOL_FMT_NULL = 0x36e510, WPOOL_FMT_UNKNOWN = 0x36e4b0;
constexpr u32 WPOOL_NATIVE_TAKE = 0x165d10, WPOOL_NATIVE_RELEASE = 0x165da0;

// ---- ScriptType14: the weapon piece (608 bytes) ----
constexpr u32 ST14_RECORD = 208, ST14_ELEMENT = 212, ST14_VOLUME = 216, ST14_ENTRY = 220,
              ST14_MODEL = 224, ST14_ITEM = 240, ST14_LEVEL = 432, ST14_TRAIL_RES = 436,
              ST14_PREV_MATRIX = 448, ST14_CENTRE = 512, ST14_HALF = 528, ST14_RADIUS = 544,
              ST14_LIGHTS = 548, ST14_NO_MODEL = 552, ST14_ACTIVE = 553, ST14_ACTIVATIONS = 556,
              ST14_OWNER = 560, ST14_ATTACH = 564, ST14_TRAIL_SLOT = 568, ST14_TRAIL_TIME = 572,
              ST14_WORD576 = 576, ST14_EFFECT_A = 580, ST14_EFFECT_B = 584,
              ST14_EFFECT_SHOWN = 588, ST14_EFFECT_HANDLE = 592, ST14_DEACTIVATE_COUNT = 596,
              ST14_TRAIL_STOP_COUNT = 600, ST14_BYTES = 608;
// DrawItem fields at the piece's +240.
constexpr u32 ST14_ITEM_COLOUR = ST14_ITEM + 80, ST14_ITEM_RESOURCE = ST14_ITEM + 100,
              ST14_ITEM_BYTE124 = ST14_ITEM + 124, ST14_ITEM_BYTE125 = ST14_ITEM + 125,
              ST14_ITEM_FADE = ST14_ITEM + 160;
constexpr u32 ST14_VTABLE = 0x393ad0, ST14_CLASS = 0x36e548, ST14_CLASS_NAME = 0x36e590,
              ST14_INVOKERS = 0x393ac0, ST14_EVENT_DEACTIVATE = 0x36e550;
// Invokers, members, class name and method names are the same set that st33_bind_natives hands to
// bind_class_methods along with a count, there 4. The length of this array has to agree with the
// count used for it.
constexpr u32 ST14_METHOD_NAMES[4] = {0x36e5a0, 0x36e5b0, 0x36e5c0, 0x36e5d0};
constexpr u32 ST14_MEMBERS = 0x35c450;
// Four blocks, 16 bytes apart, fill 0x35c410 to 0x35c44f and end right at ST14_MEMBERS; note that
// VEC1 lies below VEC0. The numbers 84 and 96 in the last two names are offsets in the volume,
// which leave room for three words between them.
constexpr u32 ST14_ELEMENT_VEC0 = 0x35c420, ST14_ELEMENT_VEC1 = 0x35c410,
              ST14_VOLUME_WORDS84 = 0x35c430, ST14_VOLUME_WORDS96 = 0x35c440;
// The model key is not 2000 plus the mode: that sum would give 2002 for mode 2, whose key is 2003.
constexpr u32 ST14_KEYTABLE_SLOT = 3, ST14_KEY_MODEL = 2000, ST14_KEY_MODEL_MODE2 = 2003,
              ST14_KEY_MODEL_MODE3 = 2004, ST14_KEY_TRAIL = 200, ST14_RESOURCE_WORD = 20;
constexpr u32 ST14_SLOT_RESET = 12, ST14_SLOT_LINK_NODE = 28, ST14_SLOT_SET_ITEM = 44,
              ST14_SLOT_ENABLE = 64, ST14_SLOT_IS_ENABLED = 68, ST14_SLOT_DESTROY = 8;
// Effect object operations the piece calls: the helper's set-matrix and follow-an-object.
constexpr u32 ST14_HELPER_SLOT_MATRIX = 20, ST14_EFFECT_SLOT_FOLLOW = 24;
// Collision volume fields (the element at +216).
constexpr u32 ST14_VOL_COLOUR = 32, ST14_VOL_FADE_A = 56, ST14_VOL_FADE_B = 60,
              ST14_VOL_BYTE68 = 68, ST14_VOL_BYTE69 = 69, ST14_VOL_WORDS84 = 84,
              ST14_VOL_WORDS96 = 96, ST14_VOL_ITEM = 180;
// The piece has two count words, ST14_DEACTIVATE_COUNT at 596 and ST14_TRAIL_STOP_COUNT at 600, so
// a pending deactivation and a pending trail stop do not overwrite each other.
constexpr s32 ST14_STOP_COUNT = 3;
// ST14_LIGHTS is a single 32-bit word, 548 to 551, so a mask with one bit per light has room for
// 32; a higher limit would need a wider field and a new layout after it.
constexpr u32 ST14_LIGHT_LIMIT = 32;

// WeaponRecord (304 bytes, data table).
constexpr u32 WREC_SCALE = 36, WREC_DAMAGE = 40, WREC_FLAGS = 44, WREC_EFFECTS = 48,
              WREC_BLADE1 = 52, WREC_BLADE2 = 64, WREC_WORD76 = 76, WREC_WORD80 = 80,
              WREC_TRAIL_FADE = 84, WREC_TRAIL1 = 88, WREC_TRAIL2 = 100, WREC_COLOURS = 112,
              WREC_COLOUR_TABLE = 48, WREC_COLOUR_LEVEL = 16;

// HitMessage (272 bytes, on the sweep's stack).
constexpr u32 HITMSG_TABLE = 0, HITMSG_KIND = 4, HITMSG_SIZE = 6, HITMSG_OWNER = 32,
              HITMSG_PIECE = 36, HITMSG_DAMAGE = 40, HITMSG_ATTACK = 44, HITMSG_FLAGS = 48,
              HITMSG_MOTION = 64, HITMSG_POINT = 80, HITMSG_MATRIX = 96, HITMSG_PREV = 160,
              HITMSG_BLADE1 = 224, HITMSG_BLADE2 = 240, HITMSG_WORD76 = 256,
              HITMSG_BYTE80 = 260, HITMSG_BYTES = 272;
// Values, unlike the offsets above: HITMSG_KIND is where the kind is stored and HITMSG_KIND_HIT is
// what it holds, while HITMSG_BEHIND is the single bit 1 << 10.
constexpr u32 HITMSG_VTABLE = 0x393ab0, HITMSG_KIND_HIT = 12, HITMSG_BEHIND = 1024;
constexpr u32 ST14_SWEEP_MASK = 0x128f, ST14_COMPONENT_KEY = 5, ST14_RECEIVE_SLOT = 32;
constexpr s32 ST14_EVENT_KIND = 3, ST14_EVENT_HIT = 24;

// ---- Value tables ----
constexpr u32 VALTAB_HEADS = 0x3acb50, VALTAB_LISTS = 4;
// VALTAB_FLOAT_LIST is the last valid index of the four lists, 0 to 3. The heads are words from
// 0x3acb50 to 0x3acb5c, so an index of 4 would already read past them.
constexpr u32 VALTAB_GRID_KEY = 400, VALTAB_ITEMS_KEY = 100, VALTAB_FLOAT_LIST = 3;
// Records of the keyed table: item lists, their items and the grids.
constexpr u32 VTL_COUNT = 36, VTL_ITEMS = 40, VTI_NAME = 0, VTI_SUBLIST = 8;
// Cell n starts 8 n bytes into the cells, with its type first and its value 4 bytes on: cell 5 has
// its type at 40 and its value at 44.
constexpr u32 VTG_HEADER = 20, VTG_CELLS = 24, VTG_ROWS = 8, VTG_COLUMNS = 12, VTG_CELL_BYTES = 8,
              VTG_CELL_TYPE = 0, VTG_CELL_VALUE = 4;
// The type has to be looked at before the value word, which holds an integer for 1 and the bits of
// a float for 2.
constexpr s32 VTG_TYPE_INT = 1, VTG_TYPE_FLOAT = 2;
// ValueTableNode (12), ByteGrid (12), FloatGrid (16).
constexpr u32 VTN_DATA = 0, VTN_ID = 4, VTN_NEXT = 8, VTN_BYTES = 12;
// BGRID_BYTES_PTR is the offset of a field, whereas BGRID_BYTES is the size of the whole record.
constexpr u32 BGRID_COUNT = 0, BGRID_COLUMNS = 4, BGRID_BYTES_PTR = 8, BGRID_BYTES = 12;
// The first word is a row count here but a total count in the byte grid, so code for one grid
// cannot read the other.
constexpr u32 FGRID_ROWS = 0, FGRID_COLUMNS = 4, FGRID_IDS = 8, FGRID_VALUES = 12, FGRID_BYTES = 16;
constexpr u32 VALTAB_RECORD_ID = 4, VALTAB_OBJECT_RECORD = 332;

// ---- Large-object lists ----
constexpr u32 LOBJL_ENABLED_HEAD = 0x3998bc, LOBJL_NEAR_HEAD = 0x3998c0;
// Each bit belongs to its own byte: 0x80 to ST2_LOBJ_FLAGS491 and 0x01 to ST2_LOBJ_FLAGS492. With
// separate link words at 2304 and 2308 as well, an object can be in both lists at once.
constexpr u8 LOBJL_ENABLED_BIT = 0x80, LOBJL_NEAR_BIT = 0x01;

// ---- Spawn table ----
constexpr u32 SPAWNT_BLOCK_SIZE = 0x3998a0, SPAWNT_ARENA_SIZE = 0x3998a4,
              SPAWNT_ENTRIES = 0x3998a8, SPAWNT_OBJECTS = 0x3998ac, SPAWNT_ARENAS = 0x3998b0,
              SPAWNT_COUNT = 0x3998b4, SPAWNT_RESERVE = 0x3998b8, SPAWNT_FREE = 0x399898,
              SPAWNT_CURSOR = 0x39989c, SPAWNT_LIVE = 0x399888, SPAWNT_LIVE_MAX = 0x399890,
              SPAWNT_SERIAL = 0x39988c, SPAWNT_ARENA_MAX = 0x399894,
              SPAWNT_BUILDING = 0x3998c4, SPAWNT_ARENA_FREE = 0x3998c8,
              SPAWNT_INDEX = 0x399194, SPAWNT_IDLE = 0x399190;
constexpr u32 SPAWNT_TAG = 0x36e720, SPAWNT_FMT_NONE = 0x36e7c0, SPAWNT_FMT_NULL = 0x36e880,
              SPAWNT_FMT_UNKNOWN = 0x36e820, SPAWNT_FMT_BOUND = 0x36e8c0;
constexpr u32 SPAWNT_NAME_SPAWN = 0x36e6c0, SPAWNT_NAME_REQUEST = 0x36e6e0,
              SPAWNT_NAME_DESPAWN = 0x36e700;
// Same order as the three names above. A name registered with the wrong entry would make a script
// call run another function.
constexpr u32 SPAWNT_NATIVE_SPAWN = 0x168fb0, SPAWNT_NATIVE_REQUEST = 0x169000,
              SPAWNT_NATIVE_DESPAWN = 0x169070, VALTAB_BUILD_ENTRY = 0x1692d0;
// A word filled with this byte reads 0xbbbbbbbb, which is neither null nor the -1 used for empty
// handles.
constexpr u8 SPAWNT_FILL = 0xbb;
// Two separate bits, so either can be set or cleared with a mask without disturbing the other.
constexpr u8 SPAWNT_SPAWNED_BIT = 0x04, SPAWNT_LEAVING_BIT = 0x02;
// SpawnTableEntry (16 bytes).
constexpr u32 STE_OBJECT = 0, STE_FREE = 4, STE_REMOVE = 5, STE_AGE = 8, STE_SERIAL = 12,
              STE_BYTES = 16;

// Slot table.
u32 slot8_init(GuestContext& c, u32 table);
// The table is the clock word followed by eight slots of 12 bytes. Slot i starts at 4 + 12 i, so
// slot 7 starts at 88 and ends at 100, which is SLOT8_BYTES.
void slot8_reset(GuestContext& c, u32 table);
u32 slot8_key_of(GuestContext& c, u32 table, u32 object);
u32 slot8_none_close(GuestContext& c, u32 table, u32 object);
void slot8_acquire(GuestContext& c, u32 table, u32 object);
u32 slot8_other_tag_recent(GuestContext& c, u32 table, u32 object);
s32 slot8_oldest_tag(GuestContext& c, u32 table);

// Weapon piece pool.
u32 wpool_init(GuestContext& c);
void wpool_register_natives(GuestContext& c);
void wpool_reset(GuestContext& c);
u32 wpool_take(GuestContext& c, u32 instance);
void wpool_release(GuestContext& c, u32 piece);
void wpool_native_take(GuestContext& c, u32 instance);
void wpool_native_release(GuestContext& c);

// ScriptType14.
u32 st14_ctor(GuestContext& c, u32 piece);
void st14_setup(GuestContext& c, u32 piece, s32 category, s32 id);
void st14_enable(GuestContext& c, u32 piece);
void st14_disable(GuestContext& c, u32 piece);
void st14_attach(GuestContext& c, u32 piece, u32 owner, s32 index);
void st14_set_entry(GuestContext& c, u32 piece, u32 entry);
void st14_set_mode(GuestContext& c, u32 piece, s32 mode);
void st14_activate(GuestContext& c, u32 piece);
void st14_deactivate(GuestContext& c, u32 piece);
void st14_deactivate_soon(GuestContext& c, u32 piece);
void st14_set_word432(GuestContext& c, u32 piece, s32 value);
void st14_set_word576(GuestContext& c, u32 piece, s32 value);
void st14_matrix_changed(GuestContext& c, u32 piece, u32 matrix);
void st14_teardown(GuestContext& c, u32 piece);
void st14_native_setup(GuestContext& c, u32 piece);
void st14_native_set_record(GuestContext& c, u32 piece);
void st14_bind_natives(GuestContext& c);
// Trail and drawing.
void st14_trail_start(GuestContext& c, u32 piece);
void st14_trail_stop(GuestContext& c, u32 piece);
void st14_trail_stop_soon(GuestContext& c, u32 piece);
void st14_trail_update(GuestContext& c, u32 piece, f32 dt);
void st14_draw(GuestContext& c, u32 piece, s32 type, u32 flags);
void st14_select_lights(GuestContext& c, u32 piece, u32 list);
// Hit sweep.
void st14_save_matrix(GuestContext& c, u32 piece);
void st14_update(GuestContext& c, u32 piece, f32 dt);
void st14_sweep(GuestContext& c, u32 piece, f32 dt);
void st14_sweep_test(GuestContext& c, u32 piece, u32 s1, u32 s2, u32 e1, u32 e2, f32 radius);
// A blade point carried to world space by a matrix (x, y and z of the point).
void st14_world_point(GuestContext& c, u32 out, u32 m, u32 p);
// The damage scaling of a hit: n f + 0.5 truncated, saturating.
s32 st14_scaled(s32 n, f32 f);

// Value tables.
u32 valtab_build_entry(GuestContext& c, u32 record);
u32 valtab_build_list(GuestContext& c, u32 record, u32 k);
u32 valtab_find(GuestContext& c, u32 object, u32 k);

// Large-object lists.
void lobjlist_enabled_push(GuestContext& c, u32 object);
// Does nothing when x is null, is the leaving object itself or fails the registry's kind test;
// otherwise x is told to forget the object.
void lobjlist_notify_controlled(GuestContext& c, u32 x, u32 object);
// Returns at once when the enabled bit is clear, so a second removal notifies nobody. Otherwise
// two objects are told, the registry's first active one and the one registry_on_kind_event_2 gives
// for it, while the leaving object is still linked. Taking B out of C, B, A then makes C link to A
// and sets B's link to 0.
void lobjlist_enabled_remove(GuestContext& c, u32 object);
// An object whose near bit is already set is left where it is: pushing A, B and A again gives B,
// A. Linking it twice would overwrite its link word and could close the list into a loop.
void lobjlist_near_push(GuestContext& c, u32 object);
// Unlike the enabled list's removal, this one notifies nobody. Finding the predecessor means a
// walk from the head, so the cost grows with the list.
void lobjlist_near_remove(GuestContext& c, u32 object);

// Spawn table.
u32 spawntab_init(GuestContext& c, s32 size, s32 kib, s32 main, s32 reserve);
void spawntab_register_natives(GuestContext& c);
void spawntab_reset(GuestContext& c);
void spawntab_update(GuestContext& c, f32 dt);
// Returns nothing; the result of the spawn comes from spawntab_spawn_end.
void spawntab_spawn_begin(GuestContext& c, u32 instance);
u32 spawntab_spawn_end(GuestContext& c);
u32 spawntab_spawn(GuestContext& c, u32 instance);
void spawntab_despawn(GuestContext& c, u32 object);
u32 spawntab_contains(GuestContext& c, u32 object);
// Takes the instance as an argument and returns a result, whereas the other two natives receive
// only the context.
u32 spawntab_native_spawn(GuestContext& c, u32 instance);
void spawntab_native_request_removal(GuestContext& c);
void spawntab_native_despawn(GuestContext& c);

}  // namespace guest
