// A level with cell tables, on the real code: a cell table (the main pack's key 7) that the value
// tables take as the grid of the directory's record (0, 0), and a second record (0, 1) whose grid
// is key 8. Key 8's pack record names no data: the cell table's load once refused it as the game
// does, the directory's population ended and the level's load idled for ever; it is refused with
// one line now, and the level plays without it. Key 8's record names a part of key 7's file: the
// directory refuses it (a cell table is made in place), and the value tables, which once read
// the refused object as a grid and said so in a second line, take nothing of it. Both ways the
// whole cell table is the grid of the first record's value table, and the second record has none.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). Planted here besides, game data no document gives: the cell table class's
// tag text and the prepare and finish slots of its table (the class's load, celltab_res_load, and
// the resource classes' entry that answers 1: no document gives the slots).
#include <string>
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/level_files.h"

namespace level_cell_table_test {

using namespace level_fixture;

constexpr u32 RETURN_ONE = 0x1a11c0, CELLTAB_LOAD = 0x272dc0;
constexpr s32 WHOLE_KEY = 7, OTHER_KEY = 8;
constexpr u32 GRID_TYPE = 403;  // the grid of value list 3, a float grid
constexpr u32 FLOAT_LIST = guest::VALTAB_FLOAT_LIST;

// The cell table: a header row and one row, two columns; no cell of kind 0 (an offset).
std::vector<u8> cell_table() {
  std::vector<u8> b(guest::CTB_CELLS + 4 * guest::CELL_BYTES);
  const u32 words[] = {0x4c4c4543, 1, 2, 2, 1, 0, 1, 0, 1, 0x1234, 2, 0x3f800000};
  for (u32 i = 0; i < std::size(words); ++i) test::put_le32(b, 4 * i, words[i]);
  return b;
}

class LevelCellTables : public LevelMachine {
 protected:
  LevelCellTables() : LevelMachine(Gif::NOWHERE) {}

  void more_game_data() override {
    put_string(guest::CELLTAB_TAG, "CELL");
    put_string(guest::CELLTAB_BAD_TAG_FORMAT, "bad cell table\n");
    put_string(guest::CELLTAB_BAD_VERSION_FORMAT, "cell table version %d, not %d\n");
    put_u32(guest::CELLTAB_OPS + gs::RES_PREPARE, CELLTAB_LOAD);
    put_u32(guest::CELLTAB_OPS + gs::RES_FINISH, RETURN_ONE);
  }
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    make_file("LEVELS/CELLS.TBL", cell_table());
    make_file("LEVELS/OTHER.BIN", std::vector<u8>(16, 0));
    files.insert(files.end(), {"LEVELS/CELLS.TBL", "LEVELS/OTHER.BIN"});
    groups.push_back({0, 0, {{GRID_TYPE, WHOLE_KEY}}});
    groups.push_back({0, 1, {{GRID_TYPE, OTHER_KEY}}});
  }
  u32 grid_object(s32 record) {
    return guest::table16_find(ctx, guest::game_keytable_find(ctx, 3, 0, record), s32(GRID_TYPE));
  }
  // The value list 3's node of the record of id `id`, 0 for none.
  u32 float_node(u32 id) {
    for (u32 n = get_u32(guest::VALTAB_HEADS + 4 * FLOAT_LIST); n != 0;
         n = get_u32(n + guest::VTN_NEXT))
      if (get_u32(n + guest::VTN_ID) == id) return n;
    return 0;
  }
  // The level with key 8's record naming `bytes` at `data`, entered and played: the lines.
  std::string played_with_other(u32 data, u32 bytes) {
    restart();
    main_pack_record(u32(OTHER_KEY), data, bytes);
    host::diag_limits_reset();
    boot();
    make_play_phase();
    testing::internal::CaptureStderr();
    enter_level();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded\n" << err;
    std::string frames;
    played_vif1(&frames);
    return err + frames;
  }
  // The whole cell table as the first record's grid: relocated, its list built.
  void whole_is_the_first_grid() {
    const u32 whole = grid_object(0);
    ASSERT_NE(whole, 0u);
    const u32 block = get_u32(whole + guest::CTR_BLOCK);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(get_u32(whole + guest::CTR_CELLS), block + guest::CTB_CELLS);
    const u32 node = float_node(0);
    ASSERT_NE(node, 0u);
    const u32 grid = get_u32(node + guest::VTN_DATA);
    ASSERT_NE(grid, 0u);
    EXPECT_EQ(get_u32(grid + guest::FGRID_ROWS), 1u);
    EXPECT_EQ(get_u32(grid + guest::FGRID_COLUMNS), 1u);
  }
};

TEST_F(LevelCellTables, ACellTableOfNoDataIsRefusedWithOneLineAndTheLevelPlays) {
  const std::string said = played_with_other(0, 0);
  whole_is_the_first_grid();
  const u32 other = grid_object(1);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(get_u32(other + guest::CTR_BLOCK), 0u);
  char line[128];
  std::snprintf(line, sizeof line,
                "[celltab] cell table object at 0x%08x refused: its record names no block\n",
                other);
  EXPECT_EQ(lines_with(said, line), 1u) << said;
  EXPECT_EQ(lines_with(said, "[celltab]") + lines_with(said, "[valtab]"), 1u) << said;
  EXPECT_EQ(float_node(1), 0u) << "the second record has no grid";
}

TEST_F(LevelCellTables, APartOfACellTableUnderASecondIdIsReadByNoValueTable) {
  // Where the whole lands: the level whose key 8 names no data.
  played_with_other(0, 0);
  const u32 block = get_u32(grid_object(0) + guest::CTR_BLOCK);
  ASSERT_NE(block, 0u);
  leave_level();
  const u32 part = block + guest::CTB_CELLS;
  const std::string said = played_with_other(part, 2 * guest::CELL_BYTES);
  EXPECT_EQ(get_u32(grid_object(0) + guest::CTR_BLOCK), block) << "the files where they were";
  whole_is_the_first_grid();
  char line[192];
  std::snprintf(line, sizeof line,
                "[res] entry of type %u, key %d: its data at %08x is a part of the resource at "
                "%08x, which its class makes in place: no data\n",
                GRID_TYPE, OTHER_KEY, part, block);
  EXPECT_EQ(lines_with(said, line), 1u) << said;
  EXPECT_EQ(lines_with(said, "[res]") + lines_with(said, "[celltab]") +
                lines_with(said, "[valtab]"),
            1u)
      << said;
  EXPECT_EQ(float_node(1), 0u) << "the second record has no grid";
}

}  // namespace level_cell_table_test
