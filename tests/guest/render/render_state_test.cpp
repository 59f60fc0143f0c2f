// The render state record and its stack: the record and defaults the set-up builds for the
// display, the viewport modes, push, pop and the defaults, the explicit viewport, the getters,
// and emission through DMAC, VIF1 and GIF into the GS registers, with a sprite drawn in the
// default viewport.
#include "guest/render/render.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render/render_test_support.h"

namespace render_state_test {

using namespace render_test;
using render_core_test::plant_surface;
using test::gif_rec;

constexpr u32 INIT = 0x1ccd50, LOAD_DEFAULTS = 0x1cd890, PUSH = 0x1cd9b0, POP = 0x1cdad0,
              EMIT = 0x1ceb20, SET_VIEWPORT = 0x1cdae0, SET_VIEWPORT_EXPLICIT = 0x1cd770,
              GET_WIDTH = 0x1cded0, GET_HEIGHT = 0x1cdf00, GET_ORIGIN_X = 0x1cdf30,
              GET_ORIGIN_Y = 0x1cdf60, GET_MATRIX = 0x1cdf90, GET_TARGET_WIDTH = 0x1ce0f0,
              GET_TARGET_HEIGHT = 0x1ce120, GET_FRAME = 0x1cec00, CONSTRUCT = 0x1cec30;
constexpr u32 SET_SCISSOR = 0x1ce790, SET_XY_OFFSET = 0x1ce820, SET_DITHER = 0x1ceae0,
              SET_FRAME_MASK = 0x1ce010, SET_TEXTURE_ENABLE = 0x1ce730,
              SET_COLOR_TARGET = 0x1ce070;
constexpr u32 DEPTH = 0x399af4, DEFAULTS = 0x3d3780, STACK = 0x3d38f0, BYTES = 368;
constexpr u32 BACK = 0x3ce280, ZSURF = 0x3ce300;
constexpr u32 BACK_GS = 140 * 8192, ZSURF_GS = 0x230000;
constexpr u32 RING = VIF1_RING | 0x20000000;

u32 record(u32 d) { return STACK + BYTES * d; }

// The register values of the record for a 640 x 448 display, in order.
constexpr u64 DEFAULT_VALUES[15] = {
    1, 0, 0x58002, 0x118 | 1ull << 24, 0x80000000a8ull, 0, 0x01bf0000027f0000ull,
    0xe0f1ec3df1e03d2cull, 0, 0x0000720000006c00ull, 0, 0x1c, 0x18, 0x000a008c, 0};
constexpr u32 REGISTERS[15] = {0x46, 0x08, 0x47, 0x4e, 0x42, 0x49, 0x40, 0x44,
                               0x45, 0x18, 0x1a, 0x00, 0x1b, 0x4c, 0x4a};

class RenderState : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    plant_surface(BACK, {640, 448, 0, 1, 0, -1, 0, BACK_GS});
    plant_surface(ZSURF, {640, 448, 9, 1, 0, -1, 0, ZSURF_GS});
    display(640, 448);
  }
  void display(u32 w, u32 h) {
    put_f32(guest::DISP_WIDTH_F, f32(w));
    put_f32(guest::DISP_HEIGHT_F, f32(h));
  }
  u64 value(u32 r, u32 index) { return get_u64(r + 32 + 16 * index); }
  std::vector<f32> floats(u32 a) {
    std::vector<f32> m;
    for (u32 i = 0; i < 16; ++i) m.push_back(get_f32(a + 4 * i));
    return m;
  }
  std::vector<f32> matrix(u32 r) { return floats(r + 304); }
  static std::vector<f32> identity_with(std::initializer_list<std::pair<u32, f32>> entries) {
    std::vector<f32> m(16, 0.0f);
    for (u32 i = 0; i < 4; ++i) m[5 * i] = 1.0f;
    for (auto [at, v] : entries) m[at] = v;
    return m;
  }
  std::vector<u32> words(u32 r) {
    std::vector<u32> w;
    for (u32 i = 0; i < 6; ++i) w.push_back(get_u32(r + 272 + 4 * i));
    return w;
  }
  // The parts a push copies.
  void expect_same_record(u32 a, u32 b) {
    EXPECT_EQ(qwords(a, a + 272), qwords(b, b + 272));
    EXPECT_EQ(words(a), words(b));
    EXPECT_EQ(matrix(a), matrix(b));
  }
};

