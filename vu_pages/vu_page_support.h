// What the generated page blocks inline: four-lane operations with the interpreter's float rules
// (the FMAC clamp, FTOI's saturation, ITOF, CLIP's judgement bits), masked lane writes, data
// memory quadwords, ready cycles, and the flag pipeline at a block's sync points. Each helper
// does exactly what the interpreter does for the same operation; the shared services (the clamp,
// the MAC flag value, the divider, the due events) are the interpreter's own from vu_fast.h.
#pragma once
#include <immintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/dma_vif_vu/vu_fast.h"

namespace vu_page_support {

#define VU_PAGE_INLINE inline __attribute__((always_inline))

using vu_fast::clamp;

// The FMAC clamp of a result that cannot overflow while the block's checked fields are within
// their bounds (ok): then the result is finite and the clamp would leave it as it is.
VU_PAGE_INLINE __m128 clamp_unless(bool ok, __m128 v) {
  if (__builtin_expect(ok, 1)) return v;
  return clamp(v);
}

// Dest mask (x = bit 3) -> _mm_blend_ps selector (x = bit 0).
constexpr u8 FIELD_REVERSE[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// The checks of the fields a block takes in, that the generator's bounds of later results rest
// on: mag, lane by lane the largest magnitude's bits (an infinity's and a NaN's are larger than
// every finite value's) of the lanes of dest mask M of the fields checked; within: whether all
// are at most 2^E.
template <u32 M>
VU_PAGE_INLINE __m128i magnitude(__m128i mag, __m128 v) {
  const __m128i lanes = _mm_setr_epi32((M & 8) ? 0x7fffffff : 0, (M & 4) ? 0x7fffffff : 0,
                                       (M & 2) ? 0x7fffffff : 0, (M & 1) ? 0x7fffffff : 0);
  return _mm_max_epu32(mag, _mm_and_si128(_mm_castps_si128(v), lanes));
}
template <int E>
VU_PAGE_INLINE bool within(__m128i mag) {
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(mag, _mm_set1_epi32((127 + E) << 23)))) == 0;
}

VU_PAGE_INLINE __m128 load(const void* p) { return _mm_loadu_ps(static_cast<const f32*>(p)); }
VU_PAGE_INLINE void store(void* p, __m128 v) { _mm_storeu_ps(static_cast<f32*>(p), v); }
VU_PAGE_INLINE __m128 splat(f32 v) { return _mm_set1_ps(v); }
VU_PAGE_INLINE __m128 splat_bits(u32 v) { return _mm_castsi128_ps(_mm_set1_epi32(s32(v))); }

// MAC flag value of a (clamped) result in the lanes of dest.
VU_PAGE_INLINE u32 mac(__m128 v, u32 dest) {
  return vu_fast::mac_of<false>(_mm_castps_si128(v), dest);
}

// The lanes of dest mask M taken from v, the rest from old.
template <u32 M>
VU_PAGE_INLINE __m128 blend(__m128 old, __m128 v) {
  if constexpr (M == 15)
    return v;
  else if constexpr (M == 0)
    return old;
  else
    return _mm_blend_ps(old, v, FIELD_REVERSE[M]);
}

// The lanes of dest mask M of v, zero in the others. An operand lane whose product nobody uses
// may hold an integer's bits (a denormal as a float, which costs a multiply a microcode assist);
// zero it costs nothing.
template <u32 M>
VU_PAGE_INLINE __m128 keep(__m128 v) {
  if constexpr (M == 15)
    return v;
  else
    return _mm_blend_ps(_mm_setzero_ps(), v, FIELD_REVERSE[M]);
}

// The single-precision products of lanes 0 and 1 of t and a, through double precision (in
// lanes 0 and 1; 0 in the others): each the exact product rounded once, as the single multiply
// rounds it, but with no assist for a denormal operand or result.
VU_PAGE_INLINE __m128 wide_pair(__m128 t, __m128 a) {
  return _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(t), _mm_cvtps_pd(a)));
}

// t * a, the lanes of W (dest order, x = bit 3) through double precision: lanes that the page
// reads as integers (MTIR), whose bits are denormals as floats. The half (x and y, or z and w)
// that holds such a lane goes through double precision whole, the other in single precision
// with the first half's lanes zero. Splat: t holds one value in every lane.
template <u32 W, bool Splat = false>
VU_PAGE_INLINE __m128 mul_wide(__m128 t, __m128 a) {
  constexpr bool low = (W & 12) != 0, high = (W & 3) != 0;
  if constexpr (high) {
    const __m128 th = Splat ? t : _mm_movehl_ps(t, t);
    const __m128 zw = wide_pair(th, _mm_movehl_ps(a, a));
    return _mm_movelh_ps(low ? wide_pair(t, a) : _mm_mul_ps(t, keep<12>(a)), zw);
  } else {
    return _mm_blend_ps(wide_pair(t, a), _mm_mul_ps(t, keep<3>(a)), 0xc);
  }
}

