#include "tests/guest/startup/level_classes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "guest/large_object/lobj_natives.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st11.h"
#include "guest/script_types_4/st21.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/script_types_5/st02_04.h"
#include "guest/script_types_5/st12.h"
#include "guest/script_types_5/st13.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "tests/support/drawn_level.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_classes {

namespace {

namespace gs = guest::startup;

// The cases of the class creation, ScriptType00 to 54 in address order.
constexpr u32 CASES[55] = {
    0x1a1274, 0x1a12c4, 0x1a1314, 0x1a1364, 0x1a13b4, 0x1a1404, 0x1a1454, 0x1a14a4, 0x1a14f4,
    0x1a1544, 0x1a1594, 0x1a15e4, 0x1a1634, 0x1a1684, 0x1a16d4, 0x1a1710, 0x1a1760, 0x1a17b0,
    0x1a1800, 0x1a1850, 0x1a18a0, 0x1a18f0, 0x1a1940, 0x1a1990, 0x1a19e0, 0x1a1a30, 0x1a1a80,
    0x1a1ad0, 0x1a1b20, 0x1a1b70, 0x1a1bc0, 0x1a1c10, 0x1a1c60, 0x1a1cb0, 0x1a1d00, 0x1a1d50,
    0x1a1da0, 0x1a1df0, 0x1a1e40, 0x1a1e90, 0x1a1ee0, 0x1a1f30, 0x1a1f80, 0x1a1fd0, 0x1a2020,
    0x1a2070, 0x1a20c0, 0x1a2110, 0x1a2160, 0x1a21b0, 0x1a2200, 0x1a2250, 0x1a22a0, 0x1a22f0,
    0x1a2340};
// Which case each kind selects is game data no document gives (the case table at
// CLASS_CREATE_JUMP_TABLE): here kind NN selects ScriptTypeNN's case, as the other levels plant
// the kinds they use (0, 14, 15, 22, 35, 36, 37), and kind 55, past the last class's, the case
// of ScriptType17, whose own kind 17 no entry holds; kinds 56 and 57 select none.
constexpr u32 KIND_OF_ST17 = 55;
constexpr u32 kind_of_type(u32 type) { return type == 17 ? KIND_OF_ST17 : type; }
u32 entry_of_type(u32 type) {
  for (u32 i = 0; i < gs::CLASS_CREATE_COUNT; ++i)
    if (gs::class_create_kind(i) == kind_of_type(type)) return i;
  return 0;
}
// The classes the level fixture's script has instances of already: the scriptable object (its
// "level" and "lamp") and the animated prop (its "statue"), whose entries it names.
constexpr bool fixture_has(u32 type) { return type == 0 || type == 36; }

// ---- the classes' script methods ----
//
// Each class binder binds its methods under its class name (the name of the class's descriptor),
// through its invoker table, each method by a member constant of the game's data. The names of
// the classes are no document's: here the binder's class name is the text of the class's entry of
// the class-create table, as a script class must name its native class for both its object to be
// made and its methods to be bound. The invoke operation of each invoker table is the class's
// copy of the binding invoker its documents give (for the scriptable object's and ScriptType24's,
// which no document pairs with their tables, the shared body's first copy). Which member each
// constant selects is game data no document gives: here constant k of a class selects the k-th
// routine of native shape that its documents give for the class, then those of its bases (the
// nearest first: ScriptType39's and ScriptType42's for their subclasses, the breakable prop base's
// natives, the large object's, the scriptable object's), each once; a constant past them selects
// nothing (its method has no function).

// The routines of native shape of the base classes.
const std::vector<u32> SCRIPTABLE = {
    0x23d470, 0x23d4c0, 0x23d510, 0x23d550, 0x23d560, 0x23d570};  // set/get position, rotation, ...
const std::vector<u32> LARGE = {0x1791d0, 0x1792f0, 0x179350, 0x179360, 0x1793f0, 0x179470,
                                0x1794e0, 0x179570, 0x1795c0, 0x1795d0, 0x1795e0, 0x1795f0,
                                0x179620, 0x179670};
const std::vector<u32> BREAKABLE = {0x191450, 0x1914e0, 0x191530, 0x191570,
                                    0x1915b0, 0x1915f0, 0x191680, 0x191690};
const std::vector<u32> PATH = {0x2b8470, 0x2b8480, 0x2b8490, 0x2b84a0, 0x2b8530, 0x2b8630, 0x2b8690};
const std::vector<u32> TRACK_MARKER = {0x2cf870};

struct Binder {
  u32 type;
  u32 class_name, invokers, invoke, members, count;
  std::vector<std::vector<u32>> bodies;  // the class's own, then its bases'
};
const Binder BINDERS[] = {
    {0, 0x382738, 0x3954b8, 0x12fad0, 0x35e110, 6, {SCRIPTABLE}},
    {1, 0x36ee10, 0x393bc8, 0x17adc0, 0x35c560, 19, {LARGE}},
    {2, 0x38b410, 0x397a60, 0x2c7c50, 0x364260, 16,
     {{0x2c7230, 0x2c7240, 0x2c7270, 0x2c7280, 0x2c72b0}, LARGE}},
    {3, 0x38b2b0, 0x397840, 0x2c7160, 0x364180, 14, {{0x2c6820, 0x2c68d0}, LARGE}},
    {4, 0x38b5c0, 0x397c80, 0x2c8420, 0x364360, 12, {LARGE}},
    {6, 0x389fe0, 0x396950, 0x2b5b90, 0x3638c0, 21,
     {{0x2b4a60, 0x2b4ad0, 0x2b4b70, 0x2b4c60, 0x2b4d30, 0x2b4d70, 0x2b4ea0}, LARGE}},
    {7, 0x389860, 0x396188, 0x2a37a0, 0x363610, 10,
     {{0x2a2fd0, 0x2a30f0, 0x2a3100, 0x2a3110, 0x2a3740}, LARGE}},
    {8, 0x38ab10, 0x396eb8, 0x2bdc20, 0x363c40, 14, {LARGE}},
    {9, 0x38d0b0, 0x398e18, 0x2e4c50, 0x364a98, 5, {LARGE}},
    {10, 0x38ce60, 0x398b90, 0x2e1d10, 0x3649c0, 6, {LARGE}},
    {11, 0x38af68, 0x397440, 0x2c5c60, 0x363f60, 20,
     {{0x2c4b90, 0x2c4d00, 0x2c4d90, 0x2c4f30}, LARGE}},
    {12, 0x38c710, 0x398260, 0x2d6610, 0x364610, 12, {{0x2d5b60}, LARGE}},
    {13, 0x38b170, 0x397640, 0x2c6500, 0x3640a0, 14, {LARGE}},
    {14, 0x36e590, 0x393ac0, 0x1678c0, 0x35c450, 4, {{0x1667a0, 0x1667e0}, SCRIPTABLE}},
    {15, 0x36dae8, 0x393618, 0x158fc0, 0x35bef0, 14,
     {{0x159790, 0x1597e0, 0x1597f0, 0x159800, 0x159830, 0x159860, 0x159870, 0x159880, 0x1598e0,
       0x1598f0, 0x159900},
      SCRIPTABLE}},
    {16, 0x369028, 0x392978, 0x12fad0, 0x35b818, 10,
     {{0x12f2b0, 0x12f2f0, 0x12f320, 0x12f330, 0x12f340, 0x12f350, 0x12f360, 0x12f370, 0x12f380,
       0x12f200}}},
    {17, 0x369398, 0x392f18, 0x139de0, 0x35b8c8, 2, {{0x139c30}, SCRIPTABLE}},
    {18, 0x3897b0, 0x396100, 0x2a2bb0, 0x3635d0, 4, {{0x2a2790}, SCRIPTABLE}},
    {19, 0x38b790, 0x397f30, 0x2cb750, 0x364430, 3, {SCRIPTABLE}},
    {20, 0x389358, 0x395fe0, 0x29dbf0, 0x363418, 26,
     {{0x29c3f0, 0x29c470, 0x29c4a0, 0x29c4b0, 0x29c540, 0x29c5a0, 0x29c5c0, 0x29c5f0, 0x29c630,
       0x29c6d0, 0x29c6f0, 0x29c720, 0x29c780, 0x29c7b0, 0x29c810, 0x29c850, 0x29c870, 0x29c8b0,
       0x29c8d0, 0x29c950, 0x29ca00, 0x29cb60, 0x29cb90, 0x29cbd0, 0x29cc50, 0x29ccb0}}},
    {21, 0x389d60, 0x3966f0, 0x2acf00, 0x363830, 9,
     {{0x2ac480, 0x2ac590, 0x2ac6d0, 0x2ac750, 0x2ac760, 0x2ac7e0, 0x2ac820, 0x2ac880, 0x2ac950}}},
    {22, 0x36d830, 0x3935b8, 0x157760, 0x35bdc0, 19,
     {{0x1582a0, 0x1582e0, 0x1583a0, 0x158460, 0x158520, 0x1585e0, 0x1586a0, 0x158760, 0x158820,
       0x1588e0, 0x1589a0, 0x158a60, 0x158b20, 0x158be0, 0x158ca0, 0x158d60, 0x158e20, 0x158ee0},
      SCRIPTABLE}},
    {23, 0x36e1d8, 0x393988, 0x164740, 0x35c2a0, 10, {{0x163f90, 0x164000, 0x164060}, SCRIPTABLE}},
    {24, 0x36d7b0, 0x393558, 0x12fad0, 0x35bd60, 6,
     {{0x157150, 0x1571f0, 0x157270, 0x1572b0, 0x157730}, SCRIPTABLE}},
    {25, 0x38c980, 0x3985f0, 0x2da870, 0x364760, 4, {{0x2da530, 0x2da5b0}, SCRIPTABLE}},
    {27, 0x36e140, 0x393910, 0x163a60, 0x35c230, 6, {{0x163580, 0x1635d0, 0x163610}, SCRIPTABLE}},
    {28, 0x36dc90, 0x393678, 0x15a130, 0x35c010, 6,
     {{0x15a370, 0x15a5e0, 0x15a610, 0x15a720, 0x15a840}, SCRIPTABLE}},
    {29, 0x38a5c0, 0x396c98, 0x2ba610, 0x363b90, 6, {{0x2ba110, 0x2ba180, 0x2ba240}, SCRIPTABLE}},
    {30, 0x36df30, 0x3937b0, 0x15dd70, 0x35c0a0, 7,
     {{0x15d880, 0x15d8d0, 0x15d920, 0x15d930}, SCRIPTABLE}},
    {31, 0x36e5f0, 0x393b18, 0x168010, 0x35c490, 6, {{0x167f60, 0x167f70, 0x167fb0}, SCRIPTABLE}},
    {32, 0x36e2d0, 0x3939f0, 0x1650a0, 0x35c340, 9, {{0x164fc0, 0x165000, 0x165040}, SCRIPTABLE}},
    {33, 0x36e390, 0x393a48, 0x165a40, 0x35c3d0, 4, {{0x1656c0, 0x1656d0}, SCRIPTABLE}},
    {34, 0x36f7d0, 0x3948b0, 0x194840, 0x35c9c0, 19,
     {{0x193730, 0x1937a0, 0x1937b0}, BREAKABLE, SCRIPTABLE}},
    {35, 0x36f990, 0x394978, 0x197820, 0x35caf0, 19,
     {{0x1969d0, 0x196a50, 0x196ac0, 0x196ad0, 0x196ae0, 0x196b20, 0x196b60, 0x196ba0, 0x196c60,
       0x196c70, 0x196c80},
      BREAKABLE}},
    // The level fixture's statue takes the first two (its Init and Enable).
    {36, 0x36f610, 0x394790, 0x194840, 0x35c880, 13,
     {{0x18fa90, 0x18f270, 0x18faf0, 0x18fb60, 0x18fb70}, BREAKABLE}},
    {37, 0x36f4e0, 0x3946e0, 0x194840, 0x35c7b0, 13,
     {{0x18e6b0, 0x18e710, 0x18e780, 0x18e790}, BREAKABLE, SCRIPTABLE}},
    {39, 0x38a360, 0x396be0, 0x2b92e0, 0x363a60, 8, {PATH, SCRIPTABLE}},
    {40, 0x38a450, 0x396c38, 0x2b99a0, 0x363ae0, 10, {{0x2b9350, 0x2b9380}, PATH, SCRIPTABLE}},
    {41, 0x38aae0, 0x396e50, 0x2bd1c0, 0x363c30, 1, {{0x2bd080}}},
    {42, 0x38c440, 0x398008, 0x2cf990, 0x364470, 1, {TRACK_MARKER}},
    {43, 0x38c410, 0x397f98, 0x2cf800, 0x364460, 1, {{0x2cf6b0}}},
    {44, 0x38c480, 0x398078, 0x2d02e0, 0x364480, 6,
     {{0x2cfcf0, 0x2cfd00, 0x2cfd40, 0x2cfe10, 0x2cfe90}, TRACK_MARKER}},
    {45, 0x38c5a0, 0x398168, 0x2d21a0, 0x364510, 4, {{0x2d1e80}, SCRIPTABLE}},
    {46, 0x38cc90, 0x3989d8, 0x2dff80, 0x364870, 10,
     {{0x2df790, 0x2df7c0, 0x2df810, 0x2df870, 0x2df8b0, 0x2df8f0, 0x2df960}, SCRIPTABLE}},
    {47, 0x38acb8, 0x397188, 0x2bf150, 0x363d70, 6,
     {{0x2be4f0, 0x2be540, 0x2be570, 0x2be580, 0x2be590, 0x2be5a0}}},
    {48, 0x38c900, 0x398578, 0x2d9950, 0x364700, 6, {{0x2d9380, 0x2d93f0, 0x2d9440}, SCRIPTABLE}},
    {49, 0x38cdb8, 0x398a50, 0x2e10d0, 0x364920, 4, {{0x2e0db0}, SCRIPTABLE}},
    {50, 0x38ce08, 0x398b28, 0x2e1890, 0x364980, 4, {{0x2e1540, 0x2e1580}, SCRIPTABLE}},
    {51, 0x38a640, 0x396d00, 0x2ba9c0, 0x363c00, 3, {{0x2ba7a0, 0x2ba7b0}, SCRIPTABLE}},
    {52, 0x38c548, 0x398110, 0x2d1b80, 0x3644e0, 2, {{0x2d19e0, 0x2d19f0}}},
    {53, 0x38ade0, 0x397278, 0x2c26d0, 0x363e80, 9,
     {{0x2c0b00, 0x2c0b50, 0x2c0be0, 0x2c0c10, 0x2c0c40}, SCRIPTABLE}},
    {54, 0x38af10, 0x397368, 0x2c4620, 0x363f20, 4, {{0x2c41f0, 0x2c4230, 0x2c4240, 0x2c4220}}},
};

const Binder& binder_of(u32 type) {
  for (const Binder& b : BINDERS)
    if (b.type == type) return b;
  return BINDERS[0];
}

// The routine each constant of a class selects, in constant order (the rule above).
std::vector<u32> selected(const Binder& b) {
  std::vector<u32> out;
  for (const std::vector<u32>& group : b.bodies)
    for (u32 body : group)
      if (out.size() < b.count) out.push_back(body);
  return out;
}

// ---- the classes' lives ----
//
// Each class whose documents give how a script sets an object of it up has its instance do so
// as the level starts: it calls the class's initialising method with the keys of its definition
// and, where the class takes part in the game only while enabled, enables it. A method's name is
// the text of its registration (names of our own, as the game's are no document's: "Init",
// "Enable"). A script enables an object through the object's enable operation (+60 of its
// table): here the class's last constant selects that operation through the object's table (a
// member of the table's slot, as members may be), in place of the routine it selects above, which
// a base class's own constants select as well.

// The large object's family: its initialisation takes the keys of its definition group (slot 3
// of the keyed directory) and the name of its definition record (category 0); the level's group
// of class NN is (LARGE_KEY1, NN), and its record's name DEFINITION_PREFIX followed by NN.
constexpr u32 LARGE_KEY1 = 60;
constexpr const char* DEFINITION_PREFIX = "Def";
constexpr u32 LARGE_INIT_NATIVE = 0x1792f0;  // calls the object's +72 with the keys and the name
constexpr s32 SLOT_ENABLE_OP = 60;

struct Life {
  u32 type;
  const u32* names;  // the class's method-name texts, registration by registration
};
const Life LIVES[] = {
    {1, guest::LON_METHOD_NAMES},  {2, guest::ST02_METHOD_NAMES}, {3, guest::ST03_METHOD_NAMES},
    {4, guest::ST04_METHOD_NAMES}, {6, guest::ST06_METHOD_NAMES}, {7, guest::state_classes_1::ST07_METHOD_NAMES},
    {8, guest::ST08_METHOD_NAMES}, {9, guest::ST09_METHOD_NAMES}, {10, guest::ST10_METHOD_NAMES},
    {11, guest::ST11_METHOD_NAMES}, {12, guest::ST12_METHOD_NAMES},
    {13, guest::ST13_METHOD_NAMES},
};
const Life* life_of(u32 type) {
  for (const Life& l : LIVES)
    if (l.type == type) return &l;
  return nullptr;
}
// The registration of the class's initialising method and of its enable.
u32 init_registration(u32 type) {
  const std::vector<u32> s = selected(binder_of(type));
  for (u32 k = 0; k < s.size(); ++k)
    if (s[k] == LARGE_INIT_NATIVE) return k;
  return 0;
}
u32 enable_registration(u32 type) { return binder_of(type).count - 1; }

// Category 0's columns (the addresses of their names in the game's data) and the table's type in
// the level's group of the data tables; the records' ids; the statue's resources in the pack.
constexpr u32 COL0_ID = 0x369fd8, COL0_NAME = 0x369fd0, TYPE_TABLE_0 = 3000;
constexpr u32 DEFINITION_ID_BASE = 100;
constexpr s32 STATUE_ANIM = 4, STATUE_MESH = 5, STATUE_SKIN = 6;

std::string definition_name(u32 type) {
  return DEFINITION_PREFIX + std::string(type < 10 ? "0" : "") + std::to_string(type);
}

}  // namespace

