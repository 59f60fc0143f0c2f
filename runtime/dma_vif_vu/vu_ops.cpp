// What each VU micro-mode instruction does: upper FMAC and special operations, lower loads,
// stores, integer, flag, branch, divider and EFU operations.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/dma_vif_vu/vu_fast.h"
#include "runtime/host/diag.h"

namespace {

// Executes single VU instruction words against a VuRunState. vu_upper_exec sends the regular
// arithmetic codes to vu_fast::fmac and codes 60 to 63 to upper_special, and leaves the result in
// the caller's VuUpperResult; it writes no vector register itself. vu_lower_exec writes registers
// and data memory at once and reports a taken branch through its return value and out_target.
// Results that become visible later, such as P and the clip flags, are left as pending fields in
// the run state. Integer and vector register writes here go through write_vi and write_vf, which
// keep register 0 constant.
u32 bits_of(f32 v) { return f32_bits(v); }
f32 float_of(u32 u) { return f32_from_bits(u); }

using vu_fast::clamp_bits;

// Zero of either sign and NaN all give the same large positive finite value, so a zero divisor
// yields no infinity and loses its sign.
f32 recip_or_big(f32 divisor) {
  if (divisor == 0.0f || std::isnan(divisor)) return float_of(0x7f7fc99e);
  return 1.0f / divisor;
}

// Moves the field's sign bit up to bit 31 and shifts back arithmetically: with 11 bits, 0x7ff
// gives -1 and 0x400 gives -1024. bits must be 1 to 32.
s32 sext(u32 v, int bits) { return s32(v << (32 - bits)) >> (32 - bits); }

// The mask wraps the quadword address only because data_qwords is a power of two: with 256
// quadwords, address 0x102 lands on quadword 2 and -1 on quadword 255.
u8* data_qw(VuRunState* s, u32 a) { return s->data + 16 * size_t(a & (s->data_qwords - 1)); }

// Keeps vi0 unchanged and cuts values to 16 bits, so callers may pass raw sums: 0 - 1 is stored as
// 0xffff. The old value is saved before the overwrite, and only the latest write is remembered.
void write_vi(VuRunState* s, u32 index, u32 value) {
  if (index == 0 || index > 15) return;
  s->vi_written = index;
  s->vi_old = s->vi[index];
  s->vi[index] = value & 0xffff;
}

// ILW/ILWR load vi[it] from the first selected lane of the quadword; ISW/ISWR store its 16 bits,
// zero-extended, into every selected lane.
void vi_word_move(VuRunState* s, u8* q, u32 dest, u32 it, bool load) {
  for (int l = 0; l < 4; ++l) {
    // Lane 0 (x) is bit 3 of dest, so dest 0xA selects lanes 0 and 2. With dest 0 nothing is
    // loaded or stored.
    if (!(dest & (8u >> l))) continue;
    if (load) {
      u32 w;
      std::memcpy(&w, q + 4 * l, 4);
      write_vi(s, it, w);
      return;
    }
    u32 w = s->vi[it] & 0xffff;
    std::memcpy(q + 4 * l, &w, 4);
  }
}

// v must be a copy and not the register itself; lanes outside dest keep their contents. Moving
// bytes keeps integer and NaN patterns intact.
void write_vf(VuRunState* s, u32 reg, u32 dest, const u32 v[4]) {
  if (reg == 0) return;
  for (int l = 0; l < 4; ++l)
    if (dest & (8u >> l)) std::memcpy(&s->vf[reg][l], &v[l], 4);
}

void read_vf(VuRunState* s, u32 reg, u32 v[4]) { std::memcpy(v, s->vf[reg], 16); }

// There is one pending slot, so a second result replaces one not yet due. s->p itself is untouched
// here, so MFP goes on reading the old P. At cycle 100 a latency of 53 makes the result due at
// 153, and next_event is only ever moved earlier.
void set_p(VuRunState* s, f32 value, u32 latency) {
  s->p_pending_value = clamp_bits(value);
  s->p_pending = 1;
  s->p_due = s->cycle + latency;
  if (s->p_due < s->next_event) s->next_event = s->p_due;
}

f32 field(VuRunState* s, u32 reg, u32 f) { return s->vf[reg][f & 3]; }

void upper_special(VuRunState* s, u32 word, VuUpperResult* r) {
  // The index joins bits 6 to 10 with the low two bits: 7 and 1 make 7 * 4 + 1 = 29, ABS.
  const u32 idx = ((word >> 6) & 31) * 4 + (word & 3);
  const u32 dest = (word >> 21) & 15, ft = (word >> 16) & 31, fs = (word >> 11) & 31;
  static constexpr u32 ACC_OPS[16][2] = {  // by idx 32..47: op, kind (99 = not FMAC)
      {0, 2}, {2, 2}, {0, 3}, {2, 3}, {1, 2}, {3, 2}, {1, 3}, {3, 3},
      {0, 0}, {2, 0}, {6, 0}, {99, 0}, {1, 0}, {3, 0}, {99, 0}, {99, 0}};
  if (idx < 16) {
    vu_upper_fmac_word(s, word, idx >> 2, 1, 1, r);  // ADDA, SUBA, MADDA, MSUBA by bc
    return;
  }
  if (idx >= 24 && idx <= 27) {
    vu_upper_fmac_word(s, word, 6, 1, 1, r);  // MULAbc
    return;
  }
  if (idx == 28 || idx == 30) {
    vu_upper_fmac_word(s, word, 6, idx == 28 ? 2 : 3, 1, r);
    return;
  }
  if (idx >= 32 && idx <= 47 && ACC_OPS[idx - 32][0] != 99) {
    vu_upper_fmac_word(s, word, ACC_OPS[idx - 32][0], ACC_OPS[idx - 32][1], 1, r);
    return;
  }
  u32 a[4], b[4];
  read_vf(s, fs, a);
  read_vf(s, ft, b);
  if (idx >= 16 && idx <= 19) {  // ITOF0/4/12/15
    static constexpr f32 SCALE[4] = {1.0f, 1.0f / 16, 1.0f / 4096, 1.0f / 32768};
    // Integers of more than 24 significant bits are rounded by the float conversion; the scaling
    // is by a power of two. ITOF4 of 24 gives 1.5.
    for (int l = 0; l < 4; ++l) r->value[l] = bits_of(f32(s32(a[l])) * SCALE[idx - 16]);
    // Bits 6 to 10, the target field of ordinary FMAC words, are part of idx here, so the result
    // goes to ft.
    r->target = ft;
    r->dest = dest;
    r->to_acc = 0;
    r->valid = 1;
    return;
  }
  if (idx >= 20 && idx <= 23) {  // FTOI0/4/12/15
    static constexpr f32 SCALE[4] = {1.0f, 16.0f, 4096.0f, 32768.0f};
    for (int l = 0; l < 4; ++l) {
      f32 v = float_of(a[l]) * SCALE[idx - 20];
      u32 out;
      // The range tests must come before the cast, which is undefined in C++ for NaN and values
      // outside s32. In range, the cast truncates toward zero: FTOI4 of 1.75 gives 28, FTOI0 of
      // -1.9 gives -1.
      if (std::isnan(v) || v < -2147483648.0f)
        out = 0x80000000;
      else if (v >= 2147483648.0f)
        out = 0x7fffffff;
      else
        out = u32(s32(v));
      r->value[l] = out;
    }
    r->target = ft;
    r->dest = dest;
    r->to_acc = 0;
    r->valid = 1;
    return;
  }
  if (idx == 29) {  // ABS
    for (int l = 0; l < 4; ++l) r->value[l] = a[l] & 0x7fffffff;
    r->target = ft;
    r->dest = dest;
    r->to_acc = 0;
    r->valid = 1;
    return;
  }
  if (idx == 31) {  // CLIP
    // Only the magnitude of ft's w counts. With w = 1 and x, y, z = 2, -3, 0 the judgement is 1 |
    // 8 = 9.
    f32 w = std::fabs(float_of(b[3]));
    f32 x = float_of(a[0]), y = float_of(a[1]), z = float_of(a[2]);
    u32 j = (x > w ? 1u : 0) | (x < -w ? 2u : 0) | (y > w ? 4u : 0) | (y < -w ? 8u : 0) |
            (z > w ? 16u : 0) | (z < -w ? 32u : 0);
    // Four 6-bit judgements fit in the 24 bits, the newest lowest. Shifting the newest queued
    // value, not s->clip, lets a CLIP build on an earlier one that is not visible yet.
    s->new_clip = ((vu_fast::newest_clip(s) << 6) & 0xffffff) | j;
    s->new_clip_pending = 1;
    r->valid = 0;
    return;
  }
  if (idx == 46) {  // OPMULA
    // This path bypasses vu_upper_fmac, so it posts its MAC flags itself. dest 0xe limits the
    // result to x, y and z.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r->value),
                     _mm_castps_si128(vu_fast::opmula(_mm_loadu_ps(s->vf[fs]),
                                                      _mm_loadu_ps(s->vf[ft]), _mm_loadu_ps(s->acc))));
    r->target = 0;
    r->dest = 0xe;
    r->to_acc = 1;
    r->valid = 1;
    vu_mac_flags_post(s, 0xe, r->value);
    return;
  }
  r->valid = 0;  // NOP (47) and undefined indexes
}

}  // namespace

