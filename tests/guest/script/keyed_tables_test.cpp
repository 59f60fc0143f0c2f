// Keyed tables: attach with its checks and relocation, the lookups, the counted-table lookup and
// the item object constructors.
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/null_page.h"

namespace keyed_tables_test {

constexpr u32 TABLE = 0x3ba840, IMAGE = 0x400000, T16 = 0x300000, CALLBACK = 0x0f0200;
constexpr u32 MAGIC = 0x383468;
constexpr u32 INIT = 0x24f000, ATTACH = 0x24f040, MAGIC_OK = 0x24eef0, VERSION_OK = 0x24ef50;
constexpr u32 RELOCATE = 0x24ef80, COUNT = 0x24f0f0, RECORD = 0x24f110, BSEARCH_PAIR = 0x24f180;
constexpr u32 BSEARCH_RANGE = 0x24f260, WALK = 0x24f1c0, TABLE16_FIND = 0x24eea0;
constexpr u32 CTORS[] = {0x24f370, 0x24f3d0, 0x24f430, 0x24f460, 0x24f4a0};
constexpr u32 VTABLES[] = {0x395850, 0x395840, 0x395860, 0x395870, 0x395880};

struct Item {
  s32 kind;
  u32 data;  // offset from the image start, 0 for none
};
struct Record {
  s32 key1, key2;
  std::vector<Item> items;
};

class KeyedTables : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_string(MAGIC, "KEYT");
    put_string(0x383470, "bad magic\n");
    put_string(0x3834a0, "version %.1f, want %.1f\n");
  }

  // An image of the records at `at`, in the given order; the record offsets it holds.
  std::vector<u32> image(const std::vector<Record>& records, u32 at = IMAGE, f32 version = 2.0f) {
    put_string(at, "KEYT");
    put_u32(at + 4, std::bit_cast<u32>(version));
    put_u32(at + 8, u32(records.size()));
    u32 offset = 12 + 4 * u32(records.size());
    std::vector<u32> offsets;
    for (size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      put_u32(at + 12 + 4 * u32(i), offset);
      offsets.push_back(offset);
      put_words(at + offset, {u32(r.key1), u32(r.key2), u32(r.items.size())});
      for (size_t j = 0; j < r.items.size(); ++j)
        put_words(at + offset + 12 + 16 * u32(j), {u32(r.items[j].kind), 0, r.items[j].data, 0});
      offset += 12 + 16 * u32(r.items.size());
    }
    return offsets;
  }
  u32 attach(u32 at = IMAGE) { return call<u32>(ATTACH, TABLE, at); }
  u32 find(s32 k1, s32 k2) { return call<u32>(BSEARCH_PAIR, TABLE, k1, k2); }

  std::vector<std::string> log_lines() {
    constexpr u32 RING = 0x3bdb50, OLDEST = RING + 20, CURRENT = RING + 24, SLOTS = RING + 64;
    std::vector<std::string> lines;
    for (u32 i = get_u32(OLDEST); i != get_u32(CURRENT); i = (i + 1) % 200)
      lines.push_back(get_string(SLOTS + 128 * i, 128));
    return lines;
  }
};

TEST_F(KeyedTables, Table16FindReturnsTheFirstMatchingValue) {
  put_words(T16 + 12, {5, 0, 0, 0x50, 9, 0, 0, 0x90, 5, 0, 0, 0x55});
  struct Case {
    s32 count, key;
    u32 value;
  };
  const Case cases[] = {{3, 5, 0x50}, {3, 9, 0x90}, {3, 4, 0}, {1, 9, 0},
                        {0, 5, 0},    {-1, 5, 0},   {-3, 9, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.count) + "/" + std::to_string(k.key));
    put_u32(T16 + 8, u32(k.count));
    EXPECT_EQ(call<u32>(TABLE16_FIND, T16, k.key), k.value);
  }
  // The table carries no size: a count past the memory holding it stops at the end of RAM, with
  // no read beyond it (a key found in its last entry still counts).
  constexpr u32 LAST = 0x2000000 - 12 - 2 * 16;
  put_u32(LAST + 8, 0x7fffffff);
  put_words(LAST + 12, {1, 0, 0, 0x10, 2, 0, 0, 0x20});
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(TABLE16_FIND, LAST, 2), 0x20u);
  EXPECT_EQ(call<u32>(TABLE16_FIND, LAST, 3), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("[io]"), std::string::npos);
  // No table (0), one in the page at address 0, where no table lies, or one whose count word
  // would wrap into it holds nothing.
  for (u32 t : {0u, 0x10u, 0xef0u, 0xfffffffcu})
    EXPECT_EQ(call<u32>(TABLE16_FIND, t, 1), 0u) << t;
}

