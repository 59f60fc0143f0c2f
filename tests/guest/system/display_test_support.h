// Fixture of the display services' tests: the DMA fixture's GIF recorder (or, on request, the
// real GS) and a stand-in VIF1 packet context (its table of operations) that builds a real DMA
// chain in guest memory and records the operations called. A test sends that chain through the
// run-time's DMAC and VIF1 and inspects what reaches the GIF or the GS.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/render/render.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/host/env.h"
#include "tests/runtime/dma_vif_vu/dma_fixture.h"

namespace display_test {

// The quadwords after the tag of an emitted render state packet.
constexpr u32 RSTATE_PACKET_QWC = 16;

// Display words.
using guest::DISP_ASPECT_MODE, guest::DISP_BAR_HEIGHT, guest::DISP_HEIGHT, guest::DISP_HEIGHT_F,
    guest::DISP_WIDTH, guest::DISP_WIDTH_F;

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


}  // namespace display_test
