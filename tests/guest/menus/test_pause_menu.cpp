// The pause and end-of-play menus with their member panels on their screens: the items by owner
// key, the member panels put in front, the answers that reach the game-state object and finish
// play through the real finishing operations, and the two button sequences.
#include "guest/game_state/game_state.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "tests/guest/menus/panels_fixture.h"

namespace panels_test {
namespace pause_menu_test {

constexpr u32 M = 0x570000;
constexpr u32 SEQ_SLOTS = 0x5b0000;
constexpr u32 STATE_OBJECT = 0x5d3000;
// The two button sequences' progress pool and steps (the steps: game data); each sequence
// toggles one game-state flag.
constexpr u32 SEQ_POOL = 0x5b8000, SEQ_STEPS = 0x5b8400, SEQ_STEP_COUNT = 2;
constexpr u32 SEQ_A_FLAG = 1u << 20, SEQ_B_FLAG = 1u << 21;
constexpr u32 CASES[7] = {PSM_CASE_RESUME,   PSM_CASE_CHOICE_A, PSM_CASE_CHOICE_B, PSM_CASE_XFADE,
                          PSM_CASE_LIST,     PSM_CASE_SETTINGS, PSM_CASE_CONFIRM};

class Menus : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    put_words(PSM_ITEM_TABLE, {CASES[0], CASES[1], CASES[2], CASES[3], CASES[4], CASES[5], CASES[6]});
    // The member panels' screens.
    for (s32 id : {SETP_SCREEN, PLS_SCREEN, XFP_SCREEN, CFP_SCREEN}) member[id] = screen(id);
    member[CHP_SCREEN] = screen(CHP_SCREEN);
    for (s32 id : {10, 11, 12}) choices.push_back(child(member[CHP_SCREEN], id));
    message = child(member[CHP_SCREEN], 10004);
    // The button sequences as the start-up builds them: two steps under a held button.
    put_u32(BPROG_POOL_BASE, SEQ_POOL);
    put_u32(BPROG_POOL_COUNT, 0);
    put_words(SEQ_STEPS, {0x10, 0x20});
    btnseq_ctor(ctx, PSM_SEQ_A, SEQ_A_FLAG, 0, SEQ_STEPS, SEQ_STEP_COUNT, 0x1, 0xff);
    btnseq_ctor(ctx, PSM_SEQ_B, SEQ_B_FLAG, 0, SEQ_STEPS, SEQ_STEP_COUNT, 0x1, 0xff);
  }
  // Pad 1 has entered `steps` steps of the sequence.
  void entered(u32 seq, u32 steps) { put_u32(btnseq_progress_for(ctx, seq, 1) + BPROG_COUNT, steps); }
  u32 progress_of(u32 seq) {
    const u32 head = get_u32(seq + BSEQ_HEAD);
    return head == 0 ? 0 : btnprog_max_count(ctx, head);
  }
  // Play state and result code of the current mode object.
  std::pair<u32, u32> play() { return {get_u32(MODE_OBJECT + startup::PP_STATE), get_u32(MODE_OBJECT + startup::PP_EXIT_REASON)}; }
  std::vector<u32> answers() {
    std::vector<u32> v;
    for (const Call& k : calls_of(STATE_ANSWER)) {
      EXPECT_EQ(k.a0, STATE_OBJECT);
      v.push_back(k.a1);
    }
    return v;
  }
  std::map<s32, u32> member;
  std::vector<u32> choices;
  u32 message = 0;
};

class Pause : public Menus {
 protected:
  void SetUp() override {
    Menus::SetUp();
    node = screen(PSM_SCREEN);
    for (s32 id = 10; id <= 16; ++id) items.push_back(child(node, id));
    call<u32>(0x2dc440, M);
  }
  // The pause method's opening: owner key, then open; the screen fully shown.
  void open_for(s32 key) {
    call<void>(get_u32(PSM_VT + SPN_OP_SET_OWNER), M, key);
    call<void>(get_u32(PSM_VT + SPN_OP_OPEN), M);
    set_shown(node);
  }
  void select(s32 id, u32 mask = 0x100) {
    put_u32(node + US_FOCUS, items[u32(id - 10)]);
    input(node, mask);
  }
  u32 node = 0;
  std::vector<u32> items;
};

