// The check of a world image as it is read, then, for an accepted image relocated in place the
// way the fix-up relocates what the world module reads, the module's readers over it: the
// portal marking, the surface crossing query of every item (and of indices that name none), the
// height grid queries, the item pairs and the pointer list, the fog and overlay of a view in each
// item (and in indices that name none), the pass and layer draws (into the real render passes
// and draw types, the backdrops bound as the set-up binds them) and the item marks.
//
// Input: u8 placement (bit 0: the image ends at the end of RAM, else it lies at 0x100000 in
// zeroed low RAM), u8 crossing segment (from the grid point, towards -y with bit 0 set, else +y;
// 100 long with bit 1 set, else 1), two f32 (a point of the grid), then the image (WorldData
// header first, every pointer field a file offset).
#include <algorithm>
#include <vector>

#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "guest/world/world_private.h"
#include "guest/world/world_view.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace guest;
using namespace guest::world;

constexpr u32 LOW_DATA = 0x100000, VIS = 0x1f0000, OUT = 0x1f1000;
constexpr u32 HEAP = 0x800000, HEAP_FREE_WORD = 0x7ffff0, HEAP_BYTES = 0x100000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr size_t MAX_IMAGE = 0x40000;

void relocate(u32 field, u32 base) {
  if (mem_load32(field) != 0) mem_store32(field, mem_load32(field) + base);
}

// The fix-up's relocation of what the world module follows (the render passes' backdrop blocks
// bound as set-up binds them).
void relocate_image(GuestContext& c, u32 d) {
  for (u32 f : {WD_ITEMS, WD_PORTALS, WD_FOG_TABLE, WD_OVERLAY_TABLE, WD_PASS_RECORD, WD_ENV, WD_SUBSTATE,
                WD_MODULE_N, WD_REF_128, WD_PTRLIST, WD_REF_136, WD_TEX_ENTRIES, WD_REC160, WD_REC24,
                WD_REC96, WD_OVR160, WD_OVR24})
    relocate(d + f, d);
  for (s32 i = 0; i < s32(mem_load32(d + WD_ITEM_COUNT)); ++i) {
    const u32 entry = mem_load32(d + WD_ITEMS) + 4 * u32(i);
    relocate(entry, d);
    for (u32 f : {WI_DRAW_ROOT, WI_COLL_ROOT, WI_PORTAL_LIST, WI_REC96, WI_BLOCK_LIST})
      relocate(mem_load32(entry) + f, d);
  }
  if (const u32 g = mem_load32(d + WD_SUBSTATE)) relocate(g + WG_SAMPLES, d);
  if (const u32 list = mem_load32(d + WD_PTRLIST)) relocate(list + 12, d);
  if (const u32 passes = mem_load32(d + WD_PASS_RECORD))
    rpass_backdrops_bind(c, passes, s32(mem_load32(d + WD_PASS_VALUE)), d);
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const bool at_end = (in.byte() & 1) != 0;
  const u8 crossing = in.byte();
  const f32 x = f32_from_bits(in.word()), y = f32_from_bits(in.word());
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_IMAGE, &n);
  u32 image = LOW_DATA;
  if (at_end) {
    image = u32(RAM_SIZE - std::max<size_t>(n, 16));
    std::vector<u8> zeros(RAM_SIZE - image);
    mem_write_block(image, zeros.data(), zeros.size());
  }
  mem_write_block(image, bytes, n);
  mem_store32(HEAP_FREE_WORD, HEAP_BYTES);
  heap_set_arena(c, HEAP, HEAP_FREE_WORD);
  mem_store32(WORLD_STATE + WS_DATA, image);
  if (!world_image_ok(image, u32(n))) return 0;
  relocate_image(c, image);

  fuzz::IoTrap trap;
  world_register_portal_surfaces(c, world_mark_portal_items(c));
  const s32 items = world_item_count(c);
  const f32 length = (crossing & 2) != 0 ? 100.0f : 1.0f;
  const f32 dy = (crossing & 1) != 0 ? -length : length;
  for (s32 i = 0; i < items; ++i) {
    mem_storef(OUT + CQ_START, x), mem_storef(OUT + CQ_START + 4, y);
    mem_storef(OUT + CQ_END, x), mem_storef(OUT + CQ_END + 4, fpu_add(y, dy));
    mem_storef(OUT + CQ_DIR + 4, dy);
    world_item_find_surface(c, i, OUT, OUT + 0x200, OUT + 0x300);
    if (mem_load32(world_item_record(c, i) + WI_BLOCK_LIST) != 0) world_item_get_pair(c, i, OUT + 0x400);
    mem_store8(VIS + 8 * u32(i), 1);
  }
  // Indices that name none of the items (past them, negative) name no item.
  for (const s32 none : {items, -1}) {
    world_item_find_surface(c, none, OUT, OUT + 0x200, OUT + 0x300);
    world_item_get_pair(c, none, OUT + 0x400);
    world_item_set_mark(c, 1, none);
    world_select_item(c, none);
  }
  for (s32 i = 0; i < items + 2; ++i) {
    const s32 view = i < items ? i : i == items ? items : -1;  // then two that name none
    world_fog_update(c, image, view);
    world_overlay_update(c, image, view);
  }
  world_grid_height_at(c, x, y);
  mem_storef(OUT + 0x500, x), mem_storef(OUT + 0x504, y), mem_storef(OUT + 0x508, 5.0f);
  mem_storef(OUT + 0x510, 1.0f), mem_storef(OUT + 0x514, -0.5f), mem_storef(OUT + 0x518, -1.0f);
  world_grid_ray_height(c, OUT + 0x500, OUT + 0x510);
  if (const u32 list = mem_load32(image + WD_PTRLIST))
    for (s32 k = 0; k < s32(mem_load32(list)); ++k) world_table132_get(c, k);
  mem_store32(WORLD_STATE + WS_VISIT_ENTRIES, VIS);
  mem_store32(WORLD_STATE + WS_VISIT_COUNT, u32(items));
  world_draw_item_passes(c, OUT);
  world_draw_item_layers(c, OUT);
  world_clear_item_marks(c);
  return 0;
}

