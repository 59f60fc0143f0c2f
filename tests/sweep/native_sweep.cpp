#include "tests/sweep/native_sweep.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "guest/platform/cxx.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/calls.h"
#include "runtime/core/memory.h"
#include "guest/startup/startup.h"
#include "runtime/gs/gif.h"
#include "tests/guest/startup/level_cameras.h"
#include "tests/guest/startup/level_classes.h"
#include "tests/guest/startup/level_machines.h"
#include "tests/guest/startup/level_lives.h"
#include "tests/guest/startup/level_data.h"
#include "tests/guest/startup/level_effects.h"
#include "tests/guest/startup/level_systems.h"
#include "tests/guest/startup/level_front_end.h"
#include "tests/guest/startup/level_game_state.h"
#include "tests/guest/startup/level_menus.h"
#include "tests/guest/startup/level_models.h"
#include "tests/guest/startup/level_keyed.h"
#include "tests/guest/startup/level_scenes.h"
#include "tests/guest/startup/level_texts.h"
#include "tests/guest/startup/level_types.h"
#include "tests/guest/startup/level_world.h"
#include "tests/support/script_asm.h"

namespace sweep {

const char* native_value_name(NativeValue v) {
  switch (v) {
    case NativeValue::ZERO: return "0";
    case NativeValue::MINUS_ONE: return "-1";
    case NativeValue::MAX: return "0x7fffffff";
    case NativeValue::NULL_REF: return "null";
    case NativeValue::OTHER_CLASS: return "other-class";
    case NativeValue::NO_TABLE: return "no-table";
    case NativeValue::NO_OBJECT: return "no-object";
    case NativeValue::ONE: return "1";
    case NativeValue::TWO: return "2";
    case NativeValue::MINUS_TWO: return "-2";
    case NativeValue::HALF_SIGN: return "0x8000";
    case NativeValue::HALF_ALL: return "0xffff";
    case NativeValue::CARRY: return "0x10000";
  }
  return "?";
}

namespace {

using guest::ScriptPopForm;

// ---- the sweep's part of the level's script ----

// The sweep's memory among the script's globals (offsets from its start): the argument cells, a
// zeroed variable of 16 bytes for each cell a native takes as a variable, the name of the
// function called.
constexpr u32 AREA_ARGS = 0, AREA_VARS = AREA_ARGS + 4 * NATIVE_CELLS;
constexpr u32 AREA_NAME = AREA_VARS + 16 * NATIVE_CELLS, AREA_BYTES = AREA_NAME + 32;
// Members of each of the sweep's instances (natives read an instance's words far past its record).
constexpr u32 INSTANCE_MEMBERS = 128;
// The instances: the one the natives' functions run on (its first member is where the sweep's
// memory starts), the sound object argument, the object that loses its table for the call, the
// instance without an object; each method class's instance.
constexpr const char* SELF = "SwSelf";
constexpr const char* SOUND = "SwSound";
constexpr const char* TABLELESS = "SwTableless";
constexpr const char* NONE = "SwNone";
// The level fixture's instance of another class than the sound object's (an animated prop).
constexpr const char* OTHER = "statue";
// The text a string argument names (a string of the script).
constexpr const char* TEXT = "NativeSweepText";

std::string native_function(u32 k) { return "SwN" + std::to_string(k); }
std::string method_function(u32 k) { return "SwM" + std::to_string(k); }
std::string class_instance(size_t i) { return "SwClass" + std::to_string(i); }

void add_sweep_script(test::ScriptImageDesc& desc, const NativeScript& s) {
  using test::Op;
  const u32 area = (desc.globals + 15) & ~15u;
  desc.globals = area + AREA_BYTES;
  desc.stack = std::max<u32>(desc.stack, 4096);
  desc.strings.push_back(TEXT);
  const auto pass = [area](test::ScriptCode& code) {
    for (u32 j = 0; j < NATIVE_CELLS; ++j)
      code.op(Op::LOAD, s32(area + AREA_ARGS + 4 * j), test::GLOBAL);
  };
  const auto instance = [&](const std::string& name, u32 cls, u32 native) {
    test::ScriptInstanceDesc inst;
    inst.name = name;
    inst.cls = cls;
    inst.native = native;
    inst.members.assign(INSTANCE_MEMBERS, 0);
    if (name == SELF) inst.members[0] = area;
    desc.instances.push_back(inst);
  };
  test::ScriptClassDesc natives{"NativeSweep", "Scriptable", 0, {}, {}};
  std::vector<test::ScriptFunctionDesc> fns;
  for (const auto& [k, name] : s.natives) {
    if (std::ranges::find(desc.natives, name) == desc.natives.end()) desc.natives.push_back(name);
    test::ScriptCode code;
    pass(code);
    code.native(Op::CALLN, name, s32(NATIVE_CELLS)).ret(1, 0);
    fns.emplace_back(native_function(k), code);
  }
  natives.states.push_back(std::move(fns));
  const u32 index = u32(desc.classes.size());
  desc.classes.push_back(std::move(natives));
  const u32 scriptable = test::script_hash("Scriptable");
  instance(SELF, index, scriptable);
  instance(SOUND, index, scriptable);
  instance(TABLELESS, index, scriptable);
  instance(NONE, index, test::SCRIPT_NO_OBJECT_ID);
  for (size_t i = 0; i < s.classes.size(); ++i) {
    const NativeScript::Class& c = s.classes[i];
    // Its native class names no class the game creates: the sweep binds the instance itself.
    test::ScriptClassDesc cls{c.name, c.name + "~", 0, {}, {}};
    const u32 at = u32(desc.classes.size());
    std::vector<test::ScriptFunctionDesc> methods;
    for (const auto& [k, name] : c.methods) {
      if (std::ranges::find(cls.methods, name) == cls.methods.end()) cls.methods.push_back(name);
      test::ScriptCode code;
      pass(code);
      code.method(Op::CALLBT, at, name, s32(NATIVE_CELLS)).ret(1, 0);
      methods.emplace_back(method_function(k), code);
    }
    cls.states.push_back(std::move(methods));
    desc.classes.push_back(std::move(cls));
    instance(class_instance(i), at, test::SCRIPT_NO_OBJECT_ID);
  }
}

// Game data that the sweep's calls reach beyond the level's own play, planted where the level
// fixture plants nothing. The tables of the task classes the natives start, as their documents
// give them (slot +8 the step, +12 the start); and slots no document places of the tables of the
// objects the sweep hands to natives (a scriptable object's, the other class's) and of the
// message types the natives send, as the fixture plants them for its kind objects.
constexpr u32 RETURN_VOID = 0x1247b0;  // the game's shared empty function
struct SweepPlanted {
  u32 address;
  std::vector<std::pair<u32, u32>> slots;
  const char* what;
};
const SweepPlanted SWEEP_PLANTED[] = {
    // Task classes (the pool steps each through +8).
    {0x395c40, {{8, 0x2938b0}}, "kind 0, the shake task: its step"},
    {0x394cb0, {{8, 0x1aa660}}, "kind 1, the one-shot timer: its step"},
    {0x394ca0, {{8, 0x1aa5c0}}, "kind 11, the repeating named-event timer: its step"},
    {0x394c90, {{8, 0x1aa510}},
     "kind 11, the other repeating timer: the scaled step (which of the two repeating steps is "
     "whose is no document's: this is our assignment)"},
    {0x395780, {{8, 0x24b8a0}}, "kind 2, the fade task: its step"},
    {0x395790, {{8, 0x24ba20}}, "kind 3, the bank-wait task: its step"},
    {0x3957d0, {{8, 0x24c830}, {12, 0x24ca40}}, "kind 4, the spin task: its step and start"},
    {0x3957c0, {{8, 0x24ca70}, {12, 0x24ca40}}, "kind 5, the swing task: its step and start"},
    {0x3957b0, {{8, 0x24cd00}}, "kind 6, the anchor task: its step"},
    {0x395800, {{12, 0x24bb90}}, "kind 7, the path task base: its start"},
    {0x3957f0, {{8, 0x24bc50}, {12, 0x24bb90}}, "kind 8, the path move task: its step and start"},
    {0x3957e0, {{8, 0x24bdd0}, {12, 0x24bb90}}, "kind 9, the path turn task: its step and start"},
    {0x3957a0, {{8, 0x24cd80}}, "kind 10, the turn task: its step"},
    {0x395990, {{8, 0x270cb0}}, "kind 15, the glow transition: its step"},
    {0x394b60, {{8, 0x19b600}}, "kind 18, the view effect task: its step"},
    {0x394b50, {{8, 0x19b6a0}}, "kind 19, the ground effect task: its step"},
    {0x394b30, {{8, 0x19b970}}, "kind 20, the anchored effect task: its step"},
    {0x394b90, {{8, 0x19c490}}, "kind 21, the effect fade task: its step"},
    {0x394b80, {{8, 0x19c570}}, "kind 22, the record fade task: its step"},
    {0x394bb0, {{8, 0x19c6d0}}, "kind 23, the view-timeout task: its step"},
    {0x394b70, {{8, 0x19bc80}}, "kind 24, the wobble task: its step"},
    {0x396838, {{8, 0x2ae6a0}}, "kind 27, the distance-value task: its step"},
    {0x394ba0, {{8, 0x19c9a0}}, "kind 28, the proximity task: its step"},
    // Objects.
    {0x3954d0,
     {{12, RETURN_VOID}, {44, RETURN_VOID}, {52, level_fixture::SET_MATRIX_STAND_IN},
      {56, RETURN_VOID}, {60, RETURN_VOID}, {64, RETURN_VOID}},
     "scriptable object: the slots no document places: refresh after a transform, the property "
     "setter, the init hook and the two operations after it (nothing of their own here), and the "
     "game object's own set-matrix operation (the matrix and its translation as the position)"},
    {0x3947a0,
     {{12, RETURN_VOID}, {44, RETURN_VOID}, {52, level_fixture::SET_MATRIX_STAND_IN},
      {60, RETURN_VOID}},
     "animated prop (ScriptType36): the same slots"},
    {0x393770,
     {{8, RETURN_VOID}, {12, RETURN_VOID}, {16, RETURN_VOID}, {20, RETURN_VOID},
      {36, RETURN_VOID}, {40, RETURN_VOID}, {44, 0x237770}, {52, 0x2378d0}, {60, RETURN_VOID}},
     "the registry's effect objects (the effect natives make one): the slots it calls as it "
     "starts one, as the effects level plants them (reset, refresh, entering and leaving the "
     "game, notice and moved notice: nothing of their own here; the linked-value operation and "
     "the matrix store the game object's own)"},
    {0x393ad0,
     {{12, RETURN_VOID}, {20, RETURN_VOID}, {32, 0x23d450}, {36, RETURN_VOID}, {40, RETURN_VOID},
      {44, RETURN_VOID}, {52, level_fixture::SET_MATRIX_STAND_IN}, {60, RETURN_VOID},
      {68, 0x23d440}},
     "the weapon pool's pieces (ScriptType14, the pool native places one): its reset and item "
     "setter (nothing of their own here), the slots the weapon-piece level plants, and the game "
     "object's own set-matrix stand-in"},
    // The camera director's modifier nodes the controller natives add (each table's +8 is the
    // kind's apply).
    {0x3930d8, {{8, 0x14e020}}, "the zoom node: its apply"},
    {0x3930e8, {{8, 0x14e570}}, "the shake node: its apply"},
    {0x3930f8, {{8, 0x14e8c0}}, "the dolly node: its apply"},
    // The play phase's message box tells its open and close listeners (the message box natives
    // open and close it): their tables' +8, the listener notice.
    {0x392790, {{8, 0x127d50}}, "the play phase's open listener: its notice"},
    {0x392770, {{8, 0x127d50}}, "the play phase's close listener: its notice"},
    // The message box natives place the play phase's box by its anchor.
    {0x38b760,
     {{0, 0x2cb1c0}, {4, 0x2cb1d0}, {8, 0x2cb1e0}, {12, 0x2cb1f0}, {16, 0x2cb200},
      {20, 0x2cb210}, {24, 0x2cb220}, {28, 0x2cb230}, {32, 0x2cb240}, {36, 0x2cb240}},
     "the message box's placement jump table: anchors 0 to 9, 9 sharing the centre's case"},
    {0x397f10, {{8, 0x2cb2b0}, {16, 0x2cad70}, {20, 0x2caea0}},
     "the message box's class (the play phase's HUD widgets), drawn once a native opens it: "
     "its caption and frame operations, and the timed close a box without a question is given "
     "(+8: the class's timeout arming; that it is the one in +8 is no document's: this is our "
     "assignment)"},
    // Messages the natives send (the receivers' base handler dispatches through +8).
    {0x394cc0, {{8, RETURN_VOID}}, "the amount message (code 21): its dispatch, nothing here"},
    {0x3944e0, {{8, RETURN_VOID}}, "the area message (code 18): its dispatch, nothing here"},
};

// A level machine with the sweep's part in its script, and its name texts planted.
template <class Base>
class WithSweep : public Base, public NativeMachine {
 public:
  template <class... Args>
  explicit WithSweep(const NativeScript* script, Args... args) : Base(args...), script_(script) {}
  GuestContext& guest() override { return Base::ctx; }

