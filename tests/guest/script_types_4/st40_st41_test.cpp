// ScriptType40's fields and natives, ScriptType41's key native, and both binders.
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st42_44.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace st40_st41_test {

// Guest routines are called by address on an object planted at OBJ, and the tests read its fields
// straight from guest memory. The constructor runs first, then native_args queues the script
// arguments that a native takes when it is called. Where a native works through the class table,
// the fixture records the call and the test examines that record. The binder test needs no object
// and hands each binder's tables and method count to expect_binder.
constexpr u32 OBJ = 0x600000;

class St40Test : public Types4Test {};

TEST_F(St40Test, ConstructorGivesAnEmptyPathWithZeroTimes) {
  // A nonzero fill over the whole object means that a zero read later was stored by the
  // constructor and was not there already.
  for (u32 k = 0; k < ST40_BYTES; k += 4) put_u32(OBJ + k, 0xa5a5a5a5);
  EXPECT_EQ(call<u32>(0x2b9300, OBJ), OBJ);
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST40_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST40_CLASS);
  for (u32 w : {ST40_SAMPLE_TIME, ST40_SPAN_A, ST40_SPAN_B}) EXPECT_EQ(get_u32(OBJ + w), 0u);
  EXPECT_EQ(get_u8(OBJ + ST40_SPARE), 0u);
  // The next byte still holds the fill, so ST40_SPARE is cleared as one byte and not as a word.
  EXPECT_EQ(get_u8(OBJ + ST40_SPARE + 1), 0xa5u);
  EXPECT_EQ(get_f32(OBJ + ST39_START_SLOPES), 1.0f);  // the path's own fields
  EXPECT_EQ(get_u32(OBJ + ST39_CURVE_Z), 0u);
  EXPECT_EQ(get_f32(OBJ + ST39_TRANSFORM + 60), 1.0f);
}

TEST_F(St40Test, NativesSetTheSampleTimeAndBothSpans) {
  call<u32>(0x2b9300, OBJ);
  native_args({F(3.0f), F(5.0f)});
  call<void>(0x2b9380, OBJ);
  EXPECT_EQ(get_f32(OBJ + ST40_SPAN_A), 3.0f);
  EXPECT_EQ(get_f32(OBJ + ST40_SPAN_B), 5.0f);
  native_args({F(1.75f)});
  call<void>(0x2b9350, OBJ);
  EXPECT_EQ(get_f32(OBJ + ST40_SAMPLE_TIME), 1.75f);
  // The argument count is back at zero, so a following native starts with no leftovers.
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
}

TEST_F(St40Test, BindersRegisterEachMethodWhileAnImageIsLoaded) {
  struct Case {
    u32 binder, invokers, members, count;
  } cases[] = {{0x2b93c0, ST40_INVOKERS, ST40_MEMBERS, ST40_METHOD_COUNT},
               {0x2b8d20, ST39_INVOKERS, ST39_MEMBERS, ST39_METHOD_COUNT},
               {0x2bd0f0, ST41_INVOKERS, ST41_MEMBER, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.binder);
    expect_binder(k.binder, k.invokers, k.members, k.count);
  }
}

TEST_F(St40Test, KeyObjectTakesItsPositionAndThreeNumbers) {
  put_u32(OBJ + ST41_PARAM_A, 0xffffffff);
  put_u32(OBJ + ST42_NEXT, 0xffffffff);
  EXPECT_EQ(call<u32>(0x2bd030, OBJ), OBJ);
  EXPECT_EQ(get_u32(OBJ + ST42_NEXT), 0u) << "built on the ScriptType42 constructor";
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST41_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST41_CLASS);
  for (u32 w : {ST41_STEP, ST41_PARAM_A, ST41_PARAM_B}) EXPECT_EQ(get_u32(OBJ + w), 0u);
  plant_table(ST41_VTABLE);
  for (f32 v : {1.0f, 2.0f}) {  // a second call keeps only its own values
    // For v = 2 the arguments are 2, 4, 6, 1, -2 and 12: the position first, then the step and the
    // two parameters.
    native_args({F(v), F(2 * v), F(3 * v), F(0.5f * v), F(-v), F(v + 10)});
    call<void>(0x2bd080, OBJ);
    EXPECT_EQ(get_f32(OBJ + ST41_STEP), 0.5f * v);
    EXPECT_EQ(get_f32(OBJ + ST41_PARAM_A), -v);
    EXPECT_EQ(get_f32(OBJ + ST41_PARAM_B), v + 10);
    const auto placed = ops_at(GOBJ_SLOT_SET_MATRIX);
    ASSERT_FALSE(placed.empty());
    // The last record is the one to compare, because the first round's placement may still be in
    // the list.
    EXPECT_EQ(placed.back().row3[0], v);
    EXPECT_EQ(placed.back().row3[2], 3 * v);
  }
}

}  // namespace st40_st41_test
}  // namespace types4_test
