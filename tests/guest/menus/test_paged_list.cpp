// The paged entry list: which entries a progress value and the owner give, the pages it shows on
// screen 19 and paging with the accept and back bits.
#include "guest/game_state/game_state.h"
#include "tests/guest/menus/panels_fixture.h"

namespace panels_test {
namespace paged_list_test {

// Checks a paged list panel in two stages: which entry ids it collects, and which of them it
// shows. A rebuild fills the id array from the progress value, the owner's flags and the number of
// active players; the page byte then selects eight of those ids for the label and text rows.
// Opening the panel does both, while input only moves the page or closes it. The tests read the id
// array directly and compare the rows as string addresses.
constexpr u32 P = 0x580000;
constexpr u32 PROFILE = 0x3aa354;  // word +0: the progress value

class PagedList : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    node = screen(PLS_SCREEN);
    for (s32 id = 10; id <= 17; ++id) labels.push_back(child(node, id));
    for (s32 id = 30; id <= 37; ++id) texts.push_back(child(node, id));
    caption = child(node, 50), hint = child(node, 51);
    call<u32>(0x2dace0, P, 0);
  }
  // Reads as many words as the count byte says, so ids left beyond the count by an earlier, longer
  // list are ignored.
  std::vector<u32> ids() {
    std::vector<u32> v;
    for (u32 i = 0; i < get_u8(P + PLS_COUNT); ++i) v.push_back(get_u32(P + PLS_IDS + 4 * i));
    return v;
  }
  // The owner under key `key`, allowing the extra entries or not.
  void owner(s32 key, bool extra, u32 slot = 0) {
    player(slot, key, OWNER0 + 0x2000 * slot, 0);
    put_u8(OWNER0 + 0x2000 * slot + PLS_OWNER_B4446, extra ? 1 : 0);
    put_u32(OWNER0 + 0x2000 * slot + PLS_OWNER_W1364, 1);
  }
  // The texts the page shows: {label, text} per row.
  std::vector<std::pair<u32, u32>> page() {
    std::vector<std::pair<u32, u32>> v;
    for (u32 r = 0; r < 8; ++r) v.push_back({get_u32(labels[r] + 72), get_u32(texts[r] + 72)});
    return v;
  }
  // Gives the string pair each id should show: entry 301 has label 20301 and text 301, both from
  // bank 3. Id 0 is a blank row with two null strings.
  std::vector<std::pair<u32, u32>> rows(std::vector<u32> entry_ids) {
    std::vector<std::pair<u32, u32>> v;
    for (u32 id : entry_ids) v.push_back(id == 0 ? std::pair<u32, u32>{0, 0} : std::pair{str(3, id + 20000), str(3, id)});
    return v;
  }
  // Both ends are included: range(305, 315) gives 11 ids.
  static std::vector<u32> range(u32 a, u32 b) {
    std::vector<u32> v;
    for (u32 id = a; id <= b; ++id) v.push_back(id);
    return v;
  }
  static std::vector<u32> cat(std::initializer_list<std::vector<u32>> parts) {
    std::vector<u32> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  }
  u32 node = 0, caption = 0, hint = 0;
  std::vector<u32> labels, texts;
};

TEST_F(PagedList, ConstructorStartsOnPageOne) {
  EXPECT_EQ(get_u32(P + SPN_VTABLE), PLS_VT);
  EXPECT_EQ(get_u32(P + SPN_SCREEN_ID), 19u);
  EXPECT_EQ(get_u8(P + PLS_PAGE), 1);
}

