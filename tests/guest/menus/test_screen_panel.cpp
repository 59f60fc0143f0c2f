// The screen panel base and its host form: construction, the screen's look-up and listeners,
// the owner's pad, update, draw, close and hide, the one sound per frame, sub-panels and the
// opacity blend, the destructors.
#include "tests/guest/menus/panels_fixture.h"

namespace panels_test {
namespace screen_panel_test {

// P is the plain panel SetUp builds. Q is a second panel, used as the host's sub-panel in the host
// tests. H is the host. They are fixed guest addresses 0x1000 apart, so the objects can't overlap.
constexpr u32 P = 0x580000, Q = 0x581000, H = 0x582000;
constexpr s32 ID = 77, ID_Q = 78;

class ScreenPanel : public PanelTest {
 protected:
  // The screen exists before the panel is built, yet the constructor doesn't look it up: the
  // panel's node word stays 0 until SP_OPEN runs, so tests that need the node must open first.
  void SetUp() override {
    PanelTest::SetUp();
    node = screen(ID);
    call<u32>(fn::SP_CTOR, P, ID, 0);
  }
  u32 node = 0;
};

TEST_F(ScreenPanel, ConstructorWritesTheFieldsAndTheThreeListeners) {
  // Distinct words are planted at the two member-pointer sources, so the checks below can tell
  // that the constructor copied the first and third words of each: 1 and 3, 7 and 9.
  put_words(SPN_PMF_ACTIVATE, {1, 2, 3});
  put_words(SPN_PMF_FOCUS, {7, 8, 9});
  EXPECT_EQ(call<u32>(fn::SP_CTOR, Q, 5, -1), Q);
  EXPECT_EQ(get_u32(Q + SPN_VTABLE), SPN_VT);
  EXPECT_EQ((std::vector<u32>{get_u32(Q + SPN_SOUND1), get_u32(Q + SPN_SOUND2), get_u32(Q + SPN_SOUND4),
                              get_u32(Q + SPN_OWNER), get_u32(Q + SPN_SCREEN_ID), get_u32(Q + SPN_NODE)}),
            (std::vector<u32>{43, 44, 45, 0xffffffff, 5, 0}));
  // The columns are the callback's offset in the panel, its vtable, and the first and third words
  // of its member pointer. The input callback takes nothing from the planted words: it holds 0 and
  // the address of a forwarder.
  const u32 cb[3][4] = {{SPN_ACTIVATE_CB, SPN_CB_VT, 1, 3}, {SPN_INPUT_CB, SPN_CB_VT, 0, fn::SP_FWD76},
                        {SPN_FOCUS_CB, SPN_CB_VT2, 7, 9}};
  for (const auto& k : cb) {
    EXPECT_EQ(get_u32(Q + k[0] + PNL_CB_VTABLE), k[1]);
    EXPECT_EQ(get_u32(Q + k[0] + PNL_CB_TARGET), Q);
    EXPECT_EQ(get_u32(Q + k[0] + PNL_CB_PMF), k[2]);
    EXPECT_EQ(get_u32(Q + k[0] + PNL_CB_PMF + 8), k[3]);
  }
}

TEST_F(ScreenPanel, OpenFindsTheScreenHooksTheListenersAndShowsIt) {
  call<void>(fn::SP_OPEN, P);
  EXPECT_EQ(get_u32(P + SPN_NODE), node);
  EXPECT_EQ(get_u32(node + US_INPUT_LISTENER), P + SPN_INPUT_CB);
  EXPECT_EQ(get_u32(node + US_FOCUS_LISTENER), P + SPN_FOCUS_CB);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 1u);
  EXPECT_EQ(get_f32(node + US_SHOW_FADE + SF_RATE), 4.0f);
  EXPECT_EQ(get_u8(node + US_VISIBLE), 1);
  EXPECT_EQ(get_u8(P + SPN_OPENED), 1);
  // A second open keeps the node it has (no look-up) and starts the show again.
  put_u32(UI_SCREEN_TABLE, 0);
  // With the screen table zeroed, a fresh look-up would find nothing. Setting the fade to shown
  // and the opened byte to 0 means the 1s read afterwards must come from the second open.
  set_shown(node);
  put_u8(P + SPN_OPENED, 0);
  call<void>(fn::SP_OPEN, P);
  EXPECT_EQ(get_u32(P + SPN_NODE), node);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 1u);
  EXPECT_EQ(get_u8(P + SPN_OPENED), 1);
}