TEST_F(Pause, ConstructorBuildsTheMembersAndTheThreeListeners) {
  EXPECT_EQ(get_u32(M + SPN_VTABLE), PSM_VT);
  EXPECT_EQ(get_u32(M + SPN_SCREEN_ID), 20u);
  const std::pair<u32, u32> members[] = {{PSM_SETTINGS, SETP_VT}, {PSM_LIST, PLS_VT}, {PSM_CHOICE, CHP_VT},
                                         {PSM_XFADE, XFP_VT},    {PSM_CONFIRM, CFP_VT}};
  for (const auto& [offset, vt] : members) EXPECT_EQ(get_u32(M + offset), vt) << offset;
  EXPECT_EQ(get_u32(M + PSM_LIST + SPN_OWNER), 0u);
  const std::pair<u32, u32> listeners[] = {{PSM_CB_A, 0x2dca60}, {PSM_CB_B, 0x2dcaa0}, {PSM_CB_C, 0x2dcae0}};
  for (const auto& [offset, member_fn] : listeners) {
    EXPECT_EQ(get_u32(M + offset + PNL_CB_VTABLE), PSM_CB_VT);
    EXPECT_EQ(get_u32(M + offset + PNL_CB_TARGET), M);
    EXPECT_EQ(get_u32(M + offset + PNL_CB_PMF + 8), member_fn);
  }
}

TEST_F(Pause, OpenSetsTheItemsForTheOwner) {
  struct Case {
    s32 key;
    bool scene;
    std::vector<u32> texts;  // items 11 to 16, bank 3
    std::vector<u32> states;  // items 13 to 16, the last notice given
  } cases[] = {{0, true, {42, 3, 400, 28, 4, 5}, {0, 0, 0, 0}},
               {1, false, {400, 28, 40, 0, 0, 0}, {0, 3, 3, 3}},
               {1, true, {400, 28, 40, 0, 0, 0}, {3, 3, 3, 3}}};
  put_u32(SEQ_TABLE, SEQ_SLOTS);
  put_u32(SEQ_SLOT_COUNT, 1);
  put_u32(SEQ_SLOTS + SEQSLOT_KIND, u32(SEQ_KIND_SCENE));
  for (const Case& k : cases) {
    calls.clear();
    put_u8(SEQ_SLOTS + SEQSLOT_FLAGS_A, k.scene ? SEQA_TAKEOVER : 0);
    open_for(k.key);
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(get_u32(items[i + 1] + 72), str(3, k.texts[i])) << k.key << i;
    for (u32 i = 0; i < 4; ++i) {
      const u32 e = items[i + 3];
      std::vector<u32> seen;
      for (const Call& n : calls_of(CHILD_NOTICE))
        if (n.a0 == e) seen.push_back(n.a1);
      EXPECT_EQ(seen, std::vector<u32>{k.states[i]}) << k.key << " item " << 13 + i;
    }
    EXPECT_EQ(get_u32(node + US_FOCUS), items[0]);
  }
  // Another key leaves the items alone.
  for (u32 e : items) put_u32(e + 72, 0x77);
  open_for(5);
  EXPECT_EQ(get_u32(items[1] + 72), 0x77u);
}

TEST_F(Pause, FirstPlayersItemsPutTheMemberPanelsInFront) {
  struct Case {
    s32 item;
    u32 sub;
    s32 screen;
  } cases[] = {{13, M + PSM_XFADE, XFP_SCREEN}, {14, M + PSM_LIST, PLS_SCREEN},
               {15, M + PSM_SETTINGS, SETP_SCREEN}, {11, M + PSM_CHOICE, CHP_SCREEN},
               {12, M + PSM_CHOICE, CHP_SCREEN},    {16, M + PSM_CONFIRM, CFP_SCREEN}};
  open_for(0);
  for (const Case& k : cases) {
    put_u32(M + HPN_SUB, 0);
    put_u32(SPN_PENDING_SOUND, 0);
    set_hidden(member[k.screen]);
    select(k.item);
    EXPECT_EQ(get_u32(M + HPN_SUB), k.sub) << k.item;
    EXPECT_EQ(get_u32(member[k.screen] + US_SHOW_FADE), 1u) << k.item;  // opened
    EXPECT_EQ(get_u32(SPN_PENDING_SOUND) & 1u, 1u);
  }
  // The choice's question and listener of items 11 and 12, the confirm panel's of item 16.
  EXPECT_EQ(get_u32(M + PSM_CONFIRM + CFP_LISTENER), M + PSM_CB_C);
  EXPECT_EQ(get_u32(M + PSM_CONFIRM + CFP_MESSAGE), str(3, 10));
  EXPECT_EQ(get_u32(M + PSM_CONFIRM + CFP_TITLE), str(3, 11));
  EXPECT_EQ(get_u32(M + PSM_CHOICE + CHP_LISTENER), M + PSM_CB_B);
  EXPECT_EQ(get_u32(message + 72), str(3, 3));
  EXPECT_EQ(get_u32(M + HPN_SEEN), M + PSM_XFADE);
  // Item 10 resumes play through the mode object's pause entry with (0, 0, 0).
  select(10);
  EXPECT_EQ(calls_of(MODE_PAUSE), (std::vector<Call>{{MODE_PAUSE, MODE_OBJECT, 0, 0, 0.0f}}));
}

