// The frame cycle of the packet contexts through the run-time: start-up, empty and full frames,
// the three kick modes with the vertical-blank queue of the engine services, the DMAC handler's
// completion counts and sync points, and one whole frame drawn into the GS.
#include <algorithm>
#include <string>

#include "runtime/core/heap_refusal.h"
#include "runtime/core/kernel.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/diag.h"
#include "tests/guest/render/render_test_support.h"
#include "tests/support/low_memory.h"

namespace packet_frame_cycle_test {

using namespace render_test;
using test::gif_rec;

constexpr u32 RING = VIF1_RING | 0x20000000, GRING = GIF_RING | 0x20000000;
constexpr u32 PACKET = 0x100000;

class FrameCycle : public RenderTest {
 protected:
  void start_frames() {
    init();
    begin(GIF);
    begin(VIF1);
  }
  // VIF1: a ref to `n` GIF qwords at PACKET + 16 * first sent by DIRECT.
  void vif1_packet(u32 first, u32 n) {
    call(ADD_REF, VIF1, PACKET + 16 * first, n, 0u, vif_direct(n));
  }
  // GIF: a block of data qwords with these ids.
  void gif_packet(std::initializer_list<u32> ids) {
    const u32 p = op(GIF, 44, u32(ids.size()));
    op(GIF, 48, put_qwords(p, id_qwords(ids)));
  }
  const IrqHandler* dmac_handler(u32 channel) {
    for (const IrqHandler& h : dmac_handlers)
      if (h.in_use && h.cause == channel) return &h;
    return nullptr;
  }
};

TEST_F(FrameCycle, StartUpBuildsTheThreeContexts) {
  init();
  EXPECT_EQ(get_u32(VIF1_WORD), VIF1);
  EXPECT_EQ(get_u32(GIF_WORD), GIF);
  EXPECT_EQ(get_u32(V0_WORD), VIF0);
  EXPECT_EQ(get_u32(BY_CHANNEL), VIF0);
  EXPECT_EQ(get_u32(BY_CHANNEL + 4), VIF1);
  EXPECT_EQ(get_u32(BY_CHANNEL + 8), GIF);
  struct Ring {
    u32 ctx, channel, base, bytes;
    u32 chcr;
  } rings[] = {{VIF1, 1, RING, 0x186000, D1_CHCR}, {GIF, 2, GRING, 0x40000, D2_CHCR}};
  for (const Ring& r : rings) {
    SCOPED_TRACE(r.channel);
    EXPECT_EQ(field(r.ctx, BUF_BASE), r.base);
    EXPECT_EQ(field(r.ctx, WRITE_PTR), r.base);
    EXPECT_EQ(field(r.ctx, DMA_POS), r.base);
    EXPECT_EQ(field(r.ctx, SIZE_BYTES), r.bytes);
    EXPECT_EQ(field(r.ctx, CHANNEL), r.channel);
    EXPECT_EQ(field(r.ctx, STAGING), 1u);
    EXPECT_EQ(field(r.ctx, KICK_MODE), 1u);
    EXPECT_EQ(op(r.ctx, 12), 1u);
    const IrqHandler* h = dmac_handler(r.channel);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->handler, DMAC_HANDLER);
    EXPECT_EQ(field(r.ctx, HANDLER_ID), u32(h - dmac_handlers) + 1);  // the kernel's id
    EXPECT_NE(dmac_mask & (1u << r.channel), 0u);
    EXPECT_NE(get_u32(r.chcr) & 0x80, 0u);  // TIE
  }
  EXPECT_EQ(get_u32(VIF0 + V0_START), VIF0_BUFFER | 0x30000000);
  EXPECT_EQ(get_u32(VIF0 + V0_QWC), 0x400u);
  EXPECT_EQ(get_u32(VIF0 + V0_KICK_MODE), 1u);
  EXPECT_EQ(get_u32(VIF0 + V0_STATE), 1u);
  EXPECT_EQ(get_u32(D0_CHCR), 4u);
  EXPECT_EQ(get_u32(D_CTRL) & 3, 1u);  // enabled, no release cycle stealing
  EXPECT_EQ(get_u32(HEAP_TOP), VIF0_BUFFER);

  // The once-flags make a second start-up harmless.
  init();
  call(DMAPKT_INIT);
  EXPECT_EQ(get_u32(HEAP_TOP), VIF0_BUFFER);
  u32 handlers = 0;
  for (const IrqHandler& h : dmac_handlers) handlers += h.in_use;
  EXPECT_EQ(handlers, 2u);
}

