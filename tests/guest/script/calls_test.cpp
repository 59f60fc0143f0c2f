#include "tests/guest/script/script_fixture.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "tests/support/low_memory.h"

namespace script_test {
namespace calls_test {

constexpr u32 NATIVE_A = 0x0f0000, NATIVE_B = 0x0f0100, INVOKER = 0x0f0200, MEMBER_FN = 0x0f0300;
constexpr u32 OBJECT = 0x700000;  // a native object
constexpr u32 BINDING = 0x701000, INVOKER_TABLE = 0x701100;
constexpr u32 OUT = SCRATCH;

class Calls : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    put_words(INVOKER_TABLE, {0, 0, INVOKER});
    put_words(BINDING, {INVOKER_TABLE, 0, 0xffffffff, MEMBER_FN});
  }
  void bind_native(const std::string& name, u32 address) {
    EXPECT_EQ(call<u32>(REGISTER_NATIVE, text(name), address), 1u);
  }
  void bind_method(const std::string& cls, const std::string& name, u32 binding) {
    EXPECT_EQ(call<u32>(REGISTER_METHOD, text(cls), text(name), binding), 1u);
  }
  s32 arg_count() { return s32(get_u32(guest::SCRIPT_ARG_COUNT)); }
  u32 self_ref(const ScriptImage& i, u32 k = 0) { return i.instances[k] - i.base; }
};

// ---- script to native ----

TEST_F(Calls, PlainNativePopsInParameterOrderAndPushesResults) {
  ScriptCode f;
  f.push(7).pushf(2.5f).push(test::script_hash("hello")).native(Op::CALLN, "Mix", 3)
      .op(Op::STORE, 4, GLOBAL).op(Op::STORE, 0, GLOBAL).ret(1, 0);
  ScriptImageDesc desc = one_class({{"f", f}});
  desc.natives = {"Mix"};
  desc.strings = {"hello"};
  ScriptImage img = load(desc);
  bind_native("Mix", NATIVE_A);
  struct Seen {
    u32 a0, a1, running;
    s32 count_before, count_after;
    s32 i;
    f32 x;
    std::string s;
    s32 result_count;
  } seen{};
  put_u32(guest::SCRIPT_RUNNING_NATIVE, 0x1234);
  on_call(NATIVE_A, [&](GuestContext& c) {
    seen.a0 = reg_u32(c, R_A0);
    seen.a1 = reg_u32(c, R_A1);
    seen.running = get_u32(guest::SCRIPT_RUNNING_NATIVE);
    seen.count_before = arg_count();
    guest::script_pop_int(c, OUT);
    guest::script_pop_float(c, OUT + 4);
    guest::script_pop_string(c, OUT + 8);
    seen.count_after = arg_count();
    seen.i = s32(get_u32(OUT));
    seen.x = get_f32(OUT + 4);
    seen.s = get_string(get_u32(OUT + 8));
    guest::script_push_int(c, 11);
    guest::script_push_int(c, 22);
  });
  run(img.instances[0], "f");
  EXPECT_EQ(seen.a0, NATIVE_A);
  EXPECT_EQ(seen.a1, 3u);
  EXPECT_EQ(seen.running, NATIVE_A);
  EXPECT_EQ(seen.count_before, 3);
  EXPECT_EQ(seen.count_after, 0);
  EXPECT_EQ(seen.i, 7);
  EXPECT_EQ(seen.x, 2.5f);
  EXPECT_EQ(seen.s, "hello");
  // the two results took the place of the three arguments
  EXPECT_EQ(get_u32(img.base), 11u);
  EXPECT_EQ(get_u32(img.base + 4), 22u);
  EXPECT_EQ(get_u32(guest::SCRIPT_RUNNING_NATIVE), 0x1234u);
}

TEST_F(Calls, KindEntryReturnsTheCellsPushed) {
  load(one_class({}));
  on_call(NATIVE_A, [](GuestContext& c) {
    guest::script_push_int(c, 1);
    guest::script_push_int(c, 2);
  });
  guest::script_frame_enter(ctx);
  EXPECT_EQ(call<s32>(0x249790, NATIVE_A, 0), 2);
}

TEST_F(Calls, MethodKindsReachTheNativeObject) {
  struct Case {
    const char* name;
    Op op;
    bool binding;
    bool on_argument;  // the instance is the first argument rather than the current one
  } cases[] = {
      {"binding on argument", Op::CALLBO, true, true},
      {"native method on this", Op::CALLMT, false, false},
      {"binding on this", Op::CALLBT, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptCode f;
    if (k.on_argument) f.op(Op::PUSHTHIS);
    f.push(5).push(6).method(k.op, 0, "Poke", k.on_argument ? 3 : 2).op(Op::STORE, 0, GLOBAL).ret(1, 0);
    ScriptImageDesc desc = one_class({{"f", f}});
    desc.classes[0].methods = {"Poke"};
    desc.instances[0].native = OBJECT;
    ScriptImage img = load(desc);
    pair_object(img.instances[0], OBJECT);
    bind_method("NThing", "Poke", k.binding ? BINDING : NATIVE_A);
    std::vector<u32> got;
    auto body = [&](GuestContext& c) {
      got = {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), u32(arg_count())};
      guest::script_pop_int(c, OUT);
      guest::script_pop_int(c, OUT + 4);
      got.push_back(get_u32(OUT));
      got.push_back(get_u32(OUT + 4));
      guest::script_push_int(c, 99);
    };
    on_call(NATIVE_A, body);
    on_call(INVOKER, body);
    run(img.instances[0], "f");
    ASSERT_EQ(got.size(), 6u);
    if (k.binding) {
      EXPECT_EQ(got[0], BINDING);
      EXPECT_EQ(got[1], OBJECT);
    } else {
      EXPECT_EQ(got[0], OBJECT);
      EXPECT_EQ(got[1], img.instances[0]);
      EXPECT_EQ(got[2], 2u);
    }
    EXPECT_EQ(got[3], 2u);  // the instance argument of CALLBO counts as taken
    EXPECT_EQ(got[4], 5u);
    EXPECT_EQ(got[5], 6u);
    EXPECT_EQ(get_u32(img.base), 99u);
    // calls on the current instance mark it
    EXPECT_EQ(get_u8(img.instances[0] + 26) & 1, k.on_argument ? 0 : 1);
  }
}