// Writes the lanes of dest mask M of v to the quadword at p.
template <u32 M>
VU_PAGE_INLINE void put(void* p, __m128 v) {
  if constexpr (M == 15)
    store(p, v);
  else if constexpr (M != 0)
    store(p, _mm_blend_ps(load(p), v, FIELD_REVERSE[M]));
}

// The OR of the MAC values of some (clamped) results, kept as lane masks, so that a result costs
// a few vector operations and the value is worked out once: per lane (in the result's dest) the
// least magnitude's bits (0: a zero) and the least magnitude's bits less one (below 0x7fffff:
// a denormal), unsigned, and the sign bits. ZeroSign: the status's sticky zero and sign flags
// are set already, so that the OR need only show underflow (its zero and sign bits stay 0).
template <bool ZeroSign = false>
struct MacAcc {
  __m128i least = _mm_set1_epi32(-1);
  __m128i least_less_one = _mm_set1_epi32(-1);
  __m128i sign = _mm_setzero_si128();

  template <u32 D>
  VU_PAGE_INLINE void add(__m128 r) {
    __m128i v = _mm_castps_si128(r);
    const __m128i top = _mm_set1_epi32(0x7fffffff);
    if constexpr (ZeroSign) {
      // lanes outside dest as zeros, which are no denormals (their magnitude less one is the
      // largest unsigned value)
      const __m128i a = _mm_and_si128(v, D == 15 ? top : _mm_setr_epi32(
          (D & 8) ? 0x7fffffff : 0, (D & 4) ? 0x7fffffff : 0, (D & 2) ? 0x7fffffff : 0,
          (D & 1) ? 0x7fffffff : 0));
      least_less_one = _mm_min_epu32(least_less_one, _mm_sub_epi32(a, _mm_set1_epi32(1)));
      return;
    }
    // lanes outside dest count as neither zero nor denormal nor negative: the largest positive
    // bits there, by one blend with the constant the magnitude takes anyway
    if constexpr (D != 15)
      v = _mm_castps_si128(_mm_blend_ps(_mm_castsi128_ps(top), r, FIELD_REVERSE[D]));
    const __m128i a = _mm_and_si128(v, top);
    const __m128i s = v;
    least = _mm_min_epu32(least, a);
    least_less_one = _mm_min_epu32(least_less_one, _mm_sub_epi32(a, _mm_set1_epi32(1)));
    sign = _mm_or_si128(sign, s);
  }
  VU_PAGE_INLINE void merge(const MacAcc& o) {
    least = _mm_min_epu32(least, o.least);
    least_less_one = _mm_min_epu32(least_less_one, o.least_less_one);
    sign = _mm_or_si128(sign, o.sign);
  }
  VU_PAGE_INLINE u32 value() const {
    const __m128i zero = _mm_cmpeq_epi32(least, _mm_setzero_si128());
    const __m128i under = _mm_cmpeq_epi32(
        _mm_min_epu32(least_less_one, _mm_set1_epi32(0x7ffffe)), least_less_one);
    const __m128i neg = _mm_srai_epi32(sign, 31);
    // bytes zero x..w, sign x..w, underflow x..w, reversed in each nibble (x to bit 3)
    const __m128i b = _mm_packs_epi16(_mm_packs_epi32(zero, neg),
                                      _mm_packs_epi32(under, _mm_setzero_si128()));
    const __m128i r = _mm_shuffle_epi8(b, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 12,
                                                        13, 14, 15));
    return u32(_mm_movemask_epi8(r));
  }
};

// Field F (0 = x) in every lane; as a float; as bits.
template <u32 F>
VU_PAGE_INLINE __m128 bc(__m128 v) {
  return _mm_shuffle_ps(v, v, F * 0x55);
}
template <u32 F>
VU_PAGE_INLINE f32 lane(__m128 v) {
  return _mm_cvtss_f32(_mm_shuffle_ps(v, v, F));
}
template <u32 F>
VU_PAGE_INLINE u32 lane_bits(__m128 v) {
  return u32(_mm_extract_ps(v, F));
}

