// The game's data tables: a registry of 24 categories, each loaded at start-up from a row and
// column image into an array of fixed-size records, with lookups by record id and by name; the
// loaders of the categories and their record layouts. Other translated code calls these
// directly; every function is also a guest entry. Each category has a loader (a0 = image,
// v0 = 1 or 0), a defaults function (a0 = record) and, where the game searches, its lookups; the
// loaders share the steps of table_loader.h.
//
// A table image is game data and is not trusted. It does not carry its size: the bytes its pack
// read for it bound it (res_bytes_left; an image no pack resource holds, the memory that holds
// it): before anything is allocated or registered its rows, cell lists and text offsets must lie
// inside those bytes, and its records must fit the heap; an image that breaks this fails its
// load like one with a wrong signature, and the category's globals and registry slot stay as
// they were. Texts are cut to their fields and at the end of the image's bytes.
#pragma once
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- registry and table images ----

// TableRegistry: 24 TableSlot records (image, record array, record size).
constexpr u32 TABLE_REGISTRY = 0x3a94f0;
constexpr u32 TABLE_CATEGORY_COUNT = 24;
constexpr u32 TSLOT_IMAGE = 0, TSLOT_RECORDS = 4, TSLOT_RECORD_SIZE = 8, TSLOT_BYTES = 12;

// TableImage header, rows (cell count, cells) and TableCell (column hash, value).
constexpr u32 TIMAGE_VERSION = 4, TIMAGE_ROW_COUNT = 12, TIMAGE_FIRST_ROW = 16;
constexpr u32 TIMAGE_HEADER_BYTES = 20;
constexpr u32 TABLE_IMAGE_VERSION = 1;
constexpr u32 TROW_CELL_COUNT = 0, TROW_CELLS = 4;
constexpr u32 TCELL_HASH = 0, TCELL_VALUE = 4, TCELL_BYTES = 8;

// TableBlockList (count, entries) and TableBlockEntry (word count, words, vector block).
constexpr u32 TBLOCK_COUNT = 0, TBLOCK_ENTRIES = 4, TBLOCK_ENTRY_BYTES = 12;
constexpr u32 TBENTRY_WORD_COUNT = 0, TBENTRY_WORDS = 4, TBENTRY_VECTOR = 8;

// The one name hash of the game names the columns.
inline u32 table_column_hash(u32 name) { return name_hash_text(name); }
// The conversion of table_cell_int: saturating at the 32-bit limits, a NaN gives 0x7fffffff.
s32 table_float_to_s32(f32 x);

u32 table_register(GuestContext& c, s32 category, u32 record_size, u32 image, u32 records);
// A category forgotten, as when the memory its image and records lay in goes back to the heap:
// its registry slot and its own words (image, records and what its load made of them: category
// 4's index of pairs, 14's selected record, 17's fallback record, 19's sound hook, 21's
// selection) are cleared, so that its lookups find nothing. Categories 22 and 23 keep their
// words in the named-record table and the cue module, whose own forgetting clears them with the
// slot (namedrec_table_forget, cue_defs_forget).
void table_forget(GuestContext& c, u32 category);
u32 table_find(GuestContext& c, u32 category, s32 id);
s32 table_row_count(GuestContext& c, u32 category);
u32 table_record_at(GuestContext& c, u32 category, s32 index);
u32 table_image_check(GuestContext& c, u32 image);
u32 table_cell_int(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count);
u32 table_cell_float(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count);
u32 table_cell_bool(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count);
u32 table_cell_text(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count, u32 category);
u32 table_cell_ref(GuestContext& c, u32 column, u32 cells, s32 count, u32 category);
s32 table_parse_int_list(GuestContext& c, u32 text, u32 dst, s32 maximum);

// ---- category 0: 556-byte named records ----
constexpr u32 TABLE0_IMAGE = 0x3995f4, TABLE0_RECORDS = 0x3995f8;
constexpr u32 TABLE0_RECORD_BYTES = 556;
constexpr u32 T0_ID = 0, T0_NAME = 4, T0_NAME_BYTES = 32;
constexpr u32 T0_SCALE_SOURCE = 44, T0_SCALED = 48, T0_ANGLE_A = 96, T0_ANGLE_B = 104;
constexpr u32 T0_SCALE_SWITCH = 184, T0_BITS = 384, T0_ELEMENT_COUNT = 548, T0_ELEMENTS = 552;
// Elements of the +552 array: word count, up to 32 words, five floats of the vector block.
constexpr u32 T0EL_WORD_COUNT = 0, T0EL_WORDS = 4, T0EL_VECTOR = 132, T0EL_BYTES = 152;
constexpr s32 T0EL_MAX_WORDS = 32;
constexpr u32 T0EL_VECTOR_WORDS = 5;

