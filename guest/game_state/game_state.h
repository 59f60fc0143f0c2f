// Game state, profile and event log: the game's option values and progress flags at fixed guest
// addresses (`GameState`), the player's profile record with its stage entries, player slots and
// attempt copies, the players' item lists, and the gameplay event log with its text file.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- GameState ----
constexpr u32 GAME_STATE = 0x399818;  // the object: one word, its table of virtual operations
// 148 bytes from 0x3aa2c0 end at 0x3aa354, where PROFILE_RECORD starts, so a longer block would
// run into the profile record.
constexpr u32 GST_BLOCK = 0x3aa2c0;   // 148-byte variable block
// The hexadecimal part of each name is its offset from GST_BLOCK: GST_W58 is 0x3aa2c0 + 0x58 =
// 0x3aa318. The last one, GST_B91, is byte 145, which leaves two unnamed bytes at the end of the
// block.
constexpr u32 GST_W00 = 0x3aa2c0, GST_W04 = 0x3aa2c4, GST_W08 = 0x3aa2c8, GST_W0C = 0x3aa2cc,
              GST_PAIR10 = 0x3aa2d0, GST_W58 = 0x3aa318, GST_W5C = 0x3aa31c, GST_W60 = 0x3aa320,
              GST_F64 = 0x3aa324, GST_F68 = 0x3aa328, GST_F6C = 0x3aa32c, GST_F70 = 0x3aa330,
              GST_W74 = 0x3aa334, GST_W78 = 0x3aa338, GST_W7C = 0x3aa33c, GST_W80 = 0x3aa340,
              GST_W84 = 0x3aa344, GST_W88 = 0x3aa348, GST_B8C = 0x3aa34c, GST_B8D = 0x3aa34d,
              GST_B8E = 0x3aa34e, GST_B8F = 0x3aa34f, GST_B90 = 0x3aa350, GST_B91 = 0x3aa351;
// It lies outside the block, so clearing or copying the 148 bytes does not touch it; the two agree
// only if both are written.
constexpr u32 GST_B8C_MIRROR = 0x399ed8;  // the copy of byte +140 another module reads
constexpr u32 GST_FLAGS = 0x3ab9b4;       // flag word
// This is GST_BLOCK + 0x16f8, the offset that state_get_b16f8 and state_set_b16f8 carry in their
// names.
constexpr u32 GST_FLAG_BYTE = 0x3ab9b8;   // the one-byte flag object
// Three adjacent words. GST_MARK is GST_BLOCK + 0x1708, the offset in the names state_mark_w1708
// and state_test_w1708.
constexpr u32 GST_BITS_A = 0x3ab9c0, GST_BITS_B = 0x3ab9c4, GST_MARK = 0x3ab9c8;
// Spans the three words above as one piece, which holds only while they stay adjacent.
constexpr u32 GST_BIT_BLOCK = GST_BITS_A, GST_BIT_BLOCK_BYTES = 12;
// Example: a word of 0x00800001 counts as 1, because bit 23 is outside the range.
constexpr u32 GST_COUNTED_BITS = 23;  // bits 0..22 of a bit word are counted
constexpr u32 GST_WIDE_VAR_NAME = 0x36d1a8;
// A byte offset into the table of operations, not an index: with 4-byte entries it is entry 62.
constexpr u32 GST_OP_COUNT = 248;  // table byte of the operation `state_count_over_15` asks

// ---- ProfileRecord (5728 bytes) ----
constexpr u32 PROFILE_RECORD = 0x3aa354;
// Both counts are built into the offsets below: the entries end at 4 + 23 * 128 = 2948, where the
// slots start, and the slots at 2948 + 2 * 420 = 3788.
constexpr u32 PROFILE_ENTRIES = 23, PROFILE_SLOTS = 2;
// The backup and checkpoint copies follow without gaps: two slots of 840 bytes in all at 3788 and
// again at 4628, then one entry of 128 bytes at 5468 and again at 5596. That ends at 5724, which
// is 0x165c, the offset in the name profile_get_b165c.
constexpr u32 PRF_CURRENT = 0, PRF_ENTRIES = 4, PRF_SLOTS = 2948, PRF_BACKUP_SLOTS = 3788,
              PRF_CHECK_SLOTS = 4628, PRF_BACKUP_ENTRY = 5468, PRF_CHECK_ENTRY = 5596,
              PRF_START_SELECTED = 5724, PRF_B165D = 5725, PRF_LAST_COMPLETED = 5727;