TEST_F(RenderState, InitBuildsRecordZeroAndTheDefaultsForTheDisplay) {
  put_u32(DEPTH, 2);
  put_u32(record(0) + 296, 0xabcd);  // reserved: no operation writes it
  call(INIT);
  EXPECT_EQ(get_u32(DEPTH), 0u);
  for (u32 r : {record(0), DEFAULTS}) {
    SCOPED_TRACE(r == DEFAULTS ? "defaults" : "record 0");
    EXPECT_EQ(get_qword(r), (Qword{0x10000010, 0, 0x11000000, 0x50000010}));
    EXPECT_EQ(get_qword(r + 16), (Qword{0x800f, 0x10000000, 0xe, 0}));
    for (u32 i = 0; i < 15; ++i) {
      EXPECT_EQ(value(r, i), DEFAULT_VALUES[i]) << i;
      EXPECT_EQ(get_u64(r + 40 + 16 * i), REGISTERS[i]) << i;
    }
    EXPECT_EQ(words(r), (std::vector<u32>{BACK, ZSURF, 640, 448, 1728, 1824}));
    EXPECT_EQ(matrix(r), identity_with({{0, 320.0f}, {5, -224.0f}, {12, 2048.0f}, {13, 2048.0f}}));
  }
  EXPECT_EQ(get_u32(record(0) + 296), 0xabcdu);
  EXPECT_EQ(get_u32(DEFAULTS + 296), 0u);
}

TEST_F(RenderState, ViewportModesSetSizeOriginMatrixScissorAndOffset) {
  struct Case {
    s32 w, h, mode;
    u32 size_w, size_h;
    s32 ox, oy;
    std::vector<f32> m;
    u64 scissor;
  };
  auto scissor = [](u64 x1, u64 y1) { return x1 << 16 | y1 << 48; };
  const Case cases[] = {
      // Centred; odd sizes put the centre at 2047.
      {641, 449, 2, 641, 449, 1727, 1823,
       identity_with({{0, 320.0f}, {5, -224.0f}, {12, 2047.0f}, {13, 2047.0f}}),
       scissor(640, 448)},
      // The sums, not the sizes.
      {640, 448, 1, 640, 448, 2048, 2048, identity_with({{0, 2688.0f}, {5, 2496.0f}}),
       scissor(639, 447)},
      // The whole space; the bounds are cut to 11 bits.
      {300, 200, 3, 4095, 4095, 0, 0, identity_with({}), scissor(2046, 2046)},
      {100, 50, 0, 100, 50, 0, 0, identity_with({{0, 100.0f}, {5, 50.0f}}), scissor(99, 49)},
      // Another mode keeps the origin.
      {100, 50, 7, 100, 50, 33, 44, identity_with({}), scissor(99, 49)},
      // A width of 0 gives the largest bound.
      {0, 0, 0, 0, 0, 0, 0, identity_with({{0, 0.0f}, {5, 0.0f}}), scissor(0x7ff, 0x7ff)},
  };
  call(INIT);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << " x " << k.h << " mode " << k.mode);
    put_u32(record(0) + 288, 33);
    put_u32(record(0) + 292, 44);
    for (u32 i = 0; i < 16; ++i) put_f32(record(0) + 304 + 4 * i, 9.5f);
    call(SET_VIEWPORT, k.w, k.h, k.mode);
    EXPECT_EQ(words(record(0)),
              (std::vector<u32>{BACK, ZSURF, k.size_w, k.size_h, u32(k.ox), u32(k.oy)}));
    EXPECT_EQ(matrix(record(0)), k.m);
    EXPECT_EQ(value(record(0), 6), k.scissor);
    EXPECT_EQ(value(record(0), 9), u64(u32(k.ox) << 4 & 0xffff) | u64(u32(k.oy) << 4 & 0xffff) << 32);
  }
}