TEST_F(Calls, MethodOnAnInstanceWithoutObjectLogsAndCallsNothing) {
  for (Op op : {Op::CALLBO, Op::CALLMT, Op::CALLBT}) {
    ScriptCode f;
    if (op == Op::CALLBO) f.op(Op::PUSHTHIS);
    f.method(op, 0, "Poke", op == Op::CALLBO ? 1 : 0).push(1).op(Op::STORE, 0, GLOBAL).ret(1, 0);
    ScriptImageDesc desc = one_class({{"f", f}});
    desc.classes[0].methods = {"Poke"};
    desc.instances[0].native = 0;
    ScriptImage img = load(desc);
    bind_method("Thing", "Poke", op == Op::CALLMT ? NATIVE_A : BINDING);
    int calls = 0;
    on_call(NATIVE_A, [&](GuestContext&) { ++calls; });
    on_call(INVOKER, [&](GuestContext&) { ++calls; });
    const size_t mark = log_lines().size();
    run(img.instances[0], "f");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log_since(mark), std::vector<std::string>{"no native object: self"});
    EXPECT_EQ(get_u32(img.base), 1u);  // no result cells; the script goes on
  }
}

// The null reference names no instance: a method on it runs nothing and yields no cells,
// silently; so does one that the game would round to it (with the line of a reference off its
// words' alignment). The start of script memory they would name holds global word 4 at +16, where an
// instance keeps its native object: an object there is not acted on.
TEST_F(Calls, MethodOnTheNullReferenceCallsNothing) {
  for (u32 ref : {0u, 2u}) {
    SCOPED_TRACE(ref);
    ScriptCode f;
    f.push(ref).method(Op::CALLBO, 0, "Poke", 1).push(1).op(Op::STORE, 0, GLOBAL).ret(1, 0);
    ScriptImageDesc desc = one_class({{"f", f}});
    desc.classes[0].methods = {"Poke"};
    desc.instances[0].native = OBJECT;
    ScriptImage img = load(desc);
    put_u32(img.base + 16, OBJECT);
    bind_method("NThing", "Poke", BINDING);
    int calls = 0;
    on_call(INVOKER, [&](GuestContext&) { ++calls; });
    const size_t mark = log_lines().size();
    testing::internal::CaptureStderr();
    run(img.instances[0], "f");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              ref == 0 ? "" : "[script] binding on an argument: the reference 0x00000002 is off its "
                              "words' alignment: it names no instance\n");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log_since(mark).empty());
    EXPECT_EQ(get_u32(img.base), 1u);  // no result cells; the script goes on
  }
}

