// The tube renderer's per-frame draw and its VU1 packets for program 47: the constant block,
// per camera its two matrices, per item up to two lights and batches of strand data. VU1 builds
// the geometry; the CPU sends, per segment, the rotation that turns the ring template's y axis
// onto the segment.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace tube_draw_detail {

constexpr u32 TUBE_UNPACK_CONSTANTS = 0x6c1ac000, TUBE_UNPACK_CAMERA = 0x6c08c000,
              TUBE_UNPACK_LIGHTS = 0x6c06c000;
constexpr f32 TUBE_FLIP_LIMIT = 0.9f;  // 0x3f666666

u32 vif1() { return mem_load32(DPK_VIF1_CONTEXT_WORD); }

// A strand the batches can carry: 2 to 51 nodes (NUM of the UNPACK is 8 bits), each node with
// its linked record. Shorter strands are never drawn; the others are refused.
bool drawable(u32 strand) {
  const s32 n = s32(mem_load32(strand + TSTR_NODES));
  if (n < 2 || n > s32(TUBE_MAX_NODES)) return false;
  u32 node = mem_load32(strand + TSTR_FIRST);
  for (s32 i = 0; i < n; ++i, node = mem_load32(node + TNODE_NEXT))
    if (node == 0 || mem_load32(node + TNODE_RECORD) == 0) return false;
  return true;
}

// The strands of one item in batches of fewer than 101 qwords (a longer strand alone).
void draw_set(GuestContext& c, u32 set) {
  GuestFrame frame(c, 4 * TUBE_BATCH_STRANDS);
  const u32 list = reg_u32(c, R_SP);
  s32 count = 1;
  u32 held = 0;
  for (u32 s = mem_load32(set + TSET_STRANDS); s != 0; s = mem_load32(s + TSTR_NEXT)) {
    if (!drawable(s)) continue;
    const s32 cost = tube_strand_qwords(c, s);
    if (count + cost < s32(TUBE_BATCH_LIMIT) && held < TUBE_BATCH_STRANDS) {
      mem_store32(list + 4 * held++, s);
      count += cost;
    } else {
      if (held != 0) tube_emit_batch(c, count, s32(held), list, set);
      mem_store32(list, s);
      held = 1;
      count = 1 + cost;
    }
  }
  if (held != 0) tube_emit_batch(c, count, s32(held), list, set);
}

// One node's point, texture quadword and, towards its successor `next` (0 for none), the segment's rotation rows.
// `m` is a scratch matrix with room for an axis after it. Returns the address after them.
u32 emit_node(GuestContext& c, u32 at, u32 node, u32 next, u32 m) {
  using namespace vu0;
  const u32 record = mem_load32(node + TNODE_RECORD);
  fxr_words4(at, mem_load32(record), mem_load32(record + 4), mem_load32(record + 8), f32_bits(1.0f));
  fxr_words4(at + 16, mem_load32(node + TNODE_U), f32_bits(0.0f), f32_bits(1.0f), f32_bits(0.0f));
  if (next == 0) return at + 32;
  lqc2(c, 1, at);
  lqc2(c, 3, mem_load32(next + TNODE_RECORD));
  vsub(c, XYZ, 3, 3, 1);
  normalize_xyz(c, 3, 4);
  f32 dy = lane(c, 3, 1);
  f32 dz = lane(c, 3, 2), dx = lane(c, 3, 0);
  if (std::fabs(dy) > TUBE_FLIP_LIMIT && dy < 0.0f) {
    dx = fpu_neg(dx), dy = fpu_neg(dy), dz = fpu_neg(dz);
    mem_storef(at + 12, -1.0f);
  }
  const f32 t = math_acos_approx(dy);
  const u32 axis = m + 64;
  fxr_words4(axis, f32_bits(fpu_neg(dz)), f32_bits(0.0f), f32_bits(dx), f32_bits(0.0f));
  lqc2(c, 5, axis);
  normalize_xyz(c, 5, 4);
  sqc2(c, 5, axis);
  mat4_identity(c, m);
  mat4_rotate_axis(c, m, axis, fpu_neg(t));
  fxr_copy_qwords(at + 32, m, 3);
  return at + 80;
}

}  // namespace tube_draw_detail

s32 tube_strand_qwords(GuestContext&, u32 strand) {
  return 5 * s32(mem_load32(strand + TSTR_NODES)) - 2;
}
GUEST_FUNCTION(tube_strand_qwords, 0x26bf90)

void tube_upload_constants(GuestContext& c) {
  using namespace tube_draw_detail;
  vu1prog_acquire(c, TUBE_PROGRAM);
  const u32 ctx = vif1();
  const u32 p = dmapkt_open_cnt(c, ctx, TUBE_CONSTANT_QWORDS, vu1prog_mscal(c, TUBE_PROGRAM, 0),
                                TUBE_UNPACK_CONSTANTS);
  fxr_copy_qwords(p, TUBE_CONSTANTS, TUBE_CONSTANT_QWORDS);
  dmapkt_close_cnt(c, ctx, p + 16 * TUBE_CONSTANT_QWORDS);
}
GUEST_FUNCTION(tube_upload_constants, 0x26ce90)

void tube_upload_camera(GuestContext& c, u32 camera) {
  using namespace tube_draw_detail;
  const u32 ctx = vif1();
  const u32 p = dmapkt_open_cnt(c, ctx, 9, 0, TUBE_UNPACK_CAMERA);
  fxr_copy_qwords(p, camera + TCAM_SCREEN, 4);
  fxr_copy_qwords(p + 64, camera + TCAM_CLIP, 4);
  fxr_words4(p + 128, 0, 0, 0, vu1prog_mscal(c, TUBE_PROGRAM, TUBE_ENTRY_CAMERA));
  dmapkt_close_cnt(c, ctx, p + 144);
}
GUEST_FUNCTION(tube_upload_camera, 0x26cf50)

