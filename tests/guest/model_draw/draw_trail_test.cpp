// The trail callback (depth pre-pass, highlight, afterimages) and the shadow volume callback on a
// drawable model.
#include "tests/guest/model_draw/draw_scene.h"

namespace draw_trail_test {

using namespace draw_scene;

constexpr u32 TRAIL_CB = 0x20a050, STREAMED = 0x20b7e0;
constexpr u32 BLOCK_A_ALPHA = 0x4f5180 + 0x40 + 4, KEEP_OUT = 0x399cf4;

class DrawTrail : public DrawScene {
 protected:
  void ages(std::initializer_list<f32> a) {
    u32 i = 0;
    for (f32 v : a) put_f32(TRAIL + 8 + 4 * i++, v);
    for (; i < 10; ++i) put_f32(TRAIL + 8 + 4 * i, 0.0f);
  }
};

TEST_F(DrawTrail, PrePassOnlyWhenFadedAndOpaqueAlpha) {
  struct Case {
    f32 fade_b;
    u8 alt, flushing;
    u32 kicks;
    std::vector<u32> programs;
  } cases[] = {
      {1.0f, 0, 0, 1, {}},      // opaque: no pre-pass, alpha 128
      {0.5f, 0, 0, 2, {}},      // faded: depth pre-pass, then the colour
      {0.5f, 1, 0, 1, {}},      // switch set outside a flush: one kick, no highlight
      {0.5f, 1, 1, 2, {5, 1}},  // inside a flush: the highlight with program index 4
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fade_b + 10 * k.alt + 100 * k.flushing);
    TearDown();
    SetUp();
    opacity(1.0f, k.fade_b);
    put_u8(DISPLAY + 72, k.alt);
    put_u8(FLUSHING, k.flushing);
    put_u32(0x399d28, 0);
    EXPECT_EQ(draw(TRAIL_CB), 1u);
    EXPECT_EQ(emitted().kicks, k.kicks);
    EXPECT_EQ(programs(), k.programs);
    EXPECT_EQ(get_u8(BLOCK_A_ALPHA), k.fade_b == 1.0f ? 0u : 64u);
  }
}

TEST_F(DrawTrail, AfterimagesOfTheYoungSlotsWithTheirWeight) {
  opacity(1.0f, 0.5f);
  put_u8(DISPLAY + 71, 1);
  put_f32(FRAME_STEP, 0.0f);
  put_f32(TRAIL + 0, 1.0f);  // the countdown: no sample this call
  ages({0.15f, f32_from_bits(0x3e999999), 0.0f});
  draw(TRAIL_CB);
  // main: pre-pass and colour; slot 0 only (0.3 is this frame's sample): one kick
  EXPECT_EQ(emitted().kicks, 3u);
  EXPECT_EQ(get_u8(BLOCK_A_ALPHA), 16u);  // 64 x 0.25
  EXPECT_EQ(get_u8(KEEP_OUT), 0u);
}

TEST_F(DrawTrail, SelectorRecordsButDrawsNoAfterimage) {
  put_u8(DISPLAY + 71, 1);
  put_u32(SEL_REC + 4, 1);
  put_u8(RECS + 3, 2);  // the packet of the switched kind is the one sent
  ages({0.15f});
  put_f32(TRAIL + 0, 0.0f);  // a sample is due
  const u32 next = get_u32(TRAIL + 4);
  draw(TRAIL_CB);
  EXPECT_EQ(get_u32(TRAIL + 4), (next + 1) % 10);
  EXPECT_EQ(emitted().kicks, 1u);
}

