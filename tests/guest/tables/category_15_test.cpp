#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace cat15_test {

constexpr u32 RECORD = guest::TABLE15_RECORD;

TEST_F(TablesTest, Category15ReadsTheFirstRowAndSquaresSixDistances) {
  ImageBuilder b;
  b.row()
      .cellf(col(0x369bb0), 15.0f)   // +24, squared
      .cellf(col(0x369e00), -3.0f)   // +92, squared
      .cellf(col(0x369b10), 7.5f)    // +4
      .cellf(col(0x369b90), 6.9f)    // +20, an integer
      .cellf(col(0x369f70), 1.25f);  // +140
  b.row().cellf(col(0x369b10), 99.0f).cellf(col(0x369bb0), 2.0f);  // never read
  ASSERT_EQ(load(LOAD_15, b), 1u);
  EXPECT_EQ(get_f32(RECORD + 24), 225.0f);
  EXPECT_EQ(get_f32(RECORD + 92), 9.0f);
  EXPECT_EQ(get_f32(RECORD + 4), 7.5f);
  EXPECT_EQ(get_s32(RECORD + 20), 6);
  EXPECT_EQ(get_f32(RECORD + 140), 1.25f);
  // Squared fields the row does not give keep their defaults, already squares.
  const std::pair<u32, f32> kept[] = {{28, 36.0f}, {48, 225.0f}, {112, 100.0f}, {128, 100.0f}};
  for (auto [offset, value] : kept) EXPECT_EQ(get_f32(RECORD + offset), value) << offset;
  EXPECT_EQ(get_s32(RECORD), -1);
  EXPECT_EQ(slot_word(15, 0), IMAGE);
  EXPECT_EQ(slot_word(15, 4), RECORD);
  EXPECT_EQ(slot_word(15, 8), 144u);
  EXPECT_EQ(heap_used(), 0u);  // the record is a fixed block
  EXPECT_EQ(get_u32(guest::TABLE15_IMAGE), IMAGE);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"b15", "r15"}));
}

// Category 15 holds its one fixed record however many rows its image has: the row count and the
// lookups by id see that record alone, where the memory after it (the pair index's key map)
// was handed out as records 1, 2, ...
TEST_F(TablesTest, Category15HoldsOneRecordWhateverItsRowCount) {
  ImageBuilder b;
  b.row().cellf(col(0x369b10), 7.5f);
  b.row();
  b.row();
  ASSERT_EQ(load(LOAD_15, b), 1u);
  put_u32(RECORD + 144, 0);
  put_u32(RECORD + 288, 3);
  EXPECT_EQ(call<s32>(TABLE_ROW_COUNT, 15), 1);
  for (s32 id : {0, 3, -1}) EXPECT_EQ(call<u32>(TABLE_FIND, 15, id), 0u) << id;
  put_u32(RECORD, 5);  // the record's own id word (never filled)
  EXPECT_EQ(call<u32>(TABLE_FIND, 15, 5), RECORD);
  put_u32(IMAGE + 12, 0);  // an image without rows: no record
  EXPECT_EQ(call<s32>(TABLE_ROW_COUNT, 15), 0);
  EXPECT_EQ(call<u32>(TABLE_FIND, 15, 5), 0u);
}

TEST_F(TablesTest, Category15WithoutRowsKeepsEveryDefault) {
  for (u32 i = 0; i < 144; i += 4) put_u32(RECORD + i, 0xdeadbeef);
  ASSERT_EQ(load(LOAD_15, ImageBuilder()), 1u);
  struct Default {
    u32 offset;
    u32 bits;
  };
  const Default defaults[] = {
      {0, u32(-1)},       {4, F(50.0f)},  {8, F(3.0f)},    {12, F(10.0f)},  {16, F(35.0f)},
      {20, 2},            {24, F(225.0f)}, {28, F(36.0f)}, {32, 4},         {36, F(50.0f)},
      {40, F(33.3f)},     {44, 1},        {48, F(225.0f)}, {52, 5},         {56, F(12.0f)},
      {60, F(50.0f)},     {64, F(50.0f)}, {68, F(2.0f)},   {72, F(2.0f)},   {76, F(30.0f)},
      {80, F(10.0f)},     {84, F(30.0f)}, {88, F(10.0f)},  {92, F(100.0f)}, {96, F(10.0f)},
      {100, F(10.0f)},    {104, F(30.0f)}, {108, F(10.0f)}, {112, F(100.0f)}, {116, 2},
      {120, F(30.0f)},    {124, F(10.0f)}, {128, F(100.0f)}, {132, F(30.0f)}, {136, F(10.0f)},
      {140, F(4.5f)},
  };
  for (const Default& d : defaults) EXPECT_EQ(get_u32(RECORD + d.offset), d.bits) << d.offset;
}

TEST_F(TablesTest, Category15RefusesABadImageBeforeRegistering) {
  ImageBuilder b;
  b.row().cellf(col(0x369b10), 1.0f);
  EXPECT_EQ(call<u32>(LOAD_15, plant(b, IMAGE, 2)), 0u);  // version 2
  EXPECT_EQ(slot_word(15, 0), 0u);
  put_u32(IMAGE + 16, 0x7fff0000);  // the first row beyond the memory of the image
  put_u32(IMAGE + 4, 1);
  EXPECT_EQ(call<u32>(LOAD_15, IMAGE), 0u);
  EXPECT_EQ(slot_word(15, 0), 0u);
  EXPECT_EQ(get_u32(guest::TABLE15_IMAGE), IMAGE);  // stored first, refused or not
}

}  // namespace cat15_test
}  // namespace tables_test