 protected:
  void more_game_data() override {
    Base::more_game_data();
    if (script_ == nullptr) return;
    for (const auto& [at, text] : script_->texts) Base::put_string(at, text);
    for (const SweepPlanted& p : SWEEP_PLANTED)
      for (auto [slot, word] : p.slots)
        if (Base::get_u32(p.address + slot) == 0) Base::put_u32(p.address + slot, word);
  }
  void more_script(test::ScriptImageDesc& desc) override {
    Base::more_script(desc);
    if (script_ != nullptr) add_sweep_script(desc, *script_);
  }

 private:
  const NativeScript* script_;
};

template <class Fixture, class... Args>
std::function<std::unique_ptr<SweptLevel>(const NativeScript*)> level_of(Args... args) {
  return [=](const NativeScript* script) -> std::unique_ptr<SweptLevel> {
    return std::make_unique<Swept<WithSweep<Fixture>>>(script, args...);
  };
}

// ---- what the children hand back ----

// Memory the workers share with the parent (made before they are): each target's plan, made by
// the one worker that claimed it (the others wait for it: two plans written at once would be read
// torn, their callables shifted against their functions).
constexpr size_t MAX_TARGETS = 16, PLAN_BYTES = 1 << 20, REPORT_BYTES = 1 << 20;
enum PlanState : u32 { PLAN_NONE, PLAN_MAKING, PLAN_MADE, PLAN_FAILED };
struct Plans {
  u32 state[MAX_TARGETS];
  u32 used[MAX_TARGETS];
  char text[MAX_TARGETS][PLAN_BYTES];
};
Plans* g_plans = nullptr;
// Memory a worker shares with its children: a child's report, line by line, written as it goes
// (a run that ends has said what it had).
struct Report {
  u32 used;
  char text[REPORT_BYTES];
};
Report* g_report = nullptr;

void report_line(const std::string& line) {
  if (g_report->used + line.size() + 1 > REPORT_BYTES) return;
  std::memcpy(g_report->text + g_report->used, line.data(), line.size());
  g_report->used += u32(line.size());
  g_report->text[g_report->used++] = '\n';
}
std::vector<std::string> report_lines() {
  std::vector<std::string> out;
  std::istringstream in(std::string(g_report->text, g_report->used));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> tabs(const std::string& s) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = s.find('\t', from)) != std::string::npos; from = at + 1)
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}
u32 number(const std::string& s) { return u32(std::strtoul(s.c_str(), nullptr, 0)); }
std::string hex(u32 v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08x", v);
  return s;
}

