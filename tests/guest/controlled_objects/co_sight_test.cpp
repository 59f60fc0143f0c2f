// The line of sight over a world of one present item: its one triangle blocks when the world
// query's program says so, and a sphere body in its root, owned by a part object, blocks only
// when the part's name hash is the blocking name's. The game's blocking name is not located;
// the engine's configuration may give it (a named variable of the configuration file, read by
// the game's loader), and without it no part blocks. The code pages of the queries' VU0 programs (the game's microcode)
// are the collision tests' stand-ins.
#include <cstdio>
#include <string>

#include "guest/controlled_objects/co_targeting.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/system/engine_config.h"
#include "tests/guest/world/coll_programs.h"
#include "tests/support/guest_fixture.h"

namespace co_sight_test {
namespace {

using namespace guest;
using test::Vec4;

constexpr u32 WORLD = 0x770000, ROOT = 0x770400, TRI = 0x770600, PROGRAMS = 0x771000;
constexpr u32 BODY = 0x772000, LINK = 0x772200, PART = 0x772400, PART_RECORD = 0x772600;
constexpr u32 PTS = 0x773000, TEXT = 0x773100, M = 0x773200;
constexpr u32 D_CTRL = 0x1000e000;
constexpr u32 GAME_OBJECT_CLASS = 0x382660;

class CoSight : public test::GuestTest, protected test::EngineConfig {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_config_start(ctx);
    put_u32(D_CTRL, 1);  // DMA enabled, as the system start-up leaves it
    world_test::plant_collision_programs(PROGRAMS);
    world_test::plant_one_triangle_world(WORLD, ROOT, TRI);
    put_u16(TRI + CTRI_FLAGS, 1);
    // A static sphere of radius 1 at (0, -5, 0) in the root, of the object query's kind.
    put_u32(BODY + CB_OWNER, PART);
    put_u32(BODY + CB_KIND, SHAPE_SPHERE);
    put_u32(BODY + CB_MASK, 8);
    put_u8(BODY + CB_STATIC, 1);
    put_vec4(BODY + CB_CENTRE, {0, -5, 0, 0});
    put_f32(BODY + CB_BOUND, 1.0f);
    put_f32(BODY + CB_SPHERE_RADIUS, 1.0f);
    put_u32(BODY + CB_NODE, ROOT);
    put_u32(LINK + CLNK_RECORD, BODY);
    put_u32(ROOT + CN_BODY_HEAD, LINK);
    put_u32(ROOT + CN_BODY_TAIL, LINK);
    put_u32(ROOT + CN_BODY_COUNT, 1);
    // The body's owner: a part object whose owner record carries a name hash.
    put_u32(PART + 8, CO_PART_OBJECT_CLASS);
    put_u32(PART + 196, PART_RECORD);
    // The segment from the origin through the sphere.
    put_vec4(PTS, {0, 0, 0, 1});
    put_vec4(PTS + 16, {0, -10, 0, 1});
  }
  void TearDown() override {
    world_test::remove_collision_programs();
    engine_config_stop();
    GuestTest::TearDown();
  }
  u32 hash(const char* name) {
    put_string(TEXT, name);
    return name_hash(ctx, TEXT);
  }
  // The configuration file holding these lines, loaded afresh.
  void configure(const std::string& lines) { ASSERT_TRUE(load_engine_config(ctx, lines)); }
};

TEST_F(CoSight, APartBlocksOnlyUnderTheConfiguredName) {
  struct Case {
    const char* name;
    const char* configured;  // the variable's text; nullptr: not defined
    u32 part_class;
    const char* part_name;  // the name whose hash the part carries; nullptr: no owner record
    u32 world_hit;
    s32 clear;
  };
  const Case cases[] = {
      {"no name configured: a part of any hash is clear", nullptr, CO_PART_OBJECT_CLASS, "glass", 0, 1},
      {"no name configured: nor the empty name's hash", nullptr, CO_PART_OBJECT_CLASS, "", 0, 1},
      {"the configured name blocks", "glass", CO_PART_OBJECT_CLASS, "glass", 0, 0},
      {"another hash is clear", "glass", CO_PART_OBJECT_CLASS, "stone", 0, 1},
      {"a part without an owner record", "glass", CO_PART_OBJECT_CLASS, nullptr, 0, 1},
      {"an object of another class", "glass", GAME_OBJECT_CLASS, "glass", 0, 1},
      {"the world blocks whatever the objects", nullptr, GAME_OBJECT_CLASS, "glass", 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    configure(k.configured != nullptr ? std::string(CO_LOS_BLOCKING_VAR) + " \"" + k.configured + "\"\n" : "");
    put_u32(PART + 8, k.part_class);
    put_u32(PART + 196, k.part_name != nullptr ? PART_RECORD : 0);
    if (k.part_name != nullptr) put_u32(PART_RECORD + 16, hash(k.part_name));
    put_f32(TRI + CTRI_DATA, f32(k.world_hit));  // the segment program's outcome: hit at 0.5
    put_f32(TRI + CTRI_DATA + 4, 0.5f);
    EXPECT_EQ(los_clear(ctx, PTS, PTS + 16), k.clear);
    // The view cone along -y from the origin sees the point only through a clear line.
    put_mat4(M, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    EXPECT_EQ(view_cone_check(ctx, M, PTS + 16), k.clear);
  }
}

TEST_F(CoSight, TheVariableIsFoundWhateverItsCaseAndAnEmptyDefinitionNamesNothing) {
  put_u32(PART_RECORD + 16, hash("Glass"));
  configure("LOS_Blocking_Name Glass\n");
  EXPECT_EQ(los_clear(ctx, PTS, PTS + 16), 0);
  // A definition with no value: no name, no part blocks (the record's hash is the empty name's).
  put_u32(PART_RECORD + 16, hash(""));
  configure(std::string(CO_LOS_BLOCKING_VAR) + "\n");
  EXPECT_EQ(los_clear(ctx, PTS, PTS + 16), 1);
}

TEST_F(CoSight, AMissingNameIsSaidOnce) {
  put_u32(PART_RECORD + 16, hash("glass"));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(los_clear(ctx, PTS, PTS + 16), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  char line[128];
  std::snprintf(line, sizeof line,
                "[cobj] line-of-sight blocking name not configured (variable %s): parts do not block\n",
                CO_LOS_BLOCKING_VAR);
  const size_t at = err.find(line);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find("[cobj]", at + 1), std::string::npos) << err;
}

// A blocking name of another kind, or a list of names, is refused with one line naming the
// variable: no part blocks, as without it.
TEST_F(CoSight, ABlockingNameOfAnotherKindIsRefusedWithItsLine) {
  struct Case {
    const char* value;
    const char* reason;
  } cases[] = {{"7", "gives an integer as value 1 where a text is read"},
               {"0.5", "gives a number with a decimal point as value 1 where a text is read"},
               {"(glass stone)", "gives 2 values where 1 is read"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    host::diag_limits_reset();
    configure(std::string(CO_LOS_BLOCKING_VAR) + " " + k.value + "\n");
    put_u32(PART_RECORD + 16, hash("glass"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(los_clear(ctx, PTS, PTS + 16), 1);
    EXPECT_EQ(los_clear(ctx, PTS, PTS + 16), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    const size_t at = err.find(std::string("[cobj] line-of-sight blocking name refused (variable los_blocking_name ") +
                               k.reason + "): parts do not block\n");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("[cobj]", at + 1), std::string::npos) << "one line";
  }
}

}  // namespace
}  // namespace co_sight_test