TEST_F(ScreenPanel, OwnerKeyChoosesThePadTheScreenReads) {
  player(0, 7, 0x5d5000, 1);
  call<void>(fn::SP_OPEN, P);
  struct Case {
    s32 key;
    u8 all_pads;
    // The slot is 28 bytes into the pad device plus 48 for each pad, so pad 1 lies at +76. The
    // attach test further down has a player on pad 0 and expects +28.
    u32 pad_slot;
  } cases[] = {{0, 0, 0},
               {-1, 1, 0},
               {7, 0, PAD_DEVICE_ADDRESS + 28 + 48},  // pad 1 of the player with key 7
               {9, 0, 0}};                           // no such player: the default pad
  for (const Case& k : cases) {
    // Both fields get junk first, because two cases expect zeros in both: an unwritten field would
    // then show up instead of passing as a zero.
    put_u32(node + US_FIXED_PAD, 0xdead);
    put_u8(node + US_ALL_PADS, 9);
    call<void>(fn::SP_SET_OWNER, P, k.key);
    EXPECT_EQ(get_u32(P + SPN_OWNER), u32(k.key));
    EXPECT_EQ(get_u8(node + US_ALL_PADS), k.all_pads) << k.key;
    EXPECT_EQ(get_u32(node + US_FIXED_PAD), k.pad_slot) << k.key;
  }
}

TEST_F(ScreenPanel, UnknownScreenLeavesThePanelDetachedAndItsQueriesEmpty) {
  // No screen was registered under 999, so open finds no node and leaves the opened byte clear.
  // The calls below must then cope with a null node: -1 for the pad, 0 for the others, and no
  // close sound requested.
  call<u32>(fn::SP_CTOR, Q, 999, 0);
  call<void>(fn::SP_OPEN, Q);
  EXPECT_EQ(get_u32(Q + SPN_NODE), 0u);
  EXPECT_EQ(get_u8(Q + SPN_OPENED), 0);
  EXPECT_EQ(call<s32>(fn::SP_LAST_PAD, Q), -1);
  EXPECT_EQ(call<u32>(0x2dd540, Q), 0u);
  EXPECT_EQ(call<u32>(0x2dd560, Q, 10), 0u);
  EXPECT_EQ(call<u32>(0x2dd590, Q, 10), 0u);
  EXPECT_EQ(call<u32>(fn::SP_VISIBLE, Q), 0u);
  EXPECT_EQ(call<f32>(fn::SP_LEVEL, Q), 0.0f);
  EXPECT_EQ(call<u32>(fn::SP_UPDATE, Q, 0.1f), 0u);
  call<void>(fn::SP_CLOSE, Q);
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 0u);
}

