/*
 * Loads small table images for categories 2, 8 and 12 and checks the records that come out. A test
 * describes rows with ImageBuilder, passes them to a guest load routine through load(), then reads
 * fields at fixed byte offsets from the record array. Rows that leave columns out show the
 * defaults. The strides of 116, 100 and 188 bytes and the field offsets are plain numbers, so a
 * change of record layout has to be repeated here by hand.
 */
#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace cat2_test {

constexpr u32 COL2_ID = 0x36c0a0, COL2_SHARED = 0x36c0a8, COL2_PAIR2_FIRST = 0x36c0d0;
constexpr u32 COL2_PAIR1_SECOND = 0x36c0c0;
// Same order as Case::box below: the minimum x, y, z, then the maximum x, y, z. The box test pairs
// the two arrays by index.
constexpr u32 COL2_BOX[6] = {0x36c180, 0x36c190, 0x36c1a0, 0x36c1b0, 0x36c1c0, 0x36c1d0};
constexpr u32 COL2_MASK_1 = 0x36c2a0, COL2_MASK_2 = 0x36c2c0;

class Category2 : public TablesTest {
 protected:
  u32 rec(u32 i) { return record(guest::TABLE2_RECORDS, 116, i); }
};

// The words at +4 to +32 form four pairs. A shared 7 reaches the firsts at +4, +20 and +28, while
// +12 keeps the 3 from its own column and the second at +8 keeps its 9. With a shared 0 the other
// firsts stay 0 and +12 is still 3.
TEST_F(Category2, SharedValueFillsThePairFirsts) {
  ImageBuilder b;
  b.row().cellf(col(COL2_SHARED), 7.0f).cellf(col(COL2_PAIR2_FIRST), 3.0f)
      .cellf(col(COL2_PAIR1_SECOND), 9.0f);
  b.row().cellf(col(COL2_SHARED), 0.0f).cellf(col(COL2_PAIR2_FIRST), 3.0f);
  ASSERT_EQ(load(LOAD_2, b), 1u);
  const s32 want0[8] = {7, 9, 3, 0, 7, 0, 7, 0};
  const s32 want1[8] = {0, 0, 3, 0, 0, 0, 0, 0};
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_EQ(get_s32(rec(0) + 4 + 4 * i), want0[i]) << i;
    EXPECT_EQ(get_s32(rec(1) + 4 + 4 * i), want1[i]) << i;
  }
}

// The flag at +80 is 1 when the maximum exceeds the minimum on all three axes. Equal bounds count
// as no thickness, so y from 2 to 2 gives 0, and the sign of the coordinates does not matter.
TEST_F(Category2, BoxFlagNeedsThicknessOnEveryAxis) {
  struct Case {
    std::array<f32, 6> box;  // min x, y, z, max x, y, z
    bool given;
    u8 want;
  };
  const Case cases[] = {
      {{0, 0, 0, 1, 1, 1}, true, 1},
      {{0, 2, 0, 1, 2, 1}, true, 0},   // no thickness in y
      {{0, 0, 0, 1, 1, -1}, true, 0},  // inverted in z
      {{-5, -5, -5, -4, -4, -4}, true, 1},
      {{}, false, 0},  // no box columns
  };
  ImageBuilder b;
  for (const Case& k : cases) {
    b.row();
    if (k.given)
      for (int a = 0; a < 6; ++a) b.cellf(col(COL2_BOX[a]), k.box[a]);
  }
  // Stale flag bytes are planted where the records will go, so a 0 read later was written by the
  // load. This relies on the record array being the first thing taken from the heap, at HEAP.
  for (u32 i = 0; i < std::size(cases); ++i) put_u8(HEAP + 116 * i + 80, 0x55);
  ASSERT_EQ(load(LOAD_2, b), 1u);
  for (u32 i = 0; i < std::size(cases); ++i) EXPECT_EQ(get_u8(rec(i) + 80), cases[i].want) << i;
}

TEST_F(Category2, DefaultsFlagAndMasks) {
  ImageBuilder b;
  const u32 m1 = b.text("1,2"), m2 = b.text("31");
  b.row().cellf(col(COL2_ID), 5.0f).cell(col(COL2_MASK_1), m1).cell(col(COL2_MASK_2), m2)
      .cellf(col(0x36c270), 1.0f).cellf(col(0x36c258), 0.25f);
  // 232 bytes are two records of 116, so both rows start from garbage and the defaults below must
  // really be written.
  for (u32 i = 0; i < 232; i += 4) put_u32(HEAP + i, 0xa5a5a5a5);  // the array is not cleared
  b.row();
  ASSERT_EQ(load(LOAD_2, b), 1u);
  EXPECT_EQ(get_s32(rec(0)), 5);
  // A mask text lists bit numbers: "1,2" gives 2 + 4 = 6, and "31" gives the top bit alone.
  EXPECT_EQ(get_u32(rec(0) + 108), 0x6u);
  EXPECT_EQ(get_u32(rec(0) + 112), 0x80000000u);
  EXPECT_EQ(get_u8(rec(0) + 81), 1);
  EXPECT_EQ(get_f32(rec(0) + 104), 0.25f);
  const u32 r1 = rec(1);
  EXPECT_EQ(get_s32(r1), -1);
  // These loops pass over the word at +80, which holds two flag bytes that are checked singly at
  // the end. The remaining two bytes of that word are not checked.
  for (u32 f = 4; f <= 32; f += 4) EXPECT_EQ(get_s32(r1 + f), 0) << f;
  for (u32 f = 36; f <= 52; f += 4) EXPECT_EQ(get_s32(r1 + f), -1) << f;
  for (u32 f = 56; f <= 76; f += 4) EXPECT_EQ(get_u32(r1 + f), 0u) << f;
  for (u32 f = 84; f <= 112; f += 4) EXPECT_EQ(get_u32(r1 + f), 0u) << f;
  EXPECT_EQ(get_u8(r1 + 80), 0);
  EXPECT_EQ(get_u8(r1 + 81), 0);
}

