// The draw tree of a world item for one camera: subtrees outside the view are dropped, the
// lights are narrowed to those whose reach touches each box, and each visible node hands its
// draw resources to the draw types once per frame with its clip flags and light mask. Also the
// submission of an object's parts and the frame's level-of-detail factors.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_view.h"

namespace guest {

void world_item_draw_tree(GuestContext& c, u32 item, u32 camera) {
  GuestFrame frame(c, LIGHT_LIST_BYTES);
  const u32 lights = frame.at(0);
  cellist_rebuild(c, lights);
  const u32 root = mem_load32(item + WI_DRAW_ROOT);
  if (root != 0) wtree_draw_visit(c, root, s32(mem_load32(item + WI_INDEX)), camera, lights, 1);
}
GUEST_FUNCTION(world_item_draw_tree, 0x226600)

// A node stamped in this frame already handed its resources over; it is still culled and its
// children visited, since another view may see more of them.
void wtree_draw_visit(GuestContext& c, u32 node, s32 item, u32 camera, u32 lights, u32 test) {
  GuestFrame frame(c, 16 + 4 * LIGHT_ARRAY_MAX);
  const u32 flags = frame.at(0), out = frame.at(16);
  mem_store32(flags, 0);
  if (test != 0) {
    const s32 r = view_test_box(c, camera + WCAM_FRUSTUM, node + WDN_BOX_MIN, node + WDN_BOX_MAX, flags);
    if (r == 0) return;
    test = r != 2 ? 1 : 0;
  }
  const u32 f = mem_load32(flags) & ~2u;
  const s32 n = s32(cellist_cull_box(c, node + WDN_BOX_MIN, node + WDN_BOX_MAX, lights, out));
  const u32 visit = mem_load32(node + WDN_VISIT), stamp = mem_load32(WORLD_FRAME_COUNTER);
  if ((visit & 0x7fffffffu) != stamp) {
    mem_store32(node + WDN_VISIT, (visit & WDN_VISIT_ATTACHED) | (stamp & 0x7fffffffu));
    const u32 res = mem_load32(node + WDN_RES);
    u32 mask = 0;
    if (res != 0 || mem_load32(node + WDN_SLOT_COUNT) != 0) mask = light_list_mask(c, 0, 0, 0, 0, lights);
    if (res != 0) draw_res_submit(c, res, camera, f, mask, 0);
    for (s32 j = 0; j < s32(mem_load32(node + WDN_SLOT_COUNT)); ++j, guest_back_edge(c, 0x22cc30)) {
      const u32 slot = mem_load32(mem_load32(node + WDN_SLOTS) + 4 * u32(j));
      if (slot != 0 && mem_load32(slot + DSLOT_RES) != 0)
        draw_res_submit(c, mem_load32(slot + DSLOT_RES), camera, f, mask, slot);
    }
    if (mem_load32(WORLD_NODE_HOOK_ON) != 0) vu1draw_b_project_node(c, node, f);
  }
  for (s32 k = 0; k < s32(mem_load32(node + NODE_CHILD_COUNT)); ++k, guest_back_edge(c, 0x22cc30))
    wtree_draw_visit(c, mem_load32(node + NODE_CHILDREN + 4 * u32(k)), item, camera, lights, test);
  cellist_insert_array(c, n, out, lights);
}
GUEST_FUNCTION(wtree_draw_visit, 0x22cc30)

u32 light_list_mask(GuestContext& c, u32, u32, u32, u32, u32 lights) {
  if (lights == 0) return 0;
  u32 mask = 0;
  for (u32 cell = mem_load32(lights + WLL_USED); cell != 0;
       cell = mem_load32(cell + WLL_CELL_NEXT), guest_back_edge(c, 0x22aba0))
    mask |= 1u << (mem_load32(mem_load32(cell + WLL_CELL_LIGHT) + WLIGHT_INDEX) & 31);
  return mask;
}
GUEST_FUNCTION(light_list_mask, 0x22aba0)

void draw_res_submit(GuestContext& c, u32 res, u32, u32 flags, u32 mask, u32 placement) {
  for (s32 i = 0; i < s32(mem_load32(res + DRES_COUNT)); ++i, guest_back_edge(c, 0x22abe0)) {
    const u32 entry = mem_load32(mem_load32(res + DRES_ENTRIES) + 4 * u32(i));
    dtype_process_item(c, entry, flags, placement, mask);
  }
}
GUEST_FUNCTION(draw_res_submit, 0x22abe0)

void obj_draw_res_parts(GuestContext& c, u32 object, u32, u32 mask, u32 flags, u32 parts) {
  if (mem_load32(object + OBJ_PARTS_ON) == 0) return;
  const u32 r = mem_load32(object + OBJ_PARTS_RECORD);
  for (s32 i = 0; i < s32(mem_load32(r + PARTS_COUNT)); ++i, guest_back_edge(c, 0x226a60))
    draw_res_submit(c, mem_load32(mem_load32(r + PARTS_RES) + 4 * u32(i)), 0, flags, mask,
                    parts + 64 * u32(i));
}
GUEST_FUNCTION(obj_draw_res_parts, 0x226a60)

void world_lod_table_update(GuestContext& c, u32 camera) {
  const f32 degrees = fpu_mul(mem_loadf(camera + WCAM_FRUSTUM_FOV), 57.295776f);
  const f32 a = fpu_mul(fpu_mul(fpu_mul(fpu_div(45.0f, degrees), 4.25f), 10.0f), 128.0f);
  for (u32 i = 0; i < WORLD_LOD_ENTRIES; ++i) {
    const f32 x = fpu_div(a, f32(s32(8u << i)));
    const f32 log2x = fpu_div(-logf(c, x), logf(c, 2.0f));
    mem_storef(WORLD_LOD_TABLE + 4 * i, fpu_mul(0.9f, log2x));
  }
  mat_set_lod_table(c, WORLD_LOD_TABLE, mem_loadf(WORLD_ENV_SCALE));
}
GUEST_FUNCTION(world_lod_table_update, 0x22aa80)

}  // namespace guest
