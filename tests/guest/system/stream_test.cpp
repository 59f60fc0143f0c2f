/*
 * Checks the guest's readers that take one word, float, boolean or string from a data block. Each
 * reader gets the addresses of a cursor and of a count of remaining bytes; on success it stores
 * the value, advances the cursor, lowers the count and returns 1. On failure it returns 0 and
 * leaves the cursor, count and destination as they were. The fixture plants the cursor and count
 * in guest memory, so successive reads go on from where the last one ended.
 */
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/system/system_test_data.h"

namespace stream_test {

constexpr u32 READ_U32 = 0x1aece0, READ_F32 = 0x1aed30, READ_BOOL = 0x1aed80, READ_STRING = 0x1aedd0;
constexpr u32 RECORD = 0x200000, CURSOR = 0x200100, REMAINING = 0x200104;
constexpr u32 BLOCK = 0x201000, DST = 0x202000;

// Holds the shared calling sequence; the string reader takes the destination's capacity as an
// extra argument.
class Stream : public system_test::SystemTest {
 protected:
  void cursor(u32 at, s32 remaining) {
    put_u32(CURSOR, at);
    put_u32(REMAINING, u32(remaining));
  }
  u32 read(u32 reader) { return call<u32>(reader, RECORD, CURSOR, REMAINING, DST); }
  u32 read_string(s32 capacity) { return call<u32>(READ_STRING, RECORD, CURSOR, REMAINING, DST, capacity); }
  s32 remaining() { return s32(get_u32(REMAINING)); }
};

TEST_F(Stream, WordReadersNeedFourBytes) {
  put_u32(BLOCK, 0x40490fdb);
  for (u32 reader : {READ_U32, READ_F32, READ_BOOL}) {
    // The count is signed: read as unsigned, -1 would look like plenty of data.
    for (s32 left : {3, 0, -1, -4, s32(0x80000000)}) {  // too few, or a negative count
      cursor(BLOCK, left);
      put_u32(DST, 0xeeeeeeee);
      EXPECT_EQ(read(reader), 0u) << left;
      EXPECT_EQ(get_u32(DST), 0xeeeeeeeeu);
      EXPECT_EQ(get_u32(CURSOR), BLOCK);
      EXPECT_EQ(remaining(), left);
    }
    cursor(BLOCK, 4);
    EXPECT_EQ(read(reader), 1u);
    EXPECT_EQ(get_u32(CURSOR), BLOCK + 4);
    EXPECT_EQ(remaining(), 0);
  }
}

// A block of no data (the record's data word 0, or an address in the page at address 0) holds
// no value whatever count remains: every reader fails and moves nothing.
TEST_F(Stream, ABlockInThePageAtAddress0HoldsNoValue) {
  for (u32 at : {0u, 0x10u, 0x30000000u}) {
    for (u32 reader : {READ_U32, READ_F32, READ_BOOL, READ_STRING}) {
      SCOPED_TRACE(testing::Message() << std::hex << at << " " << reader);
      cursor(at, 64);
      put_u32(DST, 0xeeeeeeee);
      testing::internal::CaptureStderr();
      EXPECT_EQ(reader == READ_STRING ? read_string(20) : read(reader), 0u);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(get_u32(DST), 0xeeeeeeeeu);
      EXPECT_EQ(get_u32(CURSOR), at);
      EXPECT_EQ(remaining(), 64);
      EXPECT_NE(err.find("in the page at address 0, is none"), std::string::npos) << err;
      // Each round looks for the same message, so the diagnostics' limits are reset before the
      // next one.
      host::diag_limits_reset();
    }
  }
}

TEST_F(Stream, ValuesAsWordFloatAndByte) {
  put_words(BLOCK, {0x40490fdb, 0x40490fdb, 0x80000000, 0});
  put_u32(DST + 4, 0xeeeeeeee);
  cursor(BLOCK, 16);
  EXPECT_EQ(read(READ_U32), 1u);
  EXPECT_EQ(get_u32(DST), 0x40490fdbu);
  // Cleared first, so the value found afterwards must come from the float reader.
  ctx.fpr[0].u = 0;
  EXPECT_EQ(read(READ_F32), 1u);
  EXPECT_EQ(ctx.fpr[0].u, 0x40490fdbu);  // left in the float result too
  EXPECT_EQ(get_u32(DST), 0x40490fdbu);
  put_u32(DST, 0xeeeeeeee);
  // The word 0x80000000 has a low byte of 0, so reading it as 1 shows that the whole word is
  // tested.
  EXPECT_EQ(read(READ_BOOL), 1u);
  EXPECT_EQ(get_u32(DST), 0xeeeeee01u);  // one byte written
  EXPECT_EQ(read(READ_BOOL), 1u);
  EXPECT_EQ(get_u8(DST), 0);
  EXPECT_EQ(get_u32(DST + 4), 0xeeeeeeeeu);
  EXPECT_EQ(remaining(), 0);
}

TEST_F(Stream, StringsArePaddedToWords) {
  struct Case {
    std::string text;
    s32 consumed;
  };
  // Text plus terminator, rounded up to 4: "abc" takes 4 bytes, "abcd" needs 5 and takes 8.
  const Case cases[] = {{"", 4}, {"abc", 4}, {"abcd", 8}, {"abcdefg", 8}, {"abcdefgh", 12}};
  for (const Case& k : cases) {
    put_string(BLOCK, k.text);
    cursor(BLOCK, 64);
    EXPECT_EQ(read_string(20), 1u) << k.text;
    EXPECT_EQ(get_string(DST), k.text);
    EXPECT_EQ(get_u32(CURSOR), BLOCK + u32(k.consumed)) << k.text;
    EXPECT_EQ(remaining(), 64 - k.consumed) << k.text;
  }
}

TEST_F(Stream, StringRefusedWhenItsTextDoesNotFit) {
  put_string(BLOCK, std::string(19, 'a'));
  cursor(BLOCK, 64);
  EXPECT_EQ(read_string(20), 1u);  // 19 characters and the terminator
  put_string(BLOCK, std::string(20, 'b'));
  put_u32(DST, 0xeeeeeeee);
  // 20 characters and the terminator need 21 bytes, one more than the capacity, and nothing is cut
  // short to fit.
  cursor(BLOCK, 64);
  EXPECT_EQ(read_string(20), 0u);
  EXPECT_EQ(get_u32(DST), 0xeeeeeeeeu);
  EXPECT_EQ(get_u32(CURSOR), BLOCK);
  EXPECT_EQ(remaining(), 64);

  // the terminator must lie within what remains; the block ends without one
  put_string(BLOCK, "abcdefgh");
  cursor(BLOCK, 8);
  EXPECT_EQ(read_string(64), 0u);
  EXPECT_EQ(get_u32(CURSOR), BLOCK);
  // The ninth byte is the terminator, so 9 is just enough. The cursor still moves by 12, which
  // gives 9 - 12 = -3.
  cursor(BLOCK, 9);
  EXPECT_EQ(read_string(64), 1u);
  EXPECT_EQ(remaining(), -3);  // the padding is not tested

  for (s32 capacity : {0, -5}) {
    cursor(BLOCK, 64);
    EXPECT_EQ(read_string(capacity), 0u) << capacity;
  }
}

TEST_F(Stream, PaddingPastTheEndLeavesTheCountNegative) {
  put_words(BLOCK, {0x00000061, 0x12345678});  // "a", then a word
  // "a" and its terminator fill the 2 bytes left, and the padded size of 4 takes the count to -2.
  // Both later reads must fail on it, although a word follows in memory.
  cursor(BLOCK, 2);
  EXPECT_EQ(read_string(8), 1u);
  EXPECT_EQ(get_string(DST), "a");
  EXPECT_EQ(remaining(), -2);
  EXPECT_EQ(read(READ_U32), 0u);
  EXPECT_EQ(read_string(8), 0u);
}

}  // namespace stream_test