// 0x3aa354 + 5728 = 0x3ab9b4, the address of GST_FLAGS, so the record has no room to grow.
constexpr u32 PRF_BYTES = 5728;
// ProfileEntry (128 bytes).
constexpr u32 PEN_BYTES = 128;
// The numbers in these names are decimal offsets, unlike the hexadecimal ones of the GST_ names.
// PEN_I16, PEN_I24, PEN_F32 and PEN_F40 are 8 bytes apart, room for one 4-byte value per player:
// PEN_I16 has player 0 at 16 and player 1 at 20.
constexpr u32 PEN_NEXT = 0, PEN_NAME_ARG = 4, PEN_STAGE_VALUE = 8, PEN_ATTEMPT = 12, PEN_I16 = 16,
              PEN_I24 = 24, PEN_F32 = 32, PEN_F40 = 40, PEN_RESULT = 48, PEN_W52 = 52,
              PEN_W56 = 56, PEN_W60 = 60, PEN_IDS = 64, PEN_ID_COUNT = 104, PEN_UNLOCKED = 108,
              PEN_PLAYED = 109, PEN_ENABLED = 110, PEN_BONUS = 111, PEN_W112 = 112,
              PEN_COMPLETED = 116, PEN_BONUS_EVER = 117, PEN_BEST_RESULT = 120,
              PEN_BEST_VALUE = 124;
// 64 + 10 * 4 = 104 is PEN_ID_COUNT itself, so an eleventh id would overwrite the count.
constexpr u32 PEN_MAX_IDS = 10;
// ProfileSlot (420 bytes).
constexpr u32 PSL_BYTES = 420;
// Each list is a count word followed by its id words, and the category 13 list comes first.
// PSL_COUNT13 is the word that the log's slot listing reads through field_get_w04.
constexpr u32 PSL_INDEX = 0, PSL_COUNT13 = 4, PSL_IDS13 = 8, PSL_COUNT12 = 208, PSL_IDS12 = 212,
              PSL_VALUE = 412, PSL_FLOAT = 416;
// Full lists touch what follows them: 8 + 50 * 4 = 208 is PSL_COUNT12, and 212 + 200 = 412 is
// PSL_VALUE. The event log cuts a count to the range 0 to 50 before it walks a list.
constexpr u32 PSL_MAX_IDS = 50;
// ProfileStartRow (20 bytes), 23 rows of game data.
constexpr u32 PROFILE_START_ROWS = 0x35bb30;
// Five words a row; the 23 rows take 460 bytes, and there are as many rows as PROFILE_ENTRIES.
constexpr u32 PSR_BYTES = 20;
// The order differs from that of an entry: the name argument is at 12 here and at 4 there, so a
// row cannot be copied into an entry as one block.
constexpr u32 PSR_ENTRY = 0, PSR_NEXT = 4, PSR_STAGE_VALUE = 8, PSR_NAME_ARG = 12, PSR_ENABLED = 16;
// Module globals.
constexpr u32 PROFILE_FLAGS = 0x3ab9d0, PROFILE_FLAG_COUNT = 40;
// The flags have 48 bytes before this address, enough for 40 single bytes but not for 40 words.
// Ten 4-byte counters take 40 of the 48 bytes up to EVL_PATH.
constexpr u32 PROFILE_COUNTERS = 0x3aba00, PROFILE_COUNTER_COUNT = 10;
// The word right behind GAME_STATE, which is why that object can be no larger than its one word.
constexpr u32 PROFILE_LOADED = 0x39981c;
// EVL_FIRST_HEADER follows 4 bytes later, so this is one word and no more.
constexpr u32 PROFILE_SAVED_WORD = 0x399168;
constexpr u32 PROFILE_NAME_FORMAT = 0x36d2e0;
// Item records of data-table categories 12 and 13.
constexpr u32 ITEM_CAT12 = 12, ITEM_CAT13 = 13;
// The id is the record's first word and the name text starts at +4, as the log's item lines use
// them. The chain and start fields sit at different offsets in the two categories (76 and 168
// against 88 and 196), so the category must be known before they are read.
constexpr u32 ITEM_ID = 0, ITEM_OWNER = 68, ITEM12_CHAIN = 76, ITEM12_START = 168, ITEM13_GROUP = 72,
              ITEM13_CHAIN = 88, ITEM13_START = 196;

