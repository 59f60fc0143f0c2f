// The level of keyed records (level_keyed.h) loaded, played, left and loaded again: each of its
// records is read in play. Settings record 0 is selected and scales categories 0 and 6; category
// 0's block list gives its record an element; the value tables are built from the cell tables
// and the keyed data entries; the navigation mesh is loaded and its switch and link set; the cue
// table holds its row and the script's cue of it is found (the cue of a group the level lacks is
// logged); the directory made an object of each of the plain types over its file.
#include <string>
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/cue_queue.h"
#include "guest/small_systems/named_records.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/tables/nav_mesh.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_keyed.h"

namespace level_keyed {
namespace {

namespace gs = guest::startup;

class LevelKeyedTest : public LevelKeyed {
 protected:
  // The lines of the game's log ring that start with `text`.
  size_t logged(const std::string& text) {
    constexpr u32 RING = 0x3bdb50, OLDEST = RING + 20, CURRENT = RING + 24, SLOTS = RING + 64;
    size_t n = 0;
    for (u32 i = get_u32(OLDEST); i != get_u32(CURRENT); i = (i + 1) % 200)
      n += get_string(SLOTS + 128 * i, 128).starts_with(text);
    return n;
  }
  // The value tables' node of list k for the record.
  u32 node(u32 k) {
    for (u32 n = get_u32(guest::VALTAB_HEADS + 4 * k); n != 0; n = get_u32(n + guest::VTN_NEXT))
      if (get_u32(n + guest::VTN_ID) == VALUE_RECORD) return n;
    return 0;
  }

  // The log ring's lines of the missing group's cue before the level was entered.
  size_t missing_before = 0;