TEST_F(FrameCycle, EmptyFrameCountsAsStartedAndFinished) {
  start_frames();
  put_u32(D1_CHCR + CH_TADR, 0x5550);
  end(VIF1);
  EXPECT_EQ(field(VIF1, KICK_COUNT), 1u);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 1u);
  EXPECT_EQ(field(VIF1, KICK_ADDR), 0u);
  EXPECT_EQ(field(VIF1, DONE_ADDR), 0u);
  EXPECT_EQ(field(VIF1, WRITE_PTR), RING);  // no end tag
  EXPECT_EQ(field(VIF1, FRAME_START), 0u);
  EXPECT_EQ(field(VIF1, FRAME_OPEN), 0u);
  EXPECT_EQ(get_u32(D1_CHCR + CH_TADR), 0x5550u);
}

// Frames follow each other through the ring while a chain is in flight and start over at the
// base once everything is done; in kick mode 1 a frame's end first waits for the previous chain.
TEST_F(FrameCycle, KickModeOneStartsEachChainAfterThePreviousOne) {
  for (u32 i = 0; i < 4; ++i) put_qwords(PACKET + 16 * i, id_qwords({0x91 + i}));
  start_frames();
  EXPECT_EQ(field(VIF1, FRAMES_BEGUN), 1u);
  u32 p = op(VIF1, 44, 100u);
  op(VIF1, 48, put_qwords(p, {{0, 0, 0, vif_direct(1)}, id_qwords({0x90})[0]}));
  vif1_packet(0, 1);
  put_u32(PERF_SLOTS + 28, 0x7ffffff0);
  end(VIF1);
  EXPECT_EQ(get_qword(RING + 64), (Qword{0x70000000, 0, 0, 0x11000000}));  // end with FLUSH
  EXPECT_EQ(field(VIF1, FRAME_KIB), 0u);
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path2), (std::vector<u32>{0x90, 0x91}));
  EXPECT_EQ(field(VIF1, KICK_COUNT), 1u);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 0u);  // the handler has not run yet

  begin(VIF1);
  EXPECT_EQ(field(VIF1, FRAME_START), RING + 80);
  p = op(VIF1, 44, 100u);  // over 1 KiB
  std::vector<Qword> block = {{0, 0, 0, vif_direct(64)}};
  for (u32 i = 0; i < 64; ++i) block.push_back(id_qwords({0x200 + i})[0]);
  op(VIF1, 48, put_qwords(p, block));
  end(VIF1);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 1u);  // waited for before the start
  EXPECT_EQ(field(VIF1, KICK_COUNT), 2u);
  EXPECT_EQ(field(VIF1, KICK_ADDR), RING + 80);
  EXPECT_EQ(field(VIF1, FRAME_KIB), 1u);
  EXPECT_EQ(field(VIF1, PEAK_KIB), 1u);
  EXPECT_EQ(gif_rec.path2.size(), 2u + 64u);
  wait(VIF1);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 2u);
  EXPECT_EQ(field(VIF1, DONE_ADDR), RING + 80);
  EXPECT_NE(get_u32(PERF_SLOTS + 32), 0u);

  begin(VIF1);  // nothing in flight: back to the base
  EXPECT_EQ(field(VIF1, WRITE_PTR), RING);
  EXPECT_EQ(field(VIF1, DMA_POS), RING);
  vif1_packet(2, 1);
  end(VIF1);
  EXPECT_EQ(field(VIF1, PEAK_KIB), 1u);
  EXPECT_EQ(field(VIF1, FRAME_KIB), 0u);
  EXPECT_EQ(gif_rec.path2.back()[0], 0x93u);

  // The GIF context's chain has a plain end tag and carries no VIF codes.
  gif_packet({0xa1, 0xa2});
  end(GIF);
  EXPECT_EQ(get_qword(GRING + 48), (Qword{0x70000000, 0, 0, 0}));
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path3), (std::vector<u32>{0xa1, 0xa2}));
}

