// The level of the classes' lives (level_types.h) loaded, played and left, twice: each switched
// class's object, which its script enabled, disabled and enabled again as the level started, is
// enabled (the world prop waits for its world item, which it has none of), and the enabled
// objects' per-frame callbacks ran.
#include <string>

#include "guest/script/script.h"
#include "guest/script_types_4/st29.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_types.h"
#include "tests/support/script_asm.h"

namespace level_types {
namespace {

constexpr u32 WORLD_PROP = 35, AREA = 29;

class LevelTypesTest : public LevelTypes {};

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
      const u32 object = object_of(s.type);
      ASSERT_NE(object, 0u);
      EXPECT_EQ(guest::scriptable_is_enabled(ctx, object) != 0, s.type != WORLD_PROP);
    }
    // The area object's enable clears its countdown; its update, once it has run out, starts the
    // retry delay again, and the frames after count it down.
    const f32 countdown = get_f32(object_of(AREA) + guest::ST29_COUNTDOWN);
    EXPECT_GT(countdown, 0.0f);
    EXPECT_LE(countdown, guest::ST29_RETRY_DELAY);
    leave_level();
  }
}

}  // namespace
}  // namespace level_types
