/*
 * Calls the effect natives by name, as a script would, and checks their results in the effect
 * registry and on the effect objects. SetUp starts the registry before the natives are bound,
 * since they create and look up effects there. A script names an effect by its handle, an object
 * by a reference and one of its own variables by an offset from the image base, and the tests
 * cover bad values of all three.
 */
#include "guest/script_types_2/link_structure.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {
namespace natives_test_ {

using script_test::F;

// The last two columns are the argument count and whether a result comes back: FxCreate takes
// eight and returns a handle, FxMove takes four and returns nothing.
const std::vector<natives_test::NativeRow> EFFECT_NATIVES = {
    {0x36de20, 0x15d2d0, "FxCreate", 8, 1}, {0x36de40, 0x15d330, "FxCreateP", 8, 1},
    {0x36de60, 0x15d390, "FxMove", 4, 0},   {0x36de80, 0x15d3f0, "FxTurn", 4, 0},
    {0x36dea0, 0x15d450, "FxFollow", 2, 0}, {0x36dec0, 0x15d4d0, "FxStopRef", 1, 0},
    {0x36dee0, 0x15d490, "FxEndRef", 1, 0}, {0x36df00, 0x15d510, "FxAttach", 3, 1},
};
constexpr u32 VAR = 0x10, MODEL = 0x7b8000;

class Natives : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    handle_registry_startup(ctx);
    setup(EFFECT_NATIVES, 0x15d690);
  }
  // Just the type varies. The position is fixed at 1, 2, 3, which is why a new effect's second
  // coordinate must read 2.0.
  u32 fx_create(const char* name, s32 type) {
    return run1(name, {u32(type), F(1), F(2), F(3), F(0), F(0), F(0.5f), 0x99});
  }
};

TEST_F(Natives, RegistrationBindsEveryNative) { expect_bound(); }

TEST_F(Natives, CreateMoveTurnAndEnd) {
  EXPECT_EQ(fx_create("FxCreate", 0), 0u);
  EXPECT_EQ(get_u32(HREG_EVICTABLE + PLIST_COUNT), 0u);
  const s32 h = s32(fx_create("FxCreate", 5));
  // The refused create of type 0 took no id, so the first effect made has handle 1.
  ASSERT_EQ(h, 1);
  const u32 effect = handle_get_object(ctx, h);
  EXPECT_EQ(get_f32(effect + GOBJ_POSITION + 4), 2.0f);
  EXPECT_EQ(s32(fx_create("FxCreateP", 6)), 2);
  EXPECT_EQ(get_u32(HREG_PERSISTENT + PLIST_COUNT), 1u);

  // Counted before the move because creation may already have refreshed the object; the move and
  // the turn must add one refresh apiece.
  const size_t refreshes = op_count(effect, EOBJ_SLOT_REFRESH);
  run("FxMove", {u32(h), F(7), F(8), F(9)});
  EXPECT_EQ(get_f32(effect + GOBJ_POSITION), 7.0f);
  EXPECT_EQ(op_count(effect, EOBJ_SLOT_REFRESH), refreshes + 1);
  run("FxMove", {77, F(1), F(1), F(1)});  // no such handle
  EXPECT_EQ(get_f32(effect + GOBJ_POSITION), 7.0f);
  const size_t turns = op_count(effect, SLOT_SET_MATRIX);
  // The angle is a quarter turn in radians.
  run("FxTurn", {u32(h), F(0), F(0), F(1.5707964f)});
  EXPECT_EQ(op_count(effect, SLOT_SET_MATRIX), turns + 1);
  EXPECT_EQ(op_count(effect, EOBJ_SLOT_REFRESH), refreshes + 2);
  EXPECT_EQ(get_f32(effect + GOBJ_POSITION), 7.0f);  // the turn keeps the position

  put_vec4(obj(1) + GOBJ_POSITION, {-3.0f, 0.0f, 0.0f, 1.0f});
  // The follow target is read back from the effect's first emitter, so the effect must have one
  // before FxFollow runs.
  keep_running(effect);
  run("FxFollow", {u32(h), ref(1)});
  EXPECT_EQ(get_f32(get_u32(effect + EOBJ_GROUP + FI_EMITTERS) + EM_TARGET), -3.0f);

  const u32 var = img.base + VAR;
  // The reference natives take the variable's offset, act on the handle stored there and then
  // write 0 to it. The handle is stored again before each later call because the one before
  // cleared it.
  put_u32(var, u32(h));
  run("FxStopRef", {VAR});
  EXPECT_EQ(get_u32(var), 0u);
  EXPECT_EQ(get_u8(effect + EOBJ_GROUP + FI_STOP), 1u);
  EXPECT_EQ(handle_get_object(ctx, h), effect);
  put_u32(var, u32(h));
  run("FxEndRef", {VAR});
  EXPECT_EQ(get_u32(var), 0u);
  EXPECT_EQ(handle_get_object(ctx, h), 0u);
  // The variable is cleared even when its handle no longer finds an effect, and the persistent
  // effect made earlier is untouched.
  put_u32(var, u32(h));  // already destroyed
  run("FxEndRef", {VAR});
  EXPECT_EQ(get_u32(var), 0u);
  EXPECT_EQ(get_u32(HREG_PERSISTENT + PLIST_COUNT), 1u);
  // Offset 0 would land on the image's first word, so that word is compared before and after.
  const u32 first_cell = get_u32(img.base);
  run("FxEndRef", {0});  // a zero reference names no variable
  EXPECT_EQ(get_u32(img.base), first_cell);
  // Nor does one that names a place outside the script's memory (a number passed for it): the
  // word below it, or one past RAM, is neither released nor cleared.
  put_u32(img.base - 4, u32(h));
  // Added to the base in 32 bits, 0xfffffffc wraps round to base - 4, the word where the live
  // handle was just planted.
  for (const u32 reference : {0xfffffffcu, 0xff000000u}) {
    SCOPED_TRACE(reference);
    testing::internal::CaptureStderr();
    run("FxStopRef", {reference});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("outside the script's memory"), std::string::npos) << said;
    EXPECT_EQ(said.find("[io]"), std::string::npos) << said;
    EXPECT_EQ(get_u32(img.base - 4), u32(h));
  }
}

