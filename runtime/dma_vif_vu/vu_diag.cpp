#include "runtime/dma_vif_vu/vu_diag.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

bool vu_verify_interp_running = false;

namespace {

void write_file(const char* name, const void* a, size_t n, const void* b = nullptr,
                size_t m = 0) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return;  // a dump that cannot be written is skipped
  std::fwrite(a, 1, n, f);
  if (b) std::fwrite(b, 1, m, f);
  std::fclose(f);
}

struct VerifyResult {
  u8 data[VU1_MEM_SIZE];
  f32 vf[32][4];
  u32 vi[32];
  f32 acc[4];
  u32 pc;
};
VerifyResult verify_interp;
u64 verify_runs = 0;
int verify_mismatches = 0;

}  // namespace

void vu_diag_page_missing(int unit, u32 page, u64 hash, const u8* bytes) {
  static const bool on = host::env_set("PS2_VUDUMP");
  if (!on) return;
  static std::vector<u64> keys;
  const u64 key = hash ^ u64(unit * 32 + int(page));
  if (keys.size() >= 4096) return;
  for (u64 k : keys)
    if (k == key) return;
  keys.push_back(key);
  std::error_code ec;
  std::filesystem::create_directories("vu_pages", ec);
  char name[64];
  std::snprintf(name, sizeof name, "vu_pages/u%d_p%02u_%016llx.bin", unit, page,
                (unsigned long long)hash);
  write_file(name, bytes, 512);
}

void vu_diag_flag_instr(int unit, u32 pc, u32 lower, u32 upper) {
  static const bool on = host::env_set("PS2_VUFLAGLOG");
  static host::DiagLimit limit(40);
  if (on && limit.take())
    host::diag("[vuflags] unit %d pc %04x lo %08x hi %08x\n", unit, pc * 8, lower, upper);
}

void vu0_start_histogram(u32 start) {
  static const int64_t at = host::env_int("PS2_VU0DUMP", 0);
  if (at <= 0) return;
  static u32 histogram[512];
  static int64_t starts = 0;
  ++histogram[start & 511];
  if (++starts != at) return;
  write_file("vu0_code.bin", g_vu_code[0], VU0_MEM_SIZE);
  for (u32 i = 0; i < 512; ++i)
    if (histogram[i]) host::diag("[vu0hist] 0x%04x x%u\n", i * 8, histogram[i]);
}

void vu1_code_dump(u32 addr) {
  static const char* text = host::env_get("PS2_VU1CODEDUMP");
  static bool done = false;
  if (!text || done) return;
  // Waiting for the game to be in game needs the watchdog's respawn mark; without it the
  // in-game variant never dumps.
  if (host::env_set("PS2_VU1DUMP_INGAME")) return;
  if (addr != u32(std::strtoul(text, nullptr, 0))) return;
  done = true;
  write_file("vu1_code.bin", g_vu_code[1], VU1_MEM_SIZE);
  write_file("vu1_data.bin", g_vu_data[1], VU1_MEM_SIZE);
  write_file("vu1_regs.bin", vu1_vf, sizeof vu1_vf, vu1_vi, sizeof vu1_vi);
  host::diag("[vu1] dumped code at first start of 0x%04x\n", addr);
}

void vu1_verify_before(u32 start) {
  static const bool on = host::env_set("PS2_VUVERIFY");
  if (!on) return;
  // Save the unit, run the interpreter, keep its results, restore.
  static VerifyResult saved;
  std::memcpy(saved.data, g_vu_data[1], VU1_MEM_SIZE);
  std::memcpy(saved.vf, vu1_vf, sizeof vu1_vf);
  std::memcpy(saved.vi, vu1_vi, sizeof vu1_vi);
  std::memcpy(saved.acc, vu1_acc, sizeof vu1_acc);
  saved.pc = vu_saved_pc[1];
  const f32 saved_p = vu_saved_p[1];
  const u64 saved_instrs = vu_stats.instrs;

  VuRunState s{};
  s.vf = vu1_vf;
  s.vi = vu1_vi;
  s.acc = vu1_acc;
  s.data = g_vu_data[1];
  s.data_qwords = VU1_MEM_SIZE / 16;
  s.code = g_vu_code[1];
  s.code_instrs = VU1_MEM_SIZE / 8;
  s.unit = 1;
  s.p = vu_saved_p[1];
  s.next_event = VU_NO_EVENT;
  vu_verify_interp_running = true;
  vu_run(&s, start);
  vu_verify_interp_running = false;
  if (s.q_pending) vu1_vi[VU_REG_Q] = f32_bits(s.q_pending_value);

  std::memcpy(verify_interp.data, g_vu_data[1], VU1_MEM_SIZE);
  std::memcpy(verify_interp.vf, vu1_vf, sizeof vu1_vf);
  std::memcpy(verify_interp.vi, vu1_vi, sizeof vu1_vi);
  std::memcpy(verify_interp.acc, vu1_acc, sizeof vu1_acc);
  verify_interp.pc = vu_saved_pc[1];

  std::memcpy(g_vu_data[1], saved.data, VU1_MEM_SIZE);
  std::memcpy(vu1_vf, saved.vf, sizeof vu1_vf);
  std::memcpy(vu1_vi, saved.vi, sizeof vu1_vi);
  std::memcpy(vu1_acc, saved.acc, sizeof vu1_acc);
  vu_saved_pc[1] = saved.pc;
  vu_saved_p[1] = saved_p;
  vu_stats.instrs = saved_instrs;
}

