// Every entry of the in-game panels is in the function table and does its own work when reached
// through ps2_call.
#include <functional>

#include "guest/game_state/game_state.h"
#include "guest/startup/startup.h"
#include "tests/guest/menus/panels_fixture.h"

namespace panels_test {
namespace registration_test {

// Panels of each class, each on its own screen.
constexpr u32 P = 0x570000, H = 0x571000, Q = 0x572000, X = 0x573000, C = 0x574000, K = 0x575000,
              S = 0x576000, L = 0x577000, M = 0x578000, E = 0x579000;
// Two kinds of listener: LISTENER is an object called through its table, while RECORD_LISTENER
// holds its target and function in its own words and is read by the invoke routines.
constexpr u32 LISTENER = 0x5d6000, LISTENER_VT = 0x5d6100, RECORD_LISTENER = 0x5d6200;
// The entries use the word at +4, the time left of the first effect: a close of the settings panel
// takes it from 1.0 to 0, an update of 0.25 to 0.75.
constexpr u32 RUMBLE_EFFECTS = 0x3cfd00;

// Holds ten panels that live side by side in guest memory. SetUp plants the tables, screens and
// children once, and prepare() rebuilds the panels on them before each entry, so an entry may
// damage a panel freely.
class PanelsRegistration : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    put_u32(LISTENER, LISTENER_VT);
    put_vtable(LISTENER_VT, {0, 0, TEST_OP});
    // A listener record naming a plain function, with its target.
    put_words(RECORD_LISTENER, {0, 0x5d7000, 0, 0xffffffff, TEST_OP2});
    // The table for the forwarder entries. The slots at 72, 76 and 80 all lead to TEST_OP, so any
    // of the three forwarders leaves the same kind of record.
    plant_class(TEST_VT, false, {{72, TEST_OP}, {76, TEST_OP}, {80, TEST_OP}});
    // Indexed by the fade state, 0 to 5. The 0x2ddf80 entry starts from state 2, takes the fall
    // case and ends in state 3.
    put_jump_table(XFP_REVERSE_TABLE, {0x2de010, XFP_CASE_FALL, XFP_CASE_FALL, XFP_CASE_RISE,
                                       XFP_CASE_RISE, 0x2de010});
    // Indexed by the menu item's child id less 10. Item 13 is entry 3, the cross-fade panel, and
    // item 10 is entry 0, which resumes and closes the menu.
    put_jump_table(PSM_ITEM_TABLE, {PSM_CASE_RESUME, PSM_CASE_CHOICE_A, PSM_CASE_CHOICE_B,
                                    PSM_CASE_XFADE, PSM_CASE_LIST, PSM_CASE_SETTINGS,
                                    PSM_CASE_CONFIRM});
    put_u32(BPROG_POOL_BASE, 0x5b8000);  // the button sequences' progress pool
    // Each screen id with the children its panel looks up. Screens 77, 78 and 79 serve the plain
    // panels P, H and Q; the latter two need no children. The cross-fade screen has neither 21 nor
    // 22, so its draw sets just two alphas.
    const std::pair<s32, std::vector<s32>> screens[] = {
        {77, {10, 11, 12}},          {78, {}},          {79, {}},
        {XFP_SCREEN, {10, 1, 2}},   {CFP_SCREEN, {10, 10004, 11, 12}},
        {CHP_SCREEN, {10, 11, 12, 10004}}, {SETP_SCREEN, {10, 11, 12, 13}},
        {PLS_SCREEN, {10, 30, 50, 51}},    {PSM_SCREEN, {10, 11, 12, 13, 14, 15, 16}},
        {PEM_SCREEN, {10, 11, 12}}};
    for (const auto& [id, children] : screens) {
      // The node has to exist before its children, which are attached to it. Both addresses are
      // kept in host maps, so entries can name them by id.
      const u32 n = screen(id);
      nodes[id] = n;
      for (s32 k : children) kids[{id, k}] = child(n, k);
    }
    for (s32 id : {10, 13}) put_u32(kid(SETP_SCREEN, id) + UCH_COUNT, 3);
    // Ten steps give the settings entries their numbers: a level of 0.5 loads as step 5, and step
    // 4 reads back as 0.4.
    put_u32(kid(SETP_SCREEN, 11) + SETP_STEPS, 10);
    put_u32(kid(XFP_SCREEN, 10) + UCH_COUNT, 2);
    // Three items make index 2, which the set_index entries write, the last one in range.
    put_u32(kid(77, 10) + UCH_COUNT, 3);
  }
  // Uses at(), which throws for an id that was never planted; operator[] would quietly add a 0 and
  // the check would compare against a null address.
  u32 kid(s32 screen_id, s32 id) { return kids.at({screen_id, id}); }
  // Read afresh from the panel each time, because an open binds the node and a reset sets it back
  // to 0. It is of use only while the panel has been opened.
  u32 node_of(u32 panel) { return get_u32(panel + SPN_NODE); }
  // Each entry starts from panels built and opened afresh, their screens fully shown.
  void prepare() {
    // Clears what earlier entries recorded, then builds and opens all ten panels again. Game state
    // words and list indexes are not reset here and carry over, so an entry has to plant the ones
    // it depends on.
    calls.clear();
    posted.clear();
    put_u32(SPN_PENDING_SOUND, 0);
    // The pause menu's update entry expects a count of exactly 2, so anything taken from the pool
    // by earlier entries must be dropped.
    put_u32(BPROG_POOL_COUNT, 0);
    // Cleared together with the pool count, so neither sequence starts with something left by the
    // entry before.
    for (u32 seq : {PSM_SEQ_A, PSM_SEQ_B}) put_u32(seq + BSEQ_HEAD, 0);
    // The finishing entries expect state 6 and a reason code. Starting from 1 and 0 makes sure the
    // values they see were written by their own call.
    put_u32(MODE_OBJECT + startup::PP_STATE, 1), put_u32(MODE_OBJECT + startup::PP_EXIT_REASON, 0);
    // The plain panels are given their screen id here; the dialog and menu classes below take none
    // because their constructors set it.
    call<u32>(fn::SP_CTOR, P, 77, 0);
    call<u32>(fn::HP_CTOR, H, 78, 0);
    // Q is the spare panel: the constructor, destructor and forwarder entries overwrite it, and
    // being rebuilt here it is whole again for the next entry.
    call<u32>(fn::SP_CTOR, Q, 79, 0);
    call<u32>(0x2ddc20, X), call<u32>(0x2de130, C), call<u32>(0x2e58d0, K), call<u32>(0x2b5bb0, S);
    // The 0 given to the paged list is its owner, as its constructor entry shows by passing 3 and
    // reading 3 back.
    call<u32>(0x2dace0, L, 0), call<u32>(0x2dc440, M), call<u32>(0x2e10f0, E);
    for (u32 p : {P, H, Q, X, C, K, S, L, M, E}) {
      // Most panels get the base open, which leaves the work of their own class's open to the
      // entries that test it. The paged list goes through its table and is filled: it then holds
      // 14 ids, so the entry that appends one expects a count of 15 and finds the new id at byte
      // 14 * 4 = 56.
      call<void>(p == L ? get_u32(PLS_VT + SPN_OP_OPEN) : fn::SP_OPEN, p);
      // Skips the fade in, so a closing entry starts from a shown screen and its state 3 can come
      // only from its own call.
      set_shown(node_of(p));
    }
    // Cleared a second time because the opens above may have made calls and requested sounds;
    // entries count from zero, and does_nothing requires an empty record.
    calls.clear();
    put_u32(SPN_PENDING_SOUND, 0);
  }
  // The show state of a panel's screen: 0 after a hide, 1 just after an open and 3 while closing.
  u32 state(u32 panel) { return get_u32(node_of(panel) + US_SHOW_FADE); }
  // The play state and the exit reason as a pair, so one comparison catches a change in either.
  std::pair<u32, u32> play() {
    return {get_u32(MODE_OBJECT + startup::PP_STATE), get_u32(MODE_OBJECT + startup::PP_EXIT_REASON)};
  }
  // Plants the focus directly in the node. Entries pass 0 to prove that an open picks a focus
  // itself.
  void focus(u32 panel, u32 e) { put_u32(node_of(panel) + US_FOCUS, e); }
  // Counts the calls of one operation since the end of prepare().
  size_t count(u32 op) { return calls_of(op).size(); }