// The newest clipping value still queued, else the visible one.
u32 vu_newest_clip(const VuRunState* s) { return vu_fast::newest_clip(s); }

// These wrappers take the cycle as an argument; vu_lower_exec calls the vu_fast routines directly
// with s->cycle.
void vu_div(VuRunState* s, u64 c, f32 a, f32 b) { vu_fast::div_q(s, c, a, b); }
void vu_sqrt(VuRunState* s, u64 c, f32 b) { vu_fast::sqrt_q(s, c, b); }
void vu_rsqrt(VuRunState* s, u64 c, f32 a, f32 b) { vu_fast::rsqrt_q(s, c, a, b); }

u32 vu_flag_seen(const VuRunState* s, u64 c, s32 kind) { return vu_fast::flag_seen(s, c, kind); }

// All four words are read whatever dest selects, so value must hold four; it need not be aligned.
void vu_mac_flags_post(VuRunState* s, u32 dest, const u32 value[4]) {
  vu_fast::mac_post(s, dest, _mm_loadu_si128(reinterpret_cast<const __m128i*>(value)));
}

int vu_upper_fmac(VuRunState* s, u32 op, u32 kind, int to_acc, u32 dest, u32 target, u32 fs,
                  u32 ft, u32 bc, VuUpperResult* r, int may_skip_flags) {
  vu_fast::fmac(s, op, kind, to_acc, dest, target, fs, ft, bc, r, may_skip_flags);
  return 0;
}

