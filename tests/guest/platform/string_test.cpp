/*
 * Checks the guest's C string and memory routines against fixed answers and against the host's own
 * C library. One suite reaches them by guest address through call, and the other calls the guest::
 * functions directly with ctx. Where the host is the reference, the same input goes into a host
 * buffer and into guest memory, and the two outcomes are compared as signs, as offsets from the
 * text's base address or as whole buffers. The later tests cover what the host cannot answer: the
 * ends of memory regions, watched stores and the reports for the page at address 0.
 */
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guest/platform/libc.h"
#include "runtime/host/diag.h"
#include "tests/support/guest_fixture.h"

namespace {

using test::GuestTest;
using GuestLibc = GuestTest;

// Guest entry addresses. Going through call with these also covers the lookup from address to
// routine, which the GuestString suite bypasses.
constexpr u32 MEMCPY = 0x0011cde8, MEMMOVE = 0x0011ce98, STRLEN = 0x0011f728,
              STRCPY = 0x0011f610, STRCMP = 0x0011f4c8, STRNCMP = 0x0011f860,
              STRCASECMP = 0x0011f168;

TEST_F(GuestLibc, CopiesReturnTheDestination) {
  put_string(0x1000, "abcdefgh");
  // Five bytes carry no terminator, so the expected text also relies on the byte at 0x2005 still
  // being zero.
  EXPECT_EQ(call<u32>(MEMCPY, 0x2000u, 0x1000u, 5u), 0x2000u);
  EXPECT_EQ(get_string(0x2000), "abcde");
  // Overlapping forward copy repeats the head, as the console's forward loop does.
  EXPECT_EQ(call<u32>(MEMCPY, 0x1001u, 0x1000u, 4u), 0x1001u);
  // Each step reads the byte the previous step has just written: 'a' spreads from 0x1000 over
  // 0x1001 to 0x1004, and "fgh" from 0x1005 on is untouched.
  EXPECT_EQ(get_string(0x1000), "aaaaafgh");
  put_string(0x1000, "abcdefgh");
  EXPECT_EQ(call<u32>(MEMMOVE, 0x1002u, 0x1000u, 4u), 0x1002u);
  // Unlike the copy above, the move delivers the original four bytes: "ab", then "abcd" at 0x1002,
  // then the old "gh".
  EXPECT_EQ(get_string(0x1000), "ababcdgh");
  EXPECT_EQ(call<u32>(MEMMOVE, 0x1000u, 0x1002u, 4u), 0x1000u);
  // The move back starts from "ababcdgh": "abcd" lands at 0x1000 and the "cd" at 0x1004 stays,
  // which leaves "abcdcdgh" for the copies below.
  EXPECT_EQ(get_string(0x1000), "abcdcdgh");
  // Between RAM and the scratchpad, through a mirror.
  EXPECT_EQ(call<u32>(MEMCPY, 0x70000010u, 0x20001000u, 3u), 0x70000010u);
  // The source 0x20001000 is another view of 0x1000, so the text stored through the plain address
  // must appear here.
  EXPECT_EQ(get_string(0x70000010), "abc");
  EXPECT_EQ(call<u32>(STRCPY, 0x3000u, 0x1000u), 0x3000u);
  EXPECT_EQ(get_string(0x3000), "abcdcdgh");
  EXPECT_EQ(call<u32>(STRLEN, 0x3000u), 8u);
  // 0x3008 holds the terminator that strcpy stored after eight characters, so the text there is
  // empty.
  EXPECT_EQ(call<u32>(STRLEN, 0x3008u), 0u);
}

// Each pair goes through three comparisons that may disagree: "abcx" and "abcy" differ as whole
// texts but are equal in their first three bytes, and "ABC" and "abc" are equal only without
// regard to case.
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
  // C fixes only the sign of a comparison's result, so results are reduced to -1, 0 or 1 before
  // they are checked.
  auto sign = [](s32 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const Case& c : cases) {
    put_string(0x1000, c.a);
    put_string(0x2000, c.b);
    EXPECT_EQ(sign(call<s32>(STRCMP, 0x1000u, 0x2000u)), c.cmp) << c.a << " " << c.b;
    EXPECT_EQ(sign(call<s32>(STRNCMP, 0x1000u, 0x2000u, 3u)), c.ncmp3) << c.a << " " << c.b;
    EXPECT_EQ(sign(call<s32>(STRCASECMP, 0x1000u, 0x2000u)), c.casecmp) << c.a << " " << c.b;
  }
  // The last case left "\xe9" and "e" in memory, which differ in their first byte, so the 0 can
  // come only from the zero count.
  EXPECT_EQ(call<s32>(STRNCMP, 0x1000u, 0x2000u, 0u), 0);
}

}  // namespace

