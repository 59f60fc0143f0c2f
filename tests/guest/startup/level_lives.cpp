#include "tests/guest/startup/level_lives.h"

#include <string>
#include <utility>
#include <vector>

#include "tests/support/script_asm.h"

namespace level_lives {

using test::Op;

namespace {

// The message natives the script imports, by the addresses of their names (the names are our
// own): a record to one object, an amount to one object.
const std::pair<u32, const char*> NATIVE_NAMES[] = {{0x372a70, "RecordTo"}, {0x372a90, "AmountTo"}};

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

// The script of the instance "lives": the record to each living object (either side passes) and
// the amount to each. `refs` are the living objects' instance references.
test::ScriptCode lives_start(const std::vector<u32>& refs) {
  test::ScriptCode c;
  for (u32 ref : refs)
    c.op(Op::PUSHTHIS).push(ref).push(u32(HIT_RECORD)).push(1).push(1).native(Op::CALLN, "RecordTo", 5);
  for (u32 ref : refs) c.op(Op::PUSHTHIS).push(ref).push(u32(AMOUNT)).native(Op::CALLN, "AmountTo", 3);
  return c.ret(1, 0);
}

}  // namespace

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

void LevelLives::more_game_data() {
  LevelClasses::more_game_data();
  for (auto [at, name] : NATIVE_NAMES) put_string(at, name);
  for (const TableOp& op : life_ops())
    if (const u32 table = table_of(op.type); table != 0 && get_u32(table + op.slot) == 0)
      put_u32(table + op.slot, op.routine);
}

void LevelLives::more_script(test::ScriptImageDesc& desc) {
  LevelClasses::more_script(desc);
  for (auto [at, name] : NATIVE_NAMES) desc.natives.push_back(name);
  const u32 cls = u32(desc.classes.size());
  desc.classes.push_back({"Lives", "Scriptable", 0, {{{"LevelStart", test::ScriptCode().ret(1, 0)}}}, {}});
  test::ScriptInstanceDesc inst;
  inst.name = "lives";
  inst.cls = cls;
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
  // The instances' references as the image lays them out (the script's code does not move them).
  const test::ScriptImage layout = test::build_script_image(0, desc);
  std::vector<u32> refs;
  for (u32 type : level_classes::living_classes())
    for (u32 i = 0; i < desc.instances.size(); ++i)
      if (desc.instances[i].name == level_classes::instance_name(type))
        refs.push_back(layout.instances[i] - layout.base);
  desc.classes[cls].states[0][0] = test::ScriptFunctionDesc("LevelStart", lives_start(refs));
}

}  // namespace level_lives
