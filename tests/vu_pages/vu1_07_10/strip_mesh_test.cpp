// The lit textured strip loop, the instanced textured-vertex program (page-7 set-up, page-8
// object loop) and the lit textured mesh program (page-8 start, page-9 batch set-up, page-10 loop
// ends), with their double-buffered kicks, kicks and end stubs.
#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band710 {
namespace {

// Vertex loop of the strip: three vertices from 100, GS vertices to 300, the packet tag at 299.
class LitStrip : public Vu1Band {
 protected:
  void prepare() {
    reset();
    load(7, P7_LIT_STRIP);
    vi(9) = 100, vi(10) = 300, vi(8) = 3, vi(11) = 299, vi(7) = 0x8000;
    set_vf(12, 1, 0, 0, 0);
    set_vf(13, 0, 1, 0, 0);
    set_vf(14, 0, 0, 1, 0);
    set_vf(15, 0, 0, 0, 2);  // clip w = 2
    set_vf(17, 0, 0, 0, 0);
    set_vf(18, 0, 0, 0, 0);
    set_vf(19, 0, 0, 0, 0);
    set_acc(0, 0, 0, 0);
    set_vf(8, 0, 0, 0, 0.5f);  // alpha source
    set_vf(16, 0.5f, 0.5f, 0.5f, 0);
    set_vf(10, 0, 0, 0, 0);
    set_vf(11, 0.25f, 0.25f, 0.25f, 0);
    set_vf(9, 1, 1, 1, 1);
    putf(30, 0.5f, 0.25f, 1.0f, 0);
    set_vf(7, 1000, 1000, 1000, 2.5f);  // screen box, depth threshold
    set_vf(6, 0, 0, 1, 0);
    gif_tag(299, 3, 3);
    const f32 pos[3][3] = {{2, 4, 6}, {4, 8, 10}, {6, 2, 8}};
    const f32 st[3][2] = {{0.5f, 1}, {1, 0.5f}, {0.25f, 0.25f}};
    for (u32 i = 0; i < 3; ++i) {
      put(100 + 3 * i, f32_bits(pos[i][0]), f32_bits(pos[i][1]), f32_bits(pos[i][2]),
           i == 0 ? 1 : 0);
      putf(101 + 3 * i, st[i][0], st[i][1], 0, 0);
      putf(102 + 3 * i, 0, 0, 0, 0);
    }
  }
};

TEST_F(LitStrip, VerticesColoursDepthJudgementAndKick) {
  struct Case {
    u32 entry, clip, batches, end;
    u32 adc[3];
  } cases[] = {
      // The clip flag is cleared at 448: the first two vertices keep the ADC bit.
      {448, 0, 1, 360, {0xffff8001, 0xffff8000, 0x00007fff}},
      // Back at 449 the judgements of the vertices before count: all three pass.
      {449, 0x010410, 2, 373, {0x00007fff, 0x00007fff, 0x00007fff}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    prepare();
    vi(5) = k.batches;
    vi(VU_REG_CLIP) = k.clip;
    EXPECT_EQ(run(k.entry).pc, k.end);
    const u32 xyz[3][3] = {{16, 32, 48}, {32, 64, 80}, {48, 16, 64}};
    const f32 st[3][2] = {{0.25f, 0.5f}, {0.5f, 0.25f}, {0.125f, 0.125f}};
    for (u32 i = 0; i < 3; ++i) {
      expect_qwf(300 + 3 * i, st[i][0], st[i][1], 0.5f, 0, "ST/Q");
      expect_qw(301 + 3 * i, 96, 64, 128, 64, "RGBA: (0.25 + base) clamped to 1, times 128");
      expect_qw(302 + 3 * i, xyz[i][0], xyz[i][1], xyz[i][2], k.adc[i], "XYZ2");
    }
    ASSERT_EQ(kicks.size(), 1u);  // every batch is kicked, the last one too
    EXPECT_TRUE(kicked(0, 299, 10));
    EXPECT_EQ(vi(9), 109u);
    EXPECT_EQ(vi(8), 0u);
    EXPECT_EQ(vi(5), k.batches - 1);
  }
}

// The instanced program from its start at 492: one vertex list drawn once per object record.
class Instanced : public Vu1Band {
 protected:
  void prepare(u64 page8) {
    reset();
    load({{7, P7_LIT_STRIP}, {8, page8}});
    vif_state[1].top = 600;
    put(600, 0x8002, 0x30000000, 0, 0);  // the input packet's tag: two vertices
    put(601, f32_bits(2), f32_bits(4), f32_bits(6), 0);
    putf(602, 0.5f, 1, 0, 0);
    put(604, f32_bits(4), f32_bits(2), f32_bits(8), 0);
    putf(605, 1, 0.5f, 0, 0);
    putf(29, 1000, 1000, 1000, 2.5f);
    putf(100, 1, 1, 1, 0);
    putf(101, 0, 0, 0, 0);
    putf(1, 1, 0, 0, 1);  // w = 2 + x: each vertex its own Q
    putf(2, 0, 1, 0, 0);
    putf(3, 0, 0, 1, 0);
    putf(4, 0, 0, 0, 2);
    for (u32 k = 0; k < 2; ++k) {
      const u32 r = 40 + 6 * k;
      putf(r, 1, 0, 0, 0);
      putf(r + 1, 0, 1, 0, 0);
      putf(r + 2, 0, 0, 1, 0);
      putf(r + 3, f32(k), 0, 0, 1);             // translation x by the object number
      putf(r + 4, 0, 0, 0, k ? 1.0f : 0.5f);    // alpha
      putf(r + 5, 0, 0, k ? 0.25f : 0.75f, 0);  // brightness
    }
  }
  // Vertex (x, y, z) of object k lies at (x + k, y, z) with w = x + k + 2.
  void expect_object(u32 at, u32 object) {
    expect_qw(at, 0x8002, 0x30000000, 0, 0, "tag copy");
    const u32 rgb = object ? 32 : 96, alpha = object ? 128 : 64;
    const f32 v[2][3] = {{2, 4, 6}, {4, 2, 8}}, st[2][2] = {{0.5f, 1}, {1, 0.5f}};
    for (u32 i = 0; i < 2; ++i) {
      const f32 x = v[i][0] + f32(object), q = 1.0f / (x + 2);
      expect_qwf(at + 1 + 3 * i, st[i][0] * q, st[i][1] * q, q, 0, "ST/Q");
      expect_qw(at + 2 + 3 * i, rgb, rgb, rgb, alpha, "RGBA");
      expect_qw(at + 3 + 3 * i, ftoi4(x * q), ftoi4(v[i][1] * q), ftoi4(v[i][2] * q), 0xffff8000,
                "XYZ2 (ADC: first two of the object)");
    }
  }
};

TEST_F(Instanced, EachObjectGetsItsOwnPacketInTheOtherBuffer) {
  prepare(P8_INSTANCED);
  put(27, 0, 0, 0, 0);
  put(28, 2, 0, 0, 0);
  EXPECT_EQ(run(492).pc, 492u);  // after the last object: the E bit at 490
  expect_object(332, 0);
  expect_object(793, 1);
  ASSERT_EQ(kicks.size(), 2u);
  EXPECT_TRUE(kicked(0, 332, 7));
  EXPECT_TRUE(kicked(1, 793, 7));
  EXPECT_EQ(word(27, 0), 0u);
  EXPECT_EQ(word(26, 1), 600u);
  EXPECT_EQ(vi(5), 0u);

  // One object from the selector 1: the packet at 793, the selector back to 0.
  prepare(P8_INSTANCED);
  put(27, 1, 0, 0, 0);
  put(28, 1, 0, 0, 0);
  EXPECT_EQ(run(492).pc, 492u);
  expect_object(793, 0);
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_TRUE(kicked(0, 793, 7));
  EXPECT_EQ(word(27, 0), 0u);
}

// The object close, the E-bit stub and the program start at 574 are the same in both contents.
TEST_F(Instanced, ObjectCloseEndStubAndStartAreShared) {
  for (u64 page8 : {P8_INSTANCED, P8_PACKET_TEXTURED}) {
    SCOPED_TRACE(testing::Message() << std::hex << page8);
    reset();
    load(8, page8);
    gif_tag(200, 0, 1);
    vi(11) = 200, vi(5) = 2;
    EXPECT_EQ(run(564).pc, 505u);  // objects left: back to 503 after the kick
    EXPECT_EQ(vi(5), 1u);
    EXPECT_EQ(run(564).pc, 492u);  // the last: kicked too, then to 490
    EXPECT_EQ(vi(5), 0u);
    ASSERT_EQ(kicks.size(), 2u);
    EXPECT_TRUE(kicked(1, 200, 1));
    EXPECT_EQ(run(572).pc, 574u);
    vif_state[1].top = 600;
    put(600, 0x1234, 0, 0, 0);
    EXPECT_EQ(run(574).pc, 578u);
    EXPECT_EQ(vi(3), 600u);
    EXPECT_EQ(vi(4), 0x1234u);
  }
}

// The mesh program from its start at 574 (page 8) through page 9 and page 10: two batches of the
// same three vertices, each with its batch record, alternating output buffers. Every vertex has
// its own w (2 + x) and all three lie beyond the depth threshold.
TEST_F(Vu1Band, MeshProgramDrawsEveryBatchIntoTheOtherBuffer) {
  const f32 v[3][3] = {{2, 4, 6}, {4, 2, 8}, {1, 1, 9}},
            st[3][2] = {{0.5f, 1}, {1, 0.5f}, {0.25f, 0.75f}};
  for (u64 page8 : {P8_INSTANCED, P8_PACKET_TEXTURED}) {
    SCOPED_TRACE(testing::Message() << std::hex << page8);
    reset();
    load({{8, page8}, {9, P9_MESH}, {10, P10_MESH_END}});
    vif_state[1].top = 600;
    put(600, 0x8003, 0x30000000, 0, 0);  // bit 15 set: the count is 3
    for (u32 i = 0; i < 3; ++i) {
      put(601 + 3 * i, f32_bits(v[i][0]), f32_bits(v[i][1]), f32_bits(v[i][2]), 0);
      putf(602 + 3 * i, st[i][0], st[i][1], 0, 0);
      putf(603 + 3 * i, 0, 0, 0, 0);
    }
    put(27, 0, 0, 0, 0);
    put(28, 2, 0, 0, 0);
    putf(29, 1000, 1000, 1000, 1.0f);
    putf(32, 0, 0, 1, 0);
    putf(33, 0, 0, 1, 0);
    putf(34, 0.5f, 0.5f, 0.5f, 0);
    putf(35, 0, 0, 0, 0);
    for (u32 k = 0; k < 2; ++k) {
      const u32 r = 40 + 5 * k;
      putf(r, 1, 0, 0, 0);
      putf(r + 1, 0, 1, 0, 0);
      putf(r + 2, 0, 0, 1, 0);
      putf(r + 3, 0, 0, 0, 1);
      putf(r + 4, 0, 0, 0, k ? 1.0f : 0.5f);
    }
    putf(100, 1, 1, 1, 0);
    putf(101, 0, 0, 0, 0);
    putf(1, 1, 0, 0, 1);
    putf(2, 0, 1, 0, 0);
    putf(3, 0, 0, 1, 0);
    putf(4, 0, 0, 0, 2);
    EXPECT_EQ(run(574).pc, 574u);  // the last batch branches to the E bit at 572
    for (u32 k = 0; k < 2; ++k) {
      const u32 at = k ? 793 : 332, alpha = k ? 128 : 64;
      expect_qw(at, 0x8003, 0x30000000, 0, 0, "tag copy");
      for (u32 i = 0; i < 3; ++i) {
        const f32 q = 1.0f / (v[i][0] + 2);
        expect_qwf(at + 1 + 3 * i, st[i][0] * q, st[i][1] * q, q, 0, "ST/Q");
        expect_qw(at + 2 + 3 * i, 0, 0, 0, alpha, "RGBA");
        // The clip flag is cleared per batch: the ADC bit on the first two vertices only.
        expect_qw(at + 3 + 3 * i, ftoi4(v[i][0] * q), ftoi4(v[i][1] * q), ftoi4(v[i][2] * q),
                  i < 2 ? 0xffff8000 : 0x00007fff, "XYZ2");
      }
    }
    ASSERT_EQ(kicks.size(), 2u);
    EXPECT_TRUE(kicked(0, 332, 10));
    EXPECT_TRUE(kicked(1, 793, 10));
    EXPECT_EQ(word(27, 0), 0u);
    EXPECT_EQ(word(26, 1), 600u);
    EXPECT_EQ(vi(6), 50u);  // two five-quadword batch records
  }
}

TEST_F(Vu1Band, NextProgramStartReadsTheToggleAndTransformsThePoint) {
  for (u32 t : {0u, 1u}) {
    reset();
    load(10, P10_MESH_END);
    vif_state[1].top = 600;
    put(600, 0x8005, 0, 0, 0);
    put(27, t, 0, 0, 0);
    put(28, 3, 0, 0, 0);
    putf(29, 1, 2, 3, 4);
    putf(40, 1, 0, 0, 0);
    putf(41, 0, 1, 0, 0);
    putf(42, 0, 0, 1, 0);
    putf(43, 5, 6, 7, 1);
    putf(100, 2, 3, 4, 0);
    putf(101, 1, 1, 1, 0);
    EXPECT_EQ(run(677).pc, 706u);
    EXPECT_EQ(vi(3), 600u);
    EXPECT_EQ(vi(4), 5u);
    EXPECT_EQ(vi(5), 3u);
    EXPECT_EQ(vi(6), 44u);
    EXPECT_EQ(vi(7), 32768u);
    EXPECT_EQ(vi(8), 461u);
    EXPECT_EQ(vi(10), 1u);
    EXPECT_EQ(word(26, 1), 600u);
    EXPECT_EQ(vf(6, 0), 461.0f * f32(t));
    EXPECT_EQ(vf(6, 1), f32(t) - 1.0f);
    EXPECT_EQ(vf(6, 2), 1.0f);
    EXPECT_EQ(vfw(6, 3), 0u);
    EXPECT_EQ(vfw(11, 0), 461u);
    EXPECT_EQ(vfw(11, 1), t);
    EXPECT_EQ(vf(14, 0), 461.0f);
    EXPECT_EQ(vf(14, 1), f32(t));
    EXPECT_EQ(vf(12, 0), 2.0f);
    const f32 point[4] = {6, 7, 8, 1};
    for (int l = 0; l < 4; ++l) EXPECT_EQ(vf(17, l), point[l]) << l;
  }
}

}  // namespace
}  // namespace band710