// ---- event log ----
constexpr u32 EVL_ENABLE = 0x399820, EVL_ECHO = 0x399824, EVL_BUFFER = 0x399828,
              EVL_USED = 0x39982c, EVL_TIME = 0x399830;
// Room for 853 records of 12 bytes or 1024 of 10. evlog_startup allocates this size, and the
// append and flush limits use the same constant.
constexpr u32 EVL_BUFFER_BYTES = 10240;
// EventRecord.
constexpr u32 EVR_TYPE = 0, EVR_SIZE = 1, EVR_STAMP = 2, EVR_KIND_A = 4, EVR_KIND_B = 6,
              EVR_FIELD8 = 8, EVR_VALUE = 10;
// The short form ends after the halfword at EVR_FIELD8, so EVR_VALUE must not be read from it:
// those bytes belong to the next record. Both sizes are even, which keeps the 16-bit fields of
// packed records aligned.
constexpr u32 EVR_BYTES = 12, EVR_SHORT_BYTES = 10;
// Class descriptors the kind test walks.
constexpr u32 EVL_DESC_LARGE = 0x36e900, EVL_DESC_CONTROLLED = 0x36f088, EVL_DESC_BASE1 = 0x36f718,
              EVL_DESC_ST14 = 0x36e548, EVL_DESC_KIND = 0x36f448, EVL_DESC_ST27 = 0x36e120;
// Event log file.
constexpr u32 EVL_PATH = 0x3aba30, EVL_PATH_BYTES = 32;
// write_file_header clears this before it tries anything, so a file header that fails is not tried
// again in the same run.
constexpr u32 EVL_FIRST_HEADER = 0x39916c;
// Two words, one per player slot, read at + 4 * i and printed at the head of that slot's item
// list.
constexpr u32 EVL_SLOT_LABELS = 0x399170;
// Holds an object's address, not the object. The play header asks it for a value only if this
// word, the object's table word and the table's entry at +76 are all nonzero.
constexpr u32 EVL_FLOW_CONTROLLER = 0x399dd4;
// The file header uses only the part behind the last match of its pattern, and puts the file
// service's root in front of it to find the boot file's date.
constexpr u32 EVL_BOOT_PATH = 0x3a3c80;
// A line and its terminator must fit in the 256 bytes, since evlog_format_record gets an address
// and no length. evlog_fprintf does pass its 288 to the formatter.
constexpr u32 EVL_LINE_BYTES = 256, EVL_FPRINTF_BYTES = 288;

// ---- GameState variables ----
u32 state_get_b8e(GuestContext& c, u32 self);
void state_set_b8e(GuestContext& c, u32 self, u32 value);
void state_set_w00(GuestContext& c, u32 self, s32 value);
s32 state_get_w00(GuestContext& c, u32 self);
void state_set_w04(GuestContext& c, u32 self, s32 value);
s32 state_get_w04(GuestContext& c, u32 self);
s32 state_get_w08(GuestContext& c, u32 self);
void state_set_w08(GuestContext& c, u32 self, s32 value);
void state_set_pair10(GuestContext& c, u32 self, s32 index, s32 value);
// Takes the same index as state_set_pair10. The values start at +0x10 in the block, and the next
// named variable is at +0x58.
s32 state_get_pair10(GuestContext& c, u32 self, s32 index);
s32 state_find_pair10(GuestContext& c, u32 self, s32 value);
void state_set_w84(GuestContext& c, u32 self, s32 value);
s32 state_get_w84(GuestContext& c, u32 self);
s32 state_get_w88(GuestContext& c, u32 self);
u32 state_get_b90(GuestContext& c, u32 self);
u32 state_get_b91(GuestContext& c, u32 self);
void state_set_w88(GuestContext& c, u32 self, s32 value);
u32 state_test_flags(GuestContext& c, u32 self, u32 mask);
void state_change_flags(GuestContext& c, u32 self, u32 mask, u32 set);
u32 state_wide_mode_allowed(GuestContext& c);
void state_set_w5c(GuestContext& c, u32 self, s32 mode);
void state_set_w60(GuestContext& c, u32 self, s32 value);
void state_set_f64(GuestContext& c, u32 self, f32 volume);
void state_set_b8c(GuestContext& c, u32 self, u32 value);
u32 state_get_b8c(GuestContext& c, u32 self);
void state_set_b8d(GuestContext& c, u32 self, u32 value);
void state_set_b8f(GuestContext& c, u32 self, u32 value);
s32 state_get_w60(GuestContext& c, u32 self);
f32 state_get_f64(GuestContext& c, u32 self);
u32 state_get_b8d(GuestContext& c, u32 self);
void state_set_b90(GuestContext& c, u32 self, u32 value);
// The result is the record argument for the profile functions below; the log passes it straight to
// profile_slot and profile_current_held.
u32 state_get_profile(GuestContext& c, u32 self);
u32 state_get_b16f8(GuestContext& c, u32 self);
void state_set_b16f8(GuestContext& c, u32 self, u32 value);
void state_set_bit(GuestContext& c, u32 self, u32 bit);
u32 state_test_bit(GuestContext& c, u32 self, u32 bit);
u32 state_count_bits(GuestContext& c, u32 self);
u32 state_count_over_15(GuestContext& c, u32 self);
void state_set_bit_b(GuestContext& c, u32 self, u32 bit);
u32 state_test_bit_b(GuestContext& c, u32 self, u32 bit);
u32 state_count_bits_b(GuestContext& c, u32 self);
void state_mark_w1708(GuestContext& c, u32 self);
u32 state_test_w1708(GuestContext& c, u32 self);

