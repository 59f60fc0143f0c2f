#include "tests/guest/startup/level_types.h"

#include <string>
#include <utility>
#include <vector>

#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st21.h"
#include "guest/script_types_4/st29.h"
#include "guest/script_types_4/st47.h"
#include "guest/script_types_4/st53.h"
#include "guest/script_types_4/st54.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/script_types_5/st12.h"
#include "guest/script_types_5/st42_44.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/state_handlers.h"
#include "tests/support/script_asm.h"

namespace level_types {

namespace {

using level_classes::entry_name;
using level_classes::method_table;

// Each switched class's method-name texts, registration by registration (its binder's).
struct Names {
  u32 type;
  const u32* names;
};
const Names NAMES[] = {
    {14, guest::ST14_METHOD_NAMES},
    {15, guest::ST15_METHOD_NAMES},
    {16, guest::state_handlers::ST16_METHOD_NAMES},
    {18, guest::state_classes_1::ST18_METHOD_NAMES},
    {19, guest::ST19_METHOD_NAMES},
    {20, guest::state_classes_1::ST20_METHOD_NAMES},
    {21, guest::ST21_METHOD_NAMES},
    {22, guest::ST22_METHOD_NAMES},
    {23, guest::ST23_METHOD_NAMES},
    {24, guest::ST24_METHOD_NAMES},
    {25, guest::ST25_METHOD_NAMES},
    {27, guest::ST27_METHOD_NAMES},
    {28, guest::ST28_METHOD_NAMES},
    {29, guest::ST29_METHOD_NAMES},
    {30, guest::ST30_METHOD_NAMES},
    {31, guest::ST31_METHOD_NAMES},
    {32, guest::ST32_METHOD_NAMES},
    {33, guest::ST33_METHOD_NAMES},
    {34, guest::ST34_METHOD_NAMES},
    {35, guest::ST35_METHOD_NAMES},
    {37, guest::ST37_METHOD_NAMES},
    {39, guest::ST39_METHOD_NAMES},
    {40, guest::ST40_METHOD_NAMES},
    {44, guest::ST44_METHOD_NAMES},
    {45, guest::ST45_METHOD_NAMES},
    {46, guest::ST46_METHOD_NAMES},
    {47, guest::ST47_METHOD_NAMES},
    {48, guest::ST48_METHOD_NAMES},
    {49, guest::ST49_METHOD_NAMES},
    {50, guest::ST50_METHOD_NAMES},
    {51, guest::ST51_METHOD_NAMES},
    {52, guest::ST52_METHOD_NAMES},
    {53, guest::ST53_METHOD_NAMES},
    {54, guest::ST54_METHOD_NAMES},
};

// A script enables and disables an object through its table's enable (+60) and disable (+64)
// operations, as the classes level enables its large objects: a member of the table's slot.
constexpr s32 SLOT_ENABLE = 60, SLOT_DISABLE = 64;
constexpr u32 MEMBER_TABLE_WORD = 24;  // a virtual member's table: the object's word +24

// The per-frame callbacks an enabled object's 188-byte element holds: each class's enable copies
// member constants of the game's data into the element's callback slots, and the pool calls
// each with the object and the frame step. Which member a constant names is game data no
// document gives; here the class's phase-2 constant (the phase the large object's update takes),
// or its first where it has none of phase 2, names the class's per-frame update, as a plain
// member; the class's other constants are left empty (no callback).
constexpr std::pair<u32, u32> CALLBACKS[] = {
    {0x363820, 0x2ac330},  // ScriptType21: st21_update
    {0x363b80, 0x2b9c80},  // ScriptType29: st29_update
    {0x363f10, 0x2c4250},  // ScriptType54: st54_poll
    {0x363d30, 0x2be5d0},  // ScriptType47 (phase 2 of its five): st47_update
    {0x35c410, 0x166d80},  // ScriptType14 (phase 1 of its two): st14_update
    {0x35c1e0, 0x162580},  // ScriptType27 (phase 1 of its three): st27_update
    {0x363e00, 0x2c0210},  // the attachment object (phase 2 of its two): attobj_update
    {0x363e40, 0x2c11b0},  // ScriptType53 (phase 2 of its two): st53_update
    // The ones whose update takes the object alone: ScriptType23's group update and the gauges'
    // refreshes (ScriptType45's, 48's and 49's).
    {0x35c290, 0x163cf0},
    {0x364500, 0x2d1ee0},
    {0x3646f0, 0x2d9520},
    {0x364910, 0x2e0e10},
};
constexpr u32 PLAIN_MEMBER = 0xffffffff;  // a member's second word: no virtual slot

// The gauges' table: its first operation, the tick the tick list calls each frame, is the
// gauge's (it draws the gauge).
constexpr u32 GAUGE_TICK_SLOT = 8, GAUGE_TICK = 0x2d2250;

// ScriptType53's update selects each state's step through the game's jump table: its seven steps
// (fly, none, follow, hover, drift, fall, veer).
constexpr u32 ST53_STEPS[7] = {guest::ST53_STEP_FLY,   guest::ST53_STEP_NONE,
                               guest::ST53_STEP_FOLLOW, guest::ST53_STEP_HOVER,
                               guest::ST53_STEP_DRIFT, guest::ST53_STEP_FALL,
                               guest::ST53_STEP_VEER};

// The objects the level defines before it enables them, as the level fixture's statue is
// defined: by its class's first method (the statue's key pair; for the breakable props also the
// collision kind and, for ScriptType34, its physics flag).
struct Init {
  u32 type;
  std::vector<u32> args;
};
const Init INITS[] = {
    {34, {u32(level_fixture::STATUE_KEY1), u32(level_fixture::STATUE_KEY2), 0, 1}},
    {37, {u32(level_fixture::STATUE_KEY1), u32(level_fixture::STATUE_KEY2), 0}},
    // The pursuer's model loading (its first native) from the statue's key pair.
    {53, {u32(level_fixture::STATUE_KEY1), u32(level_fixture::STATUE_KEY2)}},
};
constexpr u32 INIT_REGISTRATION = 0;
const Init* init_of(u32 type) {
  for (const Init& i : INITS)
    if (i.type == type) return &i;
  return nullptr;
}

}  // namespace

std::vector<Switched> switched_classes() {
  std::vector<Switched> out;
  for (const Names& n : NAMES) {
    const level_classes::MethodTable m = method_table(n.type);
    if (m.count >= 2 && m.used + 2 <= m.count) out.push_back({n.type, m.used, m.used + 1});
    else if (m.count >= 2) out.push_back({n.type, m.count - 2, m.count - 1});
  }
  return out;
}

void LevelTypes::more_game_data() {
  LevelClasses::more_game_data();
  for (const Switched& s : switched_classes()) {
    const u32* names = nullptr;
    for (const Names& n : NAMES)
      if (n.type == s.type) names = n.names;
    const u32 members = method_table(s.type).members;
    put_string(names[s.enable], "Enable");
    put_string(names[s.disable], "Disable");
    put_words(members + 16 * s.enable, {0, u32(SLOT_ENABLE), MEMBER_TABLE_WORD});
    put_words(members + 16 * s.disable, {0, u32(SLOT_DISABLE), MEMBER_TABLE_WORD});
    if (init_of(s.type) != nullptr) put_string(names[INIT_REGISTRATION], "Init");
  }
  for (auto [member, routine] : CALLBACKS) put_words(member, {0, PLAIN_MEMBER, routine});
  put_u32(guest::HGAUGE_VTABLE + GAUGE_TICK_SLOT, GAUGE_TICK);
  for (u32 i = 0; i < std::size(ST53_STEPS); ++i)
    put_u32(guest::ST53_STATE_TABLE + 4 * i, ST53_STEPS[i]);
}

u32 LevelTypes::pool_capacity(u32 k) const { return k < 4 ? POOL_CAPACITY[k] : 0; }

// Each switched class's script: as the level starts, enable, disable and enable again.
void LevelTypes::more_script(test::ScriptImageDesc& desc) {
  LevelClasses::more_script(desc);
  using test::Op;
  for (const Switched& s : switched_classes()) {
    const std::string native = entry_name(s.type);
    for (u32 at = 0; at < desc.classes.size(); ++at) {
      test::ScriptClassDesc& cls = desc.classes[at];
      if (cls.native_name != native) continue;
      cls.methods = {"Enable", "Disable"};
      test::ScriptCode code;
      if (const Init* init = init_of(s.type); init != nullptr) {
        cls.methods.push_back("Init");
        for (u32 v : init->args) code.push(v);
        code.method(Op::CALLBT, at, "Init", s32(init->args.size()));
      }
      cls.states = {{{"LevelStart", code
                                        .method(Op::CALLBT, at, "Enable", 0)
                                        .method(Op::CALLBT, at, "Disable", 0)
                                        .method(Op::CALLBT, at, "Enable", 0)
                                        .ret(1, 0)}}};
    }
  }
}

}  // namespace level_types
