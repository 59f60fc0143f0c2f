// The appenders of the DMA packet contexts: the tag each writes, how blocks open and close, and
// a chain built with them that the run-time's DMAC sends through VIF1 into VU1 memory and the
// GIF.
#include <algorithm>
#include <functional>

#include "tests/guest/render/render_test_support.h"

namespace dma_packet_context_test {

using namespace render_test;
using test::gif_rec;

constexpr u32 RING = VIF1_RING | 0x20000000;

class DmaPacketContext : public RenderTest {
 protected:
  void start_frame() {
    init();
    begin(VIF1);
  }
};

struct TagCase {
  const char* name;
  std::function<void(DmaPacketContext&)> append;
  std::vector<Qword> ring;  // what lies at the ring base afterwards
  u32 committed;            // qwords committed in the frame
  bool keeps_tag;           // the tag's position is left in open_tag
};

TEST_F(DmaPacketContext, EachAppenderWritesItsTag) {
  const std::vector<Qword> data = id_qwords({0xd1, 0xd2});
  const TagCase cases[] = {
      {"ref", [](DmaPacketContext& t) { t.op(VIF1, 36, 0x123450u, 7u); },
       {{0x30000007, 0x123450, 0, 0}}, 1, false},
      {"add_ref", [](DmaPacketContext& t) { t.call(ADD_REF, VIF1, 0x123450u, 7u, 0xau, 0xbu); },
       {{0x30000007, 0x123450, 0xa, 0xb}}, 1, false},
      {"call", [](DmaPacketContext& t) { t.op(VIF1, 40, 0x100000u); },
       {{0x50000000, 0x100000, 0, 0}}, 1, false},
      {"add_call", [](DmaPacketContext& t) { t.call(ADD_CALL, VIF1, 0x100000u, 0xcu, 0xdu); },
       {{0x50000000, 0x100000, 0xc, 0xd}}, 1, false},
      {"add_vifcodes", [](DmaPacketContext& t) { t.call(ADD_VIFCODES, VIF1, 0xeu, 0xfu); },
       {{0x10000000, 0, 0xe, 0xf}}, 1, true},
      {"open_close",
       [&](DmaPacketContext& t) {
         const u32 p = t.op(VIF1, 44, 3u);
         t.op(VIF1, 48, t.put_qwords(p, data));
       },
       {{0x10000002, 0, 0, 0}, data[0], data[1]}, 3, true},
      {"open_cnt_close_cnt",
       [&](DmaPacketContext& t) {
         const u32 p = t.call(OPEN_CNT, VIF1, 3u, 0x11u, 0x12u);
         t.call(CLOSE_CNT, VIF1, t.put_qwords(p, data));
       },
       {{0x10000002, 0, 0x11, 0x12}, data[0], data[1]}, 3, true},
      {"open_cnt_late_close_cnt_codes",
       [&](DmaPacketContext& t) {
         const u32 p = t.call(OPEN_CNT_LATE, VIF1, 3u);
         t.call(CLOSE_CNT_CODES, VIF1, t.put_qwords(p, data), 0x21u, 0x22u);
       },
       {{0x10000002, 0, 0x21, 0x22}, data[0], data[1]}, 3, true},
      {"open_call_close_call",
       [&](DmaPacketContext& t) {
         const u32 p = t.op(VIF1, 52, 0x200000u, 3u);
         t.op(VIF1, 56, t.put_qwords(p, {data[0]}));
       },
       {{0x50000001, 0x200000, 0, 0}, data[0]}, 2, true},
  };
  for (const TagCase& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    start_frame();
    k.append(*this);
    EXPECT_EQ(qwords(RING, RING + 16 * u32(k.ring.size())), k.ring);
    EXPECT_EQ(field(VIF1, FRAME_COMMIT), k.committed);
    EXPECT_EQ(field(VIF1, WIN_USED), k.committed);
    EXPECT_EQ(field(VIF1, WIN_PTR), RING + 16 * k.committed);
    EXPECT_EQ(field(VIF1, OPEN_TAG), k.keeps_tag ? RING : 0u);
  }
}

TEST_F(DmaPacketContext, ClosingAtTheDataPointerCommitsTheTagAlone) {
  start_frame();
  const u32 p = call(OPEN_CNT, VIF1, 4u, 0x31u, 0x32u);
  EXPECT_EQ(p, RING + 16);
  EXPECT_EQ(field(VIF1, OPEN_VIF0), 0x31u);
  EXPECT_EQ(field(VIF1, OPEN_VIF1), 0x32u);
  call(CLOSE_CNT, VIF1, p);
  EXPECT_EQ(get_qword(RING), (Qword{0x10000000, 0, 0x31, 0x32}));
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 1u);
}

