// The string banks: the bank array from the top of the heap, filling from a resource directory,
// lookups by id in the current or a given variant (with the fallback string and its log lines),
// the silent probe, and lookups by name.
#include <string>

#include "guest/front_end/front_end.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace front_end_test {
namespace strings_test {

using namespace guest;

constexpr u32 BANKS_INIT = 0x290970, BANK_SET = 0x2909b0, BANKS_CLEAR = 0x290a70,
              BSEARCH_ID = 0x290ab0, BSEARCH_NAME = 0x290b60, GET = 0x290c50,
              GET_BY_NAME = 0x290ca0, GET_VARIANT = 0x290d50, FIND = 0x290d70, LOOKUP = 0x290e40;
constexpr u32 HEAP_FREE = 0x399a64, HEAP_TOP = 0x399a6c, MODE_ID = 0x3bac50;
constexpr u32 BLOCK0 = 0x500000, BLOCK1 = 0x501000, NAMES = 0x502000, DIR = 0x503000;

class StringBanks : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(HEAP_FREE, 0x100000);
    put_u32(HEAP_TOP, 0x1f00000);
    put_string(UI_FMT_NO_BLOCK, "no block %d %d\n");
    put_string(UI_FMT_NO_ID, "no id %d %d %d\n");
    put_string(UI_FMT_NO_STRING, "no string %d %d %d\n");
    put_u16string(UI_STRING_FALLBACK, u"?");
    call<void>(BANKS_INIT, 3);
  }
  // An id-form block: entries sorted by id, strings after them (offset 0 for an empty text).
  void id_block(u32 block, std::vector<std::pair<u32, std::u16string>> entries) {
    put_u32(block + SB_LAST, u32(entries.size()) - 1);
    u32 text = SB_ENTRIES + SB_ID_BYTES * u32(entries.size());
    for (u32 i = 0; i < entries.size(); ++i) {
      const u32 e = block + SB_ENTRIES + SB_ID_BYTES * i;
      put_u32(e, entries[i].first);
      put_u32(e + SB_ID_OFFSET, entries[i].second.empty() ? 0 : text);
      if (entries[i].second.empty()) continue;
      put_u16string(block + text, entries[i].second);
      text += 2 * u32(entries[i].second.size()) + 2;
    }
  }
  void set_bank(s32 bank, u32 v0, u32 v1 = 0, u32 v2 = 0) {
    const u32 b = get_u32(UI_BANK_TABLE) + UI_BANK_BYTES * u32(bank);
    put_words(b, {v0, v1, v2});
  }
  std::u16string text(u32 a) { return get_u16string(a); }
};

TEST_F(StringBanks, InitClearAndSet) {
  const u32 table = get_u32(UI_BANK_TABLE);
  EXPECT_EQ(get_u32(UI_BANK_COUNT), 3u);
  EXPECT_EQ(table % 16, 0u);
  EXPECT_GE(table + 36, 0x1f00000u - 16);  // from the top of the heap
  EXPECT_EQ(get_u32(table + 4), 0u);

  // A directory of three resources: keys 1006 and 1008 present, 1007 absent.
  put_u32(DIR + 8, 2);
  put_words(DIR + 12, {1006, 0, 0, 0x504000});
  put_words(DIR + 28, {1008, 0, 0, 0x504100});
  test::plant_holder(0x504000, guest::res_type_class(1006), BLOCK0);
  test::plant_holder(0x504100, guest::res_type_class(1008), BLOCK1);
  set_bank(1, 0, 0x777, 0);
  EXPECT_EQ(call(BANK_SET, 1, DIR, 1006, 1007, 1008), 1u);
  const u32 b = table + UI_BANK_BYTES;
  EXPECT_EQ(get_u32(b), BLOCK0);
  EXPECT_EQ(get_u32(b + 4), 0x777u);  // a key not found keeps the word
  EXPECT_EQ(get_u32(b + 8), BLOCK1);

  call<void>(BANKS_CLEAR);
  for (u32 w = 0; w < 9; ++w) EXPECT_EQ(get_u32(table + 4 * w), 0u);

  // A record the directory made of another class (a world object first for the bank's key, its
  // name at +20) holds no block: that variant gets none, with one line.
  guest::res_object_note(0x504100, 0x394c10);
  set_bank(1, 0x111, 0x777, 0x999);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(call(BANK_SET, 1, DIR, 1006, 1007, 1008), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ui] string bank 1, entry 1008: its object at 00504100 is of another class "
            "(00394c10): no block\n");
  EXPECT_EQ(get_u32(b), BLOCK0);
  EXPECT_EQ(get_u32(b + 4), 0x777u);
  EXPECT_EQ(get_u32(b + 8), 0u) << "no block of another class's object";

  // Nor does a record the directory made no object of (its word a sound bank's block).
  test::plant_holder(0x504100, guest::res_type_class(1008), BLOCK1);
  guest::res_object_forget(0x504100);
  set_bank(1, 0x111, 0x777, 0x999);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call(BANK_SET, 1, DIR, 1006, 1007, 1008), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ui] string bank 1, entry 1008: 00504100 is no resource object the directory made: "
            "no block\n");
  EXPECT_EQ(get_u32(b), BLOCK0);
  EXPECT_EQ(get_u32(b + 8), 0u) << "no block of a record the directory did not make";
}

