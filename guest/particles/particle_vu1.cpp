// The particle pass's feed of VU1 program 20: the camera upload at the start of a pass, the GIF
// tag template every batch carries, batch packets of up to five particles, and the accessors of
// the particle system's shared vectors.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/particles/particles.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"

namespace guest {
namespace particle_vu1_detail {

// Writes VIF1 packets straight into guest memory, between the open and close calls of the context
// held at DPK_VIF1_CONTEXT_WORD. A pass starts by setting the state word and, on the first pass,
// filling in a shared GIF tag. Opening a batch reserves room and returns the address behind two
// header quadwords. The caller writes its particles there and hands the count and end address to
// the close, which only then can fill in the headers. Start, tag and cursor addresses sit in
// single global words, so one batch can be open at a time.
constexpr u32 VIF_FLUSH = 0x11000000, VIF_STCYCL_1_1 = 0x01000101, VIF_STMASK = 0x20000000,
              VIF_STMOD_0 = 0x05000000, VIF_UNPACK_CAMERA = 0x6c074000,
              VIF_UNPACK_S32_AT7 = 0x60014007, VIF_MSCAL_0 = 0x14000000,
              VIF_UNPACK_BATCH = 0x6c00c000, VIF_MSCNT = 0x17000000;
constexpr u32 CAMERA_QWORDS = 10;

// The compiler's float-to-unsigned conversion.
u32 pv_to_u32(f32 v) {
  // A signed conversion cannot hold values from 2^31 up, so these are lowered by 2^31 and get the
  // top bit back: 3000000000 converts as 852516352, then the OR restores 3000000000.
  if (v >= 2147483648.0f) return u32(fpu_cvt_w(fpu_sub(v, 2147483648.0f))) | 0x80000000u;
  return u32(fpu_cvt_w(v));
}
f32 pv_u16(u32 a) { return fpu_cvt_s(s32(mem_load16(a))); }

void pv_store_words(u32 a, u32 w0, u32 w1, u32 w2, u32 w3) {
  const u32 q[4] = {w0, w1, w2, w3};
  mem_store128(a, q);
}

// Byte `at` of the tag with the bits of `mask` replaced by `value`.
void pv_tag_field(u32 at, u8 mask, u8 value) {
  const u32 a = PARTICLE_GIF_TAG + at;
  mem_store8(a, u8((mem_load8(a) & ~mask) | (value & mask)));
}

}  // namespace particle_vu1_detail

using namespace particle_vu1_detail;

void particle_get_vec_xy_dir(GuestContext& c, u32 out) {
  using namespace vu0;
  // Squares and sums x and y, takes the reciprocal root into Q and scales only x and y by it. With
  // z cleared first, (3, 4, 9, w) gives (0.6, 0.8, 0, w). The wait must stay ahead of vmulq, which
  // reads Q.
  lqc2(c, 1, PARTICLE_VEC_A);
  vmove(c, Z, 1, 0);  // z = 0
  vmul(c, XYZ, 2, 1, 1);
  sum_xyz(c, 2, 2);
  vrsqrt(c, 0, BW, 2, BX);
  vwaitq(c);
  vmulq(c, X | Y, 1, 1);
  sqc2(c, 1, out);
}
GUEST_FUNCTION(particle_get_vec_xy_dir, 0x1f3bd0)

f32 particle_get_vec_z_factor(GuestContext&) {
  return fpu_mul(fpu_sub(1.0f, mem_loadf(PARTICLE_VEC_A + 8)), mem_loadf(PARTICLE_VEC_SCALE));
}
GUEST_FUNCTION(particle_get_vec_z_factor, 0x1f3c10)

void particle_get_vec(GuestContext&, u32 out) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(out + i, mem_load32(PARTICLE_VEC_B + i));
}
GUEST_FUNCTION(particle_get_vec, 0x1f3c70)

