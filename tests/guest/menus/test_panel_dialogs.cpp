// The confirm, choice, cross-fade and settings panels on their screens: what an open shows and
// loads, how input and activations reach the listener or the game state.
#include "guest/game_state/game_state.h"
#include "tests/guest/menus/panels_fixture.h"

namespace panels_test {
namespace panel_dialogs_test {

// Guest address at which the fixtures construct the panel under test. One test holds one panel, so
// the classes can share it.
constexpr u32 P = 0x580000;
constexpr u32 LISTENER = 0x5d6000, LISTENER_VT = 0x5d6100;
constexpr u32 RUMBLE_EFFECTS = 0x3cfd00;  // pad 0's ten {motor, time, strength}, then pad 1's

// Shared ground for the four panel fixtures. The listener is a guest object whose table has
// TEST_OP in its third word, so a panel that reports through that slot leaves a recorded call, and
// told() reads the reported values back in call order.
class Dialogs : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    put_u32(LISTENER, LISTENER_VT);
    put_vtable(LISTENER_VT, {0, 0, TEST_OP});
  }
  // The listener's calls: the value each was given.
  std::vector<u32> told() const {
    std::vector<u32> v;
    for (const Call& k : calls_of(TEST_OP)) v.push_back(k.a1);
    return v;
  }
  u32 focused(u32 node) { return get_u32(node + US_FOCUS); }
  // A list control with `count` items.
  u32 list(u32 node, s32 id, u32 count) {
    // The child is made first because the count is written into the control itself; the caller
    // gets its address to set or read the index later.
    const u32 e = child(node, id);
    put_u32(e + UCH_COUNT, count);
    return e;
  }
  // Returns the notices sent to one child, in call order. Comparing the whole vector also proves
  // that nothing else was sent, while back() looks at the latest notice and allows earlier ones.
  std::vector<u32> notices(u32 e) {
    std::vector<u32> v;
    for (const Call& k : calls_of(CHILD_NOTICE))
      if (k.a0 == e) v.push_back(k.a1);
    return v;
  }
};

// ---- ConfirmPanel ----

class Confirm : public Dialogs {
 protected:
  // Builds the screen and its children first, then runs the constructor on P without opening the
  // panel. A test can therefore set texts or a listener before the open, which is the order the
  // first test depends on.
  void SetUp() override {
    Dialogs::SetUp();
    node = screen(CFP_SCREEN);
    title = child(node, 10), message = child(node, 10004), yes = child(node, 11), no = child(node, 12);
    call<u32>(0x2de130, P);
  }
  u32 node = 0, title = 0, message = 0, yes = 0, no = 0;
};

// Setters called before the open can only store into the panel; the open then copies the stored
// texts to the title and message children and fills in the answers itself. So the child texts
// checked after the open prove the copy, not the setter.
TEST_F(Confirm, OpenFocusesTheSecondAnswerAndShowsTheStoredTexts) {
  EXPECT_EQ(get_u32(P + SPN_VTABLE), CFP_VT);
  EXPECT_EQ(get_u32(P + SPN_SCREEN_ID), 25u);
  EXPECT_EQ(get_u8(P + CFP_TWO_ANSWERS), 1);
  // The owner sets the texts through the class table before the first open (no screen yet).
  call<void>(get_u32(CFP_VT + CFP_OP_SET_TITLE_ID), P, 3, 11u);
  call<void>(get_u32(CFP_VT + CFP_OP_SET_MESSAGE_ID), P, 3, 10u);
  EXPECT_EQ(get_u32(P + CFP_TITLE), str(3, 11));
  EXPECT_EQ(get_u32(P + CFP_MESSAGE), str(3, 10));
  call<void>(get_u32(CFP_VT + SPN_OP_OPEN), P);
  EXPECT_EQ(focused(node), no);
  EXPECT_EQ(get_u32(title + SPN_CHILD_TEXT), str(3, 11));
  EXPECT_EQ(get_u32(message + SPN_CHILD_TEXT), str(3, 10));
  EXPECT_EQ(get_u32(yes + SPN_CHILD_TEXT), str(3, 8));
  EXPECT_EQ(get_u32(no + SPN_CHILD_TEXT), str(3, 9));
  // The first answer got exactly one notice, 0. For the second only the last one is checked, which
  // is 1 because the open leaves the focus there.
  EXPECT_EQ(notices(yes), (std::vector<u32>{0}));
  EXPECT_EQ(notices(no).back(), 1u);
  // Mode 0 blanks both answers.
  call<void>(get_u32(CFP_VT + CFP_OP_SET_ANSWERS), P, 0u);
  EXPECT_EQ(get_u32(yes + SPN_CHILD_TEXT), 0u);
  EXPECT_EQ(get_u32(no + SPN_CHILD_TEXT), 0u);
  // Notice 3 replaces the 0 and 1 of the open, so in mode 0 neither answer keeps its focused or
  // unfocused look.
  EXPECT_EQ(notices(yes).back(), 3u);
  EXPECT_EQ(notices(no).back(), 3u);
}

