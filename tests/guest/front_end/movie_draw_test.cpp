// Movie frames on the screen: the two half-picture sprites through the real render and texture
// states, packet contexts and DMAC, and the letterbox bars of the narrow aspect modes.
#include "guest/front_end/front_end.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace movie_draw_test {

using namespace draw2d_test;
using namespace guest;

constexpr u32 DRAW_FRAME = 0x28edd0;
constexpr u32 FRAME_BUFFER = 0x1200000;

using MovieDraw = Draw2dTest;

TEST_F(MovieDraw, TwoHalfSpritesAndBarsOnlyInTheNarrowModes) {
  struct Case {
    u32 aspect;
    s32 y, h;
    bool bars;
  } cases[] = {{4, 0, 448, false}, {0, 56, 336, true}, {2, 56, 336, false}, {4, 0, 447, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.aspect << " " << k.h);
    test::gif_rec = {};
    put_u32(DISP_ASPECT_MODE, k.aspect);
    put_u32(MOVIE_PLAYER + MP_FRAME_BUFFER, FRAME_BUFFER);
    put_u32(MOVIE_PLAYER + MP_MOVIE_WIDTH, 640);
    put_u32(MOVIE_PLAYER + MP_HALF_HEIGHT, 224);
    surface_init(ctx, MOVIE_PLAYER + MP_SURFACE, 1, 640, 224, 0);
    begin(VIF1);
    call<void>(DRAW_FRAME, 0, k.y, 640, k.h);
    run_vif1();
    const std::vector<GsWrite> w = writes();
    const u32 mid = u32(k.y + k.h / 2), bottom = u32(k.y + k.h);
    std::vector<Corner> expected = {{0, u32(k.y), 0x40808080, 0x0d}, {640, mid, 0x40808080, 0x05},
                                    {0, mid, 0x40808080, 0x0d}, {640, bottom, 0x40808080, 0x05}};
    if (k.bars) {
      // Black at full alpha, halved for the GS.
      expected.insert(expected.end(), {{0, 0, 0x80000000, 0x0d}, {640, 56, 0x80000000, 0x05},
                                       {0, 392, 0x80000000, 0x0d}, {640, 448, 0x80000000, 0x05}});
    }
    EXPECT_EQ(corners(w), expected);
    // Each sprite's texture spans the half picture, 640 x 224 texels.
    std::vector<u64> uvs = values_of(w, 0x03);
    uvs.resize(4);  // the bars' follow
    EXPECT_EQ(uvs, (std::vector<u64>{uv(0, 0), uv(640 * 16, 224 * 16), uv(0, 0), uv(640 * 16, 224 * 16)}));
    EXPECT_GE(values_of(w, GS_TEX0).size(), 2u);
    // The lower half is read from the rows after the upper half.
    EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_SURFACE + MOVIE_SURFACE_PIXELS), FRAME_BUFFER + 573440);
  }
}

// The set-up, sprite and restore entries through the function table.
TEST_F(MovieDraw, SpriteEntryWritesItsCornersAndTheStateIsRestored) {
  constexpr u32 BEGIN = 0x28eb40, END = 0x28ec20, SPRITE = 0x28f0b0, A = 0x5f0000, B = 0x5f0010;
  const u32 depth = get_u32(RSTATE_DEPTH);
  begin(VIF1);
  call<void>(BEGIN);
  EXPECT_EQ(get_u32(RSTATE_DEPTH), depth + 1);
  put_u16(A + MC_X, 10);
  put_u16(A + MC_Y, 20);
  put_u32(A + MC_COLOUR, 0x40808080);
  put_u16(A + MC_U, 0);
  put_u16(A + MC_V, 0);
  put_u16(B + MC_X, 110);
  put_u16(B + MC_Y, 70);
  put_u32(B + MC_COLOUR, 0x40808080);
  put_u16(B + MC_U, 100);
  put_u16(B + MC_V, 50);
  call<void>(SPRITE, 0u, A, B);
  call<void>(END);
  EXPECT_EQ(get_u32(RSTATE_DEPTH), depth);
  run_vif1();
  const std::vector<GsWrite> w = writes();
  EXPECT_EQ(corners(w), (std::vector<Corner>{{10, 20, 0x40808080, 0x0d}, {110, 70, 0x40808080, 0x05}}));
  EXPECT_EQ(values_of(w, 0x03), (std::vector<u64>{uv(0, 0), uv(100 * 16, 50 * 16)}));
  // Sprites with texture and UV coordinates: PRIM 6 with TME and FST.
  const std::vector<u64> prims = values_of(w, 0x00);
  ASSERT_FALSE(prims.empty());
  EXPECT_EQ(prims.front() & 7, 6u);
  EXPECT_NE(prims.front() & (1u << 4), 0u);
  EXPECT_NE(prims.front() & (1u << 8), 0u);
}

}  // namespace movie_draw_test