// ---- guest memory as the sweep reads it ----

// The printable text at `address` (1 to 63 characters), or empty.
std::string text_at(u32 address) {
  std::string out;
  if (address < NULL_PAGE_END || address >= RAM_SIZE - 64) return out;
  for (u32 i = 0; i < 64; ++i) {
    const u8 ch = mem_load8(address + i);
    if (ch == 0) return out;
    if (ch < 32 || ch > 126) return {};
    out.push_back(char(ch));
  }
  return {};
}
// Whether a text of three characters can be planted at `address`: its four bytes are zero.
bool text_room(u32 address) {
  if (address < NULL_PAGE_END || address >= RAM_SIZE - 4) return false;
  return mem_load32(address) == 0;
}

std::string routine_at(u32 entry) {
  const u32 n = guest_function_upper_bound(guest_function_table, guest_function_count, entry);
  if (n > 0 && guest_function_table[n - 1].start == entry)
    return std::string("guest::") + guest_function_names[n - 1];
  return "-";
}

// The loaded script's static instance named `name`, or 0.
u32 static_instance(const std::string& name) {
  const u32 table = mem_load32(guest::SCRIPT_STATICS);
  if (table < NULL_PAGE_END || table >= RAM_SIZE) return 0;
  for (u32 i = 0; i < mem_load32(table) && i < 4096; ++i) {
    const u32 p = mem_load32(table + 4 + 4 * i);
    if (p >= NULL_PAGE_END && p < RAM_SIZE && text_at(mem_load32(p + guest::SINST_NAME_TEXT)) == name)
      return p;
  }
  return 0;
}

// The code word of the import of `hash` in the table at `table` (+4 count, entries from +8), or
// the unbound word when it has none.
u32 import_code(u32 table, u32 hash) {
  if (table < NULL_PAGE_END || table >= RAM_SIZE) return guest::SCRIPT_UNBOUND;
  for (u32 i = 0; i < mem_load32(table + 4) && i < 65536; ++i) {
    const u32 e = table + 8 + guest::SIMPORT_BYTES * i;
    if (mem_load32(e + guest::SIMPORT_HASH) == hash) return mem_load32(e + guest::SIMPORT_CODE);
  }
  return guest::SCRIPT_UNBOUND;
}

// Whether `object`'s class, or one of its bases, is named by the text at `class_name`.
bool of_class(u32 object, u32 class_name) {
  if (object < NULL_PAGE_END || object >= RAM_SIZE) return false;
  u32 d = mem_load32(object + guest::GOBJ_DESCRIPTOR);
  for (int depth = 0; depth < 32 && d >= NULL_PAGE_END && d < RAM_SIZE; ++depth) {
    if (mem_load32(d + guest::startup::DESC_NAME) == class_name) return true;
    d = mem_load32(d + guest::startup::DESC_PARENT);
  }
  return false;
}

// ---- the child's watches ----

// A registration the level's load made, as the watch saw it.
struct Registration {
  u32 class_name = 0, name = 0, code = 0;
  bool image = false, class_room = false, name_room = false;
  std::string class_text, name_text;
};

void watch_registration(u32 class_name, u32 name, u32 code) {
  const bool image = mem_load32(guest::SCRIPT_IMAGE) != 0;
  report_line("R\t" + hex(class_name) + "\t" + hex(name) + "\t" + hex(code) + "\t" +
              (image ? "1" : "0") + "\t" + (class_name != 0 && text_room(class_name) ? "1" : "0") +
              "\t" + (text_room(name) ? "1" : "0") + "\t" + text_at(class_name) + "\t" +
              text_at(name));
}

// The pops of the call being probed: those of the native the sweep called, each taking the next
// of the cells passed (a native another one calls pops its own from its own count).
s32 g_probe_next = -1;
void watch_pop(ScriptPopForm form, s32 count) {
  if (count != g_probe_next) {
    g_probe_next = -1;
    return;
  }
  report_line("P\t" + std::to_string(int(form)) + "\t" +
              hex(mem_load32(guest::SCRIPT_RUNNING_NATIVE)));
  --g_probe_next;
}

constexpr bool is_reference(ScriptPopForm f) {
  return f == ScriptPopForm::INSTANCE || f == ScriptPopForm::REFERENCE ||
         f == ScriptPopForm::OBJECT || f == ScriptPopForm::ASSIGN;
}
// The values only a cell popped as an object takes, and those only a number cell takes.
constexpr bool object_value(NativeValue v) {
  return v == NativeValue::OTHER_CLASS || v == NativeValue::NO_TABLE || v == NativeValue::NO_OBJECT;
}
constexpr bool number_value(NativeValue v) { return v >= NativeValue::ONE; }

