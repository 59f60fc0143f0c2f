// The shadow volume's stream steps and side-quad packet: silhouette choice and orientation, the
// double-buffered batches and their layout from the matrix count, the VU0 group pipelining of
// the vertex and face steps, and the section's REF tag.
#include <cstring>

#include "guest/model_draw/model_draw.h"
#include "tests/guest/render/render_test_support.h"

namespace shadow_streams_test {

using namespace render_test;

constexpr u32 VERTICES = 0x2113d0, FACES = 0x2114c0, SIDES = 0x2116f0, WORK_INIT = 0x2113a0;
constexpr u32 SECTION = 0x2116a0;
constexpr u32 W = 0x5e0000, EDGES = 0x5e1000, STREAM = 0x5e2000;
constexpr u32 REC = 0x70001700, FB = 0x70003b80, CLIP = 0x4f50b0, SMALL = 0x399298;

class ShadowStreams : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    begin(VIF1);
    // VU0 micro memory of end pairs: the routines return at once and leave the registers
    for (u32 a = 0; a < 0x1000; a += 8) {
      const u32 lower = 0x8000033c, upper = 0x400002ff;
      std::memcpy(g_vu_code[0] + a, &lower, 4);
      std::memcpy(g_vu_code[0] + a + 4, &upper, 4);
    }
    vu_code_dirty[0] = true;
    call<u32>(WORK_INIT, W, 0u, 0u, 12u);
    for (u32 i = 0; i < 584; ++i) put_qword(REC + 16 * i, {0x1000 + i, 0x2000 + i, 0x3000 + i, 0});
  }
  void edges(const std::vector<std::array<u16, 4>>& es) {
    for (u32 i = 0; i < es.size(); ++i) {
      for (u32 k = 0; k < 4; ++k) put_u16(EDGES + 8 * i + 2 * k, es[i][k]);
    }
    n_edges = u32(es.size());
  }
  // The data behind the next cnt tag of `qwc` qwords with the side packet's VIF codes.
  std::vector<Qword> packet(u32 qwc, u32 mscalf = 0x15000002) {
    for (u32 tag = cursor; tag < cursor + 0x10000; tag += 16) {
      const Qword t = get_qword(tag);
      if (t[0] == (0x10000000u | qwc) && t[2] == mscalf && t[3] == 0x01000101u) {
        cursor = tag + 16 * (qwc + 1);
        return qwords(tag + 16, cursor);
      }
    }
    ADD_FAILURE() << "no side packet of " << qwc << " qwords";
    return std::vector<Qword>(qwc + 1);
  }
  u32 cursor = VIF1_RING | 0x20000000;
  Qword rec(u32 i) { return {0x1000 + i, 0x2000 + i, 0x3000 + i, 0}; }
  static bool same_xyz(const Qword& a, const Qword& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  }
  u32 n_edges = 0;
};

TEST_F(ShadowStreams, SilhouetteEdgesAreKeptAndOrientedByTheirFirstFace) {
  const u8 bytes[] = {0, 5, 5, 0, 7, 2, 2};
  for (u32 i = 0; i < 7; ++i) put_u8(FB + i, bytes[i]);
  // (face a, face b, record a, record b): record offsets are index x 16
  edges({{0, 1, 16 * 10, 16 * 11}, {1, 2, 16 * 12, 16 * 13}, {2, 3, 16 * 14, 16 * 15},
         {3, 4, 16 * 16, 16 * 17}, {4, 5, 16 * 18, 16 * 19}, {5, 6, 16 * 20, 16 * 21}});
  call<void>(SIDES, W, EDGES, n_edges);
  const auto p = packet(3 + 8 + 1);
  EXPECT_EQ(p[0], (Qword{0x03000058, 0x020001d4, 0x04000086, 0x6c01c000}));
  EXPECT_EQ(p[1], (Qword{0x00008004, 0x50024000, 0x00044441, 0}));
  EXPECT_EQ(p[2], (Qword{0, 0, 0x01000101, 0x6c08c001}));
  // reversed, own order, reversed, own order
  const u32 order[] = {11, 10, 14, 15, 17, 16, 18, 19};
  for (u32 i = 0; i < 8; ++i) EXPECT_TRUE(same_xyz(p[3 + i], rec(order[i]))) << i;
  EXPECT_EQ(p[11], (Qword{0x17000000, 0x01000404, 0, 0}));
}