// A heap top without room for the table: no bank is kept, nothing is written from address 0
// up, and every lookup falls back.
TEST_F(StringBanks, ATableTheHeapTopCouldNotGiveHoldsNoBank) {
  for (u32 a = 0; a < 64; a += 4) put_u32(a, 0xdeadbeef);
  put_u32(HEAP_FREE, 0);
  call<void>(BANKS_INIT, 3);
  EXPECT_EQ(get_u32(UI_BANK_TABLE), 0u);
  put_u32(DIR + 8, 1);
  put_words(DIR + 12, {1006, 0, 0, 0x504000});
  put_u32(0x504000 + RESOURCE_DATA, BLOCK0);
  EXPECT_EQ(call(BANK_SET, 1, DIR, 1006, 1006, 1006), 1u);
  call<void>(BANKS_CLEAR);
  for (u32 a = 0; a < 64; a += 4) EXPECT_EQ(get_u32(a), 0xdeadbeefu) << a;
  EXPECT_EQ(call(GET, 1, 1006u), UI_STRING_FALLBACK);
}

// The bank count is the start-up configuration's word: a count below 0, or one whose table
// would pass 32 bits of bytes (and so be allocated far smaller than the count), makes no table:
// no bank is kept, the clear writes nothing, every lookup falls back (one line).
TEST_F(StringBanks, ACountThatMakesNoTableHoldsNoBank) {
  for (s32 count : {-1, 0x15555556, s32(0x80000000)}) {
    SCOPED_TRACE(count);
    const u32 top = get_u32(HEAP_TOP);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(BANKS_INIT, count);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("string banks make no table"), std::string::npos);
    EXPECT_EQ(get_u32(UI_BANK_COUNT), 0u);
    EXPECT_EQ(get_u32(UI_BANK_TABLE), 0u);
    EXPECT_EQ(get_u32(HEAP_TOP), top) << "nothing taken from the heap top";
    EXPECT_EQ(call(GET, 0, 1u), UI_STRING_FALLBACK);
  }
}

TEST_F(StringBanks, LookupsByIdAndTheirFailures) {
  id_block(BLOCK0, {{1, u"one"}, {2, u"two"}, {5, u""}, {9, u"nine"}});
  id_block(BLOCK1, {{1, u"eins"}});
  set_bank(0, BLOCK0, 0, BLOCK1);

  struct Case {
    s32 bank;
    s32 variant;
    u32 id;
    std::u16string want;
    std::string log;  // the line written, "" for none
  } cases[] = {
      {0, 0, 2, u"two", ""},
      {0, 0, 9, u"nine", ""},
      {0, 2, 1, u"eins", ""},
      {0, 1, 2, u"two", ""},                   // variant 1 has no block: variant 0's
      {0, 0, 10, u"?", "no id 10 0 0"},        // above every stored id
      {0, 0, 3, u"?", "no id 3 0 0"},
      {0, 0, 5, u"?", "no string 5 0 0"},      // an entry without a string
      {0, 3, 1, u"?", "no block 0 3"},         // no such variant
      {1, 0, 1, u"?", "no block 1 0"},         // an empty bank
      {3, 0, 1, u"?", ""},                     // bank = count: no line
      {-1, 0, 1, u"?", ""},
  };
  for (const auto& k : cases) {
    const size_t before = log_lines().size();
    EXPECT_EQ(text(call(GET_VARIANT, k.bank, k.id, k.variant)), k.want) << k.bank << " " << k.id;
    const std::vector<std::string> lines = log_lines();
    if (k.log.empty())
      EXPECT_EQ(lines.size(), before);
    else
      EXPECT_EQ(lines.back(), k.log);
  }

  // The current variant; the silent probe does not fall back to variant 0.
  put_u32(MODE_ID, 2);
  EXPECT_EQ(text(call(GET, 0, 1)), u"eins");
  EXPECT_EQ(text(call(LOOKUP, UI_BANK_TABLE, 0, 0, 1)), u"one");
  EXPECT_EQ(call(FIND, 0, 2), 0u);
  put_u32(MODE_ID, 1);
  EXPECT_EQ(text(call(GET, 0, 2)), u"two");
  EXPECT_EQ(call(FIND, 0, 2), 0u);
  put_u32(MODE_ID, 0);
  const size_t before = log_lines().size();
  EXPECT_EQ(text(call(FIND, 0, 2)), u"two");
  for (u32 id : {3u, 5u, 10u}) EXPECT_EQ(call(FIND, 0, id), 0u);
  EXPECT_EQ(call(FIND, 3, 1), 0u);
  EXPECT_EQ(log_lines().size(), before);
}

