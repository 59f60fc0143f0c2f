// ScriptType20: construction, the per-frame step (the wanted code's events, the two radius
// flags, the step function), the named events and the hook's counter, and the binder.
#include <array>
#include <functional>

#include "tests/guest/state_classes_1/sc1_types_fixture.h"

namespace sc1_types_test {
namespace script_type20_test {

// Checks the object's per-frame step, its calls into a script and its method binder. UPDATE
// compares the wanted code with the target's current one, raises radius flags on the target and
// runs the script's step function; EVENT and the two float calls run a named function and also
// pass through the hook. The fixture links ST to a target t, t to its component and the component
// to a state record, and the tests change words along that chain before a call. Effects are read
// from the event log, the flag bytes, the component's counter and the script's globals.
constexpr u32 CTOR = 0x29bfc0, UPDATE = 0x29c030, EVENT = 0x29c1b0, CALL_FLOAT = 0x29c1f0;
constexpr u32 CALL_FLOAT_VECTOR = 0x29c290, HOOK = 0x29c380, BIND = 0x29cd10;
constexpr u32 ST = LISTENERS, OTHER_NAME = 0x5e7000, VECTOR = 0x5e7100, STATE_REC = 0x5e7200;

class Sc1TypesSt20 : public TypesTest {
 protected:
  // Safe to repeat within a test: the radius test calls it for each case to get a target with
  // fresh flags.
  void SetUp() override {
    TypesTest::SetUp();
    call<u32>(CTOR, ST);
    t = large_object(1);
    comp = component(t);
    put_u32(ST + ST20_TARGET, t.o);
    put_u32(comp + 52, STATE_REC);  // the component's current state record: code at +8
    put_string(ST20_HOOK_NAME, "Hook");
    put_string(OTHER_NAME, "Other");
  }
  // Changes the record the component already points to, so the next UPDATE sees the new current
  // code.
  void code(u32 current) { put_u32(STATE_REC + 8, current); }
  Obj t;
  u32 comp = 0;
};

TEST_F(Sc1TypesSt20, ConstructsWithoutTargetOrArea) {
  // Filled with a pattern first, so a field the constructor fails to write cannot pass for zero.
  for (u32 k = 0; k < ST20_BYTES; k += 4) put_u32(ST + k, 0xcdcdcdcd);
  EXPECT_EQ(call<u32>(CTOR, ST), ST);
  EXPECT_EQ(get_u32(ST + 8), ST20_CLASS);
  EXPECT_EQ(get_u32(ST + 24), ST20_VTABLE);
  EXPECT_EQ(get_u8(ST + guest::SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(ST + guest::SCRIPTABLE_INSTANCE), 0u);
  for (u32 k : {208u, 212u, 224u, 228u, 232u, 236u, 240u, 244u}) EXPECT_EQ(get_u32(ST + k), 0u) << k;
}

TEST_F(Sc1TypesSt20, TheStepAsksTheTargetForTheWantedCode) {
  struct Case {
    s32 wanted;
    u32 current;
    std::vector<u32> events;
  };
  // Event 1 comes first, then one that depends on the wanted code, from 10 for code 8 down to 2
  // for code 4. Nothing is sent when the current code already matches (8, 8) or when the wanted
  // code has no event, as with 5, 0 and -1.
  const Case cases[] = {
      {8, 0, {1, 10}}, {20, 0, {1, 9}}, {19, 0, {1, 8}}, {16, 0, {1, 7}}, {7, 0, {1, 6}},
      {1, 0, {1, 5}},  {11, 0, {1, 4}}, {6, 0, {1, 3}},  {4, 0, {1, 2}},  {8, 8, {}},
      {5, 0, {}},      {0, 3, {}},      {-1, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.wanted);
    put_u32(ST + ST20_WANTED, u32(k.wanted));
    code(k.current);
    log.clear();
    call<void>(UPDATE, ST, 0.1f);
    EXPECT_EQ(events(t.o), k.events);
  }
}

TEST_F(Sc1TypesSt20, TheStepRaisesTheRadiusFlagsInsideStrictly) {
  struct Case {
    f32 r1, r2;
    u8 flag245, flag246;
  };
  // the target 5 away in x and y; z differs by 100 and does not count
  const Case cases[] = {{5.0f, 6.0f, 0, 1}, {5.01f, 0.0f, 1, 0}, {0.0f, 4.9f, 0, 0}, {-6.0f, 5.5f, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.r1);
    SetUp();
    set_model_position(t, {3, 4, 100, 1});
    // The 7 in w must not enter the distance.
    put_vec4(ST + ST20_POINT, {0, 0, 0, 7});
    put_f32(ST + ST20_RADIUS1, k.r1);
    put_f32(ST + ST20_RADIUS2, k.r2);
    call<void>(UPDATE, ST, 0.1f);
    EXPECT_EQ(flag(t, 245), k.flag245);
    EXPECT_EQ(flag(t, 246), k.flag246);
  }
  // a flag is never cleared by the step
  put_f32(ST + ST20_RADIUS1, 0.0f);
  // Follows on from the last case, which raised both flags, so flag 245 is still 1 although the
  // radius is now 0.
  call<void>(UPDATE, ST, 0.1f);
  EXPECT_EQ(flag(t, 245), 1u);
}

TEST_F(Sc1TypesSt20, EventsAndValuesReachTheScriptInstance) {
  script(0x5e6000, ST20_STEP_FUNCTION, 0x5e6010);
  // without an instance nothing runs
  call<void>(UPDATE, ST, 0.25f);
  call<void>(EVENT, ST, 0x5e6000u);
  EXPECT_EQ(global(G_STEPS), 0u);
  EXPECT_EQ(global(G_EVENTS), 0u);

  // From this point the same two calls reach the script; the counters checked above show they did
  // nothing before.
  put_u32(ST + guest::SCRIPTABLE_INSTANCE, img.instances[0]);
  call<void>(UPDATE, ST, 0.25f);
  EXPECT_EQ(global(G_STEPS), 1u);
  EXPECT_EQ(global(G_STEP_ARG), F(0.25f));
  call<void>(EVENT, ST, 0x5e6000u);
  EXPECT_EQ(global(G_EVENTS), 1u);
  call<void>(CALL_FLOAT, ST, ST20_STEP_FUNCTION, -2.0f);
  EXPECT_EQ(global(G_STEP_ARG), F(-2.0f));
  put_vec4(VECTOR, {1, 2, 3, 4});
  call<void>(CALL_FLOAT_VECTOR, ST, 0x5e6010u, VECTOR, 2.5f);
  // The float comes last in the call but first in the script's globals, followed by x, y and z.
  // The vector's fourth value, 4, is not passed on.
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ(global(G_NEAR + 4 * i), F(std::array<f32, 4>{2.5f, 1, 2, 3}[i])) << i;
}

TEST_F(Sc1TypesSt20, TheHookCountsItsEventOnlyForAKindNineAttachment) {
  const u32 attached = 0x5e5000;  // the controller's order
  put_u32(attached + guest::GOBJ_DESCRIPTOR, ST16_DESCRIPTOR);
  struct Case {
    u32 name, attached, kind, counter;
  };
  // The count needs three things at once: the hook's name, an attachment and kind 9 at +208. Each
  // of the last three rows breaks just one of them.
  const Case cases[] = {
      {ST20_HOOK_NAME, attached, 9, 1}, {ST20_HOOK_NAME, attached, 3, 0},
      {ST20_HOOK_NAME, 0, 9, 0},        {OTHER_NAME, attached, 9, 0},
  };
  for (const Case& k : cases) {
    put_u32(comp + ST20C_COUNTER, 0);
    put_u32(comp + ST20C_ATTACHED, k.attached);
    put_u32(attached + 208, k.kind);
    // Both entries run the hook, so a row that counts ends at 2 and the check doubles k.counter.
    for (u32 entry : {HOOK, EVENT}) call<void>(entry, ST, k.name);
    EXPECT_EQ(get_u32(comp + ST20C_COUNTER), 2 * k.counter) << k.name << " " << k.kind;
  }
  // the float calls hook too
  put_u32(comp + ST20C_ATTACHED, attached);
  put_u32(attached + 208, 9);
  put_u32(comp + ST20C_COUNTER, 0);
  // ST has no script instance in this test, so the hook counts even when there is no function to
  // run.
  call<void>(CALL_FLOAT, ST, ST20_HOOK_NAME, 1.0f);
  call<void>(CALL_FLOAT_VECTOR, ST, ST20_HOOK_NAME, VECTOR, 1.0f);
  EXPECT_EQ(get_u32(comp + ST20C_COUNTER), 2u);
}

// A target the heap gave no component: no radius flag is raised and the hook counts nothing,
// though address 0 holds what a component there would lead to (its flag array, a kind-nine
// attachment).
TEST_F(Sc1TypesSt20, ATargetWithoutItsComponentTakesNoFlagAndNoCount) {
  const u32 attached = 0x5e5000;
  put_u32(t.o + LOBJ_CONTROLLER, 0);
  // With a component address of 0, its field offsets are plain addresses. A write through the null
  // component would therefore reach t's real flags and be seen below.
  put_u32(ST20C_FLAGS, get_u32(comp + ST20C_FLAGS));
  put_u32(ST20C_ATTACHED, attached);
  put_u32(attached + 208, 9);
  put_u32(ST20C_COUNTER, 0);
  set_model_position(t, {3, 4, 100, 1});
  put_vec4(ST + ST20_POINT, {0, 0, 0, 7});
  // 6 is more than the distance 5, so the missing component is the only thing that keeps the flag
  // down.
  put_f32(ST + ST20_RADIUS1, 6.0f);
  call<void>(UPDATE, ST, 0.1f);
  EXPECT_EQ(flag(t, 245), 0u);
  call<void>(HOOK, ST, ST20_HOOK_NAME);
  EXPECT_EQ(get_u32(ST20C_COUNTER), 0u);
}

TEST_F(Sc1TypesSt20, TheBinderBindsEachMethodWhileAnImageIsLoaded) {
  // no image: nothing is taken from the heap
  const u32 free_before = get_u32(HEAP_ARENA_FREE);
  call<void>(BIND);
  EXPECT_EQ(get_u32(HEAP_ARENA_FREE), free_before);

  std::vector<std::string> methods;
  for (u32 k = 0; k < ST20_METHOD_COUNT; ++k) {
    methods.push_back("m" + std::to_string(k));
    put_string(ST20_METHOD_NAMES[k], methods.back());
    // Each 16-byte member gets a different last word, which is compared but not called; it proves
    // that method k was bound to member k.
    put_words(ST20_MEMBERS + 16 * k, {0, 0xffffffffu, 0x29c3f0 + k});
  }
  put_string(ST20_CLASS_NAME, "NThing");
  script(0x5e6000, 0, 0, methods);
  call<void>(BIND);
  for (u32 k = 0; k < ST20_METHOD_COUNT; ++k) {
    SCOPED_TRACE(k);
    const u32 binding = get_u32(img.method_cells[0][k]);
    // An unbound cell holds 0xffffffff, so the test stops before using it as an address.
    ASSERT_NE(binding, 0xffffffffu);
    EXPECT_EQ(get_u32(binding), ST20_INVOKERS);
    EXPECT_EQ(get_u32(binding + 8), 0xffffffffu);
    EXPECT_EQ(get_u32(binding + 12), 0x29c3f0 + k);
  }
}

TEST_F(Sc1TypesSt20, AnExhaustedHeapLeavesTheMethodsUnbound) {
  put_string(ST20_METHOD_NAMES[0], "m0");
  put_string(ST20_CLASS_NAME, "NThing");
  script(0x5e6000, 0, 0, {"m0"});
  // Read before binding, because the test wants the cell unchanged and not a particular value.
  const u32 unbound = get_u32(img.method_cells[0][0]);
  // With no free memory left, the binder cannot allocate a binding.
  put_u32(HEAP_ARENA_FREE, 0);
  call<void>(BIND);
  EXPECT_EQ(get_u32(img.method_cells[0][0]), unbound);
}

}  // namespace script_type20_test
}  // namespace sc1_types_test