void tube_upload_lights(GuestContext& c, u32 mask) {
  using namespace tube_draw_detail;
  const u32 ctx = vif1();
  const u32 p = dmapkt_open_cnt(c, ctx, 7, 0, TUBE_UNPACK_LIGHTS);
  for (u32 i = 0; i < 96; i += 4) mem_store32(p + i, 0);
  u32 k = 0;
  for (u32 i = 0; i < 32 && k < 2; ++i) {
    if ((mask >> i & 1) == 0) continue;
    const u32 e = light_entry(c, s32(i));
    fxr_copy_qwords(p + 16 * k, e + LIGHT_POSITION, 1);
    const f32 r = mem_loadf(e + LIGHT_RANGE), rr = fpu_mul(r, r);
    fxr_words4(p + 32 + 16 * k, f32_bits(rr), f32_bits(fpu_div(1.0f, rr)), 0, 0);
    fxr_words4(p + 64 + 16 * k, mem_load32(e + LIGHT_COLOUR), mem_load32(e + LIGHT_COLOUR + 4),
          mem_load32(e + LIGHT_COLOUR + 8), 0);
    ++k;
  }
  fxr_words4(p + 96, 0, 0, 0, vu1prog_mscal(c, TUBE_PROGRAM, TUBE_ENTRY_LIGHTS));
  dmapkt_close_cnt(c, ctx, p + 112);
}
GUEST_FUNCTION(tube_upload_lights, 0x26d030)

void tube_emit_batch(GuestContext& c, s32 qwords, s32 count, u32 strands, u32 set) {
  using namespace tube_draw_detail;
  const u32 ctx = vif1();
  const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, u32(qwords + 2));
  fxr_words4(p, 0, 0, vu1prog_mscal(c, TUBE_PROGRAM, TUBE_ENTRY_BATCH),
        TUBE_VIF_UNPACK + ((u32(qwords) & 0xff) << 16));
  mem_store32(p + 16, u32(count));
  GuestFrame frame(c, 80);
  const u32 m = reg_u32(c, R_SP);
  u32 at = p + 32;
  for (s32 k = 0; k < count; ++k) {
    const u32 s = mem_load32(strands + 4 * u32(k));
    const s32 n = s32(mem_load32(s + TSTR_NODES));
    fxr_words4(at, f32_bits(fpu_cvt_s(n)), mem_load32(s + TSTR_WIDTH), mem_load32(set + TSET_U_SCALE),
          mem_load32(s + TSTR_FADE));
    at += 16;
    u32 node = mem_load32(s + TSTR_FIRST);
    for (s32 i = 0; i < n && node != 0; ++i, node = mem_load32(node + TNODE_NEXT)) {
      // The strand's last node closes it even when the chain runs on.
      at = emit_node(c, at, node, i == n - 1 ? 0 : mem_load32(node + TNODE_NEXT), m);
      guest_back_edge(c, 0x26d9e0);
    }
  }
  fxr_words4(at, 0, 0, 0, TUBE_VIF_MSCNT);
  cxx_vcall(c, ctx, DPK_OP_CLOSE, at + 16);
}
GUEST_FUNCTION(tube_emit_batch, 0x26d9e0)

void tube_draw(GuestContext& c) {
  using namespace tube_draw_detail;
  if (mem_load32(DTYPE_PASS) == 0 && mem_load8(TUBE_FORCE) == 0) return;
  const u32 ctx = vif1();
  const u32 held = cxx_vcall<u32>(c, ctx, DPK_OP_GET_STAGING);
  cxx_vcall(c, ctx, DPK_OP_SET_STAGING, 0u);
  tube_upload_constants(c);
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 0, 1, 0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, 0);
  rstate_emit(c);
  for (u32 i = 0; i < mem_load32(TUBE_CAMERA_USED) && i < TUBE_CAMERA_MAX; ++i) {
    const u32 entry = TUBE_CAMERAS + TCE_BYTES * i;
    tube_upload_camera(c, mem_load32(entry + TCE_CAMERA));
    for (u32 g = mem_load32(entry + TCE_GROUPS); g != 0; g = mem_load32(g + TG_NEXT)) {
      // A slot outside the table or without an image has no texture to draw with.
      const u32 slot = mem_load32(g + TG_TEXTURE);
      const u32 image = slot < TUBE_TEXTURE_SLOTS ? mem_load32(TUBE_TEXTURES + 4 * slot) : 0;
      if (image == 0) continue;
      const u32 surface = mem_load32(image + TEXIMAGE_SURFACE);
      render_tex_acquire(c, surface, 0, 3, 0, 0);
      texstate_set_filter(c, 1, 1);
      render_tex_bind(c, surface, 0, 0);
      for (u32 item = mem_load32(g + TG_ITEMS); item != 0; item = mem_load32(item + TI_NEXT)) {
        tube_upload_lights(c, mem_load32(item + TI_LIGHTS));
        draw_set(c, mem_load32(item + TI_SET));
      }
      render_tex_release_a(c, surface);
    }
  }
  rstate_pop(c);
  cxx_vcall(c, ctx, DPK_OP_SET_STAGING, held);
}
GUEST_FUNCTION(tube_draw, 0x26d2d0)

}  // namespace guest
