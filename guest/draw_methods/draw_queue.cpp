// The draw queue: batches that the registry routes here during a frame are filed into a fixed
// tree (type slot, camera, bound state, geometry block, instance) in static pools, so that the
// renderer sends each geometry block once per batch of instances. Full pools drop silently.
#include "guest/draw_methods/draw_items.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace draw_queue_detail {

// Each batch is taken down the tree by drawq_enqueue: it settles the slot, finds or creates the
// camera entry, state record and geometry record in turn, and hangs an instance on the last. All
// of it lives in guest memory, linked by guest addresses, with 0 as both the end of a list and the
// sign of failure. Pool records are handed out by raising a count and are not given back singly,
// so drawq_reset must run between frames to make room again.
u32 dq_slot(u32 i) { return DRAWQ_SLOTS + DRAWQ_SLOT_BYTES * i; }

// The next record of a pool, or 0 when it is full.
u32 dq_take(u32 count_word, s32 limit, u32 pool, u32 stride) {
  const s32 n = s32(mem_load32(count_word));
  if (n >= limit) return 0;
  // With a count of 3 the caller gets the record at pool + 3 * stride and the count becomes 4. The
  // record still holds old contents, so the caller must set its fields before linking it.
  mem_store32(count_word, u32(n + 1));
  return pool + stride * u32(n);
}

}  // namespace draw_queue_detail

void drawq_enqueue(GuestContext& c, u32 batch, u32 type_entry, u32 item, u32 flags) {
  const u32 slot = mem_load32(DRAWQ_CURRENT_SLOT);
  if (slot == 0 || mem_load32(slot + DQS_TYPE_ENTRY) != type_entry) drawq_select_slot(c, type_entry);
  const u32 camera = mem_load32(DRAWQ_CAMERA);
  const s32 pass = s32(mem_load32(camera + DCAM_PASS));
  // This is raised before the slot and data checks, so a batch dropped further down still counts.
  // While it is 0 the renderer skips render pass 0 entirely.
  if ((flags & DRAW_FLAG_BOTH_PASSES) != 0 || pass == 0) mem_store8(DRAWQ_PASS0, 1);
  // Read again because drawq_select_slot may have changed it, to 0 when no slot has the type's id.
  const u32 current = mem_load32(DRAWQ_CURRENT_SLOT);
  if (current == 0) return;
  // The renderer sends the geometry by reference: a batch without its block, or whose block does
  // not lie in the bytes it came with, is not queued.
  if (!dtype_batch_has_data(batch) || !dtype_batch_data_held(batch)) return;
  const u32 entry = drawq_get_camera(c, current, camera);
  if (entry == 0) return;
  const u32 state = drawq_get_state(c, entry, batch);
  if (state == 0) return;
  const u32 geometry = drawq_get_geometry(c, state, mem_load32(batch + DBATCH_DATA),
                                          mem_load16(batch + DBATCH_QWC));
  // A full pool here leaves the camera and state records already made in the tree. That is
  // harmless to the walk, since their lists are complete.
  if (geometry == 0) return;
  if (mem_load16(batch + DBATCH_KIND) == DRAWQ_PULSE_KIND)
    draw_item_eval_pulse(c, item, mem_load32(batch + DBATCH_PARAMS));
  drawq_add_instance(c, geometry, flags, item, u32(pass));
  // The second instance carries the other pass number and takes another pool record. DQC_BOTH lets
  // the renderer visit this camera entry in a pass that differs from the camera's own.
  if ((flags & DRAW_FLAG_BOTH_PASSES) != 0) {
    mem_store8(entry + DQC_BOTH, 1);
    drawq_add_instance(c, geometry, flags, item, pass == 1 ? 0 : 1);
  }
}
GUEST_FUNCTION(drawq_enqueue, 0x231430)

