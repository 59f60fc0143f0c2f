// The state handlers' calls into real scripts (the order's method bindings, the controller's
// listener, the ClipScript state's function) and the load of resource 1004 into the real
// navigation mesh module.
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/script/script_fixture.h"
#include "tests/guest/tables/nav_fixture.h"

namespace state_handlers_script_test {

using namespace guest::state_handlers;
using script_test::ScriptTest;

constexpr u32 BIND = 0x12f4c0, NOTIFY_LISTENER = 0x12d610, CLIPSCRIPT_ENTER = 0x131a30;

// Script code holds an instance as an offset from the image's base, so a value stored by a script
// function is compared with ref and not with the instance's guest address.
class ScriptCalls : public ScriptTest {
 protected:
  // This instance's reference, as script code sees it.
  u32 ref(const test::ScriptImage& img, u32 instance) { return instance - img.base; }
};

TEST_F(ScriptCalls, TheOrdersTenMethodsAreBoundWithAnImage) {
  put_string(ST16_CLASS_NAME, "Order");
  std::vector<std::string> names;
  for (u32 k = 0; k < ST16_METHOD_COUNT; ++k) {
    names.push_back("M" + std::to_string(k));
    put_string(ST16_METHOD_NAMES[k], names.back());
    // A member record is the words 0 and 0xffffffff and then the method's address; k = 3 gives
    // 0x12f2e0. The binding checked below holds the same three words after its invoker table. The
    // addresses are compared here and no method is run.
    put_words(ST16_MEMBERS + ST16_MEMBER_STRIDE * k, {0, 0xffffffff, 0x12f2b0 + 16 * k});
  }
  // Read before the first BIND, so that an allocation made without an image would show as a
  // difference.
  const u32 before = get_u32(script_test::HEAP_FREE_WORD);
  call<void>(BIND);  // no image: nothing made
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), before);
  test::ScriptImageDesc desc = script_test::one_class({{"f", test::ScriptCode().ret(1, 0)}});
  // The image's class has to carry the planted names: its native name is the string at
  // ST16_CLASS_NAME, and its methods stand in the order of the cells read below.
  desc.classes[0].native_name = "Order";
  desc.classes[0].methods = names;
  const test::ScriptImage img = load(desc);
  call<void>(BIND);
  for (u32 k = 0; k < ST16_METHOD_COUNT; ++k) {
    const u32 binding = get_u32(img.method_cells[0][k]);
    EXPECT_EQ(cells(binding, 4),
              (std::vector<u32>{ST16_INVOKER_VTABLE, 0, 0xffffffff, 0x12f2b0 + 16 * k}))
        << k;
  }
}

TEST_F(ScriptCalls, TheListenerHearsOfTheOwner) {
  constexpr u32 CTL = 0x500000, OWNER = 0x501000, LISTENER = 0x502000;
  put_string(BCTL_LISTENER_FUNCTION, "OnOwner");
  // The function copies its one argument, the cell just below its frame, to global 0. The first
  // number of ret is one more than the count of arguments, hence 2.
  const test::ScriptCode f =
      test::ScriptCode().op(test::Op::LOAD, -4, test::FRAME).op(test::Op::STORE, 0, test::GLOBAL).ret(2, 0);
  const test::ScriptImage img = load(script_test::one_class({{"OnOwner", f}}));
  put_u32(CTL + BCTL_OWNER, OWNER);
  put_u32(OWNER + LOBJ_SCRIPT_INSTANCE, img.instances[0]);
  call<void>(NOTIFY_LISTENER, CTL);  // no listener: nothing
  // Global 0 lies at the image's base; still zero, it shows that the function has not run.
  EXPECT_EQ(get_u32(img.base), 0u);
  put_u32(CTL + BCTL_LISTENER, LISTENER);
  put_u32(LISTENER + LOBJ_SCRIPT_INSTANCE, img.instances[0]);
  call<void>(NOTIFY_LISTENER, CTL);
  EXPECT_EQ(get_u32(img.base), ref(img, img.instances[0]));
}

TEST_F(ScriptCalls, TheClipScriptStateCallsItsFunction) {
  constexpr u32 RUNNER = 0x500000, P = 0x500100, O = 0x501000, VT = 0x502000;
  put_string(CLIPSCRIPT_FUNCTION, "Clipped");
  const test::ScriptCode f =
      test::ScriptCode().push(5).op(test::Op::STORE, 0, test::GLOBAL).ret(1, 0);
  const test::ScriptImage img = load(script_test::one_class({{"Clipped", f}}));
  put_u32(RUNNER + RUNNER_OWNER, O);
  // The runner's parts share one block: definition at + 0x40, current state at + 0x80, entries at
  // + 0xc0, all below P at + 0x100. The definition counts one state, so one entry is enough.
  put_u32(RUNNER + RUNNER_CURRENT, RUNNER + 0x80);
  put_u32(RUNNER + RUNNER_ENTRIES, RUNNER + 0xc0);
  put_u32(RUNNER + RUNNER_DEF, RUNNER + 0x40);  // of one state
  put_u32(RUNNER + 0x40 + DEF_STATE_COUNT, 1);
  put_u32(RUNNER + 0xc0, P);
  put_u32(O + LOBJ_VTABLE, VT);
  put_u32(O + LOBJ_SCRIPT_INSTANCE, img.instances[0]);
  for (u32 slot : {LOBJ_OP_CLIP_START, 52u}) {
    put_u32(VT + slot, 0x01f80000 + slot);
    on_call(0x01f80000 + slot, [](GuestContext&) {});
  }
  EXPECT_EQ(call<s32>(CLIPSCRIPT_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(get_u32(img.base), 5u);
}

using Resource1004 = nav_test::NavTest;

TEST_F(Resource1004, TheMeshIsLoadedAndItsFiguresLogged) {
  constexpr u32 IMAGE = 0x450000, RECORD = 0x450100, GAME_RES1004_LOAD = 0x12cac0;
  put_string(RES1004_FMT_STATS, "res %d %d %d\n");
  put_string(RES1004_FMT_NO_STATS, "no stats\n");
  call<void>(GAME_RES1004_LOAD);  // no keyed entry: nothing
  EXPECT_EQ(call<u32>(nav_test::RES_IS_LOADED), 0u);
  nav_test::MeshBuilder b;
  b.regions = {nav_test::strip_region(1, 2)};
  put_bytes(nav_test::DATA, b.bytes());
  // The mesh is reached through a chain of pointers: the directory slot gives IMAGE, the word at
  // IMAGE + 12 gives RECORD, and RECORD holds the key and, as its last word, the mesh header.
  put_u32(guest::startup::KEY_DIRS + 4 * RES1004_SLOT, IMAGE);
  put_words(IMAGE + 8, {1, RECORD});
  put_words(RECORD, {1, 0, 1, RES1004_KEY, 0, 0, nav_test::HEADER});
  call<void>(GAME_RES1004_LOAD);
  EXPECT_EQ(call<u32>(nav_test::RES_IS_LOADED), 1u);
  const std::vector<std::string> lines = log_lines();
  ASSERT_FALSE(lines.empty());
  // With start position 0, rfind can match at index 0 alone, so this is a prefix test: the first
  // two figures must be 1 and 0, the third is left open.
  EXPECT_EQ(lines.back().rfind("res 1 0 ", 0), 0u) << lines.back();
}

}  // namespace state_handlers_script_test