TEST_F(Confirm, InputMovesTheFocusOrReportsTheFocusedAnswer) {
  call<void>(get_u32(CFP_VT + CFP_OP_SET_LISTENER), P, LISTENER);
  call<void>(0x2de180, P);
  set_shown(node);
  // Each case plants a focus, sends one mask and states the focus and the reports that follow. Bit
  // 0x4 goes to the first answer and 0x8 to the second; 0x100 reports 1 from the first and 0 from
  // the second. With 0x104 the move is taken and the accept is dropped, so nothing is told.
  struct Case {
    u32 mask;
    u32 focus_before, focus_after;
    std::vector<u32> told;
  } cases[] = {
      {0x4 | 0x100, no, yes, {}},  // the first matching bit wins
      {0x8, yes, no, {}},
      {0x100, no, no, {0}},
      {0x100, yes, yes, {1}},
      {0x100, title, title, {}},  // another child: nothing
      {0x800, no, no, {}},        // not the panel's to handle
  };
  for (const Case& k : cases) {
    // Cleared for each case, as told() reads the whole record and would otherwise repeat the
    // reports of the cases before.
    calls.clear();
    // Written straight into the node, so the starting focus does not depend on where the previous
    // case left it.
    put_u32(node + US_FOCUS, k.focus_before);
    input(node, k.mask);
    EXPECT_EQ(focused(node), k.focus_after) << k.mask;
    EXPECT_EQ(told(), k.told) << k.mask;
  }
  // The state is still fully shown: neither a reported answer nor the 0x800 bit closes this panel
  // by itself.
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 2u);
  // In mode 0 nothing reaches the listener.
  call<void>(0x2de3c0, P, 0u);
  calls.clear();
  // The focus starts on the first answer so that 0x8 would have somewhere to go. That it stays
  // there shows mode 0 stops focus moves as well as reports.
  put_u32(node + US_FOCUS, yes);
  input(node, 0x100);
  input(node, 0x8);
  EXPECT_EQ(told(), std::vector<u32>{});
  EXPECT_EQ(focused(node), yes);
}

TEST_F(Confirm, WithoutTheFirstAnswerTheSecondIsLeftAlone) {
  call<void>(0x2de180, P);
  // Children are found by id, so a changed id makes the lookup of 11 fail while the element stays
  // on the screen.
  put_u32(yes + UE_ID, 99);
  // A marker that is neither blank nor the normal answer text, so any write by the call below
  // would show.
  put_u32(no + SPN_CHILD_TEXT, 0x1234);
  calls.clear();
  call<void>(0x2de3c0, P, 1u);
  EXPECT_EQ(get_u32(no + SPN_CHILD_TEXT), 0x1234u);
  EXPECT_TRUE(calls_of(CHILD_NOTICE).empty());
  // Texts without their children are only stored.
  put_u32(title + UE_ID, 98), put_u32(message + UE_ID, 97);
  call<void>(0x2de380, P, 0x4444u);
  call<void>(0x2de300, P, 0x5555u);
  EXPECT_EQ(get_u32(P + CFP_TITLE), 0x4444u);
  EXPECT_EQ(get_u32(P + CFP_MESSAGE), 0x5555u);
  // The child still has the 0 from before the call, so 0x4444 went no further than the panel's own
  // field.
  EXPECT_EQ(get_u32(title + SPN_CHILD_TEXT), 0u);
}

// ---- ChoicePanel ----

class Choice : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    node = screen(CHP_SCREEN);
    // Filled in id order, so choices[i] is at once the child for difficulty i and the one whose
    // accept reports i.
    for (s32 id : {10, 11, 12}) choices.push_back(child(node, id));
    message = child(node, 10004);
    call<u32>(0x2e58d0, P);
  }
  u32 node = 0, message = 0;
  std::vector<u32> choices;
};

