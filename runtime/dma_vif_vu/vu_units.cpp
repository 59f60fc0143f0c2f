// The two vector units: their state, microprogram starts, the page lookup and the run loop,
// and XGKICK to the GIF.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/stage_clock.h"
#include "runtime/core/threads.h"
#include "runtime/core/vu0_macro.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/dma_vif_vu/vu_diag.h"
#include "runtime/dma_vif_vu/vu_fast.h"
#include "runtime/gs/gif.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"

bool vu_flags_needed[2] = {true, true};
VuPageFn vu_page_slots[2][32];
const VuPageCode* vu_page_codes[2][32];
u32 vu1_current_prog = 0;
u32 vu_saved_pc[2];
f32 vu_saved_p[2];
f32 vu1_vf[32][4];
u32 vu1_vi[32];
f32 vu1_acc[4];
static_assert(vu_lane_masks[0xA][0] == ~0u && vu_lane_masks[0xA][1] == 0 && vu_lane_masks[0xA][2] == ~0u &&
                  vu_lane_masks[0xA][3] == 0 && vu_nibble_reverse[0x1] == 0x8 && vu_nibble_reverse[0x6] == 0x6,
              "x is bit 3 of a dest field");
VuStats vu_stats;
u64 vu_work_done = 0;
u32 vu_step_limit = VU_STEP_LIMIT;
u64 vu_work_limit = VU_WORK_LIMIT;

namespace {

const VuPageEntry* page_table = vu_page_table;
u32 page_table_count = vu_page_table_count;

// The image each page held at its last look-up, with the table searched and what was found.
struct PageSeen {
  bool valid;
  const VuPageEntry* table;
  u32 count;
  u64 hash;
  VuPageFn fn;
  const VuPageCode* code;
  s32 status_op;  // the first status-flag instruction of the page, or -1
  u8 bytes[512];
};
PageSeen pages_seen[2][32];

// Packet length in quadwords from data quadword addr, or 0 when no EOP tag completes it.
u32 gif_packet_length(const VuRunState* s, u32 addr) {
  const u32 size = s->data_qwords;
  u64 length = 0;
  while (length < size) {
    u64 tag;
    std::memcpy(&tag, s->data + 16 * size_t((addr + length) & (size - 1)), 8);
    const u64 nloop = tag & 0x7fff;
    const bool eop = (tag >> 15) & 1;
    const u32 flg = (tag >> 58) & 3;
    u64 nreg = (tag >> 60) & 15;
    if (nreg == 0) nreg = 16;
    u64 body = flg == 0 ? nloop * nreg : flg == 1 ? (nloop * nreg + 1) / 2 : nloop;
    length += body + 1;
    if (eop) return length == 0 || length > size ? 0 : u32(length);
  }
  return 0;
}

// Each unit's run state lives on from start to start. Its cycle goes on counting (a run ends 64
// cycles on), so the ready cycles of earlier starts lie in the past, as zero ones would at cycle
// 0, and a start clears only its event fields.
VuRunState unit_states[2];

VuRunState* make_state(int unit, f32 (*vf)[4], u32* vi, f32* acc) {
  VuRunState* s = &unit_states[unit];
  constexpr size_t events = offsetof(VuRunState, q_pending_value);
  constexpr size_t queue = offsetof(VuRunState, flag_queue);
  constexpr size_t after = offsetof(VuRunState, flag_queue_count);
  std::memset(reinterpret_cast<u8*>(s) + events, 0, queue - events);
  std::memset(reinterpret_cast<u8*>(s) + after, 0, sizeof *s - after);
  s->vf = vf;
  s->vi = vi;
  s->acc = acc;
  s->unit = unit;
  s->data = g_vu_data[unit];
  s->data_qwords = (unit ? VU1_MEM_SIZE : VU0_MEM_SIZE) / 16;
  s->code = g_vu_code[unit];
  s->code_instrs = (unit ? VU1_MEM_SIZE : VU0_MEM_SIZE) / 8;
  s->p = vu_saved_p[unit];
  s->next_event = VU_NO_EVENT;
  return s;
}

}  // namespace

void vu_page_table_use(const VuPageEntry* table, u32 count) {
  page_table = table ? table : vu_page_table;
  page_table_count = table ? count : vu_page_table_count;
  vu_code_dirty[0] = vu_code_dirty[1] = true;
}

