// Set-up of the native-module tests: one script image that imports every native of a module by
// the name planted at its name key and has one function per native ("call_<name>") that loads
// the argument cells from globals, calls it through the interpreter and stores the cells it
// pushes; four instances bound to objects of the test's classes (and "none" without an object);
// the objects' table of operations, every slot a stand-in that records its call and answers from
// the test's settings; the helper pool's tables as the game holds them; and the real task pool.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script_natives/script_natives.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "tests/guest/script/native_fixture.h"
#include "tests/guest/script/object_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/pack_file_notes.h"

namespace natives_test {

using namespace guest;
using script_test::F;
using script_test::NativeRow;
using script_test::ScriptImage;
using script_test::ScriptImageDesc;

constexpr u32 OBJECTS = 0x700000, OBJECT_STRIDE = 0x2000, INSTANCE_COUNT = 4;
constexpr u32 OBJ_VTABLE = 0x6f0000, FN_OPS = 0x0e8000, OP_SLOTS = 128;
constexpr u32 TASK_BYTES = 256;
// Classes (descriptor, parent).
constexpr u32 ROOT = 0x3826f8, GAME_OBJECT = 0x382660, SCRIPTABLE = 0x382710;
constexpr u32 LARGE = 0x36e900, CONTROLLED = 0x36f088, PLAIN = 0x6f0800;

// A call that reached an object's operation.
struct OpCall {
  u32 object, slot;
  u32 a[3];
  f32 f[2];
};

class NativesTest : public script_test::ServiceTest {
 protected:
  static constexpr u32 ARGS = 0x40, RESULT = 0x20, MEMBERS = 116;

  void SetUp() override {
    ServiceTest::SetUp();
    put_words(ROOT, {0, 0});
    put_words(GAME_OBJECT, {0, ROOT});
    put_words(SCRIPTABLE, {0, GAME_OBJECT});
    put_words(LARGE, {0, SCRIPTABLE});
    put_words(CONTROLLED, {0, LARGE});
    put_words(PLAIN, {0, GAME_OBJECT});
    script_test::plant_helper_tables();
    for (u32 s = 0; s < OP_SLOTS; ++s) {
      const u32 slot = 4 * s;
      put_u32(OBJ_VTABLE + slot, FN_OPS + slot);
      on_call(FN_OPS + slot, [this, slot](GuestContext& c) {
        OpCall k{reg_u32(c, R_A0),
                 slot,
                 {reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)},
                 {c.fpr[12].f, c.fpr[13].f}};
        ops.push_back(k);
        const auto it = answers.find({k.object, slot});
        reg_set_u32(c, R_V0, it == answers.end() ? 0 : it->second);
        if (it != answers.end()) c.fpr[0].u = it->second;
      });
    }
  }

  // Builds and loads the image, binds instance i to object i, runs the registration. Instances
  // past the first have `members` words of data.
  void setup(const std::vector<NativeRow>& rows, u32 register_entry,
             std::vector<test::ScriptFunctionDesc> extra = {}, u32 members = 4) {
    ScriptImageDesc desc;
    desc.globals = 512;
    desc.strings = strings;
    test::ScriptClassDesc cls;
    cls.name = "Thing";
    cls.native_name = "NThing";
    std::vector<test::ScriptFunctionDesc> fns;
    for (const NativeRow& r : rows) {
      put_string(r.name_text, r.name);
      desc.natives.push_back(r.name);
      script_test::ScriptCode code;
      for (u32 i = 0; i < r.args; ++i)
        code.op(script_test::Op::LOAD, s32(ARGS + 4 * i), script_test::GLOBAL);
      code.native(script_test::Op::CALLN, r.name, s32(r.args));
      for (u32 i = r.results; i-- > 0;)
        code.op(script_test::Op::STORE, s32(RESULT + 4 * i), script_test::GLOBAL);
      code.ret(1, 0);
      fns.emplace_back(std::string("call_") + r.name, code);
    }
    for (auto& f : extra) fns.push_back(std::move(f));
    cls.states.push_back(std::move(fns));
    desc.classes.push_back(cls);
    for (u32 i = 0; i < INSTANCE_COUNT; ++i) {
      test::ScriptInstanceDesc inst;
      inst.name = "i" + std::to_string(i);
      inst.native = obj(i);
      inst.flags2 = SINST_BOUND;
      inst.members.assign(i == 0 ? MEMBERS : members, 0);
      desc.instances.push_back(inst);
    }
    test::ScriptInstanceDesc none;
    none.name = "none";
    none.native = 0;
    desc.instances.push_back(none);
    img = load(desc);
    for (u32 i = 0; i < INSTANCE_COUNT; ++i) {
      put_u32(obj(i) + 24, OBJ_VTABLE);
      put_u32(obj(i) + 8, PLAIN);
      put_u32(obj(i) + 196, img.instances[i]);
    }
    call<u32>(register_entry);
    rows_ = rows;
  }

