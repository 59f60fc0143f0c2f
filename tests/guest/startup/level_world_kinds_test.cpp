// The world level's kind objects (level_world_kinds.h), on the real code: launched as the level
// starts, each flies, collides and ends as its definition says within the frames a sweep plays.
#include <string>

#include "guest/kind_objects/kind_objects.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_world.h"
#include "tests/guest/startup/level_world_kinds.h"

namespace level_world_kinds_test {

using namespace level_world;

class LevelWorldKinds : public WorldLevel {
 protected:
  // The kind object of definition `id` on the slot pool's used list, or 0.
  u32 live(s32 id) {
    using namespace guest;
    for (u32 s = get_u32(KSLOT_USED + 4); s != 0; s = get_u32(s + KSLOT_NEXT)) {
      const u32 o = get_u32(s + KSLOT_OBJECT), def = o != 0 ? get_u32(o + KOB_DEFINITION) : 0;
      if (def != 0 && s32(get_u32(def)) == id) return o;
    }
    return 0;
  }
  // The kind objects the level's start made, each once (the launches' results).
  u32 made(s32 id) {
    for (u32 o : made_)
      if (get_u32(o + guest::KOB_DEFINITION) != 0 &&
          s32(get_u32(get_u32(o + guest::KOB_DEFINITION))) == id)
        return o;
    return 0;
  }
  // The level entered and played for a sweep's eight frames; the objects it made noted after the
  // first.
  void play() {
    boot();
    make_play_phase();
    testing::internal::CaptureStderr();
    enter_level();
    ASSERT_TRUE(frames(1));
    for (const KindShot& k : KIND_SHOTS) made_.push_back(live(k.id));
    ASSERT_TRUE(frames(7));
    err_ = testing::internal::GetCapturedStderr();
  }
  std::vector<u32> made_;
  std::string err_;
};

TEST_F(LevelWorldKinds, EachShotFliesAndEndsAsItsDefinitionSays) {
  using namespace guest;
  play();
  if (HasFatalFailure()) return;
  enum Outcome { ZONE, PIECES, ENDED };
  const std::pair<s32, Outcome> cases[] = {
      {SHOT_ZONE, ZONE},      {SHOT_BOUNCE, ENDED},   {SHOT_HOMING, ENDED},
      {SHOT_LEADING, PIECES}, {SHOT_TAILED, PIECES},  {SHOT_TAILED_5, PIECES},
      {SHOT_CURVED, ENDED},   {SHOT_PIECES, PIECES},  {SHOT_LOB, ENDED},
      {SHOT_HIT, ENDED}};
  for (const auto& [id, outcome] : cases) {
    SCOPED_TRACE(id);
    const u32 o = made(id);
    ASSERT_NE(o, 0u) << "launched";
    EXPECT_EQ(get_u32(get_u32(o + KOB_DEFINITION) + KDEF_KIND), [shot = id] {
      for (const KindShot& k : KIND_SHOTS)
        if (k.id == shot) return k.kind;
      return 99u;
    }());
    switch (outcome) {
      case ZONE:
        EXPECT_EQ(live(id), o);
        EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_ZONE) << "its timer ran out, its zone pulses";
        EXPECT_NE(get_u32(o + KOB_SOUND), 0u) << "its looping sound";
        break;
      case PIECES:
        EXPECT_EQ(live(id), o);
        EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_PIECES) << "broken apart";
        EXPECT_EQ(get_u32(o + KOB_BODY_NODES), 2u) << "a piece for each of the urn's parts";
        EXPECT_GT(get_f32(o + KOB_LIFETIME), 5.0f) << "five more seconds for its pieces";
        break;
      case ENDED:
        EXPECT_EQ(live(id), 0u) << "finished and released";
        break;
    }
  }
  // The bodies near the zone shot's impact heard of its area damage: the messages the parts of
  // the props that have no message operation do not take.
  EXPECT_NE(err_.find("message of kind 14"), std::string::npos) << err_;
  // The shot into the box told the box's object of the hit (kind 13) and, as its definition asks,
  // the object behind it (kind 17).
  EXPECT_NE(err_.find("message of kind 13"), std::string::npos) << err_;
  EXPECT_NE(err_.find("message of kind 17"), std::string::npos) << err_;
}

}  // namespace level_world_kinds_test