TEST_F(ScreenPanel, UpdateSendsShownOnceRunsTheNodeAndReportsTheEndOfTheHide) {
  call<void>(fn::SP_OPEN, P);
  set_shown(node);
  // The first update after an open sends the shown call and clears the opened byte, so the second
  // update sends nothing more. Both return 1 because the panel is still open.
  EXPECT_EQ(call<u32>(fn::SP_UPDATE, P, 0.5f), 1u);
  EXPECT_EQ(call<u32>(fn::SP_UPDATE, P, 0.25f), 1u);
  EXPECT_EQ(calls_of(SHOWN).size(), 1u);
  EXPECT_EQ(get_u8(P + SPN_OPENED), 0);
  EXPECT_EQ(calls_of(NODE_UPDATE), (std::vector<Call>{{NODE_UPDATE, node, 0, 0, 0.5f},
                                                      {NODE_UPDATE, node, 0, 0, 0.25f}}));
  // Closing: the hide starts, the visible byte goes at once, the close sound is requested.
  call<void>(fn::SP_CLOSE, P);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);
  EXPECT_EQ(get_u8(node + US_VISIBLE), 0);
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), SPN_SOUND_CLOSE);
  // Closing cleared the visible byte, so the test sets it again and puts the fade part-way through
  // a hide, at level 0.5. The update then still treats the panel as open and plays the requested
  // close sound, 44, the constructor's second default id.
  put_u8(node + US_VISIBLE, 1);
  put_u32(node + US_SHOW_FADE, 4);
  put_f32(node + US_SHOW_FADE + 4, 0.5f);
  EXPECT_EQ(call<u32>(fn::SP_CLOSING, P), 1u);
  EXPECT_EQ(call<u32>(fn::SP_UPDATE, P, 0.1f), 1u);
  EXPECT_EQ(sounds(), (std::vector<s32>{44}));
  // Here the node is hidden before the update starts, so the update returns 0 early and the closed
  // call isn't sent. The hook below covers the other order.
  set_hidden(node);
  EXPECT_EQ(call<u32>(fn::SP_UPDATE, P, 0.1f), 0u);  // the open test already fails
  EXPECT_EQ(calls_of(CLOSED).size(), 0u);
  // The hidden test runs after the node's update: a hide that ends within it closes the panel.
  put_u32(node + US_SHOW_FADE, 4), put_f32(node + US_SHOW_FADE + 4, 0.5f);
  // The hook ends the hide inside the node's own update: the fade is at 0.5 when the panel's
  // update begins and at 0 when the node returns. That is the path that clears the visible byte
  // and sends the closed call.
  on_call(NODE_UPDATE, [](GuestContext& c) {
    mem_store32(reg_u32(c, R_A0) + US_SHOW_FADE, 0);
    mem_storef(reg_u32(c, R_A0) + US_SHOW_FADE + 4, 0.0f);
  });
  put_u8(node + US_VISIBLE, 1);
  EXPECT_EQ(call<u32>(fn::SP_UPDATE, P, 0.1f), 0u);
  EXPECT_EQ(get_u8(node + US_VISIBLE), 0);
  ASSERT_EQ(calls_of(CLOSED).size(), 1u);
  EXPECT_EQ(calls_of(CLOSED)[0].a0, P);
}

TEST_F(ScreenPanel, OneSoundPerFrameWithTheUpdatedPanelsIds) {
  call<void>(fn::SP_OPEN, P);
  call<void>(0x2dd600, P, 61, 62, 63);
  struct Case {
    // The lowest set bit wins: 1 plays the first id, 2 the second, 4 the third. So 2 | 4 gives 62
    // and drops 63. Bit 8 has no sound, but it is cleared from the shared word like the others.
    u32 bits;
    std::vector<s32> played;
  } cases[] = {{1 | 2 | 4, {61}}, {2 | 4, {62}}, {4, {63}}, {0, {}}, {8, {}}};
  for (const Case& k : cases) {
    posted.clear();
    // Q makes the request but P is the panel updated, so P's ids 61 to 63 are heard and not Q's
    // defaults.
    call<void>(fn::SP_SOUND, Q, k.bits);  // any panel's request lands in the shared word
    EXPECT_EQ(call<u32>(fn::SP_UPDATE, P, 0.0f), 1u);
    EXPECT_EQ(sounds(), k.played) << k.bits;
    EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 0u);
  }
}