TEST_F(RenderState, PushCopiesPopRestoresAndDefaultsReload) {
  call(INIT);
  put_u32(record(0) + 296, 0x5555);
  call(PUSH);
  EXPECT_EQ(get_u32(DEPTH), 1u);
  expect_same_record(record(1), record(0));
  EXPECT_EQ(get_u32(record(1) + 296), 0u);  // the reserved words stay

  // A setter at depth 1 changes record 1 only.
  call(SET_DITHER, 1u);
  call(SET_VIEWPORT, 100, 100, 0);
  EXPECT_EQ(value(record(1), 8), 1u);
  EXPECT_EQ(value(record(0), 8), 0u);
  EXPECT_EQ(value(DEFAULTS, 8), 0u);
  call(POP);
  EXPECT_EQ(get_u32(DEPTH), 0u);
  expect_same_record(record(0), DEFAULTS);
  EXPECT_EQ(value(record(1), 8), 1u);  // nothing copied back

  call(PUSH);
  call(SET_DITHER, 1u);
  call(LOAD_DEFAULTS);
  expect_same_record(record(1), DEFAULTS);
  call(PUSH);
  call(PUSH);
  EXPECT_EQ(get_u32(DEPTH), 3u);
  EXPECT_GUEST_FATAL(call(PUSH), "render state stack overflow");
}

// What pushes left above the current record is forgotten (a level's leave does it): those records
// are zero, the current one, those below it and the defaults stay, and a push fills the next one
// as ever. With the stack full nothing lies above it.
TEST_F(RenderState, RecordsAboveTheCurrentOneAreForgotten) {
  call(INIT);
  for (u32 d = 0; d < 3; ++d) {
    call(SET_DITHER, 1u);
    call(PUSH);
  }
  call(SET_VIEWPORT, 100, 100, 0);
  call(POP);
  call(POP);
  ASSERT_EQ(get_u32(DEPTH), 1u);
  const std::vector<Qword> kept = qwords(DEFAULTS, record(2));
  guest::rstate_forget_above_top();
  EXPECT_EQ(qwords(DEFAULTS, record(2)), kept);
  EXPECT_EQ(qwords(record(2), record(4)), std::vector<Qword>(2 * BYTES / 16, Qword{}));
  call(PUSH);
  expect_same_record(record(2), record(1));

  call(PUSH);
  ASSERT_EQ(get_u32(DEPTH), 3u);
  const std::vector<Qword> full = qwords(DEFAULTS, record(4));
  guest::rstate_forget_above_top();
  EXPECT_EQ(qwords(DEFAULTS, record(4)), full);
}

TEST_F(RenderState, ExplicitViewportBecomesTheDefaults) {
  constexpr u32 M = 0x100000;
  call(INIT);
  for (u32 i = 0; i < 16; ++i) put_f32(M + 4 * i, f32(i) + 0.25f);
  call(SET_SCISSOR, 1u, 2u, 3u, 4u);
  call(SET_XY_OFFSET, 5u, 6u);
  const u64 scissor = value(record(0), 6), offset = value(record(0), 9);
  call(SET_VIEWPORT_EXPLICIT, 320, 240, 100, 200, M + 4);  // read as aligned quadwords
  for (u32 r : {record(0), DEFAULTS}) {
    EXPECT_EQ(words(r), (std::vector<u32>{BACK, ZSURF, 320, 240, 100, 200}));
    EXPECT_EQ(matrix(r), floats(M));
  }
  EXPECT_EQ(value(record(0), 6), scissor);  // neither is recomputed
  EXPECT_EQ(value(record(0), 9), offset);

  call(PUSH);
  call(SET_SCISSOR, 0u, 0u, 9u, 9u);
  call(SET_VIEWPORT, 10, 10, 1);
  call(LOAD_DEFAULTS);
  EXPECT_EQ(words(record(1)), (std::vector<u32>{BACK, ZSURF, 320, 240, 100, 200}));
  EXPECT_EQ(matrix(record(1)), floats(M));
  EXPECT_EQ(value(record(1), 6), scissor);
  EXPECT_EQ(value(record(1), 9), offset);
}