namespace string_cases {

using test::GuestTest;
using guest::GuestVaList;

// Gives the tests below three fixed addresses 0x1000 apart: A and B mostly hold the inputs and D
// the destination. Texts must stay shorter than that gap or they run into each other.
class GuestString : public GuestTest {
 protected:
  static constexpr u32 A = 0x1000, B = 0x2000, D = 0x3000;
  int sign(s64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
};

TEST_F(GuestString, ComparisonsAgreeWithTheHostLibrary) {
  // Every text is compared with every other and with itself, in both orders. The bytes 0xff and
  // 0x01 after "ab" catch a signed comparison, which would put "ab\xff" before "abc".
  const char* texts[] = {"", "a", "abc", "abd", "ABC", "abcdef", "ab\xff", "ab\x01", "Hello", "hello"};
  for (const char* a : texts)
    for (const char* b : texts) {
      put_string(A, a);
      put_string(B, b);
      SCOPED_TRACE(std::string(a) + " | " + b);
      EXPECT_EQ(sign(guest::strcmp(ctx, A, B)), sign(std::strcmp(a, b)));
      EXPECT_EQ(sign(guest::strcasecmp(ctx, A, B)), sign(::strcasecmp(a, b)));
      for (u32 n : {0u, 1u, 2u, 3u, 10u}) {
        EXPECT_EQ(sign(guest::strncmp(ctx, A, B, n)), sign(std::strncmp(a, b, n))) << n;
        EXPECT_EQ(sign(guest::strncasecmp(ctx, A, B, n)), sign(::strncasecmp(a, b, n))) << n;
        // memcmp does not stop at a terminator, so the count is capped at the shorter text plus
        // its terminator to keep the host read inside both literals. For "a" and "abc" with n =
        // 10, m is 2 and the terminator is compared with 'b'.
        size_t m = std::min<size_t>(n, std::min(std::strlen(a), std::strlen(b)) + 1);
        EXPECT_EQ(sign(guest::memcmp(ctx, A, B, u32(m))), sign(std::memcmp(a, b, m))) << n;
      }
    }
}

TEST_F(GuestString, SearchesAgreeWithTheHostLibrary) {
  const char* hay[] = {"", "hello world", "aaa", "a,b;;c", "abcabc"};
  const char* needles[] = {"", "o", "world", "aa", "x", ";,", "cab", "abcabcd"};
  for (const char* h : hay) {
    put_string(A, h);
    for (const char* n : needles) {
      put_string(B, n);
      SCOPED_TRACE(std::string(h) + " | " + n);
      // A host pointer becomes a guest address by its offset from h, and null becomes 0. "o" in
      // "hello world" is found at offset 4, so the guest must return 0x1004.
      const char* s = std::strstr(h, n);
      EXPECT_EQ(guest::strstr(ctx, A, B), s ? A + u32(s - h) : 0u);
      EXPECT_EQ(guest::strspn(ctx, A, B), std::strspn(h, n));
      EXPECT_EQ(guest::strcspn(ctx, A, B), std::strcspn(h, n));
      const char* p = std::strpbrk(h, n);
      EXPECT_EQ(guest::strpbrk(ctx, A, B), p ? A + u32(p - h) : 0u);
    }
    // Searching for 0 finds the terminator with strchr and strrchr, but not with memchr below,
    // whose count of strlen(h) leaves the terminator out. 0x161 must behave as 'a', hence the char
    // casts on the host side.
    for (int ch : {int('o'), int('a'), int('c'), 0, int('z'), 0x161 /* only the low byte counts */}) {
      const char* f = std::strchr(h, char(ch));
      const char* r = std::strrchr(h, char(ch));
      EXPECT_EQ(guest::strchr(ctx, A, ch), f ? A + u32(f - h) : 0u) << ch;
      EXPECT_EQ(guest::strrchr(ctx, A, ch), r ? A + u32(r - h) : 0u) << ch;
      const void* m = std::memchr(h, char(ch), std::strlen(h));
      EXPECT_EQ(guest::memchr(ctx, A, ch, u32(std::strlen(h))), m ? A + u32(static_cast<const char*>(m) - h) : 0u);
    }
  }
}

TEST_F(GuestString, CopiesAndAppendsAgreeWithTheHostLibrary) {
  // dst is the text already in the destination, src the text to copy or append, and n the bound
  // for the counted routines, also used as the length for memset.
  struct Case { const char* dst; const char* src; u32 n; };
  // The bounds fall below, at and above the source length. With "xyz", n = 2 makes strncpy leave
  // the text without a terminator, while n = 5 makes it add two zeros.
  const Case cases[] = {{"", "", 0}, {"ab", "", 3}, {"", "xyz", 2}, {"ab", "xyz", 3},
                        {"ab", "xyz", 5}, {"abc", "longer text", 4}, {"q", "w", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.dst) + " | " + k.src + " | " + std::to_string(k.n));
    char host[64];
    // Both buffers start again from the same state before each routine. The '#' filling has to
    // come before the text, which it would otherwise overwrite, and it makes any byte written past
    // the result visible.
    auto prepare = [&]() {
      std::memset(host, '#', sizeof host);
      std::strcpy(host, k.dst);
      for (u32 i = 0; i < 64; ++i) put_u8(D + i, '#');
      put_string(D, k.dst);
      put_string(B, k.src);
    };
    // Comparing all 64 bytes covers padding and missing terminators, which a comparison of texts
    // would not show. A failed ASSERT leaves only this lambda, so the remaining routines are still
    // tried.
    auto check = [&]() {
      for (u32 i = 0; i < 64; ++i) ASSERT_EQ(get_u8(D + i), u8(host[i])) << i;
    };
    prepare();
    EXPECT_EQ(guest::strcpy(ctx, D, B), D);
    std::strcpy(host, k.src);
    check();
    prepare();
    EXPECT_EQ(guest::strncpy(ctx, D, B, k.n), D);
    std::strncpy(host, k.src, k.n);
    check();
    prepare();
    EXPECT_EQ(guest::strcat(ctx, D, B), D);
    std::strcat(host, k.src);
    check();
    prepare();
    EXPECT_EQ(guest::strncat(ctx, D, B, k.n), D);
    std::strncat(host, k.src, k.n);
    check();
    prepare();
    EXPECT_EQ(guest::memset(ctx, D, 0x141, k.n), D);  // the low byte of the value
    std::memset(host, 0x41, k.n);
    check();
  }
}

TEST_F(GuestString, OverlappingMovesAndTextCopies) {
  struct Case { u32 dst, src, n; const char* want; };
  // Targets above, below and equal to the source, plus a zero length. In the first, "abcdef" lands
  // at A + 2, giving "ab", "abcdef" and the untouched "ij".
  const Case cases[] = {{A + 2, A, 6, "ababcdefij"}, {A, A + 2, 6, "cdefghghij"}, {A + 3, A + 3, 4, "abcdefghij"},
                        {A, A, 0, "abcdefghij"}};
  for (const Case& k : cases) {
    put_string(A, "abcdefghij");
    EXPECT_EQ(guest::memmove(ctx, k.dst, k.src, k.n), k.dst);
    EXPECT_EQ(get_string(A), k.want);
  }
  // Overlapping text copies move the measured text, in both directions.
  put_string(A, "abcdef");
  // Copying byte by byte until a terminator would never end properly here: the zero at A + 6 would
  // be overwritten with 'e' before it was read. The length must therefore be known before the
  // first store.
  guest::strcpy(ctx, A + 2, A);
  EXPECT_EQ(get_string(A), "ababcdef");
  put_string(A, "abcdef");
  guest::strcpy(ctx, A, A + 2);
  EXPECT_EQ(get_string(A), "cdef");
}

TEST_F(GuestString, RangesStopAtTheEndOfTheirMemoryRegion) {
  constexpr u32 RAM_END = 0x2000000, SPR_END = 0x70004000;
  // A text with no terminator before the end of RAM ends there.
  put_bytes(RAM_END - 4, {'a', 'b', 'c', 'd'});
  EXPECT_EQ(guest::strlen(ctx, RAM_END - 4), 4u);
  EXPECT_EQ(guest::strlen(ctx, RAM_END), 0u);  // I/O space holds no text
  put_string(A, "abcd");
  // The end of the region counts as the terminator, so the four unterminated bytes equal "abcd".
  EXPECT_EQ(guest::strcmp(ctx, RAM_END - 4, A), 0);
  EXPECT_EQ(guest::strchr(ctx, RAM_END - 4, 0), 0u);  // no terminator inside the region
  put_string(B, "wxyz0123");
  // Copies into the last bytes of a region store what fits and nothing beyond.
  guest::strcpy(ctx, SPR_END - 3, B);
  EXPECT_EQ(get_u8(SPR_END - 3), 'w');
  EXPECT_EQ(get_u8(SPR_END - 1), 'y');
  EXPECT_EQ(get_u8(0x70000000), 0);  // the scratchpad does not wrap
  // Only two of the 100 bytes lie inside the scratchpad; the other 98 must be dropped and not land
  // at its start.
  guest::memset(ctx, SPR_END - 2, 0x55, 100);
  EXPECT_EQ(get_u8(SPR_END - 1), 0x55);
  EXPECT_EQ(get_u8(0x70000000), 0);
  guest::memcpy(ctx, A, RAM_END - 2, 4);  // the source runs out: the rest reads as zeros
  EXPECT_EQ(get_u8(A), 'c');
  EXPECT_EQ(get_u8(A + 1), 'd');
  EXPECT_EQ(get_u8(A + 2), 0);
  guest::strcat(ctx, RAM_END - 4, B);  // a destination with no room for more text
  EXPECT_EQ(get_u8(RAM_END - 1), 'd');
  // This depends on the memcpy above having left 'c', 'd', 0, 0 at A, and on the bytes up to A +
  // 15 being zero.
  EXPECT_EQ(guest::memcmp(ctx, RAM_END - 2, A, 16), 0);  // "cd", then zeros on both sides
}

TEST_F(GuestString, TokensAndCaseAgreeWithTheHostLibrary) {
  const char* inputs[] = {"a,b;;c", ",,,", "", "one", ";lead;trail;"};
  for (const char* in : inputs) {
    SCOPED_TRACE(in);
    char host[32];
    std::strcpy(host, in);
    put_string(A, in);
    put_string(B, ",;");
    std::vector<std::string> want, got;
    // strtok writes zeros into its text and remembers its place between calls, so host and guest
    // each work on their own copy. Null on the host, and 0 on the guest, continues the previous
    // text.
    for (char* t = std::strtok(host, ",;"); t; t = std::strtok(nullptr, ",;")) want.push_back(t);
    for (u32 t = guest::strtok(ctx, A, B); t; t = guest::strtok(ctx, 0, B)) got.push_back(get_string(t));
    EXPECT_EQ(got, want);
    // The separators overwritten with zeros must match too, up to and including the final
    // terminator.
    for (u32 i = 0; i <= std::strlen(in); ++i) EXPECT_EQ(get_u8(A + i), u8(host[i])) << i;
  }
  put_string(A, "Mixed 123 \xe9t\xc9!");
  EXPECT_EQ(guest::strupr(ctx, A), A);
  EXPECT_EQ(get_string(A), "MIXED 123 \xe9T\xc9!");  // only ASCII letters change
  guest::strlwr(ctx, A);
  EXPECT_EQ(get_string(A), "mixed 123 \xe9t\xc9!");
}

TEST_F(GuestString, WatchedStoresAreReportedOneByOne) {
  watch_granules[0] = watch_granules[1] = 0x3000;  // a granule of the destination
  // Capture has to begin before the copy, because the report is written to stderr while the stores
  // happen.
  testing::internal::CaptureStderr();
  put_string(B, "watched");
  guest::strcpy(ctx, D + 4, B);
  std::string log = testing::internal::GetCapturedStderr();
  watch_granules[0] = watch_granules[1] = 0;
  EXPECT_EQ(get_string(D + 4), "watched");
  EXPECT_NE(log.find("3004"), std::string::npos) << log;
}


// A call of the library that reaches the page at address 0 (through any view of RAM) says one
// line for its loads and one for its stores, naming all the bytes it reached there; one routine
// is said once however often it reaches the page, and the next routine still has its line.
TEST_F(GuestString, ACallReachingThePageSaysOneLineForEachDirection) {
  // Static, so the lambdas can name them without a capture. The loop below fills these addresses
  // again before each case.
  static constexpr u32 FORMAT = A, HELLO = B, HUNDRED = D;
  const std::string hundred(100, 'x');
  struct Case {
    const char* what;
    // Makes the guest calls of one case; lines then holds the complete text of each report
    // expected from them, and an empty list means silence.
    std::function<void(GuestContext&)> calls;
    std::vector<const char*> lines;
  } cases[] = {
      {"strcpy of \"hello\" to 0", [](GuestContext& c) { guest::strcpy(c, 0, HELLO); },
       {"[null] store of 6 bytes at 00000000 by guest::strcpy (0011f610)"}},
      {"strcpy of \"hello\" through the uncached view, twice",
       [](GuestContext& c) {
         guest::strcpy(c, 0x30000400, HELLO);
         guest::strcpy(c, 0x30000500, HELLO);
       },
       {"[null] store of 6 bytes at 30000400 by guest::strcpy (0011f610)"}},
      {"sprintf of 100 characters to 0x100",
       [](GuestContext& c) { guest::sprintf_args(c, 0x100, FORMAT, {HUNDRED}); },
       {"[null] store of 101 bytes at 00000100 by guest::format_guest < guest::sprintf_args"}},
      {"sprintf of 100 characters, then strlen of them",
       [](GuestContext& c) {
         // The text is stored through one view and measured through another. Both counts are 101
         // because the terminator is touched as well as the 100 characters.
         guest::sprintf_args(c, 0x20000600, FORMAT, {HUNDRED});
         EXPECT_EQ(guest::strlen(c, 0x600), 100u);
       },
       {"[null] store of 101 bytes at 20000600 by guest::format_guest < guest::sprintf_args",
        "[null] load of 101 bytes at 00000600 by guest::strlen (0011f728)"}},
      {"strcat of \"hello\" to \"ab\" at 0x200",
       [](GuestContext& c) {
         {
           // Plants the text without a report. The guard's scope closes before strcat runs, so
           // strcat's own accesses are still reported: three bytes loaded to find the end, then
           // six stored from 0x202 over the old terminator.
           const NullPageQuiet planting;
           mem_write_block(0x200, "ab", 3);
         }
         guest::strcat(c, 0x200, HELLO);
       },
       {"[null] load of 3 bytes at 00000200 by guest::strcat",
        "[null] store of 6 bytes at 00000202 by guest::strcat"}},
      {"strcpy of \"hello\" through the kernel segment's view",
       [](GuestContext& c) { guest::strcpy(c, 0x80000800, HELLO); },
       {"[null] store of 6 bytes at 80000800 by guest::strcpy (0011f610)"}},
      {"strcpy to 0x20000f00 and to the kernel segment's view of 0xf00",
       [](GuestContext& c) {
         // Offset 0xf00 is expected to give no report through either view, unlike 0x800 in the
         // case before.
         guest::strcpy(c, 0x20000f00, HELLO);
         guest::strcpy(c, 0x80000f00, HELLO);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A routine is reported once until the limits are reset; without this, the strcpy of the first
    // case would silence those of later cases.
    host::diag_limits_reset();
    put_string(A, "%s");
    put_string(B, "hello");
    put_string(D, hundred);
    const test::NullPageExpected expected;
    testing::internal::CaptureStderr();
    c.calls(ctx);
    const std::string err = testing::internal::GetCapturedStderr();
    // Counting newlines rules out extra lines, which the searches below would not notice.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), std::ssize(c.lines)) << err;
    for (const char* line : c.lines)
      EXPECT_NE(err.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << err;
    if (c.lines.empty()) {
      EXPECT_EQ(expected.reached(), 0u);
    }
  }
  // The calls keep their effect, the kernel segment's too.
  EXPECT_EQ(get_string(0), "hello");
  EXPECT_EQ(get_string(0x400), "hello");
  EXPECT_EQ(get_string(0x100), hundred);
  EXPECT_EQ(get_string(0x200), "abhello");
  EXPECT_EQ(get_string(0x800), "hello");
  EXPECT_EQ(get_string(0xf00), "hello");
}

}  // namespace string_cases