TEST_F(StringBanks, BinarySearchEndsOnTheUpperCandidate) {
  id_block(BLOCK0, {{3, u"c"}});
  EXPECT_EQ(call<s32>(BSEARCH_ID, BLOCK0 + SB_ENTRIES, 0, 0, 3), 0);  // N = 0: one entry
  EXPECT_EQ(call<s32>(BSEARCH_ID, BLOCK0 + SB_ENTRIES, 0, 0, 4), -1);
  id_block(BLOCK0, {{1, u"a"}, {4, u"b"}, {0x80000000, u"c"}, {0xfffffffe, u"d"}});
  for (u32 i = 0; i < 4; ++i) {
    const u32 id = get_u32(BLOCK0 + SB_ENTRIES + SB_ID_BYTES * i);
    EXPECT_EQ(call<s32>(BSEARCH_ID, BLOCK0 + SB_ENTRIES, 0, 3, id), s32(i));  // unsigned order
  }
  for (u32 id : {0u, 2u, 0xffffffffu}) EXPECT_EQ(call<s32>(BSEARCH_ID, BLOCK0 + SB_ENTRIES, 0, 3, id), -1);

  // Game data whose entries would run past the end of memory, or a negative last index, offers
  // no entry to the lookups.
  constexpr u32 NEAR_END = 0x2000000 - 64;
  id_block(NEAR_END, {{1, u"a"}});
  for (u32 last : {1000000u, 0xffffffffu}) {
    put_u32(NEAR_END + SB_LAST, last);
    set_bank(0, NEAR_END);
    EXPECT_EQ(call(FIND, 0, 1), 0u);
    EXPECT_EQ(text(call(GET, 0, 1)), u"?");
    EXPECT_EQ(log_lines().back(), "no id 1 0 0");
  }
  put_u32(NEAR_END + SB_LAST, 0);
  EXPECT_EQ(text(call(GET, 0, 1)), u"a");
}

TEST_F(StringBanks, LookupsByName) {
  // A name-form block sorted without regard to case.
  const char* names[] = {"Apple", "banana", "Cherry", "empty"};
  put_u32(NAMES + SB_LAST, 3);
  u32 text_at = SB_ENTRIES + SB_NAME_BYTES * 4;
  for (u32 i = 0; i < 4; ++i) {
    const u32 e = NAMES + SB_ENTRIES + SB_NAME_BYTES * i;
    put_string(e, names[i]);
    put_u32(e + SB_NAME_OFFSET, i == 3 ? 0 : text_at);
    put_u16string(NAMES + text_at, std::u16string(1, char16_t('A' + i)));
    text_at += 4;
  }
  set_bank(2, NAMES);
  constexpr u32 NAME = 0x505000;
  struct Case {
    const char* name;
    std::u16string want;  // "" for 0
  } cases[] = {{"apple", u"A"}, {"BANANA", u"B"}, {"cherry", u"C"}, {"date", u""}, {"empty", u""}};
  for (const auto& k : cases) {
    put_string(NAME, k.name);
    const u32 r = call(GET_BY_NAME, 2, NAME);
    EXPECT_EQ(r == 0 ? u"" : text(r), k.want) << k.name;
  }
  put_string(NAME, "Cherry");
  EXPECT_EQ(call<s32>(BSEARCH_NAME, NAMES + SB_ENTRIES, 0, 3, NAME), 2);
  EXPECT_EQ(call(GET_BY_NAME, 3, NAME), 0u);  // no such bank
  put_u32(MODE_ID, 1);
  EXPECT_EQ(call(GET_BY_NAME, 2, NAME), 0u);  // no fallback to variant 0
}

}  // namespace strings_test
}  // namespace front_end_test
