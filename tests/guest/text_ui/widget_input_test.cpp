// UiWidget pad input: selection moves that skip what cannot be selected, option and value steps
// with their events and change records, edit mode, choosing, back and cancel, and the order in
// which one frame's presses win.
#include "tests/guest/text_ui/widget_fixture.h"

namespace text_ui_test {
namespace widget_input_test {

using namespace guest;

constexpr u32 UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8;
constexpr u32 CANCEL = 16, CONFIRM = 256, BACK = 2048;

class WidgetInput : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    construct();
    call<void>(0x1e5f80, WIDGET, CLOSE_LISTENER);
    put_u32(WIDGET + W_CHANGE_CB, CHANGE_CB);
    put_u32(WIDGET + W_CHANGE_TAG, 0x77);
  }
  // Items A (selectable), B (not), C (selectable), then selection of the first.
  void three_items() {
    add(1);
    add(2, 0);
    add(3);
    call<void>(SELECT_ITEM, WIDGET, 1);
  }
  u32 item(u32 i) { return widget_cell(WIDGET, i); }
  bool idle() { return get_u8(WIDGET + W_IDLE) != 0; }
};

TEST_F(WidgetInput, VerticalMovesWrapAndSkip) {
  three_items();
  struct Case {
    u32 direction;
    u32 cell;
    s32 index;
    s32 event;
  };
  // Down from A skips B; down from C wraps to A; up from A wraps to C; up from C skips B.
  const Case cases[] = {{DOWN, 2, 2, UIW_EV_DOWN}, {DOWN, 0, 0, UIW_EV_DOWN},
                        {UP, 2, 2, UIW_EV_UP},     {UP, 0, 0, UIW_EV_UP}};
  for (const Case& k : cases) {
    events.clear();
    press({k.direction});
    EXPECT_EQ(current(), item(k.cell));
    EXPECT_EQ(index(), k.index);
    EXPECT_EQ(events, std::vector<s32>{k.event});
    EXPECT_FALSE(idle());
  }
}

TEST_F(WidgetInput, TheStickMovesLikeTheDirections) {
  three_items();
  pad[pad_slot(0)] = {1, {}, -0.5f, 0.0f, {}};
  call<void>(INPUT, WIDGET, 0, 0.016f);
  EXPECT_EQ(index(), 2);
  pad[pad_slot(0)] = {1, {}, 0.5f, 0.0f, {}};
  call<void>(INPUT, WIDGET, 0, 0.016f);
  EXPECT_EQ(index(), 0);
}

TEST_F(WidgetInput, NothingSelectableLeavesTheSelection) {
  add(1, 0);
  add(2, 0);
  call<void>(SELECT_ITEM, WIDGET, 2);
  press({DOWN});
  EXPECT_EQ(current(), item(1));
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(events, std::vector<s32>{UIW_EV_DOWN});
}

TEST_F(WidgetInput, QueriesAreMadeOnlyAsFarAsNeeded) {
  three_items();
  auto ops = [this] {
    std::vector<u32> out;
    for (auto [slot, op] : queries) out.push_back(op);
    queries.clear();
    return out;
  };
  press({DOWN});
  EXPECT_EQ(ops(), (std::vector<u32>{40, 44, 32, 68, 68, 68, 68, 84, 84, 64}));
  press({}, {BACK});  // back pressed: confirm is not asked
  EXPECT_EQ(ops(), (std::vector<u32>{40, 44, 32, 68, 68, 68, 68, 84, 84, 64, 64}));
  press({});
  EXPECT_EQ(ops(), (std::vector<u32>{40, 44, 32, 68, 68, 68, 68, 84, 84, 64, 64, 64}));
  EXPECT_TRUE(idle());
}