u32 table_load_0(GuestContext& c, u32 image);
void table_defaults_0(GuestContext& c, u32 record);
u32 table_find_0_by_name(GuestContext& c, u32 name);
void table_scale_0(GuestContext& c, f32 factor);

// ---- category 3: 160-byte named records with bit sets ----
constexpr u32 TABLE3_IMAGE = 0x3995bc, TABLE3_RECORDS = 0x3995c0;
constexpr u32 TABLE3_RECORD_BYTES = 160;
constexpr u32 T3_ID = 0, T3_NAME = 4, T3_NAME_BYTES = 32, T3_BITS_A = 36, T3_VALUE = 40;
constexpr u32 T3_BITS_B = 44, T3_BITS_C = 124, T3_BITS_D = 128, T3_BITS_E = 156;

u32 table_load_3(GuestContext& c, u32 image);
void table_defaults_3(GuestContext& c, u32 record);

// ---- category 14 and the selected record ----
constexpr u32 TABLE14_IMAGE = 0x3995cc, TABLE14_RECORDS = 0x3995d0;
constexpr u32 TABLE14_SELECTED = 0x3995d4;
constexpr u32 TABLE14_FALLBACK = 0x3995d8;  // u8: 1 when the selection is the fallback record
constexpr u32 TABLE14_RECORD_BYTES = 180;
constexpr u32 T14_ID = 0, T14_NAME = 4, T14_NAME_BYTES = 32;
constexpr u32 T14_TEXT_A = 36, T14_TEXT_B = 60, T14_TEXT_C = 80, T14_TEXT_BYTES = 16;
constexpr u32 T14_FLOAT_A = 52, T14_SCALE_A = 56, T14_SCALE_B = 76, T14_SCALE_C = 96;
constexpr u32 T14_POOL_A = 136, T14_POOL_B = 140, T14_POOL_C = 144, T14_POOL_D = 148;

void table_reset_14(GuestContext& c);
u32 table_load_14(GuestContext& c, u32 image);
void table_defaults_14(GuestContext& c, u32 record);
u32 table_find_14_by_name(GuestContext& c, u32 name);
void table_select_14(GuestContext& c, u32 path);

// ---- category 13: 200-byte named records ----
constexpr u32 TABLE13_IMAGE = 0x39960c, TABLE13_RECORDS = 0x399610;
constexpr u32 TABLE13_RECORD_BYTES = 200;
constexpr u32 T13_ID = 0, T13_NAME = 4, T13_NAME_BYTES = 64;

u32 table_load_13(GuestContext& c, u32 image);
void table_defaults_13(GuestContext& c, u32 record);
u32 table_find_13_by_name(GuestContext& c, u32 name);

// ---- categories 9, 11 and 16 ----
constexpr u32 TABLE9_IMAGE = 0x3995dc, TABLE9_RECORDS = 0x3995e0, TABLE9_RECORD_BYTES = 12;
constexpr u32 T9_ID = 0, T9_ELEMENT_COUNT = 4, T9_ELEMENTS = 8;
// Elements: word count, up to 16 words, six words of the vector block and two more (or -1).
constexpr u32 T9EL_WORD_COUNT = 0, T9EL_WORDS = 4, T9EL_VECTOR = 68, T9EL_VECTOR_7 = 92;
constexpr u32 T9EL_VECTOR_8 = 96, T9EL_BYTES = 100;
constexpr s32 T9EL_MAX_WORDS = 16;

constexpr u32 TABLE11_IMAGE = 0x399604, TABLE11_RECORDS = 0x399608, TABLE11_RECORD_BYTES = 100;
constexpr u32 T11_ID = 0, T11_NAME = 4, T11_NAME_BYTES = 32;

constexpr u32 TABLE16_IMAGE = 0x3995fc, TABLE16_RECORDS = 0x399600, TABLE16_RECORD_BYTES = 12;
constexpr u32 T16_ID = 0, T16_VALUE_A = 4, T16_VALUE_B = 8;

u32 table_load_9(GuestContext& c, u32 image);
void table_defaults_9(GuestContext& c, u32 record);
u32 table_load_11(GuestContext& c, u32 image);
void table_defaults_11(GuestContext& c, u32 record);
u32 table_load_16(GuestContext& c, u32 image);
void table_defaults_16(GuestContext& c, u32 record);

