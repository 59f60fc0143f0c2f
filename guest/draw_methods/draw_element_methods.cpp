// Element callbacks of the render lists' per-item dispatcher: the material method (seven GS
// registers through VU1 when the material changes, with its matrix, routine pair and wave
// vectors), the sway elements of draw type 0x109a with their begin and end callbacks, the
// camera-matrix element and the two blend elements.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"

namespace guest {
namespace draw_element_detail {

u32 element_params(u32 item) {
  return mem_load32(mem_load32(item + RITEM_ELEMENT) + DELEM_PARAMS);
}

// Register address in the upper half and value in the lower is the GIF A+D layout. The GIF tag
// goes through here too, with its descriptor list in place of a register address.
void ad_qword(u32 at, u64 value, u32 reg) {
  mem_store64(at, value);
  mem_store64(at + 8, reg);
}

// Reserves `n` qwords in the open data of the VIF1 packet.
u32 reserve(GuestContext& c, u32 n) {
  return cxx_vcall<u32>(c, mem_load32(DPK_VIF1_CONTEXT_WORD), DPK_OP_OPEN, n);
}
// `end` is the address just past the last byte written, so it has to equal the reserved start plus
// 16 bytes per reserved qword.
void commit(GuestContext& c, u32 end) {
  cxx_vcall(c, mem_load32(DPK_VIF1_CONTEXT_WORD), DPK_OP_CLOSE, end);
}

void put_words4(u32 at, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
}

// The texture-animation matrix of a material: scroll fractions and rotation.
void material_matrix(GuestContext& c, u32 m, u32 p) {
  mat4_identity(c, m);
  const f32 clock = mem_loadf(WORLD_CLOCK);
  // Drops the whole part, so 2.25 becomes 0.25 and the offset stays small however far the clock
  // has run.
  auto fraction = [](f32 x) { return fpu_sub(x, fpu_cvt_s(fpu_cvt_w(x))); };
  f32 u = 0.0f, v = 0.0f;
  if (const f32 su = mem_loadf(p + PMAT_SCROLL_U); su != 0.0f) {
    u = fraction(fpu_mul(su, clock));
    mem_storef(m + 32, u);
  }
  if (const f32 sv = mem_loadf(p + PMAT_SCROLL_V); sv != 0.0f) {
    v = fraction(fpu_mul(sv, clock));
    mem_storef(m + 36, v);
  }
  mat4_translate(c, m, u, v, 0.0f);
  // These stores come after the translation and touch only the upper 2x2 terms, so the scroll at
  // +32 and +36 survives. A rate of 0.5 at clock 2.0 turns by 1 radian; the cosine is the sine a
  // quarter turn further on.
  if (const f32 sr = mem_loadf(p + PMAT_ROTATE); sr != 0.0f) {
    const f32 a = fpu_mul(sr, clock);
    const f32 sa = draw_sine(a), ca = draw_sine(fpu_add(a, 1.5707964f));
    mem_storef(m, ca);
    mem_storef(m + 4, sa);
    mem_storef(m + 16, -sa);
    mem_storef(m + 20, ca);
  }
}

// Alpha test on (GREATER, reference `ref`) when `on` is not 0, else off.
void draw_alpha_test_switch(GuestContext& c, u32 on, u32 ref) {
  if (on != 0) {
    rstate_set_alpha_test(c, 1);
    rstate_set_alpha_method(c, 6);
    rstate_set_alpha_ref(c, ref);
  } else {
    // Method and reference keep their earlier values, which have no effect while the test is off.
    rstate_set_alpha_test(c, 0);
  }
}

}  // namespace draw_element_detail

using namespace draw_element_detail;

u32 draw_material_item(GuestContext& c, u32 item) {
  const u32 e = mem_load32(item + RITEM_ELEMENT), p = mem_load32(e + DELEM_PARAMS);
  // The id is the last word of the parameter block: with 96 parameter bytes it is read at p + 92.
  const s32 id = s32(mem_load32(p + mem_load16(e + DELEM_PARAMS_BYTES) - 4));
  // A repeated material sends nothing and relies on the GS and VU1 state its last draw left. Code
  // that disturbs that state has to call draw_forget_last_material, whose stored -1 must not be a
  // real id.
  if (id == s32(mem_load32(DRAW_LAST_MATERIAL))) return 0;
  mem_store32(DRAW_LAST_MATERIAL, u32(id));
  // Ten qwords: VIF codes, GIF tag, seven registers, and the VU1 call at d + 144. Another register
  // changes this count, the tag's loop count, the unpack size and every later offset.
  const u32 d = reserve(c, 10);
  put_words4(d, VIF_NOP, VIF_NOP, VIF_NOP, 0x6c08c000);
  ad_qword(d + 16, 0, 0);
  ad_qword(d + 16, 0x1000000000008007ull, 0xe);
  const u32 rs = rstate_current();
  // In each merge the mask clears the bits the material owns and the OR fills them in, here TCC
  // and TFX (bits 34 to 36). OR cannot clear a bit, so the material's words must be zero outside
  // their own fields.
  ad_qword(d + 32, mem_load64(p + PMAT_TEX0) | (texstate_get_reg(c, 0) & 0xffffffe3ffffffffull),
           GSR_TEX0_1);
  // Buffer address, width and format stay those of the current state; the material supplies the
  // write mask in the upper half.
  ad_qword(d + 48, mem_load64(p + PMAT_FRAME) | (mem_load64(rs + RS_FRAME) & 0xffffffffull),
           GSR_FRAME_1);
  ad_qword(d + 64, mem_load64(p + PMAT_ZBUF) | (mem_load64(rs + RS_ZBUF) & 0x7fffffffull),
           GSR_ZBUF_1);
  ad_qword(d + 80, mem_load64(p + PMAT_TEST) | (mem_load64(rs + RS_TEST) & 0xfffffffffff9f800ull),
           GSR_TEST_1);
  const u64 prim = mem_load64(p + PMAT_PRIM);
  // Only texturing (0x10) and blending (0x40) come from the material: state 0x5c with material
  // 0x10 gives 0x1c. PRMODE gets the same bits, since the GS may take the attributes from either
  // register.
  ad_qword(d + 96, prim | (mem_load64(rs + RS_PRIM) & ~0x50ull), GSR_PRIM);
  ad_qword(d + 112, prim | (mem_load64(rs + RS_PRMODE) & ~0x50ull), GSR_PRMODE);
  ad_qword(d + 128,
           mem_load64(p + PMAT_ALPHA) | (mem_load64(rs + RS_ALPHA) & 0xffffff00ffffff00ull),
           GSR_ALPHA_1);
  put_words4(d + 144, VIF_NOP, VIF_NOP, VIF_NOP, vif_mscal(0x5f));
  commit(c, d + 160);
  // Modes other than 1 and 2 upload nothing, so VU1 keeps the matrix it already holds.
  const s32 mode = s32(mem_load32(p + PMAT_MATRIX_MODE));
  if (mode == 2) {
    draw_copy_qwords(DRAW_CAMERA_PLACEMENT_MATRIX,
                     mem_load32(item + RITEM_CAMERA) + DCAM_PLACEMENT, 4);
    draw_vu1_upload_mat4(c, DRAW_CAMERA_PLACEMENT_MATRIX);
  } else if (mode == 1) {
    GuestFrame f(c, 64);
    material_matrix(c, f.at(0), p);
    draw_vu1_upload_mat4(c, f.at(0));
  }
  if (s32(mem_load32(p + PMAT_ROUTINES)) == 1)
    draw_vu1_set_programs2(c);
  else
    draw_vu1_set_programs(c);
  if (s32(mem_load32(p + PMAT_WAVES)) == 1) {
    const f32 scale = mem_loadf(p + PMAT_WAVE_SCALE);
    if (scale != mem_loadf(DRAW_WAVE_SCALE_CACHE)) {
      // Stored before the call because draw_wave_vectors_upload takes its scale from this cache,
      // not from an argument.
      mem_storef(DRAW_WAVE_SCALE_CACHE, scale);
      draw_wave_vectors_upload(c);
    }
  }
  return 0;
}
GUEST_FUNCTION(draw_material_item, 0x22be60)

void draw_wave_vectors_upload(GuestContext& c) {
  const u32 d = reserve(c, 10);
  put_words4(d, VIF_NOP, VIF_NOP, VIF_NOP, 0x6c08c000);
  const f32 s = mem_loadf(DRAW_WAVE_SCALE_CACHE);
  for (u32 i = 0; i < 8; ++i) {
    const u32 phase = WORLD_WAVE_PHASES + 16 * i, out = d + 16 + 16 * i;
    for (u32 k = 0; k < 3; ++k) {
      math_cossin_vu0(c, fpu_mul(s, mem_loadf(phase + 4 * k)), DRAW_SINCOS_TABLE);
      // The result comes back in VU0 register vf12, so it must be read before the next call
      // replaces it. For i = 2, k = 1 the phase is at +36 of the table and the result goes to d +
      // 52.
      mem_storef(out + 4 * k, c.vf[12].f[1]);
    }
    mem_storef(out + 12, 0.0f);
  }
  put_words4(d + 144, vif_mscal(0x55), VIF_NOP, VIF_NOP, VIF_NOP);
  commit(c, d + 160);
}
GUEST_FUNCTION(draw_wave_vectors_upload, 0x22a760)

void draw_forget_last_material(GuestContext&) { mem_store32(DRAW_LAST_MATERIAL, u32(-1)); }
GUEST_FUNCTION(draw_forget_last_material, 0x22be50)

void draw_sway_begin(GuestContext& c) {
  // Balanced by the pop in draw_sway_end; the two callbacks must run as a pair or the state stack
  // drifts.
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_alpha_test(c, 0);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, 0);
  rstate_set_texture_enable(c, 1);
  rstate_emit(c);
  vu1prog_acquire(c, DRAW_SWAY_PROGRAM);
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 d = dmapkt_open_cnt(c, ctx, 32, VIF_NOP, 0x6c204000);
  draw_copy_qwords(d, ENV_SWAY_A + ESW_MATRICES, 16);
  draw_copy_qwords(d + 256, ENV_SWAY_B + ESW_MATRICES, 16);
  dmapkt_close_cnt(c, ctx, d + 512);
  // No camera has address 0, so the first item after this uploads its camera even if the previous
  // run ended with the same one.
  mem_store32(DRAW_SWAY_LAST_CAMERA, 0);
}
GUEST_FUNCTION(draw_sway_begin, 0x22d230)

