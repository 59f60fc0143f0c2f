// A level of the classes' lives, on the classes level (level_classes.h): besides what that level
// does, each instance of a class a script can bind but whose object the classes level only makes
// (not the large object's family, which lives there already) is enabled by its script as the
// level starts, disabled and enabled again, so that the class's enable and disable operations
// and what an enabled object does each frame (its per-frame callbacks) run. The breakable props
// (ScriptType34, 37) are first defined from the statue's key pair, and the pursuer (ScriptType53)
// loads its model from it; the world prop (ScriptType35) stays disabled, as it has no world item.
// The per-frame callback constants the enables copy, the pursuer's step table and the pools'
// sizes are planted as level_types.cpp says.
#pragma once
#include <vector>

#include "tests/guest/startup/level_classes.h"

namespace level_types {

using level_fixture::Gif;

// The classes whose instances the level enables, and the registrations of their "Enable" and
// "Disable" methods: a member constant that selects nothing in the classes level where the class
// has one, else the last ones.
struct Switched {
  u32 type;
  u32 enable, disable;  // registrations
};
std::vector<Switched> switched_classes();
// The level table's pool sizes (subscriptions, collision volumes, bodies, links): enough for
// every enabled object's parts.
constexpr u32 POOL_CAPACITY[4] = {48, 40, 40, 16};

class LevelTypes : public level_classes::LevelClasses {
 protected:
  explicit LevelTypes(Gif gif = Gif::NOWHERE) : LevelClasses(gif) {}

  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
  u32 pool_capacity(u32 k) const override;
};

}  // namespace level_types