// A small text of our own whose hash no other name has.
class Names {
 public:
  void taken(const std::string& text) { hashes_.insert(test::script_hash(text)); }
  std::string fresh(char first) {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (;; ++next_) {
      const std::string t = {first, ALPHABET[(next_ / 62) % 62], ALPHABET[next_ % 62]};
      if (hashes_.insert(test::script_hash(t)).second) return t;
    }
  }

 private:
  std::set<u32> hashes_;
  u32 next_ = 0;
};

}  // namespace

// ---- the levels ----

namespace {

// A large object's Init (the method that calls the object's +72 with the two keys of its kind's
// resource, then its definition's name) stops the thread for good when the keys name no resource
// of the level: its keys are those the level holds for the object's class.
constexpr const char* LARGE_INIT = "guest::lobj_native_slot72";
std::vector<HeldCells> classes_held() {
  std::vector<HeldCells> out;
  for (const level_classes::ResourceKeys& k : level_classes::resource_keys())
    out.push_back({LARGE_INIT, level_classes::entry_name(k.type), {{0, u32(k.key1)}, {1, u32(k.key2)}}});
  return out;
}

}  // namespace

const std::vector<NativeLevel>& native_levels() {
  using level_fixture::Gif, level_fixture::LevelMachine, level_fixture::Shots;
  static const std::vector<NativeLevel> levels = {
      // The drawn level: its script's objects (scriptable objects, the statue's animated prop).
      {"drawn", level_of<LevelMachine>(Gif::TO_GS, Shots::PLAIN), true},
      // The world's level: world props (ScriptType35) and animated props (ScriptType36, 37).
      {"world", level_of<level_world::WorldLevel>(Gif::TO_GS), true},
      {"texts", level_of<level_texts::LevelTexts>(Gif::TO_GS)},
      {"scenes", level_of<level_scenes::LevelScenes>(Gif::TO_GS)},
      {"keyed", level_of<level_keyed::LevelKeyed>(Gif::TO_GS)},
      {"front-end", level_of<level_front_end::LevelFrontEnd>(Gif::TO_GS)},
      // The front end and the pause as the player runs them.
      {"menus", level_of<level_menus::LevelMenus>(Gif::TO_GS)},
      // The same with the game state as the start leaves it, a save on the card, the pause's
      // questions asked.
      {"game-state", level_of<level_game_state::LevelGameState>(Gif::TO_GS)},
      {"cameras", level_of<level_cameras::LevelCameras>(Gif::TO_GS)},
      {"effects", level_of<level_effects::LevelEffects>(Gif::TO_GS)},
      {"systems", level_of<level_systems::LevelSystems>(Gif::TO_GS)},
      // A level of every class the class creation makes: an object of each, made and bound by
      // the load.
      {"classes", level_of<level_classes::LevelClasses>(Gif::TO_GS), true, classes_held},
      // A weapon piece (ScriptType14), a link structure (ScriptType27), a spawned animated prop.
      {"data", level_of<level_data::LevelData>(Gif::TO_GS)},
      // The same objects, living with their behaviour controllers' machines.
      {"machines", level_of<level_machines::LevelMachines>(Gif::TO_GS), false, classes_held},
      // The classes level with each scriptable class's object enabled and its frames running.
      {"types", level_of<level_types::LevelTypes>(Gif::TO_GS), true, classes_held},
      // A scene's list-1 member: a large object the sequencer's host makes.
      {"models", level_of<level_models::LevelModels>(Gif::TO_GS)},
      // The classes level's living objects hit, damaged and killed (swept when named).
      {"lives", level_of<level_lives::LevelLives>(Gif::TO_GS), false, classes_held},
  };
  return levels;
}

// ---- the plan of a target: what it calls and what each pops ----

struct NativeSweep::Plan {
  std::vector<Callable> callables;
  NativeScript script;
  // Every name text the callables have, by its address: the fixture's and ours (those of
  // script.texts, which the machine plants).
  std::map<u32, std::string> names;
  // What the registration offered that is not swept.
  u64 offered = 0, without_image = 0, same_native = 0, same_name = 0, unnamed = 0;

  std::string text() const {
    std::ostringstream out;
    out << "O\t" << offered << "\t" << without_image << "\t" << same_native << "\t" << same_name
        << "\t" << unnamed << "\n";
    for (const auto& [at, t] : script.texts) out << "T\t" << hex(at) << "\t" << t << "\n";
    for (const auto& [at, t] : names) out << "E\t" << hex(at) << "\t" << t << "\n";
    for (const Callable& k : callables) {
      std::string forms;
      for (ScriptPopForm f : k.cells) forms += char('0' + int(f));
      out << "K\t" << (k.method ? 1 : 0) << "\t" << hex(k.class_name) << "\t" << hex(k.name) << "\t"
          << hex(k.code) << "\t" << (k.unsure ? 1 : 0) << "\t" << (k.receiver ? 1 : 0) << "\t"
          << k.routine << "\t" << (forms.empty() ? "-" : forms) << "\n";
    }
    return out.str();
  }
  void read(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string> f = tabs(line);
      if (f[0] == "O" && f.size() >= 6) {
        offered = number(f[1]), without_image = number(f[2]), same_native = number(f[3]);
        same_name = number(f[4]), unnamed = number(f[5]);
      } else if (f[0] == "T" && f.size() >= 3) {
        script.texts.emplace_back(number(f[1]), f[2]);
      } else if (f[0] == "E" && f.size() >= 3) {
        names[number(f[1])] = f[2];
      } else if (f[0] == "K" && f.size() >= 9) {
        Callable k;
        k.method = f[1] == "1";
        k.class_name = number(f[2]);
        k.name = number(f[3]);
        k.code = number(f[4]);
        k.unsure = f[5] == "1";
        k.receiver = f[6] == "1";
        k.routine = f[7];
        if (f[8] != "-")
          for (char ch : f[8]) k.cells.push_back(ScriptPopForm(ch - '0'));
        callables.push_back(k);
      }
    }
    make_script();
  }
  // The script's part from the callables and the names; each method's class, in the order the
  // callables first name them.
  void make_script() {
    script.natives.clear();
    script.classes.clear();
    std::map<u32, u32> class_of;
    for (u32 i = 0; i < callables.size(); ++i) {
      Callable& k = callables[i];
      if (!k.method) {
        script.natives.emplace_back(i, names[k.name]);
        continue;
      }
      if (!class_of.contains(k.class_name)) {
        class_of[k.class_name] = u32(script.classes.size());
        script.classes.push_back({names[k.class_name], {}});
      }
      k.klass = class_of[k.class_name];
      script.classes[k.klass].methods.emplace_back(i, names[k.name]);
    }
  }
};

