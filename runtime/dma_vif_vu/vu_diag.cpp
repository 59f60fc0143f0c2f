/*
 * Watches the vector units at their microprogram starts, page lookups and XGKICKs, and writes what
 * it finds to the host log or to files in the working directory. Each tool asks vu_switches()
 * whether it is wanted, and most stop after a fixed number of lines, dumps or list entries kept in
 * diag_state, so a long run cannot flood the log. Verification is a pair of calls around one VU1
 * run: the first runs the program in the interpreter and puts the unit back, the second compares
 * the real result with it. The tally ties starts, instructions and kicks together by program, and
 * vu_stats_print reports it. Start indices count instruction pairs of eight bytes, so they are
 * multiplied by 8 for print.
 */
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
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

bool vu_verify_interp_running = false;
// A record is in use when its starts or kicks are nonzero; prog alone proves nothing, since 0 is a
// valid program.
VuProgTally vu_prog_tally[64];

namespace {

// These caps bound the memory used and the length of the linear searches. Once a list is full, new
// entries are dropped without a message, so a count that equals its cap means "at least".
constexpr u32 VU_DUMP_KEYS = 4096;
constexpr u32 VU_CENSUS_IMAGES = 4096;
constexpr u32 VU_CENSUS_PAGES = 256;
constexpr u32 VU_MATLOG_ENTRIES = 256;

struct MatrixEntry {
  // The raw bytes of vf1 to vf4, four registers of 16 bytes, so that matrices are matched bit for
  // bit.
  u8 regs[64];
  u32 start, count;
};

// The VU1 state that a program leaves behind. One copy holds the unit as it was before the
// interpreter ran, the other the interpreter's results until vu1_verify_after reads them.
struct VerifyResult {
  u8 data[VU1_MEM_SIZE];
  f32 vf[32][4];
  u32 vi[32];
  f32 acc[4];
  u32 pc;
};

// Everything the tools remember between starts; cleared by vu_diag_reset.
struct DiagState {
  std::vector<u64> dump_keys;
  int flag_lines;
  // Indexed by the start's pair number, modulo 512.
  u32 vu0_histogram[512];
  s64 vu0_starts;
  u64 census_changes;
  std::vector<u64> census_images;
  std::vector<u64> census_pages[32];
  std::vector<MatrixEntry> matrices;
  bool code_dumped;
  bool tally_cleared;
  int kicks_dumped;
  // Parallel to kickprog_addr: one count for each listed program.
  int kicks_dumped_by_prog[4];
  int kicks_found;
  u64 verify_runs;
  int verify_mismatches;
};
DiagState diag_state;
VerifyResult verify_saved;
VerifyResult verify_interp;

VuSwitches switches;
// While false, the contents of switches are stale and the next vu_switches() call reads the
// environment again.
bool switches_loaded = false;

// Decimal: the frame and count switches.
s64 env_decimal(const char* name) {
  const char* text = host::env_get(name);
  return text ? s64(std::strtoll(text, nullptr, 10)) : 0;
}

// Up to four comma-separated byte addresses, each with automatic base.
int parse_address_list(const char* text, u64 out[4]) {
  int n = 0;
  while (text && n < 4) {
    char* end = nullptr;
    const u64 v = std::strtoull(text, &end, 0);
    if (end == text) break;
    out[n++] = v;
    text = std::strchr(end, ',');
    if (text) ++text;
  }
  return n;
}

void load_switches() {
  VuSwitches& s = switches;
  // Cleared first, because the conditional fields below are assigned only when their variable is
  // set and would otherwise keep values from an earlier load.
  s = {};
  s.vibackup = host::env_set("PS2_VIBACKUP");
  s.vuinterp = host::env_set("PS2_VUINTERP");
  s.vudump = host::env_set("PS2_VUDUMP");
  s.pages_off = s.vibackup || s.vuinterp;
  s.verify = host::env_set("PS2_VUVERIFY");
  // Verification also turns on all_flags, so the switch must be read after verify is set.
  s.all_flags = host::env_set("PS2_VUFLAGS") || s.verify;
  s.flaglog = host::env_set("PS2_VUFLAGLOG");
  s.images = host::env_set("PS2_VUIMAGES");
  s.kickfind = host::env_set("PS2_KICKFIND");
  s.tally = host::env_set("PS2_VUTALLY");
  s.vu0dump_at = env_decimal("PS2_VU0DUMP");
  s.matlog = host::env_set("PS2_MATLOG");
  // The same variable turns the log on and names its frame. A value that reads as 0 selects the
  // default window in vu1_matrix_log.
  s.matlog_frame = env_decimal("PS2_MATLOG");
  if (const char* text = host::env_get("PS2_VU1CODEDUMP")) {
    s.codedump = true;
    s.codedump_addr = std::strtoull(text, nullptr, 0);
  }
  s.codedump_ingame = host::env_set("PS2_VU1DUMP_INGAME");
  s.kickdump_from = env_decimal("PS2_KICKDUMP");
  if (const char* text = host::env_get("PS2_KICKPROG")) {
    s.kickprog = true;
    s.kickprog_count = parse_address_list(text, s.kickprog_addr);
  }
  s.vu1_tools = s.images || s.matlog || s.codedump || s.verify;
  switches_loaded = true;
}

// Writes a and then, if given, b straight after it in one file, replacing a file of that name.
void write_file(const char* name, const void* a, size_t n, const void* b = nullptr,
                size_t m = 0) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return;  // a dump that cannot be written is skipped
  std::fwrite(a, 1, n, f);
  if (b) std::fwrite(b, 1, m, f);
  std::fclose(f);
}

