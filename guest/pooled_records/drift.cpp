// The drift module: a base direction with a strength, set by scripts, around which a current
// direction wanders towards a new random target every change period; and the two records the
// module steps while they are active, a point moving at constant velocity and a grid of cells
// exchanging an amount with their neighbours.
#include <algorithm>

#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/pooled_records.h"

namespace guest {
namespace drift_detail {

inline void zero_vec4(u32 a) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(a + k, 0);
}
inline f32 random_signed(GuestContext& c) {
  return fpu_mul(fpu_sub(math_random_float2(c), 0.5f), 2.0f);
}

// Cell (x, y, z) of the grid.
inline u32 cell_at(u32 cells, s32 nx, s32 ny, s32 x, s32 y, s32 z) {
  return cells + u32((z * ny + y) * nx + x) * DCELL_BYTES;
}
// The cell's snapshot, taken at its first visit in generation g.
f32 snapshot(u32 cell, u32 g) {
  if (mem_load32(cell + DCELL_GENERATION) != g) {
    mem_store32(cell + DCELL_GENERATION, g);
    mem_store32(cell + DCELL_SNAPSHOT, mem_load32(cell + DCELL_VALUE));
  }
  return mem_loadf(cell + DCELL_SNAPSHOT);
}

}  // namespace drift_detail

using namespace drift_detail;
using namespace vu0;

void drift_init(GuestContext& c) {
  for (u32 a : {DRIFT_STRENGTH, DRIFT_PERIOD, DRIFT_TIMER}) mem_store32(a, 0);
  mem_store8(DRIFT_ENABLED, 0);
  for (u32 a : {DRIFT_BASE, DRIFT_TARGET, DRIFT_CURRENT}) zero_vec4(a);
  drift_point_init(c, DRIFT_POINT);
  drift_grid_init(c, DRIFT_GRID);
}
GUEST_FUNCTION(drift_init, 0x23f0f0)

void drift_update(GuestContext& c, f32 dt) {
  const f32 period = mem_loadf(DRIFT_PERIOD);
  if (mem_load8(DRIFT_ENABLED) != 0 && period > 0.0f) {
    f32 timer = fpu_add(mem_loadf(DRIFT_TIMER), dt);
    mem_storef(DRIFT_TIMER, timer);
    if (timer > period) {
      timer = 0.0f;
      mem_storef(DRIFT_TIMER, 0.0f);
      const f32 r1 = random_signed(c), r2 = random_signed(c), r3 = random_signed(c);
      const f32 r[3] = {r3, r2, r1};
      for (u32 k = 0; k < 3; ++k)
        mem_storef(DRIFT_TARGET + 4 * k,
                   fpu_add(mem_loadf(DRIFT_BASE + 4 * k),
                           fpu_mul(r[k], mem_loadf(DRIFT_VARIATION + 4 * k))));
      lqc2(c, 1, DRIFT_TARGET);
      normalize_xyz(c, 1, 3);
      sqc2(c, 1, DRIFT_TARGET);
    }
    const f32 f = fpu_div(timer, period);
    for (u32 k = 0; k < 12; k += 4) {
      const f32 cur = mem_loadf(DRIFT_CURRENT + k);
      mem_storef(DRIFT_CURRENT + k, fpu_add(fpu_sub(cur, fpu_mul(cur, f)),
                                            fpu_mul(mem_loadf(DRIFT_TARGET + k), f)));
    }
  }
  if (mem_load8(DRIFT_POINT + DPT_ACTIVE) != 0) drift_point_step(c, DRIFT_POINT, dt);
  if (mem_load8(DRIFT_GRID + DGR_ACTIVE) != 0) drift_grid_step(c, DRIFT_GRID, dt);
}
GUEST_FUNCTION(drift_update, 0x23f180)

// A zero direction disables the wander; the current direction takes the unnormalised one.
void drift_set_direction(GuestContext& c, f32 strength, f32 x, f32 y, f32 z) {
  mem_storef(DRIFT_STRENGTH, strength < 0.0f ? 0.0f : strength);
  for (u32 a : {DRIFT_BASE, DRIFT_CURRENT}) {
    mem_storef(a, x), mem_storef(a + 4, y), mem_storef(a + 8, z), mem_storef(a + 12, 0.0f);
  }
  lqc2(c, 1, DRIFT_BASE);
  if (length(c, 3, 1) == 0.0f) {
    mem_storef(DRIFT_STRENGTH, 0.0f);
    mem_store8(DRIFT_ENABLED, 0);
    return;
  }
  normalize_xyz(c, 1, 3);
  sqc2(c, 1, DRIFT_BASE);
  mem_store8(DRIFT_ENABLED, 1);
}
GUEST_FUNCTION(drift_set_direction, 0x23f330)

