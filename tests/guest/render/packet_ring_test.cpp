// The ring buffer of the packet contexts: staging windows in the ring and in the scratchpad, the
// room search against the DMA position and the frame's own start, the wrap with a next tag, the
// early sending of idle frames, and synchronous commits, with the chains run by the run-time's
// DMAC.
#include "guest/oslib/oslib.h"
#include "tests/guest/render/render_test_support.h"

namespace packet_ring_test {

using namespace render_test;
using test::gif_rec;

constexpr u32 RING = VIF1_RING | 0x20000000;
constexpr u32 SPR = 0x70000000;
constexpr u32 PACKET = 0x100000;

class PacketRing : public RenderTest {
 protected:
  void start_frames() {
    init();
    begin(GIF);
    begin(VIF1);
  }
  // A block of `n` GIF qwords sent by DIRECT: the first qword of its data holds the VIF code.
  void direct_block(u32 ctx, u32 first_id, u32 n) {
    u32 p = op(ctx, 44, n + 1);
    p = put_qwords(p, {{0, 0, 0, vif_direct(n)}});
    for (u32 i = 0; i < n; ++i) p = put_qwords(p, id_qwords({first_id + i}));
    op(ctx, 48, p);
  }
  static std::vector<u32> ids(u32 first, u32 n) {
    std::vector<u32> out;
    for (u32 i = 0; i < n; ++i) out.push_back(first + i);
    return out;
  }
};

TEST_F(PacketRing, ReservingTwiceWithoutACommitGivesTheSamePlace) {
  start_frames();
  const u32 p = op(VIF1, 60, 17u);
  EXPECT_EQ(p, RING);
  EXPECT_EQ(op(VIF1, 60, 17u), p);
  EXPECT_EQ(field(VIF1, WIN_LEFT), 1024u);
  op(VIF1, 64, 5u);
  EXPECT_EQ(op(VIF1, 60, 17u), p + 80);
  EXPECT_EQ(field(VIF1, WIN_LEFT), 1019u);
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 5u);
  EXPECT_EQ(field(VIF1, WRITE_PTR), RING);  // the ring moves when the window closes
}

// In the scratchpad a window is copied into the ring when it closes; a reservation beyond the
// scratchpad goes straight into the ring. A texture tag pending in the window moves with it when
// textures go by the GIF and this is the VIF1 context.
TEST_F(PacketRing, ScratchpadWindowReachesTheRingBeforeALargeReservation) {
  struct Case {
    u8 tex_path;
    u32 ctx, ring;
    bool moves;
  } cases[] = {{1, VIF1, RING, true},
               {0, VIF1, RING, false},
               {1, GIF, GIF_RING | 0x20000000, false}};
  const std::vector<Qword> data = id_qwords({0x51, 0x52, 0x53});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ctx == VIF1 ? "vif1" : "gif");
    SetUp();
    start_frames();
    put_u8(TEX_PATH, k.tex_path);
    op(k.ctx, 16, 0u);
    EXPECT_EQ(field(k.ctx, SPR_BASE), SPR);
    const u32 p = op(k.ctx, 60, 4u);
    EXPECT_EQ(p, SPR);
    op(k.ctx, 68, put_qwords(p, data));
    put_u32(TEX_PENDING, SPR + 0x10);
    EXPECT_EQ(get_qword(k.ring), (Qword{}));

    const u32 big = op(k.ctx, 60, 1025u);
    EXPECT_EQ(qwords(k.ring, k.ring + 48), data);
    EXPECT_EQ(big, k.ring + 48);
    EXPECT_EQ(field(k.ctx, WRITE_PTR), k.ring + 48);
    EXPECT_EQ(field(k.ctx, FRAME_MOVED), 3u);
    EXPECT_EQ(field(k.ctx, WIN_LEFT), 1025u);
    EXPECT_EQ(get_u32(TEX_PENDING), k.moves ? k.ring + 0x10 : SPR + 0x10);
  }
}

TEST_F(PacketRing, SwitchingTheStagingModeClosesTheWindowFirst) {
  start_frames();
  op(VIF1, 16, 0u);
  op(VIF1, 68, put_qwords(op(VIF1, 60, 2u), id_qwords({0x61, 0x62})));
  op(VIF1, 16, 1u);
  EXPECT_EQ(qwords(RING, RING + 32), id_qwords({0x61, 0x62}));
  EXPECT_EQ(field(VIF1, WRITE_PTR), RING + 32);
  EXPECT_EQ(field(VIF1, WIN_PTR), 0u);
  EXPECT_EQ(field(VIF1, SPR_BASE), 0u);
  EXPECT_EQ(op(VIF1, 20), 1u);
  EXPECT_EQ(op(VIF1, 60, 1u), RING + 32);  // direct again
}

// Nothing in flight or queued and nothing written: the whole ring is free, wherever the DMA
// position was left.
TEST_F(PacketRing, IdleEmptyFrameGetsRoomAtOnce) {
  start_frames();
  put_u32(VIF1 + DMA_POS, RING + 0x100);
  EXPECT_EQ(op(VIF1, 60, 1u), RING);
}

// The DMA has read the first half of the ring; a reservation that does not fit before the end
// leaves a next tag to the base and is granted there.
TEST_F(PacketRing, ReservationPastTheEndWrapsToTheBase) {
  init();
  small_ring(VIF1, 1, 0x10000);
  const u32 base = field(VIF1, BUF_BASE);
  begin(VIF1);
  put_u32(VIF1 + WRITE_PTR, base + 0xf000);
  put_u32(VIF1 + FRAME_START, base + 0xf000);
  put_u32(VIF1 + DMA_POS, base + 0x8000);
  put_u32(VIF1 + KICK_COUNT, 1);  // the previous chain is still being read
  EXPECT_EQ(op(VIF1, 60, 8u), base);
  EXPECT_EQ(get_qword(base + 0xf000), (Qword{0x20000000, base & 0xcfffffff, 0, 0}));
  EXPECT_EQ(field(VIF1, WRITE_PTR), base);
  EXPECT_EQ(field(VIF1, FRAME_START), base + 0xf000);
}