void particle_vu1_setup(GuestContext& c, u32 view, u32 upload, u32 viewport, f32 word) {
  // The camera rotation: the rigid inverse of the view matrix without its translation.
  f32 r[4][4];
  {
    // The inversion works in place, so it runs on a stack copy and leaves the caller's view matrix
    // alone. The result is read into r before the frame closes.
    GuestFrame frame(c, 64);
    const u32 m = reg_u32(c, R_SP);
    for (u32 i = 0; i < 64; i += 4) mem_store32(m + i, mem_load32(view + i));
    mat4_invert_rigid(c, m);
    for (u32 i = 0; i < 4; ++i)
      for (u32 k = 0; k < 4; ++k) r[i][k] = mem_loadf(m + 16 * i + 4 * k);
    r[3][0] = r[3][1] = r[3][2] = 0.0f;
  }
  // U = r1 - r0 and -U, as the weighted sum 0 r3 + a r0 + b r1 + 0 r2.
  f32 u[2][4];
  // The first pass gives r1 - r0, the second r0 - r1: rows (1, 0, 0) and (0, 1, 0) yield (-1, 1,
  // 0) and (1, -1, 0).
  for (int s = 0; s < 2; ++s) {
    const f32 a = s == 0 ? -1.0f : 1.0f;
    for (int k = 0; k < 4; ++k) {
      f32 v = fpu_add(fpu_mul(0.0f, r[3][k]), fpu_mul(a, r[0][k]));
      v = fpu_add(v, fpu_mul(-a, r[1][k]));
      u[s][k] = fpu_add(v, fpu_mul(0.0f, r[2][k]));
    }
  }
  // Each minimum is the sum of two halfwords, and each maximum adds the extent plus 1: 100 + 20
  // with an extent of 640 gives x0 = 120 and x1 = 761.
  const f32 x0 = fpu_add(pv_u16(viewport + 8), pv_u16(viewport + 12));
  const f32 y0 = fpu_add(pv_u16(viewport + 10), pv_u16(viewport + 14));
  const f32 x1 = fpu_add(fpu_add(x0, pv_u16(viewport + 0)), 1.0f);
  const f32 y1 = fpu_add(fpu_add(y0, pv_u16(viewport + 2)), 1.0f);

  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  // The ten quadwords are two of VIF codes, four of upload matrix, two of U, one of bounds and one
  // closing. CAMERA_QWORDS must change with this layout.
  const u32 q = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, CAMERA_QWORDS);
  // STMASK takes the word after it as its mask, so the final 0 is data.
  pv_store_words(q, VIF_FLUSH, VIF_STCYCL_1_1, VIF_STMASK, 0);
  // The unpack code fills the last word so that its data begins on the next quadword. Its count of
  // 7 covers the matrix, both U vectors and the bounds.
  pv_store_words(q + 16, VIF_STMOD_0, 0, 0, VIF_UNPACK_CAMERA);
  for (u32 i = 0; i < 64; i += 4) mem_store32(q + 32 + i, mem_load32(upload + i));
  for (u32 s = 0; s < 2; ++s)
    for (u32 k = 0; k < 4; ++k) mem_storef(q + 96 + 16 * s + 4 * k, u[s][k]);
  pv_store_words(q + 128, pv_to_u32(x0), pv_to_u32(x1), pv_to_u32(y0), pv_to_u32(y1));
  // The single-word unpack consumes the float behind it, and MSCAL comes last so the program
  // starts with all its input in place.
  pv_store_words(q + 144, 0, VIF_UNPACK_S32_AT7, f32_bits(word), VIF_MSCAL_0);
  cxx_vcall(c, ctx, DPK_OP_CLOSE, q + 16 * CAMERA_QWORDS);
}
GUEST_FUNCTION(particle_vu1_setup, 0x1f3c80)