TEST_F(ScreenPanel, DrawUsesTheOpacityOnlyWhileTheNodeDraws) {
  call<void>(fn::SP_OPEN, P);
  put_u32(node + US_SHOW_FADE, 2);
  // A level above 1 is chosen on purpose: the node's draw is recorded with 0.25 from the opacity
  // entry, and afterwards the level reads 1.0, not 1.5 or 0.25.
  put_f32(node + US_SHOW_FADE + 4, 1.5f);
  // This panel's opacity entry gives a fixed value.
  plant_class(TEST_VT, false, {{56, TEST_OP2}});
  on_call(TEST_OP2, [](GuestContext& c) { c.fpr[0].f = 0.25f; });
  // The panel's first word is its vtable pointer, so this sends the virtual opacity call at offset
  // 56 to the hook above.
  put_u32(P, TEST_VT);
  call<void>(fn::SP_DRAW, P, 2.0f);
  EXPECT_EQ(get_u32(startup::G_MENU_SINGLETON), MENU_TAG_HANDLER);  // the tag handler singleton
  EXPECT_EQ(calls_of(NODE_DRAW), (std::vector<Call>{{NODE_DRAW, node, f32_bits(0.25f), 0, 2.0f}}));
  EXPECT_EQ(get_f32(node + US_SHOW_FADE + 4), 1.0f);  // back, clamped
  // Not drawn while the open test fails.
  set_hidden(node);
  call<void>(fn::SP_DRAW, P, 2.0f);
  EXPECT_EQ(calls_of(NODE_DRAW).size(), 1u);
}

TEST_F(ScreenPanel, HideAtOnceZeroesTheTransitionWithoutASound) {
  call<void>(fn::SP_OPEN, P);
  set_shown(node);
  // Unlike a close, which sets fade state 3 and leaves the closed call to a later update, this
  // sets state and level to 0 and makes the closed call itself.
  call<void>(fn::SP_HIDE, P);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 0u);
  EXPECT_EQ(get_f32(node + US_SHOW_FADE + 4), 0.0f);
  EXPECT_EQ(get_u8(node + US_VISIBLE), 0);
  EXPECT_EQ(calls_of(CLOSED).size(), 1u);
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 0u);
}

TEST_F(ScreenPanel, ListenersReachTheMembersThroughTheInvokersAndForwarders) {
  // Creation order matters later: child 10 takes the first child slot and child 11 the second,
  // which is why the focused child is expected one stride into the child area.
  const u32 button = child(node, 10);
  child(node, 11);
  call<void>(fn::SP_OPEN, P);
  call<void>(0x2dd510, P, 10);
  call<void>(0x2dd510, P, 12);  // no such child: nothing stored
  EXPECT_EQ(get_u32(button + UE_LISTENER), P + SPN_ACTIVATE_CB);
  // The focus-change listener requests the move sound; the input listener closes on 0x800 only.
  const u32 focus = get_u32(node + US_FOCUS_LISTENER);
  // The listener's first word is its vtable, and the invoker sits at offset 8 in it. Calling
  // through that entry follows the route from listener to panel member instead of calling the
  // member directly.
  call<void>(get_u32(get_u32(focus) + 8), focus, 10, 11);
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), SPN_SOUND_MOVE);
  set_shown(node);
  input(node, 0x100 | 0x1);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 2u);
  input(node, 0x800);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);
  // Requests are or-ed into the pending word and no update has run in between, so the move request
  // is still there beside the close one.
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), SPN_SOUND_MOVE | SPN_SOUND_CLOSE);
  // The activation reaches the empty member; a listener without a target does nothing.
  activate(button);
  put_u32(P + SPN_INPUT_CB + PNL_CB_TARGET, 0);
  // The fade goes back to shown so that the same 0x800 input would visibly change it to 3 if the
  // listener still reached the panel.
  put_u32(node + US_SHOW_FADE, 2);
  input(node, 0x800);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 2u);
  // Focus by id and the focused child.
  EXPECT_EQ(call<u32>(0x2dd590, P, 11), 1u);
  EXPECT_EQ(call<u32>(0x2dd540, P), node + CHILD_AREA + CHILD_STRIDE);
  EXPECT_EQ(call<u32>(0x2dd560, P, 10), button);
  put_u32(node + US_INPUT_PAD, 1);
  EXPECT_EQ(call<s32>(fn::SP_LAST_PAD, P), 1);
}