// Two frames through a small ring: the second starts while the first is in flight and wraps;
// the DMAC reads every block once, in order.
TEST_F(PacketRing, WrappedFramesReachVif1InOrder) {
  init();
  small_ring(VIF1, 1, 0x5000);
  const u32 base = field(VIF1, BUF_BASE);
  begin(GIF);
  begin(VIF1);
  direct_block(VIF1, 0x1000, 399);
  end(VIF1);
  const u32 frame2 = field(VIF1, WRITE_PTR);
  begin(VIF1);
  EXPECT_EQ(field(VIF1, FRAME_START), frame2);  // continues behind the chain in flight
  direct_block(VIF1, 0x2000, 300);
  end(VIF1);
  wait(VIF1);
  std::vector<u32> want = ids(0x1000, 399);
  for (u32 id : ids(0x2000, 300)) want.push_back(id);
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path2), want);
  EXPECT_EQ(get_qword(frame2), (Qword{0x20000000, base & 0xcfffffff, 0, 0}));
  EXPECT_EQ(field(VIF1, KICK_COUNT), field(VIF1, DONE_COUNT));
  EXPECT_EQ(field(GIF, KICK_COUNT), 0u);  // the empty GIF frame was left alone
}

// A flush ends and begins only open frames that hold data: a context with no open frame would
// start a chain from address 0.
TEST_F(PacketRing, FlushLeavesContextsWithoutAnOpenFrame) {
  init();
  begin(VIF1);
  op(VIF1, 36, PACKET, 0u);
  call(WINDOW_CLOSE, VIF1);
  ASSERT_NE(field(GIF, FRAME_START), field(GIF, WRITE_PTR));
  const u32 tadr = get_u32(D2_CHCR + CH_TADR);
  call(FLUSH_FRAMES, VIF1);
  EXPECT_EQ(field(GIF, KICK_COUNT), 0u);
  EXPECT_EQ(get_u32(D2_CHCR + CH_TADR), tadr);
  EXPECT_EQ(field(VIF1, KICK_COUNT), 1u);
  EXPECT_EQ(field(VIF1, KICK_ADDR), RING);
  EXPECT_EQ(field(VIF1, FRAME_OPEN), 1u);
  EXPECT_EQ(field(VIF1, KICK_MODE), 1u);  // restored
}

// In synchronous mode each commit ends the frame, sends it, waits for it and opens a new one.
TEST_F(PacketRing, SynchronousCommitsAreSentAtOnce) {
  put_qwords(PACKET, id_qwords({0x81, 0x82, 0x83}));
  start_frames();
  op(VIF1, 8, 2u);
  call(ADD_REF, VIF1, PACKET, 2u, 0u, vif_direct(2));
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path2), (std::vector<u32>{0x81, 0x82}));
  EXPECT_EQ(field(VIF1, KICK_COUNT), 1u);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 1u);
  EXPECT_EQ(field(VIF1, FRAME_OPEN), 1u);
  EXPECT_EQ(field(VIF1, WRITE_PTR), RING);
  call(ADD_REF, VIF1, PACKET + 32, 1u, 0u, vif_direct(1));
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path2), (std::vector<u32>{0x81, 0x82, 0x83}));
  EXPECT_EQ(field(VIF1, KICK_COUNT), 2u);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 2u);
  EXPECT_EQ(field(VIF1, KICK_ADDR), RING);
}

// While a chain is in flight the tracking waits for the tag address to move on; the tag it
// moved past marks what the DMA has read. An interrupt handler stands for the DMA controller's
// progress here, moving the tag address once.
TEST_F(PacketRing, TrackingTakesTheTagTheDmaMovedPast) {
  constexpr u32 HOOK = 0x1f00000, CAUSE = 12;
  static u32 step;
  step = 0;
  start_frames();
  put_u32(VIF1 + KICK_COUNT, 1);
  put_u32(D1_CHCR + CH_TADR, VIF1_RING + 32);
  on_call(HOOK, [](GuestContext&) {
    ++step;
    mem_store32(D1_CHCR + CH_TADR, VIF1_RING + 64);
  });
  guest::os_syscall(ctx, 0, guest::SYS_ADD_INTC_HANDLER, CAUSE, HOOK, 0, 0);
  guest::os_syscall(ctx, 0, guest::SYS_ENABLE_INTC, CAUSE);
  intc_raise(CAUSE);
  call(TRACK_DMA, VIF1, 0u);
  EXPECT_EQ(step, 1u);
  EXPECT_EQ(field(VIF1, DMA_POS), RING + 32);

  // Once nothing is in flight the position is left as it was.
  put_u32(VIF1 + DONE_COUNT, 1);
  put_u32(VIF1 + DMA_POS, RING);
  call(TRACK_DMA, VIF1, 0u);
  EXPECT_EQ(field(VIF1, DMA_POS), RING);
}

TEST_F(PacketRing, BusyWhileQueuedOrInFlight) {
  init();
  EXPECT_EQ(call(IS_BUSY, VIF1), 0u);
  put_u32(QUEUED, 1);
  EXPECT_EQ(call(IS_BUSY, VIF1), 1u);
  put_u32(QUEUED, 0);
  put_u32(VIF1 + KICK_COUNT, 3);
  EXPECT_EQ(call(IS_BUSY, VIF1), 1u);
  EXPECT_EQ(call(IS_BUSY, GIF), 0u);
}

}  // namespace packet_ring_test
