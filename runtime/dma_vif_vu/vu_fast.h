// The VU services the interpreter runs on every instruction, inline: the FMAC operations, the
// MAC flag value of a result, the flag queue, the due events, the divider and the outer
// product. The run-time's exported functions (vu_upper_fmac, vu_mac_flags_post,
// vu_flag_queue_push, vu_events_apply, the settling of page blocks) and the translated pages use
// these same bodies, so every caller gets the same results.
#pragma once
#include <immintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/dma_vif_vu/vu.h"

namespace vu_fast {

// The FMAC clamp: max first, so a NaN lane becomes -FLT_MAX; infinities the largest finite value.
[[gnu::always_inline]] inline __m128 clamp(__m128 v) {
  return _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-FLT_MAX)), _mm_set1_ps(FLT_MAX));
}

// The divider's and the outer products' clamp: exponent 255 becomes the largest finite value
// with the lane's sign (a NaN keeps its sign too).
[[gnu::always_inline]] inline f32 clamp_bits(f32 v) {
  const u32 u = f32_bits(v);
  if ((u & 0x7f800000) == 0x7f800000) return f32_from_bits((u & 0x80000000) | 0x7f7fffff);
  return v;
}

// MAC flag value of a four-lane result: zero, sign, underflow and overflow nibbles (x in bit 3
// of each) of the lanes in the dest mask. Overflow false: the result is clamped (no lane has
// exponent 255), so its overflow nibble is 0 and need not be found.
template <bool Overflow = true>
[[gnu::always_inline]] inline u32 mac_of(__m128i v, u32 dest) {
  const __m128i r = _mm_shuffle_epi32(v, 0x1B);  // w z y x: x lands in bit 3 of a movemask
  const __m128i exp = _mm_and_si128(r, _mm_set1_epi32(0x7f800000));
  const __m128i zero = _mm_cmpeq_epi32(_mm_and_si128(r, _mm_set1_epi32(0x7fffffff)),
                                       _mm_setzero_si128());
  const int z = _mm_movemask_ps(_mm_castsi128_ps(zero));
  const int sgn = _mm_movemask_ps(_mm_castsi128_ps(r));
  const int u = _mm_movemask_ps(
      _mm_castsi128_ps(_mm_andnot_si128(zero, _mm_cmpeq_epi32(exp, _mm_setzero_si128()))));
  int o = 0;
  if constexpr (Overflow)
    o = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(exp, _mm_set1_epi32(0x7f800000))));
  return u32(z | sgn << 4 | u << 8 | o << 12) & (dest * 0x1111u);
}