TEST_F(TablesTest, Category8NumberedEffectColumns) {
  // The columns "fx0".."fx3", composed from the numbered format.
  for (u32 k = 0; k < 4; ++k) put_string(SCRATCH + 16 * k, "fx" + std::to_string(k));
  ImageBuilder b;
  // The names sit 16 bytes apart, so SCRATCH + 32 is "fx2" and its 42 lands in the third effect
  // word, at +92.
  b.row().cellf(guest::name_hash_text(SCRATCH + 32), 42.0f).cellf(col(0x36c610), 3.0f)
      .cellf(col(0x36c710), 5.0f);
  b.row().cellf(guest::name_hash_text(SCRATCH), 1.0f)
      .cellf(guest::name_hash_text(SCRATCH + 48), 4.0f);
  b.row();
  ASSERT_EQ(load(LOAD_8, b), 1u);
  const u32 r0 = record(guest::TABLE8_RECORDS, 100, 0), r1 = r0 + 100, r2 = r0 + 200;
  const s32 effects0[4] = {0, 0, 42, 0}, effects1[4] = {1, 0, 0, 4};
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(get_s32(r0 + 84 + 4 * k), effects0[k]) << k;
    EXPECT_EQ(get_s32(r1 + 84 + 4 * k), effects1[k]) << k;
  }
  EXPECT_EQ(get_s32(r0 + 12), 3);
  EXPECT_EQ(get_f32(r0 + 52), 5.0f);
  // The row without cells is compared as raw bits, which lets integers and floats share one table
  // and makes the float match exact.
  const std::pair<u32, u32> words[] = {{0, u32(-1)}, {4, 1},        {8, u32(-1)}, {12, 0},
                                       {28, 0},      {52, F(1000.0f)}, {76, u32(-1)}, {80, u32(-1)},
                                       {84, 0},      {96, 0}};
  for (auto [offset, bits] : words) EXPECT_EQ(get_u32(r2 + offset), bits) << offset;
}

// The name field at +4 has 64 bytes including the terminator, so 80 characters are cut to 63 and
// the field at +68 keeps its default -1.
TEST_F(TablesTest, Category12ByIdAndName) {
  ImageBuilder b;
  const u32 n0 = b.text("Gate"), n1 = b.text("GATE"), n2 = b.text(std::string(80, 'q'));
  b.row().cell(col(0x36c3b0), n0).cellf(col(0x36c3b8), 3.0f).cellf(col(0x36c588), 12.0f)
      .cellf(col(0x36c548), 9.0f);
  b.row().cell(col(0x36c3b0), n1);
  b.row().cell(col(0x36c3b0), n2);
  ASSERT_EQ(load(LOAD_12, b), 1u);
  const u32 r0 = record(guest::TABLE12_RECORDS, 188, 0), r1 = r0 + 188, r2 = r1 + 188;
  EXPECT_EQ(get_s32(r0), 3);
  EXPECT_EQ(get_s32(r0 + 172), 12);
  EXPECT_EQ(get_s32(r0 + 168), 9);
  EXPECT_EQ(get_string(r2 + 4), std::string(63, 'q'));
  EXPECT_EQ(get_s32(r2 + 68), -1);  // the field after the name is intact
  const std::pair<u32, s32> defaults[] = {{0, -1},  {68, -1},  {72, 0},   {76, -1},  {84, 0},
                                          {96, 0},  {104, 0},  {108, -1}, {164, -1}, {168, 0},
                                          {172, -1}, {184, -1}};
  for (auto [offset, value] : defaults) EXPECT_EQ(get_s32(r1 + offset), value) << offset;
  // "gate" matches both "Gate" and "GATE" when case is ignored, and the earlier record wins. A
  // name address of 0 and an unknown name both give 0.
  put_string(SCRATCH, "gate");
  EXPECT_EQ(call<u32>(FIND_12, SCRATCH), r0);
  EXPECT_EQ(call<u32>(FIND_12, 0), 0u);
  put_string(SCRATCH, "wall");
  EXPECT_EQ(call<u32>(FIND_12, SCRATCH), 0u);
}

}  // namespace cat2_test
}  // namespace tables_test