TEST_F(Pause, AChoiceAnswerGoesToTheGameStateObjectAndFinishesPlay) {
  struct Case {
    s32 item;
    u32 choice;
    u32 code;
  } cases[] = {{11, 2, 1}, {12, 0, 2}};
  for (const Case& k : cases) {
    calls.clear();
    put_u32(MODE_OBJECT + startup::PP_STATE, 1);
    open_for(0);
    select(k.item);
    EXPECT_EQ(get_u32(message + 72), str(3, k.item == 11 ? 42 : 3));
    set_shown(member[CHP_SCREEN]);
    put_u32(member[CHP_SCREEN] + US_FOCUS, choices[k.choice]);
    input(member[CHP_SCREEN], 0x100);
    EXPECT_EQ(answers(), std::vector<u32>{k.choice});
    EXPECT_EQ(play(), (std::pair<u32, u32>{6, k.code}));
  }
}

TEST_F(Pause, TheConfirmPanelAnswerZeroClosesItAndOneFinishesPlay) {
  open_for(0);
  select(16);
  const u32 confirm = member[CFP_SCREEN];
  set_shown(confirm);
  const u32 yes = child(confirm, 11), no = child(confirm, 12);
  put_u32(confirm + US_FOCUS, no);
  input(confirm, 0x100);
  EXPECT_EQ(get_u32(confirm + US_SHOW_FADE), 3u);
  EXPECT_EQ(play().second, 0u);
  set_shown(confirm);
  put_u32(confirm + US_FOCUS, yes);
  input(confirm, 0x100);
  EXPECT_EQ(play(), (std::pair<u32, u32>{6, 3}));
  // The listener member that resumes play.
  call<void>(0x2dce40, M, 9u);
  EXPECT_EQ(calls_of(MODE_PAUSE).size(), 1u);
}

TEST_F(Pause, CloseBitsActBeforeTheItemAndOtherKeysOnlyClose) {
  open_for(0);
  select(11, 0x800 | 0x100);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);  // the menu is closing...
  EXPECT_EQ(get_u32(M + HPN_SUB), M + PSM_CHOICE);  // ...with the question in front
  for (u32 mask : {0x10u, 0x800u}) {
    open_for(7);
    put_u32(M + HPN_SUB, 0);
    select(13, mask | 0x100);
    EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);
    EXPECT_EQ(get_u32(M + HPN_SUB), 0u);
  }
  // While a sequence is being entered every input is dropped.
  open_for(0);
  entered(PSM_SEQ_B, 1);
  select(13, 0x800 | 0x100);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 2u);
  EXPECT_EQ(get_u32(M + HPN_SUB), 0u);
}

TEST_F(Pause, SecondPlayersItems) {
  player(0, 0, 0x5d5000, 0);
  player(1, 1, 0x5d6000, 1);
  put_u32(REGISTRY_ACTIVE_COUNT_WORD, 2);
  put_u32(GST_PAIR10 + 4, 1);
  open_for(1);
  select(14);
  select(15);
  EXPECT_EQ(get_u32(M + HPN_SUB), 0u);
  select(12);
  EXPECT_EQ(get_u32(M + HPN_SUB), M + PSM_LIST);
  put_u32(M + HPN_SUB, 0);
  select(11);
  EXPECT_EQ(get_u32(M + HPN_SUB), M + PSM_XFADE);
  put_u32(M + HPN_SUB, 0);
  select(13);
  EXPECT_EQ(get_u32(GST_PAIR10 + 4), 0xffffffffu);
  EXPECT_EQ(get_u32(REGISTRY_ACTIVE_COUNT_WORD), 1u);
  select(10);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);
}

