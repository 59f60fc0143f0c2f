#include <functional>

#include "runtime/host/diag.h"
#include "tests/guest/tables/nav_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace nav_test {
namespace mesh_test {

using namespace guest;

// Two regions: id 1 a strip of two squares, id 2 a switched region of two variants (5 and 7
// triangles), one link from 1 to 2, two switch states.
MeshBuilder two_regions() {
  MeshBuilder b;
  b.regions.push_back(strip_region(1, 2));
  const Variant five = drop_last(strip(3, 20.0f)), seven = drop_last(strip(4, 20.0f));
  b.regions.push_back({2, {7}, {five, seven}, {20, 0, 0, 61, 11, 5}});
  b.links.push_back({1, 2, {19, 5, 0}, 2, 0, {21, 5, 0}, 1});
  b.switches = 2;
  return b;
}

// A header that is no object the directory made of the mesh's class loads no mesh, however sound
// the block its word names: none of its words is read, one line.
TEST_F(NavTest, AHeaderTheDirectoryDidNotMakeLoadsNothing) {
  guest::res_object_forget(HEADER);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  load(two_regions());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[nav] mesh refused: 00400000 is no resource object the directory made\n");
  EXPECT_FALSE(loaded());
  EXPECT_EQ(get_s32(NAV_REGION_COUNT), 0);
}

TEST_F(NavTest, LoadBuildsTheRegionRecordsAndTheState) {
  const MeshBuilder b = two_regions();
  load(b);
  ASSERT_TRUE(loaded());
  const u32 base = DATA + SIGNATURE_LENGTH;
  EXPECT_EQ(get_u32(NAV_HEADER), HEADER);
  EXPECT_EQ(get_s32(NAV_REGION_COUNT), 2);
  EXPECT_EQ(get_u32(NAV_OFFSETS), base + 8);
  EXPECT_EQ(get_u32(NAV_BOXES), base + 16);
  EXPECT_EQ(get_s32(NAV_LINK_COUNT), 1);
  EXPECT_EQ(get_u32(NAV_LINKS), base + 16 + 48 + 4);
  EXPECT_EQ(get_s32(NAV_ROUTE_DIM), 2);
  EXPECT_EQ(get_u32(NAV_ROUTES), base + 16 + 48 + 4 + 44 + 4);
  EXPECT_EQ(get_s32(NAV_SWITCH_COUNT), 2);
  const u32 states = get_u32(NAV_SWITCHES);
  ASSERT_NE(states, 0u);
  EXPECT_EQ(get_u32(states), 0u);
  EXPECT_EQ(get_u32(states + 4), 0u);

  const u32 r0 = region(0), r1 = region(1);
  EXPECT_EQ(get_s32(r0 + NREG_ID), 1);
  EXPECT_EQ(get_s32(r0 + NREG_SWITCH_COUNT), 0);
  EXPECT_EQ(get_s32(r0 + NREG_TRI_COUNTS), 4);
  EXPECT_EQ(get_s32(r0 + NREG_SWITCHES), -1);
  EXPECT_EQ(get_s32(r0 + NREG_SWITCHES + 8), -1);
  EXPECT_EQ(get_f32(r0 + NREG_BOX_MAX), 21.0f);
  EXPECT_EQ(get_f32(r0 + NREG_BOX_MAX + 12), 0.0f);
  EXPECT_EQ(get_s32(r1 + NREG_SWITCH_COUNT), 1);
  EXPECT_EQ(get_s32(r1 + NREG_SWITCHES), 7);
  EXPECT_EQ(get_s32(r1 + NREG_SWITCHES + 4), -1);
  EXPECT_EQ(get_s32(r1 + NREG_TRI_COUNTS), 5);
  EXPECT_EQ(get_s32(r1 + NREG_TRI_COUNTS + 4), 7);

  // Variant lists of region 1, variant 0 (4 triangles) right after the header words.
  const u32 block0 = DATA + get_u32(base + 8);
  const u32 tris = get_u32(r0 + NREG_TRI_LISTS), nbrs = get_u32(r0 + NREG_NBR_LISTS);
  const u32 table = get_u32(r0 + NREG_EDGE_TABLES);
  EXPECT_EQ(get_s32(tris + NTL_COUNT), 4);
  EXPECT_EQ(get_u32(tris + NTL_FIRST), block0 + 12);
  EXPECT_EQ(get_s32(nbrs + NNL_COUNT), 4);
  EXPECT_EQ(get_u32(nbrs + NNL_FIRST), block0 + 12 + 240);
  EXPECT_EQ(get_u32(nbrs + NNL_TRIS), tris);
  EXPECT_EQ(get_u32(table + NET_TABLE), block0 + 12 + 240 + 48);
  EXPECT_EQ(get_s32(table + NET_ENTRIES), 16);
  EXPECT_EQ(get_s32(table + NET_COUNT), 4);
  EXPECT_EQ(get_u32(table + NET_TRIS), tris);
  EXPECT_EQ(get_u32(table + NET_NBRS), nbrs);
  // The second variant follows the first's table with no padding.
  const u32 block1 = DATA + get_u32(base + 12);
  const u32 v1_count = block1 + 12 + 4 + 5 * 72 + 25;
  EXPECT_EQ(get_u32(get_u32(r1 + NREG_TRI_LISTS + 4) + NTL_FIRST), v1_count + 4);
}

TEST_F(NavTest, ThreeTriangleVariantsFollowEachOtherAfter229Bytes) {
  MeshBuilder b;
  const Variant three = drop_last(strip(2));
  Region r{1, {0, 1}, {three, three, three, three}, {0, 0, 0, 30, 11, 5}};
  b.regions.push_back(r);
  load(b);
  ASSERT_TRUE(loaded());
  const u32 base = DATA + SIGNATURE_LENGTH;
  const u32 first_count = DATA + get_u32(base + 8) + 8 + 8;
  for (u32 j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(get_s32(region(0) + NREG_TRI_COUNTS + 4 * j), 3);
    EXPECT_EQ(get_u32(get_u32(region(0) + NREG_TRI_LISTS + 4 * j) + NTL_FIRST),
              first_count + 229 * j + 4);
  }
}

TEST_F(NavTest, SignatureAndVersionFailuresLogAndLoadNothing) {
  MeshBuilder b = two_regions();
  b.version = 0x20002;
  load(b);
  EXPECT_FALSE(loaded());
  EXPECT_EQ(get_u32(NAV_HEADER), HEADER);
  EXPECT_EQ(get_s32(NAV_REGION_COUNT), 0);
  EXPECT_EQ(log_lines().back(), "want 20003 got 20002");
  b = two_regions();
  b.signature = "NAVMESX";
  load(b);
  EXPECT_FALSE(loaded());
  EXPECT_EQ(log_lines().back(), "bad signature NAVMESH");
  // Only the signature's own characters are compared: what follows is the version word.
  b = two_regions();
  put_string(SIG_TEXT, "NAVMES");
  b.signature = "NAVMES";
  load(b);
  EXPECT_TRUE(loaded());
}

TEST_F(NavTest, ZeroRegionsLoadNothingButEmptyTheRing) {
  put_u32(NAV_RING, 0x1234);
  put_u32(NAV_RING_HEAD, 7);
  MeshBuilder b;
  load(b);
  EXPECT_FALSE(loaded());
  EXPECT_EQ(get_u32(NAV_RING), 0u);
  EXPECT_EQ(get_s32(NAV_RING + 4), -1);
  EXPECT_EQ(get_s32(NAV_RING + 8 * 39 + 4), -1);
  EXPECT_EQ(get_u32(NAV_RING_HEAD), 0u);
  EXPECT_EQ(call<u32>(RES_GET_COUNTS, TMP, TMP + 4, TMP + 8), 0u);
}

TEST_F(NavTest, SwitchesChooseTheVariant) {
  load(two_regions());
  ASSERT_TRUE(loaded());
  const u32 r1 = region(1);
  put_u32(TMP + 8, 0xdead);
  EXPECT_EQ(call<u32>(RES_GET_COUNTS, TMP, TMP + 4, TMP + 8), 1u);
  EXPECT_EQ(get_s32(TMP), 2);
  EXPECT_EQ(get_s32(TMP + 4), 1);
  EXPECT_EQ(get_s32(TMP + 8), 4 + 5);
  // Switch 0 by position, whatever number the region records (7).
  call<void>(RES_SWITCH_SET, 0, 1);
  EXPECT_EQ(call<s32>(RES_SWITCH_GET, 0), 1);
  EXPECT_EQ(call<s32>(RES_REGION_VARIANT, r1), 1);
  EXPECT_EQ(call<s32>(RES_REGION_TRI_COUNT, r1), 7);
  call<u32>(RES_GET_COUNTS, TMP, TMP + 4, TMP + 8);
  EXPECT_EQ(get_s32(TMP + 8), 4 + 7) << "two more triangles";
  // A state other than 0 or 1 selects no variant: no triangles.
  call<void>(RES_SWITCH_SET, 0, 2);
  EXPECT_EQ(call<s32>(RES_SWITCH_GET, 0), 2);
  EXPECT_EQ(call<s32>(RES_REGION_TRI_COUNT, r1), 0);
  EXPECT_EQ(nav_variant_list(ctx, r1, NREG_TRI_LISTS), 0u);
  // Numbers outside 0..S-1 are ignored.
  for (s32 n : {-1, 2}) {
    call<void>(RES_SWITCH_SET, n, 1);
    EXPECT_EQ(call<s32>(RES_SWITCH_GET, n), 0);
  }
  EXPECT_EQ(get_u32(get_u32(NAV_SWITCHES) + 8), 0u) << "nothing written past the states";
}

TEST_F(NavTest, NoSwitchStatesMeansVariantZero) {
  MeshBuilder b = two_regions();
  b.switches = 0;
  load(b);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(get_u32(NAV_SWITCHES), 0u);
  call<void>(RES_SWITCH_SET, 0, 1);
  EXPECT_EQ(call<s32>(RES_SWITCH_GET, 0), 0);
  EXPECT_EQ(call<s32>(RES_REGION_TRI_COUNT, region(1)), 5);
}

TEST_F(NavTest, LinksAndRegionsAreFoundByIndexAndId) {
  MeshBuilder b = two_regions();
  for (int i = 0; i < 2; ++i) b.links.push_back(b.links[0]);
  b.regions.push_back(strip_region(1, 1, 100.0f));  // a second region of id 1
  load(b);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(call<s32>(RES_LINK_COUNT), 3);
  const u32 link2 = call<u32>(RES_LINK_GET, 2);
  EXPECT_EQ(link2, get_u32(NAV_LINKS) + 88);
  call<void>(RES_LINK_SET_ACTIVE, 2, 5);
  EXPECT_EQ(get_u8(link2 + NLINK_ACTIVE), 1);
  call<void>(RES_LINK_SET_ACTIVE, 2, 0);
  EXPECT_EQ(get_u8(link2 + NLINK_ACTIVE), 0);
  // Indices -1 and N change nothing around the links.
  const u32 before = get_u32(get_u32(NAV_LINKS) - 4), after = get_u32(link2 + 44 + 40);
  for (s32 i : {-1, 3}) call<void>(RES_LINK_SET_ACTIVE, i, 1);
  EXPECT_EQ(get_u32(get_u32(NAV_LINKS) - 4), before);
  EXPECT_EQ(get_u32(link2 + 44 + 40), after);
  EXPECT_EQ(call<u32>(RES_REGION_FIND, 1), region(0)) << "the earlier of two";
  EXPECT_EQ(call<u32>(RES_REGION_FIND, 2), region(1));
  EXPECT_EQ(call<u32>(RES_REGION_FIND, 3), 0u);
}

// A links word of 0 (the state cleared under a count, or never set) holds no link, and an index
// outside the links names none: the count answers 0, each index 0, and a setting of a link
// writes nothing.
TEST_F(NavTest, ALinksWordOfZeroHoldsNoLink) {
  MeshBuilder b = two_regions();
  load(b);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(call<u32>(RES_LINK_GET, 1), 0u);   // past the one link
  EXPECT_EQ(call<u32>(RES_LINK_GET, -1), 0u);  // before it
  put_u32(NAV_LINKS, 0);
  const test::NullPageExpected page;
  EXPECT_TRUE(test::low_memory_kept([&] {
    EXPECT_EQ(call<s32>(RES_LINK_COUNT), 0);
    EXPECT_EQ(call<u32>(RES_LINK_GET, 0), 0u);
    call<void>(RES_LINK_SET_ACTIVE, 0, 1);
  }));
  EXPECT_EQ(page.reached(), 0u);
}

TEST_F(NavTest, AccessorsWithNothingLoaded) {
  call<void>(RES_RESET);
  put_u32(TMP, 0xdead);
  EXPECT_EQ(call<u32>(RES_GET_COUNTS, TMP, TMP + 4, TMP + 8), 0u);
  EXPECT_EQ(get_u32(TMP), 0xdeadu);
  EXPECT_EQ(call<s32>(RES_SWITCH_GET, 0), 0);
  EXPECT_EQ(call<s32>(RES_LINK_COUNT), 0);
  call<void>(RES_SWITCH_SET, 0, 1);
  call<void>(RES_LINK_SET_ACTIVE, 0, 1);
  EXPECT_EQ(call<u32>(RES_IS_LOADED), 0u);
}

// The data block is not trusted: a block that breaks its format is refused before anything is
// allocated, leaves no mesh loaded, and every query then takes its empty result.
TEST_F(NavTest, BrokenBlocksAreRefusedAndQueriesFindNothing) {
  struct Case {
    const char* what;
    std::function<void(MeshBuilder&)> damage;
    u32 at = DATA;                         // where the block goes
    std::function<void(std::vector<u8>&)> cut = {};  // changes to the bytes
  };
  constexpr size_t DIM_WORD = SIGNATURE_LENGTH + 4 + 4 + 8 + 48 + 4 + 44;
  const Case cases[] = {
      {"switch count 4", [](MeshBuilder& b) { b.regions[1].switches = {1, 2, 3, 4}; }},
      {"region id above the routing matrix", [](MeshBuilder& b) { b.dim = 1; }},
      {"region id 0", [](MeshBuilder& b) { b.regions[0].id = 0; }},
      {"neighbour beyond the triangles",
       [](MeshBuilder& b) { b.regions[0].variants[0].nbrs[1][1] = 4; }},
      {"link start triangle beyond its region", [](MeshBuilder& b) { b.links[0].ta = 4; }},
      {"link arrival triangle beyond every variant", [](MeshBuilder& b) { b.links[0].tb = 7; }},
      {"link triangle -2", [](MeshBuilder& b) { b.links[0].tb = -2; }},
      {"negative switch count", [](MeshBuilder& b) { b.switches = -1; }},
      {"negative region count", [](MeshBuilder&) {}, DATA,
       [](std::vector<u8>& v) { v[SIGNATURE_LENGTH + 7] = 0x80; }},
      {"routing matrix beyond memory", [](MeshBuilder&) {}, 0x1ff0000,
       [](std::vector<u8>& v) { v[DIM_WORD + 1] = 0x40; }},
      {"region block beyond memory", [](MeshBuilder&) {}, 0x2000000 - 600,
       [](std::vector<u8>& v) { v.resize(600); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MeshBuilder b = two_regions();
    k.damage(b);
    plant_header(k.at);
    std::vector<u8> bytes = b.bytes();
    if (k.cut) k.cut(bytes);
    put_bytes(k.at, bytes);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    guest::heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
    call<void>(RES_RESET);
    testing::internal::CaptureStderr();
    call<void>(RES_LOAD, HEADER);
    const std::string diag = testing::internal::GetCapturedStderr();
    EXPECT_NE(diag.find("[nav] mesh data"), std::string::npos) << diag;
    EXPECT_FALSE(loaded());
    EXPECT_EQ(heap_used(), 0u) << "refused before anything is allocated";
    EXPECT_EQ(get_s32(NAV_REGION_COUNT), 0);
    EXPECT_EQ(get_s32(NAV_LINK_COUNT), 0);
    // The queries take their empty results.
    put_pos(START, 5, 5, 0);
    put_pos(GOAL, 15, 5, 0);
    put_u32(OUT, 0xdead);
    EXPECT_EQ(call<u32>(RES_LOCATE, START, OUT, OUT + 4), 0u);
    EXPECT_EQ(get_u32(OUT), 0xdeadu);
    EXPECT_EQ(call<s32>(RES_EVALUATE, START, GOAL, OUT_ANG, OUT_POS, OUT_CLIMB, 0.5f), 2);
    EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_NEAR, START, OUT, VIEW), 0u);
    EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_RECENT, OUT), 0u);
    EXPECT_EQ(call<u32>(RES_GET_COUNTS, TMP, TMP + 4, TMP + 8), 0u);
    EXPECT_EQ(call<s32>(RES_LINK_COUNT), 0);
  }
}