// ---- profile record ----
// The entry of stage `index`, or 0 when the index names none of the 23 (one "[profile]" line
// saying `what` is left out); the same for the record's current stage. Plain C++.
u32 profile_entry_held(u32 record, s32 index, const char* what);
// Gives 0 rather than an address past the entries, so the result has to be tested before use; the
// play header then leaves the stage name empty.
u32 profile_current_held(u32 record, const char* what);
u32 profile_current_entry(GuestContext& c, u32 record);
u32 profile_get_current_entry(GuestContext& c, u32 record);
// By the layout, entry i starts at record + 4 + 128 * i: entry 22 is at 2820, and 23 would be the
// first slot at 2948.
u32 profile_entry(GuestContext& c, u32 record, s32 index);
// The index is 0 or 1. By the layout, slot 1 starts at record + 2948 + 420 = record + 3368; an
// index of 2 would be the first backup slot.
u32 profile_slot(GuestContext& c, u32 record, s32 index);
void profile_set_current(GuestContext& c, u32 record, s32 index);
u32 profile_get_b165c(GuestContext& c, u32 record);
void profile_set_b165d(GuestContext& c, u32 record, u32 value);
void profile_flag_set(GuestContext& c, s32 index, u32 value);
u32 profile_flag_get(GuestContext& c, s32 index);
void profile_counter_set(GuestContext& c, s32 index, u32 value);
u32 profile_counter_get(GuestContext& c, s32 index);
void profile_clear_loaded(GuestContext& c);
void pentry_set_w04(GuestContext& c, u32 entry, u32 value);
void pentry_set_b111(GuestContext& c, u32 entry, u32 v);
// No size is passed, so the caller must provide enough room. The log gives it a zeroed 256-byte
// area and then cuts the name to 63 characters.
s32 pentry_format_name(GuestContext& c, u32 entry, u32 out);
// player is 0 or 1; the entry has room for two values, and a third would fall on PEN_I24.
void pentry_inc_i16(GuestContext& c, u32 entry, s32 player);
u32 field_get_w16_indexed(GuestContext& c, u32 entry, s32 player);
f32 pentry_get_f32(GuestContext& c, u32 entry, s32 player);
void pentry_set_f40(GuestContext& c, u32 entry, s32 player, u32 from);
void pentry_add_f32(GuestContext& c, u32 entry, s32 player, f32 amount);
void pentry_append_id(GuestContext& c, u32 entry, u32 id);
void pentry_commit_bonus(GuestContext& c, u32 entry);
void pentry_keep_best_w48(GuestContext& c, u32 entry);
void pentry_keep_max_w124(GuestContext& c, u32 entry, s32 value);
// The log does not use this count as it comes: a negative one is taken as 0 and one above 50 as
// 50.
u32 pslot_count12(GuestContext& c, u32 slot);
// Returns the address of the id word, not the id; the caller loads the id through it.
u32 pslot_id12_at(GuestContext& c, u32 slot, s32 index);
// An address as well. The matching count is the word at PSL_COUNT13, not the one pslot_count12
// gives.
u32 pslot_id13_at(GuestContext& c, u32 slot, s32 index);
// The log prints this value beside the slot's label.
u32 pslot_get_w412(GuestContext& c, u32 slot);

