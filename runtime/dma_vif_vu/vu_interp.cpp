// The VU interpreter and the timing model it shares with the page functions: stalls on vf
// fields, the four-cycle flag pipeline, pending Q and P, and the VI backup for branches.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "runtime/dma_vif_vu/vu.h"
#include "runtime/dma_vif_vu/vu_fast.h"
#include "runtime/host/env.h"

namespace {

// The switch is read from the environment once, on the first call. While it is off the ACC ready
// cycles are still recorded but delay no pair.
bool acc_stall_on() {
  static host::EnvFlag on("PS2_VU_ACCSTALL");
  return on.on();
}

// The vf registers a lower instruction reads (two at most) and the one it writes, with lane masks
// that have x in bit 3. A zero mask means no access, so the step skips it.
struct LowerInfo {
  u32 read_reg[2], read_mask[2];
  u32 dest_reg, dest_mask;
  bool waits_q, waits_p;
};

// Field 0 (x) gives 8 and field 3 (w) gives 1, the same order as a dest mask.
u32 field_mask(u32 f) { return 8u >> (f & 3); }

LowerInfo lower_info(u32 word) {
  LowerInfo k{};
  const u32 op = word >> 25, dest = (word >> 21) & 15;
  const u32 ft = (word >> 16) & 31, fs = (word >> 11) & 31;
  const u32 fsf = (word >> 21) & 3, ftf = (word >> 23) & 3;
  int n = 0;
  auto read = [&](u32 reg, u32 mask) {
    // Register 0 is left out because nothing ever marks it as busy. The test of n keeps the
    // two-entry arrays from overflowing.
    if (reg != 0 && mask != 0 && n < 2) {
      k.read_reg[n] = reg;
      k.read_mask[n] = mask;
      ++n;
    }
  };
  if (op == 0x00) {
    k.dest_reg = ft;
    k.dest_mask = dest;
  } else if (op == 0x01) {
    read(fs, dest);
  } else if (op == 0x40 && (word & 0x3f) >= 60) {
    // The extended opcode is five bits from bit 6 up, then the low two bits: 14 and 0 give 56, a
    // divide that reads one lane of fs and one of ft.
    const u32 idx = ((word >> 6) & 31) * 4 + (word & 3);
    switch (idx) {
      case 48: read(fs, dest); break;
      case 49: read(fs, 15); break;
      case 53:
      case 55: read(fs, dest); break;
      case 56:
      case 58: read(fs, field_mask(fsf)); read(ft, field_mask(ftf)); break;
      case 57: read(ft, field_mask(ftf)); break;
      case 60:
      case 66:
      case 67:
      case 120:
      case 121:
      case 122:
      case 124:
      case 125:
      case 126: read(fs, field_mask(fsf)); break;
      case 112:
      case 113:
      case 114:
      case 115: read(fs, 0xe); break;
      case 116: read(fs, 0xc); break;
      case 117: read(fs, 0xa); break;
      case 118: read(fs, 0xf); break;
      default: break;
    }
    if (idx == 48 || idx == 49 || idx == 52 || idx == 54 || idx == 61 || idx == 64 ||
        idx == 65 || idx == 100) {
      k.dest_reg = ft;
      k.dest_mask = dest;
    }
    // Only one Q result can be pending, so a new divide has to wait for the older one too;
    // starting early would overwrite it before it showed.
    k.waits_q = idx >= 56 && idx <= 59;
    k.waits_p = idx >= 112 && idx <= 126 && idx != 119;
  }
  if (k.dest_reg == 0) k.dest_mask = 0;
  return k;
}

// Without branches: the lanes of a mask change from one instruction to the next.
inline u64 ready_of(const u64 ready[4], u32 mask) {
  // Lanes outside the mask count as cycle 0, which can never raise the maximum, so an empty mask
  // gives no stall.
  const u64 a = (mask & 8) ? ready[0] : 0, b = (mask & 4) ? ready[1] : 0;
  const u64 c = (mask & 2) ? ready[2] : 0, d = (mask & 1) ? ready[3] : 0;
  return std::max(std::max(a, b), std::max(c, d));
}

inline void set_ready(u64 ready[4], u32 mask, u64 when) {
  ready[0] = (mask & 8) ? when : ready[0];
  ready[1] = (mask & 4) ? when : ready[1];
  ready[2] = (mask & 2) ? when : ready[2];
  ready[3] = (mask & 1) ? when : ready[3];
}

// The FMAC forms that run on the vector path: operation, operand kind, to-ACC.
bool upper_fast(u32 word, u32* op, u32* kind, u32* to_acc) {
  // On false the outputs may be partly set (to_acc can already be 1), so they mean something only
  // when the result is true.
  const u32 code = word & 0x3f;
  // Indexed by code - 28 as {operation, kind}; 99 marks code 46, the outer product, which is left
  // to vu_upper_exec. Code 29, for example, finds {4, 3}: MAX with I.
  static constexpr u8 QI[20][2] = {{6, 2}, {4, 3}, {6, 3}, {5, 3}, {0, 2}, {2, 2}, {0, 3},
                                   {2, 3}, {1, 2}, {3, 2}, {1, 3}, {3, 3}, {0, 0}, {2, 0},
                                   {6, 0}, {4, 0}, {1, 0}, {3, 0}, {99, 0}, {5, 0}};
  // The same for the ACC forms, indexed by idx - 32; its 99 is idx 43.
  static constexpr u8 ACC[14][2] = {{0, 2}, {2, 2}, {0, 3}, {2, 3}, {1, 2}, {3, 2}, {1, 3},
                                    {3, 3}, {0, 0}, {2, 0}, {6, 0}, {99, 0}, {1, 0}, {3, 0}};
  *to_acc = 0;
  // Four codes per operation, the low two bits naming the broadcast field: code 9 is operation 2
  // (MADD) with field y.
  if (code < 28) {
    *op = code >> 2;
    *kind = 1;
    return true;
  }
  if (code < 48) {
    if (QI[code - 28][0] == 99) return false;
    *op = QI[code - 28][0];
    *kind = QI[code - 28][1];
    return true;
  }
  if (code < 60) return false;
  const u32 idx = ((word >> 6) & 31) * 4 + (word & 3);
  *to_acc = 1;
  if (idx < 16) {
    *op = idx >> 2;
    *kind = 1;
    return true;
  }
  if (idx >= 24 && idx <= 27) {
    *op = 6;
    *kind = 1;
    return true;
  }
  if (idx == 28 || idx == 30) {
    *op = 6;
    *kind = idx == 28 ? 2 : 3;
    return true;
  }
  if (idx >= 32 && idx <= 45 && ACC[idx - 32][0] != 99) {
    *op = ACC[idx - 32][0];
    *kind = ACC[idx - 32][1];
    return true;
  }
  return false;
}

// Lanes of each dest mask (x = bit 3), as 32-bit all-ones words.
alignas(16) constexpr u32 kLaneMask[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, ~0u}, {0, 0, ~0u, 0}, {0, 0, ~0u, ~0u},
    {0, ~0u, 0, 0}, {0, ~0u, 0, ~0u}, {0, ~0u, ~0u, 0}, {0, ~0u, ~0u, ~0u},
    {~0u, 0, 0, 0}, {~0u, 0, 0, ~0u}, {~0u, 0, ~0u, 0}, {~0u, 0, ~0u, ~0u},
    {~0u, ~0u, 0, 0}, {~0u, ~0u, 0, ~0u}, {~0u, ~0u, ~0u, 0}, {~0u, ~0u, ~0u, ~0u}};