// A reference names an instance only as the offset of one of the image's static instances. Any
// other (a number a script made into an object, one misaligned into an instance, a member's or a
// global's, one past the instances, one out of script memory) is the null reference, with one
// line: an object pop gives 0 and an instance pop 0, a binding on it, an initialising native
// and a CALL run nothing, whatever lies where it points (here a global and a record of the
// run-time's each made to look like an instance bound to an object, and an object word at +16
// of the start of script memory, where the references below 4 lead).
TEST_F(Calls, AReferenceThatNamesNoInstanceIsTheNullOne) {
  constexpr u32 ARG = 0x20, COUNT = 8, FAKE = 0x40, NATIVE_C = 0x0f0500, OBJECT2 = 0x702000;
  ScriptCode g = ScriptCode().op(Op::LOAD, COUNT, GLOBAL).op(Op::INC).op(Op::STORE, COUNT, GLOBAL)
                     .ret(1, 0);
  ScriptCode f;
  f.op(Op::LOAD, ARG, GLOBAL).native(Op::CALLN, "TakeObject", 1)
      .op(Op::LOAD, ARG, GLOBAL).native(Op::CALLN, "TakeInstance", 1)
      .op(Op::LOAD, ARG, GLOBAL).method(Op::CALLBO, 0, "Poke", 1)
      .op(Op::LOAD, ARG, GLOBAL).native(Op::CALLNI, "Init", 1)
      .op(Op::LOAD, ARG, GLOBAL).call("g", 1)
      .push(0x600d).op(Op::STORE, 0, GLOBAL).ret(1, 0);
  ScriptImageDesc desc = one_class({{"f", f}, {"g", g}});
  desc.globals = 256;
  desc.natives = {"TakeObject", "TakeInstance", "Init"};
  desc.classes[0].methods = {"Poke"};
  desc.instances[0].native = OBJECT;
  desc.instances[0].buffer = 64;
  test::ScriptInstanceDesc other = desc.instances[0];
  other.name = "other";
  other.native = OBJECT2;
  other.flags2 = guest::SINST_BOUND;
  desc.instances.push_back(other);
  ScriptImage img = load(desc);
  pair_object(img.instances[1], OBJECT2);
  bind_native("TakeObject", NATIVE_A);
  bind_native("TakeInstance", NATIVE_B);
  bind_native("Init", NATIVE_C);
  bind_method("NThing", "Poke", BINDING);
  struct Seen {
    u32 object = 0xcccccccc, instance = 0xcccccccc, bound_on = 0, init_on = 0;
  } seen;
  on_call(NATIVE_A, [&](GuestContext& c) {
    guest::script_pop_native_object(c, OUT);
    seen.object = get_u32(OUT);
  });
  on_call(NATIVE_B, [&](GuestContext& c) {
    guest::script_pop_instance(c, OUT);
    seen.instance = get_u32(OUT);
  });
  on_call(INVOKER, [&](GuestContext& c) { seen.bound_on = reg_u32(c, R_A1); });
  on_call(NATIVE_C, [&](GuestContext& c) { seen.init_on = reg_u32(c, R_A0); });
  // Look-alikes of the second instance: a record of globals and one of the run-time's memory.
  const u32 look = img.instances[1], fake = img.base + FAKE, outside = owned::SYSCALL_TABLE;
  for (u32 k = 0; k < 36; k += 4) {
    put_u32(fake + k, get_u32(look + k));
    put_u32(outside + k, get_u32(look + k));
  }
  put_u32(img.base + 16, OBJECT2);
  const u32 base = img.base, first = img.instances[0] - base, second = look - base;
  struct Case {
    const char* name;
    u32 ref;
  } cases[] = {
      {"a number below 4", 1},
      {"three", 3},
      {"minus one", 0xffffffff},
      {"minus four", I(-4)},
      {"a global", 0x10},
      {"a global that looks like an instance", FAKE},
      {"misaligned into the second instance", second + 2},
      {"a word inside the second instance", second + 4},
      {"the first instance's first member", first + 36},
      {"the suspend buffer, past the instances", img.buffers[0] - base},
      {"the value stack", img.stack - base},
      {"the run-time's memory", outside - base},
      {"past guest RAM", 0x7ffffff0},
  };
  auto run_with = [&](u32 ref) {
    seen = Seen{};
    put_u32(base + ARG, ref);
    put_u32(base + COUNT, 0);
    put_u32(base, 0);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    run(img.instances[0], "f");
    return testing::internal::GetCapturedStderr();
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<u32> record = cells(fake, 9), outside_record = cells(outside, 9);
    const std::string err = run_with(k.ref);
    EXPECT_EQ(seen.object, 0u);
    EXPECT_EQ(seen.instance, 0u);
    EXPECT_EQ(seen.bound_on, 0u);
    EXPECT_EQ(seen.init_on, 0u);
    EXPECT_EQ(get_u32(base + COUNT), 0u);  // g did not run
    EXPECT_EQ(get_u32(base), 0x600du);     // the script went on
    EXPECT_EQ(cells(fake, 9), record);
    EXPECT_EQ(cells(outside, 9), outside_record);
    // one line for each use, the object pop's first
    EXPECT_EQ(err.rfind("[script] object argument: ", 0), 0u) << err;
    EXPECT_NE(err.find("no instance"), std::string::npos) << err;
    EXPECT_EQ(err.find("[io]"), std::string::npos) << err;
  }
  // The null reference is null without a line; an instance's reference names it.
  EXPECT_EQ(run_with(0).find("no instance"), std::string::npos);
  EXPECT_EQ(seen.object, 0u);
  EXPECT_EQ(get_u32(base + COUNT), 0u);
  EXPECT_EQ(run_with(second), "");
  EXPECT_EQ(seen.object, OBJECT2);
  EXPECT_EQ(seen.instance, look);
  EXPECT_EQ(seen.bound_on, OBJECT2);
  EXPECT_EQ(seen.init_on, look);
  EXPECT_EQ(get_u32(base + COUNT), 1u);
}

TEST_F(Calls, InitialisingNativeGetsTheInstanceInItsInitialState) {
  ScriptCode f = ScriptCode().op(Op::PUSHTHIS).push(3).native(Op::CALLNI, "Init", 2)
                     .op(Op::STORE, 4, GLOBAL).op(Op::STORE, 0, GLOBAL).ret(1, 0);
  ScriptImageDesc desc = one_class({{"f", f}}, {{}, {}});
  desc.classes[0].initial_state = 2;
  desc.natives = {"Init"};
  desc.instances[0].state = 0;
  for (u32 returned : {7u, 0u}) {
    ScriptImage img = load(desc);
    bind_native("Init", NATIVE_A);
    u32 a0 = 0, state = 0;
    on_call(NATIVE_A, [&](GuestContext& c) {
      a0 = reg_u32(c, R_A0);
      state = get_u16(a0 + 24);
      guest::script_pop_int(c, OUT);  // the second argument
      guest::script_push_int(c, 0x55);
      reg_set_u32(c, R_V0, returned);
    });
    run(img.instances[0], "f");
    EXPECT_EQ(a0, img.instances[0]);
    EXPECT_EQ(state, 2u);
    EXPECT_EQ(get_u32(OUT), 3u);
    EXPECT_EQ(get_u32(img.base + 4), returned ? 1u : 0u);  // the truth value pushed last
    EXPECT_EQ(get_u32(img.base), 0x55u);
  }
}

TEST_F(Calls, NativesCallingScriptsNestAndRestoreTheRunningNative) {
  // f calls native A; A calls script g, which calls native B
  ScriptImageDesc desc = one_class({{"f", ScriptCode().native(Op::CALLN, "A", 0).ret(1, 0)},
                                    {"g", ScriptCode().native(Op::CALLN, "B", 0).ret(1, 0)}});
  desc.natives = {"A", "B"};
  ScriptImage img = load(desc);
  bind_native("A", NATIVE_A);
  bind_native("B", NATIVE_B);
  std::vector<u32> running;
  on_call(NATIVE_A, [&](GuestContext& c) {
    running.push_back(get_u32(guest::SCRIPT_RUNNING_NATIVE));
    const std::vector<u32> regs = cells(guest::VM_BASE, 4);
    EXPECT_EQ(guest::script_call(c, img.instances[0], text("g")), 1u);
    EXPECT_EQ(cells(guest::VM_BASE, 4), regs);  // the native's stack state is untouched
    running.push_back(get_u32(guest::SCRIPT_RUNNING_NATIVE));
  });
  on_call(NATIVE_B, [&](GuestContext&) { running.push_back(get_u32(guest::SCRIPT_RUNNING_NATIVE)); });
  run(img.instances[0], "f");
  EXPECT_EQ(running, (std::vector<u32>{NATIVE_A, NATIVE_B, NATIVE_A}));
  EXPECT_EQ(get_u32(guest::SCRIPT_RUNNING_NATIVE), 0u);
}