VU_PAGE_INLINE __m128 mr32(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 2, 1)); }
VU_PAGE_INLINE __m128 mfir(u32 vi) { return splat_bits(u32(s32(s16(vi & 0xffff)))); }
VU_PAGE_INLINE __m128 abs4(__m128 v) {
  return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
}

// ITOF0/4/12/15: the lanes as integers, scaled by 2^-S (exact: a power of two).
template <int S>
VU_PAGE_INLINE __m128 itof(__m128 v) {
  const __m128 f = _mm_cvtepi32_ps(_mm_castps_si128(v));
  if constexpr (S == 0)
    return f;
  else
    return _mm_mul_ps(f, _mm_set1_ps(1.0f / f32(1 << S)));
}

// FTOI0/4/12/15: scaled by 2^S and truncated; NaN and values below -2^31 give 0x80000000 (the
// conversion's own answer), values from 2^31 up 0x7fffffff.
template <int S>
VU_PAGE_INLINE __m128 ftoi(__m128 v) {
  if constexpr (S != 0) v = _mm_mul_ps(v, _mm_set1_ps(f32(1 << S)));
  const __m128i big = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
  return _mm_castsi128_ps(_mm_xor_si128(_mm_cvttps_epi32(v), big));
}

// CLIP's judgement of fs.xyz against |ft.w|: +x, -x, +y, -y, +z, -z in bits 0 to 5.
VU_PAGE_INLINE u32 clip_bits(__m128 fs, __m128 ft) {
  const __m128 w = abs4(_mm_shuffle_ps(ft, ft, 0xff));
  const __m128 nw = _mm_xor_ps(w, _mm_castsi128_ps(_mm_set1_epi32(s32(0x80000000))));
  const u32 gt = u32(_mm_movemask_ps(_mm_cmpgt_ps(fs, w)));
  const u32 lt = u32(_mm_movemask_ps(_mm_cmplt_ps(fs, nw)));
  return (gt & 1) | (lt & 1) << 1 | (gt & 2) << 1 | (lt & 2) << 2 | (gt & 4) << 2 | (lt & 4) << 3;
}

template <u32 M>
VU_PAGE_INLINE void ready(u64* r, u64 when) {
  if constexpr ((M & 8) != 0) r[0] = when;
  if constexpr ((M & 4) != 0) r[1] = when;
  if constexpr ((M & 2) != 0) r[2] = when;
  if constexpr ((M & 1) != 0) r[3] = when;
}

// The latest and the earliest of some cycles, as a chain of compares (not a loop over a list).
template <typename... T>
VU_PAGE_INLINE u64 latest(u64 a, T... b) {
  ((a = a < u64(b) ? u64(b) : a), ...);
  return a;
}
template <typename... T>
VU_PAGE_INLINE u64 earliest(u64 a, T... b) {
  ((a = u64(b) < a ? u64(b) : a), ...);
  return a;
}

// Data memory quadword base + off (wrapped by mask, the unit's quadword count less one), from
// byte offsets in 32 bits: the accesses at offsets from one value then share its shift.
VU_PAGE_INLINE u8* qw(u8* data, u32 mask, u32 base, s32 off = 0) {
  return data + size_t(u32((base << 4) + (u32(off) << 4)) & (mask << 4));
}
// A loop pass's quadword at off from base, where the pass is known to stay within data memory
// from there (spans): one address for the pass's accesses off base, each at a constant
// displacement.
VU_PAGE_INLINE u8* qw_at(u8* data, u32 base, s64 off) { return data + 16 * s64(base) + 16 * off; }
// Whether the quadwords base + lo .. base + lo + span all lie in data memory (mask: its quadword
// count less one), unwrapped: then each of them is its own wrapped address.
VU_PAGE_INLINE bool spans(u32 base, s32 lo, u32 span, u32 mask) {
  return u64(base) + u64(s64(lo)) <= u64(mask - span);
}
VU_PAGE_INLINE u32 word_at(const u8* p) {
  u32 w;
  std::memcpy(&w, p, 4);
  return w;
}
VU_PAGE_INLINE void word_put(u8* p, u32 w) { std::memcpy(p, &w, 4); }

// Whether a block may go on with the next block of the page itself (see vu_page_block): it
// leaves no branch or end pending and every queued flag due within four cycles, so only the step
// limit and the queue's room are left to ask.
VU_PAGE_INLINE bool may_chain(const VuRunState* s, const VuStep* st, u32 length) {
  return u64(st->steps) + length <= vu_step_limit && s->flag_queue_count <= s32(VU_FLAG_QUEUE) - 8;
}

