#include <cstdio>
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/oslib/oslib_test_support.h"
#include "tests/support/null_page.h"

namespace sysconf_test {

using namespace guest;

constexpr u32 REC = 0x100000;

class Sysconf : public oslib_test::OslibTest {
 protected:
  void SetUp() override {
    OslibTest::SetUp();
    put_string(OS_SYSVER_PATH, "rom0:ROMVER");
    put_bytes(OS_MONTH_DAYS, {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31});
    put_bytes(OS_CONFIG_CACHE, {0xc4, 0xff, 2, 1, 9, 1, 1, 1});  // -60 minutes, ...
  }
  // The kernel's configuration word and second byte, counting the calls.
  void osd(u32 word, u8 byte2) {
    hook_syscall(0x4b, [this, word](GuestContext& c) {
      ++word_calls;
      mem_store32(reg_u32(c, R_A0), word);
      reg_set_s32(c, R_V0, 0);
    });
    hook_syscall(0x6f, [this, byte2](GuestContext& c) {
      ++byte_calls;
      EXPECT_EQ(reg_u32(c, R_A1), 1u);
      EXPECT_EQ(reg_u32(c, R_A2), 1u);
      mem_store32(reg_u32(c, R_A0), byte2);
      reg_set_s32(c, R_V0, 0);
    });
  }
  void clock(u8 year, u8 month, u8 day, u8 hour, u8 minute) {
    put_bytes(REC, {0, 0x30, minute, hour, 0xee, day, month, year});
  }
  std::vector<u8> clock_bytes() {
    std::vector<u8> b;
    for (u32 i = 0; i < 8; ++i) b.push_back(get_u8(REC + i));
    return b;
  }
  int word_calls = 0, byte_calls = 0;
};

TEST_F(Sysconf, KernelWordsDecodeIntoTheSettings) {
  struct Case { u32 word; u8 byte2; u32 language, screen, bit0; s32 zone; u32 date, summer, time; int byte_calls; };
  const Case cases[] = {
      // The run-time's own answer: layout version 0.
      {0x10000, 0, 0, 0, 0, 540, 0, 0, 0, 0},
      {0x10000 | 0x10 | 0x5, 0xff, 1, 2, 1, 540, 0, 0, 0, 0},
      // Layout version 1: language from bits 16-20, zone from bits 21-31, the second byte used.
      {0x7c4u << 21 | 0x3u << 16 | 1u << 13 | 0x4, 0x80 | 0x20 | 0x10, 3, 2, 0, -60, 2, 1, 1, 3},
      {0x21cu << 21 | 7u << 13, 0x40, 0, 0, 0, 540, 1, 0, 0, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.word);
    osd(k.word, k.byte2);
    byte_calls = 0;
    EXPECT_EQ(call<u32>(0x102238), k.language);
    EXPECT_EQ(call<u32>(0x1022b8), k.screen);
    EXPECT_EQ(call<u32>(0x1022f8), k.bit0);
    EXPECT_EQ(call<s32>(0x102338), k.zone);
    EXPECT_EQ(call<u32>(0x102388), k.date);
    EXPECT_EQ(call<u32>(0x1023f0), k.summer);
    EXPECT_EQ(call<u32>(0x102458), k.time);
    EXPECT_EQ(byte_calls, k.byte_calls);
  }
  // The language getter asks for the word once more before its version test.
  word_calls = 0;
  call<u32>(0x102238);
  EXPECT_EQ(word_calls, 2);
}

TEST_F(Sysconf, TheLetterTSelectsTheCachedBytes) {
  osd(0x10000, 0);
  write_file("ROMVER", "0170T20010704");
  EXPECT_EQ(call<s32>(0x1021f8), 1);
  EXPECT_EQ(get_string(OS_SYSVER_TEXT), "0170T20010704");
  word_calls = 0;
  EXPECT_EQ(call<s32>(0x102338), -60);
  EXPECT_EQ(call<u32>(0x1022b8), 2u);
  EXPECT_EQ(call<u32>(0x102388), 1u);
  EXPECT_EQ(call<u32>(0x102238), 9u);
  EXPECT_EQ(call<u32>(0x1022f8), 1u);
  EXPECT_EQ(call<u32>(0x1023f0), 1u);
  EXPECT_EQ(call<u32>(0x102458), 1u);
  EXPECT_EQ(word_calls, 1);  // only the language getter's unused question
  // The cache is set from eight bytes.
  put_bytes(0x1000, {0x10, 0, 3, 2, 1, 0, 0, 1});
  call<u32>(0x102298, 0x1000u);
  EXPECT_EQ(call<s32>(0x102338), 16);
  EXPECT_EQ(call<u32>(0x1022b8), 3u);
  // Bytes at address 0 (or past RAM's end) are no one's: the cache keeps its bytes.
  testing::internal::CaptureStderr();
  for (u32 src : {0u, 0x20000004u, 0x1fffffcu}) call<u32>(0x102298, src);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[oslib] configuration bytes at"), std::string::npos) << err;
  EXPECT_EQ(call<s32>(0x102338), 16);
  EXPECT_EQ(call<u32>(0x1022b8), 3u);
}

TEST_F(Sysconf, AMissingVersionFileIsTriedAgain) {
  osd(0x10000, 0);
  EXPECT_EQ(call<u32>(0x102188), OS_SYSVER_TEXT);
  EXPECT_EQ(call<s32>(0x1021f8), 0);
  EXPECT_EQ(get_u8(OS_SYSVER_TEXT), 0);
  write_file("romver", "0160EC20010704");  // names match without regard to case
  EXPECT_EQ(call<s32>(0x1021f8), 0);
  EXPECT_EQ(get_string(OS_SYSVER_TEXT).substr(0, 14), "0160EC20010704");
  // A loaded text is not read again.
  write_file("romver", "0170T");
  EXPECT_EQ(call<s32>(0x1021f8), 0);
  // Paths that leave the data root are refused like a missing file.
  put_u8(OS_SYSVER_TEXT, 0);
  put_string(OS_SYSVER_PATH, "../ROMVER");
  EXPECT_EQ(call<s32>(0x1021f8), 0);
  EXPECT_EQ(get_u8(OS_SYSVER_TEXT), 0);
}

// A read of a game file whose name or buffer lies in the page at address 0, through any view of
// RAM, keeps its effect and says one line for its loads and one for its stores, each naming all
// the bytes it reached there: the name's text, and every piece of the file read into the buffer.
TEST_F(Sysconf, AFileReadReachingThePageSaysOneLineForEachDirection) {
  const std::string content(600, 'v');  // read in two pieces
  write_file("ROMVER", content);
  const struct {
    u32 name, dst;
  } cases[] = {{0x40, 0x100}, {0x30000040, 0x20000100}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.name << " " << k.dst);
    host::diag_limits_reset();
    put_string(0x40, "ROMVER");
    for (u32 a = 0x100; a < 0x100 + 600; a += 4) put_u32(a, 0);
    char lines[160];
    std::snprintf(lines, sizeof lines,
                  "[null] load of 7 bytes at %08x by guest::io_file_read\n"
                  "[null] store of 600 bytes at %08x by guest::io_file_read\n",
                  k.name, k.dst);
    const test::NullPageExpected expected;
    testing::internal::CaptureStderr();
    EXPECT_EQ(io_file_read(k.name, k.dst, 600), 600);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), lines);
    EXPECT_EQ(get_string(0x100, 600), content);
    EXPECT_GT(expected.reached(), 0u);
  }
}

