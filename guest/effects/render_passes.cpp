// The effect render passes: per draw layer and pass kind, the entry that finds a camera of the
// layer in the render block, the main pass (first effect texture, straight into the colour
// target) and the off-screen pass (second texture, a half-size surface framed by the capture
// and composite draws), and the common body that draws every slot of a block: a private copy of
// the camera, the render state, and the listed emitters by renderer in three sections, quads
// (VU1 program 22), sprites (program 20) and ribbons (program 23).
#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/system/system.h"

namespace guest {
namespace render_passes_detail {

constexpr u32 PASSES = 0x1fefd0, ENTRY = 0x2002f0;
// Camera fields: near distance, draw layer, the y of the camera matrix's rows 0..2, the
// world-to-screen and view matrices, the viewport block.
constexpr u32 CAM_NEAR = 0, CAM_LAYER = 24, CAM_ROW_Y = 1060, CAM_WORLD_TO_SCREEN = 1376,
              CAM_VIEW = 1568, CAM_VIEWPORT = 1888;
constexpr u32 VIEWPORT_MODE_TARGET = 4;
constexpr u32 PRIM_STRIP = 4, PRIM_SPRITE = 6;
constexpr u32 VU1_SPRITES = 20, VU1_QUADS = 22;
constexpr u32 PASS_OFFSCREEN = 1;
constexpr u8 PK_SPRITE = 0, PK_QUAD = 4, PK_CURVE = 3, PK_TRAIL = 1;

void set_mode(GuestContext& c, u32 mode) {
  cxx_vcall(c, mem_load32(DPK_VIF1_CONTEXT_WORD), DPK_OP_SET_STAGING, mode);
}

// Each listed emitter of the current pass kind whose parameters pass `take`, in list order.
template <typename Take, typename Draw>
void each_listed(GuestContext& c, u32 list, u32 n, Take&& take, Draw&& draw) {
  for (u32 i = 0; i < n; ++i, guest_back_edge(c, PASSES)) {
    const u32 e = mem_load32(list + 4 + 4 * i);
    const u32 kind = (mem_load16(e + EM_STATUS) & EMF_PASS_MASK) >> EMF_PASS_SHIFT;
    if (kind != mem_load32(PS_CURRENT_PASS_KIND)) continue;
    const u32 params = mem_load32(e + EM_PARAMS);
    const u8 kind_byte = mem_load8(params + EP_FREE_KIND);
    if (take(u8(kind_byte & 15), u8(kind_byte >> 4), mem_load8(params + EP_SPRITE_PATH) & 1))
      draw(e, u32(kind_byte >> 4));
  }
}

void draw_slot(GuestContext& c, u32 list, u32 key, u32 cam, u32 view) {
  // A list holds at most 1024 emitters: a count outside that lists none.
  u32 n = mem_load32(list);
  if (n > FRB_LIST_CAPACITY) {
    fx_left_out("render list count", list, s32(n));
    n = 0;
  }
  const bool offscreen = mem_load32(PS_CURRENT_PASS_KIND) == PASS_OFFSCREEN;
  camera_init_copy(c, cam, key);
  if (offscreen)
    camera_set_viewport(c, cam, s32(rstate_get_target_width(c)), s32(rstate_get_target_height(c)),
                        0, 0, s32(VIEWPORT_MODE_TARGET));
  mem_store32(PS_BILLBOARD_COUNT0, 0);
  mem_store32(PS_BILLBOARD_COUNT1, 0);
  set_mode(c, 0);
  disp_scissor_from_rect(c, cam + CAM_VIEWPORT, 0);
  rstate_set_blend_enable(c, mem_load8(PS_BLEND_FLAG));
  rstate_set_texture_enable(c, 1);
  rstate_set_depth_test(c, 2);
  rstate_set_depth_write(c, 0);
  if (offscreen) rstate_set_depth_test(c, 1);
  rstate_set_prim_type(c, PRIM_STRIP, 0);
  rstate_emit(c);

  // Quads.
  vu1prog_acquire(c, VU1_QUADS);
  set_mode(c, 1);
  each_listed(c, list, n, [](u8 k, u8, u32) { return k == PK_QUAD; },
              [&](u32 e, u32) { fx_render_oriented_quads(c, e, cam, 0); });
  each_listed(c, list, n, [](u8 k, u8 m, u32) { return k == PK_SPRITE && m == 0; },
              [&](u32 e, u32) { fx_billboard_list_collect(c, e, cam); });
  if (mem_load32(PS_BILLBOARD_COUNT1) != 0) fx_billboard_list_sort(c, 1);
  if (mem_load32(PS_BILLBOARD_COUNT1) != 0) fx_render_billboard_list(c, 0, cam);
  each_listed(c, list, n, [](u8 k, u8 m, u32 path) { return k == PK_SPRITE && m != 0 && path; },
              [&](u32 e, u32 m) { fx_render_billboards(c, e, cam, m, 0); });

  // Sprites.
  set_mode(c, 0);
  rstate_set_prim_type(c, PRIM_SPRITE, 0);
  rstate_emit(c);
  vu1prog_acquire(c, VU1_SPRITES);
  particle_vu1_setup(c, cam + CAM_VIEW, cam + CAM_WORLD_TO_SCREEN, cam + CAM_VIEWPORT,
                     mem_loadf(cam + CAM_NEAR));
  particle_pass_begin(c);
  set_mode(c, 1);
  if (mem_load32(PS_BILLBOARD_COUNT0) != 0) fx_billboard_list_sort(c, 0);
  set_mode(c, 0);
  if (mem_load32(PS_BILLBOARD_COUNT0) != 0) fx_render_sprite_list(c, 0);
  each_listed(c, list, n, [](u8 k, u8 m, u32 path) { return k == PK_SPRITE && m != 0 && !path; },
              [&](u32 e, u32 m) { fx_render_sprites(c, e, cam, m, 0); });
  particle_pass_end(c);

  // Ribbons.
  rstate_set_prim_type(c, PRIM_STRIP, 0);
  rstate_emit(c);
  draw_copy_qwords(view, cam + CAM_WORLD_TO_SCREEN, 4);
  for (u32 i = 0; i < 3; ++i) mem_store32(view + 64 + 4 * i, mem_load32(cam + CAM_ROW_Y + 16 * i));
  mem_store32(view + 76, 0);
  fx_ribbon_upload_view(c, view, view + 64, mem_loadf(cam + CAM_NEAR));
  using Renderer = void (*)(GuestContext&, u32, u32);
  for (const auto& pass : {std::pair<u8, Renderer>{PK_CURVE, fx_render_curve_ribbons},
                           {PK_TRAIL, fx_render_trail_ribbons}}) {
    fx_ribbon_begin(c);
    each_listed(c, list, n, [kind = pass.first](u8 k, u8, u32) { return k == kind; },
                [&, renderer = pass.second](u32 e, u32) { renderer(c, e, cam); });
    fx_ribbon_end(c);
  }
  if (offscreen) disp_scissor_from_rect(c, key + CAM_VIEWPORT, 1);
  set_mode(c, 1);
}

// The texture state both passes start from: linear filtering, modulate, colour and alpha from
// the texture.
void push_texture_state(GuestContext& c) {
  texstate_push(c);
  texstate_set_filter(c, 1, 1);
  texstate_set_tfx(c, 0);
  texstate_set_tcc(c, 1);
}

void alpha_above_zero(GuestContext& c) {
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, 0);
}

u32 atlas() { return mem_load32(mem_load32(PS_EFFECT_DATA) + ED_ATLAS); }

}  // namespace render_passes_detail

