#include <array>
#include <cmath>

#include "tests/support/guest_fixture.h"

namespace box_bound_test {

using test::Vec4;
using V3 = std::array<f32, 3>;

constexpr u32 BOUND_FROM_CORNERS = 0x23dab0, FACE_CORNERS = 0x3827b0;
constexpr u32 BOUND = 0x100000, CORNERS = 0x100404, NORMALS = 0x100504;  // arrays 4-byte aligned

inline u32 bits(f32 v) { return f32_bits(v); }

class BoxBound : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (u32 i = 0; i < 320; i += 4) put_u32(BOUND + i, 0xa5a5a5a5);
  }
  void plant(const std::array<V3, 8>& corners, const std::array<V3, 6>& normals,
             const std::array<u32, 6>& table) {
    for (u32 i = 0; i < 8; ++i)
      for (u32 j = 0; j < 3; ++j) put_f32(CORNERS + 12 * i + 4 * j, corners[i][j]);
    for (u32 k = 0; k < 6; ++k)
      for (u32 j = 0; j < 3; ++j) put_f32(NORMALS + 12 * k + 4 * j, normals[k][j]);
    for (u32 k = 0; k < 6; ++k) put_u32(FACE_CORNERS + 4 * k, table[k]);
  }
  void run() { call(BOUND_FROM_CORNERS, BOUND, CORNERS, NORMALS); }
  std::vector<u32> offsets() {
    std::vector<u32> v;
    for (u32 k = 0; k < 6; ++k) v.push_back(get_u32(BOUND + 272 + 4 * k));
    return v;
  }
};

// Corner i of the unit cube has x = bit 0, y = bit 1, z = bit 2 of i.
std::array<V3, 8> unit_cube() {
  std::array<V3, 8> c;
  for (u32 i = 0; i < 8; ++i) c[i] = {f32(i & 1), f32((i >> 1) & 1), f32((i >> 2) & 1)};
  return c;
}
const std::array<V3, 6> AXES = {
    {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
// a corner on each face of the unit cube (high bytes are not part of the index)
const std::array<u32, 6> CUBE_TABLE = {0xabcdef01, 0x00000000, 0x12345602, 0x00000004, 0x00000007,
                                       0xffffff03};

TEST_F(BoxBound, UnitCube) {
  plant(unit_cube(), AXES, CUBE_TABLE);
  run();
  EXPECT_EQ(get_vec4(BOUND + 224), (Vec4{0.5f, 0.5f, 0.5f, 0}));
  EXPECT_EQ(get_vec4(BOUND + 240), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(BOUND + 256), (Vec4{1, 1, 1, 0}));
  EXPECT_EQ(get_u32(BOUND + 296), bits(std::sqrt(0.75f)));
  EXPECT_EQ(get_u32(BOUND + 300), bits(std::sqrt(0.5f)));
  // x = 1, x = 0, y = 1, y = 0, z = 1, z = 0: the sign of every offset is flipped, so a
  // plane through the origin has -0
  EXPECT_EQ(offsets(), (std::vector<u32>{bits(-1.0f), 0x80000000, bits(-1.0f), 0x80000000,
                                         bits(-1.0f), 0x80000000}));
  for (u32 k = 0; k < 6; ++k)
    EXPECT_EQ(get_vec4(BOUND + 16 * k), (Vec4{AXES[k][0], AXES[k][1], AXES[k][2], 0})) << k;
  for (u32 i = 0; i < 8; ++i) {
    const V3 c = unit_cube()[i];
    EXPECT_EQ(get_vec4(BOUND + 96 + 16 * i), (Vec4{c[0], c[1], c[2], 0})) << i;
  }
}

TEST_F(BoxBound, RadiiComeFromTheBoxNotFromTheMeanOfTheCorners) {
  std::array<V3, 8> c{};  // seven corners at the origin, one far out
  c[5] = {2, 4, 8};
  const std::array<V3, 6> normals = {{{0.5f, -0.25f, 2}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                      {0, 0, 0}, {-3, 1, 0.5f}}};
  plant(c, normals, {5, 0, 0, 0, 0, 5});
  run();
  EXPECT_EQ(get_vec4(BOUND + 224), (Vec4{0.25f, 0.5f, 1.0f, 0}));
  EXPECT_EQ(get_vec4(BOUND + 240), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(BOUND + 256), (Vec4{2, 4, 8, 0}));
  EXPECT_EQ(get_u32(BOUND + 300), bits(std::sqrt(5.0f)));   // half extent (1, 2, 4)
  EXPECT_EQ(get_u32(BOUND + 296), bits(std::sqrt(21.0f)));
  // (0.5*2 + -0.25*4) + 2*8 = 16; (-3*2 + 1*4) + 0.5*8 = 2
  EXPECT_EQ(offsets()[0], bits(-16.0f));
  EXPECT_EQ(offsets()[5], bits(-2.0f));
}

TEST_F(BoxBound, FaceOffsetsUseOnlyTheTabledCorner) {
  std::array<V3, 8> c = unit_cube();
  plant(c, AXES, CUBE_TABLE);
  run();
  const std::vector<u32> before = offsets();
  // corners 5 and 6 lie on no tabled position; moving them out of their planes changes the
  // extent but no face offset
  c[5] = {3, -1, 1};
  c[6] = {0, 1, 2.5f};
  plant(c, AXES, CUBE_TABLE);
  run();
  EXPECT_EQ(offsets(), before);
  EXPECT_EQ(get_vec4(BOUND + 240), (Vec4{0, -1, 0, 0}));
  EXPECT_EQ(get_vec4(BOUND + 256), (Vec4{3, 1, 2.5f, 0}));
  // a table that names other corners gives other offsets
  plant(c, AXES, {5, 5, 5, 5, 6, 6});
  run();
  EXPECT_EQ(offsets(), (std::vector<u32>{bits(-3.0f), bits(3.0f), bits(1.0f), bits(-1.0f),
                                         bits(-2.5f), bits(2.5f)}));
}

}  // namespace box_bound_test
