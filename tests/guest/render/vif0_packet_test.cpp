// The VIF0 packet context: its tags, the room rule of its linear buffer, its frame cycle and
// kick modes, and the direct VIF0 transfer, with the chains run by the run-time's DMAC into VU0
// memory.
#include <functional>

#include "runtime/dma_vif_vu/dmac.h"
#include "tests/guest/render/render_test_support.h"

namespace vif0_packet_test {

using namespace render_test;

constexpr u32 START = VIF0_BUFFER | 0x30000000, END = START + 0x4000;
constexpr u32 BLOCK = 0x100000;

class Vif0Packet : public RenderTest {
 protected:
  void start_frame() {
    init();
    begin(VIF0);
  }
  // VIF0 data: a qword of VIF codes unpacking `n` qwords to VU0 address `addr`, then the data.
  u32 put_unpack(u32 at, u32 addr, const std::vector<Qword>& data) {
    at = put_qwords(at, {{0, 0, vif_stcycl(1, 1), vif_unpack_v4_32(u32(data.size()), addr)}});
    return put_qwords(at, data);
  }
  u32 write_pos() { return field(VIF0, V0_WRITE); }
};

TEST_F(Vif0Packet, FrameRunsThroughVif0IntoVu0Memory) {
  const std::vector<Qword> a = id_qwords({0x11, 0x12}), b = id_qwords({0x21});
  put_unpack(BLOCK, 0x20, b);
  start_frame();
  EXPECT_EQ(get_u32(VIF0 + V0_STATE), 2u);
  EXPECT_EQ(write_pos(), START);
  const u32 p = op(VIF0, 44, 3u);
  op(VIF0, 48, put_unpack(p, 0x10, a));
  op(VIF0, 36, BLOCK, 2u);
  EXPECT_EQ(vu_qword(0, 0x10), (Qword{}));
  end(VIF0);
  EXPECT_EQ(vu_qword(0, 0x10), a[0]);
  EXPECT_EQ(vu_qword(0, 0x11), a[1]);
  EXPECT_EQ(vu_qword(0, 0x20), b[0]);
  EXPECT_EQ(get_qword(START + 80), (Qword{0x70000000, 0, 0, 0}));
  EXPECT_EQ(get_u32(D0_CHCR + CH_TADR) & 0x1ffffff0, VIF0_BUFFER + 80);  // stopped at the end
  EXPECT_EQ(get_u32(D_PCR) & 1, 1u);
  EXPECT_EQ(get_u32(VIF0 + V0_STATE), 0u);
  EXPECT_EQ(write_pos(), 0u);
  EXPECT_EQ(get_u32(VIF0 + V0_FRAME_KIB), 0u);
}

TEST_F(Vif0Packet, KickModeZeroClosesWithoutStarting) {
  start_frame();
  op(VIF0, 8, 0u);
  EXPECT_EQ(op(VIF0, 12), 0u);
  const u32 p = op(VIF0, 44, 70u);
  op(VIF0, 48, put_unpack(p, 0x10, std::vector<Qword>(69, Qword{1, 2, 3, 4})));
  end(VIF0);
  EXPECT_EQ(get_qword(START + 16 * 71), (Qword{0x70000000, 0, 0, 0}));
  EXPECT_EQ(vu_qword(0, 0x10), (Qword{}));
  EXPECT_EQ(get_u32(VIF0 + V0_STATE), 0u);
  EXPECT_EQ(get_u32(VIF0 + V0_FRAME_KIB), 1u);  // 71 qwords
  EXPECT_EQ(get_u32(VIF0 + V0_PEAK_KIB), 1u);
}

TEST_F(Vif0Packet, EmptyFrameStartsNothing) {
  start_frame();
  put_u32(D0_CHCR + CH_TADR, 0x5550);
  end(VIF0);
  EXPECT_EQ(get_u32(VIF0 + V0_STATE), 1u);
  EXPECT_EQ(write_pos(), 0u);
  EXPECT_EQ(get_u32(D0_CHCR + CH_TADR), 0x5550u);
}

struct TagCase {
  const char* name;
  std::function<u32(Vif0Packet&)> append;  // the result, where there is one
  std::vector<Qword> buffer;
  u32 advanced;  // qwords
  u32 result;
};

TEST_F(Vif0Packet, EachAppenderWritesItsTag) {
  const TagCase cases[] = {
      {"ref", [](Vif0Packet& t) { t.op(VIF0, 36, 0x1230u, 5u); return 0u; },
       {{0x30000005, 0x1230, 0, 0}}, 1, 0},
      {"call", [](Vif0Packet& t) { t.op(VIF0, 40, 0x4560u); return 0u; },
       {{0x50000000, 0x4560, 0, 0}}, 1, 0},
      {"open_close",
       [](Vif0Packet& t) {
         const u32 p = t.op(VIF0, 44, 4u);
         t.op(VIF0, 48, t.put_qwords(p, {{7, 7, 7, 7}}));
         return p;
       },
       {{0x10000001, 0, 0, 0}, {7, 7, 7, 7}}, 2, START + 16},
      {"open_call_close_call",
       [](Vif0Packet& t) {
         const u32 p = t.op(VIF0, 52, 0x7890u, 4u);
         t.op(VIF0, 56, t.put_qwords(p, {{8, 8, 8, 8}, {9, 9, 9, 9}}));
         return p;
       },
       {{0x50000002, 0x7890, 0, 0}, {8, 8, 8, 8}, {9, 9, 9, 9}}, 3, START + 16},
      {"reserve_commit",
       [](Vif0Packet& t) {
         const u32 p = t.op(VIF0, 60, 3u);
         t.put_qwords(p, {{5, 5, 5, 5}});
         t.op(VIF0, 64, 1u);
         return p;
       },
       {{5, 5, 5, 5}}, 1, START},
      {"reserve_commit_to",
       [](Vif0Packet& t) {
         const u32 p = t.op(VIF0, 60, 3u);
         t.op(VIF0, 68, t.put_qwords(p, {{6, 6, 6, 6}, {6, 6, 6, 6}}));
         return p;
       },
       {{6, 6, 6, 6}, {6, 6, 6, 6}}, 2, START},
      {"sync_point", [](Vif0Packet& t) { return t.op(VIF0, 72); },
       {{0x90000000, 0, 0, 0}}, 1, VIF0_BUFFER},
  };
  for (const TagCase& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    start_frame();
    EXPECT_EQ(k.append(*this), k.result);
    EXPECT_EQ(qwords(START, START + 16 * u32(k.buffer.size())), k.buffer);
    EXPECT_EQ(write_pos(), START + 16 * k.advanced);
  }
}

// Every append keeps two qwords free for the end tag; the sync point alone is not checked.
TEST_F(Vif0Packet, AppendPastTheEndStopsTheGame) {
  start_frame();
  EXPECT_EQ(op(VIF0, 60, 1022u), START);
  put_u32(VIF0 + V0_WRITE, END - 48);
  op(VIF0, 36, 0x1000u, 1u);
  EXPECT_EQ(write_pos(), END - 32);
  EXPECT_EQ(op(VIF0, 72), (END - 32) & 0xcfffffff);
  EXPECT_GUEST_FATAL(op(VIF0, 36, 0x1000u, 1u), "break 0x0 at 0x001c6ae0");
  put_u32(VIF0 + V0_WRITE, START);
  EXPECT_GUEST_FATAL(op(VIF0, 60, 1023u), "break 0x0 at 0x001c6da0");
  EXPECT_GUEST_FATAL(op(VIF0, 44, 1022u), "break 0x0 at 0x001c6c00");
}

TEST_F(Vif0Packet, StagingHasNoEffect) {
  start_frame();
  op(VIF0, 16, 0u);
  EXPECT_EQ(op(VIF0, 20), 1u);
  EXPECT_EQ(op(VIF0, 60, 1u), START);
}

// Synchronous mode: every append is sent and waited for, and the frame goes on from the start.
TEST_F(Vif0Packet, SynchronousAppendsAreSentAtOnce) {
  const std::vector<Qword> a = id_qwords({0x31}), b = id_qwords({0x41});
  put_unpack(BLOCK, 0x30, a);
  put_unpack(BLOCK + 32, 0x40, b);
  start_frame();
  op(VIF0, 8, 2u);
  op(VIF0, 36, BLOCK, 2u);
  EXPECT_EQ(vu_qword(0, 0x30), a[0]);
  EXPECT_EQ(write_pos(), START);
  EXPECT_EQ(get_u32(VIF0 + V0_STATE), 2u);
  op(VIF0, 36, BLOCK + 32, 2u);
  EXPECT_EQ(vu_qword(0, 0x40), b[0]);
  EXPECT_EQ(op(VIF0, 72), 0u);
  EXPECT_EQ(write_pos(), START);
}

TEST_F(Vif0Packet, DirectTransferReachesVu0) {
  init();
  const std::vector<Qword> a = id_qwords({0x51, 0x52, 0x53});
  put_unpack(BLOCK, 0x50, a);
  call(V0_SEND_WAIT, 0u, BLOCK | 0x20000000, 4u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(vu_qword(0, 0x50 + i), a[i]) << i;
  EXPECT_EQ(get_u32(D0_CHCR + CH_MADR), BLOCK + 64);
  EXPECT_EQ(get_u32(D_PCR) & 1, 1u);
}

// Setting the buffer waits for the context first; a wait outside a frame leaves none open.
TEST_F(Vif0Packet, SetBufferAndWaitOutsideAFrame) {
  init();
  op(VIF0, 76, 0x180000u, 0x100u);
  EXPECT_EQ(get_u32(VIF0 + V0_START), 0x30180000u);
  EXPECT_EQ(get_u32(VIF0 + V0_BYTES), 0x1000u);
  EXPECT_EQ(get_u32(VIF0 + V0_QWC), 0x100u);
  EXPECT_EQ(get_u32(VIF0 + V0_STATE), 1u);
  begin(VIF0);
  op(VIF0, 36, 0x1000u, 0u);
  op(VIF0, 76, 0x190000u, 0x100u);  // the open frame is sent and goes on
  EXPECT_EQ(get_u32(VIF0 + V0_STATE), 2u);
  EXPECT_EQ(get_u32(D0_CHCR + CH_TADR) & 0x1ffffff0, 0x180010u);
  EXPECT_EQ(write_pos(), 0x30180000u);
}

}  // namespace vif0_packet_test
