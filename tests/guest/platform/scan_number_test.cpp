/*
 * Feeds the same strings to the guest's number parsers and sscanf and to the host C library, then
 * compares values, end positions and stored bytes; character classes are compared the same way.
 * Inputs are copied into guest memory first, and a host end pointer becomes an offset from TEXT
 * before it is compared with a guest address. Literal expectations cover what the host cannot
 * answer, such as the random generator and the ends of guest memory.
 */
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guest/platform/libc.h"
#include "tests/support/guest_fixture.h"

namespace scan_number_test {

constexpr u32 TEXT = 0x1000, FMT = 0x1800, END = 0x1f00, OUT = 0x2000;

class GuestNumbers : public test::GuestTest {};

TEST_F(GuestNumbers, IntegerConversionsAgreeWithTheHostLibrary) {
  // Covers the 64-bit limits and the numbers just past them, and broken prefixes: in "0xg" just
  // the 0 is read and the end is at offset 1, while "- 5" reads nothing and the end stays at the
  // start.
  const char* texts[] = {"", "0", "42", "  -17xyz", "+8", "0x1F", "0X", "0xg", "077", "-0",
                         "9223372036854775807", "9223372036854775808", "-9223372036854775809",
                         "18446744073709551615", "18446744073709551616", "4294967296", "zz",
                         "\t\n 12", "- 5", "2147483648", "1e5"};
  for (const char* t : texts) {
    put_string(TEXT, t);
    SCOPED_TRACE(t);
    for (s32 base : {0, 8, 10, 16, 36}) {
      char* end = nullptr;
      // Cleared before the call because strtol sets errno on a range error but does not reset it
      // on success.
      errno = 0;
      long want = std::strtol(t, &end, base);
      bool range = errno == ERANGE;
      put_u32(guest::LIBC_ERRNO, 0);
      EXPECT_EQ(guest::strtol(ctx, TEXT, END, base), want) << base;
      // For "  -17xyz" in base 10 the host stops at offset 5, so the guest must store TEXT + 5.
      EXPECT_EQ(get_u32(END), TEXT + u32(end - t)) << base;
      EXPECT_EQ(get_u32(guest::LIBC_ERRNO) == u32(guest::LIBC_ERANGE), range) << base;
      errno = 0;
      unsigned long uwant = std::strtoul(t, &end, base);
      EXPECT_EQ(guest::strtoul(ctx, TEXT, END, base), uwant) << base;
      EXPECT_EQ(get_u32(END), TEXT + u32(end - t)) << base;
    }
    EXPECT_EQ(guest::atoi(ctx, TEXT), std::atoi(t));
    EXPECT_EQ(guest::atol(ctx, TEXT), std::atol(t));
  }
  EXPECT_EQ(guest::strtol(ctx, TEXT, 0, 1), 0);  // a base the library refuses
}

TEST_F(GuestNumbers, FloatConversionsAgreeWithTheHostLibrary) {
  // An exponent without digits is left unread, so "1e+" is 1 with the end at offset 1; "1e400"
  // overflows to infinity.
  const char* texts[] = {"", "1.5", "  -2.25e3x", ".5", "5.", "1e", "1e+", "-.e1", "1E-3",
                         "inf", "-Infinity", "nan", "0x10", "1e400", "3.14159265358979",
                         "12.34.56"};
  for (const char* t : texts) {
    if (std::strncmp(t, "0x", 2) == 0) continue;  // checked below: no hexadecimal floats
    put_string(TEXT, t);
    SCOPED_TRACE(t);
    char* end = nullptr;
    double want = std::strtod(t, &end);
    double got = guest::strtod(ctx, TEXT, END);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got));
    else
      EXPECT_EQ(got, want);
    EXPECT_EQ(get_u32(END) - TEXT, u32(end - t));
  }
  // Hexadecimal floats are not read: "0x10" is the number 0 followed by text.
  put_string(TEXT, "0x10");
  EXPECT_EQ(guest::strtod(ctx, TEXT, END), 0.0);
  EXPECT_EQ(get_u32(END), TEXT + 1);
}

