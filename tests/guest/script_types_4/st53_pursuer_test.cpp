// The pursuer's construction, model loading, enable, disable and teardown, and its natives.
#include "guest/large_object/large_object.h"
#include "guest/script_types_4/script_types_4.h"
#include "tests/guest/script_types_4/st53_fixture.h"

namespace st53_test {
namespace st53_pursuer_test {

// The hand-placed objects all lie below the engine heap, which starts at 0x800000, so nothing the
// code under test allocates there can overlap them. ENTRY lies 0x1000 past the table image that
// definition() writes at 0x7d0000.
constexpr u32 OBJ = 0x600000, PATH = 0x650000, OTHER = 0x660000, ENTRY = 0x7d1000;
constexpr u32 ST40_CLASS = 0x38a440, SCRIPTABLE_CLASS = 0x382710, CONTROLLED_CLASS = 0x36f088;

class St53PursuerTest : public St53Test {
 protected:
  void SetUp() override {
    St53Test::SetUp();
    plant_table(ST53_VTABLE);
    st53_ctor(ctx, OBJ);
  }
  // The graph is an 8 by 8 matrix of bytes, row by row: the link from 4 to 6 is byte 8 * 4 + 6 =
  // 38, and the link back is byte 52.
  u32 adjacency(u32 i, u32 j) { return get_u8(OBJ + ST53_ADJACENCY + 8 * i + j); }
};

// Built over heap bytes no one wrote: the fields its set-up writes, and no target until a
// script gives one (its frames read the target before any native may have set it).
TEST_F(St53PursuerTest, AFreshObjectHasItsTuningAndAnEmptyGraph) {
  // SetUp has already constructed the object once, so the pattern is laid over it and the
  // constructor run again; a checked field that the constructor left alone would read 0xbbbbbbbb.
  for (u32 k = 0; k < ST53_BYTES; k += 4) put_u32(OBJ + k, 0xbbbbbbbb);
  st53_ctor(ctx, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST53_TARGET), 0u);
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST53_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST53_CLASS);
  // These are float bit patterns: 60.0, 0.6 and 10.0. Comparing bits keeps the check exact for
  // 0.6, which has no exact binary form.
  EXPECT_EQ(get_u32(OBJ + ST53_SPEED), 0x42700000u);
  EXPECT_EQ(get_u32(OBJ + ST53_RATE), 0x3f19999au);
  EXPECT_EQ(get_u32(OBJ + ST53_LIMIT), 0x41200000u);
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(get_u8(OBJ + ST53_ADJACENCY + i), 0u) << i;
  EXPECT_EQ(get_u32(OBJ + ST53_PATH), 0u);
  EXPECT_EQ(get_f32(OBJ + ST53_PATH_TIME), 0.0f);
  EXPECT_EQ(get_u32(OBJ + ST53_MODEL), 0u);
}

TEST_F(St53PursuerTest, EnableStartsTheBehaviourWithTheWaypointGraph) {
  // Leftovers of an earlier run are planted so that the zeroes expected below can only come from
  // the enable.
  put_u32(OBJ + ST53_STATE, 5);
  put_u8(OBJ + ST53_CAUGHT, 1);
  put_u8(OBJ + ST53_STARTED, 1);
  st53_enable(ctx, OBJ);
  // The second call must take nothing more from the pools: both counts below stay at one.
  st53_enable(ctx, OBJ);
  EXPECT_EQ(elements_used(), 1u);
  EXPECT_EQ(volumes_used(), 1u);
  EXPECT_EQ(get_u32(OBJ + ST53_STATE), 0u);
  EXPECT_EQ(get_u8(OBJ + ST53_ENTERED), 1u);
  EXPECT_EQ(get_u8(OBJ + ST53_CAUGHT), 0u);
  EXPECT_EQ(get_u8(OBJ + ST53_STARTED), 0u);
  EXPECT_EQ(get_u32(OBJ + ST53_WAYPOINT), 0xffffffffu);
  u32 joined = 0;
  for (u32 i = 0; i < 64; ++i) joined += get_u8(OBJ + ST53_ADJACENCY + i);
  // The sum counts directions, not pairs: a link that runs both ways, like 4 and 6 below, adds two
  // to the 24.
  EXPECT_EQ(joined, 24u);
  EXPECT_EQ(adjacency(3, 4), 0u);
  EXPECT_EQ(adjacency(1, 6), 0u);
  EXPECT_EQ(adjacency(4, 6), 1u);
  EXPECT_EQ(adjacency(6, 4), 1u);
  EXPECT_EQ(adjacency(0, 0), 0u);
  // A waypoint is two floats in 8 bytes, so number 5 has its values at +40 and +44.
  EXPECT_EQ(get_f32(OBJ + ST53_WAYPOINTS + 8 * 5), -15.0f);
  EXPECT_EQ(get_f32(OBJ + ST53_WAYPOINTS + 8 * 5 + 4), -10.0f);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
}