NativeSweep::NativeSweep(std::optional<NativePlanted> planted, std::vector<std::string> only,
                         bool sample)
    : planted_(std::move(planted)), only_(std::move(only)), sample_(sample) {
  void* shared = mmap(nullptr, sizeof(Plans), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared != MAP_FAILED) g_plans = static_cast<Plans*>(shared);
}

NativeSweep::~NativeSweep() {
  if (reference_ != nullptr) munmap(reference_, sizeof(Picture) * NATIVE_SOUND_FRAMES + sizeof(Handover));
  state_unshare(again_state_);
}

std::vector<std::string> NativeSweep::targets() const {
  std::vector<std::string> out;
  for (const NativeLevel& l : native_levels()) out.push_back(l.name);
  return out;
}

std::vector<std::string> NativeSweep::default_targets() const {
  std::vector<std::string> out;
  for (const NativeLevel& l : native_levels())
    if (l.whole) out.push_back(l.name);
  return out;
}

bool NativeSweep::wanted(const Callable& k) const {
  if (sample_ && (&k - plan_->callables.data()) % NATIVE_SAMPLE_STRIDE != 0) return false;
  if (only_.empty()) return true;
  return std::ranges::any_of(only_, [&](const std::string& o) {
    return k.routine == o || k.routine == "guest::" + o;
  });
}

// The machine set up over the level (with the sweep's part when `script`), booted, its play
// phase made, the level loaded.
bool NativeSweep::machine_up(const NativeScript* script, std::string* why) {
  // The old machine goes first: each machine's scratch directory is made in the one live then,
  // and the old one's end would take the new one's with it.
  if (machine_ != nullptr) machine_->tear_down();
  machine_.reset();
  machine_ = native_levels()[target_].make(script);
  machine_->on_pace = [] { run::paced(); };
  std::string said;
  const u64 before = fixture_failures();
  machine_->set_up();
  if (fixture_failures(&said) != before) return *why = "the set-up said no: " + said, false;
  return true;
}

// The registrations the level's load makes, the names the sweep gives those no fixture gives.
bool NativeSweep::plan_target(std::string* why) {
  Plan& plan = *plan_;
  if (!machine_up(nullptr, why)) return false;
  g_report->used = 0;
  SweptLevel* m = machine_.get();
  const Failure failed = run_in_child([m] {
    run::phase(Phase::BOOT, "the boot");
    m->boot();
    if (!run::fixture_said_yes("the boot")) return;
    guest::script_registration_watch = watch_registration;
    run::phase(Phase::LOAD, "the play phase's making");
    m->make_play_phase();
    run::phase(Phase::LOAD, "the level's load");
    m->enter_level();
    guest::script_registration_watch = nullptr;
    run::phase(Phase::NONE);
  });
  if (!failed.faults.empty())
    return *why = "the level's load fails: " + failed.faults + " " + failed.routine + " | " + failed.line,
           false;
  std::vector<Registration> regs;
  for (const std::string& line : report_lines()) {
    const std::vector<std::string> f = tabs(line);
    if (f[0] != "R" || f.size() < 9) continue;
    regs.push_back({number(f[1]), number(f[2]), number(f[3]), f[4] == "1", f[5] == "1", f[6] == "1",
                    f[7], f[8]});
  }
  if (regs.empty()) return *why = "the level's load registered nothing", false;
  Names names;
  for (const Registration& r : regs) {
    if (!r.class_text.empty()) names.taken(r.class_text);
    if (!r.name_text.empty()) names.taken(r.name_text);
  }
  const auto name_for = [&](u32 at, bool room, const std::string& text, char first) -> std::string {
    if (const auto it = plan.names.find(at); it != plan.names.end()) return it->second;
    if (!text.empty()) return plan.names[at] = text;
    if (!room) return {};
    const std::string t = names.fresh(first);
    plan.script.texts.emplace_back(at, t);
    return plan.names[at] = t;
  };
  std::set<u32> natives_seen;
  std::set<std::string> native_names;
  std::set<std::pair<u32, u32>> methods_seen;
  std::map<u32, std::set<std::string>> method_names;
  for (const Registration& r : regs) {
    ++plan.offered;
    if (!r.image) {
      ++plan.without_image;
      continue;
    }
    Callable k;
    k.method = r.class_name != 0;
    k.class_name = r.class_name;
    k.name = r.name;
    k.code = r.code;
    if (!k.method) {
      if (!natives_seen.insert(r.code).second) {
        ++plan.same_native;
        continue;
      }
      const std::string name = name_for(r.name, r.name_room, r.name_text, 'q');
      if (name.empty()) {
        ++plan.unnamed;
        continue;
      }
      // A name the table has bound already binds nothing more.
      if (!native_names.insert(name).second) {
        ++plan.same_name;
        continue;
      }
      k.routine = routine_at(r.code);
    } else {
      if (!methods_seen.insert({r.class_name, r.name}).second) {
        ++plan.same_native;
        continue;
      }
      const std::string cls = name_for(r.class_name, r.class_room, r.class_text, 'k');
      const std::string name = name_for(r.name, r.name_room, r.name_text, 'm');
      if (cls.empty() || name.empty()) {
        ++plan.unnamed;
        continue;
      }
      if (!method_names[r.class_name].insert(name).second) {
        ++plan.same_name;
        continue;
      }
    }
    plan.callables.push_back(k);
  }
  plan.make_script();
  return true;
}

