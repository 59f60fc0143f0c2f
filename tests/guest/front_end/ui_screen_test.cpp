// The menu page: construction, show and hide, the highlight pulse, when pads are read, the focus
// operations, the pad-to-bits mapping and the routing of the bits to the focused child.
#include <functional>
#include <limits>
#include <string>

#include "tests/guest/front_end/element_fixture.h"
#include "tests/support/low_memory.h"

namespace front_end_test {
namespace ui_screen_test {

using namespace guest;

constexpr u32 CTOR = 0x28faa0, ADD = 0x28fb90, REMOVE = 0x28fba0, CLEAR = 0x28fc00,
              UPDATE = 0x28fc30, SHOW = 0x28ff50, HIDE = 0x28ff70, CLOSE = 0x28ffb0,
              IS_HIDDEN = 0x290000, IS_SHOWN = 0x290050, SET_VISIBLE = 0x2900b0,
              SET_FOCUS = 0x290750, CLEAR_FOCUS = 0x2907d0, FOCUS_CHILD = 0x290810,
              NEXT_FOCUSABLE = 0x290860, READ_PAD = 0x2900c0, ROUTE = 0x2904d0;
constexpr u32 VARS_TABLE = 0x3bb610, VAR_VALUE = 0x5e2000;

class Screen : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    call<u32>(CTOR, SCREEN);
    calls.clear();
  }
  u32 fade(u32 which, u32 field) { return get_u32(SCREEN + which + field); }
  f32 level(u32 which) { return get_f32(SCREEN + which + SF_LEVEL); }
  void set_show(s32 state, f32 lvl) {
    put_u32(SCREEN + US_SHOW_FADE + SF_STATE, u32(state));
    put_f32(SCREEN + US_SHOW_FADE + SF_LEVEL, lvl);
  }
  u32 focus() { return get_u32(SCREEN + US_FOCUS); }
  // Probes in these slots of the screen.
  std::vector<u32> children(std::initializer_list<u32> slots) {
    std::vector<u32> out;
    for (u32 i : slots) {
      out.push_back(probe(i, s32(10 + i)));
      put_u32(ui_node_slot(SCREEN, i), out.back());
    }
    return out;
  }
  u32 route(std::vector<u32> directions, std::vector<u32> buttons = {}) {
    pad[pad_slot(0)] = {1, std::move(directions), 0.0f, 0.0f, std::move(buttons)};
    return call<u32>(ROUTE, SCREEN, pad_slot(0), 0.016f);
  }
};

TEST_F(Screen, ConstructionDefaultsAndTheDebugVariable) {
  for (u32 o = 0; o < US_BYTES; o += 4) put_u32(SCREEN + o, 0xbbbbbbbb);
  put_u8(UI_FOCUS_DEBUG, 1);
  EXPECT_EQ(call<u32>(CTOR, SCREEN), SCREEN);
  EXPECT_EQ(get_u8(UI_FOCUS_DEBUG), 1);  // no such variable: kept
  EXPECT_EQ(get_u32(SCREEN), UI_SCREEN_VT);
  EXPECT_EQ(calls, (std::vector<Call>{{OP_INIT_HOOK, SCREEN, 0, 0.0f}}));  // the node table's hook
  for (u32 field : {US_INPUT_LISTENER, US_FOCUS_LISTENER, US_FOCUS, US_LINK_ID, US_ALIGN, US_SIZE_H,
                    US_LAST_BITS, US_FIXED_PAD, US_SHOW_FADE + SF_STATE})
    EXPECT_EQ(get_u32(SCREEN + field), 0u) << field;
  EXPECT_EQ(get_u32(SCREEN + US_INPUT_PAD), u32(-1));
  EXPECT_EQ(get_u8(SCREEN + US_VISIBLE), 0);
  EXPECT_EQ(get_u8(SCREEN + US_ALL_PADS), 1);
  EXPECT_EQ(get_u8(SCREEN + US_NAVIGATION), 1);
  EXPECT_EQ(get_f32(SCREEN + US_TRANSITION_RATE), 2.0f);
  EXPECT_EQ(fade(US_PULSE_FADE, SF_STATE), u32(SF_RISING));
  EXPECT_EQ(level(US_PULSE_FADE), 0.75f);
  EXPECT_EQ(get_f32(SCREEN + US_PULSE_FADE + SF_RATE), 0.55f);
  EXPECT_EQ(level(US_SHOW_FADE), 0.0f);
  EXPECT_EQ(call<u32>(IS_HIDDEN, SCREEN), 1u);

  // The engine variable (one entry of the named-variable table) decides the byte.
  put_string(UI_FOCUS_DEBUG_VAR, "ShowFocus");
  put_u32(VARS_TABLE + 552, 1);
  put_string(VARS_TABLE + 556 + 12, "showfocus");
  put_u32(VARS_TABLE + 556 + 8, VAR_VALUE);
  for (u32 value : {0u, 5u}) {
    put_u32(VAR_VALUE, value);
    call<u32>(CTOR, SCREEN);
    EXPECT_EQ(get_u8(UI_FOCUS_DEBUG), value != 0 ? 1 : 0);
  }
}