// ---- native to script ----

TEST_F(Calls, CallByNameLooksInTheCurrentStateThenStateZero) {
  auto marks = [](u32 v) { return ScriptCode().push(v).op(Op::STORE, 0, GLOBAL).ret(1, 0); };
  ScriptImageDesc desc = one_class({{"both", marks(10), "both0"}, {"zero", marks(20)}},
                                   {{}, {}, {{"both", marks(13), "both3"}, {"three", marks(33)}}});
  struct Case {
    const char* function;
    u16 state;
    bool native_call_bit;
    u32 result, mark;
  } cases[] = {
      {"zero", 3, false, 1, 20},  {"both", 3, false, 1, 13}, {"both", 3, true, 1, 10},
      {"three", 3, false, 1, 33}, {"three", 3, true, 0, 0},  {"three", 0, false, 0, 0},
      {"both", 9, false, 1, 10},  // a state past the class's states finds nothing there
      {"none", 3, false, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.function) + " in state " + std::to_string(k.state));
    ScriptImage img = load(desc);
    put_u16(img.instances[0] + 24, k.state);
    put_u8(img.instances[0] + 26, k.native_call_bit ? 1 : 0);
    const std::vector<u32> regs = cells(guest::VM_BASE, 4);
    EXPECT_EQ(run(img.instances[0], k.function), k.result);
    EXPECT_EQ(get_u32(img.base), k.mark);
    EXPECT_EQ(cells(guest::VM_BASE, 4), regs);
  }
}

TEST_F(Calls, FindFunctionReturnsTheRecord) {
  ScriptImageDesc desc = one_class({{"a", ScriptCode().ret(1, 0)}, {"b", ScriptCode().ret(1, 0)}});
  ScriptImage img = load(desc);
  EXPECT_EQ(call<u32>(FIND_FUNCTION, img.instances[0], 0u, test::script_hash("b")), img.functions["b"]);
  EXPECT_EQ(call<u32>(FIND_FUNCTION, img.instances[0], 0u, test::script_hash("c")), 0u);
  EXPECT_EQ(call<u32>(FIND_FUNCTION, img.instances[0], 1u, test::script_hash("a")), 0u);
}

TEST_F(Calls, CallLeavesTheRegistersAsTheyWere) {
  ScriptImage img = load(one_class({{"two", ScriptCode().push(1).push(2).ret(1, 2)}}));
  put_u32(guest::VM_SELF, 0x1234);
  const std::vector<u32> regs = cells(guest::VM_BASE, 4);
  EXPECT_EQ(run(img.instances[0], "two"), 1u);
  EXPECT_EQ(cells(guest::VM_BASE, 4), regs);
}

TEST_F(Calls, NullInstanceAndMissingImage) {
  ScriptImage img = load(one_class({{"f", ScriptCode().push(1).op(Op::STORE, 0, GLOBAL).ret(1, 0)}}));
  EXPECT_EQ(call<u32>(CALL, 0u, text("f")), 0u);
  EXPECT_EQ(call<u32>(CALL_ARGS, 0u, text("f"), 0), 0u);
  // No class for an initialising native: an instance whose class word is 0.
  const u32 cls = get_u32(img.instances[0] + guest::SINST_CLASS);
  put_u32(img.instances[0] + guest::SINST_CLASS, 0);
  guest::script_push_int(ctx, s32(self_ref(img)));  // the native's one argument cell
  guest::script_frame_enter(ctx);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<s32>(0x249990, NATIVE_A, 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("without a class"), std::string::npos);
  put_u32(img.instances[0] + guest::SINST_CLASS, cls);
  call<u32>(VM_RESET);
  EXPECT_EQ(run(img.instances[0], "f"), 1u);
  EXPECT_EQ(call<u32>(CALL_ARGS, img.instances[0], text("f"), 0), 1u);
  call<u32>(BROADCAST, text("f"));
  // No instance: nothing to resume, no function to find.
  EXPECT_EQ(call<u32>(RESUME, 0u), 1u);
  EXPECT_EQ(call<u32>(FIND_FUNCTION, 0u, 0u, guest::name_hash(ctx, text("f"))), 0u);
  EXPECT_EQ(get_u32(img.base), 0u);  // nothing ran
}

// The null instance has no functions and nothing suspended, whatever the page at address 0
// holds: here an instance's class word naming the image's class, and a suspended frame's words.
TEST_F(Calls, TheNullInstanceIsNeverReadAtAddressZero) {
  ScriptImage img = load(one_class({{"f", ScriptCode().push(7).op(Op::STORE, 0, GLOBAL).ret(1, 0)}}));
  test::low_page_plant();
  put_u32(guest::SINST_CLASS, img.classes[0]);
  const std::vector<u32> page = cells(0, test::LOW_BYTES / 4);
  const std::vector<u32> regs = cells(guest::VM_BASE, 4);
  EXPECT_EQ(call<u32>(FIND_FUNCTION, 0u, 0u, test::script_hash("f")), 0u);
  EXPECT_EQ(call<u32>(PREPARE, 0u, text("f")), 0u);
  EXPECT_EQ(get_u32(guest::SCRIPT_PREPARED), 0u);
  EXPECT_EQ(call<u32>(RUN_PREPARED), 0u);
  EXPECT_EQ(call<u32>(RESUME, 0u), 1u);
  EXPECT_EQ(get_u32(img.base), 0u);  // nothing ran
  EXPECT_EQ(cells(guest::VM_BASE, 4), regs);
  EXPECT_EQ(cells(0, test::LOW_BYTES / 4), page);
}

