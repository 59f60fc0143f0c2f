// CameraViewport set-up, its effect on the render state, the display scissor packet (checked in
// memory and as the run-time's GS receives it through DMA and VIF1) and the debug switches.
#include <map>
#include <vector>

#include "guest/render/render.h"
#include "tests/guest/system/display_test_support.h"
#include "tests/guest/system/system_test_data.h"

namespace viewport_test {

using namespace display_test;
using test::Mat4;

constexpr u32 DBG_INIT = 0x1c1e70, PACKET_INIT = 0x1c1f30, VPORT_SET = 0x1c2110;
constexpr u32 VPORT_APPLY = 0x1c23a0, SCISSOR_FROM_RECT = 0x1c2400;
constexpr u32 CENTER_X = 0x1c2590, CENTER_Y = 0x1c25e0;
constexpr u32 PACKET = 0x3ce400, PACKET_BUILT = 0x399a48, SCISSOR_USED = 0x399a44;
constexpr u32 V = 0x250000;  // a viewport, 16-byte aligned

constexpr Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct Viewport {
  s16 width, height, mode, set, x, y, origin_x, origin_y;
  s16 clip[4], scissor[4];
  bool operator==(const Viewport&) const = default;
};

class Viewports : public DisplayTest {
 protected:
  Viewport read(u32 v) {
    auto h = [&](u32 o) { return s16(get_u16(v + o)); };
    Viewport r{h(0), h(2), h(4), h(6), h(8), h(10), h(12), h(14), {}, {}};
    for (u32 i = 0; i < 4; ++i) {
      r.clip[i] = h(16 + 2 * i);
      r.scissor[i] = h(24 + 2 * i);
    }
    return r;
  }
  void set(s32 w, s32 h, s32 x, s32 y, s32 mode) { call<u32>(VPORT_SET, V, w, h, x, y, mode); }
  // A viewport with the given scissor rectangle and origin, written field by field.
  void plant(u32 v, s16 w, s16 h, s16 ox, s16 oy, s16 x0, s16 y0, s16 x1, s16 y1) {
    put_u16(v + 0, u16(w));
    put_u16(v + 2, u16(h));
    put_u16(v + 12, u16(ox));
    put_u16(v + 14, u16(oy));
    put_u16(v + 24, u16(x0));
    put_u16(v + 26, u16(y0));
    put_u16(v + 28, u16(x1));
    put_u16(v + 30, u16(y1));
  }
  static u64 scissor(u64 x0, u64 x1, u64 y0, u64 y1) { return x0 | x1 << 16 | y0 << 32 | y1 << 48; }
  // The current render state record (depth 0).
  static u64 rs64(u32 field) { return mem_load64(guest::RSTATE_STACK + field); }
  static u32 rs32(u32 field) { return mem_load32(guest::RSTATE_STACK + field); }
};

TEST_F(Viewports, SetFillsTheRecordByMode) {
  struct Case {
    s32 w, h, x, y, mode, aspect;
    Viewport expect;
    std::vector<std::pair<u32, f32>> matrix;  // (offset in the matrix, value) over identity
  };
  const Case cases[] = {
      {640, 448, 10, 20, 3, 2,
       {4095, 4095, 3, 1, 10, 20, 0, 0, {10, 20, 4104, 4114}, {10, 20, 4104, 4114}}, {}},
      {640, 448, 0, 0, 2, 2,  // letterboxed: bars of 56
       {640, 336, 2, 1, 0, 56, 1728, 1880, {0, 56, 639, 391}, {0, 56, 639, 391}},
       {{0, 320.0f}, {20, -168.0f}, {48, 2048.0f}, {52, 2104.0f}}},
      {640, 448, 0, 0, 2, 3,  // the same without letterbox aspect
       {640, 448, 2, 1, 0, 0, 1728, 1824, {0, 0, 639, 447}, {0, 0, 639, 447}},
       {{0, 320.0f}, {20, -224.0f}, {48, 2048.0f}, {52, 2048.0f}}},
      {641, 447, 64, -3, 4, 2,  // odd sizes truncate; mode 4 ignores the bars
       {641, 447, 4, 1, 64, -3, 1727, 1824, {64, -3, 704, 443}, {64, -3, 704, 443}},
       {{0, 320.0f}, {20, -223.0f}, {48, 2111.0f}, {52, 2044.0f}}},
      {640, 448, 0, 0, 0, 2,
       {640, 448, 0, 1, 0, 0, 0, 0, {0, 0, 639, 447}, {0, 0, 639, 447}},
       {{0, 640.0f}, {20, 448.0f}}},
      {320, 224, 8, 8, 1, 2,
       {320, 224, 1, 1, 8, 8, 2048, 2048, {8, 8, 327, 231}, {8, 8, 327, 231}},
       {{0, 2368.0f}, {20, 2272.0f}}},
      {640, 448, 1, 2, 5, 2,  // unknown mode: the origin is kept, the matrix identity
       {640, 448, 5, 1, 1, 2, 0x123, 0x456, {1, 2, 640, 449}, {1, 2, 640, 449}}, {}},
  };
  put_u32(DISP_BAR_HEIGHT, 56);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    put_u32(DISP_ASPECT_MODE, u32(k.aspect));
    put_mat4(V + 32, {{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
    put_u16(V + 12, 0x123);
    put_u16(V + 14, 0x456);
    set(k.w, k.h, k.x, k.y, k.mode);
    EXPECT_EQ(read(V), k.expect);
    Mat4 m = IDENTITY;
    for (auto [offset, value] : k.matrix) m[offset / 16][(offset % 16) / 4] = value;
    EXPECT_EQ(get_mat4(V + 32), m);
  }
}

TEST_F(Viewports, CentresAreInGsCoordinates) {
  put_u32(DISP_ASPECT_MODE, 2);
  put_u32(DISP_BAR_HEIGHT, 56);
  set(640, 448, 0, 0, 0);
  EXPECT_EQ(call<f32>(CENTER_X, V), 320.0f);
  EXPECT_EQ(call<f32>(CENTER_Y, V), 224.0f);
  set(640, 448, 0, 0, 2);  // equals the matrix translation for even sizes
  EXPECT_EQ(call<f32>(CENTER_X, V), get_f32(V + 80));
  EXPECT_EQ(call<f32>(CENTER_Y, V), 2104.0f);
  set(101, 51, -7, 3, 4);
  EXPECT_EQ(call<f32>(CENTER_X, V), 1997.0f + 50.5f - 7.0f);
  EXPECT_EQ(call<f32>(CENTER_Y, V), 2022.0f + 25.5f + 3.0f);
}

TEST_F(Viewports, ApplySetsTheRenderState) {
  plant(V, 640, 448, 1728, 1824, -1, 2, 639, 447);
  const Mat4 screen = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {5, 6, 7, 1}}};
  put_mat4(V + 32, screen);
  call<u32>(VPORT_APPLY, V);
  // SCISSOR_1 (a negative edge cut to 11 bits), XYOFFSET_1 in 12.4, the viewport and matrix.
  EXPECT_EQ(rs64(guest::RS_SCISSOR), scissor(0x7ff, 639, 2, 447));
  EXPECT_EQ(rs64(guest::RS_XYOFFSET), u64(1728 << 4) | u64(1824 << 4) << 32);
  EXPECT_EQ((std::vector<u32>{rs32(guest::RS_VIEWPORT_WIDTH), rs32(guest::RS_VIEWPORT_HEIGHT),
                              rs32(guest::RS_ORIGIN_X), rs32(guest::RS_ORIGIN_Y)}),
            (std::vector<u32>{640, 448, 1728, 1824}));
  EXPECT_EQ(get_mat4(guest::RSTATE_STACK + guest::RS_SCREEN_MATRIX), screen);
  // The defaults record keeps the viewport and the two registers.
  EXPECT_EQ(mem_load64(guest::RSTATE_DEFAULTS + guest::RS_SCISSOR), scissor(0x7ff, 639, 2, 447));
  EXPECT_EQ(mem_load32(guest::RSTATE_DEFAULTS + guest::RS_VIEWPORT_WIDTH), 640u);
}

// A viewport in the page at address 0 (a camera of 0 plus its viewport's offset, 1888) is none:
// nothing is written there, the packet and the render state keep what they held, nothing is
// sent, and its centre is 0.
TEST_F(Viewports, AViewportInThePageAtAddress0IsNone) {
  plant(V, 640, 448, 1728, 1824, 0, 0, 639, 447);
  call<u32>(SCISSOR_FROM_RECT, V, 0u);
  const u64 scissor_before = rs64(guest::RS_SCISSOR);
  const auto words = [this](u32 at, u32 n) {
    std::vector<u32> w;
    for (u32 k = 0; k < n; ++k) w.push_back(get_u32(at + 4 * k));
    return w;
  };
  const std::vector<u32> packet = words(PACKET, 16);
  for (u32 v : {0x760u, 0u}) {
    call<u32>(VPORT_SET, v, 640, 448, 0, 0, 0);
    call<u32>(VPORT_APPLY, v);
    call<u32>(SCISSOR_FROM_RECT, v, 1u);
    EXPECT_EQ(call<f32>(CENTER_X, v), 0.0f);
    EXPECT_EQ(call<f32>(CENTER_Y, v), 0.0f);
  }
  EXPECT_EQ(rs64(guest::RS_SCISSOR), scissor_before);
  EXPECT_EQ(words(PACKET, 16), packet);
}

TEST_F(Viewports, ScissorPacketIsBuiltOnceAndPatchedFromTheViewport) {
  plant(V, 640, 448, 1728, 1824, 0, 0, 639, 447);
  call<u32>(SCISSOR_FROM_RECT, V, 0u);
  const std::vector<u8> head = {0x03, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x11, 0x03, 0x00, 0x00, 0x50};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(get_u8(PACKET + i), head[i]) << i;
  EXPECT_EQ(get_u64(PACKET + 16), 0x1000000000008002ull);  // NLOOP 2, EOP, NREG 1
  EXPECT_EQ(get_u64(PACKET + 24), 0xeull);                 // A+D
  EXPECT_EQ(get_u64(PACKET + 32), scissor(0, 639, 0, 447));
  EXPECT_EQ(get_u64(PACKET + 40), 0x40ull);
  EXPECT_EQ(get_u64(PACKET + 48), 27648ull | 29184ull << 32);
  EXPECT_EQ(get_u64(PACKET + 56), 0x18ull);
  EXPECT_EQ(get_u8(PACKET_BUILT), 1);
  EXPECT_EQ(get_u8(SCISSOR_USED), 1);
  // The render state gets the same rectangle; nothing is appended without the emit flag.
  EXPECT_EQ(rs64(guest::RS_SCISSOR), scissor(0, 639, 0, 447));
  EXPECT_EQ(rs32(guest::RS_VIEWPORT_WIDTH), 640u);
  EXPECT_EQ(write_pos(VIF1_CONTEXT), CHAIN);

  // A negative edge wraps to 11 bits; the top 5 bits of each field are kept; the header is
  // not rebuilt.
  put_u16(PACKET + 32, 0xf800);
  put_u32(PACKET + 8, 0x12345678);
  plant(V, 640, 448, -2, 3, -1, -2048, 2047, 4095);
  call<u32>(SCISSOR_FROM_RECT, V, 0u);
  EXPECT_EQ(get_u64(PACKET + 32), scissor(0xffff, 2047, 0, 2047));
  EXPECT_EQ(get_u16(PACKET + 48), 0xffe0);
  EXPECT_EQ(get_u16(PACKET + 52), 48);
  EXPECT_EQ(get_u32(PACKET + 8), 0x12345678u);
}

TEST_F(Viewports, PacketInitLeavesTheFullRange) {
  for (u32 a = 0x260000; a < 0x260040; a += 8) put_u64(a, ~0ull);
  call<u32>(PACKET_INIT, 0x260000u);
  EXPECT_EQ(get_u64(0x260000), 0x10000003ull);
  EXPECT_EQ(get_u64(0x260008), 0x5000000311000000ull);
  EXPECT_EQ(get_u64(0x260010), 0x1000000000008002ull);
  EXPECT_EQ(get_u64(0x260018), 0xeull);
  EXPECT_EQ(get_u64(0x260020), scissor(0xf800, 0xffff, 0xf800, 0xffff));  // top bits kept
  EXPECT_EQ(get_u64(0x260028), 0x40ull);
  EXPECT_EQ(get_u64(0x260030), 0xffff0000ffff0000ull);  // only OFX and OFY are written
  EXPECT_EQ(get_u64(0x260038), 0x18ull);
}

TEST_F(Viewports, EmittedPacketReachesTheGsInStreamOrder) {
  use_real_gs();
  plant(V, 640, 448, 1728, 1824, 0, 0, 639, 447);
  call<u32>(SCISSOR_FROM_RECT, V, 1u);
  EXPECT_EQ(calls_to(OP_RESERVE).size(), 1u);
  EXPECT_EQ(calls_to(OP_RESERVE)[0].a[1], 4u);
  EXPECT_EQ(calls_to(OP_COMMIT)[0].a[1], CHAIN + 64);
  // A later patch does not change the copy in the stream.
  plant(V + 0x100, 320, 224, 100, 200, 10, 20, 30, 40);
  call<u32>(SCISSOR_FROM_RECT, V + 0x100, 0u);
  run_vif1_chain();
  EXPECT_EQ(gs.ctx[0].scissor, scissor(0, 639, 0, 447));
  EXPECT_EQ(gs.ctx[0].xyoffset, 27648ull | 29184ull << 32);

  put_u32(VIF1_CONTEXT + CTX_WRITE, CHAIN);
  call<u32>(SCISSOR_FROM_RECT, V + 0x100, 1u);
  run_vif1_chain();
  EXPECT_EQ(gs.ctx[0].scissor, scissor(10, 30, 20, 40));
  EXPECT_EQ(gs.ctx[0].xyoffset, 1600ull | 3200ull << 32);
}

TEST_F(Viewports, DebugSwitchesComeFromNamedVariables) {
  constexpr u32 NAME_B = 0x373aa8, NAME_ADDRESS = 0x373ab8, NAME_VALUE = 0x373ac8;
  constexpr u32 SWITCH_A = 0x399a38, SWITCH_B = 0x399a3c, VALUE_ADDRESS = 0x399a34;
  constexpr u32 VALUE = 0x3991d4, CLEARED = 0x399a40;
  put_string(NAME_B, "DBG_B");
  put_string(NAME_ADDRESS, "DBG_ADDRESS");
  put_string(NAME_VALUE, "dbg_value");
  struct Case {
    bool b, address, value;
    u32 b_value;
    u8 switch_b;
  };
  const Case cases[] = {
      {false, false, false, 0, 0}, {true, false, false, 5, 1}, {true, false, false, 0, 0},
      {false, true, true, 0, 0},   {true, true, true, 1, 1},
  };
  for (const Case& k : cases) {
    put_u32(system_test::NAMED_VARS + system_test::NAMED_VARS_COUNT, 0);
    system_test::plant_named_var("OTHER", 0x240020);
    put_u8(SWITCH_A, 1);
    put_u8(SWITCH_B, 0);
    put_u32(VALUE_ADDRESS, 0xaaaa);
    put_u32(VALUE, 0xbbbb);
    put_u32(CLEARED, 0xcccc);
    put_u32(0x240000, k.b_value);
    put_u32(0x240010, 0x777);
    if (k.b) system_test::plant_named_var("DBG_B", 0x240000);
    if (k.address) system_test::plant_named_var("dbg_address", 0x240008);  // names match in any case
    if (k.value) system_test::plant_named_var("DBG_VALUE", 0x240010);
    call<u32>(DBG_INIT);
    EXPECT_EQ(get_u8(SWITCH_A), 0);
    EXPECT_EQ(get_u8(SWITCH_B), k.switch_b);
    EXPECT_EQ(get_u32(VALUE_ADDRESS), k.address ? 0x240008u : 0xaaaau);
    EXPECT_EQ(get_u32(VALUE), k.value ? 0x777u : 0xbbbbu);
    EXPECT_EQ(get_u32(CLEARED), 0u);
  }
}

}  // namespace viewport_test