TEST_F(ScreenPanel, ForwardersContinueAtTheirEntries) {
  plant_class(TEST_VT, false, {{72, TEST_OP}, {76, TEST_OP}, {80, TEST_OP}, {56, TEST_OP2}});
  // The hook adds 1 to the float argument, so a result of 3.0 for an input of 2.0 shows that the
  // forwarder passes the argument on and hands the result back.
  on_call(TEST_OP2, [](GuestContext& c) { c.fpr[0].f = c.fpr[12].f + 1.0f; });
  put_u32(Q, TEST_VT);
  for (u32 f : {0x2dd5c0u, 0x2dd5d0u, 0x2dd5e0u}) call<void>(f, Q, 5u, 6u);
  EXPECT_EQ(calls_of(TEST_OP), (std::vector<Call>(3, Call{TEST_OP, Q, 5, 6, 0.0f})));
  EXPECT_EQ(call<f32>(0x2dd3a0, Q, 2.0f), 3.0f);
  EXPECT_EQ(call<s32>(fn::SP_OWNER, P), 0);
}

// ---- HostPanel ----

class HostPanel : public ScreenPanel {
 protected:
  // The host uses the same screen id as P, so the inherited node is the host's screen as well,
  // while Q gets a screen of its own. Neither H nor Q is open yet.
  void SetUp() override {
    ScreenPanel::SetUp();
    call<u32>(fn::HP_CTOR, H, ID, 0);
    sub_node = screen(ID_Q);
    call<u32>(fn::SP_CTOR, Q, ID_Q, 0);
  }
  u32 sub_node = 0;
};

TEST_F(HostPanel, ConstructorClearsTheSubPanelWords) {
  EXPECT_EQ(get_u32(H + SPN_VTABLE), HPN_VT);
  EXPECT_EQ(get_u32(H + SPN_SCREEN_ID), u32(ID));
  for (u32 k = HPN_SUB; k < HPN_BYTES; k += 4) EXPECT_EQ(get_u32(H + k), 0u);
}

TEST_F(HostPanel, AttachOpensRemembersAndGivesTheOwnerKey) {
  player(0, 3, 0x5d5000, 0);
  call<void>(fn::SP_OPEN, H);
  call<void>(fn::SP_SET_OWNER, H, 3);
  // Attaching does several things in one call: it opens Q, records it as the current and as a
  // remembered sub-panel, copies the host's owner key 3 to it and requests the open sound.
  call<void>(fn::HP_SET_SUB, H, Q);
  EXPECT_EQ(get_u32(H + HPN_SUB), Q);
  EXPECT_EQ(get_u32(H + HPN_SEEN), Q);
  EXPECT_EQ(get_u32(Q + SPN_NODE), sub_node);
  EXPECT_EQ(get_u32(sub_node + US_SHOW_FADE), 1u);
  EXPECT_EQ(get_u32(Q + SPN_OWNER), 3u);
  EXPECT_EQ(get_u32(sub_node + US_FIXED_PAD), PAD_DEVICE_ADDRESS + 28);
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), SPN_SOUND_OPEN);
  // The host's owner key goes on to the sub-panel.
  call<void>(fn::HP_SET_OWNER, H, -1);
  EXPECT_EQ(get_u32(Q + SPN_OWNER), 0xffffffffu);
  EXPECT_EQ(get_u8(sub_node + US_ALL_PADS), 1);
  // Detach closes it.
  set_shown(sub_node);
  call<void>(fn::HP_SET_SUB, H, 0u);
  EXPECT_EQ(get_u32(H + HPN_SUB), 0u);
  EXPECT_EQ(get_u32(sub_node + US_SHOW_FADE), 3u);
}

