// A level of living large objects hit, damaged and killed (on the classes level,
// level_classes.h): its script has one more instance, "lives", of a scriptable object, whose
// script, as the level starts and after every class's instance has initialised and enabled its
// object, sends them the messages the game's scripts send through the message natives: a hit of
// the shared table's category-3 record to each, then an amount to each. The large object family's
// damage and death operations sit in their tables where the documents place them (see
// level_lives.cpp), so that a hit that lands takes the object's health and kills it.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_classes.h"

namespace level_lives {

using level_fixture::Gif;

// The category-3 record the hits carry (the fixture's shared row, which is also the shot's damage
// row): its id, and the amount its defaults give (its word +40), more than any living object's
// health (its definition's default of 1).
constexpr s32 HIT_RECORD = level_fixture::SHOT_DEFINITION;
constexpr s32 HIT_AMOUNT = 100;
// The amount each living object is sent.
constexpr s32 AMOUNT = 3;
// The damage and death operations planted in each living class's table: (class, slot, routine);
// the slots, and the large object's own operations.
constexpr u32 SLOT_DAMAGE = 152, SLOT_DIE = 160;
constexpr u32 LOBJ_APPLY_DAMAGE = 0x16e320, LOBJ_DIE = 0x171570;
struct TableOp {
  u32 type, slot, routine;
};
std::vector<TableOp> life_ops();

class LevelLives : public level_classes::LevelClasses {
 protected:
  explicit LevelLives(Gif gif = Gif::NOWHERE) : LevelClasses(gif) {}

  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
};

}  // namespace level_lives