// Difficulties 0 to 2 pick a choice by index. For 5 and -1 no choice matches, and the open must
// leave the focus where it was.
TEST_F(Choice, OpenFocusesTheChoiceOfTheDifficultyAndShowsTheMessage) {
  EXPECT_EQ(get_u32(P + SPN_VTABLE), CHP_VT);
  call<void>(get_u32(CHP_VT + CHP_OP_SET_MESSAGE), P, 3, 41u);
  EXPECT_EQ(get_u32(P + CHP_TEXT), str(3, 41));
  struct Case {
    s32 difficulty;
    u32 focus;
  } cases[] = {{0, choices[0]}, {1, choices[1]}, {2, choices[2]}, {5, message}, {-1, message}};
  for (const Case& k : cases) {
    put_u32(GST_W08, u32(k.difficulty));
    // The focus starts on the message and its text is emptied, so an out of range difficulty shows
    // as an untouched focus, and each open has to write the text again.
    put_u32(node + US_FOCUS, message);
    put_u32(message + SPN_CHILD_TEXT, 0);
    call<void>(get_u32(CHP_VT + SPN_OP_OPEN), P);
    EXPECT_EQ(focused(node), k.focus) << k.difficulty;
    EXPECT_EQ(get_u32(message + SPN_CHILD_TEXT), str(3, 41));
  }
}

TEST_F(Choice, AcceptReportsTheFocusedChoiceRequestsTheSoundAndCloses) {
  call<void>(get_u32(CHP_VT + CHP_OP_SET_LISTENER), P, LISTENER);
  EXPECT_EQ(get_u32(P + CHP_LISTENER), LISTENER);
  // The listener gets the index of the focused choice, or the difficulty if nothing is focused:
  // with focus -1 and difficulty 1 it is told 1. An accept requests sound bit 1 and its close adds
  // bit 2, giving 3; the back bit alone gives 2 and no report.
  struct Case {
    u32 mask;
    s32 focus;  // index into the choices, -1 none
    s32 difficulty;
    std::vector<u32> told;
    u32 sound;
  } cases[] = {{0x100, 2, 0, {2}, 1 | 2},          {0x100, 0, 2, {0}, 1 | 2},
               {0x100 | 0x800, 1, 0, {1}, 1 | 2},  // the close bit is not looked at
               {0x100, -1, 1, {1}, 1 | 2},          // no focus: the difficulty
               {0x800, 2, 0, {}, 2}};
  for (const Case& k : cases) {
    calls.clear();
    put_u32(GST_W08, u32(k.difficulty));
    // Reopened for each case because the one before left the panel closing. The focus has to be
    // written after this, since the open sets it from the difficulty: in the first case it picks
    // choice 0, which is then replaced by choice 2.
    call<void>(0x2e5920, P);
    set_shown(node);
    put_u32(SPN_PENDING_SOUND, 0);
    if (k.focus >= 0) put_u32(node + US_FOCUS, choices[u32(k.focus)]);
    else put_u32(node + US_FOCUS, 0);
    input(node, k.mask);
    EXPECT_EQ(told(), k.told) << k.mask;
    EXPECT_EQ(get_u32(SPN_PENDING_SOUND), k.sound);
    EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);  // closing
  }
  // Without a listener an accepted choice still closes the panel with its sound.
  put_u32(P + CHP_LISTENER, 0);
  calls.clear();
  call<void>(0x2e5920, P);
  set_shown(node);
  put_u32(SPN_PENDING_SOUND, 0);
  input(node, 0x100);
  EXPECT_TRUE(told().empty());
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 1u | 2u);  // accept, then the close's own request
  // An update of zero seconds plays the pending request without moving the fade on, so the state
  // below is still closing. Two bits are pending, yet a single sound, 43, is played.
  EXPECT_EQ(call<u32>(0x2dcff0, P, 0.0f), 1u);
  EXPECT_EQ(sounds(), (std::vector<s32>{43}));
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);
}

// ---- CrossFadePanel ----

class CrossFade : public Dialogs {
 protected:
  // Children 1, 2 and 22 exist and 21 is left out, so the tests also cover an optional child that
  // is absent. The reverse table has to be planted because the input handler picks its case from
  // guest memory by the fade state.
  void SetUp() override {
    Dialogs::SetUp();
    node = screen(XFP_SCREEN);
    sw = list(node, 10, 3);
    c1 = child(node, 1), c2 = child(node, 2), c22 = child(node, 22);
    call<u32>(0x2ddc20, P);
    // The reverse table: states 1 and 2 fall, 3 and 4 rise, 0 and 5 join the routine's end.
    put_words(XFP_REVERSE_TABLE, {0x2de010, XFP_CASE_FALL, XFP_CASE_FALL, XFP_CASE_RISE,
                                  XFP_CASE_RISE, 0x2de010});
  }
  u32 node = 0, sw = 0, c1 = 0, c2 = 0, c22 = 0;
};

