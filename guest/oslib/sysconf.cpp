// The console's user settings (screen type, language, time zone, summer time, date and time
// notation) from the kernel's configuration words or from the cached bytes on a machine whose
// version text carries the letter T; and the console clock record in BCD and binary, moved by
// minutes, hours and days, from the clock's time zone (nine hours ahead of universal time) to
// local time.
#include "guest/oslib/oslib_io.h"

namespace guest {
namespace sysconf_detail {

constexpr u32 SYSVER_BYTES = 14;
constexpr u32 SYSVER_LETTER = 4;
// Cached configuration bytes.
constexpr u32 CACHE_TIMEZONE = 0, CACHE_SCREEN = 2, CACHE_DATE = 3, CACHE_LANGUAGE = 4,
              CACHE_BIT0 = 5, CACHE_SUMMER = 6, CACHE_TIME = 7;
constexpr s32 RTC_OFFSET_MINUTES = 540;

// The kernel's configuration word.
u32 osd_word(GuestContext& c, u32 pc) {
  const u32 sp = os_frame_push(c, 16);
  os_syscall32(c, pc, SYS_GET_OSD_CONFIG_PARAM, sp);
  const u32 word = mem_load32(sp);
  os_frame_pop(c, 16);
  return word;
}

// The second configuration byte (one byte at offset 1).
u32 osd_byte2(GuestContext& c, u32 pc) {
  const u32 sp = os_frame_push(c, 16);
  os_syscall32(c, pc, SYS_GET_OSD_CONFIG_PARAM2, sp, 1, 1);
  const u32 byte = mem_load8(sp);
  os_frame_pop(c, 16);
  return byte;
}

u32 layout_version(u32 w) { return (w >> 13) & 7; }

u8 cached(u32 field) { return mem_load8(OS_CONFIG_CACHE + field); }

// A month length from the table in the game's data, February 29 in years divisible by four. A
// month outside 1-12 (no clock produces one) is taken as 31 days.
u32 month_days(u32 month, u32 year) {
  if (month < 1 || month > 12) return 31;
  if (month == 2 && (year & 3) == 0) return 29;
  return mem_load8(OS_MONTH_DAYS + month - 1);
}

}  // namespace sysconf_detail

using namespace sysconf_detail;

// A failed open leaves the text empty, so the next call tries again.
u32 os_sysver_load(GuestContext&) {
  if (s8(mem_load8(OS_SYSVER_TEXT)) == 0) io_file_read(OS_SYSVER_PATH, OS_SYSVER_TEXT, SYSVER_BYTES);
  return OS_SYSVER_TEXT;
}
GUEST_FUNCTION(os_sysver_load, 0x102188)

s32 os_sysver_letter_is_t(GuestContext& c) {
  return mem_load8(os_sysver_load(c) + SYSVER_LETTER) == 0x54 ? 1 : 0;
}
GUEST_FUNCTION(os_sysver_letter_is_t, 0x1021f8)

u32 os_config_language(GuestContext& c) {
  osd_word(c, 0x102238);  // asked once more before the version test; the answer is unused
  if (os_sysver_letter_is_t(c)) return cached(CACHE_LANGUAGE);
  u32 w = osd_word(c, 0x102238);
  return layout_version(w) == 0 ? (w >> 4) & 1 : (w >> 16) & 0x1f;
}
GUEST_FUNCTION(os_config_language, 0x102238)

void os_config_cache_set(GuestContext&, u32 src) {
  if (!os_block_usable(src, 8)) {
    os_left_out("configuration bytes at", src);
    return;
  }
  for (u32 i = 0; i < 8; ++i) mem_store8(OS_CONFIG_CACHE + i, mem_load8(src + i));
}
GUEST_FUNCTION(os_config_cache_set, 0x102298)

u32 os_config_screen_type(GuestContext& c) {
  if (os_sysver_letter_is_t(c)) return cached(CACHE_SCREEN);
  return (osd_word(c, 0x1022b8) >> 1) & 3;
}
GUEST_FUNCTION(os_config_screen_type, 0x1022b8)

u32 os_config_bit0(GuestContext& c) {
  if (os_sysver_letter_is_t(c)) return cached(CACHE_BIT0);
  return osd_word(c, 0x1022f8) & 1;
}
GUEST_FUNCTION(os_config_bit0, 0x1022f8)

s32 os_config_timezone(GuestContext& c) {
  if (os_sysver_letter_is_t(c)) return s16(mem_load16(OS_CONFIG_CACHE + CACHE_TIMEZONE));
  u32 w = osd_word(c, 0x102338);
  return layout_version(w) == 0 ? RTC_OFFSET_MINUTES : s32(w) >> 21;
}
GUEST_FUNCTION(os_config_timezone, 0x102338)

u32 os_config_date_notation(GuestContext& c) {
  if (os_sysver_letter_is_t(c)) return cached(CACHE_DATE);
  if (layout_version(osd_word(c, 0x102388)) == 0) return 0;
  return osd_byte2(c, 0x102388) >> 6;
}
GUEST_FUNCTION(os_config_date_notation, 0x102388)

u32 os_config_summer_time(GuestContext& c) {
  if (os_sysver_letter_is_t(c)) return cached(CACHE_SUMMER);
  if (layout_version(osd_word(c, 0x1023f0)) == 0) return 0;
  return (osd_byte2(c, 0x1023f0) >> 4) & 1;
}
GUEST_FUNCTION(os_config_summer_time, 0x1023f0)

u32 os_config_time_notation(GuestContext& c) {
  if (os_sysver_letter_is_t(c)) return cached(CACHE_TIME);
  if (layout_version(osd_word(c, 0x102458)) == 0) return 0;
  return (osd_byte2(c, 0x102458) >> 5) & 1;
}
GUEST_FUNCTION(os_config_time_notation, 0x102458)

// No digit is checked: 100 gives 0xa0.
u32 os_bin_to_bcd(GuestContext&, u32 v) {
  v &= 0xff;
  return (v + 6 * (v / 10)) & 0xff;
}
GUEST_FUNCTION(os_bin_to_bcd, 0x1024c0)

u32 os_bcd_to_bin(GuestContext&, u32 v) {
  v &= 0xff;
  return (v - 6 * (v >> 4)) & 0xff;
}
GUEST_FUNCTION(os_bcd_to_bin, 0x1024f0)

namespace sysconf_detail {
constexpr u32 CLOCK_FIELDS[6] = {RTC_YEAR, RTC_MONTH, RTC_DAY, RTC_HOUR, RTC_MINUTE, RTC_SECOND};
}

void os_clock_from_bcd(GuestContext& c, u32 r) {
  for (u32 f : CLOCK_FIELDS) mem_store8(r + f, u8(os_bcd_to_bin(c, mem_load8(r + f))));
}
GUEST_FUNCTION(os_clock_from_bcd, 0x102510)

void os_clock_to_bcd(GuestContext& c, u32 r) {
  for (u32 f : CLOCK_FIELDS) mem_store8(r + f, u8(os_bin_to_bcd(c, mem_load8(r + f))));
}
GUEST_FUNCTION(os_clock_to_bcd, 0x102578)

void os_clock_next_day(GuestContext&, u32 r) {
  u32 day = u8(mem_load8(r + RTC_DAY) + 1);
  mem_store8(r + RTC_DAY, u8(day));
  u32 month = mem_load8(r + RTC_MONTH), year = mem_load8(r + RTC_YEAR);
  if (day <= month_days(month, year)) return;
  mem_store8(r + RTC_DAY, 1);
  month = u8(month + 1);
  mem_store8(r + RTC_MONTH, u8(month));
  if (month == 13) {
    mem_store8(r + RTC_YEAR, u8(year == 99 ? 0 : year + 1));
    mem_store8(r + RTC_MONTH, 1);
  }
}
GUEST_FUNCTION(os_clock_next_day, 0x1025e0)

// February's length follows the year before any change.
void os_clock_prev_day(GuestContext&, u32 r) {
  u32 day = u8(mem_load8(r + RTC_DAY) - 1);
  mem_store8(r + RTC_DAY, u8(day));
  u32 leap_year = mem_load8(r + RTC_YEAR);
  if (day != 0) return;
  u32 month = u8(mem_load8(r + RTC_MONTH) - 1);
  mem_store8(r + RTC_MONTH, u8(month));
  if (month == 0) {
    u32 year = mem_load8(r + RTC_YEAR);
    mem_store8(r + RTC_YEAR, u8(year == 0 ? 99 : year - 1));
    month = 12;
    mem_store8(r + RTC_MONTH, 12);
  }
  mem_store8(r + RTC_DAY, u8(month_days(month, leap_year)));
}
GUEST_FUNCTION(os_clock_prev_day, 0x102698)

void os_clock_next_hour(GuestContext& c, u32 r) {
  u32 hour = u8(mem_load8(r + RTC_HOUR) + 1);
  mem_store8(r + RTC_HOUR, u8(hour));
  if (hour == 24) {
    mem_store8(r + RTC_HOUR, 0);
    os_clock_next_day(c, r);
  }
}
GUEST_FUNCTION(os_clock_next_hour, 0x102740)

void os_clock_prev_hour(GuestContext& c, u32 r) {
  u32 hour = mem_load8(r + RTC_HOUR);
  if (hour != 0) {
    mem_store8(r + RTC_HOUR, u8(hour - 1));
  } else {
    mem_store8(r + RTC_HOUR, 23);
    os_clock_prev_day(c, r);
  }
}
GUEST_FUNCTION(os_clock_prev_hour, 0x102770)

void os_clock_add_minutes(GuestContext& c, u32 r, s32 minutes) {
  os_clock_from_bcd(c, r);
  s32 t = s32(u32(mem_load8(r + RTC_MINUTE)) + u32(minutes));
  if (t < 0) {
    do {
      t += 60;
      os_clock_prev_hour(c, r);
      guest_back_edge(c, 0x102798);  // the loops report the function's entry
    } while (t < 0);
  } else if (t >= 60) {
    do {
      t -= 60;
      os_clock_next_hour(c, r);
      guest_back_edge(c, 0x102798);
    } while (t >= 60);
  }
  mem_store8(r + RTC_MINUTE, u8(t));
  os_clock_to_bcd(c, r);
}
GUEST_FUNCTION(os_clock_add_minutes, 0x102798)

void os_clock_rtc_to_utc(GuestContext& c, u32 r) { os_clock_add_minutes(c, r, -RTC_OFFSET_MINUTES); }
GUEST_FUNCTION(os_clock_rtc_to_utc, 0x102828)

void os_clock_rtc_to_local(GuestContext& c, u32 r) {
  s32 zone = os_config_timezone(c);
  s32 summer = s32(os_config_summer_time(c));
  os_clock_add_minutes(c, r, zone + 60 * summer - RTC_OFFSET_MINUTES);
}
GUEST_FUNCTION(os_clock_rtc_to_local, 0x102830)

}  // namespace guest
