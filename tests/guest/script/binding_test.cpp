#include "tests/guest/script/script_fixture.h"

#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace script_test {
namespace binding_test {

constexpr u32 RESOLVER = 0x0f1000, BIND_CALLBACK = 0x0f1100;
constexpr u32 BIND_ALL = 0x2472a0, BIND_ONE = 0x2474a0, SNAPSHOT = 0x247400, RESTORE = 0x247470;
constexpr u32 CLEAR_FLAG = 0x247490, NATIVE_CLASS = 0x246e60;
constexpr u32 SET_RESOLVER = 0x247280, SET_BIND = 0x247290;
constexpr u32 BOUND_NAME = 0x382be8;  // the script function run on a newly bound instance
constexpr u32 OBJECTS = 0x700000;     // native objects made by the resolver, 0x400 apart

class Binding : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    put_string(BOUND_NAME, "Bound");
    on_call(RESOLVER, [this](GuestContext& c) {
      const u32 id = reg_u32(c, R_A0);
      resolved.push_back(id);
      const bool known = id == test::script_hash("NDoor");
      reg_set_u32(c, R_V0, known ? OBJECTS + 0x400 * u32(resolved.size()) : 0);
    });
    on_call(BIND_CALLBACK, [this](GuestContext& c) { bound.push_back(reg_u32(c, R_A0)); });
  }
  void install() {
    call<u32>(SET_RESOLVER, RESOLVER);
    call<u32>(SET_BIND, BIND_CALLBACK);
  }

  // Class Door (native NDoor, initial state 1) whose state-0 function Bound counts into global 0
  // and writes the count into the instance's first member. Instances: door (NDoor), ghost (no
  // object), hidden (detached), stray (a class the resolver does not know), abc (NDoor).
  ScriptImageDesc doors() {
    ScriptCode bound_fn = ScriptCode().op(Op::LOAD, 0, GLOBAL).op(Op::INC).op(Op::STORE, 0, GLOBAL)
                              .op(Op::LOAD, 0, GLOBAL).op(Op::STORE, 36, MEMBER).ret(1, 0);
    ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Door";
    cls.native_name = "NDoor";
    cls.initial_state = 1;
    cls.states = {{{"Bound", bound_fn}}, {}};
    desc.classes.push_back(cls);
    auto inst = [&](const char* name, u32 native, u8 flags = 0) {
      test::ScriptInstanceDesc i;
      i.name = name;
      i.native = native;
      i.flags = flags;
      i.state = 7;
      i.members = {0};
      desc.instances.push_back(i);
    };
    inst("door", test::script_hash("NDoor"));
    inst("ghost", test::SCRIPT_NO_OBJECT_ID);
    inst("hidden", test::script_hash("NDoor"), 2);
    inst("stray", test::script_hash("NStray"));
    inst("abc", test::script_hash("NDoor"));
    desc.strings = {"NDoor", "NStray"};
    return desc;
  }

  std::vector<u32> resolved, bound;
};

