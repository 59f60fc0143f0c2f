// The depth fog: setters, the timed transition, the camera-following palette indices, the palette
// itself and the per-frame callback on the real render-list pass.
#include <cmath>

#include "guest/render_lists/render_lists.h"
#include "tests/guest/effect_renderers/effect_fixture.h"

namespace effect_test {
namespace depth_fog_test {

constexpr u32 RESET = 0x272450, STEP = 0x2724e0, FRAME = 0x272720, CLUT = 0x272750;
constexpr u32 SET_MODE = 0x272bf0, SET_END = 0x272c10, SET_RANGE = 0x272c30;
constexpr u32 SET_RAMP = 0x272c40, SET_FLAG = 0x272c60, SET_DENSITY = 0x272c70;
constexpr u32 SET_CAMERA = 0x272c80, TRANSITION = 0x272ca0, INDICES = 0x272d30;
constexpr u32 PALETTE = 0x5ba000;

class Fog : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    // The cameras' depth mapping: (0, 0, d, 1) maps to depth d, so a view depth's depth value is
    // the depth itself.
    for (u32 at : {CAMERA + 1312, CAMERA + 1504, CAMERA2 + 1312, CAMERA2 + 1504, 0x522800u})
      put_mat4(at, IDENTITY);
  }
  void step(u32 enable, f32 dt) {
    ctx.fpr[12].f = dt;
    call<void>(STEP, enable);
  }
  void transition(std::array<u32, 3> end, std::array<u32, 3> start, f32 range, f32 density,
                  f32 duration) {
    ctx.fpr[12].f = range;
    ctx.fpr[13].f = density;
    ctx.fpr[14].f = duration;
    call<void>(TRANSITION, end[0], end[1], end[2], start[0], start[1], start[2]);
  }
  std::array<u32, 3> rgb(u32 a) { return {get_u32(a), get_u32(a + 4), get_u32(a + 8)}; }
  // The palette as the render lists build it: A, R, G, B at bytes 3, 0, 1, 2.
  void clut() { call<void>(CLUT, PALETTE, 128u, 3u, 0u, 1u, 2u); }
  std::array<u32, 4> entry(u32 i) {
    const u32 e = PALETTE + 4 * i;
    return {get_u8(e), get_u8(e + 1), get_u8(e + 2), get_u8(e + 3)};
  }
};

TEST_F(Fog, SettersAndReset) {
  call<void>(SET_MODE, 0x20003u);
  EXPECT_EQ(get_u32(guest::FOG_MODE), 3u);
  EXPECT_EQ(get_u8(guest::FOG_CAMERA_START), 1);
  call<void>(SET_MODE, 0x10001u);
  EXPECT_EQ(get_u32(guest::FOG_MODE), 1u);
  EXPECT_EQ(get_u8(guest::FOG_CAMERA_START), 0);
  call<void>(SET_END, 0x1ffu, 0x102u, 3u);
  EXPECT_EQ(rgb(guest::FOG_END_RGB), (std::array<u32, 3>{0xff, 2, 3}));
  call<void>(SET_FLAG, 0x101u);
  EXPECT_EQ(get_u8(guest::FOG_ENABLE), 1);
  ctx.fpr[12].f = 2.5f;
  call<void>(SET_RANGE);
  call<void>(SET_DENSITY);
  call<void>(SET_RAMP);
  EXPECT_EQ(get_f32(guest::FOG_RANGE), 2.5f);
  EXPECT_EQ(get_f32(guest::FOG_DENSITY), 2.5f);
  EXPECT_EQ(get_f32(guest::FOG_RAMP_DISTANCE), 2.5f);

  put_u32(0x39a154, 77);  // not part of the block
  put_u8(guest::FOG_STRIPES, 1);
  call<void>(RESET);
  for (u32 a : {guest::FOG_MODE, guest::FOG_END_RGB, guest::FOG_RANGE, guest::FOG_DENSITY,
                guest::FOG_RAMP_DISTANCE})
    EXPECT_EQ(get_u32(a), 0u) << std::hex << a;
  EXPECT_EQ(get_u8(guest::FOG_ENABLE), 0);
  EXPECT_EQ(get_u8(guest::FOG_STRIPES), 0);
  EXPECT_EQ(get_u32(0x39a154), 77u);
}