TEST_F(GuestNumbers, CharacterClassesFollowTheCLocale) {
  // -1 is EOF, the one negative value the host functions accept; other negative values are
  // undefined there and are checked by literals below.
  for (s32 ch = -1; ch < 128; ++ch) {
    SCOPED_TRACE(ch);
    // The C standard lets a class test return any nonzero value, so both sides are reduced to true
    // or false.
    EXPECT_EQ(guest::isalpha(ctx, ch) != 0, std::isalpha(ch) != 0);
    EXPECT_EQ(guest::isdigit(ctx, ch) != 0, std::isdigit(ch) != 0);
    EXPECT_EQ(guest::isxdigit(ctx, ch) != 0, std::isxdigit(ch) != 0);
    EXPECT_EQ(guest::isalnum(ctx, ch) != 0, std::isalnum(ch) != 0);
    EXPECT_EQ(guest::isspace(ctx, ch) != 0, std::isspace(ch) != 0);
    EXPECT_EQ(guest::isupper(ctx, ch) != 0, std::isupper(ch) != 0);
    EXPECT_EQ(guest::islower(ctx, ch) != 0, std::islower(ch) != 0);
    EXPECT_EQ(guest::isprint(ctx, ch) != 0, std::isprint(ch) != 0);
    EXPECT_EQ(guest::isgraph(ctx, ch) != 0, std::isgraph(ch) != 0);
    EXPECT_EQ(guest::ispunct(ctx, ch) != 0, std::ispunct(ch) != 0);
    EXPECT_EQ(guest::iscntrl(ctx, ch) != 0, std::iscntrl(ch) != 0);
    EXPECT_EQ(guest::toupper(ctx, ch), std::toupper(ch));
    EXPECT_EQ(guest::tolower(ctx, ch), std::tolower(ch));
  }
  // Bytes above 127, taken as signed characters by the callers, are in no class.
  for (s32 ch : {-128, -23, 128, 0xe9, 255}) {
    // -23 is the byte 0xe9 read as a signed char.
    EXPECT_EQ(guest::isalpha(ctx, ch), 0) << ch;
    EXPECT_EQ(guest::isspace(ctx, ch), 0) << ch;
    EXPECT_EQ(guest::toupper(ctx, ch), ch) << ch;
  }
}

TEST_F(GuestNumbers, AbsAndRand) {
  for (s32 v : {0, 5, -5, 2147483647, -2147483647}) EXPECT_EQ(guest::abs(ctx, v), std::abs(v));
  EXPECT_EQ(guest::abs(ctx, -2147483647 - 1), -2147483647 - 1);  // wraps as the processor does
  EXPECT_EQ(guest::labs(ctx, -5000000000ll), 5000000000ll);
  // Values are 31-bit, reproducible from a seed, and the state lives in guest memory.
  guest::srand(ctx, 7);
  s32 first[4];
  for (s32& v : first) {
    v = guest::rand(ctx);
    EXPECT_GE(v, 0);
  }
  EXPECT_NE(first[0], first[1]);
  guest::srand(ctx, 7);
  for (s32 v : first) EXPECT_EQ(guest::rand(ctx), v);
  guest::srand(ctx, 8);
  EXPECT_NE(guest::rand(ctx), first[0]);
  // Unseeded, the generator starts as srand(1).
  put_u32(guest::LIBC_RAND_SEEDED, 0);
  // The flag word was cleared just above, so the seed of 8 set earlier must not show here.
  s32 unseeded = guest::rand(ctx);
  guest::srand(ctx, 1);
  EXPECT_EQ(guest::rand(ctx), unseeded);
}

class GuestScan : public test::GuestTest {
 protected:
  void place(const std::vector<u32>& pointers) {
    // The variable arguments begin at R_A2 and take one register each, in the order of the
    // conversions that store.
    for (size_t i = 0; i < pointers.size(); ++i) reg_set_u32(ctx, R_A2 + int(i), pointers[i]);
  }
};