TEST_F(CrossFade, ConstructorAndOpenSetTheSwitchAndTheFullCrossFade) {
  EXPECT_EQ(get_u32(P + SPN_VTABLE), XFP_VT);
  // An owner of -1 stands for no particular pad, which is why the open below turns on input from
  // all pads.
  EXPECT_EQ(get_u32(P + SPN_OWNER), 0xffffffffu);
  EXPECT_EQ(get_f32(P + XFP_FADE + SF_SCALE), 1.0f);
  EXPECT_EQ(get_u8(P + XFP_PAIR), 0);
  put_u8(GST_FLAG_BYTE, 1);
  call<void>(get_u32(XFP_VT + SPN_OP_OPEN), P);
  EXPECT_EQ(get_u32(sw + UCH_INDEX), 1u);
  EXPECT_EQ(focused(node), sw);
  EXPECT_EQ(get_u32(sw + UE_LISTENER), P + SPN_ACTIVATE_CB);
  EXPECT_EQ(get_u8(node + US_ALL_PADS), 1);  // every pad
  EXPECT_EQ(get_u8(P + XFP_PAIR), 1);
  EXPECT_EQ(get_u32(P + XFP_FADE + SF_STATE), 2u);
  EXPECT_EQ(get_f32(P + XFP_FADE + SF_LEVEL), 1.0f);
  EXPECT_EQ(get_f32(P + XFP_FADE + SF_RATE), 1.5f);
  // The open hides these children, yet the panel's draw still draws them itself, each with its
  // share of the cross-fade.
  for (u32 e : {c1, c2, c22}) EXPECT_EQ(get_u8(e + UE_HIDDEN), 1);
}

TEST_F(CrossFade, WithoutBothPairsTheOpenLeavesTheFadeAlone) {
  // With child 2 renumbered the lookup fails, although 1 and 22 are still there: 22 does not stand
  // in for 2. The open then starts no fade and leaves child 1 visible.
  put_u32(c2 + UE_ID, 7);
  call<void>(0x2ddc70, P);
  EXPECT_EQ(get_u8(P + XFP_PAIR), 0);
  EXPECT_EQ(get_u32(P + XFP_FADE + SF_STATE), 0u);
  EXPECT_EQ(get_u8(c1 + UE_HIDDEN), 0);
}

TEST_F(CrossFade, DrawFadesThePairsAgainstEachOtherAtThePanelsOpacity) {
  call<void>(0x2ddc70, P);
  put_u32(node + US_SHOW_FADE, 2), put_f32(node + US_SHOW_FADE + 4, 0.5f);  // opacity 0.5
  // An uneven level tells the two sides apart. Child 1 gets 0.5 * 0.25 = 0.125, and children 2 and
  // 22 get 0.5 * (1 - 0.25) = 0.375.
  put_f32(P + XFP_FADE + SF_LEVEL, 0.25f);
  calls.clear();
  call<void>(get_u32(XFP_VT + SPN_OP_DRAW), P, 2.0f);
  // Keeps the order of the calls, so the comparison also proves that each alpha is set before its
  // own child is drawn.
  std::vector<Call> parts;
  for (const Call& k : calls)
    if (k.op == CHILD_ALPHA || k.op == CHILD_DRAW) parts.push_back(k);
  // Child 21 is missing: only 1, 2 and 22.
  EXPECT_EQ(parts, (std::vector<Call>{{CHILD_ALPHA, c1, 0, 0, 0.125f}, {CHILD_DRAW, c1, 0, 0, 2.0f},
                                      {CHILD_ALPHA, c2, 0, 0, 0.375f}, {CHILD_DRAW, c2, 0, 0, 2.0f},
                                      {CHILD_ALPHA, c22, 0, 0, 0.375f}, {CHILD_DRAW, c22, 0, 0, 2.0f}}));
  EXPECT_EQ(calls_of(NODE_DRAW).size(), 1u);
}

