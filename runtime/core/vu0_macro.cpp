/*
 * Executes VU0 macro instructions, one word at a time, on the vf, vi and accumulator state of a
 * GuestContext. vu0_macro_exec and vu0_macro_special2 decode the operation at run time, while the
 * vu0_form templates fix it at compile time; both ways end in the same special1 and special2
 * switches, so a change there affects both. Arithmetic passes through fmac or outer, which set the
 * MAC and status flags, clamp the result and write only the lanes that dest selects. Register 0 of
 * either file is never written here. Q, I, R, the flags and the control registers live in the vi
 * array too.
 */
#include "runtime/core/vu0_macro.h"

#include <smmintrin.h>

#include <cmath>
#include <cstring>

#include "runtime/core/fatal.h"

// While a hook is null, the instruction or register write that would start a microprogram has no
// effect. Hooks receive the start address already multiplied by 8.
Vu0StartFn vu0_start_hook = nullptr;
Vu1StartFn vu1_start_hook = nullptr;

namespace vu0_macro_detail {

// Must stay a power of two, because data_load and data_store wrap the index with a mask.
constexpr u32 VU0_DATA_QWORDS = 256;

// The held value of an arithmetic result: exponent 255 -> largest finite value, sign kept.
inline f32 vu_hold(f32 x) {
  // Catches infinities and NaNs alike by their bits: 0xff800000 becomes 0xff7fffff. This is the
  // scalar twin of hold_sse, and the two must agree.
  u32 b = f32_bits(x);
  if ((b & 0x7f800000) == 0x7f800000) return f32_from_bits((b & 0x80000000) | 0x7f7fffff);
  return x;
}

inline u32 field_dest(u32 w) { return (w >> 21) & 15; }
inline u32 field_ft(u32 w) { return (w >> 16) & 31; }
inline u32 field_fs(u32 w) { return (w >> 11) & 31; }
inline u32 field_fd(u32 w) { return (w >> 6) & 31; }
// fsf and ftf lie on the same four bits as dest: operations that read a single lane use them as
// two lane numbers instead of a write mask.
inline u32 field_fsf(u32 w) { return (w >> 21) & 3; }
inline u32 field_ftf(u32 w) { return (w >> 23) & 3; }

// Lane i (0 = x) is selected by dest bit 3 - i.
inline bool lane_on(u32 dest, int i) { return (dest >> (3 - i)) & 1; }

inline void vi_set(GuestContext& c, u32 r, u32 v) {
  // Integer registers hold 16 bits, so 0 - 1 is stored as 0xffff; writes to register 0 are
  // dropped.
  if (r != 0) c.vi[r] = v & 0xffff;
}

// Lane masks by dest (bit 3 = x = lane 0), and a lane bit set (bit i = lane i) turned into
// flag order (bit 3 = x).
alignas(16) constexpr u32 DEST_LANES[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, ~0u}, {0, 0, ~0u, 0}, {0, 0, ~0u, ~0u},
    {0, ~0u, 0, 0}, {0, ~0u, 0, ~0u}, {0, ~0u, ~0u, 0}, {0, ~0u, ~0u, ~0u},
    {~0u, 0, 0, 0}, {~0u, 0, 0, ~0u}, {~0u, 0, ~0u, 0}, {~0u, 0, ~0u, ~0u},
    {~0u, ~0u, 0, 0}, {~0u, ~0u, 0, ~0u}, {~0u, ~0u, ~0u, 0}, {~0u, ~0u, ~0u, ~0u}};
// Reverses four bits: lane x alone is 1 in a movemask and becomes 8 in flag order.
constexpr u8 LANES_TO_FLAGS[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

inline __m128i load_lanes(const Reg128& r) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&r)); }
inline void store_lanes(Reg128& r, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(&r), v); }

inline void write_dest_sse(Reg128& to, u32 dest, __m128i v) {
  // The blend takes a byte of v where the mask byte has its top bit set, so dest 10 (binary 1010)
  // replaces x and z and leaves y and w as they were. The aligned loads rely on the alignment of
  // Reg128 and of the table.
  __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(DEST_LANES[dest & 15]));
  store_lanes(to, _mm_blendv_epi8(load_lanes(to), v, m));
}

inline void write_dest(Reg128& to, u32 dest, const Reg128& v) {
  write_dest_sse(to, dest, load_lanes(v));
}