// Code, data and registers of VU1: the code dump's three files.
void write_vu1_files(const f32 (*vf)[4], const u32* vi) {
  write_file("vu1_code.bin", g_vu_code[1], VU1_MEM_SIZE);
  write_file("vu1_data.bin", g_vu_data[1], VU1_MEM_SIZE);
  // The 32 vector registers come first (512 bytes), then the 32 integer and control registers (128
  // bytes), 640 bytes in all.
  write_file("vu1_regs.bin", vf, 32 * 16, vi, 32 * 4);
}

bool contains(const std::vector<u64>& list, u64 v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Adds v when new and the list has room.
void add_distinct(std::vector<u64>& list, u64 v, size_t cap) {
  if (list.size() < cap && !contains(list, v)) list.push_back(v);
}

}  // namespace

// The reference stays valid across vu_diag_reset, but the values behind it change at the next
// load. The loading has no lock, so this belongs to the thread that runs the units.
const VuSwitches& vu_switches() {
  if (!switches_loaded) load_switches();
  return switches;
}

void vu_diag_reset() {
  switches_loaded = false;
  DiagState& d = diag_state;
  d.dump_keys.clear();
  d.flag_lines = 0;
  std::memset(d.vu0_histogram, 0, sizeof d.vu0_histogram);
  d.vu0_starts = 0;
  d.census_changes = 0;
  d.census_images.clear();
  for (auto& pages : d.census_pages) pages.clear();
  d.matrices.clear();
  d.code_dumped = false;
  d.tally_cleared = false;
  d.kicks_dumped = 0;
  std::memset(d.kicks_dumped_by_prog, 0, sizeof d.kicks_dumped_by_prog);
  d.kicks_found = 0;
  d.verify_runs = 0;
  d.verify_mismatches = 0;
  vu_verify_interp_running = false;
  // The lookup hints inside tally_for may still point into this array. That is harmless because a
  // zeroed record fails their in-use test.
  std::memset(vu_prog_tally, 0, sizeof vu_prog_tally);
}

bool vu_in_game() {
  const u32 mark = respawn_frame_mark.load(std::memory_order_relaxed);
  // Widened to 64 bits so that mark + 250 cannot wrap. With the mark at 1000, the first frame that
  // counts as in game is 1251.
  return mark != 0 && u64(vsync_count.load(std::memory_order_relaxed)) > u64(mark) + 250;
}

void vu_diag_page_missing(int unit, u32 page, u64 hash, const u8* bytes) {
  if (!vu_switches().vudump) return;
  std::vector<u64>& keys = diag_state.dump_keys;
  // The unit and page are mixed into the key so that the same code found at two pages is dumped
  // once for each. Unit 1 page 3 mixes in 35.
  const u64 key = hash ^ u64(unit * 32 + int(page));
  if (keys.size() >= VU_DUMP_KEYS || contains(keys, key)) return;
  // Recorded before the write, so a page whose file cannot be written is not tried again at every
  // lookup.
  keys.push_back(key);
  std::error_code ec;
  // The error_code form does not throw on a file system error; if the directory is not there,
  // write_file simply fails to open its file.
  std::filesystem::create_directories("vu_pages", ec);
  char name[64];
  std::snprintf(name, sizeof name, "vu_pages/u%d_p%02d_%016llx.bin", unit, int(page),
                (unsigned long long)hash);
  // A page is 512 bytes, 64 instruction pairs.
  write_file(name, bytes, 512);
}