// Decoded instruction pairs by unit and index, valid while the code words are unchanged.
// Lower operations the step does itself (when the VI backup is off); the rest go through
// vu_lower_exec.
enum LowerFast : u8 { LF_NONE, LF_IADDIU, LF_ISUBIU, LF_IADD, LF_ISUB, LF_IBEQ, LF_IBNE, LF_B };

// A pair decoded once. The two words are kept as the key, so a slot is good only while both still
// match what is about to run.
struct Decoded {
  u32 lower, upper;
  bool valid, ibit, ebit, upper_nop, lower_skipped, fast;
  u8 op, kind, to_acc, dest, fd, fs, ft, bc;
  u8 lfast, lit, lis, lid;
  u32 limm;  // IADDIU/ISUBIU: the 15-bit immediate; branches: the 11-bit offset, sign-extended
  VuReads reads;
  LowerInfo lower_info;
};

LowerFast lower_fast(u32 word) {
  const u32 op = word >> 25;
  switch (op) {
    case 0x08: return LF_IADDIU;
    case 0x09: return LF_ISUBIU;
    case 0x20: return LF_B;
    case 0x28: return LF_IBEQ;
    case 0x29: return LF_IBNE;
    case 0x40:
      if ((word & 0x3f) == 0x30) return LF_IADD;
      if ((word & 0x3f) == 0x31) return LF_ISUB;
      return LF_NONE;
    default: return LF_NONE;
  }
}

