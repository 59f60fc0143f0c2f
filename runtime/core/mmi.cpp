/*
 * Emulates packed 128-bit integer instructions with plain loops over the lanes of a register. A
 * typical handler copies its sources into locals, builds the result in another local and passes it
 * to put, the one place that stores to a general register. Lane 0 is the lowest, and in the
 * interleaving and packing forms rt supplies the lower part of each pair or half. HI and LO link
 * two of the handlers: mmi_pmulth leaves its products there and mmi_pmfhl packs them into a
 * register.
 */
#include "runtime/core/mmi.h"

#include <algorithm>
#include <limits>

namespace {

// Dropping the store for R_ZERO here keeps that register unchanged without a test in each handler.
void put(GuestContext& c, int rd, const Reg128& v) {
  if (rd != R_ZERO) c.gpr[rd] = v;
}

// Takes a 64-bit value so that the caller's sum cannot overflow before it is clamped:
// sat<s16>(40000) gives 32767 and sat<s16>(-40000) gives -32768.
template <typename T>
T sat(s64 v) {
  return T(std::clamp<s64>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

void mmi_pextlw(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  r.w[0] = t.w[0]; r.w[1] = s.w[0]; r.w[2] = t.w[1]; r.w[3] = s.w[1];
  put(c, rd, r);
}

void mmi_pextlh(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  for (int i = 0; i < 4; ++i) { r.h[2 * i] = t.h[i]; r.h[2 * i + 1] = s.h[i]; }
  put(c, rd, r);
}

void mmi_pextlb(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  for (int i = 0; i < 8; ++i) { r.b[2 * i] = t.b[i]; r.b[2 * i + 1] = s.b[i]; }
  put(c, rd, r);
}

void mmi_pextuh(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  for (int i = 0; i < 4; ++i) { r.h[2 * i] = t.h[4 + i]; r.h[2 * i + 1] = s.h[4 + i]; }
  put(c, rd, r);
}

void mmi_pextub(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  for (int i = 0; i < 8; ++i) { r.b[2 * i] = t.b[8 + i]; r.b[2 * i + 1] = s.b[8 + i]; }
  put(c, rd, r);
}

void mmi_pinteh(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  for (int i = 0; i < 4; ++i) { r.h[2 * i] = t.h[2 * i]; r.h[2 * i + 1] = s.h[2 * i]; }
  put(c, rd, r);
}

void mmi_ppach(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  // Keeps the low half of each word and drops the high one without saturating; rt fills the lower
  // four lanes, rs the upper four.
  for (int i = 0; i < 4; ++i) { r.h[i] = t.h[2 * i]; r.h[4 + i] = s.h[2 * i]; }
  put(c, rd, r);
}

void mmi_ppac5(GuestContext& c, int rd, int rt) {
  Reg128 t = c.gpr[rt], r;
  for (int i = 0; i < 4; ++i) {
    u32 w = t.w[i];
    // Packs 8:8:8:8 into 5:5:5:1 by keeping each colour byte's top five bits and bit 31:
    // 0x80ff8040 becomes 0xfe08.
    r.w[i] = ((w >> 3) & 0x1f) | (((w >> 11) & 0x1f) << 5) | (((w >> 19) & 0x1f) << 10) |
             ((w >> 31) << 15);
  }
  put(c, rd, r);
}

void mmi_paddub(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  // The bytes are added as int, so 200 + 100 reaches min as 300 and is stored as 255.
  for (int i = 0; i < 16; ++i) r.b[i] = u8(std::min(255, s.b[i] + t.b[i]));
  put(c, rd, r);
}

void mmi_paddsh(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  for (int i = 0; i < 8; ++i) r.sh[i] = sat<s16>(s64(s.sh[i]) + t.sh[i]);
  put(c, rd, r);
}

void mmi_paddsw(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  for (int i = 0; i < 4; ++i) r.sw[i] = sat<s32>(s64(s.sw[i]) + t.sw[i]);
  put(c, rd, r);
}

void mmi_psubuh(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  for (int i = 0; i < 8; ++i) r.h[i] = t.h[i] > s.h[i] ? 0 : u16(s.h[i] - t.h[i]);
  put(c, rd, r);
}

void mmi_plzcw(GuestContext& c, int rd, int rs) {
  Reg128 s = c.gpr[rs];
  Reg128 r = c.gpr[rd];  // upper 64 bits kept
  for (int i = 0; i < 2; ++i) {
    u32 w = s.w[i];
    u32 x = (w & 0x80000000) ? ~w : w;  // count leading bits equal to bit 31
    // Bit 31 of x is clear by now, and the - 1 leaves the sign bit itself out: 0x00ffffff gives 7.
    // Zero is tested apart because __builtin_clz(0) is undefined; both 0 and 0xffffffff give 31.
    r.w[i] = u32((x == 0 ? 32 : __builtin_clz(x)) - 1);
  }
  put(c, rd, r);
}

void mmi_qfsrv(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt], r;
  u32 shift = c.sa & 15;
  u8 both[32];
  __builtin_memcpy(both, t.b, 16);  // rt below, rs above
  __builtin_memcpy(both + 16, s.b, 16);
  // With shift at most 15, the 16 bytes read end inside both. A shift of 4 gives rt's bytes 4 to
  // 15, then rs's bytes 0 to 3.
  __builtin_memcpy(r.b, both + shift, 16);
  put(c, rd, r);
}

void mmi_pmulth(GuestContext& c, int rd, int rs, int rt) {
  Reg128 s = c.gpr[rs], t = c.gpr[rt];
  s32 p[8];
  for (int i = 0; i < 8; ++i) p[i] = s32(s.sh[i]) * s32(t.sh[i]);
  c.lo.sw[0] = p[0]; c.lo.sw[1] = p[1]; c.lo.sw[2] = p[4]; c.lo.sw[3] = p[5];
  c.hi.sw[0] = p[2]; c.hi.sw[1] = p[3]; c.hi.sw[2] = p[6]; c.hi.sw[3] = p[7];
  Reg128 r;
  r.sw[0] = p[0]; r.sw[1] = p[2]; r.sw[2] = p[4]; r.sw[3] = p[6];
  put(c, rd, r);
}

void mmi_pmfhl(GuestContext& c, int rd, int fmt) {
  const Reg128 hi = c.hi, lo = c.lo;
  Reg128 r = c.gpr[rd];
  switch (fmt) {
    case 0:  // LW
      r.w[0] = lo.w[0]; r.w[1] = hi.w[0]; r.w[2] = lo.w[2]; r.w[3] = hi.w[2];
      break;
    case 1:  // UW
      r.w[0] = lo.w[1]; r.w[1] = hi.w[1]; r.w[2] = lo.w[3]; r.w[3] = hi.w[3];
      break;
    case 2:  // SLW
      for (int i = 0; i < 2; ++i) {
        // HI supplies the upper 32 bits and LO the lower. With HI 0 and LO 0x80000000 the value is
        // 2147483648, which is clamped to 0x7fffffff and stored sign-extended to 64 bits.
        s64 v = s64((u64(hi.w[2 * i]) << 32) | lo.w[2 * i]);
        r.sd[i] = sat<s32>(v);
      }
      break;
    case 3:  // LH
      r.h[0] = lo.h[0]; r.h[1] = lo.h[2]; r.h[2] = hi.h[0]; r.h[3] = hi.h[2];
      r.h[4] = lo.h[4]; r.h[5] = lo.h[6]; r.h[6] = hi.h[4]; r.h[7] = hi.h[6];
      break;
    case 4: {  // SH: the LH positions, each source word saturated to 16 bits
      const s32 src[8] = {lo.sw[0], lo.sw[1], hi.sw[0], hi.sw[1],
                          lo.sw[2], lo.sw[3], hi.sw[2], hi.sw[3]};
      for (int i = 0; i < 8; ++i) r.sh[i] = sat<s16>(src[i]);
      break;
    }
    default:
      // An unknown format leaves rd as it was.
      return;
  }
  put(c, rd, r);
}