void vu_reset() {
  std::memset(unit_states, 0, sizeof unit_states);
  std::memset(vu_page_slots, 0, sizeof vu_page_slots);
  std::memset(vu_page_codes, 0, sizeof vu_page_codes);
  for (auto& unit : pages_seen)
    for (PageSeen& p : unit) p.valid = false;
  std::memset(vu1_vf, 0, sizeof vu1_vf);
  std::memset(vu1_vi, 0, sizeof vu1_vi);
  std::memset(vu1_acc, 0, sizeof vu1_acc);
  vu_saved_pc[0] = vu_saved_pc[1] = 0;
  vu_saved_p[0] = vu_saved_p[1] = 0.0f;
  vu_flags_needed[0] = vu_flags_needed[1] = true;
  vu_code_dirty[0] = vu_code_dirty[1] = true;
  vu1_current_prog = 0;
  vu_stats = {};
  vu_diag_reset();
  // VCALLMS/VCALLMSR and CTC2 to CMSAR1 reach the units through the macro-mode hooks.
  // Each macro-mode start is a guest action of its own with a fresh work budget.
  vu0_start_hook = [](GuestContext& ctx, u32 addr) -> u64 {
    vu_work_begin();
    return vu0_start(ctx, addr);
  };
  vu1_start_hook = [](u32 addr) -> u64 {
    vu_work_begin();
    vu1_start(addr);
    gif_packet_flush();  // the guest runs on: what the program kicked is queued
    return 0;
  };
  vu_work_done = 0;
}

