// The camera dome's level-data loader: a dome block (sets whose batch arrays and layer tables
// are offsets from a base) is checked, relocated and bound, the grid mesh built, and every set
// of the loaded block queued.
//
// Input: the block's bytes (at most 64 KiB), placed so that they end where guest RAM ends, with
// the base at the block's start. Any access that leaves guest memory for the I/O dispatch is a
// finding. The draw-type registry, which binds and queues the sets, holds no types here.

#include "guest/geometry_renderers/geometry_renderers.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_BLOCK = 0x10000;
constexpr f32 GRID = 16.0f;  // 2 x 17 x 16 vertices: the whole mesh

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  fuzz::Input in(data, size);
  const u32 block = fuzz::place_at_ram_end(in, MAX_BLOCK);
  mem_storef(N_GRID_U, GRID);
  mem_storef(N_GRID_V, GRID);

  GuestContext& c = g_main_context;
  const fuzz::IoTrap trap;
  vu1draw_n_dome_load(c, block, block, 100.0f);
  vu1draw_n_set_dome_flag(c, 1);
  if (mem_load32(N_DOME_BLOCK) == 0) return 0;
  const u32 sets = mem_load32(block);
  for (u32 i = 0; i < sets && i < 64; ++i) vu1draw_n_dome_queue(c, s32(i));
  return 0;
}
