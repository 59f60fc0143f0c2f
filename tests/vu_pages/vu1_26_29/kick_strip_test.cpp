// Page 26: the kick ending of the vertex programs (XGKICK vi03, jump to index 5) with the all-zero
// pairs or the point-pair loop behind it, and the triangle-strip subroutine of the polygon
// clipper with its TOP read program and jump through vi01.
#include <cmath>

#include "tests/vu_pages/vu1_26_29/band_fixture.h"

namespace band2629 {
namespace {

using KickEnding = Vu1Band2629;

TEST_F(KickEnding, KicksThePacketAndJumpsToIndexFive) {
  for (u64 hash : {P26_KICK_ZERO, P26_KICK_PAIR_LOOP}) {
    SCOPED_TRACE(testing::Message() << std::hex << hash);
    reset();
    load(26, hash);
    vi(3) = 300, vi(1) = 77;
    gif_tag(300, 1);
    put(301, 1, 2, 3, 4);
    const Outcome out = run(1664);
    EXPECT_EQ(out.pc, ended_at(5));
    EXPECT_EQ(out.steps, 4u + 2u);
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, 300, 2));
    EXPECT_EQ(vi(1), 5u);
  }
}

TEST_F(KickEnding, TakenBranchOfPage25KicksAndLeavesAfterSlotZero) {
  // Page 25 ends with IBEQ vi10, vi00 to 1545; slot 0 of page 26 is its delay slot.
  for (u32 v10 : {0u, 1u}) {
    SCOPED_TRACE(v10);
    reset();
    load(26, P26_KICK_ZERO);
    plant(1663, op::lower(0x28, 0, 0, 10, (1545 - 1663 - 1) & 0x7ff));
    vi(3) = 300, vi(10) = v10, vi(1) = 77;
    gif_tag(300, 0);
    EXPECT_EQ(run(1663).pc, ended_at(v10 ? 5 : 1545));
    EXPECT_EQ(kicks.size(), 1u);
    EXPECT_EQ(vi(1), v10 ? 5u : 77u);
  }
}

TEST_F(KickEnding, StopInTheDelaySlotDropsTheJumpAndTheZeroPairsClearTheMacFlag) {
  const VuPageImage& page = *vu_page_image_find(1, 26, P26_KICK_ZERO);
  vi(3) = 300;
  gif_tag(300, 0);
  const VuStep st = call(page, 1664, false, 3);
  EXPECT_EQ(st.pc, 1667u);
  EXPECT_EQ(st.branch_pending, 1u);
  EXPECT_EQ(st.branch_target, 5u);
  // A run continued there starts with nothing pending: the zero pairs run into page 27, and the
  // MAC value 0 they queue lands, clearing the status flag's Z, S, U, O but not its sticky bits.
  load(26, P26_KICK_ZERO);
  vi(VU_REG_MAC) = 0xffff, vi(VU_REG_STATUS) = 0x3cf;
  const Outcome out = run(1667);
  EXPECT_EQ(out.pc, ended_at(1728));
  EXPECT_EQ(out.steps, 61u + 2u);
  EXPECT_EQ(vi(VU_REG_MAC), 0u);
  EXPECT_EQ(vi(VU_REG_STATUS), 0x3c0u);
}

TEST_F(KickEnding, ZeroPairsBeforeThePageExitQueueMacZeroWithFlagsOff) {
  // The last four are seen by whatever follows the page; every zero pair queues its value when
  // the flags are needed.
  const VuPageImage& page = *vu_page_image_find(1, 26, P26_KICK_ZERO);
  EXPECT_EQ(mac_pushes(page, 1724, false), (std::vector<u32>{1724, 1725, 1726, 1727}));
  EXPECT_EQ(mac_pushes(page, 1720, true).size(), 8u);
}

