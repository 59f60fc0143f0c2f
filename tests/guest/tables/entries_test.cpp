/*
 * Calls guest functions by address through the same table lookup and register convention that
 * translated code uses, so an entry missing from the table shows up as well as one that returns a
 * wrong value. Lists of address, arguments and expected v0 are run strictly in order by one helper
 * over a single shared guest context, so state left by one call is what later calls see. The table
 * list is built before its loaders run, while the navigation list is built after a load because
 * its arguments and results include addresses that load produced. Most calls are checked only for
 * completing; value checks after each list cover part of what they leave behind.
 */
#include <optional>

#include "tests/guest/tables/nav_fixture.h"
#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace entries_test {

// One call in a list. An absent result means v0 is ignored, which differs from an expected result
// of 0: that one is checked.
struct Entry {
  u32 address;
  std::vector<u32> args;      // a0.. (zeros when empty)
  std::optional<u32> result;  // v0 where the call has one worth checking
};

// Fills only the integer argument registers, so entries that take a float, such as SCALE_0, run
// with whatever the float registers already hold.
void run_entries(GuestContext& ctx, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A failed assertion returns from this helper only: the rest of the list is skipped, but the
    // calling test goes on to its later checks.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    // All eight registers are written for each call, so no argument of the previous entry leaks
    // into one with a shorter list.
    for (u32 i = 0; i < 8; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    // A marker value keeps a call that never writes v0 from passing on the previous call's result.
    reg_set_u32(ctx, R_V0, 0xdead);
    ps2_call(ctx, e.address);
    if (e.result) {
      EXPECT_EQ(reg_u32(ctx, R_V0), *e.result);
    }
  }
}

