// Visibility against the view volume, the guard-band refinement of the clip flags, the small-model
// flag and the level-of-detail selection that the parameter block receives.
#include <cmath>

#include "guest/model_draw/model_draw.h"
#include "tests/guest/model_draw/model_fixture.h"
#include "tests/guest/model_draw/neighbour_state.h"

namespace model_test {
namespace visibility_lod_test {

constexpr u32 VIEW_TEST = 0x208cf0, BOX_CORNER = 0x208e90, GUARD_FLAGS = 0x208fe0;
constexpr u32 LOD_SETUP = 0x209160, LOD_SETUP_BOXED = 0x2092b0, LOD_SELECT = 0x210e80;
constexpr u32 SET_SMALL = 0x211390;
constexpr u32 OBJ = 0x5e0000, INST = 0x5e1000, CAMERA = 0x5e2000, WORLD = 0x5e3000;
constexpr u32 FLAGS = 0x5e3100, BOX = 0x5e3200, OUT = 0x5e3300, RECORD_BOXES = 0x5e4000;
constexpr u32 OWNER = 0x5e5000, SCENE = 0x5e6000, DISPLAY = 0x5e7000, ANIMS = 0x5e8000;
constexpr u32 LOD_TABLE = 0x35e010, SMALL = 0x399298;
constexpr u32 P_FLAGS = 0x4f50b0, P_LEVEL = 0x4f50b4, P_BLEND = 0x4f5168, P_BLEND_INV = 0x4f516c;
constexpr f32 BIG = 1000.0f;

using test::Mat4;
using test::Vec4;

Mat4 translation(f32 x, f32 y, f32 z) {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

class Visibility : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    put_u32(OBJ + 8, INST);
    // a view volume: a bounding box and six planes that hold everything inside
    put_vec4(CAMERA + 32 + 144, {-BIG, -BIG, -BIG, 0});
    put_vec4(CAMERA + 32 + 160, {BIG, BIG, BIG, 0});
    for (u32 k = 0; k < 6; ++k) {
      put_vec4(CAMERA + 32 + 320 + 16 * k, {0, 0, 0, -1});
      put_u32(CAMERA + 32 + 416 + 4 * k, 7u << 16);  // min corner 0, max corner 7
    }
    // world-to-screen: x, y scaled by 100 about 2048; w = 1 + z
    put_mat4(CAMERA + 1376, {{{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 1, 1}, {2048, 2048, 0, 1}}});
    put_mat4(WORLD, translation(0, 0, 0));
    put_words(LOD_TABLE,
              {f32_bits(10), f32_bits(4), f32_bits(20), f32_bits(5), f32_bits(40), f32_bits(10)});
  }
  // What the instance's animations give: the box lo..hi, or (no_anim_box) none.
  void anim_box(Vec4 lo, Vec4 hi) { model_draw_test::plant_anim_box(INST, ANIMS, lo, hi); }
  void no_anim_box() { model_draw_test::clear_anim_box(INST); }
};

TEST_F(Visibility, ViewTestPlacesTheBoxByTheWorldMatrix) {
  anim_box({0, -1, -1, 0}, {4, 1, 1, 0});
  put_vec4(CAMERA + 32 + 144, {3.5f, -BIG, -BIG, 0});  // the volume starts at x = 3.5
  put_u32(FLAGS, 0xdead);
  EXPECT_EQ(call<u32>(VIEW_TEST, OBJ, CAMERA, WORLD, FLAGS), 1u);
  EXPECT_EQ(get_u32(FLAGS), 0u);  // wholly inside
  // turned by 90 degrees about z the box spans x -1..1: wholly before the volume
  put_mat4(WORLD, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  EXPECT_EQ(call<u32>(VIEW_TEST, OBJ, CAMERA, WORLD, FLAGS), 0u);
  EXPECT_NE(get_u32(FLAGS), 0u);  // the side bits of the rejection
  // moved by 3 along x it overlaps again
  put_mat4(WORLD, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {3, 0, 0, 1}}});
  EXPECT_EQ(call<u32>(VIEW_TEST, OBJ, CAMERA, WORLD, FLAGS), 1u);
  // a plane crossing the box sets its bit
  put_vec4(CAMERA + 32 + 320 + 16 * 2, {1, 0, 0, -3});
  EXPECT_EQ(call<u32>(VIEW_TEST, OBJ, CAMERA, WORLD, FLAGS), 1u);
  EXPECT_EQ(get_u32(FLAGS), 4u);
  // without an animation box the instance's stored box is used
  no_anim_box();
  put_vec4(CAMERA + 32 + 320 + 16 * 2, {0, 0, 0, -1});
  put_vec4(INST + 96, {-1, -1, -1, 0});
  put_vec4(INST + 112, {1, 1, 1, 0});  // x 2..4 after the turn and move
  EXPECT_EQ(call<u32>(VIEW_TEST, OBJ, CAMERA, WORLD, FLAGS), 1u);
  EXPECT_EQ(get_u32(FLAGS), 0u);
  put_vec4(INST + 96, {-1, 0.5f, -1, 0});  // x 2..2.5: before the volume
  EXPECT_EQ(call<u32>(VIEW_TEST, OBJ, CAMERA, WORLD, FLAGS), 0u);
}

