// What the generated page functions share: four-lane arithmetic with the VU's clamp, the MAC flag
// value of a result, the flag queue push, masked lane writes and ready cycles. Each helper does
// exactly what the run-time's upper-op and flag services do for the same operation.
#pragma once
#include <immintrin.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"

namespace vu_page_support {

#define VU_PAGE_INLINE inline __attribute__((always_inline))

// Lane set with x in bit 0 -> the VU's field order (x in bit 3).
constexpr u8 FIELD_REVERSE[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// A NaN lane becomes -FLT_MAX (max takes its second operand), infinities the largest finite value.
VU_PAGE_INLINE __m128 clamp(__m128 v) {
  return _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-FLT_MAX)), _mm_set1_ps(FLT_MAX));
}

// MAC flag value of a clamped result: zero, sign and underflow per lane in the dest mask.
VU_PAGE_INLINE u32 mac_of(__m128 v, u32 dest) {
  const __m128i b = _mm_castps_si128(v);
  const __m128i zero = _mm_cmpeq_epi32(_mm_and_si128(b, _mm_set1_epi32(0x7fffffff)), _mm_setzero_si128());
  const __m128i tiny = _mm_cmpeq_epi32(_mm_and_si128(b, _mm_set1_epi32(0x7f800000)), _mm_setzero_si128());
  const int z = _mm_movemask_ps(_mm_castsi128_ps(zero));
  const int s = _mm_movemask_ps(v);
  const int u = _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(zero, tiny)));
  return (u32(FIELD_REVERSE[z]) | u32(FIELD_REVERSE[s]) << 4 | u32(FIELD_REVERSE[u]) << 8) &
         (dest * 0x1111u);
}

// Queues a MAC value due four cycles after cycle c, as vu_flag_queue_push does.
VU_PAGE_INLINE void push_mac(VuRunState* s, u64 c, u32 mac) {
  if (s->flag_queue_count < s32(VU_FLAG_QUEUE)) {
    s->flag_queue[(s->flag_queue_head + s->flag_queue_count) & (VU_FLAG_QUEUE - 1)] = {c + 4, 0, mac};
    ++s->flag_queue_count;
  }
  s->next_event = std::min(s->next_event, c + 4);
}

// vu_events_apply at cycle c, inline: the flag entries due by then (the status bits follow a MAC
// entry), then a due Q and P result, then the next event cycle.
inline void events_apply(VuRunState* s, u64 c) {
  s->cycle = c;
  while (s->flag_queue_count > 0) {
    const VuFlagEntry& e = s->flag_queue[s->flag_queue_head];
    if (e.due > c) break;
    if (e.kind == 1) {
      s->clip = e.value;
    } else {
      const u32 v = e.value;
      s->mac = v;
      // bit 0 of each nibble of any: some flag of that kind is set (Z, S, U, O)
      const u32 any = v | v >> 1 | v >> 2 | v >> 3;
      const u32 zsuo = (any & 1) | (any >> 3 & 2) | (any >> 6 & 4) | (any >> 9 & 8);
      s->status = (s->status & 0xff0) | zsuo | zsuo << 6;
    }
    s->flag_queue_head = (s->flag_queue_head + 1) & s32(VU_FLAG_QUEUE - 1);
    --s->flag_queue_count;
  }
  if (s->q_pending && c >= s->q_due) {
    s->vi[VU_REG_Q] = f32_bits(s->q_pending_value);
    s->q_pending = 0;
  }
  if (s->p_pending && c >= s->p_due) {
    s->p = s->p_pending_value;
    s->p_pending = 0;
  }
  u64 next = s->flag_queue_count > 0 ? s->flag_queue[s->flag_queue_head].due : VU_NO_EVENT;
  if (s->q_pending) next = std::min(next, s->q_due);
  if (s->p_pending) next = std::min(next, s->p_due);
  s->next_event = next;
}

VU_PAGE_INLINE __m128 load(const f32* p) { return _mm_loadu_ps(p); }
VU_PAGE_INLINE __m128 splat(f32 v) { return _mm_set1_ps(v); }
VU_PAGE_INLINE __m128 splat_bits(u32 v) { return _mm_castsi128_ps(_mm_set1_epi32(s32(v))); }

// Writes the lanes of dest mask M (x = bit 3) of v to the quadword at p.
template <u32 M>
VU_PAGE_INLINE void put(void* p, __m128 v) {
  f32* q = static_cast<f32*>(p);
  if constexpr (M == 15)
    _mm_storeu_ps(q, v);
  else if constexpr (M != 0)
    _mm_storeu_ps(q, _mm_blend_ps(_mm_loadu_ps(q), v, FIELD_REVERSE[M]));
}

template <u32 M>
VU_PAGE_INLINE void ready(u64* r, u64 when) {
  if constexpr ((M & 8) != 0) r[0] = when;
  if constexpr ((M & 4) != 0) r[1] = when;
  if constexpr ((M & 2) != 0) r[2] = when;
  if constexpr ((M & 1) != 0) r[3] = when;
}

// Data memory quadword a, wrapped to the unit's data size.
VU_PAGE_INLINE u8* data_qw(VuRunState* s, u32 a) { return s->data + 16 * size_t(a & (s->data_qwords - 1)); }

VU_PAGE_INLINE u32 word_at(const u8* p) {
  u32 w;
  std::memcpy(&w, p, 4);
  return w;
}
VU_PAGE_INLINE void word_put(u8* p, u32 w) { std::memcpy(p, &w, 4); }

VU_PAGE_INLINE u32 bits(f32 v) {
  u32 u;
  std::memcpy(&u, &v, 4);
  return u;
}

// Write-back, flag push and ready cycles of an upper op done by vu_upper_exec.
inline void upper_record(VuRunState* s, const VuUpperResult& r, u64 c) {
  if (r.valid) {
    f32* dst = r.to_acc ? s->acc : r.target ? s->vf[r.target] : nullptr;
    if (dst)
      for (int l = 0; l < 4; ++l)
        if (r.dest & (8u >> l)) std::memcpy(&dst[l], &r.value[l], 4);
  }
  if (s->new_mac_pending || s->new_clip_pending) {
    s->cycle = c;
    vu_flag_queue_push(s);
  }
}
inline void upper_record_ready(VuRunState* s, const VuUpperResult& r, u64 when) {
  if (!r.valid) return;
  u64* rd = r.to_acc ? s->acc_ready : r.target ? s->vf_ready[r.target] : nullptr;
  if (rd)
    for (int l = 0; l < 4; ++l)
      if (r.dest & (8u >> l)) rd[l] = when;
}

}  // namespace vu_page_support
