// A level of living large objects hit, damaged and killed (on the classes level,
// level_classes.h): its script has one more instance, "lives", of a scriptable object, whose
// script, as the level starts and after every class's instance has initialised and enabled its
// object, sends them the messages the game's scripts send through the message natives: a hit of
// the shared table's category-3 record to some of them, one by one, and an amount to each; it has
// others die through their class's death method, and it works the controlled objects' candidate
// lists through the list natives while they live; then, once a one-shot timer has let a few frames
// place the collision bodies in their pool, it hits every object whose body lies in a box round
// the room. The large object family's damage and death operations sit in their tables where the
// documents place them (see level_lives.cpp), so that a hit that lands takes the object's health
// and kills it.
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
// The hits one by one carry a record of the level's own table of category 3 (which also holds the
// shared row), of a timed reaction of REACTION_REPEATS repetitions of REACTION_DAMAGE, one each
// REACTION_INTERVAL seconds, of hit flags (a strength, a second event, a stagger of
// STAGGER_TIME seconds, the nearby and the far events) and contact flags (the notice's and the
// piercing one).
constexpr s32 REACTION_RECORD = HIT_RECORD + 1;
constexpr s32 REACTION_REPEATS = 2, REACTION_DAMAGE = 1;
constexpr f32 REACTION_INTERVAL = 0.02f, STAGGER_TIME = 0.05f;
constexpr u32 REACTION_HIT_FLAGS = 0x2 | 0x40 | 0x2000 | 0x100000 | 0x200000;
constexpr u32 REACTION_CONTACT_FLAGS = 0x4 | 0x20;
// The amount each living object is sent.
constexpr s32 AMOUNT = 3;
// The classes whose objects are hit one by one as the level starts, those that die by their
// death method then; the others' objects are hit through the box.
std::vector<u32> hit_at_start();
std::vector<u32> die_by_method();
// What the script does to the controlled objects' candidate lists as the level starts, while they
// live, in this order: to the lists `list` selects (0, 1, or 3 for all) of the holder's object,
// the key's object pushed (to the front) or removed, or those lists cleared; then every registered
// controlled object forgets the object of class FORGOTTEN, and for FORGET_TIME seconds the one of
// FORGOTTEN_FOR_A_WHILE.
struct ListStep {
  enum Op { PUSH, REMOVE, CLEAR } op;
  u32 holder, key;
  s32 list;
};
std::vector<ListStep> list_steps();
constexpr u32 FORGOTTEN = 9, FORGOTTEN_FOR_A_WHILE = 10;
constexpr f32 FORGET_TIME = 0.5f;
// Then, before the box: the object of class WARPED warped to the room's centre (a controlled
// object: its key rings and its partner's cleared), WORD456 in the word +456 of WORD456_OF's, and
// HELD's held by HOLDER's and let go (its body taken away and made again).
constexpr u32 WARPED = 2, WORD456_OF = 1, WORD456 = 5, HELD = 12, HOLDER = 11;
// The wait before the box (seconds), the box's centre and sizes (x, z, y).
constexpr f32 BOX_WAIT = 0.05f;
constexpr f32 BOX_CENTRE[3] = {0.0f, 0.0f, 0.0f};
constexpr f32 BOX_SIZE = 400.0f;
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
  void more_level_files(std::vector<std::string>& files, std::vector<test::DirGroup>& groups) override;
  // Room in the body pool for every living object's collision body.
  u32 pool_capacity(u32 k) const override;
};

}  // namespace level_lives