// VU0 data memory by quadword index (wrapping); copied, as the region is plain bytes.
inline Reg128 data_load(u32 index) {
  Reg128 q;
  std::memcpy(&q, g_vu_data[0] + (index & (VU0_DATA_QWORDS - 1)) * 16, 16);
  return q;
}
inline void data_store(u32 index, u32 dest, const Reg128& v) {
  // Read, merge, write back: lanes outside dest keep their memory contents. Index 0x100 wraps to
  // quadword 0.
  Reg128 q = data_load(index);
  write_dest(q, dest, v);
  std::memcpy(g_vu_data[0] + (index & (VU0_DATA_QWORDS - 1)) * 16, &q, 16);
}

// Exponent 255 -> sign | 0x7f7fffff, lane by lane: the magnitudes with exponent 255 are exactly
// those above 0x7f7fffff.
inline __m128i hold_sse(__m128i b) {
  const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
  __m128i m = _mm_min_epu32(_mm_and_si128(b, magnitude), _mm_set1_epi32(0x7f7fffff));
  return _mm_or_si128(_mm_andnot_si128(magnitude, b), m);
}

inline int lane_bits(__m128i m) { return _mm_movemask_ps(_mm_castsi128_ps(m)); }

// Flags of a value as given, O included for exponent 255. Lanes outside dest give 0 bits. The MAC
// value has Z in bits 0-3, S in 4-7, U in 8-11 and O in 12-15. With all lanes selected and only x
// negative, say (-1, 1, 1, 1), MAC is 0x80.
inline void flags_sse(GuestContext& c, u32 dest, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i exp_mask = _mm_set1_epi32(0x7f800000);
  __m128i exp = _mm_and_si128(b, exp_mask);
  __m128i exp_zero = _mm_cmpeq_epi32(exp, zero);
  __m128i mant_zero = _mm_cmpeq_epi32(_mm_and_si128(b, _mm_set1_epi32(0x7fffff)), zero);
  u32 z = LANES_TO_FLAGS[lane_bits(_mm_and_si128(exp_zero, mant_zero))] & dest;
  u32 s = LANES_TO_FLAGS[lane_bits(b)] & dest;
  // U marks an exponent of zero with a nonzero mantissa; a true zero, of either sign, counts as Z
  // instead.
  u32 u = LANES_TO_FLAGS[lane_bits(_mm_andnot_si128(mant_zero, exp_zero))] & dest;
  u32 o = LANES_TO_FLAGS[lane_bits(_mm_cmpeq_epi32(exp, exp_mask))] & dest;
  c.vi[VI_MAC] = z | s << 4 | u << 8 | o << 12;
  u32 st = (c.vi[VI_STATUS] & 0xff0) | u32(z != 0) | u32(s != 0) << 1 | u32(u != 0) << 2 |
           u32(o != 0) << 3;
  // The low four bits describe this result alone. Their copies in bits 6-9 accumulate, because the
  // 0xff0 mask above carries the earlier ones over.
  c.vi[VI_STATUS] = st | (st & 15) << 6;
}

// The flags of the held value of an arithmetic result b, taken from b itself: holding changes
// only exponent-255 lanes, to a normal value of the same sign, which sets no Z, U or O bit.
// With the lanes reversed (flag order, bit 3 = x) the Z, S and U lane masks pack into the bytes
// 0-3, 4-7 and 8-11 of one vector: its byte mask is the MAC value, its nonzero words the status.
alignas(16) constexpr u8 FLAG_BYTES[16][16] = {
#define VU0_FLAG_LANES(d) u8((d) & 1 ? 0xff : 0), u8((d) & 2 ? 0xff : 0), u8((d) & 4 ? 0xff : 0), \
    u8((d) & 8 ? 0xff : 0)
#define VU0_FLAG_BYTES(d) {VU0_FLAG_LANES(d), VU0_FLAG_LANES(d), VU0_FLAG_LANES(d), 0, 0, 0, 0}
    VU0_FLAG_BYTES(0),  VU0_FLAG_BYTES(1),  VU0_FLAG_BYTES(2),  VU0_FLAG_BYTES(3),
    VU0_FLAG_BYTES(4),  VU0_FLAG_BYTES(5),  VU0_FLAG_BYTES(6),  VU0_FLAG_BYTES(7),
    VU0_FLAG_BYTES(8),  VU0_FLAG_BYTES(9),  VU0_FLAG_BYTES(10), VU0_FLAG_BYTES(11),
    VU0_FLAG_BYTES(12), VU0_FLAG_BYTES(13), VU0_FLAG_BYTES(14), VU0_FLAG_BYTES(15)};