TEST_F(PagedList, EntriesFollowTheProgressValueAndTheOwner) {
  // The base list has 2 + 1 + 11 + 8 = 22 ids. The two blanks that follow it for progress 2, 4 and
  // 7 bring it to 24, three full pages of eight, so the extra entries begin on a page of their
  // own. At progress 9 the blanks are gone.
  const std::vector<u32> base = cat({{301, 302}, {304}, range(305, 315), range(316, 323)});
  const std::vector<u32> extra = {324, 341, 325, 326, 327, 328};
  struct Case {
    s32 progress;
    bool owner, allows;
    std::vector<u32> want;
  } cases[] = {
      {0, false, false, cat({{301, 302, 303}, range(305, 315)})},
      {-3, true, true, cat({{301, 302, 303}, range(305, 315)})},
      {1, true, true, base},
      {9, true, false, base},
      {9, false, true, base},
      {2, true, true, cat({base, {0, 0}, extra})},
      {4, true, true, cat({base, {0, 0}, extra, {329}})},
      {7, true, true, cat({base, {0, 0}, extra, {329, 330}})},
      {9, true, true, cat({base, extra, {329, 330, 331}})},
  };
  for (const Case& k : cases) {
    // Takes away the owner object left by the previous case before the next one is set up.
    player(0, 0x7000, 0, -1);
    if (k.owner) owner(0, k.allows);
    call<void>(0x2db220, P, k.progress);
    EXPECT_EQ(ids(), k.want) << k.progress << k.owner << k.allows;
  }
  // The owner object's word +1364 must be set too.
  owner(0, true);
  put_u32(OWNER0 + PLS_OWNER_W1364, 0);
  call<void>(0x2db220, P, 9);
  EXPECT_EQ(ids(), base);
}

// With one active player the list combines both players' entries. With two, the owner key selects
// a part: key 1 starts at 332, key 0 at 334, and key 3 matches neither and gives an empty list.
TEST_F(PagedList, ProgressValuesFiveFourteenAndEighteenTakeTheSpecialList) {
  struct Case {
    s32 progress, key;
    u32 active;
    std::vector<u32> want;
  } cases[] = {{14, 1, 2, {332, 338, 335, 336, 337}},
               {14, 0, 2, {334, 315, 339}},
               {5, 0, 1, {332, 334, 315, 335, 336, 337}},
               {18, 0, 1, {332, 334, 315, 339, 338, 335, 336, 337}},
               {18, 3, 2, {}}};
  for (const Case& k : cases) {
    put_u32(P + SPN_OWNER, u32(k.key));
    put_u32(REGISTRY_ACTIVE_COUNT_WORD, k.active);
    call<void>(0x2db220, P, k.progress);
    EXPECT_EQ(ids(), k.want) << k.progress << " " << k.key;
  }
}

TEST_F(PagedList, AppendsStopAtFortyAndOnAFalseCondition) {
  call<void>(0x2db190, P);
  // 41 appends of ids 500 to 540 against room for 40: the last one is dropped, and so is the blank
  // after it.
  for (u32 i = 0; i < 41; ++i) call<void>(0x2db1e0, P, 1u, 500 + i);
  call<void>(0x2db1a0, P, 1u);
  call<void>(0x2db1a0, P, 0u);  // a blank on a false condition
  EXPECT_EQ(ids(), range(500, 539));
  call<void>(0x2db190, P);
  call<void>(0x2db1e0, P, 0u, 7u);
  // Any non-zero condition counts as true, here 2.
  call<void>(0x2db1a0, P, 2u);
  EXPECT_EQ(ids(), (std::vector<u32>{0}));
  // Rows and entries by index.
  EXPECT_EQ(call<s32>(0x2db0d0, P, 9u), 11);
  EXPECT_EQ(call<s32>(0x2db0e0, P, 15u), 37);
  call<void>(0x2db1e0, P, 1u, 301u);
  EXPECT_EQ(call<u32>(0x2db0f0, P, 0u), 0u);  // blank
  EXPECT_EQ(call<u32>(0x2db0f0, P, 1u), str(3, 20301));
  EXPECT_EQ(call<u32>(0x2db140, P, 1u), str(3, 301));
  EXPECT_EQ(call<u32>(0x2db140, P, 2u), 0u);  // past the count
}