void draw_sway_end(GuestContext& c) {
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(draw_sway_end, 0x22d490)

u32 draw_sway_item(GuestContext& c, u32 item) {
  const u32 e = mem_load32(item + RITEM_ELEMENT), cam = mem_load32(item + RITEM_CAMERA);
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  // Items sharing a camera send its block once: four matrix qwords, one with the camera's word 0
  // in the last lane, and one that starts the VU1 program.
  if (cam != mem_load32(DRAW_SWAY_LAST_CAMERA)) {
    mem_store32(DRAW_SWAY_LAST_CAMERA, cam);
    const u32 d = dmapkt_open_cnt(c, ctx, 6, VIF_NOP, 0x6c05c000);
    draw_copy_qwords(d, cam + DCAM_SCREEN, 4);
    put_words4(d + 64, 0, 0, 0, mem_load32(cam + DCAM_WORD0));
    put_words4(d + 80, VIF_NOP, VIF_NOP, VIF_NOP, vif_mscal(0));
    dmapkt_close_cnt(c, ctx, d + 96);
  }
  cxx_vcall(c, ctx, DPK_OP_REF, mem_load32(e + DELEM_DATA), u32(mem_load16(e + DELEM_DATA_QWC)));
  return 1;
}
GUEST_FUNCTION(draw_sway_item, 0x22d4c0)

u32 draw_camera_matrix_item(GuestContext& c, u32 item) {
  const u32 p = element_params(item);
  GuestFrame f(c, 80);
  const u32 m = f.at(0), v = f.at(64);
  mat4_identity(c, m);
  put_words4(v, 0, 0, 0, 0);
  // 128 is 1.0 in GS blending, so 0.5 gives 64. Only the low byte is kept: 2.0 would give 256 and
  // wrap to 0.
  const u32 fix = u32(fpu_cvt_w(fpu_mul(128.0f, mem_loadf(p + PCAMMAT_BLEND)))) & 0xff;
  rstate_set_blend(c, 0, 2, 2, 1, fix);
  rstate_emit(c);
  const u32 cam = draw_vu1_current_camera(c);
  const s32 s = s32(mem_load32(p + PCAMMAT_SOURCE));
  // With a camera, sources 0 to 2 pick its matrices, 3 falls through to the rotation and any other
  // value leaves the identity. Without a camera every source below 4 rotates.
  if (cam != 0 && s < 3) {
    if (s == 0) {
      draw_copy_qwords(m, cam + DCAM_MAT_1568, 4);
    } else if (s >= 1) {
      draw_copy_qwords(m, cam + DCAM_MAT_1056, 4);
      // Inverts the copy in the frame, so the camera's own matrix is unchanged.
      if (s == 2) mat4_invert_rigid(c, m);
    }
  } else if (s < 4) {
    mat4_rotate_x(c, m, mem_loadf(WORLD_CLOCK));
  }
  draw_vu1_upload_mat4_vec(c, m, v);
  return 0;
}
GUEST_FUNCTION(draw_camera_matrix_item, 0x22b1c0)

u32 draw_set_alpha_blend(GuestContext& c, u32 item) {
  const u32 p = element_params(item);
  if (mem_load32(p) != 0) {
    rstate_set_blend_enable(c, 1);
    // Selects (source - destination) * source alpha + destination, the usual transparency mix.
    rstate_set_blend(c, 0, 1, 0, 1, 0);
  } else {
    rstate_set_blend_enable(c, 0);
  }
  // One word does both jobs: nonzero switches the test on and its low byte is the reference. 0x40
  // passes alpha above 64, while 0x100 passes alpha above 0.
  draw_alpha_test_switch(c, mem_load32(p + 4), mem_load8(p + 4));
  rstate_emit(c);
  return 0;
}
GUEST_FUNCTION(draw_set_alpha_blend, 0x22bd20)

u32 draw_set_additive_blend(GuestContext& c, u32 item) {
  const u32 p = element_params(item);
  rstate_set_blend_enable(c, 1);
  // Source * source alpha + destination: the second operand is zero here, so the draw can only
  // brighten.
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  draw_alpha_test_switch(c, mem_load32(p), mem_load8(p));
  rstate_emit(c);
  return 0;
}
GUEST_FUNCTION(draw_set_additive_blend, 0x22bdc0)

}  // namespace guest
