// The VU services the interpreter runs on every instruction, inline: the FMAC operations, the
// MAC flag value of a result, the flag queue push and the due events. The run-time's exported
// functions (vu_upper_fmac, vu_mac_flags_post, vu_flag_queue_push, vu_events_apply) are these
// same bodies, so every caller gets the same results.
#pragma once
#include <immintrin.h>

#include <algorithm>
#include <cfloat>

#include "runtime/dma_vif_vu/vu.h"

namespace vu_fast {

// MAC flag value of a four-lane result: zero, sign, underflow and overflow nibbles (x in bit 3
// of each) of the lanes in the dest mask.
[[gnu::always_inline]] inline u32 mac_of(__m128i v, u32 dest) {
  const __m128i r = _mm_shuffle_epi32(v, 0x1B);  // w z y x: x lands in bit 3 of a movemask
  const __m128i exp = _mm_and_si128(r, _mm_set1_epi32(0x7f800000));
  const __m128i zero = _mm_cmpeq_epi32(_mm_and_si128(r, _mm_set1_epi32(0x7fffffff)),
                                       _mm_setzero_si128());
  const int z = _mm_movemask_ps(_mm_castsi128_ps(zero));
  const int sgn = _mm_movemask_ps(_mm_castsi128_ps(r));
  const int u = _mm_movemask_ps(
      _mm_castsi128_ps(_mm_andnot_si128(zero, _mm_cmpeq_epi32(exp, _mm_setzero_si128()))));
  const int o = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(exp, _mm_set1_epi32(0x7f800000))));
  return u32(z | sgn << 4 | u << 8 | o << 12) & (dest * 0x1111u);
}

[[gnu::always_inline]] inline void mac_post(VuRunState* s, u32 dest, __m128i v) {
  s->new_mac = mac_of(v, dest);
  s->new_mac_pending = 1;
}

// The FMAC operations: op 0 ADD, 1 SUB, 2 MADD, 3 MSUB, 4 MAX, 5 MINI, 6 MUL; kind 0 vector,
// 1 broadcast field bc, 2 Q, 3 I.
[[gnu::always_inline]] inline void fmac(VuRunState* s, u32 op, u32 kind, int to_acc, u32 dest,
                                        u32 target, u32 fs, u32 ft, u32 bc, VuUpperResult* r,
                                        int may_skip_flags) {
  __m128 t;
  switch (kind) {
    case 0: t = _mm_loadu_ps(s->vf[ft]); break;
    case 1: t = _mm_set1_ps(s->vf[ft][bc & 3]); break;
    case 2: t = _mm_set1_ps(f32_from_bits(s->vi[VU_REG_Q])); break;
    default: t = _mm_set1_ps(f32_from_bits(s->vi[VU_REG_I])); break;
  }
  const __m128 a = _mm_loadu_ps(s->vf[fs]);
  __m128 v;
  bool minmax = false;
  switch (op) {
    case 0: v = _mm_add_ps(t, a); break;
    case 1: v = _mm_sub_ps(a, t); break;
    case 2: v = _mm_add_ps(_mm_loadu_ps(s->acc), _mm_mul_ps(t, a)); break;  // product rounded first
    case 3: v = _mm_sub_ps(_mm_loadu_ps(s->acc), _mm_mul_ps(t, a)); break;
    case 4: v = _mm_max_ps(a, t), minmax = true; break;  // a > t ? a : t
    case 6: v = _mm_mul_ps(t, a); break;
    default: v = _mm_min_ps(a, t), minmax = true; break;  // a < t ? a : t
  }
  if (!minmax)  // max first: a NaN lane becomes -FLT_MAX
    v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-FLT_MAX)), _mm_set1_ps(FLT_MAX));
  r->target = to_acc ? 0 : target;
  r->dest = dest;
  _mm_storeu_ps(reinterpret_cast<f32*>(r->value), v);
  r->to_acc = to_acc;
  r->valid = 1;
  if (!minmax && !(may_skip_flags && s->skip_mac_flags)) mac_post(s, dest, _mm_castps_si128(v));
}

// Queues the pending MAC and clipping values, due four cycles on (a full queue drops them).
[[gnu::always_inline]] inline void flag_queue_push(VuRunState* s) {
  const u64 due = s->cycle + 4;
  if (s->new_mac_pending && s->flag_queue_count < s32(VU_FLAG_QUEUE)) {
    s->flag_queue[(s->flag_queue_head + s->flag_queue_count) & (VU_FLAG_QUEUE - 1)] = {due, 0,
                                                                                     s->new_mac};
    ++s->flag_queue_count;
  }
  if (s->new_clip_pending && s->flag_queue_count < s32(VU_FLAG_QUEUE)) {
    s->flag_queue[(s->flag_queue_head + s->flag_queue_count) & (VU_FLAG_QUEUE - 1)] = {due, 1,
                                                                                     s->new_clip};
    ++s->flag_queue_count;
  }
  if (s->new_mac_pending || s->new_clip_pending) s->next_event = std::min(s->next_event, due);
  s->new_mac_pending = 0;
  s->new_clip_pending = 0;
}

// The flag entries due by the current cycle (the status bits follow a MAC entry), then a due
// Q and P result, then the next event cycle.
[[gnu::always_inline]] inline void events_apply(VuRunState* s) {
  if (s->cycle < s->next_event) return;
  while (s->flag_queue_count > 0) {
    const VuFlagEntry& e = s->flag_queue[s->flag_queue_head];
    if (e.due > s->cycle) break;
    if (e.kind == 1) {
      s->clip = e.value;
    } else {
      const u32 v = e.value;
      s->mac = v;
      const u32 st = (s->status & 0xff0) | ((v & 0x000f) ? 1u : 0) | ((v & 0x00f0) ? 2u : 0) |
                     ((v & 0x0f00) ? 4u : 0) | ((v & 0xf000) ? 8u : 0);
      s->status = st | ((st & 0xf) << 6);
    }
    s->flag_queue_head = (s->flag_queue_head + 1) & s32(VU_FLAG_QUEUE - 1);
    --s->flag_queue_count;
  }
  if (s->q_pending && s->cycle >= s->q_due) {
    s->vi[VU_REG_Q] = f32_bits(s->q_pending_value);
    s->q_pending = 0;
  }
  if (s->p_pending && s->cycle >= s->p_due) {
    s->p = s->p_pending_value;
    s->p_pending = 0;
  }
  u64 next = VU_NO_EVENT;
  if (s->flag_queue_count > 0) next = s->flag_queue[s->flag_queue_head].due;
  if (s->q_pending) next = std::min(next, s->q_due);
  if (s->p_pending) next = std::min(next, s->p_due);
  s->next_event = next;
}

}  // namespace vu_fast