void vu_diag_flag_instr(int unit, u32 pc, u32 lower, u32 upper) {
  if (!vu_switches().flaglog || diag_state.flag_lines >= 40) return;
  ++diag_state.flag_lines;
  host::diag("[vuflags] unit %d pc %04x lo %08x hi %08x\n", unit, pc * 8, lower, upper);
}

void vu0_start_histogram(u32 start) {
  const s64 at = vu_switches().vu0dump_at;
  if (at <= 0) return;
  DiagState& d = diag_state;
  ++d.vu0_histogram[start & 511];
  // Equality makes this fire once, at the start whose number was asked for: with 100, the
  // histogram covers starts 1 to 100. Later starts are still counted but not printed.
  if (++d.vu0_starts != at) return;
  write_file("vu0_code.bin", g_vu_code[0], VU0_MEM_SIZE);
  for (u32 i = 0; i < 512; ++i)
    if (d.vu0_histogram[i]) host::diag("[vu0hist] 0x%04x x%u\n", i * 8, d.vu0_histogram[i]);
}

void vu1_image_census() {
  if (!vu_switches().images || !vu1_code_changed) return;
  // Cleared before the in-game test, so a change made during loading is used up and not counted at
  // the first start in game. Several MPGs between two starts count as one change.
  vu1_code_changed = false;
  if (!vu_in_game()) return;
  DiagState& d = diag_state;
  ++d.census_changes;
  // The page hash's FNV-1a, over the whole code memory.
  u64 h = 0x14650fb0739d0383ull;
  for (u32 i = 0; i < VU1_MEM_SIZE; ++i) h = (h ^ g_vu_code[1][i]) * 0x100000001b3ull;
  add_distinct(d.census_images, h, VU_CENSUS_IMAGES);
  for (u32 p = 0; p < 32; ++p)
    add_distinct(d.census_pages[p], vu_page_hash(g_vu_code[1] + 512 * p), VU_CENSUS_PAGES);
  if (d.census_changes % 200 != 0) return;
  int pages = 0;
  for (const auto& list : d.census_pages) pages += int(list.size());
  char line[512];
  int n = std::snprintf(line, sizeof line,
                        "[vuimg] %llu code changes, %d distinct full images, %d distinct pages; "
                        "per page:",
                        (unsigned long long)d.census_changes, int(d.census_images.size()), pages);
  for (const auto& list : d.census_pages)
    n += std::snprintf(line + n, sizeof line - size_t(n), " %d", int(list.size()));
  host::diag("%s\n", line);
}

void vu1_code_dump(u32 addr) {
  const VuSwitches& sw = vu_switches();
  if (!sw.codedump || diag_state.code_dumped || addr != sw.codedump_addr) return;
  // Tested before code_dumped is set, so that a start on a loading screen does not use up the
  // single dump.
  if (sw.codedump_ingame && !vu_in_game()) return;
  diag_state.code_dumped = true;
  // Here addr is compared and printed as it comes, without the factor of 8 used for pair indices.
  write_vu1_files(vu1_vf, vu1_vi);
  host::diag("[vu1] dumped code at first start of 0x%04x\n", addr);
}

