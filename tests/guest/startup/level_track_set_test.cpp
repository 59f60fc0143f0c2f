// The level of keyed records (level_keyed.h) loaded over a changed track set, the set its script
// queues on a music channel, played and left. A count of the set's tables, of a table's command
// lists or of a list's commands of 0 or below, or a list's offset of 0, leaves the channel no
// command to open: no stream is opened, nothing reaches the page at address 0, and the frames
// play on, with one line.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_keyed.h"
#include "tests/support/low_memory.h"

namespace level_keyed {
namespace {

constexpr int FRAMES = 8;
// The track set's records as the level writes it: its one table at 0x20, that table's one list
// at 0x30, that list's one command at 0x40.
constexpr u32 TABLE = 0x20, LIST = 0x30;

class LevelTrackSetTest : public LevelKeyed {
 protected:
  std::vector<u8> file(const std::string& name) {
    std::ifstream in(root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(LevelTrackSetTest, ATrackSetWithoutItsFirstCommandOpensNoStream) {
  using namespace guest;
  const struct {
    const char* what;
    u32 offset, value;
    const char* line;
  } cases[] = {
      {"no table", GT_GROUPS, 0, "none at 0: nothing queued"},
      {"a table count of -1", GT_GROUPS, 0xffffffff, "none at 0: nothing queued"},
      {"a table count below 0", GT_GROUPS, 0x80000000, "none at 0: nothing queued"},
      {"the table at the set's own header, of no list", GT_GROUP_SLOTS, 0,
       "has no first command"},
      {"a table of no list", TABLE + GG_SETS, 0, "has no first command"},
      {"a table of a list count below 0", TABLE + GG_SETS, 0x80000000, "has no first command"},
      {"a list at the set's own header", TABLE + GG_SET_SLOTS, 0, "has no first command"},
      {"a list of no command", LIST + GS_ITEMS, 0, "has no first command"},
      {"a list of a command count of -1", LIST + GS_ITEMS, 0xffffffff, "has no first command"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    restart();
    level_fixture::FileBytes f{file("LEVELS/TRACKS.SET")};
    ASSERT_LE(k.offset + 4, f.bytes.size());
    f.w32(k.offset, k.value);
    test::low_page_plant();
    std::string err;
    ASSERT_TRUE(entered_over("LEVELS/TRACKS.SET", f.bytes, &err)) << "the level loaded\n" << err;
    testing::internal::CaptureStderr();
    const bool ran = frames(FRAMES);
    err += testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran) << err;
    EXPECT_EQ(lines_with(err, k.line), 1u) << err;
    const u32 channel = sound_channel_at(SOUND_MANAGER, TRACK_CHANNEL);
    EXPECT_EQ(get_u32(channel + SCH_NEXT), 0u) << "no stream opened";
    EXPECT_EQ(get_u32(channel + SCH_CURRENT), 0u);
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES) << "nothing written in the page at 0";
    leave_level();
  }
}

}  // namespace
}  // namespace level_keyed
