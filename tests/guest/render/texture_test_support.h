// Fixture of the texture use tests: the packet contexts started as the game starts them, the
// render core and render state set up, the executable's per-format tables and palette-upload
// kinds planted, Surfaces with their data in guest memory, and readers of the DMA chain the
// texture code appends to a context's ring.
#pragma once
#include <vector>

#include "guest/display/display.h"
#include "guest/render/render.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/vram.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render/render_test_support.h"

namespace texture_test {

using namespace render_test;
using render_core_test::SurfaceDesc;

constexpr u32 RING_VIF1 = VIF1_RING | 0x20000000, RING_GIF = GIF_RING | 0x20000000;
constexpr u32 CORE_INIT = 0x1c9210, RSTATE_INIT = 0x1ccd50;
constexpr u32 KINDS_VIF = 0x373db0, KINDS_GIF = 0x373dd0;

// Palette-upload kinds as numbered in the game's tables.
enum Kind : u32 { OWN_256, OWN_16, GREY_256, GREY_16, PAL_SURFACE, ALPHA_256, ALPHA_16, NONE };
// Kinds of formats 3..10.
constexpr u32 KINDS[8] = {GREY_256, OWN_256, GREY_16, OWN_16, ALPHA_256, ALPHA_16, NONE,
                          PAL_SURFACE};

// Formats the shared tables leave out: the grey and alpha indexed ones and the three-plane ones.
constexpr render_core_test::FormatRow MORE_FORMATS[] = {
    {3, PSMT8, 1.0f, 1.0f},    {5, PSMT4, 0.5f, 0.5f},    {7, PSMT8, 1.0f, 1.0f},
    {8, PSMT4, 0.5f, 0.5f},    {12, PSMCT32, 4.0f, 0.0f}, {13, PSMCT32, 4.0f, 0.0f},
    {14, PSMCT32, 4.0f, 0.0f}, {15, PSMCT32, 4.0f, 0.0f}};

// One DMA tag of a chain and the qwords that follow it inside the ring (cnt: its data).
struct Tag {
  u32 id, qwc, addr, vif0, vif1;
  std::vector<Qword> data;
};

class TextureTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    render_core_test::plant_format_tables();
    for (const render_core_test::FormatRow& f : MORE_FORMATS) {
      mem_store8(guest::SURFACE_PSM_TABLE + u32(f.format), u8(f.psm));
      mem_storef(guest::SURFACE_TEXEL_BYTES_TABLE + 4 * u32(f.format), f.texel_bytes);
      mem_storef(guest::SURFACE_INDEX_BYTES_TABLE + 4 * u32(f.format), f.index_bytes);
    }
    for (u32 i = 0; i < 8; ++i) {
      put_u32(KINDS_VIF + 4 * i, KINDS[i]);
      put_u32(KINDS_GIF + 4 * i, KINDS[i]);
    }
  }
  // GS memory outlives a test in one process: leave it as the other tests expect it.
  void TearDown() override {
    render_core_test::clear_vram();
    RenderTest::TearDown();
  }

 public:
  // Packet contexts, render core and render state as at start-up, then a frame begun on both
  // contexts; `gif_road` chooses the texture transfer path (and masks PATH3 as the game does).
  void start(bool gif_road = false) {
    init();
    put_u8(TEX_PATH, gif_road ? 1 : 0);
    call(CORE_INIT);
    call(RSTATE_INIT);
    if (gif_road) guest::render_set_vif_mode(ctx, 0);
    begin(GIF);
    begin(VIF1);
  }

  // Current write position of a context.
  u32 pos(u32 context) { return field(context, WIN_PTR); }

  // The tags from `from` up to the context's write position.
  std::vector<Tag> tags(u32 context, u32 from) {
    std::vector<Tag> out;
    const u32 to = pos(context);
    for (u32 a = from; a < to;) {
      const Qword q = get_qword(a);
      Tag t{(q[0] >> 28) & 7, q[0] & 0xffff, q[1], q[2], q[3], {}};
      a += 16;
      if (t.id == 1) {  // cnt: the data follows
        for (u32 i = 0; i < t.qwc && a < to; ++i, a += 16) t.data.push_back(get_qword(a));
      }
      out.push_back(t);
    }
    return out;
  }

  // A Surface at `s` with its fields; level data and palette data at the given addresses.
  void surface(u32 s, const SurfaceDesc& desc, std::initializer_list<u32> level_data = {},
               u32 palette_data = 0) {
    render_core_test::plant_surface(s, desc);
    u32 i = 0;
    for (u32 a : level_data) put_u32(s + guest::SURFACE_LEVEL_DATA + 4 * i++, a);
    put_u32(s + guest::SURFACE_PALETTE_DATA, palette_data);
    put_u32(s + guest::SURFACE_IMAGE_BYTES,
            u32(desc.width) * desc.height *
                u32(mem_loadf(guest::SURFACE_TEXEL_BYTES_TABLE + 4 * u32(desc.format)) * 2) / 2);
  }

  // Runs both chains of the frame to the end (closing a pending PATH3 window first).
  void finish_frame() {
    guest::render_tex_frame_end(ctx);
    end(GIF);
    end(VIF1);
    wait(GIF);
    wait(VIF1);
    gs_batch_flush();
  }
};

}  // namespace texture_test
