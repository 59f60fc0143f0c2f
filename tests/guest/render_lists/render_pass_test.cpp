// The render-pass module's set-up (the falloff texture), its view and light mode words, and the
// light-spot pass: records queued per light and pass, drawn once per light with its uploads.
#include <string>

#include "tests/guest/render_lists/render_lists_fixture.h"

namespace rl_test {
namespace render_pass_test {

using namespace guest;

constexpr u32 INIT = 0x1ed850, SET_VIEW = 0x1edbc0, SET_MODE = 0x1edfa0, QUEUE = 0x1edbd0,
              DRAW = 0x1edc80;

using RenderPass = RenderListsTest;

TEST_F(RenderPass, SpotTextureFallsOffFromTheCentre) {
  put_u32(RPASS_LIGHT_POOL_USED, 5);
  put_u32(RPASS_LIGHT_LISTS + 0x80, 0x1234);
  put_u8(RPASS_LIGHT_MODE, 3);
  call<void>(INIT);
  const u32 s = RPASS_SPOT_SURFACE, image = get_u32(s + SURFACE_LEVEL_DATA);
  ASSERT_NE(image, 0u);
  EXPECT_EQ(image % 128, 0u);
  EXPECT_EQ(get_u32(s + SURFACE_IMAGE_BYTES), 49152u);
  EXPECT_EQ(get_u8(s + SURFACE_LEVEL_COUNT), 5u);
  EXPECT_EQ(get_u32(s + SURFACE_FORMAT), 1u);
  EXPECT_EQ(get_u32(s + 124), 0x00010001u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 0u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_LISTS + 0x80), 0u);
  EXPECT_EQ(get_u8(RPASS_LIGHT_MODE), 0u);
  const auto texel = [&](u32 x, u32 y) {
    const u32 at = image + 384 * y + 3 * x;
    EXPECT_EQ(get_u8(at), get_u8(at + 1));
    EXPECT_EQ(get_u8(at), get_u8(at + 2));
    return u32(get_u8(at));
  };
  u32 zeros = 0, peak = 0;
  for (u32 y = 0; y < 128; ++y)
    for (u32 x = 0; x < 128; ++x) {
      const u32 v = get_u8(image + 384 * y + 3 * x);
      zeros += v == 0;
      peak = std::max(peak, v);
    }
  EXPECT_EQ(zeros, 5860u);
  EXPECT_EQ(peak, 125u);
  for (u32 x : {63u, 64u})
    for (u32 y : {63u, 64u}) EXPECT_EQ(texel(x, y), 125u);
  const u32 row63[] = {0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3};
  for (u32 x = 0; x < 12; ++x) EXPECT_EQ(texel(x, 63), row63[x]) << x;
  EXPECT_EQ(texel(32, 63), 32u);
  EXPECT_EQ(texel(63, 32), 32u);
  call<void>(SET_MODE, 0x100u);
  EXPECT_EQ(get_u8(RPASS_LIGHT_MODE), 0u);
  call<void>(SET_VIEW, VIEW_A);
  EXPECT_EQ(get_u32(RPASS_VIEW), VIEW_A);
}

class LightSpots : public RenderListsTest {
 protected:
  void SetUp() override {
    RenderListsTest::SetUp();
    call<void>(INIT);
    // Light 3: kind 1 at (1, 2, 3), colour (0.5, 1, 0), radius 2.
    const u32 e = light_entry(ctx, 3);
    put_u32(e + LE_KIND, 1);
    put_vec4(e + LE_POSITION, {1, 2, 3, 9});
    put_vec4(e + LE_COLOUR, {0.5f, 1.0f, 0.0f, 2.0f});
    // The kind table: kinds 0 and 2 to the first case, kind 1 to the second.
    put_words(RPASS_LIGHT_KIND_TABLE, {0x1edd00, 0x1edd40, 0x1edd00, 0, 0, 0, 0});
  }
  static test::Vec4 vec(const render_test::Qword& q) {
    return {f32_from_bits(q[0]), f32_from_bits(q[1]), f32_from_bits(q[2]), f32_from_bits(q[3])};
  }
};

TEST_F(LightSpots, QueueByMask) {
  call<void>(SET_VIEW, view(VIEW_A, 1));
  call<void>(QUEUE, 0x9000u, 0x12345u, 0u, 3u, 0u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 0u);
  call<void>(QUEUE, 0x9000u, 0x12345u, 0xffffffffu, 0x10003u, 0x4000u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 32u);
  const u32 r = get_u32(RPASS_LIGHT_LISTS + 128 + 4 * 31);  // pass 1, light 31
  EXPECT_EQ(r, RPASS_LIGHT_POOL + 31 * LDR_BYTES);
  EXPECT_EQ(get_u16(r + LDR_FLAGS), 3u);
  EXPECT_EQ(get_u16(r + LDR_QWORDS), 0x2345u);
  EXPECT_EQ(get_u32(r + LDR_MATRIX), 0x4000u);
  EXPECT_EQ(get_u32(r + LDR_VIEW), VIEW_A);
  // A full pool drops further records.
  put_u32(RPASS_LIGHT_POOL_USED, RPASS_LIGHT_POOL_MAX);
  call<void>(QUEUE, 0x9000u, 1u, 1u, 0u, 0u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), RPASS_LIGHT_POOL_MAX);
}

