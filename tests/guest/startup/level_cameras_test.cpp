// The level of camera records (level_cameras.h) loaded, played, left and loaded again: the path
// camera controller is made over the parameter record of the script image, holds its points and
// is the camera director's active controller; its steps put the camera on the path.
#include <vector>

#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_cameras.h"

namespace level_cameras {
namespace {

class LevelCamerasTest : public LevelCameras {
 protected:
  // The controller selector the script made (the listed object of its class).
  u32 selector() {
    u32 o = get_u32(guest::startup::G_OBJLIST_HEAD);
    for (u32 n = 0; o != 0 && n < 64; o = get_u32(o), ++n)
      if (get_u32(o + guest::GOBJ_DESCRIPTOR) == guest::ST22_CLASS) return o;
    return 0;
  }

  void check_played() {
    using namespace guest;
    using namespace guest::state_classes_2;
    const u32 object = selector();
    ASSERT_NE(object, 0u);
    const u32 ctrl = get_u32(object + ST22_CONTROLLER);
    ASSERT_NE(ctrl, 0u);
    EXPECT_EQ(get_u32(ctrl), PCC_TABLE);
    const u32 set = objslot_get(ctx, 0);
    ASSERT_NE(set, 0u);
    EXPECT_EQ(get_u32(set + PCS_ACTIVE), ctrl) << "the director's active controller";
    // The path of the record's points.
    ASSERT_EQ(get_u32(ctrl + PCC_PATH + SPATH_COUNT), u32(PATH.size()));
    for (u32 i = 0; i < PATH.size(); ++i)
      for (u32 k = 0; k < 3; ++k)
        EXPECT_EQ(get_f32(ctrl + PCC_PATH + SPATH_POINTS + 16 * i + 4 * k), PATH[i][k]) << i << " " << k;
    // Its restart frames are over; the camera stands on the path, at its height.
    EXPECT_EQ(s32(get_u32(ctrl + PCC_SETTLE)), 0);
    EXPECT_EQ(get_f32(set + PCS_EYE + 8), PATH_Z);
    EXPECT_GE(get_f32(set + PCS_EYE), PATH.front()[0]);
    EXPECT_LE(get_f32(set + PCS_EYE), PATH.back()[0]);
  }
};

TEST_F(LevelCamerasTest, EachRecordIsReadInPlayAndAgainAfterTheLevelIsLeft) {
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

}  // namespace
}  // namespace level_cameras