// Whether page `page` of the run loop's code memory holds the content that page function fn
// was generated from (the slots say; only a run on that memory asks).
template <int Unit>
VU_PAGE_INLINE bool holds_page(const VuRunState* s, u32 page, VuPageFn fn) {
  return s->code == g_vu_code[Unit] && vu_page_slots[Unit][page] == fn;
}

// A block going on with the block that starts at pc in a later page, where the run loop would
// run it now: the run loop's slots describe its own code memory, so only a run on that memory
// (not the harness's) goes through them. Else pc goes back to the run loop.
template <int Unit>
VU_PAGE_INLINE u32 chain_page(VuRunState* s, VuStep* st, u32 pc) {
  const VuPageCode* code = vu_page_codes[Unit][pc >> 6];
  if (!code || s->code != g_vu_code[Unit]) return pc;
  const VuBlock& b = code->blocks[pc & 63];
  if (!b.fn || !may_chain(s, st, b.length)) return pc;
  return b.fn(s, st, pc);
}

// ---- the flag pipeline at a sync point ----
// Inside a block the MAC and clipping values a pair queues are kept in locals; whether one has
// fallen due at a later pair follows from the pairs' cycles, which the generator knows. At a
// sync point (a pair that reads or writes flags, the block's end) vu_fast::settle brings the run
// state to where the interpreter has it; before the divider starts, the next event cycle is
// settled (vu_fast::settle_divider); before Q or P is read, a due result is applied.

// Stall sources of WAITQ, DIV, SQRT, RSQRT and of the EFU ops.
VU_PAGE_INLINE u64 q_wait(const VuRunState* s) { return s->q_pending ? s->q_due : 0; }
VU_PAGE_INLINE u64 p_wait(const VuRunState* s) { return s->p_pending ? s->p_due : 0; }

// Before an FMAC reads Q (MFP reads P): a result due by cycle c is visible (Q also in the
// block's local q). (The interpreter
// looks at its events whenever the cycle reaches the next one, which is never after Q's or P's
// due cycle; the rest of what it does then waits for the next sync point here.)
VU_PAGE_INLINE void q_at(VuRunState* s, u64 c, u32& q) {
  if (s->q_pending && c >= s->q_due) {
    q = f32_bits(s->q_pending_value);
    s->vi[VU_REG_Q] = q;
    s->q_pending = 0;
  }
}
VU_PAGE_INLINE void p_at(VuRunState* s, u64 c) {
  if (s->p_pending && c >= s->p_due) {
    s->p = s->p_pending_value;
    s->p_pending = 0;
  }
}

// DIV, SQRT and RSQRT at cycle c: the ordinary case inline, a zero or NaN divisor (and a negative
// SQRT operand) out of line. The pending Q's bits, for a read the block knows to see it.
VU_PAGE_INLINE u32 div_q(VuRunState* s, u64 c, f32 a, f32 b) {
  // |b| > 0: neither a zero nor a NaN, in one compare
  if (__builtin_expect(std::fabs(b) > 0.0f, 1)) {
    s->status &= ~0x30u;
    vu_fast::set_q(s, c + 7, a / b);
  } else {
    vu_div(s, c, a, b);
  }
  return f32_bits(s->q_pending_value);
}
VU_PAGE_INLINE u32 sqrt_q(VuRunState* s, u64 c, f32 b) {
  if (__builtin_expect(b >= 0.0f, 1)) {
    s->status &= ~0x30u;
    vu_fast::set_q(s, c + 7, std::sqrt(std::fabs(b)));
  } else {
    vu_sqrt(s, c, b);
  }
  return f32_bits(s->q_pending_value);
}
VU_PAGE_INLINE u32 rsqrt_q(VuRunState* s, u64 c, f32 a, f32 b) {
  if (__builtin_expect(b > 0.0f, 1)) {
    s->status &= ~0x30u;
    vu_fast::set_q(s, c + 13, a / std::sqrt(std::fabs(b)));
  } else {
    vu_rsqrt(s, c, a, b);
  }
  return f32_bits(s->q_pending_value);
}

