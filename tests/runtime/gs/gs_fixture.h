// A GS in synchronous mode with zeroed VRAM and registers at their reset values, plus builders
// of GIF tags and quadwords.
#pragma once
#include <cstdlib>
#include <cstring>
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