void vu1_verify_after(u32 start) {
  static const bool on = host::env_set("PS2_VUVERIFY");
  if (!on) return;
  ++verify_runs;
  char what[160] = "";
  auto word = [](const void* p, int i) {
    u32 w;
    std::memcpy(&w, static_cast<const u8*>(p) + 4 * i, 4);
    return w;
  };
  for (int r = 1; r < 32 && !what[0]; ++r)
    for (int l = 0; l < 4 && !what[0]; ++l)
      if (word(verify_interp.vf[r], l) != word(vu1_vf[r], l))
        std::snprintf(what, sizeof what, "vf%d[%d] interp %08x pages %08x", r, l,
                      word(verify_interp.vf[r], l), word(vu1_vf[r], l));
  for (int r = 1; r < 16 && !what[0]; ++r)
    if ((verify_interp.vi[r] & 0xffff) != (vu1_vi[r] & 0xffff))
      std::snprintf(what, sizeof what, "vi%d interp %04x pages %04x", r,
                    verify_interp.vi[r] & 0xffff, vu1_vi[r] & 0xffff);
  for (int l = 0; l < 4 && !what[0]; ++l)
    if (word(verify_interp.acc, l) != word(vu1_acc, l))
      std::snprintf(what, sizeof what, "acc[%d] interp %08x pages %08x", l,
                    word(verify_interp.acc, l), word(vu1_acc, l));
  if (!what[0] && verify_interp.pc != vu_saved_pc[1])
    std::snprintf(what, sizeof what, "end pc interp 0x%04x pages 0x%04x", verify_interp.pc * 8,
                  vu_saved_pc[1] * 8);
  for (int q = 0; q < 1024 && !what[0]; ++q) {
    const u8* a = verify_interp.data + 16 * q;
    const u8* b = g_vu_data[1] + 16 * q;
    if (std::memcmp(a, b, 16) != 0)
      std::snprintf(what, sizeof what,
                    "mem qw %d interp %08x %08x %08x %08x pages %08x %08x %08x %08x", q,
                    word(a, 0), word(a, 1), word(a, 2), word(a, 3), word(b, 0), word(b, 1),
                    word(b, 2), word(b, 3));
  }
  if (what[0] && ++verify_mismatches <= 40)
    host::diag("[vuverify] run %llu prog 0x%04x: %s\n", (unsigned long long)verify_runs,
               start * 8, what);
  if (verify_runs % 100000 == 0)
    host::diag("[vuverify] %llu runs, %d mismatches\n", (unsigned long long)verify_runs,
               verify_mismatches);
}

VuProgTally vu_prog_tally[64];

namespace {

VuProgTally* tally_for(u32 prog, bool create) {
  for (VuProgTally& t : vu_prog_tally)
    if ((t.starts || t.kicks) && t.prog == prog) return &t;
  if (!create) return nullptr;
  for (VuProgTally& t : vu_prog_tally)
    if (!t.starts && !t.kicks) {
      t = {};
      t.prog = prog;
      return &t;
    }
  return nullptr;
}

// Calls fn(quadword index, quadword) for every PACKED XYZF2 / XYZ2 quadword of a packet.
template <typename Fn>
void for_each_vertex(const u8* packet, u32 length, Fn fn) {
  u32 q = 0;
  while (q < length) {
    u64 tag[2];
    std::memcpy(tag, packet + 16 * size_t(q), 16);
    const u64 nloop = tag[0] & 0x7fff;
    const u32 flg = (tag[0] >> 58) & 3;
    u64 nreg = (tag[0] >> 60) & 15;
    if (nreg == 0) nreg = 16;
    ++q;
    if (flg != 0) {
      q += u32(flg == 1 ? (nloop * nreg + 1) / 2 : nloop);
      continue;
    }
    for (u64 l = 0; l < nloop && q < length; ++l)
      for (u64 r = 0; r < nreg && q < length; ++r, ++q) {
        const u32 desc = (tag[1] >> (4 * r)) & 15;
        if (desc == 4 || desc == 5) fn(q, packet + 16 * size_t(q));
      }
  }
}

void print_packet(const u8* packet, u32 length, u32 limit) {
  for (u32 q = 0; q < length && q < limit; ++q) {
    u32 w[4];
    std::memcpy(w, packet + 16 * size_t(q), 16);
    host::diag("   %3u: %08x %08x %08x %08x\n", q, w[0], w[1], w[2], w[3]);
  }
}

}  // namespace