TEST_F(WidgetInput, PressesOfOneFrameWinInOrder) {
  struct Case {
    std::vector<u32> directions, buttons;
    std::vector<s32> events;
  };
  // The current item is a slider at 5: left and right are visible by their events.
  const Case cases[] = {
      {{LEFT, RIGHT, UP, DOWN}, {CANCEL, BACK, CONFIRM}, {UIW_EV_CANCEL, UIW_EV_CLOSE}},
      {{LEFT, RIGHT, UP, DOWN}, {BACK, CONFIRM}, {UIW_EV_DEC}},
      {{RIGHT, UP, DOWN}, {BACK, CONFIRM}, {UIW_EV_INC}},
      {{UP, DOWN}, {BACK, CONFIRM}, {UIW_EV_UP}},
      {{DOWN}, {BACK, CONFIRM}, {UIW_EV_DOWN}},
      {{}, {BACK, CONFIRM}, {UIW_EV_BACK, UIW_EV_CLOSE}},
      {{}, {CONFIRM}, {}},  // a slider does nothing on confirm
  };
  for (const Case& k : cases) {
    call<void>(CLEAR_ITEMS, WIDGET);
    const u32 slider = add(1);
    put_u32(slider + UI_KIND, UIITEM_SLIDER);
    put_u32(slider + UI_VALUE, 5);
    put_u32(WIDGET + W_STATE, UIW_ACTIVE);
    put_u8(WIDGET + W_CANCEL_CLOSES, 1);
    put_u8(WIDGET + W_BACK_CLOSES, 1);
    events.clear();
    press(k.directions, k.buttons);
    EXPECT_EQ(events, k.events) << k.directions.size() << " directions, " << k.buttons.size();
  }
}

TEST_F(WidgetInput, CancelAndBackClose) {
  add(1);
  press({}, {CANCEL});  // cancel_closes clear: nothing, but the pad was not idle
  EXPECT_EQ(state(), UIW_ACTIVE);
  EXPECT_FALSE(idle());
  EXPECT_TRUE(events.empty());
  press({}, {BACK});
  EXPECT_EQ(state(), UIW_ACTIVE);
  put_u8(WIDGET + W_CANCEL_CLOSES, 1);
  press({}, {CANCEL}, 1);
  pad[pad_slot(1)] = pad[pad_slot(0)];
  call<void>(INPUT, WIDGET, 1, 0.016f);
  EXPECT_EQ(state(), UIW_CANCELLED);
  EXPECT_EQ(fade_state(), 3);
  EXPECT_EQ(events, (std::vector<s32>{UIW_EV_CANCEL, UIW_EV_CLOSE}));
  EXPECT_EQ(told, (std::vector<std::pair<u32, u32>>{{CLOSE_LISTENER, 1}}));
  events.clear();
  press({}, {CANCEL});  // no longer active: nothing
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(idle());
}

TEST_F(WidgetInput, DirectionsWaitForAReadyItem) {
  add(1, 1, 0.5f);
  add(2, 1, 0.5f);
  press({DOWN});
  EXPECT_EQ(current(), item(1));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(idle());
  // Confirm on a plain item still waiting does nothing; once ready, it chooses.
  press({}, {CONFIRM});
  EXPECT_EQ(state(), UIW_ACTIVE);
  put_f32(item(1) + UI_DELAY, 0.0f);
  put_u8(item(1) + UI_CLOSES, 1);
  press({}, {CONFIRM});
  EXPECT_EQ(state(), UIW_CHOSEN);
  EXPECT_EQ(fade_state(), 3);
  EXPECT_EQ(events, (std::vector<s32>{UIW_EV_CONFIRM, UIW_EV_CLOSE}));
  EXPECT_EQ(told, (std::vector<std::pair<u32, u32>>{{CLOSE_LISTENER, 0}}));
}

TEST_F(WidgetInput, ConfirmOnAnEmptyWidget) {
  press({}, {CONFIRM});
  EXPECT_EQ(state(), UIW_CHOSEN);
  EXPECT_EQ(fade_state(), 3);
  EXPECT_EQ(events, std::vector<s32>{UIW_EV_CONFIRM});
  EXPECT_TRUE(told.empty());
}