// Splits the register fields out of the word. For accumulator forms from upper_special, bits 6 to
// 10 belong to the opcode, so the target passed along is no register number and to_acc must be 1.
int vu_upper_fmac_word(VuRunState* s, u32 word, u32 op, u32 kind, int to_acc,
                       VuUpperResult* r) {
  return vu_upper_fmac(s, op, kind, to_acc, (word >> 21) & 15, (word >> 6) & 31,
                       (word >> 11) & 31, (word >> 16) & 31, word & 3, r, 0);
}

// r is cleared first, so undefined codes return an empty result. The return value is 0 on every
// path; the caller must look at r.
int vu_upper_exec(VuRunState* s, u32 word, VuUpperResult* r) {
  *r = {};
  const u32 code = word & 0x3f;
  // The op numbers match code >> 2 of the broadcast forms: 0 add, 1 subtract, 2 and 3 multiply-add
  // and multiply-subtract, 4 maximum, 5 minimum, 6 multiply. Kind 0 takes all of ft, 1 one
  // broadcast lane, 2 Q and 3 I.
  static constexpr u8 QI_OPS[20][2] = {  // codes 28..47: op, kind (99 = special case)
      {6, 2}, {4, 3}, {6, 3}, {5, 3}, {0, 2}, {2, 2}, {0, 3}, {2, 3}, {1, 2}, {3, 2},
      {1, 3}, {3, 3}, {0, 0}, {2, 0}, {6, 0}, {4, 0}, {1, 0}, {3, 0}, {99, 0}, {5, 0}};
  // Code 26 gives op 6 with lane 2, as the low two bits also pick the broadcast lane.
  if (code < 28) return vu_upper_fmac_word(s, word, code >> 2, 1, 0, r);
  if (code < 48 && QI_OPS[code - 28][0] != 99)
    return vu_upper_fmac_word(s, word, QI_OPS[code - 28][0], QI_OPS[code - 28][1], 0, r);
  if (code == 46) {  // OPMSUB
    const u32 fs = (word >> 11) & 31, ft = (word >> 16) & 31;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r->value),
                     _mm_castps_si128(vu_fast::opmsub(_mm_loadu_ps(s->vf[fs]),
                                                      _mm_loadu_ps(s->vf[ft]), _mm_loadu_ps(s->acc))));
    r->target = (word >> 6) & 31;
    r->dest = 0xe;
    r->valid = 1;
    vu_mac_flags_post(s, 0xe, r->value);
    return 0;
  }
  if (code >= 60) {
    upper_special(s, word, r);
    return 0;
  }
  return 0;  // 48-59: undefined
}