// ---- profile life cycle ----
void profile_clear_globals(GuestContext& c, u32 record);
void pentry_reset(GuestContext& c, u32 entry);
void pslot_reset(GuestContext& c, u32 slot, s32 index);
void profile_new(GuestContext& c, u32 record);
void profile_startup_slots(GuestContext& c, u32 record);
void profile_select_start_entry(GuestContext& c, u32 record);
s32 profile_last_completed(GuestContext& c, u32 record);
s32 profile_next_enabled(GuestContext& c, u32 record, s32 start);
s32 profile_next_after_current(GuestContext& c, u32 record);
void profile_attempt_begin(GuestContext& c, u32 record);
void profile_attempt_complete(GuestContext& c, u32 record);
void profile_keep_backup(GuestContext& c, u32 record);
void profile_restore_backup(GuestContext& c, u32 record);
void profile_keep_checkpoint(GuestContext& c, u32 record);
void profile_restore_checkpoint(GuestContext& c, u32 record);

// ---- player item lists ----
u32 pslot_record12(GuestContext& c, u32 id_word);
u32 pslot_record13(GuestContext& c, u32 id_word);
u32 pslot_has12(GuestContext& c, u32 slot, u32 id);
u32 pslot_has13(GuestContext& c, u32 slot, u32 id);
void pslot_add12(GuestContext& c, u32 slot, u32 id);
void pslot_add13(GuestContext& c, u32 slot, u32 id);
void pslot_remove13(GuestContext& c, u32 slot, u32 id);
void pslot_fill12(GuestContext& c, u32 slot);
void pslot_fill13(GuestContext& c, u32 slot);

// ---- event log ----
void evlog_startup(GuestContext& c);
// step is in seconds, since the stamps take ten times the running total.
void evlog_advance_time(GuestContext& c, f32 step);
// Gives the 16-bit kind word that evlog_format_kind turns back into text. 0 stands for no object
// and for an object of no listed class.
u32 evlog_object_kind(GuestContext& c, u32 object);
// record is a guest address with type, size and stamp already filled in. The bytes are copied, so
// the caller's area may go away afterwards.
void evlog_append(GuestContext& c, u32 record);
// a must not be 0 or nothing is logged; b may be 0. value is cut to 16 bits.
void evlog_add_type0(GuestContext& c, u32 a, u32 b, u32 id_word, u32 value);
void evlog_add_type1(GuestContext& c, u32 a, u32 b, u32 byte_value, u32 value);
void evlog_add_type2(GuestContext& c, u32 a, u32 b, s32 x, s32 y, f32 f);
void evlog_add_type3_pair(GuestContext& c, u32 a, u32 b);
void evlog_add_type3_pair2(GuestContext& c, u32 a, u32 b);
void evlog_add_type3_single3(GuestContext& c, u32 a);
void evlog_add_type3_single(GuestContext& c, u32 a);
// Until this has switched EVL_ENABLE on, the builders above return without logging. It acts only
// when the engine variable for logging exists and is nonzero.
void evlog_open(GuestContext& c);
// The six arguments are always handed to the formatter; callers pass 0 for those the format does
// not use.
void evlog_fprintf(GuestContext& c, s32 fd, u32 format, u32 a0, u32 a1, u32 a2, u32 a3, u32 a4,
                   u32 a5);
// fd must be open for writing. It is neither opened nor closed here; the play header does both
// around the call.
void evlog_write_slots(GuestContext& c, s32 fd);
// evlog_append calls this only for lack of room, so records still in the buffer stay there until
// someone calls it directly.
void evlog_flush(GuestContext& c);
// line needs EVL_LINE_BYTES of room. The head is formatted over whatever was there, so one area
// can serve for line after line.
void evlog_format_record(GuestContext& c, u32 record, u32 line);
// end must point at the terminating zero of the text so far, because the kind text is appended
// there.
void evlog_format_kind(GuestContext& c, u32 end, u32 kind);

}  // namespace guest