// The page at address 0 holds no image and no table through whichever view of RAM it is named:
// an image planted there whole is refused with one line and read nowhere, a counted table planted
// there holds nothing.
TEST_F(KeyedTables, AnImageOrATableInThePageAtAddressZeroIsNoneInAnyView) {
  for (const u32 at : {0x40u, 0x20000040u, 0x30000040u}) {
    SCOPED_TRACE(testing::Message() << std::hex << at);
    host::diag_limits_reset();
    image({}, 0x40);
    put_u32(TABLE, 0x777);
    const u64 reached = test::null_page_reached();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(MAGIC_OK, at), 0u);
    EXPECT_EQ(attach(at), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    char line[64];
    std::snprintf(line, sizeof line, "[keytable] no image at %08x: refused\n", at);
    EXPECT_EQ(err, std::string(line) + line);
    EXPECT_EQ(get_u32(TABLE), 0u) << "the slot holds no image";
    put_words(0x40, {1, 1, 1, 7, 0, 0, 0x1234});  // keys, count 1, item {kind 7, value 0x1234}
    EXPECT_EQ(call<u32>(TABLE16_FIND, at, 7), 0u);
    EXPECT_EQ(test::null_page_reached(), reached) << "the page was read";
  }
}

TEST_F(KeyedTables, AttachRelocatesOnceAndTheBinarySearchFindsKeyPairs) {
  const std::vector<Record> records = {{-4, 2, {}},
                                       {1, 1, {{1003, 0x800}, {1005, 0}}},
                                       {1, 5, {{9000, 0x900}}},
                                       {2, 0, {}},
                                       {3, 7, {}}};
  const std::vector<u32> offsets = image(records);
  EXPECT_EQ(call<s32>(COUNT, TABLE), 0) << "empty before attach";
  ASSERT_EQ(attach(), 1u);
  EXPECT_EQ(get_u32(TABLE), IMAGE);
  EXPECT_EQ(call<s32>(COUNT, TABLE), 5);
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(call<u32>(RECORD, TABLE, i), IMAGE + offsets[i]);
  for (s32 bad : {-1, 5, 1 << 30}) EXPECT_EQ(call<u32>(RECORD, TABLE, bad), 0u) << bad;
  // item data: non-zero offsets become addresses, 0 stays 0
  EXPECT_EQ(get_u32(IMAGE + offsets[1] + 12 + 8), IMAGE + 0x800);
  EXPECT_EQ(get_u32(IMAGE + offsets[1] + 28 + 8), 0u);
  EXPECT_EQ(get_u32(IMAGE + offsets[2] + 12 + 8), IMAGE + 0x900);
  // the records as counted tables of 16-byte items
  EXPECT_EQ(call<u32>(TABLE16_FIND, IMAGE + offsets[1], 1005), 0u) << "value words still 0";
  struct Case {
    s32 key1, key2;
    int record;  // -1: none
  };
  const Case cases[] = {{1, 5, 2},  {3, 7, 4},  {-4, 2, 0}, {1, 1, 1},   {2, 0, 3},
                        {2, 1, -1}, {0, 0, -1}, {3, 8, -1}, {-5, 0, -1}, {4, 0, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.key1) + "," + std::to_string(k.key2));
    EXPECT_EQ(find(k.key1, k.key2), k.record < 0 ? 0 : IMAGE + offsets[size_t(k.record)]);
  }
  EXPECT_EQ(call<u32>(BSEARCH_RANGE, TABLE, 2, 1, 1, 5), 0u) << "an empty range";
  EXPECT_EQ(call<u32>(BSEARCH_RANGE, TABLE, 3, 4, 1, 5), 0u) << "outside the range searched";
  EXPECT_EQ(log_lines().size(), 0u);
}