std::vector<std::pair<u32, u32>> method_members() {
  std::vector<std::pair<u32, u32>> out;
  for (const Binder& b : BINDERS) {
    const std::vector<u32> s = selected(b);
    for (u32 k = 0; k < s.size(); ++k)
      if (life_of(b.type) == nullptr || k != enable_registration(b.type))
        out.emplace_back(b.members + 16 * k, s[k]);
  }
  return out;
}

MethodTable method_table(u32 type) {
  const Binder& b = binder_of(type);
  return {b.members, b.count, u32(selected(b).size())};
}

u32 method_name_at(u32 type, u32 routine) {
  const Life* l = life_of(type);
  const std::vector<u32> s = selected(binder_of(type));
  for (u32 k = 0; l != nullptr && k < s.size(); ++k)
    if (s[k] == routine && k != enable_registration(type)) return l->names[k];
  return 0;
}

std::vector<u32> living_classes() {
  std::vector<u32> out;
  for (const Life& l : LIVES) out.push_back(l.type);
  return out;
}

std::vector<ResourceKeys> resource_keys() {
  std::vector<ResourceKeys> out;
  for (const Life& l : LIVES) out.push_back({l.type, s32(LARGE_KEY1), s32(l.type)});
  return out;
}

std::vector<std::pair<u32, s32>> virtual_members() {
  std::vector<std::pair<u32, s32>> out;
  for (const Life& l : LIVES)
    out.emplace_back(binder_of(l.type).members + 16 * enable_registration(l.type), SLOT_ENABLE_OP);
  return out;
}

