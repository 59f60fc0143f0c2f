// The level of the script system's and the sound system's ways (level_systems.h), on the real
// code: what the instance "sounds" did as the level started, and after the frames, once its timer
// has resumed it.
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/core/memory.h"
#include "tests/guest/startup/level_systems.h"

namespace level_systems_test {

using namespace level_systems;

class LevelSystemsTest : public LevelSystems {
 protected:
  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }
  f32 globalf(u32 at) { return get_f32(get_u32(guest::VM_BASE) + at); }
  // The sound instances made of event `id` of the level's bank.
  u32 instances_of(u32 id) {
    using namespace guest;
    u32 n = 0;
    for (u32 i = 0; i < get_u32(SOUND_MANAGER + SM_INST_ACTIVE); ++i)
      if (get_u32(get_u32(sound_instance_at(SOUND_MANAGER, i) + SI_EVENT) + SE_ID) == id) ++n;
    return n;
  }
  u32 lamp() { return get_u32(get_u32(guest::VM_BASE) + lamp_ref_ + guest::SINST_NATIVE); }
};

TEST_F(LevelSystemsTest, ItsSoundsAndScriptDoWhatTheyAskAsTheLevelStarts) {
  using namespace guest;
  boot();
  make_play_phase();
  testing::internal::CaptureStderr();
  enter_level();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(instances_of(11), 2u) << "followed and along the path";
  // The two sounds it keeps, each a task of its kind on its object.
  for (auto [at, kind] : {std::pair<u32, u16>{SYS_FOLLOW, TASK_KIND_SOUND_FOLLOW},
                          {SYS_PATH, TASK_KIND_SOUND_LINE}}) {
    const u32 task = global(at);
    ASSERT_NE(task, 0u) << kind;
    EXPECT_EQ(get_u16(task + TASK_KIND), kind);
  }
  // A category's limit, a bus's level.
  bool limited = false;
  for (u32 i = 0; i < get_u32(SOUND_MANAGER + SM_CATEGORY_COUNT); ++i) {
    const u32 cat = SOUND_MANAGER + SM_CATEGORIES + SC_BYTES * i;
    if (get_u32(cat + SC_KEY) == 4) limited = s32(get_u32(cat + SC_MAX)) == 1;
  }
  EXPECT_TRUE(limited);
  EXPECT_EQ(get_u32(SOUND_MANAGER + SM_BUS_COUNT), 1u);
  EXPECT_EQ(get_f32(SOUND_MANAGER + SM_BUSES + SB_VOLUME_L), -6.0f);
  // The notice called its OnNotify with the three values; the methods set and read back.
  EXPECT_EQ(globalf(SYS_NOTIFIED), NOTIFY_A);
  EXPECT_EQ(globalf(SYS_NOTIFIED + 4), NOTIFY_B);
  EXPECT_EQ(global(SYS_NOTIFIED + 8), 1u);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(globalf(SYS_POSITION + 4 * k), SYS_AT[k]) << k;
  EXPECT_EQ(s32(global(SYS_PROPERTY)), SYS_PROPERTY_VALUE);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(get_f32(lamp() + GOBJ_POSITION + 4 * k), LAMP_AT[k]) << k;
  EXPECT_EQ(global(SYS_RESUMED), 0u) << "waiting for its timer";

  testing::internal::CaptureStderr();
  ASSERT_TRUE(frames(8));
  err = testing::internal::GetCapturedStderr();
  // The timer's expiry resumed it: the two sounds stopped, their variables cleared.
  EXPECT_EQ(global(SYS_RESUMED), 1u) << err;
  EXPECT_EQ(global(SYS_FOLLOW), 0u);
  EXPECT_EQ(global(SYS_PATH), 0u);
  EXPECT_EQ(err.find("[script]"), std::string::npos) << err;
  // Each event of the bank was created by its kind (the categories its events name: 1 to 5); the sample of event 8 once only (its two plays within the
  // repeat guard of the one fired as the level started).
  std::set<u32> keys;
  for (u32 i = 0; i < get_u32(SOUND_MANAGER + SM_CATEGORY_COUNT); ++i)
    keys.insert(get_u32(SOUND_MANAGER + SM_CATEGORIES + SC_BYTES * i + SC_KEY));
  for (u32 key = 1; key <= 5; ++key) EXPECT_EQ(keys.count(key), 1u) << key;
  EXPECT_EQ(instances_of(8), 1u) << "repeats refused";
}

