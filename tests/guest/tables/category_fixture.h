// Set-up of the category-group tests: the executable's texts the loaders read (signature, log
// formats, default names, separators, prefixes, column names on first use), a heap arena, the
// stand-ins of category_stand_ins.h, and readers of the log ring and the registry.
#pragma once
#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "tests/guest/tables/category_stand_ins.h"
#include "tests/support/guest_fixture.h"

namespace category_test {

using category_stand_ins::ImageBuilder;
using category_stand_ins::SoundPost;

constexpr u32 IMAGE = 0x400000, IMAGE2 = 0x480000, SCRATCH = 0x300000;
constexpr u32 HEAP = 0x1000000, HEAP_FREE_WORD = 0xfffff0, HEAP_BYTES = 0x800000;

// Entries of the category groups.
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
    {0x36c720, "fx%d"},     // category 8's numbered columns
    {0x36b6b0, "/"},        {0x36b6b8, "\\"},      {0x36b6c0, "."},  // category 20's path parts
    {0x35b8f0, "LOW_"},     {0x35b970, "HIGH_"},   // category 20's column prefixes
};

inline u32 F(f32 v) { return std::bit_cast<u32>(v); }

class CategoryTables : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_string(category_stand_ins::SIGNATURE, "TBL!");
    for (const Text& t : TEXTS) put_string(t.address, t.text);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    guest::heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
    category_stand_ins::install(&bit_texts, &posts);
  }

  // The hash of a column whose name is planted at `column` (on first use; names are 7 bytes).
  u32 col(u32 column) {
    if (!planted_.count(column)) {
      char name[8];
      std::snprintf(name, sizeof name, "c%05x", column & 0xfffff);
      put_string(column, name);
      planted_[column] = true;
    }
    return guest::name_hash_text(column);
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
    return get_u32(category_stand_ins::slot(category) + field);
  }
  u32 heap_used() { return HEAP_BYTES - get_u32(HEAP_FREE_WORD); }
  s32 get_s32(u32 a) { return s32(get_u32(a)); }
  // Record i of the array whose address the global holds.
  u32 record(u32 records_global, u32 size, u32 i) { return get_u32(records_global) + size * i; }

  std::vector<std::string> bit_texts;
  std::vector<SoundPost> posts;

 private:
  std::map<u32, bool> planted_;
};

}  // namespace category_test
