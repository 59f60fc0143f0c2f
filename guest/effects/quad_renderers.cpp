// The three renderers that draw one textured quad per particle or list entry through the quad
// program: oriented quads turned freely by each particle's Euler angles, billboards facing the
// camera rolled by each particle's angle, and the frame's billboard list 1.
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/quad_batch.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/render/render.h"

namespace guest {
namespace quad_renderers_detail {

using namespace quad_batch;

// Each renderer returns early when it has nothing to draw, then emits its blend state, sends the
// corner prologue, opens a batch and walks its items. An item of positive size gets its transform
// composed at QUAD_MATRIX in scratchpad, and the record copies it into the packet before the next
// item overwrites it. Batch carries the write position and record count from item to item. step
// runs after skipped items too; once it returns false the last batch is already closed, so finish
// must not follow.
constexpr u32 ORIENTED = 0x200bb0, BILLBOARDS = 0x202d80, BILLBOARD_LIST = 0x202440;
// Scratchpad work area of the oriented quads: rotation, pivot translation, emitter frame.
constexpr u32 OQ_ROTATION = 0x70000040, OQ_PIVOT = 0x70000080, OQ_FRAME = 0x700000c0;
constexpr f32 BYTE_TO_UNIT = 0.003921569f;

// Writes x, y, z of row 3 as raw words and leaves its w alone, so the caller must already have a
// valid w there.
void set_translation(u32 m, u32 xyz) {
  for (u32 i = 0; i < 3; ++i) mem_store32(m + 48 + 4 * i, mem_load32(xyz + 4 * i));
}

// (cos a, sin a) from the game's table.
void cos_sin(GuestContext& c, f32 degrees, f32& cs, f32& sn) {
  // The result comes back in VU0 register vf12, cosine in x and sine in y, so it is read out
  // before the next call replaces it.
  math_cossin_vu0(c, fpu_mul(degrees, pbhv::DEG_TO_RAD), FX_SINCOS_TABLE);
  cs = c.vf[12].f[0];
  sn = c.vf[12].f[1];
}

// Rotation about x by a, then y by b, then z by c (row vectors), at OQ_ROTATION.
void euler_rotation(GuestContext& c, u32 p) {
  f32 ca, sa, cb, sb, cc, sc;
  cos_sin(c, mem_loadf(p + PT_ORIENT), ca, sa);
  cos_sin(c, mem_loadf(p + PT_ORIENT + 4), cb, sb);
  cos_sin(c, mem_loadf(p + PT_ORIENT + 8), cc, sc);
  // The products of the three rotations are written out by hand. With a = b = 0 and c = 90 degrees
  // the rows become (0, 1, 0), (-1, 0, 0), (0, 0, 1).
  const f32 sasb = fpu_mul(sa, sb), casb = fpu_mul(ca, sb);
  fx_store_floats(OQ_ROTATION, fpu_mul(cb, cc), fpu_mul(cb, sc), -sb, 0.0f);
  fx_store_floats(OQ_ROTATION + 16, fpu_sub(fpu_mul(sasb, cc), fpu_mul(ca, sc)),
                  fpu_add(fpu_mul(sasb, sc), fpu_mul(ca, cc)), fpu_mul(sa, cb), 0.0f);
  fx_store_floats(OQ_ROTATION + 32, fpu_add(fpu_mul(casb, cc), fpu_mul(sa, sc)),
                  fpu_sub(fpu_mul(casb, sc), fpu_mul(sa, cc)), fpu_mul(ca, cb), 0.0f);
  fx_store_floats(OQ_ROTATION + 48, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The camera-facing basis at m: rows 0..2 of the camera's matrix and (0, 0, 0, row 3 w).
void billboard_basis(u32 camera, u32 m) {
  draw_copy_qwords(m, camera + FXCAM_BASIS, 3);
  fx_store_floats(m + 48, 0.0f, 0.0f, 0.0f, mem_loadf(camera + FXCAM_BASIS_W));
}

// F at QUAD_MATRIX for a billboard of size s rolled by `roll` about `axis`, at position xyz.
void billboard_matrix(GuestContext& c, u32 camera, u32 axis, f32 roll, f32 s, u32 xyz) {
  billboard_basis(camera, QUAD_MATRIX);
  mat4_rotate_axis(c, QUAD_MATRIX, axis, roll);
  mat4_scale(c, QUAD_MATRIX, s, s, s);
  // Written after the roll and the scale so that neither moves the position, and before the screen
  // matrix, which must act on it.
  set_translation(QUAD_MATRIX, xyz);
  mat4_mul_inplace(c, QUAD_MATRIX, camera + FXCAM_SCREEN);
}

// The roll axis: the x, y, z of the basis row 1, copied to `at`.
void roll_axis(u32 camera, u32 at) { draw_copy_qwords(at, camera + FXCAM_BASIS + 16, 1); }

}  // namespace quad_renderers_detail

using namespace quad_renderers_detail;

// False means m is plain identity and particle positions need no emitter transform. Otherwise m
// holds the emitter's position, with its matrix too unless EPF_POSITION_RAW is set.
bool fx_emitter_frame(GuestContext& c, u32 e, u32 params, u32 m) {
  mat4_identity(c, m);
  const u8 flags = mem_load8(params + EP_FLAGS);
  if ((flags & EPF_LOCAL) == 0) return false;
  if ((flags & EPF_POSITION_RAW) == 0) draw_copy_qwords(m, e + EM_MATRIX, 4);
  set_translation(m, e + EM_POSITION);
  return true;
}

// Transforms pos in place. Its w is forced to 1 first, so that the translation in row 3 counts in
// full.
void fx_frame_point(GuestContext& c, u32 m, u32 pos) {
  mem_storef(pos + 12, 1.0f);
  for (u32 r = 0; r < 4; ++r) vu0::lqc2(c, 1 + r, m + 16 * r);
  vu0::lqc2(c, 5, pos);
  vu0::mat_row(c, 5, 1, 2, 3, 4, 5);
  vu0::sqc2(c, 5, pos);
}

void fx_render_oriented_quads(GuestContext& c, u32 e, u32 camera, u32 dim) {
  if (mem_load16(e + EM_LIVE) == 0) return;
  const u32 params = mem_load32(e + EM_PARAMS);
  if (dim != 0) {
    rstate_set_blend_preset(c, 1);
  } else {
    // The high nibble picks the blend: 0x14 gives case 1. Values above 2 keep the blend already
    // set.
    switch (mem_load8(params + EP_FREE_KIND) >> 4) {
      case 0: rstate_set_blend_preset(c, 1); break;
      case 1: rstate_set_blend(c, 0, 2, 0, 1, 0); break;
      case 2: rstate_set_blend(c, 0, 1, 2, 2, 128); break;
      default: break;
    }
  }
  rstate_set_blend_enable(c, mem_load8(PS_BLEND_FLAG));
  rstate_emit(c);

  const u32 a = mem_load32(e + EM_SPAWNER);
  // The corners sit half an extent either side of the origin: an extent of 4 gives -2 and 2.
  const f32 hx = fpu_mul(0.5f, mem_loadf(a + BR_QUAD_EXTENT_X));
  const f32 hy = fpu_mul(0.5f, mem_loadf(a + BR_QUAD_EXTENT_Y));
  prologue(c, {{-hx, hy, 0.0f, 0x8000}, {hx, hy, 0.0f, 0x8000}, {-hx, -hy, 0.0f, 0},
               {hx, -hy, 0.0f, 0}});

  // The result can be ignored, because an identity frame leaves the product below equal to the
  // screen matrix. That product is made once here, not per particle.
  fx_emitter_frame(c, e, params, OQ_FRAME);
  mat4_mul_inplace(c, OQ_FRAME, camera + FXCAM_SCREEN);

  Batch b = open_first(c, camera);
  const bool cross_fade = (mem_load8(params + EP_FRAME_FLAGS) & EPA_CROSS_FADE) != 0;
  for (u32 p = mem_load32(e + EM_HEAD); p != 0; guest_back_edge(c, ORIENTED)) {
    const f32 s = mem_loadf(p + PT_SIZE);
    if (!(s <= 0.0f)) {
      fx_store_floats(QUAD_MATRIX, s, 0.0f, 0.0f, 0.0f);
      fx_store_floats(QUAD_MATRIX + 16, 0.0f, s, 0.0f, 0.0f);
      fx_store_floats(QUAD_MATRIX + 32, 0.0f, 0.0f, s, 0.0f);
      fx_store_floats(QUAD_MATRIX + 48, 0.0f, 0.0f, 0.0f, 1.0f);
      euler_rotation(c, p);
      mat4_mul_inplace(c, QUAD_MATRIX, OQ_ROTATION);
      // Set after the rotation, so the particle's position is not turned with its quad.
      set_translation(QUAD_MATRIX, p + PT_POSITION);
      mat4_identity(c, OQ_PIVOT);
      fx_store_floats(OQ_PIVOT + 48, -mem_loadf(a + BR_QUAD_PIVOT),
                      -mem_loadf(a + BR_QUAD_PIVOT + 4), 0.0f, 1.0f);
      // Applied ahead of scale and rotation, the negated pivot moves that point of the quad to the
      // origin, so the quad turns about it and it lands on the particle's position.
      mat4_premul_inplace(c, QUAD_MATRIX, OQ_PIVOT);
      mat4_mul_inplace(c, QUAD_MATRIX, OQ_FRAME);
      particle_records(c, b, p, cross_fade, dim != 0);
    }
    // Advanced before step, which has to know whether another particle follows.
    p = mem_load32(p + PT_NEXT);
    // Cross-fading adds two records per particle, so the batch must keep room for a pair.
    if (!step(c, b, cross_fade, p != 0)) return;
  }
  finish(c, b);
}
GUEST_FUNCTION(fx_render_oriented_quads, 0x200bb0)

void fx_render_billboards(GuestContext& c, u32 e, u32 camera, u32, u32 dim) {
  if (mem_load16(e + EM_LIVE) == 0) return;
  const u32 params = mem_load32(e + EM_PARAMS);
  if (dim != 0) {
    rstate_set_blend(c, 0, 1, 0, 1, 0);
  } else {
    switch (mem_load8(params + EP_FREE_KIND) >> 4) {
      case 1: rstate_set_blend(c, 0, 2, 0, 1, 0); break;
      case 2: rstate_set_blend(c, 0, 1, 2, 2, 128); break;
      default: break;
    }
  }
  rstate_emit(c);

  GuestFrame frame(c, 96);
  const u32 l = frame.at(0), axis = frame.at(64), pos = frame.at(80);
  const bool local = fx_emitter_frame(c, e, params, l);
  prologue(c, BILLBOARD_CORNERS);
  Batch b = open_first(c, camera);
  // The billboard corners all have y 0, so basis row 1 is the axis their plane turns about and the
  // roll keeps the quad facing the camera.
  roll_axis(camera, axis);
  const bool cross_fade = (mem_load8(params + EP_FRAME_FLAGS) & EPA_CROSS_FADE) != 0;
  for (u32 p = mem_load32(e + EM_HEAD); p != 0; guest_back_edge(c, BILLBOARDS)) {
    const f32 s = mem_loadf(p + PT_SIZE);
    if (!(s <= 0.0f)) {
      // Works on a copy, since fx_frame_point overwrites its input and the particle must keep its
      // own position.
      draw_copy_qwords(pos, p + PT_POSITION, 1);
      mem_storef(pos + 12, 1.0f);
      if (local) fx_frame_point(c, l, pos);
      billboard_matrix(c, camera, axis, mem_loadf(p + PT_ROTATION), s, pos);
      particle_records(c, b, p, cross_fade, dim != 0);
    }
    p = mem_load32(p + PT_NEXT);
    if (!step(c, b, cross_fade, p != 0)) return;
  }
  finish(c, b);
}
GUEST_FUNCTION(fx_render_billboards, 0x202d80)

void fx_render_billboard_list(GuestContext& c, u32 dim, u32 camera) {
  u32 list;
  s32 count;
  if (!fx_billboard_list_span(1, &list, &count) || count < 1) return;
  rstate_set_blend_preset(c, 1);
  rstate_emit(c);
  prologue(c, BILLBOARD_CORNERS);
  Batch b = open_first(c, camera);
  GuestFrame frame(c, 16);
  const u32 axis = frame.at(0);
  roll_axis(camera, axis);
  // Runs from the last entry to the first, so i == 0 is the final item and step gets no more.
  for (s32 i = count - 1; i >= 0; --i, guest_back_edge(c, BILLBOARD_LIST)) {
    const u32 en = list + BB_BYTES * u32(i);
    const f32 s = mem_loadf(en + BB_SIZE);
    if (!(s <= 0.0f)) {
      billboard_matrix(c, camera, axis, mem_loadf(en + BB_ROLL), s, en + BB_POSITION);
      f32 rgba[4];
      // Scales colour bytes to about 0..1: 51 becomes about 0.2.
      for (u32 k = 0; k < 4; ++k)
        rgba[k] = fpu_mul(f32(mem_load8(en + BB_COLOUR + k)), BYTE_TO_UNIT);
      // Only the low byte of dim counts here.
      if (u8(dim) != 0) rgba[3] = fpu_mul(rgba[3], DIM_ALPHA);
      record(c, b, QUAD_MATRIX, rgba, s32(mem_load32(en + BB_SLOT)), mem_load8(en + BB_MIRROR1),
             mem_load8(en + BB_MIRROR2));
    }
    if (!step(c, b, false, i != 0)) return;
  }
  // Reached when the last step left a batch open, which may be empty if sizes of zero or less were
  // skipped.
  finish(c, b);
}
GUEST_FUNCTION(fx_render_billboard_list, 0x202440)

}  // namespace guest