// What a load accepts: negative neighbours (no neighbour), a link triangle of -1, a link triangle
// that only the larger variant has, a link to a region that does not exist.
TEST_F(NavTest, IndicesInsideTheirCountsAreAccepted) {
  MeshBuilder b = two_regions();
  b.regions[0].variants[0].nbrs[0][0] = -7;
  b.links[0].tb = 6;  // variant 1 has 7 triangles, variant 0 five
  b.links.push_back({1, -1, {0, 0, 0}, 2, -1, {0, 0, 0}, 1});
  b.links.push_back({9, 40, {0, 0, 0}, 8, 40, {0, 0, 0}, 1});
  load(b);
  EXPECT_TRUE(loaded());
}

TEST_F(NavTest, NoHeapForTheMeshLoadsNothing) {
  put_u32(HEAP_FREE_WORD, 600);  // the region array and some of the list headers
  load(two_regions());
  EXPECT_FALSE(loaded());
  EXPECT_EQ(get_s32(NAV_REGION_COUNT), 0);
  EXPECT_EQ(get_u32(NAV_REGIONS), 0u);
}

TEST_F(NavTest, HelpersFillTheirRecords) {
  constexpr u32 R = 0x520000, L = 0x521000;
  for (u32 i = 0; i < 192; i += 4) put_u32(R + i, 0x55555555);
  call<void>(RES_REGION_INIT, R);
  EXPECT_EQ(get_u32(R + 8), 0u);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(get_s32(R + 136 + 4 * k), -1);
  EXPECT_EQ(get_u32(R + 12), 0x55555555u) << "only the first count";
  put_u32(L, 9);
  call<void>(RES_TRILIST_INIT, L);
  EXPECT_EQ(get_u32(L), 0u);
  EXPECT_EQ(call<u32>(RES_TRILIST_SET, L, 3, 0x1000), 0x1000u + 180);
  EXPECT_EQ(get_u32(L + 4), 0x1000u);
  EXPECT_EQ(call<u32>(RES_NBRLIST_SET, L + 16, 3, 0x2000, L), 0x2000u + 36);
  EXPECT_EQ(get_u32(L + 24), L);
  call<void>(RES_EDGETAB_INIT, L + 32);
  EXPECT_EQ(call<u32>(RES_EDGETAB_SET, L + 32, 3, 0x3000, L, L + 16), 0x3000u + 9);
  EXPECT_EQ(get_s32(L + 36), 9);
  EXPECT_EQ(get_s32(L + 40), 3);
  EXPECT_EQ(get_u32(L + 48), L + 16);
  call<void>(RES_RING_RESET);
  EXPECT_EQ(get_s32(NAV_RING + 8 * 20 + 4), -1);
}

}  // namespace mesh_test
}  // namespace nav_test
