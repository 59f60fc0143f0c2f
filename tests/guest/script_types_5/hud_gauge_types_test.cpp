// ScriptType48's health gauge of a target with its icon and label, and ScriptType49's short
// gauge of a source's integer: what each enable sets up, what the natives and refreshes feed.
#include "guest/display/display.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/world/world.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace hud_gauge_types_test {

using namespace guest::startup;

// Runs the two gauge classes through their guest entry addresses and reads the results back from
// guest memory. The fixture plants the targets, an icon record, a string bank, a small element
// pool and an empty tick list, then constructs the ScriptType48 object. From there the tests go
// from native to enable to refresh, and on to disable or teardown. The pool, the tick list and the
// text slots are state outside the object, so what an enable takes from them has to be given back
// when it ends.
constexpr u32 OBJ = 0x600000, LARGE = 0x640000, STB1 = 0x650000, OTHER = 0x660000;
// The image addresses are never filled with image data. The tests only compare the pointers that
// arrive in the gauge, so the addresses just have to differ from one another.
constexpr u32 ENTRY = 0x7d1000, FRAME_IMAGE = 0x7d2000, ICON_IMAGE = 0x7d2100,
              SMALL_FRAME = 0x7d2200, SMALL_ICON = 0x7d2300, TARGET_IMAGES = 0x7d3000,
              TARGET_ICON = 0x7d2400;
constexpr u32 VM = T5_SCRIPT, STRINGS = 0x5e6c00;
constexpr u32 ST48_ENABLE = 0x2d8f90, ST48_DISABLE = 0x2d91f0, ST48_TEARDOWN = 0x2d9290,
              ST48_TARGET_NATIVE = 0x2d9380, ST48_POSITION = 0x2d93f0, ST48_LABEL = 0x2d9440,
              ST48_REFRESH = 0x2d9520;

class HudGaugeTypes : public Types5Test {
 protected:
  void SetUp() override {
    Types5Test::SetUp();
    plant_table(ST48_VTABLE);
    plant_table(ST49_VTABLE);
    put_f32(DISP_WIDTH_F, 640.0f);
    // Two elements exactly: the teardown test takes both at its end, and the second take can only
    // succeed if the gauge returned its own.
    element_pool(2);
    put_u32(state_classes_1::TICKLIST_HEAD, 0);
    game_stext_init(ctx);
    // The label is placed by these offsets from the position: with the position at (100, 50) it
    // opens at (155, 47).
    put_f32(ST48_LABEL_DX, 55.0f);
    put_f32(ST48_LABEL_DY, -3.0f);
    // A large object with health -5 of 100 and its icon table; a ScriptTypeBase1 with 30 of 60.
    put_u32(LARGE + GOBJ_DESCRIPTOR, 0x36e900);
    // The current health comes first and the maximum in the next word. The health is read as
    // signed, so the wrapped word for -5 must come out as -5.0.
    put_words(LARGE + ST48_LOBJ_HEALTH + 4, {u32(-5), 100});
    put_u32(LARGE + ST48_TARGET_IMAGES, TARGET_IMAGES);
    // One record: its key, two zero words, then the image address that enable is expected to copy
    // into the gauge.
    put_words(TARGET_IMAGES + KRECORD_COUNT, {1, u32(ST48_ICON_KEY), 0, 0, TARGET_ICON});
    put_u32(STB1 + GOBJ_DESCRIPTOR, 0x36f718);
    put_words(STB1 + ST48_STB1_HEALTH + 4, {30, 60});
    // A descriptor of neither health class, so the target native must store this object without
    // taking any health from it.
    put_u32(OTHER + GOBJ_DESCRIPTOR, 0x382710);
    // String bank 6: id 31 at +0x40.
    put_u32(0x39a1b4, 7);
    put_u32(0x39a1b8, STRINGS - 0x100);
    // Entries of the bank table are 12 bytes apart, so bank 6 is found 72 bytes in. The offset
    // 0x40 of id 31 counts from the start of the bank, which makes its text STRINGS + 0x40.
    put_u32(STRINGS - 0x100 + 12 * 6, STRINGS);
    put_u32(STRINGS + 12, 0);
    put_words(STRINGS + 16, {31, 0x40});
    call<u32>(0x2d8f10, OBJ);
  }
  u32 gauge() const { return OBJ + ST48_GAUGE; }
  // Natives popping one object, as a script passes it.
  void pass_object(u32 native, u32 object) {
    // The native gets the instance's offset 0x40 and not the object's address, so the object must
    // be in the instance at VM + 0x40 before the call. No object is passed as a plain 0.
    script_instances();
    put_u32(VM + 0x40 + SINST_NATIVE, object);
    native_args({object == 0 ? 0u : 0x40u});
    call<void>(native, OBJ);
  }
  // Gives 0 both when the object holds no label and when its id no longer finds a slot, so tests
  // assert a nonzero slot before reading through it.
  u32 label_slot() {
    const u32 id = get_u32(OBJ + ST48_LABEL_ID);
    return id == 0 ? 0 : game_stext_find(ctx, STEXT_TABLE, id);
  }
  u32 used_slots() {
    u32 n = 0;
    for (u32 i = 0; i < STEXT_SLOT_COUNT; ++i)
      n += get_u8(STEXT_TABLE + STEXT_SLOTS + STEXT_SLOT_BYTES * i + ST_FREE) == 0 ? 1 : 0;
    return n;
  }
  f32 value() { return get_f32(gauge() + HGAUGE_VALUE); }
  f32 max() { return get_f32(gauge() + HGAUGE_MAX); }
};

