// The two renderers of the sprite program: the particles of one emitter, and billboard list 0
// (sorted, drawn from its largest depth key down), as colour, texture-rectangle and place
// records in the particle system's sprite batches.
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/quad_batch.h"
#include "guest/math/math.h"
#include "guest/render/render.h"

namespace guest {
namespace sprite_renderers_detail {

constexpr u32 SPRITES = 0x201d50, SPRITE_LIST = 0x2021b0;
// Record: colour, texture corners (s_a, t_a, s_b, t_b), place (x, y, z, size).
constexpr u32 SR_COLOUR = 0, SR_TEXTURE = 16, SR_PLACE = 32, SR_BYTES = 48;
constexpr f32 SPRITE_COLOUR_SCALE = 128.0f, SPRITE_BYTE_MAX = 255.0f;

// The corners of slot entry s, swapped in u and in v by the two mirror flags.
void texture(u32 rec, u32 s, bool mu, bool mv) {
  const u32 s0 = mem_load32(s), t0 = mem_load32(s + 4), s1 = mem_load32(s + 8),
            t1 = mem_load32(s + 12);
  mem_store32(rec + SR_TEXTURE, mu ? s1 : s0);
  mem_store32(rec + SR_TEXTURE + 4, mv ? t1 : t0);
  mem_store32(rec + SR_TEXTURE + 8, mu ? s0 : s1);
  mem_store32(rec + SR_TEXTURE + 12, mv ? t0 : t1);
}

void place(u32 rec, u32 xyz, u32 size_word) {
  for (u32 i = 0; i < 3; ++i) mem_store32(rec + SR_PLACE + 4 * i, mem_load32(xyz + 4 * i));
  mem_store32(rec + SR_PLACE + 12, size_word);
}

void colour(u32 rec, const f32 (&rgba)[4]) {
  for (u32 k = 0; k < 4; ++k) mem_storef(rec + SR_COLOUR + 4 * k, rgba[k]);
}

}  // namespace sprite_renderers_detail

using namespace sprite_renderers_detail;

void fx_render_sprites(GuestContext& c, u32 e, u32, u32, u32 dim) {
  if (mem_load16(e + EM_LIVE) == 0) return;
  const u32 params = mem_load32(e + EM_PARAMS);
  if (dim != 0) {
    rstate_set_blend(c, 0, 1, 0, 1, 0);
  } else {
    switch (mem_load8(params + EP_FREE_KIND) >> 4) {
      case 2: rstate_set_blend(c, 0, 1, 2, 2, 128); break;
      case 1: rstate_set_blend(c, 0, 2, 0, 1, 0); break;
      default: break;
    }
  }
  rstate_emit(c);
  // A live count over an empty list leaves this batch open: nothing of it is sent.
  u32 rec = particle_batch_open(c), n = 0;
  const u32 limit = particle_batch_capacity(c);
  const bool fade = (mem_load8(params + EP_FRAME_FLAGS) & EPA_CROSS_FADE) != 0;

  GuestFrame frame(c, 80);
  const u32 m = frame.at(0), pos = frame.at(64);
  const bool local = fx_emitter_frame(c, e, params, m);

  for (u32 p = mem_load32(e + EM_HEAD); p != 0; guest_back_edge(c, SPRITES)) {
    draw_copy_qwords(pos, p + PT_POSITION, 1);
    if (local) fx_frame_point(c, m, pos);
    const bool mu = mem_load8(p + PT_MIRROR1) != 0, mv = mem_load8(p + PT_MIRROR2) == 0;
    const u32 size = mem_load32(p + PT_SIZE);
    f32 rgba[4];
    for (u32 k = 0; k < 4; ++k)
      rgba[k] = fpu_mul(SPRITE_COLOUR_SCALE, mem_loadf(p + PT_COLOUR + 4 * k));
    if (dim != 0) rgba[3] = fpu_mul(rgba[3], quad_batch::DIM_ALPHA);
    colour(rec, rgba);
    texture(rec, particle_slot_addr(c, s32(mem_load8(p + PT_SLOT))), mu, mv);
    place(rec, pos, size);
    n += 1;
    rec += SR_BYTES;
    if (fade) {
      const f32 t = fpu_div(fpu_cvt_s(s32(mem_load8(p + PT_FRAME_BLEND))), SPRITE_BYTE_MAX);
      const f32 a = rgba[3];
      mem_storef(rec - SR_BYTES + SR_COLOUR + 12, fpu_mul(fpu_sub(1.0f, t), a));
      // The pair may be split across two batches.
      if (n == limit) {
        particle_batch_close(c, n, rec);
        rec = particle_batch_open(c);
        n = 0;
      }
      rgba[3] = fpu_mul(t, a);
      colour(rec, rgba);
      texture(rec, particle_slot_addr(c, s32(mem_load8(p + PT_SLOT_NEXT))), mu, mv);
      place(rec, pos, size);
      n += 1;
      rec += SR_BYTES;
    }
    p = mem_load32(p + PT_NEXT);
    if (p == 0 || n == limit) {
      particle_batch_close(c, n, rec);
      if (p != 0) {
        rec = particle_batch_open(c);
        n = 0;
      }
    }
  }
}
GUEST_FUNCTION(fx_render_sprites, 0x201d50)

void fx_render_sprite_list(GuestContext& c, u32 dim) {
  u32 list;
  s32 count;
  if (!fx_billboard_list_span(0, &list, &count) || count <= 0) return;
  rstate_set_blend_preset(c, 1);
  rstate_emit(c);
  u32 rec = particle_batch_open(c), n = 0;
  const u32 limit = particle_batch_capacity(c);
  for (s32 i = count - 1; i >= 0; --i, guest_back_edge(c, SPRITE_LIST)) {
    const u32 en = list + BB_BYTES * u32(i);
    f32 rgba[4];
    for (u32 k = 0; k < 4; ++k) rgba[k] = fpu_cvt_s(s32(mem_load8(en + BB_COLOUR + k)));
    if (dim != 0) rgba[3] = fpu_mul(rgba[3], quad_batch::DIM_ALPHA);
    colour(rec, rgba);
    texture(rec, particle_slot_addr(c, s32(mem_load32(en + BB_SLOT))),
            mem_load8(en + BB_MIRROR1) != 0, mem_load8(en + BB_MIRROR2) != 0);
    place(rec, en + BB_POSITION, mem_load32(en + BB_SIZE));
    n += 1;
    rec += SR_BYTES;
    if (i == 0 || n == limit) {
      particle_batch_close(c, n, rec);
      if (i != 0) rec = particle_batch_open(c);
      n = 0;
    }
  }
}
GUEST_FUNCTION(fx_render_sprite_list, 0x2021b0)

}  // namespace guest