TEST_F(ShadowStreams, FullBatchesOpenTheNextAndAnEmptyLastHeaderIsDropped) {
  struct Case {
    u32 silhouettes;
    std::vector<u32> batches;
  } cases[] = {{70, {66, 4}}, {66, {66}}, {0, {}}, {132, {66, 66}}};
  for (const Case& k : cases) {
    std::vector<std::array<u16, 4>> es;
    for (u32 i = 0; i < k.silhouettes; ++i) {
      put_u8(FB + 2 * i, 1);
      put_u8(FB + 2 * i + 1, 2);
      es.push_back({u16(2 * i), u16(2 * i + 1), u16(16 * (i % 500)), u16(16 * (i % 500 + 1))});
    }
    edges(es);
    call<void>(SIDES, W, EDGES, n_edges);
    u32 qwc = 1;
    for (u32 b : k.batches) qwc += 3 + 2 * b;
    const auto p = packet(qwc);
    u32 at = 0;
    for (u32 i = 0; i < k.batches.size(); ++i) {
      const u32 b = k.batches[i];
      if (i == 0) {
        EXPECT_EQ(p[at], (Qword{0x03000058, 0x020001d4, 0x04000086, 0x6c01c000}));
      } else {
        EXPECT_EQ(p[at], (Qword{0x17000000, 0, 0x01000101, 0x6c01c000}));
      }
      EXPECT_EQ(p[at + 1], (Qword{0x8000 | b, 0x50024000, 0x00044441, 0})) << k.silhouettes;
      EXPECT_EQ(p[at + 2], (Qword{0, 0, 0x01000101, 0x6c00c001 | (2 * b) << 16}));
      at += 3 + 2 * b;
    }
    EXPECT_EQ(p[at], (Qword{0x17000000, 0x01000404, 0, 0})) << k.silhouettes;
  }
}

TEST_F(ShadowStreams, LayoutFollowsTheMatrixCountAndTheClipFlags) {
  put_u8(FB, 1);
  edges({{0, 1, 0, 16}});
  struct Case {
    u32 matrices, stored, base, half, itop, e;
  } cases[] = {{5, 12, 88, 468, 134, 66}, {20, 20, 120, 452, 129, 64},
               {128, 128, 552, 236, 67, 33}};
  for (const Case& k : cases) {
    call<u32>(WORK_INIT, W, 0u, 0u, k.matrices);
    EXPECT_EQ(get_u32(W + 8), k.stored);
    EXPECT_EQ(get_u32(W + 4), REC);
    EXPECT_EQ(get_u32(W), FB);
    put_u32(CLIP, k.matrices == 20 ? 4 : 0);
    call<void>(SIDES, W, EDGES, 1u);
    const auto p = packet(6, k.matrices == 20 ? 0x15000005 : 0x15000002);
    EXPECT_EQ(p[0], (Qword{0x03000000 | k.base, 0x02000000 | k.half, 0x04000000 | k.itop,
                           0x6c01c000}));
    EXPECT_EQ(p[1][0], 0x8001u);
  }
}

// Matrix counts beyond what the upload sends, and edges naming bytes outside the scratchpad
// areas, are bounded.
TEST_F(ShadowStreams, UntrustedCountsAndOffsetsAreBounded) {
  put_u32(W + 8, 400);  // would leave no room for a batch
  put_u8(FB, 1);
  edges({{0, 1, 0, 16}, {0, 4000, 0, 16}, {0, 1, 0xfff0, 16}});
  call<void>(SIDES, W, EDGES, n_edges);
  const auto p = packet(6);
  EXPECT_EQ(p[0][0], 0x03000000u | 552);
  EXPECT_EQ(p[1][0], 0x8001u);
}

