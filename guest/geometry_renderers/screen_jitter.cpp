// Module e, the screen jitter redraw: while on, each half of the picture is copied into an
// off-screen Surface and drawn back through VU1 program 58 as rows of a grid, displaced by four
// offset vectors whose order advances by one place every period.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "runtime/core/owned_memory.h"

namespace guest {
namespace screen_jitter_detail {

constexpr u32 E_UNPACK_6 = 0x6c064000, E_GIF_TAG_W1 = 0x30000000, E_GIF_REGS = 0x413;

// One half's block: the offsets from the current step on, the row tag, the half's origin and
// row count, and the program start.
void e_half(GuestContext& c, f32 x0, f32 y0, u32 rows) {
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 d = dmapkt_open_cnt(c, ctx, 7, VIFCODE_FLUSH, E_UNPACK_6);
  const s32 step = s32(mem_load32(E_COUNTER));
  for (s32 k = 0; k < 4; ++k) {
    Reg128 q;
    mem_load128(&q, E_OFFSETS + 16 * u32((step + k) % 4 & 3));
    mem_store128(d + 16 * u32(k), &q);
  }
  geo_qword(d + 64, 0x8000 + ((2 * rows) & 0x7fff), E_GIF_TAG_W1, E_GIF_REGS, 0);
  mem_storef(d + 80, x0);
  mem_storef(d + 84, y0);
  mem_store32(d + 88, rows - 1);
  geo_qword(d + 96, vu1prog_mscal(c, E_PROGRAM, 0), 0, 0, 0);
  dmapkt_close_cnt(c, ctx, d + 112);
}

// The magnitude's start value is the game's data and the offsets' its static initialiser's: the
// first set-up, before any level sets them, keeps both where the run-time owns memory.
constexpr u32 JS_TAKEN = 0, JS_MAGNITUDE = 4, JS_OFFSETS = 16, JS_BYTES = 16 + 64;
static_assert(owned::JITTER_START + JS_BYTES <= owned::JITTER_START_END);

void keep_start_values() {
  const u32 k = owned::JITTER_START;
  if (mem_load32(k + JS_TAKEN) != 0) return;
  mem_store32(k + JS_MAGNITUDE, mem_load32(E_MAGNITUDE));
  for (u32 a = 0; a < 64; a += 4) mem_store32(k + JS_OFFSETS + a, mem_load32(E_OFFSETS + a));
  mem_store32(k + JS_TAKEN, 1);
}

}  // namespace screen_jitter_detail

void vu1draw_e_init(GuestContext&) {
  screen_jitter_detail::keep_start_values();
  mem_store32(E_COUNTER, 0);
  mem_store32(E_PERIOD, 0);
  mem_store32(E_TIMER, 0);
  mem_store8(E_ACTIVE, 0);
}
GUEST_FUNCTION(vu1draw_e_init, 0x255910)

void vu1draw_e_forget_level(GuestContext& c) {
  using namespace screen_jitter_detail;
  vu1draw_e_init(c);
  const u32 k = owned::JITTER_START;
  mem_store32(E_MAGNITUDE, mem_load32(k + JS_MAGNITUDE));
  for (u32 a = 0; a < 64; a += 4) mem_store32(E_OFFSETS + a, mem_load32(k + JS_OFFSETS + a));
}

void vu1draw_e_set_flag(GuestContext&, u32 on) { mem_store8(E_ACTIVE, u8(on)); }
GUEST_FUNCTION(vu1draw_e_set_flag, 0x255940)

void vu1draw_e_set_value2(GuestContext&, f32 magnitude) { mem_storef(E_MAGNITUDE, magnitude); }
GUEST_FUNCTION(vu1draw_e_set_value2, 0x255950)

void vu1draw_e_set_value(GuestContext&, f32 period) { mem_storef(E_PERIOD, period); }
GUEST_FUNCTION(vu1draw_e_set_value, 0x255960)

void vu1draw_e_frame(GuestContext&, f32 dt) {
  if (mem_load8(E_ACTIVE) == 0) return;
  const f32 timer = fpu_sub(mem_loadf(E_TIMER), dt);
  mem_storef(E_TIMER, timer);
  if (!(timer < 0.0f)) return;
  const f32 v = mem_loadf(E_MAGNITUDE), m = f32_from_bits(f32_bits(v) ^ 0x80000000u);
  const f32 vectors[4][2] = {{m, v}, {m, m}, {v, m}, {v, v}};
  for (u32 i = 0; i < 4; ++i) {
    mem_storef(E_OFFSETS + 16 * i, vectors[i][0]);
    mem_storef(E_OFFSETS + 16 * i + 4, vectors[i][1]);
    mem_store32(E_OFFSETS + 16 * i + 8, 0);
    mem_store32(E_OFFSETS + 16 * i + 12, 0);
  }
  mem_store32(E_COUNTER, u32((s32(mem_load32(E_COUNTER)) + 1) % 4));
  mem_store32(E_TIMER, mem_load32(E_PERIOD));
}
GUEST_FUNCTION(vu1draw_e_frame, 0x255970)

void vu1draw_e_draw(GuestContext& c) {
  using namespace screen_jitter_detail;
  if (mem_load8(E_ACTIVE) == 0) return;
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_depth_write(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_prim_type(c, 4, 1);
  rstate_emit(c);
  texstate_set_filter(c, 0, 0);
  texstate_set_tfx(c, 1);
  texstate_emit(c);
  vu1prog_acquire(c, E_PROGRAM);
  const f32 w = mem_loadf(DISP_WIDTH_F), h = mem_loadf(DISP_HEIGHT_F);
  const f32 half_w = fpu_div(w, 2.0f);
  const s32 copy_w = fpu_cvt_w(half_w), copy_h = fpu_cvt_w(h);
  const u32 rows = u32(fpu_cvt_w(fpu_add(fpu_div(h, 32.0f), 1.0f)));
  const f32 y0 = fpu_sub(2048.0f, fpu_div(h, 2.0f));
  GuestFrame f(c, SURFACE_HEADER_BYTES);
  const u32 s = f.at(0);
  surface_init(c, s, 1, u32(copy_w), u32(copy_h), 0);
  render_tex_acquire(c, s, 1, 0, 0, 0);
  draw2d_copy_rect_strips(c, DISP_BACK, s, 0, 0, copy_w, copy_h);
  render_tex_bind(c, s, 0, 0);
  e_half(c, fpu_sub(2048.0f, half_w), y0, rows);
  draw2d_copy_rect_strips(c, DISP_BACK, s, copy_w, 0, copy_w, copy_h);
  render_tex_bind(c, s, 0, 0);
  e_half(c, 2048.0f, y0, rows);
  render_tex_release_b(c, s);
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_e_draw, 0x255a90)

}  // namespace guest