#undef VU0_FLAG_BYTES
#undef VU0_FLAG_LANES

inline void held_flags_sse(GuestContext& c, u32 dest, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  // Lane x moves to the top, so the byte mask comes out in flag order without a table.
  __m128i r = _mm_shuffle_epi32(b, _MM_SHUFFLE(0, 1, 2, 3));
  // The shift drops the sign bit, so -0 counts as zero too.
  __m128i is_zero = _mm_cmpeq_epi32(_mm_slli_epi32(r, 1), zero);
  __m128i exp_zero = _mm_cmpeq_epi32(_mm_and_si128(r, _mm_set1_epi32(0x7f800000)), zero);
  // The lanes are all ones or all zeros, and signed saturation keeps them so down to bytes. The
  // order of the arguments fixes the groups: Z, S, U, then four empty bytes.
  __m128i q = _mm_packs_epi16(_mm_packs_epi32(is_zero, _mm_srai_epi32(r, 31)),
                              _mm_packs_epi32(_mm_andnot_si128(is_zero, exp_zero), zero));
  q = _mm_and_si128(q, _mm_load_si128(reinterpret_cast<const __m128i*>(FLAG_BYTES[dest & 15])));
  c.vi[VI_MAC] = u32(_mm_movemask_epi8(q));
  // A word that is not all zero means that some selected lane has that flag. With dest 8 and x =
  // -0, bytes 3 and 7 are set: MAC is 0x88, zsu is 3 and the status gains 0xc3. Bit 3 (O) stays 0,
  // as the last word is always empty.
  u32 zsu = u32(lane_bits(_mm_cmpeq_epi32(q, zero))) ^ 15;
  c.vi[VI_STATUS] = (c.vi[VI_STATUS] & 0xff0) | zsu | zsu << 6;
}

enum FmacKind : u8 { K_ADD, K_SUB, K_MUL, K_MADD, K_MSUB, K_MAX, K_MINI };
enum Operand : u8 { S_BC, S_Q, S_I, S_VEC };

// One FMAC operation, four lanes at once in host single precision. The pair of lane operands is
// (other, fs) when other_first, else (fs, other), where other is the broadcast field, Q, I or
// the ft lane. Arithmetic results are held and flagged; MAX and MINI results are neither.
template <FmacKind kind, Operand src, bool other_first, bool to_acc>
void fmac(GuestContext& c, u32 w) {
  __m128 fs = _mm_load_ps(c.vf[field_fs(w)].f);
  __m128 other;
  // The broadcast lane comes from the word's low two bits, not from the template, which is why one
  // form serves all four lanes.
  if constexpr (src == S_BC) other = _mm_set1_ps(c.vf[field_ft(w)].f[w & 3]);
  else if constexpr (src == S_Q) other = _mm_set1_ps(f32_from_bits(c.vi[VI_Q]));
  else if constexpr (src == S_I) other = _mm_set1_ps(f32_from_bits(c.vi[VI_I]));
  else other = _mm_load_ps(c.vf[field_ft(w)].f);
  __m128 x = other_first ? other : fs;
  __m128 y = other_first ? fs : other;
  __m128 r;
  // Only the final result is held. In MADD and MSUB a product that overflows to infinity enters
  // the sum as infinity, so with a finite accumulator the result is the largest finite value.
  if constexpr (kind == K_ADD) r = _mm_add_ps(x, y);
  else if constexpr (kind == K_SUB) r = _mm_sub_ps(x, y);
  else if constexpr (kind == K_MUL) r = _mm_mul_ps(x, y);
  else if constexpr (kind == K_MADD) r = _mm_add_ps(_mm_load_ps(c.vu_acc.f), _mm_mul_ps(x, y));
  else if constexpr (kind == K_MSUB) r = _mm_sub_ps(_mm_load_ps(c.vu_acc.f), _mm_mul_ps(x, y));
  else if constexpr (kind == K_MAX) {
    // Equal operands and NaNs fail the comparison and yield y, so other_first decides which
    // operand wins then. The same goes for the minimum below.
    __m128 gt = _mm_cmpgt_ps(x, y);
    r = _mm_or_ps(_mm_and_ps(gt, x), _mm_andnot_ps(gt, y));
  } else {
    __m128 lt = _mm_cmplt_ps(x, y);
    r = _mm_or_ps(_mm_and_ps(lt, x), _mm_andnot_ps(lt, y));
  }
  u32 dest = field_dest(w);
  __m128i b = _mm_castps_si128(r);
  if constexpr (kind != K_MAX && kind != K_MINI) {
    held_flags_sse(c, dest, b);
    b = hold_sse(b);
  }
  // With fd = 0 the result is discarded, but the flags set above remain.
  if constexpr (to_acc) write_dest_sse(c.vu_acc, dest, b);
  else if (u32 fd = field_fd(w); fd != 0) write_dest_sse(c.vf[fd], dest, b);
}