TEST_F(St53PursuerTest, WithoutAModelTheVolumeIsAPointAtTheObject) {
  // The last row of the matrix, at +48, holds the position. The constructor left the model null,
  // so there is no world box to ask for, and both corners must come out as 5, 6, 7.
  put_vec4(OBJ + GOBJ_MATRIX + 48, {5, 6, 7, 1});
  st53_enable(ctx, OBJ);
  const u32 v = get_u32(OBJ + ST53_VOLUME);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(get_f32(v + CV_BOX_MIN + 4 * i), 5.0f + f32(i));
    EXPECT_EQ(get_f32(v + CV_BOX_MAX + 4 * i), 5.0f + f32(i));
  }
}

TEST_F(St53PursuerTest, DisableAndTeardownGiveBackWhatIsHeldOnly) {
  st53_disable(ctx, OBJ);  // never enabled: nothing happens
  st53_teardown(ctx, OBJ);
  EXPECT_EQ(elements_used(), 0u);
  EXPECT_EQ(get_u32(OBJ + ST53_ELEMENT), 0u);
  // From here there is something to give back. The second round goes from enable straight to
  // teardown, which must release the element and volume without a disable before it.
  st53_enable(ctx, OBJ);
  st53_disable(ctx, OBJ);
  EXPECT_EQ(elements_used(), 0u);
  EXPECT_EQ(volumes_used(), 0u);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
  st53_enable(ctx, OBJ);
  st53_teardown(ctx, OBJ);
  EXPECT_EQ(elements_used(), 0u);
  EXPECT_EQ(volumes_used(), 0u);
  // The pointer must be cleared as well as the volume released, or the object would still refer to
  // a pool record that can be handed out again.
  EXPECT_EQ(get_u32(OBJ + ST53_VOLUME), 0u);
}

TEST_F(St53PursuerTest, LoadingAModelTwiceMakesTwoAndKeepsTheRecord) {
  definition(ENTRY, 1, 2, {{1, 0x55}});
  st53_load_model(ctx, OBJ, 1, 2);
  const u32 first = get_u32(OBJ + ST53_MODEL);
  EXPECT_EQ(get_u32(OBJ + ST53_RECORD), ENTRY);
  ASSERT_EQ(calls(model_ops, ST4M_SLOT_SETUP).size(), 1u);
  // Index 0 is the first argument after the object itself, since capture() stores the object
  // separately. The value 0x55 comes from the record's item of key 1.
  EXPECT_EQ(calls(model_ops, ST4M_SLOT_SETUP)[0].a[0], 0x55u);
  st53_load_model(ctx, OBJ, 3, 3);  // no such record: all values 0
  EXPECT_NE(get_u32(OBJ + ST53_MODEL), first);
  EXPECT_NE(get_u32(OBJ + ST53_MODEL), 0u);
  // The failed lookup replaces the earlier record with null; ENTRY must not linger beside a model
  // built from zeroes.
  EXPECT_EQ(get_u32(OBJ + ST53_RECORD), 0u);
  const auto setup = calls(model_ops, ST4M_SLOT_SETUP);
  ASSERT_EQ(setup.size(), 2u);
  EXPECT_EQ(setup[1].a[0], 0u);
  EXPECT_EQ(setup[1].stack[8], 0u);
}

