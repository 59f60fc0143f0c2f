// A level of keyed records, on the level fixture's machine (level_fixture.h): tables of their own
// for categories 0, 6, 21, 22 and 23 (the level's start selects settings record 0 of category 21
// and scales categories 0 and 6 by its factors, selects category 22's record of the stage's name
// and gives cue 0 its definition of category 23); the value tables of kind-0 record 1, built as the
// level starts: a byte grid (a cell table under 400, 401 and 402) over the item list of a keyed
// data entry (type 100) and its sub-list (type 101), and a float grid (a cell table under 403)
// whose rows name category 0's record; the navigation mesh (type 1004), loaded as the level
// starts, whose switch and link the script sets; a cue table (type 10001, group (28, 1)) whose
// cue the script plays; a track set (type 10000, group (27, 1)) the script queues on a music
// channel, which opens the stream of its first command in the frames; and one entry each of types 4, 151, 7,
// 8010 and 8600, made by the directory.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_fixture.h"

namespace level_keyed {

using level_fixture::Gif;

// Category 0's record: its id and name, the value its scale multiplies (its switch on); category
// 6's record and its base; settings record 0's factors for the two categories.
constexpr s32 HERO_ID = 1;
constexpr const char* HERO_NAME = "Hero";
constexpr s32 HERO_COUNT = 10, RULE_ID = 1, RULE_BASE = 10;
constexpr f32 SCALE_0 = 2.0f, SCALE_6 = 3.0f;
// Category 22's record, named after the level's stage, which the level's start selects, and its
// first list; category 23's definition of cue 0, which the cue records take as the level starts,
// and its first character's lines.
constexpr const char* NAMED_RECORD = "L01";
constexpr const char* NAMED_LIST = "4";
constexpr s32 NAMED_LIST_FIRST = 4;
constexpr const char* CUE_LINES = "2";
// The value tables' record (group (0, VALUE_RECORD)), the byte grid's row name (an item of the
// item list and of its sub-list 1) and the value it holds in header column HEADER_COLUMN, and the
// float grid's value for the category-0 record.
constexpr u32 VALUE_RECORD = 1;
constexpr const char* ROW_NAME = "Row1";
constexpr s32 HEADER_COLUMN = 2, BYTE_VALUE = 7;
constexpr f32 FLOAT_VALUE = 2.5f;
// The navigation mesh: its region and link; the script sets switch 1 (index 0) to 1 and makes
// link 1 (index 0) inactive.
constexpr s32 NAV_REGION = 1;
// The cue table's group and its cue; the script also plays one of a group the level lacks.
constexpr u32 CUE_GROUP = 1, CUE_KEY = 5, NO_CUE_GROUP = 2;
// The track set (type 10000, group (27, TRACK_GROUP)) the script queues on its music channel: its
// command list and the track its command plays.
constexpr u32 TRACK_GROUP = 1, TRACK_CHANNEL = 0, TRACK_LIST = 3, TRACK_NUMBER = 0x100;

class LevelKeyed : public level_fixture::LevelMachine {
 protected:
  explicit LevelKeyed(Gif gif = Gif::NOWHERE) : LevelMachine(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;

  // The record of the level's slot under the group {key1, key2} and id.
  u32 record(u32 key1, u32 key2, u32 id);
  // The hash of the column whose name the game's data holds at `column` (a name of our own,
  // planted there).
  u32 column(u32 at);
};

}  // namespace level_keyed