inline void flags(GuestContext& c, u32 dest, const Reg128& value) {
  flags_sse(c, dest, load_lanes(value));
}

// OPMSUB / OPMULA: the cross-product halves on x, y, z whatever dest says.
inline void outer(GuestContext& c, u32 w, bool sub) {
  const Reg128& fs = c.vf[field_fs(w)];
  const Reg128& ft = c.vf[field_ft(w)];
  // One half of a cross product: OPMULA of (a, b) puts a.y*b.z in the accumulator's x lane, and
  // OPMSUB of (b, a) then subtracts b.y*a.z. The products are complete before anything is written,
  // so fd may name a source register.
  f32 p[3] = {fs.f[1] * ft.f[2], fs.f[2] * ft.f[0], fs.f[0] * ft.f[1]};
  Reg128 r{};
  for (int i = 0; i < 3; ++i) r.f[i] = vu_hold(sub ? c.vu_acc.f[i] - p[i] : p[i]);
  // The values are already held, so the O flag cannot come up here.
  flags(c, VU0_XYZ, r);
  if (!sub) write_dest(c.vu_acc, VU0_XYZ, r);
  else if (u32 fd = field_fd(w); fd != 0) write_dest(c.vf[fd], VU0_XYZ, r);
}

inline s32 ftoi_lane(f32 v) {
  // NaN has to be caught first, as it fails both comparisons below. The range tests come before
  // the cast because converting an out-of-range float is undefined in C++; what remains is
  // truncated toward zero.
  if (std::isnan(v)) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v < -2147483648.0f) return INT32_MIN;
  return s32(v);
}

// Fixed point with 0, 4, 12 or 15 fraction bits: the integer 24 becomes 1.5 with the second entry,
// and FTOI_SCALE turns 1.5 back into 24. The tables are indexed by distance from the first
// operation, so the four operation numbers must be consecutive.
constexpr f32 ITOF_SCALE[4] = {1.0f, 1.0f / 16, 1.0f / 4096, 1.0f / 32768};
constexpr f32 FTOI_SCALE[4] = {1.0f, 16.0f, 4096.0f, 32768.0f};
constexpr u32 VU_FLT_MAX = 0x7f7fffff;

inline u32 r_next(u32 r) {
  // A 23-bit shift register fed by bits 22 and 4; the fixed exponent keeps R a float from 1 up to,
  // but not including, 2. Mantissa 0x10 gives 0x21, so R becomes 0x3f800021. A mantissa of 0 stays
  // 0.
  u32 m = r & 0x7fffff;
  u32 bit = ((m >> 22) ^ (m >> 4)) & 1;
  return (((m << 1) | bit) & 0x7fffff) | 0x3f800000;
}

// Declared ahead because special1 hands operations 60-63 on to it.
[[gnu::always_inline]] inline void special2(GuestContext& c, u32 pc, u32 w, u32 index);