TEST_F(LightSpots, DrawsEachLightsRecords) {
  call<void>(SET_VIEW, view(VIEW_A, 0));
  // Queued: two world-space records, then one with a matrix (drawn first).
  const u32 m = DATA;
  put_mat4(m, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  call<void>(QUEUE, 0xa000u, 4u, 1u << 3, 1u, 0u);
  call<void>(QUEUE, 0xb000u, 5u, 1u << 3, 2u, 0u);
  call<void>(QUEUE, 0xc000u, 6u, 1u << 3, 0xffffu, m);
  put_u32(DTYPE_PASS, 0);
  u32 from = ring_pos();
  call<void>(DRAW);
  std::vector<Tag> tags = tags_since(from);
  // The light in world space twice (the second ahead of the world-space records), the object's
  // matrix and the light in its space, the view's matrix; each record drawn with the program of
  // the light's kind, the flags (as s16) choosing the entry.
  const std::vector<std::string> expect = {"light", "light", "camera", "draw c000 +", "camera",
                                           "light", "draw b000 +", "draw a000 +"};
  EXPECT_EQ(events(tags), expect);
  const std::vector<Tag> lights = tags_of(tags, "light");
  ASSERT_EQ(lights.size(), 3u);
  EXPECT_EQ(vec(lights[0].data[0]), (test::Vec4{1, 2, 3, 0.5f}));  // w: 1 / radius
  EXPECT_EQ(vec(lights[0].data[1]), (test::Vec4{127.5f, 255, 0, 510}));
  EXPECT_EQ(vec(lights[1].data[0]), (test::Vec4{-9, 2, 3, 0.5f}));  // in the object's space
  EXPECT_EQ(get_u32(DRAW_VU1_PROGRAM), 25u);  // kind 1: the second selector, key 3
  const std::vector<Tag> draws = tags_of(tags, "draw");
  // The program in slot 0: flags 0xffff (odd) start its entry 10, flags 2 (even) its entry 5.
  EXPECT_EQ(draws[0].vif0, render_test::vif_mscal(800 + 10));
  EXPECT_EQ(draws[1].vif0, render_test::vif_mscal(800 + 5));
  EXPECT_EQ(draws[0].qwc(), 6u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_LISTS + 12), 0u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 3u);  // kept until the second pass
  put_u8(RPASS_LIGHT_MODE, 1);
  put_u32(get_u32(RPASS_VIEW) + VIEW_PASS, 1);
  call<void>(QUEUE, 0xa000u, 4u, 1u << 3, 1u, 0u);
  put_u32(DTYPE_PASS, 1);
  call<void>(DRAW);
  EXPECT_EQ(get_u32(DRAW_VU1_PROGRAM), 54u);  // the alternative selector, key 38
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 0u);
  // Nothing queued: the pass binds nothing.
  from = ring_pos();
  call<void>(DRAW);
  EXPECT_TRUE(tags_since(from).empty());
}

// A heap without room for the falloff image: the Surface keeps no level data (laid out, it would
// take the light pool after its header for its texels), one line says so, and the pass draws
// nothing with it, emptying its lists as after a draw.
TEST_F(LightSpots, WithoutRoomForTheFalloffTextureNoSpotIsDrawn) {
  put_u32(render_test::HEAP_FREE, 0);
  testing::internal::CaptureStderr();
  call<void>(INIT);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(RPASS_SPOT_SURFACE + SURFACE_LEVEL_DATA), 0u);
  EXPECT_EQ(err, "[draw] no room on the heap for the light-spot texture (49152 bytes): light "
                 "spots are not drawn\n");
  for (u32 pass : {0u, 1u}) {
    SCOPED_TRACE(pass);
    call<void>(SET_VIEW, view(VIEW_A, pass));
    call<void>(QUEUE, 0xa000u, 4u, 1u << 3, 1u, 0u);
    put_u32(DTYPE_PASS, pass);
    const u32 from = ring_pos();
    call<void>(DRAW);
    EXPECT_TRUE(tags_since(from).empty()) << "nothing uploaded, bound or drawn";
    EXPECT_EQ(get_u32(RPASS_LIGHT_LISTS + RPASS_LIGHT_LIST_BLOCK * pass + 12), 0u);
  }
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 0u) << "the second pass empties the pool";
}

}  // namespace render_pass_test
}  // namespace rl_test