// ---- category 15: one fixed record after the registry ----
constexpr u32 TABLE15_CATEGORY = 15;
constexpr u32 TABLE15_IMAGE = 0x3995f0, TABLE15_RECORD = 0x3a9610, TABLE15_RECORD_BYTES = 144;

u32 table_load_15(GuestContext& c, u32 image);
void table_defaults_15(GuestContext& c, u32 record);

// ---- categories 19 (interface sounds) and 21 (scale factors) ----
constexpr u32 TABLE19_IMAGE = 0x3995c4, TABLE19_RECORDS = 0x3995c8, TABLE19_RECORD_BYTES = 12;
constexpr u32 T19_ID = 0, T19_BANK = 4, T19_EVENT = 8;
// The routine the UI widgets call with an event number (0 = none).
constexpr u32 UI_SOUND_HOOK = 0x399be0;

constexpr u32 TABLE21_IMAGE = 0x3995e4, TABLE21_RECORDS = 0x3995e8, TABLE21_SELECTED = 0x3995ec;
constexpr u32 TABLE21_RECORD_BYTES = 32;
constexpr u32 T21_ID = 0, T21_FACTORS = 4;  // seven floats

u32 table_load_19(GuestContext& c, u32 image);
void table_defaults_19(GuestContext& c, u32 record);
u32 table_find_19(GuestContext& c, s32 id);
void table_play_sound(GuestContext& c, s32 id);
void table_play_sound_next(GuestContext& c, s32 event);
void table_sound_hook_set(GuestContext& c);
void table_sound_hook_clear(GuestContext& c);
void table_unload_19(GuestContext& c);
u32 table_load_21(GuestContext& c, u32 image);
void table_defaults_21(GuestContext& c, u32 record);
void table_select_21(GuestContext& c, s32 id);
u32 table_get_selected_21(GuestContext& c);

// ---- category 4: pair records and their index ----
constexpr u32 TABLE4_IMAGE = 0x399620, TABLE4_RECORDS = 0x399624, TABLE4_RECORD_BYTES = 320;
constexpr u32 PAIR_KEY_COUNT = 0x399628;  // s32 n: distinct subject keys
constexpr u32 PAIR_INDEX_BYTES = 0x39962c, PAIR_INDEX = 0x399630;
constexpr u32 PAIR_KEY_MAP = 0x3a96a0;  // u8[100]: key -> compact index, 255 = unused
constexpr s32 PAIR_KEY_LIMIT = 100;
constexpr u8 PAIR_NONE = 255;
constexpr s32 PAIR_ALTERNATIVES = 4, PAIR_VARIANTS = 4;
constexpr s32 TABLE4_MAX_ROWS = 255;  // row numbers are stored in one byte, 255 = none
constexpr u32 T4_ID = 0, T4_SUBJECT_COUNT = 4, T4_SECOND_COUNT = 8, T4_FIRST_COUNT = 12;
constexpr u32 T4_SUBJECTS = 16, T4_SECONDS = 36, T4_FIRSTS = 56, T4_VARIANT = 76;
constexpr u32 T4_RESULT = 80;
constexpr s32 T4_KIND_LIST_MAX = 5, T4_INT_LIST_MAX = 8;
constexpr u32 T4_INT_LISTS = 108, T4_INT_LIST_STRIDE = 36, T4_INT_LIST_COUNT = 32;

u32 table_load_4(GuestContext& c, u32 image);
void table_defaults_4(GuestContext& c, u32 record);
s32 table_parse_ints(GuestContext& c, u32 text, u32 dst, s32 maximum);
void table_index_4(GuestContext& c);
u32 table_find_4_pair(GuestContext& c, s32 subject, s32 second, s32 first, u32 variant,
                      s32 alternative);

// ---- category 1: colour sets ----
constexpr u32 TABLE1_IMAGE = 0x39966c, TABLE1_RECORDS = 0x399670, TABLE1_RECORD_BYTES = 304;
constexpr u32 T1_ID = 0, T1_NAME = 4, T1_NAME_BYTES = 32, T1_SCALE = 36, T1_SCALE_2 = 40;
constexpr u32 T1_MASK = 44, T1_COLOURS = 112;

u32 table_load_1(GuestContext& c, u32 image);
void table_defaults_1(GuestContext& c, u32 record);
u32 table_find_1_by_name(GuestContext& c, u32 name);