[[gnu::always_inline]] inline void mac_post(VuRunState* s, u32 dest, __m128i v) {
  s->new_mac = mac_of<>(v, dest);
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
  if (!minmax) v = clamp(v);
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

// The zero, sign, underflow and overflow bits of MAC value v (any lane of each nibble) in bits 0
// to 3: the nibbles' bits 0, 4, 8 and 12 gathered by one multiply (no two of its products meet).
[[gnu::always_inline]] inline u32 zsuo_of(u32 v) {
  const u32 t = v | v >> 1;
  const u32 n = (t | t >> 2) & 0x1111;
  return (n * 0x1248) >> 12 & 15;
}

// The status after MAC value v falls due: its zero, sign, underflow and overflow bits and their
// sticky copies; the other bits kept.
[[gnu::always_inline]] inline u32 status_after(u32 status, u32 v) {
  const u32 zsuo = zsuo_of(v);
  return (status & 0xff0) | zsuo | zsuo << 6;
}

// A flag entry falling due: a clipping value, or a MAC value with the status bits that follow it.
[[gnu::always_inline]] inline void flag_entry_apply(VuRunState* s, s32 kind, u32 v) {
  if (kind == 1) {
    s->clip = v;
    return;
  }
  s->mac = v;
  s->status = status_after(s->status, v);
}

// Flag values falling due in order, summed up: MAC values applied one after another leave the
// last one's flags and every one's sticky copy, the same as the OR of them all applied, then
// the last; clipping values leave the last.
struct FlagSum {
  u32 mac_any = 0, mac_last = 0, clip_last = 0;
  bool mac_due = false, clip_due = false;
  [[gnu::always_inline]] void add(s32 kind, u32 v) {
    if (kind == 1) {
      clip_last = v;
      clip_due = true;
    } else {
      mac_any |= v;
      mac_last = v;
      mac_due = true;
    }
  }
  [[gnu::always_inline]] void apply(VuRunState* s) const {
    if (mac_due) {
      // status_after for mac_any, then for mac_last
      const u32 last = zsuo_of(mac_last);
      s->mac = mac_last;
      s->status = (s->status & 0xff0) | last | (zsuo_of(mac_any) | last) << 6;
    }
    if (clip_due) s->clip = clip_last;
  }
};

// The queue's entries due by cycle c, taken off it into sum.
[[gnu::always_inline]] inline void queue_take_due(VuRunState* s, u64 c, FlagSum& sum) {
  while (s->flag_queue_count > 0 && s->flag_queue[s->flag_queue_head].due <= c) {
    const VuFlagEntry& e = s->flag_queue[s->flag_queue_head];
    sum.add(e.kind, e.value);
    s->flag_queue_head = (s->flag_queue_head + 1) & s32(VU_FLAG_QUEUE - 1);
    --s->flag_queue_count;
  }
}

// Every entry of the queue, taken off it into sum: where a block knows all of them due (with
// no test of their cycles, and no branch on their kinds).
[[gnu::always_inline]] inline void queue_take_all(VuRunState* s, FlagSum& sum) {
  s32 head = s->flag_queue_head;
  for (s32 k = s->flag_queue_count; k > 0; --k) {
    const VuFlagEntry& e = s->flag_queue[head];
    const bool clip = e.kind == 1;
    sum.clip_last = clip ? e.value : sum.clip_last;
    sum.clip_due |= clip;
    sum.mac_any |= clip ? 0 : e.value;
    sum.mac_last = clip ? sum.mac_last : e.value;
    sum.mac_due |= !clip;
    head = (head + 1) & s32(VU_FLAG_QUEUE - 1);
  }
  s->flag_queue_head = head;
  s->flag_queue_count = 0;
}

// A Q and P result due by cycle c made visible.
[[gnu::always_inline]] inline void results_due(VuRunState* s, u64 c) {
  if (s->q_pending && c >= s->q_due) {
    s->vi[VU_REG_Q] = f32_bits(s->q_pending_value);
    s->q_pending = 0;
  }
  if (s->p_pending && c >= s->p_due) {
    s->p = s->p_pending_value;
    s->p_pending = 0;
  }
}

// The flag entries due by cycle c, then a due Q and P result; next_event is left as it was.
[[gnu::always_inline]] inline void events_pop(VuRunState* s, u64 c) {
  FlagSum sum;
  queue_take_due(s, c, sum);
  sum.apply(s);
  results_due(s, c);
}

// The next event cycle: the queue's head, a pending Q or P.
[[gnu::always_inline]] inline void next_event_find(VuRunState* s) {
  u64 next = VU_NO_EVENT;
  if (s->flag_queue_count > 0) next = s->flag_queue[s->flag_queue_head].due;
  if (s->q_pending) next = std::min(next, s->q_due);
  if (s->p_pending) next = std::min(next, s->p_due);
  s->next_event = next;
}

// The events due by the current cycle.
[[gnu::always_inline]] inline void events_apply(VuRunState* s) {
  if (s->cycle < s->next_event) return;
  events_pop(s, s->cycle);
  next_event_find(s);
}

// A sync point of a page block with no values of its own: the events due by cycle c, when it
// reaches the next one.
[[gnu::always_inline]] inline void events_at(VuRunState* s, u64 c) {
  if (c < s->next_event) return;
  events_pop(s, c);
  next_event_find(s);
}

// Before a block's divider starts at cycle c with an older Q pending: the events due, and the
// next event found again, no later than `later` (the block's first value still to fall due).
[[gnu::always_inline]] inline void settle_divider(VuRunState* s, u64 c, u64 later) {
  events_pop(s, c);
  next_event_find(s);
  s->next_event = std::min(s->next_event, later);
}

// The values a block's sync point finds applied, summed after what the queue held.
[[gnu::always_inline]] inline void sum_applied(FlagSum& sum, const VuSettle& y) {
  if (y.has & 1) {
    sum.mac_any |= y.mac_any;
    sum.mac_last = y.mac_last;
    sum.mac_due = true;
  }
  if (y.has & 2) sum.add(1, y.clip_last);
}

// A block's sync point at cycle c: the run state as the interpreter has it there. `looked`: the
// interpreter has looked at its events since the block's last sync point (its next event or
// one of the block's values fell due), so the due ones are applied and the next event is found
// again; otherwise the next event only takes the queued values into account. Inline, so that the
// block's counts and kinds, which the generator fixes, fold into its code. What the generator
// knows of the cycles: AllDue, that every queued entry is due by c (each falls due within four
// cycles of the block's start or of its last sync point, and c is at least four pairs on);
// MaybeDue, bit k clear where value k is known still to come at c.
template <bool AllDue = false, u32 MaybeDue = ~0u>
[[gnu::always_inline]] inline void settle(VuRunState* s, u64 c, bool looked, const VuSettle& y) {
  // The queue's due values and the block's are summed up first and applied once.
  FlagSum sum;
  if (looked) {
    if constexpr (AllDue)
      queue_take_all(s, sum);
    else
      queue_take_due(s, c, sum);
    results_due(s, c);
  }
  sum_applied(sum, y);
  // The block's values that fell due passed through the queue (empty by then).
  s32 head = (s->flag_queue_head + s32(y.applied)) & s32(VU_FLAG_QUEUE - 1);
  s32 count = s->flag_queue_count;
  u64 first = VU_NO_EVENT;
#pragma GCC unroll 4
  for (u32 k = 0; k < y.n; ++k) {
    const s32 kind = s32(y.kinds >> k) & 1;
    if ((MaybeDue >> k & 1) && y.due[k] <= c) {
      sum.add(kind, y.value[k]);
      head = (head + 1) & s32(VU_FLAG_QUEUE - 1);
      continue;
    }
    if (count < s32(VU_FLAG_QUEUE)) {
      s->flag_queue[(head + count) & s32(VU_FLAG_QUEUE - 1)] = {y.due[k], kind, y.value[k]};
      ++count;
    }
    first = std::min(first, y.due[k]);
  }
  sum.apply(s);
  s->flag_queue_head = head;
  s->flag_queue_count = count;
  if (looked)
    next_event_find(s);
  else
    s->next_event = std::min(s->next_event, first);
}

// The newest clipping value queued, else the visible one (what CLIP shifts).
[[gnu::always_inline]] inline u32 newest_clip(const VuRunState* s) {
  for (s32 k = s->flag_queue_count - 1; k >= 0; --k) {
    const VuFlagEntry& e = s->flag_queue[(s->flag_queue_head + k) & s32(VU_FLAG_QUEUE - 1)];
    if (e.kind == 1) return e.value;
  }
  return s->clip;
}

// The MAC (kind 0) or clipping (kind 1) value that shows at cycle c (see vu_flag_seen).
[[gnu::always_inline]] inline u32 flag_seen(const VuRunState* s, u64 c, s32 kind) {
  u32 v = kind == 1 ? s->clip : s->mac;
  for (s32 k = 0; k < s->flag_queue_count; ++k) {
    const VuFlagEntry& e = s->flag_queue[(s->flag_queue_head + k) & s32(VU_FLAG_QUEUE - 1)];
    if (e.due > c) break;
    if (e.kind == kind) v = e.value;
  }
  return v;
}

// The run loop's ending: the unit's cycle goes on 64 cycles and the values queued or pending
// fall due by then (nothing of the program runs any more to see them in between); true when
// anything was queued or pending.
inline constexpr u64 VU_END_CYCLES = 64;
[[gnu::always_inline]] inline bool run_end(VuRunState* s) {
  s->cycle += VU_END_CYCLES;
  // A program's last block mostly leaves nothing pending: then there is nothing to apply.
  if ((s->flag_queue_count | s->q_pending | s->p_pending) == 0) {
    s->next_event = VU_NO_EVENT;
    return false;
  }
  s->next_event = 0;
  events_apply(s);
  return true;
}

// The last sync point of a block that ends the program, with the unit's cycle `end` after the
// block: settle and then run_end in one, so the block's own values are applied rather than
// queued. Everything queued before the block, then the block's values in order (all due by the
// ending, four cycles after their pairs at the latest).
[[gnu::always_inline]] inline void settle_end(VuRunState* s, u64 end, const VuSettle& y) {
  const u64 c = end + VU_END_CYCLES;
  FlagSum sum;
  queue_take_due(s, c, sum);
  results_due(s, c);
  sum_applied(sum, y);
  for (u32 k = 0; k < y.n; ++k) sum.add(s32(y.kinds >> k) & 1, y.value[k]);
  sum.apply(s);
  s->flag_queue_head = (s->flag_queue_head + s32(y.applied + y.n)) & s32(VU_FLAG_QUEUE - 1);
  next_event_find(s);
}

// Whether a page block may run now: every queued entry falls due within four cycles (as after
// any pair run) and the block's own entries cannot overflow the queue.
[[gnu::always_inline]] inline bool flags_settled(const VuRunState* s) {
  const s32 n = s->flag_queue_count;
  if (n == 0) return true;
  if (n > s32(VU_FLAG_QUEUE) - 8) return false;
  for (s32 k = 0; k < n; ++k)
    if (s->flag_queue[(s->flag_queue_head + k) & s32(VU_FLAG_QUEUE - 1)].due > s->cycle + 4)
      return false;
  return true;
}

// The divider: a Q result due at cycle due (clamped), and the next event no later than it.
[[gnu::always_inline]] inline void set_q(VuRunState* s, u64 due, f32 value) {
  s->q_pending_value = clamp_bits(value);
  s->q_pending = 1;
  s->q_due = due;
  if (due < s->next_event) s->next_event = due;
}

// DIV, SQRT and RSQRT at cycle c: the quotient (or the largest value of the right sign on a zero
// or NaN divisor, with the status flags that say which) due 7 or 13 cycles on.
[[gnu::always_inline]] inline void div_q(VuRunState* s, u64 c, f32 a, f32 b) {
  s->status &= ~0x30u;
  if (b != 0.0f && !std::isnan(b)) {
    set_q(s, c + 7, a / b);
  } else {
    s->status |= (a == 0.0f || std::isnan(a)) ? 0x410 : 0x820;
    const bool same = ((f32_bits(a) ^ f32_bits(b)) & 0x80000000) == 0;
    set_q(s, c + 7, same ? FLT_MAX : -FLT_MAX);
  }
}

[[gnu::always_inline]] inline void sqrt_q(VuRunState* s, u64 c, f32 b) {
  s->status &= ~0x30u;
  if (!(b >= 0.0f)) s->status |= 0x410;
  set_q(s, c + 7, std::sqrt(std::fabs(b)));
}

[[gnu::always_inline]] inline void rsqrt_q(VuRunState* s, u64 c, f32 a, f32 b) {
  s->status &= ~0x30u;
  if (b != 0.0f && !std::isnan(b)) {
    if (b < 0.0f) s->status |= 0x410;
    set_q(s, c + 13, a / std::sqrt(std::fabs(b)));
  } else {
    s->status |= 0x820;
    set_q(s, c + 13, (f32_bits(a) & 0x80000000) ? -FLT_MAX : FLT_MAX);
  }
}

// The divider's clamp on four lanes.
[[gnu::always_inline]] inline __m128 clamp_bits4(__m128 v) {
  const __m128i b = _mm_castps_si128(v);
  const __m128i top = _mm_cmpeq_epi32(_mm_and_si128(b, _mm_set1_epi32(0x7f800000)),
                                      _mm_set1_epi32(0x7f800000));
  const __m128i big = _mm_or_si128(_mm_and_si128(b, _mm_set1_epi32(s32(0x80000000))),
                                   _mm_set1_epi32(0x7f7fffff));
  return _mm_castsi128_ps(_mm_blendv_epi8(b, big, top));
}

// The outer product's lanes: fs.y ft.z, fs.z ft.x, fs.x ft.y (lane w, which no caller uses,
// 0 times ft.w: fs.w may hold an integer's bits, which as a denormal would cost the multiply a
// microcode assist). A NaN factor of fs gives its own NaN (quieted), else a NaN of ft gives its
// own: whatever order the compiler gives the multiply.
[[gnu::always_inline]] inline __m128 outer(__m128 fs, __m128 ft) {
  const __m128 a =
      _mm_blend_ps(_mm_shuffle_ps(fs, fs, _MM_SHUFFLE(3, 0, 2, 1)), _mm_setzero_ps(), 8);
  const __m128 b = _mm_shuffle_ps(ft, ft, _MM_SHUFFLE(3, 1, 0, 2));
  const __m128 quiet_a = _mm_or_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x00400000)));
  return _mm_blendv_ps(_mm_mul_ps(a, b), quiet_a, _mm_cmpunord_ps(a, a));
}