TEST_F(PagedList, PagesForwardAndClosesPastTheLastPage) {
  put_u32(PROFILE, 0);
  // A marker, so the 0 read after opening shows that the open step wrote the row word.
  for (u32 e : labels) put_u32(e + SPN_CHILD_ROW_WORD, 0xff);
  call<void>(get_u32(PLS_VT + SPN_OP_OPEN), P);
  set_shown(node);
  // Progress 0 gives 14 entries: eight on page one, then six and two empty rows on page two. The
  // hint changes from 398 to 399 on the last page, and the caption number rises with the page.
  EXPECT_EQ(page(), rows({301, 302, 303, 305, 306, 307, 308, 309}));
  EXPECT_EQ(get_u32(labels[0] + SPN_CHILD_ROW_WORD), 0u);
  EXPECT_EQ(get_u32(hint + 72), str(3, 398));
  EXPECT_EQ(get_u32(caption + 72), str(5, 347));
  input(node, 0x100);
  EXPECT_EQ(page(), rows({310, 311, 312, 313, 314, 315, 0, 0}));
  EXPECT_EQ(get_u32(hint + 72), str(3, 399));
  EXPECT_EQ(get_u32(caption + 72), str(5, 348));
  EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 1u);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 2u);
  // Accepting on the last page still advances the page byte to 3, but the rows keep page two's
  // texts while the panel fades out.
  input(node, 0x100);
  EXPECT_EQ(get_u8(P + PLS_PAGE), 3);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);  // closing
  EXPECT_EQ(page(), rows({310, 311, 312, 313, 314, 315, 0, 0}));
}

TEST_F(PagedList, BackOnPageOneClosesAndWinsOverAccept) {
  put_u32(PROFILE, 0);
  // 0x900 carries both accept and back. Back is taken, so the page drops from 1 to 0, which closes
  // the panel.
  for (u32 mask : {0x800u, 0x900u}) {
    // Opening sets the page back to 1, so the 0 left by the previous pass does not carry over.
    call<void>(0x2dadd0, P);
    set_shown(node);
    put_u32(SPN_PENDING_SOUND, 0);
    input(node, mask);
    EXPECT_EQ(get_u8(P + PLS_PAGE), 0);
    EXPECT_EQ(get_u32(node + US_SHOW_FADE), 3u);
    EXPECT_EQ(get_u32(SPN_PENDING_SOUND), 2u);
  }
  // Neither bit: the page is shown again, nothing closes.
  call<void>(0x2dadd0, P);
  set_shown(node);
  input(node, 0x1);
  EXPECT_EQ(get_u8(P + PLS_PAGE), 1);
  EXPECT_EQ(get_u32(node + US_SHOW_FADE), 2u);
}

TEST_F(PagedList, ShortListsShowNoHintAndTheOwnerKeyRebuildsOnTheCurrentPage) {
  put_u32(PROFILE, 18);
  put_u32(REGISTRY_ACTIVE_COUNT_WORD, 1);
  call<void>(0x2dadd0, P);
  EXPECT_EQ(ids().size(), 8u);
  EXPECT_EQ(get_u32(hint + 72), 0u);
  EXPECT_EQ(get_u32(caption + 72), str(5, 347));
  // Key 1 on page 2 of a longer list: rebuilt, still page 2.
  put_u32(PROFILE, 1);
  // Placed directly so that the rebuild starts on page 2. The 22 base ids put index 8, entry 310,
  // in its first row.
  put_u8(P + PLS_PAGE, 2);
  call<void>(get_u32(PLS_VT + SPN_OP_SET_OWNER), P, 1);
  EXPECT_EQ(get_u32(P + SPN_OWNER), 1u);
  EXPECT_EQ(ids().size(), 22u);
  EXPECT_EQ(get_u8(P + PLS_PAGE), 2);
  EXPECT_EQ(page()[0], rows({310})[0]);
  // Drawing is the base draw.
  set_shown(node);
  call<void>(get_u32(PLS_VT + SPN_OP_DRAW), P, 1.0f);
  EXPECT_EQ(calls_of(NODE_DRAW).size(), 1u);
}

}  // namespace paged_list_test
}  // namespace panels_test