// Must be called before the real run with the same start, since both runs have to begin from
// identical data memory and registers. The interpreter works directly on VU1's own arrays, which
// is why they are saved and put back.
void vu1_verify_before(u32 start) {
  if (!vu_switches().verify) return;
  // Save the unit, run the interpreter, keep its results, restore.
  VerifyResult& saved = verify_saved;
  std::memcpy(saved.data, g_vu_data[1], VU1_MEM_SIZE);
  std::memcpy(saved.vf, vu1_vf, sizeof vu1_vf);
  std::memcpy(saved.vi, vu1_vi, sizeof vu1_vi);
  std::memcpy(saved.acc, vu1_acc, sizeof vu1_acc);
  saved.pc = vu_saved_pc[1];
  const f32 saved_p = vu_saved_p[1];
  const VuStats saved_stats = vu_stats;

  // Everything not set below starts at zero: cycle count, ready times, pending results and flag
  // queue.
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
  // The queue is empty, so the next event lies beyond any cycle; a zero left here would read as an
  // event due at once.
  s.next_event = VU_NO_EVENT;
  // Raised just for the length of vu_run, so that code reached from it can tell this rehearsal
  // from the real run.
  vu_verify_interp_running = true;
  vu_run(&s, start);
  vu_verify_interp_running = false;
  // A quotient still pending at the program's end is moved to Q before the registers are copied.
  if (s.q_pending) vu1_vi[VU_REG_Q] = f32_bits(s.q_pending_value);

  std::memcpy(verify_interp.data, g_vu_data[1], VU1_MEM_SIZE);
  std::memcpy(verify_interp.vf, vu1_vf, sizeof vu1_vf);
  std::memcpy(verify_interp.vi, vu1_vi, sizeof vu1_vi);
  std::memcpy(verify_interp.acc, vu1_acc, sizeof vu1_acc);
  verify_interp.pc = vu_saved_pc[1];

  // The results are copied out above before this point, since restoring overwrites the same
  // arrays.
  std::memcpy(g_vu_data[1], saved.data, VU1_MEM_SIZE);
  std::memcpy(vu1_vf, saved.vf, sizeof vu1_vf);
  std::memcpy(vu1_vi, saved.vi, sizeof vu1_vi);
  std::memcpy(vu1_acc, saved.acc, sizeof vu1_acc);
  vu_saved_pc[1] = saved.pc;
  vu_saved_p[1] = saved_p;
  // Takes the interpreter's pairs back out of the instruction counts, so the program is counted
  // once, by its real run.
  vu_stats.instrs = saved_stats.instrs;
  vu_stats.unit_instrs[1] = saved_stats.unit_instrs[1];
  vu_stats.interp_instrs[1] = saved_stats.interp_instrs[1];
}

void vu1_verify_after(u32 start) {
  if (!vu_switches().verify) return;
  DiagState& d = diag_state;
  ++d.verify_runs;
  // Doubles as the "difference found" flag: each loop stops once it holds text, so just the first
  // difference of a run is reported, in the order vf, vi, acc, end pc, memory.
  char what[160] = "";
  // Compares bit patterns rather than floats: equal NaNs match, and -0 differs from +0.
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
  // The integer registers are 16 bits wide, so the upper halves are ignored. The control registers
  // from 16 up are not compared, nor are vf0 and vi0, which are constant.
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
  // The increment comes before the limit test, so mismatches keep being counted after the 40th
  // line and the periodic total stays right.
  if (what[0] && ++d.verify_mismatches <= 40)
    host::diag("[vuverify] run %llu prog 0x%04x: %s\n", (unsigned long long)d.verify_runs,
               start * 8, what);
  if (d.verify_runs % 100000 == 0)
    host::diag("[vuverify] %llu runs, %d mismatches\n", (unsigned long long)d.verify_runs,
               d.verify_mismatches);
}

namespace {

// Finds the record of prog or claims a free one; null when all 64 are taken. A claimed record
// still looks free until its starts or kicks are raised, so the caller has to do that at once.
VuProgTally* tally_for(u32 prog, bool create) {
  // Kicks and starts come in runs of a few programs taking turns: the record found last for a
  // program of the same low bits is tried first.
  static VuProgTally* last[8] = {};
  VuProgTally*& hint = last[prog & 7];
  // The in-use test is needed because the table is zeroed elsewhere while these static pointers
  // live on. Programs 0x10 and 0x18 share hint 0 and replace each other there, which costs a
  // search but never a wrong record.
  if (hint && (hint->starts || hint->kicks) && hint->prog == prog) return hint;
  for (VuProgTally& t : vu_prog_tally)
    if ((t.starts || t.kicks) && t.prog == prog) return hint = &t;
  if (!create) return nullptr;
  for (VuProgTally& t : vu_prog_tally)
    if (!t.starts && !t.kicks) {
      t = {};
      t.prog = prog;
      return hint = &t;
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
      // REGLIST data packs two 64-bit registers into a quadword, rounded up: 3 loops of 3
      // registers take 5 quadwords. Image data takes nloop quadwords.
      q += u32(flg == 1 ? (nloop * nreg + 1) / 2 : nloop);
      continue;
    }
    // The registers of a loop that are positions, found once per tag.
    u32 at[16], n = 0;
    for (u32 r = 0; r < nreg; ++r) {
      const u32 desc = (tag[1] >> (4 * r)) & 15;
      if (desc == 4 || desc == 5) at[n++] = r;
    }
    // The end is cut to the packet, so a tag that promises more than is there cannot lead to a
    // read past it. With the tag at 0, two loops of three registers and the position third, the
    // body is quadwords 1 to 6, fn sees 3 and 6, and the next tag is at 7.
    const u64 body = nloop * nreg, end = std::min<u64>(q + body, length);
    if (n)
      for (u64 base = q; base < end; base += nreg)
        for (u32 k = 0; k < n && base + at[k] < end; ++k)
          fn(u32(base + at[k]), packet + 16 * size_t(base + at[k]));
    q = u32(end);
  }
}