// The divider in a loop's later passes where each pass reads its own result before the next
// starts: the result goes to a local only, and the run state's divider fields are written once,
// at the loop's exit (q_leave). No Q result is pending at such a start and the next event cycle
// is already before its due cycle (the first pass's start put it there). A zero or NaN divisor
// (a negative SQRT operand) goes out of line as before; the fields it sets are the same values
// q_leave writes.
VU_PAGE_INLINE u32 div_q_held(VuRunState* s, u64 c, f32 a, f32 b) {
  if (__builtin_expect(std::fabs(b) > 0.0f, 1)) {
    s->status &= ~0x30u;
    return f32_bits(vu_fast::clamp_bits(a / b));
  }
  vu_div(s, c, a, b);
  return f32_bits(s->q_pending_value);
}
VU_PAGE_INLINE u32 sqrt_q_held(VuRunState* s, u64 c, f32 b) {
  if (__builtin_expect(b >= 0.0f, 1)) {
    s->status &= ~0x30u;
    return f32_bits(vu_fast::clamp_bits(std::sqrt(std::fabs(b))));
  }
  vu_sqrt(s, c, b);
  return f32_bits(s->q_pending_value);
}
VU_PAGE_INLINE u32 rsqrt_q_held(VuRunState* s, u64 c, f32 a, f32 b) {
  if (__builtin_expect(b > 0.0f, 1)) {
    s->status &= ~0x30u;
    return f32_bits(vu_fast::clamp_bits(a / std::sqrt(std::fabs(b))));
  }
  vu_rsqrt(s, c, a, b);
  return f32_bits(s->q_pending_value);
}
// At the exit of such a loop: the last pass's result, due at cycle due, seen (Q holds q).
VU_PAGE_INLINE void q_leave(VuRunState* s, u64 due, u32 q) {
  s->q_pending_value = f32_from_bits(q);
  s->q_pending = 0;
  s->q_due = due;
  s->vi[VU_REG_Q] = q;
}

// Before the divider starts at cycle c with an older result pending: that result, due by then
// (the divider waits for it), shows. The queue's values due by then wait for the settle that
// ends the block's window, which takes them in the same order.
VU_PAGE_INLINE void q_older(VuRunState* s, u64 c) {
  if (c >= s->q_due) {
    s->vi[VU_REG_Q] = f32_bits(s->q_pending_value);
    s->q_pending = 0;
  }
}

// A Q read that the block knows sees the result of its divider, q_bits: visible from now on.
VU_PAGE_INLINE void q_seen(VuRunState* s, u32 q_bits, u32& q) {
  q = q_bits;
  s->vi[VU_REG_Q] = q;
  s->q_pending = 0;
}

// A value of the block due at cycle due, if still to come at cycle c.
VU_PAGE_INLINE u64 after(u64 due, u64 c) { return due > c ? due : VU_NO_EVENT; }

// The clipping value CLIP shifts: the newest queued, else the visible one; the same for the MAC
// value (what a flag read sees once every queued value is due).
VU_PAGE_INLINE u32 newest_clip(const VuRunState* s) {
  return s->flag_queue_count == 0 ? s->clip : vu_fast::newest_clip(s);
}
VU_PAGE_INLINE u32 newest_mac(const VuRunState* s) {
  return s->flag_queue_count == 0 ? s->mac : vu_fast::flag_seen(s, VU_NO_EVENT, 0);
}

// The MAC and clipping values a flag read sees at cycle c, of the run state: the newest of its
// kind among the queued ones due by then (the queue is in due order), else the register.
VU_PAGE_INLINE u32 mac_at(const VuRunState* s, u64 c) {
  return s->flag_queue_count == 0 ? s->mac : vu_fast::flag_seen(s, c, 0);
}
VU_PAGE_INLINE u32 clip_at(const VuRunState* s, u64 c) {
  return s->flag_queue_count == 0 ? s->clip : vu_fast::flag_seen(s, c, 1);
}

// A value of kind `kind` (1: clipping) due at cycle due, queued after a block's last sync point
// where it did not go to the next block in a register (see the generator's handed values): what
// that sync point's vu_fast::settle does with a value still to come, `looked` as it had it.
VU_PAGE_INLINE void queue_held(VuRunState* s, bool looked, s32 kind, u64 due, u32 value) {
  const s32 count = s->flag_queue_count;
  if (count < s32(VU_FLAG_QUEUE)) {
    s->flag_queue[(s->flag_queue_head + count) & s32(VU_FLAG_QUEUE - 1)] = {due, kind, value};
    s->flag_queue_count = count + 1;
  } else if (looked) {
    return;  // the settle finds the next event in the queue then
  }
  if (due < s->next_event) s->next_event = due;
}

// A sync point with no values of the block's own.
VU_PAGE_INLINE void events_at(VuRunState* s, u64 c) {
  vu_fast::events_at(s, c);
}

}  // namespace vu_page_support