// The level loaded and played for its first frames: where every run starts. The sweep's instances
// found, the methods' instances bound to objects of their classes, the imports checked.
bool NativeSweep::bring_to_fork_point(std::string* why) {
  Plan& plan = *plan_;
  script_ = std::make_unique<NativeScript>(plan.script);
  if (!machine_up(script_.get(), why)) return false;
  std::string said;
  const u64 before = fixture_failures();
  machine_->boot();
  machine_->make_play_phase();
  machine_->enter_level();
  if (fixture_failures(&said) != before) return *why = "the level's load said no: " + said, false;
  // The fresh machine's pictures.
  Picture* fresh = reference_;
  SweptLevel* m = machine_.get();
  const Failure failed = run_in_child([m, fresh] {
    for (int i = 0; i < NATIVE_SOUND_FRAMES; ++i) {
      run::phase(Phase::FRAME, "frame " + std::to_string(i + 1) + " of the level");
      if (!m->frame())
        return run::fault(Fault::RUN_ENDED, "-", "the main loop ended (its phase left for phase " +
                                                     std::to_string(m->next_phase()) + ")");
      picture_take(&fresh[i]);
    }
    run::phase(Phase::NONE);
  });
  if (!failed.faults.empty())
    return *why = "a fresh machine's play of the level fails: " + failed.faults + " " +
                  failed.routine + " | " + failed.line,
           false;
  kept_.keep(reference_, NATIVE_SOUND_FRAMES);
  for (int i = 0; i < NATIVE_FRAMES_BEFORE; ++i)
    if (!machine_->frame()) return *why = "the level ends in its first frames", false;
  // The fresh machine's state after a run without a call.
  taking_state_ = true;
  const Failure reference = run_in_child([this] { after_call(); });
  taking_state_ = false;
  if (!reference.faults.empty())
    return *why = "a fresh machine's run without a call fails: " + reference.faults + " " +
                  reference.routine + " | " + reference.line,
           false;
  base_ = mem_load32(guest::VM_BASE);
  self_ = static_instance(SELF);
  sound_ = static_instance(SOUND);
  tableless_ = static_instance(TABLELESS);
  none_ = static_instance(NONE);
  other_ = static_instance(OTHER);
  if (self_ == 0 || sound_ == 0 || tableless_ == 0 || none_ == 0 || other_ == 0)
    return *why = "the sweep's instances are not in the level's script", false;
  area_ = base_ + mem_load32(self_ + guest::SINST_BYTES);
  for (u32 inst : {self_, sound_, tableless_})
    if (mem_load32(inst + guest::SINST_NATIVE) == 0)
      return *why = "the sweep's instances have no objects", false;
  // The objects a method may act on: the sweep's own first, then the level's instances', each
  // with the native class its instance's script class names (the name a binder binds under).
  struct Object {
    u32 object, native_class;
  };
  std::vector<Object> objects = {{mem_load32(self_ + guest::SINST_NATIVE), 0}};
  const u32 table = mem_load32(guest::SCRIPT_STATICS);
  for (u32 i = 0; i < mem_load32(table) && i < 4096; ++i) {
    const u32 inst = mem_load32(table + 4 + 4 * i);
    if (const u32 o = mem_load32(inst + guest::SINST_NATIVE); o != 0)
      objects.push_back({o, mem_load32(mem_load32(inst + guest::SINST_CLASS) + guest::SCLASS_NATIVE_HASH)});
  }
  receivers_.clear();
  for (const Callable& k : plan.callables) {
    if (!k.method || k.klass < receivers_.size()) continue;
    const u32 inst = static_instance(class_instance(k.klass));
    if (inst == 0) return *why = "a method class's instance is not in the level's script", false;
    receivers_.push_back(inst);
    // An object of the class: its class descriptor's chain names the class, or (for a class whose
    // objects keep a base's descriptor) the level made it for a script class of that native class.
    const u32 hash = test::script_hash(plan.names[k.class_name]);
    for (const Object& o : objects)
      if (of_class(o.object, k.class_name) || (o.native_class != 0 && o.native_class == hash)) {
        mem_store32(inst + guest::SINST_NATIVE, o.object);
        break;
      }
  }
  // What the registration bound into the script's tables: a native's import holds its entry, a
  // method's its binding (made for this machine).
  const u32 ntv = mem_load32(guest::SCRIPT_NTV);
  for (Callable& k : plan.callables) {
    const u32 hash = test::script_hash(plan.names[k.name]);
    if (!k.method) {
      k.receiver = import_code(ntv, hash) == k.code;
      continue;
    }
    const u32 inst = receivers_[k.klass];
    const u32 cls = mem_load32(inst + guest::SINST_CLASS);
    const u32 code = import_code(mem_load32(cls + guest::SCLASS_METHODS), hash);
    u32 object = mem_load32(inst + guest::SINST_NATIVE);
    k.code = code;
    k.receiver = code != guest::SCRIPT_UNBOUND && object != 0;
    // A member-function constant the fixture does not plant names no function: the binding
    // calls nothing.
    if (k.receiver) k.routine = routine_at(guest::cxx_pmf_resolve(code + guest::SBIND_MEMBER, object));
    if (k.receiver && k.routine == "-") k.receiver = false, k.no_function = true;
    k.held.clear();
    if (const auto& held = native_levels()[target_].held; k.receiver && held)
      for (const HeldCells& h : held())
        if (h.routine == k.routine && h.klass == plan.names[k.class_name]) k.held = h.cells;
  }
  return true;
}

std::vector<u32> NativeSweep::cells_for(const Callable& k,
                                        std::optional<std::pair<u32, NativeValue>> swept) const {
  std::vector<u32> cells(NATIVE_CELLS, 0);
  for (u32 i = 0; i < k.cells.size() && i < NATIVE_CELLS; ++i) {
    switch (k.cells[i]) {
      case ScriptPopForm::INT: case ScriptPopForm::BOOL: cells[i] = 1; break;
      case ScriptPopForm::FLOAT: cells[i] = 0x3f800000; break;
      case ScriptPopForm::STRING: cells[i] = test::script_hash(TEXT); break;
      case ScriptPopForm::INSTANCE: case ScriptPopForm::OBJECT: cells[i] = sound_ - base_; break;
      case ScriptPopForm::REFERENCE: case ScriptPopForm::ASSIGN:
        cells[i] = area_ + AREA_VARS + 16 * i - base_;
        break;
    }
  }
  if (swept) cells[swept->first] = value_cell(swept->second);
  for (auto [cell, value] : k.held) cells[cell] = value;
  return cells;
}

u32 NativeSweep::value_cell(NativeValue v) const {
  switch (v) {
    case NativeValue::ZERO: case NativeValue::NULL_REF: return 0;
    case NativeValue::MINUS_ONE: return 0xffffffff;
    case NativeValue::MAX: return 0x7fffffff;
    case NativeValue::OTHER_CLASS: return other_ - base_;
    case NativeValue::NO_TABLE: return tableless_ - base_;
    case NativeValue::NO_OBJECT: return none_ - base_;
    case NativeValue::ONE: return 1;
    case NativeValue::TWO: return 2;
    case NativeValue::MINUS_TWO: return 0xfffffffe;
    case NativeValue::HALF_SIGN: return 0x8000;
    case NativeValue::HALF_ALL: return 0xffff;
    case NativeValue::CARRY: return 0x10000;
  }
  return 0;
}

void NativeSweep::call(u32 k, const std::vector<u32>& cells) {
  const Callable& callable = plan_->callables[k];
  for (u32 i = 0; i < NATIVE_CELLS; ++i) {
    mem_store32(area_ + AREA_ARGS + 4 * i, cells[i]);
    for (u32 w = 0; w < 16; w += 4) mem_store32(area_ + AREA_VARS + 16 * i + w, 0);
  }
  u32 instance = self_;
  std::string function = native_function(k);
  if (callable.method) {
    instance = receivers_[callable.klass];
    function = method_function(k);
  }
  // A method runs only on the object the bind paired with its instance: for the call, the
  // receiver is paired with the object lent it (the level's), as the bind would have it.
  const u32 receiver_object = callable.method ? mem_load32(instance + guest::SINST_NATIVE) : 0;
  const bool lend = receiver_object != 0 && !guest::script_bound_to(instance, receiver_object);
  if (lend) guest::script_bound_pair(instance, receiver_object);
  for (u32 i = 0; i <= function.size(); ++i)
    mem_store8(area_ + AREA_NAME + i, i < function.size() ? u8(function[i]) : 0);
  const u32 object = mem_load32(tableless_ + guest::SINST_NATIVE);
  const u32 table = mem_load32(object + guest::GOBJ_VTABLE);
  mem_store32(object + guest::GOBJ_VTABLE, 0);
  guest::script_call(dynamic_cast<NativeMachine&>(*machine_).guest(), instance, area_ + AREA_NAME);
  mem_store32(object + guest::GOBJ_VTABLE, table);
  if (lend) guest::script_bound_pair(instance, 0);
}