void print_packet(const u8* packet, u32 length, u32 limit) {
  for (u32 q = 0; q < length && q < limit; ++q) {
    u32 w[4];
    std::memcpy(w, packet + 16 * size_t(q), 16);
    host::diag("   %3u: %08x %08x %08x %08x\n", q, w[0], w[1], w[2], w[3]);
  }
}

// The kick dump: every kick from the chosen one on, or only the listed programs' in game.
bool kick_dump_wanted(u32 prog, u64 kick) {
  const VuSwitches& sw = vu_switches();
  DiagState& d = diag_state;
  if (sw.kickdump_from <= 0 || kick < u64(sw.kickdump_from)) return false;
  int* dumped = nullptr;
  int limit = 3;
  if (!sw.kickprog) {
    dumped = &d.kicks_dumped;
  } else if (vu_in_game()) {
    limit = 2;
    // The list holds byte addresses, hence the factor of 8.
    for (int i = 0; i < sw.kickprog_count && !dumped; ++i)
      if (sw.kickprog_addr[i] == u64(prog) * 8) dumped = &d.kicks_dumped_by_prog[i];
  }
  if (!dumped || *dumped >= limit) return false;
  ++*dumped;
  return true;
}

}  // namespace

VuProgTally* vu1_tally_start(u32 start) {
  // Loading screens run the same programs: the tally starts afresh once in game.
  if (!diag_state.tally_cleared && vu_in_game()) {
    diag_state.tally_cleared = true;
    std::memset(vu_prog_tally, 0, sizeof vu_prog_tally);
  }
  VuProgTally* t = tally_for(start, true);
  if (t) ++t->starts;
  return t;
}

void vu1_tally_instrs(VuProgTally* tally, u64 instrs) {
  if (tally) tally->instrs += instrs;
}

void vu_kick_diag(const VuRunState* s, u32 addr, const u8* packet, u32 length) {
  const u32 prog = vu1_current_prog;
  // A kick can create the record too, for a program whose start was not tallied.
  if (VuProgTally* t = tally_for(prog, true)) {
    ++t->kicks;
    // The vertices are looked at only for the report that shows them (a scan of every packet).
    if (vu_switches().tally) for_each_vertex(packet, length, [&](u32, const u8* v) {
      u32 w[4];
      std::memcpy(w, v, 16);
      // Bit 15 of the last word is the ADC bit in both position formats: the vertex enters the
      // queue without drawing, so it stays out of the box.
      if (w[3] & 0x8000) {
        ++t->adc;
        return;
      }
      const u32 x = w[0] & 0xffff, y = w[1] & 0xffff;
      // The first drawn vertex sets the box; the zeroes of a new record would otherwise hold both
      // minimums at 0.
      if (t->drawn == 0) {
        t->x_min = t->x_max = x;
        t->y_min = t->y_max = y;
      }
      ++t->drawn;
      t->x_min = std::min(t->x_min, x);
      t->x_max = std::max(t->x_max, x);
      t->y_min = std::min(t->y_min, y);
      t->y_max = std::max(t->y_max, y);
      // Coordinates are 12.4 fixed point. In the units of the printed report the box is x
      // 260..380, y 230..448: 31808 / 16 - 1728 = 260 and 36352 / 16 - 1824 = 448.
      if (x >= 31808 && x <= 33728 && y >= 32864 && y <= 36352) ++t->inbox;
    });
  }

  const u64 kick = vu_stats.xgkicks;
  if (kick_dump_wanted(prog, kick)) {
    host::diag("[xgkick] prog 0x%04x\n", prog * 8);
    host::diag("[xgkick] #%llu addr %u len %u\n", (unsigned long long)kick, addr, length);
    print_packet(packet, length, 24);
  }

  DiagState& d = diag_state;
  if (!vu_switches().kickfind || d.kicks_found >= 2) return;
  int bad = -1;
  for_each_vertex(packet, length, [&](u32 q, const u8* v) {
    u32 w[4];
    std::memcpy(w, v, 16);
    // The vertex searched for is a drawn one with raw x and y of 16, which is 1.0 in 12.4; the
    // first in the packet is kept.
    if (bad < 0 && !(w[3] & 0x8000) && (w[0] & 0xffff) == 16 && (w[1] & 0xffff) == 16)
      bad = int(q);
  });
  if (bad < 0) return;
  host::diag("[kickfind] kick #%llu prog 0x%04x addr %u len %u, bad vertex at qw %d\n",
             (unsigned long long)kick, prog * 8, addr, length, bad);
  print_packet(packet, length, 64);
  // Only the first find writes the files. They have the same names as those of vu1_code_dump, so
  // whichever tool runs later replaces the other's.
  if (d.kicks_found++ == 0) write_vu1_files(s->vf, s->vi);
}

