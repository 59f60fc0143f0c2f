// A level whose statue mesh is damaged, on the real code: group 0's element count in the mesh
// file says 0x7fffffff, or its elements lie 64 KiB past the end of the file (inside guest RAM,
// where the level keeps other things). The statue's model object refuses the mesh when it binds
// it (one line; nothing prepared, no group list), the level loads and plays, and the statue draws
// nothing.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h); this test writes its own mesh file over the fixture's. What reaches the GIF
// goes nowhere: the picture is the level run test's.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/startup/startup.h"
#include "guest/world/world_image.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_mesh_test {

using namespace level_fixture;

class LevelMesh : public LevelMachine {
 protected:
  LevelMesh() : LevelMachine(Gif::NOWHERE) {}
  static size_t lines_with(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // The level with the statue's mesh file changed by `damage` (the file and its group table's
  // offset), refused as the model binds it, and played on.
  void refused_and_played(const std::function<void(std::vector<u8>&, u32)>& damage,
                          const std::string& fault);
};

void LevelMesh::refused_and_played(const std::function<void(std::vector<u8>&, u32)>& damage,
                                   const std::string& fault) {
  using namespace guest;
  std::vector<u8> mesh = test::statue_mesh_file();
  u32 groups = 0;
  std::memcpy(&groups, &mesh[MRES_GROUPS], 4);
  damage(mesh, 16 * groups);
  make_file("LEVELS/STATUE.MSH", mesh);

  boot();
  make_play_phase();
  testing::internal::CaptureStderr();
  enter_level();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";

  const u32 statue = get_u32(get_u32(get_u32(SCRIPT_STATICS) + 4 + 4 * 2) + SINST_NATIVE);
  const u32 model = get_u32(statue + ST36_MODEL);
  ASSERT_NE(model, 0u);
  const u32 r = get_u32(get_u32(model + MO_MESH_HOLDER) + RES_HOLDER_RESOURCE);
  ASSERT_NE(r, 0u);
  char line[64];
  std::snprintf(line, sizeof line, "[model] mesh at %08x refused: ", r);
  EXPECT_EQ(lines_with(err, std::string(line) + fault + "\n"), 1u) << err;
  EXPECT_EQ(lines_with(err, "[model]"), 1u) << err;
  EXPECT_EQ(get_u16(r + MRES_PREPARED), 0) << "not prepared";
  EXPECT_EQ(get_u32(r + MRES_GROUPS), groups) << "its offsets left as they were";
  EXPECT_EQ(get_u32(model + MO_MAIN_GROUP_COUNT), 0u) << "no group list";
  EXPECT_EQ(get_u32(model + MO_MAIN_GROUPS), 0u);
  EXPECT_NE(get_u32(model + MO_DRAW_OBJECT), 0u) << "the rest of the model is made";
  EXPECT_NE(get_u32(model + MO_INSTANCE), 0u);

  // The level plays on: the timer of the level's object fires over the frames.
  ASSERT_TRUE(frames(30));
  EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
  EXPECT_GE(get_u32(mem_load32(VM_BASE)), 1u) << "the timer fired";
  leave_level();
}

TEST_F(LevelMesh, AnElementCountPastTheMeshIsRefusedAndTheLevelStillRuns) {
  refused_and_played(
      [](std::vector<u8>& mesh, u32 group) {
        const u32 count = 0x7fffffff;
        std::memcpy(&mesh[group + guest::MGROUP_ELEMENT_COUNT], &count, 4);
      },
      "a group's elements pass its end or meet its tables");
}

// The pack's record says how long the file is: memory past it is not the mesh's, though it lies
// inside guest RAM.
TEST_F(LevelMesh, ElementsPastTheMeshFileAreRefusedAndTheLevelStillRuns) {
  refused_and_played(
      [](std::vector<u8>& mesh, u32 group) {
        const u32 past = u32(mesh.size()) + 0x10000;
        std::memcpy(&mesh[group + guest::MGROUP_ELEMENTS], &past, 4);
      },
      "a group's elements pass its end or meet its tables");
}

}  // namespace level_mesh_test
