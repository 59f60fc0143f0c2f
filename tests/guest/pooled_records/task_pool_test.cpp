/*
 * Calls the guest's task pool routines by address and checks them through the guest memory they
 * leave behind. SetUp makes a pool of 192 entries and routes the step of a test task class to a
 * host callback, which logs the node in stepped and runs its entry in actions, so tests can
 * attach, find and detach in the middle of a walk. A task is allocated, given its table and kind,
 * then attached; STEP_ALL walks the active list and applies queued changes at its end. The last
 * two tests cover the task kind that calls a script function.
 */
#include <functional>
#include <map>

#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/script/script_fixture.h"

namespace pooled_records_test {
namespace task_pool_test {

using namespace guest;
using script_test::TEXTS;

constexpr u32 INIT = 0x24d210, ALLOC = 0x24d670, ATTACH = 0x24d2f0, DETACH = 0x24d370;
constexpr u32 FIND = 0x24d470, DETACH_OWNER = 0x24d530, STEP_ALL = 0x24d6d0;
constexpr u32 SCRIPT_INIT = 0x24cfe0, SCRIPT_INIT_DELAYED = 0x24d080, SET_ARG = 0x24d120;
constexpr u32 SCRIPT_STEP = 0x24d130, SCRIPT_FIRE = 0x24d190;
// A task class of the tests: its step is a stand-in that runs the test's action for the node.
constexpr u32 TEST_VTABLE = 0x1f10000, TEST_STEP = 0x1f10100;
constexpr u32 OWNER = 0x1f20000, OWNER2 = 0x1f20200, OUT = 0x1f20400;

class TaskPool : public script_test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    call<void>(INIT, 192u, 256u);
    put_u32(TEST_VTABLE + TASK_SLOT_STEP, TEST_STEP);
    // The callback runs inside STEP_ALL, so whatever an action does to the lists happens during a
    // walk. It expects the 0.25 that step() passes, so test tasks have to be stepped through
    // step().
    on_call(TEST_STEP, [this](GuestContext& c) {
      const u32 node = reg_u32(c, R_A0);
      stepped.push_back(node);
      EXPECT_EQ(c.fpr[12].f, 0.25f);
      if (auto it = actions.find(node); it != actions.end()) it->second();
    });
  }
  // A constructed test task of `kind` in a fresh entry.
  u32 task(u16 kind = 1) {
    const u32 n = call<u32>(ALLOC, 64u);
    EXPECT_NE(n, 0u);
    task_node_begin(n);
    put_u32(n + TASK_VTABLE, TEST_VTABLE);
    put_u16(n + TASK_KIND, kind);
    return n;
  }
  u32 attached(u32 owner = 0, u16 kind = 1) {
    const u32 n = task(kind);
    call<void>(ATTACH, n, owner);
    return n;
  }
  void step() { call<void>(STEP_ALL, 0.25f); }
  bool in_use(u32 n) { return (get_u8(n + TASK_FLAGS) & TASK_IN_USE) != 0; }
  std::vector<u32> active() {
    std::vector<u32> out;
    // The cap of 200 lies above the pool's 192 entries, so it ends the loop if the links form a
    // cycle without cutting a sound list short.
    for (u32 n = get_u32(TASK_ACTIVE_HEAD); n != 0 && out.size() < 200; n = get_u32(n + TASK_NEXT))
      out.push_back(n);
    return out;
  }

  std::vector<u32> stepped;
  // Keyed by entry address: freed entries are handed out again, so an action left here also runs
  // for a later task in the same entry until it is overwritten or cleared.
  std::map<u32, std::function<void()>> actions;
};

TEST_F(TaskPool, InitRoundsTheStrideAndAllocHandsOutFreeEntries) {
  struct Case {
    u32 size, stride;
  } cases[] = {{256, 256}, {200, 208}, {1, 16}, {16, 16}};
  for (const Case& k : cases) {
    // Dirty the walk flag and the list head first, so that the zeros read below must come from
    // INIT.
    put_u8(TASK_WALKING, 1), put_u32(TASK_ACTIVE_HEAD, 4);
    call<void>(INIT, 3u, k.size);
    EXPECT_EQ(get_u32(TASK_POOL_STRIDE), k.stride) << k.size;
    EXPECT_EQ(get_u32(TASK_POOL_COUNT), 3u);
    EXPECT_EQ(get_u32(TASK_POOL_BASE) % 16, 0u);
    EXPECT_EQ(get_u8(TASK_WALKING), 0u);
    EXPECT_EQ(get_u32(TASK_ACTIVE_HEAD), 0u);
  }
  call<void>(INIT, 192u, 256u);
  const u32 base = get_u32(TASK_POOL_BASE);
  put_u8(base + 256 + TASK_FLAGS, 0xfc);  // other flag bits survive construction
  put_u8(base + 256 + 3, 0x5a);
  std::vector<u32> all;
  for (u32 i = 0; i < 192; ++i) all.push_back(attached());
  EXPECT_EQ(all[0], base);
  EXPECT_EQ(all[1], base + 256);
  // 0xfc has the two low bits clear; constructing and attaching add just 0x02, which gives 0xfe.
  EXPECT_EQ(get_u8(base + 256 + TASK_FLAGS), 0xfe);
  EXPECT_EQ(get_u8(base + 256 + 3), 0x5a);
  EXPECT_EQ(call<u32>(ALLOC, 64u), 0u) << "all in use";
  call<void>(DETACH, all[100]);
  EXPECT_FALSE(in_use(all[100]));
  EXPECT_EQ(call<u32>(ALLOC, 64u), all[100]);
  // The entry was handed out but not attached again, so it is not on the active list and the count
  // stays at 192 - 1 = 191.
  call<void>(DETACH, all[100]);
  EXPECT_EQ(active().size(), 191u) << "a second detach changes nothing";
}

