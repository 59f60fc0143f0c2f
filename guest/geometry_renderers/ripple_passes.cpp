// Module j's GS passes: the height store's reset, unpacking and packing (DIRECT packets of
// 64-pixel sprite strips), the neighbour gather and the blue-to-alpha channel move (prebuilt
// register packets patched with the frame's Surface addresses), and the signed accumulate that
// adds a weighted signed source to a target as a positive and a negative part.
#include "guest/geometry_renderers/ripple_private.h"
#include "guest/system/system.h"

namespace guest {
namespace ripple_passes_detail {

using namespace ripple;

// A direct packet holds its register writes and four qwords per strip in the 510 data qwords
// it opens with: strip counts are held to that room.
constexpr u32 J_STRIP_ROOM = (DIRECT_PKT_AD_ROOM - 4) / 4;
constexpr u32 J_STORE_FORMAT_PSM = 0;
constexpr u64 J_RESET_RGBAQ = 0x80000000;  // alpha 0x80: the rest level
constexpr u32 J_PAGE_WORDS = 2048;
constexpr u32 J_PAGE_COUNT = 8;
constexpr u64 J_PAGE_TEX0_PATCH_MASK = 0x3fffull | 0x3fffull << 37;  // TBP0 and CBP
constexpr u64 J_FRAME_PATCH_MASK = 0xffff, J_TEX0_PATCH_MASK = 0x3fff;
constexpr u64 J_QUARTER = 0x20202020;
constexpr u32 J_PSM_T8 = 0x13;

u32 j_store_width() { return width(DISP_DEPTH); }
u32 j_store_height() { return height(DISP_DEPTH); }
u32 j_strips(s32 w) {
  const s32 n = w / 64;
  return n <= 0 ? 0 : (u32(n) < J_STRIP_ROOM ? u32(n) : J_STRIP_ROOM);
}

// The state of the store passes: sprites in UV, textured or not, blending off, drawn at target
// pixel coordinates over the whole of the size given.
void j_sprite_state(GuestContext& c, u32 texture, s32 w, s32 h) {
  rstate_set_texture_enable(c, texture);
  rstate_set_blend_enable(c, 0);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_viewport(c, w, h, 3);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
}

// The register packets' sprite strips over a Surface 64 pixels at a time.
void j_textured_strips(GuestContext& c, u32 packet, u32 n, u32 vend, u32 yend) {
  for (u32 k = 0; k < n; ++k) {
    regpkt_add(c, packet, GSR_UV, xy(64 * k * 16 + 8, 8), 0, 0, 0);
    regpkt_add(c, packet, GSR_XYZ3, xy(64 * k * 16, 0), 0, 0, 0);
    regpkt_add(c, packet, GSR_UV, xy((64 * k + 64) * 16 + 8, vend), 0, 0, 0);
    regpkt_add(c, packet, GSR_XYZ2, xy((64 * k + 64) * 16, yend), 0, 0, 0);
  }
}
void j_flat_strips(GuestContext& c, u32 packet, u32 n, u32 yend) {
  for (u32 k = 0; k < n; ++k) {
    regpkt_add(c, packet, GSR_XYZ3, xy(64 * k * 16, 0), 0, 0, 0);
    regpkt_add(c, packet, GSR_XYZ2, xy((64 * k + 64) * 16, yend), 0, 0, 0);
  }
}
void j_add(GuestContext& c, u32 packet, u32 reg, u64 data) { regpkt_add(c, packet, reg, data, 0, 0, 0); }
void j_add_frame(GuestContext& c, u32 packet, u32 s, u32 mask, s32 slot) {
  regpkt_add(c, packet, GSR_FRAME_1, pass_frame_value(s, psm(s), mask), 1, slot, J_FRAME_PATCH_MASK);
}
void j_add_tex0(GuestContext& c, u32 packet, u32 s, u32 tfx, s32 slot) {
  regpkt_add(c, packet, GSR_TEX0_1, tex0_of(s, tfx), 1, slot, J_TEX0_PATCH_MASK);
}
// PRIM and PRMODE with the same attribute bits.
void j_add_prim(GuestContext& c, u32 packet, u64 prim) {
  j_add(c, packet, GSR_PRIM, prim);
  j_add(c, packet, GSR_PRMODE, prim & ~7ull);
}
u64 j_alpha(u64 equation, u64 fix) { return equation | fix << 32; }

// A geometry block is drawn by the registers of its own packet: the two are sent together or,
// when the heap could not give either its buffer, not at all (another pass's registers would
// draw it).
bool j_pass_has_blocks(u32 registers, u32 geometry) {
  return regpkt_has_buffer(registers) && regpkt_has_buffer(geometry);
}

constexpr u64 J_PRIM_FLAT_BLEND = 0x146, J_PRIM_TEXTURED_BLEND = 0x156, J_PRIM_FLAT = 0x106;
constexpr u64 J_ALPHA_DEST_MINUS_SOURCE = 0xa1, J_ALPHA_SOURCE_PLUS_DEST = 0x68;
constexpr u64 J_RGBAQ_REST_BLUE = 0x800000;

}  // namespace ripple_passes_detail

void vu1draw_j_store_reset(GuestContext& c, u32, u32, s32 w, s32 h, u32) {
  using namespace ripple_passes_detail;
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_texture_enable(c, 0);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_viewport(c, s32(j_store_width()), s32(j_store_height()), 3);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(DISP_DEPTH, J_STORE_FORMAT_PSM, FBMSK_ALPHA_ONLY));
  direct_pkt_ad(GSR_RGBAQ, J_RESET_RGBAQ);
  direct_pkt_ad(GSR_XYZ3, xy(0, 0));
  direct_pkt_ad(GSR_XYZ2, xy(u32(w) * 16, u32(h) * 16));
  direct_pkt_close(c);
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_j_store_reset, 0x25c8d0)