TEST_F(Screen, ShowAndHide) {
  set_show(SF_FALLING, 0.6f);
  call<void>(SHOW, SCREEN);  // always from level 0
  EXPECT_EQ(fade(US_SHOW_FADE, SF_STATE), u32(SF_RISING));
  EXPECT_EQ(level(US_SHOW_FADE), 0.0f);
  EXPECT_EQ(get_f32(SCREEN + US_SHOW_FADE + SF_RATE), 2.0f);
  call<void>(UPDATE, SCREEN, 0.25f);
  EXPECT_EQ(level(US_SHOW_FADE), 0.5f);
  EXPECT_EQ(call<u32>(IS_SHOWN, SCREEN), 0u);
  call<void>(UPDATE, SCREEN, 0.25f);
  EXPECT_EQ(level(US_SHOW_FADE), 1.0f);  // exactly 1.0, still rising
  EXPECT_EQ(call<u32>(IS_SHOWN, SCREEN), 0u);
  call<void>(UPDATE, SCREEN, 0.25f);
  EXPECT_EQ(call<u32>(IS_SHOWN, SCREEN), 1u);

  // A hide from a fresh screen falls from 0 and settles through 4 and 5.
  call<u32>(CTOR, SCREEN);
  call<void>(HIDE, SCREEN);
  std::vector<u32> states;
  for (int i = 0; i < 4; ++i) {
    states.push_back(fade(US_SHOW_FADE, SF_STATE));
    call<void>(UPDATE, SCREEN, 0.1f);
  }
  EXPECT_EQ(states, (std::vector<u32>{3, 4, 5, 0}));
  EXPECT_EQ(call<u32>(IS_HIDDEN, SCREEN), 1u);

  // A hide during a hide leaves the fade alone; close clears the visible byte only when asked.
  set_show(SF_FALLING, 0.5f);
  put_f32(SCREEN + US_SHOW_FADE + SF_RATE, 7.0f);
  call<void>(SET_VISIBLE, SCREEN, 0x301u);
  EXPECT_EQ(get_u8(SCREEN + US_VISIBLE), 1);
  call<void>(CLOSE, SCREEN, 0u);
  EXPECT_EQ(get_f32(SCREEN + US_SHOW_FADE + SF_RATE), 7.0f);
  EXPECT_EQ(get_u8(SCREEN + US_VISIBLE), 1);
  set_show(SF_SHOWN, 1.0f);
  call<void>(CLOSE, SCREEN, 1u);
  EXPECT_EQ(fade(US_SHOW_FADE, SF_STATE), u32(SF_FALLING));
  EXPECT_EQ(get_f32(SCREEN + US_SHOW_FADE + SF_RATE), 2.0f);
  EXPECT_EQ(get_u8(SCREEN + US_VISIBLE), 0);
}