TEST_F(DmaPacketContext, ClosingAtTheTagWritesNothingAndHandsTheRoomOutAgain) {
  start_frame();
  put_qword(RING, {0xeeee, 0xeeee, 0xeeee, 0xeeee});
  const u32 p = op(VIF1, 44, 4u);
  for (u32 close : {CLOSE, CLOSE_CNT}) {
    call(close, VIF1, p - 16);
    EXPECT_EQ(get_qword(RING), (Qword{0xeeee, 0xeeee, 0xeeee, 0xeeee}));
    EXPECT_EQ(field(VIF1, FRAME_COMMIT), 0u);
  }
  EXPECT_EQ(op(VIF1, 60, 5u), p - 16);
}

TEST_F(DmaPacketContext, BlockClosedShortOfItsReservation) {
  start_frame();
  const u32 p = op(VIF1, 44, 10u);
  op(VIF1, 48, put_qwords(p, id_qwords({1, 2})));
  EXPECT_EQ(get_u32(RING), 0x10000002u);
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 3u);
  EXPECT_EQ(op(VIF1, 60, 1u), p + 32);
}

TEST_F(DmaPacketContext, SyncPointGoesBehindTheChainUncounted) {
  start_frame();
  op(VIF1, 36, 0x1000u, 1u);  // one qword in the open window
  EXPECT_EQ(op(VIF1, 72), (RING + 16) & 0xcfffffff);
  EXPECT_EQ(get_qword(RING + 16), (Qword{0x90000000, 0, 0, 0}));
  EXPECT_EQ(field(VIF1, WRITE_PTR), RING + 32);  // the window was closed first
  EXPECT_EQ(field(VIF1, WIN_PTR), 0u);
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 1u);
  EXPECT_EQ(field(VIF1, FRAME_MOVED), 1u);

  // Synchronous sending has no sync points: nothing is appended.
  op(VIF1, 8, 2u);
  const u32 w = field(VIF1, WRITE_PTR);
  EXPECT_EQ(op(VIF1, 72), 0u);
  EXPECT_EQ(field(VIF1, WRITE_PTR), w);
}

// A ref of no qwords passes the DMAC without data; the chain's blocks reach VU1 memory and the
// GIF in order, a call returning from its subchain.
TEST_F(DmaPacketContext, ChainRunsThroughVif1IntoVu1MemoryAndTheGif) {
  constexpr u32 PACKET = 0x100000, SUB = 0x100100, GARBAGE = 0x100200, UPLOAD = 0x20;
  put_qwords(PACKET, id_qwords({0xa1, 0xa2}));
  put_qword(SUB, {0x60000002, 0, 0, vif_direct(2)});  // ret with DIRECT 2 in its VIF words
  put_qwords(SUB + 16, id_qwords({0xc1, 0xc2}));
  put_qwords(GARBAGE, id_qwords({0xee}));
  const std::vector<Qword> vu_data = id_qwords({0x71, 0x72, 0x73});
  start_frame();

  u32 p = call(OPEN_CNT, VIF1, 3u, vif_stcycl(1, 1), vif_unpack_v4_32(3, UPLOAD));
  call(CLOSE_CNT, VIF1, put_qwords(p, vu_data));
  call(ADD_REF, VIF1, PACKET, 2u, 0u, vif_direct(2));
  op(VIF1, 36, GARBAGE, 0u);
  p = op(VIF1, 52, SUB, 2u);
  p = put_qwords(p, {{0, 0, 0, vif_direct(1)}});
  op(VIF1, 56, put_qwords(p, id_qwords({0xb1})));
  call(ADD_VIFCODES, VIF1, VIF_FLUSHA, vif_mskpath3(true));
  call(ADD_REF, VIF1, PACKET, 1u, 0u, vif_direct(1));

  put_u32(PERF_SLOTS + 28, 0x7ffffff0);  // profiling slot 1 started long ago
  end(VIF1);
  EXPECT_EQ(test::DmaTest::ids_of(gif_rec.path2),
            (std::vector<u32>{0xa1, 0xa2, 0xb1, 0xc1, 0xc2, 0xa1}));
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(vu_qword(1, UPLOAD + i), vu_data[i]) << i;
  EXPECT_NE(std::find(gif_rec.events.begin(), gif_rec.events.end(), "msk1"), gif_rec.events.end());

  // The chain counts as finished once the DMAC handler has run.
  EXPECT_EQ(field(VIF1, KICK_COUNT), 1u);
  EXPECT_EQ(field(VIF1, KICK_ADDR), RING);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 0u);
  wait(VIF1);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 1u);
  EXPECT_EQ(field(VIF1, DONE_ADDR), RING);
  EXPECT_NE(get_u32(PERF_SLOTS + 32), 0u);
}

}  // namespace dma_packet_context_test