TEST_F(Natives, AttachByClass) {
  constexpr u32 ST23 = 0x36e1d0;
  put_words(ST23, {0, natives_test::SCRIPTABLE});
  make(1, ST23);
  // For this class the native stores the effect type and node list on the object and returns 0, as
  // no effect exists yet.
  EXPECT_EQ(run1("FxAttach", {ref(1), 5, 3}), 0u);
  EXPECT_EQ(get_u32(obj(1) + ST23_EFFECT), 5u) << "kept for the anchor's spawns";
  EXPECT_EQ(get_u32(obj(1) + ST23_NODE_LIST), 3u);

  const u32 large = make(2, natives_test::LARGE);
  put_u32(large + LARGE_MODEL_OBJECT, MODEL);
  put_u32(MODEL, natives_test::OBJ_VTABLE);
  put_u32(large + GOBJ_PROPERTY, 0x44);
  // A busy model object makes the attach return 0 and create nothing; the same call succeeds once
  // the answer is 0.
  answers[{MODEL, MODEL_OBJ_SLOT_BUSY}] = 1;
  EXPECT_EQ(run1("FxAttach", {ref(2), 5, 0}), 0u);
  EXPECT_EQ(get_u32(HREG_PERSISTENT + PLIST_COUNT), 0u);
  answers[{MODEL, MODEL_OBJ_SLOT_BUSY}] = 0;
  const s32 h = s32(run1("FxAttach", {ref(2), 5, 0}));
  ASSERT_NE(h, 0);
  const u32 effect = handle_get_object(ctx, h);
  EXPECT_EQ(get_u32(HREG_PERSISTENT + PLIST_COUNT), 1u);
  const std::vector<natives_test::OpCall> attach = ops_at(EOBJ_SLOT_ATTACH);
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].object, effect);
  EXPECT_EQ(attach[0].a[0], large);
  EXPECT_EQ(s32(attach[0].a[1]), -1);  // the model has no resource
  // The link comes from the object's own GOBJ_PROPERTY, set to 0x44 above.
  EXPECT_EQ(ops_at(EOBJ_SLOT_SET_LINK).back().a[0], 0x44u);
  EXPECT_EQ(run1("FxAttach", {ref(3), 5, 0}), 0u);  // any other class
  EXPECT_EQ(run1("FxAttach", {none_ref(), 5, 0}), 0u);
  // A large object the heap gave no model object: as if busy, no effect is made.
  put_u32(large + LARGE_MODEL_OBJECT, 0);
  EXPECT_EQ(run1("FxAttach", {ref(2), 5, 0}), 0u);
  // The one counted here is left from the attach that succeeded.
  EXPECT_EQ(get_u32(HREG_PERSISTENT + PLIST_COUNT), 1u);
}

}  // namespace natives_test_
}  // namespace types1_test