TEST_F(ShadowStreams, SectionGoesByReferenceBehindTheEntryOfItsClipping) {
  struct Case {
    u32 clip, small, entry;
  } cases[] = {{0, 1, 8}, {4, 1, 11}, {4, 0, 14}, {4, 2, 14}};
  for (const Case& k : cases) {
    put_u32(CLIP, k.clip);
    put_u32(SMALL, k.small);
    call<void>(SECTION, W, STREAM, 9u);
    EXPECT_EQ(get_qword(cursor), (Qword{0x30000009, STREAM, 0x11000000, 0x14000000 | k.entry}))
        << k.entry;
    cursor += 16;
  }
  call<void>(SECTION, W, 0x1fffff00u, 0x100u);  // runs past the end of RAM: nothing appended
  EXPECT_EQ(get_qword(cursor), (Qword{0, 0, 0, 0}));
}

TEST_F(ShadowStreams, VertexGroupsArePipelinedThroughVu0) {
  for (u32 i = 0; i < 16; ++i) {
    for (u32 k = 0; k < 4; ++k) put_u16(STREAM + 8 * i + 2 * k, u16(100 * i + k));
  }
  // the end-pair routines leave their output registers: mark them
  for (u32 r = 9; r <= 12; ++r) ctx.vf[r] = Reg128{{}};
  for (u32 r = 0; r < 4; ++r) {
    ctx.vf[9 + r].w[0] = 0x900 + r;
    ctx.vf[17 + r].w[0] = 0x1700 + r;
  }
  put_u32(REC + 16 * 16, 0xabcd);
  call<void>(VERTICES, W, STREAM, 13u);  // two groups: 16 records
  for (u32 i = 0; i < 16; ++i) {
    const u32 want = (i / 4) % 2 == 0 ? 0x900 + i % 4 : 0x1700 + i % 4;
    EXPECT_EQ(get_u32(REC + 16 * i), want) << i;
  }
  EXPECT_EQ(get_u32(REC + 16 * 16), 0xabcdu);
  // the last group's items as unsigned lanes: 8..11 in vf5..vf8, 12..15 in vf13..vf16
  for (u32 j = 0; j < 4; ++j) {
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(ctx.vf[5 + j].w[k], 100 * (8 + j) + k);
      EXPECT_EQ(ctx.vf[13 + j].w[k], 100 * (12 + j) + k);
    }
  }
}

TEST_F(ShadowStreams, FaceGroupsLeaveOneByteEachFromTheVu0Results) {
  // one group of eight faces; face j uses records j, j + 1, j + 2
  for (u32 j = 0; j < 8; ++j) {
    for (u32 v = 0; v < 3; ++v) put_u16(STREAM + 16 * v + 2 * j, u16(16 * (j + v)));
  }
  for (u32 i = 0; i < 8; ++i) ctx.vi[1 + i] = 0x100 + 0x11 * i;
  put_mat4(0x4f5080, {{{1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}});
  put_u8(FB + 8, 0xee);
  call<void>(FACES, W, STREAM, 8u);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_u8(FB + i), (0x11 * i) & 0xff) << i;
  EXPECT_EQ(get_u8(FB + 8), 0xeeu);
  EXPECT_EQ(ctx.vf[25].f[3], 1.0f);
  EXPECT_EQ(ctx.vf[26].f[1], 2.0f);  // the shadow point
  // faces 0..3 in vf1..vf12 and 4..7 in vf13..vf24, first, second, third record each
  for (u32 j = 0; j < 8; ++j) {
    for (u32 v = 0; v < 3; ++v) EXPECT_EQ(ctx.vf[1 + 3 * j + v].w[0], 0x1000 + j + v);
  }
}

}  // namespace shadow_streams_test