TEST_F(Screen, PulseRunsBetweenTheFloorAndFull) {
  call<void>(UPDATE, SCREEN, 0.5f);  // 0.75 + 0.275 passes 1.0: full, then set falling
  EXPECT_EQ(level(US_PULSE_FADE), 1.0f);
  EXPECT_EQ(fade(US_PULSE_FADE, SF_STATE), u32(SF_FALLING));
  call<void>(UPDATE, SCREEN, 0.5f);  // below the floor: back to it, rising
  EXPECT_EQ(level(US_PULSE_FADE), 0.75f);
  EXPECT_EQ(fade(US_PULSE_FADE, SF_STATE), u32(SF_RISING));
}

TEST_F(Screen, PadsAreReadWhenVisibleFromAQuarterShown) {
  const std::vector<u32> kids = children({0});
  put_u8(SCREEN + US_ALL_PADS, 0);
  put_u32(SCREEN + US_FIXED_PAD, pad_slot(1));
  pad[pad_slot(1)] = {1, {}, 0.0f, 0.0f, {0x20}};
  struct Case {
    u8 visible;
    f32 level;
    bool read;
  };
  for (const Case& k : {Case{1, 0.2f, false}, Case{1, 0.25f, true}, Case{0, 1.0f, false}}) {
    queries.clear();
    set_show(SF_SHOWN, k.level);
    put_u8(SCREEN + US_VISIBLE, k.visible);
    put_u32(SCREEN + US_LAST_BITS, 0);
    call<void>(UPDATE, SCREEN, 0.016f);
    EXPECT_EQ(!queries.empty(), k.read) << k.level;
    EXPECT_EQ(get_u32(SCREEN + US_LAST_BITS), k.read ? 0x20u : 0u);
  }
  // Children are updated whether or not input is read.
  EXPECT_EQ(calls_of(OP_UPDATE).size(), 3u);
  EXPECT_EQ(calls_of(OP_UPDATE)[0].element, kids[0]);
}

TEST_F(Screen, AllPadsStopAtTheFirstThatFired) {
  set_show(SF_SHOWN, 1.0f);
  put_u8(SCREEN + US_VISIBLE, 1);
  pad[pad_slot(0)] = {1, {}, 0.0f, 0.0f, {0x20}};
  pad[pad_slot(1)] = {1, {}, 0.0f, 0.0f, {0x40}};
  call<void>(UPDATE, SCREEN, 0.016f);
  for (auto [slot, op] : queries) EXPECT_EQ(slot, pad_slot(0)) << op;
  EXPECT_EQ(get_u32(SCREEN + US_LAST_BITS), 0x20u);
  pad[pad_slot(0)] = {};
  queries.clear();
  call<void>(UPDATE, SCREEN, 0.016f);
  EXPECT_EQ(queries.back().first, pad_slot(1));
  EXPECT_EQ(get_u32(SCREEN + US_LAST_BITS), 0x40u);
}

TEST_F(Screen, PadReadMapsDirectionsSticksAndButtons) {
  struct Case {
    std::vector<u32> directions;
    f32 vertical, horizontal;
    std::vector<u32> buttons;
    u32 bits;
  };
  const Case cases[] = {
      {{1, 8}, 0.0f, 0.0f, {}, 0x9},
      {{}, 0.4f, -0.2f, {}, 0x1 | 0x4},
      {{}, -0.4f, 0.2f, {}, 0x2 | 0x8},
      {{}, 0.0f, 0.0f, {0x4000, 0x10000, 0x40, 0x8000, 0x20000, 0x80, 0x10, 0x20, 0x800, 0x100, 0x400, 0x200},
       0x3cff0},
      {{}, 0.0f, 0.0f, {0x1000, 0x2}, 0},  // masks the screen never asks for
  };
  for (const Case& k : cases) {
    pad[pad_slot(0)] = {1, k.directions, k.vertical, k.horizontal, k.buttons};
    EXPECT_EQ(call<u32>(READ_PAD, pad_slot(0)), k.bits);
  }
}