TEST_F(HostPanel, RemembersFivePanelsOnceEachAndResetReachesThem) {
  // Seven calls carry six different panels. The repeated Q takes no second slot, and 0x587000
  // arrives when all five are full, so it is dropped and no earlier panel is pushed out.
  const u32 subs[] = {Q, Q, 0x583000, 0x584000, 0x585000, 0x586000, 0x587000};
  for (u32 s : subs) call<void>(fn::HP_REMEMBER, H, s);
  EXPECT_EQ((std::vector<u32>{get_u32(H + 96), get_u32(H + 100), get_u32(H + 104), get_u32(H + 108),
                              get_u32(H + 112)}),
            (std::vector<u32>{Q, 0x583000, 0x584000, 0x585000, 0x586000}));
  // These four panels were never constructed. Reset calls through each remembered panel's vtable,
  // so they need a valid one, and a non-zero node word lets the clearing be seen.
  for (u32 s : {0x583000u, 0x584000u, 0x585000u, 0x586000u}) put_u32(s, SPN_VT), put_u32(s + SPN_NODE, 1);
  call<void>(fn::SP_OPEN, Q);
  put_u32(H + HPN_SUB, Q);
  call<void>(fn::SP_OPEN, H);
  call<void>(fn::HP_RESET, H);
  EXPECT_EQ(get_u32(H + SPN_NODE), 0u);
  EXPECT_EQ(get_u32(Q + SPN_NODE), 0u);
  EXPECT_EQ(get_u32(0x586000 + SPN_NODE), 0u);
  EXPECT_EQ(get_u32(H + HPN_SUB), Q);  // kept
  for (u32 k = HPN_SEEN; k < HPN_BYTES; k += 4) EXPECT_EQ(get_u32(H + k), 0u);
}

TEST_F(HostPanel, SubPanelTakesTheFrameAndLeavesWhenItsUpdateEnds) {
  call<void>(fn::SP_OPEN, H);
  set_shown(node);
  call<void>(fn::HP_SET_SUB, H, Q);
  set_shown(sub_node);
  EXPECT_EQ(call<u32>(fn::HP_UPDATE, H, 0.5f), 1u);
  // While a sub-panel is attached, it alone gets the frame: the host's node has no update
  // recorded, although the host is still drawn below it.
  EXPECT_EQ(calls_of(NODE_UPDATE), (std::vector<Call>{{NODE_UPDATE, sub_node, 0, 0, 0.5f}}));
  // The host draws its own screen, then the sub-panel over it.
  call<void>(fn::HP_DRAW, H, 3.0f);
  const auto draws = calls_of(NODE_DRAW);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].a0, node);
  EXPECT_EQ(draws[1].a0, sub_node);
  // The sub-panel is hidden: its update ends, the host detaches it and still reports 1.
  set_hidden(sub_node);
  EXPECT_EQ(call<u32>(fn::HP_UPDATE, H, 0.5f), 1u);
  EXPECT_EQ(get_u32(H + HPN_SUB), 0u);
  // The log is emptied so that the next check sees one frame alone: with the sub-panel gone, the
  // update goes to the host's own node again.
  calls.clear();
  EXPECT_EQ(call<u32>(fn::HP_UPDATE, H, 0.5f), 1u);
  EXPECT_EQ(calls_of(NODE_UPDATE), (std::vector<Call>{{NODE_UPDATE, node, 0, 0, 0.5f}}));
  // Its own screen hidden: closed and 0.
  set_hidden(node);
  put_u8(node + US_VISIBLE, 1);
  on_call(NODE_UPDATE, [](GuestContext&) {});
  EXPECT_EQ(call<u32>(fn::HP_UPDATE, H, 0.5f), 0u);
}