TEST_F(CrossFade, OnlyTheAcceptBitAloneReversesTheFadeByTheGuestTable) {
  call<void>(0x2ddc70, P);
  set_shown(node);
  // The mask must equal 0x100, so 0x101 changes nothing. States 1 and 2 turn to 3, and states 3
  // and 4 turn to 1. States 0 and 5 go to the routine's end, and 7 lies past the six table
  // entries; these leave the state alone and request no sound.
  struct Case {
    u32 state, mask, state_after, sound;
  } cases[] = {{2, 0x100, 3, 1}, {1, 0x100, 3, 1}, {3, 0x100, 1, 1}, {4, 0x100, 1, 1},
               {0, 0x100, 0, 0}, {5, 0x100, 5, 0}, {7, 0x100, 7, 0}, {2, 0x101, 2, 0}};
  for (const Case& k : cases) {
    put_u32(SPN_PENDING_SOUND, 0);
    put_u32(P + XFP_FADE + SF_STATE, k.state);
    input(node, k.mask);
    EXPECT_EQ(get_u32(P + XFP_FADE + SF_STATE), k.state_after) << k.state << " " << k.mask;
    EXPECT_EQ(get_u32(SPN_PENDING_SOUND), k.sound);
  }
  // The back bit still closes through the base.
  input(node, 0x800 | 0x100);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);
  // Only the close's bit is pending. The accept bit was set too, but not alone, so it added no
  // sound of its own.
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 2u);
  // A case outside the routine is entered as guest code with the panel.
  put_u32(XFP_REVERSE_TABLE + 20, TEST_OP2);
  put_u32(P + XFP_FADE + SF_STATE, 5);
  // Byte 20 of the table is entry 5, which matches the planted state. The handler is called
  // directly here, as the screen is already closing.
  call<void>(0x2ddf80, P, 0x100u);
  EXPECT_EQ(calls_of(TEST_OP2).size(), 1u);
  EXPECT_EQ(calls_of(TEST_OP2)[0].a0, P);
}

TEST_F(CrossFade, UpdateMovesTheCrossFadeAndActivationStoresTheSwitch) {
  call<void>(0x2ddc70, P);
  set_shown(node);
  // State 3 falls: from the open's level of 1.0, half a second at 1.5 per second leaves 1.0 - 0.75
  // = 0.25.
  put_u32(P + XFP_FADE + SF_STATE, 3);
  EXPECT_EQ(call<u32>(get_u32(XFP_VT + SPN_OP_UPDATE), P, 0.5f), 1u);
  EXPECT_EQ(get_f32(P + XFP_FADE + SF_LEVEL), 0.25f);  // 1.5 per second
  // Index 2 shows that any nonzero index is stored as 1, not as itself. The order 2, 0, 1 makes
  // the flag change at each step after the first.
  for (u32 index : {2u, 0u, 1u}) {
    put_u32(sw + UCH_INDEX, index);
    put_u32(SPN_PENDING_SOUND, 0);
    activate(sw);
    EXPECT_EQ(get_u8(GST_FLAG_BYTE), index != 0 ? 1 : 0);
    EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 4u);
  }
  put_u32(SPN_PENDING_SOUND, 0);
  // Child 11 is not the switch, so its activation requests no sound.
  call<void>(0x2de030, P, 11);
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 0u);
  // The listener is told 0; without one nothing happens.
  call<void>(0x2de100, P);
  EXPECT_TRUE(told().empty());
  call<void>(get_u32(XFP_VT + 104), P, LISTENER);
  call<void>(0x2de100, P);
  EXPECT_EQ(told(), (std::vector<u32>{0}));
}

// ---- SettingsPanel ----

class Settings : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    node = screen(SETP_SCREEN);
    output = list(node, 10, 3), level = child(node, 11), prompt = list(node, 12, 3),
    vibration = list(node, 13, 2);
    // Ten steps make one step worth 0.1 of the level, the scale behind the numbers in the tests
    // below.
    put_u32(level + SETP_STEPS, 10);
    call<u32>(0x2b5bb0, P);
  }
  // One field of one effect: 120 bytes per pad, 12 per effect, with the time at 4 and the strength
  // at 8. effect(1, 0, 4) reads at offset 124, the time left of pad 1's first effect.
  f32 effect(u32 pad, u32 i, u32 field) { return get_f32(RUMBLE_EFFECTS + 120 * pad + 12 * i + field); }
  u32 node = 0, output = 0, level = 0, prompt = 0, vibration = 0;
};