namespace {

// ---- the classes' tables of virtual operations ----
//
// What the documents place in every class's table: the message operation at +32 (every sender
// delivers through it), enable at +60, disable at +64 and the enabled test at +68 (the script
// object frame's); each the class's own where its documents give one, else its nearest base's
// (the large object's, the controlled object's, the breakable prop base's, the scriptable
// object's). Besides: the breakable prop classes' definition (+72), area damage (+116) and
// destroyed operations (+120) where their documents give them, ScriptType47's layout at +92 and
// ScriptType53's model loading at +72. A slot
// another level fixture plants already is left as it is; every other slot is left empty.
struct Ops {
  u32 message, enable, disable;
};
constexpr Ops SCRIPTABLE_OPS = {0x23d450, 0x23d360, 0x23d3d0};
constexpr Ops LARGE_OPS = {0x172cf0, 0x16aed0, 0x16b280};
constexpr Ops CONTROLLED_OPS = {0x172cf0, 0x17cba0, 0x17cc00};
constexpr Ops BREAKABLE_OPS = {0x190ff0, 0x1907a0, 0x190950};
constexpr u32 IS_ENABLED = 0x23d440;
constexpr u32 SLOT_MESSAGE = 32, SLOT_ENABLE = 60, SLOT_DISABLE = 64, SLOT_IS_ENABLED = 68;

struct Table {
  u32 type, table;
  Ops ops;
  std::vector<std::pair<u32, u32>> more;
};
const Table TABLES[] = {
    {0, 0x3954d0, SCRIPTABLE_OPS, {}},
    {1, 0x393c70, LARGE_OPS, {}},
    {2, 0x397a70, CONTROLLED_OPS, {}},
    {3, 0x397850, CONTROLLED_OPS, {}},
    {4, 0x397c90, CONTROLLED_OPS, {}},
    {5, 0x393ec0, CONTROLLED_OPS, {}},  // ScriptType05 keeps the controlled object's table
    {6, 0x396960, {LARGE_OPS.message, 0x2b4080, CONTROLLED_OPS.disable}, {}},
    {7, 0x3961a0, {0x2a3030, LARGE_OPS.enable, LARGE_OPS.disable}, {}},
    {8, 0x396ed0, LARGE_OPS, {}},
    {9, 0x398e30, LARGE_OPS, {}},
    {10, 0x398ba0, LARGE_OPS, {}},
    {11, 0x397450, LARGE_OPS, {}},
    {12, 0x398270, {0x2d5720, 0x2d4ec0, LARGE_OPS.disable}, {}},
    {13, 0x397650, LARGE_OPS, {}},
    {14, 0x393ad0, {SCRIPTABLE_OPS.message, 0x166020, 0x166180}, {}},
    {15, 0x393630, {0x1590d0, SCRIPTABLE_OPS.enable, SCRIPTABLE_OPS.disable}, {}},
    {16, 0x3929a0, SCRIPTABLE_OPS, {}},
    {17, 0x392f30, {0x139bb0, 0x1397f0, 0x139860}, {}},
    {18, 0x396110, {SCRIPTABLE_OPS.message, 0x2a26f0, 0x2a2740}, {}},
    {19, 0x397f40, {SCRIPTABLE_OPS.message, 0x2cb4c0, 0x2cb510}, {}},
    {20, 0x395ff0, SCRIPTABLE_OPS, {}},
    {21, 0x396700, {SCRIPTABLE_OPS.message, 0x2ac110, 0x2ac190}, {}},
    {22, 0x3935d0, SCRIPTABLE_OPS, {}},
    {23, 0x3939a0, {SCRIPTABLE_OPS.message, 0x163b50, 0x163bd0}, {}},
    {24, 0x393570, {SCRIPTABLE_OPS.message, 0x156fb0, 0x1570e0}, {}},
    {25, 0x398600, {SCRIPTABLE_OPS.message, 0x2da1c0, 0x2da460}, {}},
    {26, 0x393890, {SCRIPTABLE_OPS.message, 0x160c90, 0x160dd0}, {}},
    {27, 0x393930, {0x162370, 0x161230, 0x1613d0}, {}},
    {28, 0x393690, {SCRIPTABLE_OPS.message, 0x15a1a0, 0x15a2c0}, {}},
    {29, 0x396cb0, {0x2b9b90, 0x2b9aa0, 0x2b9b20}, {}},
    {30, 0x3937c0, SCRIPTABLE_OPS, {}},
    {31, 0x393b30, {0x167ae0, 0x167920, 0x167a10}, {}},
    {32, 0x393a00, {0x164970, 0x1647a0, 0x1648a0}, {}},
    {33, 0x393a60, {SCRIPTABLE_OPS.message, 0x165620, 0x165670}, {}},
    {34, 0x3948c0, {BREAKABLE_OPS.message, 0x1927f0, 0x192920},
     {{72, 0x1929e0}, {116, 0x194330}, {120, 0x194720}}},
    {35, 0x394990, {0x195820, 0x194c50, 0x194c60}, {{116, 0x196240}, {120, 0x196840}}},
    {36, 0x3947a0, {0x18f630, 0x18f270, BREAKABLE_OPS.disable}, {{72, 0x18f3f0}}},
    {37, 0x394700, {0x18e170, 0x18db30, BREAKABLE_OPS.disable},
     {{72, 0x18dc20}, {120, 0x18ef10}}},
    {38, 0x399020, SCRIPTABLE_OPS, {}},
    {39, 0x396bf0, {SCRIPTABLE_OPS.message, 0x2b7c20, 0x2b7c60}, {}},
    {40, 0x396c50, {SCRIPTABLE_OPS.message, 0x2b7c20, 0x2b7c60}, {}},
    {41, 0x396e60, SCRIPTABLE_OPS, {}},
    {42, 0x398020, SCRIPTABLE_OPS, {}},
    {43, 0x397fb0, SCRIPTABLE_OPS, {}},
    {44, 0x398090, SCRIPTABLE_OPS, {}},
    {45, 0x398180, {SCRIPTABLE_OPS.message, 0x2d1c00, 0x2d1da0}, {}},
    {46, 0x398970, {SCRIPTABLE_OPS.message, 0x2df700, 0x2df750}, {}},
    {47, 0x3971a0, {SCRIPTABLE_OPS.message, 0x2be260, 0x2be410}, {{92, 0x2be140}}},
    {48, 0x398590, {SCRIPTABLE_OPS.message, 0x2d8f90, 0x2d91f0}, {}},
    {49, 0x398a60, {SCRIPTABLE_OPS.message, 0x2e0b20, 0x2e0cd0}, {}},
    {50, 0x398b40, {SCRIPTABLE_OPS.message, 0x2e1450, 0x2e1510}, {}},
    {51, 0x396d10, {SCRIPTABLE_OPS.message, 0x2ba6c0, 0x2ba700}, {}},
    {52, 0x398120, SCRIPTABLE_OPS, {}},
    {53, 0x397290, {SCRIPTABLE_OPS.message, 0x2c0780, 0x2c09d0}, {{72, 0x2c0490}}},
    {54, 0x397380, {SCRIPTABLE_OPS.message, 0x2c40a0, 0x2c4130}, {}},
};

// The large object family's operations that its life reaches through its table: its
// initialisation at +72, which the large object's init native calls (the class's function of
// that shape: the object, 0, the two keys and the name); the model set-up at +104, which the
// large object's initialisation calls with the definition's keyed table (the class's one
// operation of that shape, and the one that keeps the table at +332, where the behaviour
// controller it makes next looks for its state machines); and its per-frame update, per-frame
// step and drawing, which the 188-byte element's channels and the collision volume's draw
// callback call through the constants the large object's enable copies (0x35c4f0, 0x35c500,
// 0x35c530: members no document gives; here members of the table's slots SLOT_UPDATE, SLOT_TICK
// and SLOT_DRAW, slots no document names, so that each class's own operation of the shape runs,
// as the documents say the subclasses' updates and draws replace the large object's). The
// controlled object's initialisation and update have no entry of their own: its table holds
// words of the game's code that no registration knows there (CONTROLLED_INIT_WORD,
// CONTROLLED_UPDATE_WORD), and the start-up's binding step binds them to the slots where the
// large object's table holds its own.
constexpr u32 SLOT_INIT = 72, SLOT_MODEL_SETUP = 104, SLOT_UPDATE = 448, SLOT_TICK = 452,
              SLOT_DRAW = 456;
constexpr u32 LOBJ_INIT = 0x169ce0, LOBJ_MODEL_SETUP = 0x16bad0, LOBJ_UPDATE = 0x177580,
              LOBJ_TICK = 0x16ad60, LOBJ_DRAW = 0x16bf30;
constexpr u32 CONTROLLED_INIT_WORD = 0x2ee000, CONTROLLED_UPDATE_WORD = 0x2ee008;
constexpr bool is_game_word(u32 w) { return w == CONTROLLED_INIT_WORD || w == CONTROLLED_UPDATE_WORD; }
constexpr u32 LARGE_UPDATE_MEMBER = 0x35c4f0, LARGE_TICK_MEMBER = 0x35c500,
              LARGE_DRAW_MEMBER = 0x35c530;
constexpr u32 MEMBER_TABLE_WORD = 24;  // a virtual member's table: the object's word +24

// The state machines a large object's behaviour controller builds (its main machine, of the
// controller's runner class, and a sub-machine per main state, of the sub-runner class, over
// the engine's base runner): their tables of operations from +8 on (reset, init, start, update,
// transitions, enter the pending state, and the last: the base's event dispatch, the
// controller's exit), the controller's as its documents give it, the two others as the runner
// tests plant them; and the condition trees' case table (game data, as those tests plant it:
// or, and, xor, leaf, sub-tree, true, false, false).
constexpr u32 BASE_RUNNER_TABLE = 0x394cd0, SUB_RUNNER_TABLE = 0x3928e0,
              CONTROLLER_RUNNER_TABLE = 0x392950;
constexpr u32 BASE_RUNNER_OPS[] = {0x1aeee0, 0x1aef00, 0x1aeff0, 0x1af370,
                                   0x1af3f0, 0x1af0c0, 0x1af170};
constexpr u32 CONTROLLER_RUNNER_OPS[] = {0x12ea90, 0x12eb00, 0x12eb80, 0x12ebc0,
                                         0x12ebd0, 0x12ee60, 0x12efd0};
constexpr u32 CONDITION_CASE_TABLE = 0x373070;
constexpr u32 CONDITION_CASES[] = {0x1aeb30, 0x1aeb40, 0x1aeb50, 0x1aeb10,
                                   0x1aeb20, 0x1aeb00, 0x1aeb60, 0x1aeb70};

// The model draw object's operations that a model object's detail update calls every frame
// (the level's models are stepped by their large objects): the level-of-detail distance (+8,
// the draw object and a float) and switch (+12, the draw object and a byte), the class's
// functions of those shapes.
constexpr u32 MODEL_DRAW_TABLE = 0x395230;
constexpr std::pair<u32, u32> MODEL_DRAW_OPS[] = {{8, 0x20ce10}, {12, 0x20ce20}};

struct LargeOps {
  u32 type, init, update, tick, draw;
};
constexpr LargeOps LARGE_OBJECT = {1, LOBJ_INIT, LOBJ_UPDATE, LOBJ_TICK, LOBJ_DRAW};
constexpr LargeOps CONTROLLED = {5, CONTROLLED_INIT_WORD, CONTROLLED_UPDATE_WORD, LOBJ_TICK,
                                 LOBJ_DRAW};
const LargeOps LARGE_FAMILY[] = {
    LARGE_OBJECT,
    {2, CONTROLLED.init, CONTROLLED.update, LOBJ_TICK, LOBJ_DRAW},
    {3, 0x2c6560, 0x2c65d0, LOBJ_TICK, 0x2c6640},  // its parts' set-up, step and drawing
    {4, CONTROLLED.init, CONTROLLED.update, LOBJ_TICK, LOBJ_DRAW},
    CONTROLLED,
    {6, 0x2b3fd0, 0x2b48a0, 0x2b4010, LOBJ_DRAW},
    {7, LOBJ_INIT, 0x2a2f50, LOBJ_TICK, LOBJ_DRAW},
    {8, LOBJ_INIT, LOBJ_UPDATE, LOBJ_TICK, LOBJ_DRAW},
    {9, LOBJ_INIT, LOBJ_UPDATE, LOBJ_TICK, LOBJ_DRAW},
    {10, LOBJ_INIT, LOBJ_UPDATE, LOBJ_TICK, LOBJ_DRAW},
    {11, LOBJ_INIT, LOBJ_UPDATE, LOBJ_TICK, LOBJ_DRAW},
    {12, 0x2d3e60, 0x2d3f60, LOBJ_TICK, LOBJ_DRAW},
    {13, LOBJ_INIT, LOBJ_UPDATE, LOBJ_TICK, LOBJ_DRAW},
};
const LargeOps* large_ops(u32 type) {
  for (const LargeOps& o : LARGE_FAMILY)
    if (o.type == type) return &o;
  return nullptr;
}

}  // namespace

