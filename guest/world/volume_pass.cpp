// The volume pass of a view: for each world item that cameras of the view see, a walk down the
// item's node tree with hierarchical culling per camera and a light list narrowed per node;
// the visible volumes of the item get their light and draw callbacks. Then the volume pool's
// pending registry lists and deferred releases are flushed.
#include "guest/math/geometry.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/world/world_private.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace world;

namespace {

// Far above the depth of the game's node trees; a deeper (or cyclic) tree is not walked further.
constexpr u32 VOLUME_TREE_DEPTH_LIMIT = 256;

// Camera records whose bytes a visit changed, to be restored when it ends. A bucket's chain
// holds at most the camera table's slots.
struct CameraList {
  u32 records[DEDUP_POOL_SLOTS];
  u32 n = 0;
  bool add(u32 record) {
    if (n == DEDUP_POOL_SLOTS) return false;
    records[n++] = record;
    return true;
  }
};

void node_visit(GuestContext& c, u32 pool, u32 node, u32 bucket, u32 lights, u32 depth) {
  CameraList inside, rejected;
  u32 rejections = 0;
  if (mem_load32(node + CN_VOLUME_COUNT) != 0) {
    GuestFrame frame(c, 16);
    const u32 flags = frame.at(0);
    for (u32 r = dedup_get_entry(c, bucket); r != 0; r = mem_load32(r + CAMREC_NEXT)) {
      if (mem_load8(r + CAMREC_ACTIVE) != 0) {
        dtype_set_current(c, r, 1);
        const s32 seen =
            mem_load8(r + CAMREC_INSIDE) != 0
                ? 2
                : view_test_box(c, r + CAMREC_FRUSTUM, node + CN_BOX_MIN, node + CN_BOX_MAX, flags);
        if (seen == 2) {
          if (inside.add(r)) mem_store8(r + CAMREC_INSIDE, 1);
          volume_node_dispatch(c, pool, node, r, bucket, lights);
        } else if (seen == 1) {
          volume_node_dispatch(c, pool, node, r, bucket, lights);
        } else if (rejected.add(r)) {
          mem_store8(r + CAMREC_ACTIVE, 0);
          ++rejections;
          mem_store32(pool + VPOOL_ACTIVE_CAMERAS, mem_load32(pool + VPOOL_ACTIVE_CAMERAS) - 1);
        }
      }
      guest_back_edge(c, 0x143ed0);
    }
  }
  if (s32(mem_load32(pool + VPOOL_ACTIVE_CAMERAS)) > 0 &&
      s32(mem_load32(node + CN_VOLUME_BELOW)) > 0) {
    if (depth >= VOLUME_TREE_DEPTH_LIMIT) {
      static host::DiagLimit limit(10);
      if (limit.take())
        host::diag("[world] node tree at 0x%08x deeper than %u levels; not walked further\n", node,
                   VOLUME_TREE_DEPTH_LIMIT);
    } else {
      for (u32 k = 0; k < mem_load32(node + NODE_CHILD_COUNT); ++k) {
        const u32 child = mem_load32(node + NODE_CHILDREN + 4 * k);
        GuestFrame frame(c, 4 * LIGHT_ARRAY_MAX);
        const u32 removed =
            cellist_cull_box(c, child + CN_BOX_MIN, child + CN_BOX_MAX, lights, frame.at(0));
        node_visit(c, pool, child, bucket, lights, depth + 1);
        cellist_insert_array(c, s32(removed), frame.at(0), lights);
        guest_back_edge(c, 0x143ed0);
      }
    }
  }
  mem_store32(pool + VPOOL_ACTIVE_CAMERAS, mem_load32(pool + VPOOL_ACTIVE_CAMERAS) + rejections);
  for (u32 i = 0; i < rejected.n; ++i) mem_store8(rejected.records[i] + CAMREC_ACTIVE, 1);
  for (u32 i = 0; i < inside.n; ++i) mem_store8(inside.records[i] + CAMREC_INSIDE, 0);
}

}  // namespace

void volume_views_update(GuestContext& c, u32 pool) {
  dedup_mark_all(c);
  const u32 mask = dedup_used_mask(c);
  mem_store32(pool + VPOOL_ACTIVE_CAMERAS, dedup_pool_count(c));
  GuestFrame frame(c, LIGHT_LIST_BYTES);
  const u32 lights = frame.at(0);
  cellist_rebuild(c, lights);
  for (u32 i = 0; i < WORLD_ITEM_LIMIT; ++i) {
    // An item without a collision tree holds no volume.
    if (const u32 root = (mask & (1u << i)) != 0 ? world_item_get(c, s32(i)) : 0; root != 0)
      node_visit(c, pool, root, i, lights, 0);
    guest_back_edge(c, 0x143df0);
  }
  obj_lists_call_detach(c, pool);
  world::pool_return_deferred(c, pool, VOLUME_POOL_COUNTERS, 0x143df0);
}
GUEST_FUNCTION(volume_views_update, 0x143df0)

void volume_node_visit(GuestContext& c, u32 pool, u32 node, u32 bucket, u32 lights) {
  node_visit(c, pool, node, bucket, lights, 0);
}
GUEST_FUNCTION(volume_node_visit, 0x143ed0)

void volume_node_dispatch(GuestContext& c, u32, u32 node, u32 camera, u32 bucket, u32 lights) {
  GuestFrame frame(c, 16);
  const u32 flags = frame.at(0);
  for (u32 cell = mem_load32(node + CN_VOLUME_HEAD); cell != 0;
       cell = mem_load32(cell + CLNK_NEXT)) {
    const u32 v = mem_load32(cell + CLNK_RECORD);
    if (mem_load32(v + CV_BUCKET) == bucket &&
        volume_view_test(c, v, camera, flags) != 0) {
      const u32 owner = mem_load32(v + CLINK_OWNER);
      if (cxx_pmf_nonnull(c, v + CV_LIGHT_CALLBACK) != 0)
        cxx_pmf_invoke<void>(c, v + CV_LIGHT_CALLBACK, owner, lights);
      cxx_pmf_invoke<void>(c, v + CV_DRAW_CALLBACK, owner, camera, mem_load32(flags));
    }
    guest_back_edge(c, 0x144280);
  }
}
GUEST_FUNCTION(volume_node_dispatch, 0x144280)

}  // namespace guest
