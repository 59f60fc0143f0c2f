// The initialisers that store constants: vectors, matrices, words, the address table, empty
// lists, the two prebuilt free lists and the VU0 program sizes, each checked bit for bit after a
// run of the whole section over memory filled with a pattern.
#include <map>

#include "tests/guest/startup/static_init_test.h"

namespace static_init_test {
namespace static_constants_cases {

// Each test runs the section once over memory the fixture has set to this pattern, then reads
// guest memory back and compares. The pattern is not zero, so a stored zero can be told from a
// word never written, and tests also expect it in the gaps and just past the data, which catches a
// store that is too wide or one element too many. All four bytes are alike, so stores of one or
// two bytes show up inside a word too.
constexpr u32 FILL = 0xa5a5a5a5;

class StaticConstants : public StaticInitTest {
 protected:
  void SetUp() override {
    // The base goes first: it writes the initialiser table that the section is run from, and the
    // pattern is then laid over whatever the set-up left in these ranges. Each range is half-open
    // and filled a word at a time.
    StaticInitTest::SetUp();
    // The pattern everywhere the constants land, and a little around them.
    for (auto [from, to] : std::initializer_list<std::pair<u32, u32>>{
             {0x35d100, 0x35d170}, {0x36cf80, 0x36cfb0}, {0x36f040, 0x36f088},
             {0x373140, 0x3731d0}, {0x373950, 0x373980}, {0x381d80, 0x381dc0},
             {0x382580, 0x3825a0}, {0x3837c0, 0x3837d0}, {0x384650, 0x384670},
             {0x389bf0, 0x389bf8}, {0x389ed0, 0x389ef0}, {0x38b750, 0x38b770},
             {0x38c8f0, 0x38c8f8}, {0x399670, 0x3997a8}, {0x399810, 0x399814},
             {0x39990c, 0x399910}, {0x39a090, 0x39a094}, {0x3aba60, 0x3aba80},
             {0x3ac6a0, 0x3ac6d0}, {0x3ac910, 0x3ac930}, {0x3acb60, 0x3acb88},
             {0x3b9310, 0x3b9330}, {0x413450, 0x4134b0}, {0x4f35b0, 0x4f35c0},
             {0x4f5380, 0x4f5384}, {0x5227c0, 0x522840}, {0x522840, 0x536060},
             {0x540910, 0x540950}, {0x5c7080, 0x5c70b0}, {0x5c87e0, 0x5c87f0},
             {0x5ca0c0, 0x5ca0e0}})
      for (u32 a = from; a < to; a += 4) put_u32(a, FILL);
  }
};

using Words = std::array<u32, 4>;
// Comparing bit patterns keeps 0 and -0 apart, which a float comparison would treat as equal.
Words bits(f32 x, f32 y, f32 z, f32 w) {
  return {f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w)};
}
Words words_at(u32 a) {
  return {mem_load32(a), mem_load32(a + 4), mem_load32(a + 8), mem_load32(a + 12)};
}


TEST_F(StaticConstants, VectorsAndMatrices) {
  run_section();
  // Keyed by guest address, so an address listed twice would keep only one of its rows. The cube
  // corners count in binary with x as the lowest bit: corner 5 is at 0x373140 + 5 * 16 = 0x373190
  // and holds (1, 0, 1).
  const std::map<u32, Words> vectors = {
      {0x36cf90, bits(0, 0, 2, 0)},
      {0x413490, bits(0, 0, 1, 0)},
      {0x381d80, bits(0, 0, 0, 0)},
      {0x381d90, bits(0, 0, -1, 0)},
      {0x4f35b0, bits(50, 0, -50, 0)},
      {0x381da0, bits(1, 1, 1, 1)},
      {0x382580, bits(0, 0, 0, 0)},
      {0x3837c0, {0, 0, 0xbe4ccccd, 0}},
      {0x540910, bits(-1, 1, 0, 0)},
      {0x540920, bits(-1, -1, 0, 0)},
      {0x540930, bits(1, -1, 0, 0)},
      {0x540940, bits(1, 1, 0, 0)},
      {0x384650, {0x3dcccccd, 0x3dcccccd, 0xbf7d6a16, 0}},
      {0x5c87e0, bits(0, 0, 8, 0)},
      // The eight corners of the unit cube.
      {0x373140, bits(0, 0, 0, 0)},
      {0x373150, bits(1, 0, 0, 0)},
      {0x373160, bits(0, 1, 0, 0)},
      {0x373170, bits(1, 1, 0, 0)},
      {0x373180, bits(0, 0, 1, 0)},
      {0x373190, bits(1, 0, 1, 0)},
      {0x3731a0, bits(0, 1, 1, 0)},
      {0x3731b0, bits(1, 1, 1, 0)},
      // Matrices, row by row.
      {0x413450, bits(1, 0, 0, 0)},
      {0x413460, bits(0, 1, 0, 0)},
      {0x413470, bits(0, 0, -1, 0)},
      {0x413480, bits(0, 0, 0, 1)},
      {0x5227c0, bits(1, 0, 0, 0)},
      {0x5227d0, bits(0, 0, 1, 0)},
      {0x5227e0, bits(0, 1, 0, 0)},
      {0x5227f0, bits(0, 0, 0, 1)},
      {0x522800, bits(1, 0, 0, 0)},
      {0x522810, bits(0, 1, 0, 0)},
      {0x522820, bits(0, 0, 2, 0)},
      {0x522830, bits(0, 0, -1, 1)},
  };
  for (auto [a, want] : vectors) EXPECT_EQ(words_at(a), want) << std::hex << a;
  // The first address is the 16 bytes before the vector at 0x36cf90, the second follows the last
  // cube corner, 0x3731b0 + 16.
  EXPECT_EQ(get_u32(0x36cf80), FILL);  // nothing beside the vectors
  EXPECT_EQ(get_u32(0x3731c0), FILL);
}

TEST_F(StaticConstants, WordsFloatsAndRecords) {
  run_section();
  // Rows expecting the pattern mark gaps. In the last row only the lowest byte is cleared, so the
  // word reads 0xa5a5a500.
  const std::map<u32, u32> words = {
      {0x373958, 0x8000ffff}, {0x37395c, FILL},       {0x373960, 0xff8080ff},
      {0x373968, 0x8000ff00}, {0x373970, 0xa0000000}, {0x4f5380, 0},
      {0x389bf0, 0xfff5dfc8}, {0x399810, 0x393380},   {0x39a090, 0x395960},
      {0x39990c, 0},          {0x38c8f0, f32_bits(55.0f)}, {0x38c8f4, f32_bits(-3.0f)},
      // The object beside the ControlledObject descriptor.
      {0x3acb60, 0}, {0x3acb6c, 0}, {0x3acb70, f32_bits(1.0f)}, {0x3acb74, 0}, {0x3acb80, 0},
      {0x3acb84, FILL & 0xffffff00}};
  for (auto [a, v] : words) EXPECT_EQ(get_u32(a), v) << std::hex << a;
  const f32 movie[9] = {0, 0, 0, 0, 1.0f, 1.0f, 0, 1.0f, 0};
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(get_f32(0x5c7080 + 4 * i), movie[i]) << i;
  // Nine words take 36 bytes, so 0x5c7080 + 0x24 is the first word past them.
  EXPECT_EQ(get_u32(0x5c70a4), FILL);
  for (u32 base : {0x389ed0u, 0x38b750u})
    EXPECT_EQ(words_at(base), bits(100, 100, 30, 30)) << std::hex << base;
  // The four 16-byte records at 0x36f048: bytes +11 and beyond are not written.
  const u32 numbers[4] = {220, 220, 221, 220};
  // Guest words are little-endian: the low three bytes are +8, +9 and +10, and the top 0xa5 is the
  // untouched +11. Record 0 has all three clear, and records 1 to 3 set +8, +9 and +10 in turn.
  const u32 flags[4] = {0xa5000000, 0xa5000001, 0xa5000100, 0xa5010000};
  for (u32 i = 0; i < 4; ++i) {
    const u32 r = 0x36f048 + 16 * i;
    EXPECT_EQ(words_at(r), (Words{0x393ea8, numbers[i], flags[i], FILL})) << i;
  }
}

TEST_F(StaticConstants, AddressTableAndEmptyLists) {
  run_section();
  const u32 table[75] = {
      0x392860, 0x392c90, 0x3986a0, 0x392cf0, 0x392bc0, 0x396930, 0x392b60, 0x392c60, 0x392a30,
      0x392c30, 0x392cc0, 0x3960b0, 0x392a60, 0x392b30, 0x392b00, 0x392aa0, 0x392a00, 0x392bf0,
      0x392ad0, 0x392b90, 0x395ca0, 0x395d00, 0x395d30, 0x395d60, 0x395cd0, 0x395d90, 0x395df0,
      0x395e50, 0x395f20, 0x395f90, 0x395fc0, 0x3960e0, 0x3963d0, 0x3963a0, 0x396790, 0x396860,
      0x396900, 0x3968d0, 0x396da0, 0x3981f0, 0x396d70, 0x398220, 0x3984f0, 0x396e00, 0x396e30,
      0x397220, 0x398520, 0x3986d0, 0x392930, 0x392e70, 0x396050, 0x3970d0, 0x392d80, 0x392ed0,
      0x392ea0, 0x392e10, 0x392d50, 0x392f00, 0x392d20, 0x392e40, 0x392db0, 0x392de0, 0x395dc0,
      0x395e20, 0x396170, 0x396690, 0x396660, 0x396760, 0x3967f0, 0x397ef0, 0x3968a0, 0x396dd0,
      0x397140, 0x397170, 0x398da0};
  for (u32 i = 0; i < 75; ++i) EXPECT_EQ(get_u32(0x399674 + 4 * i), table[i]) << i;
  // The words on either side of the table must survive: 75 entries of 4 bytes from 0x399674 end at
  // 0x3997a0.
  EXPECT_EQ(get_u32(0x399670), FILL);
  EXPECT_EQ(get_u32(0x3997a0), FILL);
  for (u32 list : {0x3aba60u, 0x3aba70u, 0x3ac6a0u, 0x3ac6b0u, 0x3ac6c0u, 0x3ac910u, 0x3ac920u,
                   0x3b9310u, 0x3b9320u, 0x5ca0c0u, 0x5ca0d0u})
    EXPECT_EQ(words_at(list), (Words{0, 0, 0, FILL})) << std::hex << list;
}

TEST_F(StaticConstants, FreeListsAreLinkedInAddressOrder) {
  run_section();
  // The size is the stride between records, and the link is the offset in a record of the pointer
  // to the next one. Each header directly follows its records: 0x522840 + 384 * 176 = 0x533040.
  struct List {
    u32 first, size, link, header;
  };
  for (const List& l : {List{0x522840, 176, 164, 0x533040}, List{0x533050, 32, 20, 0x536050}}) {
    SCOPED_TRACE(testing::Message() << "list 0x" << std::hex << l.first);
    // The head pointer is the header's second word; the words around it are zero and the fourth is
    // not written.
    EXPECT_EQ(words_at(l.header), (Words{0, l.first, 0, FILL}));
    u32 n = 0;
    // Links point at the start of a record, not at its link field. The bound of 1000 ends the walk
    // if the chain loops, and the assertion stops it at the first record out of place, before a
    // stray pointer is followed.
    for (u32 r = get_u32(l.header + 4); r != 0 && n < 1000; r = get_u32(r + l.link), ++n) {
      ASSERT_EQ(r, l.first + n * l.size);
      EXPECT_EQ(get_u32(r + l.link - 4), 0u);
      EXPECT_EQ(get_u32(r), FILL);  // the rest of each record is left alone
    }
    // The address check alone would accept a chain that ends early, so the count is needed as
    // well.
    EXPECT_EQ(n, 384u);
  }
  // Record 383 of the first list starts at 0x522840 + 383 * 176 = 0x532f90, and its link at +164
  // is 0x533034.
  EXPECT_EQ(get_u32(0x533034), 0u);  // the last records end their lists
  EXPECT_EQ(get_u32(0x536044), 0u);
}

TEST_F(StaticConstants, VuProgramSizes) {
  run_section();
  const u16 sizes[7] = {86, 155, 171, 62, 33, 113, 23};
  for (u32 i = 0; i < 7; ++i) {
    const u32 r = 0x35d100 + 16 * i;
    EXPECT_EQ(get_u16(r + 8), sizes[i]) << i;
    // Only the 16-bit size field of each record changes.
    EXPECT_EQ(get_u32(r + 4), FILL) << i;
    // This is the upper half of the word that holds the size, so a 32-bit store of the size would
    // clear it and fail here.
    EXPECT_EQ(get_u16(r + 10), 0xa5a5u) << i;
  }
}

}  // namespace static_constants_cases
}  // namespace static_init_test