// ---- categories 5 and 6 ----
constexpr u32 TABLE5_IMAGE = 0x399644, TABLE5_RECORDS = 0x399648, TABLE5_RECORD_BYTES = 212;
constexpr u32 T5_ID = 0, T5_NAME = 4, T5_NAME_BYTES = 32;
constexpr u32 T5_UNSET_FLOATS = 132, T5_UNSET_FLOAT_COUNT = 5;  // +132..+148: no default
constexpr u32 T5_RANGE1_LOW = 152, T5_RANGE1_HIGH = 156, T5_RANGE2_LOW = 160;
constexpr u32 T5_RANGE2_HIGH = 164;

constexpr u32 TABLE6_IMAGE = 0x39963c, TABLE6_RECORDS = 0x399640, TABLE6_RECORD_BYTES = 172;
constexpr u32 T6_ID = 0, T6_NAME = 4, T6_NAME_BYTES = 32, T6_BASE = 36, T6_SCALED = 40;
constexpr u32 T6_LINK_NAME = 88, T6_LINK_NAME_BYTES = 64;

u32 table_load_5(GuestContext& c, u32 image);
void table_defaults_5(GuestContext& c, u32 record);
u32 table_find_5(GuestContext& c, s32 id);
u32 table_load_6(GuestContext& c, u32 image);
void table_defaults_6(GuestContext& c, u32 record);
void table_scale_6(GuestContext& c, f32 factor);

// ---- categories 2, 8 and 12 ----
constexpr u32 TABLE2_IMAGE = 0x39964c, TABLE2_RECORDS = 0x399650, TABLE2_RECORD_BYTES = 116;
constexpr u32 T2_ID = 0, T2_PAIR_FIRSTS = 4, T2_PAIR_STRIDE = 8, T2_PAIR_COUNT = 4;
constexpr u32 T2_BOX_MIN = 56, T2_BOX_MAX = 68, T2_BOX_SET = 80, T2_FLAG = 81;
constexpr u32 T2_MASK_1 = 108, T2_MASK_2 = 112;

constexpr u32 TABLE8_IMAGE = 0x399664, TABLE8_RECORDS = 0x399668, TABLE8_RECORD_BYTES = 100;
constexpr u32 T8_ID = 0, T8_BANK = 12, T8_EFFECTS = 84, T8_EFFECT_COUNT = 4;

constexpr u32 TABLE12_IMAGE = 0x39965c, TABLE12_RECORDS = 0x399660, TABLE12_RECORD_BYTES = 188;
constexpr u32 T12_ID = 0, T12_NAME = 4, T12_NAME_BYTES = 64;

u32 table_load_2(GuestContext& c, u32 image);
u32 table_load_8(GuestContext& c, u32 image);
void table_defaults_8(GuestContext& c, u32 record);
u32 table_load_12(GuestContext& c, u32 image);
void table_defaults_12(GuestContext& c, u32 record);
u32 table_find_12_by_name(GuestContext& c, u32 name);

// ---- categories 17, 20 and 10 ----
constexpr u32 TABLE17_IMAGE = 0x399614, TABLE17_RECORDS = 0x399618, TABLE17_FALLBACK = 0x39961c;
constexpr u32 TABLE17_RECORD_BYTES = 76;
constexpr u32 T17_ID = 0, T17_NAME = 4, T17_NAME_BYTES = 64, T17_VALUE_A = 68, T17_VALUE_B = 72;

constexpr u32 TABLE20_IMAGE = 0x399634, TABLE20_RECORDS = 0x399638, TABLE20_RECORD_BYTES = 44;
constexpr u32 T20_ID = 0, T20_NAME = 4, T20_NAME_BYTES = 32, T20_VALUE_A = 36, T20_VALUE_B = 40;

constexpr u32 TABLE10_IMAGE = 0x399654, TABLE10_RECORDS = 0x399658, TABLE10_RECORD_BYTES = 24;

u32 table_load_17(GuestContext& c, u32 image);
void table_defaults_17(GuestContext& c, u32 record);
u32 table_find_17_by_name(GuestContext& c, u32 name);
u32 table_load_20(GuestContext& c, u32 image, u32 path);
void table_defaults_20(GuestContext& c, u32 record);
u32 table_find_20_by_name(GuestContext& c, u32 name);
u32 table_load_10(GuestContext& c, u32 image);
void table_defaults_10(GuestContext& c, u32 record);

}  // namespace guest