void vu1_tally_start(u32 start) {
  if (VuProgTally* t = tally_for(start, true)) ++t->starts;
}

void vu1_tally_instrs(u32 start, u64 instrs) {
  if (VuProgTally* t = tally_for(start, false)) t->instrs += instrs;
}

void vu_kick_diag(const VuRunState* s, u32 addr, const u8* packet, u32 length) {
  const u32 prog = vu1_current_prog;
  if (VuProgTally* t = tally_for(prog, true)) {
    ++t->kicks;
    for_each_vertex(packet, length, [&](u32, const u8* v) {
      u32 w[4];
      std::memcpy(w, v, 16);
      if (w[3] & 0x8000) {
        ++t->adc;
        return;
      }
      const u32 x = w[0] & 0xffff, y = w[1] & 0xffff;
      if (t->drawn == 0) {
        t->x_min = t->x_max = x;
        t->y_min = t->y_max = y;
      }
      ++t->drawn;
      t->x_min = std::min(t->x_min, x);
      t->x_max = std::max(t->x_max, x);
      t->y_min = std::min(t->y_min, y);
      t->y_max = std::max(t->y_max, y);
      if (x >= 31808 && x <= 33728 && y >= 32864 && y <= 36352) ++t->inbox;
    });
  }

  const unsigned long long kick = vu_stats.xgkicks;
  static const int64_t dump_from = host::env_int("PS2_KICKDUMP", 0);
  // With PS2_KICKPROG the listed programs are dumped only in game, which needs the watchdog's
  // respawn mark; without it nothing is printed.
  static const bool by_prog = host::env_set("PS2_KICKPROG");
  static int dumped = 0;
  if (dump_from > 0 && int64_t(kick) >= dump_from && !by_prog && dumped < 3) {
    ++dumped;
    host::diag("[xgkick] prog 0x%04x\n", prog * 8);
    host::diag("[xgkick] #%llu addr %u len %u\n", kick, addr, length);
    print_packet(packet, length, 24);
  }

  static const bool find = host::env_set("PS2_KICKFIND");
  static int found = 0;
  if (find && found < 2) {
    int bad = -1;
    for_each_vertex(packet, length, [&](u32 q, const u8* v) {
      u32 w[4];
      std::memcpy(w, v, 16);
      if (bad < 0 && !(w[3] & 0x8000) && (w[0] & 0xffff) == 16 && (w[1] & 0xffff) == 16)
        bad = int(q);
    });
    if (bad >= 0) {
      host::diag("[kickfind] kick #%llu prog 0x%04x addr %u len %u, bad vertex at qw %d\n", kick,
                 prog * 8, addr, length, bad);
      print_packet(packet, length, 64);
      if (found++ == 0) {
        write_file("vu1_code.bin", g_vu_code[1], VU1_MEM_SIZE);
        write_file("vu1_data.bin", g_vu_data[1], VU1_MEM_SIZE);
        write_file("vu1_regs.bin", s->vf, 32 * 16, s->vi, 32 * 4);
      }
    }
  }
}

void vu1_matrix_log(u32 start) {
  static const char* text = host::env_get("PS2_MATLOG");
  if (!text) return;
  // 0 would mean "250 frames after the respawn mark", which the watchdog provides; not here.
  static const long frame = std::strtol(text, nullptr, 10);
  if (frame <= 0) return;
  const long now = long(vsync_count.load());
  if (now < frame || now > frame + 2) return;
  struct Entry {
    u8 regs[64];
    u32 start, count;
  };
  static std::vector<Entry> entries;
  for (Entry& e : entries)
    if (e.start == start && std::memcmp(e.regs, vu1_vf[1], 64) == 0) {
      ++e.count;
      return;
    }
  if (entries.size() >= 256) return;
  Entry e{};
  std::memcpy(e.regs, vu1_vf[1], 64);
  e.start = start;
  e.count = 1;
  entries.push_back(e);
  const f32(*m)[4] = &vu1_vf[1];
  host::diag("[mat] f%ld prog 0x%04x vf1 %g %g %g %g | vf2 %g %g %g %g | vf3 %g %g %g %g | vf4 "
             "%g %g %g %g\n",
             now, start * 8, m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2],
             m[1][3], m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]);
}