// A call by a name of 0 (a script's string its table has not, popped as 0) names no function,
// whatever the page at address 0 holds (here the name of the instance's function): nothing runs,
// the registers are as they were, one line.
TEST_F(Calls, ACallByNoNameRunsNothing) {
  ScriptImage img = load(one_class({{"f", ScriptCode().push(7).op(Op::STORE, 0, GLOBAL).ret(1, 0)}}));
  test::low_page_plant();
  put_string(0, "f");
  const std::vector<u32> regs = cells(guest::VM_BASE, 4);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(CALL, img.instances[0], 0u), 0u);
  EXPECT_EQ(call<u32>(CALL_ARGS, img.instances[0], 0u, 0), 0u);
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(img.base), 0u);  // nothing ran
  EXPECT_EQ(get_u32(guest::SCRIPT_PREPARED), 0u);
  EXPECT_EQ(cells(guest::VM_BASE, 4), regs);
  EXPECT_EQ(lines, "[script] call into a script by a name of 0: nothing runs\n"
                   "[script] call into a script by a name of 0: nothing runs\n");
}

// A value pointer of 0 among a call's values: the function, which would run with its arguments
// short and the page at address 0 read as a value, is not run (one line); the registers are as
// they were.
TEST_F(Calls, CallArgsWithAMissingValueRunsNothing) {
  ScriptImage img = load(one_class({{"f", ScriptCode().push(7).op(Op::STORE, 0, GLOBAL).ret(3, 0)}}));
  test::low_page_plant();
  put_u32(0, guest::SVALUE_INT);
  const u32 value = SCRATCH;
  put_words(value, {guest::SVALUE_INT, 5});
  const std::vector<u32> regs = cells(guest::VM_BASE, 4);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(CALL_ARGS, img.instances[0], text("f"), 2, value, 0u), 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[script] call into a script with value 2 of 2 missing: nothing runs\n");
  EXPECT_EQ(get_u32(img.base), 0u);
  EXPECT_EQ(cells(guest::VM_BASE, 4), regs);
  EXPECT_EQ(get_u32(guest::SCRIPT_PREPARED), 0u);
}

TEST_F(Calls, CallArgsPushesTheValuesAfterTheInstance) {
  // f(this, ...) stores its argument cells into the globals
  ScriptCode f;
  for (u32 i = 0; i < 6; ++i) f.op(Op::LOAD, -24 + 4 * s32(i), FRAME).op(Op::STORE, s32(4 * i), GLOBAL);
  f.ret(6, 0);
  ScriptImage img = load(one_class({{"f", f}}));
  const u32 v = SCRATCH + 0x100;
  guest::script_value_int(ctx, v, 5);
  guest::script_value_float(ctx, v + 32, 2.5f);
  put_vec4(SCRATCH + 0x200, {1, 2, 3, 4});
  guest::script_value_vector(ctx, v + 64, SCRATCH + 0x200);
  EXPECT_EQ(call<u32>(CALL_ARGS, img.instances[0], text("f"), 3, v, v + 32, v + 64), 1u);
  EXPECT_EQ(cells(img.base, 6),
            (std::vector<u32>{self_ref(img), 5, F(2.5f), F(1.0f), F(2.0f), F(3.0f)}));

  // count 0 is a plain call
  ScriptCode g = ScriptCode().op(Op::LOAD, -4, FRAME).op(Op::STORE, 0, GLOBAL).ret(1, 0);
  ScriptImage img2 = load(one_class({{"g", g}}));
  EXPECT_EQ(call<u32>(CALL_ARGS, img2.instances[0], text("g"), 0), 1u);
  EXPECT_EQ(get_u32(img2.base), self_ref(img2));
}

TEST_F(Calls, CallArgsTakesValuesPastTheRegistersFromTheCallersStack) {
  ScriptCode f;
  for (u32 i = 0; i < 7; ++i) f.op(Op::LOAD, -28 + 4 * s32(i), FRAME).op(Op::STORE, s32(4 * i), GLOBAL);
  f.ret(8, 0);
  ScriptImage img = load(one_class({{"f", f}}));
  std::vector<u32> values;
  for (u32 i = 0; i < 7; ++i)
    values.push_back(guest::script_value_int(ctx, SCRATCH + 32 * i, s32(100 + i)));
  // a3, t0..t3 hold the first five; the caller's stack the 64-bit slots of the others
  const u32 sp = reg_u32(ctx, R_SP);
  put_u64(sp, values[5]);
  put_u64(sp + 8, values[6]);
  reg_set_u32(ctx, R_A0, img.instances[0]);
  reg_set_u32(ctx, R_A1, text("f"));
  reg_set_u32(ctx, R_A2, 7);
  for (u32 i = 0; i < 5; ++i) reg_set_u32(ctx, R_A3 + i, values[i]);
  ps2_call(ctx, CALL_ARGS);
  EXPECT_EQ(reg_u32(ctx, R_SP), sp);
  EXPECT_EQ(cells(img.base, 7), (std::vector<u32>{100, 101, 102, 103, 104, 105, 106}));
}

