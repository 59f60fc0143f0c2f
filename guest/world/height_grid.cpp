// The world's height grid: ground heights over the x-y plane in cells of s16 samples (twelfths of
// a unit), the height under a point, the march of a moving point over the cells until it meets
// the ground, and the tests and lookups over the grid record. Without a grid every query
// answers 0.
#include <cmath>

#include "guest/math/math_approx.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_private.h"

namespace guest {

using namespace world;

namespace {

// A grid without its samples (its word 0) is flat at height 0.
f32 grid_sample(u32 g, s32 column, s32 row) {
  const u32 samples = mem_load32(g + WG_SAMPLES);
  if (samples == 0) return 0.0f;
  const u32 index = u32(column) * mem_load32(g + WG_ROWS) + u32(row);
  return fpu_mul(fpu_cvt_s(s16(mem_load16(samples + 2 * index))), WG_TWELFTH);
}

u32 grid_mode_is(u32 mode) {
  const u32 g = world::grid();
  return g != 0 && mem_load32(g + WG_MODE) == mode ? 1 : 0;
}

u32 grid_dtype_word(GuestContext& c, u32 field) {
  const u32 g = world::grid();
  if (g == 0 || mem_load32(g + WG_MODE) != 1) return 0;
  const u32 record = dtype_lookup_indexed(c, s32(mem_load32(g + field)));
  return record == 0 ? 0 : mem_load32(record + 4);
}

}  // namespace

u32 world_sub_state_is0(GuestContext&) { return grid_mode_is(0); }
GUEST_FUNCTION(world_sub_state_is0, 0x224350)

u32 world_sub_state_is1(GuestContext&) { return grid_mode_is(1); }
GUEST_FUNCTION(world_sub_state_is1, 0x224860)

// The cell is clamped to the grid on both sides (a point before the origin reads the first
// column or row rather than samples before the array).
f32 world_grid_height_at(GuestContext&, f32 x, f32 y) {
  const u32 g = world::grid();
  if (g == 0) return 0.0f;
  const f32 scale = mem_loadf(g + WG_SCALE);
  s32 column = fpu_cvt_w(fpu_mul(fpu_sub(x, mem_loadf(g + WG_ORIGIN_X)), scale));
  s32 row = fpu_cvt_w(fpu_mul(fpu_sub(y, mem_loadf(g + WG_ORIGIN_Y)), scale));
  const s32 columns = s32(mem_load32(g + WG_COLUMNS)), rows = s32(mem_load32(g + WG_ROWS));
  if (column >= columns) column = columns - 1;
  if (row >= rows) row = rows - 1;
  if (column < 0) column = 0;
  if (row < 0) row = 0;
  return grid_sample(g, column, row);
}
GUEST_FUNCTION(world_grid_height_at, 0x224390)

// Each pass leaves one cell through the nearer of its two far edges, so the march ends within
// columns + rows + 1 passes. The caches are filled from the grid of the loaded world at every
// call, so a later world with another grid is marched with its own geometry.
f32 world_grid_ray_height(GuestContext& c, u32 start, u32 dir) {
  const u32 g = world::grid();
  if (g == 0) return 0.0f;
  const f32 grid_scale = mem_loadf(g + WG_SCALE);
  const f32 grid_size = fpu_div(1.0f, grid_scale);
  mem_storef(WG_CACHE_SIZE, grid_size);
  mem_store8(WG_CACHE_SIZE_READY, 1);
  for (u32 k = 0; k < 8; k += 4) {
    mem_storef(WG_CACHE_SCALE + k, grid_size);
    mem_storef(WG_CACHE_SCALE + 8 + k, grid_scale);
    mem_store32(WG_CACHE_ORIGIN + k, mem_load32(g + WG_ORIGIN_X + k));
    mem_store32(WG_CACHE_ORIGIN + 8 + k, 0);
  }
  mem_store8(WG_CACHE_SCALE_READY, 1);
  mem_store8(WG_CACHE_ORIGIN_READY, 1);

  const f32 size = mem_loadf(WG_CACHE_SIZE), scale = mem_loadf(WG_CACHE_SCALE + 8);
  const f32 ox = mem_loadf(WG_CACHE_ORIGIN), oy = mem_loadf(WG_CACHE_ORIGIN + 4);
  const f32 dir_x = mem_loadf(dir), dir_y = mem_loadf(dir + 4), dz = mem_loadf(dir + 8);
  const f32 dx = dir_x == 0.0f ? WG_TINY : dir_x, dy = dir_y == 0.0f ? WG_TINY : dir_y;
  const f32 ex = dir_x < 0.0f ? 0.0f : size, ey = dir_y < 0.0f ? 0.0f : size;
  const f32 step_x = dir_x < 0.0f ? -1.0f : 1.0f, step_y = dir_y < 0.0f ? -1.0f : 1.0f;
  f32 px = mem_loadf(start), py = mem_loadf(start + 4), pz = mem_loadf(start + 8);
  const f32 start_z = pz;
  s32 column = fpu_cvt_w(fpu_mul(fpu_sub(px, ox), scale));
  s32 row = fpu_cvt_w(fpu_mul(fpu_sub(py, oy), scale));
  f32 fc = fpu_cvt_s(column), fr = fpu_cvt_s(row);
  const s32 columns = s32(mem_load32(g + WG_COLUMNS)), rows = s32(mem_load32(g + WG_ROWS));
  for (;;) {
    if (column < 0 || column >= columns || row < 0 || row >= rows) return start_z;
    const f32 qx = fpu_max(fpu_sub(px, fpu_add(ox, fpu_mul(size, fc))), 0.0f);
    const f32 qy = fpu_max(fpu_sub(py, fpu_add(oy, fpu_mul(size, fr))), 0.0f);
    const f32 tx = std::fabs(fpu_div(fpu_sub(ex, qx), dx));
    const f32 ty = std::fabs(fpu_div(fpu_sub(ey, qy), dy));
    const f32 t = fpu_min(tx, ty);
    const f32 h = grid_sample(g, column, row);
    const f32 z = fpu_add(pz, fpu_mul(dz, t));
    if (h >= z) return h;
    if (tx < ty) {
      column += s32(step_x);
      fc = fpu_add(fc, step_x);
    } else {
      row += s32(step_y);
      fr = fpu_add(fr, step_y);
    }
    px = fpu_add(px, fpu_mul(t, dx));
    py = fpu_add(py, fpu_mul(t, dy));
    pz = z;
    guest_back_edge(c, 0x224430);
  }
}
GUEST_FUNCTION(world_grid_ray_height, 0x224430)

void world_grid_down_vector(GuestContext&, u32 out) {
  const bool has_grid = world::grid() != 0;
  mem_storef(out, 0.0f);
  mem_storef(out + 4, 0.0f);
  mem_storef(out + 8, has_grid ? -1.0f : 0.0f);
  mem_storef(out + 12, 0.0f);
}
GUEST_FUNCTION(world_grid_down_vector, 0x224800)

u32 world_grid_dtype_word_a(GuestContext& c) { return grid_dtype_word(c, WG_DTYPE_A); }
GUEST_FUNCTION(world_grid_dtype_word_a, 0x2248a0)

u32 world_grid_dtype_word_b(GuestContext& c) { return grid_dtype_word(c, WG_DTYPE_B); }
GUEST_FUNCTION(world_grid_dtype_word_b, 0x2248f0)

}  // namespace guest
