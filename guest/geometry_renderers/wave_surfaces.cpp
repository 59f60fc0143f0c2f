// Module i's state: the wave parameters, the five draw slots bound to draw type 0x8010 (each an
// element, a batch and a texture record that a submission points at its shape, matrix copy and
// mask), the begin and end callbacks of the type and the batch callback that selects the mask.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace wave_surfaces_detail {

// The batch stride must equal DBATCH_BYTES, by which i_records_known in the draw tells a slot's
// batch from a foreign one.
constexpr u32 I_ELEMENT_BYTES = 16, I_BATCH_BYTES = 40, I_TEXTURE_BYTES = 16, I_MATRIX_BYTES = 64;
constexpr u16 I_ELEMENT_WORD0 = 3, I_BATCH_SIZE = 64;

// These address helpers check no range: n must be below I_SLOTS.
u32 i_element(u32 n) { return I_ELEMENTS + I_ELEMENT_BYTES * n; }
u32 i_batch(u32 n) { return I_BATCHES + I_BATCH_BYTES * n; }
u32 i_texture(u32 n) { return I_TEXTURES + I_TEXTURE_BYTES * n; }
u32 i_matrix(u32 n) { return I_MATRICES + I_MATRIX_BYTES * n; }

}  // namespace wave_surfaces_detail

void vu1draw_i_set_params(GuestContext&, f32 amplitude, f32 scale, f32 speed) {
  // The draw builds its grid only when 0.1 < scale, so a scale of 0.05 is stored as 0.1 and yields
  // the capture but no waves.
  mem_storef(I_SCALE, scale < 0.1f ? 0.1f : scale);
  mem_storef(I_AMPLITUDE, amplitude);
  mem_storef(I_SPEED, speed);
}
GUEST_FUNCTION(vu1draw_i_set_params, 0x25a300)

void vu1draw_i_init(GuestContext& c) {
  using namespace wave_surfaces_detail;
  mem_storef(I_SCALE, 0.4f);
  mem_storef(I_SPEED, 1.0f);
  // Float bits written as a word; vu1draw_i_update reads them back as a float.
  mem_store32(I_PHASE, 0x4544597c);
  mem_storef(I_AMPLITUDE, 0.1f);
  for (u32 n = 0; n < I_SLOTS; ++n) {
    const u32 e = i_element(n), b = i_batch(n);
    mem_store16(e, I_ELEMENT_WORD0);
    mem_store8(e + 2, 0);
    mem_store32(e + 8, 1);
    // Element and batch point at each other: the owner word here, element word +12 below. The
    // links stay for every later submission, which fills in just the shape, matrix, mask and
    // sizes.
    mem_store32(b + DBATCH_OWNER, e);
    mem_store32(b + DBATCH_TEXTURE, i_texture(n));
    mem_store16(b + DBATCH_KIND, I_BATCH_KIND);
    mem_store16(b + DBATCH_TYPE, I_DRAW_TYPE);
    mem_store32(b + DBATCH_BEGIN, I_SELECT_MASK);
    mem_store32(b + DBATCH_DRAW, I_BATCH_WORD20);
    mem_store32(b + DBATCH_END, I_BATCH_END);
    mem_store16(b + DBATCH_QWC, 0);
    mem_store16(b + DBATCH_COUNT2, 0);
    mem_store32(b + DBATCH_DATA, 0);
    mem_store32(e + 12, b);
    mem_store32(b + DBATCH_PARAMS, 0);
    dtype_bind_records(c, e, 0);
  }
  mem_store32(I_SLOT_COUNT, 0);
}
GUEST_FUNCTION(vu1draw_i_init, 0x25a330)

void vu1draw_i_submit(GuestContext& c, u32 shape, u32 camera, u32 matrix, u32 mask) {
  using namespace wave_surfaces_detail;
  const s32 n = s32(mem_load32(I_SLOT_COUNT));
  // A submission beyond the last slot is dropped without notice: with five slots, counts 0 to 4
  // are accepted and a sixth call returns here until vu1draw_i_end zeroes the count.
  if (n >= s32(I_SLOTS) || n < 0) return;
  const u32 b = i_batch(u32(n));
  // Only the address is kept, and the draw reads the corners through it, so the shape must stay
  // intact until then. The matrix is copied, so the caller may reuse its own.
  mem_store32(b + 32, shape);
  mem_store16(b + 28, I_BATCH_SIZE);
  for (u32 r = 0; r < 4; ++r) {
    Reg128 q;
    mem_load128(&q, matrix + 16 * r);
    mem_store128(i_matrix(u32(n)) + 16 * r, &q);
  }
  // Offset +4 is where vu1draw_i_select_mask looks; 0 makes the draw skip its mask pass.
  mem_store32(i_texture(u32(n)) + 4, mask);
  mem_store32(b + 36, i_matrix(u32(n)));
  mem_store16(b + 30, I_BATCH_SIZE);
  dtype_set_current(c, camera, 0);
  dtype_process_item(c, i_element(u32(n)), 0, 0, 0);
  mem_store32(I_SLOT_COUNT, u32(n + 1));
}
GUEST_FUNCTION(vu1draw_i_submit, 0x25a450)

void vu1draw_i_begin(GuestContext& c) {
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_emit(c);
  // The size must match the draw's 256 x 256 viewport and its strip corners, 4096 being 256 pixels
  // in sixteenths.
  surface_init(c, I_CAPTURE, 1, 256, 256, 0);
  render_tex_acquire(c, I_CAPTURE, 1, 0, 0, 0);
  vu1prog_acquire(c, I_PROGRAM);
  // Without this, a mask left from an earlier pass would still be in force.
  mem_store32(I_MASK, 0);
}
GUEST_FUNCTION(vu1draw_i_begin, 0x25a550)

void vu1draw_i_select_mask(GuestContext&, u32 texture_record) {
  mem_store32(I_MASK, mem_load32(texture_record + 4));
}
GUEST_FUNCTION(vu1draw_i_select_mask, 0x25a5c0)

void vu1draw_i_update(GuestContext&, f32 dt) {
  // Adding steps, not multiplying total time by speed, keeps the phase continuous when the speed
  // changes.
  mem_storef(I_PHASE, fpu_add(mem_loadf(I_PHASE), fpu_mul(dt, mem_loadf(I_SPEED))));
}
GUEST_FUNCTION(vu1draw_i_update, 0x25a5d0)

void vu1draw_i_end(GuestContext& c) {
  // Undoes the capture acquire and state push of vu1draw_i_begin, so the two must run in pairs.
  render_tex_release_b(c, I_CAPTURE);
  rstate_pop(c);
  rstate_emit(c);
  mem_store32(I_SLOT_COUNT, 0);
}
GUEST_FUNCTION(vu1draw_i_end, 0x25b390)

}  // namespace guest
