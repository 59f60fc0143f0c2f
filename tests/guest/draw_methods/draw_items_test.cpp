// Draw items: defaults, the pulse output (constant, sine over the frame clock with the
// library's folding, other modes), and the submit's per-frame fields, translucency flag and
// part walk into the registry's per-element dispatch, which hands the item's kind-2 sets to the
// draw queue.
#include <cmath>
#include <string>

#include "guest/system/system.h"
#include "tests/guest/draw_methods/draw_items_fixture.h"

namespace draw_methods_test {
namespace draw_items_test {

constexpr u32 PULSE = 0x5a3000, MATRIX = 0x5a3100, POSITION = 0x5a3200, PARTS = 0x5a3400;
constexpr u32 RES = 0x5b0000, ELEMENTS = 0x5b4000;

class DrawItems : public DrawMethodsTest {
 protected:
  void SetUp() override {
    DrawMethodsTest::SetUp();
    // The draw-type registry as the engine start-up brings it up, and the draw queue with a
    // slot for type 0x1012, which kind-2 sets (a draw item's) are drawn through.
    guest::dtype_registry_init(ctx);
    guest::dtype_register_all(ctx);
    guest::drawq_reset(ctx);
    put_u32(guest::DRAWQ_SLOTS + guest::DQS_ID, 0x1012);
    put_u32(CAMERA + guest::DCAM_PASS, 0);
  }
  // Element j of part i: a set of kind 2 with one batch of type 0x1012 whose data block tells
  // the element.
  static u32 element(u32 i, u32 j) { return ELEMENTS + 0x400 * i + 0x40 * j; }
  static u32 block_of(u32 i, u32 j) { return 0xe000 + 0x100 * i + 0x10 * j; }
  // A resource of parts with the given element counts, planted as the run-time's preparation
  // leaves one (pointers, its byte +12 set, batches bound) and marked as prepared by it, unless
  // `prepared` is false: the same words, which only a file said were prepared.
  void plant_parts(const std::vector<u32>& elements_per_part, bool prepared = true) {
    guest::res_bytes_release(RES, ELEMENTS + 0x400 * 8);
    put_u8(RES + 12, 1);
    put_u32(RES + 16, u32(elements_per_part.size()));
    put_u32(RES + 20, RES + 0x100);
    for (u32 i = 0; i < elements_per_part.size(); ++i) {
      const u32 part = RES + 0x200 + 0x100 * i, list = part + 0x80;
      put_u32(RES + 0x100 + 4 * i, part);
      put_u32(part + 112, list);
      put_u32(list, elements_per_part[i]);
      put_u32(list + 16, list + 0x20);
      for (u32 j = 0; j < elements_per_part[i]; ++j) {
        const u32 e = element(i, j), b = e + 16;
        put_u32(list + 0x20 + 4 * j, e);
        put_u8(e + guest::DBS_KIND, 2);
        put_u32(e + guest::DBS_COUNT, 1);
        put_u32(e + guest::DBS_BATCHES, b);
        put_u32(b, e);
        put_u16(b + guest::DB_TYPE, 0x1012);
        put_u32(b + guest::DB_DATA, block_of(i, j));
        put_u16(b + guest::DB_QWORDS, 4);
        guest::dtype_bind_records(ctx, e, 0);
      }
    }
    if (prepared) guest::res_prepared_mark(RES);
  }
  // The draw queue's instances so far, in the order they were queued.
  struct Instance {
    u32 item, flags, pass, matrix;
  };
  std::vector<Instance> instances() {
    std::vector<Instance> out;
    for (u32 n = 0; n < get_u32(guest::DRAWQ_INSTANCE_COUNT); ++n) {
      const u32 r = guest::DRAWQ_INSTANCE_POOL + guest::DQI_BYTES * n;
      out.push_back({get_u32(r + guest::DQI_ITEM), get_u16(r + guest::DQI_FLAGS),
                     get_u8(r + guest::DQI_PASS), get_u32(r + guest::DQI_MATRIX)});
    }
    return out;
  }
  // The data blocks of the queue's geometry records, in the order they were first queued; and
  // whether geometry g lists its instances as translucent.
  std::vector<u32> blocks() {
    std::vector<u32> out;
    for (u32 g = 0; g < get_u32(guest::DRAWQ_GEOMETRY_COUNT); ++g)
      out.push_back(get_u32(guest::DRAWQ_GEOMETRY_POOL + guest::DQG_BYTES * g + guest::DQG_BLOCK));
    return out;
  }
  bool translucent(u32 g) {
    const u32 r = guest::DRAWQ_GEOMETRY_POOL + guest::DQG_BYTES * g;
    return get_u32(r + guest::DQG_LIST_B) != 0 && get_u32(r + guest::DQG_LIST_A) == 0;
  }
};

TEST_F(DrawItems, InitSetsTheDefaults) {
  for (u32 i = 0; i < 192; i += 4) put_u32(ITEM + i, 0xdeadbeef);
  call<void>(0x230610, ITEM);
  EXPECT_EQ(get_vec4(ITEM + 80), (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(get_f32(ITEM + 160), 1.0f);
  EXPECT_EQ(get_u32(ITEM + 100), 0u);
  EXPECT_EQ(get_f32(ITEM + 148), 1.0f);
  EXPECT_EQ(get_f32(ITEM + 152), 0.0f);
  EXPECT_EQ(get_f32(ITEM + 156), 1.0f);
  EXPECT_EQ(get_u8(ITEM + 144), 0);
  EXPECT_EQ(get_u8(ITEM + 124), 0);
  EXPECT_EQ(get_u8(ITEM + 125), 1);
  for (u32 w : {108u, 112u, 116u}) EXPECT_EQ(get_u32(ITEM + w), 0u);
  const f32 seed = get_f32(ITEM + 120);
  EXPECT_GE(seed, 0.0f);
  EXPECT_LT(seed, 1.0f);
  EXPECT_EQ(get_u32(ITEM + 4), 0xdeadbeefu);  // fields the item does not own are left alone

  put_f32(ITEM + 160, 0.5f);
  call<void>(0x230690, ITEM, RES);
  EXPECT_EQ(get_u32(ITEM + 100), RES);
  EXPECT_EQ(get_f32(ITEM + 160), 1.0f);
}

TEST_F(DrawItems, PulseOutputFollowsModeClockAndRange) {
  struct Case {
    s32 mode;
    f32 rate, phase, value, clock_ms;
    bool override_range;
    f32 expect;
    f32 tolerance;
  } cases[] = {
      {0, 3.0f, 0.2f, 0.5f, 12345.0f, false, 0.5f, 0.0f},   // constant, whatever the time
      {7, 3.0f, 0.2f, 0.5f, 12345.0f, false, 1.0f, 0.0f},   // unknown mode
      {1, 1.0f, 0.0f, 0.0f, 0.0f, false, 0.55f, 0.0f},      // sine 0: halfway
      {1, 1.0f, 0.25f, 0.0f, 0.0f, false, 1.0f, 2e-3f},     // a quarter cycle: the top
      {1, -1.0f, 0.0f, 0.0f, 1570.7964f, false, 0.1f, 2e-3f},  // negative rate folds: sin -pi/2
      {1, 2.0f, 0.0f, 0.0f, 785.3982f, true, 0.1f + 0.9f * (0.25f + 0.5f * 1.0f), 2e-3f},
  };
  for (const Case& k : cases) {
    call<void>(0x230610, ITEM);
    if (k.override_range) call<void>(0x2306a0, ITEM, 0.75f, 0.25f, 2.0f);
    put_u32(PULSE, u32(k.mode));
    put_f32(PULSE + 4, k.override_range ? 99.0f : k.rate);
    put_f32(PULSE + 8, k.phase);
    put_f32(PULSE + 12, k.value);
    put_f32(0x39991c, k.clock_ms);
    call<void>(0x2306c0, ITEM, PULSE);
    const Vec4 out = get_vec4(ITEM + 176);
    EXPECT_EQ(get_u32(ITEM + 176), 0u);
    EXPECT_EQ(get_u32(ITEM + 180), 0u);
    EXPECT_EQ(out[3], 128.0f);
    if (k.tolerance == 0.0f) {
      EXPECT_EQ(out[2], k.expect) << k.mode << " " << k.phase;
    } else {
      EXPECT_NEAR(out[2], k.expect, k.tolerance) << k.mode << " " << k.phase;
    }
  }
  // the override stays set, with its own range and rate
  EXPECT_EQ(get_u8(ITEM + 144), 1);
  EXPECT_EQ(get_f32(ITEM + 148), 0.75f);
  EXPECT_EQ(get_f32(ITEM + 152), 0.25f);
  EXPECT_EQ(get_f32(ITEM + 156), 2.0f);
  // a batch without pulse parameters holds the item at 1.0, with one line, with or without
  // the item's own range
  for (bool override_range : {false, true}) {
    call<void>(0x230610, ITEM);
    if (override_range) call<void>(0x2306a0, ITEM, 0.75f, 0.25f, 2.0f);
    testing::internal::CaptureStderr();
    call<void>(0x2306c0, ITEM, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_vec4(ITEM + 176), (Vec4{0, 0, 1.0f, 128.0f})) << override_range;
    EXPECT_NE(err.find("its batch has no pulse parameters: held at 1"), std::string::npos) << err;
  }
}

TEST_F(DrawItems, SubmitStoresTheFrameValuesAndDispatchesEveryElement) {
  call<void>(0x230610, ITEM);
  call<void>(0x230690, ITEM, RES);
  plant_parts({2, 0, 1});
  put_mat4(MATRIX, {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}});
  put_vec4(POSITION, {7, 8, 9, 1});
  for (u32 parts : {0u, PARTS}) {
    guest::drawq_reset(ctx);
    put_u32(guest::DTYPE_VIEW, 0);
    call<void>(0x2308c0, ITEM, CAMERA, MATRIX, 0x30u, 0x41u, POSITION, parts);
    EXPECT_EQ(get_u32(guest::DTYPE_VIEW), CAMERA);  // the registry's current view
    EXPECT_EQ(get_mat4(ITEM + 16), get_mat4(MATRIX));
    EXPECT_EQ(get_vec4(ITEM + 128), (Vec4{7, 8, 9, 1}));
    EXPECT_EQ(get_u32(ITEM + 96), 0x30u);
    // Every element dispatched in order, each with the item, its flags and the part's matrix.
    EXPECT_EQ(blocks(), (std::vector<u32>{block_of(0, 0), block_of(0, 1), block_of(2, 0)}));
    const std::vector<Instance> d = instances();
    ASSERT_EQ(d.size(), 3u);
    const u32 part_of[] = {0, 0, 2};
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(d[i].item, ITEM);
      EXPECT_EQ(d[i].flags, 0x01u);  // 0x41: the draw flags' six bits
      EXPECT_EQ(d[i].matrix, parts == 0 ? ITEM + 16 : parts + 64 * part_of[i]);
    }
    // the empty middle part still set item+0 before the last part replaced it
    EXPECT_EQ(get_u32(ITEM), parts == 0 ? ITEM + 16 : parts + 128);
  }
}

TEST_F(DrawItems, OpacityOtherThanOneMarksTheSubmitTranslucent) {
  call<void>(0x230610, ITEM);
  call<void>(0x230690, ITEM, RES);
  plant_parts({1});
  // Both passes queue an instance in each; translucency files it in the second list.
  struct Case {
    u32 opacity_bits, flags;
    bool translucent;
    u32 instances;
  } cases[] = {{f32_bits(1.0f), 0x10005, false, 2},  {f32_bits(0.9999f), 0x5, true, 1},
               {f32_bits(1.0001f), 0x20000, true, 1}, {0x7fc00000, 0x1, true, 1}};
  for (const Case& k : cases) {
    guest::drawq_reset(ctx);
    put_u32(ITEM + 160, k.opacity_bits);
    call<void>(0x2308c0, ITEM, CAMERA, MATRIX, 0u, k.flags, POSITION, 0u);
    const std::vector<Instance> d = instances();
    ASSERT_EQ(d.size(), k.instances) << std::hex << k.opacity_bits;
    EXPECT_EQ(d[0].flags, k.flags & 0x3f) << std::hex << k.opacity_bits;
    EXPECT_EQ(translucent(0), k.translucent) << std::hex << k.opacity_bits;
    if (k.instances == 2) {
      EXPECT_EQ(d[1].pass, 1u);
    }
  }
}

TEST_F(DrawItems, NoPartsOrAResourceTheRunTimeDidNotPrepareDispatchesNothing) {
  call<void>(0x230610, ITEM);
  call<void>(0x230690, ITEM, RES);
  plant_parts({});
  put_u32(ITEM, 0x1234);
  call<void>(0x2308c0, ITEM, CAMERA, MATRIX, 0u, 0u, POSITION, 0u);
  EXPECT_TRUE(instances().empty());
  EXPECT_EQ(get_u32(ITEM), 0x1234u);
  // the same parts in a resource the run-time did not prepare (refused, or a file that sets its
  // own byte +12) draw nothing; prepared, they draw
  plant_parts({3}, false);
  call<void>(0x2308c0, ITEM, CAMERA, MATRIX, 0u, 0u, POSITION, 0u);
  EXPECT_TRUE(instances().empty());
  plant_parts({3});
  call<void>(0x2308c0, ITEM, CAMERA, MATRIX, 0u, 0u, POSITION, 0u);
  EXPECT_EQ(instances().size(), 3u);
  // a part whose element list is none (its word 0, as the preparation leaves it) draws nothing,
  // and the parts after it draw
  guest::drawq_reset(ctx);
  plant_parts({1, 2, 1});
  put_u32(RES + 0x200 + 0x100 + 112, 0);
  call<void>(0x2308c0, ITEM, CAMERA, MATRIX, 0u, 0u, POSITION, 0u);
  EXPECT_EQ(blocks(), (std::vector<u32>{block_of(0, 0), block_of(2, 0)}));
}

}  // namespace draw_items_test
}  // namespace draw_methods_test