// What vu_lower_exec does for VI writes: register 0 and the control registers are not written.
inline void fast_write_vi(VuRunState* s, u32 index, u32 value) {
  // Results wrap to 16 bits: 3 - 5 is stored as 0xfffe. The early return leaves vi_written at the
  // 0 the step put there, meaning no write.
  if (index == 0 || index > 15) return;
  s->vi_written = index;
  s->vi_old = s->vi[index];
  s->vi[index] = value & 0xffff;
}
Decoded decode_cache[2][2048];

}  // namespace

// Must agree with upper_fast on which codes are MADD and MSUB, since those also read ACC. Codes
// that match no branch keep zero masks and so never stall.
void vu_upper_decode_reads(u32 word, VuReads* out) {
  *out = {};
  const u32 code = word & 0x3f, dest = (word >> 21) & 15;
  const u32 ft = (word >> 16) & 31, fs = (word >> 11) & 31, bc = word & 3;
  u32 fs_mask = 0, ft_mask = 0, acc_mask = 0;
  if (code < 28) {
    fs_mask = dest;
    ft_mask = field_mask(bc);
    if (code >= 8 && code < 16) acc_mask = dest;
  } else if (code < 40) {
    fs_mask = dest;
    if (code == 33 || code == 35 || code == 37 || code == 39) acc_mask = dest;
  } else if (code < 48 && code != 46) {
    fs_mask = ft_mask = dest;
    if (code == 41 || code == 45) acc_mask = dest;
  } else if (code == 46) {
    // The outer product reads x, y and z of all three sources whatever the dest field says.
    fs_mask = ft_mask = acc_mask = 0xe;
  } else if (code >= 60) {
    const u32 idx = ((word >> 6) & 31) * 4 + bc;
    if (idx < 16 || (idx >= 24 && idx <= 27)) {
      fs_mask = dest;
      ft_mask = field_mask(bc);
      if (idx >= 8 && idx < 16) acc_mask = dest;
    } else if ((idx >= 16 && idx <= 23) || idx == 29 || idx == 28 || idx == 30 ||
               (idx >= 32 && idx <= 39)) {
      fs_mask = dest;
      if (idx == 33 || idx == 35 || idx == 37 || idx == 39) acc_mask = dest;
    } else if (idx >= 40 && idx <= 45 && idx != 43) {
      fs_mask = ft_mask = dest;
      if (idx == 41 || idx == 45) acc_mask = dest;
    } else if (idx == 31) {
      // Clipping compares x, y and z of fs with w of ft alone.
      fs_mask = 0xe;
      ft_mask = 0x1;
    } else if (idx == 46) {
      fs_mask = ft_mask = 0xe;
    }
  }
  out->fs = fs;
  out->fs_mask = fs ? fs_mask : 0;
  out->ft = ft;
  out->ft_mask = ft ? ft_mask : 0;
  out->acc_mask = acc_mask;
}

void vu_flag_queue_push(VuRunState* s) { vu_fast::flag_queue_push(s); }

void vu_events_apply(VuRunState* s) { vu_fast::events_apply(s); }


namespace {
bool vi_backup_active = false;  // set for the duration of a step with the backup on
}

// The value a branch sees: the one from before the unbroken run of writes to this register in the
// latest pairs, four at most. If the last two pairs changed it from 7 to 8 and then 9, the walk
// meets 8, then 7, and returns 7. A pair that did not write it ends the walk. Outside a step with
// the backup on, the current value is returned.
u32 vu_vi_read_branch(VuRunState* s, u32 index) {
  index &= 15;
  u32 v = s->vi[index];
  if (!vi_backup_active || index == 0) return v;
  for (int k = 0; k < 4; ++k) {
    int slot = (s->vi_backup_head + 3 - k) & 3;  // newest first
    if (s->vi_backup_reg[slot] != index) break;
    v = s->vi_backup_old[slot];
  }
  return v;
}