// OPMULA: the outer product of fs.xyz and ft.xyz (clamped) in lanes x, y, z, ACC.w in lane w.
[[gnu::always_inline]] inline __m128 opmula(__m128 fs, __m128 ft, __m128 acc) {
  return _mm_blend_ps(clamp_bits4(outer(fs, ft)), acc, 8);
}

// OPMSUB: ACC.xyz less the outer product (clamped), 0 in lane w.
[[gnu::always_inline]] inline __m128 opmsub(__m128 fs, __m128 ft, __m128 acc) {
  return _mm_blend_ps(clamp_bits4(_mm_sub_ps(acc, outer(fs, ft))), _mm_setzero_ps(), 8);
}

}  // namespace vu_fast

// Whether the block that starts at the step's pc in `code` may run now (see vu_page_interp).
// `settled`: the queue was found settled earlier in this run. It stays so: every entry queued
// since falls due four cycles after its pair at the latest, and the cycle only grows.
[[gnu::always_inline]] inline const VuBlock* vu_page_block(const VuRunState* s, const VuStep* st,
                                                            const VuPageCode& code, bool& settled) {
  const VuBlock* b = &code.blocks[st->pc & 63];
  if (!b->fn || vu_page_blocks_off || st->branch_pending || st->end_pending ||
      u64(st->steps) + b->length > vu_step_limit)
    return nullptr;
  if (!settled) {
    if (!vu_fast::flags_settled(s)) return nullptr;
    settled = true;
  } else if (s->flag_queue_count > s32(VU_FLAG_QUEUE) - 8) {
    return nullptr;
  }
  return b;
}

// One block or interpreted pair of a page at the step's pc (inside its page; the step limit not
// reached): the step's pc after it (masked, unless the program ended).
[[gnu::always_inline]] inline void vu_page_step(VuRunState* s, VuStep* st, const VuPageCode& code,
                                                bool& settled) {
  if (const VuBlock* b = vu_page_block(s, st, code, settled)) {
    const u32 pc = b->fn(s, st, st->pc);
    st->pc = st->done ? pc : pc & (s->code_instrs - 1);
    return;
  }
  vu_page_interp(s, st, code);
  if (!st->done) st->pc &= s->code_instrs - 1;
}

// The body of every generated page function (see vu_page_interp).
[[gnu::always_inline]] inline void vu_page_run(VuRunState* s, VuStep* st,
                                               const VuPageCode& code) {
  st->pc &= s->code_instrs - 1;
  bool settled = false;
  while (st->pc >> 6 == code.page && st->steps < vu_step_limit) {
    vu_page_step(s, st, code, settled);
    if (st->done) return;
  }
}