TEST_F(Fog, TransitionBlendsAndEnds) {
  put_u32(guest::FOG_CAMERA, CAMERA);
  put_f32(CAMERA + guest::VIEW_DEPTH_LIMIT, 25.0f);
  transition({255, 100, 7}, {10, 20, 30}, 100.0f, 0.5f, 2.0f);
  step(0, 1.0f);  // fog off: the transition waits
  EXPECT_EQ(get_f32(guest::FOG_ELAPSED), 0.0f);
  step(1, 1.0f);
  EXPECT_EQ(rgb(guest::FOG_END_RGB), (std::array<u32, 3>{127, 50, 3}));  // 127.5 truncated
  EXPECT_EQ(rgb(guest::FOG_START_RGB), (std::array<u32, 3>{5, 10, 15}));
  EXPECT_EQ(get_f32(guest::FOG_RANGE), 50.0f);
  EXPECT_EQ(get_f32(guest::FOG_DENSITY), 0.25f);
  EXPECT_EQ(get_u8(guest::FOG_ACTIVE), 1);
  // The depth range reached the camera: 2 x 65535 x 50 / 25 for a range of 50 (the identity
  // projection's depth parameter 1, the camera's depth limit 25), its low 8 bits cleared.
  EXPECT_EQ(get_f32(CAMERA + 8), 261888.0f);
  // a time below 0 or NaN is no time: the transition stays halfway
  for (f32 dt : {-1.0f, std::nanf(""), -std::nanf("")}) {
    step(1, dt);
    EXPECT_EQ(get_f32(guest::FOG_ELAPSED), 1.0f) << dt;
    EXPECT_EQ(rgb(guest::FOG_END_RGB), (std::array<u32, 3>{127, 50, 3})) << dt;
    EXPECT_EQ(get_f32(guest::FOG_RANGE), 50.0f) << dt;
    EXPECT_EQ(get_u8(guest::FOG_ACTIVE), 1) << dt;
  }

  // the camera changes during a transition: the timing stays
  call<void>(SET_CAMERA, CAMERA2);
  EXPECT_EQ(get_f32(guest::FOG_DURATION), 2.0f);
  call<void>(SET_CAMERA, CAMERA);

  // a new transition starts from the blended values
  transition({0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f, 4.0f);
  EXPECT_EQ(rgb(guest::FOG_END_ORIGIN), (std::array<u32, 3>{127, 50, 3}));
  EXPECT_EQ(get_f32(guest::FOG_RANGE_ORIGIN), 50.0f);
  step(1, 4.0f);  // elapsed reaches the duration: the targets exactly
  EXPECT_EQ(rgb(guest::FOG_END_RGB), (std::array<u32, 3>{0, 0, 0}));
  EXPECT_EQ(get_f32(guest::FOG_RANGE), 0.0f);
  EXPECT_EQ(get_u8(guest::FOG_ACTIVE), 0);

  transition({1, 2, 3}, {4, 5, 6}, 9.0f, 1.0f, 0.0f);  // duration 0 ends on the next step
  step(1, 0.0f);
  EXPECT_EQ(rgb(guest::FOG_START_RGB), (std::array<u32, 3>{4, 5, 6}));
  EXPECT_EQ(get_f32(guest::FOG_DENSITY), 1.0f);
  EXPECT_EQ(get_u8(guest::FOG_ACTIVE), 0);
  put_f32(guest::FOG_DURATION, 3.0f);
  call<void>(SET_CAMERA, CAMERA);  // no transition: timing cleared
  EXPECT_EQ(get_f32(guest::FOG_DURATION), 0.0f);
}

TEST_F(Fog, IndicesFollowTheCameraDepths) {
  put_f32(CAMERA + 4, f32(0x1234));
  ctx.fpr[12].f = f32(0x5600);
  call<void>(SET_RAMP);
  call<void>(SET_CAMERA, CAMERA);
  call<void>(INDICES);
  EXPECT_EQ(get_u8(guest::FOG_START_INDEX), 0);  // camera-start flag clear
  EXPECT_EQ(get_u8(guest::FOG_RAMP_INDEX), 0x56);
  call<void>(SET_MODE, 0x20000u);
  call<void>(INDICES);
  EXPECT_EQ(get_u8(guest::FOG_START_INDEX), 0x12);
  call<void>(SET_CAMERA, 0u);  // no camera: no depths to follow
  call<void>(INDICES);
  EXPECT_EQ(get_u8(guest::FOG_START_INDEX), 0);
  EXPECT_EQ(get_u8(guest::FOG_RAMP_INDEX), 0);
}

struct ClutCase {
  const char* name;
  u32 mode, start, ramp;
  f32 density;
  std::vector<std::pair<u32, u32>> alphas;  // entry, alpha
};

TEST_F(Fog, PaletteAlphaByCurve) {
  const f32 unit = 1.0f / (65280.0f * f32_from_bits(0x37800080));  // D w = 1 at entry 0
  const ClutCase cases[] = {
      {"linear, no density", 0, 0, 0, 0.0f, {{0, 128}, {255, 128}}},
      {"linear, full density", 0, 0, 0, 1.0f, {{0, 0}, {255, 128}}},
      {"exponential at e^-1", 1, 0, 0, unit, {{0, 47}, {255, 128}}},
      {"exponential squared", 2, 0, 0, unit, {{0, 47}}},
      {"ramp from 0", 3, 0, 0, 0.5f, {{0, 64}, {255, 128}}},
      {"before the ramp", 3, 0, 100, 0.5f, {{99, 64}, {100, 64}, {255, 128}}},
      {"ramp at 255 divides 0 by 0", 3, 0, 255, 0.5f, {{254, 64}, {255, 128}}},
  };
  for (const ClutCase& k : cases) {
    SCOPED_TRACE(k.name);
    put_u32(guest::FOG_MODE, k.mode);
    put_u8(guest::FOG_START_INDEX, u8(k.start));
    put_u8(guest::FOG_RAMP_INDEX, u8(k.ramp));
    put_f32(guest::FOG_DENSITY, k.density);
    clut();
    for (auto [i, a] : k.alphas) EXPECT_EQ(entry(i)[3], a) << i;
  }
}

TEST_F(Fog, PaletteColoursRampFromTheStartIndex) {
  for (u32 i = 0; i < 256; ++i) put_u32(PALETTE + 4 * i, 0xaaaaaaaa);
  put_u32(guest::FOG_START_RGB, 10);
  put_u32(guest::FOG_START_RGB + 4, 20);
  put_u32(guest::FOG_START_RGB + 8, 30);
  put_u32(guest::FOG_END_RGB, 255);
  put_u32(guest::FOG_END_RGB + 4, 128);
  clut();
  EXPECT_EQ(entry(0), (std::array<u32, 4>{10, 20, 30, 128}));
  // 255/256 of the way: 10 + 245 * 255/256 = 254.04, 20 + 108 * 255/256 = 127.58
  EXPECT_EQ(entry(255), (std::array<u32, 4>{254, 127, 0, 128}));

  put_u8(guest::FOG_START_INDEX, 255);
  for (u32 i = 0; i < 256; ++i) put_u32(PALETTE + 4 * i, 0xaaaaaaaa);
  clut();
  EXPECT_EQ(entry(0), (std::array<u32, 4>{0xaa, 0xaa, 0xaa, 128}));  // alpha only
  EXPECT_EQ(entry(255), (std::array<u32, 4>{10, 20, 30, 128}));

  put_u8(guest::FOG_START_INDEX, 0);
  put_u8(guest::FOG_STRIPES, 1);  // v = 128: 128 % 3 = 2, so green
  clut();
  EXPECT_EQ(entry(7), (std::array<u32, 4>{0, 255, 0, 0}));
}

TEST_F(Fog, FrameStepsAndDrawsWhileEnabled) {
  put_u32(guest::FOG_CAMERA, CAMERA);
  put_f32(guest::FOG_FRAME_STEP, 0.5f);
  transition({200, 0, 0}, {0, 0, 0}, 10.0f, 0.0f, 1.0f);
  u32 pos = ring_pos();
  call<void>(FRAME);  // off: nothing moves, nothing drawn
  EXPECT_EQ(get_f32(guest::FOG_ELAPSED), 0.0f);
  EXPECT_TRUE(tags_since(pos).empty());
  put_u8(guest::FOG_ENABLE, 1);
  put_u32(0x40c8b0 + 4 * 255, 0);
  pos = ring_pos();
  call<void>(FRAME);
  EXPECT_EQ(get_u32(guest::FOG_END_RGB), 100u);
  EXPECT_EQ(get_u8(0x40c8b0 + 4 * 255 + 3), 128);  // the palette was rebuilt
  EXPECT_EQ(get_u8(0x40c8b0 + 4 * 255), 99);        // 100 * 255/256
  EXPECT_FALSE(tags_since(pos).empty());             // and the pass drawn
}

}  // namespace depth_fog_test
}  // namespace effect_test
