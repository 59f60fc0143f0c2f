// Light cell lists: a caller's fixed list of 32 light references rebuilt from the active lights,
// from which the lights whose cube misses an object's box are taken out and put back after.
#include "guest/math/math.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace light_cells_detail {

// Keeps a used chain and a free chain of 8-byte cells inside one caller-owned block, so adding and
// removing lights allocates nothing. A rebuild resets the block and pushes each active light. The
// cull then moves the cells of lights that miss a box to the free chain and writes those lights to
// an array, which can be pushed back afterwards. The block must be initialised before any push or
// removal, because both follow its two head words.
constexpr u32 CL_USED = 0, CL_FREE = 4, CL_CELLS = 8, LCELL_NEXT = 0, LCELL_PAYLOAD = 4;
constexpr u32 LCELL_BYTES = 8, LCELL_COUNT = 32;

}  // namespace light_cells_detail

using namespace light_cells_detail;

// The block takes 264 bytes: two head words, then 32 cells of 8. Cell 31 starts at +256 and gets a
// next of 0, the value cellist_push takes as "no cell left".
void cellist_init_cells(GuestContext&, u32 list) {
  mem_store32(list + CL_USED, 0);
  mem_store32(list + CL_FREE, list + CL_CELLS);
  for (u32 i = 0; i < LCELL_COUNT; ++i)
    mem_store32(list + CL_CELLS + LCELL_BYTES * i + LCELL_NEXT,
                i + 1 < LCELL_COUNT ? list + CL_CELLS + LCELL_BYTES * (i + 1) : 0);
}
GUEST_FUNCTION(cellist_init_cells, 0x1ed3c0)

void cellist_init_fwd(GuestContext& c, u32 list) { cellist_init_cells(c, list); }
GUEST_FUNCTION(cellist_init_fwd, 0x1ed520)

void cellist_push(GuestContext&, u32 list, u32 payload) {
  const u32 cell = mem_load32(list + CL_FREE);
  // All 32 cells in use: the reference is not kept (a cell at address 0 would be written).
  if (cell == 0) return;
  mem_store32(list + CL_FREE, mem_load32(cell + LCELL_NEXT));
  mem_store32(cell + LCELL_PAYLOAD, payload);
  // New cells go in front, so after a rebuild the last active light is at the head.
  mem_store32(cell + LCELL_NEXT, mem_load32(list + CL_USED));
  mem_store32(list + CL_USED, cell);
}
GUEST_FUNCTION(cellist_push, 0x1ed480)

void cellist_remove(GuestContext& c, u32 list, u32 payload) {
  u32 prev = 0;
  for (u32 cell = mem_load32(list + CL_USED); cell != 0;
       prev = cell, cell = mem_load32(cell + LCELL_NEXT), guest_back_edge(c, 0x1ed4a0)) {
    if (mem_load32(cell + LCELL_PAYLOAD) != payload) continue;
    const u32 next = mem_load32(cell + LCELL_NEXT);
    // Without a previous cell the match is the head, so the used head itself is rewritten. An
    // absent payload changes nothing; a duplicated one loses only its first cell.
    mem_store32(prev == 0 ? list + CL_USED : prev + LCELL_NEXT, next);
    mem_store32(cell + LCELL_NEXT, mem_load32(list + CL_FREE));
    mem_store32(list + CL_FREE, cell);
    return;
  }
}
GUEST_FUNCTION(cellist_remove, 0x1ed4a0)

void cellist_rebuild(GuestContext& c, u32 list) {
  cellist_init_cells(c, list);
  for (u32 e = mem_load32(LIGHT_ACTIVE_HEAD); e != 0;
       e = mem_load32(e + LE_NEXT), guest_back_edge(c, 0x1ed1a0))
    cellist_push(c, list, e);
}
GUEST_FUNCTION(cellist_rebuild, 0x1ed1a0)

u32 cellist_box_overlap(GuestContext&, u32 min_a, u32 max_a, u32 min_b, u32 max_b) {
  // Boxes that merely touch overlap: a maximum of 2 against a minimum of 2 passes. A NaN bound
  // fails the test and gives 0.
  for (u32 k = 0; k < 12; k += 4)
    if (!(mem_loadf(max_a + k) >= mem_loadf(min_b + k)) ||
        !(mem_loadf(max_b + k) >= mem_loadf(min_a + k)))
      return 0;
  return 1;
}
GUEST_FUNCTION(cellist_box_overlap, 0x1ed700)

u32 cellist_cull_box(GuestContext& c, u32 box_min, u32 box_max, u32 list, u32 out) {
  GuestFrame frame(c, 32);
  const u32 lo = frame.at(0), hi = frame.at(16);
  u32 n = 0;
  for (u32 cell = mem_load32(list + CL_USED); cell != 0; guest_back_edge(c, 0x1ed530)) {
    // The next cell is read before the removal, which relinks this cell into the free chain; the
    // walk would otherwise continue there.
    const u32 next = mem_load32(cell + LCELL_NEXT), e = mem_load32(cell + LCELL_PAYLOAD);
    const f32 r = mem_loadf(e + LE_RADIUS);
    for (u32 k = 0; k < 12; k += 4) {
      // A light at x = 10 with radius 3 spans 7 to 13, so a box ending at x = 5 misses it.
      mem_storef(lo + k, fpu_sub(mem_loadf(e + LE_POSITION + k), r));
      mem_storef(hi + k, fpu_add(mem_loadf(e + LE_POSITION + k), r));
    }
    if (cellist_box_overlap(c, box_min, box_max, lo, hi) == 0) {
      // The array needs room for up to 32 words, one for each cell.
      mem_store32(out + 4 * n, e);
      ++n;
      cellist_remove(c, list, e);
    }
    cell = next;
  }
  return n;
}
GUEST_FUNCTION(cellist_cull_box, 0x1ed530)

void cellist_insert_array(GuestContext& c, s32 count, u32 array, u32 list) {
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x1ed690))
    cellist_push(c, list, mem_load32(array + 4 * u32(i)));
}
GUEST_FUNCTION(cellist_insert_array, 0x1ed690)

}  // namespace guest