// Every guest entry of the data tables and the navigation mesh is in the function table and runs
// through ps2_call: the tables on a one-row image of each category, the mesh on one region of two
// triangles with one link (arguments that keep each on its ordinary path).
TEST_F(TablesTest, EveryEntryIsReachedThroughPs2Call) {
  // One image serves all the loaders. Its single cell is category 14's text column with the same
  // text as TEXT, so FIND_14 matches the row while the lookups of categories 0, 1, 12, 13 and 17
  // are expected to return 0.
  ImageBuilder b;
  b.row().cell(col(0x369718), b.text("Default"));
  plant(b);
  constexpr u32 RECORD = 0x300000, TEXT = 0x310000, DST = 0x320000;
  put_string(TEXT, "Default");
  // Order matters beyond the loaders: category 9 is re-registered near the end with 4-byte records
  // at RECORD, so record 2 is at RECORD + 2 * 4 = RECORD + 8. It keeps IMAGE as its image, which
  // the slot check after the run relies on. The cell readers get a count of 0 and so must find
  // nothing.
  const std::vector<Entry> entries = {
      // loaders first, so the lookups find their categories
      {LOAD_0, {IMAGE}, 1}, {LOAD_3, {IMAGE}, 1}, {RESET_14, {}, {}}, {LOAD_14, {IMAGE}, 1},
      {LOAD_13, {IMAGE}, 1},
      // categories 0, 3, 14, 13
      {DEFAULTS_0, {RECORD}, {}}, {DEFAULTS_3, {RECORD}, {}}, {DEFAULTS_14, {RECORD}, {}},
      {DEFAULTS_13, {RECORD}, {}}, {FIND_0, {TEXT}, 0}, {FIND_13, {TEXT}, 0}, {FIND_14, {TEXT}, {}},
      {SELECT_14, {TEXT}, {}}, {SCALE_0, {}, {}},
      // categories 9, 11, 16
      {LOAD_9, {IMAGE}, 1}, {DEFAULTS_9, {RECORD}, {}}, {LOAD_11, {IMAGE}, 1},
      {DEFAULTS_11, {RECORD}, {}}, {LOAD_16, {IMAGE}, 1}, {DEFAULTS_16, {RECORD}, {}},
      // category 15
      {LOAD_15, {IMAGE}, 1}, {DEFAULTS_15, {RECORD}, {}},
      // categories 19 and 21
      {LOAD_19, {IMAGE}, 1}, {DEFAULTS_19, {RECORD}, {}}, {FIND_19, {u32(-1)}, {}},
      {PLAY_SOUND, {5}, {}}, {PLAY_SOUND_NEXT, {4}, {}}, {HOOK_SET, {}, {}},
      {HOOK_CLEAR, {}, {}}, {UNLOAD_19, {}, {}}, {LOAD_21, {IMAGE}, 1},
      {DEFAULTS_21, {RECORD}, {}}, {SELECT_21, {u32(-1)}, {}}, {SELECTED_21, {}, {}},
      // category 4
      {LOAD_4, {IMAGE}, 1}, {DEFAULTS_4, {RECORD}, {}}, {PARSE_INTS, {TEXT, DST, 4}, 0},
      {INDEX_4, {}, {}}, {FIND_4_PAIR, {1, 1, 1, 0}, 0},
      // category 1
      {LOAD_1, {IMAGE}, 1}, {DEFAULTS_1, {RECORD}, {}}, {FIND_1, {TEXT}, 0},
      // categories 5 and 6
      {LOAD_5, {IMAGE}, 1}, {DEFAULTS_5, {RECORD}, {}}, {FIND_5, {7}, 0},
      {LOAD_6, {IMAGE}, 1}, {DEFAULTS_6, {RECORD}, {}}, {SCALE_6, {}, {}},
      // categories 2, 8, 12
      {LOAD_2, {IMAGE}, 1}, {LOAD_8, {IMAGE}, 1}, {DEFAULTS_8, {RECORD}, {}},
      {LOAD_12, {IMAGE}, 1}, {DEFAULTS_12, {RECORD}, {}}, {FIND_12, {TEXT}, 0},
      // categories 17, 20, 10
      {LOAD_17, {IMAGE}, 1}, {DEFAULTS_17, {RECORD}, {}}, {FIND_17, {TEXT}, 0},
      {LOAD_20, {IMAGE, TEXT}, 1}, {DEFAULTS_20, {RECORD}, {}}, {FIND_20, {TEXT}, {}},
      {LOAD_10, {IMAGE}, 1}, {DEFAULTS_10, {RECORD}, {}},
      // the registry (category 9 re-registered over a plain record array)
      {TABLE_REGISTER, {9, 4, IMAGE, RECORD}, 1}, {TABLE_FIND, {9, 5}, 0},
      {TABLE_ROW_COUNT, {9}, 1}, {TABLE_RECORD_AT, {9, 2}, RECORD + 8},
      {TABLE_IMAGE_CHECK, {IMAGE}, 1}, {CELL_INT, {TEXT, DST, DST, 0}, 0},
      {CELL_FLOAT, {TEXT, DST, DST, 0}, 0}, {CELL_BOOL, {TEXT, DST, DST, 0}, 0},
      {CELL_TEXT, {TEXT, DST, DST, 0, 9}, 0}, {CELL_REF, {TEXT, DST, 0, 9}, 0},
      {CELL_REF_2, {TEXT, DST, 0, 9}, 0}, {PARSE_INT_LIST, {TEXT, DST, 4}, 1},
  };
  run_entries(ctx, entries);
  // Guards against dropped entries: 26 is 14 for categories 0, 3, 13 and 14 plus 12 for the
  // registry group, and 48 is the remaining categories. Change it along with the list.
  EXPECT_EQ(entries.size(), 26u + 48u);
  // The loaders registered their categories.
  for (u32 category : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u,
                       19u, 20u, 21u})
    EXPECT_EQ(slot_word(category, 0), IMAGE) << category;
  EXPECT_NE(get_u32(guest::TABLE14_SELECTED), 0u) << "the fallback record was selected";
  // The list leaves FIND_14's result open because the record's address exists only after LOAD_14.
  // With a one-row image, the match must be the first record.
  EXPECT_EQ(call<u32>(FIND_14, TEXT), get_u32(guest::TABLE14_RECORDS));

  // The navigation mesh.
  using namespace nav_test;
  MeshBuilder mesh;
  mesh.regions.push_back(strip_region(1, 1));
  mesh.links.push_back({1, 0, {5, 2, 0}, 1, 1, {2, 5, 0}, 1});
  put_string(SIG_TEXT, "NAVMESH");
  // The global holds the address of the signature text, not the text itself.
  put_u32(guest::NAV_SIGNATURE_TEXT, SIG_TEXT);
  plant_header();
  put_bytes(DATA, mesh.bytes());
  call<void>(RES_RESET);
  call<void>(RES_LOAD, HEADER);
  // These addresses come from the load, so they must be read after RES_LOAD and before the list
  // that uses them is built.
  const u32 rec = get_u32(guest::NAV_REGIONS), link = get_u32(guest::NAV_LINKS);
  const u32 list = get_u32(rec + guest::NREG_TRI_LISTS), tri = get_u32(list + 4);
  const u32 nbrs = get_u32(rec + guest::NREG_NBR_LISTS);
  const u32 table = get_u32(rec + guest::NREG_EDGE_TABLES);
  // Two reads: the global gives the offset table's address, and its first word is an offset from
  // DATA.
  const u32 block = DATA + get_u32(get_u32(guest::NAV_OFFSETS));
  // SCR is a scratch structure for the init, set and parse entries, which would otherwise
  // overwrite the loaded region that later entries query.
  constexpr u32 POS = 0x530000, POS2 = 0x530010, W = 0x530020, V = 0x530040, SCR = 0x531000;
  put_vec4(POS, {8, 2, -1, 0});
  put_vec4(POS2, {2, 8, -1, 0});
  // The helper passes eight register arguments, so the ninth goes in the word at the stack
  // pointer. It has to survive the calls that run before RES_ROUTE_STEP.
  put_u32(reg_u32(ctx, R_SP), W + 8);  // outClimb of the route step's entry
  const std::vector<Entry> nav = {
      {RES_IS_LOADED, {}, 1}, {RES_GET_COUNTS, {W, W + 4, W + 8}, 1}, {RES_LINK_COUNT, {}, 1},
      {RES_LINK_GET, {0}, link},
      {RES_LINK_SET_ACTIVE, {0, 1}, {}}, {RES_SWITCH_SET, {0, 1}, {}}, {RES_SWITCH_GET, {0}, 0},
      {RES_REGION_FIND, {1}, rec}, {RES_REGION_VARIANT, {rec}, 0},
      {RES_REGION_TRI_COUNT, {rec}, 2}, {RES_RING_RESET, {}, {}}, {RES_REGION_INIT, {SCR}, {}},
      {RES_REGION_PARSE, {SCR, block, V, V}, {}}, {RES_TRILIST_INIT, {SCR}, {}},
      {RES_TRILIST_SET, {SCR, 1, 0x1000}, 0x1000 + 60},
      {RES_NBRLIST_SET, {SCR, 1, 0x1000, SCR}, 0x1000 + 12}, {RES_EDGETAB_INIT, {SCR}, {}},
      {RES_EDGETAB_SET, {SCR, 2, 0x1000, 0, 0}, 0x1000 + 4},
      // geometry
      {RES_BOX_DISTANCE, {rec, POS}, {}}, {RES_TRI_DISTANCE_SQ, {tri}, {}},
      {RES_TRILIST_NEAREST, {list, POS, 0}, 0}, {RES_REGION_NEAREST_TRI, {rec, POS, W}, {}},
      {RES_LOCATE, {POS, W, W + 4}, rec}, {RES_TRI_VERTEX, {V, tri, 1}, {}},
      {RES_TRI_VERTEX_Z, {tri, 0}, {}}, {RES_TRI_VERTEX_H, {tri, 0}, {}},
      {RES_TRI_CENTROID, {V, tri}, {}}, {RES_TRI_CENTROID_AT, {V, rec, 0}, {}},
      {RES_TRI_Z_RANGE, {tri, W, W + 4}, {}}, {RES_TRI_NORMAL, {V, tri}, {}},
      {RES_NBRLIST_ENTRY, {nbrs, 0}, get_u32(nbrs + 4)},
      {RES_EDGETAB_ENTRY, {table, 0, 1}, get_u32(table) + 1}, {RES_NEXT_TRI, {table, 0, 1}, 1},
      // steering
      {RES_EVALUATE, {POS, POS2, W, V, W + 8}, 0}, {RES_LINK_CHOOSE, {POS, 1, 1}, link},
      {RES_LINK_CROSS_TARGET, {rec, POS, 0, V}, {}},
      {RES_ROUTE_STEP, {rec, POS, POS2, 0, 1, 0, W, V}, 1},
      // out-of-view search
      {RES_FIND_HIDDEN_RECENT, {V}, 0}, {RES_FIND_HIDDEN_NEAR, {POS, V, VIEW}, {}},
      // a reload last (its region records are new)
      {RES_RESET, {}, {}}, {RES_LOAD, {HEADER}, {}},
  };
  run_entries(ctx, nav);
  EXPECT_EQ(nav.size(), 41u);
  // The closing RES_LOAD in the list has no expected result, so this is the check that the reload
  // succeeded.
  EXPECT_EQ(call<u32>(RES_IS_LOADED), 1u);
}

}  // namespace entries_test
}  // namespace tables_test