void vu1_matrix_log(u32 start) {
  const VuSwitches& sw = vu_switches();
  if (!sw.matlog) return;
  s64 frame = sw.matlog_frame;
  // Without a chosen frame the window opens 250 frames after the respawn mark, and nothing is
  // logged until there is one.
  if (frame == 0) {
    const u32 mark = respawn_frame_mark.load(std::memory_order_relaxed);
    if (mark == 0) return;
    frame = s64(mark) + 250;
  }
  const s64 now = vsync_count.load(std::memory_order_relaxed);
  // The window is three frames long: for 500 it is 500, 501 and 502.
  if (now < frame || now > frame + 2) return;
  std::vector<MatrixEntry>& entries = diag_state.matrices;
  // A matrix set already seen for this program raises its count and prints nothing, so each
  // distinct set gives one line.
  for (MatrixEntry& e : entries)
    if (e.start == start && std::memcmp(e.regs, vu1_vf[1], 64) == 0) {
      ++e.count;
      return;
    }
  if (entries.size() >= VU_MATLOG_ENTRIES) return;
  MatrixEntry e{};
  std::memcpy(e.regs, vu1_vf[1], 64);
  e.start = start;
  e.count = 1;
  entries.push_back(e);
  const f32(*m)[4] = &vu1_vf[1];
  host::diag("[mat] f%d prog 0x%04x vf1 %g %g %g %g | vf2 %g %g %g %g | vf3 %g %g %g %g | vf4 "
             "%g %g %g %g\n",
             int(now), start * 8, m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2],
             m[1][3], m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]);
}

void vu_stats_print() {
  host::diag("[vu] VU1 starts %llu (%llu instr, %llu XGKICKs), VU0 micro starts %llu, ray tests "
             "%llu hits %llu\n",
             (unsigned long long)vu_stats.vu1_starts, (unsigned long long)vu_stats.instrs,
             (unsigned long long)vu_stats.xgkicks, (unsigned long long)vu_stats.vu0_starts,
             (unsigned long long)vu_stats.ray_tests, (unsigned long long)vu_stats.ray_hits);
  host::diag("[vu] time: VU1 %.1f s, VU0 micro %.1f s\n", double(vu_stats.vu1_ns) / 1e9,
             double(vu_stats.vu0_ns) / 1e9);
  // Runs on the watchdog thread: the host cache answers, not the units' switch record.
  if (!host::env_set("PS2_VUTALLY")) return;
  for (const VuProgTally& t : vu_prog_tally) {
    // Records made by kicks alone are left out.
    if (!t.starts) continue;
    // The box is turned from 12.4 into whole units and shifted by 1728 and 1824. A program that
    // drew nothing shows -1728 and -1824, from its zeroed box.
    host::diag("[vutally] prog 0x%04x starts %llu instr %llu kicks %llu drawn %llu adc %llu inbox "
               "%llu bbox x %d..%d y %d..%d\n",
               t.prog * 8, (unsigned long long)t.starts, (unsigned long long)t.instrs,
               (unsigned long long)t.kicks, (unsigned long long)t.drawn,
               (unsigned long long)t.adc, (unsigned long long)t.inbox, int(t.x_min) / 16 - 1728,
               int(t.x_max) / 16 - 1728, int(t.y_min) / 16 - 1824, int(t.y_max) / 16 - 1824);
  }
}