// Kick mode 0: both chains wait in the frame queue for the vertical-blank handler; from the
// second frame on, the end of the VIF1 frame returns only once the handler has started it.
TEST_F(FrameCycle, KickModeZeroWaitsForTheVerticalBlank) {
  for (u32 i = 0; i < 4; ++i) put_qwords(PACKET + 16 * i, id_qwords({0xb1 + i}));
  call(INSTALL_VBLANK);
  start_frames();
  op(VIF1, 8, 0u);
  op(GIF, 8, 0u);
  gif_packet({0xc1});
  vif1_packet(0, 1);
  end(GIF);
  end(VIF1);
  EXPECT_EQ(get_u32(QUEUED), 1u);
  EXPECT_TRUE(gif_rec.path2.empty());
  EXPECT_TRUE(gif_rec.path3.empty());
  EXPECT_EQ(field(VIF1, KICK_COUNT), 0u);

  intc_raise(2);
  pump();  // the vertical blank starts the frame
  pump();  // the DMAC handlers count it finished
  EXPECT_EQ(get_u32(QUEUED), 0u);
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path3), (std::vector<u32>{0xc1}));
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path2), (std::vector<u32>{0xb1}));
  for (u32 ctx : {VIF1, GIF}) {
    EXPECT_EQ(field(ctx, KICK_COUNT), 1u);
    EXPECT_EQ(field(ctx, DONE_COUNT), 1u);
  }

  begin(GIF);
  begin(VIF1);
  gif_packet({0xc2});
  vif1_packet(1, 1);
  end(GIF);
  intc_raise(2);  // delivered while the end of the VIF1 frame waits
  end(VIF1);
  EXPECT_EQ(get_u32(QUEUED), 0u);
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path3), (std::vector<u32>{0xc1, 0xc2}));
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path2), (std::vector<u32>{0xb1, 0xb2}));
  EXPECT_EQ(field(VIF1, KICK_COUNT), 2u);
}

TEST_F(FrameCycle, WaitWithoutAnOpenFrameOpensNone) {
  start_frames();
  op(VIF1, 36, PACKET, 0u);
  end(VIF1);
  wait(VIF1);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 1u);
  EXPECT_EQ(field(VIF1, FRAME_OPEN), 0u);
  EXPECT_EQ(field(VIF1, FRAMES_BEGUN), 1u);

  // On an open frame: ended, sent, waited for and opened again.
  begin(VIF1);
  put_qwords(PACKET, id_qwords({0xd1}));
  vif1_packet(0, 1);
  wait(VIF1);
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path2), (std::vector<u32>{0xd1}));
  EXPECT_EQ(field(VIF1, DONE_COUNT), 2u);
  EXPECT_EQ(field(VIF1, FRAME_OPEN), 1u);
  EXPECT_EQ(field(VIF1, FRAMES_BEGUN), 3u);
  EXPECT_EQ(get_u8(VIF1 + IN_WAIT), 0);

  // Called again from inside itself it returns at once.
  vif1_packet(0, 1);
  put_u8(VIF1 + IN_WAIT, 1);
  wait(VIF1);
  EXPECT_EQ(field(VIF1, FRAME_OPEN), 1u);
  EXPECT_EQ(field(VIF1, KICK_COUNT), 2u);
}

TEST_F(FrameCycle, KickModeSwitchesMovePath3OnlyOnTheGifRoad) {
  struct Case {
    u8 tex_path;
    u32 ctx, from, to;
    s32 path3_mode;  // 7: render_set_vif_mode not called
  } cases[] = {{1, VIF1, 1, 2, 1},  {1, VIF1, 2, 1, 0},    {1, VIF1, 2, 0, 0},
               {1, VIF1, 0, 1, 7},  {1, GIF, 1, 2, 7},     {0, VIF1, 1, 2, 7},
               {0x80, VIF1, 1, 2, 1}, {1, VIF1, 2, 2, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.tex_path) + " " + std::to_string(k.from) + "->" +
                 std::to_string(k.to) + (k.ctx == GIF ? " gif" : " vif1"));
    SetUp();
    init();
    put_u8(TEX_PATH, k.tex_path);
    put_u32(k.ctx + KICK_MODE, k.from);
    put_u32(PATH3_MODE, 7);
    put_qword(OPEN_BLOCK_LAST, {0, 0, 0, vif_mskpath3(false)});
    put_qword(MASK_BLOCK, {0, 0, 0, vif_mskpath3(true)});
    // Into kick mode 0 the switch's own chain waits for a vertical blank.
    call(INSTALL_VBLANK);
    intc_raise(2);
    op(k.ctx, 8, k.to);
    EXPECT_EQ(field(k.ctx, KICK_MODE), k.to);
    EXPECT_EQ(s32(get_u32(PATH3_MODE)), k.path3_mode);
    auto is_mask = [](const std::string& e) { return e.rfind("msk", 0) == 0; };
    const u32 masks = u32(std::count_if(gif_rec.events.begin(), gif_rec.events.end(), is_mask));
    EXPECT_EQ(masks, k.path3_mode == 7 ? 0u : 1u);
  }
}