namespace guest {

// ---- save block (McFlowState statics) ----
constexpr u32 MCF_STATE = 0x5c6540, MCF_NAME = 0x5c6544, MCF_WORD0 = 0x5c6548,
              MCF_WORD1 = 0x5c654c, MCF_BLOCK_SIZE = 0x5c6550, MCF_BLOCK = 0x5c6554,
              MCF_AREA_SIZE = 0x5c6558, MCF_AREA = 0x5c655c, MCF_SLOT_COUNT = 0x5c6560,
              MCF_SLOT_SIZE = 0x5c6564, MCF_SLOTS = 0x5c6568, MCF_STREAMS = 0x5c656c,
              MCF_PACK = 0x5c6570, MCF_UNPACK = 0x5c6574, MCF_EXTRA1 = 0x5c6578,
              MCF_EXTRA2 = 0x5c657c;
// The four words of SaveBlockHeader, the last at SBH_CRC = 12, add up to this size, so a new
// header field has to change both.
constexpr u32 SAVE_HEADER_BYTES = 16;
// SaveStream (12 bytes) and the slot image it reaches.
constexpr u32 SST_CAPACITY = 0, SST_READ = 4, SST_IMAGE = 8, SST_BYTES = 12;
// The name has 96 bytes, from 16 up to the data at 112, and the stamp has 8.
constexpr u32 SIMG_STAMP = 0, SIMG_LENGTH = 8, SIMG_VALUE = 12, SIMG_NAME = 16, SIMG_DATA = 112;

void mcflow_init(GuestContext& c, s32 count, u32 size, u32 area);
void mcflow_set_name(GuestContext& c, u32 name);
void mcflow_set_word0(GuestContext& c, u32 word);
void mcflow_set_word1(GuestContext& c, u32 word);
void mcflow_set_extra1(GuestContext& c, u32 size);
void mcflow_set_extra2(GuestContext& c, u32 size);
u32 mcflow_stream(GuestContext& c, s32 index);
// Whether `stream` is one: 0 (mcflow_stream's answer for a slot past the count) has no image, and
// what needs one is left out (one "[save]" line saying `what`). Plain C++.
bool mcflow_stream_held(u32 stream, const char* what);
void mcflow_stream_init(GuestContext& c, u32 stream, u32 capacity, u32 image);
void mcflow_stream_clear(GuestContext& c, u32 stream);
void mcflow_area_put(GuestContext& c, u32 from);
void mcflow_area_get(GuestContext& c, u32 to);
void mcflow_set_pack_callback(GuestContext& c, u32 fn);
void mcflow_set_unpack_callback(GuestContext& c, u32 fn);
void mcflow_clear_slots(GuestContext& c);
void mcflow_stream_set_name(GuestContext& c, u32 stream, u32 name);
void mcflow_stream_set_value(GuestContext& c, u32 stream, u32 value);
void mcflow_stream_stamp(GuestContext& c, u32 stream);
u32 mcflow_stream_used(GuestContext& c, u32 stream);
u32 mcflow_stream_name(GuestContext& c, u32 stream);
u32 mcflow_stream_value(GuestContext& c, u32 stream);

// ---- save block save and load flow ----
// SaveBlockHeader: the two check words, the checked size and the CRC-32 of the slots.
constexpr u32 SBH_WORD0 = 0, SBH_WORD1 = 4, SBH_SIZE = 8, SBH_CRC = 12;
void mcflow_pack_slot(GuestContext& c, s32 index, u32 name, u32 value);
void mcflow_unpack_slot(GuestContext& c, s32 index);
u32 mcflow_save(GuestContext& c, u32 unused, u32 port);
u32 mcflow_begin(GuestContext& c, u32 unused, u32 port);
u32 mcflow_check_word0(GuestContext& c, u32 flow);
u32 mcflow_check_word1(GuestContext& c, u32 flow);
u32 mcflow_check_crc(GuestContext& c, u32 flow);
u32 mcflow_verify(GuestContext& c);
u32 mcflow_query(GuestContext& c, u32 unused, u32 port);
s32 mcflow_blocks_needed(GuestContext& c);

// ---- save streams and the profile's save data ----
void save_write_bytes(GuestContext& c, u32 stream, u32 count, u32 from);
void save_write_u32(GuestContext& c, u32 stream, u32 value);
void save_write_u8(GuestContext& c, u32 stream, u32 value);
void save_read_rewind(GuestContext& c, u32 stream);
void save_read_bytes(GuestContext& c, u32 stream, u32 count, u32 to);
u32 save_read_u32(GuestContext& c, u32 stream);
u32 save_read_u8(GuestContext& c, u32 stream);
void profile_save(GuestContext& c, u32 record, u32 stream);
void profile_load(GuestContext& c, u32 record, u32 stream);

// ---- game-state defaults and save hooks ----
void state_b16f8_noop(GuestContext& c);
void state_reset_b16f8(GuestContext& c);
void state_save_bits(GuestContext& c);
void state_load_bits(GuestContext& c);
void state_save_hook(GuestContext& c, u32 stream);
void state_load_hook(GuestContext& c, u32 stream);
void state_reset_defaults(GuestContext& c, u32 self);

}  // namespace guest