TEST_F(HudGaugeTypes, ConstructedHiddenWithTheLabelAnchor) {
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST48_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), CLASS_SCRIPTABLE);
  EXPECT_EQ(get_f32(OBJ + ST48_LABEL_X), 440.0f);
  EXPECT_EQ(get_f32(OBJ + ST48_LABEL_Y), 35.0f);
  EXPECT_EQ(get_u32(gauge()), HGAUGE_VTABLE);
  EXPECT_EQ(get_u8(gauge() + HGAUGE_VISIBLE), 0u);
  // The second object is built 0x1000 further on, clear of the first, whose fields were checked
  // above.
  call<u32>(0x2e0ac0, OBJ + 0x1000);
  EXPECT_EQ(get_u32(OBJ + 0x1000 + GOBJ_VTABLE), ST49_VTABLE);
  EXPECT_EQ(get_u32(OBJ + 0x1000 + ST49_GAUGE), HGAUGE_VTABLE);
}

TEST_F(HudGaugeTypes, TargetHealthByClass) {
  struct Case {
    const char* name;
    u32 target;
    f32 max, value;
  } cases[] = {
      {"large object", LARGE, 100.0f, -5.0f},
      {"ScriptTypeBase1", STB1, 60.0f, 30.0f},
      {"another class: values kept", OTHER, 60.0f, 30.0f},
      {"none: values kept", 0, 60.0f, 30.0f},
  };
  // The order of the rows matters: the last two expect 60 and 30 only because the ScriptTypeBase1
  // row left them in the gauge.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    pass_object(ST48_TARGET_NATIVE, k.target);  // works while disabled
    EXPECT_EQ(get_u32(OBJ + ST48_TARGET), k.target);
    EXPECT_EQ(max(), k.max);
    EXPECT_EQ(value(), k.value);
  }
}

// The target native stores -5 as it is, while an active gauge shows it as 0. The refresh before
// the enable must therefore leave -5 in place.
TEST_F(HudGaugeTypes, RefreshWhileActiveShowsNegativeHealthEmpty) {
  pass_object(ST48_TARGET_NATIVE, LARGE);
  call<void>(ST48_REFRESH, OBJ);  // not active: kept
  EXPECT_EQ(value(), -5.0f);
  call<void>(ST48_ENABLE, OBJ);
  EXPECT_EQ(value(), 0.0f);
  // The value is 0 before and after this refresh, so it proves nothing alone. The maximum going
  // from 100 to 80 shows that the target was really read again.
  put_words(LARGE + ST48_LOBJ_HEALTH + 4, {u32(-5), 80});
  call<void>(ST48_REFRESH, OBJ);
  EXPECT_EQ(value(), 0.0f);
  EXPECT_EQ(max(), 80.0f);
  put_u32(LARGE + ST48_LOBJ_HEALTH + 4, 45);
  call<void>(ST48_REFRESH, OBJ);
  EXPECT_EQ(value(), 45.0f);
}