u64 vu_page_hash(const u8* bytes) {
  u64 h = 0x14650fb0739d0383ull;
  for (int i = 0; i < 512; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h;
}

void vu_page_lookup(VuRunState* s) {
  const int unit = s->unit;
  vu_code_dirty[unit] = false;
  const u32 pages = std::min<u32>(s->code_instrs / 64, 32);
  for (u32 page = 0; page < pages; ++page) {
    const u8* bytes = s->code + 512 * size_t(page);
    // Uploads mostly rewrite a page with the image it holds: then the last look-up stands.
    PageSeen& seen = pages_seen[unit][page];
    if (seen.valid && seen.table == page_table && seen.count == page_table_count &&
        std::memcmp(seen.bytes, bytes, 512) == 0)
      continue;
    seen.hash = vu_page_hash(bytes);
    seen.fn = nullptr;
    seen.code = nullptr;
    for (u32 k = 0; k < page_table_count; ++k) {
      const VuPageEntry& e = page_table[k];
      if (e.fn && e.unit == unit && e.page == page && e.hash == seen.hash) {
        seen.fn = e.fn;
        seen.code = e.code;
        break;
      }
    }
    seen.status_op = -1;
    for (u32 i = 0; i < 64 && seen.status_op < 0; ++i) {
      u32 lower, upper;
      std::memcpy(&lower, bytes + 8 * size_t(i), 4);
      std::memcpy(&upper, bytes + 8 * size_t(i) + 4, 4);
      const u32 op = lower >> 25;
      if (!(upper >> 31) && op >= 0x14 && op <= 0x17) seen.status_op = s32(i);
    }
    std::memcpy(seen.bytes, bytes, 512);
    seen.table = page_table;
    seen.count = page_table_count;
    seen.valid = true;
  }
  bool needed = unit == 0 || vu_switches().all_flags;
  for (u32 page = 0; !needed && page < pages; ++page) {
    const PageSeen& seen = pages_seen[unit][page];
    if (seen.status_op < 0) continue;
    needed = true;
    if (unit == 1) {
      const u32 i = 64 * page + u32(seen.status_op);
      u32 lower, upper;
      std::memcpy(&lower, s->code + 8 * size_t(i), 4);
      std::memcpy(&upper, s->code + 8 * size_t(i) + 4, 4);
      vu_diag_flag_instr(unit, i, lower, upper);
    }
  }
  vu_flags_needed[unit] = needed;
  for (u32 page = 0; page < pages; ++page) {
    const PageSeen& seen = pages_seen[unit][page];
    vu_page_slots[unit][page] = seen.fn;
    vu_page_codes[unit][page] = seen.code;
    if (!seen.fn) vu_diag_page_missing(unit, page, seen.hash, s->code + 512 * size_t(page));
  }
}

namespace {

// The run loop of unit Unit, whose slots and statistics then lie at fixed addresses. A start
// (Start) also ends as the unit's start does: a Q result still pending written to the register
// and P kept for the next start.
template <int Unit, bool Start>
[[gnu::always_inline]] inline void run_unit(VuRunState* s, u32 start, const VuSwitches& sw) {
  s->mac = s->vi[VU_REG_MAC];
  s->status = s->vi[VU_REG_STATUS];
  s->clip = s->vi[VU_REG_CLIP];
  const bool pages = !sw.pages_off && !vu_verify_interp_running;
  vu_work_done += VU_START_COST;
  if (vu_code_dirty[Unit] && (pages || sw.vudump)) vu_work_done += 8 * u64(s->code_instrs);
  if (pages) {
    if (vu_code_dirty[Unit]) vu_page_lookup(s);
    s->skip_mac_flags = vu_flags_needed[Unit] ? 0 : 1;
  } else {
    if (vu_code_dirty[Unit] && sw.vudump) vu_page_lookup(s);
    s->skip_mac_flags = 0;
  }
  VuStep step{};
  step.pc = start;
  const u32 mask = s->code_instrs - 1;
  const u32 limit = vu_step_limit;
  if (pages) {
    // (no backup of integer registers: that switch runs every pair interpreted)
    // (see vu_page_block; a start's queue is empty)
    bool settled = Start;
    if constexpr (Start) {
      // A start's first block, where one starts: with no step taken, nothing can be pending.
      step.pc &= mask;
      const VuPageCode* code = vu_page_codes[Unit][step.pc >> 6];
      const VuBlock* b = code ? &code->blocks[step.pc & 63] : nullptr;
      if (b && b->fn && !vu_page_blocks_off && b->length <= limit) {
        const u32 pc = b->fn(s, &step, step.pc);
        step.pc = step.done ? pc : pc & mask;
      }
    }
    while (!step.done && step.steps < limit) {
      step.pc &= mask;
      const u32 page = step.pc >> 6;
      // A generated page's blocks run from here, one at a time: what its function would do.
      if (const VuPageCode* code = vu_page_codes[Unit][page])
        vu_page_step(s, &step, *code, settled);
      else if (VuPageFn fn = vu_page_slots[Unit][page])
        fn(s, &step);
      else
        vu_interp_step(s, &step, 0);
      if (step.done) break;
    }
  } else {
    const int backup = sw.vibackup ? 1 : 0;
    while (step.steps < limit) {
      step.pc &= mask;
      vu_interp_step(s, &step, backup);
      if (step.done) break;
    }
  }
  vu_stats.instrs += step.steps;
  vu_stats.unit_instrs[Unit] += step.steps;
  vu_work_done += step.steps;
  if (!step.done) {
    static host::DiagLimit limit_line(10);
    if (limit_line.take())
      host::diag("[vu%d] program at 0x%04x hit the step limit (pc 0x%04x)\n", Unit, start * 8,
                 (step.pc & mask) * 8);
  }
  const bool pending = vu_fast::run_end(s);
  s->vi[VU_REG_MAC] = s->mac;
  s->vi[VU_REG_STATUS] = s->status;
  s->vi[VU_REG_CLIP] = s->clip;
  s->vi[VU_REG_TPC] = step.pc;
  vu_saved_pc[Unit] = step.pc;
  if constexpr (Start) {
    if (!pending) {
      vu_saved_p[Unit] = s->p;
    } else {
      if (s->q_pending) s->vi[VU_REG_Q] = f32_bits(s->q_pending_value);
      vu_saved_p[Unit] = s->p_pending ? s->p_pending_value : s->p;
    }
  }
}

}  // namespace

void vu_run(VuRunState* s, u32 start) {
  const VuSwitches& sw = vu_switches();
  if (s->unit)
    run_unit<1, false>(s, start, sw);
  else
    run_unit<0, false>(s, start, sw);
}

u64 vu0_start(GuestContext& ctx, u32 addr) {
  if (vu_stats.vu0_starts++ == 0) host::diag("[vu0] first microprogram start at 0x%04x\n", addr);
  const u32 start = addr == 0xffffffff ? vu_saved_pc[0] : addr >> 3;
  const VuSwitches& sw = vu_switches();
  if (sw.vu0dump_at > 0) vu0_start_histogram(start);
  VuRunState& s = *make_state(0, reinterpret_cast<f32(*)[4]>(ctx.vf[0].f), ctx.vi, ctx.vu_acc.f);
  const bool timed = vu_stats.vu0_starts % VU_TIMED_EVERY == 1;
  const int64_t t0 = timed ? host::clock_now_ns() : 0;
  run_unit<0, true>(&s, start, sw);
  const u64 elapsed = timed ? u64(host::clock_now_ns() - t0) : 0;
  if (timed) vu_stats.vu0_ns += elapsed * VU_TIMED_EVERY;
  if (start == 0 || start == 3) {
    ++vu_stats.ray_tests;
    f32 x = ctx.vf[19].f[0];
    if (!(x < 1.0f || x > 1.0f)) ++vu_stats.ray_hits;
  }
  ctx.vf[0].f[0] = ctx.vf[0].f[1] = ctx.vf[0].f[2] = 0.0f;
  ctx.vf[0].f[3] = 1.0f;
  return elapsed;
}

// The running guest thread's registers hold VU0's; the main context until threads switch them.
void vu0_start_current(u32 addr) { vu0_start(guest_current_context(), addr); }

void vu1_start(u32 addr) {
  const StageScope stage(STAGE_VU1);
  if (vu_stats.vu1_starts++ == 0) host::diag("[vu1] first microprogram start at 0x%04x\n", addr);
  vu1_vf[0][0] = vu1_vf[0][1] = vu1_vf[0][2] = 0.0f;
  vu1_vf[0][3] = 1.0f;
  VuRunState& s = *make_state(1, vu1_vf, vu1_vi, vu1_acc);
  const u32 start = addr == 0xffffffff ? vu_saved_pc[1] : addr >> 3;
  vu1_current_prog = start;
  const VuSwitches& sw = vu_switches();
  const bool tools = sw.vu1_tools;
  if (tools) vu1_image_census();
  VuProgTally* const tally = vu1_tally_start(start);
  if (tools) {
    vu1_matrix_log(start);
    vu1_code_dump(start * 8);
    vu1_verify_before(start);
  }
  const u64 instrs_before = vu_stats.instrs;
  const bool timed = vu_stats.vu1_starts % VU_TIMED_EVERY == 1;
  const int64_t t0 = timed ? host::clock_now_ns() : 0;
  run_unit<1, true>(&s, start, sw);
  if (timed) vu_stats.vu1_ns += u64(host::clock_now_ns() - t0) * VU_TIMED_EVERY;
  if (tools) vu1_verify_after(start);
  vu1_tally_instrs(tally, vu_stats.instrs - instrs_before);
}

void vu_xgkick(VuRunState* s, u32 addr) {
  if (vu_verify_interp_running) return;  // the GS receives each packet once
  ++vu_stats.xgkicks;
  const u32 size = s->data_qwords;
  addr &= size - 1;
  const u32 length = gif_packet_length(s, addr);
  if (length == 0) {
    static host::DiagLimit once(1);
    if (once.take()) host::diag("[vu1] XGKICK at %u: no EOP found\n", addr);
    return;
  }
  if (vu_work_spent()) {
    static host::DiagLimit limit(10);
    if (limit.take())
      host::diag("[vu1] XGKICK at %u of %u qw dropped: the units' work for this action is spent "
                 "(%llu)\n", addr, length, (unsigned long long)vu_work_done);
    return;
  }
  vu_work_done += length;
  vu_stats.kick_qwords += length;
  // The packet is copied once, from data memory (in order from the wrap) straight into the GIF's
  // queue, where it stays open for the next kick to join (the transfer or start that kicks
  // queues it at its end at the latest); a recorder in the GIF's place gets it through its
  // submit.
  const bool direct = gif_link.submit == gif_submit;
  static u8 staging[VU1_MEM_SIZE];
  u8* const packet = direct ? gif_packet_begin(1, length) : staging;
  const u32 first = std::min(length, size - addr);
  std::memcpy(packet, s->data + 16 * size_t(addr), 16 * size_t(first));
  if (first < length) std::memcpy(packet + 16 * size_t(first), s->data, 16 * size_t(length - first));
  vu_kick_diag(s, addr, packet, length);
  if (direct)
    gif_packet_keep();
  else
    gif_link.submit(1, staging, length);
}