void vu1draw_j_store_unpack(GuestContext& c, u32 t, s32 sx, s32 sy, s32 w, s32 h, u32 mask) {
  using namespace ripple_passes_detail;
  rstate_push(c);
  rstate_load_defaults(c);
  j_sprite_state(c, 1, s32(width(t)), s32(height(t)));
  direct_pkt_open(c);
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(t, 0, mask));
  direct_pkt_ad(GSR_TEX1_1, 0);
  // The store read as 8-bit indices from the top byte of each pixel, through palette P1.
  const u64 cbp = u64((mem_load32(J_PALETTE_P1 + SURFACE_PALETTE_GS_ADDR) >> 8) & 0x3fff);
  direct_pkt_ad(GSR_TEX0_1, tex0(gs_addr(DISP_DEPTH) >> 8, j_store_width(), PSM_T8H,
                                 j_store_width(), j_store_height(), 1) |
                                cbp << 37 | TEX0_CLD_LOAD);
  const u32 n = j_strips(w);
  for (u32 k = 0; k < n; ++k) {
    direct_pkt_ad(GSR_UV, xy((u32(sx) + 64 * k) * 16, u32(sy) * 16));
    direct_pkt_ad(GSR_XYZ3, xy(64 * k * 16, 0));
    direct_pkt_ad(GSR_UV, xy((u32(sx) + 64 * k + 64) * 16, u32(sy + h) * 16));
    direct_pkt_ad(GSR_XYZ2, xy((64 * k + 64) * 16, u32(h) * 16));
  }
  direct_pkt_close(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_j_store_unpack, 0x25cb40)

void vu1draw_j_store_pack(GuestContext& c, s32 dx, s32 dy, s32 w, s32 h, u32 s) {
  using namespace ripple_passes_detail;
  rstate_load_defaults(c);
  j_sprite_state(c, 1, s32(j_store_width()), s32(j_store_height()));
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(DISP_DEPTH, J_STORE_FORMAT_PSM, FBMSK_ALPHA_ONLY));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, tex0(gs_addr(s) >> 8, width(s), 0, width(s), height(s), 1));
  const u32 n = j_strips(w);
  for (u32 k = 0; k < n; ++k) {
    direct_pkt_ad(GSR_UV, xy(64 * k * 16, 0));
    direct_pkt_ad(GSR_XYZ3, xy((u32(dx) + 64 * k) * 16, u32(dy) * 16));
    direct_pkt_ad(GSR_UV, xy((64 * k + 64) * 16, u32(h) * 16));
    direct_pkt_ad(GSR_XYZ2, xy((u32(dx) + 64 * k + 64) * 16, u32(dy + h) * 16));
  }
  direct_pkt_close(c);
}
GUEST_FUNCTION(vu1draw_j_store_pack, 0x25cf30)

