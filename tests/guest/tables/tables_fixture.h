// Shared set-up of the data-table tests: the executable's texts that the loaders read (signature,
// log formats, default names, separators, prefixes, column names on first use, the bit-list
// parser's delimiters), a heap arena, and readers of the log ring and the registry; table images
// are built with the test support's builder. The registry, its header check, cell readers and
// the state handlers' bit-list parser are the real ones.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/level_files.h"

namespace tables_test {

constexpr u32 IMAGE = 0x400000, IMAGE2 = 0x480000, SCRATCH = 0x300000;
constexpr u32 HEAP = 0x1000000, HEAP_FREE_WORD = 0xfffff0;
constexpr u32 HEAP_BYTES = 0x800000;
constexpr u32 SIGNATURE = 0x3698e0, DELIMITERS = 0x369940;
constexpr u32 BIT_LIST_DELIMITERS = 0x367130;

// Entries of the registry and of categories 0, 3, 13 and 14.
constexpr u32 TABLE_REGISTER = 0x13c9c0, TABLE_FIND = 0x13c840, TABLE_ROW_COUNT = 0x13c7d0;
constexpr u32 TABLE_RECORD_AT = 0x13c800, TABLE_IMAGE_CHECK = 0x13c8e0;
constexpr u32 CELL_INT = 0x13ca30, CELL_FLOAT = 0x13cab0, CELL_BOOL = 0x13cc50;
constexpr u32 CELL_TEXT = 0x13cb20, CELL_REF = 0x13cbc0, CELL_REF_2 = 0x13ccd0;
constexpr u32 PARSE_INT_LIST = 0x13cd60;
constexpr u32 LOAD_0 = 0x13d8e0, DEFAULTS_0 = 0x13e8e0, FIND_0 = 0x13e840, SCALE_0 = 0x13e7d0;
constexpr u32 LOAD_3 = 0x13b940, DEFAULTS_3 = 0x13be90;
constexpr u32 RESET_14 = 0x13c1c0, LOAD_14 = 0x13c1e0, DEFAULTS_14 = 0x13c710;
constexpr u32 FIND_14 = 0x13c670, SELECT_14 = 0x13c590;
constexpr u32 LOAD_13 = 0x13f060, DEFAULTS_13 = 0x13f570, FIND_13 = 0x13f4c0;

// Entries of the other categories.
constexpr u32 LOAD_9 = 0x13ce10, DEFAULTS_9 = 0x13d0a0, LOAD_11 = 0x13ed10, DEFAULTS_11 = 0x13efd0;
constexpr u32 LOAD_16 = 0x13ebb0, DEFAULTS_16 = 0x13ecf0;
constexpr u32 LOAD_15 = 0x13d320, DEFAULTS_15 = 0x13d800;
constexpr u32 LOAD_19 = 0x13bf30, DEFAULTS_19 = 0x13c1a0, FIND_19 = 0x13c140, PLAY_SOUND = 0x13c0e0;
constexpr u32 PLAY_SOUND_NEXT = 0x13c190, HOOK_SET = 0x13c0c0, HOOK_CLEAR = 0x13c0d0;
constexpr u32 UNLOAD_19 = 0x13c090, LOAD_21 = 0x13d0c0, DEFAULTS_21 = 0x13d2f0;
constexpr u32 SELECT_21 = 0x13d280, SELECTED_21 = 0x13d2e0;
constexpr u32 LOAD_4 = 0x13f840, DEFAULTS_4 = 0x1401d0, PARSE_INTS = 0x13fda0, INDEX_4 = 0x13fe80;
constexpr u32 FIND_4_PAIR = 0x13fc70;
constexpr u32 LOAD_1 = 0x142310, DEFAULTS_1 = 0x142c20, FIND_1 = 0x142b70;
constexpr u32 LOAD_5 = 0x140b00, DEFAULTS_5 = 0x1411f0, FIND_5 = 0x141190;
constexpr u32 LOAD_6 = 0x1406d0, DEFAULTS_6 = 0x140a60, SCALE_6 = 0x1409e0;
constexpr u32 LOAD_2 = 0x1412f0, LOAD_8 = 0x141f40, DEFAULTS_8 = 0x142290;
constexpr u32 LOAD_12 = 0x1419f0, DEFAULTS_12 = 0x141eb0, FIND_12 = 0x141e00;
constexpr u32 LOAD_17 = 0x13f610, DEFAULTS_17 = 0x13f820, FIND_17 = 0x13f790;
constexpr u32 LOAD_20 = 0x140330, DEFAULTS_20 = 0x1406b0, FIND_20 = 0x140600;
constexpr u32 LOAD_10 = 0x141830, DEFAULTS_10 = 0x1419d0;

// Texts of the executable, planted with our own wording.
struct Text {
  u32 address;
  const char* text;
};
inline constexpr Text TEXTS[] = {
    // the header check; each loader's two lines: "b" and "r" with its category
    {0x3698f0, "bad signature\n"}, {0x369910, "bad version %d\n"},
    {0x369f90, "b0\n"},  {0x369fc0, "r0 %d\n"},   {0x3693c0, "b3\n"},   {0x3693f8, "r3 %d\n"},
    {0x3696d0, "b14\n"}, {0x369708, "r14 %d\n"},  {0x36b0f0, "b13\n"},  {0x36b120, "r13 %d\n"},
    {0x369950, "b9\n"},   {0x369980, "r9 %d\n"},   {0x36af30, "b11\n"},  {0x36af60, "r11 %d\n"},
    {0x36aed0, "b16\n"},  {0x36af08, "r16 %d\n"},  {0x369ad0, "b15\n"},  {0x369b08, "r15\n"},
    {0x369670, "b19\n"},  {0x3696a8, "r19 %d\n"},  {0x3699b0, "b21\n"},  {0x3699e8, "r21 %d\n"},
    {0x36b3c0, "b4\n"},   {0x36b3f8, "r4 %d\n"},   {0x36b620, "full\n"}, {0x36c730, "b1\n"},
    {0x36c768, "r1 %d\n"}, {0x36b860, "b5\n"},     {0x36b898, "r5 %d\n"}, {0x36b6e0, "b6\n"},
    {0x36b718, "r6 %d\n"}, {0x36c060, "b2\n"},     {0x36c090, "r2 %d\n"}, {0x36c5a0, "b8\n"},
    {0x36c5d0, "r8 %d\n"}, {0x36c370, "b12\n"},    {0x36c3a0, "r12 %d\n"}, {0x36b330, "b17\n"},
    {0x36b360, "r17 %d\n"}, {0x36b670, "b20\n"},   {0x36b6a0, "r20 %d\n"}, {0x36c2e0, "b10\n"},
    {0x36c318, "r10 %d\n"},
    {0x36b0e0, "Unnamed"},  // category 11's default name
    {0x36b858, "Nobody"},   // category 6's default name
    {0x36b3b8, "Default"},  // category 17's designated record
    {0x3698d8, "Default"},  // category 14's fallback record
    {0x36c720, "fx%d"},     // category 8's numbered columns
    {0x36b6b0, "/"},        {0x36b6b8, "\\"},      {0x36b6c0, "."},  // category 20's path parts
    {0x35b8f0, "LOW_"},     {0x35b970, "HIGH_"},   // category 20's column prefixes
};

inline u32 F(f32 v) { return std::bit_cast<u32>(v); }

// Table images are built with the level files' builder of the test support.
using ImageBuilder = test::TableImage;

class TablesTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_string(SIGNATURE, "TBL!");
    put_string(DELIMITERS, " ,");
    put_string(BIT_LIST_DELIMITERS, " ,");
    for (const Text& t : TEXTS) put_string(t.address, t.text);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    guest::heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
  }

  // The hash of a column name planted at `column` (planted on first use; columns lie 8 bytes
  // apart, so the names are short).
  u32 col(u32 column) {
    if (!planted_.count(column)) {
      char name[8];
      std::snprintf(name, sizeof name, "c%05x", column & 0xfffff);
      put_string(column, name);
      planted_[column] = true;
    }
    return guest::table_column_hash(column);
  }

  u32 plant(const ImageBuilder& b, u32 at = IMAGE, u32 version = 1) {
    put_bytes(at, b.bytes(version));
    return at;
  }
  u32 load(u32 entry, const ImageBuilder& b, u32 at = IMAGE) {
    return call<u32>(entry, plant(b, at));
  }

  std::vector<std::string> log_lines() {
    constexpr u32 RING = 0x3bdb50, OLDEST = RING + 20, CURRENT = RING + 24, SLOTS = RING + 64;
    std::vector<std::string> lines;
    for (u32 i = get_u32(OLDEST); i != get_u32(CURRENT); i = (i + 1) % 200)
      lines.push_back(get_string(SLOTS + 128 * i, 128));
    return lines;
  }

  u32 slot_word(u32 category, u32 field) {
    return get_u32(guest::TABLE_REGISTRY + 12 * category + field);
  }
  u32 heap_used() { return HEAP_BYTES - get_u32(HEAP_FREE_WORD); }
  s32 get_s32(u32 a) { return s32(get_u32(a)); }
  // Record i of the array whose address the global holds.
  u32 record(u32 records_global, u32 size, u32 i) { return get_u32(records_global) + size * i; }
  std::vector<u8> get_bytes(u32 a, u32 n) {
    std::vector<u8> v(n);
    for (u32 i = 0; i < n; ++i) v[i] = get_u8(a + i);
    return v;
  }
  // A record of `bytes` bytes as its defaults function writes it over zeros.
  std::vector<u8> defaults_of(u32 defaults_entry, u32 bytes) {
    for (u32 i = 0; i < bytes; ++i) put_u8(SCRATCH + i, 0);
    call<void>(defaults_entry, SCRATCH);
    return get_bytes(SCRATCH, bytes);
  }

 private:
  std::map<u32, bool> planted_;
};

}  // namespace tables_test
