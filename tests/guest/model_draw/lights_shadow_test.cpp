// The model's four directional lights and ambient colour in object space, and the shadow point,
// on the real light table and light sets, model-light settings, camera record and world words.
#include <cmath>
#include <string>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "guest/world/world.h"
#include "tests/guest/model_draw/model_fixture.h"

namespace model_test {
namespace lights_shadow_test {

constexpr u32 LIGHTS = 0x2098d0, SHADOW = 0x209670;
constexpr u32 OBJ = 0x5e0000, OWNER = 0x5e1000, SCENE = 0x5e2000, DISPLAY = 0x5e3000;
constexpr u32 CAMERA = 0x5e4000, WORLD = 0x5e5000, POS = 0x5e6000, OWNER_INST = 0x5e7000;
constexpr u32 SET_A = 0x40df90, SET_B = 0x40e010, SET_C = 0x40e090, SET_D = 0x40e110;
constexpr u32 LIGHT_TABLE = 0x40cd80, FILL = 0x4f3570;
constexpr u32 P_LX = 0x4f50c0, P_LY = 0x4f50d0, P_LZ = 0x4f50e0, P_COL = 0x4f50f0;
constexpr u32 P_AMBIENT = 0x4f5130, P_POINT = 0x4f5080, P_DIR = 0x4f5090;
constexpr u32 MODE = 0x39936c, TINT_ON = 0x399370, YAW = 0x399374, PITCH = 0x39a1ac;
constexpr u32 COLOR = 0x399378;

using test::Mat4;
using test::Vec4;

const Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class Lights : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // the owning model object: its instance's box about its game object's position (the origin)
    put_u32(OBJ + 4, OWNER);
    put_u32(OWNER + guest::MO_OWNER, SCENE);
    put_u32(OWNER + guest::MO_INSTANCE, OWNER_INST);
    put_vec4(SCENE + guest::GOBJ_POSITION, {0, 0, 0, 0});
    put_u32(SCENE + 160, DISPLAY);
    put_u32(DISPLAY + 20, 2);
    put_vec4(DISPLAY + 32, {1.0f, 0.5f, 0.25f, 9});
    put_vec4(SET_A + 16, {0, 0, -1, 0});
    put_vec4(SET_A + 80, {0.8f, 0.6f, 0.4f, 0});
    put_vec4(SET_B + 80, {0.2f, 0.4f, 0.8f, 0});
    put_vec4(SET_C + 16, {1, 0, 0, 0});
    put_vec4(SET_C + 80, {0.5f, 0.5f, 0.5f, 0});
    put_vec4(SET_D + 80, {0.1f, 0.1f, 0.1f, 0});
    put_vec4(0x381d90, {0, 0, -1, 0});
    put_vec4(0x381d80, {0, 0, 0, 0});
    put_vec4(0x4f35b0, {50, 0, -50, 0});
    put_mat4(WORLD, IDENTITY);
    call<u32>(0x209440, OBJ + 0x100, OWNER, RECORD, 0);  // a construction sets the fill matrix
    put_words(COLOR, {255, 128, 0});
  }
  Vec4 dir(u32 n) {
    return {get_f32(P_LX + 4 * n), get_f32(P_LY + 4 * n), get_f32(P_LZ + 4 * n), 0};
  }
  Vec4 col(u32 n) { return get_vec4(P_COL + 16 * n); }
  void light(u32 i, Vec4 pos, Vec4 color, f32 radius) {
    put_vec4(LIGHT_TABLE + 144 * i + 16, pos);
    put_vec4(LIGHT_TABLE + 144 * i + 80, color);
    put_f32(LIGHT_TABLE + 144 * i + 92, radius);
  }
  void run(u32 mask) { call<u32>(LIGHTS, OBJ, POS, CAMERA, WORLD, mask); }
  void owner_box(Vec4 lo, Vec4 hi) {
    put_vec4(OWNER_INST + guest::MINST_REF_BOX_MIN, lo);
    put_vec4(OWNER_INST + guest::MINST_REF_BOX_MAX, hi);
  }
};

// The math library's rotations take their sines and cosines from approximations (about 1e-4).
void expect_near(const Vec4& a, const Vec4& b, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << what << " lane " << i;
}

