/*
 * Covers category 0, whose 556-byte records carry plain fields, angles, a bit set and an optional
 * array of elements built from block lists. The tests plant an image, run the guest load, and
 * compare record bytes, slot words and log lines. Further tests run the scaling pass and the
 * lookups by name and id over the loaded records. Lists that break a rule make the load return 0,
 * yet the category stays registered with the rows read up to then.
 */
#include "tests/guest/tables/tables_fixture.h"
#include "tests/support/null_page.h"

namespace tables_test {
namespace category_0_test {

constexpr u32 COL_ID = 0x369fd8, COL_NAME = 0x369fd0, COL_COUNT = 0x369ff8;
constexpr u32 COL_SWITCH = 0x36a3d0, COL_ANGLE_A = 0x36a150, COL_ANGLE_B = 0x36a180;
constexpr u32 COL_FLOAT64 = 0x36a050, COL_BOOL388 = 0x36aae0, COL_INT372 = 0x36ae40;
constexpr u32 COL_BITS = 0x36aea0, COL_BLOCKS = 0x36aeb8;
// An element is a count word, room for 32 words from +4, and five vector words from +132: 4 + 128
// + 20 = 152.
constexpr u32 RECORD = 556, ELEMENT = 152;

class Category0 : public TablesTest {
 protected:
  // Read from guest memory at each call, so the address is valid only after a load has set it.
  u32 records() { return get_u32(guest::TABLE0_RECORDS); }
  u32 record(u32 i) { return records() + RECORD * i; }
  // Inside this fixture load and record take these short forms, which hide any wider ones from the
  // base. The result is the guest routine's own: 1 on success, 0 when the load ends early.
  u32 load(const ImageBuilder& b) {
    plant(b);
    return call<u32>(LOAD_0, IMAGE);
  }
  // A block entry: m words, then a vector block of k words.
  struct Entry {
    std::vector<u32> words;
    // The first word is the count of the words that follow. Left empty, the entry gets offset 0,
    // meaning no vector block.
    std::vector<u32> vector;
    // A count of its own lets a test claim words that are not there, such as 4 with an empty list.
    s32 m = -1000;  // the word count stored; -1000: the size of words
  };
  // The block list of `entries`, its offset for the block column.
  u32 blocks(ImageBuilder& b, const std::vector<Entry>& entries) {
    // The list is the entry count followed by three words per entry: word count, offset of the
    // words, offset of the vector block. Two entries make 7 words.
    std::vector<u32> list = {u32(entries.size())};
    for (const Entry& e : entries) {
      const u32 words = e.words.empty() ? 0 : b.words(e.words);
      const u32 vector = e.vector.empty() ? 0 : b.words(e.vector);
      list.insert(list.end(), {e.m == -1000 ? u32(e.words.size()) : u32(e.m), words, vector});
    }
    return b.words(list);
  }
};

TEST_F(Category0, ARowWithoutCellsHoldsExactlyTheDefaults) {
  ImageBuilder b;
  b.row();
  put_u32(HEAP, 0xa5a5a5a5);  // stale heap bytes where the record goes
  ASSERT_EQ(load(b), 1u);
  // The whole record is compared with the defaults table, so a stray write to any of the 556 bytes
  // fails here. The single checks below pin some values independently of that table.
  std::vector<u8> expected = defaults_of(DEFAULTS_0, RECORD);
  EXPECT_EQ(get_bytes(record(0), RECORD), expected);
  // a few defaults, bit for bit
  EXPECT_EQ(get_u32(record(0) + 0), u32(-1));
  EXPECT_EQ(get_u32(record(0) + 44), 1u);
  EXPECT_EQ(get_u32(record(0) + 48), 1u);
  EXPECT_EQ(get_f32(record(0) + 64), 80.0f);
  EXPECT_EQ(get_f32(record(0) + 244), 8.11f);
  EXPECT_EQ(get_f32(record(0) + 472), -1.0f);
  EXPECT_EQ(get_u32(record(0) + 504), u32(-1));
  EXPECT_EQ(get_f32(record(0) + 544), 1.0f);
  // the angles keep their defaults, already in radians
  EXPECT_EQ(get_u32(record(0) + 96), F(1.0471976f));
  EXPECT_EQ(get_u32(record(0) + 104), F(0.5235988f));
  EXPECT_EQ(get_u32(record(0) + 384), 0u) << "no bit-set column";
  EXPECT_EQ(get_u32(record(0) + 548), 0u);
  EXPECT_EQ(get_u32(record(0) + 552), 0u);
  EXPECT_EQ(get_string(record(0) + 4), "") << "cleared, not stale heap bytes";
  // The slot keeps the image address, the record array and the record size, in that order.
  EXPECT_EQ(slot_word(0, 0), IMAGE);
  EXPECT_EQ(slot_word(0, 4), records());
  EXPECT_EQ(slot_word(0, 8), RECORD);
  EXPECT_EQ(get_u32(guest::TABLE0_IMAGE), IMAGE);
  // Comparing the whole list also shows that the load logs nothing else.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"b0", "r0 1"}));
}

TEST_F(Category0, RowsFillTheirFields) {
  ImageBuilder b;
  b.row()
      .cell(col(COL_ID), F(12))
      .cell(col(COL_NAME), b.text("Runner"))
      .cell(col(COL_FLOAT64), F(2.5f))
      .cell(col(COL_BOOL388), F(1))
      .cell(col(COL_INT372), F(-7.5f))
      .cell(col(COL_ANGLE_A), F(90.0f))
      .cell(col(COL_ANGLE_B), F(-45.0f))
      .cell(col(COL_BITS), b.text("0 31"));
  b.row().cell(col(COL_ID), F(13)).cell(col(COL_NAME), b.text(std::string(40, 'n')));
  ASSERT_EQ(load(b), 1u);
  EXPECT_EQ(get_u32(record(0)), 12u);
  EXPECT_EQ(get_string(record(0) + 4), "Runner");
  EXPECT_EQ(get_f32(record(0) + 64), 2.5f);
  EXPECT_EQ(get_u8(record(0) + 388), 1);
  // The column holds a float, and -7.5 is cut toward zero to -7.
  EXPECT_EQ(get_u32(record(0) + 372), u32(-7));
  EXPECT_EQ(get_u32(record(0) + 96), F(1.5707964f)) << "degrees become radians";
  // Compared by bits, so a conversion to radians that rounds differently fails even when it is off
  // by one step.
  EXPECT_EQ(get_u32(record(0) + 104), F(-45.0f * 0.017453292f));
  // Bits 0 and 31 from the text "0 31"; a space separates the numbers here.
  EXPECT_EQ(get_u32(record(0) + 384), 0x80000001u);
  EXPECT_EQ(get_u32(record(1) + 384), 0u);  // no list: the parser's empty text
  // a name longer than its 32 bytes is cut, the next field untouched
  EXPECT_EQ(get_string(record(1) + 4), std::string(31, 'n'));
  EXPECT_EQ(get_u32(record(1) + 36), 0u);
}

TEST_F(Category0, BlockListsBecomeElements) {
  ImageBuilder b;
  // 32 words is the largest count an element can hold; 33 is refused in the next test.
  std::vector<u32> full(32);
  for (u32 i = 0; i < 32; ++i) full[i] = 100 + i;
  const std::vector<u32> vec = {5, F(1), F(2), F(3), F(4), F(5)};
  const u32 list = blocks(b, {{{7, 8, 9}, vec}, {full, vec}});
  b.row().cell(col(COL_BLOCKS), list);
  // A list that exists but has no entries, as opposed to a row without the column.
  b.row().cell(col(COL_BLOCKS), b.words({0}));
  ASSERT_EQ(load(b), 1u);
  ASSERT_EQ(get_u32(record(0) + 548), 2u);
  const u32 elements = get_u32(record(0) + 552);
  EXPECT_EQ(get_u32(elements), 3u);
  EXPECT_EQ(get_u32(elements + 4), 7u);
  EXPECT_EQ(get_u32(elements + 12), 9u);
  EXPECT_EQ(get_u32(elements + 16), 0u) << "the rest is not written";
  // The vector words sit at +132 whatever the word count is, here after just 3 words.
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(get_f32(elements + 132 + 4 * k), f32(k + 1));
  // The second element follows 152 bytes on, and all its 32 words must arrive without running into
  // its vector part.
  EXPECT_EQ(get_u32(elements + ELEMENT), 32u);
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(get_u32(elements + ELEMENT + 4 + 4 * i), 100 + i);
  // n = 0 leaves both words 0
  EXPECT_EQ(get_u32(record(1) + 548), 0u);
  EXPECT_EQ(get_u32(record(1) + 552), 0u);
}

// Four ways to break a list: more than 32 words, a vector count other than 5, no vector block, and
// words outside memory. The bad list is in the second of three rows, so the test can see how far
// the load came.
TEST_F(Category0, BadBlockListsEndTheLoadInTheRows) {
  const std::vector<u32> vec5 = {5, 1, 2, 3, 4, 5}, vec6 = {6, 1, 2, 3, 4, 5, 6};
  struct Case {
    const char* what;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"33 words", {{std::vector<u32>(33, 1), vec5}}},
      {"vector count 6", {{{1}, vec6}}},
      {"no vector block", {{{1}, {}}}},
      {"words beyond memory", {{{}, vec5, 4}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ImageBuilder b;
    b.row().cell(col(COL_ID), F(1));
    b.row().cell(col(COL_ID), F(2)).cell(col(COL_BLOCKS), blocks(b, k.entries));
    b.row().cell(col(COL_ID), F(3));
    // GoogleTest allows one stderr capture at a time, so the matching GetCapturedStderr below has
    // to run before the next case starts.
    testing::internal::CaptureStderr();
    if (std::string(k.what) == "words beyond memory") {
      // This case needs an offset the builder would not produce, so the image is planted first and
      // then patched in guest memory. Calling load(b) here would plant it again and undo the
      // patch.
      plant(b);
      // the entry's word offset points past the end of RAM
      const u32 first_row = IMAGE + get_u32(IMAGE + 16);
      // A row is a 4-byte head plus 8 bytes per cell. The first row takes 4 + 8; in the second, 16
      // more bytes pass its head, its id cell and the key of the block cell, reaching that cell's
      // value, the list offset.
      const u32 list = IMAGE + get_u32(first_row + 4 + 8 + 16);
      // Past the entry count and the entry's word count lies its words offset.
      put_u32(list + 4 + 4, 0x1fffffff);
      EXPECT_EQ(call<u32>(LOAD_0, IMAGE), 0u);
    } else {
      EXPECT_EQ(load(b), 0u);
    }
    testing::internal::GetCapturedStderr();
    // registered with the rows read so far
    EXPECT_EQ(slot_word(0, 0), IMAGE);
    // The second row's id is present although its list failed, so the record was partly filled
    // when the load stopped.
    EXPECT_EQ(get_u32(record(0)), 1u);
    EXPECT_EQ(get_u32(record(1)), 2u);
  }
}

// The count at +44 is the source and +48 the result. The switch at +184 must be non-zero for
// scaling; the first row leaves it out and is scaled, so its default is non-zero.
TEST_F(Category0, ScaleDerivesTheSecondCount) {
  ImageBuilder b;
  b.row().cell(col(COL_COUNT), F(7));
  b.row().cell(col(COL_COUNT), F(7)).cell(col(COL_SWITCH), F(0));
  b.row().cell(col(COL_COUNT), F(2000000000.0f));
  ASSERT_EQ(load(b), 1u);
  call<void>(SCALE_0, 1.5f);
  EXPECT_EQ(get_u32(record(0) + 48), 10u) << "7 x 1.5 = 10.5, truncated";
  EXPECT_EQ(get_u32(record(1) + 48), 7u) << "copied when +184 is 0";
  EXPECT_EQ(get_u32(record(2) + 48), 0x7fffffffu) << "saturated";
  call<void>(SCALE_0, 0.25f);
  // 7 x 0.25 = 1.75 gives 1. Scaling the earlier 10 would have given 2, so this shows the pass
  // starts from the stored count each time.
  EXPECT_EQ(get_u32(record(0) + 48), 1u);
  EXPECT_EQ(get_u32(record(1) + 48), 7u);
}

TEST_F(Category0, NamesAreFoundWithoutRegardToCase) {
  ImageBuilder b;
  b.row().cell(col(COL_ID), F(1)).cell(col(COL_NAME), b.text("GUARD"));
  b.row().cell(col(COL_ID), F(2)).cell(col(COL_NAME), b.text("Dog"));
  b.row().cell(col(COL_ID), F(3)).cell(col(COL_NAME), b.text("guard"));
  EXPECT_EQ(call<u32>(FIND_0, 0x250000), 0u) << "nothing loaded";
  ASSERT_EQ(load(b), 1u);
  put_string(0x250000, "gUaRd");
  // The third row's "guard" matches as well; the earlier record is returned.
  EXPECT_EQ(call<u32>(FIND_0, 0x250000), record(0));
  put_string(0x250000, "DOG");
  EXPECT_EQ(call<u32>(FIND_0, 0x250000), record(1));
  put_string(0x250000, "cat");
  EXPECT_EQ(call<u32>(FIND_0, 0x250000), 0u);
  EXPECT_EQ(call<u32>(FIND_0, 0), 0u);
  // The general search takes the category and an id, and must reach the same record as the name
  // did.
  EXPECT_EQ(call<u32>(TABLE_FIND, 0, 2), record(1));
}

// A name in the page at address 0 (a text word of 0 plus an offset) names no record, through
// whichever view of RAM it is given: the page holds a record's name, which is neither compared
// nor found, and nothing of the page is read.
TEST_F(Category0, ANameInThePageAtAddressZeroNamesNoRecordInAnyView) {
  ImageBuilder b;
  b.row().cell(col(COL_ID), F(1)).cell(col(COL_NAME), b.text("guard"));
  ASSERT_EQ(load(b), 1u);
  // The same text is put in the zero page and at an ordinary address. The lookup that succeeds
  // through the ordinary one shows that the later zeros come from the address, not from the name.
  put_string(0x40, "guard");
  put_string(0x250000, "guard");
  ASSERT_EQ(call<u32>(FIND_0, 0x250000), record(0)) << "the name itself is found";
  for (const u32 name : {0x40u, 0x20000040u, 0x30000040u}) {
    SCOPED_TRACE(testing::Message() << std::hex << name);
    // The counter is read just before the call, because the put_string above has itself touched
    // the page; only a change during the lookup counts.
    const u64 reached = test::null_page_reached();
    EXPECT_EQ(call<u32>(FIND_0, name), 0u);
    EXPECT_EQ(test::null_page_reached(), reached) << "the page was read";
  }
}

}  // namespace category_0_test
}  // namespace tables_test
