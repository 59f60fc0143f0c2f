/*
 * Runs short scripts that call six native methods by name and checks what reaches the object
 * (matrix, property, messages) and what comes back to the script. SetUp plants the method names
 * and member constants, image() loads a script whose instance is tied to an object, and BIND fills
 * the image's method cells with bindings made from those constants. A cell holds 0xffffffff until
 * it is bound, so the tests load first, then bind, then run or invoke. The last two tests look at
 * the bindings themselves and at the heap they take.
 */
#include "guest/math/math.h"
#include "tests/guest/script/object_fixture.h"

namespace script_test {
namespace scriptable_methods_test {

using test::Mat4;

constexpr u32 BIND = 0x23d580, INVOKE = 0x12fad0;
constexpr u32 CLASS_NAME = 0x382738, METHOD_NAMES = 0x382748, CONSTANTS = 0x35e110;
constexpr u32 INVOKER_TABLE = 0x3954b8, DEFAULT_MEMBER = 0x39a388;
constexpr u32 BODIES[] = {0x23d470, 0x23d4c0, 0x23d510, 0x23d550, 0x23d560, 0x23d570};
const char* const NAMES[] = {"SetPosition", "SetRotation", "SetProperty",
                             "GetPosition", "GetVector2",  "GetProperty"};
constexpr u32 MATRIX = 0x5b0000;

class Methods : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    put_string(CLASS_NAME, "Scriptable");
    // method i: its name and a member-function constant that selects body i, not virtual
    for (u32 i = 0; i < 6; ++i) {
      // Names and constants both lie 16 bytes apart, so a name has room for 15 characters and its
      // terminator; the longest here have 11.
      put_string(METHOD_NAMES + 16 * i, NAMES[i]);
      // The body's address is the word at +8. For GetPosition, i = 3, that is 0x35e110 + 48 + 8 =
      // 0x35e148.
      put_words(CONSTANTS + 16 * i, {0, 0xffffffff, BODIES[i]});
    }
    put_words(INVOKER_TABLE, {0, 0, INVOKE});
    put_words(DEFAULT_MEMBER, {0, 0, 0});
  }

  // Class Thing on the native class Scriptable, importing the six methods; instance "self"
  // bound to a scriptable object, running `f`.
  ScriptImage image(ScriptCode f, std::vector<std::string> methods = {NAMES, NAMES + 6}) {
    ScriptImageDesc desc = one_class({{"f", f}});
    desc.classes[0].native_name = "Scriptable";
    desc.classes[0].methods = methods;
    ScriptImage img = load(desc);
    // The object is made for an instance address, so the load has to come first. Both the
    // instance's word at +16 and the run-time's own pairing then name the same object.
    object = scriptable(0, img.instances[0]);
    put_u32(img.instances[0] + 16, object);
    pair_object(img.instances[0], object);
    put_u8(img.instances[0] + 27, 0x40);
    return img;
  }
  // `args` must equal the number of values the script pushed just before the call: 3 for
  // SetPosition, 0 for a getter.
  static ScriptCode& method(ScriptCode& f, const std::string& name, s32 args) {
    return f.method(Op::CALLBT, 0, name, args);
  }
  u32 heap_free() { return get_u32(HEAP_FREE_WORD); }

  u32 object = 0;
};

TEST_F(Methods, ScriptSetsThePositionAndReadsItBack) {
  ScriptCode f;
  f.pushf(1.5f).pushf(-2.0f).pushf(3.25f);
  method(f, "SetPosition", 3);
  method(f, "GetPosition", 0);
  // Results are popped last first: z goes to global 8, y to 4 and x to 0, so the globals read x,
  // y, z in memory order.
  f.op(Op::STORE, 8, GLOBAL).op(Op::STORE, 4, GLOBAL).op(Op::STORE, 0, GLOBAL).ret(1, 0);
  ScriptImage img = image(f);
  call(BIND);
  put_mat4(object + 48, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  run(img.instances[0], "f");
  // the rotation rows stay, the object's set-matrix operation stored the translation
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0],
            (Mat4{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1.5f, -2.0f, 3.25f, 1}}}));
  EXPECT_EQ(cells(img.base, 3), (std::vector<u32>{F(1.5f), F(-2.0f), F(3.25f)}));
  EXPECT_EQ(calls_to(FN_REFRESH), (std::vector<Call>{{FN_REFRESH, {object, 0, 0, 0}}}));
  // the set-matrix ran before the refresh
  EXPECT_EQ(calls[calls.size() - 1].at, FN_REFRESH);
  EXPECT_EQ(get_u32(guest::SCRIPT_ARG_COUNT), 0u);  // every argument was popped
}