TEST_F(RenderState, GettersReadTheCurrentRecordAndItsTargetSurface) {
  call(INIT);
  call(PUSH);
  call(SET_VIEWPORT, 321, 123, 1);
  EXPECT_EQ(call(GET_WIDTH), 321u);
  EXPECT_EQ(call(GET_HEIGHT), 123u);
  EXPECT_EQ(call(GET_ORIGIN_X), 2048u);
  EXPECT_EQ(call(GET_ORIGIN_Y), 2048u);
  EXPECT_EQ(call(GET_MATRIX), record(1) + 304);
  call(SET_FRAME_MASK, 0x89abcdefu);
  EXPECT_EQ(call<u64>(GET_FRAME), 0x89abcdef000a008cull);
  // The Surface's own size, even when FRAME_1 says otherwise.
  put_u64(record(1) + 240, 0x3f0000);
  put_u16(BACK + 8, 0xfff0);
  EXPECT_EQ(call(GET_TARGET_WIDTH), 0xfff0u);
  EXPECT_EQ(call(GET_TARGET_HEIGHT), 448u);
  constexpr u32 OTHER = 0x120000;
  plant_surface(OTHER, {96, 80, 0});
  call(SET_COLOR_TARGET, OTHER);
  EXPECT_EQ(call(GET_TARGET_WIDTH), 96u);
  EXPECT_EQ(call(GET_TARGET_HEIGHT), 80u);
  EXPECT_EQ(call(CONSTRUCT, 0x3d3a60u), 0x3d3a60u);
}

// The default state of a 640 x 448 display, emitted into a VIF1 frame; a sprite in the default
// viewport lands at the drawing area's pixels of the back Surface.
TEST_F(RenderState, EmissionSetsTheGsRegistersAndDrawsInTheDefaultViewport) {
  use_real_gs();
  render_core_test::clear_vram();
  init();
  call(INIT);
  call(SET_TEXTURE_ENABLE, 0u);
  begin(VIF1);
  call(EMIT);
  EXPECT_EQ(field(VIF1, WIN_PTR), RING + 272);
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 17u);
  EXPECT_EQ(qwords(RING, RING + 272), qwords(record(0), record(0) + 272));

  constexpr u32 COLOUR = 0x80402010;
  guest::direct_pkt_open(ctx);
  guest::direct_pkt_ad(0x00, 6);  // sprite; attributes from PRMODE
  guest::direct_pkt_ad(0x01, COLOUR);
  guest::direct_pkt_ad(0x05, (1728 + 10) * 16 | u64((1824 + 5) * 16) << 16);
  guest::direct_pkt_ad(0x05, (1728 + 20) * 16 | u64((1824 + 9) * 16) << 16);
  guest::direct_pkt_close(ctx);
  end(VIF1);
  wait(VIF1);
  gs_batch_flush();

  const u32 r = record(0);
  EXPECT_EQ(gs.ctx[0].frame, get_u64(r + 240));
  EXPECT_EQ(gs.ctx[0].zbuf, get_u64(r + 80));
  EXPECT_EQ(gs.ctx[0].test, 0x58002u);
  EXPECT_EQ(gs.ctx[0].alpha, 0x80000000a8ull);
  EXPECT_EQ(gs.ctx[0].scissor, 0x01bf0000027f0000ull);
  EXPECT_EQ(gs.ctx[0].xyoffset, 0x0000720000006c00ull);
  EXPECT_EQ(gs.ctx[0].clamp, 0u);
  EXPECT_EQ(gs.colclamp, 1u);
  EXPECT_EQ(gs.dimx, 0xe0f1ec3df1e03d2cull);
  EXPECT_EQ(gs.prmodecont, 0u);
  EXPECT_EQ(gs.prmode, 0x08u);  // texture off
  constexpr u32 BP = BACK_GS / 256, BW = 10;
  for (u32 y = 3; y < 12; ++y)
    for (u32 x = 8; x < 24; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 5 && y < 9;
      EXPECT_EQ(vram_read(PSMCT32, BP, BW, x, y), inside ? COLOUR : 0u) << x << "," << y;
    }
}

}  // namespace render_state_test