TEST_F(Binding, WithoutImageNothingIsNeeded) {
  EXPECT_EQ(call<u32>(BIND_ALL, 0u), 1u);
  EXPECT_TRUE(resolved.empty());
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(Binding, MissingCallbackStopsBeforeBindingAnything) {
  struct Case {
    bool resolver, callback;
    const char* line;
  } cases[] = {{false, true, "no resolver"}, {true, false, "no bind callback"},
               {false, false, "no resolver"}};
  for (const Case& k : cases) {
    ScriptImage img = load(doors());
    call<u32>(SET_RESOLVER, k.resolver ? RESOLVER : 0u);
    call<u32>(SET_BIND, k.callback ? BIND_CALLBACK : 0u);
    const size_t mark = log_lines().size();
    EXPECT_EQ(call<u32>(BIND_ALL, 0u), 0u);
    EXPECT_EQ(log_since(mark), std::vector<std::string>{k.line});
    for (u32 p : img.instances) EXPECT_EQ(get_u8(p + 27) & 0x40, 0);
    EXPECT_TRUE(resolved.empty());
  }
}

TEST_F(Binding, StaticInstancesAreBoundInTableOrder) {
  ScriptImage img = load(doors());
  install();
  EXPECT_EQ(call<u32>(BIND_ALL, 0u), 1u);
  const u32 door = img.instances[0], ghost = img.instances[1], hidden = img.instances[2];
  const u32 stray = img.instances[3], abc = img.instances[4];
  // the resolver is asked for every attached instance with an id, in order
  EXPECT_EQ(resolved, (std::vector<u32>{test::script_hash("NDoor"), test::script_hash("NStray"),
                                        test::script_hash("NDoor")}));
  const u32 door_obj = OBJECTS + 0x400, abc_obj = OBJECTS + 0xc00;
  EXPECT_EQ(bound, (std::vector<u32>{door_obj, abc_obj}));
  // the class the resolver does not know: one log line naming it
  EXPECT_EQ(log_lines(), std::vector<std::string>{"no object for NStray"});

  struct Want {
    u32 instance, object, order;
  } wants[] = {{door, door_obj, 1}, {ghost, 0, 2}, {stray, 0, 3}, {abc, abc_obj, 4}};
  for (const Want& w : wants) {
    EXPECT_EQ(get_u32(w.instance + 16), w.object);
    EXPECT_EQ(get_u16(w.instance + 24), 1u);                        // the class's initial state
    EXPECT_EQ(get_string(get_u32(w.instance + 12)).empty(), false);  // its name text
    EXPECT_EQ(get_u8(w.instance + 27) & 0x40, 0x40);
    EXPECT_EQ(get_u32(w.instance + 36), w.order);  // its Bound function ran, in table order
    if (w.object) {
      EXPECT_EQ(get_u32(w.object + 196), w.instance);
      EXPECT_EQ(get_u32(w.object + 12), get_u32(w.instance + 12));
    }
  }
  EXPECT_EQ(get_string(get_u32(door + 12)), "door");
  EXPECT_EQ(get_u32(abc_obj + 16), 5346u);  // the name hash of "abc"
  // the detached instance keeps its word and is not bound
  EXPECT_EQ(get_u32(hidden + 16), test::script_hash("NDoor"));
  EXPECT_EQ(get_u8(hidden + 27) & 0x40, 0);
  EXPECT_EQ(get_u16(hidden + 24), 7u);
}

// The bind passes over a detached instance, which keeps the words the image gave it: +16 (its
// class-name id, or any number the image holds there) and its flag bytes (the bound mark among
// them). A method called on it, through a reference to it or as its own, runs nothing: that word
// names no object the bind paired with it, not even when it is another instance's object. The
// script goes on; a method on the door, which the bind paired, still runs on its object, whatever
// its class keeps in its words.
TEST_F(Binding, AMethodOnAnInstanceTheBindPassedOverRunsNothing) {
  constexpr u32 INVOKER = 0x0f1200, NATIVE = 0x0f1300, INVOKER_TABLE = 0x6f0000;
  constexpr u32 BINDING = 0x6f0100, MEMBER_FN = 0x0f1400, REF = 8, WENT_ON = 12;
  struct Case {
    const char* name;
    u32 word;  // +16 as the image gives it (0: the door's object, once bound)
    u8 flags, flags2;
  } cases[] = {
      {"its class-name id", test::script_hash("NDoor"), 2, 0},
      {"its class-name id, every flag bit set, the bound mark too", test::script_hash("NDoor"),
       0xff, 0xff},
      {"its class-name id, the bound mark set", test::script_hash("NDoor"), 0x02, 0x7f},
      {"a number in guest RAM", 0x00012340, 2, 0x40},
      {"the door's object", 0, 2, 0x40},
  };
  put_words(INVOKER_TABLE, {0, 0, INVOKER});
  put_words(BINDING, {INVOKER_TABLE, 0, 0xffffffff, MEMBER_FN});
  std::vector<u32> on;  // the objects the binding and the native were called on
  on_call(INVOKER, [&](GuestContext& c) { on.push_back(reg_u32(c, R_A1)); });
  on_call(NATIVE, [&](GuestContext& c) { on.push_back(reg_u32(c, R_A0)); });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptImageDesc desc = doors();
    desc.globals = 64;
    desc.classes[0].methods = {"Poke", "Prod"};
    auto went_on = [](ScriptCode code) {
      return code.push(1).op(Op::STORE, WENT_ON, GLOBAL).ret(1, 0);
    };
    desc.classes[0].states[0].emplace_back(
        "poke_ref", went_on(ScriptCode().op(Op::LOAD, REF, GLOBAL).method(Op::CALLBO, 0, "Poke", 1)));
    desc.classes[0].states[0].emplace_back(
        "poke_self", went_on(ScriptCode().method(Op::CALLBT, 0, "Poke", 0)));
    desc.classes[0].states[0].emplace_back(
        "prod_self", went_on(ScriptCode().method(Op::CALLMT, 0, "Prod", 0)));
    desc.instances[2].native = k.word;
    desc.instances[2].flags = k.flags;
    desc.instances[2].flags2 = k.flags2;
    ScriptImage img = load(desc);
    install();
    ASSERT_EQ(call<u32>(BIND_ALL, 0u), 1u);
    EXPECT_EQ(call<u32>(REGISTER_METHOD, text("NDoor"), text("Poke"), BINDING), 1u);
    EXPECT_EQ(call<u32>(REGISTER_METHOD, text("NDoor"), text("Prod"), NATIVE), 1u);
    const u32 door = img.instances[0], hidden = img.instances[2];
    const u32 door_obj = get_u32(door + 16);
    ASSERT_NE(door_obj, 0u);
    if (k.word == 0) put_u32(hidden + 16, door_obj);
    ASSERT_EQ(get_u32(hidden + 16), k.word == 0 ? door_obj : k.word) << "passed over";
    for (const char* fn : {"poke_ref", "poke_self", "prod_self"}) {
      SCOPED_TRACE(fn);
      on.clear();
      put_u32(img.base + REF, hidden - img.base);
      put_u32(img.base + WENT_ON, 0);
      host::diag_limits_reset();
      testing::internal::CaptureStderr();
      run(hidden, fn);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(on.empty());
      EXPECT_EQ(get_u32(img.base + WENT_ON), 1u);
      EXPECT_NE(err.find("names no object bound to it"), std::string::npos) << err;
      EXPECT_EQ(err.find("[io]"), std::string::npos) << err;
      EXPECT_EQ(err.find("[null]"), std::string::npos) << err;
    }
    on.clear();
    put_u32(img.base + REF, door - img.base);
    run(hidden, "poke_ref");
    EXPECT_EQ(on, std::vector<u32>{door_obj});
    // The pairing is the run-time's: a class that keeps a field of its own where the bind wrote
    // the object's instance word (a volume, a linked slot) still has its methods.
    put_u32(door_obj + guest::SOBJ_INSTANCE, 0x00a00000);
    on.clear();
    run(hidden, "poke_ref");
    EXPECT_EQ(on, std::vector<u32>{door_obj});
  }
}

