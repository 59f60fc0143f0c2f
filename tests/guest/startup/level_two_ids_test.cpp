// The statue's mesh and animation resource each under a second id too, on the real code: the
// main pack's records 7 and 8 name the mesh's and the animation resource's files (one file under
// two ids each), and a group before the statue's definition holds an entry of each class for
// them, so the directory makes and prepares those objects first; the statue's own entries get
// objects of their own over the same files. Every holder holds its file, the statue's model binds
// the mesh once (its one group list, the mesh prepared once), and the level plays and draws as
// the level of one id does: VIF1 receives as much over its frames, and the run gives the same
// lines. A mesh its binding refuses is refused once, with its one line, and drawn by nothing, as
// under one id. And a part of the statue's mesh under a second id, which nothing holds.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). What reaches the GIF goes nowhere.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_two_ids_test {

using namespace level_fixture;

// The level's resources of the statue (its files' keys in the main pack) and the second ids'.
constexpr s32 ANIM_KEY = 4, MESH_KEY = 5, MESH_SECOND_ID = 7, ANIM_SECOND_ID = 8;
constexpr u32 MESH_TYPE = 0, ANIM_TYPE = 1;

class LevelTwoIds : public LevelMachine {
 protected:
  LevelTwoIds() : LevelMachine(Gif::NOWHERE) {}

  struct Played {
    std::string said;   // the lines of the load and the frames
    u64 vif1 = 0;       // what VIF1 received over the frames
    u32 mesh = 0, anim = 0;            // the files the statue's holders hold
    u32 mesh_second = 0, anim_second = 0;  // the second ids' holders' (two ids only)
    u32 groups = 0;     // the statue model's group list
  };

  // The level over the statue's mesh file `mesh`, under one id or two, loaded and played.
  Played played_over(const std::vector<u8>& mesh, bool two_ids) {
    using namespace guest;
    second_ids_ = two_ids;
    restart();
    if (two_ids) alias();
    Played p;
    std::string err;
    EXPECT_TRUE(entered_over("LEVELS/STATUE.MSH", mesh, &err)) << err;
    const u32 statue = game_keytable_find(ctx, 3, STATUE_KEY1, STATUE_KEY2);
    const u32 mesh_holder = table16_find(ctx, statue, s32(MESH_TYPE)),
              anim_holder = table16_find(ctx, statue, s32(ANIM_TYPE));
    EXPECT_NE(mesh_holder, 0u);
    EXPECT_NE(anim_holder, 0u);
    p.mesh = get_u32(mesh_holder + startup::RES_DATA);
    p.anim = get_u32(anim_holder + startup::RES_DATA);
    if (two_ids) {
      const u32 first = game_keytable_find(ctx, 3, 2, 0);
      const u32 mesh_second = table16_find(ctx, first, s32(MESH_TYPE)),
                anim_second = table16_find(ctx, first, s32(ANIM_TYPE));
      EXPECT_NE(mesh_second, mesh_holder) << "an object for each id";
      EXPECT_NE(anim_second, anim_holder) << "an object for each id";
      p.mesh_second = get_u32(mesh_second + startup::RES_DATA);
      p.anim_second = get_u32(anim_second + startup::RES_DATA);
    }
    const u32 model = statue_model();
    EXPECT_NE(model, 0u);
    EXPECT_EQ(get_u32(model + MO_MESH_HOLDER), mesh_holder);
    EXPECT_EQ(get_u32(model + MO_ANIM_HOLDER), anim_holder);
    EXPECT_NE(get_u32(model + MO_INSTANCE), 0u) << "animated by its resource";
    p.groups = get_u32(model + MO_MAIN_GROUP_COUNT);
    std::string frames;
    p.vif1 = played_vif1(&frames);
    p.said = err + frames;
    leave_level();
    return p;
  }

 private:
  u32 statue_model() {
    const u32 statue = get_u32(get_u32(get_u32(guest::SCRIPT_STATICS) + 4 + 4 * 2) +
                               guest::SINST_NATIVE);
    return get_u32(statue + guest::ST36_MODEL);
  }
  // With two ids the main pack gains two files (its keys 7 and 8, each its own file entry, which
  // no record names once aliased) and the directory the group (2, 0) of their entries.
  bool second_ids_ = false;
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    if (!second_ids_) return;
    files.insert(files.end(), {"LEVELS/STATUE.MSH", "LEVELS/STATUE.ANI"});
    groups.push_back({2, 0, {{MESH_TYPE, MESH_SECOND_ID}, {ANIM_TYPE, ANIM_SECOND_ID}}});
  }
  // The main pack's records of the second ids name the statue's files' entries.
  void alias() {
    using namespace guest;
    const std::filesystem::path pack = root / "LEVELS/L01.PAK";
    std::ifstream in(pack, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FileBytes f{bytes};
    const u32 dir = f.r32(PACK_DIR), files = f.r32(PACK_FILE_LIST);
    for (const auto& [id, of] :
         {std::pair{MESH_SECOND_ID, MESH_KEY}, std::pair{ANIM_SECOND_ID, ANIM_KEY}}) {
      ASSERT_EQ(f.r32(dir + PDIR_BYTES * u32(id) + PDIR_ID), u32(id));
      f.w32(dir + PDIR_BYTES * u32(id) + PDIR_RECORD, files + PFILE_BYTES * u32(of));
    }
    make_file("LEVELS/L01.PAK", f.bytes);
  }
};