void vu1draw_j_gather_neighbours(GuestContext& c, u32 t, u32 s, u32 mask) {
  using namespace ripple_passes_detail;
  const u32 r = per_index(J_PK_GATHER, REGPKT_RECORD_BYTES);
  rstate_set_viewport(c, s32(width(t)), s32(height(t)), 3);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 1, 2, 2, 0, 128);
  rstate_emit(c);
  if (!j_pass_has_blocks(r, J_PK_NEIGHBOURS)) return;
  if (!building()) {
    regpkt_patch(c, r, 0, gs_addr(t) >> 13);
    regpkt_patch(c, r, 1, gs_addr(s) >> 8);
  } else {
    j_add_frame(c, r, t, mask, 0);
    j_add(c, r, GSR_TEXFLUSH, 1);
    // Format and sizes of the height Surface, the only source any caller passes.
    const u32 d = mem_load32(J_SURF_D);
    regpkt_add(c, r, GSR_TEX0_1, tex0(gs_addr(s) >> 8, width(s), psm(d), width(d), height(d), 0),
               1, 1, J_TEX0_PATCH_MASK);
    j_add(c, r, GSR_TEX1_1, 0);
    j_add(c, r, GSR_RGBAQ, J_QUARTER);
  }
  regpkt_submit(c, r);
  regpkt_submit(c, J_PK_NEIGHBOURS);
}
GUEST_FUNCTION(vu1draw_j_gather_neighbours, 0x25b3e0)

void vu1draw_j_blue_to_alpha(GuestContext& c, u32 r0, u32 t, u32 p) {
  using namespace ripple_passes_detail;
  const u32 w = gs_addr(t) >> 2;
  const u64 cbp = mem_load32(p + SURFACE_PALETTE_GS_ADDR) >> 8;
  for (u32 k = 0; k < J_PAGE_COUNT; ++k) {
    const u32 rk = r0 + REGPKT_RECORD_BYTES * k, page = w + J_PAGE_WORDS * k;
    if (!j_pass_has_blocks(rk, J_PK_PAGE)) continue;
    if (!building()) {
      regpkt_patch(c, rk, 0, page >> 11);
      regpkt_patch(c, rk, 1, cbp << 37 | page >> 6);
      continue;
    }
    const u64 frame = u64((page >> 11) & 0x1ff) | u64((width(t) >> 6) & 0x3f) << 16 |
                      u64(FBMSK_ALPHA_ONLY) << 32;
    regpkt_add(c, rk, GSR_FRAME_1, frame, 1, 0, J_FRAME_PATCH_MASK);
    j_add(c, rk, GSR_TEXFLUSH, 1);
    // The page read as 8-bit texels: twice as many rows of the same width.
    const u64 tex = tex0(page >> 6, width(t), J_PSM_T8, width(t), 2 * height(t), 1) |
                    (cbp & 0x3fff) << 37 | TEX0_CLD_LOAD;
    regpkt_add(c, rk, GSR_TEX0_1, tex, 1, 1, J_PAGE_TEX0_PATCH_MASK);
  }
  rstate_set_prim_type(c, 6, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_viewport(c, s32(width(t)), s32(height(t)), 3);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  // Region repeat forces bit 3 of every texel column: each pixel reads its own blue byte.
  rstate_set_wrap_s(c, 3);
  rstate_set_wrap_t(c, 1);
  rstate_set_clamp_min_v(c, 0);
  rstate_set_clamp_max_v(c, 0);
  rstate_set_clamp_min_u(c, 247);
  rstate_set_clamp_max_u(c, 8);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, 0);
  rstate_emit(c);
  for (u32 k = 0; k < J_PAGE_COUNT; ++k) {
    const u32 rk = r0 + REGPKT_RECORD_BYTES * k;
    if (!j_pass_has_blocks(rk, J_PK_PAGE)) continue;
    regpkt_submit(c, rk);
    regpkt_submit(c, J_PK_PAGE);
  }
}
GUEST_FUNCTION(vu1draw_j_blue_to_alpha, 0x25c5c0)