TEST_F(Screen, FocusOperations) {
  const std::vector<u32> k = children({0, 1, 2});
  put_u8(k[2] + UE_HIDDEN, 1);
  call<void>(SET_FOCUS, SCREEN, k[0]);
  call<void>(SET_FOCUS, SCREEN, k[0]);  // the focused child again: nothing
  EXPECT_EQ(calls, (std::vector<Call>{{OP_FOCUS, k[0], 1, 0.0f}}));
  put_u32(k[0] + UE_FOCUS_STATE, 3);  // not told when its state is not 1
  calls.clear();
  call<void>(SET_FOCUS, SCREEN, k[1]);
  EXPECT_EQ(calls, (std::vector<Call>{{OP_FOCUS, k[1], 1, 0.0f}}));
  calls.clear();
  EXPECT_EQ(call<u32>(FOCUS_CHILD, SCREEN, 12), 0u);  // hidden
  EXPECT_EQ(call<u32>(FOCUS_CHILD, SCREEN, 99), 0u);
  EXPECT_EQ(focus(), k[1]);
  EXPECT_EQ(call<u32>(FOCUS_CHILD, SCREEN, 10), 1u);
  EXPECT_EQ(calls, (std::vector<Call>{{OP_FOCUS, k[1], 0, 0.0f}, {OP_FOCUS, k[0], 1, 0.0f}}));
  calls.clear();
  put_u32(k[0] + UE_FOCUS_STATE, 0);  // told whatever its state
  call<void>(CLEAR_FOCUS, SCREEN);
  EXPECT_EQ(calls, (std::vector<Call>{{OP_FOCUS, k[0], 0, 0.0f}}));
  EXPECT_EQ(focus(), 0u);
  call<void>(SET_FOCUS, SCREEN, 0u);
  EXPECT_EQ(calls.size(), 1u);

  // Removing through the screen tells the focused child; clearing tells nobody.
  call<void>(SET_FOCUS, SCREEN, k[1]);
  calls.clear();
  EXPECT_EQ(call<u32>(REMOVE, SCREEN, k[0]), 1u);
  EXPECT_EQ(call<u32>(REMOVE, SCREEN, k[0]), 0u);
  EXPECT_EQ(calls.size(), 0u);
  EXPECT_EQ(call<u32>(REMOVE, SCREEN, k[1]), 1u);
  EXPECT_EQ(calls, (std::vector<Call>{{OP_FOCUS, k[1], 0, 0.0f}}));
  EXPECT_EQ(focus(), 0u);
  EXPECT_EQ(call<u32>(ADD, SCREEN, k[1]), 1u);
  EXPECT_EQ(slot(SCREEN, 0), k[1]);
  call<void>(SET_FOCUS, SCREEN, k[1]);
  calls.clear();
  call<void>(CLEAR, SCREEN);
  EXPECT_EQ(focus(), 0u);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(slot(SCREEN, 2), 0u);
}

TEST_F(Screen, NavigationWrapsAndSkips) {
  const std::vector<u32> k = children({2, 5, 9});
  unfocusable.insert(k[1]);
  put_u32(SCREEN + US_FOCUS_LISTENER, LISTENER);
  struct Case {
    u32 from;
    std::vector<u32> directions;
    u32 to;
  };
  const Case cases[] = {{k[0], {2}, k[2]}, {k[2], {2}, k[0]}, {k[0], {1}, k[2]},
                        {k[2], {1, 2}, k[0]}, {0, {2}, k[0]}};
  for (const Case& c : cases) {
    put_u32(SCREEN + US_FOCUS, c.from);
    listened.clear();
    EXPECT_EQ(route(c.directions), 1u);
    EXPECT_EQ(focus(), c.to);
    const u32 from_id = c.from == 0 ? u32(-1) : get_u32(c.from + UE_ID);
    EXPECT_EQ(listened, (std::vector<std::array<u32, 3>>{{LISTENER, from_id, get_u32(c.to + UE_ID)}}));
  }
  // No focus: slot 0 is probed last; an element that is not a child starts before slot 0.
  const u32 first = probe(0, 30);
  put_u32(ui_node_slot(SCREEN, 0), first);
  EXPECT_EQ(call<u32>(NEXT_FOCUSABLE, SCREEN, 0u, 1u), k[0]);
  EXPECT_EQ(call<u32>(NEXT_FOCUSABLE, SCREEN, probe(40, 40), 1u), first);
  // The only focusable child keeps the focus, and the listener hears (id, id).
  unfocusable.insert({first, k[2]});
  put_u32(SCREEN + US_FOCUS, k[0]);
  listened.clear();
  route({2});
  EXPECT_EQ(focus(), k[0]);
  EXPECT_EQ(listened, (std::vector<std::array<u32, 3>>{{LISTENER, 12, 12}}));
  // Navigation off: nothing moves, nothing is heard.
  put_u8(SCREEN + US_NAVIGATION, 0);
  unfocusable.clear();
  listened.clear();
  route({2});
  EXPECT_EQ(focus(), k[0]);
  EXPECT_TRUE(listened.empty());
}