TEST_F(Binding, BindingOneInstanceKeepsItsOtherFlagBits) {
  ScriptImage img = load(doors());
  install();
  const u32 p = img.instances[1];
  put_u8(p + 27, 0x81);
  call<u32>(BIND_ONE, p, 0x700000u);
  EXPECT_EQ(get_u8(p + 27), 0xc1);
  EXPECT_EQ(get_u32(p + 16), 0x700000u);
  EXPECT_EQ(get_u32(0x700000 + 16), test::script_hash("ghost"));
  EXPECT_EQ(bound, std::vector<u32>{0x700000});
  // no object: no callback, still bound
  call<u32>(BIND_ONE, img.instances[3], 0u);
  EXPECT_EQ(bound.size(), 1u);
  EXPECT_EQ(get_u8(img.instances[3] + 27) & 0x40, 0x40);
}

TEST_F(Binding, SnapshotKeepsScriptMemoryForARestore) {
  ScriptImage img = load(doors());
  const u32 size = get_u32(IMAGE + 40);
  put_u32(img.base, 0x1111);
  call<u32>(SNAPSHOT);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"snapshot of " + std::to_string(size), "done"}));
  EXPECT_EQ(get_u32(guest::SCRIPT_SNAPSHOT), HEAP);
  EXPECT_EQ(get_u32(guest::SCRIPT_SNAPSHOT_FLAG), 1u);
  EXPECT_EQ(get_u32(HEAP_FREE_WORD), 0x400000 - ((size + 15) & ~15u));  // one heap block
  // scripts change their variables, then a restart puts them back
  for (u32 a = img.base; a < img.base + size; a += 4) put_u32(a, 0x5a5a5a5a);
  call<u32>(RESTORE);
  EXPECT_EQ(get_u32(img.base), 0x1111u);
  EXPECT_EQ(get_u32(img.instances[0] + 16), test::script_hash("NDoor"));
  EXPECT_EQ(get_u32(img.base + size - 4), 0u);
  EXPECT_EQ(get_u32(img.base + size), 0u);  // nothing past script memory
  call<u32>(CLEAR_FLAG);
  EXPECT_EQ(get_u32(guest::SCRIPT_SNAPSHOT_FLAG), 0u);
}