// Started with their interrupt enabled, the two chains stop at their sync points: the handler
// keeps the first one stopped until the second arrives, then lets both go, that one first.
TEST_F(FrameCycle, SyncPointsHoldTheChannelsTogether) {
  static std::vector<std::string> order;
  order.clear();
  gif_link.path2_push = [](const void* q) {
    order.push_back("v" + std::to_string(*static_cast<const u32*>(q)));
  };
  gif_link.path3_write = [](const void* q, u32 count) {
    for (u32 i = 0; i < count; ++i)
      order.push_back("g" + std::to_string(*(static_cast<const u32*>(q) + 4 * i)));
  };
  put_qwords(PACKET, id_qwords({1, 2}));
  start_frames();
  for (u32 ctx : {VIF1, GIF}) op(ctx, 8, 3u);  // closed, not started
  vif1_packet(0, 1);
  const u32 vif1_sync = op(VIF1, 72);
  vif1_packet(1, 1);
  gif_packet({3});
  EXPECT_EQ(op(GIF, 72), (GRING + 32) & 0xcfffffff);
  gif_packet({4});
  end(VIF1);
  end(GIF);
  EXPECT_EQ(vif1_sync, (RING + 16) & 0xcfffffff);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(field(VIF1, KICK_COUNT), 0u);

  put_u32(VIF1 + KICK_COUNT, 1);
  put_u32(D1_CHCR + CH_TADR, VIF1_RING);
  put_u32(D1_CHCR, 0x1c5);  // with TIE
  pump();
  EXPECT_EQ(order, (std::vector<std::string>{"v1"}));
  EXPECT_EQ(field(VIF1, SYNC_COUNT), 1u);
  EXPECT_EQ(get_u8(VIF1 + SYNC_WAIT), 1);
  EXPECT_EQ(field(VIF1, DMA_POS), get_u32(D1_CHCR + CH_MADR) | 0x20000000);

  put_u32(GIF + KICK_COUNT, 1);
  put_u32(D2_CHCR + CH_TADR, GIF_RING);
  put_u32(D2_CHCR, 0x185);
  pump();
  EXPECT_EQ(order, (std::vector<std::string>{"v1", "g3", "g4", "v2"}));
  EXPECT_EQ(field(GIF, SYNC_COUNT), 1u);
  EXPECT_EQ(get_u8(VIF1 + SYNC_WAIT), 0);
  EXPECT_EQ(get_u8(GIF + SYNC_WAIT), 0);
  pump();
  EXPECT_EQ(field(VIF1, DONE_COUNT), 1u);
  EXPECT_EQ(field(GIF, DONE_COUNT), 1u);
}

// A channel stopped at a sync point that the idle other channel will never reach.
TEST_F(FrameCycle, WaitingAtAnUnreachableSyncPointStopsTheGame) {
  init();
  put_u32(VIF1 + KICK_COUNT, 1);
  put_u8(VIF1 + SYNC_WAIT, 1);
  EXPECT_GUEST_FATAL(call(WAIT_CHAIN, VIF1), "break 0x0 at 0x001c8360");
}

TEST_F(FrameCycle, HandlerIgnoresOtherChannels) {
  init();
  put_u32(D1_CHCR, 0x70000000);  // as after an end tag
  for (u32 channel : {0u, 3u, 9u}) EXPECT_EQ(call<s32>(DMAC_HANDLER, channel), -1);
  put_u32(BY_CHANNEL + 4, 0);
  ie_flag = false;
  EXPECT_EQ(call<s32>(DMAC_HANDLER, 1u), -1);
  EXPECT_TRUE(ie_flag);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 0u);
  put_u32(BY_CHANNEL + 4, VIF1);
  EXPECT_EQ(call<s32>(DMAC_HANDLER, 1u), -1);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 1u);
}