TEST_F(Lights, KeyAmbientAndFillLight) {
  run(0);
  EXPECT_EQ(get_vec4(P_AMBIENT), (Vec4{0.2f * 1.0f, 0.4f * 0.5f, 0.8f * 0.25f, 0}));
  EXPECT_EQ(dir(0), (Vec4{0, 0, 1, 0}));  // toward the light
  EXPECT_EQ(col(0), (Vec4{0.8f, 0.6f * 0.5f, 0.4f * 0.25f, 1.0f}));
  // a vertical key light is unchanged by the fill light's turn about z; a fifth of its colour
  expect_near(dir(1), {0, 0, 1, 0}, "fill direction");
  EXPECT_EQ(col(1), (Vec4{0.8f * 0.2f, 0.3f * 0.2f, 0.1f * 0.2f, 1.0f}));
  // no point lights: the default slot
  for (u32 s : {2u, 3u}) {
    EXPECT_EQ(dir(s), (Vec4{0, 0, -1, 0})) << s;
    EXPECT_EQ(col(s), (Vec4{0, 0, 0, 1})) << s;
  }
  // the directions are in object space: a model turned by 90 degrees about x sees the key
  // light along its y axis
  put_mat4(WORLD, {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {5, 6, 7, 1}}});
  run(0);
  expect_near(dir(0), {0, 1, 0, 0}, "turned key");
}

TEST_F(Lights, TheSecondLightSetPair) {
  put_u8(OWNER + 2340, 0x08);
  run(0);
  EXPECT_EQ(get_vec4(P_AMBIENT), (Vec4{0.1f, 0.1f * 0.5f, 0.1f * 0.25f, 0}));
  EXPECT_EQ(dir(0), (Vec4{-1, 0, 0, 0}));
  // the fill light turns a horizontal key light by 150 degrees about z
  const f32 co = std::cos(2.6179938f), si = std::sin(2.6179938f);
  expect_near(dir(1), {-co, -si, 0, 0}, "fill");
  // An owner of 0 takes the first pair without reading the flags; a scene object without its
  // display component, or an owner without a scene object, or no owner, lights untinted, as a
  // component at rest does.
  put_u32(SCENE + 160, 0);
  for (u32 owner : {OWNER, 0u}) {
    SCOPED_TRACE(owner);
    put_u32(OBJ + 4, owner);
    put_u32(OWNER + 2340, 0);
    put_vec4(P_AMBIENT, {9, 9, 9, 0});
    run(0);
    EXPECT_EQ(get_vec4(P_AMBIENT), (Vec4{0.2f, 0.4f, 0.8f, 0}));
    EXPECT_EQ(col(0), (Vec4{0.8f, 0.6f, 0.4f, 1}));
  }
  put_u32(OBJ + 4, OWNER);
  put_u32(OWNER + guest::MO_OWNER, 0);
  run(0);
  EXPECT_EQ(get_vec4(P_AMBIENT), (Vec4{0.2f, 0.4f, 0.8f, 0}));
}

TEST_F(Lights, CameraLight) {
  put_u8(MODE, 1);
  put_vec4(CAMERA + 1680, {10, 0, 5, 1});
  put_vec4(POS, {0, 0, 0, 0});
  run(0);
  expect_near(dir(1), {1, 0, 0, 0}, "toward the camera");
  EXPECT_EQ(col(1), (Vec4{1.0f, 128 * f32_from_bits(0x3b808081), 0, 1}));
  // yaw turns about z; pitch about the horizontal axis v x z
  put_f32(YAW, 90.0f);
  run(0);
  expect_near(dir(1), {0, 1, 0, 0}, "yaw 90");
  put_f32(YAW, 0.0f);
  put_f32(PITCH, 90.0f);
  run(0);
  EXPECT_NEAR(std::fabs(dir(1)[2]), 1.0f, 1e-4f);
  EXPECT_NEAR(dir(1)[0], 0.0f, 1e-4f);
  // tinted by the model's colour when enabled
  put_f32(PITCH, 0.0f);
  put_u8(TINT_ON, 1);
  run(0);
  EXPECT_EQ(col(1), (Vec4{1.0f, 128 * f32_from_bits(0x3b808081) * 0.5f, 0, 1}));
}

