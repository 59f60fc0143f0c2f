// The candidate lists: pushes and removals in both capacities, the selector operations with
// their notice and link drop, clearing, suppression and the picks by filter and lock-on mode.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/guest/controlled_objects/co_fixture.h"

namespace co_test {
namespace {

using CoListsTest = CoTest;

// Keys are objects 1..6 (object 3 carries a side component).
TEST_F(CoListsTest, PushEntersMovesAndRefusesWhenFull) {
  // One push: the keys before it, the key, which end it goes to, and the expected return and
  // order. The flag small chooses the list of 4 instead of the list of 16.
  struct Case {
    const char* name;
    std::vector<u32> before;
    u32 key;
    s32 at_front;
    bool small;
    s32 result;
    std::vector<u32> after;
  };
  const u32 k1 = object(1), k2 = object(2), k3 = object(3), k4 = object(4), k5 = object(5);
  const std::vector<u32> sixteen(16, 0);
  const Case cases[] = {
      {"append to empty", {}, k1, 0, false, 1, {k1}},
      {"append", {k1, k2}, k3, 0, false, 1, {k1, k2, k3}},
      {"front", {k1, k2}, k3, 1, false, 1, {k3, k1, k2}},
      {"present moves to the end", {k1, k2, k3}, k1, 0, false, 1, {k2, k3, k1}},
      {"present moves to the front", {k1, k2, k3}, k3, 1, false, 1, {k3, k1, k2}},
      {"small list full", {k1, k2, k3, k4}, k5, 1, true, 0, {k1, k2, k3, k4}},
      {"small list full, key present", {k1, k2, k3, k4}, k2, 0, true, 0, {k1, k2, k3, k4}},
      {"small list, room", {k1, k2, k3}, k4, 1, true, 1, {k4, k1, k2, k3}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // Components are taken off all five objects and the fixture's counter restarted, so in each
    // round k3 is again the only one of them with a side component.
    for (u32 i = 1; i <= 5; ++i) put_u32(object(i) + GOBJ_COMPONENTS, 0);
    components = 0;
    component(k3, COB_COMPONENT_SIDE);
    put_u32(LIST + CAND_COUNT, u32(t.before.size()));
    for (u32 i = 0; i < t.before.size(); ++i) {
      put_u32(entry(LIST, i) + CANDE_KEY, t.before[i]);
      // The old entries get values that a new entry would not have (7.0, 5 and a mark of 0x40 plus
      // the slot), so the checks below can tell an entry that was shifted from one that was
      // written anew.
      put_f32(entry(LIST, i) + CANDE_SUPPRESS_UNTIL, 7.0f);
      put_u8(entry(LIST, i) + CANDE_NO_SIDE, 5);
      put_u8(entry(LIST, i) + CANDE_MARK, u8(0x40 + i));
    }
    const s32 r = t.small ? cand_list4_push(ctx, LIST, t.key, t.at_front) : cand_list_push(ctx, LIST, t.key, t.at_front);
    EXPECT_EQ(r, t.result);
    EXPECT_EQ(keys(LIST), t.after);
    for (u32 i = 0; i < t.after.size(); ++i) {
      const u32 e = entry(LIST, i);
      // A key that was already present counts as fresh too: moving it writes a new entry, so its
      // suppression time goes from 7.0 back to 0. After a refused push no entry is fresh and all
      // the old values must still stand.
      const bool fresh = r == 1 && t.after[i] == t.key;
      EXPECT_EQ(get_f32(e + CANDE_SUPPRESS_UNTIL), fresh ? 0.0f : 7.0f) << i;
      // A fresh entry's no-side byte is worked out from the object at push time: 0 for k3, which
      // has the side component, and 1 for the others. Carried entries keep the 5.
      EXPECT_EQ(get_u8(e + CANDE_NO_SIDE), fresh ? (t.key == k3 ? 0 : 1) : 5) << i;
      if (!fresh) {
        // Only the high half of the mark is compared, because the low half is the old slot number
        // and differs from the new one after a shift. When k1 moves to the end, k2 arrives in slot
        // 0 with mark 0x41.
        EXPECT_EQ(get_u8(e + CANDE_MARK) & 0xf0, 0x40) << "mark carried along";
      }
    }
  }
  // A full list of 16 refuses a key it already holds.
  put_u32(LIST + CAND_COUNT, 16);
  for (u32 i = 0; i < 16; ++i) put_u32(entry(LIST, i) + CANDE_KEY, 0x100 + i);
  // Key 0x105 sits in slot 5, yet the push returns 0 and slot 0 keeps 0x100: fullness is tested
  // before the key is looked up, so a full list cannot even be reordered.
  EXPECT_EQ(cand_list_push(ctx, LIST, 0x105, 1), 0);
  EXPECT_EQ(get_u32(entry(LIST, 0) + CANDE_KEY), 0x100u);
}

TEST_F(CoListsTest, RemoveDropsEveryEntryOfTheKeyKeepingOrder) {
  put_u32(LIST + CAND_COUNT, 5);
  const u32 order[] = {1, 2, 1, 3, 1};
  for (u32 i = 0; i < 5; ++i) {
    put_u32(entry(LIST, i) + CANDE_KEY, order[i]);
    // Time and mark both record the slot an entry started in. Key 3 starts in slot 3 and ends in
    // slot 1, still with 3.0 and 3, which shows that the whole entry moves and not just its key.
    put_f32(entry(LIST, i) + CANDE_SUPPRESS_UNTIL, f32(i));
    put_u8(entry(LIST, i) + CANDE_MARK, u8(i));
  }
  cand_list_remove(ctx, LIST, 1);
  EXPECT_EQ(keys(LIST), (std::vector<u32>{2, 3}));
  EXPECT_EQ(get_f32(entry(LIST, 1) + CANDE_SUPPRESS_UNTIL), 3.0f);
  EXPECT_EQ(get_u8(entry(LIST, 1) + CANDE_MARK), 3);
  cand_list4_remove(ctx, LIST, 9);
  EXPECT_EQ(keys(LIST), (std::vector<u32>{2, 3}));
  // A damaged count walks no further than the list's capacity.
  put_u32(LIST + CAND_COUNT, 0x7fffffff);
  // The walk covers four slots, the small list's capacity. Slot 0 holds key 2 and is dropped, so
  // the count is rebuilt as 4 - 1 = 3 instead of being lowered from the damaged value.
  cand_list4_remove(ctx, LIST, 2);
  EXPECT_EQ(get_u32(LIST + CAND_COUNT), 3u);
}

TEST_F(CoListsTest, SelectorPushesNoticeOnceWhenAnyListChanged) {
  struct Case {
    s32 selector;
    bool list2_full;
    std::vector<bool> in;  // list 0, 1, 2
    u32 notices;
  };
  // Selector 0 reaches list 0, 1 reaches list 1, 2 reaches lists 1 and 2, and 3 reaches all three;
  // 7 behaves like 2. In the last case list 2 is full, but list 1 still takes the key, so the call
  // reports success and sends its notice.
  const Case cases[] = {
      {0, false, {true, false, false}, 1},  {1, false, {false, true, false}, 1},
      {2, false, {false, true, true}, 1},   {3, false, {true, true, true}, 1},
      {7, false, {false, true, true}, 1},   {2, true, {false, true, false}, 1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.selector);
    ops.clear();
    const u32 o = make(0), key = make(1, LO_CLASS);
    for (const u32 l : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2}) put_u32(o + l, 0);
    if (t.list2_full) {
      put_u32(o + CO_CAND_LIST2, 4);
      for (u32 i = 0; i < 4; ++i) put_u32(entry(o + CO_CAND_LIST2, i), 0x900 + i);
    }
    EXPECT_EQ(cobj_lists_push(ctx, o, key, t.selector, 0), 1u);
    const u32 lists[] = {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2};
    for (u32 l = 0; l < 3; ++l) {
      const auto k = keys(o + lists[l]);
      EXPECT_EQ(std::find(k.begin(), k.end(), key) != k.end(), t.in[l]) << "list " << l;
    }
    const auto notes = ops_of(OP_MESSAGE);
    // The notice goes out per call and not per list: selector 3 changes three lists and the key
    // still hears of it once.
    ASSERT_EQ(notes.size(), t.notices);
    EXPECT_EQ(notes[0].object, key);
    EXPECT_EQ(notes[0].msg_kind, 23u);
    EXPECT_EQ(notes[0].msg_size, 40u);
    EXPECT_EQ(notes[0].msg_sender, o);
    EXPECT_EQ(notes[0].msg_code, 1u);
  }
  // Every selected list full: no notice.
  ops.clear();
  const u32 o = object(0);
  put_u32(o + CO_CAND_LIST0, 16);
  EXPECT_EQ(cobj_lists_push(ctx, o, object(2), 0, 1), 0u);
  EXPECT_TRUE(ops_of(OP_MESSAGE).empty());
}

TEST_F(CoListsTest, RemoveForgetAndSuppressDropTheLinkedTarget) {
  const u32 o = make(0), key = make(1, LO_CLASS), other = make(2, LO_CLASS);
  const u32 l = link(o, key);
  put_u8(l + OKQ_LOCK, 1);
  cobj_lists_remove(ctx, o, key, 0);  // in no list: the link goes all the same
  EXPECT_EQ(get_u32(l + OKQ_TARGET), 0u);
  EXPECT_EQ(get_u8(l + OKQ_LOCK), 0u);
  EXPECT_TRUE(ops_of(OP_MESSAGE).empty()) << "the link is dropped without notices";

  // key is appended before other, so in each of the three lists key is entry 0 and other is entry
  // 1, which the index checks below rely on.
  for (s32 sel : {3}) cobj_lists_push(ctx, o, key, sel, 0);
  cobj_lists_push(ctx, o, other, 3, 0);
  put_u32(l + OKQ_TARGET, other);
  put_f32(COB_FRAME_TIME_B, 10.0f);
  // The suppression time is the clock plus the duration, 10.0 + 2.5 = 12.5, set in all three lists
  // for this key only. The link survives here because it points at other, not at the suppressed
  // key.
  cobj_lists_suppress(ctx, o, key, 2.5f);
  EXPECT_EQ(get_u32(l + OKQ_TARGET), other);
  for (const u32 list : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2}) {
    EXPECT_EQ(get_f32(entry(o + list, 0) + CANDE_SUPPRESS_UNTIL), 12.5f);
    EXPECT_EQ(get_f32(entry(o + list, 1) + CANDE_SUPPRESS_UNTIL), 0.0f);
  }
  // Forgetting takes no selector: the object leaves all three lists, and the link is dropped
  // because it points at that object.
  cobj_forget_object(ctx, o, other);
  EXPECT_EQ(get_u32(l + OKQ_TARGET), 0u);
  for (const u32 list : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2})
    EXPECT_EQ(keys(o + list), std::vector<u32>{key});
  EXPECT_EQ(cobj_list2_contains(ctx, o, key), 1u);
  EXPECT_EQ(cobj_list2_contains(ctx, o, other), 0u);
  // Selector 2 covers lists 1 and 2, so the key stays in list 0.
  cobj_lists_remove(ctx, o, key, 2);
  EXPECT_EQ(keys(o + CO_CAND_LIST0), std::vector<u32>{key});
  EXPECT_TRUE(keys(o + CO_CAND_LIST1).empty());
  EXPECT_TRUE(keys(o + CO_CAND_LIST2).empty());
}