TEST_F(HudGaugeTypes, EnableSetsTheGaugeUpWithTheTargetsIcon) {
  definition(ENTRY, 8, 2, {{ST48_FRAME_KEY, FRAME_IMAGE}});
  put_u32(DISP_SAFE_X, 32);
  put_u32(DISP_SAFE_Y, 20);
  put_f32(DISP_WIDTH_F, 608.0f);
  struct Case {
    const char* name;
    u32 target, icon;
  } cases[] = {{"large object", LARGE, TARGET_ICON}, {"ScriptTypeBase1: no icon", STB1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Construct again for each target, so that the icon and target of the large object can't carry
    // over into the row that expects no icon.
    call<u32>(0x2d8f10, OBJ);
    pass_object(ST48_TARGET_NATIVE, k.target);
    call<void>(ST48_ENABLE, OBJ);
    EXPECT_EQ(get_u8(OBJ + ST48_ACTIVE), 1u);
    EXPECT_NE(get_u32(OBJ + ST48_ELEMENT), 0u);
    EXPECT_EQ(get_f32(gauge() + HGAUGE_X), 32.0f);
    EXPECT_EQ(get_f32(gauge() + HGAUGE_Y), 20.0f);
    EXPECT_EQ(get_f32(gauge() + HGAUGE_SCALE), 0.7125f);  // left 32, width 576
    // The ScriptTypeBase1 target brought a maximum of 60 through the native, so 100 in both rows
    // shows that enable writes the maximum itself.
    EXPECT_EQ(max(), 100.0f);
    EXPECT_EQ(get_u32(gauge() + HGAUGE_FRAME), FRAME_IMAGE);
    EXPECT_EQ(get_u32(gauge() + HGAUGE_ICON), k.icon);
    EXPECT_EQ(get_u32(state_classes_1::TICKLIST_HEAD), gauge());
    // Twice: nothing more is taken or linked.
    const u32 element = get_u32(OBJ + ST48_ELEMENT);
    call<void>(ST48_ENABLE, OBJ);
    EXPECT_EQ(get_u32(OBJ + ST48_ELEMENT), element);
    EXPECT_EQ(get_u32(gauge() + HGAUGE_NEXT), 0u);
    // Disable must empty the list and give up the element, as the next row expects its gauge to be
    // the list's head again.
    call<void>(ST48_DISABLE, OBJ);
    EXPECT_EQ(get_u32(OBJ + ST48_ELEMENT), 0u);
    EXPECT_EQ(get_u8(gauge() + HGAUGE_VISIBLE), 0u);
    EXPECT_EQ(get_u32(state_classes_1::TICKLIST_HEAD), 0u);
  }
}

TEST_F(HudGaugeTypes, LabelOpensAtThePositionLastSetWhileEnabled) {
  native_args({F(100.0f), F(50.0f)});
  call<void>(ST48_POSITION, OBJ);
  EXPECT_EQ(get_f32(gauge() + HGAUGE_X), 100.0f);
  native_args({31});
  call<void>(ST48_LABEL, OBJ);  // disabled: the text is kept only
  EXPECT_EQ(get_u32(OBJ + ST48_LABEL_TEXT), STRINGS + 0x40);
  EXPECT_EQ(get_u32(OBJ + ST48_LABEL_ID), 0u);
  call<void>(ST48_ENABLE, OBJ);
  const u32 slot = label_slot();
  ASSERT_NE(slot, 0u);
  EXPECT_EQ(get_u32(slot + ST_TEXT), STRINGS + 0x40);
  EXPECT_EQ(get_u32(slot + ST_KIND), ST_KIND_EXPLICIT);
  // 100 + 55 across and 50 - 3 down, from the position set before the enable.
  EXPECT_EQ(get_f32(slot + ST_X), 155.0f);
  EXPECT_EQ(get_f32(slot + ST_Y), 47.0f);
  EXPECT_EQ(get_u32(slot + ST_MODE), ST_SHOWN);
  // A second label while enabled replaces the first: one slot stays in use.
  const u32 first_id = get_u32(OBJ + ST48_LABEL_ID);
  native_args({31});
  call<void>(ST48_LABEL, OBJ);
  EXPECT_NE(get_u32(OBJ + ST48_LABEL_ID), first_id);
  // The old id must find nothing: a slot left open under it would stay in use with no object
  // holding its id.
  EXPECT_EQ(game_stext_find(ctx, STEXT_TABLE, first_id), 0u);
  EXPECT_EQ(used_slots(), 1u);
  const u32 second = label_slot();
  ASSERT_NE(second, 0u);
  call<void>(ST48_DISABLE, OBJ);
  // Read through the slot address saved before the disable, because the object's label id is now 0
  // and label_slot() would give 0.
  EXPECT_EQ(get_u8(second + ST_FREE), 1u);
  EXPECT_EQ(get_u32(OBJ + ST48_LABEL_ID), 0u);
}

TEST_F(HudGaugeTypes, TeardownWhileEnabledTakesTheGaugeAndLabelAway) {
  native_args({31});
  call<void>(ST48_LABEL, OBJ);
  call<void>(ST48_ENABLE, OBJ);
  const u32 slot = label_slot();
  put_u32(OBJ + GOBJ_TASKS, 0);
  call<void>(ST48_TEARDOWN, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST48_ELEMENT), 0u);
  EXPECT_EQ(get_u32(state_classes_1::TICKLIST_HEAD), 0u);
  EXPECT_EQ(get_u8(slot + ST_FREE), 1u);
  // Both elements are free again.
  EXPECT_NE(pool188_take(ctx, POOL_ELEMENTS_188), 0u);
  EXPECT_NE(pool188_take(ctx, POOL_ELEMENTS_188), 0u);
}

