// The game's data tables: a registry of 24 categories, each loaded at start-up from a row and
// column image into an array of fixed-size records, with lookups by record id and by name; the
// loaders of the categories and their record layouts. Other translated code calls these
// directly; every function is also a guest entry.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ==== categories 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 15, 16, 17, 19, 20, 21 ====
// Each category has a loader (a0 = image, v0 = 1 or 0), a defaults function (a0 = record) and,
// where the game searches, its lookups. Images are game data: their rows, cells, text and block
// offsets are checked against the memory that holds them before anything is allocated, texts
// are cut to their fields, and a block list or an image that breaks the format fails its load.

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
