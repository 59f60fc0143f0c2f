#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {
namespace height_grid_cases {

constexpr u32 START = 0x5b0000, DIR = 0x5b0010, OUT = 0x5b0020;

// One twelfth of a sample, as the query multiplies it.
f32 height(s16 sample) { return fpu_mul(f32(sample), 0.083333328f); }

class HeightGrid : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    world(1);
    grid(4, 4, 0.5f, 0.0f, 0.0f, 120);  // cells of 2 units, heights of about 10
  }
  f32 ray(Vec4 start, Vec4 dir) {
    put_vec4(START, start);
    put_vec4(DIR, dir);
    return call<f32>(0x224430, START, DIR);
  }
};

TEST_F(HeightGrid, HeightUnderAPointClampsTheCell) {
  sample(6, 60);
  sample(12, 36);
  sample(0, 24);
  EXPECT_EQ(call<f32>(0x224390, 3.0f, 5.0f), height(60));     // column 1, row 2
  EXPECT_EQ(call<f32>(0x224390, 100.0f, 1.0f), height(36));   // column clamped to 3
  EXPECT_EQ(call<f32>(0x224390, -10.0f, -3.0f), height(24));  // before the origin: the first cell
  // a grid without its samples is flat, nothing read from address 0 up
  put_u32(IMG + O_GRID + WG_SAMPLES, 0);
  EXPECT_EQ(call<f32>(0x224390, 3.0f, 5.0f), 0.0f);
}

TEST_F(HeightGrid, TheMarchStopsWhereThePointMeetsTheGround) {
  sample(4, 84);
  sample(1, 96);
  // leaves cell (0, 0) at height 15, above the ground; leaves cell (1, 0) at 5: its height
  EXPECT_EQ(ray({1, 1, 20, 0}, {1, 0, -5, 0}), height(84));
  // a zero x direction moves along y only
  EXPECT_EQ(ray({1, 1, 20, 0}, {0, 1, -5, 0}), height(96));
  // never coming down: off the grid after cell (3, 0), the start's height
  EXPECT_EQ(ray({1, 1, 20, 0}, {1, 0, 0, 0}), 20.0f);
  EXPECT_EQ(ray({-3, 1, 20, 0}, {1, 0, -5, 0}), 20.0f);        // starting outside
  EXPECT_EQ(ray({7, 1, 20, 0}, {-1, 0, -5, 0}), height(120));  // back into column 2
  EXPECT_EQ(get_f32(WG_CACHE_SIZE), 2.0f);
  EXPECT_EQ(get_vec4(WG_CACHE_SCALE), (Vec4{2, 2, 0.5f, 0.5f}));
  EXPECT_EQ(get_u8(WG_CACHE_ORIGIN_READY), 1u);
  // a later grid of another geometry is marched with its own cells
  grid(2, 2, 1.0f, 10.0f, 0.0f, 12);
  EXPECT_EQ(ray({10.5f, 0.5f, 5, 0}, {1, 0, -5, 0}), height(12));
  EXPECT_EQ(get_vec4(WG_CACHE_ORIGIN), (Vec4{10, 0, 0, 0}));
}

TEST_F(HeightGrid, ModesLookupsAndTheAbsentGrid) {
  materials(0x5c0000, {{5, 0xbeef}});  // id 5 is registered, id 6 is not
  put_words(IMG + O_GRID + WG_DTYPE_A, {5, 6});
  EXPECT_EQ(call<u32>(0x224350), 1u);
  EXPECT_EQ(call<u32>(0x224860), 0u);
  EXPECT_EQ(call<u32>(0x2248a0), 0u);  // mode 0: no lookup
  put_u32(IMG + O_GRID + WG_MODE, 1);
  EXPECT_EQ(call<u32>(0x224350), 0u);
  EXPECT_EQ(call<u32>(0x224860), 1u);
  EXPECT_EQ(call<u32>(0x2248a0), 0xbeefu);
  EXPECT_EQ(call<u32>(0x2248f0), 0u);  // id 6 has no record
  call<void>(0x224800, OUT);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, -1, 0}));
  put_u32(IMG + WD_SUBSTATE, 0);
  put_vec4(START, {1, 1, 20, 0});
  for (u32 fn : {0x224350u, 0x224860u, 0x2248a0u, 0x2248f0u}) EXPECT_EQ(call<u32>(fn), 0u);
  EXPECT_EQ(call<f32>(0x224390, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(call<f32>(0x224430, START, START), 0.0f);
  call<void>(0x224800, OUT);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0, 0}));
  put_u32(WORLD_STATE + WS_DATA, 0);
  EXPECT_EQ(call<u32>(0x224350), 0u);  // no world
}

}  // namespace height_grid_cases
}  // namespace world_module_test