void drawq_reset(GuestContext&) {
  mem_store32(DRAWQ_CAMERA, 0);
  mem_store32(DRAWQ_DISPATCH, u32(-1));
  mem_store32(DRAWQ_CURRENT_SLOT, 0);
  mem_store32(DRAWQ_INSTANCE_COUNT, 0);
  mem_store32(DRAWQ_GEOMETRY_COUNT, 0);
  mem_store32(DRAWQ_STATE_COUNT, 0);
  // Zero counts are enough to drop the tree: a camera entry gets an empty state list when it is
  // next taken, so old records can no longer be reached.
  for (u32 i = 0; i < DRAWQ_SLOT_COUNT; ++i)
    mem_store32(draw_queue_detail::dq_slot(i) + DQS_CAMERA_COUNT, 0);
  mem_store8(DRAWQ_PASS0, 0);
}
GUEST_FUNCTION(drawq_reset, 0x2313b0)

void drawq_forget_frames(GuestContext& c) {
  drawq_reset(c);
  const auto clear = [](u32 from, u32 bytes) {
    for (u32 a = 0; a < bytes; a += 4) mem_store32(from + a, 0);
  };
  // drawq_reset leaves the old records in place; here their words are zeroed too, so no address
  // from an earlier frame remains in them.
  clear(DRAWQ_STATE_POOL, DQR_BYTES * u32(DRAWQ_MAX_STATES));
  clear(DRAWQ_GEOMETRY_POOL, DQG_BYTES * u32(DRAWQ_MAX_GEOMETRY));
  clear(DRAWQ_INSTANCE_POOL, DQI_BYTES * u32(DRAWQ_MAX_INSTANCES));
  for (u32 i = 0; i < DRAWQ_SLOT_COUNT; ++i)
    clear(draw_queue_detail::dq_slot(i) + DQS_CAMERAS, DQC_BYTES * u32(DRAWQ_MAX_CAMERAS));
}

void drawq_select_slot(GuestContext&, u32 type_entry) {
  const u32 id = mem_load32(type_entry);
  for (u32 i = 0; i < DRAWQ_SLOT_COUNT; ++i) {
    const u32 slot = draw_queue_detail::dq_slot(i);
    if (mem_load32(slot + DQS_ID) != id) continue;
    // Slots are matched by id, not by address, so the slot is pointed at the entry selected last.
    // The renderer reads DTYPE_ENTRY_REGISTERED through this pointer.
    mem_store32(slot + DQS_TYPE_ENTRY, type_entry);
    mem_store32(DRAWQ_CURRENT_SLOT, slot);
    return;
  }
  mem_store32(DRAWQ_CURRENT_SLOT, 0);
}
GUEST_FUNCTION(drawq_select_slot, 0x2329f0)

u32 drawq_get_camera(GuestContext&, u32 slot, u32 camera) {
  // The count is bounded by the eight entries a slot holds, whatever memory says.
  const s32 count = s32(mem_load32(slot + DQS_CAMERA_COUNT));
  for (s32 i = 0; i < count && i < DRAWQ_MAX_CAMERAS; ++i) {
    const u32 e = slot + DQS_CAMERAS + DQC_BYTES * u32(i);
    if (mem_load32(e + DQC_CAMERA) == camera) return e;
  }
  // A negative count skips the search loop and is refused here, before it could index below the
  // array.
  if (count >= DRAWQ_MAX_CAMERAS || count < 0) return 0;
  const u32 e = slot + DQS_CAMERAS + DQC_BYTES * u32(count);
  mem_store32(slot + DQS_CAMERA_COUNT, u32(count + 1));
  mem_store32(e + DQC_CAMERA, camera);
  mem_store8(e + DQC_BOTH, 0);
  mem_store16(e + DQC_STATE_COUNT, 0);
  mem_store32(e + DQC_STATES, 0);
  return e;
}
GUEST_FUNCTION(drawq_get_camera, 0x230e10)