// The start-up's blocks of the top allocator, in order: the VIF1 ring, the GIF ring, the VIF0
// buffer. The one the heap refuses is a ring without memory: the start-up goes on with one line,
// and a frame written on it with every writer holds and sends nothing, while the other channels
// still send theirs.
class RefusedRing : public FrameCycle {
 protected:
  void frame_with_block_refused(u64 block, const std::string& line) {
    heap_refuse(GuestHeap::TOP, heap_refusal.given[size_t(GuestHeap::TOP)] + block);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    put_qwords(PACKET, id_qwords({0x80}));
    const Qword nop{0, 0, 0, 0}, empty_cnt{0x10000000, 0, 0, 0};
    const bool kept = test::low_memory_kept([&] {
      init();
      heap_refuse(GuestHeap::TOP, 0);
      begin(GIF);
      begin(VIF1);
      op(VIF0, 24);
      for (u32 ctx : {GIF, VIF1}) {
        const u32 p = op(ctx, 44, 2u);
        op(ctx, 48, put_qwords(p, ctx == GIF ? id_qwords({0x81, 0x82}) : std::vector{nop, nop}));
        call(ADD_REF, ctx, PACKET, 1u, 0u, vif_direct(1));
        put_qwords(op(ctx, 60, 1u), {empty_cnt});
        op(ctx, 64, 1u);
        const u32 big = op(ctx, 44, 1500u);  // past a staging window: straight into the ring
        op(ctx, 48, big);
        sync[ctx == GIF] = op(ctx, 72);
      }
      op(VIF0, 36, PACKET + 0x100, 1u);
      const u32 v = op(VIF0, 44, 2u);
      op(VIF0, 48, put_qwords(v, {nop, nop}));
      put_qwords(op(VIF0, 60, 1u), {empty_cnt});
      op(VIF0, 64, 1u);
      sync_v0 = op(VIF0, 72);
      end(GIF);
      end(VIF1);
      op(VIF0, 28);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    EXPECT_TRUE(kept);
  }
  // A DMA channel's frame: none sent on a ring without memory, its chain started otherwise.
  // (The rings the heap gave lie higher than usual when one before them was refused.)
  void expect_channel(u32 ctx, u32 chcr, bool refused) {
    SCOPED_TRACE(ctx);
    const u32 ring = field(ctx, BUF_BASE);
    EXPECT_EQ(ring == 0, refused);
    EXPECT_EQ(field(ctx, KICK_COUNT), 1u);
    EXPECT_EQ(field(ctx, KICK_ADDR), ring);
    EXPECT_EQ(get_u32(chcr + CH_TADR) == 0, refused);  // never started, or run from its ring
    EXPECT_EQ(sync[ctx == GIF] == 0, refused);
  }
  void expect_vif0(bool refused) {
    const u32 start = get_u32(VIF0 + V0_START);
    EXPECT_EQ(start == 0, refused);
    EXPECT_EQ(get_u32(D0_CHCR + CH_TADR) == 0, refused);
    EXPECT_EQ(sync_v0 == 0, refused);
  }
  u32 sync[2] = {}, sync_v0 = 0;
};

TEST_F(RefusedRing, Vif1RingRefused) {
  frame_with_block_refused(1, "[render] no room in the engine heap for the packet ring of DMA "
                              "channel 1 (1597440 bytes): the channel sends nothing\n");
  expect_channel(VIF1, D1_CHCR, true);
  expect_channel(GIF, D2_CHCR, false);
  expect_vif0(false);
}

TEST_F(RefusedRing, GifRingRefused) {
  frame_with_block_refused(2, "[render] no room in the engine heap for the packet ring of DMA "
                              "channel 2 (262144 bytes): the channel sends nothing\n");
  expect_channel(VIF1, D1_CHCR, false);
  expect_channel(GIF, D2_CHCR, true);
  expect_vif0(false);
}

TEST_F(RefusedRing, Vif0BufferRefused) {
  frame_with_block_refused(3, "[render] no room in the engine heap for the VIF0 packet buffer "
                              "(16384 bytes): VIF0 is sent nothing\n");
  expect_channel(VIF1, D1_CHCR, false);
  expect_channel(GIF, D2_CHCR, false);
  expect_vif0(true);
}

// One frame as the game draws it, on the GIF texture road: PATH3 is masked between windows;
// the GIF chain uploads an image, the VIF1 chain draws a sprite by DIRECT, uploads a VU1
// microprogram and its GIF packet, starts it (its XGKICK draws a second sprite), and opens a
// PATH3 window, where the held image reaches GS memory.
TEST_F(FrameCycle, WholeFrameReachesGsRegistersAndVram) {
  use_real_gs();
  init();
  put_u8(TEX_PATH, 1);
  put_u32(PATH3_MODE, 1);
  put_qword(MASK_BLOCK, {0, 0, 0, vif_mskpath3(true)});
  call(SET_VIF_MODE, 0u);  // as the system start-up does

  constexpr u64 FRAME = 0x0000000000010000ull;  // FBP 0, FBW 1 (64 pixels), PSMCT32
  constexpr u32 RED = 0xff0000ff, BLUE = 0x80ff0000;  // A, B, G, R from the high byte
  begin(GIF);
  begin(VIF1);

  // GIF: a 4 x 2 image at (32, 0).
  u32 p = op(GIF, 44, 8u);
  p = put_qwords(p, {gif_tag(4, 0, 1, 0xe, false), ad(0x50, 0x0001000000000000ull),
                     ad(0x51, 32ull << 32), ad(0x52, 4 | 2ull << 32), ad(0x53, 0),
                     gif_tag(2, 2, 0, 0)});
  p = put_qwords(p, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  op(GIF, 48, p);

  // VIF1: the drawing registers and a sprite at (0, 0)-(8, 8) by DIRECT.
  p = op(VIF1, 44, 10u);
  p = put_qwords(p, {{0, 0, 0, vif_direct(9)}, gif_tag(8, 0, 1, 0xe),
                     ad(0x4c, FRAME), ad(0x40, 63ull << 16 | 63ull << 48), ad(0x18, 0),
                     ad(0x47, 0), ad(0x00, 6), ad(0x01, RED), ad(0x05, 0),
                     ad(0x05, 8 * 16 | (8 * 16) << 16)});
  op(VIF1, 48, p);
  // VU1: iaddiu vi1, vi0, 100; xgkick vi1 [e]; a PACKED sprite at qw 100.
  p = call(OPEN_CNT, VIF1, 2u, 0u, vif_mpg(4, 0));
  p = put_qwords(p, {{0x10010064, test::UNOP, 0x800006fc | 1u << 11, test::UNOP_E},
                     {test::LNOP, test::UNOP, test::LNOP, test::UNOP}});
  call(CLOSE_CNT, VIF1, p);
  p = call(OPEN_CNT, VIF1, 4u, vif_stcycl(1, 1), vif_unpack_v4_32(4, 100));
  p = put_qwords(p, {gif_tag(1, 0, 3, 0x551, true, 6, true), {0, 0, 0xff, 0x80},
                     {16 * 16, 0, 0, 0}, {24 * 16, 8 * 16, 0, 0}});
  call(CLOSE_CNT, VIF1, p);
  call(ADD_VIFCODES, VIF1, 0u, vif_mscal(0));
  // The PATH3 window.
  call(ADD_VIFCODES, VIF1, 0u, vif_mskpath3(false));
  call(ADD_VIFCODES, VIF1, VIF_FLUSHA, vif_mskpath3(true));

  end(GIF);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 32, 0), 0u);  // held while PATH3 is masked
  EXPECT_EQ(gif_path3_held(), 8u);
  end(VIF1);
  wait(GIF);
  wait(VIF1);
  gs_batch_flush();

  EXPECT_EQ(gs.ctx[0].frame, FRAME);
  EXPECT_EQ(gs.ctx[0].scissor, 63ull << 16 | 63ull << 48);
  EXPECT_EQ(gs.prim, 6u);
  EXPECT_EQ(vu_qword(1, 101), (Qword{0, 0, 0xff, 0x80}));
  EXPECT_EQ(gif_path3_held(), 0u);
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 4; ++x) EXPECT_EQ(vram_read(PSMCT32, 0, 1, 32 + x, y), 1 + x + 4 * y);
  for (u32 y : {0u, 7u})
    for (u32 x : {0u, 7u}) {
      EXPECT_EQ(vram_read(PSMCT32, 0, 1, x, y), RED) << x << "," << y;
      EXPECT_EQ(vram_read(PSMCT32, 0, 1, 16 + x, y), BLUE) << x << "," << y;
    }
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 8, 0), 0u);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 24, 8), 0u);
  for (u32 ctx : {VIF1, GIF}) EXPECT_EQ(field(ctx, KICK_COUNT), field(ctx, DONE_COUNT));
}

}  // namespace packet_frame_cycle_test