// The operation op (the word's low six bits) of word w; op is a constant in each form below, so
// the switch folds away there.
[[gnu::always_inline]] inline void special1(GuestContext& c, u32 pc, u32 w, u32 op) {
  // Broadcast operations come in groups of four, one number per lane. Operation 9 is group 2,
  // MADD, with lane 1 (y), which fmac reads from the word itself.
  if (op < 28) {
    switch (op >> 2) {
      case 0: fmac<K_ADD, S_BC, true, false>(c, w); return;
      // Subtraction needs fs first, as the result is fs - other. For MSUB the order only concerns
      // the factors of the product.
      case 1: fmac<K_SUB, S_BC, false, false>(c, w); return;
      case 2: fmac<K_MADD, S_BC, true, false>(c, w); return;
      case 3: fmac<K_MSUB, S_BC, true, false>(c, w); return;
      case 4: fmac<K_MAX, S_BC, true, false>(c, w); return;
      case 5: fmac<K_MINI, S_BC, true, false>(c, w); return;
      default: fmac<K_MUL, S_BC, true, false>(c, w); return;
    }
  }
  switch (op) {
    case VU0_MULQ: fmac<K_MUL, S_Q, true, false>(c, w); return;
    case VU0_MAXI: fmac<K_MAX, S_I, false, false>(c, w); return;
    case VU0_MULI: fmac<K_MUL, S_I, true, false>(c, w); return;
    case VU0_MINII: fmac<K_MINI, S_I, false, false>(c, w); return;
    case VU0_ADDQ: fmac<K_ADD, S_Q, true, false>(c, w); return;
    case VU0_MADDQ: fmac<K_MADD, S_Q, true, false>(c, w); return;
    case VU0_ADDI: fmac<K_ADD, S_I, true, false>(c, w); return;
    case VU0_MADDI: fmac<K_MADD, S_I, true, false>(c, w); return;
    case VU0_SUBQ: fmac<K_SUB, S_Q, false, false>(c, w); return;
    case VU0_MSUBQ: fmac<K_MSUB, S_Q, true, false>(c, w); return;
    case VU0_SUBI: fmac<K_SUB, S_I, false, false>(c, w); return;
    case VU0_MSUBI: fmac<K_MSUB, S_I, true, false>(c, w); return;
    case VU0_ADD: fmac<K_ADD, S_VEC, false, false>(c, w); return;
    case VU0_MADD: fmac<K_MADD, S_VEC, false, false>(c, w); return;
    case VU0_MUL: fmac<K_MUL, S_VEC, false, false>(c, w); return;
    case VU0_MAX: fmac<K_MAX, S_VEC, false, false>(c, w); return;
    case VU0_SUB: fmac<K_SUB, S_VEC, false, false>(c, w); return;
    case VU0_MSUB: fmac<K_MSUB, S_VEC, false, false>(c, w); return;
    case VU0_OPMSUB: outer(c, w, true); return;
    case VU0_MINI: fmac<K_MINI, S_VEC, false, false>(c, w); return;
    case VU0_IADD:
      vi_set(c, field_fd(w), c.vi[field_fs(w)] + c.vi[field_ft(w)]);
      return;
    case VU0_ISUB:
      vi_set(c, field_fd(w), c.vi[field_fs(w)] - c.vi[field_ft(w)]);
      return;
    case VU0_IADDI: {
      // The five bits of the fd field are a signed immediate here (31 means -1), and ft is the
      // destination.
      s32 imm = s32(field_fd(w) << 27) >> 27;
      vi_set(c, field_ft(w), c.vi[field_fs(w)] + u32(imm));
      return;
    }
    case VU0_IAND:
      vi_set(c, field_fd(w), c.vi[field_fs(w)] & c.vi[field_ft(w)]);
      return;
    case VU0_IOR:
      vi_set(c, field_fd(w), c.vi[field_fs(w)] | c.vi[field_ft(w)]);
      return;
    case VU0_VCALLMS:
      // The 15-bit immediate counts 8-byte instructions; the hook gets a byte offset.
      if (vu0_start_hook) vu0_start_hook(c, ((w >> 6) & 0x7fff) * 8);
      return;
    case VU0_VCALLMSR:
      if (vu0_start_hook) vu0_start_hook(c, (c.vi[VI_CMSAR0] & 0xffff) * 8);
      return;
    case 60: case 61: case 62: case 63:
      // The fd field and the low two bits form the second index: operation 61 with fd = 11 gives
      // 11 * 4 + 1 = 45.
      special2(c, pc, w, ((w >> 6) & 31) * 4 + (w & 3));
      return;
    default:
      guest_unimplemented(c, pc, w, "VU0 special1 op");
  }
}

