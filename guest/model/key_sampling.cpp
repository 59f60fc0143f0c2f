// Rotation key sampling and decompression: the two keys of a track that enclose a time, found
// from the channel's cached key index and left packed with their factor, and the unpacking of a
// packed key into a unit quaternion.
#include "guest/math/math_approx.h"
#include "guest/model/model.h"

namespace guest {
namespace key_sampling_detail {

constexpr f32 KEYS_SCALE = 3.0517578e-05f;  // 2^-15, 0x38000000

inline u32 keys_time(u32 keys, u32 k) { return mem_load16(keys + ANIM_KEY_BYTES * k) & 0x7fff; }

inline void keys_store_words(u32 a, u32 x, u32 y, u32 z, u32 w) {
  Reg128 q;
  q.w[0] = x, q.w[1] = y, q.w[2] = z, q.w[3] = w;
  mem_store128(a, &q);
}

// The packed identity: three zero words and the float 1.0.
inline void keys_store_packed_identity(u32 a) { keys_store_words(a, 0, 0, 0, f32_bits(1.0f)); }

inline void keys_pack(u32 keys, u32 k, u32 out) {
  const u32 key = keys + ANIM_KEY_BYTES * k;
  const f32 sign = (mem_load16(key) & ANIM_KEY_NEGATIVE) != 0 ? -1.0f : 1.0f;
  keys_store_words(out, u32(s32(s16(mem_load16(key + 2)))), u32(s32(s16(mem_load16(key + 4)))),
                   u32(s32(s16(mem_load16(key + 6)))), f32_bits(sign));
}

// Factor between two key times, the differences taken as integers.
inline f32 keys_span_factor(s32 tau, s32 ta, s32 tb) {
  return fpu_div(fpu_cvt_s(tau - ta), fpu_cvt_s(tb - ta));
}

// The wrap from the last key towards key 0: held (0) without a loop or when the last key ends
// the loop, else the part of the span to the loop end, limited to [0, 1].
inline f32 keys_wrap_factor(s32 tau, s32 ta, s32 loop_end, u32 loop) {
  if (ta == loop_end || loop == 0) return 0.0f;
  f32 t = keys_span_factor(tau, ta, loop_end);
  t = fpu_max(t, 0.0f);
  return fpu_min(t, 1.0f);
}

}  // namespace key_sampling_detail

using namespace key_sampling_detail;

void anim_key_sample(GuestContext&, u32 channel, u32 out, u32 time, s32 loop_end, u32 loop,
                     u32 backward) {
  const u32 keys = mem_load32(channel + ACH_KEYS);
  const u32 n = mem_load8(channel + ACH_COUNT);
  const s32 tau = s32(time & 0xffff);
  if (n == 0) {
    keys_store_packed_identity(out + PSAMPLE_ROT_A);
    keys_store_packed_identity(out + PSAMPLE_ROT_B);
    mem_storef(out + PSAMPLE_ROT_T, 0.0f);
    mem_store32(out + PSAMPLE_FINAL, 1);
    return;
  }
  if (n == 1) {
    keys_pack(keys, 0, out + PSAMPLE_ROT_A);
    keys_store_packed_identity(out + PSAMPLE_ROT_B);
    mem_storef(out + PSAMPLE_ROT_T, 0.0f);
    return;
  }
  const u32 cursor = channel + ACH_CURSOR;
  u32 i = mem_load8(cursor);
  u32 a, b;
  f32 t;
  if (backward == 0) {
    // A cached index outside 1..n (a channel rebound with fewer keys) restarts the search.
    if (i == 0 || i > n) mem_store8(cursor, u8(i = 1));
    if (tau < s32(keys_time(keys, i - 1))) mem_store8(cursor, u8(i = 1));
    for (;;) {
      if (i >= n) {
        a = n - 1, b = 0;
        t = keys_wrap_factor(tau, s32(keys_time(keys, a)), loop_end, loop);
        mem_store8(cursor, 1);
        break;
      }
      if (s32(keys_time(keys, i)) > tau) {
        a = i - 1, b = i;
        t = keys_span_factor(tau, s32(keys_time(keys, a)), s32(keys_time(keys, b)));
        break;
      }
      mem_store8(cursor, u8(++i));
    }
  } else {
    if (i > n) mem_store8(cursor, u8(i = n));
    if (i == n || s32(keys_time(keys, i)) < tau) mem_store8(cursor, u8(i = n - 1));
    for (;;) {
      if (i == 0) {
        a = n - 1, b = 0;
        t = keys_wrap_factor(tau, s32(keys_time(keys, a)), loop_end, loop);
        mem_store8(cursor, u8(n - 1));
        break;
      }
      if (s32(keys_time(keys, i - 1)) <= tau) {
        a = i - 1, b = i;
        t = keys_span_factor(tau, s32(keys_time(keys, a)), s32(keys_time(keys, b)));
        break;
      }
      mem_store8(cursor, u8(--i));
    }
  }
  keys_pack(keys, a, out + PSAMPLE_ROT_A);
  keys_pack(keys, b, out + PSAMPLE_ROT_B);
  mem_storef(out + PSAMPLE_ROT_T, t);
}
GUEST_FUNCTION(anim_key_sample, 0x217cb0)

void anim_quat_unpack16(GuestContext&, u32 packed) {
  const f32 sign = mem_loadf(packed + 12);
  const f32 s = fpu_mul(sign, KEYS_SCALE);
  const f32 x = fpu_mul(s, fpu_cvt_s(s16(mem_load16(packed))));
  const f32 y = fpu_mul(s, fpu_cvt_s(s16(mem_load16(packed + 4))));
  const f32 z = fpu_mul(s, fpu_cvt_s(s16(mem_load16(packed + 8))));
  const f32 r = fpu_sub(1.0f, fpu_add(fpu_mul(z, z), fpu_add(fpu_mul(x, x), fpu_mul(y, y))));
  const f32 w = fpu_mul(sign, fpu_sqrt(r));
  mem_storef(packed, x);
  mem_storef(packed + 4, y);
  mem_storef(packed + 8, z);
  mem_storef(packed + 12, w);
}
GUEST_FUNCTION(anim_quat_unpack16, 0x218fc0, 0x219db0)

}  // namespace guest
