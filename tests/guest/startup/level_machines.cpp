#include "tests/guest/startup/level_machines.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world.h"

namespace level_machines {

namespace {

// ---- the machine images ----
//
// An image as the keyed data entries relocate it: its names (table A), its transitions (table
// B) and its states (table C), each table a count and offsets, then the records. A state: its
// name (an index into A), position, kind, hold word, two durations, its data block's size, its
// transitions (indices into B) and its data block. A transition: its type, its targets (each a
// state's index into C, a weight and flags), its name (an index into A) and its condition tree,
// here one node that always holds.
constexpr u8 NODE_TRUE = 2;  // the kind the condition trees' case table gives the true case
constexpr u32 STATE_BYTES = 40, TRANSITION_BYTES = 32, TARGET_BYTES = 12;

class Image {
 public:
  u32 at() const { return u32(bytes_.size()); }
  void word(u32 v) { put(at(), v); }
  void put(u32 off, u32 v) {
    if (off + 4 > bytes_.size()) bytes_.resize(off + 4);
    std::memcpy(&bytes_[off], &v, 4);
  }
  void fill(u32 n) { bytes_.resize(bytes_.size() + n); }
  void text(const std::string& s) {
    for (char ch : s) bytes_.push_back(u8(ch));
    bytes_.push_back(0);
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  std::vector<u8> bytes_;
};

u32 f32_bits(f32 f) {
  u32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

std::vector<u8> machine_image(const std::vector<MachineState>& states) {
  const u32 n = u32(states.size());
  u32 transitions = 0;
  for (const MachineState& s : states) transitions += u32(s.transitions.size());
  Image m;
  m.word(0);
  m.word(0);
  m.word(n);  // names: one per state
  const u32 table_a = m.at();
  m.fill(4 * n);
  m.word(0);  // no block between the tables
  m.word(transitions);
  const u32 table_b = m.at();
  m.fill(4 * transitions);
  m.word(0);
  m.word(n);
  const u32 table_c = m.at();
  m.fill(4 * n);
  for (u32 i = 0; i < n; ++i) {
    m.put(table_a + 4 * i, m.at());
    m.text(states[i].name);
  }
  u32 b = 0;
  for (u32 i = 0; i < n; ++i) {
    const MachineState& s = states[i];
    const u32 rec = m.at();
    m.put(table_c + 4 * i, rec);
    m.fill(STATE_BYTES);
    const u32 list = m.at();
    m.fill(4 * u32(s.transitions.size()));
    const u32 data = m.at();
    const u32 data_words = s.data_words > 0 ? s.data_words : 1;
    m.fill(4 * data_words);
    m.put(rec + 0, i);
    m.put(rec + 4, i);
    m.put(rec + 8, s.kind);
    m.put(rec + 16, f32_bits(0.0f));
    m.put(rec + 20, f32_bits(0.0f));
    m.put(rec + 24, 4 * s.data_words);
    m.put(rec + 28, u32(s.transitions.size()));
    m.put(rec + 32, list);
    m.put(rec + 36, data);
    for (u32 t = 0; t < s.transitions.size(); ++t, ++b) {
      m.put(list + 4 * t, b);
      const u32 tr = m.at();
      m.put(table_b + 4 * b, tr);
      m.fill(TRANSITION_BYTES);
      const u32 targets = m.at();
      m.fill(TARGET_BYTES);
      m.put(tr + 4, s.transitions[t].first);
      m.put(tr + 8, 1);
      m.put(tr + 12, targets);
      m.put(tr + 16, i);
      m.put(tr + 24, 0);  // the tree's root: node 0
      m.put(tr + 28, NODE_TRUE);
      m.put(targets + 0, s.transitions[t].second);
      m.put(targets + 4, f32_bits(1.0f));
    }
  }
  return m.bytes_;
}

namespace {

namespace gs = guest::startup;
using guest::state_handlers::TRANS_GOTO;
using guest::state_handlers::TRANS_RETURN;

// ---- the handler kinds ----
//
// The 27 case bodies of the handler factory lie 48 bytes apart; which case each kind selects is
// game data no document gives (the kind table): here kind k selects the k-th case. The same for
// the 48 cases of the parameter-record factory, 64 bytes apart.
constexpr u32 HANDLER_CASE0 = 0x12e534, HANDLER_CASE_STEP = 48;
constexpr u32 PARAMS_CASE0 = 0x128070, PARAMS_CASE_STEP = 64, PARAMS_KIND_TABLE = 0x366e00;
constexpr u32 PARAMS_KINDS = 48;

// The handler classes of the main machine whose operations the documents give: the eleven small
// classes, each of a table the handler factory installs for one of its cases, and their
// operations (enter, update, move, exit in their code's order). Which slot holds which is game
// data: here each where the runners call its role (enter +8, update +12, exit +16, the
// sub-runner's move +20); the kind-swapping handler's restore is its exit.
struct HandlerClass {
  u32 kind;  // the factory case whose table it is (the kind that selects it here)
  u32 table;
  u32 enter, update, move, exit;
};
constexpr HandlerClass MAIN_CLASSES[] = {
    {10, 0x392d10, 0x135660, 0x135670, 0x135680, 0x135690},  // inert
    {8, 0x392d38, 0x1356a0, 0x1356b0, 0x1356e0, 0x1356f0},   // query refresh
    {4, 0x392d68, 0x135700, 0x135710, 0x135740, 0x135750},   // query refresh (second)
    {12, 0x392d98, 0x135760, 0x135770, 0x135780, 0x135790},  // inert
    {13, 0x392dc8, 0x1357a0, 0x1357b0, 0x1357c0, 0x1357d0},  // inert
    {7, 0x392df8, 0x1357e0, 0x1357f0, 0x1359c0, 0x1359d0},   // proximity events
    {11, 0x392e28, 0x1359e0, 0x1359f0, 0x135a00, 0x135a10},  // inert
    {1, 0x392e58, 0x135a20, 0x135a30, 0x135a40, 0x135a50},   // inert
    {6, 0x392e88, 0x135a60, 0x135a70, 0x136220, 0x136230},   // script order
    {5, 0x392eb8, 0x136240, 0x1362c0, 0x136300, 0x1362d0},   // query kind swap
    {9, 0x392ee8, 0x136310, 0x136320, 0x136330, 0x136340},   // inert
};
constexpr u32 SLOT_ENTER = 8, SLOT_UPDATE = 12, SLOT_EXIT = 16, SLOT_MOVE = 20, SLOT_READ = 8;

// The sub-machines' handler classes whose operations the documents give, each paired with the
// parameter-record class whose record it reads (the pairing is game data no document gives: here
// each handler with its own record class), by the parameter factory's case of that class's
// table: the record's table, its field reader, and the handler's operations. Their own tables
// lie at no place a document gives: the level's stand-ins below.
struct SubClass {
  u32 kind;  // the parameter factory's case of the record class
  u32 params_table, read_fields;
  u32 enter, update, move, exit;
};
constexpr SubClass SUB_CLASSES[] = {
    {1, 0x392c80, 0x134500, 0x134340, 0x1343d0, 0x134400, 0x1344a0},   // clip
    {3, 0x392ce0, 0x135630, 0x134c90, 0x134d90, 0x1351a0, 0x1351d0},   // pad locomotion
    {4, 0x392bb0, 0x1335e0, 0x132800, 0x132900, 0x132a90, 0x132ac0},   // aimed jump
    {6, 0x392b50, 0x1322b0, 0x131bd0, 0x131ce0, 0x131de0, 0x131e10},   // leap
    {7, 0x392c50, 0x134270, 0x134180, 0x134220, 0x134230, 0x134260},   // clip halt
    {8, 0x392a20, 0x1303c0, 0x12fec0, 0x12ffd0, 0x130190, 0x1301c0},   // steer turn
    {9, 0x392c10, 0x1340c0, 0x133bb0, 0x133dc0, 0x134040, 0x134070},   // lunge
    {10, 0x392cb0, 0x134b80, 0x134620, 0x134af0, 0x134b40, 0x134b70},  // clip launch
    {12, 0x392a50, 0x1305c0, 0x1304e0, 0x130550, 0x130580, 0x1305b0},  // clip mark
    {13, 0x392b20, 0x131b20, 0x131a30, 0x131ad0, 0x131b00, 0x131b10},  // clip script
    {14, 0x392af0, 0x131990, 0x131870, 0x131900, 0x131930, 0x131980},  // flag set
    {15, 0x392a80, 0x131010, 0x130690, 0x130a00, 0x130a30, 0x130fa0},  // wall contact
    {17, 0x392be0, 0x133ab0, 0x133700, 0x1337c0, 0x133880, 0x1338b0},  // steer drift
    {18, 0x392ac0, 0x1317c0, 0x131190, 0x131330, 0x131750, 0x131780},  // target track
    {19, 0x392b80, 0x1326f0, 0x132400, 0x132570, 0x1325a0, 0x132690},  // anchored fall
    // The clip cycle: its step (of the frame time) updates, its hold puts the saved pose back.
    {16, 0x3929e8, 0x12fea0, 0x12faf0, 0x12fca0, 0x12fd30, 0x12fbf0},
    {5, 0x396920, 0x2b3aa0, 0x2b34b0, 0x2b35a0, 0x2b3710, 0x2b3830},   // jump to a point
    {34, 0x396778, 0x2ad8c0, 0x2ad250, 0x2ad390, 0x2ad840, 0x2ad870},  // stance
    {36, 0x3968f0, 0x2b3360, 0x2b2f80, 0x2b2ff0, 0x2b32b0, 0x2b3300},  // face the target
    {37, 0x3968b8, 0x2b2de0, 0x2b2060, 0x2b2170, 0x2b2b30, 0x2b2db0},  // follow the target
};
// The handler tables the type-100 and type-101 to 126 entries name (the lists of handler objects
// by kind, game data whose contents no document gives): here the main machine's holds a handler
// object of each kind's factory table (the inert class's where no document gives that class's
// operations), the sub-machines' one of each sub class (the inert class's for a kind without
// one), up to the highest kind the level uses.
constexpr u32 MAIN_HANDLER_LIST = guest::KEYENT_NAMES_B, SUB_HANDLER_LIST = guest::KEYENT_NAMES_A;
constexpr u32 MAIN_KINDS = 27, SUB_LIST_KINDS = 38;
constexpr u32 INERT_TABLE = 0x392d10;
// Below the program, where nothing of the game lives: the handler objects (16 bytes each) and the
// sub classes' tables (32 bytes each).
constexpr u32 MAIN_HANDLERS = 0x000d8000, SUB_HANDLERS = 0x000d8200, SUB_TABLES = 0x000d8800;

// The factory's table of case k (game data the documents give with its case).
constexpr u32 HANDLER_TABLES[MAIN_KINDS] = {
    0x392920, 0x392e58, 0x396038, 0x3970c0, 0x392d68, 0x392eb8, 0x392e88, 0x392df8, 0x392d38,
    0x392ee8, 0x392d10, 0x392e28, 0x392d98, 0x392dc8, 0x395db0, 0x395e10, 0x396158, 0x396678,
    0x396648, 0x396750, 0x3967d8, 0x397ee0, 0x396880, 0x396dc0, 0x397128, 0x397158, 0x398d90};

// The large object's per-frame members the enable copies besides those of the classes level
// (0x35c4f0 its update): the secondary update (the behaviour controller's step) and the fall
// check (the sub-state's move); which routine each selects is game data no document gives.
constexpr u32 SECONDARY_MEMBER = 0x35c510, FALL_MEMBER = 0x35c520;
constexpr u32 LOBJ_SECONDARY_UPDATE = 0x178610, LOBJ_FALL_CHECK = 0x178540;
constexpr u32 MEMBER_NOT_VIRTUAL = 0xffffffff;

// The aimed jump's table of target modes (game data no document fills): mode m selects the m-th
// of its eight case bodies in their code's order.
constexpr u32 AIM_MODE_TABLE = 0x3691a0;
constexpr u32 AIM_MODE_CASES[] = {0x132bac, 0x132bc8, 0x132bec, 0x132c1c,
                                  0x132c28, 0x132c4c, 0x132c5c, 0x132c74};
// The facing handler's table of target sources (game data no document fills): key k selects
// the k-th source, by distinct cases inside its update in the order of their code.
constexpr u32 FACE_SOURCES = 0x389f00, FACE_UPDATE = 0x2b2ff0, FACE_SOURCE_COUNT = 8;
// The point-of-interest query's table of cases (game data no document fills): kind k selects
// the k-th of its eight cases in their code's order.
constexpr u32 POI_TABLE = 0x368e40;
constexpr u32 POI_CASES[] = {0x12d0ec, 0x12d104, 0x12d124, 0x12d150,
                             0x12d158, 0x12d178, 0x12d184, 0x12d198};

bool main_class(u32 kind, HandlerClass* out) {
  for (const HandlerClass& h : MAIN_CLASSES)
    if (h.kind == kind) return *out = h, true;
  return false;
}

// The main kinds, in the order the machines go through them; two machines, each of eight main
// states, and a pass-through state in the second.
constexpr u32 KINDS_A[] = {10, 8, 4, 12, 13, 7, 11, 1};
constexpr u32 KINDS_B[] = {6, 5, 9, 1, 7, 8, 4, 10};

std::vector<MachineState> chain(const char* prefix, const u32* kinds, u32 n, bool with_call) {
  std::vector<MachineState> out;
  for (u32 i = 0; i < n; ++i)
    out.push_back({prefix + std::to_string(i), kinds[i], {{TRANS_GOTO, (i + 1) % n}}});
  if (with_call) {
    // The third state goes on through a pass-through state; the sixth calls the seventh, which
    // returns to it.
    out.push_back({std::string(prefix) + "P", 0, {{TRANS_GOTO, 3}}});
    out[2].transitions = {{TRANS_GOTO, n}};
    out[5].transitions = {{TRANS_CALL, 6}};
    out[6].transitions = {{TRANS_RETURN, 0}};
  }
  return out;
}

std::string main_file(u32 m) { return "LEVELS/MAIN" + std::to_string(m) + ".FSM"; }
std::string sub_file(u32 p) { return "LEVELS/SUB" + std::to_string(p) + ".FSM"; }
constexpr u32 SUB_DATA_WORDS = 12;  // enough for every sub class's fields

}  // namespace

const std::vector<std::vector<MachineState>>& main_machines() {
  static const std::vector<std::vector<MachineState>> machines = {
      chain("A", KINDS_A, std::size(KINDS_A), false), chain("B", KINDS_B, std::size(KINDS_B), true)};
  return machines;
}

const std::vector<u32>& sub_kinds() {
  static const std::vector<u32> kinds = [] {
    std::vector<u32> out;
    for (const SubClass& s : SUB_CLASSES) out.push_back(s.kind);
    return out;
  }();
  return kinds;
}

u32 main_of(u32 type) { return type % 2; }

u32 params_table(u32 p) {
  for (const SubClass& s : SUB_CLASSES)
    if (s.kind == p) return s.params_table;
  return 0;
}

u32 sub_of(u32 type, u32 k) {
  const std::vector<u32>& kinds = sub_kinds();
  return kinds[(3 * type + k) % kinds.size()];
}

u32 LevelMachines::pool_capacity(u32 k) const {
  constexpr u32 SUBSCRIPTIONS = 0, VOLUMES = 1, ROOM = 16;
  const u32 base = LevelClasses::pool_capacity(k);
  return k == SUBSCRIPTIONS || k == VOLUMES ? std::max(base, ROOM) : base;
}

void LevelMachines::more_game_data() {
  LevelClasses::more_game_data();
  put_words(SECONDARY_MEMBER, {0, MEMBER_NOT_VIRTUAL, LOBJ_SECONDARY_UPDATE});
  put_words(FALL_MEMBER, {0, MEMBER_NOT_VIRTUAL, LOBJ_FALL_CHECK});
  // The keyed data entries' preparation: their load, which binds the image and its handler list.
  put_u32(guest::KEYENT_TABLE_B + gs::RES_PREPARE, 0x142e10);
  put_u32(guest::KEYENT_TABLE_A + gs::RES_PREPARE, 0x142d60);
  for (u32 k = 0; k < MAIN_KINDS; ++k) {
    put_u32(guest::state_handlers::HANDLER_KIND_TABLE + 4 * k, HANDLER_CASE0 + HANDLER_CASE_STEP * k);
    HandlerClass h{};
    const u32 table = main_class(k, &h) ? h.table : INERT_TABLE;
    put_u32(MAIN_HANDLERS + 16 * k, table);
    put_u32(MAIN_HANDLER_LIST + 4 * k, MAIN_HANDLERS + 16 * k);
  }
  put_u32(MAIN_HANDLER_LIST + 4 * MAIN_KINDS, 0);
  for (const HandlerClass& h : MAIN_CLASSES)
    for (auto [slot, fn] : {std::pair{SLOT_ENTER, h.enter}, {SLOT_UPDATE, h.update},
                            {SLOT_EXIT, h.exit}, {SLOT_MOVE, h.move}})
      put_u32(h.table + slot, fn);
  for (u32 k = 0; k < PARAMS_KINDS; ++k)
    put_u32(PARAMS_KIND_TABLE + 4 * k, PARAMS_CASE0 + PARAMS_CASE_STEP * k);
  for (u32 k = 0; k < SUB_LIST_KINDS; ++k) {
    put_u32(SUB_HANDLERS + 16 * k, INERT_TABLE);
    put_u32(SUB_HANDLER_LIST + 4 * k, SUB_HANDLERS + 16 * k);
  }
  put_u32(SUB_HANDLER_LIST + 4 * SUB_LIST_KINDS, 0);
  for (const SubClass& s : SUB_CLASSES) {
    const u32 table = SUB_TABLES + 32 * s.kind;
    put_u32(SUB_HANDLERS + 16 * s.kind, table);
    for (auto [slot, fn] : {std::pair{SLOT_ENTER, s.enter}, {SLOT_UPDATE, s.update},
                            {SLOT_EXIT, s.exit}, {SLOT_MOVE, s.move}})
      put_u32(table + slot, fn);
    put_u32(s.params_table + SLOT_READ, s.read_fields);
  }
  for (u32 m = 0; m < std::size(AIM_MODE_CASES); ++m) put_u32(AIM_MODE_TABLE + 4 * m, AIM_MODE_CASES[m]);
  for (u32 k = 0; k < std::size(POI_CASES); ++k) put_u32(POI_TABLE + 4 * k, POI_CASES[k]);
  for (u32 k = 0; k < FACE_SOURCE_COUNT; ++k) put_u32(FACE_SOURCES + 4 * k, FACE_UPDATE + 0x40 + 8 * k);
}

void LevelMachines::more_level_files(std::vector<std::string>& files,
                                     std::vector<test::DirGroup>& groups) {
  LevelClasses::more_level_files(files, groups);
  auto add = [&](const std::string& name, const std::vector<MachineState>& states) {
    make_file(name, machine_image(states));
    files.push_back(name);
    return s32(files.size() - 1);
  };
  std::vector<s32> mains, subs(PARAMS_KINDS, -1);
  for (u32 m = 0; m < main_machines().size(); ++m) mains.push_back(add(main_file(m), main_machines()[m]));
  for (u32 p : sub_kinds())
    subs[p] = add(sub_file(p), {{"S" + std::to_string(p), p, {}, SUB_DATA_WORDS}});
  for (const level_classes::ResourceKeys& r : level_classes::resource_keys())
    for (test::DirGroup& g : groups)
      if (s32(g.key1) == r.key1 && s32(g.key2) == r.key2) {
        const std::vector<MachineState>& main = main_machines()[main_of(r.type)];
        g.entries.push_back({u32(guest::state_handlers::BCTL_MAIN_MACHINE_KEY), mains[main_of(r.type)]});
        std::vector<u32> kinds;
        for (const MachineState& s : main)
          if (s.kind != 0 && std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end())
            kinds.push_back(s.kind);
        for (u32 k : kinds)
          g.entries.push_back({u32(guest::state_handlers::BCTL_MAIN_MACHINE_KEY) + k, subs[sub_of(r.type, k)]});
      }
}

}  // namespace level_machines