// What each callable pops: called with every cell 0, then with the sound value of each cell the
// last call popped, until two calls pop alike (at most three).
void NativeSweep::probe() {
  for (u32 k = 0; k < plan_->callables.size(); ++k) {
    Callable& callable = plan_->callables[k];
    if (!callable.receiver || !wanted(callable)) continue;
    callable.cells.clear();
    for (int round = 0; round < 3; ++round) {
      const std::vector<u32> cells = cells_for(callable, std::nullopt);
      g_report->used = 0;
      run_in_child([this, k, &cells] {
        run::phase(Phase::FRAME, "the probe of " + plan_->callables[k].routine);
        g_probe_next = s32(NATIVE_CELLS);
        guest::script_pop_watch = watch_pop;
        call(k, cells);
        guest::script_pop_watch = nullptr;
        run::phase(Phase::NONE);
      });
      std::vector<ScriptPopForm> forms;
      for (const std::string& line : report_lines())
        if (line.starts_with("P\t")) {
          // A native's own pops only (not those of a native it has the script call).
          const std::vector<std::string> f = tabs(line);
          if (f.size() >= 3 && (callable.method || number(f[2]) == callable.code))
            forms.push_back(ScriptPopForm(number(f[1])));
        }
      const bool same = forms == callable.cells;
      callable.cells = forms;
      if (same) break;
    }
    callable.unsure = callable.cells.size() >= NATIVE_CELLS;
  }
}

