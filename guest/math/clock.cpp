// The clock stamp: the console clock read as a local date and time, and a stamp formatted as a
// 16-bit character string in the console's date and time notation.
#include "guest/math/geometry.h"
#include "guest/oslib/oslib_io.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {

// Turns a clock record into an 8-byte stamp, and a stamp into text. The two functions share only
// the stamp's byte order: minute, hour, day, month, year, then three zero bytes. Reading goes
// through this replaceable pointer, and a null one makes each read report failure. Formatting
// builds the date and the time as separate byte strings, then joins them as 16-bit units.
ClockReadFn clock_cdvd_read = cdvd_clock_source;

namespace clock_detail {

constexpr u32 FMT_DATE_YMD = 0x373330, FMT_DATE = 0x373350;
constexpr u32 FMT_TIME_24 = 0x373368, FMT_TIME_24_SHORT = 0x373378;
constexpr u32 FMT_TIME_MIDNIGHT = 0x373388, FMT_TIME_NOON = 0x373398;
constexpr u32 FMT_TIME_PM = 0x3733a8, FMT_TIME_AM = 0x3733b8;
// The stamp's texts are formatted bounded to their 64-byte buffers.
constexpr u32 TEXT_BYTES = 64, WIDE_UNITS = 24, OUT_UNITS = 20;

}  // namespace clock_detail

void clock_read_local(GuestContext& c, u32 out) {
  using namespace clock_detail;
  GuestFrame frame(c, 0x20);
  u32 rec = frame.at(0), stamp = frame.at(8);
  auto read = [&]() {
    if (clock_cdvd_read)
      clock_cdvd_read(c, rec);
    else
      mem_store8(rec, 0xff);  // no clock service: the read fails
  };
  read();
  // Byte 0 of the record is its status, 0 meaning success. With the call above, the clock is read
  // at most 11 times.
  for (int retry = 0; retry < 10 && mem_load8(rec) != 0; ++retry) {
    read();
    guest_back_edge(c, 0x1b7b00);
  }
  // The conversion works on the record in place, so the fields are picked out after it.
  if (mem_load8(rec) == 0) os_clock_rtc_to_local(c, rec);
  const u32 fields[5] = {2, 3, 5, 6, 7};  // minute, hour, day, month, year
  for (u32 i = 0; i < 5; ++i) mem_store8(stamp + i, mem_load8(rec + fields[i]));
  for (u32 i = 5; i < 8; ++i) mem_store8(stamp + i, 0);
  for (u32 i = 0; i < 8; i += 2) {
    mem_store8(out + i, mem_load8(stamp + i));
    mem_store8(out + i + 1, mem_load8(stamp + i + 1));
  }
}
GUEST_FUNCTION(clock_read_local, 0x1b7b00)

void clock_format_datetime(GuestContext& c, u32 out, u64 stamp, s32 date_notation,
                           s32 time_notation) {
  using namespace clock_detail;
  // The guest is little-endian, so the stamp's first byte is the lowest one: a value ending in
  // 0x2330 has hour 0x23 and minute 0x30.
  const u32 minute = u32(stamp) & 0xff, hour = u32(stamp >> 8) & 0xff;
  const u32 day = u32(stamp >> 16) & 0xff, month = u32(stamp >> 24) & 0xff;
  const u32 year = u32(stamp >> 32) & 0xff;
  GuestFrame frame(c, 2 * TEXT_BYTES + 2 * WIDE_UNITS);
  u32 date = frame.at(0), time = frame.at(TEXT_BYTES), wide = frame.at(2 * TEXT_BYTES);

  // -1 asks for the console's own setting. 0 puts the year first, 2 the day, and any other value
  // the month.
  s32 d = date_notation == -1 ? s32(sys_date_format(c)) : date_notation;
  if (d == 0) {
    snprintf_args(c, date, TEXT_BYTES, FMT_DATE_YMD, {year, month, day});
  } else if (d == 2) {
    snprintf_args(c, date, TEXT_BYTES, FMT_DATE, {day, month, year});
  } else {
    snprintf_args(c, date, TEXT_BYTES, FMT_DATE, {month, day, year});
  }

  s32 h = time_notation == -1 ? s32(sys_time_format(c)) : time_notation;
  if (h == 1) {
    // The hour is binary-coded decimal: 0x23 gives 3 + 10 * 2 = 23, printed as 11 by the branch
    // for hours past 12. The 12-hour formats receive this decoded hour, while the 24-hour ones
    // below receive the coded byte.
    u32 bin = (hour & 0xf) + 10 * (hour >> 4);
    if (bin == 0) {
      snprintf_args(c, time, TEXT_BYTES, FMT_TIME_MIDNIGHT, {minute});
    } else if (bin == 12) {
      snprintf_args(c, time, TEXT_BYTES, FMT_TIME_NOON, {minute});
    } else if (bin > 12) {
      snprintf_args(c, time, TEXT_BYTES, FMT_TIME_PM, {bin - 12, minute});
    } else {
      snprintf_args(c, time, TEXT_BYTES, FMT_TIME_AM, {bin, minute});
    }
  } else {
    // 0x10 is ten in this coding, so the short format serves hours before ten, and only for
    // notation 0.
    snprintf_args(c, time, TEXT_BYTES, h == 0 && hour < 0x10 ? FMT_TIME_24_SHORT : FMT_TIME_24,
                  {hour, minute});
  }

  // Date, one space, time, terminator: bounded to the 24-unit buffer.
  u32 n = 0;
  auto put = [&](u16 unit) {
    // One unit is held back for the terminator, so n stops at 23.
    if (n < WIDE_UNITS - 1) mem_store16(wide + 2 * n++, unit);
  };
  u32 date_len = strlen(c, date);
  for (u32 i = 0; i < date_len; ++i) put(mem_load8(date + i));
  put(0x20);
  u32 time_len = strlen(c, time);
  for (u32 i = 0; i < time_len; ++i) put(mem_load8(time + i));
  mem_store16(wide + 2 * n, 0);
  // Copies 40 bytes whatever the length of the text, so out needs room for 20 units. A text of up
  // to 19 units arrives with its terminator.
  for (u32 i = 0; i < 2 * OUT_UNITS; i += 4) mem_store32(out + i, mem_load32(wide + i));
}
GUEST_FUNCTION(clock_format_datetime, 0x1b7bc0)

}  // namespace guest