// The markup caption drawn in the frames: its colour tag (green 300 keeps its low byte), its icon
// found in the font, placed at the top; the floor's element set listed and drawn in depth order
// (its blend mode writes the frame's alpha).
TEST_F(LevelSystemsTest, ItsMarkupAndDrawTypesAreDrawn) {
  using namespace guest;
  boot();
  make_play_phase();
  testing::internal::CaptureStderr();
  enter_level();
  ASSERT_TRUE(frames(8));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u8(TEXT_TAG_COLOUR), 200u) << err;
  EXPECT_EQ(get_u8(TEXT_TAG_COLOUR + 1), 300u & 0xff);
  EXPECT_EQ(get_u8(TEXT_TAG_COLOUR + 2), 50u);
  const u32 icon = get_u32(TEXT_ICON_FOUND);
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(get_u16(icon + FI_WIDTH), ICON_SIDE);
  EXPECT_EQ(get_u32(TEXT_ICON_PLACE), 1u) << "top";
  EXPECT_EQ(get_u8(RLIST_ALPHA_WRITTEN), 1u);
  EXPECT_EQ(err.find("[render]"), std::string::npos) << err;
}

// The level's texts were laid out and its markup expanded into the tag stack and found an icon of
// its font: its leave leaves the next level no line of its layout, an empty stack (a longer
// expansion would otherwise stand past the next one's text) and no word naming that font's icon.
TEST_F(LevelSystemsTest, ItsLeaveLeavesNoneOfItsLaidOutOrExpandedTexts) {
  using namespace guest;
  auto stack = [this] { return get_words(TEXT_TAG_BUFFERS, TEXT_TAG_BUFFER_BYTES * TEXT_TAG_LEVELS); };
  auto lines = [this] { return get_words(text_line(TEXT_STATE, 0), TL_BYTES * TEXT_MAX_LINES); };
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(8));
  ASSERT_NE(stack(), std::vector<u32>(stack().size(), 0u)) << "the markup expanded";
  ASSERT_NE(lines(), std::vector<u32>(lines().size(), 0u)) << "the texts were laid out";
  ASSERT_NE(get_u32(TEXT_ICON_FOUND), 0u);
  leave_level();
  EXPECT_EQ(stack(), std::vector<u32>(stack().size(), 0u));
  EXPECT_EQ(lines(), std::vector<u32>(lines().size(), 0u)) << "no line names the level's strings";
  EXPECT_EQ(get_u32(TEXT_TAG_DEPTH), 0u);
  EXPECT_EQ(get_u32(TEXT_ICON_FOUND), 0u);
}

// The group of events 1 and 3 (event 7) that the instance plays once its timer resumes it is
// refused while its category holds the one sound the script allows it. A level that lets the
// category hold more makes the group, its record naming its two children; played, it is freed as
// the sound system steps, its record past the active count. The next level, which makes no group,
// finds the group records and their table as a fresh machine's next level.
TEST_F(LevelSystemsTest, ALevelThatMadeASoundGroupLeavesTheNextNoneOfItsRecord) {
  using namespace guest;
  constexpr u32 GROUP_CATEGORY = 4;  // event 7's, as the level's bank gives it
  auto groups = [this] {
    std::vector<u32> words = get_words(SOUND_MANAGER + SM_GROUP_ACTIVE, 8 + 4 * SOUND_GROUP_COUNT);
    const std::vector<u32> records =
        get_words(SOUND_MANAGER + SM_GROUPS, SG_BYTES * SOUND_GROUP_COUNT);
    words.insert(words.end(), records.begin(), records.end());
    return words;
  };
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(8));
  ASSERT_TRUE(play_again(8));
  ASSERT_EQ(global(SYS_RESUMED), 1u);
  const std::vector<u32> fresh = groups();
  leave_level();

  restart();
  boot();
  make_play_phase();
  enter_level();
  sound_category_set_limit(ctx, GROUP_CATEGORY, -1);
  ASSERT_TRUE(frames(8));
  ASSERT_EQ(global(SYS_RESUMED), 1u);
  ASSERT_EQ(get_u32(SOUND_MANAGER + SM_GROUPS + SG_CHILD_COUNT), 2u) << "the group made";
  ASSERT_TRUE(play_again(8));
  level_fixture::expect_fresh_words(groups(), fresh);
}