TEST_F(TaskPool, WalkStepsNewestFirstAndDefersChanges) {
  const u32 a = attached(), b = attached(), c = attached();
  step();
  EXPECT_EQ(stepped, (std::vector<u32>{c, b, a}));
  // Tasks attached from inside a step wait for the walk's end, then lead in attach order.
  u32 d = 0, e = 0;
  actions[b] = [&] {
    d = attached(OWNER, 7);
    e = attached(OWNER, 7);
    put_u32(OUT, 0);
    EXPECT_EQ(call<u32>(FIND, OWNER, 7u, OUT), 1u) << "found while pending";
    EXPECT_EQ(get_u32(OUT), e);
  };
  stepped.clear();
  step();
  EXPECT_EQ(stepped, (std::vector<u32>{c, b, a}));
  // The pending tasks go in front as a block that keeps its order; attaching them singly at the
  // head would have given e, d.
  EXPECT_EQ(active(), (std::vector<u32>{d, e, c, b, a}));
  actions.clear();
  stepped.clear();
  step();
  EXPECT_EQ(stepped, (std::vector<u32>{d, e, c, b, a}));
  EXPECT_EQ(get_u32(TASK_PENDING_ADD), 0u);
}

TEST_F(TaskPool, RemovedTasksLeaveAfterTheWalk) {
  const u32 a = attached(), b = attached(), c = attached();
  put_u8(a + TASK_FLAGS, get_u8(a + TASK_FLAGS) | TASK_REMOVE);  // not stepped at all
  u32 during = 0;
  actions[c] = [&] { rec_task_set_remove(c); };
  actions[b] = [&] {
    call<void>(DETACH, b);
    call<void>(DETACH, b);
    EXPECT_TRUE(in_use(c)) << "kept until the walk ends";
    // a, b and c are due for removal but still hold their entries, so this has to be a fourth one.
    during = call<u32>(ALLOC, 64u);
  };
  step();
  EXPECT_EQ(stepped, (std::vector<u32>{c, b}));
  EXPECT_NE(during, a);
  EXPECT_NE(during, b);
  EXPECT_NE(during, c);
  EXPECT_TRUE(active().empty());
  for (u32 n : {a, b, c}) EXPECT_FALSE(in_use(n));
  EXPECT_EQ(get_u32(TASK_PENDING_REMOVE), 0u);
  // Attached and detached within one walk: the entry ends free, both lists intact.
  const u32 keep = attached();
  u32 brief = 0;
  actions[keep] = [&] {
    brief = attached();
    call<void>(DETACH, keep);
    // brief is still waiting to be added here, so the walk's end has to settle both requests for
    // one entry.
    call<void>(DETACH, brief);
  };
  step();
  EXPECT_FALSE(in_use(brief));
  EXPECT_FALSE(in_use(keep));
  EXPECT_TRUE(active().empty());
  EXPECT_EQ(get_u32(TASK_PENDING_ADD), 0u);
}