TEST_F(HudGaugeTypes, CounterGaugeOfASourceInTheShortStyle) {
  constexpr u32 G49 = 0x608000, SOURCE = 0x670000;
  call<u32>(0x2e0ac0, G49);
  definition(ENTRY, 8, 0, {{ST49_FRAME_KEY, SMALL_FRAME}, {ST49_ICON_KEY, SMALL_ICON}});
  call<void>(0x2e0b20, G49);
  const u32 g = G49 + ST49_GAUGE;
  EXPECT_EQ(get_u8(G49 + ST49_ACTIVE), 1u);
  EXPECT_EQ(get_u8(g + HGAUGE_STYLE), 1u);
  EXPECT_EQ(get_u32(g + HGAUGE_FRAME), SMALL_FRAME);
  EXPECT_EQ(get_u32(g + HGAUGE_ICON), SMALL_ICON);
  EXPECT_EQ(get_f32(g + HGAUGE_SCALE), 0.75f);
  // The source keeps a plain integer here, and the refresh turns it into the gauge's float: 7
  // becomes 7.0.
  put_u32(SOURCE + 208, 7);
  script_instances();
  // The same steps as pass_object, written out because that helper calls its native on OBJ and
  // this test has its own object.
  put_u32(VM + 0x40 + SINST_NATIVE, SOURCE);
  native_args({0x40});
  call<void>(0x2e0db0, G49);
  call<void>(0x2e0e10, G49);
  EXPECT_EQ(get_f32(g + HGAUGE_VALUE), 7.0f);
  call<void>(0x2e0cd0, G49);
  put_u32(SOURCE + 208, 9);
  call<void>(0x2e0e10, G49);  // disabled: kept
  EXPECT_EQ(get_f32(g + HGAUGE_VALUE), 7.0f);
}

}  // namespace hud_gauge_types_test
}  // namespace types5_test
