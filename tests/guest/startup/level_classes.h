// A level of every class, on the level fixture's machine (level_fixture.h): its script holds a
// static instance of each ScriptType class the class creation makes (the fixture's own instances
// stand for the scriptable object and the animated prop), whose class key is the name hash of
// the class's entry of the class-create table, so that the level's load makes each object through
// the object resolver and binds it as it binds the fixture's. The game data each class's making,
// entry and frames read is planted as the documents give it; see level_classes.cpp. The objects
// are made and bound; the large object's family (living_classes) also lives: as the level starts,
// each instance's script initialises its object from its definition (a record of category 0 and
// a keyed group with the statue's model, planted by the level) and enables it, so that its frames
// run. No object stands for the task base class (scripts make no
// task), for the parameter class (no case makes it) or for ScriptType05's methods (its binder
// registers none: their names and members are not located in the game's data); ScriptType26 and
// ScriptType38 have no methods.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_fixture.h"

namespace level_classes {

using level_fixture::Gif;

// The class of each instance: ScriptType NN (its case of the class creation) and the entry of the
// class-create table that names it.
struct LevelClass {
  u32 type;   // NN of ScriptTypeNN
  u32 entry;  // its class-create entry
};
// Every class the level makes an instance of, in the script's order (after the fixture's).
const std::vector<LevelClass>& level_classes();
// The name of the instance of class `type` ("classNN") and the text of its class-create entry.
std::string instance_name(u32 type);
std::string entry_name(u32 type);
// The member constants the level plants for the classes' script methods: (constant, routine).
std::vector<std::pair<u32, u32>> method_members();
// The operations the level plants in each class's table of virtual operations: (slot, routine).
struct ClassTable {
  u32 type, table;
  std::vector<std::pair<u32, u32>> slots;
};
std::vector<ClassTable> class_tables();
// The classes whose instances initialise and enable their objects as the level starts.
std::vector<u32> living_classes();
// The keys of the keyed resource (slot 3 of the keyed directory) each of those classes'
// definition names, which the level's files hold: (class, key 1, key 2).
struct ResourceKeys {
  u32 type;
  s32 key1, key2;
};
std::vector<ResourceKeys> resource_keys();
// Where the game's data holds the name of the method of living class `type` whose member selects
// `routine` (the level's rule of which member selects which routine): the address of the text of
// its registration, or 0 when no member of the class selects it.
u32 method_name_at(u32 type, u32 routine);
// The enable members of the classes that enable their objects: (constant, slot of the object's
// table the member calls through).
std::vector<std::pair<u32, s32>> virtual_members();
// A class's method registrations: the address of its first member constant, how many it binds,
// and how many of them select a routine (the ones past those select nothing).
struct MethodTable {
  u32 members, count, used;
};
MethodTable method_table(u32 type);
// Words of the game's code that no registration knows, which the level plants in a class's
// table for the start-up's binding step to bind an operation without an entry of its own to.
struct GameWord {
  u32 table, slot, word;
};
std::vector<GameWord> game_words();

// The game data a large object (class 1) reaches as it is made, initialised from its resource,
// enabled and played, as this level plants it (words by address): its class's table, its
// per-frame members, its behaviour controller's state machines' tables, the condition trees'
// cases and the model draw object's detail operations. A level that makes one of its own
// plants these.
std::vector<std::pair<u32, u32>> large_object_words();

class LevelClasses : public level_fixture::LevelMachine {
 protected:
  explicit LevelClasses(Gif gif = Gif::NOWHERE) : LevelMachine(gif) {}

  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  u32 pool_capacity(u32 k) const override;

  // The loaded script's static instance named `name`, or 0.
  u32 script_instance(const std::string& name);
  // The object of the static instance of class `type`, or 0.
  u32 object_of(u32 type);
  // The hash of the column whose name the game's data holds at `at` (a name of our own, planted
  // there).
  u32 column(u32 at);

 private:
  void plant_lives();
};

}  // namespace level_classes