std::vector<ClassTable> class_tables() {
  std::vector<ClassTable> out;
  for (const Table& t : TABLES) {
    ClassTable k{t.type, t.table, {{SLOT_MESSAGE, t.ops.message}, {SLOT_ENABLE, t.ops.enable},
                                   {SLOT_DISABLE, t.ops.disable}, {SLOT_IS_ENABLED, IS_ENABLED}}};
    k.slots.insert(k.slots.end(), t.more.begin(), t.more.end());
    if (const LargeOps* ops = large_ops(t.type); ops != nullptr)
      for (auto [slot, fn] : {std::pair{SLOT_INIT, ops->init}, {SLOT_MODEL_SETUP, LOBJ_MODEL_SETUP},
                              {SLOT_UPDATE, ops->update}, {SLOT_TICK, ops->tick},
                              {SLOT_DRAW, ops->draw}})
        if (!is_game_word(fn)) k.slots.emplace_back(slot, fn);
    out.push_back(k);
  }
  return out;
}

namespace {

// What every large object's life reaches besides its class's table: its per-frame members, its
// behaviour controller's state machines' tables, the condition trees' cases and the model draw
// object's detail operations.
std::vector<std::pair<u32, u32>> large_object_life_words() {
  std::vector<std::pair<u32, u32>> out;
  for (auto [member, slot] : {std::pair{LARGE_UPDATE_MEMBER, SLOT_UPDATE}, {LARGE_TICK_MEMBER, SLOT_TICK},
                              {LARGE_DRAW_MEMBER, SLOT_DRAW}})
    out.insert(out.end(), {{member, 0}, {member + 4, slot}, {member + 8, MEMBER_TABLE_WORD}});
  for (u32 i = 0; i < std::size(BASE_RUNNER_OPS); ++i) {
    out.emplace_back(BASE_RUNNER_TABLE + 8 + 4 * i, BASE_RUNNER_OPS[i]);
    out.emplace_back(SUB_RUNNER_TABLE + 8 + 4 * i, BASE_RUNNER_OPS[i]);
    out.emplace_back(CONTROLLER_RUNNER_TABLE + 8 + 4 * i, CONTROLLER_RUNNER_OPS[i]);
  }
  for (u32 k = 0; k < std::size(CONDITION_CASES); ++k)
    out.emplace_back(CONDITION_CASE_TABLE + 4 * k, CONDITION_CASES[k]);
  for (auto [slot, fn] : MODEL_DRAW_OPS) out.emplace_back(MODEL_DRAW_TABLE + slot, fn);
  return out;
}

}  // namespace

