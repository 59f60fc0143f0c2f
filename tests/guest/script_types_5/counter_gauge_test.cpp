// ScriptType52's three integers and ScriptType45's gauge of a source's first integer: set-up at
// enable, the pool element it holds, the refresh from its source and the undo at disable.
#include "guest/display/display.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/world/world.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace counter_gauge_test {

// Runs the guest's gauge functions by address on objects planted in guest memory and reads the
// results back from their fields. The fixture builds a gauge object and a value source, a display,
// an element pool of two and an empty tick list. Enable fills in the gauge, takes a pool element
// and links the gauge into the tick list; refresh then copies the bound source's first integer
// into the gauge as a float. Disable and teardown give the element back, which the tests check by
// taking elements from the pool themselves.
constexpr u32 GAUGE_OBJ = 0x600000, SOURCE = 0x610000, ENTRY = 0x7d1000;
constexpr u32 FRAME_IMAGE = 0x7d2000, ICON_IMAGE = 0x7d2100;
constexpr u32 VM = T5_SCRIPT, INSTANCE = VM + 0x40;

class CounterGauge : public Types5Test {
 protected:
  void SetUp() override {
    Types5Test::SetUp();
    plant_table(ST45_VTABLE);
    put_f32(DISP_WIDTH_F, 640.0f);
    // Enable places the gauge at these two margins, so 32 and 24 come back as its x and y.
    put_u32(DISP_SAFE_X, 32);
    put_u32(DISP_SAFE_Y, 24);
    // Two elements let a test tell one taken from two: after a single enable one is still free,
    // and after a proper release both are.
    element_pool(2);
    definition(ENTRY, 8, 2, {{ST45_FRAME_KEY, FRAME_IMAGE}, {ST45_ICON_KEY, ICON_IMAGE}});
    // With an empty list, the head itself shows whether the gauge is linked.
    put_u32(state_classes_1::TICKLIST_HEAD, 0);
    call<u32>(0x2d1ba0, GAUGE_OBJ);
    st52_ctor(ctx, SOURCE);
  }
  u32 gauge() const { return GAUGE_OBJ + ST45_GAUGE; }
  void enable() { call<void>(0x2d1c00, GAUGE_OBJ); }
  void disable() { call<void>(0x2d1da0, GAUGE_OBJ); }
  // The source bound through the native, as a script passes it.
  void set_source(u32 object) {
    // The native gets an offset from the script image, here 0x40, not an object address. It has to
    // find the instance at that offset and read the object from its native word, so both are
    // planted before the call.
    script_instances();
    put_u32(INSTANCE + SINST_NATIVE, object);
    native_args({INSTANCE - VM});
    call<void>(0x2d1e80, GAUGE_OBJ);
  }
  void refresh() { call<void>(0x2d1ee0, GAUGE_OBJ); }
};

TEST_F(CounterGauge, ValueHolderStoresScriptIntegersUnchanged) {
  EXPECT_EQ(get_u32(SOURCE + ST52_VALUE_A), 0u);
  EXPECT_EQ(get_u32(SOURCE + ST52_VALUE_B), 0u);
  EXPECT_EQ(get_u32(SOURCE + ST52_VALUE_C), 0u);
  native_args({u32(-7)});
  call<void>(0x2d19e0, SOURCE);
  // The extremes of a signed 32-bit integer would show any clamping or a detour through float.
  native_args({0x7fffffffu, 0x80000000u});
  call<void>(0x2d19f0, SOURCE);
  EXPECT_EQ(s32(get_u32(SOURCE + ST52_VALUE_A)), -7);
  EXPECT_EQ(get_u32(SOURCE + ST52_VALUE_B), 0x7fffffffu);
  EXPECT_EQ(get_u32(SOURCE + ST52_VALUE_C), 0x80000000u);
}

