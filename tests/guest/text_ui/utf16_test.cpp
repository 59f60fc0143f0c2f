// Strings of 16-bit characters: each routine reached at its guest entry, with the edge cases of
// conversion, decimal parsing and case folding.
#include "tests/support/guest_fixture.h"

namespace text_ui_test {
namespace utf16_test {

constexpr u32 LEN = 0x1ea460, COPY = 0x1ea4a0, FROM_CSTR = 0x1ea4d0, TO_CSTR = 0x1ea500,
              COPY_N = 0x1ea530, CAT = 0x1ea600, CAT_CSTR = 0x1ea630, APPEND_SPACE = 0x1ea660,
              CAT_INT = 0x1ea6a0, FROM_INT = 0x1ea6e0, PARSE_INT = 0x1ea760, TO_LOWER = 0x1ea7d0,
              CASECMP = 0x1ea810, NCASECMP = 0x1ea890;
constexpr u32 A = 0x100000, B = 0x100400, DST = 0x100800, CURSOR = 0x100c00;

class Utf16 : public test::GuestTest {
 protected:
  // The destination with a marker beyond where the routine should stop writing.
  void guard_dst() { put_u16string(DST, u"~~~~~~~~~~~~~~~~"); }
};

TEST_F(Utf16, LengthCopiesAndAppends) {
  put_u16string(A, u"");
  EXPECT_EQ(call(LEN, A), 0u);
  put_u16string(A, u"Level ");
  EXPECT_EQ(call(LEN, A), 6u);

  guard_dst();
  call<void>(COPY, DST, A);
  EXPECT_EQ(get_u16string(DST), u"Level ");
  call<void>(CAT_INT, DST, 7);
  EXPECT_EQ(get_u16string(DST), u"Level 7");
  put_u16string(B, u"/9");
  call<void>(CAT, DST, B);
  EXPECT_EQ(get_u16string(DST), u"Level 7/9");
  call<void>(APPEND_SPACE, DST);
  put_string(B, "ok");
  call<void>(CAT_CSTR, DST, B);
  EXPECT_EQ(get_u16string(DST), u"Level 7/9 ok");

  struct Case {
    s32 n;
    std::u16string want;
  } copies[] = {{4, u"abc"}, {1, u""}, {0, u""}, {-3, u""}, {9, u"abcdef"}};
  put_u16string(A, u"abcdef");
  for (const auto& k : copies) {
    guard_dst();
    call<void>(COPY_N, DST, A, k.n);
    // n = 9 copies 8 characters whatever they are: the source's terminator and what follows.
    EXPECT_EQ(get_u16string(DST), k.want) << k.n;
  }
  EXPECT_EQ(get_u16(DST + 16), 0u);  // the terminator after the 8 characters of n = 9
}

TEST_F(Utf16, DecimalOutput) {
  struct Case {
    s32 value;
    std::u16string want;
  } cases[] = {{0, u"0"}, {1234, u"1234"}, {10, u"10"}, {2147483647, u"2147483647"}};
  for (const auto& k : cases) {
    guard_dst();
    call<void>(FROM_INT, DST, k.value);
    EXPECT_EQ(get_u16string(DST), k.want) << k.value;
    EXPECT_EQ(get_u16(DST + 2 * u32(k.want.size())), 0u);
  }
}

TEST_F(Utf16, DecimalParsingMovesTheCursor) {
  struct Case {
    std::u16string text;
    s32 value;
    u32 consumed;  // characters the cursor moved
  } cases[] = {{u"-42x", -42, 3}, {u"x", 0, 0}, {u"-", 0, 1}, {u"+5", 0, 0}, {u"0077}", 77, 4},
               {u"4294967297", 1, 10}};  // 32-bit arithmetic wraps
  for (const auto& k : cases) {
    put_u16string(A, k.text);
    put_u32(CURSOR, A);
    EXPECT_EQ(call<s32>(PARSE_INT, CURSOR), k.value);
    EXPECT_EQ(get_u32(CURSOR), A + 2 * k.consumed);
  }
}

TEST_F(Utf16, EightBitConversions) {
  put_bytes(A, {'A', 0xe9, 'z', 0});
  guard_dst();
  call<void>(FROM_CSTR, DST, A);
  EXPECT_EQ(get_u16string(DST), (std::u16string{u'A', char16_t(0xffe9), u'z'}));

  put_u16string(B, std::u16string{0x41, 0x100, 0x42});
  put_string(DST, "xxxx");
  call<void>(TO_CSTR, DST, B);
  EXPECT_EQ(get_string(DST), "A");  // 0x0100 has a 0 low byte: the copy ends there
}

TEST_F(Utf16, ComparisonsFoldOnlyAsciiLetters) {
  struct Lower {
    u32 in, out;
  } lowers[] = {{'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {'[', '['}, {196, 196}};
  for (const auto& k : lowers) EXPECT_EQ(call(TO_LOWER, k.in), k.out) << k.in;

  struct Case {
    std::u16string a, b;
    s32 n;          // for the bounded comparison
    u32 full, bounded;
  } cases[] = {
      {u"ABC", u"abc", 3, 0, 0},          {u"abc", u"abcd", 3, 1, 0},
      {u"", u"", 1, 0, 0},                {std::u16string{196}, std::u16string{228}, 1, 1, 1},
      {u"ColoRx", u"color", 5, 1, 0},     {u"x", u"y", 0, 1, 0},
      {u"ab", u"ab", 5, 0, 0},            {u"ab", u"abc", 5, 1, 1},
  };
  for (const auto& k : cases) {
    put_u16string(A, k.a);
    put_u16string(B, k.b);
    EXPECT_EQ(call(CASECMP, A, B), k.full);
    EXPECT_EQ(call(NCASECMP, A, B, k.n), k.bounded);
  }
}

}  // namespace utf16_test
}  // namespace text_ui_test