  std::map<s32, u32> nodes;
  // Keyed by screen and child id together, since ids such as 10 occur on many of the screens.
  std::map<std::pair<s32, s32>, u32> kids;
};

// One table covers all addresses. Each entry calls its routine by address and checks one or two
// effects that this routine alone should have, enough to show that the right code is behind the
// address.
TEST_F(PanelsRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    // Kept beside the closure so the loop can look the address up and name it in a failure.
    u32 address;
    std::function<void()> run;
  };
  auto closes = [&](u32 a, u32 panel) {
    // The address and panel are captured by value because the closure runs long after this helper
    // has returned; references to its parameters would dangle.
    return Entry{a, [=, this] { call<void>(a, panel); EXPECT_EQ(state(panel), 3u); }};
  };
  // The lookups of several classes share this check. They are all run on the plain panel P, so
  // they may depend on nothing beyond the base part of a panel.
  auto finder = [&](u32 a) {
    return Entry{a, [=, this] { EXPECT_EQ(call<u32>(a, P, 11), kid(77, 11)); }};
  };
  auto forwarder = [&](u32 a) {
    return Entry{a, [=, this] {
                   // Swaps the class table of Q so the forwarded call lands on the recorder. Q is
                   // not usable as a real panel after this until prepare() builds it again.
                   put_u32(Q, TEST_VT);
                   call<void>(a, Q, 5u);
                   // An ASSERT, since it leaves the closure on failure; reading element 0 of an
                   // empty list below would be undefined.
                   ASSERT_EQ(count(TEST_OP), 1u);
                   EXPECT_EQ(calls_of(TEST_OP)[0].a0, Q);
                   EXPECT_EQ(calls_of(TEST_OP)[0].a1, 5u);
                 }};
  };
  // The record's second word becomes the first argument and the caller's value moves to the
  // second: invoking with 5 calls TEST_OP2 with 0x5d7000 and 5.
  auto invoker = [&](u32 a) {
    return Entry{a, [=, this] {
                   call<void>(a, RECORD_LISTENER, 5u);
                   ASSERT_EQ(count(TEST_OP2), 1u);
                   EXPECT_EQ(calls_of(TEST_OP2)[0].a0, 0x5d7000u);
                   EXPECT_EQ(calls_of(TEST_OP2)[0].a1, 5u);
                 }};
  };
  auto destructor = [&](u32 a) {
    // Whichever class the destructor belongs to, the object must end with the root table and its
    // own address must be returned. All of them are run on Q, which nothing else uses in the same
    // entry.
    return Entry{a, [=, this] { EXPECT_EQ(call<u32>(a, Q, 0u), Q); EXPECT_EQ(get_u32(Q), SPN_VT_ROOT); }};
  };
  auto set_index = [&](u32 a) {
    // Writes index 2 through the setter of another panel class on P, so the setter must find the
    // child by id on the screen of whichever panel it is given.
    return Entry{a, [=, this] { call<void>(a, P, 10, 2); EXPECT_EQ(get_u32(kid(77, 10) + UCH_INDEX), 2u); }};
  };
  auto get_index = [&](u32 a) {
    // The index is planted as 1, so neither a default of 0 nor a failure value of -1 could pass.
    return Entry{a, [=, this] { put_u32(kid(77, 10) + UCH_INDEX, 1); EXPECT_EQ(call<s32>(a, P, 10), 1); }};
  };
  auto does_nothing = [&](u32 a) {
    // Child 10 exists on P's screen, so the silence is not caused by a failed lookup. The check
    // covers recorded calls of all kinds as well as sound requests.
    return Entry{a, [=, this] { call<void>(a, P, 10); EXPECT_TRUE(calls.empty()); EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 0u); }};
  };
  // The argument is 2 for all of these entries while the expected codes are 1, 2 and 3, which
  // shows that the reason is fixed by the routine and not taken from the argument.
  auto finishes = [&](u32 a, u32 code) {
    return Entry{a, [=, this] {
                   call<void>(a, M, 2u);
                   // The extra parentheses keep the macro from splitting the pair at its commas.
                   EXPECT_EQ(play(), (std::pair<u32, u32>{6, code}));
                 }};
  };
  // Grouped by class. The table is built before the first prepare(), so everything an entry reads
  // from guest memory has to be read inside its closure; a value taken while building the table
  // would come from panels that do not exist yet.
  const Entry entries[] = {
      // ScreenPanel
      {fn::SP_CTOR, [&] { EXPECT_EQ(call<u32>(fn::SP_CTOR, Q, 5, 0), Q); EXPECT_EQ(get_u32(Q + SPN_SCREEN_ID), 5u); }},
      {fn::SP_RESET, [&] { call<void>(fn::SP_RESET, P); EXPECT_EQ(get_u32(P + SPN_NODE), 0u); }},
      {fn::SP_UPDATE, [&] { EXPECT_EQ(call<u32>(fn::SP_UPDATE, P, 0.5f), 1u); EXPECT_EQ(count(NODE_UPDATE), 1u); }},
      {fn::SP_DRAW, [&] { call<void>(fn::SP_DRAW, P, 1.0f); EXPECT_EQ(count(NODE_DRAW), 1u); }},
      {fn::SP_OPEN, [&] { put_u32(P + SPN_NODE, 0); call<void>(fn::SP_OPEN, P); EXPECT_EQ(node_of(P), nodes[77]); }},
      closes(fn::SP_CLOSE, P),
      {fn::SP_HIDE, [&] { call<void>(fn::SP_HIDE, P); EXPECT_EQ(state(P), 0u); EXPECT_EQ(count(CLOSED), 1u); }},
      {fn::SP_VISIBLE, [&] { EXPECT_EQ(call<u32>(fn::SP_VISIBLE, P), 1u); }},
      {fn::SP_CLOSING, [&] { put_u32(node_of(P) + US_SHOW_FADE, 3); EXPECT_EQ(call<u32>(fn::SP_CLOSING, P), 1u); }},
      {fn::SP_LEVEL, [&] { put_f32(node_of(P) + US_SHOW_FADE + 4, 0.5f); EXPECT_EQ(call<f32>(fn::SP_LEVEL, P), 0.5f); }},
      {0x2dd3a0, [&] { put_f32(node_of(P) + US_SHOW_FADE + 4, 0.5f); EXPECT_EQ(call<f32>(0x2dd3a0, P), 0.5f); }},
      {fn::SP_OWNER, [&] { put_u32(P + SPN_OWNER, 9); EXPECT_EQ(call<s32>(fn::SP_OWNER, P), 9); }},
      {fn::SP_SET_OWNER, [&] { call<void>(fn::SP_SET_OWNER, P, -1); EXPECT_EQ(get_u8(node_of(P) + US_ALL_PADS), 1); }},
      {fn::SP_ON_INPUT, [&] { call<void>(fn::SP_ON_INPUT, P, 0x800u); EXPECT_EQ(state(P), 3u); }},
      does_nothing(fn::SP_ON_ACTIVATE),
      {fn::SP_ON_FOCUS, [&] { call<void>(fn::SP_ON_FOCUS, P, 1, 2); EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 4u); }},
      {fn::SP_INPUT_SOURCE, [&] { call<void>(fn::SP_INPUT_SOURCE, P, -1); EXPECT_EQ(get_u8(node_of(P) + US_ALL_PADS), 1); }},
      {fn::SP_LAST_PAD, [&] { put_u32(node_of(P) + US_INPUT_PAD, 1); EXPECT_EQ(call<s32>(fn::SP_LAST_PAD, P), 1); }},
      {0x2dd510, [&] { call<void>(0x2dd510, P, 12); EXPECT_EQ(get_u32(kid(77, 12) + UE_LISTENER), P + SPN_ACTIVATE_CB); }},
      {0x2dd540, [&] { focus(P, kid(77, 12)); EXPECT_EQ(call<u32>(0x2dd540, P), kid(77, 12)); }},
      finder(0x2dd560), finder(0x2b5dc0), finder(0x2b5dd0), finder(0x2db750), finder(0x2de090),
      {0x2dd590, [&] { EXPECT_EQ(call<u32>(0x2dd590, P, 11), 1u); EXPECT_EQ(get_u32(node_of(P) + US_FOCUS), kid(77, 11)); }},
      forwarder(fn::SP_FWD76), forwarder(fn::SP_FWD72), forwarder(fn::SP_FWD80),
      {fn::SP_SOUND, [&] { call<void>(fn::SP_SOUND, P, 2u); call<void>(fn::SP_SOUND, P, 4u); EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 6u); }},
      {0x2dd600, [&] { call<void>(0x2dd600, P, 1, 2, 3); EXPECT_EQ(get_u32(P + SPN_SOUND4), 3u); }},
      {0x2dd610, [&] { put_u32(SPN_PENDING_SOUND, 4); call<void>(0x2dd610, P); EXPECT_EQ(sounds(), std::vector<s32>{45}); }},
      // HostPanel
      {fn::HP_CTOR, [&] { call<u32>(fn::HP_CTOR, Q, 5, 0); EXPECT_EQ(get_u32(Q), HPN_VT); }},
      {fn::HP_RESET, [&] { put_u32(H + HPN_SEEN, P); call<void>(fn::HP_RESET, H); EXPECT_EQ(get_u32(P + SPN_NODE), 0u); EXPECT_EQ(get_u32(H + HPN_SEEN), 0u); }},
      {fn::HP_UPDATE, [&] { EXPECT_EQ(call<u32>(fn::HP_UPDATE, H, 0.5f), 1u); EXPECT_EQ(calls_of(NODE_UPDATE)[0].a0, nodes[78]); }},
      {fn::HP_DRAW, [&] { put_u32(H + HPN_SUB, P); call<void>(fn::HP_DRAW, H, 1.0f); EXPECT_EQ(count(NODE_DRAW), 2u); }},
      closes(fn::HP_CLOSE, H),
      {fn::HP_HIDE, [&] { call<void>(fn::HP_HIDE, H); EXPECT_EQ(state(H), 0u); }},
      {fn::HP_FADE, [&] { put_f32(nodes[78] + US_SHOW_FADE + 4, 0.5f); EXPECT_EQ(call<f32>(fn::HP_FADE, H), 0.5f); }},
      {fn::HP_OPACITY, [&] { put_u32(H + HPN_SUB, P); EXPECT_EQ(call<f32>(fn::HP_OPACITY, H), 1.0f); }},
      {fn::HP_SET_OWNER, [&] { put_u32(H + HPN_SUB, P); call<void>(fn::HP_SET_OWNER, H, 4); EXPECT_EQ(get_u32(P + SPN_OWNER), 4u); }},
      {fn::HP_REMEMBER, [&] { call<void>(fn::HP_REMEMBER, H, P); EXPECT_EQ(get_u32(H + HPN_SEEN), P); }},
      {0x2dda90, [&] { put_u32(H + HPN_SUB, P); EXPECT_EQ(call<u32>(0x2dda90, H), P); }},
      {fn::HP_SET_SUB, [&] { call<void>(fn::HP_SET_SUB, H, Q); EXPECT_EQ(get_u32(H + HPN_SUB), Q); EXPECT_EQ(state(Q), 1u); }},
      {fn::INVOKE2, [&] {
         // The form with two values: the target from the record comes first, then 5 and 6 follow
         // in the order given.
         call<void>(fn::INVOKE2, RECORD_LISTENER, 5u, 6u);
         ASSERT_EQ(count(TEST_OP2), 1u);
         const Call k = calls_of(TEST_OP2)[0];
         // Compares the three arguments as one vector, so a swapped pair is caught; the
         // parentheses protect the commas from the macro.
         EXPECT_EQ((std::vector<u32>{k.a0, k.a1, k.a2}), (std::vector<u32>{0x5d7000, 5, 6}));
       }},
      invoker(fn::INVOKE), invoker(fn::PAUSE_INVOKE), invoker(fn::END_INVOKE),
      destructor(0x2dc570), destructor(0x2dc5e0), destructor(0x2dc650), destructor(0x2a5c70),
      destructor(0x2b5fd0), destructor(0x2b5bf0), destructor(0x2db760),
      // CrossFadePanel
      {0x2ddc20, [&] { call<u32>(0x2ddc20, Q); EXPECT_EQ(get_u32(Q), XFP_VT); EXPECT_EQ(get_u32(Q + SPN_OWNER), 0xffffffffu); }},
      {0x2ddc70, [&] { put_u8(X + XFP_PAIR, 0); call<void>(0x2ddc70, X); EXPECT_EQ(get_u8(X + XFP_PAIR), 1); }},
      {0x2ddd60, [&] { put_u32(X + XFP_FADE, 3); put_f32(X + XFP_FADE + 4, 1.0f); put_f32(X + XFP_FADE + 12, 1.5f); call<u32>(0x2ddd60, X, 0.5f); EXPECT_EQ(get_f32(X + XFP_FADE + 4), 0.25f); }},
      {0x2ddda0, [&] { put_u8(X + XFP_PAIR, 1); call<void>(0x2ddda0, X, 1.0f); EXPECT_EQ(count(CHILD_ALPHA), 2u); }},
      {0x2ddf80, [&] { put_u32(X + XFP_FADE, 2); call<void>(0x2ddf80, X, 0x100u); EXPECT_EQ(get_u32(X + XFP_FADE), 3u); }},
      {0x2de030, [&] { put_u32(kid(XFP_SCREEN, 10) + UCH_INDEX, 1); call<void>(0x2de030, X, 10); EXPECT_EQ(get_u8(GST_FLAG_BYTE), 1); }},
      set_index(0x2de0a0), set_index(0x2b5de0), get_index(0x2de0d0), get_index(0x2b5e10),
      {0x2de0f0, [&] { call<void>(0x2de0f0, X, LISTENER); EXPECT_EQ(get_u32(X + XFP_LISTENER), LISTENER); }},
      {0x2de100, [&] { put_u32(X + XFP_LISTENER, LISTENER); call<void>(0x2de100, X); EXPECT_EQ(count(TEST_OP), 1u); }},
      // ConfirmPanel
      {0x2de130, [&] { call<u32>(0x2de130, Q); EXPECT_EQ(get_u32(Q), CFP_VT); EXPECT_EQ(get_u8(Q + CFP_TWO_ANSWERS), 1); }},
      {0x2de180, [&] { focus(C, 0); call<void>(0x2de180, C); EXPECT_EQ(get_u32(node_of(C) + US_FOCUS), kid(CFP_SCREEN, 12)); }},
      {0x2de1f0, [&] { call<void>(0x2de1f0, C, 4u); EXPECT_EQ(get_u32(node_of(C) + US_FOCUS), kid(CFP_SCREEN, 11)); }},
      {0x2de2c0, [&] { call<void>(0x2de2c0, C, 3, 10u); EXPECT_EQ(get_u32(C + CFP_MESSAGE), str(3, 10)); }},
      {0x2de300, [&] { call<void>(0x2de300, C, 0x1234u); EXPECT_EQ(get_u32(kid(CFP_SCREEN, 10004) + 72), 0x1234u); }},
      {0x2de340, [&] { call<void>(0x2de340, C, 3, 11u); EXPECT_EQ(get_u32(C + CFP_TITLE), str(3, 11)); }},
      {0x2de380, [&] { call<void>(0x2de380, C, 0x1234u); EXPECT_EQ(get_u32(kid(CFP_SCREEN, 10) + 72), 0x1234u); }},
      {0x2de3c0, [&] { call<void>(0x2de3c0, C, 1u); EXPECT_EQ(get_u32(kid(CFP_SCREEN, 11) + 72), str(3, 8)); }},
      {0x2de4b0, [&] { call<void>(0x2de4b0, C, LISTENER); EXPECT_EQ(get_u32(C + CFP_LISTENER), LISTENER); }},
      // ChoicePanel
      {0x2e58d0, [&] { call<u32>(0x2e58d0, Q); EXPECT_EQ(get_u32(Q), CHP_VT); EXPECT_EQ(get_u32(Q + SPN_SCREEN_ID), 41u); }},
      {0x2e5920, [&] { put_u32(GST_W08, 1); call<void>(0x2e5920, K); EXPECT_EQ(get_u32(node_of(K) + US_FOCUS), kid(CHP_SCREEN, 11)); }},
      {0x2e59b0, [&] {
         // The listener is written straight into the panel, so this entry does not rely on the
         // setter that has its own entry further down.
         put_u32(K + CHP_LISTENER, LISTENER);
         // Child 12 is the third choice, so the listener must be told index 2. The base open in
         // prepare() did not choose by difficulty, and the focus is therefore set here.
         focus(K, kid(CHP_SCREEN, 12));
         call<void>(0x2e59b0, K, 0x100u);
         EXPECT_EQ(calls_of(TEST_OP)[0].a1, 2u);
         // An accept does two things in one call: it reports and it starts the close.
         EXPECT_EQ(state(K), 3u);
       }},
      {0x2e5a70, [&] { call<void>(0x2e5a70, K, 3, 41u); EXPECT_EQ(get_u32(K + CHP_TEXT), str(3, 41)); }},
      {0x2e5ab0, [&] { call<void>(0x2e5ab0, K, 0x1234u); EXPECT_EQ(get_u32(kid(CHP_SCREEN, 10004) + 72), 0x1234u); }},
      {0x2e5af0, [&] { call<void>(0x2e5af0, K, LISTENER); EXPECT_EQ(get_u32(K + CHP_LISTENER), LISTENER); }},
      // SettingsPanel
      {0x2b5bb0, [&] { call<u32>(0x2b5bb0, Q); EXPECT_EQ(get_u32(Q), SETP_VT); EXPECT_EQ(get_u32(Q + SPN_SCREEN_ID), 21u); }},
      {0x2b5c50, [&] { put_f32(GST_F64, 0.5f); call<void>(0x2b5c50, S); EXPECT_EQ(get_u32(kid(SETP_SCREEN, 11) + SETP_STEP), 5u); }},
      {0x2b5d50, [&] { put_f32(RUMBLE_EFFECTS + 4, 1.0f); call<void>(0x2b5d50, S); EXPECT_EQ(get_f32(RUMBLE_EFFECTS + 4), 0.0f); EXPECT_EQ(state(S), 3u); }},
      {0x2b5d80, [&] { put_f32(RUMBLE_EFFECTS + 4, 1.0f); EXPECT_EQ(call<u32>(0x2b5d80, S, 0.25f), 1u); EXPECT_EQ(get_f32(RUMBLE_EFFECTS + 4), 0.75f); }},
      {0x2b5e30, [&] { put_u32(kid(SETP_SCREEN, 11) + SETP_STEP, 4); EXPECT_EQ(call<f32>(0x2b5e30, S, 11), 0.4f); }},
      {0x2b5e70, [&] { put_u32(kid(SETP_SCREEN, 10) + UCH_INDEX, 2); call<void>(0x2b5e70, S, 10); EXPECT_EQ(get_u32(GST_W60), 2u); }},
      does_nothing(0x2b6040), does_nothing(0x2b6050),
      // PagedListPanel
      {0x2dace0, [&] { call<u32>(0x2dace0, Q, 3); EXPECT_EQ(get_u32(Q), PLS_VT); EXPECT_EQ(get_u8(Q + PLS_PAGE), 1); EXPECT_EQ(get_u32(Q + SPN_OWNER), 3u); }},
      {0x2dad30, [&] { call<void>(0x2dad30, L, 0x800u); EXPECT_EQ(get_u8(L + PLS_PAGE), 0); EXPECT_EQ(state(L), 3u); }},
      {0x2dadd0, [&] { put_u8(L + PLS_COUNT, 0); call<void>(0x2dadd0, L); EXPECT_EQ(get_u8(L + PLS_COUNT), 14); }},
      {0x2dae20, [&] { call<void>(0x2dae20, L, 1.0f); EXPECT_EQ(count(NODE_DRAW), 1u); }},
      {0x2daea0, [&] { call<void>(0x2daea0, L, 5); EXPECT_EQ(get_u32(L + SPN_OWNER), 5u); EXPECT_EQ(get_u8(L + PLS_COUNT), 14); }},
      {0x2daef0, [&] { EXPECT_EQ(call<u32>(0x2daef0, L), 1u); EXPECT_EQ(get_u32(kid(PLS_SCREEN, 30) + 72), str(3, 301)); }},
      {0x2db0d0, [&] { EXPECT_EQ(call<s32>(0x2db0d0, L, 13u), 15); }},
      {0x2db0e0, [&] { EXPECT_EQ(call<s32>(0x2db0e0, L, 13u), 35); }},
      {0x2db0f0, [&] { EXPECT_EQ(call<u32>(0x2db0f0, L, 2u), str(3, 20303)); }},
      {0x2db140, [&] { EXPECT_EQ(call<u32>(0x2db140, L, 2u), str(3, 303)); }},
      {0x2db190, [&] { call<void>(0x2db190, L); EXPECT_EQ(get_u8(L + PLS_COUNT), 0); }},
      {0x2db1a0, [&] { call<void>(0x2db1a0, L, 1u); EXPECT_EQ(get_u8(L + PLS_COUNT), 15); EXPECT_EQ(get_u32(L + PLS_IDS + 56), 0u); }},
      {0x2db1e0, [&] { call<void>(0x2db1e0, L, 1u, 9u); EXPECT_EQ(get_u32(L + PLS_IDS + 56), 9u); }},
      {0x2db220, [&] { call<void>(0x2db220, L, 1); EXPECT_EQ(get_u8(L + PLS_COUNT), 22); }},
      {0x2db610, [&] { put_u32(REGISTRY_ACTIVE_COUNT_WORD, 1); call<void>(0x2db610, L, 14); EXPECT_EQ(get_u8(L + PLS_COUNT), 8); }},
      {0x2dae80, [&] { reg_set_u32(ctx, R_V0, 7); EXPECT_EQ(call<u32>(0x2dae80, L), 0u); }},
      does_nothing(0x2dae90),
      // PauseMenu
      {0x2dc440, [&] { call<u32>(0x2dc440, Q); EXPECT_EQ(get_u32(Q), PSM_VT); EXPECT_EQ(get_u32(Q + PSM_CONFIRM), CFP_VT); }},
      {0x2dc6c0, [&] { EXPECT_EQ(call<u32>(0x2dc6c0, M, 0.1f), 1u); EXPECT_EQ(get_u32(BPROG_POOL_COUNT), 2u); }},
      {0x2dc7d0, [&] { call<void>(0x2dc7d0, M); EXPECT_EQ(get_u32(kid(PSM_SCREEN, 11) + 72), str(3, 42)); }},
      {0x2dc990, [&] { call<void>(0x2dc990, M, 0x10u); EXPECT_EQ(state(M), 3u); }},
      finishes(0x2dca60, 1), finishes(0x2dcaa0, 2), finishes(0x2dcae0, 3),
      {0x2dcb20, [&] { focus(M, kid(PSM_SCREEN, 13)); call<void>(0x2dcb20, M, 0x100u); EXPECT_EQ(get_u32(M + HPN_SUB), M + PSM_XFADE); }},
      {0x2dcce0, [&] { focus(M, kid(PSM_SCREEN, 10)); call<void>(0x2dcce0, M, 0x100u); EXPECT_EQ(state(M), 3u); }},
      {0x2dcdb0, [&] { call<void>(0x2dcdb0, M, 14, 5u); EXPECT_EQ(get_u32(kid(PSM_SCREEN, 14) + 72), str(3, 5)); }},
      {0x2dce00, [&] { call<void>(0x2dce00, M, 14, 3u); EXPECT_EQ(get_u32(kid(PSM_SCREEN, 14) + UE_FOCUS_STATE), 3u); }},
      {0x2dce40, [&] { call<void>(0x2dce40, M); EXPECT_EQ(count(MODE_PAUSE), 1u); }},
      // PlayEndMenu
      {0x2e10f0, [&] { call<u32>(0x2e10f0, Q); EXPECT_EQ(get_u32(Q), PEM_VT); EXPECT_EQ(get_u32(Q + PEM_CHOICE), CHP_VT); }},
      {0x2e11c0, [&] { focus(E, 0); call<void>(0x2e11c0, E); EXPECT_EQ(get_u32(node_of(E) + US_FOCUS), kid(PEM_SCREEN, 10)); }},
      {0x2e11f0, [&] { focus(E, kid(PEM_SCREEN, 12)); call<void>(0x2e11f0, E, 0x100u); EXPECT_EQ(play(), (std::pair<u32, u32>{6, 3})); }},
      finishes(0x2e12f0, 1), finishes(0x2e1330, 2),
  };
  for (const Entry& e : entries) {
    // Many entries share the same helper lines, so a failure there would not say which one broke;
    // the trace adds the address in hex.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // An EXPECT, so a missing address is noted and the loop still goes on to the remaining
    // entries.
    EXPECT_TRUE(guest_function_exists(e.address));
    // Has to come right before the run: the entry before may have reset, closed or destroyed the
    // panels this one needs.
    prepare();
    e.run();
  }
}

}  // namespace registration_test
}  // namespace panels_test