TEST_F(Calls, PushValueFollowsTheGamesCaseTable) {
  ScriptImage img = load(one_class({}));
  const u32 v = SCRATCH;
  put_words(v + 4, {F(1), F(2), F(3), F(4)});
  struct Case {
    const char* name;
    u32 kind;
    std::vector<u32> forms;  // the case table (empty: nine distinct words)
    u32 cells;
  } cases[] = {
      {"integer", 0, {}, 1}, {"float", 1, {}, 1},     {"truth", 2, {}, 1}, {"kind 3", 3, {}, 3},
      {"kind 4", 4, {}, 4},  {"vector", 5, {}, 3},    {"kind 6", 6, {}, 4}, {"kind 7", 7, {}, 0},
      {"instance", 8, {}, 1}, {"kind 9", 9, {}, 0}, {"kind -1", 0xffffffff, {}, 0},
      // a kind whose case word is the integer case's pushes as an integer
      {"kind 7 shares the integer case", 7,
       {0x1000, 0x1008, 0x1010, 0x1018, 0x1020, 0x1028, 0x1030, 0x1000, 0x1040}, 1},
  };
  for (const Case& k : cases) {
    test::script_plant_value_forms(k.forms);
    put_u32(v, k.kind);
    const u32 top = vm(guest::VM_TOP);
    call<u32>(PUSH_VALUE, v);
    EXPECT_EQ(vm(guest::VM_TOP), top + 4 * k.cells) << k.name;
    put_u32(guest::VM_TOP, top);
  }
  // the truth value pushes its byte, the instance its reference
  put_u32(v, 2);
  put_u32(v + 4, 0x1ff);
  call<u32>(PUSH_VALUE, v);
  put_u32(v, 8);
  put_u32(v + 4, img.instances[0]);
  call<u32>(PUSH_VALUE, v);
  EXPECT_EQ(cells(img.stack, 2), (std::vector<u32>{0xff, self_ref(img)}));
}

TEST_F(Calls, BroadcastCallsEveryAttachedStaticInstanceInOrder) {
  ScriptCode f = ScriptCode().op(Op::LOAD, 0, GLOBAL).op(Op::INC).op(Op::STORE, 0, GLOBAL)
                     .op(Op::LOAD, 0, GLOBAL).op(Op::STORE, 36, MEMBER).ret(1, 0);
  ScriptImageDesc desc = one_class({{"hello", f}});
  desc.instances[0].members = {0};
  for (const char* name : {"b", "c", "d"}) {
    test::ScriptInstanceDesc i;
    i.name = name;
    i.members = {0};
    desc.instances.push_back(i);
  }
  desc.instances[2].flags = 2;  // detached
  ScriptImage img = load(desc);
  call<u32>(BROADCAST, text("hello"));
  EXPECT_EQ(get_u32(img.base), 3u);
  EXPECT_EQ(get_u32(img.instances[0] + 36), 1u);
  EXPECT_EQ(get_u32(img.instances[1] + 36), 2u);
  EXPECT_EQ(get_u32(img.instances[2] + 36), 0u);
  EXPECT_EQ(get_u32(img.instances[3] + 36), 3u);
}

TEST_F(Calls, SuspendedFrameResumesAboveTheResumersTop) {
  // f(this, 7): three locals, suspends, then adds its locals and the argument into global 0
  ScriptCode f;
  f.push(1).push(2).push(3).op32(Op::SUSPEND, 2)
      .op(Op::ADD).op(Op::ADD).op(Op::LOAD, -4, FRAME).op(Op::ADD).op(Op::STORE, 0, GLOBAL)
      .push(0xabc).ret(2, 1);
  ScriptCode start = ScriptCode().op(Op::PUSHTHIS).push(7).call("f", 2).ret(1, 0);
  ScriptImageDesc desc = one_class({{"start", start}, {"f", f}});
  desc.instances[0].buffer = 64;
  ScriptImage img = load(desc);
  run(img.instances[0], "start");
  ASSERT_EQ(get_u32(img.instances[0] + 28), img.buffers[0] + 36);
  EXPECT_EQ(get_u32(img.base), 0u);

  // the resumer's stack: some cells pushed, a frame of its own
  const u32 top = img.stack + 16, frame = img.stack + 8;
  put_u32(guest::VM_FRAME, frame);
  put_u32(guest::VM_TOP, top);
  put_u8(img.instances[0] + 26, 1);
  EXPECT_EQ(call<u32>(RESUME, img.instances[0]), 1u);
  EXPECT_EQ(get_u32(img.base), 13u);  // 1 + 2 + 3 + 7
  EXPECT_EQ(get_u32(img.instances[0] + 28), 0u);
  EXPECT_EQ(get_u8(img.instances[0] + 26) & 1, 0);
  // the saved cells were copied to the resumer's top: argument cells, then the link cell at
  // top + 8, re-linked to the resumer's frame; RET left the result in place of the arguments
  EXPECT_EQ(get_u32(top), 0xabcu);
  EXPECT_EQ(get_u32(top + 8), frame);
  EXPECT_EQ(vm(guest::VM_FRAME), frame);  // the registers came back
  EXPECT_EQ(vm(guest::VM_TOP), top);
  // nothing more is suspended
  put_u32(img.base, 0);
  EXPECT_EQ(call<u32>(RESUME, img.instances[0]), 1u);
  EXPECT_EQ(get_u32(img.base), 0u);
}

