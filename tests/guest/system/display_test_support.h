// Fixture of the display services' tests: the DMA fixture's GIF recorder (or, on request, the
// real GS), stand-ins that record the render routines called by address, and a stand-in VIF1
// packet context that builds a real DMA chain in guest memory. A test sends that chain through
// the run-time's DMAC and VIF1 and inspects what reaches the GIF or the GS.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "guest/render/render.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/host/env.h"
#include "tests/runtime/dma_vif_vu/dma_fixture.h"

namespace display_test {

// Render and 2D routines the services still call by address, answered here by stand-ins (the
// render state and texture state setters and the Surface layout are direct calls: tests read
// their records and packets).
constexpr u32 RENDER_TEX_ACQUIRE = 0x1ca350, RENDER_TEX_BIND = 0x1cabf0;
constexpr u32 RENDER_TEX_RELEASE_A = 0x1cad40;
constexpr u32 DMAPKT_OPEN_CNT = 0x1c79a0, DMAPKT_CLOSE_CNT = 0x1c7a10;
constexpr u32 VIF0_DMA_SEND_WAIT = 0x1c6a60;
constexpr u32 DRAW2D_FILL_RECT = 0x1bf4b0, DRAW2D_FILL_RECT_VGRAD = 0x1bf980;
constexpr u32 SYS_VAR_FIND = 0x1b8cb0, IOPCMD_FILE_STATUS_WORDS = 0x1bc640;

constexpr u32 RECORDED[] = {RENDER_TEX_ACQUIRE, RENDER_TEX_BIND, RENDER_TEX_RELEASE_A,
                            DRAW2D_FILL_RECT, DRAW2D_FILL_RECT_VGRAD};

// The quadwords after the tag of an emitted render state packet.
constexpr u32 RSTATE_PACKET_QWC = 16;

// Display words.
constexpr u32 DISP_LETTERBOX_BAR = 0x3999b0, DISP_WIDTH = 0x3999b4, DISP_HEIGHT = 0x3999bc;
constexpr u32 DISP_WIDTH_F = 0x3999c4, DISP_HEIGHT_F = 0x3999c8, DISP_ASPECT_MODE = 0x3999e8;

// The stand-in packet contexts: objects, their table of operations, the chain they build.
constexpr u32 VIF1_CONTEXT_WORD = 0x399ab0, GIF_CONTEXT_WORD = 0x399ab4;
constexpr u32 VIF1_CONTEXT = 0x3cfe80, GIF_CONTEXT = 0x3cff00;
constexpr u32 CONTEXT_OPS = 0x3950a0;
constexpr u32 CTX_WRITE = 100;  // the stand-in's own write position
constexpr u32 CHAIN = 0x1a0000;
constexpr u32 OP_ADD_BLOCK = 0x01e00000, OP_RESERVE = 0x01e00010, OP_COMMIT = 0x01e00020;
constexpr u32 OP_OPEN = 0x01e00030, OP_CLOSE = 0x01e00040;
constexpr u32 OPENED_MARK = 0x0000c0de;  // a VIF NOP in the third word of a tag slot +44 opened
constexpr u64 ADD_BLOCK_RESULT = 0x1122334455667788ull;

// One recorded call: the entry, a0..t3 and f12.
struct Call {
  u32 entry;
  std::vector<u32> a;
  f32 f12;
};

class DisplayTest : public test::DmaTest {
 protected:
  void SetUp() override {
    DmaTest::SetUp();
    for (u32 entry : RECORDED) record(entry);
    put_u32(VIF1_CONTEXT_WORD, VIF1_CONTEXT);
    put_u32(GIF_CONTEXT_WORD, GIF_CONTEXT);
    put_u32(VIF1_CONTEXT, CONTEXT_OPS);
    put_u32(GIF_CONTEXT, CONTEXT_OPS);
    put_u32(VIF1_CONTEXT + CTX_WRITE, CHAIN);
    put_u32(CONTEXT_OPS + 36, OP_ADD_BLOCK);
    put_u32(CONTEXT_OPS + 60, OP_RESERVE);
    put_u32(CONTEXT_OPS + 68, OP_COMMIT);
    put_u32(CONTEXT_OPS + 44, OP_OPEN);
    put_u32(CONTEXT_OPS + 48, OP_CLOSE);
    // Slot +36: a ref tag to the block; +60 and +68: raw space in the chain.
    on_call(OP_ADD_BLOCK, [this](GuestContext& c) {
      calls.push_back({OP_ADD_BLOCK, args(c), 0});
      const u32 at = write_pos(reg_u32(c, R_A0));
      put_words(at, {0x30000000u | (reg_u32(c, R_A2) & 0xffff), reg_u32(c, R_A1), 0, 0});
      put_u32(reg_u32(c, R_A0) + CTX_WRITE, at + 16);
      reg_set_u64(c, R_V0, ADD_BLOCK_RESULT);
    });
    on_call(OP_RESERVE, [this](GuestContext& c) {
      calls.push_back({OP_RESERVE, args(c), 0});
      reg_set_u32(c, R_V0, write_pos(reg_u32(c, R_A0)));
    });
    on_call(OP_COMMIT, [this](GuestContext& c) {
      calls.push_back({OP_COMMIT, args(c), 0});
      put_u32(reg_u32(c, R_A0) + CTX_WRITE, reg_u32(c, R_A1));
    });
    // Slots +44 and +48 (the texture state's emit): a marked cnt tag, closed at the end.
    on_call(OP_OPEN, [this](GuestContext& c) {
      calls.push_back({OP_OPEN, args(c), 0});
      const u32 at = write_pos(reg_u32(c, R_A0));
      put_words(at, {0x10000000u, 0, OPENED_MARK, 0});
      open_tag = at;
      reg_set_u32(c, R_V0, at + 16);
    });
    on_call(OP_CLOSE, [this](GuestContext& c) {
      calls.push_back({OP_CLOSE, args(c), 0});
      const u32 end = reg_u32(c, R_A1);
      put_u32(open_tag, 0x10000000u | ((end - open_tag) / 16 - 1));
      put_u32(reg_u32(c, R_A0) + CTX_WRITE, end);
    });
    // dmapkt_open_cnt / dmapkt_close_cnt: a cnt tag with the two VIF codes, closed at the end.
    on_call(DMAPKT_OPEN_CNT, [this](GuestContext& c) {
      const u32 at = write_pos(reg_u32(c, R_A0));
      put_words(at, {0x10000000u, 0, reg_u32(c, R_A2), reg_u32(c, R_A3)});
      open_tag = at;
      reg_set_u32(c, R_V0, at + 16);
    });
    on_call(DMAPKT_CLOSE_CNT, [this](GuestContext& c) {
      const u32 end = reg_u32(c, R_A1);
      put_u32(open_tag, 0x10000000u | ((end - open_tag) / 16 - 1));
      put_u32(reg_u32(c, R_A0) + CTX_WRITE, end);
    });
  }