std::vector<std::pair<u32, u32>> large_object_words() {
  std::vector<std::pair<u32, u32>> out = large_object_life_words();
  for (const ClassTable& t : class_tables())
    if (t.type == LARGE_OBJECT.type)
      for (auto [slot, fn] : t.slots) out.emplace_back(t.table + slot, fn);
  return out;
}

std::vector<GameWord> game_words() {
  std::vector<GameWord> out;
  for (const Table& t : TABLES)
    if (const LargeOps* ops = large_ops(t.type); ops != nullptr)
      for (auto [slot, fn] : {std::pair{SLOT_INIT, ops->init}, {SLOT_UPDATE, ops->update}})
        if (is_game_word(fn)) out.push_back({t.table, slot, fn});
  return out;
}

const std::vector<LevelClass>& level_classes() {
  static const std::vector<LevelClass> classes = [] {
    std::vector<LevelClass> out;
    for (u32 t = 0; t < 55; ++t)
      if (!fixture_has(t)) out.push_back({t, entry_of_type(t)});
    return out;
  }();
  return classes;
}

std::string instance_name(u32 type) {
  return "class" + std::string(type < 10 ? "0" : "") + std::to_string(type);
}
std::string entry_name(u32 type) {
  return "ScriptType" + std::string(type < 10 ? "0" : "") + std::to_string(type);
}