TEST_F(Calls, ResumeRefusesAFrameThatDoesNotFit) {
  ScriptImageDesc desc = one_class({{"f", ScriptCode().push(1).op(Op::STORE, 0, GLOBAL).ret(1, 0)}});
  desc.instances[0].buffer = 64;
  struct Case {
    const char* name;
    u32 end_offset;  // +28 relative to the buffer
    std::vector<u32> trailer;  // offset, start, n
  } cases[] = {
      {"no room for the trailer", 8, {}},
      {"argument count past the saved cells", 24, {0, 0, 5}},
      {"negative argument count", 24, {0, 0, 0xffffffff}},
      {"frame larger than the stack", 0x10000, {0, 0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptImage img = load(desc);
    const u32 end = img.buffers[0] + k.end_offset;
    if (!k.trailer.empty() && k.end_offset < 64) {
      put_u32(end - 12, k.trailer[0]);
      put_u32(end - 8, img.functions["f"] + 12);
      put_u32(end - 4, k.trailer[2]);
    }
    put_u32(img.instances[0] + 28, end);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(RESUME, img.instances[0]), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("does not fit the value stack"), std::string::npos);
    EXPECT_EQ(get_u32(img.base), 0u);
    EXPECT_EQ(get_u32(img.instances[0] + 28), 0u);
  }
  // A suspend end on an instance without a buffer: its frame would come from address 0.
  ScriptImage img = load(desc);
  put_u32(img.instances[0] + guest::SINST_SUSPEND_BUF, 0);
  put_u32(img.instances[0] + guest::SINST_SUSPEND_END, 0x600);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(RESUME, img.instances[0]), 1u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("does not fit the value stack"),
            std::string::npos);
  EXPECT_EQ(get_u32(img.instances[0] + 28), 0u);
  EXPECT_EQ(get_u32(img.base), 0u);
}

// An instance whose suspend buffer word the script pointed out of script memory (here at the
// SetSyscall table, which holds a well-formed frame of f): nothing is resumed from there.
TEST_F(Calls, ResumeTakesNoFrameFromOutsideScriptMemory) {
  ScriptImageDesc desc = one_class({{"f", ScriptCode().push(1).op(Op::STORE, 0, GLOBAL).ret(1, 0)}});
  desc.instances[0].buffer = 64;
  ScriptImage img = load(desc);
  const u32 buffer = owned::SYSCALL_TABLE;
  put_words(buffer, {self_ref(img), 0, 0, img.functions["f"] + 12, 1});
  put_u32(img.instances[0] + guest::SINST_SUSPEND_BUF, buffer);
  put_u32(img.instances[0] + guest::SINST_SUSPEND_END, buffer + 20);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(RESUME, img.instances[0]), 1u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("does not fit the value stack"),
            std::string::npos);
  EXPECT_EQ(get_u32(img.base), 0u);  // f did not run
  EXPECT_EQ(get_u32(img.instances[0] + guest::SINST_SUSPEND_END), 0u);
}

// Native code hands the script system instances it took from objects or scripts: one outside
// script memory (a record at the SetSyscall table that names the image's class) is no instance
// of the script's. No function of it is found, called, called with values or resumed, and no
// word of it is read for a method's native object or written by an initialising native.
TEST_F(Calls, InstancesOutsideScriptMemoryAreNotCalled) {
  ScriptCode f = ScriptCode().push(1).op(Op::STORE, 0, GLOBAL).ret(1, 0);
  ScriptImageDesc desc = one_class({{"f", f}});
  desc.natives = {"Init"};
  ScriptImage img = load(desc);
  bind_native("Init", NATIVE_A);
  u32 natives = 0;
  on_call(NATIVE_A, [&](GuestContext&) { ++natives; });
  const u32 fake = owned::SYSCALL_TABLE;
  for (u32 k = 0; k < 64; k += 4) put_u32(fake + k, get_u32(img.instances[0] + k));
  put_u32(fake + guest::SINST_NATIVE, OBJECT);
  put_u32(fake + guest::SINST_SUSPEND_BUF, img.buffers.empty() ? 0 : img.buffers[0]);
  const std::vector<u32> record = cells(fake, 16);
  EXPECT_EQ(call<u32>(FIND_FUNCTION, fake, 0u, test::script_hash("f")), 0u);
  EXPECT_EQ(call<u32>(CALL, fake, text("f")), 0u);  // no function found
  EXPECT_EQ(call<u32>(CALL_ARGS, fake, text("f"), 0), 0u);
  EXPECT_EQ(call<u32>(RESUME, fake), 1u);
  // the initialising native on a reference to it
  guest::script_push_int(ctx, s32(fake - img.base));
  guest::script_frame_enter(ctx);
  EXPECT_EQ(guest::script_call_native_init(ctx, NATIVE_A, 1), 0);
  EXPECT_EQ(get_u32(img.base), 0u);
  EXPECT_EQ(natives, 0u);
  EXPECT_EQ(cells(fake, 16), record);
}

// A suspend end that lies outside guest RAM is refused before any of its trailer is read (the
// read would reach the I/O dispatch).
u32 resume_io_reads = 0;
bool count_resume_io(u32, u64*) { return ++resume_io_reads, false; }

TEST_F(Calls, ResumeReadsNoTrailerOutsideGuestRam) {
  ScriptImageDesc desc =
      one_class({{"f", ScriptCode().push(1).op(Op::STORE, 0, GLOBAL).ret(1, 0)}});
  desc.instances[0].buffer = 64;
  ScriptImage img = load(desc);
  put_u32(img.instances[0] + 28, 0x10000010);  // in the DMA controller's registers
  const IoHandlers saved = io_handlers;
  io_handlers.reg_read64 = count_resume_io;
  resume_io_reads = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(RESUME, img.instances[0]), 1u);
  const std::string err = testing::internal::GetCapturedStderr();
  io_handlers = saved;
  EXPECT_EQ(resume_io_reads, 0u);
  EXPECT_NE(err.find("does not fit the value stack"), std::string::npos);
  EXPECT_EQ(get_u32(img.instances[0] + 28), 0u);
  EXPECT_EQ(get_u32(img.base), 0u);
}