TEST_F(Visibility, BoxCorners) {
  put_vec4(BOX, {1, 2, 3, 4});
  put_vec4(BOX + 16, {5, 6, 7, 8});
  const Vec4 corners[8] = {{1, 2, 3, 4}, {5, 2, 3, 0}, {1, 6, 3, 0}, {5, 6, 3, 0},
                           {1, 2, 7, 0}, {5, 2, 7, 0}, {1, 6, 7, 0}, {5, 6, 7, 8}};
  for (u32 k = 0; k < 8; ++k) {
    put_vec4(OUT, {9, 9, 9, 9});
    call<u32>(BOX_CORNER, k, BOX, BOX + 16, OUT);
    EXPECT_EQ(get_vec4(OUT), corners[k]) << k;
  }
  put_vec4(OUT, {9, 9, 9, 9});
  call<u32>(BOX_CORNER, 8u, BOX, BOX + 16, OUT);
  EXPECT_EQ(get_vec4(OUT), (Vec4{9, 9, 9, 9}));
}

TEST_F(Visibility, GuardBandFlags) {
  struct Case {
    const char* name;
    Vec4 lo, hi;
    u32 flags;
  } cases[] = {
      {"inside the band", {-1, -1, 0, 0}, {1, 1, 0, 0}, 0},
      {"left of 100", {-20, -1, 0, 0}, {1, 1, 0, 0}, 0x20},
      {"right of 3995", {-1, -1, 0, 0}, {20, 1, 0, 0}, 0x08},
      {"x exactly 3995 is inside", {-1, -1, 0, 0}, {19.47f, 1, 0, 0}, 0},
      {"above 100", {-1, -20, 0, 0}, {1, 1, 0, 0}, 0x04},
      {"below 3995", {-1, -1, 0, 0}, {1, 20, 0, 0}, 0x10},
      // w < 0 everywhere: the divided coordinates all come out negative
      {"behind the eye", {-1, -1, -3, 0}, {1, 1, -2.5f, 0}, 0x01 | 0x20 | 0x04},
      // w = 0: the division gives the largest float
      {"on the eye plane", {-1, -1, -1, 0}, {1, 1, -1, 0}, 0x08 | 0x10},
  };
  for (const Case& k : cases) {
    put_vec4(BOX, k.lo);
    put_vec4(BOX + 16, k.hi);
    EXPECT_EQ(call<u32>(GUARD_FLAGS, 0u, CAMERA, WORLD, BOX, BOX + 16), k.flags) << k.name;
  }
  // the object matrix applies before the camera's
  put_mat4(WORLD, translation(-30, 0, 0));
  put_vec4(BOX, {-1, -1, 0, 0});
  put_vec4(BOX + 16, {1, 1, 0, 0});
  EXPECT_EQ(call<u32>(GUARD_FLAGS, 0u, CAMERA, WORLD, BOX, BOX + 16), 0x20u);
}

TEST_F(Visibility, LevelOfDetailSelection) {
  struct Case {
    f32 dist;
    u32 level;
    f32 blend;
  } cases[] = {{5, 0, 0},  {8, 0x4001, 0.5f}, {6, 0, 0},          {6.5f, 0x4001, 0.875f},
               {10, 1, 0}, {12, 1, 0},        {17, 0x4002, 0.6f}, {35, 0x4003, 0.5f},
               {40, 3, 0}, {1e6f, 3, 0},      {-5, 0, 0}};
  for (const Case& k : cases) {
    call<u32>(LOD_SELECT, 0xffffffffu, k.dist);
    EXPECT_EQ(get_u32(P_FLAGS), 0x3du) << k.dist;
    EXPECT_EQ(get_u32(P_LEVEL), k.level) << k.dist;
    EXPECT_EQ(get_f32(P_BLEND), k.blend) << k.dist;
    EXPECT_EQ(get_f32(P_BLEND_INV), 1.0f - k.blend) << k.dist;
  }
}

