// UiWidget states, opening, closing and events: the state machine over the real fade, the input
// slots each update reads, item delays, the automatic cancel and the event hook's mask.
#include <cmath>

#include "tests/guest/text_ui/widget_fixture.h"

namespace text_ui_test {
namespace widget_states_test {

using namespace guest;

// Drives a widget in guest memory through its states by writing state, fade, timer and mask words
// directly, calling the guest routines and reading the results back. The update moves the fade
// first and then steps the widget state from it, so a close or choice finishes only once the fade
// has settled. Tests that are not about input switch it off. The event hook and listeners append
// to shared logs, so tests that reuse a widget clear them between rounds.
class WidgetStates : public WidgetTest {
 protected:
  void update(f32 dt = 0.1f) { call<void>(UPDATE, WIDGET, dt); }
};

TEST_F(WidgetStates, StateStepsByTheFade) {
  construct();
  // One update takes at most one step: a chosen widget with fade 2 becomes CHOSEN_WAIT, and only a
  // later update that finds fade 0 makes it DONE_CHOSEN. FROZEN, DONE_CLOSED and the unlisted
  // value 12 must come through unchanged.
  struct Case {
    s32 state, fade_state;
    s32 after;
  };
  // Fade states 0 and 2 stay; the update runs before the state step.
  const Case cases[] = {{UIW_ACTIVE, 2, UIW_ACTIVE},          {UIW_ACTIVE, 3, UIW_FADED},
                        {UIW_CHOSEN, 2, UIW_CHOSEN_WAIT},     {UIW_CANCELLED, 0, UIW_DONE_CANCELLED},
                        {UIW_CANCELLED, 2, UIW_CANCELLED},    {UIW_CLOSING, 0, UIW_DONE_CLOSED},
                        {UIW_CHOSEN_WAIT, 0, UIW_DONE_CHOSEN}, {UIW_CHOSEN_WAIT, 2, UIW_CHOSEN_WAIT},
                        {UIW_FADED, 2, UIW_DONE_CANCELLED},   {UIW_DONE_CLOSED, 0, UIW_DONE_CLOSED},
                        {UIW_FROZEN, 0, UIW_FROZEN},          {12, 0, 12}};
  put_u8(WIDGET + W_INPUT_ON, 0);
  for (const Case& k : cases) {
    put_u32(WIDGET + W_STATE, u32(k.state));
    put_u32(WIDGET + W_FADE + WF_STATE, u32(k.fade_state));
    put_f32(WIDGET + W_FADE + WF_LEVEL, k.fade_state == 0 ? 0.0f : 1.0f);
    update();
    EXPECT_EQ(state(), k.after) << k.state << " with fade " << k.fade_state;
  }
}

TEST_F(WidgetStates, CloseSettlesAfterTheFadeHasSettled) {
  construct(0);
  call<void>(0x1e5f80, WIDGET, CLOSE_LISTENER);
  put_u8(WIDGET + W_INPUT_ON, 0);
  call<void>(CLOSE, WIDGET);
  // The event and the listener call both come from the close call itself, so they are checked
  // before the first update.
  EXPECT_EQ(events, (std::vector<s32>{UIW_EV_CLOSE}));
  EXPECT_EQ(told, (std::vector<std::pair<u32, u32>>{{CLOSE_LISTENER, 0xffffffff}}));
  // Level 0 already: the fade goes 3 -> 4 -> 5 -> 0 and the widget follows on the third update.
  std::vector<s32> seen;
  for (int i = 0; i < 3; ++i) {
    update();
    seen.push_back(state());
  }
  // Because the fade moves before the state step, the state sees fade 0 in the same update that
  // reaches it, not one update later.
  EXPECT_EQ(seen, (std::vector<s32>{UIW_CLOSING, UIW_CLOSING, UIW_DONE_CLOSED}));
}

TEST_F(WidgetStates, OpenRestartsAFinishedWidget) {
  construct(0);
  put_u32(WIDGET + W_STATE, UIW_DONE_CLOSED);
  // A level part of the way up shows that opening continues from where the fade stands: a restart
  // from 0 would give 0.5 after the update below, not 0.75.
  put_f32(WIDGET + W_FADE + WF_LEVEL, 0.25f);
  call<void>(0x1e5f70, WIDGET, OPEN_LISTENER);
  call<void>(OPEN, WIDGET);
  EXPECT_EQ(state(), UIW_ACTIVE);
  EXPECT_EQ(fade_state(), 1);
  EXPECT_EQ(events, (std::vector<s32>{UIW_EV_OPEN}));
  // Stops the test here when nobody was told, since the next line reads the first entry.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, OPEN_LISTENER);
  put_u8(WIDGET + W_INPUT_ON, 0);
  update(0.25f);  // rate 2: 0.25 + 0.5
  EXPECT_EQ(get_f32(WIDGET + W_FADE + WF_LEVEL), 0.75f);
}

TEST_F(WidgetStates, EventMaskFiltersTheHook) {
  construct();
  struct Case {
    u32 mask;
    s32 event;
    bool fired;
  };
  const Case cases[] = {{0xffffffff, 17, true}, {0, 1, false}, {1u << 4, 4, true},
                        {1u << 4, 5, false},     {1u << 4, 36, true}};  // bit (36 & 31)
  for (const Case& k : cases) {
    events.clear();
    put_u32(WIDGET + W_EVENT_MASK, k.mask);
    call<void>(FIRE_EVENT, WIDGET, k.event);
    EXPECT_EQ(events.size(), k.fired ? 1u : 0u) << k.event;
  }
  put_u32(WIDGET_EVENT_HOOK, 0);
  // The last case left only bit 4 set, which would filter event 1 by itself; with every bit set,
  // only the zero hook can keep it silent.
  put_u32(WIDGET + W_EVENT_MASK, 0xffffffff);
  events.clear();
  call<void>(FIRE_EVENT, WIDGET, 1);
  EXPECT_TRUE(events.empty());
}

TEST_F(WidgetStates, MaskedEventsLeaveStatesAndListenersAlone) {
  construct();
  // The mask gates the hook alone: closing still changes the state and still tells its listener.
  put_u32(WIDGET + W_EVENT_MASK, 0);
  call<void>(0x1e5f80, WIDGET, CLOSE_LISTENER);
  call<void>(CLOSE, WIDGET);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(state(), UIW_CLOSING);
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(WidgetStates, InputModesReadTheirSlots) {
  struct Case {
    s32 mode, excluded;
    std::vector<s32> slots;  // pad slots whose readiness was asked, in order
  };
  // Mode -3 asks the slot that is not excluded, and -1 asks both in order. Mode 1 asks slot 1
  // alone, and mode 3 asks none.
  const Case cases[] = {{-3, 1, {0}}, {-3, 0, {1}}, {-1, 5, {0, 1}}, {1, 0, {1}}, {3, 0, {}}};
  for (const Case& k : cases) {
    construct(1, k.mode);
    put_u32(WIDGET + W_EXCLUDED_SLOT, u32(k.excluded));
    pad[pad_slot(0)].ready = 0;  // nothing happens; only the queries are seen
    pad[pad_slot(1)].ready = 0;
    // Drops whatever was logged during set-up, so that only the update's own queries are compared.
    queries.clear();
    update();
    std::vector<s32> asked;
    for (auto [slot, op] : queries)
      if (op == 32) asked.push_back(slot == pad_slot(0) ? 0 : 1);
    EXPECT_EQ(asked, k.slots) << k.mode << " excluding " << k.excluded;
  }
}

TEST_F(WidgetStates, ItemDelaysCountDownWhilePositive) {
  construct();
  put_u8(WIDGET + W_INPUT_ON, 0);
  const u32 a = add(1, 1, 0.25f), b = add(2, 1, 0.0f), c = add(3, 1, -1.0f);
  call<void>(ITEMS_TICK, WIDGET, 0.1f);
  // Worked out in the same f32 steps as the guest, so the exact comparisons hold despite rounding.
  const f32 left = 0.25f - 0.1f;
  EXPECT_EQ(get_f32(a + UI_DELAY), left);
  call<void>(ITEMS_TICK, WIDGET, 0.2f);
  EXPECT_EQ(get_f32(a + UI_DELAY), left - 0.2f);  // ends a little below zero, never raised
  EXPECT_EQ(get_f32(b + UI_DELAY), 0.0f);
  EXPECT_EQ(get_f32(c + UI_DELAY), -1.0f);
  for (f32 dt : {-0.5f, std::nanf(""), -std::nanf("")}) {  // no time: no delay counts
    // The delay must be positive again, or it would stay put even with a valid time and the check
    // would prove nothing.
    put_f32(b + UI_DELAY, 1.0f);
    call<void>(ITEMS_TICK, WIDGET, dt);
    EXPECT_EQ(get_f32(b + UI_DELAY), 1.0f) << dt;
  }
  // Only the first item is now counted, so the second keeps its delay of 1 although the time is
  // valid.
  put_u32(WIDGET + W_COUNT, 1);  // only as many items as counted
  put_f32(b + UI_DELAY, 1.0f);
  call<void>(ITEMS_TICK, WIDGET, 0.5f);
  EXPECT_EQ(get_f32(b + UI_DELAY), 1.0f);
}

TEST_F(WidgetStates, TimeoutCancelsInEveryState) {
  for (s32 start : {UIW_ACTIVE, UIW_DONE_CLOSED}) {
    construct();
    events.clear();
    told.clear();
    call<void>(0x1e5f80, WIDGET, CLOSE_LISTENER);
    put_u8(WIDGET + W_INPUT_ON, 0);
    put_u32(WIDGET + W_STATE, u32(start));
    // Arms the timeout with 0.5, which four updates of 0.125 bring to exactly 0; reaching 0 is
    // enough to cancel.
    call<void>(0x1e5e10, WIDGET, 0.5f);
    int updates = 0;
    // The limit of 10 ends the loop if the cancel never comes.
    while (state() != UIW_CANCELLED && updates < 10) {
      update(0.125f);
      ++updates;
    }
    EXPECT_EQ(updates, 4) << start;
    EXPECT_EQ(events, (std::vector<s32>{UIW_EV_CANCEL, UIW_EV_CLOSE}));
    EXPECT_EQ(fade_state(), 3);
    EXPECT_EQ(get_u8(WIDGET + W_TIMEOUT_ARMED), 0);
    // The cancel fires the close event, yet the close listener is not called, unlike in a plain
    // close.
    EXPECT_TRUE(told.empty());
    update(0.125f);
    EXPECT_EQ(get_f32(WIDGET + W_TIMEOUT), 0.0f);  // disarmed: no longer counts
  }
}

TEST_F(WidgetStates, TimeoutCountsOnlyWhileArmed) {
  struct Case {
    u8 armed;
    f32 timeout, dt, after;
    s32 state;
  };
  // The remaining time is not clamped: 0.5 less 2.0 is stored as -1.5. An unarmed timeout keeps
  // its value however much time passes.
  const Case cases[] = {{0, 1.0f, 2.0f, 1.0f, UIW_ACTIVE},
                        {1, 1.0f, 0.25f, 0.75f, UIW_ACTIVE},
                        {1, 1.0f, 1.0f, 0.0f, UIW_CANCELLED},
                        {1, 0.5f, 2.0f, -1.5f, UIW_CANCELLED},
                        // a time below 0 or NaN is no time
                        {1, 1.0f, -0.25f, 1.0f, UIW_ACTIVE},
                        {1, 1.0f, std::nanf(""), 1.0f, UIW_ACTIVE}};
  for (const Case& k : cases) {
    construct();
    put_u8(WIDGET + W_TIMEOUT_ARMED, k.armed);
    put_f32(WIDGET + W_TIMEOUT, k.timeout);
    // Ticks the timeout alone, so no fade or state step can alter the state being checked.
    call<void>(TICK_TIMEOUT, WIDGET, k.dt);
    EXPECT_EQ(get_f32(WIDGET + W_TIMEOUT), k.after) << k.timeout << " - " << k.dt;
    EXPECT_EQ(state(), k.state);
  }
}

}  // namespace widget_states_test
}  // namespace text_ui_test
