/*
 * Checks the category 4 loader and the pair index it builds for fast lookups. A record carries
 * lists of subjects, first kinds and second kinds; LOAD_4 parses these texts, gives the subject
 * keys small numbers through a byte map, and enters the record's number in a byte array.
 * FIND_4_PAIR maps its arguments the same way and reads one cell of that array, so lookups depend
 * on the map and the index of the last load. The later tests push keys, row counts, variants and
 * repeated combinations past what the index can hold.
 */
#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace cat4_test {

constexpr u32 COL_SUBJECTS = 0x36b408, COL_SECONDS = 0x36b420, COL_FIRSTS = 0x36b430;
constexpr u32 COL_VARIANT = 0x36b450, COL_RESULT = 0x36b5f8;
constexpr u32 COL_LIST_1 = 0x36b528, COL_LIST_5 = 0x36b570;

// One row to build. The three texts are number lists as the image stores them, and result goes to
// the +80 field, where a test can read it to tell which record a lookup found.
struct Pair {
  std::string subjects, seconds, firsts;
  s32 variant = 0;
  s32 result = 0;
};

class Category4 : public TablesTest {
 protected:
  // Builds one row per Pair, in order, so pairs[i] becomes rec(i).
  ImageBuilder image(const std::vector<Pair>& pairs) {
    ImageBuilder b;
    std::vector<std::array<u32, 3>> texts;
    for (const Pair& p : pairs)
      texts.push_back({b.text(p.subjects), b.text(p.seconds), b.text(p.firsts)});
    for (size_t i = 0; i < pairs.size(); ++i) {
      b.row().cell(col(COL_SUBJECTS), texts[i][0]).cell(col(COL_SECONDS), texts[i][1])
          .cell(col(COL_FIRSTS), texts[i][2]).cellf(col(COL_VARIANT), f32(pairs[i].variant))
          .cellf(col(COL_RESULT), f32(pairs[i].result));
    }
    return b;
  }
  u32 rec(u32 i) { return record(guest::TABLE4_RECORDS, 320, i); }
  // Follows the argument order of the guest function, in which the second kind comes before the
  // first.
  u32 find(s32 subject, s32 second, s32 first, u32 variant, s32 alt) {
    return call<u32>(FIND_4_PAIR, subject, second, first, variant, alt);
  }
  // The +80 of the record found, -1 for none.
  s32 result(s32 subject, s32 second, s32 first, u32 variant, s32 alt) {
    // Because -1 stands for no record, a test must not use -1 as a Pair's result.
    const u32 r = find(subject, second, first, variant, alt);
    return r ? get_s32(r + 80) : -1;
  }
  std::vector<s32> parse(const std::string& text, s32 maximum) {
    put_string(SCRATCH, text);
    // Fills the output with a pattern so that a write past the returned count can be seen. The
    // check below reads the word just after the last number, so the count has to stay below 16.
    for (u32 i = 0; i < 16; ++i) put_u32(SCRATCH + 0x100 + 4 * i, 0xeeeeeeee);
    const s32 n = call<s32>(PARSE_INTS, SCRATCH, SCRATCH + 0x100, maximum);
    std::vector<s32> out;
    for (s32 i = 0; i < n; ++i) out.push_back(get_s32(SCRATCH + 0x100 + 4 * u32(i)));
    EXPECT_EQ(get_u32(SCRATCH + 0x100 + 4 * u32(n)), 0xeeeeeeeeu) << "wrote past the count";
    return out;
  }
};

TEST_F(Category4, ParseIntsTakesNumbersAtDigitsAndMinus) {
  struct Case {
    std::string text;
    s32 maximum;
    std::vector<s32> want;
  };
  // A minus straight after a digit or another minus brings no further number: "1-2" gives 1 alone,
  // and "--5" gives a single 0. The literal with high bytes is written in pieces because a hex
  // escape would otherwise take the following digit as part of itself.
  const Case cases[] = {
      {"1,2,-3", 5, {1, 2, -3}},
      {"1-2", 5, {1}},
      {"--5", 5, {0}},
      {"1 2 3 4 5 6", 5, {1, 2, 3, 4, 5}},
      {"\xc8" "7\xff" "8", 5, {7, 8}},  // bytes above 0x7f only separate
      {"x", 5, {}},
      {"4 5", 0, {}},
      {"4 5", -1, {}},
  };
  for (const Case& k : cases) EXPECT_EQ(parse(k.text, k.maximum), k.want) << k.text;
}