TEST_F(Sysconf, BcdConversions) {
  struct Case { u32 in, bcd, bin; };
  const Case cases[] = {{59, 0x59, 41}, {0, 0, 0}, {99, 0x99, 63}, {100, 0xa0, 64}, {0x159, 0x89, 59}};
  for (const Case& k : cases) {
    EXPECT_EQ(call<u32>(0x1024c0, k.in), k.bcd) << k.in;
    EXPECT_EQ(call<u32>(0x1024f0, k.in), k.bin) << k.in;
  }
  EXPECT_EQ(call<u32>(0x1024f0, 0x59u), 59u);
  clock(0x99, 0x12, 0x31, 0x23, 0x59);
  call<u32>(0x102510, REC);
  EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 30, 59, 23, 0xee, 31, 12, 99}));
  call<u32>(0x102578, REC);
  EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 0x30, 0x59, 0x23, 0xee, 0x31, 0x12, 0x99}));
}

TEST_F(Sysconf, MinutesCarryThroughHoursDaysMonthsAndYears) {
  struct Case { u8 y, mo, d, h, mi; s32 add; u8 wy, wmo, wd, wh, wmi; };
  const Case cases[] = {
      {0x00, 0x01, 0x01, 0x00, 0x00, -1, 0x99, 0x12, 0x31, 0x23, 0x59},
      {0x99, 0x12, 0x31, 0x23, 0x59, 1, 0x00, 0x01, 0x01, 0x00, 0x00},
      {0x04, 0x02, 0x28, 0x23, 0x30, 30, 0x04, 0x02, 0x29, 0x00, 0x00},
      {0x05, 0x02, 0x28, 0x23, 0x30, 30, 0x05, 0x03, 0x01, 0x00, 0x00},
      {0x00, 0x02, 0x28, 0x23, 0x30, 30, 0x00, 0x02, 0x29, 0x00, 0x00},
      {0x04, 0x03, 0x01, 0x00, 0x10, -11, 0x04, 0x02, 0x29, 0x23, 0x59},
      {0x01, 0x01, 0x01, 0x00, 0x00, -1, 0x00, 0x12, 0x31, 0x23, 0x59},
      {0x10, 0x06, 0x15, 0x10, 0x30, 61, 0x10, 0x06, 0x15, 0x11, 0x31},
      {0x10, 0x06, 0x15, 0x10, 0x30, -61, 0x10, 0x06, 0x15, 0x09, 0x29},
      {0x10, 0x06, 0x15, 0x10, 0x30, 0, 0x10, 0x06, 0x15, 0x10, 0x30},
      {0x10, 0x04, 0x30, 0x12, 0x00, 24 * 60, 0x10, 0x05, 0x01, 0x12, 0x00},
      {0x10, 0x06, 0x15, 0x10, 0x30, -60 * 24 * 366, 0x09, 0x06, 0x14, 0x10, 0x30},
  };
  for (const Case& k : cases) {
    clock(k.y, k.mo, k.d, k.h, k.mi);
    call<u32>(0x102798, REC, k.add);
    EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 0x30, k.wmi, k.wh, 0xee, k.wd, k.wmo, k.wy}))
        << std::hex << int(k.y) << "-" << int(k.mo) << "-" << int(k.d) << " " << int(k.h) << ":"
        << int(k.mi) << std::dec << " + " << k.add;
  }
}