TEST_F(Binding, NoSnapshotWhenTheHeapIsFullAndNoRestoreWithout) {
  ScriptImage img = load(doors());
  heap_full();
  testing::internal::CaptureStderr();
  call<u32>(SNAPSHOT);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no snapshot of script memory"), std::string::npos);
  EXPECT_EQ(get_u32(guest::SCRIPT_SNAPSHOT), 0u);
  EXPECT_EQ(get_u32(guest::SCRIPT_SNAPSHOT_FLAG), 0u);
  EXPECT_EQ(get_u32(0), 0u);  // nothing copied to address 0
  put_u32(img.base, 0x2222);
  call<u32>(RESTORE);
  EXPECT_EQ(get_u32(img.base), 0x2222u);
}

// Before any image is loaded (a level rewound before its script) there is no script memory:
// no snapshot is taken and a restore copies nothing, nothing of a header read at address 0.
TEST_F(Binding, WithoutAnImageThereIsNoScriptMemoryToKeepOrRestore) {
  put_u32(guest::SCRIPT_SNAPSHOT, HEAP);
  testing::internal::CaptureStderr();
  call<u32>(RESTORE);
  call<u32>(SNAPSHOT);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no snapshot of script memory"), std::string::npos) << err;
  EXPECT_EQ(get_u32(guest::SCRIPT_SNAPSHOT), 0u);
  EXPECT_EQ(get_u32(guest::SCRIPT_SNAPSHOT_FLAG), 0u);
}

TEST_F(Binding, NativeClassOfAnInstanceIsItsClassesSecondHash) {
  ScriptImage img = load(doors());
  EXPECT_EQ(call<u32>(NATIVE_CLASS, img.instances[0]), test::script_hash("NDoor"));
}

// An object pool binds the instance its script named: a reference to no instance of script
// memory (the null one, or a record at the SetSyscall table that names the image's class) binds
// nothing and writes nothing there, and has no native class, with a line.
TEST_F(Binding, OnlyInstancesOfScriptMemoryAreBound) {
  ScriptImage img = load(doors());
  install();
  const u32 fake = owned::SYSCALL_TABLE;
  for (u32 k = 0; k < 40; k += 4) put_u32(fake + k, get_u32(img.instances[0] + k));
  const std::vector<u32> record = cells(fake, 10);
  for (u32 instance : {0u, fake}) {
    SCOPED_TRACE(instance);
    testing::internal::CaptureStderr();
    call<u32>(BIND_ONE, instance, OBJECTS);
    EXPECT_EQ(call<u32>(NATIVE_CLASS, instance), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[script] "), std::string::npos);
  }
  EXPECT_EQ(cells(fake, 10), record);
  EXPECT_TRUE(bound.empty());
  EXPECT_EQ(get_u32(OBJECTS + guest::SOBJ_INSTANCE), 0u);
  EXPECT_EQ(get_u32(img.base), 0u);  // no Bound function ran
}

}  // namespace binding_test
}  // namespace script_test
