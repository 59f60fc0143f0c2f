// The level of effects (level_effects.h) loaded, played, left and loaded again: the effect data
// is relocated with its behaviours resolved, and the script's effect binds its emitter to the
// effect's definition and stays on the level's object through the frames.
#include <string>
#include <vector>

#include "guest/effects/effects.h"
#include "guest/particles/particles.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_effects.h"
#include "tests/support/level_files.h"

namespace level_effects {
namespace {

namespace gs = guest::startup;

class LevelEffectsTest : public LevelEffects {
 protected:
  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }

  void check_played() {
    using namespace guest;
    const u32 data = get_u32(PS_EFFECT_DATA);
    ASSERT_NE(data, 0u) << "the level's effect data";
    const u32 table = data + get_u32(data + ED_EFFECTS);
    ASSERT_EQ(get_u32(table), EFFECT_ID);
    const u32 def = get_u32(table + 4);
    const u32 emitter = get_u32(def);
    ASSERT_NE(emitter, 0u);
    // The behaviours resolved to functions of the behaviour table.
    for (u32 r : {EMD_A, EMD_B, EMD_D})
      EXPECT_NE(get_u32(get_u32(emitter + r) + BR_FUNCTION), 0u) << r;
    EXPECT_EQ(get_u32(emitter + EMD_C), 0u);
    // The script's effect: its task holds the effect object, started with the effect.
    const u32 node = global(TASK_GLOBAL);
    ASSERT_NE(node, 0u);
    const u32 object = get_u32(node + gs::GROUNDFX_OBJECT);
    ASSERT_NE(object, 0u);
    EXPECT_EQ(get_u32(object + EOBJ_TYPE), EFFECT_ID);
    EXPECT_EQ(get_u32(object + EOBJ_GROUP + FI_DEF), def);
    EXPECT_NE(get_u32(object + EOBJ_GROUP + FI_EMITTERS), 0u) << "its first emitter bound";
  }
};

TEST_F(LevelEffectsTest, EachRecordIsReadInPlayAndAgainAfterTheLevelIsLeft) {
  boot();
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    played();
    check_played();
    leave_level();
  }
}

// The level whose directory may leave out its effect data (type 1002) at a later load, its
// pack's files the same.
class LevelEffectsDropped : public LevelEffectsTest {
 protected:
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    LevelEffects::more_level_files(files, groups);
    files_ = files;
    groups_ = groups;
  }
  void without_effect_data() {
    std::vector<test::DirGroup> groups = groups_;
    for (test::DirGroup& g : groups)
      if (g.key1 == 1 && g.key2 == 0)
        std::erase_if(g.entries, [](const test::DirEntry& e) { return e.type == 1002; });
    make_file("LEVELS/DIR.KEY", test::directory_image(groups));
    make_file("LEVELS/L01.PAK", test::file_pack(files_));
  }
  std::vector<std::string> files_;
  std::vector<test::DirGroup> groups_;
};

// A level left keeps the particle system no word of its memory: no effect data, no free
// particle, no billboard list. The next level, here the same pack loaded where
// the last one was but without its effect data (its load stops before the particle start-up, the
// script loaded), starts its script's effect on none: before, the effect's bind read the left
// level's effect data word, the place where the new pack holds that file unrelocated, and
// followed its offsets into the page at address 0.
TEST_F(LevelEffectsDropped, ALevelWithoutEffectDataBindsNoneOfTheLevelLeft) {
  using namespace guest;
  boot();
  make_play_phase();
  // A first play, so that the next two loads find the heap as each unload leaves it.
  enter_level();
  leave_level();
  enter_level();
  const u32 pack = get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN);
  played();
  check_played();
  leave_level();
  for (u32 word : {PS_EFFECT_DATA, PS_POOL_BASE, PS_FREE_PARTICLES, PS_BILLBOARD_LIST0,
                   PS_BILLBOARD_SORT, PS_BILLBOARD_LIST1})
    EXPECT_EQ(get_u32(word), 0u) << std::hex << word;

  without_effect_data();
  enter_level();
  ASSERT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), pack) << "loaded where the last one was";
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level plays on";
  EXPECT_EQ(get_u32(PS_EFFECT_DATA), 0u);
  EXPECT_EQ(global(TASK_GLOBAL), 0u) << "the script's effect started on nothing";
  ASSERT_TRUE(frames(30));
  leave_level();
}

}  // namespace
}  // namespace level_effects