TEST_F(Screen, BitsAreOfferedInOrderToTheChildFocusedAtEachStep) {
  const std::vector<u32> k = children({0, 1});
  put_u32(SCREEN + US_FOCUS, k[0]);
  put_u32(SCREEN + US_INPUT_LISTENER, LISTENER);
  put_u32(SCREEN + US_FOCUS_LISTENER, LISTENER);
  handles[k[0]] = 0x1;
  moves_focus_to[k[0]] = k[1];  // its handler moves the focus on
  EXPECT_EQ(route({1}, {0x100, 0x10, 0x800, 0x20, 0x4000}), 1u);
  std::vector<std::pair<u32, u32>> offered;
  for (const Call& c : calls_of(OP_INPUT)) offered.push_back({c.element, c.arg});
  EXPECT_EQ(offered, (std::vector<std::pair<u32, u32>>{{k[0], 0x10}, {k[1], 0x1}, {k[1], 0x800}, {k[1], 0x100}}));
  // k[1] takes none of its bits: nothing was handled, so the focus moves back from k[1].
  EXPECT_EQ(focus(), k[0]);
  ASSERT_EQ(listened.size(), 2u);
  EXPECT_EQ(listened[0], (std::array<u32, 3>{LISTENER, 11, 10}));
  EXPECT_EQ(listened[1][1], 0x100u | 0x10 | 0x800 | 0x20 | 0x4000 | 0x1);

  // A child that handles the previous bit stops navigation; the input listener still hears all.
  handles[k[1]] = 0x1;
  moves_focus_to.clear();
  calls.clear();
  listened.clear();
  put_u32(SCREEN + US_FOCUS, k[1]);
  route({1});
  EXPECT_EQ(focus(), k[1]);
  ASSERT_EQ(listened.size(), 1u);
  EXPECT_EQ(listened[0][1], 0x1u);
  EXPECT_EQ(get_u32(SCREEN + US_INPUT_PAD), 0u);  // the pad slot's index query

  // Nothing fired, or no pad: 0 and nothing heard.
  listened.clear();
  EXPECT_EQ(route({}), 0u);
  EXPECT_EQ(call<u32>(ROUTE, SCREEN, 0u, 0.016f), 0u);
  EXPECT_TRUE(listened.empty());
}