  // A routine called by address is recorded and does nothing else.
  void record(u32 entry) {
    on_call(entry, [this, entry](GuestContext& c) { calls.push_back({entry, args(c), c.fpr[12].f}); });
  }
  static std::vector<u32> args(GuestContext& c) {
    std::vector<u32> a;
    for (int r = R_A0; r <= R_A0 + 7; ++r) a.push_back(reg_u32(c, r));
    return a;
  }
  std::vector<Call> calls_to(u32 entry) const {
    std::vector<Call> out;
    for (const Call& k : calls)
      if (k.entry == entry) out.push_back(k);
    return out;
  }
  std::vector<u32> entries() const {
    std::vector<u32> out;
    for (const Call& k : calls) out.push_back(k.entry);
    return out;
  }

  u32 write_pos(u32 context) { return get_u32(context + CTX_WRITE); }

  // Ends the chain the stand-in built and sends it to VIF1 (chain mode with tag transfer).
  void run_vif1_chain() {
    const u32 end = write_pos(VIF1_CONTEXT);
    put_words(end, {0x70000000u, 0, 0, 0});
    put_u32(VIF1_CONTEXT + CTX_WRITE, end + 16);
    mem_store32(D_CTRL, 1);
    mem_store32(dma_channel_base(DMA_VIF1) + 0x20, 0);
    mem_store32(dma_channel_base(DMA_VIF1) + 0x30, CHAIN);
    mem_store32(dma_channel_base(DMA_VIF1), 0x145);
  }

  // What reaches the GIF goes to the run-time's GS, interpreted at once.
  void use_real_gs() {
    setenv("PS2_GS_SYNC", "1", 1);
    host::env_reset_cache();
    gif_link_reset();
    gs_init();
  }

  void display(s32 width, s32 height) {
    put_u32(DISP_WIDTH, u32(width));
    put_u32(DISP_HEIGHT, u32(height));
    put_f32(DISP_WIDTH_F, f32(width));
    put_f32(DISP_HEIGHT_F, f32(height));
  }

