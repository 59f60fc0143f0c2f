/*
 * Checks how categories 5 and 6 turn table rows into records: defaults, text fields, ordered
 * ranges, lookup by id and a rescaling pass. Images are built row by row, loaded by the guest
 * routine, and read back at byte offsets from strides of 212 and 172 bytes. Lookup and scaling
 * work on the loaded table, so the tests also call them before a load to fix what happens then.
 * For scaling, the base at +36 is the input and +40 the result.
 */
#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace cat5_test {

constexpr u32 COL5_ID = 0x36b8c0, COL5_NAME = 0x36b8b0;
constexpr u32 COL5_R1_LOW = 0x36bd80, COL5_R1_HIGH = 0x36bdb0;
constexpr u32 COL5_R2_LOW = 0x36bde0, COL5_R2_HIGH = 0x36be00;
constexpr u32 COL6_ID = 0x36b730, COL6_BASE = 0x36b738, COL6_LINK = 0x36b808;

class Category5 : public TablesTest {
 protected:
  u32 rec(u32 i) { return record(guest::TABLE5_RECORDS, 212, i); }
};

// An upper bound below its lower bound is raised to it: 4 and 2 give 4, while 4 and 6 keep 6. The
// uppers are read at +156 for the first range and +164 for the second.
TEST_F(Category5, RangesAreOrdered) {
  struct Case {
    f32 low, high, want;
  };
  const Case cases[] = {{4.0f, 2.0f, 4.0f}, {4.0f, 6.0f, 6.0f}, {-1.0f, -1.0f, -1.0f}};
  ImageBuilder b;
  for (const Case& k : cases)
    b.row().cellf(col(COL5_R1_LOW), k.low).cellf(col(COL5_R1_HIGH), k.high)
        .cellf(col(COL5_R2_LOW), k.low).cellf(col(COL5_R2_HIGH), k.high);
  b.row().cellf(col(COL5_R2_LOW), 3.0f);  // the upper bound keeps its default 0.0: raised
  ASSERT_EQ(load(LOAD_5, b), 1u);
  for (u32 i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(get_f32(rec(i) + 156), cases[i].want) << i;
    EXPECT_EQ(get_f32(rec(i) + 164), cases[i].want) << i;
  }
  EXPECT_EQ(get_f32(rec(3) + 164), 3.0f);
  // The first range has no cells in this row, so raising the second range's bound must leave it at
  // 0.0.
  EXPECT_EQ(get_f32(rec(3) + 156), 0.0f);
}

TEST_F(Category5, FlagsDefaultsAndUnsetFields) {
  ImageBuilder b;
  const u32 name = b.text("Guard");
  b.row().cell(col(COL5_NAME), name).cellf(col(COL5_ID), 12.0f).cellf(col(0x36b910), 0.0f)
      .cellf(col(0x36bfc0), 0.5f).cellf(col(0x36bca0), 7.5f).cellf(col(0x36bbe0), 3.0f);
  b.row();
  ASSERT_EQ(load(LOAD_5, b), 1u);
  EXPECT_EQ(get_s32(rec(0)), 12);
  EXPECT_EQ(get_string(rec(0) + 4), "Guard");
  EXPECT_EQ(get_u8(rec(0) + 189), 0);  // default 1, the column gives 0.0
  EXPECT_EQ(get_u8(rec(0) + 188), 1);  // 0.5: non-zero bits
  EXPECT_EQ(get_f32(rec(0) + 132), 7.5f);
  EXPECT_EQ(get_s32(rec(0) + 108), 3);

  const u32 r1 = rec(1);
  EXPECT_EQ(get_string(r1 + 4), "");
  for (u32 f = 132; f <= 148; f += 4) EXPECT_EQ(get_u32(r1 + f), 0u) << f;
  // Raw bits again, so -1 words and floats sit in one list and a float that is off by one rounding
  // step fails.
  const std::pair<u32, u32> words[] = {
      {0, u32(-1)},        {36, 0},        {40, u32(-1)},    {44, F(50.0f)}, {48, F(45.0f)},
      {56, F(32.0f)},      {64, F(75.0f)}, {68, F(5.0f)},    {72, 0x40066666}, {80, F(100000.0f)},
      {84, F(1.0f)},       {88, 0},        {92, u32(-1)},    {128, u32(-1)}, {152, 0},
      {172, 0},            {184, u32(-1)}, {204, F(1.0f)},   {208, 0}};
  for (auto [offset, bits] : words) EXPECT_EQ(get_u32(r1 + offset), bits) << offset;
  // Three of these bytes besides +189 default to 1: +191, +196 and +202. A row without cells must
  // set them, not just clear the block.
  const u8 flags[15] = {0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};  // +188..+202
  for (u32 i = 0; i < 15; ++i) EXPECT_EQ(get_u8(r1 + 188 + i), flags[i]) << 188 + i;
}