// Three contents open page 26 with IADDIU vi01, vi00, 5; JR vi01; NOP and an all-zero pair.
TEST_F(KickEnding, JumpStubLeavesForIndexFiveWhateverVi01Held) {
  for (u64 hash : {P26_STUB_STRIP_END, P26_STUB_STRIP, P26_STUB_PAIR_LOOP}) {
    SCOPED_TRACE(testing::Message() << std::hex << hash);
    reset();
    load(26, hash);
    vi(1) = 1700;
    const Outcome out = run(1664);
    EXPECT_EQ(out.pc, ended_at(5));
    EXPECT_EQ(out.steps, 3u + 2u);
    EXPECT_EQ(out.cycles, 3u + 2u);
    EXPECT_EQ(vi(1), 5u);
    // Entered at 1667 the zero pair queues MAC 0 and the page runs on.
    gif_tag(0, 0);
    EXPECT_EQ(mac_pushes(*vu_page_image_find(1, 26, hash), 1667, true).front(), 1667u);
  }
  // Where the zero pair opens the rest of the page, even with the flags off.
  EXPECT_EQ(mac_pushes(*vu_page_image_find(1, 26, P26_STUB_STRIP_END), 1667, false).front(), 1667u);
}

// The strip subroutine: packet base vi01, input vi10, count vi11, return pc vi07, orientation
// selector vi02; page 25 has loaded vf21 (vertex 0), vf19 and vf18 (matrix rows 3 and 2).
struct Vertex {
  f32 x, y, z, w;
};

class StripSubroutine : public Vu1Band2629 {
 protected:
  static constexpr u32 P = 500, IN = 400;
  static constexpr f32 BASE = 1.5f, SCALE = 8.0f;

  void prepare(u64 hash, const std::vector<Vertex>& v, u32 count, u32 v02 = 0) {
    reset();
    load(26, hash);
    putf(17, 1, 0, 0, 0), putf(18, 0, 1, 0, 0), putf(19, 0, 0, 1, 0), putf(20, 0, 0, 0, 1);
    set_vf(18, 0, 0, 1, 0);
    set_vf(19, 0, 0, 0, 1);
    set_vf(21, v[0].x, v[0].y, v[0].z, v[0].w);
    for (u32 i = 0; i < v.size(); ++i) putf(IN + i, v[i].x, v[i].y, v[i].z, v[i].w);
    put(22, 1, 1u << 28, 0, 0);  // a tag for the facing quadword that follows it
    put(23, 0xdead, 1u << 28, 0x5e, 0x1f);
    gif_tag(0, 0);
    gif_tag(21, 0);
    set_vf(2, 0, 0, BASE, 0);
    set_vf(3, 0, 0, 0, SCALE);
    vi(1) = P, vi(10) = IN, vi(11) = count, vi(7) = 100, vi(2) = v02;
  }
  static Qword vertex_words(const Vertex& v, u32 w) {
    return {ftoi4(v.x / v.w), ftoi4(v.y / v.w), ftoi4((BASE - v.z / v.w) * SCALE), w};
  }
  // 16 when the screen triangle of the first three vertices turns one way, -16 the other; vi02 =
  // 0x20 swaps them.
  static u32 facing(const std::vector<Vertex>& v, u32 v02) {
    const f32 e0x = v[1].x / v[1].w - v[0].x / v[0].w, e0y = v[1].y / v[1].w - v[0].y / v[0].w;
    const f32 e1x = v[2].x / v[2].w - v[1].x / v[1].w, e1y = v[2].y / v[2].w - v[1].y / v[1].w;
    const u32 s = std::signbit(e1x * e0y - e1y * e0x) ? 0x20 : 0;
    return sext((((s - v02) & 0x20) - 16) & 0xffff);
  }
};

const std::vector<Vertex> STRIP = {{2, 4, 1, 2}, {12, 4, 2, 4}, {4, 10, 1, 2}, {6, 6, 3, 2}};

TEST_F(StripSubroutine, BuildsTheStripPacketAndKicksThreePackets) {
  for (u64 hash : {P26_STRIP_FTOI, P26_STRIP_ZERO, P26_STRIP_LQ})
    for (u32 v02 : {0u, 0x20u})
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(testing::Message() << std::hex << hash << " vi02 " << v02 << " " << reversed);
        std::vector<Vertex> v = STRIP;
        if (reversed) std::swap(v[0], v[2]);
        prepare(hash, v, 4, v02);
        EXPECT_EQ(run(1664).pc, ended_at(100));
        expect_qw(P, 1, 1u << 28, 0, 0, "copy of quadword 22");
        expect_qw(P + 1, splat(facing(v, v02)), "facing");
        expect_qw(P + 2, 0xffff8004, 1u << 28, 0x5e, 0x1f, "GIF tag");
        for (u32 i = 0; i < 4; ++i) expect_qw(P + 3 + i, vertex_words(v[i], i < 2 ? 0x8000 : 0));
        ASSERT_EQ(kicks.size(), 3u);
        EXPECT_TRUE(kicked(0, 0, 1));
        EXPECT_TRUE(kicked(1, P, 3 + 4));
        EXPECT_TRUE(kicked(2, 21, 1));
        EXPECT_EQ(vi(1), 21u);
        EXPECT_EQ(vi(11), 0u);
        EXPECT_EQ(vi(10), IN + 4);
      }
  // The two orders turn opposite ways.
  std::vector<Vertex> r = STRIP;
  std::swap(r[0], r[2]);
  EXPECT_NE(facing(STRIP, 0), facing(r, 0));
}