  u32 obj(u32 i) const { return OBJECTS + OBJECT_STRIDE * i; }
  u32 ref(u32 i) const { return img.instances[i] - img.base; }
  u32 none_ref() const { return img.instances[INSTANCE_COUNT] - img.base; }
  // Object i becomes an object of the class (descriptor at +8).
  u32 make(u32 i, u32 descriptor) {
    put_u32(obj(i) + 8, descriptor);
    return obj(i);
  }

  // Runs the native with these argument cells; the cells it pushed.
  std::vector<u32> run(const std::string& name, const std::vector<u32>& args, u32 results = 0) {
    for (u32 i = 0; i < args.size(); ++i) put_u32(img.base + ARGS + 4 * i, args[i]);
    for (u32 i = 0; i < 4; ++i) put_u32(img.base + RESULT + 4 * i, 0xcdcdcdcd);
    ScriptTest::run(img.instances[0], "call_" + name);
    EXPECT_EQ(s32(get_u32(SCRIPT_ARG_COUNT)), 0) << name << ": arguments left unpopped";
    std::vector<u32> out;
    for (u32 i = 0; i < results; ++i) out.push_back(get_u32(img.base + RESULT + 4 * i));
    return out;
  }
  u32 run1(const std::string& name, const std::vector<u32>& args) { return run(name, args, 1)[0]; }

  // Every import is bound to its native's entry.
  void expect_bound() {
    for (u32 i = 0; i < rows_.size(); ++i)
      EXPECT_EQ(get_u32(img.native_cells[i]), rows_[i].entry) << rows_[i].name;
  }

  std::vector<OpCall> ops_at(u32 slot) const {
    std::vector<OpCall> out;
    for (const OpCall& k : ops)
      if (k.slot == slot) out.push_back(k);
    return out;
  }

