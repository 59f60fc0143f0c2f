// Fixture of the draw item, resource and draw queue tests: the real packet contexts (packets go
// through the VIF1 context into its ring; a test may run the frame's chain through the DMAC)
// and a reader that lists the DMA tags a call appended to the VIF1 ring. The light table, the
// light sets, the world's words and the render-pass module's falloff texture are the real
// modules' records at their guest addresses.
#pragma once
#include <cstring>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "tests/guest/render/render_test_support.h"

namespace draw_methods_test {

using namespace render_test;
using test::Mat4;
using test::Vec4;

constexpr u32 LIGHTS = guest::LIGHT_TABLE, LIGHTSET_A = guest::LIGHT_RECORD_A,
              LIGHTSET_B = guest::LIGHT_RECORD_B, PASS_SURFACE = guest::RPASS_SPOT_SURFACE;
constexpr u32 CAMERA = 0x5a0000, CAMERA2 = 0x5a1000, ITEM = 0x5a2000, ITEM2 = 0x5a2100;
constexpr u32 ITEM3 = 0x5a2200;
// The world's words the drawing methods read: its state, light point and environment.
constexpr u32 WORLD_LOADED = guest::WORLD_STATE + guest::WS_STATE,
              WORLD_LIGHT = guest::WORLD_STATE + guest::WS_LIGHT_POINT;
const Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// One DMA tag the VIF1 context received, with its data (a cnt tag's following qwords, a ref
// tag's referenced qwords).
struct Tag {
  u32 w0, addr, vif0, vif1;
  std::vector<Qword> data;
  u32 id() const { return w0 >> 28 & 7; }
  u32 qwc() const { return w0 & 0xffff; }
};

// The VIF1 ring's write position once the open window is in the ring.
inline u32 vif1_ring_pos(GuestContext& c) {
  guest::dmapkt_window_close(c, VIF1);
  return mem_load32(VIF1 + WRITE_PTR);
}
// The tags appended to the VIF1 ring from `from` up to `to`. The reading is the test's own, as
// get_* is: a ref tag's data is read wherever the tag names it.
inline std::vector<Tag> vif1_tags(u32 from, u32 to) {
  const ::NullPageQuiet quiet;
  const auto qwords = [](u32 at, u32 n) {
    std::vector<Qword> out;
    for (u32 i = 0; i < n; ++i, at += 16)
      out.push_back({mem_load32(at), mem_load32(at + 4), mem_load32(at + 8), mem_load32(at + 12)});
    return out;
  };
  std::vector<Tag> out;
  for (u32 at = from; at < to;) {
    Tag tag{mem_load32(at), mem_load32(at + 4), mem_load32(at + 8), mem_load32(at + 12), {}};
    if (tag.id() == 3) {
      tag.data = qwords(tag.addr, tag.qwc());
      at += 16;
    } else {
      tag.data = qwords(at + 16, tag.qwc());
      at += 16 * (tag.qwc() + 1);
    }
    out.push_back(tag);
  }
  return out;
}

// The real packet contexts with a frame begun on VIF1, and readers of what was appended to the
// VIF1 ring.
class VifRingTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    begin(VIF1);
  }

  // The VIF1 ring's write position once the open window is in the ring; the tags appended
  // from `from` up to now.
  u32 ring_pos() { return vif1_ring_pos(ctx); }
  std::vector<Tag> tags_since(u32 from) { return vif1_tags(from, ring_pos()); }

  // VU1 program `id` made resident by the cache (descriptor planted with a small code block).
  void plant_program(s32 id, u32 code) {
    const u32 d = guest::VU1PROG_DESCRIPTORS + guest::VU1PROG_DESC_BYTES * u32(id);
    const u32 s = guest::VU1PROG_STATES + guest::VU1PROG_STATE_BYTES * u32(id);
    put_u32(d + guest::VPD_CODE, code);
    put_u32(d + guest::VPD_CODE_END, code + 16);
    put_u32(s + guest::VP_CODE_BYTES, 16);
    put_u32(s + guest::VP_RESIDENT_SLOT, 0xffffffff);
  }
};

class DrawMethodsTest : public VifRingTest {
 protected:
  // A loaded world as its load leaves the page map, on the engine heap from `heap` on: the
  // resident image of `resident` bytes (pages of 2 KiB) and one stream slot of `slot` bytes
  // holding the block of file offset `slot_offset`. The image's address; the slot's is
  // pagemap_translate of the offset.
  u32 plant_world(u32 heap, u32 resident, u32 slot, u32 slot_offset) {
    constexpr u32 HEAP_BOTTOM = 0x399a60;
    put_u32(HEAP_BOTTOM, heap);
    guest::pagemap_reset(ctx);
    guest::pagemap_init(ctx, 2048, s32(resident), 1, s32(slot), 0x100000);
    guest::pagemap_map_slot(ctx, slot_offset, slot);
    const u32 image = guest::pagemap_translate(ctx, 0);
    put_u32(guest::WORLD_DATA_WORD, image);
    put_u32(WORLD_LOADED, 1);
    return image;
  }
  // A light entry of the light table.
  void put_light(u32 i, Vec4 position, Vec4 colour_range) {
    put_vec4(LIGHTS + 144 * i + 16, position);
    put_vec4(LIGHTS + 144 * i + 80, colour_range);
  }
};

}  // namespace draw_methods_test