// Returns 1 with *out_target set for a taken branch; otherwise returns 0 and leaves *out_target
// alone. pc and targets count 8-byte instruction pairs, not bytes.
int vu_lower_exec(VuRunState* s, u32 word, u32 pc, u32* out_target) {
  const u32 op = word >> 25;
  const u32 dest = (word >> 21) & 15;
  const u32 ft = (word >> 16) & 31, fs = (word >> 11) & 31;
  const u32 it = ft & 15, is = fs & 15, id = (word >> 6) & 15;
  const s32 imm11 = sext(word & 0x7ff, 11);
  // Works as a wrap because code_instrs is a power of two; a branch back past pair 0 continues at
  // the end of code memory.
  const u32 pc_mask = s->code_instrs - 1;
  u32* vi = s->vi;
  auto branch = [&](u32 target) {
    *out_target = target & pc_mask;
    return 1;
  };
  switch (op) {
    case 0x00: {  // LQ
      u32 v[4];
      std::memcpy(v, data_qw(s, vi[is] + u32(imm11)), 16);
      write_vf(s, ft, dest, v);
      return 0;
    }
    case 0x01: {  // SQ
      // Stores take their base from it and their data from fs, whereas LQ takes its base from is.
      u8* q = data_qw(s, vi[it] + u32(imm11));
      for (int l = 0; l < 4; ++l)
        if (dest & (8u >> l)) std::memcpy(q + 4 * l, &s->vf[fs][l], 4);
      return 0;
    }
    case 0x04:  // ILW
    case 0x05: {  // ISW
      vi_word_move(s, data_qw(s, vi[is] + u32(imm11)), dest, it, op == 0x04);
      return 0;
    }
    case 0x08:
    case 0x09: {  // IADDIU, ISUBIU
      // Bits 21 to 24 become bits 11 to 14 of an unsigned immediate, up to 0x7fff; hence the
      // separate subtract form.
      u32 imm15 = ((word >> 10) & 0x7800) | (word & 0x7ff);
      write_vi(s, it, op == 0x08 ? vi[is] + imm15 : vi[is] - imm15);
      return 0;
    }
    // The 24-bit immediate leaves no room for a register field, so the clip tests answer in vi1.
    case 0x10: write_vi(s, 1, ((s->clip ^ word) & 0xffffff) == 0); return 0;
    case 0x11: s->clip = word & 0xffffff; return 0;
    case 0x12: write_vi(s, 1, (s->clip & word & 0xffffff) != 0); return 0;
    case 0x13: write_vi(s, 1, ((s->clip | word) & 0xffffff) == 0xffffff); return 0;
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17: {
      u32 imm12 = (((word >> 21) & 1) << 11) | (word & 0x7ff);
      if (op == 0x14) write_vi(s, it, (s->status & 0xfff) == imm12);
      // Replaces only bits 6 to 11, the sticky flags: status 0x045 with immediate 0xf80 becomes
      // 0xf85.
      if (op == 0x15) s->status = (s->status & 0x3f) | (imm12 & 0xfc0);
      if (op == 0x16) write_vi(s, it, s->status & imm12);
      if (op == 0x17) write_vi(s, it, s->status | imm12);
      return 0;
    }
    case 0x18: write_vi(s, it, ((vi[is] ^ s->mac) & 0xffff) == 0); return 0;
    case 0x1a: write_vi(s, it, vi[is] & s->mac); return 0;
    case 0x1b: write_vi(s, it, vi[is] | s->mac); return 0;
    case 0x1c: write_vi(s, it, s->clip & 0xfff); return 0;
    case 0x20: return branch(pc + 1 + u32(imm11));
    // The link skips the branch and its delay slot: at pair 10 it is 12.
    case 0x21: write_vi(s, it, pc + 2); return branch(pc + 1 + u32(imm11));
    case 0x24: return branch(vi[is]);
    case 0x25: {
      // The target is read before the link is written, since is and it may be the same register.
      u32 target = vi[is];
      write_vi(s, it, pc + 2);
      return branch(target);
    }
    case 0x28:
    case 0x29:
    case 0x2c:
    case 0x2d:
    case 0x2e:
    case 0x2f: {
      // Conditional branches read through vu_vi_read_branch, unlike JR and JALR, which read vi
      // directly. The signed view makes 0xffff count as -1.
      u32 a = vu_vi_read_branch(s, is) & 0xffff;
      s16 sa = s16(a);
      bool take;
      switch (op) {
        case 0x28: take = a == (vu_vi_read_branch(s, it) & 0xffff); break;
        case 0x29: take = a != (vu_vi_read_branch(s, it) & 0xffff); break;
        case 0x2c: take = sa < 0; break;
        case 0x2d: take = sa > 0; break;
        case 0x2e: take = sa <= 0; break;
        default: take = sa >= 0; break;
      }
      return take ? branch(pc + 1 + u32(imm11)) : 0;
    }
    case 0x40: break;
    default: {
      static host::DiagLimit limit(10);
      if (limit.take()) host::diag("[vu%d] unknown lower op %08x at %u\n", s->unit, word, pc);
      return 0;
    }
  }
  const u32 fn = word & 0x3f;
  switch (fn) {
    case 0x30: write_vi(s, id, vi[is] + vi[it]); return 0;
    case 0x31: write_vi(s, id, vi[is] - vi[it]); return 0;
    // The 5-bit immediate is signed: 31 adds -1, 16 adds -16.
    case 0x32: write_vi(s, it, vi[is] + u32(sext((word >> 6) & 31, 5))); return 0;
    case 0x34: write_vi(s, id, vi[is] & vi[it]); return 0;
    case 0x35: write_vi(s, id, vi[is] | vi[it]); return 0;
    default: break;
  }
  if (fn < 60) return 0;
  const u32 idx = ((word >> 6) & 31) * 4 + (word & 3);
  // These lane numbers share the bits of dest, so an instruction uses either the mask or the two
  // selectors.
  const u32 fsf = (word >> 21) & 3, ftf = (word >> 23) & 3;
  u32 v[4];
  switch (idx) {
    case 48: read_vf(s, fs, v); write_vf(s, ft, dest, v); return 0;  // MOVE
    case 49: {                                                       // MR32
      u32 a[4];
      read_vf(s, fs, a);
      v[0] = a[1], v[1] = a[2], v[2] = a[3], v[3] = a[0];
      write_vf(s, ft, dest, v);
      return 0;
    }
    case 52:
    case 54: {  // LQI, LQD
      // LQD steps the base before the access and LQI after it. From 0, LQD goes to 0xffff, which
      // data_qw wraps to the last quadword.
      if (idx == 54) write_vi(s, is, vi[is] - 1);
      std::memcpy(v, data_qw(s, vi[is]), 16);
      write_vf(s, ft, dest, v);
      if (idx == 52) write_vi(s, is, vi[is] + 1);
      return 0;
    }
    case 53:
    case 55: {  // SQI, SQD
      if (idx == 55) write_vi(s, it, vi[it] - 1);
      u8* q = data_qw(s, vi[it]);
      for (int l = 0; l < 4; ++l)
        if (dest & (8u >> l)) std::memcpy(q + 4 * l, &s->vf[fs][l], 4);
      if (idx == 53) write_vi(s, it, vi[it] + 1);
      return 0;
    }
    case 56: vu_fast::div_q(s, s->cycle, field(s, fs, fsf), field(s, ft, ftf)); return 0;
    case 57: vu_fast::sqrt_q(s, s->cycle, field(s, ft, ftf)); return 0;
    case 58: vu_fast::rsqrt_q(s, s->cycle, field(s, fs, fsf), field(s, ft, ftf)); return 0;
    case 59: return 0;  // WAITQ
    // Takes the low 16 bits of the float's pattern, without conversion: 1.0 (0x3f800000) gives 0.
    case 60: write_vi(s, it, bits_of(field(s, fs, fsf))); return 0;
    case 61: {  // MFIR
      // Sign-extends, unlike ISW: 0xffff becomes 0xffffffff in each selected lane.
      u32 x = u32(s32(s16(vi[is] & 0xffff)));
      v[0] = v[1] = v[2] = v[3] = x;
      write_vf(s, ft, dest, v);
      return 0;
    }
    case 62:
    case 63: {  // ILWR, ISWR
      vi_word_move(s, data_qw(s, vi[is]), dest, it, idx == 62);
      return 0;
    }
    case 64:
    case 65: {  // RNEXT, RGET
      u32 r = vi[VU_REG_R];
      if (idx == 64) {
        // A 23-bit shift register fed by bit 22 XOR bit 4: 0x10 becomes 0x21, and 0 stays 0. The
        // fixed upper bits keep R a float from 1 up to but not including 2.
        u32 m = r & 0x7fffff;
        u32 bit = ((m >> 22) ^ (m >> 4)) & 1;
        r = (((m << 1) | bit) & 0x7fffff) | 0x3f800000;
        vi[VU_REG_R] = r;
      }
      v[0] = v[1] = v[2] = v[3] = r;
      write_vf(s, ft, dest, v);
      return 0;
    }
    case 66: vi[VU_REG_R] = (bits_of(field(s, fs, fsf)) & 0x7fffff) | 0x3f800000; return 0;
    case 67:
      vi[VU_REG_R] = ((bits_of(field(s, fs, fsf)) ^ vi[VU_REG_R]) & 0x7fffff) | 0x3f800000;
      return 0;
    case 100: {  // MFP
      v[0] = v[1] = v[2] = v[3] = bits_of(s->p);
      write_vf(s, ft, dest, v);
      return 0;
    }
    case 104: write_vi(s, it, s->unit == 1 ? vif1_top() : 0); return 0;
    case 105: write_vi(s, it, s->unit == 1 ? vif1_itop() : 0); return 0;
    case 108:
      if (s->unit == 1) vu_xgkick(s, vi[is]);
      return 0;
    default: break;
  }
  if (idx >= 112 && idx <= 126 && idx != 119 && idx != 123) {
    const f32* f = s->vf[fs];
    f32 x = f[0], y = f[1], z = f[2], w = f[3], e = f[fsf];
    // The order of the additions is fixed because float rounding depends on it.
    f32 sum = x * x + y * y;
    sum = sum + z * z;
    switch (idx) {
      case 112: set_p(s, sum, 10); break;
      case 113: set_p(s, recip_or_big(sum), 17); break;
      case 114: set_p(s, std::sqrt(sum), 17); break;
      case 115: set_p(s, recip_or_big(std::sqrt(sum)), 23); break;
      case 116: set_p(s, std::atan2(y, x), 53); break;
      case 117: set_p(s, std::atan2(z, x), 53); break;
      case 118: set_p(s, ((x + y) + z) + w, 11); break;
      case 120: set_p(s, std::sqrt(std::fabs(e)), 11); break;
      case 121: set_p(s, recip_or_big(std::sqrt(std::fabs(e))), 17); break;
      case 122: set_p(s, recip_or_big(e), 11); break;
      case 124: set_p(s, std::sin(e), 28); break;
      case 125: set_p(s, std::atan(e), 53); break;
      case 126: set_p(s, std::exp(-e), 43); break;
      default: break;
    }
  }
  return 0;
}