using namespace render_passes_detail;

u32 fx_render_block_slot_list(GuestContext&, u32 block, s32 k) {
  if (k < 0 || k >= fx_render_block_slots(block)) return 0;
  return block + FRB_LISTS + 4 * (1025 * u32(k));
}
GUEST_FUNCTION(fx_render_block_slot_list, 0x204c20)

// Only the block's eight slots are drawn, and a slot without a camera is passed over.
void fx_render_passes(GuestContext& c, s32 layer, u32 block) {
  if (fx_render_block_slots(block) <= 0) return;
  GuestFrame frame(c, CAMERA_BYTES + 80);
  const u32 cam = frame.at(0), view = frame.at(CAMERA_BYTES);
  for (s32 k = 0; k < fx_render_block_slots(block); ++k, guest_back_edge(c, PASSES)) {
    const u32 list = fx_render_block_slot_list(c, block, k);
    const u32 key = mem_load32(block + FRB_KEYS + 4 * u32(k));
    if (key == 0 || s32(mem_load32(key + CAM_LAYER)) != layer) continue;
    draw_slot(c, list, key, cam, view);
  }
}
GUEST_FUNCTION(fx_render_passes, 0x1fefd0)

void fx_render_main_pass(GuestContext& c, s32 layer, u32 block) {
  const u32 t = mem_load32(atlas() + FTA_SURFACE_A);
  push_texture_state(c);
  render_tex_acquire(c, t, 1, 0, 0, 0);
  mem_store32(PS_SLOT_INDEX_OFFSET, 0);
  if (mem_load32(block + FRB_PAGE_COUNT_A) != 0) fx_tex_upload_pages(c, block, t);
  render_tex_bind(c, t, 0, 0);
  rstate_push(c);
  rstate_load_defaults(c);
  alpha_above_zero(c);
  rstate_emit(c);
  fx_render_passes(c, layer, block);
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
  render_tex_release_b(c, t);
}
GUEST_FUNCTION(fx_render_main_pass, 0x1ff570)