TEST_F(Methods, ScriptSetsTheRotationAroundThePosition) {
  ScriptCode f;
  f.pushf(0.25f).pushf(0.5f).pushf(-1.0f);
  method(f, "SetRotation", 3);
  f.ret(1, 0);
  ScriptImage img = image(f);
  call(BIND);
  // No matrix is planted here, so the translation expected below can come only from this vector at
  // +112. Its w is 0, while the matrix row must end in 1.
  put_vec4(object + 112, {7, 8, 9, 0});
  run(img.instances[0], "f");
  guest::mat4_from_euler(ctx, MATRIX, 0.25f, 0.5f, -1.0f);
  Mat4 want = get_mat4(MATRIX);
  want[3] = {7, 8, 9, 1};
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0], want);
  EXPECT_EQ(count(FN_REFRESH), 1u);
}

TEST_F(Methods, PropertyGoesThroughTheObjectsOperationAndOnlyChangesSendAMessage) {
  ScriptCode f;
  f.push(6);
  method(f, "SetProperty", 1);
  // The second call passes the value already set and must stay silent: one message with 6 is
  // expected, not two.
  f.push(6);
  method(f, "SetProperty", 1);
  method(f, "GetProperty", 0);
  f.op(Op::STORE, 0, GLOBAL);
  method(f, "GetVector2", 0);
  f.op(Op::STORE, 12, GLOBAL).op(Op::STORE, 8, GLOBAL).op(Op::STORE, 4, GLOBAL).ret(1, 0);
  ScriptImage img = image(f);
  call(BIND);
  guest::obj_ensure_helpers(ctx, object);
  // The w of 77 must not reach the script; GetVector2 hands back three values, which land in
  // globals 4, 8 and 12.
  put_vec4(object + 128, {-1, 0.5f, 2, 77});
  run(img.instances[0], "f");
  EXPECT_EQ(messages, (std::vector<std::array<u32, 2>>{{0x395450, 6}}));
  EXPECT_EQ(cells(img.base, 4), (std::vector<u32>{6, F(-1), F(0.5f), F(2)}));
}

TEST_F(Methods, BuilderBindsEachNameToTheBodyItsConstantSelects) {
  ScriptImage img = image(ScriptCode().ret(1, 0));
  // data decides: GetPosition's constant selects the body of GetVector2
  put_u32(CONSTANTS + 16 * 3 + 8, BODIES[4]);
  const u32 before = heap_free();
  call(BIND);
  EXPECT_EQ(before - heap_free(), 6u * 16);
  for (u32 i = 0; i < 6; ++i) {
    SCOPED_TRACE(NAMES[i]);
    const u32 binding = get_u32(img.method_cells[0][i]);
    ASSERT_NE(binding, 0xffffffffu);
    // A binding is 16 bytes: the invoker table's address, then the three words copied from the
    // method's constant.
    EXPECT_EQ(cells(binding, 4),
              (std::vector<u32>{INVOKER_TABLE, 0, 0xffffffff, i == 3 ? BODIES[4] : BODIES[i]}));
  }
  // invoking GetPosition's binding runs the GetVector2 body
  put_vec4(object + 112, {1, 2, 3, 0});
  put_vec4(object + 128, {4, 5, 6, 0});
  guest::script_frame_enter(ctx);
  // The top is read before the call because the body pushes its results from there upwards.
  const u32 top = get_u32(guest::VM_TOP);
  call(INVOKE, get_u32(img.method_cells[0][3]), object);
  EXPECT_EQ(cells(top, 3), (std::vector<u32>{F(4), F(5), F(6)}));
}

TEST_F(Methods, BuilderWithoutAnImageOrHeapBindsNothing) {
  const u32 before = heap_free();
  call(BIND);
  EXPECT_EQ(heap_free(), before);
  // an image that lacks two of the names: their bindings are made all the same
  ScriptImage img = image(ScriptCode().ret(1, 0), {"GetProperty", "Unknown"});
  call(BIND);
  // All six bindings are allocated although only GetProperty matches a name of the image: 6 * 16 =
  // 96 bytes. `before` dates from ahead of the load, so the load itself took nothing from the
  // heap.
  EXPECT_EQ(before - heap_free(), 6u * 16);
  EXPECT_NE(get_u32(img.method_cells[0][0]), 0xffffffffu);
  EXPECT_EQ(get_u32(img.method_cells[0][1]), 0xffffffffu);
  // a full heap: nothing is registered
  ScriptImage img2 = image(ScriptCode().ret(1, 0));
  // The heap is emptied only after the load, so the builder alone meets failing allocations.
  heap_full();
  call(BIND);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(get_u32(img2.method_cells[0][i]), 0xffffffffu) << i;
  // A binding written through a null block would have left the invoker table's address at 0.
  EXPECT_EQ(get_u32(0), 0u);
}

}  // namespace scriptable_methods_test
}  // namespace script_test
