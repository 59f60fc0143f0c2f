// The shot a level's script fires, on the real code: the machine comes up with the kind objects'
// tables as the executable holds them (tests/guest/kind_objects/kind_tables.h) and two words of
// the kind-3 table that the binding step refuses, the level loads, and the kind-6 object the
// script launches flies straight ahead over the frames, speeding up by v^2 dt / 4 each frame from
// 2, through the update pass and the operations its tables reach.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). What reaches the GIF goes nowhere: the picture is the level run test's.
#include <string>

#include "guest/kind_objects/kind_objects.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "guest/world/world_image.h"
#include "tests/guest/startup/level_fixture.h"

namespace level_shot_test {

using namespace level_fixture;

class LevelShot : public LevelMachine {
 protected:
  LevelShot() : LevelMachine(Gif::NOWHERE) {}
  static size_t lines_with(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(LevelShot, TheScriptsShotSpeedsUpInAStraightLineOverTheFrames) {
  using namespace guest;
  // A word of 0 and one outside the executable's code, in slots no part of this level calls.
  put_u32(KOB3_VTABLE_ADDRESS + K3_SLOT_ON_TAIL_HIT, 0);
  put_u32(KOB3_VTABLE_ADDRESS + K3_SLOT_DEFLECT_TAIL, 0x00080000);
  testing::internal::CaptureStderr();
  boot();
  const std::string booted = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines_with(booted, "[bind] kobj"), 2u) << booted;
  EXPECT_NE(booted.find("[bind] kobj3_on_tail_hit: slot +116 of table 0x00394570 holds 0: not bound\n"),
            std::string::npos) << booted;
  EXPECT_NE(booted.find("[bind] kobj3_deflect_tail: slot +112 of table 0x00394570 holds 0x00080000, "
                        "outside the executable's code: not bound\n"),
            std::string::npos) << booted;
  EXPECT_FALSE(guest_function_exists(0x00080000));

  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  const u32 shot = get_u32(mem_load32(VM_BASE) + SHOT_GLOBAL);
  ASSERT_EQ(shot, KSLOT_BLOCKS) << "the first slot's block";
  EXPECT_EQ(get_u32(shot + KOB_VTABLE), KOB6_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(shot + KOB_DEFINITION), table_find_5(ctx, SHOT_DEFINITION));
  EXPECT_EQ(get_u32(get_u32(shot + KOB_DEFINITION) + KDEF_KIND), SHOT_KIND);
  EXPECT_EQ(get_u32(shot + KOB_OWNER), get_u32(get_u32(get_u32(SCRIPT_STATICS) + 4) + SINST_NATIVE));
  EXPECT_EQ(get_u32(shot + KOB_STATE), KOB_STATE_FLIGHT);
  EXPECT_NEAR(get_f32(shot + KOB_SPEED), 2.0f, 1e-5f);
  EXPECT_NEAR(get_f32(shot + KOB_POSITION + 8), SHOT_FROM[2], 1e-5f);

  // Each frame the update pass runs its update: the step it took is its running time's growth.
  f32 speed = get_f32(shot + KOB_SPEED), time = get_f32(shot + KOB_RUN_TIME);
  int moved = 0;
  for (int frame = 1; frame <= 8; ++frame) {
    SCOPED_TRACE(frame);
    const test::Vec4 before = get_vec4(shot + KOB_POSITION);
    ASSERT_TRUE(frames(1));
    const f32 dt = get_f32(shot + KOB_RUN_TIME) - time;
    time = get_f32(shot + KOB_RUN_TIME);
    if (dt == 0.0f) continue;
    ++moved;
    speed = speed + speed * speed * dt / 4.0f;
    EXPECT_NEAR(get_f32(shot + KOB_SPEED), speed, 1e-4f);
    const test::Vec4 after = get_vec4(shot + KOB_POSITION);
    EXPECT_NEAR(after[1] - before[1], -speed * dt, 1e-4f);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
  }
  EXPECT_GE(moved, 6);
  EXPECT_GT(get_f32(shot + KOB_SPEED), 2.0f);
  EXPECT_EQ(get_u32(shot + KOB_STATE), KOB_STATE_FLIGHT);
  leave_level();
}

}  // namespace level_shot_test
