// Decal composition: up to three source textures, each stretched into up to ten rectangles of
// a 256 x 256 target. Only drawing commands are built: the render state once, then per source
// its texture state and one packet of textured sprites in the VIF1 stream.
#include "guest/model/model.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace decal_detail {

constexpr u32 DC_DECAL_GROUP_BYTES = 160, DC_DECAL_RECT_BYTES = 16, DC_DECAL_GROUPS = 3;
constexpr u32 DC_DECAL_RECTS = DC_DECAL_GROUP_BYTES / DC_DECAL_RECT_BYTES;  // 10 a group
constexpr u32 DC_HOLDER_RESOURCE = 20;
constexpr u32 DC_DECAL_TARGET_SIZE = 256;
constexpr u32 DC_VIFCODE_DIRECT = 0x50000000;
constexpr u32 DC_QW_PER_RECT = 6;
// GIF tag: EOP, PACKED, three registers ST (2), RGBAQ (1), XYZF2 (4).
constexpr u32 DC_GIFTAG_EOP = 0x8000, DC_GIFTAG_NLOOP_MASK = 0x7fff, DC_GIFTAG_NREG3 = 0x30000000;
constexpr u32 DC_GIFTAG_REGS = 0x412;
constexpr u32 DC_XYZF2_NO_KICK = 0x8000;

inline void put_st(u32 q, f32 st) {
  mem_storef(q, st);
  mem_storef(q + 4, st);
  mem_storef(q + 8, 1.0f);
}
// A corner measured from the target's far corner, in 12.4 fixed point.
inline void put_xy(u32 q, u32 x, u32 y, u32 adc) {
  mem_store32(q, (DC_DECAL_TARGET_SIZE - x) << 4);
  mem_store32(q + 4, (DC_DECAL_TARGET_SIZE - y) << 4);
  mem_store32(q + 12, adc);
}

// Group k's count, read once for its packet and its loop: a group holds ten rectangles, so a
// count above ten draws its ten, and a negative one none.
u32 dc_group_count(u32 obj, u32 k) {
  const s32 n = s32(mem_load32(obj + MO_DECAL_COUNTS + 4 * k));
  if (n >= 0 && n <= s32(DC_DECAL_RECTS)) return u32(n);
  const u32 drawn = n < 0 ? 0 : DC_DECAL_RECTS;
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[model] model object at %08x: decal group %u counts %d rectangles, of its %u: "
               "%u are drawn\n",
               obj, k, n, DC_DECAL_RECTS, drawn);
  return drawn;
}

}  // namespace decal_detail

void model_obj_draw_decals(GuestContext& c, u32 obj, u32 target) {
  using namespace decal_detail;
  rstate_set_color_target(c, target);
  rstate_set_viewport(c, DC_DECAL_TARGET_SIZE, DC_DECAL_TARGET_SIZE, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_texture_enable(c, 1);
  rstate_set_prim_type(c, 6, 0);
  rstate_emit(c);
  for (u32 k = 0; k < DC_DECAL_GROUPS; ++k) {
    const u32 n = dc_group_count(obj, k);
    if (n == 0) continue;
    const u32 holder = mem_load32(obj + MO_DECAL_TEX_HOLDERS + 4 * k);
    // No holder, or one that is no object the directory made of the data class, names no Surface
    // to acquire (the texture's use would write GS addresses into whatever its word names); nor
    // does a holder of no Surface: its decals are left out.
    const bool held = holder != 0 && res_holder_of(holder, RES_CLASS_SURFACE);
    const u32 surface = held ? mem_load32(holder + DC_HOLDER_RESOURCE) : 0;
    if (surface == 0) {
      static host::DiagLimit limit(16);
      if (limit.take())
        host::diag("[model] model object at %08x: decal group %u: %s: its rectangles are not "
                   "drawn\n",
                   obj, k,
                   holder == 0 ? "no texture holder"
                   : !held     ? ("texture holder " + res_holder_refusal(holder)).c_str()
                               : "no source texture");
      continue;
    }
    render_tex_acquire(c, surface, TEX_POOL_TRANSIENT, TEX_PART_IMAGE | TEX_PART_PALETTE,
                       TEX_LEVELS_ALL, 0);
    render_tex_bind(c, surface, 0, 0);
    texstate_set_filter(c, 1, 1);
    texstate_set_tfx(c, 1);
    texstate_set_tcc(c, 1);
    texstate_emit(c);
    const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
    const u32 qwc = DC_QW_PER_RECT * n + 1;
    const u32 tag = dmapkt_open_cnt(c, vif1, qwc, 0, DC_VIFCODE_DIRECT | qwc);
    for (u32 i = 0; i < 16; i += 4) mem_store32(tag + i, 0);
    mem_store32(tag, ((2 * n) & DC_GIFTAG_NLOOP_MASK) | DC_GIFTAG_EOP);
    mem_store32(tag + 4, DC_GIFTAG_NREG3);
    mem_store32(tag + 8, DC_GIFTAG_REGS);
    u32 p = tag + 16;
    for (u32 j = 0; j < n; ++j, p += 16 * DC_QW_PER_RECT) {
      const u32 rect = obj + MO_DECAL_RECTS + DC_DECAL_GROUP_BYTES * k + DC_DECAL_RECT_BYTES * j;
      put_st(p, 0.0f);
      put_xy(p + 32, mem_load32(rect), mem_load32(rect + 4), DC_XYZF2_NO_KICK);
      put_st(p + 48, 1.0f);
      put_xy(p + 80, mem_load32(rect + 8), mem_load32(rect + 12), 0);
      guest_back_edge(c, 0);
    }
    dmapkt_close_cnt(c, vif1, p);
    render_tex_release_a(c, surface);
  }
}

}  // namespace guest