TEST_F(Visibility, LevelOfDetailSetUp) {
  struct Case {
    const char* name;
    u32 flags;
    Vec4 lo, hi;
    u8 detached, lod_switch;
    u32 published, small, level;
  } cases[] = {
      {"wholly inside", 0, {-1, -1, 0, 0}, {1, 1, 0, 0}, 0, 1, 0, 1, 0x4001},
      {"side planes inside the band", 0x24, {-1, -1, 0, 0}, {1, 1, 0, 0}, 0, 1, 0, 1, 0x4001},
      {"side planes beyond the band", 0x124, {-1, -1, 0, 0}, {20, 1, 0, 0}, 0, 0, 0x08, 1, 0},
      {"forced 63 is not refined", 63, {-1, -1, 0, 0}, {1, 1, 0, 0}, 0, 1, 0x3d, 1, 0x4001},
      {"detached uses distance 0", 0, {-1, -1, 0, 0}, {1, 1, 0, 0}, 1, 1, 0, 1, 0},
      {"diagonal of exactly 75 is small", 0, {0, 0, 0, 0}, {45, 60, 0, 0}, 0, 0, 0, 1, 0},
      {"a longer diagonal is not", 0, {0, 0, 0, 0}, {45, 60.01f, 0, 0}, 0, 0, 0, 0, 0},
  };
  put_f32(OBJ + 116, 8.0f);
  for (const Case& k : cases) {
    anim_box(k.lo, k.hi);
    put_u8(OBJ + 84, k.detached);
    put_u8(OBJ + 112, k.lod_switch);
    put_u32(SMALL, 7);
    call<u32>(LOD_SETUP, OBJ, k.flags, CAMERA, WORLD);
    EXPECT_EQ(get_u32(P_FLAGS), k.published) << k.name;
    EXPECT_EQ(get_u32(SMALL), k.small) << k.name;
    EXPECT_EQ(get_u32(P_LEVEL), k.level) << k.name;
  }
  call<u32>(SET_SMALL, 0x55u);
  EXPECT_EQ(get_u32(SMALL), 0x55u);
}

TEST_F(Visibility, BoxedTwinUsesTheRecordsBoxesAndTheDisplayComponent) {
  put_u32(OBJ + 8, RECORD_BOXES);
  put_u32(OBJ + 4, OWNER);
  put_u32(OWNER + 96, SCENE);
  put_u32(SCENE + 160, DISPLAY);  // the component list: one node, key 2
  put_u32(DISPLAY + 20, 2);
  put_u8(DISPLAY + 70, 1);
  put_f32(OBJ + 116, 8.0f);
  put_u8(OBJ + 112, 0);                    // the draw object's own switch is not read
  put_vec4(RECORD_BOXES, {-1, -1, 0, 0});  // clip box beyond the band on the right
  put_vec4(RECORD_BOXES + 16, {20, 1, 0, 0});
  put_vec4(RECORD_BOXES + 96, {0, 0, 0, 0});  // size box: diagonal 75
  put_vec4(RECORD_BOXES + 112, {45, 60, 0, 0});
  call<u32>(LOD_SETUP_BOXED, OBJ, 0x04u, CAMERA, WORLD);
  EXPECT_EQ(get_u32(P_FLAGS), 0x08u);
  EXPECT_EQ(get_u32(SMALL), 1u);
  EXPECT_EQ(get_u32(P_LEVEL), 0x4001u);
  EXPECT_EQ(get_f32(P_BLEND), 0.5f);
  put_u8(DISPLAY + 70, 0);
  call<u32>(LOD_SETUP_BOXED, OBJ, 0x04u, CAMERA, WORLD);
  EXPECT_EQ(get_u32(P_LEVEL), 0u);
  // A scene object without its display component switches as one at rest does: on.
  put_u32(SCENE + 160, 0);
  call<u32>(LOD_SETUP_BOXED, OBJ, 0x04u, CAMERA, WORLD);
  EXPECT_EQ(get_u32(P_LEVEL), 0x4001u);
  put_u32(SCENE + 160, DISPLAY);
  // detached: the component is not consulted
  put_u8(DISPLAY + 70, 1);
  put_u8(OBJ + 84, 1);
  put_u32(OWNER + 96, 0);
  call<u32>(LOD_SETUP_BOXED, OBJ, 0x04u, CAMERA, WORLD);
  EXPECT_EQ(get_u32(P_LEVEL), 0u);
}

}  // namespace visibility_lod_test
}  // namespace model_test
