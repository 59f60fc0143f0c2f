#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace cat9_test {

constexpr u32 COL_ID = 0x369990, COL_BLOCKS = 0x369998;

class Category9 : public TablesTest {
 protected:
  // A row with an id and a block list of entries {words, vector block}.
  struct Entry {
    std::vector<u32> words;
    std::vector<u32> vector;  // the block: count word first
    s32 word_count = -100;    // -100: the number of words
    u32 words_at = 0;         // 0: where the words were put
  };
  void add_row(ImageBuilder& b, s32 id, const std::vector<Entry>& entries) {
    std::vector<u32> list{u32(entries.size())};
    for (const Entry& e : entries) {
      const u32 words = b.words(e.words.empty() ? std::vector<u32>{0} : e.words);
      const u32 vector = e.vector.empty() ? 0 : b.words(e.vector);
      list.push_back(e.word_count == -100 ? u32(e.words.size()) : u32(e.word_count));
      list.push_back(e.words_at ? e.words_at : words);
      list.push_back(vector);
    }
    const u32 at = b.words(list);
    b.row().cellf(col(COL_ID), f32(id)).cell(col(COL_BLOCKS), at);
  }
  u32 rec(u32 i) { return record(guest::TABLE9_RECORDS, 12, i); }
  u32 element(u32 r, u32 i) { return get_u32(rec(r) + 8) + 100 * i; }
};

TEST_F(Category9, ElementsTakeWordsAndVectorBlocks) {
  ImageBuilder b;
  add_row(b, 7,
          {{{11, 12, 13}, {7, 21, 22, 23, 24, 25, 26, 27}},        // 7 words: the seventh dropped
           {{}, {8, 31, 32, 33, 34, 35, 36, 37, 38}},               // no words, a full block
           {std::vector<u32>(16, 5), {9, 1, 2, 3, 4, 5, 6, 7, 8, 9}}});  // 16 words, 9 in block
  b.row().cellf(col(COL_ID), 8.0f);  // no block column
  ASSERT_EQ(load(LOAD_9, b), 1u);

  EXPECT_EQ(get_s32(rec(0)), 7);
  EXPECT_EQ(get_u32(rec(0) + 4), 3u);
  const u32 e0 = element(0, 0), e1 = element(0, 1), e2 = element(0, 2);
  EXPECT_EQ(get_u32(e0), 3u);
  for (u32 j = 0; j < 3; ++j) EXPECT_EQ(get_u32(e0 + 4 + 4 * j), 11 + j);
  for (u32 j = 0; j < 6; ++j) EXPECT_EQ(get_u32(e0 + 68 + 4 * j), 21 + j);
  EXPECT_EQ(get_u32(e0 + 92), 0xffffffffu);
  EXPECT_EQ(get_u32(e0 + 96), 0xffffffffu);
  EXPECT_EQ(get_u32(e1), 0u);
  for (u32 j = 0; j < 6; ++j) EXPECT_EQ(get_u32(e1 + 68 + 4 * j), 31 + j);
  EXPECT_EQ(get_u32(e1 + 92), 37u);
  EXPECT_EQ(get_u32(e1 + 96), 38u);
  EXPECT_EQ(get_u32(e2), 16u);
  EXPECT_EQ(get_u32(e2 + 4 + 4 * 15), 5u);
  EXPECT_EQ(get_u32(e2 + 92), 7u);
  EXPECT_EQ(get_u32(e2 + 96), 8u);
  // A row without the block column keeps count 0 and array 0.
  EXPECT_EQ(get_s32(rec(1)), 8);
  EXPECT_EQ(get_u32(rec(1) + 4), 0u);
  EXPECT_EQ(get_u32(rec(1) + 8), 0u);
  EXPECT_EQ(slot_word(9, 0), IMAGE);
  EXPECT_EQ(slot_word(9, 8), 12u);
}

TEST_F(Category9, EmptyListKeepsDefaults) {
  ImageBuilder b;
  add_row(b, 3, {});
  ASSERT_EQ(load(LOAD_9, b), 1u);
  EXPECT_EQ(get_u32(rec(0) + 4), 0u);
  EXPECT_EQ(get_u32(rec(0) + 8), 0u);
}

