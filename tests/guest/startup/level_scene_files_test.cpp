// The level of scenes and routines (level_scenes.h) loaded over a changed file, played and left:
// a scene record the load refused, a scene file whose scene takes the camera over or ends at
// once. Each plays on: no run ends, nothing reaches the page at address 0, and what needs the
// part that is missing is left out with one line.
//
// Game data no document gives, left as the level plants it: the static fixed controller's table
// of virtual operations (0x393110) and the name operation of the named-event message's table
// (0x395410 +12) hold 0.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_scenes.h"
#include "tests/support/low_memory.h"

namespace level_scenes {
namespace {

constexpr int FRAMES = 8;

class LevelSceneFilesTest : public LevelScenes {
 protected:
  std::vector<u8> file(const std::string& name) {
    std::ifstream in(root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }
};

// A changed word of a level file, or (offset NONE) the file cut to its first 8 bytes.
constexpr u32 NONE = 0xffffffff;

TEST_F(LevelSceneFilesTest, AChangedSceneFilePlaysOnWithOneLine) {
  using namespace guest;
  const struct {
    const char* what;
    const char* name;
    u32 offset, value;
    const char* line;  // the one line the change gives
    u32 started;       // SceneStart's answer for the scene record's scene
  } cases[] = {
      {"the scene record cut to 8 bytes: refused, its scene is none", "LEVELS/SCENE0.SEQ", NONE,
       0, "[seq] a scene request of no scene", 0},
      {"the scene record's chain past its bytes: refused", "LEVELS/SCENE0.SEQ", 0x0c, 0x7fffffff,
       "[seq] a scene request of no scene", 0},
      {"the scene file's world and input bytes set: the camera goes to the fixed controller, "
       "whose table holds no activate operation",
       SCENE_FILE, guest::SEQSCENE_WORLD_ITEM & ~3u, 0xffffffff, "has no activate operation", 1},
      {"the scene file's wait of no time: the scene ends at once, and its end reaches the scene "
       "player, which asks the message's name through a table word of 0",
       SCENE_FILE, 0x24, 0, "have no operation at +12", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    restart();
    std::vector<u8> bytes = file(k.name);
    ASSERT_GT(bytes.size(), 8u);
    if (k.offset == NONE) {
      bytes.resize(8);
    } else {
      ASSERT_LE(k.offset + 4, bytes.size());
      level_fixture::FileBytes f{bytes};
      f.w32(k.offset, k.value);
      bytes = f.bytes;
    }
    test::low_page_plant();
    std::string err;
    ASSERT_TRUE(entered_over(k.name, bytes, &err)) << "the level loaded\n" << err;
    testing::internal::CaptureStderr();
    const bool ran = frames(FRAMES);
    err += testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran) << err;
    EXPECT_EQ(lines_with(err, k.line), 1u) << err;
    EXPECT_EQ(global(STARTED_GLOBAL), k.started) << "SceneStart's answer";
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES) << "nothing written in the page at 0";
    leave_level();
  }
}

}  // namespace
}  // namespace level_scenes

namespace level_scenes {
namespace {

// The level's world start (its stand-in for the application's, which starts the sequencer first)
// hands the application object on to the engine's world start, whose hook is the application's
// (the pass reset): not the sequencer's host, whose table the sequencer's start had just called
// through, whose operation at the hook's place finds an object by whatever key was left over.
TEST_F(LevelSceneFilesTest, TheWorldStartCallsTheApplicationsHook) {
  using namespace guest;
  boot();
  make_play_phase();
  std::vector<u32> hooked;
  on_call(0x274410, [&hooked](GuestContext& c) {
    hooked.push_back(reg_u32(c, R_A0));
    hook_pass_reset(c);
  });
  on_call(0x151da0, [](GuestContext& c) {
    ADD_FAILURE() << "the sequencer host's find of a scene object at the world start";
    seqhost_stb_find(c, reg_u32(c, R_A0), reg_u32(c, R_A1));
  });
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  ASSERT_EQ(hooked.size(), 1u) << "the world start's hook, once";
  EXPECT_EQ(hooked[0], get_u32(APP_OBJECT)) << "on the application object";
}

}  // namespace
}  // namespace level_scenes