u32 LevelClasses::pool_capacity(u32 k) const { return LevelMachine::pool_capacity(k); }

// The class creation's names and cases: each class's entry named "ScriptTypeNN" and its kind's
// case the class's (the assignment above).
void LevelClasses::more_game_data() {
  for (const Binder& b : BINDERS) {
    // The animated prop's binder keeps the class name the level fixture's statue names.
    if (!fixture_has(b.type) || get_u8(b.class_name) == 0) put_string(b.class_name, entry_name(b.type));
    put_u32(b.invokers + guest::SBIND_INVOKE_SLOT, b.invoke);
  }
  for (auto [member, body] : method_members()) put_words(member, {0, 0xffffffff, body});
  for (const ClassTable& t : class_tables())
    for (auto [slot, fn] : t.slots)
      if (get_u32(t.table + slot) == 0) put_u32(t.table + slot, fn);
  for (const LevelClass& k : level_classes()) {
    put_string(gs::CLASS_CREATE_NAMES[k.entry], entry_name(k.type));
    put_u32(gs::CLASS_CREATE_JUMP_TABLE + 4 * kind_of_type(k.type), CASES[k.type]);
  }
  plant_lives();
}

// What the lives reach: the names of the methods the instances call, the enable members, the
// game's words of the controlled object's table, the large object's per-frame members, and the
// names of the definition records' columns (our own).
void LevelClasses::plant_lives() {
  for (const Life& l : LIVES) {
    put_string(l.names[init_registration(l.type)], "Init");
    put_string(l.names[enable_registration(l.type)], "Enable");
  }
  for (auto [member, slot] : virtual_members()) put_words(member, {0, u32(slot), MEMBER_TABLE_WORD});
  for (const GameWord& w : game_words())
    if (get_u32(w.table + w.slot) == 0) put_u32(w.table + w.slot, w.word);
  for (auto [at, word] : large_object_life_words()) put_u32(at, word);
  column(COL0_ID);
  column(COL0_NAME);
}

