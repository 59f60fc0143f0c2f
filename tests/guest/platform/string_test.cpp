#include "tests/support/guest_fixture.h"

namespace {

using test::GuestTest;
using GuestLibc = GuestTest;

constexpr u32 MEMCPY = 0x0011cde8, MEMMOVE = 0x0011ce98, STRLEN = 0x0011f728,
              STRCPY = 0x0011f610, STRCMP = 0x0011f4c8, STRNCMP = 0x0011f860,
              STRCASECMP = 0x0011f168;

TEST_F(GuestLibc, CopiesReturnTheDestination) {
  put_string(0x1000, "abcdefgh");
  EXPECT_EQ(call<u32>(MEMCPY, 0x2000u, 0x1000u, 5u), 0x2000u);
  EXPECT_EQ(get_string(0x2000), "abcde");
  // Overlapping forward copy repeats the head, as the console's forward loop does.
  EXPECT_EQ(call<u32>(MEMCPY, 0x1001u, 0x1000u, 4u), 0x1001u);
  EXPECT_EQ(get_string(0x1000), "aaaaafgh");
  put_string(0x1000, "abcdefgh");
  EXPECT_EQ(call<u32>(MEMMOVE, 0x1002u, 0x1000u, 4u), 0x1002u);
  EXPECT_EQ(get_string(0x1000), "ababcdgh");
  EXPECT_EQ(call<u32>(MEMMOVE, 0x1000u, 0x1002u, 4u), 0x1000u);
  EXPECT_EQ(get_string(0x1000), "abcdcdgh");
  // Between RAM and the scratchpad, through a mirror.
  EXPECT_EQ(call<u32>(MEMCPY, 0x70000010u, 0x20001000u, 3u), 0x70000010u);
  EXPECT_EQ(get_string(0x70000010), "abc");
  EXPECT_EQ(call<u32>(STRCPY, 0x3000u, 0x1000u), 0x3000u);
  EXPECT_EQ(get_string(0x3000), "abcdcdgh");
  EXPECT_EQ(call<u32>(STRLEN, 0x3000u), 8u);
  EXPECT_EQ(call<u32>(STRLEN, 0x3008u), 0u);
}

TEST_F(GuestLibc, ComparisonsOrderByUnsignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int cmp, ncmp3, casecmp;
  } cases[] = {
      {"abc", "abc", 0, 0, 0},
      {"abc", "abd", -1, -1, -1},
      {"abcx", "abcy", -1, 0, -1},
      {"ABC", "abc", -1, -1, 0},
      {"ab", "abc", -1, -1, -1},
      {"\xe9", "e", 1, 1, 1},  // bytes compare unsigned
  };
  auto sign = [](s32 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const Case& c : cases) {
    put_string(0x1000, c.a);
    put_string(0x2000, c.b);
    EXPECT_EQ(sign(call<s32>(STRCMP, 0x1000u, 0x2000u)), c.cmp) << c.a << " " << c.b;
    EXPECT_EQ(sign(call<s32>(STRNCMP, 0x1000u, 0x2000u, 3u)), c.ncmp3) << c.a << " " << c.b;
    EXPECT_EQ(sign(call<s32>(STRCASECMP, 0x1000u, 0x2000u)), c.casecmp) << c.a << " " << c.b;
  }
  EXPECT_EQ(call<s32>(STRNCMP, 0x1000u, 0x2000u, 0u), 0);
}

}  // namespace
