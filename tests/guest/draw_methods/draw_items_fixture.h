// Fixture of the draw item, resource and draw queue tests: the real packet contexts (packets go
// through the VIF1 context into its ring; a test may run the frame's chain through the DMAC),
// stand-ins that record the calls into the draw-type registry (and its material callbacks), the world, the camera and the VU1
// packet routines (not translated here), light entries and light sets planted at their guest
// addresses, and a reader that lists the DMA tags a call appended to the VIF1 ring.
#pragma once
#include <cstring>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/render/render.h"
#include "tests/guest/render/render_test_support.h"

namespace draw_methods_test {

using namespace render_test;
using test::Mat4;
using test::Vec4;

constexpr u32 LIGHTS = 0x40cd80, LIGHTSET_A = 0x40df90, LIGHTSET_B = 0x40e010;
constexpr u32 PASS_SURFACE = 0x40e200;
constexpr u32 CAMERA = 0x5a0000, CAMERA2 = 0x5a1000, ITEM = 0x5a2000, ITEM2 = 0x5a2100;
constexpr u32 ITEM3 = 0x5a2200, WORLD_LIGHT = 0x5a2800;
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
// The tags appended to the VIF1 ring from `from` up to `to`.
inline std::vector<Tag> vif1_tags(u32 from, u32 to) {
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

// A call that a stand-in recorded: its argument registers a0..t1.
struct Call {
  u32 address;
  std::array<u32, 6> a;
};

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
  void SetUp() override {
    VifRingTest::SetUp();
    for (u32 a : {0x1f27c0u, 0x1f2800u, 0x1f2430u, 0x24e820u, 0x221bd0u, 0x222db0u, 0x2220c0u,
                  0x223080u, 0x2233a0u, 0x1f10c0u, 0x1f1210u, 0x1f13e0u})
      on_call(a, [this, a](GuestContext& c) { record(c, a); });
    on_call(0x1f0ef0, [this](GuestContext& c) { reg_set_u32(c, R_V0, half_size); });
    on_call(0x1ed840, [](GuestContext& c) { reg_set_u32(c, R_V0, PASS_SURFACE); });
    on_call(0x1ed150, [](GuestContext& c) { reg_set_u32(c, R_V0, LIGHTS + 144 * reg_u32(c, R_A0)); });
    on_call(0x1ed110, [](GuestContext& c) { reg_set_u32(c, R_V0, LIGHTSET_A); });
    on_call(0x1ed120, [](GuestContext& c) { reg_set_u32(c, R_V0, LIGHTSET_B); });
    on_call(0x224250, [this](GuestContext& c) { reg_set_u32(c, R_V0, world_loaded); });
    on_call(0x224290, [](GuestContext& c) {
      for (u32 i = 0; i < 16; i += 4) mem_store32(reg_u32(c, R_A0) + i, mem_load32(WORLD_LIGHT + i));
    });
    on_call(0x2249b0, [this](GuestContext& c) {
      const u32 out = reg_u32(c, R_A0);
      for (u32 i = 0; i < 3; ++i) mem_storef(out + 4 * i, world_colour[i]);
      mem_storef(out + 12, 0.0f);
    });
    on_call(0x2249e0, [this](GuestContext& c) { c.fpr[0].u = world_a; });
    on_call(0x2249f0, [this](GuestContext& c) { c.fpr[0].f = world_b; });
    on_call(0x24dfb0, [](GuestContext& c) {
      for (u32 i = 0; i < guest::DCAM_BYTES; i += 4)
        mem_store32(reg_u32(c, R_A0) + i, mem_load32(reg_u32(c, R_A1) + i));
    });
    on_call(0x24e280, [this](GuestContext& c) {
      record(c, 0x24e280);
      mem_store16(reg_u32(c, R_A0) + 1888, u16(reg_u32(c, R_A1)));
      mem_store16(reg_u32(c, R_A0) + 1890, u16(reg_u32(c, R_A2)));
    });
  }

  void record(GuestContext& c, u32 address) {
    calls.push_back({address, {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2),
                               reg_u32(c, R_A3), reg_u32(c, R_T0), reg_u32(c, R_T1)}});
  }
  std::vector<Call> calls_to(u32 address) const {
    std::vector<Call> out;
    for (const Call& k : calls)
      if (k.address == address) out.push_back(k);
    return out;
  }

  // A light entry and the two light-set records.
  void put_light(u32 i, Vec4 position, Vec4 colour_range) {
    put_vec4(LIGHTS + 144 * i + 16, position);
    put_vec4(LIGHTS + 144 * i + 80, colour_range);
  }

  std::vector<Call> calls;
  u32 half_size = 0, world_loaded = 0, world_a = 0;
  f32 world_b = 0.0f;
  f32 world_colour[3] = {0, 0, 0};
};

}  // namespace draw_methods_test