TEST_F(KeyedTables, SmallTablesAndEmptyOnes) {
  const std::vector<u32> one = image({{6, 6, {}}});
  ASSERT_EQ(attach(), 1u);
  EXPECT_EQ(find(6, 6), IMAGE + one[0]);
  EXPECT_EQ(find(6, 7), 0u);
  EXPECT_EQ(find(7, 6), 0u);
  image({});
  ASSERT_EQ(attach(), 1u);
  EXPECT_EQ(find(0, 0), 0u);
  EXPECT_EQ(call<u32>(RECORD, TABLE, 0), 0u);
  // a cleared slot (the game stores 0) is empty for every operation
  put_u32(TABLE, 0);
  EXPECT_EQ(find(6, 6), 0u);
  EXPECT_EQ(call<s32>(COUNT, TABLE), 0);
  call<void>(WALK, TABLE, 6, CALLBACK);  // no callback planted: reaching it would stop the test
  put_u32(TABLE, 0x1234);
  EXPECT_EQ(call<u32>(INIT, TABLE), TABLE);
  EXPECT_EQ(get_u32(TABLE), 0u);
}

TEST_F(KeyedTables, AttachRefusesWrongMagicAndVersion) {
  struct Case {
    const char* magic;
    f32 version;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"KEYX", 2.0f, {"bad magic"}},
      {"KEYT", 2.5f, {"version 2.5, want 2.0"}},
      {"XEYT", 2.5f, {"bad magic"}},  // the magic is tested first
      {"KEYT", std::bit_cast<f32>(0x7fc00000u), {"version nan, want 2.0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.magic);
    guest::log_clear(ctx);
    const std::vector<u32> offsets = image({{1, 1, {{1, 0x40}}}}, IMAGE, k.version);
    put_string(IMAGE, k.magic);
    put_u32(TABLE, 0x777);
    EXPECT_EQ(attach(), 0u);
    EXPECT_EQ(get_u32(TABLE), 0u) << "left empty";
    EXPECT_EQ(call<s32>(COUNT, TABLE), 0);
    EXPECT_EQ(get_u32(IMAGE + 12), offsets[0]) << "not relocated";
    EXPECT_EQ(get_u32(IMAGE + offsets[0] + 20), 0x40u);
    EXPECT_EQ(log_lines(), k.lines);
  }
  // No image (a slot without a directory) is refused with one line and changes nothing; its magic
  // is not read at address 0.
  put_u32(TABLE, 0x777);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(attach(0), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[keytable] no image at 00000000: refused\n");
  EXPECT_EQ(get_u32(TABLE), 0x777u) << "an image of 0 changes nothing";
  for (const u32 image : {0u, 1u, 0xeffu}) {  // nor is one in the page at address 0 read
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(MAGIC_OK, image), 0u);
    char line[64];
    std::snprintf(line, sizeof line, "[keytable] no image at %08x: refused\n", image);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  }
  put_string(IMAGE, "KEYX");
  EXPECT_EQ(call<u32>(MAGIC_OK, IMAGE), 0u);
  put_string(IMAGE, "KEYT");
  EXPECT_EQ(call<u32>(MAGIC_OK, IMAGE), 1u);
  put_u32(IMAGE + 4, std::bit_cast<u32>(2.0f));
  EXPECT_EQ(call<u32>(VERSION_OK, IMAGE), 1u);
}

// Layouts that would make relocation write outside the image or twice to one word are refused
// like a wrong version, and the image is left as it was.
TEST_F(KeyedTables, AttachRefusesImagesWhoseLayoutLeavesTheImage) {
  struct Case {
    const char* what;
    u32 at;
    u32 word, value;  // one word of the image changed after it is written
  };
  const std::vector<Record> records = {{1, 1, {{1, 0x40}}}, {2, 2, {{2, 0x80}}}};
  // offsets: table at 12 (two words), record 0 at 20 (12 + 16), record 1 at 48
  const Case cases[] = {
      {"negative record count", IMAGE, 8, 0x80000000},
      {"record table beyond memory", 0x1ffff00, 8, 100},
      {"record beyond memory", IMAGE, 16, 0x1f00000},
      {"unaligned record", IMAGE, 16, 50},
      {"record inside the record table", IMAGE, 16, 8},
      {"two entries for one record", IMAGE, 16, 20},
      {"overlapping records", IMAGE, 16, 24},
      {"item list beyond memory", IMAGE, 28, 0x10000000},
      {"item data outside memory", IMAGE, 40, 0x7fff0000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    image(records, k.at);
    put_u32(k.at + k.word, k.value);
    std::vector<u32> before;
    for (u32 i = 0; i < 20; ++i) before.push_back(get_u32(k.at + 4 * i));
    testing::internal::CaptureStderr();
    EXPECT_EQ(attach(k.at), 0u);
    const std::string diag = testing::internal::GetCapturedStderr();
    EXPECT_NE(diag.find("[keytable]"), std::string::npos) << diag;
    EXPECT_EQ(get_u32(TABLE), 0u);
    for (u32 i = 0; i < 20; ++i) EXPECT_EQ(get_u32(k.at + 4 * i), before[i]) << i;
  }
  // the unchanged image is accepted at the end of RAM too
  image(records, 0x1ffff00);
  EXPECT_EQ(attach(0x1ffff00), 1u);
}

TEST_F(KeyedTables, RelocateAddsTheBaseEachTime) {
  const std::vector<u32> offsets = image({{1, 1, {{1, 0x40}, {2, 0}}}});
  call<void>(RELOCATE, IMAGE, IMAGE);
  const u32 r = IMAGE + offsets[0];
  EXPECT_EQ(get_u32(IMAGE + 12), r);
  EXPECT_EQ(get_u32(r + 20), IMAGE + 0x40);
  EXPECT_EQ(get_u32(r + 36), 0u) << "0 stays 0";
  call<void>(RELOCATE, IMAGE, IMAGE);
  EXPECT_EQ(get_u32(IMAGE + 12), r + IMAGE) << "a second relocation adds the base again";
}

TEST_F(KeyedTables, WalkVisitsTheRecordsOfOneKeyInOrder) {
  const std::vector<u32> offsets =
      image({{1, 0, {}}, {2, 0, {}}, {2, 3, {}}, {2, 9, {}}, {3, 0, {}}});
  ASSERT_EQ(attach(), 1u);
  std::vector<u32> visited;
  u32 stop_after = 99;
  bool clear = false;
  on_call(CALLBACK, [&](GuestContext& c) {
    visited.push_back(reg_u32(c, R_A0));
    if (clear) put_u32(TABLE, 0);
    reg_set_u32(c, R_V0, visited.size() >= stop_after ? 0 : 1);
  });
  call<void>(WALK, TABLE, 2, CALLBACK);
  EXPECT_EQ(visited,
            (std::vector<u32>{IMAGE + offsets[1], IMAGE + offsets[2], IMAGE + offsets[3]}));
  visited.clear();
  stop_after = 1;
  call<void>(WALK, TABLE, 2, CALLBACK);
  EXPECT_EQ(visited.size(), 1u) << "a callback that returns 0 ends the walk";
  visited.clear();
  stop_after = 99;
  clear = true;
  call<void>(WALK, TABLE, 2, CALLBACK);
  EXPECT_EQ(visited.size(), 1u) << "a callback that empties the table ends the walk";
  visited.clear();
  call<void>(WALK, TABLE, 7, CALLBACK);
  EXPECT_TRUE(visited.empty());
}

TEST_F(KeyedTables, ItemObjectsGetTheirClassAndData) {
  for (u32 k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const u32 object = 0x500000 + 32 * k, data = 0x510000 + 0x100 * k;
    put_words(object, {0xeeeeeeee, 0xeeeeeeee, 0xeeeeeeee, 0xeeeeeeee, 0xdddddddd, 0xeeeeeeee});
    put_u32(data + guest::SEQSCENE_RECORDS, 0x40);
    EXPECT_EQ(call<u32>(CTORS[k], object, data), object);
    EXPECT_EQ(get_u32(object), VTABLES[k]);
    EXPECT_EQ(get_u32(object + 4), 0u);
    EXPECT_EQ(get_u32(object + 8), 0u);
    EXPECT_EQ(get_u32(object + 12), 0u);
    EXPECT_EQ(get_u32(object + 16), 0xddddddddu) << "not set by the constructors";
    EXPECT_EQ(get_u32(object + 20), data);
  }
  // only the first class relocates its data's record chain
  for (u32 k = 0; k < 5; ++k) {
    const u32 records = 0x510000 + 0x100 * k + guest::SEQSCENE_RECORDS;
    EXPECT_EQ(get_u32(records), k == 0 ? 0x510040u : 0x40u) << k;
  }
}

}  // namespace keyed_tables_test
