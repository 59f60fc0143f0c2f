// Module j's per-frame driver: at most once per clock value it unpacks the height field, and when
// the step timer has run a period (or the buffer index's packets are still to be built) it adds
// a random drop, unpacks the velocity, splats the waiting drops, updates acceleration, velocity
// and height on the GS and packs both fields back into the store; the drop ring ages every call.
#include "guest/geometry_renderers/ripple_private.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {
namespace ripple_step_detail {

using namespace ripple;

constexpr u32 J_RANDOM_MUL = 0x19fb4787, J_RANDOM_ADD = 0x37ed14ff, J_DROP_CELLS = 123;
constexpr f32 J_DROP_INTERVAL = 0.2f, J_RANDOM_DROP_SIZE = 0.3f;
constexpr u64 J_COLOUR_UNIT = 0x800000;  // blue 128: a weight of 1

// The colour of an accumulate pass: the weight x 128 in the blue byte.
u64 j_weight_colour(GuestContext& c, u32 weight) {
  return __fixunssfdi(c, fpu_mul(mem_loadf(weight), 128.0f)) << 16;
}

}  // namespace ripple_step_detail

void vu1draw_j_water_step(GuestContext& c, f32 dt) {
  using namespace ripple_step_detail;
  dt = sys_time_step(dt);  // a negative or NaN time moves no timer
  const u32 a = mem_load32(J_SURF_A), b = mem_load32(J_SURF_B), cs = mem_load32(J_SURF_C),
            d = mem_load32(J_SURF_D), brush = mem_load32(J_BRUSH);
  // A working Surface the set-up had no room for (its line says so) leaves the field without
  // steps.
  if (a == 0 || b == 0 || cs == 0 || d == 0) return;
  const f32 now = mem_loadf(GEO_CLOCK_TIME);
  if (mem_loadf(J_CLOCK_SEEN) == now) return;
  mem_storef(J_CLOCK_SEEN, now);
  if (mem_load8(J_RESET_REQUEST) != 0) {
    vu1draw_j_store_reset(c, 0, 0, 256, 128, 128);
    mem_store8(J_RESET_REQUEST, 0);
  }
  mem_storef(J_DROP_TIMER, fpu_add(mem_loadf(J_DROP_TIMER), dt));

  for (u32 s : {a, b, cs}) render_tex_acquire(c, s, TEX_POOL_PERSISTENT, 0, 0, 0);
  draw2d_fill_strips(c, a, 0, 0, 0, 0, 0);
  // Without the brush no drop is drawn (the splat leaves them out).
  if (brush != 0) render_tex_acquire(c, brush, TEX_POOL_TRANSIENT, 3, 0, 0);
  render_tex_acquire(c, J_PALETTE_P2, TEX_POOL_TRANSIENT, TEX_PART_PALETTE, 0, 0);
  render_tex_acquire(c, J_PALETTE_P1, TEX_POOL_TRANSIENT, TEX_PART_PALETTE, 0, 0);

  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_texture_enable(c, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_wrap_s(c, 0);
  rstate_set_wrap_t(c, 0);
  rstate_emit(c);

  vu1draw_j_store_unpack(c, d, 0, 0, s32(width(d)), s32(height(d)), FBMSK_BLUE_ONLY);
  const f32 t = fpu_add(mem_loadf(J_STEP_TIMER), sys_clock_step(FRAME_TIME_STEP));
  mem_storef(J_STEP_TIMER, t);
  const f32 period = fpu_div(1.0f, mem_loadf(J_STEP_RATE));
  const u32 pages_d = per_index(J_PK_PAGES_D, J_PK_PAGES_STRIDE);
  if (t < period && !building()) {
    vu1draw_j_blue_to_alpha(c, pages_d, d, J_PALETTE_P2);
  } else {
    mem_store32(J_STEP_TIMER, 0);
    if (mem_loadf(J_DROP_TIMER) > J_DROP_INTERVAL && s32(mem_load32(J_DROPS_LEFT)) > 0) {
      const u32 x1 = mem_load32(J_SEED) * J_RANDOM_MUL + J_RANDOM_ADD;
      const u32 x2 = x1 * J_RANDOM_MUL + J_RANDOM_ADD;
      mem_store32(J_SEED, x2);
      vu1draw_j_drop_add(c, geo_u32_to_f32(x1 % J_DROP_CELLS), geo_u32_to_f32(x2 % J_DROP_CELLS),
                         J_RANDOM_DROP_SIZE);
      mem_store32(J_DROP_TIMER, 0);
      mem_store32(J_DROPS_LEFT, mem_load32(J_DROPS_LEFT) - 1);
    }
    vu1draw_j_store_unpack(c, cs, s32(width(d)), 0, s32(width(cs)), s32(height(cs)),
                           FBMSK_BLUE_ONLY);
    vu1draw_j_drop_splat(c, cs);

    vu1draw_j_gather_neighbours(c, a, d, FBMSK_BLUE_ONLY);
    const u32 i = u32(index());
    const u32 r[4] = {J_PK_ACCUMULATE[0] + REGPKT_RECORD_BYTES * i,
                      J_PK_ACCUMULATE[1] + REGPKT_RECORD_BYTES * i,
                      J_PK_ACCUMULATE[2] + REGPKT_RECORD_BYTES * i,
                      J_PK_ACCUMULATE[3] + REGPKT_RECORD_BYTES * i};
    vu1draw_j_signed_accumulate(c, a, d, b, r[0], J_COLOUR_UNIT, FBMSK_BLUE_ONLY, 1);
    vu1draw_j_signed_accumulate(c, a, d, b, r[1], j_weight_colour(c, J_W1), FBMSK_BLUE_ONLY, 1);
    vu1draw_j_signed_accumulate(c, cs, a, b, r[2], j_weight_colour(c, J_W2), FBMSK_BLUE_ONLY, 0);
    vu1draw_j_signed_accumulate(c, d, cs, b, r[3], j_weight_colour(c, J_W3), FBMSK_BLUE_ONLY, 0);

    vu1draw_j_blue_to_alpha(c, per_index(J_PK_PAGES_C, J_PK_PAGES_STRIDE), cs, J_PALETTE_P1);
    vu1draw_j_store_pack(c, s32(width(d)), 0, s32(width(cs)), s32(height(cs)), cs);
    vu1draw_j_blue_to_alpha(c, pages_d, d, J_PALETTE_P2);
    vu1draw_j_store_pack(c, 0, 0, s32(width(d)), s32(height(d)), d);
  }

  mem_store8(build_flag_address(), 0);
  mem_store32(J_BUFFER_INDEX, u32(1 - index()));
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
  if (brush != 0) render_tex_release_a(c, brush);
  for (u32 s : {J_PALETTE_P2, J_PALETTE_P1}) render_tex_release_a(c, s);
  for (u32 s : {cs, b, a}) render_tex_release_b(c, s);
  vu1draw_j_drop_age(c);
}
GUEST_FUNCTION(vu1draw_j_water_step, 0x25e5f0)

}  // namespace guest
