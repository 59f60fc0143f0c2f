#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guest/oslib/oslib_io.h"
#include "guest/platform/libc.h"
#include "tests/support/guest_fixture.h"

namespace format_test {

using guest::GuestVaList;

constexpr u32 OUT = 0x4000, FMT = 0x1000, STR = 0x2000, LIST = 0x3000;

u64 dbl(double d) {
  u64 b;
  std::memcpy(&b, &d, 8);
  return b;
}
u64 sx(s32 v) { return u64(s64(v)); }

class GuestFormat : public test::GuestTest {
 protected:
  // The variadic slots after `fixed` register arguments: the rest of a0..t3, then the stack.
  void place_varargs(u32 fixed, const std::vector<u64>& slots) {
    u32 sp = reg_u32(ctx, R_SP);
    for (size_t i = 0; i < slots.size(); ++i) {
      u32 r = fixed + u32(i);
      if (r < 8)
        reg_set_u64(ctx, R_A0 + int(r), slots[i]);
      else
        put_u64(sp + 8 * (r - 8), slots[i]);
    }
  }
  std::string sprintf(const std::string& fmt, const std::vector<u64>& slots, s32* ret = nullptr) {
    put_string(FMT, fmt);
    for (u32 i = 0; i < 256; i += 4) put_u32(OUT + i, 0xaaaaaaaa);
    place_varargs(2, slots);
    s32 r = guest::sprintf(ctx, OUT, FMT);
    if (ret) *ret = r;
    return get_string(OUT);
  }
};

TEST_F(GuestFormat, ConversionsAgreeWithTheHostLibrary) {
  put_string(STR, "text");
  struct IntCase { const char* fmt; s32 v; };
  const IntCase ints[] = {
      {"%d", 0}, {"%d", -42}, {"%i", 2147483647}, {"%d", -2147483647 - 1}, {"%5d|", 42},
      {"%-5d|", 42}, {"%05d", -42}, {"%+d", 7}, {"% d", 7}, {"%.3d", 5}, {"%8.3d", -5},
      {"%.0d|", 0}, {"%u", -1}, {"%x", 255}, {"%X", 0xbeef}, {"%#x", 255}, {"%#x", 0},
      {"%#o", 8}, {"%#o", 0}, {"%o", 8}, {"%08x", 0x1234}, {"%-08x|", 0x1234}, {"%c", 'Z'},
      {"%3c|", 'q'}, {"%-3c|", 'q'}, {"%hd", 70000}, {"%hhu", 300}, {"%hx", -1},
      {"%02x.%02x", 9}, {"100%%", 0}, {"%+05d", 12}, {"%#.5o", 8},
  };
  for (const IntCase& k : ints) {
    char want[128];
    std::snprintf(want, sizeof want, k.fmt, k.v, k.v);
    s32 ret = 0;
    EXPECT_EQ(sprintf(k.fmt, {sx(k.v), sx(k.v)}, &ret), want) << k.fmt;
    EXPECT_EQ(ret, s32(std::strlen(want))) << k.fmt;
  }
  struct LongCase { const char* fmt; s64 v; };
  const LongCase longs[] = {{"%ld", -5000000000ll}, {"%lld", 0x7fffffffffffffffll}, {"%lu", -1},
                            {"%llx", 0x123456789abcdefll}, {"%lX", -2}};
  for (const LongCase& k : longs) {
    char want[128];
    std::snprintf(want, sizeof want, k.fmt, k.v);
    EXPECT_EQ(sprintf(k.fmt, {u64(k.v)}), want) << k.fmt;
  }
  struct FloatCase { const char* fmt; double v; };
  const FloatCase floats[] = {
      {"%f", 3.14159}, {"%.2f", -2.005}, {"%10.3f|", 1.5}, {"%-10.1f|", 1.25}, {"%010.2f", -3.5},
      {"%+f", 0.0}, {"%e", 123456.789}, {"%E", 1e-10}, {"%g", 0.0001}, {"%g", 1e20}, {"%G", 2.5e-7},
      {"%#.0f", 3.0}, {"%.0f", 2.5}, {"%f", 1e300}, {"%5.1f", -0.04}, {"%f", INFINITY},
      {"%08f|", -INFINITY}, {"%.15g", 0.1}};
  for (const FloatCase& k : floats) {
    char want[512];
    std::snprintf(want, sizeof want, k.fmt, k.v);
    EXPECT_EQ(sprintf(k.fmt, {dbl(k.v)}), want) << k.fmt;
  }
  struct StrCase { const char* fmt; };
  const StrCase strs[] = {{"%s"}, {"[%6s]"}, {"[%-6s]"}, {"[%.2s]"}, {"[%6.2s]"}, {"[%.0s]"}, {"<%s>"}};
  for (const StrCase& k : strs) {
    char want[128];
    std::snprintf(want, sizeof want, k.fmt, "text");
    EXPECT_EQ(sprintf(k.fmt, {STR}), want) << k.fmt;
  }
  EXPECT_EQ(sprintf("%s|%.3s", {0, 0}), "(null)|(nu");
  EXPECT_EQ(sprintf("%p", {0x1234}), "0x1234");
  EXPECT_EQ(sprintf("%*d|%-*d|%.*f", {sx(5), sx(42), sx(-4), sx(7), sx(2), dbl(1.0 / 3)}), "   42|7   |0.33");
  EXPECT_EQ(sprintf("%k%", {}), "k");  // an unknown conversion prints its letter; a lone % ends
}

TEST_F(GuestFormat, ArgumentsComeFromRegistersThenTheStack) {
  put_string(STR, "s");
  // Ten slots: a2..t3 hold six, the caller's stack the other four.
  std::vector<u64> slots;
  for (s32 i = 1; i <= 10; ++i) slots.push_back(sx(-i));
  EXPECT_EQ(sprintf("%d %d %d %d %d %d %d %d %d %d", slots), "-1 -2 -3 -4 -5 -6 -7 -8 -9 -10");
  // A double takes one 64-bit slot, in a register or on the stack alike.
  EXPECT_EQ(sprintf("%d %d %d %d %d %d %.1f %s", {1, 2, 3, 4, 5, 6, dbl(2.5), STR}), "1 2 3 4 5 6 2.5 s");
  // vsprintf reads a list of 64-bit words in guest memory.
  put_u64(LIST, sx(-7));
  put_u64(LIST + 8, dbl(0.5));
  put_u64(LIST + 16, STR);
  put_string(FMT, "%d %.2f %s");
  EXPECT_EQ(guest::vsprintf(ctx, OUT, FMT, LIST), 9);
  EXPECT_EQ(get_string(OUT), "-7 0.50 s");
  // The form for translated callers; missing values read as 0.
  put_string(FMT, "%02x:%02x %d");
  EXPECT_EQ(guest::sprintf_args(ctx, OUT, FMT, {0x9, 0x30}), 7);
  EXPECT_EQ(get_string(OUT), "09:30 0");
}

TEST_F(GuestFormat, OutputIsBoundedByTheSizeAndTheRegion) {
  put_string(FMT, "%s-%d");
  put_string(STR, "abcdef");
  struct Case { u32 size; const char* want; };
  const Case cases[] = {{0, ""}, {1, ""}, {4, "abc"}, {9, "abcdef-1"}, {10, "abcdef-12"}, {64, "abcdef-12"}};
  for (const Case& k : cases) {
    for (u32 i = 0; i < 16; ++i) put_u8(OUT + i, 'Z');
    place_varargs(3, {STR, sx(12)});
    EXPECT_EQ(guest::snprintf(ctx, OUT, k.size, FMT), 9) << k.size;  // the whole text's length
    if (k.size == 0) {
      EXPECT_EQ(get_u8(OUT), 'Z');  // nothing written
    } else {
      EXPECT_EQ(get_string(OUT), k.want) << k.size;
      EXPECT_EQ(get_u8(OUT + std::min(k.size, 10u)), 'Z') << k.size;
    }
  }
  // Huge widths count without being walked; the stored part is the buffer's.
  put_string(FMT, "%2000000000d");
  place_varargs(3, {1});
  EXPECT_EQ(guest::snprintf(ctx, OUT, 8, FMT), 2000000000);
  EXPECT_EQ(get_string(OUT), "       ");
  // sprintf at the end of the scratchpad stores what fits, terminated, and nothing beyond.
  constexpr u32 SPR_END = 0x70004000;
  put_string(FMT, "%s");
  place_varargs(2, {STR});
  EXPECT_EQ(guest::sprintf(ctx, SPR_END - 4, FMT), 3);
  EXPECT_EQ(get_string(SPR_END - 4), "abc");
  EXPECT_EQ(get_u8(0x70000000), 0);
  // A format or string argument running into the end of RAM stops there.
  put_bytes(0x2000000 - 3, {'%', 'd', '!'});
  place_varargs(2, {5});
  EXPECT_EQ(guest::sprintf(ctx, OUT, 0x2000000 - 3), 2);
  EXPECT_EQ(get_string(OUT), "5!");
  put_string(FMT, "<%s>");
  place_varargs(2, {0x2000000 - 2});
  guest::sprintf(ctx, OUT, FMT);
  EXPECT_EQ(get_string(OUT), "<d!>");
}

TEST_F(GuestFormat, PercentNWritesNothing) {
  put_u32(LIST, 0x11111111);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sprintf("ab%ncd%d", {LIST, 5}), "abcd5");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(LIST), 0x11111111u);
  EXPECT_NE(log.find("%n refused"), std::string::npos) << log;
}