TEST_F(Pause, UpdateFeedsTheSequencesOnlyWhileAlone) {
  player(0, 0, OWNER0, 1);
  open_for(0);
  // Fed while alone: the owner's pad gets progress in both sequences (no button is down, so
  // the held one is missing and the progress stays at 0).
  EXPECT_EQ(call<u32>(get_u32(PSM_VT + SPN_OP_UPDATE), M, 0.1f), 1u);
  for (u32 seq : {PSM_SEQ_A, PSM_SEQ_B}) {
    ASSERT_NE(get_u32(seq + BSEQ_HEAD), 0u);
    EXPECT_EQ(get_u32(get_u32(seq + BSEQ_HEAD) + BPROG_KEY), 1u);  // the owner's pad
  }
  EXPECT_EQ(get_u32(BPROG_POOL_COUNT), 2u);
  // Both complete: both applied, their flags toggled and their progress reset.
  put_u32(GST_FLAGS, 0);
  entered(PSM_SEQ_A, SEQ_STEP_COUNT), entered(PSM_SEQ_B, SEQ_STEP_COUNT);
  call<u32>(0x2dc6c0, M, 0.1f);
  EXPECT_EQ(get_u32(GST_FLAGS), SEQ_A_FLAG | SEQ_B_FLAG);
  EXPECT_EQ(progress_of(PSM_SEQ_A), 0u);
  EXPECT_EQ(progress_of(PSM_SEQ_B), 0u);
  // The first player's object holds the second sequence back: its progress is reset unapplied.
  for (u32 word : {PSM_OWNER_W2264, PSM_OWNER_W2268}) {
    put_u32(OWNER0 + PSM_OWNER_W2264, 0), put_u32(OWNER0 + PSM_OWNER_W2268, 0);
    put_u32(OWNER0 + word, 1);
    put_u32(GST_FLAGS, 0);
    entered(PSM_SEQ_A, SEQ_STEP_COUNT), entered(PSM_SEQ_B, SEQ_STEP_COUNT);
    call<u32>(0x2dc6c0, M, 0.1f);
    EXPECT_EQ(get_u32(GST_FLAGS), SEQ_A_FLAG);
    EXPECT_EQ(progress_of(PSM_SEQ_A), 0u);
    EXPECT_EQ(progress_of(PSM_SEQ_B), 0u);
  }
  // With a member panel in front nothing is fed or applied; the member panel takes the frame.
  select(14);
  calls.clear();
  put_u32(GST_FLAGS, 0);
  entered(PSM_SEQ_A, SEQ_STEP_COUNT);
  call<u32>(0x2dc6c0, M, 0.1f);
  EXPECT_EQ(get_u32(GST_FLAGS), 0u);
  EXPECT_EQ(progress_of(PSM_SEQ_A), SEQ_STEP_COUNT);
  ASSERT_EQ(calls_of(NODE_UPDATE).size(), 1u);
  EXPECT_EQ(calls_of(NODE_UPDATE)[0].a0, member[PLS_SCREEN]);
}

// ---- PlayEndMenu ----

class PlayEnd : public Menus {
 protected:
  void SetUp() override {
    Menus::SetUp();
    node = screen(PEM_SCREEN);
    for (s32 id = 10; id <= 12; ++id) items.push_back(child(node, id));
    call<u32>(0x2e10f0, M);
    call<void>(get_u32(PEM_VT + SPN_OP_OPEN), M);
    set_shown(node);
  }
  u32 node = 0;
  std::vector<u32> items;
};

TEST_F(PlayEnd, ConstructorAndOpen) {
  EXPECT_EQ(get_u32(M + SPN_VTABLE), PEM_VT);
  EXPECT_EQ(get_u32(M + PEM_CHOICE), CHP_VT);
  EXPECT_EQ(get_u32(M + PEM_CB_A + PNL_CB_VTABLE), PEM_CB_VT);
  EXPECT_EQ(get_u32(M + PEM_CB_B + PNL_CB_TARGET), M);
  EXPECT_EQ(get_u32(M + PEM_CB_B + PNL_CB_PMF + 8), 0x2e1330u);
  EXPECT_EQ(get_u32(node + US_FOCUS), items[0]);
}

TEST_F(PlayEnd, QuestionsAnswerThroughTheChoicePanelAndTheLastItemFinishesAtOnce) {
  struct Case {
    u32 item, choice, code;
    u32 question;
  } cases[] = {{0, 2, 1, 41}, {1, 1, 2, 3}};
  for (const Case& k : cases) {
    calls.clear();
    put_u32(M + HPN_SUB, 0);
    put_u32(node + US_FOCUS, items[k.item]);
    input(node, 0x100);
    EXPECT_EQ(get_u32(M + HPN_SUB), M + PEM_CHOICE);
    EXPECT_EQ(get_u32(message + 72), str(3, k.question));
    set_shown(member[CHP_SCREEN]);
    put_u32(member[CHP_SCREEN] + US_FOCUS, choices[k.choice]);
    input(member[CHP_SCREEN], 0x100);
    EXPECT_EQ(answers(), std::vector<u32>{k.choice});
    EXPECT_EQ(play(), (std::pair<u32, u32>{6, k.code}));
  }
  put_u32(MODE_OBJECT + startup::PP_STATE, 1);
  put_u32(M + HPN_SUB, 0);
  put_u32(node + US_FOCUS, items[2]);
  input(node, 0x800);
  EXPECT_EQ(play().first, 1u);  // no way back, and only the accept bit acts
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 2u);
  input(node, 0x100);
  EXPECT_EQ(play(), (std::pair<u32, u32>{6, 3}));
  EXPECT_EQ(get_u32(M + HPN_SUB), 0u);
}

}  // namespace pause_menu_test
}  // namespace panels_test