TEST_F(Category4, LoadReadsListsCountsAndFields) {
  ImageBuilder b;
  const u32 list1 = b.text("1 2 3 4 5 6 7 8 9"), list5 = b.text("-4");
  const u32 subjects = b.text("3,4");
  const u32 long_list = b.text(std::string(62, ' ') + "12");  // the 64-byte buffer cuts "2"
  b.row().cell(col(COL_SUBJECTS), subjects).cell(col(COL_LIST_1), list1)
      .cell(col(COL_LIST_5), list5).cellf(col(0x36b608), 90.0f).cellf(col(0x36b500), 2.0f);
  b.row().cell(col(COL_FIRSTS), long_list);
  ASSERT_EQ(load(LOAD_4, b), 1u);
  const u32 r0 = rec(0), r1 = rec(1);
  EXPECT_EQ(get_s32(r0), -1);
  // +4 counts the subjects stored from +16, and +12 the first kinds stored from +56. A list has
  // five places, and unused ones hold -1, as at +24.
  EXPECT_EQ(get_s32(r0 + 4), 2);
  EXPECT_EQ(get_s32(r0 + 16), 3);
  EXPECT_EQ(get_s32(r0 + 20), 4);
  EXPECT_EQ(get_s32(r0 + 24), -1);
  EXPECT_EQ(get_s32(r0 + 8), 0);
  EXPECT_EQ(get_s32(r0 + 36), -1);
  // Nine numbers were given but the list has eight places, so the ninth is dropped and the count
  // is 8.
  EXPECT_EQ(get_s32(r0 + 140), 8);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_s32(r0 + 108 + 4 * i), s32(i + 1));
  EXPECT_EQ(get_s32(r0 + 284), 1);
  EXPECT_EQ(get_s32(r0 + 252), -4);
  EXPECT_EQ(get_s32(r0 + 256), -1);
  EXPECT_EQ(get_f32(r0 + 316), 90.0f);
  EXPECT_EQ(get_f32(r0 + 292), 2.0f);
  // Defaults.
  EXPECT_EQ(get_f32(r1 + 316), 180.0f);
  EXPECT_EQ(get_f32(r1 + 292), -1.0f);
  EXPECT_EQ(get_f32(r1 + 296), 1.0f);
  EXPECT_EQ(get_s32(r1 + 76), 0);
  // The second row's list was cut to 62 spaces and a "1", so it holds one number, 1, and not 12.
  EXPECT_EQ(get_s32(r1 + 12), 1);
  EXPECT_EQ(get_s32(r1 + 56), 1);
  // The five lists lie 36 bytes apart, eight numbers followed by their count at +32. The fifth
  // starts at 108 + 4 * 36 = 252.
  for (u32 list = 108; list < 288; list += 36) EXPECT_EQ(get_s32(r1 + list + 32), 0) << list;
}

TEST_F(Category4, IndexAnswersPairsBySideVariantAndAlternative) {
  // Kinds: 10 and 20 (first kind 10, second kind 20).
  ASSERT_EQ(load(LOAD_4, image({
                             {"10", "20", "10", 0, 100},  // subject is the first kind: side 0
                             {"20", "20", "10", 0, 101},  // subject is the second kind: side 1
                             {"10", "20", "10", 0, 102},  // same combination: alternative 1
                             {"10", "20", "10", 2, 103},  // another variant
                             {"30", "30", "30", 1, 104},  // subject equals both kinds: side 1
                         })),
            1u);
  EXPECT_EQ(get_s32(guest::PAIR_KEY_COUNT), 3);
  // Every pair of keys has 32 one-byte cells: 2 sides, 4 variants and 4 alternatives. Three keys
  // give 9 pairs, or 288 bytes.
  EXPECT_EQ(get_u32(guest::PAIR_INDEX_BYTES), 3u * 3 * 32);
  // The map turns a key into its number in the index; 255 marks a key that has none.
  EXPECT_EQ(get_u8(guest::PAIR_KEY_MAP + 10), 0);
  EXPECT_EQ(get_u8(guest::PAIR_KEY_MAP + 20), 1);
  EXPECT_EQ(get_u8(guest::PAIR_KEY_MAP + 30), 2);
  EXPECT_EQ(get_u8(guest::PAIR_KEY_MAP + 40), 255);

  // The kinds stay 20 and 10 while the subject picks the side: subject 10 finds 100 and subject 20
  // finds 101. A repeated combination takes the next alternative in row order, which is why 102 is
  // at alternative 1.
  EXPECT_EQ(result(10, 20, 10, 0, 0), 100);
  EXPECT_EQ(result(10, 20, 10, 0, 1), 102);
  EXPECT_EQ(result(10, 20, 10, 0, 2), -1);
  EXPECT_EQ(result(20, 20, 10, 0, 0), 101);
  EXPECT_EQ(result(10, 20, 10, 2, 0), 103);
  EXPECT_EQ(result(10, 20, 10, 1, 0), -1);
  EXPECT_EQ(result(30, 30, 30, 1, 0), 104);
  EXPECT_EQ(find(10, 20, 10, 0, 0), rec(0));

  // Arguments the lookup refuses, in the order it tests them.
  EXPECT_EQ(find(10, 20, 10, 0, 4), 0u);
  EXPECT_EQ(find(10, 20, 10, 0, -1), 0u);
  EXPECT_EQ(find(10, 20, 10, 4, 0), 0u);
  EXPECT_EQ(find(99, 20, 10, 0, 0), 0u);   // the subject is neither kind
  EXPECT_EQ(find(40, 40, 10, 0, 0), 0u);   // 40 is not mapped
  EXPECT_EQ(find(10, 20, 100, 0, 0), 0u);  // outside the map
  EXPECT_EQ(find(10, -1, 10, 0, 0), 0u);
}