namespace guest {

// ---- memory-card save manager ----
constexpr u32 SMC_STATE = 0x399b70, SMC_RESULT = 0x399b78, SMC_LIB_RESULT = 0x399b7c,
              SMC_PORT = 0x399b6c, SMC_FD = 0x399b68, SMC_BUFFER = 0x399b80, SMC_SIZE = 0x399b64,
              SMC_ICON_BLOCK = 0x399b84, SMC_ICON_SIZE = 0x399b88, SMC_COUNT0 = 0x399b5c,
              SMC_COUNT1 = 0x399b60;
// The states run from 0 to 49 with idle as the last. 50 table words take 200 bytes and end at
// 0x380b18, exactly where SAVE_FIO_FORMAT begins.
constexpr u32 SMC_JUMP_TABLE = 0x380a50, SMC_STATES = 50, SMC_IDLE = 49;
// First states of the sequences.
constexpr u32 SMC_SAVE = 0, SMC_END = 26, SMC_LOAD = 27, SMC_CHECK = 45, SMC_FORMAT0 = 41,
              SMC_FORMAT1 = 43;
// McPortRecord (20 bytes), one per port.
constexpr u32 MC_PORT_RECORDS = 0x3ee780, MCP_BYTES = 20;
// Four words and then single bytes: MCP_CHANGED is at 17, and the record is filled up to 20.
constexpr u32 MCP_TYPE = 0, MCP_STATUS = 4, MCP_FREE = 8, MCP_FORMAT = 12, MCP_CHANGED = 17;
// Formatted is 0, so a plain nonzero test catches the three other states together.
constexpr u32 MCP_FORMATTED = 0, MCP_UNFORMATTED = 1, MCP_NO_CARD = 2, MCP_FORMATTING = 3;
// Directory listings: 20 McDirEntry records of 64 bytes per port, the name at +32.
constexpr u32 MC_LISTING0 = 0x3edd40, MC_LISTING1 = 0x3ee240;
// 20 records of 64 bytes are 1280 (0x500) bytes: the first listing ends at 0x3ee240, where the
// second starts, and the second at 0x3ee740, where SAVE_DATA_PATH starts. A larger maximum needs
// new addresses.
constexpr u32 MCD_BYTES = 64, MCD_NAME = 32, MCD_NAME_BYTES = 32, MC_LISTING_MAX = 20;
// Names and images the sequences use.
constexpr u32 SAVE_DIR_NAME = 0x35d8b0, SAVE_ICON_INFO_NAME = 0x35d8d0, SAVE_ICON_NAME = 0x35d8f0,
              SAVE_EMPTY_NAME = 0x35d910, SAVE_LIST_PATTERN = 0x35d940,
              SAVE_DATA_PATH = 0x3ee740, SAVE_ICON_INFO = 0x3ed950;
// SAVE_DATA_PATH + 64 = 0x3ee780 is the first port record, so a path with its terminator must fit
// in the 64 bytes.
constexpr u32 SAVE_DATA_PATH_BYTES = 64, SAVE_ICON_INFO_BYTES = 964;
// Result codes.
constexpr s32 SMC_OK = 0, SMC_FAILED = 1, SMC_UNFORMATTED = 5, SMC_NO_SPACE = 6,
              SMC_NOT_FOUND = 7, SMC_NO_ACCESS = 8, SMC_CLOSE_FAILED = 9, SMC_TRANSFER_DENIED = 10,
              SMC_DIR_NO_SPACE = 11, SMC_FORMAT_FAILED = 13, SMC_TOO_MANY_OPEN = 14,
              SMC_READ_CLOSE_FAILED = 16;

void save_mc_step(GuestContext& c);
u32 save_mc_is_idle(GuestContext& c);
s32 save_mc_result(GuestContext& c);
void save_mc_start_check(GuestContext& c);
void save_mc_start_format(GuestContext& c, u32 port);
// The icon block the save flow writes: its size first, then its address.
void save_set_buffer(GuestContext& c, u32 size, u32 block);
s32 save_mc_port_word4(GuestContext& c, u32 port);
u32 save_mc_port_changed(GuestContext& c, u32 port);
s32 save_mc_port_kind(GuestContext& c, u32 port);
s32 save_mc_port_value(GuestContext& c, u32 port);
void save_mc_port_listing(GuestContext& c, u32 port, u32 pointer_out, u32 count_out);
// The name comes before the port here, while save_mc_prepare and the file calls take the port
// first; both are u32, so a swap compiles.
u32 save_mc_has_entry(GuestContext& c, u32 name, u32 port);

// ---- save and load requests ----
constexpr u32 SAVE_PATH_FORMAT = 0x380b48;  // the data path: save directory, entry name
constexpr u32 SAVE_FIO_FORMAT = 0x380b18, SAVE_FIO_FORMAT_ALT = 0x380b30;
constexpr u32 SAVE_BOOT_MEDIA_FLAG = 0x373860;  // u8 start-up configuration, read only here
// Address first, then size, the reverse of save_set_buffer; the compiler cannot tell the two
// apart.
void save_mc_prepare(GuestContext& c, u32 port, u32 entry, u32 buffer, u32 size);
u32 save_file_write(GuestContext& c, u32 port, u32 entry, u32 buffer, u32 size, u32 use_fio);
u32 save_file_read(GuestContext& c, u32 port, u32 entry, u32 buffer, u32 size, u32 use_fio);

// ---- save manager start-up and the icon description (SaveIconInfo, 964 bytes) ----
constexpr u32 SIC_MAGIC = 0, SIC_LINE_BREAK = 6, SIC_TRANSPARENCY = 12, SIC_COLOURS = 16,
              SIC_LIGHTS = 80, SIC_TITLE = 192, SIC_ICON_NAME = 260, SIC_COPY_NAME = 324,
              SIC_DELETE_NAME = 388;
// The parts lie back to back, and the second ends at 0x3ed950, where SAVE_ICON_INFO begins.
constexpr u32 SAVE_TITLE_PART1 = 0x3ed910, SAVE_TITLE_PART2 = 0x3ed930, SAVE_TITLE_PART_BYTES = 32;
// The 34 two-byte places fill 192 to 259, up to SIC_ICON_NAME at 260. The two parts have 64 bytes
// between them, more than fits, so the title length must be limited to this.
constexpr u32 SAVE_TITLE_CODES = 33;  // the title's 68 bytes: 33 codes and the terminator
constexpr u32 SAVE_TITLE_FORMAT = 0x380a30, SAVE_ICON_FILE_TEXT = 0x380a38;
// Character tables: ranges {u16 first code, u16 first character}, then 33 other characters.
constexpr u32 SAVE_CHARS_DIGITS = 0x380bd8, SAVE_CHARS_UPPER = 0x380bdc,
              SAVE_CHARS_LOWER = 0x380be0, SAVE_CHARS_OTHER = 0x380b50;
u32 save_title_char(GuestContext& c, u32 ch);
void save_title_convert(GuestContext& c, u32 source, u32 destination);
void save_icon_set_title(GuestContext& c, u32 part1, u32 part2);
void save_mc_init(GuestContext& c, u32 dir, u32 part1, u32 part2);

// ---- what the boot flow and the front-end mode read and set ----
s32 state_get_w5c(GuestContext& c, u32 self);
// Declared earlier in this header too, like state_set_b90. Both declarations name one function, so
// a change of parameters must be made in both places, or a second overload appears.
f32 state_get_f64(GuestContext& c, u32 self);
void state_set_b90(GuestContext& c, u32 self, u32 value);
u32 mcflow_get_name(GuestContext& c);

// ---- what the menu screens read ----
u32 state_get_b8f(GuestContext& c, u32 self);
// This and state_count_over_15 are repeated declarations as well and must stay the same as the
// earlier ones.
u32 state_get_b90(GuestContext& c, u32 self);
u32 state_count_over_15(GuestContext& c, u32 self);
u32 pentry_get_b108(GuestContext& c, u32 entry);
u32 field_get_b110(GuestContext& c, u32 entry);

}  // namespace guest
