#include "runtime/host/diag.h"
#include "tests/guest/world/world_module_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace world_module_test {
namespace world_access_cases {

constexpr u32 OUT = 0x5b0000, QUERY = 0x5b1000, LINKED = 0x5b2000, M = 0x5b3000;

class WorldAccess : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    world(3, 4);
    for (u32 s = 0; s < 4; ++s) quad(s, 10.0f * f32(s + 1));  // surface s at y = 10 (s + 1)
  }
  // The crossing query along a segment through x = 0.5, z = -0.5 from y0 to y1.
  void find(u32 item, f32 y0 = 0.0f, f32 y1 = 50.0f) {
    segment(QUERY, {0.5f, y0, -0.5f, 0}, {0.5f, y1, -0.5f, 0});
    put_u32(QUERY + CQ_SIDE, 0x77);
    put_u8(LINKED, 9);
    put_mat4(M, UNTOUCHED);
    call<void>(0x224b70, item, QUERY, LINKED, M);
  }
  static constexpr Mat4 UNTOUCHED = {{{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}}};
};

TEST_F(WorldAccess, ItemsAndTheDriverStates) {
  EXPECT_EQ(call<s32>(0x224280), 3);
  EXPECT_EQ(call<u32>(0x224b50, 2), node(2));
  put_u32(item(1) + WI_DRAW_ROOT, 0xd0);
  EXPECT_EQ(call<u32>(0x224b30, 1), 0xd0u);
  put_u32(item(1) + WI_BLOCK_LIST, IMG + 0x5000);
  put_words(IMG + 0x5000, {11, 22});
  EXPECT_EQ(call<u32>(0x224300, 1, OUT), 22u);
  EXPECT_EQ(get_u32(OUT), 11u);
  // an item without its pair reads {0, 0}, whatever lies at address 0
  put_words(0, {5, 6});
  EXPECT_EQ(call<u32>(0x224300, 0, OUT), 0u);
  EXPECT_EQ(get_u32(OUT), 0u);
  put_words(0, {0, 0});
  call<void>(0x224e30, 0x1ff, 2);
  EXPECT_EQ(get_u32(item(2) + WI_HIDE), 0xffu);
  // present only in driver state 3
  for (u32 state = 0; state < 5; ++state) {
    put_u32(WORLD_DRIVER_STATES + 12, state);
    EXPECT_EQ(call<u32>(0x224e70, 1), state == 3 ? 1u : 0u) << state;
  }
  // portal bytes count only while some surface is linked
  put_u32(WORLD_STATE + WS_PORTAL_BYTES, IMG + 0x5100);
  put_u8(IMG + 0x5101, 1);
  EXPECT_EQ(call<u32>(0x224ab0, 1), 0u);
  put_u8(WORLD_STATE + WS_HAS_PORTALS, 1);
  EXPECT_EQ(call<u32>(0x224ab0, 1), 1u);
  EXPECT_EQ(call<u32>(0x224ab0, 0), 0u);
  // bytes the heap had no room for mark no item, whatever address 0 holds
  put_u32(WORLD_STATE + WS_PORTAL_BYTES, 0);
  put_u8(1, 1);
  EXPECT_EQ(call<u32>(0x224ab0, 1), 0u);
  put_u32(WORLD_STATE + WS_DATA, 0);
  EXPECT_EQ(call<s32>(0x224280), 0);  // no world
}