// The write hook of standard output shows each piece on the terminal (standard error here) as one
// "[tty]" line.
TEST_F(GuestFormat, PrintfWritesOneBoundedPieceToStandardOutput) {
  u32 sp = reg_u32(ctx, R_SP);
  testing::internal::CaptureStderr();
  put_string(FMT, "value %d\n");
  reg_set_u64(ctx, R_A1, sx(-3));
  EXPECT_EQ(guest::printf(ctx, FMT), 9);
  put_string(FMT, "%300s");
  put_string(STR, "x");
  reg_set_u64(ctx, R_A1, STR);
  EXPECT_EQ(guest::printf(ctx, FMT), 300);  // the whole length, of which PRINTF_MAX are written
  put_string(STR, "line");
  EXPECT_EQ(guest::puts(ctx, STR), 5);
  // With the terminal's channel busy the hook refuses, and puts answers its -1.
  put_u32(guest::TTY_CHANNEL + guest::TTY_BUSY, 1);
  EXPECT_EQ(guest::puts(ctx, STR), -1);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, "[tty] value -3\n[tty] " + std::string(guest::PRINTF_MAX, ' ') +
                       "\n[tty] line\n");
  EXPECT_EQ(reg_u32(ctx, R_SP), sp);
}

}  // namespace format_test