TEST_F(StripSubroutine, OneVertexStillStoredInTheDelaySlot) {
  prepare(P26_STRIP_FTOI, STRIP, 1);
  EXPECT_EQ(run(1664).pc, ended_at(100));
  expect_qw(P + 2, 0xffff8001, 1u << 28, 0x5e, 0x1f, "GIF tag");
  expect_qw(P + 3, vertex_words(STRIP[0], 0x8000));
  EXPECT_EQ(word(P + 4, 3), 0x8000u);  // both w words are written, the strip has one vertex
  EXPECT_TRUE(kicked(1, P, 4));
}

TEST_F(StripSubroutine, PacketWrapsAtTheEndOfDataMemory) {
  prepare(P26_STRIP_FTOI, STRIP, 2);
  vi(1) = 1022;
  EXPECT_EQ(run(1664).pc, ended_at(100));
  expect_qw(1023, splat(facing(STRIP, 0)), "facing");
  expect_qw(0, 0xffff8002, 1u << 28, 0x5e, 0x1f, "GIF tag");
  expect_qw(1, vertex_words(STRIP[0], 0x8000));
  expect_qw(2, vertex_words(STRIP[1], 0x8000));
  EXPECT_EQ(vi(14), 1022u + 5u);  // the pointer itself counts on in 16 bits
}

TEST_F(StripSubroutine, ReturnTopReadAndJumpThroughVi01) {
  for (u64 hash : {P26_STRIP_FTOI, P26_STRIP_ZERO, P26_STRIP_LQ, P26_STUB_STRIP}) {
    SCOPED_TRACE(testing::Message() << std::hex << hash);
    prepare(hash, STRIP, 3);
    // The count test of page 25 skips the body: only the return.
    Outcome out = run(1719);
    EXPECT_EQ(out.pc, ended_at(100));
    EXPECT_EQ(out.steps, 2u + 2u);
    EXPECT_TRUE(kicks.empty());
    // The TOP read program ends at 1725; a continue jumps through vi01 with the zero pair as
    // its delay slot, whose MAC value 0 lands.
    set_top(0x123);
    out = run(1721);
    EXPECT_EQ(out.pc, 1725u);
    EXPECT_EQ(out.steps, 4u);
    EXPECT_EQ(vi(2), 0x123u);
    vi(1) = 300, vi(VU_REG_MAC) = 0x8888;
    EXPECT_EQ(run(vu_saved_pc[1]).pc, ended_at(300));
    EXPECT_EQ(vi(VU_REG_MAC), 0u);
  }
}

TEST_F(StripSubroutine, SlotSixtyThreeConvertsVf08QueuesMacZeroOrLoadsVf11) {
  for (u64 hash : {P26_STRIP_FTOI, P26_STRIP_ZERO, P26_STRIP_LQ}) {
    SCOPED_TRACE(testing::Message() << std::hex << hash);
    prepare(hash, STRIP, 3);
    set_vf(8, 1.5f, 2, -3, 7);
    putf(124, 9, 8, 7, 6);
    vi(VU_REG_MAC) = 0x8888;
    EXPECT_EQ(run(1727).pc, ended_at(1728));
    const bool ftoi = hash == P26_STRIP_FTOI, zero = hash == P26_STRIP_ZERO;
    EXPECT_EQ(vf_bits(8), ftoi ? (Qword{24, 32, u32(-48), f32_bits(7)}) : fq(1.5f, 2, -3, 7));
    EXPECT_EQ(vi(VU_REG_MAC), zero ? 0u : 0x8888u);
    EXPECT_EQ(vf(11, 0), hash == P26_STRIP_LQ ? 9.0f : 0.0f);
  }
}

}  // namespace
}  // namespace band2629