void particle_pass_begin(GuestContext&) {
  mem_store32(PARTICLE_BATCH_STATE, PARTICLE_STATE_PASS);
  // The state is set before this test because each pass needs it, while the tag is built once and
  // then kept.
  if (mem_load8(PARTICLE_TAG_READY) != 0) return;
  mem_store8(PARTICLE_TAG_READY, 1);
  pv_tag_field(1, 0x80, 0x80);  // EOP
  pv_tag_field(5, 0x40, 0);     // PRE
  pv_tag_field(7, 0x0c, 0);     // FLG: packed
  // Byte 7 holds FLG and NREG together, hence the masks. The register nibbles below are read low
  // half first, so one loop outputs RGBAQ, ST, XYZF2, ST, XYZF2.
  pv_tag_field(7, 0xf0, 0x50);  // NREG 5
  pv_tag_field(8, 0xff, 0x21);  // RGBAQ, ST
  pv_tag_field(9, 0xff, 0x24);  // XYZF2, ST
  pv_tag_field(10, 0x0f, 0x04);  // XYZF2
}
GUEST_FUNCTION(particle_pass_begin, 0x1f40b0)

void particle_pass_end(GuestContext&) { mem_store32(PARTICLE_BATCH_STATE, PARTICLE_STATE_IDLE); }
GUEST_FUNCTION(particle_pass_end, 0x1f4390)

u32 particle_batch_open(GuestContext& c) {
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  // The 18 quadwords fit a full batch exactly: two headers, three for each of five particles, and
  // the closing MSCNT.
  const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, PARTICLE_BATCH_QWORDS);
  mem_store32(PARTICLE_BATCH_START, p);
  mem_store32(PARTICLE_BATCH_TAG_PTR, p + 16);
  mem_store32(PARTICLE_BATCH_CURSOR, p + 32);
  mem_store32(PARTICLE_BATCH_STATE, PARTICLE_STATE_BATCH);
  return p + 32;
}
GUEST_FUNCTION(particle_batch_open, 0x1f41c0)

void particle_batch_close(GuestContext& c, u32 n, u32 end) {
  if (n == 0) {
    // The two header quadwords are given back: nothing is sent.
    mem_store32(PARTICLE_BATCH_CURSOR, mem_load32(PARTICLE_BATCH_CURSOR) - 32);
  } else {
    // `end` is the address just past the last particle's data, and `n` must match what was written
    // there, since the unpack count comes from `n` alone.
    pv_store_words(end, VIF_MSCNT, 0, 0, 0);
    mem_store32(PARTICLE_BATCH_CURSOR, end + 16);
    // The count is the tag plus three quadwords per particle, placed in bits 16 and up: n = 5
    // gives 16.
    pv_store_words(mem_load32(PARTICLE_BATCH_START), 0, 0, 0, VIF_UNPACK_BATCH | (3 * n + 1) << 16);
    const u16 low = mem_load16(PARTICLE_GIF_TAG);
    // NLOOP is the low 15 bits, and bit 15 keeps the EOP flag set at the first pass: n = 3 with
    // EOP gives 0x8003. This must precede the copy below, which puts the tag into the packet.
    mem_store16(PARTICLE_GIF_TAG, u16((low & 0x8000) | (n & 0x7fff)));
    const u32 tag = mem_load32(PARTICLE_BATCH_TAG_PTR);
    for (u32 i = 0; i < 16; i += 4) mem_store32(tag + i, mem_load32(PARTICLE_GIF_TAG + i));
  }
  cxx_vcall(c, mem_load32(DPK_VIF1_CONTEXT_WORD), DPK_OP_CLOSE,
            mem_load32(PARTICLE_BATCH_CURSOR));
  mem_store32(PARTICLE_BATCH_STATE, PARTICLE_STATE_PASS);
}
GUEST_FUNCTION(particle_batch_close, 0x1f4210)

u32 particle_batch_capacity(GuestContext&) { return PARTICLE_BATCH_MAX; }
GUEST_FUNCTION(particle_batch_capacity, 0x1f43a0)

}  // namespace guest