TEST_F(LevelTwoIds, TheStatuesMeshAndAnimationUnderTwoIdsAreHeldByBothAndDrawnOnce) {
  using namespace guest;
  std::vector<u8> refused = test::statue_mesh_file();
  u32 groups = 0;
  std::memcpy(&groups, &refused[MRES_GROUPS], 4);
  const u32 count = 0x7fffffff;
  std::memcpy(&refused[16 * groups + MGROUP_ELEMENT_COUNT], &count, 4);
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "a sound mesh" : "a mesh its binding refuses");
    const std::vector<u8> mesh = sound ? test::statue_mesh_file() : refused;
    const Played one = played_over(mesh, false), two = played_over(mesh, true);
    ASSERT_NE(one.mesh, 0u);
    ASSERT_NE(one.anim, 0u);
    EXPECT_EQ(two.mesh_second, two.mesh) << "both holders hold the mesh's file";
    EXPECT_EQ(two.anim_second, two.anim) << "both holders hold the animation resource's file";
    EXPECT_EQ(two.groups, one.groups);
    EXPECT_EQ(two.vif1, one.vif1) << "drawn as under one id";
    EXPECT_EQ(lines_with(two.said, "[model]"), lines_with(one.said, "[model]")) << two.said;
    EXPECT_EQ(lines_with(two.said, "[res]"), 0u) << two.said;
    if (sound) {
      EXPECT_NE(one.groups, 0u) << "the statue's mesh bound";
      EXPECT_EQ(lines_with(one.said, "[model]"), 0u) << one.said;
    } else {
      EXPECT_EQ(one.groups, 0u) << "the refused mesh bound by nothing";
      EXPECT_EQ(lines_with(one.said, "[model] mesh at"), 1u) << one.said;
    }
  }
}

// The statue's mesh and, under a second id, a part of it at its group table: resource key 7 (a
// file of its own, which its record no longer names) a record of the main pack whose data word
// lies there, for an entry of the class of meshes in a group before the statue's (its object made
// first) or after it. A binding rewrites a mesh in place: the part's holder bound too would
// rewrite the mesh's group table under the statue's model. Its entry gives its object no data
// (one line): the level plays, and the statue's model binds and draws its mesh as in the level
// whose record of key 7 names no data, VIF1 receiving as much, the mesh's bytes as that level
// leaves them.
class LevelMeshPart : public LevelMachine {
 protected:
  static constexpr s32 PART_KEY = 7;
  static constexpr u32 PART_TYPE = 150;
  LevelMeshPart() : LevelMachine(Gif::NOWHERE) {}
  bool part_first = false;
  u32 part_group() const { return part_first ? 2 : u32(STATUE_KEY1) + 1; }
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    files.push_back("LEVELS/PART.BIN");
    groups.push_back({part_group(), 0, {{PART_TYPE, PART_KEY}}});
  }
  // The level with key 7's record naming `bytes` at `data`, loaded; the statue's mesh holder.
  u32 entered(u32 data, u32 bytes, std::string* err) {
    restart();
    make_file("LEVELS/PART.BIN", std::vector<u8>(16, 0));
    main_pack_record(PART_KEY, data, bytes);
    host::diag_limits_reset();
    EXPECT_TRUE(entered_over("LEVELS/STATUE.MSH", test::statue_mesh_file(), err)) << *err;
    return guest::table16_find(ctx, guest::game_keytable_find(ctx, 3, STATUE_KEY1, STATUE_KEY2),
                               s32(MESH_TYPE));
  }
  u32 part_holder() {
    return guest::table16_find(ctx, guest::game_keytable_find(ctx, 3, s32(part_group()), 0),
                               s32(PART_TYPE));
  }
};

TEST_F(LevelMeshPart, APartOfTheStatuesMeshUnderASecondIdIsHeldByNothing) {
  using namespace guest;
  const std::vector<u8> file = test::statue_mesh_file();
  u32 groups = 0;
  std::memcpy(&groups, &file[MRES_GROUPS], 4);
  const u32 at = 16 * groups;
  for (const bool first : {false, true}) {
    SCOPED_TRACE(first ? "the part's entry first" : "the mesh's entry first");
    part_first = first;
    std::string err, played;
    u32 holder = entered(0, 0, &err);
    ASSERT_NE(holder, 0u);
    const u32 mesh = get_u32(holder + startup::RES_DATA);
    ASSERT_NE(mesh, 0u);
    const u64 without = played_vif1();
    const std::vector<u8> bound = get_bytes(mesh, u32(file.size()));
    leave_level();

    holder = entered(mesh + at, u32(file.size()) - at, &err);
    ASSERT_EQ(get_u32(holder + startup::RES_DATA), mesh) << "where it landed";
    ASSERT_NE(part_holder(), 0u);
    EXPECT_EQ(get_u32(part_holder() + startup::RES_DATA), 0u) << "the part held by nothing";
    EXPECT_EQ(keyed_holder_data(part_holder(), RES_CLASS_MESH), 0u);
    char line[192];
    std::snprintf(line, sizeof line,
                  "[res] entry of type %u, key %d: its data at %08x is a part of the resource at "
                  "%08x, which its class makes in place: no data\n",
                  PART_TYPE, PART_KEY, mesh + at, mesh);
    EXPECT_EQ(lines_with(err, line), 1u) << err;
    EXPECT_EQ(lines_with(err, "[res]") + lines_with(err, "[model]"), 1u) << err;
    EXPECT_EQ(played_vif1(&played), without);
    EXPECT_EQ(lines_with(played, "[model]") + lines_with(played, "[res]"), 0u) << played;
    EXPECT_EQ(get_bytes(mesh, u32(file.size())), bound) << "the mesh as its binding left it";
    EXPECT_TRUE(res_bound(mesh));
    leave_level();
  }
}

}  // namespace level_two_ids_test