// The special2 operation index of word w; a constant in each form below.
[[gnu::always_inline]] inline void special2(GuestContext& c, u32 pc, u32 w, u32 index) {
  u32 dest = field_dest(w);
  u32 ft = field_ft(w), fs = field_fs(w);
  // The same groups of four as in special1, but with the accumulator as destination.
  if (index < 16) {
    switch (index >> 2) {
      case 0: fmac<K_ADD, S_BC, true, true>(c, w); return;
      case 1: fmac<K_SUB, S_BC, false, true>(c, w); return;
      case 2: fmac<K_MADD, S_BC, true, true>(c, w); return;
      default: fmac<K_MSUB, S_BC, true, true>(c, w); return;
    }
  }
  switch (index) {
    case VU0_ITOF0: case VU0_ITOF4: case VU0_ITOF12: case VU0_ITOF15: {
      if (ft == 0) return;
      Reg128 r;
      for (int i = 0; i < 4; ++i) r.f[i] = f32(c.vf[fs].sw[i]) * ITOF_SCALE[index - VU0_ITOF0];
      write_dest(c.vf[ft], dest, r);
      return;
    }
    case VU0_FTOI0: case VU0_FTOI4: case VU0_FTOI12: case VU0_FTOI15: {
      if (ft == 0) return;
      Reg128 r;
      for (int i = 0; i < 4; ++i) r.sw[i] = ftoi_lane(c.vf[fs].f[i] * FTOI_SCALE[index - VU0_FTOI0]);
      write_dest(c.vf[ft], dest, r);
      return;
    }
    case VU0_MULABC: case VU0_MULABC + 1: case VU0_MULABC + 2: case VU0_MULABC + 3:
      fmac<K_MUL, S_BC, true, true>(c, w);
      return;
    case VU0_MULAQ: fmac<K_MUL, S_Q, true, true>(c, w); return;
    case VU0_MULAI: fmac<K_MUL, S_I, true, true>(c, w); return;
    case VU0_ABS: {
      if (ft == 0) return;
      Reg128 r;
      // Clears the sign bit only, so NaNs and infinities pass through without being held and no
      // flags change.
      for (int i = 0; i < 4; ++i) r.w[i] = c.vf[fs].w[i] & 0x7fffffff;
      write_dest(c.vf[ft], dest, r);
      return;
    }
    case VU0_CLIP: {
      const Reg128& v = c.vf[fs];
      // Limit is the magnitude of ft's w lane. Each of x, y and z gets two bits, above +lim and
      // below -lim: (2, -3, 0) against 1 sets bits 0 and 3, so j is 9. A NaN sets neither.
      f32 lim = std::fabs(c.vf[ft].f[3]);
      u32 j = 0;
      for (int i = 0; i < 3; ++i) {
        if (v.f[i] > lim) j |= 1u << (2 * i);
        if (v.f[i] < -lim) j |= 2u << (2 * i);
      }
      // The register keeps the last four judgements, newest in the low six bits: an earlier 9
      // moves up to 0x240.
      c.vi[VI_CLIP] = ((c.vi[VI_CLIP] << 6) & 0xffffff) | j;
      return;
    }
    case VU0_ADDAQ: fmac<K_ADD, S_Q, true, true>(c, w); return;
    case VU0_MADDAQ: fmac<K_MADD, S_Q, true, true>(c, w); return;
    case VU0_ADDAI: fmac<K_ADD, S_I, true, true>(c, w); return;
    case VU0_MADDAI: fmac<K_MADD, S_I, true, true>(c, w); return;
    case VU0_SUBAQ: fmac<K_SUB, S_Q, false, true>(c, w); return;
    case VU0_MSUBAQ: fmac<K_MSUB, S_Q, true, true>(c, w); return;
    case VU0_SUBAI: fmac<K_SUB, S_I, false, true>(c, w); return;
    case VU0_MSUBAI: fmac<K_MSUB, S_I, true, true>(c, w); return;
    case VU0_ADDA: fmac<K_ADD, S_VEC, true, true>(c, w); return;
    case VU0_MADDA: fmac<K_MADD, S_VEC, true, true>(c, w); return;
    case VU0_MULA: fmac<K_MUL, S_VEC, true, true>(c, w); return;
    case VU0_SUBA: fmac<K_SUB, S_VEC, false, true>(c, w); return;
    case VU0_MSUBA: fmac<K_MSUB, S_VEC, true, true>(c, w); return;
    case VU0_OPMULA: outer(c, w, false); return;
    // DIV, SQRT and RSQRT write Q as they execute, so there is nothing to wait for.
    case VU0_NOP: case VU0_WAITQ: return;
    case VU0_MOVE:
      if (ft != 0) write_dest(c.vf[ft], dest, c.vf[fs]);
      return;
    case VU0_MR32: {
      if (ft == 0) return;
      const Reg128& v = c.vf[fs];
      // The rotated copy is needed because fs and ft may be the same register.
      Reg128 r;
      r.w[0] = v.w[1];
      r.w[1] = v.w[2];
      r.w[2] = v.w[3];
      r.w[3] = v.w[0];
      write_dest(c.vf[ft], dest, r);
      return;
    }
    case VU0_LQI:
      // Loads from the address before the increment. The pointer advances even when ft is 0 and
      // the load is skipped.
      if (ft != 0) write_dest(c.vf[ft], dest, data_load(c.vi[fs]));
      vi_set(c, fs, c.vi[fs] + 1);
      return;
    case VU0_SQI:
      data_store(c.vi[ft], dest, c.vf[fs]);
      vi_set(c, ft, c.vi[ft] + 1);
      return;
    case VU0_LQD:
      // Decrements first, then loads from the new address: a pointer of 0 becomes 0xffff, which
      // wraps to quadword 255.
      vi_set(c, fs, c.vi[fs] - 1);
      if (ft != 0) write_dest(c.vf[ft], dest, data_load(c.vi[fs]));
      return;
    case VU0_SQD:
      vi_set(c, ft, c.vi[ft] - 1);
      data_store(c.vi[ft], dest, c.vf[fs]);
      return;
    case VU0_DIV: {
      f32 a = c.vf[fs].f[field_fsf(w)];
      f32 b = c.vf[ft].f[field_ftf(w)];
      u32 q;
      // A divisor of either zero, or NaN, gives the largest finite value with the sign the
      // quotient would have: -3 / +0 yields 0xff7fffff.
      if (b == 0.0f || std::isnan(b))
        q = ((f32_bits(a) ^ f32_bits(b)) & 0x80000000) | VU_FLT_MAX;
      else
        q = f32_bits(vu_hold(a / b));
      c.vi[VI_Q] = q;
      return;
    }
    case VU0_SQRT:
      // The magnitude is taken first, so a negative operand gives a root instead of NaN: -4 yields
      // 2.
      c.vi[VI_Q] = f32_bits(vu_hold(std::sqrt(std::fabs(c.vf[ft].f[field_ftf(w)]))));
      return;
    case VU0_RSQRT: {
      f32 a = c.vf[fs].f[field_fsf(w)];
      f32 root = std::sqrt(std::fabs(c.vf[ft].f[field_ftf(w)]));
      // The root is never negative, so only the dividend's sign counts for the substitute value.
      if (root == 0.0f || std::isnan(root))
        c.vi[VI_Q] = (f32_bits(a) & 0x80000000) | VU_FLT_MAX;
      else
        c.vi[VI_Q] = f32_bits(vu_hold(a / root));
      return;
    }
    case VU0_MTIR:
      // Moves raw bits without conversion; vi_set keeps the low 16.
      vi_set(c, ft, c.vf[fs].w[field_fsf(w)]);
      return;
    case VU0_MFIR: {
      if (ft == 0) return;
      Reg128 r;
      // Sign-extends into each lane: 0xffff becomes 0xffffffff. ISWR below zero-extends instead.
      for (int i = 0; i < 4; ++i) r.sw[i] = s16(c.vi[fs] & 0xffff);
      write_dest(c.vf[ft], dest, r);
      return;
    }
    case VU0_ILWR: {
      if (ft == 0) return;
      Reg128 q = data_load(c.vi[fs]);
      // Only the first selected lane, going from x to w, is loaded; with dest = 0 the register
      // keeps its value.
      for (int i = 0; i < 4; ++i)
        if (lane_on(dest, i)) {
          vi_set(c, ft, q.w[i]);
          return;
        }
      return;
    }
    case VU0_ISWR: {
      Reg128 v;
      for (int i = 0; i < 4; ++i) v.w[i] = c.vi[ft] & 0xffff;
      data_store(c.vi[fs], dest, v);
      return;
    }
    case VU0_RNEXT:
      // R advances even when ft is 0 and the value goes nowhere.
      c.vi[VI_R] = r_next(c.vi[VI_R]);
      [[fallthrough]];
    case VU0_RGET:
      if (ft != 0) {
        Reg128 r;
        for (int i = 0; i < 4; ++i) r.w[i] = c.vi[VI_R];
        write_dest(c.vf[ft], dest, r);
      }
      return;
    case VU0_RINIT:
      // Only the mantissa comes from the source lane. The fixed exponent keeps R in the form that
      // r_next and RXOR maintain.
      c.vi[VI_R] = (c.vf[fs].w[field_fsf(w)] & 0x7fffff) | 0x3f800000;
      return;
    case VU0_RXOR:
      c.vi[VI_R] = ((c.vf[fs].w[field_fsf(w)] ^ c.vi[VI_R]) & 0x7fffff) | 0x3f800000;
      return;
    default:
      guest_unimplemented(c, pc, w, "VU0 special2 op");
  }
}

}  // namespace vu0_macro_detail