TEST_F(WorldAccess, RecordsSettingsAndColours) {
  put_words(IMG + WD_REC160_COUNT, {6, 7});
  put_u32(IMG + WD_REC160, IMG + 0x6000);
  put_u32(IMG + WD_REC24, IMG + 0x7000);
  EXPECT_EQ(call<s32>(0x2242a0), 6);
  EXPECT_EQ(call<u32>(0x2242b0, 2), IMG + 0x6000 + 320);
  EXPECT_EQ(call<s32>(0x2242d0), 7);
  EXPECT_EQ(call<u32>(0x2242e0, 3), IMG + 0x7000 + 72);
  EXPECT_EQ(call<u32>(0x224330, 2), 0u);  // no record: absent
  put_u32(IMG + WD_PTRLIST, IMG + 0x5200);
  EXPECT_EQ(call<u32>(0x224330, 2), 0u);  // no array
  put_u32(IMG + 0x5200 + 12, IMG + 0x5300);
  put_u32(IMG + 0x5300 + 8, 0xabc);
  EXPECT_EQ(call<u32>(0x224330, 2), 0xabcu);

  put_vec4(WORLD_STATE + WS_LIGHT_POINT, {1, 2, 3, 4});
  call<void>(0x224290, OUT);
  EXPECT_EQ(get_vec4(OUT), (Vec4{1, 2, 3, 4}));
  const Mat4 m = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  put_mat4(M, m);
  call<void>(0x224a00, M);
  EXPECT_EQ(get_mat4(WORLD_STATE + WS_MATRIX), m);
  call<void>(0x224a40, OUT);
  EXPECT_EQ(get_mat4(OUT), m);

  for (s32 index : {0, -1, 2}) {
    call<void>(0x224a80, index);
    EXPECT_EQ(call<u32>(0x224a90), index >= 0 ? 1u : 0u);
  }
  for (s32 count : {0, 2, -1}) {
    put_u32(WORLD_STATE + WS_CAMERA_COUNT, u32(count));
    EXPECT_EQ(call<u32>(0x224aa0), count > 0 ? 1u : 0u);
  }
  put_words(WORLD_ENV_RED, {F(10), F(20), F(30), F(1.5f), F(2.5f)});
  call<void>(0x2249b0, OUT);
  EXPECT_EQ(get_vec4(OUT), (Vec4{10, 20, 30, 0}));
  EXPECT_EQ(call<f32>(0x2249e0), 1.5f);
  EXPECT_EQ(call<f32>(0x2249f0), 2.5f);

  // clear colour: a world without environment record writes nothing; none without a world
  put_words(OUT, {0x01010101});
  call<void>(0x224ae0, OUT, OUT + 1, OUT + 2);
  EXPECT_EQ(get_u32(OUT), 0x01010101u);
  env(30.0f, 7, 8, 9);
  call<void>(0x224ae0, OUT, OUT + 1, OUT + 2);
  EXPECT_EQ(get_u32(OUT), 0x01090807u);
  put_u32(WORLD_STATE + WS_DATA, 0);
  call<void>(0x224ae0, OUT, OUT + 1, OUT + 2);
  EXPECT_EQ(get_u32(OUT), 0x01000000u);
}

TEST_F(WorldAccess, TheFirstCrossedSurfaceGivesItsSideValue) {
  for (u32 s = 0; s < 4; ++s) link(s, 100 + 2 * s, 101 + 2 * s);
  find(0);  // no references
  EXPECT_EQ(get_u32(QUERY + CQ_HIT), 0u);
  EXPECT_EQ(get_u32(QUERY + CQ_SIDE), 0x77u);
  EXPECT_EQ(get_u8(LINKED), 9u);

  // The segment crosses all four; surface 3 does not take part, and the search stops at the
  // first reference crossed (surface 1, not 2).
  refs(1, {3, 1, 2});
  put_u16(surface(3) + WP_OPEN, 0);
  find(1);
  EXPECT_EQ(get_u32(QUERY + CQ_HIT), 1u);
  EXPECT_EQ(get_u32(QUERY + CQ_SIDE), 102u);  // entered from the back: its +8
  EXPECT_EQ(get_u32(QUERY + CQ_TRI), surface(1) + WP_TRI_0);
  EXPECT_EQ(get_u8(LINKED), 0u);
  EXPECT_EQ(get_mat4(M), UNTOUCHED);
  find(1, 50.0f, 0.0f);
  EXPECT_EQ(get_u32(QUERY + CQ_SIDE), 103u);  // from the front: its +12
  find(1, 0.0f, 15.0f);  // ends before surface 1
  EXPECT_EQ(get_u32(QUERY + CQ_HIT), 0u);
  EXPECT_EQ(get_u32(QUERY + CQ_SIDE), 0x77u);
}