  void check_played() {
    using namespace guest;
    // The settings and the categories they scale.
    const u32 settings = get_u32(TABLE21_SELECTED);
    ASSERT_NE(settings, 0u);
    EXPECT_EQ(get_u32(settings + T21_ID), 0u);
    const u32 hero = get_u32(TABLE0_RECORDS);
    ASSERT_NE(hero, 0u);
    EXPECT_EQ(s32(get_u32(hero + T0_ID)), HERO_ID);
    EXPECT_EQ(get_string(hero + T0_NAME), HERO_NAME);
    EXPECT_EQ(s32(get_u32(hero + T0_SCALED)), s32(f32(HERO_COUNT) * SCALE_0));
    const u32 rule = get_u32(TABLE6_RECORDS);
    ASSERT_NE(rule, 0u);
    EXPECT_EQ(s32(get_u32(rule + T6_SCALED)), s32(f32(RULE_BASE) * SCALE_6));
    // The named record of the stage's name, its list; cue 0's definition and its lines.
    const u32 named = get_u32(NAMEDREC_SELECTED);
    ASSERT_NE(named, 0u);
    EXPECT_EQ(get_string(named + NREC_NAME), NAMED_RECORD);
    EXPECT_EQ(s32(get_u32(named + NREC_LIST_A)), NAMED_LIST_FIRST);
    const u32 cue_records = get_u32(CUEQ_RECORDS);
    ASSERT_NE(cue_records, 0u);
    const u32 cue_def = get_u32(cue_records + CREC_DEF);
    ASSERT_NE(cue_def, 0u);
    EXPECT_EQ(s32(get_u32(cue_def + CDEF_ID)), 0);
    EXPECT_EQ(get_string(get_u32(cue_def + CDEF_LINES)), CUE_LINES);
    // Category 0's element.
    ASSERT_EQ(get_u32(hero + T0_ELEMENT_COUNT), 1u);
    const u32 element = get_u32(hero + T0_ELEMENTS);
    ASSERT_NE(element, 0u);
    EXPECT_EQ(get_u32(element + T0EL_WORD_COUNT), 2u);
    EXPECT_EQ(get_u32(element + T0EL_WORDS + 4), 12u);
    EXPECT_EQ(get_f32(element + T0EL_VECTOR + 16), 5.0f);
    // The byte grids (lists 0 to 2): the item's sub-list holds the row, its value in its column.
    for (u32 k = 0; k < 3; ++k) {
      SCOPED_TRACE("byte grid " + std::to_string(k));
      const u32 n = node(k);
      ASSERT_NE(n, 0u);
      const u32 per_item = get_u32(n + VTN_DATA);
      ASSERT_NE(per_item, 0u);
      const u32 q = get_u32(per_item);
      ASSERT_NE(q, 0u) << "the item's grid";
      EXPECT_EQ(get_u32(q + BGRID_COUNT), 1u);
      ASSERT_EQ(get_u32(q + BGRID_COLUMNS), u32(HEADER_COLUMN + 1));
      EXPECT_EQ(get_u8(get_u32(q + BGRID_BYTES_PTR) + u32(HEADER_COLUMN)), u32(BYTE_VALUE));
    }
    // The float grid (list 3): its row is category 0's record.
    const u32 n = node(3);
    ASSERT_NE(n, 0u);
    const u32 g = get_u32(n + VTN_DATA);
    ASSERT_NE(g, 0u);
    EXPECT_EQ(get_u32(g + FGRID_ROWS), 1u);
    EXPECT_EQ(get_u32(g + FGRID_COLUMNS), 1u);
    EXPECT_EQ(s32(get_u32(get_u32(g + FGRID_IDS))), HERO_ID);
    EXPECT_EQ(get_f32(get_u32(g + FGRID_VALUES)), FLOAT_VALUE);
    // The navigation mesh: loaded, its switch set (its region's second variant, one square) and
    // its link made inactive by the script.
    ASSERT_NE(res_is_loaded(ctx), 0u);
    EXPECT_EQ(res_switch_get(ctx, 0), 1);
    ASSERT_EQ(res_link_count(ctx), 1);
    EXPECT_EQ(get_u8(res_link_get(ctx, 0) + NLINK_ACTIVE), 0u);
    const u32 region = res_region_find(ctx, NAV_REGION);
    ASSERT_NE(region, 0u);
    EXPECT_EQ(res_region_tri_count(ctx, region), 2);
    // The cue table: its one row; the script's cue found there, none for the missing group.
    const u32 cues = record(28, CUE_GROUP, 10001);
    ASSERT_NE(cues, 0u);
    EXPECT_EQ(get_u32(cues + 24), 1u);
    EXPECT_EQ(get_u32(cues + 28), get_u32(cues + gs::RES_DATA) + 16);
    EXPECT_EQ(logged("no cue table " + std::to_string(CUE_GROUP)), 0u);
    EXPECT_EQ(logged("no cue table " + std::to_string(NO_CUE_GROUP) + " "), missing_before + 1);
    // The track set on the music channel: its first track table pending.
    const u32 set = get_u32(record(27, TRACK_GROUP, 10000) + gs::RES_DATA);
    ASSERT_NE(set, 0u);
    const u32 channel = sound_channel_at(SOUND_MANAGER, TRACK_CHANNEL);
    EXPECT_EQ(get_u32(channel + SCH_TRACK_SET), set);
    const u32 table = get_u32(set + GT_GROUP_SLOTS);
    EXPECT_EQ(get_u32(channel + SCH_PENDING_TABLE), table);
    // Its first command list's play command opened its track's stream (its value, relocated as
    // the grouped table's references are, names the track); the channel waits for it.
    EXPECT_EQ(s32(get_u32(channel + SCH_STATE)), SCH_STARTED);
    const u32 stream = get_u32(channel + SCH_NEXT);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(get_string(stream + SS_NAME), "TRACK" + std::to_string(set + TRACK_NUMBER));
    // The module answered its allocation and its status: its voice, and it has failed (the
    // level's AUDIO folder holds no segment of the track; level_streams_test plays one).
    EXPECT_NE(get_u32(stream + SS_VOICE), 0u);
    EXPECT_EQ(s16(get_u16(stream + SS_STATUS)), 1) << "failed, not opening";
    // The plain types: an object over each one's file.
    for (u32 type : {4u, 151u, 7u, 8010u, 8600u}) {
      const u32 o = record(30, 0, type);
      ASSERT_NE(o, 0u) << type;
      EXPECT_EQ(get_u32(o) , res_type_class(type)) << type;
      EXPECT_EQ(get_u8(get_u32(o + gs::RES_DATA)), u8(type)) << type;
    }
  }
};

TEST_F(LevelKeyedTest, EachRecordIsReadInPlayAndAgainAfterTheLevelIsLeft) {
  boot();
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    missing_before = logged("no cue table " + std::to_string(NO_CUE_GROUP) + " ");
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    played();
    check_played();
    leave_level();
  }
}

}  // namespace
}  // namespace level_keyed