u32 LevelClasses::column(u32 at) {
  char name[8];
  std::snprintf(name, sizeof name, "c%05x", at & 0xfffff);
  put_string(at, name);
  return test::script_hash(name);
}

// The definitions of the lives: category 0's records (a table of the level's own for that
// category) and each large object's group of its definition (its model: the statue's animation
// resource, mesh and skin).
void LevelClasses::more_level_files(std::vector<std::string>& files,
                                    std::vector<test::DirGroup>& groups) {
  test::TableImage t0;
  for (const Life& l : LIVES)
    t0.row()
        .cellf(column(COL0_ID), f32(DEFINITION_ID_BASE + l.type))
        .cell(column(COL0_NAME), t0.text(definition_name(l.type)));
  make_file("LEVELS/CLASSES0.TBL", t0.bytes());
  files.push_back("LEVELS/CLASSES0.TBL");
  const s32 table0 = s32(files.size() - 1);
  for (test::DirGroup& g : groups)
    if (g.key1 == 1 && g.key2 == 0)
      for (test::DirEntry& e : g.entries)
        if (e.type == TYPE_TABLE_0) e.key = table0;
  for (const Life& l : LIVES)
    groups.push_back(test::statue_group(LARGE_KEY1, l.type, STATUE_ANIM, STATUE_MESH, STATUE_SKIN));
}