u32 drawq_get_state(GuestContext& c, u32 entry, u32 batch) {
  const u32 key = mem_load32(batch + DBATCH_STATE);
  for (u32 r = mem_load32(entry + DQC_STATES); r != 0; r = mem_load32(r + DQR_NEXT)) {
    if (mem_load32(r + DQR_KEY) == key) return r;
    guest_back_edge(c, 0x230d80);
  }
  const u32 r = drawq_alloc_state(c);
  if (r == 0) return 0;
  mem_store32(r + DQR_KEY, key);
  // The first batch with a key stands for all later ones: the renderer takes the callbacks,
  // texture and kind from it, so batches that share a key must agree on these.
  mem_store32(r + DQR_BATCH, batch);
  mem_store32(r + DQR_GEOMETRY, 0);
  // New records go to the front, so states first seen in the order A, B, C are drawn C, B, A.
  mem_store32(r + DQR_NEXT, mem_load32(entry + DQC_STATES));
  mem_store32(entry + DQC_STATES, r);
  mem_store16(entry + DQC_STATE_COUNT, u16(mem_load16(entry + DQC_STATE_COUNT) + 1));
  return r;
}
GUEST_FUNCTION(drawq_get_state, 0x230d80)

u32 drawq_get_geometry(GuestContext& c, u32 state, u32 block, u32 qwc) {
  for (u32 g = mem_load32(state + DQR_GEOMETRY); g != 0; g = mem_load32(g + DQG_NEXT)) {
    // The block address alone decides a match; the quadword count stored by the first batch is
    // kept.
    if (mem_load32(g + DQG_BLOCK) == block) return g;
    guest_back_edge(c, 0x230cf0);
  }
  const u32 g = drawq_alloc_geometry(c);
  if (g == 0) return 0;
  mem_store32(g + DQG_BLOCK, block);
  mem_store16(g + DQG_QWC, u16(qwc));
  mem_store32(g + DQG_LIST_A, 0);
  mem_store32(g + DQG_LIST_B, 0);
  mem_store32(g + DQG_NEXT, mem_load32(state + DQR_GEOMETRY));
  mem_store32(state + DQR_GEOMETRY, g);
  return g;
}
GUEST_FUNCTION(drawq_get_geometry, 0x230cf0)

void drawq_add_instance(GuestContext&, u32 geometry, u32 flags, u32 item, u32 pass) {
  const u32 n = draw_queue_detail::dq_take(DRAWQ_INSTANCE_COUNT, DRAWQ_MAX_INSTANCES,
                                           DRAWQ_INSTANCE_POOL, DQI_BYTES);
  if (n == 0) return;
  mem_store32(n + DQI_ITEM, item);
  mem_store16(n + DQI_FLAGS, u16(flags & 0x3f));
  mem_store8(n + DQI_PASS, u8(pass));
  // Only the matrix address is stored. The renderer copies the matrix and reads the item when it
  // draws, so both must stay valid until then.
  mem_store32(n + DQI_MATRIX, mem_load32(item + DITEM_PART_MATRIX));
  const u32 list = geometry + ((flags & DRAW_FLAG_TRANSLUCENT) != 0 ? DQG_LIST_B : DQG_LIST_A);
  // Pushing at the front means the instance queued last is drawn first, in the translucent list as
  // well.
  mem_store32(n + DQI_NEXT, mem_load32(list));
  mem_store32(list, n);
}
GUEST_FUNCTION(drawq_add_instance, 0x230c80)

u32 drawq_alloc_state(GuestContext&) {
  return draw_queue_detail::dq_take(DRAWQ_STATE_COUNT, DRAWQ_MAX_STATES, DRAWQ_STATE_POOL,
                                    DQR_BYTES);
}
GUEST_FUNCTION(drawq_alloc_state, 0x230c50)

u32 drawq_alloc_geometry(GuestContext&) {
  return draw_queue_detail::dq_take(DRAWQ_GEOMETRY_COUNT, DRAWQ_MAX_GEOMETRY,
                                    DRAWQ_GEOMETRY_POOL, DQG_BYTES);
}
GUEST_FUNCTION(drawq_alloc_geometry, 0x230c10)

}  // namespace guest