TEST_F(WorldAccess, ALinkedSurfaceCarriesPointsToItsTarget) {
  const Mat4 from = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  const Mat4 to = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}};
  put_mat4(surface(0) + WP_FRAME, from);
  put_mat4(surface(2) + WP_FRAME, to);
  link(2, 200, 201);
  refs(0, {0});
  const auto find_down = [&] { find(0, 15.0f, 5.0f); };  // enters from the front, leaves on side 0

  link(0, 10, 11, WP_FLAG_LINKED);  // no link for the exit side
  find_down();
  EXPECT_EQ(get_u8(LINKED), 1u);
  EXPECT_EQ(get_u32(QUERY + CQ_SIDE), 11u);
  EXPECT_EQ(get_mat4(M), UNTOUCHED);

  link(0, 10, 11, WP_FLAG_LINKED, 2, 1);  // leaves side 0 into side 1 of surface 2: no half turn
  find_down();
  EXPECT_EQ(get_u32(QUERY + CQ_SIDE), 201u);
  EXPECT_EQ(get_mat4(M), (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {9, -2, -3, 1}}}));

  link(0, 10, 11, WP_FLAG_LINKED, 2, 0);  // into side 0 from exit side 0: a half turn about z
  find_down();
  EXPECT_EQ(get_u32(QUERY + CQ_SIDE), 200u);
  const Mat4 want = {{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {11, 2, -3, 1}}};
  const Mat4 got = get_mat4(M);
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k)
      EXPECT_NEAR(got[r][k], want[r][k], 1e-5) << r << k;  // the engine's cosine of pi
}

// An index that names none of the world's items (past its three, or negative), or any index
// while no world is loaded, names no item: no record, no trees, no blocks, no mark, no surface
// crossed, no 96-byte records, nothing logged or selected; without a world it has no records and
// no items by name either. Nothing is read or written in the page at address 0 (which holds a
// pattern), and an item the loaded world does not have is told in one line.
TEST_F(WorldAccess, AnItemTheWorldDoesNotHaveIsNone) {
  refs(0, {0});
  link(0, 1, 2);
  const struct {
    const char* what;
    bool world;
    s32 item;
  } cases[] = {{"past the world's items", true, 3}, {"a negative index", true, -1},
               {"no world", false, 0}, {"no world, item 2", false, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(WORLD_STATE + WS_DATA, k.world ? IMG : 0);
    host::diag_limits_reset();
    test::low_page_plant();
    const u64 reached = test::null_page_reached();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(0x224ee0, k.item), 0u);
    EXPECT_EQ(call<u32>(0x224b50, k.item), 0u);
    EXPECT_EQ(call<u32>(0x224b30, k.item), 0u);
    put_u32(OUT, 0x77);
    EXPECT_EQ(call<u32>(0x224300, k.item, OUT), 0u);
    EXPECT_EQ(get_u32(OUT), 0u);
    call<void>(0x224e30, 1u, k.item);
    find(u32(k.item));
    EXPECT_EQ(get_u32(QUERY + CQ_HIT), 0u);
    EXPECT_EQ(get_u32(QUERY + CQ_SIDE), 0x77u);
    EXPECT_EQ(get_mat4(M), UNTOUCHED);
    EXPECT_EQ(call<u32>(0x225960, k.item, 1), 0u);
    log_clear(ctx);
    call<void>(0x225890, k.item, 2.0f);
    call<void>(0x224e80, k.item);
    EXPECT_TRUE(log_lines().empty());
    put_u32(WORLD_STREAM + WSTR_CURRENT, 7);
    EXPECT_EQ(call<u32>(0x223d50, k.item), 0u);
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CURRENT), 7u) << "no item selected";
    if (!k.world) {
      put_string(OUT, "item0");
      EXPECT_EQ(call<s32>(0x224f00, OUT), 0);
      EXPECT_EQ(call<s32>(0x224280), 0);
      EXPECT_EQ(call<s32>(0x2242a0), 0);
      EXPECT_EQ(call<u32>(0x2242b0, 1), 0u);
      EXPECT_EQ(call<s32>(0x2242d0), 0);
      EXPECT_EQ(call<u32>(0x2242e0, 1), 0u);
      EXPECT_EQ(call<u32>(0x224330, 1), 0u);
      EXPECT_EQ(call<u32>(0x225960, -1, 1), 0u);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::null_page_reached(), reached);
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
    const std::string line =
        "[world] item " + std::to_string(k.item) + " asked of a world of 3 items; there is none\n";
    if (k.world)
      EXPECT_EQ(err.substr(0, line.size()), line);
    else
      EXPECT_EQ(err, "");
  }
  // The world's own items answer as ever.
  put_u32(WORLD_STATE + WS_DATA, IMG);
  EXPECT_EQ(call<u32>(0x224ee0, 2), item(2));
  call<void>(0x224e30, 1u, 2);
  EXPECT_EQ(get_u32(item(2) + WI_HIDE), 1u);
  find(0);
  EXPECT_EQ(get_u32(QUERY + CQ_HIT), 1u);
}

}  // namespace world_access_cases
}  // namespace world_module_test
