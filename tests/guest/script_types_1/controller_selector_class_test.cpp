#include <vector>

#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "tests/guest/script_types_1/types_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace types1_test {
namespace controller_selector_class_test {

constexpr u32 OBJECT = 0x7a0000, INSTANCE = 0x7b0000, BLOCK = INSTANCE + 36, NAME = 0x7b1000;
constexpr u32 SET = 0x7b4000, LINK_OP = 0x0ea200, VIEW_OP = 0x0ea210;

// Each factory: its entry, the class table its constructor leaves, the object size and where the
// target words lie in the block.
struct Factory {
  u32 entry, table, bytes, targets;
};
const Factory FACTORIES[] = {
    {0x1582e0, 0x396070, 96, 36},   {0x1583a0, 0x393140, 36, 44},    {0x158460, 0x3931a0, 36, 64},
    {0x158520, 0x3931d0, 1424, 828}, {0x1585e0, 0x396810, 52, 28},    {0x1586a0, 0x393200, 112, 60},
    {0x158760, 0x393230, 36, 32},   {0x158820, 0x395e90, 144, 36},   {0x1588e0, 0x393260, 720, 448},
    {0x1589a0, 0x393290, 112, 88},  {0x158a60, 0x3932c0, 112, 104},  {0x158b20, 0x3932f0, 36, 68},
    {0x158be0, 0x393320, 752, 452}, {0x158ca0, 0x3967b0, 784, 460},  {0x158d60, 0x395f50, 1456, 836},
    {0x158e20, 0x395ec0, 96, 52},   {0x158ee0, 0x393350, 752, 448},
};

class ControllerSelector : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    for (u32 s = 0; s < 32; ++s) put_u32(ST22_VTABLE + 4 * s, natives_test::FN_OPS + 4 * s);
    st22_ctor(ctx, OBJECT);
    put_u32(OBJECT + SCRIPTABLE_INSTANCE, INSTANCE);
    put_u32(OBJECT + GOBJ_NAME, NAME);
    for (const Factory& f : FACTORIES) {
      put_u32(f.table + CTRL_OP_WORLD_ITEM, LINK_OP);
      put_u32(f.table + CTRL_OP_ACTIVATE, VIEW_OP);
      put_u32(f.table + CTRL_OP_WORLD_ITEM_FOR_VIEW, VIEW_OP);
    }
    // the controller's link value: its own address with a mark
    on_call(LINK_OP, [](GuestContext& c) { reg_set_u32(c, R_V0, reg_u32(c, R_A0) ^ 0x80000000u); });
    stub(VIEW_OP);
  }
  u32 controller() { return get_u32(OBJECT + ST22_CONTROLLER); }
};

TEST_F(ControllerSelector, EachFactoryMakesItsClassOverTheInstanceData) {
  EXPECT_EQ(get_u32(OBJECT + GOBJ_DESCRIPTOR), ST22_CLASS);
  EXPECT_EQ(controller(), 0u);
  for (const Factory& f : FACTORIES) {
    for (u32 w = 0; w < 0x400; w += 4) put_u32(BLOCK + w, 0);
    put_words(BLOCK + f.targets, {0, 5, 0, 7, 0});
    const u32 before = get_u32(script_test::HEAP_FREE_WORD);
    reg_set_u32(ctx, R_A0, OBJECT);
    ps2_call(ctx, f.entry);
    const u32 ctrl = controller();
    ASSERT_NE(ctrl, 0u) << std::hex << f.entry;
    EXPECT_EQ(before - get_u32(script_test::HEAP_FREE_WORD), (f.bytes + 15) & ~15u) << std::hex << f.entry;
    EXPECT_EQ(get_u32(ctrl), f.table) << std::hex << f.entry;
    EXPECT_EQ(get_u32(ctrl + 4), NAME) << std::hex << f.entry;
    EXPECT_EQ(get_u32(ctrl + 32), BLOCK) << std::hex << f.entry;
    EXPECT_EQ(get_u32(ctrl + 8), 2u) << std::hex << f.entry;
    EXPECT_EQ(get_u32(ctrl + 12), 5u) << std::hex << f.entry;
    EXPECT_EQ(get_u32(ctrl + 16), 7u) << std::hex << f.entry;
    ASSERT_FALSE(ops_at(GOBJ_SLOT_SET_PROPERTY).empty());
    EXPECT_EQ(ops_at(GOBJ_SLOT_SET_PROPERTY).back().object, OBJECT);
    EXPECT_EQ(ops_at(GOBJ_SLOT_SET_PROPERTY).back().a[0], ctrl ^ 0x80000000u) << std::hex << f.entry;
  }
}