// With the switch set outside a flush the main draw has no highlight, but each afterimage gets
// its pre-pass and highlight.
TEST_F(DrawTrail, SwitchedAfterimagesGetPrePassAndHighlight) {
  opacity(1.0f, 0.5f);
  put_u8(DISPLAY + 71, 1);
  put_u8(DISPLAY + 72, 1);
  put_f32(FRAME_STEP, 0.0f);
  put_f32(TRAIL + 0, 1.0f);
  ages({0.15f, 0.2f});
  put_u32(0x399d28, 0);
  draw(TRAIL_CB);
  EXPECT_EQ(emitted().kicks, 1u + 2 * 3);
  EXPECT_EQ(programs(), (std::vector<u32>{5, 1, 5, 1}));
}

class Streamed : public DrawScene {
 protected:
  void SetUp() override {
    DrawScene::SetUp();
    put_u8(DISPLAY + 69, 1);
    put_u16(MESH + 4, 2);
    put_u16(MESH + 16, 2);
    put_u16(MESH + 18, 0x40);
    put_u16(MESH + 24, 8);
    put_u16(MESH + 26, 0x50);
    put_u16(MESH + 28, 8);
    put_u16(MESH + 30, 0x60);
    put_u16(MESH + 32, 0);
    put_u16(MESH + 34, 0x70);
    put_u16(0x3ce288, 640);
    put_u16(0x3ce28a, 448);
  }
  // Qwords of the ring whose words 0, 2 and 3 match.
  u32 count(u32 w0, u32 w2, u32 w3) {
    u32 n = 0;
    for (u32 a = RING; a < RING + 0x40000; a += 16) {
      const Qword q = get_qword(a);
      n += q[0] == w0 && q[2] == w2 && q[3] == w3;
    }
    return n;
  }
  // The scissor packets in the ring whose rectangle ends at (x1, y1) from (0, 0): a private
  // camera's, sent with its viewport.
  u32 scissors(u32 x1, u32 y1) {
    u32 n = 0;
    for (u32 a = RING; a < RING + 0x40000; a += 16) {
      const Qword q = get_qword(a);
      n += q[2] == 0x40 && q[0] == x1 << 16 && q[1] == y1 << 16;
    }
    return n;
  }
};

TEST_F(Streamed, SwitchedOffDoesNothingAfterTheLookup) {
  put_u8(DISPLAY + 69, 0);
  put_u8(KEEP_OUT, 7);
  EXPECT_EQ(draw(STREAMED), 1u);
  EXPECT_EQ(get_u8(KEEP_OUT), 7u);
  EXPECT_EQ(count(0x10000018, 0x11000000, 0x6c174001), 0u);  // no parameter upload
}

TEST_F(Streamed, SectionThenSidePacket) {
  EXPECT_EQ(draw(STREAMED), 1u);
  EXPECT_EQ(get_u8(KEEP_OUT), 1u);
  EXPECT_EQ(scissors(319, 223), 0u);  // the item's own camera: no private one
  EXPECT_EQ(count(0x10000018, 0x11000000, 0x6c174001), 1u);  // the parameter block
  EXPECT_EQ(count(0x30000002, 0x11000000, 0x14000008), 1u);  // the section, unclipped
  EXPECT_EQ(count(0x10000001, 0x15000002, 0x01000101), 1u);  // no edge: the trailer alone
  EXPECT_EQ(count(0x17000000, 0, 0), 1u);
}

TEST_F(Streamed, HalfViewCameraAndAShallowMesh) {
  put_u8(guest::DTYPE_OFFSCREEN_MODE, 1);
  put_u16(MESH + 4, 1);
  EXPECT_EQ(draw(STREAMED), 1u);
  // A private copy of the camera with half the draw Surface's size as its viewport, its
  // scissor sent; the item's camera keeps its own.
  EXPECT_EQ(scissors(319, 223), 1u);
  EXPECT_EQ(get_u16(CAMERA + 1888), 0u);
  EXPECT_EQ(count(0x10000018, 0x11000000, 0x6c174001), 1u);  // uploads still happen
  EXPECT_EQ(count(0x30000002, 0x11000000, 0x14000008), 0u);
  EXPECT_EQ(count(0x10000001, 0x15000002, 0x01000101), 0u);
}

}  // namespace draw_trail_test
