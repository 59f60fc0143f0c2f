#include <string>

#include "guest/math/geometry.h"
#include "guest/oslib/oslib_io.h"
#include "tests/support/guest_fixture.h"

namespace clock_test {

constexpr u32 READ = 0x1b7b00, FORMAT = 0x1b7bc0, OUT = 0x100000;

u64 stamp(u8 minute, u8 hour, u8 day, u8 month, u8 year) {
  return u64(minute) | u64(hour) << 8 | u64(day) << 16 | u64(month) << 24 | u64(year) << 32;
}

class Clock : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_string(0x373330, "%02x.%02x.%02x");  // year, month, day
    put_string(0x373350, "%02x/%02x/%02x");
    put_string(0x373368, "%02x:%02x");
    put_string(0x373378, "%x:%02x");
    put_string(0x373388, "12:%02xam");
    put_string(0x373398, "12:%02xpm");
    put_string(0x3733a8, "%d:%02xpm");
    put_string(0x3733b8, "%d:%02xam");
  }
  void TearDown() override {
    guest::clock_cdvd_read = nullptr;
    GuestTest::TearDown();
  }
  // The console's settings as a machine whose version text carries the letter T keeps them: its
  // time zone in minutes from universal time, summer time, and the date and time notations.
  void console_settings(s16 timezone, u8 summer, u8 date, u8 time) {
    put_string(guest::OS_SYSVER_TEXT, "0160T");
    put_u16(guest::OS_CONFIG_CACHE + 0, u16(timezone));
    put_u8(guest::OS_CONFIG_CACHE + 3, date);
    put_u8(guest::OS_CONFIG_CACHE + 6, summer);
    put_u8(guest::OS_CONFIG_CACHE + 7, time);
  }
  std::u16string format(u64 s, s32 date, s32 time) {
    for (u32 i = 0; i < 48; i += 4) put_u32(OUT + i, 0xeeeeeeee);
    call<u32>(FORMAT, OUT, s, date, time);
    std::u16string text;
    for (u32 i = 0; i < 20 && get_u16(OUT + 2 * i) != 0; ++i) text += char16_t(get_u16(OUT + 2 * i));
    return text;
  }
};

TEST_F(Clock, NotationsPickFormatsAndArguments) {
  struct Case { u64 s; s32 date, time; std::u16string want; };
  const Case cases[] = {
      {stamp(0x05, 0x00, 0x31, 0x12, 0x99), 0, 1, u"99.12.31 12:05am"},  // hour 0
      {stamp(0x30, 0x12, 0x31, 0x12, 0x99), 1, 1, u"12/31/99 12:30pm"},  // hour 12
      {stamp(0x30, 0x13, 0x31, 0x12, 0x99), 2, 1, u"31/12/99 1:30pm"},   // binary hour - 12
      {stamp(0x59, 0x09, 0x01, 0x02, 0x04), 3, 1, u"02/01/04 9:59am"},   // default date row
      {stamp(0x59, 0x09, 0x01, 0x02, 0x04), 1, 0, u"02/01/04 9:59"},     // 24-hour below 0x10
      {stamp(0x00, 0x10, 0x01, 0x02, 0x04), 1, 0, u"02/01/04 10:00"},    // 24-hour from 0x10
      {stamp(0x00, 0x09, 0x01, 0x02, 0x04), 1, 7, u"02/01/04 09:00"},    // default time row
      {stamp(0x00, 0x23, 0x01, 0x02, 0x04), 1, 1, u"02/01/04 11:00pm"},
  };
  for (const Case& k : cases) EXPECT_EQ(format(k.s, k.date, k.time), k.want) << k.date << " " << k.time;
}

TEST_F(Clock, ConsoleSettingsForMinusOne) {
  console_settings(540, 0, 2, 1);
  EXPECT_EQ(format(stamp(0x15, 0x18, 0x07, 0x03, 0x21), -1, -1), u"07/03/21 6:15pm");
  console_settings(540, 0, 0, 0);
  EXPECT_EQ(format(stamp(0x15, 0x18, 0x07, 0x03, 0x21), -1, -1), u"21.03.07 18:15");
  EXPECT_EQ(format(stamp(0x15, 0x18, 0x07, 0x03, 0x21), 1, -1), u"03/07/21 18:15");  // one of each
}

TEST_F(Clock, TwentyUnitsDeliveredAndLongTextBounded) {
  put_string(0x373330, "20%02x-%02x-%02x");  // 10 characters
  put_string(0x373368, "%02x:%02x:00");      // 8 characters
  EXPECT_EQ(format(stamp(0x45, 0x21, 0x06, 0x05, 0x24), 0, 0), u"2024-05-06 21:45:00");
  EXPECT_EQ(get_u16(OUT + 38), 0);
  EXPECT_EQ(get_u32(OUT + 40), 0xeeeeeeeeu);  // nothing past the 40 bytes

  put_string(0x373330, "a very long date text %02x %02x %02x that runs on and on");
  EXPECT_EQ(format(stamp(0, 0x21, 1, 1, 1), 0, 0).size(), 20u);
  EXPECT_EQ(get_u32(OUT + 40), 0xeeeeeeeeu);
}

namespace {
int reads = 0;
int fail_reads = 0;
void fake_clock(GuestContext&, u32 rec) {
  ++reads;
  const u8 bytes[8] = {u8(reads <= fail_reads ? 1 : 0), 0x33, 0x59, 0x23, 0, 0x31, 0x12, 0x99};
  for (u32 i = 0; i < 8; ++i) mem_store8(rec + i, bytes[i]);
}
}  // namespace

TEST_F(Clock, ReadRetriesAndConvertsToLocal) {
  console_settings(480, 0, 0, 0);  // an hour behind the clock's zone
  guest::clock_cdvd_read = fake_clock;
  // The clock reads 23:59; a read that succeeds is converted to local time, 22:59.
  struct Case { int fails, reads; u8 minute, hour; };
  const Case cases[] = {{0, 1, 0x59, 0x22}, {10, 11, 0x59, 0x22}, {11, 11, 0x59, 0x23}};
  for (const Case& k : cases) {
    reads = 0, fail_reads = k.fails;
    for (u32 i = 0; i < 8; ++i) put_u8(OUT + i, 0xee);
    call<u32>(READ, OUT);
    EXPECT_EQ(reads, k.reads);
    EXPECT_EQ(get_u8(OUT + 0), k.minute);
    EXPECT_EQ(get_u8(OUT + 1), k.hour);
    EXPECT_EQ(get_u8(OUT + 2), 0x31);
    EXPECT_EQ(get_u8(OUT + 3), 0x12);
    EXPECT_EQ(get_u8(OUT + 4), 0x99);
    EXPECT_NE(get_u8(OUT + 5), 0xee);  // all eight bytes written
  }
}

TEST_F(Clock, NoClockServiceLeavesTheStampUnconverted) {
  console_settings(480, 0, 0, 0);
  guest::clock_cdvd_read = nullptr;
  // What the read's record holds on the stack when no service fills it.
  const u32 rec = reg_u32(ctx, R_SP) - 0x20;
  put_bytes(rec, {0, 0x33, 0x59, 0x23, 0, 0x31, 0x12, 0x99});
  call<u32>(READ, OUT);
  EXPECT_EQ(get_u8(rec), 0xff);       // the read failed
  EXPECT_EQ(get_u8(OUT + 0), 0x59);  // 23:59, not moved to local time
  EXPECT_EQ(get_u8(OUT + 1), 0x23);
}

}  // namespace clock_test