// One static instance of each class, of a script class with no functions whose native class is
// the class's entry name.
void LevelClasses::more_script(test::ScriptImageDesc& desc) {
  for (const LevelClass& k : level_classes()) {
    test::ScriptClassDesc cls{"Of" + entry_name(k.type), entry_name(k.type), 0, {{}}, {}};
    if (life_of(k.type) != nullptr) {
      using test::Op;
      const u32 at = u32(desc.classes.size());
      cls.methods = {"Init", "Enable"};
      desc.strings.push_back(definition_name(k.type));
      cls.states = {{{"LevelStart", test::ScriptCode()
                                        .push(LARGE_KEY1).push(k.type)
                                        .push(test::script_hash(definition_name(k.type)))
                                        .method(Op::CALLBT, at, "Init", 3)
                                        .method(Op::CALLBT, at, "Enable", 0)
                                        .ret(1, 0)}}};
    }
    desc.classes.push_back(cls);
    test::ScriptInstanceDesc inst;
    inst.name = instance_name(k.type);
    inst.cls = u32(desc.classes.size() - 1);
    inst.native = test::script_hash(entry_name(k.type));
    inst.members = {0, 0, 0, 0};
    desc.instances.push_back(inst);
  }
}

u32 LevelClasses::script_instance(const std::string& name) {
  const u32 table = get_u32(guest::SCRIPT_STATICS);
  const u32 hash = test::script_hash(name);
  for (u32 i = 0; i < get_u32(table); ++i) {
    const u32 p = get_u32(table + 4 + 4 * i);
    if (get_u32(p + guest::SINST_NAME_ID) == hash) return p;
  }
  return 0;
}

u32 LevelClasses::object_of(u32 type) {
  const u32 inst = script_instance(instance_name(type));
  return inst == 0 ? 0 : get_u32(inst + guest::SINST_NATIVE);
}

}  // namespace level_classes
