// The level of camera controllers (level_controllers.h) played: every selector made a controller
// of its class over its instance's cells, the director ran each one's activation in turn, the
// blends and the timers' blends, and ended on the focus quad's controller with one target left;
// the frames ran the targets' framing and the modifier nodes without a line of trouble.
#include <algorithm>
#include <string>
#include <vector>

#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_controllers.h"

namespace level_controllers {
namespace {

class LevelControllersTest : public LevelControllers {
 protected:
  // The controller selectors the script made, in the order the load linked them (the list's
  // head is the last one linked).
  std::vector<u32> selectors() {
    std::vector<u32> v;
    u32 o = get_u32(guest::startup::G_OBJLIST_HEAD);
    for (u32 n = 0; o != 0 && n < 128; o = get_u32(o), ++n)
      if (get_u32(o + guest::GOBJ_DESCRIPTOR) == guest::ST22_CLASS) v.insert(v.begin(), o);
    return v;
  }
};

TEST_F(LevelControllersTest, EachClassIsMadeActivatedAndBlendedThrough) {
  using namespace guest;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  std::string err;
  played_vif1(&err);
  EXPECT_EQ(lines_with(err, "[camera]"), 0u) << err;
  EXPECT_EQ(lines_with(err, "[io]"), 0u) << err;
  const std::vector<u32> made = selectors();
  // The camera level's path camera, then ours.
  ASSERT_EQ(made.size(), 1 + SELECTORS);
  const u32 tables[SELECTORS] = {0x393140, 0x3931a0, 0x3931d0, 0x3931d0, 0x393200,
                                 0x393230, 0x393260, 0x393290, 0x3932c0, 0x3932c0,
                                 0x3932f0, 0x3932f0, 0x393320, 0x395e90, 0x395ec0,
                                 0x395f50, 0x396070, 0x396810, 0x393350};
  for (u32 i = 0; i < SELECTORS; ++i) {
    const u32 ctrl = get_u32(made[1 + i] + ST22_CONTROLLER);
    ASSERT_NE(ctrl, 0u) << i;
    EXPECT_EQ(get_u32(ctrl), tables[i]) << i;
    EXPECT_EQ(get_u32(ctrl + 32), get_u32(made[1 + i] + SCRIPTABLE_INSTANCE) + ST22_INSTANCE_DATA)
        << "its parameter record, selector " << i;
  }
  const u32 set = objslot_get(ctx, 0);
  ASSERT_NE(set, 0u);
  EXPECT_EQ(get_u32(set + PCS_ACTIVE), get_u32(made[1 + 8] + ST22_CONTROLLER))
      << "on the focus quad's controller, the last blend's";
  EXPECT_EQ(get_u32(set + PCS_FLAGS) & 4, 0u) << "no transition left running";
  EXPECT_EQ(get_u32(set + PCS_TARGET_COUNT), 1u) << "the last selector tracked, the first let go";
}

// The state-handler classes' controllers, each blended to by its selector's timer: within the
// sweeps' eight frames each is the active one in a frame of its own, and each update ran beyond
// the activation's (their restart countdowns, armed with 5 by the activation, are below the 4 it
// left); each one's listener, its selector, is enabled while it is active; the aim camera's followed cell names its selector, no large object, so its step kept its
// aim state.
TEST_F(LevelControllersTest, EachStateHandlerClassIsActiveInAFrame) {
  using namespace guest;
  boot();
  make_play_phase();
  enter_level();
  const u32 set = objslot_get(ctx, 0);
  ASSERT_NE(set, 0u);
  const std::vector<u32> made = selectors();
  ASSERT_EQ(made.size(), 1 + SELECTORS);
  // Each frame's active class, and whether the selector that made the active controller is
  // enabled then (0xff: another selector's).
  std::vector<u32> active;
  std::vector<u32> enabled;
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(frames(1));
    const u32 ctrl = get_u32(set + PCS_ACTIVE);
    active.push_back(get_u32(ctrl));
    u32 on = 0xff;
    for (u32 k = 13; k < 18; ++k)
      if (get_u32(made[1 + k] + ST22_CONTROLLER) == ctrl) on = get_u8(made[1 + k] + SCRIPTABLE_ENABLED);
    enabled.push_back(on);
  }
  const struct {
    u32 selector, table, countdown;
  } classes[] = {{13, 0x395e90, 92}, {14, 0x395ec0, 36}, {15, 0x395f50, 1392},
                 {16, 0x396070, 40}, {17, 0x396810, 0}};
  for (auto [i, table, countdown] : classes) {
    const auto at = std::find(active.begin(), active.end(), table);
    ASSERT_NE(at, active.end()) << std::hex << table;
    EXPECT_EQ(std::count(at, active.end(), table), 1) << std::hex << table;
    // Its listener, the selector itself, was enabled as it became active (and disabled as it
    // gave way).
    EXPECT_EQ(enabled[size_t(at - active.begin())], 1u) << i;
    EXPECT_EQ(get_u8(made[1 + i] + SCRIPTABLE_ENABLED), 0u) << i;
    const u32 ctrl = get_u32(made[1 + i] + ST22_CONTROLLER);
    ASSERT_EQ(get_u32(ctrl + 8), 1u) << "one listener, selector " << i;
    EXPECT_EQ(script_instance_ptr(ctx, get_u32(ctrl + 12)),
              get_u32(made[1 + i] + SCRIPTABLE_INSTANCE)) << i;
    if (countdown != 0) {
      EXPECT_LT(get_u32(ctrl + countdown), 4u) << i;
    }
  }
  const u32 rail = get_u32(made[1 + 15] + ST22_CONTROLLER);
  EXPECT_GE(get_f32(rail + 1396), 0.0f) << "the rail's track parameter, -1 until an update";
  const u32 aim = get_u32(made[1 + 17] + ST22_CONTROLLER);
  EXPECT_EQ(get_words(aim + 36, 16), std::vector<u32>(4, 0u));
}

// The level's shake and zoom made modifier nodes in the controllers' pool; at its leave no node
// holds a word of them (their lists and owners went with the level's memory).
TEST_F(LevelControllersTest, ItsLeaveLeavesTheModifierPoolAsTheStarts) {
  using namespace guest;
  auto pool = [this] { return get_words(CTRL_NODE_POOL, CNODE_BYTES * CNODE_POOL_SIZE); };
  const std::vector<u32> none(CNODE_BYTES * CNODE_POOL_SIZE / 4, 0u);
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(30));
  ASSERT_NE(pool(), none) << "the level made modifier nodes";
  leave_level();
  EXPECT_EQ(pool(), none);
}

}  // namespace
}  // namespace level_controllers