// Rows without an id keep -1, and the search treats that as an ordinary id. Two rows share it
// here, and the first of them is returned. Before the load the search gives 0.
TEST_F(Category5, FindMatchesMinusOneAsAnId) {
  ImageBuilder b;
  b.row().cellf(col(COL5_ID), 4.0f);
  b.row();
  b.row();
  EXPECT_EQ(call<u32>(FIND_5, 4), 0u);  // not loaded
  ASSERT_EQ(load(LOAD_5, b), 1u);
  EXPECT_EQ(call<u32>(FIND_5, 4), rec(0));
  EXPECT_EQ(call<u32>(FIND_5, -1), rec(1));
  EXPECT_EQ(call<u32>(FIND_5, 5), 0u);
}

class Category6 : public TablesTest {
 protected:
  u32 rec(u32 i) { return record(guest::TABLE6_RECORDS, 172, i); }
};

TEST_F(Category6, ScaleDerivesFromTheBaseValue) {
  ImageBuilder b;
  for (f32 base : {3.0f, -3.0f, 0.0f, 2.0e9f, 7.0f})
    b.row().cellf(col(COL6_BASE), base);
  ASSERT_EQ(load(LOAD_6, b), 1u);
  EXPECT_EQ(get_s32(rec(0) + 40), 0);  // nothing scaled yet
  call<void>(SCALE_6, 1.5f);
  // Products are cut toward zero: 4.5 becomes 4, -4.5 becomes -4 and 10.5 becomes 10. 2.0e9 times
  // 1.5 does not fit a signed word and stops at the largest one.
  const s32 want[] = {4, -4, 0, 0x7fffffff, 10};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(get_s32(rec(i) + 40), want[i]) << i;
  call<void>(SCALE_6, 1.0f);  // from the base again
  // Had the second call worked on the earlier result, the first row would read 4 and the fourth
  // would stay at the limit. Starting from +36 brings back the exact base values.
  const s32 again[] = {3, -3, 0, 2000000000, 7};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(get_s32(rec(i) + 40), again[i]) << i;
}

TEST_F(Category6, NamesAndDefaults) {
  ImageBuilder b;
  // 78 characters for a 64-byte field at +88: the 8 of the prefix and 55 of the z's remain, then
  // the terminator at +151.
  const u32 link = b.text("Profile_" + std::string(70, 'z'));
  b.row().cellf(col(COL6_ID), 2.0f).cell(col(COL6_LINK), link).cellf(col(0x36b7c8), 2.5f);
  b.row();
  ASSERT_EQ(load(LOAD_6, b), 1u);
  EXPECT_EQ(get_string(rec(0) + 4), "Nobody");
  EXPECT_EQ(get_string(rec(0) + 88), ("Profile_" + std::string(55, 'z')));  // cut to 63
  EXPECT_EQ(get_s32(rec(0) + 152), 0);  // the field after the text is intact
  EXPECT_EQ(get_f32(rec(0) + 76), 2.5f);
  const u32 r1 = rec(1);
  EXPECT_EQ(get_string(r1 + 88), "");
  const std::pair<u32, u32> words[] = {{0, u32(-1)}, {36, 0},        {40, 0},
                                       {68, F(10.0f)}, {72, F(1.0f)}, {76, F(1.5f)},
                                       {80, 0},      {84, 100},      {168, u32(-1)}};
  for (auto [offset, bits] : words) EXPECT_EQ(get_u32(r1 + offset), bits) << offset;
}

// Before the category is loaded there are no rows to scale, whatever the record word holds.
TEST_F(TablesTest, Category6ScaleBeforeLoadDoesNothing) {
  // A stand-alone record is laid out in scratch memory: base 5 at +36 and a marker at +40. A
  // scaling pass that trusted the record word would replace the marker with 10.
  put_u32(guest::TABLE6_RECORDS, SCRATCH);
  put_u32(SCRATCH + 36, 5);
  put_u32(SCRATCH + 40, 0x77);
  put_u32(12, 1);  // what a row count read through image 0 would see
  call<void>(SCALE_6, 2.0f);
  EXPECT_EQ(get_u32(SCRATCH + 40), 0x77u);
}

}  // namespace cat5_test
}  // namespace tables_test