TEST_F(GuestScan, ConversionsAgreeWithTheHostLibrary) {
  struct Case { const char* in; const char* fmt; };
  // The return values differ in kind: "" gives EOF, "x12" gives 0, and "7" for two numbers gives 1
  // with the second destination untouched. "%3d%d" splits 12345 into 123 and 45, and %n stores 1
  // without being counted.
  const Case cases[] = {{"12 34", "%d %d"}, {"  -5,0x1f", "%d,%i"}, {"abc 77", "%s %o"},
                        {"", "%d"}, {"   ", "%d"}, {"x12", "%d"}, {"12345", "%3d%d"},
                        {"ff 10", "%x %X"}, {"key=value", "%[a-z]=%s"}, {"ab", "%c%c"},
                        {"9 rest", "%d%n"}, {"100%", "%d%%"}, {"1 2", "%*d %d"},
                        {"word more", "%4s%s"}, {"7", "%d %d"}, {"]x", "%[]x]"},
                        {"a-b", "%[^-]-%c"}, {"5", "x%d"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.in) + " | " + k.fmt);
    int hi[2] = {-1, -1};
    char hs[2][32];
    // Both sides start from the same filler, 0x7f for text and -1 for numbers, so destinations
    // left alone compare equal and a stray store shows.
    std::memset(hs, 0x7f, sizeof hs);
    put_string(TEXT, k.in);
    put_string(FMT, k.fmt);
    for (u32 i = 0; i < 64; ++i) put_u8(OUT + i, 0x7f), put_u8(OUT + 0x100 + i, 0x7f);
    put_u32(OUT + 0x200, u32(-1)), put_u32(OUT + 0x204, u32(-1));
    // Each case's destinations: strings and characters first, numbers otherwise.
    bool text_first = std::strchr(k.fmt, 's') || std::strchr(k.fmt, '[') || std::strchr(k.fmt, 'c');
    // These patterns match the formats in the table; a new case with two text conversions written
    // another way needs its own pattern here, or its second destination is taken as a number.
    bool text_second = text_first && (std::strstr(k.fmt, "s%s") || std::strstr(k.fmt, "=%s") ||
                                      std::strstr(k.fmt, "%c%c") || std::strstr(k.fmt, "-%c"));
    int want;
    if (text_second) {
      want = std::sscanf(k.in, k.fmt, hs[0], hs[1]);
      place({OUT, OUT + 0x100});
    } else if (text_first) {
      want = std::sscanf(k.in, k.fmt, hs[0], &hi[1]);
      place({OUT, OUT + 0x204});
    } else {
      want = std::sscanf(k.in, k.fmt, &hi[0], &hi[1]);
      place({OUT + 0x200, OUT + 0x204});
    }
    EXPECT_EQ(guest::sscanf(ctx, TEXT, FMT), want);
    if (text_first) {
      // Eight bytes cover the text, its end and some filler: "word" is four letters, a zero and
      // three bytes of 0x7f. %c stores no zero.
      for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_u8(OUT + i), u8(hs[0][i])) << i;
    } else {
      EXPECT_EQ(s32(get_u32(OUT + 0x200)), hi[0]);
    }
    if (text_second) {
      for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_u8(OUT + 0x100 + i), u8(hs[1][i])) << i;
    } else {
      EXPECT_EQ(s32(get_u32(OUT + 0x204)), hi[1]);
    }
  }
}

TEST_F(GuestScan, SizesFloatsAndTheEndOfMemory) {
  put_string(TEXT, "-2 70000 1.5 2.25 123456789012");
  put_string(FMT, "%hhd %hd %f %lf %lld");
  place({OUT, OUT + 8, OUT + 16, OUT + 24, OUT + 32});
  // The filler shows how wide a store is: %hhd writes one byte, %hd two, and 70000 keeps its low
  // half, 4464.
  for (u32 i = 0; i < 48; ++i) put_u8(OUT + i, 0xee);
  EXPECT_EQ(guest::sscanf(ctx, TEXT, FMT), 5);
  EXPECT_EQ(get_u8(OUT), 0xfe);
  EXPECT_EQ(get_u8(OUT + 1), 0xee);
  EXPECT_EQ(get_u16(OUT + 8), u16(70000));
  EXPECT_EQ(get_u8(OUT + 10), 0xee);
  EXPECT_EQ(get_f32(OUT + 16), 1.5f);
  double d;
  u64 bits = get_u64(OUT + 24);
  std::memcpy(&d, &bits, 8);
  EXPECT_EQ(d, 2.25);
  EXPECT_EQ(get_u64(OUT + 32), 123456789012ull);
  // A word read into the last bytes of the scratchpad stops at its end.
  put_string(TEXT, "abcdefgh");
  put_string(FMT, "%s");
  // There is room for three bytes: a, b and c fill it, the terminator is dropped, and the first
  // scratchpad byte must stay 0, which would change if the store wrapped round.
  place({0x70004000 - 3});
  EXPECT_EQ(guest::sscanf(ctx, TEXT, FMT), 1);
  EXPECT_EQ(get_u8(0x70004000 - 1), 'c');
  EXPECT_EQ(get_u8(0x70000000), 0);
  // Input running into the end of RAM ends there.
  put_bytes(0x2000000 - 2, {'4', '2'});
  put_string(FMT, "%d%s");
  place({OUT, OUT + 8});
  put_u32(OUT, 0);
  // The text has no terminator; %d takes 42 up to the last byte of RAM and %s then finds nothing,
  // so one conversion counts.
  EXPECT_EQ(guest::sscanf(ctx, 0x2000000 - 2, FMT), 1);
  EXPECT_EQ(get_u32(OUT), 42u);
}

}  // namespace scan_number_test