void drift_set_variation(GuestContext&, f32 period, f32 x, f32 y, f32 z) {
  mem_storef(DRIFT_PERIOD, period);
  mem_storef(DRIFT_VARIATION, x), mem_storef(DRIFT_VARIATION + 4, y);
  mem_storef(DRIFT_VARIATION + 8, z), mem_storef(DRIFT_VARIATION + 12, 0.0f);
}
GUEST_FUNCTION(drift_set_variation, 0x23f3f0)

void drift_point_init(GuestContext&, u32 rec) {
  for (u32 v : {0u, 16u, 32u, DPT_VELOCITY}) zero_vec4(rec + v);
  mem_store32(rec + 48, 0);
  mem_store32(rec + 52, 0);
  mem_store8(rec + DPT_ACTIVE, 0);
  mem_storef(rec + 84, 12.0f);
  mem_storef(rec + 88, -500.0f);
}
GUEST_FUNCTION(drift_point_init, 0x23f420)

void drift_point_step(GuestContext&, u32 rec, f32 dt) {
  for (u32 k = 0; k < 12; k += 4)
    mem_storef(rec + DPT_POSITION + k, fpu_add(mem_loadf(rec + DPT_POSITION + k),
                                               fpu_mul(mem_loadf(rec + DPT_VELOCITY + k), dt)));
}
GUEST_FUNCTION(drift_point_step, 0x23f4a0)

void drift_grid_init(GuestContext&, u32 rec) {
  zero_vec4(rec);
  zero_vec4(rec + 16);
  for (u32 k = DGR_EXTENT; k <= DGR_GENERATION; k += 4) mem_store32(rec + k, 0);
  mem_store8(rec + DGR_ACTIVE, 0);
}
GUEST_FUNCTION(drift_grid_init, 0x23f4c0)

// Flows come from the snapshots taken at the start of the pass and apply to the values at once,
// so each open pair exchanges twice. A grid whose cells could not fit in guest RAM is left alone.
void drift_grid_step(GuestContext& c, u32 rec, f32) {
  const u32 cells = mem_load32(rec + DGR_CELLS);
  if (cells == 0) return;
  const s32 nx = s32(mem_load32(rec + DGR_COUNTS)), ny = s32(mem_load32(rec + DGR_COUNTS + 4));
  const s32 nz = s32(mem_load32(rec + DGR_COUNTS + 8));
  const u32 g = mem_load32(rec + DGR_GENERATION);
  if (nx > 0 && ny > 0 && nz > 0 && u64(nx) * u64(ny) * u64(nz) * DCELL_BYTES > RAM_SIZE) return;
  for (s32 z = 0; z < nz; ++z)
    for (s32 y = 0; y < ny; ++y)
      for (s32 x = 0; x < nx; ++x, guest_back_edge(c, 0x23f530)) {
        const u32 cell = cell_at(cells, nx, ny, x, y, z);
        const f32 mine = snapshot(cell, g);
        const struct {
          s32 x, y, z;
          bool inside;
        } around[] = {{x - 1, y, z, x > 0},      {x, y - 1, z, y > 0},      {x, y, z - 1, z > 0},
                      {x + 1, y, z, x + 1 < nx}, {x, y + 1, z, y + 1 < ny}, {x, y, z + 1, z + 1 < nz}};
        for (const auto& a : around) {
          if (!a.inside) continue;
          const u32 n = cell_at(cells, nx, ny, a.x, a.y, a.z);
          if (mem_load8(n + DCELL_CLOSED) != 0) continue;
          const f32 theirs = snapshot(n, g);
          f32 flow = fpu_mul(fpu_sub(mine, theirs), mem_loadf(cell + DCELL_RATE));
          flow = std::min(flow, fpu_div(mine, mem_loadf(cell + DCELL_DIVISOR)));
          flow = std::max(flow, fpu_div(-theirs, mem_loadf(n + DCELL_DIVISOR)));
          mem_storef(cell + DCELL_VALUE, fpu_sub(mem_loadf(cell + DCELL_VALUE), flow));
          mem_storef(n + DCELL_VALUE, fpu_add(mem_loadf(n + DCELL_VALUE), flow));
        }
      }
  mem_store32(rec + DGR_GENERATION, g + 1);
}
GUEST_FUNCTION(drift_grid_step, 0x23f530)

}  // namespace guest