namespace {

// One pair, of words lower and upper at the step's pc; skip_mac: the pair's MAC value is left
// out when the run keeps tracked flags off.
void interp_pair(VuRunState* s, VuStep* step, u32 lower, u32 upper, int vi_backup, int skip_mac) {
  // Using code_instrs - 1 as a mask relies on the size being a power of two.
  const u32 pc = step->pc & (s->code_instrs - 1);
  Decoded& d = decode_cache[s->unit & 1][pc & 2047];
  // Comparing the words makes explicit invalidation unnecessary: rewritten code, or another pc
  // that shares the slot, is simply decoded again.
  if (!d.valid || d.lower != lower || d.upper != upper) {
    // Clearing the whole entry matters for a skipped lower word: its lower_info stays zero, so an
    // immediate is never taken for register reads or writes.
    d = {};
    d.lower = lower;
    d.upper = upper;
    d.valid = true;
    d.ibit = (upper >> 31) & 1;
    d.ebit = (upper >> 30) & 1;
    d.upper_nop = (upper & 0x7ff) == 0x2ff;
    d.lower_skipped = d.ibit || lower == VU_LOWER_NOP;
    u32 op = 0, kind = 0, to_acc = 0;
    d.fast = !d.upper_nop && upper_fast(upper, &op, &kind, &to_acc);
    d.op = u8(op);
    d.kind = u8(kind);
    d.to_acc = u8(to_acc);
    d.dest = (upper >> 21) & 15;
    d.fd = (upper >> 6) & 31;
    d.fs = (upper >> 11) & 31;
    d.ft = (upper >> 16) & 31;
    d.bc = upper & 3;
    vu_upper_decode_reads(upper, &d.reads);
    if (!d.lower_skipped) {
      d.lower_info = lower_info(lower);
      d.lfast = lower_fast(lower);
      d.lit = u8((lower >> 16) & 15);
      d.lis = u8((lower >> 11) & 15);
      d.lid = u8((lower >> 6) & 15);
      // The 15-bit immediate takes its top four bits from bits 21 to 24. The branch offset is
      // sign-extended by the shift pair: 0x7ff becomes -1.
      d.limm = d.lfast == LF_IADDIU || d.lfast == LF_ISUBIU
                   ? ((lower >> 10) & 0x7800) | (lower & 0x7ff)
                   : u32(s32((lower & 0x7ff) << 21) >> 21);
    }
  }
  ++vu_stats.interp_instrs[s->unit & 1];
  const bool ibit = d.ibit, ebit = d.ebit, lower_skipped = d.lower_skipped;
  const VuReads& ur = d.reads;
  const LowerInfo& li = d.lower_info;

  // Both halves issue together, at the latest cycle any of their sources needs. At cycle 10 with a
  // source ready at 13, the pair runs at 13.
  u64 c = s->cycle;
  if (ur.fs_mask) c = std::max(c, ready_of(s->vf_ready[ur.fs], ur.fs_mask));
  if (ur.ft_mask) c = std::max(c, ready_of(s->vf_ready[ur.ft], ur.ft_mask));
  if (ur.acc_mask && acc_stall_on()) c = std::max(c, ready_of(s->acc_ready, ur.acc_mask));
  for (int k = 0; k < 2; ++k)
    if (li.read_mask[k]) c = std::max(c, ready_of(s->vf_ready[li.read_reg[k]], li.read_mask[k]));
  if (li.waits_q && s->q_pending) c = std::max(c, s->q_due);
  if (li.waits_p && s->p_pending) c = std::max(c, s->p_due);
  // The clock moves past the stall before the events are applied, so this pair sees the flags, Q
  // and P that fell due while it waited.
  s->cycle = c;
  vu_fast::events_apply(s);

  // The upper result is held here until the lower half has run, so the lower half still reads the
  // old register.
  VuUpperResult r;
  r.valid = 0;
  if (d.fast)
    vu_fast::fmac(s, d.op, d.kind, d.to_acc, d.dest, d.fd, d.fs, d.ft, d.bc, &r, skip_mac);
  else if (!d.upper_nop)
    vu_upper_exec(s, upper, &r);

  int took = 0;
  u32 target = 0;
  if (ibit) {
    s->vi[VU_REG_I] = lower;
  } else if (lower != VU_LOWER_NOP) {
    // Cleared first, so that a nonzero value afterwards means this very instruction wrote a VI
    // register.
    s->vi_written = 0;
    // The short path compares the registers directly. With the backup on, a branch may need an
    // older value, so everything goes through vu_lower_exec.
    if (d.lfast != LF_NONE && !vi_backup) {
      u32* vi = s->vi;
      switch (d.lfast) {
        case LF_IADDIU: fast_write_vi(s, d.lit, vi[d.lis] + d.limm); break;
        case LF_ISUBIU: fast_write_vi(s, d.lit, vi[d.lis] - d.limm); break;
        case LF_IADD: fast_write_vi(s, d.lid, vi[d.lis] + vi[d.lit]); break;
        case LF_ISUB: fast_write_vi(s, d.lid, vi[d.lis] - vi[d.lit]); break;
        case LF_B: took = 1; break;
        case LF_IBEQ: took = (vi[d.lis] & 0xffff) == (vi[d.lit] & 0xffff); break;
        default: took = (vi[d.lis] & 0xffff) != (vi[d.lit] & 0xffff); break;
      }
      // Offsets count from the following pair: at pc 10 an offset of -3 leads to 8. The mask wraps
      // the target within code memory.
      if (took) target = (pc + 1 + d.limm) & (s->code_instrs - 1);
    } else {
      vi_backup_active = vi_backup != 0;
      took = vu_lower_exec(s, lower, pc, &target);
      vi_backup_active = false;
    }
  }

  if (r.valid) {
    // A result aimed at register 0 is dropped, though its MAC flags are still queued below.
    f32* dst = r.to_acc ? s->acc : r.target != 0 ? s->vf[r.target] : nullptr;
    if (dst) {
      const __m128 keep = _mm_loadu_ps(dst);
      const __m128 m = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneMask[r.dest & 15])));
      _mm_storeu_ps(dst, _mm_blendv_ps(keep, _mm_loadu_ps(reinterpret_cast<const f32*>(r.value)), m));
    }
  }
  // Has to come before the cycle advances, because the due time is counted from the issue cycle: a
  // pair issued at 20 shows its flags at 24.
  if (s->new_mac_pending || s->new_clip_pending) vu_fast::flag_queue_push(s);

  // Also counted from the issue cycle: a result of cycle 10 is ready at 14, so a next pair at 11
  // that reads it stalls three cycles.
  const u64 ready = s->cycle + 4;
  if (li.dest_mask) set_ready(s->vf_ready[li.dest_reg], li.dest_mask, ready);
  if (r.valid) {
    if (r.to_acc)
      set_ready(s->acc_ready, r.dest, ready);
    else if (r.target != 0)
      set_ready(s->vf_ready[r.target], r.dest, ready);
  }

  if (vi_backup) {
    // A skipped lower half never cleared vi_written, which may still name an older pair's
    // register, so 0 is recorded instead. Each pair takes a slot, even without a write, as the
    // walk back counts pairs.
    s->vi_backup_reg[s->vi_backup_head] = lower_skipped ? 0 : s->vi_written;
    s->vi_backup_old[s->vi_backup_head] = s->vi_old;
    s->vi_backup_head = (s->vi_backup_head + 1) & 3;
  }

  s->cycle += 1;
  step->steps += 1;
  u32 next = pc + 1;
  // A branch takes effect one pair late. The pending one is used up before a new one is stored, so
  // a branch in the delay slot keeps its own target for the pair after.
  if (step->branch_pending) {
    next = step->branch_target;
    step->branch_pending = 0;
  }
  if (took) {
    step->branch_target = target;
    step->branch_pending = 1;
  }
  // The end bit lets one more pair run: the first pair sets end_pending, the next sets done. An
  // end bit on that last pair changes nothing.
  if (step->end_pending)
    step->done = 1;
  else if (ebit)
    step->end_pending = 1;
  // May lie one past the end of code memory; the callers or the next step mask it.
  step->pc = next;
}

}  // namespace

// Pairs are eight bytes, lower word first. The final 0 means the MAC value is always worked out
// here, even when the run skips flags.
void vu_interp_step(VuRunState* s, VuStep* step, int vi_backup) {
  const u32 pc = step->pc & (s->code_instrs - 1);
  u32 lower, upper;
  std::memcpy(&lower, s->code + 8 * size_t(pc), 4);
  std::memcpy(&upper, s->code + 8 * size_t(pc) + 4, 4);
  interp_pair(s, step, lower, upper, vi_backup, 0);
}

// When true, vu_page_block offers no block, so each pair of a page is interpreted.
bool vu_page_blocks_off = false;

// Takes the words from the page's own copy of 64 pairs rather than from code memory. Bit k of
// tracked allows pair k to leave out its MAC value, which happens only if skip_mac_flags is set as
// well.
void vu_page_interp(VuRunState* s, VuStep* st, const VuPageCode& code) {
  const u32 k = st->pc & 63;
  interp_pair(s, st, code.words[2 * k], code.words[2 * k + 1], 0, int(code.tracked >> k) & 1);
}