TEST_F(CoListsTest, ClearBySelectorKeepsListTwoInListOne) {
  const u32 o = make(0);
  const u32 a = make(1, LO_CLASS), b = make(2, LO_CLASS), x = make(3, LO_CLASS);
  // Rebuilds the same state for each case: x goes into all three lists, a and b into lists 1 and 2
  // only. That gives {x} in list 0 and {x, a, b} in the other two. The 9.0 marks a's entry in list
  // 1.
  auto fill = [&] {
    for (const u32 l : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2}) put_u32(o + l, 0);
    cobj_lists_push(ctx, o, x, 3, 0);
    cobj_lists_push(ctx, o, a, 2, 0);
    cobj_lists_push(ctx, o, b, 2, 0);
    put_f32(entry(o + CO_CAND_LIST1, 1) + CANDE_SUPPRESS_UNTIL, 9.0f);
  };
  struct Case {
    s32 selector;
    std::vector<u32> l0, l1, l2;
  };
  // Selector 1 seems to change nothing because list 1 is emptied and then given list 2's keys
  // again, here the same three. Selector 2 clears both lists, so nothing is left to put back.
  const Case cases[] = {
      {3, {}, {}, {}},
      {0, {}, {x, a, b}, {x, a, b}},
      {1, {x}, {x, a, b}, {x, a, b}},
      {2, {x}, {}, {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.selector);
    fill();
    cobj_lists_clear(ctx, o, t.selector);
    EXPECT_EQ(keys(o + CO_CAND_LIST0), t.l0);
    EXPECT_EQ(keys(o + CO_CAND_LIST1), t.l1);
    EXPECT_EQ(keys(o + CO_CAND_LIST2), t.l2);
  }
  fill();
  cobj_lists_clear(ctx, o, 1);
  // The keys alone cannot show that list 1 was rebuilt; the 9.0 set by fill falling back to 0
  // does. Clearing list 1 therefore also ends the suppression of the keys that stay.
  EXPECT_EQ(get_f32(entry(o + CO_CAND_LIST1, 1) + CANDE_SUPPRESS_UNTIL), 0.0f) << "fresh entries";
}

