// The level of the classes' lives (level_types.h) loaded, played and left, twice: each switched
// class's object, which its script enabled, disabled and enabled again as the level started, is
// enabled.
#include <string>

#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_types.h"
#include "tests/support/script_asm.h"

namespace level_types {
namespace {

class LevelTypesTest : public LevelTypes {
 protected:
  // The loaded script's static instance named `name`, or 0.
  u32 instance(const std::string& name) {
    const u32 table = get_u32(guest::SCRIPT_STATICS);
    const u32 hash = test::script_hash(name);
    for (u32 i = 0; i < get_u32(table); ++i) {
      const u32 p = get_u32(table + 4 + 4 * i);
      if (get_u32(p + guest::SINST_NAME_ID) == hash) return p;
    }
    return 0;
  }
};

TEST_F(LevelTypesTest, EachSwitchedClassIsEnabledByItsScript) {
  boot();
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    played();
    for (const Switched& s : switched_classes()) {
      SCOPED_TRACE(level_classes::entry_name(s.type));
      const u32 inst = instance(level_classes::instance_name(s.type));
      ASSERT_NE(inst, 0u);
      const u32 object = get_u32(inst + guest::SINST_NATIVE);
      ASSERT_NE(object, 0u);
      EXPECT_NE(guest::scriptable_is_enabled(ctx, object), 0u);
    }
    leave_level();
  }
}

}  // namespace
}  // namespace level_types