using namespace vu0_macro_detail;

void vu0_macro_flags(GuestContext& c, u32 dest, const Reg128& value) { flags(c, dest, value); }

void vu0_macro_exec(GuestContext& c, u32 pc, u32 w) { special1(c, pc, w, w & 63); }

void vu0_macro_special2(GuestContext& c, u32 pc, u32 w) {
  // The word's low six bits are not checked, so the caller must know that this is a special2 word.
  special2(c, pc, w, ((w >> 6) & 31) * 4 + (w & 3));
}

// The forms of the table of vu0_macro_op: one function per operation, for every operation that
// vu0_macro_exec knows (the broadcast forms share one; pc only matters for unknown ones).
template <u32 op>
void vu0_form1(GuestContext& c, u32 w) {
  // The word still supplies registers, dest and broadcast lane. Its operation bits must match op,
  // since only op selects the case.
  special1(c, 0, w, op);
}
template <u32 index>
void vu0_form2(GuestContext& c, u32 w) {
  special2(c, 0, w, index);
}

// The template bodies exist only in this source file, so another one can link only to the forms
// instantiated here. An operation added to the switches needs its entry in this list before a
// table elsewhere can refer to it.
#define VU0_FORM1(op) template void vu0_form1<op>(GuestContext&, u32);
#define VU0_FORM2(index) template void vu0_form2<index>(GuestContext&, u32);
VU0_FORM1(0) VU0_FORM1(4) VU0_FORM1(8) VU0_FORM1(12) VU0_FORM1(16) VU0_FORM1(20) VU0_FORM1(24)
VU0_FORM1(28) VU0_FORM1(29) VU0_FORM1(30) VU0_FORM1(31) VU0_FORM1(32) VU0_FORM1(33)
VU0_FORM1(34) VU0_FORM1(35) VU0_FORM1(36) VU0_FORM1(37) VU0_FORM1(38) VU0_FORM1(39)
VU0_FORM1(40) VU0_FORM1(41) VU0_FORM1(42) VU0_FORM1(43) VU0_FORM1(44) VU0_FORM1(45)
VU0_FORM1(46) VU0_FORM1(47) VU0_FORM1(48) VU0_FORM1(49) VU0_FORM1(50) VU0_FORM1(52)
VU0_FORM1(53) VU0_FORM1(56) VU0_FORM1(57)
VU0_FORM2(0) VU0_FORM2(4) VU0_FORM2(8) VU0_FORM2(12) VU0_FORM2(16) VU0_FORM2(17) VU0_FORM2(18)
VU0_FORM2(19) VU0_FORM2(20) VU0_FORM2(21) VU0_FORM2(22) VU0_FORM2(23) VU0_FORM2(24)
VU0_FORM2(28) VU0_FORM2(29) VU0_FORM2(30) VU0_FORM2(31) VU0_FORM2(32) VU0_FORM2(33)
VU0_FORM2(34) VU0_FORM2(35) VU0_FORM2(36) VU0_FORM2(37) VU0_FORM2(38) VU0_FORM2(39)
VU0_FORM2(40) VU0_FORM2(41) VU0_FORM2(42) VU0_FORM2(44) VU0_FORM2(45) VU0_FORM2(46)
VU0_FORM2(47) VU0_FORM2(48) VU0_FORM2(49) VU0_FORM2(52) VU0_FORM2(53) VU0_FORM2(54)
VU0_FORM2(55) VU0_FORM2(56) VU0_FORM2(57) VU0_FORM2(58) VU0_FORM2(59) VU0_FORM2(60)
VU0_FORM2(61) VU0_FORM2(62) VU0_FORM2(63) VU0_FORM2(64) VU0_FORM2(65) VU0_FORM2(66)
VU0_FORM2(67)
#undef VU0_FORM1
#undef VU0_FORM2

void vu0_macro_ctc2(GuestContext& c, u32 index, u32 value) {
  // Register 0 stays zero, and the upper bound keeps the index inside the 32 control registers.
  if (index == 0 || index > 31) return;
  if (index < 16) {
    c.vi[index] = value & 0xffff;
    return;
  }
  switch (index) {
    case VI_FBRST:
    // Writes to these two are dropped, so a later read of the array finds the old value.
    case VI_VPU_STAT:
      return;
    case VI_CMSAR1:
      // Writing this register is a command to start VU1: the value goes to the hook as a byte
      // offset and is not stored.
      if (vu1_start_hook) vu1_start_hook((value & 0xffff) * 8);
      return;
    default:
      c.vi[index] = value;
  }
}