bool NativeSweep::prepare(size_t t, std::string* why) {
  if (g_plans == nullptr) return *why = "no shared memory for the plans", false;
  if (t >= MAX_TARGETS) return *why = "too many targets", false;
  if (g_report == nullptr) {
    void* shared = mmap(nullptr, sizeof(Report), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return *why = "no shared memory for the runs' reports", false;
    g_report = static_cast<Report*>(shared);
  }
  if (reference_ == nullptr) {
    void* shared = mmap(nullptr, sizeof(Picture) * NATIVE_SOUND_FRAMES + sizeof(Handover),
                        PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return *why = "no shared memory for the fresh machine's pictures", false;
    reference_ = static_cast<Picture*>(shared);
    again_ = reinterpret_cast<Handover*>(reference_ + NATIVE_SOUND_FRAMES);
  }
  if (again_state_ == nullptr && (again_state_ = state_shared(why)) == nullptr) return false;
  finish();
  target_ = t;
  plan_ = std::make_unique<Plan>();
  u32 none = PLAN_NONE;
  const bool planned = !__atomic_compare_exchange_n(&g_plans->state[t], &none, PLAN_MAKING, false,
                                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  const auto failed = [t](bool ok) {
    if (!ok) __atomic_store_n(&g_plans->state[t], PLAN_FAILED, __ATOMIC_RELEASE);
    return ok;
  };
  if (planned) {
    u32 state;
    while ((state = __atomic_load_n(&g_plans->state[t], __ATOMIC_ACQUIRE)) == PLAN_MAKING)
      usleep(20000);
    if (state != PLAN_MADE) return *why = "another worker could not make the level's plan", false;
    plan_->read(std::string(g_plans->text[t], g_plans->used[t]));
  } else if (!failed(plan_target(why))) {
    return false;
  }
  if (!(planned ? bring_to_fork_point(why) : failed(bring_to_fork_point(why)))) return false;
  if (!planned) {
    probe();
    const std::string text = plan_->text();
    if (text.size() > PLAN_BYTES) return *why = "the plan is too long to share", failed(false);
    std::memcpy(g_plans->text[t], text.data(), text.size());
    g_plans->used[t] = u32(text.size());
    __atomic_store_n(&g_plans->state[t], PLAN_MADE, __ATOMIC_RELEASE);
  }
  if (!planned && !plan_out_.empty()) write_plan(native_levels()[t].name);
  u64 first = 0;
  for (Callable& k : plan_->callables) {
    k.first = first;
    if (k.receiver && wanted(k)) first += cases_of(k);
  }
  return true;
}

void NativeSweep::write_plan(const std::string& level) const {
  static constexpr const char* FORMS[] = {"int", "float", "bool", "string", "instance",
                                          "variable", "object", "record"};
  std::ofstream out(plan_out_ + "." + level);
  for (const Callable& k : plan_->callables) {
    out << (k.method ? "method " : "native ") << k.routine << " name " << plan_->names[k.name];
    if (k.method) out << " class " << plan_->names[k.class_name];
    out << " code " << hex(k.code);
    if (!k.receiver) {
      out << (k.no_function ? " (its member function is none)"
              : k.method    ? " (no object of its class, or unbound)"
                            : " (unbound)")
          << "\n";
      continue;
    }
    out << " pops";
    for (ScriptPopForm f : k.cells) out << " " << FORMS[int(f)];
    out << (k.unsure ? " (and maybe more)" : "") << "\n";
  }
}

void NativeSweep::finish() {
  if (machine_ != nullptr) machine_->tear_down();
  machine_.reset();
  script_.reset();
  plan_.reset();
  receivers_.clear();
}

u64 NativeSweep::cases() const {
  if (plan_ == nullptr || plan_->callables.empty()) return 0;
  const Callable& last = plan_->callables.back();
  return last.first + (last.receiver && wanted(last) ? cases_of(last) : 0);
}

NativeSweep::Case NativeSweep::decode(u64 c) const {
  const auto& ks = plan_->callables;
  // The last callable whose first case is at or before c and that has cases.
  size_t lo = 0, hi = ks.size();
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    (ks[mid].first <= c ? lo : hi) = mid;
  }
  while (lo > 0 && (ks[lo].first > c || !ks[lo].receiver || !wanted(ks[lo]))) --lo;
  Case k;
  k.callable = &ks[lo];
  k.index = u32(lo);
  const u64 i = c - ks[lo].first;
  k.sound = i == 0;
  if (i > 0) {
    k.cell = u32((i - 1) / NATIVE_VALUES);
    k.value = NativeValue((i - 1) % NATIVE_VALUES);
  }
  return k;
}

bool NativeSweep::skipped(u64 c) const {
  const Case k = decode(c);
  if (k.sound) return false;
  if (sound_only_) return true;
  // The null reference is the cell 0: its run is the value 0's.
  if (k.value == NativeValue::NULL_REF) return true;
  for (const std::pair<u32, u32>& held : k.callable->held)
    if (held.first == k.cell) return true;
  const bool reference = is_reference(k.callable->cells[k.cell]);
  return (object_value(k.value) && !reference) || (number_value(k.value) && reference);
}

// The sample is made of whole callables (those its plan keeps): each of their cases runs.
bool NativeSweep::sampled(u64) const { return true; }

std::string NativeSweep::label(u64 c) const {
  const Case k = decode(c);
  std::string routine = k.callable->routine;
  if (routine.starts_with("guest::")) routine = routine.substr(7);
  const std::string kind = k.callable->method ? "method " : "native ";
  if (k.sound) return kind + routine + " - sound";
  return kind + routine + " " + std::to_string(k.cell) + " " + native_value_name(k.value);
}

void NativeSweep::plant() const {
  u32 entry = 0;
  for (u32 i = 0; i < guest_function_count; ++i)
    if (planted_->routine == guest_function_names[i] ||
        planted_->routine == std::string("guest::") + guest_function_names[i]) {
      entry = guest_function_table[i].start;
      break;
    }
  if (entry == 0) return;
  const GuestFn body = guest_function_find(entry);
  const NativePlanted plant = *planted_;
  guest_function_override(entry, [plant, body](GuestContext& c) {
    // The cell as the native would pop it: the count is the call's before any pop.
    const s32 n = s32(mem_load32(guest::SCRIPT_ARG_COUNT));
    if (n > s32(plant.cell) &&
        mem_load32(mem_load32(guest::VM_FRAME) - 4 * u32(n - s32(plant.cell))) == plant.value)
      mem_load32(0);
    if (body != nullptr) body(c);
  });
}

constexpr const char* AFTER_CALL = "the level after the call";

NativeSweep::Played NativeSweep::play(const std::string& which, int frames, bool compare) {
  constexpr u32 FRONT_END_PHASE = 3;
  static Picture* seen = new Picture;
  if (!run::fixture_said_yes(which)) return Played::ENDED;
  for (int i = 0; i < frames; ++i) {
    const std::string frame = "frame " + std::to_string(i + 1) + " of " + which;
    run::phase(Phase::FRAME, frame);
    if (!machine_->frame()) {
      const u32 next = machine_->next_phase();
      // After the call the level may end on the script's word (a native that gives the level
      // its result, which sends the phase on): that is the call's effect, not a fault. The level
      // is left as one that played on, and the sound level after it must still play as a fresh
      // machine's.
      namespace gs = guest::startup;
      if (!compare && which == AFTER_CALL && mem_load32(gs::GAME_LEVEL + gs::GL_RESULT) != 0)
        return Played::FRAMES;
      if (next == FRONT_END_PHASE && !compare) return Played::LEFT;
      if (next == FRONT_END_PHASE)
        run::fault(Fault::FRAMES_DIFFER, "-", frame + ": the level left for the menus");
      else
        run::fault(Fault::RUN_ENDED, "-", "the main loop ended at " + frame +
                                              " (its phase left for phase " + std::to_string(next) + ")");
      return Played::ENDED;
    }
    if (!compare) {
      gif_wait_idle();
      continue;
    }
    if (!picture_shows(kept_[i])) {
      picture_take(seen);
      run::fault(Fault::FRAMES_DIFFER, "-", frame + ": " + picture_difference(*seen, kept_[i]));
      compare = false;
    }
  }
  return Played::FRAMES;
}

// After the call (or none): the level plays on, is left, and the sound level is loaded and played.
// Its state after it is compared with a fresh machine's (the reference run without a call takes
// it) when its load starts at the same guest time: else every clock, and what the game keeps of
// them, differs as it should.
void NativeSweep::after_call() {
  const Played played = play(AFTER_CALL, NATIVE_FRAMES_AFTER, false);
  if (played == Played::ENDED) return;
  if (played == Played::FRAMES) {
    run::phase(Phase::LEAVE, "the level's leave");
    machine_->leave_level();
  }
  bool timed_alike = false;
  if (taking_state_) handover_take(again_);
  else if (!(timed_alike = handover_join(*again_))) run::count("state-not-compared-at-another-time");
  run::phase(Phase::LOAD, "the sound level's load");
  machine_->enter_level();
  if (play("the sound level", NATIVE_SOUND_FRAMES, true) == Played::FRAMES) {
    const std::string after = "after frame " + std::to_string(NATIVE_SOUND_FRAMES) + " of the sound level";
    if (taking_state_) state_take(again_state_);
    // A native's very work is to change the game's words with its arguments (flags, values,
    // nodes, a flash of the screen): what the next level holds of them is the call's. The
    // kernel's records (threads, alarms, semaphores, handlers) are no argument's.
    else if (timed_alike) state_check(*again_state_, after, false);
  }
  run::phase(Phase::NONE);
}

void NativeSweep::run(u64 c) {
  const Case k = decode(c);
  if (planted_) plant();
  run::phase(Phase::FRAME, "the call");
  call(k.index, k.sound ? cells_for(*k.callable, std::nullopt)
                        : cells_for(*k.callable, std::pair(k.cell, k.value)));
  after_call();
}

std::vector<Failure> NativeSweep::checks() {
  // The unmodified run: no call; the sound level's pictures must be the fresh machine's.
  const Failure f = run_in_child([this] { after_call(); });
  if (f.faults.empty()) return {};
  Failure out = f;
  out.label = "(unmodified) - -";
  return {out};
}

std::vector<std::pair<std::string, u64>> NativeSweep::counts() const {
  u64 natives = 0, methods = 0, unbound = 0, unreached = 0, no_function = 0, cells = 0, unsure = 0,
      same = 0, numbers = 0, objects = 0;
  for (const Callable& k : plan_->callables) {
    if (!wanted(k)) continue;
    if (!k.receiver) {
      ++(k.no_function ? no_function : k.method ? unreached : unbound);
      continue;
    }
    ++(k.method ? methods : natives);
    cells += k.cells.size();
    unsure += k.unsure;
    for (ScriptPopForm f : k.cells) {
      ++same;
      if (!is_reference(f)) numbers += 3;
      else objects += 6;
    }
  }
  return {{"natives", natives},
          {"methods", methods},
          {"sound-calls", natives + methods},
          {"arguments", cells},
          {"values", cells * NATIVE_VALUES},
          {"not-run-null-as-0", same},
          {"not-run-number-as-object", numbers},
          {"not-run-object-as-number", objects},
          {"unsure-counts", unsure},
          {"natives-unbound", unbound},
          {"methods-without-object", unreached},
          {"methods-without-function", no_function},
          {"offered", plan_->offered},
          {"offered-without-image", plan_->without_image},
          {"offered-again", plan_->same_native + plan_->same_name},
          {"offered-unnamed", plan_->unnamed}};
}

}  // namespace sweep