// Each prop, of its own model draw type, has its model object and instance and is drawn in the
// frames (a draw keeps its camera).
TEST_F(LevelSystemsTest, ItsPropsOfEachModelDrawTypeAreDrawn) {
  using namespace guest;
  boot();
  make_play_phase();
  testing::internal::CaptureStderr();
  enter_level();
  ASSERT_TRUE(frames(8));
  const std::string err = testing::internal::GetCapturedStderr();
  for (u32 i = 0; i < prop_refs_.size(); ++i) {
    SCOPED_TRACE("prop " + std::to_string(i));
    const u32 prop = get_u32(get_u32(VM_BASE) + prop_refs_[i] + SINST_NATIVE);
    ASSERT_NE(prop, 0u);
    const u32 model = get_u32(prop + ST36_MODEL);
    ASSERT_NE(model, 0u);
    EXPECT_NE(get_u32(model + MO_INSTANCE), 0u);
    EXPECT_NE(get_u32(model + MO_CAMERA), 0u) << "never drawn";
  }
  EXPECT_EQ(err.find("[model]"), std::string::npos) << err;
}

// A prop's mesh whose pre-built packet gives, in place of its OFFSET, an UNPACK of 256 V4-5
// elements to address 0 has its draw unpack its batch's words over VU1's data memory below the
// double buffer, where the model renderer keeps its parameters. The level's leave clears VU1's
// data memory, as the machine's start has it; the next level, of whole files, finds nothing of
// it: after its frames VU1's data memory holds what a fresh machine's next level leaves there.
TEST_F(LevelSystemsTest, ALevelWhosePropPacketUnpackedOverTheModelParametersLeavesVu1DataAsAFreshMachines) {
  using namespace guest;
  constexpr int FRAMES = 8;
  constexpr u32 UNPACK_V4_5_256 = 0xff000000;  // with its interrupt bit, as a file may have it
  const std::string PROP = "LEVELS/PROP3.MSH";
  auto vu1_data = [] {
    std::vector<u32> words(VU1_MEM_SIZE / 4);
    std::memcpy(words.data(), g_vu_data[1], VU1_MEM_SIZE);
    return words;
  };
  boot();
  const std::vector<u32> started = vu1_data();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_TRUE(play_again(FRAMES));
  const std::vector<u32> fresh = vu1_data();
  leave_level();

  level_fixture::FileBytes mesh;
  {
    std::ifstream in(root / PROP, std::ios::binary);
    mesh.bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(mesh.bytes.size(), size_t(MRES_ELEMENTS + 4));
  const u32 record = 16 * mesh.r32(MRES_ELEMENTS), packet = mesh.r32(record + MPKT_ADDRESS);
  ASSERT_LT(packet + 12, mesh.bytes.size());
  ASSERT_EQ(mesh.r32(packet + 8) >> 24, 0x02u) << "the packet's OFFSET";
  const std::vector<u8> whole = mesh.bytes;
  mesh.w32(packet + 8, UNPACK_V4_5_256);
  restart();
  std::string err;
  ASSERT_TRUE(entered_over(PROP, mesh.bytes, &err)) << err;
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_NE(vu1_data(), fresh) << "the unpack wrote over VU1's data memory";
  leave_level();
  level_fixture::expect_fresh_words(vu1_data(), started);
  make_file(PROP, whole);
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  level_fixture::expect_fresh_words(vu1_data(), fresh);
}

}  // namespace level_systems_test