  // The task pool with `n` nodes of 256 bytes (the first at `tasks`).
  void task_pool(u32 n) {
    rec_task_pool_init(ctx, n, TASK_BYTES);
    tasks = get_u32(TASK_POOL_BASE);
  }
  // (node, owner) of the tasks on the pool's active list, in the order they were attached.
  std::vector<std::pair<u32, u32>> attached() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 n = get_u32(TASK_ACTIVE_HEAD); n != 0 && out.size() < 16; n = get_u32(n + TASK_NEXT))
      out.insert(out.begin(), {n, get_u32(n + TASK_OWNER)});
    return out;
  }
  bool in_use(u32 node) { return (get_u8(node + TASK_FLAGS) & TASK_IN_USE) != 0; }

  // A native with its argument cells and the number of cells it answers.
  struct NativeCall {
    const char* native;
    std::vector<u32> args;
    u32 results;
  };
  // Each call, with instance `i` holding for its object a word that names no object in guest RAM
  // (2, then 0xbbbbbbbb), on a fresh pool of `pool` task nodes after `fresh`, starts no task: a
  // line says so, every cell answers 0, nothing is read or written through the word, no node is
  // taken or attached, and `nothing_else` holds.
  void expect_no_object_starts_no_task(u32 i, const std::vector<NativeCall>& calls, u32 pool,
                                       const std::function<void()>& nothing_else,
                                       const std::function<void()>& fresh = {}) {
    for (u32 word : {2u, 0xbbbbbbbbu}) {
      put_u32(img.instances[i] + SINST_NATIVE, word);
      for (const NativeCall& k : calls) {
        SCOPED_TRACE(std::string(k.native) + " " + std::to_string(word));
        task_pool(pool);
        if (fresh) fresh();
        testing::internal::CaptureStderr();
        std::vector<u32> out;
        EXPECT_TRUE(test::low_memory_kept([&] { out = run(k.native, k.args, k.results); }));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("names no object in guest RAM"),
                  std::string::npos);
        EXPECT_EQ(out, std::vector<u32>(k.results, 0u));
        EXPECT_TRUE(attached().empty());
        EXPECT_FALSE(in_use(tasks));
        nothing_else();
      }
    }
  }

  // (kind, id) of a large object's pending events, in posting order.
  using Events = std::vector<std::pair<u32, u32>>;
  Events events(u32 o) {
    Events out;
    for (u32 i = 0; i < get_u32(o + LO_EVENT_COUNT) && i < LO_EVENT_SLOTS; ++i) {
      const u32 e = get_u16(o + LO_EVENTS + 4 * i);
      out.push_back({e & LO_EVENT_KIND_MASK, (e >> LO_EVENT_ID_SHIFT) & LO_EVENT_ID_MASK});
    }
    return out;
  }

  // The keyed directory of `slot` with one record (k1, k2) holding (key, value) entries, each
  // value the object the directory made for its entry.
  void keyed_record(u32 slot, s32 k1, s32 k2, const std::vector<std::pair<u32, u32>>& items) {
    const u32 image = 0x7f0000 + 0x1000 * slot, record = image + 0x100;
    put_u32(startup::KEY_DIRS + 4 * slot, image);
    put_words(image + 8, {1, record});
    put_words(record, {u32(k1), u32(k2), u32(items.size())});
    for (u32 i = 0; i < items.size(); ++i) {
      put_words(record + 12 + 16 * i, {items[i].first, 0, 0, items[i].second});
      test::note_entry_value(items[i].first, items[i].second);
    }
  }

  // Appends a body of `owner` to the body pool's active chain, which the real scans walk: its
  // centre at `at`, meeting the scans of `mask`, with the horizontal and vertical extents.
  void pool_body(u32 owner, test::Vec4 at, u32 mask = 0xffffffff, f32 across = 0.0f,
                 f32 up = 0.0f) {
    put_u32(BODY_POOL + BPOOL_FLAG_OR, get_u32(BODY_POOL + BPOOL_FLAG_OR) | mask);
    u32 link = BODY_POOL + CMGR_CHAIN;
    while (get_u32(link) != 0) link = get_u32(link) + CLINK_CHAIN;
    const u32 b = POOL_BODIES + 0x180 * pool_bodies_++;
    for (u32 k = 0; k < 0x180; k += 4) put_u32(b + k, 0);
    put_u32(b + CLINK_OWNER, owner);
    put_u32(b + CB_MASK, mask);
    put_vec4(b + CB_CENTRE, at);
    put_f32(b + CB_EXTENT_H, across);
    put_f32(b + CB_EXTENT_V, up);
    put_u32(link, b);
  }
  // Empties the chain.
  void clear_pool() {
    put_u32(BODY_POOL + CMGR_CHAIN, 0);
    put_u32(BODY_POOL + BPOOL_FLAG_OR, 0);
    pool_bodies_ = 0;
  }

  std::vector<std::string> strings;
  ScriptImage img;
  std::vector<OpCall> ops;
  std::map<std::pair<u32, u32>, u32> answers;  // (object, slot) -> v0 (and f0 bits)
  u32 tasks = 0;

 private:
  static constexpr u32 POOL_BODIES = 0x7c8000;
  std::vector<NativeRow> rows_;
  u32 pool_bodies_ = 0;
};

}  // namespace natives_test