// A block list that breaks a rule ends the load after the rows before it; the category stays
// registered.
TEST_F(Category9, BrokenBlockListsFailTheLoad) {
  struct Case {
    const char* what;
    Entry entry;
  };
  const Case cases[] = {
      {"17 words", {std::vector<u32>(17, 1), {6, 1, 2, 3, 4, 5, 6}}},
      {"vector of 5", {{1}, {5, 1, 2, 3, 4, 5}}},
      {"no vector block", {{1}, {}}},
      {"words beyond the image", {{1, 2}, {6, 1, 2, 3, 4, 5, 6}, -100, 0x7fffff00}},
      {"negative word count passes", {{}, {6, 1, 2, 3, 4, 5, 6}, -3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ImageBuilder b;
    add_row(b, 1, {{{1, 2}, {6, 1, 2, 3, 4, 5, 6}}});
    add_row(b, 2, {k.entry});
    add_row(b, 3, {{{1, 2}, {6, 1, 2, 3, 4, 5, 6}}});
    const bool passes = k.entry.word_count == -3;
    EXPECT_EQ(load(LOAD_9, b), passes ? 1u : 0u);
    EXPECT_EQ(slot_word(9, 0), IMAGE);
    EXPECT_EQ(get_s32(rec(0)), 1);
    EXPECT_EQ(get_s32(rec(1)), 2);
    if (passes) {
      EXPECT_EQ(get_s32(element(1, 0)), -3);
      EXPECT_EQ(get_s32(rec(2)), 3);
    } else {
      EXPECT_NE(get_s32(rec(2)), 3);  // the third row was never read
    }
  }
}

TEST_F(Category9, ListOutsideTheImageIsRefusedBeforeAllocation) {
  ImageBuilder b;
  b.row().cellf(col(COL_ID), 1.0f).cell(col(COL_BLOCKS), 0x7fffff00);  // offset beyond RAM
  EXPECT_EQ(load(LOAD_9, b), 0u);
  EXPECT_EQ(heap_used(), 0u);
  EXPECT_EQ(slot_word(9, 0), 0u);

  // Entries beyond the memory of the image: the count is checked before anything is taken.
  ImageBuilder big;
  const u32 list = big.words({0x00ffffff});
  big.row().cellf(col(COL_ID), 1.0f).cell(col(COL_BLOCKS), list);
  const u32 used = heap_used();
  EXPECT_EQ(load(LOAD_9, big, 0x1f00000), 0u);
  EXPECT_EQ(heap_used() - used, 16u);  // the record of the row only
}

// Elements the heap would place over rows still to be read end the load.
TEST_F(Category9, ElementsOverlappingTheRowsEndTheLoad) {
  ImageBuilder b;
  add_row(b, 1, {{{1}, {6, 1, 2, 3, 4, 5, 6}}, {{2}, {6, 1, 2, 3, 4, 5, 6}},
                 {{3}, {6, 1, 2, 3, 4, 5, 6}}});
  // The record array takes the first 16 bytes of the heap; the elements would follow it.
  EXPECT_EQ(load(LOAD_9, b, HEAP + 0x100), 0u);
  EXPECT_EQ(slot_word(9, 0), HEAP + 0x100);
  EXPECT_EQ(get_u32(rec(0) + 4), 0u);
}

TEST_F(TablesTest, Category11ReadsNumbersAndKeepsTheDefaultName) {
  ImageBuilder b;
  const u32 name = b.text("Lantern");
  const u32 long_name = b.text(std::string(40, 'x'));
  b.row().cellf(col(0x36af78), 4.0f).cell(col(0x36af70), name).cellf(col(0x36b0b0), 0.5f)
      .cellf(col(0x36b038), 9.7f);
  b.row();
  b.row().cell(col(0x36af70), long_name);
  ASSERT_EQ(load(LOAD_11, b), 1u);
  const u32 r0 = record(guest::TABLE11_RECORDS, 100, 0), r1 = r0 + 100, r2 = r0 + 200;
  EXPECT_EQ(get_s32(r0), 4);
  EXPECT_EQ(get_string(r0 + 4), "Lantern");
  EXPECT_EQ(get_f32(r0 + 76), 0.5f);
  EXPECT_EQ(get_s32(r0 + 80), 9);
  EXPECT_EQ(get_f32(r0 + 72), 2.0f);
  // Defaults of a row without cells.
  EXPECT_EQ(get_s32(r1), -1);
  EXPECT_EQ(get_string(r1 + 4), "Unnamed");
  const std::pair<u32, f32> floats[] = {{36, 1.0f}, {40, 0.0f}, {60, 0.0f}, {64, 1.0f},
                                        {68, 1.0f}, {72, 2.0f}, {76, 0.25f}, {84, 1.0f},
                                        {88, 1.0f}, {92, 1.0f}};
  for (auto [offset, value] : floats) EXPECT_EQ(get_u32(r1 + offset), F(value)) << offset;
  EXPECT_EQ(get_s32(r1 + 80), 1);
  EXPECT_EQ(get_s32(r1 + 96), 0);
  // A name longer than its field is cut to 31 characters.
  EXPECT_EQ(get_string(r2 + 4), std::string(31, 'x'));
  EXPECT_EQ(get_u32(r2 + 36), F(1.0f));
}

TEST_F(TablesTest, Category16KeepsIdMinusOne) {
  ImageBuilder b;
  b.row().cellf(col(0x36af18), 5.0f).cellf(col(0x36af20), -2.0f);
  b.row();
  ASSERT_EQ(load(LOAD_16, b), 1u);
  const u32 r0 = record(guest::TABLE16_RECORDS, 12, 0);
  EXPECT_EQ(get_s32(r0), -1);
  EXPECT_EQ(get_s32(r0 + 4), 5);
  EXPECT_EQ(get_s32(r0 + 8), -2);
  EXPECT_EQ(get_s32(r0 + 12), -1);
  EXPECT_EQ(get_s32(r0 + 16), -1);
  EXPECT_EQ(get_s32(r0 + 20), -1);
}

}  // namespace cat9_test
}  // namespace tables_test
