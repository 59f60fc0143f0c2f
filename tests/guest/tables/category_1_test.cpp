/*
 * Checks how LOAD_1 fills the 304-byte records of category 1 from image columns, and how FIND_1
 * looks them up by name. One column is a factor that the loader multiplies into twelve vector
 * fields, and the multiplication has to give the guest's float results, not the host's. The other
 * fields covered are a bit mask parsed from a text list and 48 colour components stored as
 * integers. Expected values are compared at fixed record offsets, through rec().
 */
#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace cat1_test {

constexpr u32 COL_NAME = 0x36c778, COL_ID = 0x36c780, COL_SCALE = 0x36c788, COL_SCALE_2 = 0x36c790;
constexpr u32 COL_MASK = 0x36c7b0, COL_COLOURS = 0x36c940;

class Category1 : public TablesTest {
 protected:
  u32 rec(u32 i) { return record(guest::TABLE1_RECORDS, 304, i); }
};

TEST_F(Category1, ScaleAppliesToTheTwelveVectorValues) {
  // Vector columns by record offset.
  const std::pair<u32, u32> vectors[] = {{52, 0x36c7e8}, {56, 0x36c808}, {60, 0x36c828},
                                         {64, 0x36c7f8}, {68, 0x36c818}, {72, 0x36c838},
                                         {88, 0x36c880}, {92, 0x36c8c0}, {96, 0x36c900},
                                         {100, 0x36c8a0}, {104, 0x36c8e0}, {108, 0x36c920}};
  ImageBuilder b;
  b.row().cellf(col(COL_SCALE), 2.0f).cellf(col(COL_SCALE_2), 3.0f).cellf(col(0x36c868), 1.5f);
  // Gives every column its own value, so two swapped columns would show. For i = 3 the row holds
  // 4.5 and the field at +64 must be 9.0; all these values are exact in binary, so EXPECT_EQ can
  // compare them.
  for (size_t i = 0; i < std::size(vectors); ++i) b.cellf(col(vectors[i].second), 1.5f + f32(i));
  ASSERT_EQ(load(LOAD_1, b), 1u);
  for (size_t i = 0; i < std::size(vectors); ++i)
    EXPECT_EQ(get_f32(rec(0) + vectors[i].first), 2.0f * (1.5f + f32(i))) << vectors[i].first;
  EXPECT_EQ(get_f32(rec(0) + 84), 1.5f);  // not scaled
  EXPECT_EQ(get_f32(rec(0) + 40), 3.0f);  // the second factor is not applied
}

TEST_F(Category1, ScaledValuesFollowTheFpuRules) {
  ImageBuilder b;
  // 1e30 times 1e30 is far above the largest float. IEEE arithmetic on the host would give
  // infinity, but the guest result stays at the largest finite value, 0x7f7fffff, and keeps the
  // sign.
  b.row().cellf(col(COL_SCALE), 1.0e30f).cellf(col(0x36c7e8), 1.0e30f)
      .cellf(col(0x36c808), -1.0e30f);
  ASSERT_EQ(load(LOAD_1, b), 1u);
  EXPECT_EQ(get_u32(rec(0) + 52), 0x7f7fffffu);
  EXPECT_EQ(get_u32(rec(0) + 56), 0xff7fffffu);
  EXPECT_EQ(get_u32(rec(0) + 60), 0u);  // 0.0 times the factor
}

TEST_F(Category1, ColoursMaskAndNames) {
  ImageBuilder b;
  const u32 name = b.text("Ember"), mask = b.text("0 3 33");
  // Colour (i = 1, j = 2), component 3: column k = 16 + 8 + 3 = 27, at +112 + 16 + 96 + 12.
  b.row().cell(col(COL_NAME), name).cellf(col(COL_ID), 6.0f).cell(col(COL_MASK), mask)
      .cellf(col(COL_COLOURS + 32 * 27), 17.0f).cellf(col(COL_COLOURS), 1.0f)
      .cellf(col(COL_COLOURS + 32 * 47), 2.0f);
  b.row();  // no columns at all
  ASSERT_EQ(load(LOAD_1, b), 1u);
  EXPECT_EQ(get_s32(rec(0)), 6);
  EXPECT_EQ(get_string(rec(0) + 4), "Ember");
  // List entries wrap at 32: 0 and 3 set bits 0 and 3, and 33 sets bit 1, so the mask is 1 + 8 + 2
  // = 0xb.
  EXPECT_EQ(get_u32(rec(0) + 44), 0xbu);
  EXPECT_EQ(get_s32(rec(0) + 236), 17);
  EXPECT_EQ(get_s32(rec(0) + 112), 1);
  EXPECT_EQ(get_s32(rec(0) + 300), 2);  // k = 47: i = 2, j = 3, c = 3
  u32 changed = 0;
  // The row gives three components, and none of them is 255. A count of exactly three shows that
  // no value was also written to a wrong place.
  for (u32 k = 0; k < 48; ++k) changed += get_s32(rec(0) + 112 + 4 * k) != 255;
  EXPECT_EQ(changed, 3u);
  // The second row: an empty name, mask 0, every colour component 255, the other defaults.
  const u32 r1 = rec(1);
  EXPECT_EQ(get_string(r1 + 4), "");
  EXPECT_EQ(get_u32(r1 + 44), 0u);
  for (u32 k = 0; k < 48; ++k) EXPECT_EQ(get_s32(r1 + 112 + 4 * k), 255) << k;
  // Expected words as raw bits, so integer and float defaults can share one table.
  const std::pair<u32, u32> defaults[] = {{0, u32(-1)}, {36, F(1.0f)}, {40, F(1.0f)}, {48, 1},
                                          {52, 0},      {76, 5},       {80, 0},       {84, 0},
                                          {108, 0}};
  for (auto [offset, bits] : defaults) EXPECT_EQ(get_u32(r1 + offset), bits) << offset;
}

TEST_F(Category1, FindByNameIgnoresCase) {
  ImageBuilder b;
  // Both names match "Red" when case is ignored; the lookup must return the earlier row.
  const u32 a = b.text("RED"), bb = b.text("red");
  b.row().cell(col(COL_NAME), a).cellf(col(COL_ID), 1.0f);
  b.row().cell(col(COL_NAME), bb).cellf(col(COL_ID), 2.0f);
  EXPECT_EQ(call<u32>(FIND_1, 0), 0u);
  put_string(SCRATCH, "Red");
  EXPECT_EQ(call<u32>(FIND_1, SCRATCH), 0u);  // not loaded
  ASSERT_EQ(load(LOAD_1, b), 1u);
  EXPECT_EQ(call<u32>(FIND_1, SCRATCH), rec(0));
  put_string(SCRATCH, "blue");
  EXPECT_EQ(call<u32>(FIND_1, SCRATCH), 0u);
  // A zero name address finds nothing with records loaded either, as it did before the load.
  EXPECT_EQ(call<u32>(FIND_1, 0), 0u);
}

}  // namespace cat1_test
}  // namespace tables_test