TEST_F(Settings, OpenLoadsTheControlsFromTheGameState) {
  EXPECT_EQ(get_u32(P + SPN_VTABLE), SETP_VT);
  // The step is the level times ten, rounded with halves away from zero: 0.25 gives 2.5 and then
  // 3, -0.25 gives -3, and 0.34 gives 3.4 and then 3. A negative level is not raised to 0.
  struct Case {
    u32 output_index, vibration;
    f32 level;
    u32 step;
  } cases[] = {{1, 1, 0.25f, 3}, {2, 0, 0.0f, 0}, {0, 1, -0.25f, u32(-3)}, {1, 0, 0.34f, 3}};
  for (const Case& k : cases) {
    put_u32(GST_W60, k.output_index);
    put_u8(GST_B8D, u8(k.vibration));
    put_f32(GST_F64, k.level);
    call<void>(get_u32(SETP_VT + SPN_OP_OPEN), P);
    EXPECT_EQ(get_u32(output + UCH_INDEX), k.output_index);
    EXPECT_EQ(get_u32(vibration + UCH_INDEX), k.vibration);
    EXPECT_EQ(get_u32(level + SETP_STEP), k.step) << k.level;
    EXPECT_EQ(get_u32(level + SETP_WORD192), 0u);
    EXPECT_EQ(get_u32(level + SETP_WORD196), 1u);
  }
  EXPECT_EQ(focused(node), output);
  for (u32 e : {output, level, vibration}) EXPECT_EQ(get_u32(e + UE_LISTENER), P + SPN_ACTIVATE_CB);
  // The open does not hook the prompt list to the panel's activation callback, unlike the other
  // three controls.
  EXPECT_EQ(get_u32(prompt + UE_LISTENER), 0u);
}

TEST_F(Settings, EachChangeIsWrittenToTheGameStateAtOnce) {
  call<void>(0x2b5c50, P);
  // Set after the open, which would otherwise overwrite the controls from the game state. Step 3
  // of 10 reads back as 0.3.
  put_u32(level + SETP_STEP, 3);
  put_u32(output + UCH_INDEX, 2);
  EXPECT_EQ(call<f32>(0x2b5e30, P, 11), 0.3f);
  activate(level);
  EXPECT_EQ(get_f32(GST_F64), 0.3f);
  activate(output);
  EXPECT_EQ(get_u32(GST_W60), 2u);
  // The prompt is stored the other way round: index 0 gives 1, and any other index gives 0. The
  // handler is called directly because the open sets no listener on this control.
  for (u32 index : {0u, 2u, 1u}) {
    put_u32(prompt + UCH_INDEX, index);
    call<void>(0x2b5e70, P, 12);
    EXPECT_EQ(get_u8(GST_B90), index == 0 ? 1 : 0);
  }
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 4u);
  put_u32(SPN_PENDING_SOUND, 0);
  call<void>(0x2b5e70, P, 14);
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 0u);
}

TEST_F(Settings, VibrationOnShakesThePanelsPadAndOffOrCloseStopsBothPads) {
  call<void>(0x2b5c50, P);
  set_shown(node);
  // The shake goes to the pad that last gave input, so the checks below look at pad 1's effects.
  put_u32(node + US_INPUT_PAD, 1);  // the pad that gave the last input
  put_u32(vibration + UCH_INDEX, 1);
  activate(vibration);
  EXPECT_EQ(get_u8(GST_B8D), 1);
  EXPECT_EQ(get_u32(RUMBLE_EFFECTS + 120 + 0), 1u);  // motor 1 of pad 1
  EXPECT_EQ(effect(1, 0, 4), 1.0f);
  EXPECT_EQ(effect(1, 0, 8), 0.5f);
  // The update advances the effects before the screen.
  EXPECT_EQ(call<u32>(get_u32(SETP_VT + SPN_OP_UPDATE), P, 0.25f), 1u);
  // 1.0 less the 0.25 seconds of the update.
  EXPECT_EQ(effect(1, 0, 4), 0.75f);
  put_u32(vibration + UCH_INDEX, 0);
  // Switching off clears the time left at once instead of letting the effect run out.
  activate(vibration);
  EXPECT_EQ(get_u8(GST_B8D), 0);
  EXPECT_EQ(effect(1, 0, 4), 0.0f);
  // Switched on again, then the page closes: every effect stops.
  put_u32(vibration + UCH_INDEX, 1);
  activate(vibration);
  EXPECT_EQ(effect(1, 0, 4), 1.0f);
  call<void>(get_u32(SETP_VT + SPN_OP_CLOSE), P);
  EXPECT_EQ(effect(1, 0, 4), 0.0f);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);
}

}  // namespace panel_dialogs_test
}  // namespace panels_test