void vu1draw_j_signed_accumulate(GuestContext& c, u32 t, u32 s1, u32 s2, u32 r, u64 colour,
                                 u32 mask, u8 sub) {
  using namespace ripple_passes_detail;
  rstate_set_viewport(c, s32(width(t)), s32(height(t)), 3);
  rstate_set_blend_enable(c, 0);
  rstate_emit(c);
  if (!building()) {
    const u32 frames[4] = {s2, t, s2, t}, textures[4] = {s1, s2, s1, s2};
    for (s32 k = 0; k < 4; ++k) {
      regpkt_patch(c, r, 2 * k, gs_addr(frames[k]) >> 13);
      regpkt_patch(c, r, 2 * k + 1, gs_addr(textures[k]) >> 8);
    }
    regpkt_submit(c, r);
    return;
  }
  // Textured strips end one texture width down (the Surfaces are square), flat ones at the
  // drawn Surface's height.
  const u32 n_s2 = width(s2) >> 6, n_t = width(t) >> 6;
  const u32 yend_s2 = height(s2) * 16, yend_t = height(t) * 16;
  const u32 vend_s1 = width(s1) * 16 + 8, vend_s2 = width(s2) * 16 + 8;
  const u64 fix_positive = sub != 0 ? j_alpha(J_ALPHA_DEST_MINUS_SOURCE, 0x81)
                                    : j_alpha(J_ALPHA_SOURCE_PLUS_DEST, 0x81);
  const u64 fix_negative = sub != 0 ? j_alpha(J_ALPHA_SOURCE_PLUS_DEST, 0x80)
                                    : j_alpha(J_ALPHA_DEST_MINUS_SOURCE, 0x80);
  // S2 modulated by the colour, blended into T (FRAME in one patch slot, TEX0 in the next).
  auto apply_part = [&](s32 slot, u64 alpha) {
    j_add_frame(c, r, t, mask, slot);
    j_add(c, r, GSR_TEXFLUSH, 1);
    j_add_tex0(c, r, s2, 0, slot + 1);
    j_add_prim(c, r, J_PRIM_TEXTURED_BLEND);
    j_add(c, r, GSR_ALPHA_1, alpha);
    j_add(c, r, GSR_RGBAQ, colour);
    j_textured_strips(c, r, n_t, vend_s2, yend_t);
  };
  // 1: S2 = S1.
  j_add_frame(c, r, s2, mask, 0);
  j_add(c, r, GSR_TEXFLUSH, 1);
  j_add(c, r, GSR_TEX1_1, 0);
  j_add_tex0(c, r, s1, 1, 1);
  j_textured_strips(c, r, n_s2, vend_s1, yend_s2);
  // 2: S2 = max(S1 - 128, 0).
  j_add_prim(c, r, J_PRIM_FLAT_BLEND);
  j_add(c, r, GSR_ALPHA_1, j_alpha(J_ALPHA_DEST_MINUS_SOURCE, 0x80));
  j_add(c, r, GSR_RGBAQ, J_RGBAQ_REST_BLUE);
  j_flat_strips(c, r, n_s2, yend_s2);
  // 3: the positive part, weighted, into T.
  apply_part(2, fix_positive);
  // 4: S2 = max(128 - S1, 0).
  j_add_frame(c, r, s2, mask, 4);
  j_add_prim(c, r, J_PRIM_FLAT);
  j_add(c, r, GSR_RGBAQ, J_RGBAQ_REST_BLUE);
  j_flat_strips(c, r, n_s2, yend_s2);
  j_add(c, r, GSR_TEXFLUSH, 1);
  j_add_tex0(c, r, s1, 1, 5);
  j_add_prim(c, r, J_PRIM_TEXTURED_BLEND);
  j_add(c, r, GSR_ALPHA_1, j_alpha(J_ALPHA_DEST_MINUS_SOURCE, 0x80));
  j_textured_strips(c, r, n_s2, vend_s1, yend_s2);
  // 5: the negative part, weighted, into T.
  apply_part(6, fix_negative);
  regpkt_submit(c, r);
}
GUEST_FUNCTION(vu1draw_j_signed_accumulate, 0x25b6a0)

}  // namespace guest
