#include "tests/guest/startup/level_lives.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/script_asm.h"

namespace level_lives {

using test::Op;

namespace {

// The natives the script imports, by the addresses of their names (the names are our own): a
// record to one object, a record to the objects in a box, an amount to one object, a one-shot
// timer on the caller; a controlled object's candidate lists: a push, a removal, a clearing, and
// every registered controlled object's forgetting of an object, at once or for a while; an
// object's warp, a large object's word +456, an object held by another and let go.
const std::pair<u32, const char*> NATIVE_NAMES[] = {
    {0x372a70, "RecordTo"}, {0x372a30, "RecordInBox"}, {0x372a90, "AmountTo"},
    {0x3724a8, "TimerOnce"},
    {0x3713a0, "ListPush"},   {0x3713c0, "ListRemove"},  {0x3713f0, "ListsClear"},
    {0x371410, "Forget"},     {0x371440, "ForgetTimed"}, {0x372db0, "Warp"},
    {0x372b90, "SetWord456"}, {0x371958, "Hold"}};
// The one-shot timer's step and its expiry message's dispatch, which resumes the waiting script
// (as the systems level plants them); the bytes the script keeps while it waits.
constexpr u32 TIMER_ONCE_TABLE = 0x394cb0, TIMER_ONCE_STEP = 0x1aa660;
constexpr u32 EXPIRY_MESSAGE = 0x3953f0, DISPATCH_RESUME = 0x236a00;
constexpr u32 SUSPEND_BYTES = 256;
// The large object's death native (its death operation, then the event log's entry), and the
// name (our own) of the method whose member selects it.
constexpr u32 DEATH_NATIVE = 0x1791d0;
constexpr const char* DIE = "Die";
// The body pool's capacity (the level record's third): room for every living object's body.
constexpr u32 BODY_POOL = 2, BODIES = 16;

// Category 3's columns (the addresses of their names in the game's data) and the table's type in
// the level's group of the data tables.
constexpr u32 C3_HIT_FLAGS = 0x369418, C3_CONTACT_FLAGS = 0x3695c0,
              C3_REPEATS = 0x369500, C3_INTERVAL = 0x369510, C3_DAMAGE = 0x369520,
              C3_STAGGER = 0x369648, TYPE_TABLE_3 = 3004;
constexpr u32 C3_COLUMNS[] = {C3_HIT_FLAGS, C3_CONTACT_FLAGS, C3_REPEATS, C3_INTERVAL, C3_DAMAGE,
                              C3_STAGGER};

// A flag word as a table's list of bit numbers.
std::string bit_list(u32 flags) {
  std::string out;
  for (u32 b = 0; b < 32; ++b)
    if (flags & (1u << b)) out += (out.empty() ? "" : " ") + std::to_string(b);
  return out;
}

// A hit lands through the object's damage operation (+152), whose answer is the health it took,
// and a kill calls its death operation (+160): the large object's own (lobj_apply_damage,
// lobj_die) for the classes that keep them, ScriptType06's and ScriptType11's damage and
// ScriptType06's and ScriptType12's death where their documents give them; the controlled
// objects keep the large object's, as no document gives them their own.
struct Own {
  u32 type, damage, die;
};
constexpr Own OWN[] = {{6, 0x2b4170, 0x2b4100}, {11, 0x2c48f0, LOBJ_DIE}, {12, LOBJ_APPLY_DAMAGE, 0x2d5eb0}};

u32 table_of(u32 type) {
  for (const level_classes::ClassTable& t : level_classes::class_tables())
    if (t.type == type) return t.table;
  return 0;
}

bool in(const std::vector<u32>& types, u32 type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

struct Target {
  u32 type, ref, cls;  // its class, its instance's reference, its script class
};

// The script of the instance "lives" (the rule of level_lives.h); either side passes the hits.
test::ScriptCode lives_start(const std::vector<Target>& targets) {
  test::ScriptCode c;
  for (const Target& t : targets)
    if (in(hit_at_start(), t.type))
      c.op(Op::PUSHTHIS).push(t.ref).push(u32(REACTION_RECORD)).push(1).push(1).native(Op::CALLN, "RecordTo", 5);
  for (const Target& t : targets)
    c.op(Op::PUSHTHIS).push(t.ref).push(u32(AMOUNT)).native(Op::CALLN, "AmountTo", 3);
  for (const Target& t : targets)
    if (in(die_by_method(), t.type)) c.push(t.ref).method(Op::CALLBO, t.cls, DIE, 1);
  const auto ref_of = [&](u32 type) {
    for (const Target& t : targets)
      if (t.type == type) return t.ref;
    return 0u;
  };
  for (const ListStep& l : list_steps()) {
    c.push(ref_of(l.holder));
    if (l.op == ListStep::CLEAR) {
      c.push(u32(l.list)).native(Op::CALLN, "ListsClear", 2);
      continue;
    }
    c.push(ref_of(l.key)).push(u32(l.list));
    if (l.op == ListStep::PUSH)
      c.push(1).native(Op::CALLN, "ListPush", 4);
    else
      c.native(Op::CALLN, "ListRemove", 3);
  }
  c.push(ref_of(FORGOTTEN)).native(Op::CALLN, "Forget", 1);
  c.push(ref_of(FORGOTTEN_FOR_A_WHILE)).pushf(FORGET_TIME).native(Op::CALLN, "ForgetTimed", 2);
  c.push(ref_of(WARPED)).pushf(0.0f).pushf(0.0f).pushf(0.0f).native(Op::CALLN, "Warp", 4);
  c.push(ref_of(WORD456_OF)).push(WORD456).native(Op::CALLN, "SetWord456", 2);
  for (u32 hold : {1u, 0u})
    c.push(ref_of(HELD)).push(ref_of(HOLDER)).push(hold).push(0).push(0).native(Op::CALLN, "Hold", 5);
  c.pushf(BOX_WAIT).native(Op::CALLMT, "TimerOnce", 1).op32(Op::SUSPEND, 1);
  c.op(Op::PUSHTHIS).pushf(BOX_CENTRE[0]).pushf(BOX_CENTRE[1]).pushf(BOX_CENTRE[2]);
  c.pushf(BOX_SIZE).pushf(BOX_SIZE).pushf(BOX_SIZE).push(u32(HIT_RECORD)).push(1).push(1);
  c.native(Op::CALLN, "RecordInBox", 10);
  return c.ret(1, 0);
}

}  // namespace

std::vector<u32> hit_at_start() { return {1, 7, 11, 12}; }

std::vector<ListStep> list_steps() {
  return {{ListStep::PUSH, 2, 1, 3},   {ListStep::PUSH, 2, 7, 0}, {ListStep::REMOVE, 2, 7, 0},
          {ListStep::PUSH, 3, 1, 3},   {ListStep::CLEAR, 3, 0, 0}};
}
std::vector<u32> die_by_method() { return {8, 13}; }

std::vector<TableOp> life_ops() {
  std::vector<TableOp> out;
  for (u32 type : level_classes::living_classes()) {
    u32 damage = LOBJ_APPLY_DAMAGE, die = LOBJ_DIE;
    for (const Own& o : OWN)
      if (o.type == type) damage = o.damage, die = o.die;
    out.push_back({type, SLOT_DAMAGE, damage});
    out.push_back({type, SLOT_DIE, die});
  }
  return out;
}

u32 LevelLives::pool_capacity(u32 k) const {
  return k == BODY_POOL ? BODIES : LevelClasses::pool_capacity(k);
}

// The level's table of category 3: the shared row (its id alone, as the shared table gives it for
// this category) and the reaction's record.
void LevelLives::more_level_files(std::vector<std::string>& files, std::vector<test::DirGroup>& groups) {
  LevelClasses::more_level_files(files, groups);
  test::TableImage t;
  t.row().cellf(test::script_hash("Id"), f32(HIT_RECORD));
  t.row()
      .cellf(test::script_hash("Id"), f32(REACTION_RECORD))
      .cell(column(C3_HIT_FLAGS), t.text(bit_list(REACTION_HIT_FLAGS)))
      .cell(column(C3_CONTACT_FLAGS), t.text(bit_list(REACTION_CONTACT_FLAGS)))
      .cellf(column(C3_REPEATS), f32(REACTION_REPEATS))
      .cellf(column(C3_INTERVAL), REACTION_INTERVAL)
      .cellf(column(C3_DAMAGE), f32(REACTION_DAMAGE))
      .cellf(column(C3_STAGGER), STAGGER_TIME);
  make_file("LEVELS/LIVES3.TBL", t.bytes());
  files.push_back("LEVELS/LIVES3.TBL");
  for (test::DirGroup& g : groups)
    if (g.key1 == 1 && g.key2 == 0)
      for (test::DirEntry& e : g.entries)
        if (e.type == TYPE_TABLE_3) e.key = s32(files.size() - 1);
}

void LevelLives::more_game_data() {
  LevelClasses::more_game_data();
  for (auto [at, name] : NATIVE_NAMES) put_string(at, name);
  for (const TableOp& op : life_ops())
    if (const u32 table = table_of(op.type); table != 0 && get_u32(table + op.slot) == 0)
      put_u32(table + op.slot, op.routine);
  for (u32 type : die_by_method())
    if (const u32 name = level_classes::method_name_at(type, DEATH_NATIVE); name != 0) put_string(name, DIE);
  for (u32 at : C3_COLUMNS) column(at);
  put_u32(TIMER_ONCE_TABLE + 8, TIMER_ONCE_STEP);
  put_u32(EXPIRY_MESSAGE + 8, DISPATCH_RESUME);
}

void LevelLives::more_script(test::ScriptImageDesc& desc) {
  LevelClasses::more_script(desc);
  for (auto [at, name] : NATIVE_NAMES) desc.natives.push_back(name);
  for (u32 type : die_by_method())
    for (test::ScriptClassDesc& k : desc.classes)
      if (k.native_name == level_classes::entry_name(type)) k.methods.push_back(DIE);
  const u32 cls = u32(desc.classes.size());
  desc.classes.push_back({"Lives", "Scriptable", 0, {{{"LevelStart", test::ScriptCode().ret(1, 0)}}}, {}});
  test::ScriptInstanceDesc inst;
  inst.name = "lives";
  inst.cls = cls;
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  inst.buffer = SUSPEND_BYTES;
  desc.instances.push_back(inst);
  // The instances' references as the image lays them out (the script's code does not move them).
  const test::ScriptImage layout = test::build_script_image(0, desc);
  std::vector<Target> targets;
  for (u32 type : level_classes::living_classes())
    for (u32 i = 0; i < desc.instances.size(); ++i)
      if (desc.instances[i].name == level_classes::instance_name(type))
        targets.push_back({type, layout.instances[i] - layout.base, desc.instances[i].cls});
  desc.classes[cls].states[0][0] = test::ScriptFunctionDesc("LevelStart", lives_start(targets));
}

}  // namespace level_lives
