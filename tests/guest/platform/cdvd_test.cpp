/*
 * Checks the disc drive calls: fixed answers for start-up, disc type and media mode, and a clock
 * that must follow the host's local time. Clock bytes are picked out of guest memory into the
 * order local_now uses. Host readings are taken before and after the guest's, so a minute that
 * rolls over in between still matches one of them.
 */
#include <array>
#include <ctime>

#include "guest/math/geometry.h"
#include "guest/oslib/oslib_io.h"
#include "tests/guest/platform/client_fixture.h"

namespace cdvd_test {

using namespace client_test;
using namespace guest;

constexpr u32 RECORD = 0x00305000;
constexpr u32 CLOCK_READ_LOCAL = 0x1b7b00;

class Cdvd : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    // Ends the capture begun in SetUp and drops its text; googletest allows one stderr capture at
    // a time.
    testing::internal::GetCapturedStderr();
    ClientTest::TearDown();
  }
};

// Tens go in the high nibble, so 59 gives 0x59; holds for 0 to 99.
u8 bcd(int v) { return u8((v / 10) << 4 | (v % 10)); }

// The host's local time as the clock record holds it: {minute, hour, day, month, year}.
std::array<u8, 5> local_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_mon counts from 0 and tm_year from 1900: 2024 is held as 124 and gives 0x24.
  return {bcd(tm.tm_min), bcd(tm.tm_hour), bcd(tm.tm_mday), bcd(tm.tm_mon + 1),
          bcd(tm.tm_year % 100)};
}

TEST_F(Cdvd, StartUpDiscTypeAndMediaMode) {
  EXPECT_EQ(cdvd_init(ctx, 0), 1);
  EXPECT_EQ(cdvd_disk_type(ctx), 20);
  EXPECT_EQ(cdvd_media_mode(ctx, CDVD_MEDIA_DVD), 1);
}

TEST_F(Cdvd, ClockIsTheHostsLocalTimeInBcd) {
  // 0xee fails each check below, so a byte left unwritten shows up.
  for (u32 i = 0; i < 8; ++i) put_u8(RECORD + i, 0xee);
  std::array<u8, 5> before = local_now();
  EXPECT_EQ(cdvd_read_clock(ctx, RECORD), 1);
  std::array<u8, 5> after = local_now();
  EXPECT_EQ(get_u8(RECORD), 0) << "status: valid";
  std::array<u8, 5> got = {get_u8(RECORD + 2), get_u8(RECORD + 3), get_u8(RECORD + 5),
                           get_u8(RECORD + 6), get_u8(RECORD + 7)};
  EXPECT_TRUE(got == before || got == after);
  u8 second = get_u8(RECORD + 1);
  EXPECT_LE(second & 0xf, 9);
  EXPECT_LE(second >> 4, 5);
  EXPECT_EQ(get_u8(RECORD + 4), 0);
}

TEST_F(Cdvd, TheDiscClockIsTheClockSourceOfTheLocalStamp) {
  EXPECT_EQ(clock_cdvd_read, &cdvd_clock_source);
  // The disc clock's reading carried into the console's time zone by the real conversion.
  auto converted = [&] {
    cdvd_read_clock(ctx, RECORD);
    // Converts RECORD in place, so each call must read the clock afresh.
    os_clock_rtc_to_local(ctx, RECORD);
    return std::array<u8, 5>{get_u8(RECORD + 2), get_u8(RECORD + 3), get_u8(RECORD + 5),
                             get_u8(RECORD + 6), get_u8(RECORD + 7)};
  };
  constexpr u32 OUT = 0x00306000;
  std::array<u8, 5> before = local_now(), before_read = converted();
  call<u32>(CLOCK_READ_LOCAL, OUT);
  std::array<u8, 5> after = local_now(), after_read = converted();
  std::array<u8, 5> got = {get_u8(OUT), get_u8(OUT + 1), get_u8(OUT + 2), get_u8(OUT + 3),
                           get_u8(OUT + 4)};
  EXPECT_TRUE(got == before_read || got == after_read) << "the converted disc clock";
  EXPECT_TRUE(got == before || got == after);
}

}  // namespace cdvd_test