TEST_F(TaskPool, OwnersWithTheirOwnListAndDetachByOwner) {
  put_u8(OWNER + OBJ_OWN_TASK_FLAG, 1);
  const u32 own = attached(OWNER, 5);
  EXPECT_EQ(get_u32(OWNER + OBJ_OWN_TASKS), own);
  EXPECT_EQ(get_u32(own + TASK_OWNER), OWNER);
  step();
  EXPECT_TRUE(stepped.empty()) << "the owner's list is not walked";
  EXPECT_EQ(call<u32>(FIND, OWNER, 5u, OUT), 1u);
  EXPECT_EQ(get_u32(OUT), own);
  EXPECT_EQ(call<u32>(FIND, OWNER, 6u, OUT), 0u);
  call<void>(DETACH, own);
  EXPECT_EQ(get_u32(OWNER + OBJ_OWN_TASKS), 0u);
  EXPECT_FALSE(in_use(own));
  // Detach by owner takes only that owner's active tasks.
  const u32 x = attached(OWNER2), y = attached(OWNER2 + 8), z = attached(OWNER2);
  call<void>(DETACH_OWNER, OWNER2);
  EXPECT_EQ(active(), std::vector<u32>{y});
  EXPECT_FALSE(in_use(x));
  EXPECT_FALSE(in_use(z));
  put_u32(OUT, 0xabcd);
  EXPECT_EQ(call<u32>(FIND, OWNER2, 1u, OUT), 0u);
  EXPECT_EQ(get_u32(OUT), 0xabcdu) << "untouched";
  // During a walk they are queued and go at its end.
  const u32 w = attached(OWNER2);
  actions[y] = [&] {
    call<void>(DETACH_OWNER, OWNER2);
    EXPECT_TRUE(in_use(w));
  };
  step();
  EXPECT_EQ(active(), std::vector<u32>{y});
  EXPECT_FALSE(in_use(w));
}

TEST_F(TaskPool, ScriptCallTaskFiresOnceItsDelayHasPassed) {
  const u32 rec = call<u32>(ALLOC, 40u);
  put_string(TEXTS, "OnTask");
  EXPECT_EQ(call<u32>(SCRIPT_INIT_DELAYED, rec, TEXTS, 0u, 0.5f), rec);
  EXPECT_EQ(get_u16(rec + TASK_KIND), TASK_KIND_SCRIPT_CALL);
  EXPECT_EQ(get_u32(rec + TASK_VTABLE), TASK_VT_SCRIPT_CALL);
  EXPECT_EQ(get_f32(rec + TASK_DELAY), 0.5f);
  EXPECT_EQ(get_u32(rec + STASK_NAME), TEXTS);
  // With no instance, the third step of 0.2 s ends it without a call.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(get_u8(rec + TASK_FLAGS) & TASK_REMOVE, 0u) << i;
    // Stepped directly while on no list, so the remove flag stays readable; STEP_ALL would free
    // the entry at the end of its walk.
    call<void>(SCRIPT_STEP, rec, 0.2f);
  }
  EXPECT_EQ(get_u8(rec + TASK_FLAGS) & TASK_REMOVE, TASK_REMOVE);
  EXPECT_NEAR(get_f32(rec + TASK_ELAPSED), 0.6f, 1e-6f);
  // Initialising the entry again must drop the remove flag and the old delay, or the new task
  // would be removed unstepped or wait 0.5 s.
  call<u32>(SCRIPT_INIT, rec, TEXTS, 0u);
  EXPECT_EQ(get_f32(rec + TASK_DELAY), 0.0f);
  EXPECT_EQ(get_u8(rec + TASK_FLAGS) & (TASK_REMOVE | TASK_IN_USE), TASK_IN_USE);
}

// The call reaches the script function with the object as its one argument.
TEST_F(TaskPool, ScriptCallTaskCallsTheScriptFunction) {
  using namespace script_test;
  constexpr u32 ARG = 0x40, CALLS = 0x44;
  ScriptCode f;
  f.op(Op::LOAD, -4, FRAME).op(Op::STORE, s32(ARG), GLOBAL);
  f.op(Op::LOAD, s32(CALLS), GLOBAL).op(Op::INC).op(Op::STORE, s32(CALLS), GLOBAL).ret(2, 0);
  ScriptImageDesc desc = one_class({{"OnTask", f}});
  desc.globals = 256;
  test::ScriptInstanceDesc other;
  other.name = "other";
  desc.instances.push_back(other);
  const ScriptImage img = load(desc);
  put_string(TEXTS, "OnTask");
  // STEP_ALL reaches the step through the class table, so the slot has to be filled before the
  // walk.
  put_u32(TASK_VT_SCRIPT_CALL + TASK_SLOT_STEP, SCRIPT_STEP);
  const u32 rec = call<u32>(ALLOC, 40u);
  call<u32>(SCRIPT_INIT, rec, TEXTS, img.instances[0]);
  call<void>(SET_ARG, rec, img.instances[1]);
  EXPECT_EQ(get_u32(rec + STASK_ARG), img.instances[1]);
  call<void>(ATTACH, rec, 0u);
  // SCRIPT_INIT set a delay of 0, which an elapsed time of 0 already meets, so a step of no length
  // fires the call.
  call<void>(STEP_ALL, 0.0f);
  EXPECT_EQ(get_u32(img.base + CALLS), 1u);
  // The script receives the object as an offset from the image base, not as a guest address.
  EXPECT_EQ(get_u32(img.base + ARG), img.instances[1] - img.base);
  EXPECT_FALSE(in_use(rec)) << "ended after firing";
  call<void>(SCRIPT_FIRE, rec);
  EXPECT_EQ(get_u32(img.base + CALLS), 2u);
}

}  // namespace task_pool_test
}  // namespace pooled_records_test