TEST_F(HostPanel, FadeAmountAndOpacityBlendWithTheSubPanel) {
  call<void>(fn::SP_OPEN, H);
  put_u32(node + US_SHOW_FADE, 2), put_f32(node + US_SHOW_FADE + 4, 0.8f);
  // The sub-panel's fade and opacity entries, and the host's keep test, give fixed values.
  f32 sub_fade = 0, sub_opacity = 0;
  u32 keep = 0;
  plant_class(TEST_VT, false, {{60, TEST_OP}, {56, TEST_OP2}});
  on_call(TEST_OP, [&](GuestContext& c) { c.fpr[0].f = sub_fade; });
  on_call(TEST_OP2, [&](GuestContext& c) { c.fpr[0].f = sub_opacity; });
  on_call(0x5e00b0, [&](GuestContext& c) { reg_set_u32(c, R_V0, keep); });
  // The keep test is replaced in the host's real vtable, at offset 52, so that the host's other
  // entries stay as they are.
  put_u32(HPN_VT + 52, 0x5e00b0);
  put_u32(Q, TEST_VT);
  EXPECT_EQ(call<f32>(fn::HP_FADE, H), 0.8f);  // alone: its own level
  EXPECT_EQ(call<f32>(fn::HP_OPACITY, H), 0.8f);
  put_u32(H + HPN_SUB, Q);
  struct Case {
    f32 fade, opacity;
    u32 keep;
    f32 want_fade, want_opacity;
  } cases[] = {{0.25f, 0.5f, 0, 0.75f * 0.8f, 1.0f},
               {1.0f, 0.5f, 0, 0.0f, 1.0f},
               {0.25f, 0.5f, 1, 0.0f, 0.5f}};
  for (const Case& k : cases) {
    sub_fade = k.fade, sub_opacity = k.opacity, keep = k.keep;
    EXPECT_EQ(call<f32>(fn::HP_FADE, H), k.want_fade);
    EXPECT_EQ(call<f32>(fn::HP_OPACITY, H), k.want_opacity);
  }
}

TEST_F(HostPanel, CloseAndHideDetachTheSubPanel) {
  call<void>(fn::SP_OPEN, H);
  set_shown(node);
  call<void>(fn::HP_SET_SUB, H, Q);
  set_shown(sub_node);
  call<void>(fn::HP_HIDE, H);
  EXPECT_EQ(get_u32(H + HPN_SUB), 0u);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 0u);
  EXPECT_EQ(get_u32(sub_node + US_SHOW_FADE), 0u);
  // There is one closed call for the host and one for the sub-panel, because hiding finishes both
  // at once.
  EXPECT_EQ(calls_of(CLOSED).size(), 2u);
  // Hiding left both fades at 0 and detached Q, so both are set up again before the slower close,
  // which leaves each at state 3.
  set_shown(node);
  call<void>(fn::HP_SET_SUB, H, Q);
  set_shown(sub_node);
  call<void>(fn::HP_CLOSE, H);
  EXPECT_EQ(get_u32(H + HPN_SUB), 0u);
  EXPECT_EQ(get_u32(sub_node + US_SHOW_FADE), 3u);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);
}

// Each class in its own test process: the heap's delete says so once per block, a few times.
struct DtorCase {
  u32 entry;
};
class Destructor : public PanelTest, public testing::WithParamInterface<DtorCase> {};

TEST_P(Destructor, RestoresTheTablesDownToTheRootAndFreesByTheSignedFlags) {
  const u32 entry = GetParam().entry;
  // A null object is accepted: the destructor returns 0 even though the flags ask for a free.
  EXPECT_EQ(call<u32>(entry, 0u, 1u), 0u);
  // The flags are tested as a signed 16-bit value greater than zero. 0 doesn't free, 1 does, and
  // 0x8001 has its low bit set but reads as -32767, so it doesn't.
  for (u32 flags : {0u, 1u, 0x8001u}) {
    // The vtable word is zeroed on each pass, so the root table read afterwards was written by
    // this call.
    put_u32(Q, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(entry, Q, flags), Q);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(Q), SPN_VT_ROOT);
    EXPECT_EQ(err.find("operator delete") != std::string::npos, flags == 1) << flags;
  }
}
INSTANTIATE_TEST_SUITE_P(Classes, Destructor,
                         testing::Values(DtorCase{0x2dc570}, DtorCase{0x2dc5e0}, DtorCase{0x2dc650},
                                         DtorCase{0x2a5c70}, DtorCase{0x2b5fd0}, DtorCase{0x2b5bf0},
                                         DtorCase{0x2db760}));

}  // namespace screen_panel_test
}  // namespace panels_test