TEST_F(Calls, PrepareAndRunPreparedAreTheTwoHalvesOfACall) {
  ScriptCode f = ScriptCode().op(Op::LOAD, -8, FRAME).op(Op::STORE, 0, GLOBAL).ret(2, 0);
  ScriptImage img = load(one_class({{"f", f}}));
  const std::vector<u32> regs = cells(guest::VM_BASE, 4);
  EXPECT_EQ(call<u32>(PREPARE, img.instances[0], text("f")), 1u);
  EXPECT_EQ(cells(guest::VM_SAVE, 4), regs);
  EXPECT_EQ(vm(guest::VM_SELF), img.instances[0]);
  EXPECT_EQ(get_u32(guest::SCRIPT_PREPARED), img.functions["f"]);
  guest::script_push_int(ctx, 42);
  EXPECT_EQ(call<u32>(RUN_PREPARED), 1u);
  EXPECT_EQ(get_u32(img.base), self_ref(img));
  EXPECT_EQ(get_u32(guest::SCRIPT_PREPARED), 0u);
  EXPECT_EQ(cells(guest::VM_BASE, 4), regs);
  EXPECT_EQ(call<u32>(RUN_PREPARED), 0u);  // nothing prepared
}

TEST_F(Calls, EntryKindIsOneInACallAndTwoInAResume) {
  ScriptImageDesc desc = one_class({{"f", ScriptCode().native(Op::CALLN, "K", 0).op32(Op::SUSPEND, 1)
                                              .native(Op::CALLN, "K", 0).ret(1, 0)}});
  desc.natives = {"K"};
  desc.instances[0].buffer = 32;
  ScriptImage img = load(desc);
  bind_native("K", NATIVE_A);
  std::vector<u32> kinds;
  on_call(NATIVE_A, [&](GuestContext&) { kinds.push_back(get_u32(guest::SCRIPT_ENTRY_KIND)); });
  put_u32(guest::SCRIPT_ENTRY_KIND, 9);
  run(img.instances[0], "f");
  call<u32>(RESUME, img.instances[0]);
  EXPECT_EQ(kinds, (std::vector<u32>{1, 2}));
  EXPECT_EQ(get_u32(guest::SCRIPT_ENTRY_KIND), 9u);
}

TEST_F(Calls, TraceMarkersKeepTheNewestThirtyTwo) {
  for (u32 v = 1; v <= 33; ++v) call<u32>(TRACE_PUSH, v);
  EXPECT_EQ(get_u32(guest::SCRIPT_TRACE_ACTIVE), 32u);
  EXPECT_EQ(get_u32(guest::SCRIPT_TRACE_FREE), 0u);
  std::vector<u32> markers;
  for (u32 node = get_u32(guest::SCRIPT_TRACE_ACTIVE + 4); node; node = get_u32(node + 4))
    markers.push_back(get_u32(node + 12));
  ASSERT_EQ(markers.size(), 32u);
  EXPECT_EQ(markers.front(), 33u);
  EXPECT_EQ(markers.back(), 2u);  // marker 1 was dropped
  call<u32>(TRACE_POP);
  EXPECT_EQ(get_u32(get_u32(guest::SCRIPT_TRACE_ACTIVE + 4) + 12), 32u);
  EXPECT_EQ(get_u32(guest::SCRIPT_TRACE_FREE), 1u);
  for (u32 i = 0; i < 40; ++i) call<u32>(TRACE_POP);
  EXPECT_EQ(get_u32(guest::SCRIPT_TRACE_ACTIVE), 0u);
  EXPECT_EQ(get_u32(guest::SCRIPT_TRACE_FREE), 32u);
}

// A script waits by suspending. One whose code loops on without a pause (a damaged jump back)
// would hold the game's main loop for ever: once it has run for 10 s of guest time it stops, with
// one line. A loop that polls for a while and ends sooner runs to its end.
TEST_F(Calls, AScriptThatLoopsWithoutAPauseStopsAfterTenSeconds) {
  constexpr int64_t TICK_NS = 100000;  // the guest time each poll takes
  host::clock_use_manual(0);
  u32 polls = 0, done_after = 0;
  on_call(NATIVE_A, [&](GuestContext& c) {
    host::clock_advance_ns(TICK_NS);
    ++polls;
    guest::script_push_int(c, done_after != 0 && polls >= done_after);
  });
  ScriptCode f;
  f.label("poll").native(Op::CALLN, "Poll", 0).jump(Op::JF, "poll").push(0x600d)
      .op(Op::STORE, 0, GLOBAL).ret(1, 0);
  ScriptImageDesc desc = one_class({{"f", f}});
  desc.natives = {"Poll"};
  const struct Case {
    const char* name;
    u32 done_after;  // polls until the native says done; 0: never
    bool stops;
  } cases[] = {
      {"a poll that ends after 9 s", u32(9 * host::NS_PER_SECOND / TICK_NS), false},
      {"a loop without end", 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptImage img = load(desc);
    bind_native("Poll", NATIVE_A);
    polls = 0;
    done_after = k.done_after;
    const int64_t from = host::clock_now_ns();
    testing::internal::CaptureStderr();
    run(img.instances[0], "f");
    const std::string err = testing::internal::GetCapturedStderr();
    const int64_t ran = host::clock_now_ns() - from;
    EXPECT_EQ(get_u32(img.base), k.stops ? 0u : 0x600du) << "the code after the loop";
    EXPECT_EQ(err.find("without a pause") != std::string::npos, k.stops) << err;
    if (k.stops) {
      EXPECT_GT(ran, 10 * host::NS_PER_SECOND);
      EXPECT_LE(ran, 12 * host::NS_PER_SECOND);
    }
  }
}

}  // namespace calls_test
}  // namespace script_test