  std::vector<Call> calls;
  u32 open_tag = 0;
};


// The console's state, its two built-in font images as planted here, and its entries.
constexpr u32 CONSOLE_STATE = 0x3c3f90, STATE = CONSOLE_STATE;
constexpr u32 CON_INIT = 0x1ba1d0, CON_PRINTF = 0x1ba380, CON_DRAW = 0x1ba510;
constexpr u32 FONT0_IMAGE = 0x2fef00, FONT1_IMAGE = 0x2faa80;
constexpr u32 IMG_SURFACE = 0x800, IMG_TABLE = 0x40, IMG_GLYPHS = 0x80;
constexpr u32 DEFAULT = 0xfff0f0f0;  // the console's default colour

// A drawn glyph as the packet gives it back.
struct Sprite {
  s32 x0, y0, x1, y1;
  u32 u0, v0, u1, v1;
  u32 r, g, b, a;
  char ch;
};

class ConsoleTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    display(640, 448);
    guest::rstate_init(ctx);  // the render state the draws emit
    plant_font(FONT0_IMAGE, 12, 96, 0);
    plant_font(FONT1_IMAGE, 10, 96, 16);
  }

  // A font image: glyph i is 8 texels wide in column 8i, rows from `row`, advance 8.
  void plant_font(u32 image, u16 line_height, u32 count, u32 row) {
    put_u16(image + 10, line_height);
    put_u32(image + 12, IMG_TABLE);
    put_u32(image + 16, IMG_SURFACE);
    // The texture: 128 texels wide, 32-bit, one level.
    put_u16(image + IMG_SURFACE + 8, 128);
    put_u8(image + IMG_SURFACE + 28, 1);
    put_u32(image + IMG_TABLE + 0, count);
    put_u32(image + IMG_TABLE + 8, IMG_GLYPHS);
    for (u32 i = 0; i < count; ++i) {
      const u32 g = image + IMG_GLYPHS + 20 * i;
      put_words(g, {8 * i, row, 8 * i + 7, row + line_height - 1u});
      put_u16(g + 16, 8);
    }
  }
  u32 glyph(u32 image, char ch) { return image + IMG_GLYPHS + 20 * u32(ch - 32); }

  void init() {
    call<u32>(CON_INIT);
    calls.clear();
  }
  void print(s32 x, s32 y, const std::string& format, u64 a3 = 0, u64 t0 = 0) {
    constexpr u32 FORMAT = 0x380000;
    put_string(FORMAT, format);
    call<u32>(CON_PRINTF, x, y, FORMAT, a3, t0);
  }
  void draw(f32 alpha = 1.0f) { call<u32>(CON_DRAW, alpha); }

  // The glyph sprites in the chain, in order (render state packets, 16 qwords after their
  // tag, and texture state packets are passed over).
  std::vector<Sprite> sprites() {
    std::vector<Sprite> out;
    const s32 hw = s32(get_u32(DISP_WIDTH)) / 2, hh = s32(get_u32(DISP_HEIGHT)) / 2;
    for (u32 t = CHAIN; t < write_pos(VIF1_CONTEXT); t += 16 * (1 + (get_u32(t) & 0xffff))) {
      if ((get_u32(t) & 0xffff) == RSTATE_PACKET_QWC || get_u32(t + 8) == OPENED_MARK) continue;
      EXPECT_EQ(get_u32(t), 0x10000007u);
      EXPECT_EQ(get_u32(t + 12), 0x50000007u);
      const u32 d = t + 16;
      EXPECT_EQ(get_u64(d), 0x3000000000008002ull);
      EXPECT_EQ(get_u64(d + 8), 0x413ull);
      auto gx = [&](u32 v) { return (s32(get_u32(v)) - 8) / 16 - 2048 + hw; };
      auto gy = [&](u32 v) { return (s32(get_u32(v)) - 8) / 16 - 2048 + hh; };
      Sprite s{gx(d + 48), gy(d + 52), gx(d + 96), gy(d + 100),
               get_u32(d + 16), get_u32(d + 20), get_u32(d + 64), get_u32(d + 68),
               get_u32(d + 32), get_u32(d + 36), get_u32(d + 40), get_u32(d + 44),
               char(32 + get_u32(d + 16) / 128)};
      out.push_back(s);
    }
    return out;
  }
  static std::string text(const std::vector<Sprite>& s) {
    std::string out;
    for (const Sprite& k : s) out += k.ch;
    return out;
  }
  static std::vector<s32> xs(const std::vector<Sprite>& s) {
    std::vector<s32> out;
    for (const Sprite& k : s) out.push_back(k.x0);
    return out;
  }
  // A colour word as the sprite carries it: each byte halved, alpha quartered.
  static std::vector<u32> rgba(u32 word, f32 alpha = 1.0f) {
    return {(word & 0xff) >> 1, (word >> 8 & 0xff) >> 1, (word >> 16 & 0xff) >> 1,
            u32(f32(word >> 24) * alpha) >> 2};
  }
  static std::vector<u32> rgba(const Sprite& s) { return {s.r, s.g, s.b, s.a}; }
  std::string entry_text(u32 i) { return get_string(get_u32(CONSOLE_STATE + 2204 + 8 * i + 4)); }
};

}  // namespace display_test
