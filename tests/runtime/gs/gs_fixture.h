// A GS in synchronous mode with zeroed VRAM and registers at their reset values, plus builders
// of GIF tags and quadwords.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/state.h"
#include "runtime/core/timers.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs/vram.h"
#include "runtime/host/env.h"
#include "tests/support/guest_fixture.h"

namespace gstest {

struct Qw {
  u64 lo = 0, hi = 0;
};

// A GIF tag.
inline Qw tag(u32 nloop, u32 flg, u32 nreg, u64 regs, bool eop = false, bool pre = false,
              u32 prim = 0) {
  Qw q;
  q.lo = u64(nloop & 0x7FFF) | u64(eop) << 15 | u64(pre) << 46 | u64(prim & 0x7FF) << 47 |
         u64(flg & 3) << 58 | u64(nreg & 0xF) << 60;
  q.hi = regs;
  return q;
}
// An A+D quadword.
inline Qw ad(u32 reg, u64 value) { return {value, reg}; }

// One PACKED packet of A+D writes.
inline std::vector<Qw> ad_packet(std::initializer_list<std::pair<u32, u64>> writes, bool eop = true) {
  std::vector<Qw> p{tag(u32(writes.size()), 0, 1, 0xE, eop)};
  for (auto& w : writes) p.push_back(ad(w.first, w.second));
  return p;
}

inline void submit(int path, const std::vector<Qw>& q) { gif_submit(path, q.data(), u32(q.size())); }

inline u64 bitbltbuf(u32 dbp, u32 dbw, u32 dpsm, u32 sbp = 0, u32 sbw = 0, u32 spsm = 0) {
  return u64(sbp) | u64(sbw) << 16 | u64(spsm) << 24 | u64(dbp) << 32 | u64(dbw) << 48 |
         u64(dpsm) << 56;
}
inline u64 trxpos(u32 dsax, u32 dsay, u32 ssax = 0, u32 ssay = 0) {
  return u64(ssax) | u64(ssay) << 16 | u64(dsax) << 32 | u64(dsay) << 48;
}
inline u64 trxreg(u32 rrw, u32 rrh) { return u64(rrw) | u64(rrh) << 32; }

// An upload that a sprite interrupts, in one packet (the GS takes it in one stretch): into the 64 x
// 64 PSMCT32 frame at block 0, TRXDIR of a w x h rectangle at (0, 0) and an IMAGE tag of the
// first `before` quadwords of its data; a sprite over the whole frame; then an IMAGE tag of the
// rest of the data.
struct InterruptedUpload {
  u32 w, h, before;
};
// With no data before the sprite, half a row, two rows; a whole page's first row, or half of
// it; all but half a row of a page's rows, the rest of the rectangle in the next page.
inline constexpr InterruptedUpload interrupted_uploads[] = {
    {8, 8, 0}, {8, 8, 1}, {8, 8, 4}, {64, 32, 16}, {64, 32, 1}, {8, 40, 63}};

// The packet, its data all of value `data`, the sprite of colour `sprite`.
inline std::vector<Qw> interrupted_upload(const InterruptedUpload& c, u32 data, u32 sprite) {
  std::vector<Qw> p = ad_packet({{GS_FRAME_1, u64(1) << 16},
                                 {GS_SCISSOR_1, u64(63) << 16 | u64(63) << 48},
                                 {GS_TEST_1, 0},
                                 {GS_ZBUF_1, u64(1) << 32},  // no depth writes
                                 {GS_XYOFFSET_1, 0},
                                 {GS_BITBLTBUF, bitbltbuf(0, 1, PSMCT32)},
                                 {GS_TRXPOS, trxpos(0, 0)},
                                 {GS_TRXREG, trxreg(c.w, c.h)},
                                 {GS_TRXDIR, 0}},
                                false);
  const u32 qwords = c.w * c.h / 4;
  const Qw pixels{u64(data) | u64(data) << 32, u64(data) | u64(data) << 32};
  p.push_back(tag(c.before, 2, 0, 0));
  p.insert(p.end(), c.before, pixels);
  const u64 corner = u64(64 << 4) | u64(64 << 4) << 16;
  for (const Qw& q : ad_packet({{GS_PRIM, 6}, {GS_RGBAQ, sprite}, {GS_XYZ2, 0}, {GS_XYZ2, corner}}, false))
    p.push_back(q);
  p.push_back(tag(qwords - c.before, 2, 0, 0, true));
  p.insert(p.end(), qwords - c.before, pixels);
  return p;
}

// The pixels of the frame, as pixel(x, y) reads them, that differ from what the GS leaves (the
// sprite's colour over the data that came before it, the data after it on top); at most four
// described.
template <class Pixel>
std::string interrupted_upload_diffs(const InterruptedUpload& c, u32 data, u32 sprite, Pixel pixel) {
  std::string s;
  int n = 0;
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) {
      const u32 want = x < c.w && y < c.h && y * c.w + x >= c.before * 4 ? data : sprite;
      const u32 got = pixel(x, y);
      if (got == want || n++ >= 4) continue;
      char line[48];
      std::snprintf(line, sizeof line, "(%u, %u) %08x ", x, y, got);
      s += line;
    }
  return n ? s + "(" + std::to_string(n) + " pixels)" : s;
}

class GsTest : public test::GuestTest {
 protected:
  void SetUp() override {
    setenv("PS2_GS_SYNC", "1", 1);
    GuestTest::SetUp();
    gs_init();
    raster_team_reset();
    std::memset(vram_base(), 0, VRAM_BYTES);
    std::memset(vram_page_writes, 0, sizeof vram_page_writes);
    vram_write_gen = 1;
    gs_flush_stats.flushes.store(0);
    gs_flush_stats.prims.store(0);
    tex_cache_reset();
    intc_pending.store(0);
    vsync_count.store(0);
  }

  // Starts a host-to-local transfer.
  void start_upload(u32 dbp, u32 dbw, u32 dpsm, u32 x, u32 y, u32 w, u32 h) {
    gs_reg_write(GS_BITBLTBUF, bitbltbuf(dbp, dbw, dpsm));
    gs_reg_write(GS_TRXPOS, trxpos(x, y));
    gs_reg_write(GS_TRXREG, trxreg(w, h));
    gs_reg_write(GS_TRXDIR, 0);
  }
};

}  // namespace gstest