TEST_F(CounterGauge, EnableSetsTheGaugeUpAndLinksIt) {
  enable();
  EXPECT_EQ(get_u8(GAUGE_OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u8(GAUGE_OBJ + ST45_ACTIVE), 1u);
  EXPECT_NE(get_u32(GAUGE_OBJ + ST45_ELEMENT), 0u);
  EXPECT_EQ(get_u8(gauge() + HGAUGE_VISIBLE), 1u);
  EXPECT_EQ(get_f32(gauge() + HGAUGE_X), 32.0f);
  EXPECT_EQ(get_f32(gauge() + HGAUGE_Y), 24.0f);
  EXPECT_EQ(get_f32(gauge() + HGAUGE_MAX), 100.0f);
  EXPECT_EQ(get_f32(gauge() + HGAUGE_LOW), 0.0f);
  EXPECT_EQ(get_f32(gauge() + HGAUGE_HIGH), 25.0f);
  EXPECT_EQ(get_f32(gauge() + HGAUGE_SCALE), 0.75f);  // the right edge at 640
  EXPECT_EQ(get_u8(gauge() + HGAUGE_STYLE), 0u);
  EXPECT_EQ(get_u32(gauge() + HGAUGE_FRAME), FRAME_IMAGE);
  EXPECT_EQ(get_u32(gauge() + HGAUGE_ICON), ICON_IMAGE);
  EXPECT_EQ(get_u32(GAUGE_OBJ + ST45_FRAME), FRAME_IMAGE);
  EXPECT_EQ(get_u32(state_classes_1::TICKLIST_HEAD), gauge());
  // A second enable takes nothing more.
  const u32 element = get_u32(GAUGE_OBJ + ST45_ELEMENT);
  // If enabling twice took a second element, the pool of two would be empty and the take below
  // would return 0.
  enable();
  EXPECT_EQ(get_u32(GAUGE_OBJ + ST45_ELEMENT), element);
  EXPECT_NE(pool188_take(ctx, POOL_ELEMENTS_188), 0u);
}

TEST_F(CounterGauge, ExhaustedPoolStillShowsTheGauge) {
  // Both elements are gone before enable, so the gauge must do without one; disable must then cope
  // with an element word of 0.
  pool188_take(ctx, POOL_ELEMENTS_188);
  pool188_take(ctx, POOL_ELEMENTS_188);
  enable();
  EXPECT_EQ(get_u32(GAUGE_OBJ + ST45_ELEMENT), 0u);
  EXPECT_EQ(get_u8(gauge() + HGAUGE_VISIBLE), 1u);
  EXPECT_EQ(get_u32(state_classes_1::TICKLIST_HEAD), gauge());
  disable();
  EXPECT_EQ(get_u8(GAUGE_OBJ + SCRIPTABLE_ENABLED), 0u);
}

TEST_F(CounterGauge, DisableUndoesEnableOnce) {
  disable();  // never enabled: nothing to undo
  EXPECT_EQ(get_u32(state_classes_1::TICKLIST_HEAD), 0u);
  enable();
  disable();
  EXPECT_EQ(get_u8(GAUGE_OBJ + ST45_ACTIVE), 0u);
  EXPECT_EQ(get_u8(gauge() + HGAUGE_VISIBLE), 0u);
  EXPECT_EQ(get_u32(GAUGE_OBJ + ST45_ELEMENT), 0u);
  EXPECT_EQ(get_u32(state_classes_1::TICKLIST_HEAD), 0u);
  // The element went back: both are free again.
  EXPECT_NE(pool188_take(ctx, POOL_ELEMENTS_188), 0u);
  EXPECT_NE(pool188_take(ctx, POOL_ELEMENTS_188), 0u);
}

TEST_F(CounterGauge, RefreshShowsTheSourcesFirstInteger) {
  struct Case {
    const char* name;
    bool enabled, source;
    s32 value;
    f32 shown;
  } cases[] = {
      {"enabled with a source", true, true, 30, 30.0f},
      {"negative values pass unchanged", true, true, -4, -4.0f},
      {"no source", true, false, 30, 7.0f},
      {"disabled", false, true, 30, 7.0f},
  };
  // The cases share one gauge and run in order. The repeated enables change nothing, and the last
  // case disables a gauge that was running.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.enabled) enable(); else disable();
    // Passing 0 also replaces the source bound by the case before.
    set_source(k.source ? SOURCE : 0);
    put_u32(SOURCE + ST52_VALUE_A, u32(k.value));
    // 7 is a marker that no case has as its source value, so finding it afterwards proves that
    // refresh wrote nothing.
    put_f32(gauge() + HGAUGE_VALUE, 7.0f);
    refresh();
    EXPECT_EQ(get_f32(gauge() + HGAUGE_VALUE), k.shown);
  }
}

TEST_F(CounterGauge, TeardownReleasesTheElement) {
  enable();
  put_u32(GAUGE_OBJ + GOBJ_TASKS, 0);
  // Teardown runs on a gauge that is still enabled, with no disable first, so it must return the
  // element itself.
  call<void>(0x2d1e30, GAUGE_OBJ);
  EXPECT_EQ(get_u32(GAUGE_OBJ + ST45_ELEMENT), 0u);
  EXPECT_NE(pool188_take(ctx, POOL_ELEMENTS_188), 0u);
  EXPECT_NE(pool188_take(ctx, POOL_ELEMENTS_188), 0u);
}

}  // namespace counter_gauge_test
}  // namespace types5_test
