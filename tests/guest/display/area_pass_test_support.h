// Fixture of the full-area pass tests: started-up packet contexts with an open VIF1 frame, an
// initialised render state and texture state, the executable's format table, Surfaces planted
// field by field, and readers for the pass's DIRECT packet and for the order of the GIF packets
// that reached the GS.
#pragma once
#include <vector>

#include "guest/display/display.h"
#include "guest/render/render.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render/render_test_support.h"

namespace area_pass_test {

using render_test::Qword;

// A+D qword as the pass writes it: value, then the register.
inline Qword ad(u32 reg, u64 value) { return {u32(value), u32(value >> 32), reg, 0}; }
inline u64 xyz(u32 x, u32 y, u32 z) { return u64(x * 16) | u64(y * 16) << 16 | u64(z) << 32; }
inline u64 uv16(u32 u16, u32 v16) { return u64(u16) | u64(v16) << 16; }

class AreaPassTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    render_core_test::plant_format_tables();
    mem_store8(guest::SURFACE_PSM_TABLE + 3, 0x31);  // a depth format
    init();
    begin(render_test::VIF1);
    guest::rstate_init(ctx);
    guest::render_core_init(ctx);
  }

 public:
  // A 32-bit Surface placed in GS memory.
  void surface(u32 s, u16 w, u16 h, s32 format, u32 gs_addr) {
    render_core_test::SurfaceDesc desc{w, h, format};
    desc.gs_addr = gs_addr;
    render_core_test::plant_surface(s, desc);
    put_u32(s + guest::SURFACE_IMAGE_BYTES, u32(w) * h * 4);
  }

  // The last DIRECT packet: its VIF code, GIF tag and A+D qwords.
  u32 direct_code() { return get_u32(get_u32(guest::DIRECT_PKT_VIF) + 12); }
  Qword gif_tag() { return get_qword(get_u32(guest::DIRECT_PKT_TAG)); }
  std::vector<Qword> ad_list() {
    const u32 data = get_u32(guest::DIRECT_PKT_DATA);
    return qwords(data, data + 16 * get_u32(guest::DIRECT_PKT_COUNT));
  }
  // The A+D qwords of one register, in order.
  std::vector<u64> values_of(u32 reg) {
    std::vector<u64> out;
    for (const Qword& q : ad_list())
      if (q[2] == reg) out.push_back(u64(q[0]) | u64(q[1]) << 32);
    return out;
  }

  // Ends the frame, lets the chain run and gives the NLOOP of every GIF tag that reached the GS
  // (all packets here are PACKED with one A+D register).
  std::vector<u32> sent_packets() {
    end(render_test::VIF1);
    wait(render_test::VIF1);
    std::vector<u32> loops;
    const auto& p = test::gif_rec.path2;
    for (size_t i = 0; i < p.size(); i += 1 + (p[i][0] & 0x7fff)) loops.push_back(p[i][0] & 0x7fff);
    return loops;
  }
  u32 rstate_depth() { return get_u32(guest::RSTATE_DEPTH); }
  u32 texstate_depth() { return get_u32(guest::TEXSTATE_DEPTH); }
};

}  // namespace area_pass_test