TEST_F(WidgetInput, SliderStepsStopAtTheEnds) {
  const u32 slider = add(4);
  put_u32(slider + UI_KIND, UIITEM_SLIDER);
  put_f32(slider + UI_VALUE_MIN, 2.0f);
  put_f32(slider + UI_VALUE_MAX, 4.0f);
  struct Case {
    s32 value;
    u32 direction;
    s32 after;
    std::vector<s32> events;
    size_t changes;
  };
  const Case cases[] = {{10, RIGHT, 10, {UIW_EV_INC, UIW_EV_AT_MAX}, 0},
                        {0, LEFT, 0, {UIW_EV_DEC, UIW_EV_AT_MIN}, 0},
                        {9, RIGHT, 10, {UIW_EV_INC}, 1},
                        {5, LEFT, 4, {UIW_EV_DEC}, 1}};
  for (const Case& k : cases) {
    put_u32(slider + UI_VALUE, u32(k.value));
    events.clear();
    changes.clear();
    press({k.direction});
    EXPECT_EQ(s32(get_u32(slider + UI_VALUE)), k.after);
    EXPECT_EQ(events, k.events);
    ASSERT_EQ(changes.size(), k.changes);
  }
  // The change record of value 4: 2 + 4 / 10 x 2, in single precision.
  const f32 expected = 2.0f + (4.0f / 10.0f) * 2.0f;
  EXPECT_EQ(changes[0], (Change{0x77, 4, changes[0].option, f32_bits(expected)}));
}

TEST_F(WidgetInput, ChangeRecordsByKind) {
  const u32 cycle = add_options(9, UIITEM_CYCLE, {1, 1, 1});
  struct Case {
    s32 kind;
    u32 option;  // the record's +8 when it is filled
    bool value;
  };
  put_f32(cycle + UI_VALUE_MIN, 5.0f);
  put_f32(cycle + UI_VALUE_MAX, 1.0f);  // max below min: the range is still [1, 5]
  put_u32(cycle + UI_VALUE, 20);         // out of 0..10: 5 - 8 is limited to 1
  put_u32(cycle + UI_OPT_CURRENT, option(2));
  const Case cases[] = {{UIITEM_CYCLE, 102, false}, {UIITEM_EDIT_CHOICE, 102, false},
                        {UIITEM_EDIT_VALUE, 0, true}, {UIITEM_PLAIN, 0, false}, {2, 0, false},
                        {12, 0, false}};
  for (const Case& k : cases) {
    put_u32(cycle + UI_KIND, u32(k.kind));
    changes.clear();
    // Words the kind does not fill keep what the stack held.
    const u32 record = reg_u32(ctx, R_SP) - 16;
    put_words(record + 8, {0xaaaaaaaa, 0xbbbbbbbb});
    call<void>(NOTIFY_CHANGE, WIDGET);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].tag, 0x77u);
    EXPECT_EQ(changes[0].item, 9u);
    EXPECT_EQ(changes[0].option, k.option != 0 ? k.option : 0xaaaaaaaa) << k.kind;
    EXPECT_EQ(changes[0].value, k.value ? f32_bits(1.0f) : 0xbbbbbbbb) << k.kind;
  }
  put_u32(WIDGET + W_CHANGE_CB, 0);
  changes.clear();
  call<void>(NOTIFY_CHANGE, WIDGET);
  EXPECT_TRUE(changes.empty());
}

TEST_F(WidgetInput, OptionStepsWrap) {
  const u32 list = add_options(5, UIITEM_LIST, {1, 1, 1});
  struct Case {
    u32 direction, button;
    s32 index;
    std::vector<s32> events;
  };
  const Case cases[] = {{LEFT, 0, 2, {UIW_EV_OPTION}},  {RIGHT, 0, 0, {UIW_EV_OPTION}},
                        {RIGHT, 0, 1, {UIW_EV_OPTION}}, {LEFT, 0, 0, {UIW_EV_OPTION}}};
  for (const Case& k : cases) {
    events.clear();
    press({k.direction});
    EXPECT_EQ(s32(get_u32(list + UI_OPT_INDEX)), k.index);
    EXPECT_EQ(get_u32(list + UI_OPT_CURRENT), option(u32(k.index)));
    EXPECT_EQ(events, k.events);
  }
  EXPECT_EQ(changes.size(), 4u);
  // A cycle item steps forward on confirm.
  put_u32(list + UI_KIND, UIITEM_CYCLE);
  put_u32(list + UI_OPT_INDEX, 2);
  put_u32(list + UI_OPT_CURRENT, option(2));
  events.clear();
  press({}, {CONFIRM});
  EXPECT_EQ(get_u32(list + UI_OPT_CURRENT), option(0));
  EXPECT_EQ(events, std::vector<s32>{UIW_EV_OPTION});
  EXPECT_EQ(state(), UIW_ACTIVE);
}