TEST_F(Category4, FifthRecordOfACombinationIsLoggedAndLeftOut) {
  std::vector<Pair> pairs(5, Pair{"1", "1", "1", 3, 0});
  // Numbers the records by row, so the loop below also checks that alternatives are handed out in
  // row order.
  for (s32 i = 0; i < 5; ++i) pairs[i].result = i;
  ASSERT_EQ(load(LOAD_4, image(pairs)), 1u);
  for (s32 alt = 0; alt < 4; ++alt) EXPECT_EQ(result(1, 1, 1, 3, alt), alt);
  const std::vector<std::string> lines = log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "full"), 1);
}

TEST_F(Category4, NoSubjectKeysMeansNoIndex) {
  // Only the subject list is empty. The kinds 2 and 1 do not become keys by themselves, so the key
  // count is 0 and no index is allocated.
  ASSERT_EQ(load(LOAD_4, image({{"", "2", "1", 0, 5}})), 1u);
  EXPECT_EQ(get_s32(guest::PAIR_KEY_COUNT), 0);
  EXPECT_EQ(get_u32(guest::PAIR_INDEX), 0u);
  EXPECT_EQ(find(1, 2, 1, 0, 0), 0u);
  EXPECT_EQ(find(2, 2, 2, 0, 0), 0u);
}

// These arguments pass the other tests: the subject equals both kinds, and variant and alternative
// are in range. The lookup has to stop at the missing index.
TEST_F(Category4, LookupBeforeLoadFindsNothing) {
  // The key map is zero before the first load: every key looks mapped to index 0.
  EXPECT_EQ(find(0, 0, 0, 0, 0), 0u);
}

// Keys outside 0..99 stay out of the map and the index; other keys of the record still count.
TEST_F(Category4, KeysOutsideTheMapAreLeftOut) {
  ASSERT_EQ(load(LOAD_4, image({{"150 5 -2", "5 300", "5", 0, 9}})), 1u);
  // Of 150, 5, -2 and 300, just 5 lies within the map, so the record is entered under a single
  // key.
  EXPECT_EQ(get_s32(guest::PAIR_KEY_COUNT), 1);
  EXPECT_EQ(result(5, 5, 5, 0, 0), 9);
  EXPECT_EQ(find(150, 300, 150, 0, 0), 0u);
}

TEST_F(Category4, MoreRowsThanOneByteCanNameFailTheLoad) {
  ImageBuilder b;
  // An index cell is one byte and 255 means empty, which leaves 0 to 254 as record numbers: 255
  // rows fit and 256 do not. The refusal must come before the heap or the registry slot is
  // touched.
  for (int i = 0; i < 256; ++i) b.row();
  EXPECT_EQ(load(LOAD_4, b), 0u);
  EXPECT_EQ(heap_used(), 0u);
  EXPECT_EQ(slot_word(4, 0), 0u);
  ImageBuilder ok;
  for (int i = 0; i < 255; ++i) ok.row();
  EXPECT_EQ(load(LOAD_4, ok), 1u);
}

// A variant above 3 lands in the cells of another combination, never outside the index; one so
// large or negative that no cell is left is logged like a full combination.
TEST_F(Category4, LargeVariantStaysInsideTheIndex) {
  ASSERT_EQ(load(LOAD_4, image({{"1", "1", "1", 5, 7}, {"1", "1", "1", 1000000, 8},
                                {"1", "1", "1", -5, 9}})),
            1u);
  const u32 index = get_u32(guest::PAIR_INDEX), size = get_u32(guest::PAIR_INDEX_BYTES);
  // One key makes one pair, so the index is 32 cells. The loop counts those that are not 255, and
  // just the first of the three records may have got one.
  ASSERT_EQ(size, 32u);
  u32 entered = 0;
  for (u32 i = 0; i < size; ++i) entered += get_u8(index + i) != 255;
  EXPECT_EQ(entered, 1u);
  // Variants lie four to an alternative, so 5 = 4 + 1 reads back as variant 1, alternative 1.
  EXPECT_EQ(result(1, 1, 1, 1, 1), 7);  // variant 5 took variant 1's second alternative
  const std::vector<std::string> lines = log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "full"), 2);
}

}  // namespace cat4_test
}  // namespace tables_test