TEST_F(ControllerSelector, NoTargetsAndAFailedAllocation) {
  reg_set_u32(ctx, R_A0, OBJECT);
  ps2_call(ctx, FACTORIES[1].entry);
  const u32 first = controller();
  EXPECT_EQ(get_u32(first + 8), 0u);
  heap_full();
  st22_make_pctrl05(ctx, OBJECT);
  EXPECT_EQ(controller(), first);
}

// A selector without its script instance (not bound, or unbound) has no parameters: no factory
// makes a controller or takes heap, and nothing is read from address 0 up, where the data area
// of an instance of 0 would lie.
TEST_F(ControllerSelector, NoScriptInstanceMakesNoController) {
  put_u32(OBJECT + SCRIPTABLE_INSTANCE, 0);
  for (const Factory& f : FACTORIES) {
    SCOPED_TRACE(testing::Message() << std::hex << f.entry);
    const u32 before = get_u32(script_test::HEAP_FREE_WORD);
    const test::NullPageExpected page;
    EXPECT_TRUE(test::low_memory_kept([&] {
      reg_set_u32(ctx, R_A0, OBJECT);
      ps2_call(ctx, f.entry);
    }));
    EXPECT_EQ(page.reached(), 0u);
    EXPECT_EQ(controller(), 0u);
    EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), before);
  }
}

TEST_F(ControllerSelector, ActivateSwitchesToTheLastMade) {
  put_u32(OBJSLOT_ENTRY0, SET);
  // A listener (a script instance whose native object answers switch-on and switch-off) is
  // given to the second controller once it is made.
  constexpr u32 LINK_OBJECT = 0x7b6100, LINK_TABLE = 0x7b6200;
  constexpr u32 LINK_ON = 0x0ea220, LINK_OFF = 0x0ea230;
  const test::ScriptImage image = test::write_instances_image(0x7b5000, 1, 4);
  ASSERT_EQ(script_load_image(ctx, image.image), 1u);
  const u32 base = image.base, LINK_INSTANCE = image.instances[0];
  put_u32(LINK_INSTANCE + state_classes_2::ACC_INST_NATIVE, LINK_OBJECT);
  put_u32(LINK_OBJECT + state_classes_2::CLINK_OBJ_TABLE, LINK_TABLE);
  put_u32(LINK_TABLE + state_classes_2::CLINK_OP_ENABLE, LINK_ON);
  put_u32(LINK_TABLE + state_classes_2::CLINK_OP_DISABLE, LINK_OFF);
  std::vector<int> told;  // +1 switched on, -1 switched off
  on_call(LINK_ON, [&](GuestContext& c) { told.push_back(reg_u32(c, R_A0) == LINK_OBJECT ? 1 : 0); });
  on_call(LINK_OFF, [&](GuestContext& c) { told.push_back(reg_u32(c, R_A0) == LINK_OBJECT ? -1 : 0); });
  st22_activate(ctx, OBJECT);  // nothing made yet: no switch
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), 0u);
  EXPECT_TRUE(calls_to(VIEW_OP).empty());
  st22_make_pctrl01(ctx, OBJECT);
  st22_make_pctrl05(ctx, OBJECT);
  const u32 second = controller();
  ctrl_link_add(ctx, second, LINK_INSTANCE - base);
  reg_set_u32(ctx, R_A0, OBJECT);
  ps2_call(ctx, 0x1582a0);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), second);
  EXPECT_EQ(told, std::vector<int>{1});  // the second controller's listener was switched on
}

}  // namespace controller_selector_class_test
}  // namespace types1_test