TEST_F(Sysconf, ConsoleClockToUniversalAndLocalTime) {
  osd(0x10000, 0);
  clock(0x04, 0x05, 0x06, 0x09, 0x00);
  call<u32>(0x102828, REC);
  EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 0x30, 0x00, 0x00, 0xee, 0x06, 0x05, 0x04}));
  // Zone 540 and no summer time: the clock is local time already.
  clock(0x04, 0x05, 0x06, 0x09, 0x00);
  call<u32>(0x102830, REC);
  EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 0x30, 0x00, 0x09, 0xee, 0x06, 0x05, 0x04}));
  // Zone -60 with summer time: 540 minutes back, 60 - 60 forth.
  osd(0x7c4u << 21 | 1u << 13, 0x10);
  clock(0x04, 0x05, 0x06, 0x09, 0x00);
  call<u32>(0x102830, REC);
  EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 0x30, 0x00, 0x00, 0xee, 0x06, 0x05, 0x04}));
  // Single steps of the binary record.
  put_bytes(REC, {0, 0, 0, 23, 0, 31, 12, 99});
  call<u32>(0x102740, REC);
  EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 0, 0, 0, 0, 1, 1, 0}));
  call<u32>(0x102770, REC);
  EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 0, 0, 23, 0, 31, 12, 99}));
  call<u32>(0x1025e0, REC);
  EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 0, 0, 23, 0, 1, 1, 0}));
  call<u32>(0x102698, REC);
  EXPECT_EQ(clock_bytes(), (std::vector<u8>{0, 0, 0, 23, 0, 31, 12, 99}));
}

}  // namespace sysconf_test
