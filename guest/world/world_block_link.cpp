// Set-up of a streamed block in the driver's two phases: its textures (laid out and registered
// with the stream entry's item set), then its record lists, relocated and hung where the world
// looks for them: draw resources and slots on the items' draw trees, triangle batches and element
// blocks on their collision trees, overrides on the world records they replace.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/geometry.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"

namespace guest {
namespace world_link_detail {

using namespace world_fields;

constexpr u32 LINK_LOOP = 0x226050;
constexpr u32 COLL_ITEM_NONE = 0xffff;


// A list of the block: when its table is present, relocate it, then each slot (the count read
// again after each record) and hand the record to `fn`.
template <typename Fn>
void each_record(GuestContext& c, u32 b, u32 count_field, u32 table_field, Fn fn) {
  if (word(b, table_field) == 0) return;
  world_fixup(c, b + table_field);
  for (s32 i = 0; i < s32(word(b, count_field)); ++i) {
    guest_back_edge(c, LINK_LOOP);
    const u32 slot = word(b, table_field) + 4 * u32(i);
    world_fixup(c, slot);
    fn(mem_load32(slot));
  }
}

}  // namespace world_link_detail

using namespace world_link_detail;

void wstream_block_textures(GuestContext& c, u32 b, u32 entry) {
  each_record(c, b, BLK_TEX_COUNT, BLK_TEX, [&](u32 t) {
    world_tex_entry_surfaces(c, t);
    dtype_index_add(c, t, word(entry, WSE_ITEMS));
  });
}
GUEST_FUNCTION(wstream_block_textures, 0x225f10)

void wstream_block_link(GuestContext& c, u32 b, u32 entry) {
  each_record(c, b, BLK_RES_COUNT, BLK_RES, [&](u32 r) {
    draw_res_bind(c, r, entry);
    const s32 k = wlink_draw_item_index(c, r);
    if (k != -1) wtree_attach_draw_res(c, world_item_get_word96(c, k), r);
  });
  each_record(c, b, BLK_SLOT_COUNT, BLK_SLOTS, [&](u32 r) {
    wde_prepare(c, r);
    const s32 k = wde_world_item(c, r);
    wtree_attach_slot(c, world_item_get_word96(c, k), r);
  });
  each_record(c, b, BLK_BATCH_COUNT, BLK_BATCHES, [&](u32 r) {
    wlink_coll_batch_relocate(c, r);
    const u32 k = wlink_coll_item_index(c, r);
    if (k != COLL_ITEM_NONE) wtree_attach_tri_batch(c, world_item_get(c, k), r);
  });
  each_record(c, b, BLK_ELEM_COUNT, BLK_ELEMS, [&](u32 r) {
    world_rec_fixup_ref(c, r);
    const s32 k = world_rec_item_index(c, r);
    if (k != -1) wtree_attach_elem_block(c, world_item_get(c, k), r);
  });
  each_record(c, b, BLK_OVR160_COUNT, BLK_OVR160, [&](u32 r) {
    world_ovr160_relocate(c, r);
    world_override_push(world_rec160_get(c, word(r, OVR160_INDEX)),
                        REC160_OVERRIDE, REC160_REPLACED, r);
  });
  each_record(c, b, BLK_OVR24_COUNT, BLK_OVR24, [&](u32 r) {
    world_ovr24_relocate(c, r);
    world_override_push(world_rec24_get(c, word(r, OVR24_INDEX)),
                        REC24_OVERRIDE, REC24_REPLACED, r);
  });
}
GUEST_FUNCTION(wstream_block_link, 0x226050)

s32 wlink_draw_item_index(GuestContext&, u32 res) { return s32(mem_load32(res + DRES_KEY)) >> 16; }
GUEST_FUNCTION(wlink_draw_item_index, 0x22ac80)

u32 wlink_coll_item_index(GuestContext&, u32 batch) { return mem_load32(batch + CTB_KEY) >> 16; }
GUEST_FUNCTION(wlink_coll_item_index, 0x2289f0)

void wlink_coll_batch_relocate(GuestContext& c, u32 batch) { world_fixup(c, batch + CTB_TRIS); }
GUEST_FUNCTION(wlink_coll_batch_relocate, 0x228a20)

}  // namespace guest