void fx_render_offscreen_pass(GuestContext& c, s32 layer, u32 block) {
  const u32 a = atlas(), t2 = mem_load32(a + FTA_SURFACE_B);
  push_texture_state(c);
  const bool paged = (mem_load32(t2 + SURFACE_PAGED) & 1) != 0;
  render_tex_acquire(c, t2, 1, paged ? 0 : 3, 0, 0);
  mem_store32(PS_SLOT_INDEX_OFFSET, mem_load32(a + FTA_SECOND_SLOT));
  if (mem_load32(block + FRB_PAGE_COUNT_B) != 0 && paged) fx_tex_upload_pages2(c, block, t2);
  render_tex_bind(c, t2, 0, 0);
  u32 w = u32(rstate_get_viewport_width(c)) >> 1;
  if (w & 63) w = (w + 64) & ~63u;
  const u32 h = u32(rstate_get_viewport_height(c)) >> 1;
  GuestFrame frame(c, SURFACE_HEADER_BYTES);
  const u32 o = frame.at(0);
  surface_init(c, o, 1, w, h, 0);
  render_tex_acquire(c, o, 1, 0, 0, 0);
  fx_offscreen_capture(c, o);
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_color_target(c, o);
  alpha_above_zero(c);
  rstate_set_alpha_correction(c, 1);
  fx_render_passes(c, layer, block);
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
  fx_offscreen_composite(c, o);
  render_tex_release_b(c, o);
  render_tex_release_b(c, t2);
}
GUEST_FUNCTION(fx_render_offscreen_pass, 0x200110)

// A pass kind names one of the three render blocks; any other names none.
void fx_render_pass_entry(GuestContext& c, s32 layer, u32 kind) {
  if (kind >= FX_PASS_KINDS) {
    fx_left_out("effect pass of kind", kind, s32(kind));
    return;
  }
  const u32 block = FX_RENDER_BLOCKS + FX_RENDER_BLOCK_BYTES * kind;
  if (mem_load32(PS_EFFECT_DATA) == 0) return;
  const s32 used = fx_render_block_slots(block);
  if (used == 0) return;
  bool found = false;
  for (s32 i = 0; i < used; ++i, guest_back_edge(c, ENTRY)) {
    const u32 key = mem_load32(block + FRB_KEYS + 4 * u32(i));
    if (key != 0 && s32(mem_load32(key + CAM_LAYER)) == layer) found = true;
  }
  if (!found) return;
  mem_store32(PS_CURRENT_PASS_KIND, kind);
  if (kind == PASS_OFFSCREEN) {
    if (mem_load32(atlas() + FTA_SURFACE_B) != 0) fx_render_offscreen_pass(c, layer, block);
  } else {
    fx_render_main_pass(c, layer, block);
  }
}
GUEST_FUNCTION(fx_render_pass_entry, 0x2002f0)

}  // namespace guest
