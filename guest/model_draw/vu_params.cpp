// The writers of the model renderer's VU1 parameter block (ModelVuParams at guest 0x4f5000): the
// per-draw reset, the VU1 program selection, lights, ambient, shadow, specular and matrices, and
// the material packets that upload a pair of GS state blocks to VU1.
#include <cmath>

#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"

namespace guest {
namespace vu_params_detail {

// Fills the VU1 parameter block and the GS state blocks that the model renderer keeps in guest
// memory. The mdraw_params_ writers only store fields there; sending the block is a separate step,
// and a field keeps its value until something replaces it. The material functions patch the state
// blocks and queue a pair of them, A with B or C with D, as a DMA packet. They edit the stored
// blocks in place, so bits that a call leaves alone carry over from the previous material.
void vp_copy_quad(u32 dst, u32 src) {
  Reg128 q;
  mem_load128(&q, src);
  mem_store128(dst, &q);
}
void vp_copy_mat4(u32 dst, u32 src) {
  for (u32 r = 0; r < 4; ++r) vp_copy_quad(dst + 16 * r, src + 16 * r);
}
// dst = m * right (row-vector order), through the math library.
void vp_product(GuestContext& c, u32 dst, u32 m, u32 right) {
  // The copy comes first since the multiply works in place on dst; dst must not be the same matrix
  // as right, which the copy would destroy.
  vp_copy_mat4(dst, m);
  mat4_mul_inplace(c, dst, right);
}
void vp_gif_tag(u32 a, u32 w0, u32 w1, u32 w2) {
  mem_store32(a, w0);
  mem_store32(a + 4, w1);
  mem_store32(a + 8, w2);
  mem_store32(a + 12, 0);
}
// One pair of state blocks (16 qwords) to VU1 qwords 24..39.
void vp_upload_blocks(GuestContext& c, u32 first) {
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  // 0x6c104018 unpacks 0x10 quadwords to the fixed address 0x18. They are two blocks of eight, a
  // GIF tag and seven registers each, so first must be the earlier block of a pair lying back to
  // back.
  const u32 d = dmapkt_open_cnt(c, ctx, 16, VIFCODE_FLUSH, 0x6c104018);
  for (u32 i = 0; i < 16; ++i) vp_copy_quad(d + 16 * i, first + 16 * i);
  dmapkt_close_cnt(c, ctx, d + 256);
}
void vp_set_bits8(u32 a, u32 shift, u32 width, u32 v) {
  const u32 mask = ((1u << width) - 1) << shift;
  mem_store8(a, u8((mem_load8(a) & ~mask) | ((v << shift) & mask)));
}

}  // namespace vu_params_detail

void mdraw_params_reset(GuestContext&) {
  mem_store8(MDRAW_VU0_PENDING, 1);
  const u32 test = MVP_BLOCK_A + GSB_TEST;
  // Clears bits 4 to 11 of TEST, the alpha reference, and keeps the test mode below them; a
  // reference set for an earlier draw would otherwise remain.
  mem_store16(test, u16(mem_load16(test) & ~0x0ff0u));
}
GUEST_FUNCTION(mdraw_params_reset, 0x20eb10)

u32 mdraw_vu1prog_select(GuestContext& c, u32 index) {
  // Indexes 0 to 6 select programs 1 to 7, and a larger one falls back to program 1. The index is
  // stored as given, and the previous one is returned.
  const u32 program = index < 7 ? index + 1 : 1;
  vu1prog_acquire(c, s32(program));
  const u32 old = mem_load32(MDRAW_VU1_PROGRAM);
  mem_store32(MDRAW_VU1_PROGRAM, index);
  return old;
}
GUEST_FUNCTION(mdraw_vu1prog_select, 0x20eb40)

void mdraw_params_set_light(GuestContext&, u32 slot, u32 dir, u32 color) {
  // Directions are stored by component, all x together, then y and z, while each colour stays
  // whole. slot goes straight into the addresses, so callers must keep it within the block's
  // lights.
  mem_store32(MVP_LIGHT_X + 4 * slot, mem_load32(dir));
  mem_store32(MVP_LIGHT_Y + 4 * slot, mem_load32(dir + 4));
  mem_store32(MVP_LIGHT_Z + 4 * slot, mem_load32(dir + 8));
  const u32 out = MVP_LIGHT_COLOR + 16 * slot;
  mem_store32(out, mem_load32(color));
  mem_store32(out + 4, mem_load32(color + 4));
  mem_store32(out + 8, mem_load32(color + 8));
  mem_storef(out + 12, 1.0f);
}
GUEST_FUNCTION(mdraw_params_set_light, 0x2101d0)

void mdraw_params_set_ambient(GuestContext&, f32 r, f32 g, f32 b) {
  mem_storef(MVP_AMBIENT, r);
  mem_storef(MVP_AMBIENT + 4, g);
  mem_storef(MVP_AMBIENT + 8, b);
}
GUEST_FUNCTION(mdraw_params_set_ambient, 0x210230)

void mdraw_params_set_ambient4(GuestContext&, f32 r, f32 g, f32 b, f32 w) {
  mem_storef(MVP_AMBIENT, r);
  mem_storef(MVP_AMBIENT + 4, g);
  mem_storef(MVP_AMBIENT + 8, b);
  mem_storef(MVP_AMBIENT + 12, w);
}
GUEST_FUNCTION(mdraw_params_set_ambient4, 0x210250)

void mdraw_params_set_shadow(GuestContext&, u32 point, u32 dir) {
  for (u32 i = 0; i < 3; ++i) mem_store32(MVP_SHADOW_POINT + 4 * i, mem_load32(point + 4 * i));
  const f32 x = mem_loadf(dir), y = mem_loadf(dir + 4), z = mem_loadf(dir + 8);
  // The direction is scaled to unit length, so it must not be zero: (0, 3, 4) has length 5 and
  // becomes (0, 0.6, 0.8).
  const f32 len = std::sqrt(fpu_add(fpu_add(fpu_mul(x, x), fpu_mul(y, y)), fpu_mul(z, z)));
  const f32 inv = fpu_div(1.0f, len);
  mem_storef(MVP_SHADOW_DIR, fpu_mul(x, inv));
  mem_storef(MVP_SHADOW_DIR + 4, fpu_mul(y, inv));
  mem_storef(MVP_SHADOW_DIR + 8, fpu_mul(z, inv));
  mem_store32(MVP_SHADOW_DIR + 12, mem_load32(dir + 12));
}
GUEST_FUNCTION(mdraw_params_set_shadow, 0x210280)

void mdraw_params_set_dir_w(GuestContext&, f32 w) { mem_storef(MVP_DIR_W, w); }
GUEST_FUNCTION(mdraw_params_set_dir_w, 0x2102d0)

void mdraw_params_set_specular(GuestContext&, u32, u32, u32 color, f32 scale, f32 exponent) {
  mem_store32(MVP_SPEC_COLOR, mem_load32(color));
  mem_store32(MVP_SPEC_COLOR + 4, mem_load32(color + 4));
  mem_store32(MVP_SPEC_COLOR + 8, mem_load32(color + 8));
  mem_storef(MVP_SPEC_COLOR + 12, 1.0f);
  mem_storef(MVP_SPEC_EXP, exponent);
  // The scale's bit pattern as an unsigned integer, converted the compiler's way.
  const u32 u = f32_bits(scale);
  f32 f = fpu_cvt_s(s32(u));
  if (s32(u) < 0) {
    // With the top bit set a signed conversion would go negative, so the value is halved,
    // converted and doubled; the low bit is ORed back in for correct rounding.
    f = fpu_cvt_s(s32(u >> 1 | (u & 1)));
    f = fpu_add(f, f);
  }
  // 1065353216 is the bit pattern of 1.0f read as an integer. The bias suits a power taken by
  // scaling a float's bits: exponent * bits(x) + bias equals the bits of scale at x = 1. Scale 1
  // with exponent 1 gives 0.
  mem_storef(MVP_SPEC_BIAS, fpu_sub(f, fpu_mul(exponent, 1065353216.0f)));
}
GUEST_FUNCTION(mdraw_params_set_specular, 0x2102e0)

void mdraw_params_set_matrices(GuestContext& c, u32 camera, u32 m) {
  using namespace vu_params_detail;
  vp_product(c, MVP_SCREEN, m, camera + CAM_SCREEN);
  vp_product(c, MVP_CLIP, m, camera + CAM_CLIP2);
  GuestFrame frame(c, 64);
  const u32 p = frame.at(0);
  vp_product(c, p, m, camera + CAM_VIEW);
  // Only the y column of the model-to-view product is kept, from its first three rows; the fourth
  // word is a constant 1, not the translation.
  mem_store32(MVP_VIEW_Y, mem_load32(p + 4));
  mem_store32(MVP_VIEW_Y + 4, mem_load32(p + 16 + 4));
  mem_store32(MVP_VIEW_Y + 8, mem_load32(p + 32 + 4));
  mem_storef(MVP_VIEW_Y + 12, 1.0f);
  mem_store32(MVP_NEAR, mem_load32(camera + CAM_NEAR));
}
GUEST_FUNCTION(mdraw_params_set_matrices, 0x210370)

void mdraw_params_set_streamed(GuestContext& c, u32 camera, u32 m) {
  using namespace vu_params_detail;
  vp_product(c, MVP_SCREEN, m, camera + CAM_SCREEN);
  vp_product(c, MVP_CLIP, m, camera + CAM_CLIP2);
  vp_product(c, MVP_AUX_MATRIX, m, camera + CAM_CLIP1);
  vp_copy_mat4(MVP_CLIP_SCREEN, camera + CAM_CLIP_TO_SCREEN);
  // Packed tags with NREG 1: strip opener (NOP), colour, fan of XYZF2.
  vp_gif_tag(MVP + 0x140, 0x8001, 0x10000000 | 4u << 15 | 1u << 14, 0xf);
  vp_gif_tag(MVP + 0x150, 0x0001, 0x10000000, 0x1);
  vp_gif_tag(MVP + 0x160, 0x8000, 0x10000000 | 5u << 15 | 1u << 14, 0x4);
}
GUEST_FUNCTION(mdraw_params_set_streamed, 0x210510)

void mdraw_params_set_aux_matrix(GuestContext&, u32 m) {
  vu_params_detail::vp_copy_mat4(MVP_AUX_MATRIX, m);
}
GUEST_FUNCTION(mdraw_params_set_aux_matrix, 0x2108e0)

void mdraw_params_set_aux_color(GuestContext&, u32 q) {
  vu_params_detail::vp_copy_quad(MVP_AUX_COLOR, q);
}
GUEST_FUNCTION(mdraw_params_set_aux_color, 0x210910)

void mdraw_params_set_aref(GuestContext&, u32 a) {
  const u32 aref = (u32(u8(a)) * 255) & 0xff;
  const u32 test = MVP_BLOCK_A + GSB_TEST;
  mem_store16(test, u16((mem_load16(test) & ~0x0ff0u) | aref << 4));
}
GUEST_FUNCTION(mdraw_params_set_aref, 0x210920)

void mdraw_material_packet_a(GuestContext& c, u32 s1, u32 s2, u8 alpha) {
  using namespace vu_params_detail;
  const u32 prmode = MVP_BLOCK_A + GSB_PRMODE, test_z = MVP_BLOCK_A + GSB_TEST + 2;
  // 128 is 1.0 in GS alpha, so an opaque material turns blending off (PRMODE bit 6). Another value
  // turns it on and becomes the fixed factor in the high word of ALPHA.
  if (alpha == 128) {
    vp_set_bits8(prmode, 6, 1, 0);
    mem_store8(MVP_BLOCK_A + GSB_ALPHA + 4, 0);
    vp_set_bits8(test_z, 0, 3, 6);
  } else {
    vp_set_bits8(prmode, 6, 1, 1);
    mem_store8(MVP_BLOCK_A + GSB_ALPHA + 4, alpha);
    vp_set_bits8(test_z, 0, 3, 4);
  }
  const u64 frame = rstate_get_frame(c);
  mem_store64(MVP_BLOCK_A + GSB_FRAME, frame);
  mem_store64(MVP_BLOCK_B + GSB_FRAME, frame);
  texstate_surface_regs(c, s1, MVP_BLOCK_A + GSB_TEX0, MVP_BLOCK_A + GSB_TEX1);
  texstate_surface_regs(c, s2, MVP_BLOCK_B + GSB_TEX0, MVP_BLOCK_B + GSB_TEX1);
  // Block B fails every alpha test and keeps the frame: colour without depth.
  const u32 test_b = MVP_BLOCK_B + GSB_TEST;
  vp_set_bits8(test_b, 0, 1, 1);
  vp_set_bits8(test_b, 1, 3, 0);
  vp_set_bits8(test_b + 1, 4, 2, 1);
  vp_upload_blocks(c, MVP_BLOCK_A);
}
GUEST_FUNCTION(mdraw_material_packet_a, 0x210f50)

void mdraw_material_packet_b(GuestContext& c, u32 s1, u32 s2) {
  using namespace vu_params_detail;
  const u64 frame = rstate_get_frame(c);
  // Only the low word is replaced, so the write masks in the high word survive; block C starts
  // with 0x00ffffff there, which lets just alpha through.
  mem_store32(MVP_BLOCK_C + GSB_FRAME, u32(frame));
  mem_store32(MVP_BLOCK_D + GSB_FRAME, u32(frame));
  texstate_surface_regs(c, s1, MVP_BLOCK_D + GSB_TEX0, MVP_BLOCK_D + GSB_TEX1);
  texstate_surface_regs(c, s2, MVP_BLOCK_C + GSB_TEX0, MVP_BLOCK_C + GSB_TEX1);
  vp_upload_blocks(c, MVP_BLOCK_C);
}
GUEST_FUNCTION(mdraw_material_packet_b, 0x211160)

void mdraw_material_set_mask(GuestContext& c, u32 texture, u32 frame_mask, u32 upload) {
  using namespace vu_params_detail;
  // Bit 4 of PRMODE switches texturing. mdraw_material_packet_a leaves this bit alone but stores a
  // whole FRAME register, so the texture switch outlasts that call and the mask does not.
  vp_set_bits8(MVP_BLOCK_A + GSB_PRMODE, 4, 1, texture & 1);
  vp_set_bits8(MVP_BLOCK_B + GSB_PRMODE, 4, 1, texture & 1);
  mem_store32(MVP_BLOCK_A + GSB_FRAME + 4, frame_mask);
  mem_store32(MVP_BLOCK_B + GSB_FRAME + 4, frame_mask);
  if (upload != 0) vp_upload_blocks(c, MVP_BLOCK_A);
}
GUEST_FUNCTION(mdraw_material_set_mask, 0x211260)

}  // namespace guest