TEST_F(Lights, PointLightsAttenuateByDistance) {
  put_mat4(WORLD, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 1}}});
  light(3, {4, 5, 1, 1}, {0.5f, 0.5f, 0.5f, 0}, 5.0f);  // at its radius: dark
  light(7, {1, 1, 1, 1}, {0.25f, 0.5f, 1, 0}, 10.0f);   // at the model: full colour
  light(9, {1, 1, 2, 1}, {1, 1, 1, 0}, 10.0f);          // a third light is ignored
  run((1u << 3) | (1u << 7) | (1u << 9));
  expect_near(dir(2), {0.6f, 0.8f, 0, 0}, "light 3");
  EXPECT_EQ(col(2), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(col(3), (Vec4{0.25f, 0.5f, 1, 1}));
  // halfway inside the radius: 1 - d^2 / r^2
  light(3, {4, 1, 1, 1}, {1, 1, 1, 0}, 6.0f);
  run(1u << 3);
  EXPECT_EQ(col(2), (Vec4{0.75f, 0.75f, 0.75f, 1}));
  expect_near(dir(2), {1, 0, 0, 0}, "light 3 on x");
  EXPECT_EQ(dir(3), (Vec4{0, 0, -1, 0}));
  // radius 0 at the model: 0 / 0 gives the largest float, clamped to no light
  light(3, {1, 1, 1, 1}, {1, 1, 1, 0}, 0.0f);
  run(1u << 3);
  EXPECT_EQ(col(2), (Vec4{0, 0, 0, 1}));
  // beyond the radius
  light(3, {20, 1, 1, 1}, {1, 1, 1, 0}, 6.0f);
  run(1u << 3);
  EXPECT_EQ(col(2), (Vec4{0, 0, 0, 1}));
}

TEST_F(Lights, ShadowPoint) {
  put_vec4(POS, {0, 0, 0, 0});
  owner_box({-1, -1, -1, 0}, {1, 1, 1, 0});
  struct Case {
    const char* name;
    u8 keep_out, mode;
    Vec4 point;
  } cases[] = {{"free", 0, 0, {50, 0, -50, 0}},
               {"kept outside the grown box", 1, 0, {50, 2, -50, 0}},
               {"raised to the box top", 1, 1, {50, 0, 1, 0}}};
  for (const Case& k : cases) {
    put_u8(0x399cf4, k.keep_out);
    put_u8(0x399250, k.mode);
    call<u32>(SHADOW, OBJ, POS, 0u, WORLD);
    Vec4 stored = get_vec4(OBJ + 96);
    stored[3] = 0;
    EXPECT_EQ(stored, k.point) << k.name;
    EXPECT_EQ(get_f32(P_POINT), k.point[0]) << k.name;
    EXPECT_EQ(get_f32(P_POINT + 4), k.point[1]) << k.name;
    EXPECT_EQ(get_f32(P_POINT + 8), k.point[2]) << k.name;
    expect_near(get_vec4(P_DIR), {-0.70710677f, 0, 0.70710677f, 0}, k.name);
  }
  // a negative coordinate inside the box goes below it
  put_u8(0x399cf4, 1);
  put_u8(0x399250, 0);
  put_u32(guest::WORLD_STATE + guest::WS_STATE, 1);  // a world is loaded: its light point
  put_vec4(guest::WORLD_STATE + guest::WS_LIGHT_POINT, {-0.5f, 30, 0, 0});
  call<u32>(SHADOW, OBJ, POS, 0u, WORLD);
  EXPECT_EQ(get_f32(OBJ + 96), -2.0f);
  EXPECT_EQ(get_f32(OBJ + 100), 30.0f);
  EXPECT_EQ(get_f32(OBJ + 104), 2.0f);  // 0 is not below zero: above the box
  expect_near(get_vec4(P_DIR), {0.5f / std::sqrt(900.25f), -30 / std::sqrt(900.25f), 0, 0},
              "world");
  // the object's inverse applies: moved by (10, 0, 0) the point is relative to it
  put_u8(0x399cf4, 0);
  put_mat4(WORLD, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  call<u32>(SHADOW, OBJ, POS, 0u, WORLD);
  EXPECT_EQ(get_f32(OBJ + 96), -10.5f);
}

}  // namespace lights_shadow_test
}  // namespace model_test
