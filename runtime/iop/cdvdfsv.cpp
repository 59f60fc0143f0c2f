// The CD/DVD server.
#include "runtime/iop/cdvdfsv.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "runtime/host/diag.h"

namespace {

// Packs a value from 0 to 99 into two decimal digits, tens in the high nibble: 59 becomes 0x59.
u8 bcd(int v) { return u8((v / 10) << 4 | (v % 10)); }

}  // namespace

void cdvd_server(u32 fn, const u8*, u32, u8* reply, u32* reply_size, u32) {
  u32 bytes = 4;
  iop_put32(reply, 1);
  switch (fn) {
    case CDVD_INIT:
      break;
    case CDVD_DISK_TYPE:
      iop_put32(reply + 4, CDVD_DISK_PS2_DVD);
      bytes = 8;
      break;
    case CDVD_READ_CLOCK: {
      std::time_t now = std::time(nullptr);
      std::tm tm{};
      localtime_r(&now, &tm);
      // Seconds are held to 59 because tm_sec can reach 60 on a leap second. tm_mon counts from 0
      // and tm_year from 1900, so the year 2024 arrives as 124 and is stored as 0x24.
      const u8 record[CDVD_CLOCK_BYTES] = {
          0, bcd(std::min(tm.tm_sec, 59)), bcd(tm.tm_min), bcd(tm.tm_hour), 0, bcd(tm.tm_mday),
          bcd(tm.tm_mon + 1), bcd(tm.tm_year % 100)};
      iop_put32(reply + 4, 0);
      std::memcpy(reply + 8, record, sizeof record);
      bytes = 16;
      break;
    }
    default: {
      static host::DiagLimit limit(20);
      if (limit.take()) host::diag("[cdvd] unhandled fn %u\n", fn);
      iop_put32(reply, 0);
      break;
    }
  }
  *reply_size = std::min(*reply_size, bytes);
}