// A screen or node no lookup found is a word of 0: every tree and screen operation given it
// reads and writes nothing of the page at address 0 and answers as for an empty node or a
// hidden screen (one line).
TEST_F(Screen, OperationsGivenNoScreenDoNothing) {
  constexpr u32 FIND = 0x293180, FIND_STUB = 0x29317c, CHILD_AT = 0x2931d0, CHILD_INDEX = 0x293200,
                ADD_CHILD = 0x293230, ON_ATTACH = 0x2932d0, REMOVE_CHILD = 0x293330,
                CLEAR_CHILDREN = 0x293370, DRAW = 0x28fdc0;
  const u32 child = probe(0, 7);
  pad[pad_slot(0)] = {1, {1}, 0.0f, 0.0f, {0x100}};
  struct Case {
    const char* what;
    std::function<u32()> op;
    u32 answer;
  };
  const Case cases[] = {
      {"find child", [&] { return call<u32>(FIND, 0u, 7); }, 0},
      {"find child (its stub)", [&] { return call<u32>(FIND_STUB, 0u, 7); }, 0},
      {"child at", [&] { return call<u32>(CHILD_AT, 0u, 3); }, 0},
      {"child index", [&] { return call<u32>(CHILD_INDEX, 0u, child); }, u32(-1)},
      {"add child", [&] { return call<u32>(ADD_CHILD, 0u, child); }, 0},
      {"screen's add child", [&] { return call<u32>(ADD, 0u, child); }, 0},
      {"remove child", [&] { return call<u32>(REMOVE_CHILD, 0u, child); }, 0},
      {"screen's remove child", [&] { return call<u32>(REMOVE, 0u, child); }, 0},
      {"clear children", [&] { return call<void>(CLEAR_CHILDREN, 0u), 0u; }, 0},
      {"screen's clear children", [&] { return call<void>(CLEAR, 0u), 0u; }, 0},
      {"on attach", [&] { return call<void>(ON_ATTACH, 0u), 0u; }, 0},
      {"node update", [&] { return call<void>(NODE_UPDATE, 0u, 0.1f), 0u; }, 0},
      {"node draw", [&] { return call<void>(NODE_DRAW, 0u, 1.0f), 0u; }, 0},
      {"screen update", [&] { return call<void>(UPDATE, 0u, 0.1f), 0u; }, 0},
      {"screen draw", [&] { return call<void>(DRAW, 0u, 1.0f), 0u; }, 0},
      {"show", [&] { return call<void>(SHOW, 0u), 0u; }, 0},
      {"hide", [&] { return call<void>(HIDE, 0u), 0u; }, 0},
      {"close", [&] { return call<void>(CLOSE, 0u, 1u), 0u; }, 0},
      {"is hidden", [&] { return call<u32>(IS_HIDDEN, 0u); }, 1},
      {"is shown", [&] { return call<u32>(IS_SHOWN, 0u); }, 0},
      {"set visible", [&] { return call<void>(SET_VISIBLE, 0u, 1u), 0u; }, 0},
      {"set focus", [&] { return call<void>(SET_FOCUS, 0u, child), 0u; }, 0},
      {"clear focus", [&] { return call<void>(CLEAR_FOCUS, 0u), 0u; }, 0},
      {"focus child", [&] { return call<u32>(FOCUS_CHILD, 0u, 7); }, 0},
      {"next focusable", [&] { return call<u32>(NEXT_FOCUSABLE, 0u, child, 0u); }, child},
      {"route input", [&] { return call<u32>(ROUTE, 0u, pad_slot(0), 0.016f); }, 0},
      {"read no pad", [&] { return call<u32>(READ_PAD, 0u); }, 0},
  };
  testing::internal::CaptureStderr();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::low_page_plant();
    calls.clear();
    EXPECT_EQ(k.op(), k.answer);
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
    EXPECT_TRUE(calls.empty()) << "nothing was called";
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("[ui] ui_node_find_child given no node"), std::string::npos) << said;
}

// A step of no time (0, or a negative or NaN time, which counts as none) keeps both fades
// where they are, and the children are stepped with no time either.
TEST_F(Screen, StepsOfNoTimeKeepTheFadesWhereTheyAre) {
  const u32 child = children({0})[0];
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  for (f32 dt : {0.0f, -0.5f, -std::numeric_limits<f32>::infinity(), nan}) {
    SCOPED_TRACE(dt);
    set_show(SF_RISING, 0.5f);
    put_u32(SCREEN + US_PULSE_FADE + SF_STATE, u32(SF_FALLING));
    put_f32(SCREEN + US_PULSE_FADE + SF_LEVEL, 0.9f);
    calls.clear();
    call<void>(UPDATE, SCREEN, dt);
    EXPECT_EQ(fade(US_SHOW_FADE, SF_STATE), u32(SF_RISING));
    EXPECT_EQ(level(US_SHOW_FADE), 0.5f);
    EXPECT_EQ(fade(US_PULSE_FADE, SF_STATE), u32(SF_FALLING));
    EXPECT_EQ(level(US_PULSE_FADE), 0.9f);
    const std::vector<Call> updates = calls_of(OP_UPDATE);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].element, child);
    EXPECT_EQ(updates[0].value, 0.0f);
  }
}

}  // namespace ui_screen_test
}  // namespace front_end_test