TEST_F(St53PursuerTest, SetPathTakesOnlyPaths) {
  script();
  // The path's first key, where the pursuer's path starts.
  put_u32(PATH + ST39_KEY_COUNT, 1);
  put_f32(PATH + ST39_KEY_X, 1.0f);
  put_f32(PATH + ST39_KEY_Y, 2.0f);
  put_f32(PATH + ST39_KEY_Z, 3.0f);
  // The second word of a descriptor names its parent class. The chain here runs from ST40_CLASS
  // through ST53_PATH_CLASS to SCRIPTABLE_CLASS and ends at 0, so the accepted object is of a
  // class derived from the path class.
  put_words(ST53_PATH_CLASS, {0, SCRIPTABLE_CLASS});
  put_words(ST40_CLASS, {0, ST53_PATH_CLASS});
  put_words(SCRIPTABLE_CLASS, {0, 0});
  // Scripts name an instance by its offset from the image base, not by its address.
  const u32 ref = img.instances[0] - img.base;
  struct Case {
    u32 object, descriptor;
    bool taken;
  };
  // The accepted case has to come last: the refused ones expect the path and its start to be still
  // zero, and nothing resets them between rounds.
  for (const Case k : {Case{OTHER, SCRIPTABLE_CLASS, false}, Case{OTHER, 0, false},
                       Case{0, 0, false}, Case{PATH, ST40_CLASS, true}}) {
    SCOPED_TRACE(k.descriptor);
    put_u32(img.instances[0] + SINST_NATIVE, k.object);
    // The null object has no descriptor; writing one would hit low guest memory.
    if (k.object != 0) put_u32(k.object + GOBJ_DESCRIPTOR, k.descriptor);
    native_args({ref});
    st53_native_set_path(ctx, OBJ);
    EXPECT_EQ(get_u32(OBJ + ST53_PATH), k.taken ? PATH : 0u);
    EXPECT_EQ(get_vec4(OBJ + ST53_PATH_START), (test::Vec4{k.taken ? 1.0f : 0.0f, k.taken ? 2.0f : 0.0f, k.taken ? 3.0f : 0.0f, 0.0f}));
  }
}

// The target is taken when it is a large object (or of a class derived from one); an object of
// another class, or none, leaves the pursuer without one.
TEST_F(St53PursuerTest, TheSetterNativesStoreWhatTheyPop) {
  script();
  put_words(SCRIPTABLE_CLASS, {0, 0});
  put_words(LO_CLASS, {0, SCRIPTABLE_CLASS});
  put_words(CONTROLLED_CLASS, {0, LO_CLASS});
  struct Case {
    u32 descriptor;
    bool taken;
  };
  // Derivation counts in one direction only: CONTROLLED_CLASS descends from LO_CLASS and passes,
  // while SCRIPTABLE_CLASS is its parent and is refused.
  for (const Case& k : {Case{LO_CLASS, true}, Case{CONTROLLED_CLASS, true},
                        Case{SCRIPTABLE_CLASS, false}, Case{ST40_CLASS, false}, Case{0, false}}) {
    SCOPED_TRACE(k.descriptor);
    // A non-zero target is planted each round because a refusal must store null, not just leave
    // the old target in place.
    put_u32(OBJ + ST53_TARGET, 0x1234);
    put_u32(OTHER + GOBJ_DESCRIPTOR, k.descriptor);
    put_u32(img.instances[0] + SINST_NATIVE, OTHER);
    native_args({img.instances[0] - img.base});
    st53_native_set_target(ctx, OBJ);
    EXPECT_EQ(get_u32(OBJ + ST53_TARGET), k.taken ? OTHER : 0u);
  }
  put_u32(OBJ + ST53_TARGET, 0x1234);
  put_u32(img.instances[0] + SINST_NATIVE, 0);  // an instance of no object
  native_args({img.instances[0] - img.base});
  st53_native_set_target(ctx, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST53_TARGET), 0u);
  native_args({u32(-5)});
  st53_native_set_target_arg(ctx, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST53_TARGET_ARG), u32(-5));
  native_args({F(60.0f), F(0.6f), F(10.0f)});
  st53_native_set_params(ctx, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST53_SPEED), 0x42700000u);
  EXPECT_EQ(get_u32(OBJ + ST53_RATE), 0x3f19999au);
  EXPECT_EQ(get_u32(OBJ + ST53_LIMIT), 0x41200000u);
  native_args({7, 8});
  st53_native_load_model(ctx, OBJ);
  const auto load = calls(ops, ST53_SLOT_LOAD_MODEL);
  ASSERT_EQ(load.size(), 1u);
  EXPECT_EQ(load[0].object, OBJ);
  EXPECT_EQ(load[0].a[0], 7u);
  EXPECT_EQ(load[0].a[1], 8u);
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
}

TEST_F(St53PursuerTest, TheBinderRegistersNothingWithoutAScriptImage) {
  // Registering a method takes heap memory, so an unmoved heap bottom shows that nothing was
  // registered.
  put_u32(SCRIPT_IMAGE, 0);
  const u32 before = get_u32(S53_HEAP_BOTTOM_AT);
  st53_bind_natives(ctx);
  EXPECT_EQ(get_u32(S53_HEAP_BOTTOM_AT), before);
}

}  // namespace st53_pursuer_test
}  // namespace st53_test