TEST_F(WidgetInput, EditListEntersOnlyWithASelectableOption) {
  const u32 none = add_options(1, UIITEM_EDIT_LIST, {0, 0});
  press({}, {CONFIRM});
  EXPECT_EQ(events, std::vector<s32>{UIW_EV_CONFIRM});
  EXPECT_EQ(get_u8(WIDGET + W_EDIT_MODE), 0);
  put_u8(option(1) + UI_SELECTABLE, 1);
  press({}, {CONFIRM});
  EXPECT_EQ(get_u8(WIDGET + W_EDIT_MODE), 1);
  // In edit mode down steps the option; the item is selectable, so one step rests.
  events.clear();
  press({DOWN});
  EXPECT_EQ(get_u32(none + UI_OPT_CURRENT), option(1));
  EXPECT_EQ(events, std::vector<s32>{UIW_EV_DOWN});
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].option, 101u);
  press({}, {BACK});
  EXPECT_EQ(get_u8(WIDGET + W_EDIT_MODE), 0);
  EXPECT_EQ(state(), UIW_ACTIVE);  // back leaves edit mode without closing
}

TEST_F(WidgetInput, EditChoiceChoosesInEditMode) {
  const u32 choice = add_options(1, UIITEM_EDIT_CHOICE, {1, 1});
  put_u8(choice + UI_CLOSES, 1);
  press({}, {CONFIRM});
  EXPECT_EQ(get_u8(WIDGET + W_EDIT_MODE), 1);
  EXPECT_TRUE(events.empty());
  press({UP});  // back one option, wrapping to the last
  EXPECT_EQ(get_u32(choice + UI_OPT_CURRENT), option(1));
  events.clear();
  press({}, {CONFIRM});
  EXPECT_EQ(state(), UIW_CHOSEN);
  EXPECT_EQ(events, (std::vector<s32>{UIW_EV_CONFIRM, UIW_EV_CLOSE}));
  EXPECT_EQ(get_u8(WIDGET + W_EDIT_MODE), 1);  // stays set
}

TEST_F(WidgetInput, EditValueStepsUpAndDown) {
  const u32 v = add(3);
  put_u32(v + UI_KIND, UIITEM_EDIT_VALUE);
  press({}, {CONFIRM});
  EXPECT_EQ(get_u8(WIDGET + W_EDIT_MODE), 1);
  struct Case {
    s32 value;
    u32 direction;
    s32 after;
    std::vector<s32> events;
  };
  const Case cases[] = {{4, UP, 5, {UIW_EV_INC, UIW_EV_UP}},
                        {10, UP, 10, {UIW_EV_INC, UIW_EV_AT_MAX, UIW_EV_UP}},
                        {0, DOWN, 0, {UIW_EV_AT_MIN, UIW_EV_DOWN}},
                        {3, DOWN, 2, {UIW_EV_DEC, UIW_EV_DOWN}}};
  for (const Case& k : cases) {
    put_u32(v + UI_VALUE, u32(k.value));
    events.clear();
    press({k.direction});
    EXPECT_EQ(s32(get_u32(v + UI_VALUE)), k.after);
    EXPECT_EQ(events, k.events) << k.value;
  }
  events.clear();
  press({}, {CONFIRM});
  EXPECT_EQ(get_u8(WIDGET + W_EDIT_MODE), 0);
  EXPECT_EQ(events, std::vector<s32>{UIW_EV_CONFIRM});
}

TEST_F(WidgetInput, NoPadMeansNothing) {
  add(1);
  press({DOWN}, {}, 2);  // the device has two slots on port 0
  EXPECT_TRUE(queries.empty());
  EXPECT_TRUE(idle());
  pad[pad_slot(0)] = {0, {DOWN}, 0.0f, 0.0f, {CONFIRM}};
  call<void>(INPUT, WIDGET, 0, 0.016f);
  EXPECT_EQ(queries.size(), 3u);  // port, number, ready
  EXPECT_TRUE(idle());
  press({}, {CONFIRM}, -1);  // no active pad is selected and none is asked for
  EXPECT_EQ(state(), UIW_ACTIVE);
}

}  // namespace widget_input_test
}  // namespace text_ui_test
