// The level of every class (level_classes.h) loaded, played, left and loaded again: each instance
// of its script has the object its class's case of the class creation makes (the class
// descriptor and table of virtual operations that case gives, compared with an object the case
// makes on a booted machine), bound to it and in the global object list.
#include <map>
#include <string>
#include <vector>

#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "runtime/core/calls.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_classes.h"
#include "tests/support/script_asm.h"

namespace level_classes {
namespace {

namespace gs = guest::startup;

class LevelClassesTest : public LevelClasses {
 protected:
  bool listed(u32 object) {
    u32 n = 0;
    for (u32 o = get_u32(gs::G_OBJLIST_HEAD); o != 0 && n < 4096; o = get_u32(o + gs::OBJ_NEXT), ++n)
      if (o == object) return true;
    return false;
  }
  static u32 table_of(u32 type) {
    for (const ClassTable& t : class_tables())
      if (t.type == type) return t.table;
    return 0;
  }
  struct Made {
    u32 descriptor, table;
  };
  // What each class's case makes, on a booted machine before any level.
  std::map<u32, Made> made_by_cases() {
    boot();
    std::map<u32, Made> out;
    for (const LevelClass& k : level_classes()) {
      const u32 o = guest::game_class_create(ctx, test::script_hash(entry_name(k.type)), 0);
      EXPECT_NE(o, 0u) << entry_name(k.type);
      if (o != 0) out[k.type] = {get_u32(o + guest::GOBJ_DESCRIPTOR), get_u32(o + guest::GOBJ_VTABLE)};
    }
    restart();
    return out;
  }
};

TEST_F(LevelClassesTest, EveryClassHasItsObjectBoundAsTheLoadMakesIt) {
  const std::map<u32, Made> made = made_by_cases();
  boot();
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    for (const LevelClass& k : level_classes()) {
      SCOPED_TRACE(entry_name(k.type));
      const u32 inst = script_instance(instance_name(k.type));
      ASSERT_NE(inst, 0u);
      const u32 object = get_u32(inst + guest::SINST_NATIVE);
      ASSERT_NE(object, 0u);
      ASSERT_TRUE(made.contains(k.type));
      EXPECT_NE(made.at(k.type).descriptor, 0u);
      EXPECT_EQ(get_u32(object + guest::GOBJ_DESCRIPTOR), made.at(k.type).descriptor);
      EXPECT_EQ(get_u32(object + guest::GOBJ_VTABLE), made.at(k.type).table);
      EXPECT_EQ(get_u32(object + guest::GOBJ_VTABLE), table_of(k.type)) << "the table planted";
      EXPECT_EQ(get_u32(object + guest::SOBJ_INSTANCE), inst);
      EXPECT_TRUE(listed(object));
    }
    played();
    leave_level();
  }
}

// The large object's family lives: each instance's script, as the level starts, has initialised
// its object from its definition record and enabled it, on each load.
TEST_F(LevelClassesTest, TheLargeObjectsFamilyIsInitialisedAndEnabled) {
  boot();
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    played();
    for (u32 type : living_classes()) {
      SCOPED_TRACE(entry_name(type));
      const u32 inst = script_instance(instance_name(type));
      ASSERT_NE(inst, 0u);
      const u32 object = get_u32(inst + guest::SINST_NATIVE);
      ASSERT_NE(object, 0u);
      EXPECT_NE(get_u32(object + guest::LO_DEFINITION), 0u) << "its definition record found";
      EXPECT_NE(guest::scriptable_is_enabled(ctx, object), 0u);
    }
    leave_level();
  }
}

// The level fixture's statue, an animated prop whose binder the level's classes share, is still
// defined by its key pair and enabled by its script: its binder keeps the class name it names.
TEST_F(LevelClassesTest, TheFixturesStatueIsStillDefinedAndEnabled) {
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
  played();
  const u32 inst = script_instance("statue");
  ASSERT_NE(inst, 0u);
  const u32 statue = get_u32(inst + guest::SINST_NATIVE);
  ASSERT_NE(statue, 0u);
  EXPECT_NE(get_u32(statue + guest::ST36_MODEL), 0u) << "defined";
  EXPECT_NE(get_u32(statue + guest::STB1_VOLUME), 0u) << "enabled";
  leave_level();
}

// The level with no keyed group for any of the large object's family: each object's
// initialisation finds no resource of its kind. The load goes on, each object is left unmade and
// out of the world, and the level plays on without a read or write through address 0.
class LevelClassesWithoutResources : public LevelClassesTest {
 protected:
  void more_level_files(std::vector<std::string>& files, std::vector<test::DirGroup>& groups) override {
    LevelClassesTest::more_level_files(files, groups);
    for (const ResourceKeys& k : resource_keys())
      std::erase_if(groups, [&k](const test::DirGroup& g) { return s32(g.key1) == k.key1 && s32(g.key2) == k.key2; });
  }
};

TEST_F(LevelClassesWithoutResources, TheFamilyIsLeftUnmadeAndTheLevelPlays) {
  boot();
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    testing::internal::CaptureStderr();
    enter_level();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded\n" << err;
    std::string frames_err;
    played_vif1(&frames_err);
    err += frames_err;
    EXPECT_EQ(lines_with(err, "[null]"), 0u) << err;
    EXPECT_EQ(lines_with(err, "[io]"), 0u) << err;
    for (u32 type : living_classes()) {
      SCOPED_TRACE(entry_name(type));
      const u32 object = get_u32(script_instance(instance_name(type)) + guest::SINST_NATIVE);
      ASSERT_NE(object, 0u);
      EXPECT_TRUE(guest::lobj_unmade(object));
      EXPECT_NE(get_u32(object + guest::LO_DEFINITION), 0u) << "its definition record found";
      EXPECT_EQ(get_u32(object + guest::LO_COMPONENT), 0u);
      EXPECT_EQ(guest::scriptable_is_enabled(ctx, object), 0u);
      EXPECT_EQ(get_u8(object + guest::LO_F495) & 0x10, 0) << "never updated";
      for (s32 key : {0, 1}) EXPECT_NE(guest::registry_object_by_key(ctx, key), object) << "a player's object";
    }
    leave_level();
  }
}

// Every member the level's constants select and every operation it plants in a table is a
// translated function, each constant and slot planted once.
TEST(LevelClassesData, EveryPlantedOperationIsARoutine) {
  std::map<u32, u32> seen;
  for (auto [member, body] : method_members()) {
    EXPECT_TRUE(guest_function_exists(body)) << std::hex << member << " " << body;
    EXPECT_EQ(++seen[member], 1u) << std::hex << member;
  }
  for (const ClassTable& t : class_tables())
    for (auto [slot, fn] : t.slots) {
      EXPECT_TRUE(guest_function_exists(fn)) << std::hex << t.table << "+" << slot << " " << fn;
      EXPECT_EQ(++seen[t.table + slot], 1u) << std::hex << t.table << "+" << slot;
    }
}

}  // namespace
}  // namespace level_classes
