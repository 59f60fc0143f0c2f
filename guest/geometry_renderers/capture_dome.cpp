// Module h's capture dome: a hemisphere of five rings of 20 vertices around a centre point,
// prebuilt once as a static VIF block, textured with a copy of the picture drawn so far and
// displaced by 32 turning wave vectors. While active it is submitted once per view slot, fading
// over its duration when one is set. Nothing in the game starts it: a caller sets the centre and
// reference points, the scale, the end factor, the duration and a zero elapsed time, then the
// active byte.
#include "guest/draw_methods/draw_items.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace capture_dome_detail {

constexpr u32 H_RING_STEP_BITS = 0x3ec90fdb;     // pi/8
constexpr u32 H_SEGMENT_STEP_BITS = 0x3ea950b8;  // 2 pi/19
constexpr u32 H_RINGS = 5, H_RING_POINTS = 20;
constexpr u32 H_BLOCK_UNPACK = 0x6c664030, H_GIF_NLOOP = 40;
constexpr u32 H_ITEM_KIND = 9, H_DRAW_TYPE = 0x8040;
constexpr u32 H_BATCH_BEGIN = 0x259cb0, H_BATCH_END = 0x259ce0;

// A GIF tag of the block by its fields: EOP, FLG 0 and NREG 3, REGS ST, RGBAQ, XYZF2, NLOOP.
void h_gif_tag(u32 tag) {
  mem_store8(tag + 1, u8(mem_load8(tag + 1) | 0x80));
  mem_store8(tag + 7, u8((mem_load8(tag + 7) & 0x03) | 0x30));
  mem_store8(tag + 8, 0x12);
  mem_store8(tag + 9, u8((mem_load8(tag + 9) & 0xf0) | 0x04));
  mem_store16(tag, u16((mem_load16(tag) & 0x8000) | H_GIF_NLOOP));
}

}  // namespace capture_dome_detail

void vu1draw_h_init_phases(GuestContext& c) {
  geo_random_floats(c, H_PHASE_OFFSETS, H_WAVE_COUNT);
}
GUEST_FUNCTION(vu1draw_h_init_phases, 0x258ef0)

void vu1draw_h_init(GuestContext& c) {
  using namespace capture_dome_detail;
  vu1draw_h_init_phases(c);
  mem_storef(H_DURATION, -1.0f);
  mem_store8(H_ACTIVE, 0);
  GuestFrame f(c, 80);
  const u32 m = f.at(0), v = f.at(64);
  geo_qword(v, 0, 0, f32_bits(1.0f), 0);
  u32 p = H_VERTICES;
  f32 a = 0.0f;
  for (u32 k = 0; k < H_RINGS; ++k, guest_back_edge(c, 0x259170)) {
    mat4_identity(c, m);
    mat4_rotate_x(c, m, a);
    for (u32 j = 0; j < H_RING_POINTS; ++j, p += 16, guest_back_edge(c, 0x259170)) {
      for (u32 i = 0; i < 4; ++i) vu0::lqc2(c, 1 + i, m + 16 * i);
      vu0::lqc2(c, 5, v);
      vu0::vmulabc(c, vu0::XYZW, 4, 5, vu0::BW);
      vu0::vmaddabc(c, vu0::XYZW, 1, 5, vu0::BX);
      vu0::vmaddabc(c, vu0::XYZW, 2, 5, vu0::BY);
      vu0::vmaddbc(c, vu0::XYZW, 6, 3, 5, vu0::BZ);
      vu0::sqc2(c, 6, p);
      mem_storef(p + 12, 1.0f);
      mat4_rotate_y(c, m, f32_from_bits(H_SEGMENT_STEP_BITS));
    }
    a = fpu_sub(a, f32_from_bits(H_RING_STEP_BITS));
  }
  geo_qword(H_BLOCK, 0, 0, 0, H_BLOCK_UNPACK);
  h_gif_tag(H_BLOCK + 16);
  h_gif_tag(H_BLOCK + 32);
  geo_qword(H_BLOCK + 16 * (H_BLOCK_QWORDS - 1), 0, 0, 0, VIFCODE_MSCNT);

  // The dome's one-element draw list; its batch's per-draw routine draws the dome.
  geo_one_batch_element(H_ELEMENT, H_BATCH, H_ITEM_KIND, H_DRAW_TYPE, H_BATCH_BEGIN, H_DRAW_ITEM,
                        H_BATCH_END);
  dtype_bind_records(c, H_ELEMENT, 0);
}
GUEST_FUNCTION(vu1draw_h_init, 0x259170)

void vu1draw_h_update_waves(GuestContext& c, f32 dt) {
  const f32 phase = fpu_acc_madd(mem_loadf(H_PHASE), dt, mem_loadf(H_WAVE_RATE));
  mem_storef(H_PHASE, phase);
  const f32 a = mem_loadf(H_WAVE_AMPLITUDE);
  for (u32 i = 0; i < H_WAVE_COUNT; ++i, guest_back_edge(c, 0x258f40)) {
    const f32 t = geo_wave_angle(fpu_add(phase, mem_loadf(H_PHASE_OFFSETS + 4 * i)));
    const f32 sine = math_sin_approx(t), cosine = math_cos_approx(t);
    geo_qword(H_WAVES + 16 * i, f32_bits(fpu_mul(cosine, a)), 0, f32_bits(fpu_mul(sine, a)), 0);
  }
}
GUEST_FUNCTION(vu1draw_h_update_waves, 0x258f40)

void vu1draw_h_update(GuestContext& c, f32 dt) {
  if (mem_load8(H_ACTIVE) == 0) return;
  vu1draw_h_update_waves(c, dt);
  mem_storef(H_FADE, 1.0f);
  const f32 duration = mem_loadf(H_DURATION);
  if (duration > 0.0f) {
    const f32 elapsed = fpu_add(mem_loadf(H_ELAPSED), dt);
    mem_storef(H_ELAPSED, elapsed);
    if (elapsed > duration) {
      mem_store8(H_ACTIVE, 0);
      return;
    }
    mem_storef(H_FADE, fpu_sub(1.0f, fpu_div(elapsed, duration)));
  }
  dtype_process_item(c, H_ELEMENT, 0, 0, 0);
}
GUEST_FUNCTION(vu1draw_h_update, 0x259b00)

}  // namespace guest