TEST_F(CoListsTest, PickSkipsSuppressedRefusedAndFilteredEntries) {
  const u32 o = make(0);
  answer(o, OP_ACCEPT, 1);
  const u32 plain = make(1, LO_CLASS), sided = make(2, LO_CLASS), refused = make(3, LO_CLASS);
  component(sided, COB_COMPONENT_SIDE);
  const u32 list = o + CO_CAND_LIST1;
  put_u32(list, 0);
  for (const u32 k : {plain, sided, refused}) cand_list_push(ctx, list, k, 1);  // refused, sided, plain
  struct Case {
    const char* name;
    f32 sided_until;
    bool refuse_first;
    s32 filter;
    u32 expect;
    s32 index;
  };
  EXPECT_EQ(cand_list_pick(ctx, list, o, 0, 0), 0u) << "the clock at 0: fresh entries wait";
  put_f32(COB_FRAME_TIME_B, 5.0f);
  // An entry is eligible only while its time is strictly below the clock: at clock 5.0 a time of
  // 5.0 is passed over and 4.5 is taken. The index counts places in the whole list, so plain is 2
  // even when filter 2 rules out the side entry before it.
  const Case cases[] = {
      {"first eligible", 0.0f, false, 0, refused, 0},
      {"refused by the owner", 0.0f, true, 0, sided, 1},
      {"suppressed until now", 5.0f, true, 0, plain, 2},
      {"suppressed until before now", 4.5f, true, 0, sided, 1},
      {"filter 1: side components only", 0.0f, true, 1, sided, 1},
      {"filter 2: no side component", 0.0f, true, 2, plain, 2},
      {"filter 1, side one suppressed", 6.0f, true, 1, 0, -1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    put_f32(entry(list, 1) + CANDE_SUPPRESS_UNTIL, t.sided_until);
    // The owner's acceptance answers per candidate through a hook on the recorded slot.
    on_call(FNS + OP_ACCEPT, [&](GuestContext& c) {
      // The hook reads the candidate from a1 and leaves the verdict in v0. Only the first entry is
      // ever turned down, and only in cases that ask for it.
      reg_set_u32(c, R_V0, t.refuse_first && reg_u32(c, R_A1) == refused ? 0 : 1);
    });
    // A value that is no valid index, so the last case proves that -1 is written when nothing is
    // picked and the word is not simply left alone.
    put_u32(OUT, 0x1234);
    EXPECT_EQ(cand_list_pick(ctx, list, o, OUT, t.filter), t.expect);
    EXPECT_EQ(s32(get_u32(OUT)), t.index);
    EXPECT_EQ(cand_list_pick(ctx, list, o, 0, t.filter), t.expect) << "no index pointer";
  }
  EXPECT_EQ(cand_list_index_of(ctx, list, plain), 2);
  EXPECT_EQ(cand_list_index_of(ctx, list, o), -1);
  EXPECT_EQ(cand_list_contains(ctx, list, sided), 1u);
  // The value is stored as given, without adding the clock as cobj_lists_suppress does.
  cand_list_set_value(ctx, list, sided, 3.0f);
  EXPECT_EQ(get_f32(entry(list, 1) + CANDE_SUPPRESS_UNTIL), 3.0f);
}

TEST_F(CoListsTest, CandidateTestAsksTheOwnerThenTheSector) {
  const u32 o = make(0), cand = make(1, LO_CLASS);
  // The list argument is 0 in all of these calls, so the verdict rests on the owner and the
  // candidate alone. A zero owner is accepted before any question is asked.
  EXPECT_EQ(cand_list_candidate_ok(ctx, 0, 0, cand), 1u) << "no owner accepts";
  EXPECT_EQ(cand_list_candidate_ok(ctx, 0, o, cand), 0u) << "the owner refuses";
  EXPECT_EQ(ops_of(OP_ACCEPT).back().a1, cand);
  answer(o, OP_ACCEPT, 1);
  EXPECT_EQ(cand_list4_candidate_ok(ctx, 0, o, cand), 1u) << "no definition";
  // With a definition present the test gets one step further, but without a collision body it
  // still accepts; only the owner's answer has refused a candidate in this test.
  put_u32(o + COB_DEFINITION, DEFS);
  EXPECT_EQ(cand_list_candidate_ok(ctx, 0, o, cand), 1u) << "no collision body";
}

TEST_F(CoListsTest, PickByModeFallsBackToTheExtraList) {
  const u32 o = make(0);
  answer(o, OP_ACCEPT, 1);
  const u32 a = make(1, LO_CLASS), sided = make(2, LO_CLASS), extra = make(3, LO_CLASS);
  component(sided, COB_COMPONENT_SIDE);
  put_f32(COB_FRAME_TIME_B, 1.0f);  // fresh entries are eligible once the clock runs
  struct Case {
    const char* name;
    s32 mode;
    u8 plain_ok, comp12_ok;
    bool fill;
    s32 extras;
    u32 expect;
    s32 index;
  };
  // In mode 1 the two flags choose the filter: both set takes any entry, comp12 alone only side
  // components, plain alone only entries without one. With neither set it finds nothing and the
  // extras are not tried. The extras stand in for an empty list in modes 0 and 1, and not in mode
  // 2.
  const Case cases[] = {
      {"mode 0", 0, 1, 1, true, 2, a, 0},
      {"mode 0 empty: first extra", 0, 1, 1, false, 2, extra, -1},
      {"mode 0 empty, no extras", 0, 1, 1, false, 0, 0, -1},
      {"mode 1 both flags", 1, 1, 1, true, 0, a, 0},
      {"mode 1 no plain: side only", 1, 0, 1, true, 0, sided, 1},
      {"mode 1 no comp12: plain only", 1, 1, 0, true, 2, a, 0},
      {"mode 1 neither: filter 1, no fallback", 1, 0, 0, false, 2, 0, -1},
      {"mode 1 empty with comp12: extra", 1, 1, 1, false, 2, extra, -1},
      {"mode 2", 2, 1, 1, true, 2, a, 0},
      {"mode 2 empty: no fallback", 2, 1, 1, false, 2, 0, -1},
      {"other mode", 5, 1, 1, true, 2, 0, 7},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // All three lists get the same two entries, a at 0 and sided at 1, so the expected index holds
    // whichever list a mode reads.
    for (const u32 l : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2}) {
      put_u32(o + l, 0);
      if (t.fill) {
        cand_list_push(ctx, o + l, a, 0);
        cand_list_push(ctx, o + l, sided, 0);
      }
    }
    put_u8(o + CO_PICK_PLAIN_OK, t.plain_ok);
    put_u8(o + CO_PICK_COMP12_OK, t.comp12_ok);
    put_u32(o + CO_EXTRA_COUNT, u32(t.extras));
    // a is also the second extra, so a fallback that took anything but the first one would return
    // a instead of extra.
    put_words(o + CO_EXTRA_TARGETS, {extra, a});
    // The 7 tells two outcomes apart: a known mode that finds no list entry writes -1, even when
    // it returns an extra, while an unknown mode returns 0 and leaves the index as it was.
    put_u32(o + CO_LOCKON_INDEX, 7);
    EXPECT_EQ(cobj_pick_from_lists(ctx, o, t.mode), t.expect);
    EXPECT_EQ(s32(get_u32(o + CO_LOCKON_INDEX)), t.index);
  }
}

}  // namespace
}  // namespace co_test
