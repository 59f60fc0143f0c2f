// The text view screen: the panel picks a bank, whose lines fill the text block of screen 7;
// back returns to the panel and then out of the screen.
#include "guest/front_end/credits_roll.h"
#include "tests/guest/menus/option_screens_fixture.h"

namespace option_screens_test {
namespace text_view_test {

constexpr u32 TXV = MENU_SYSTEM + MSYS_TEXTVIEW;
constexpr u32 CTOR = 0x2a6e50, OPEN = 0x2a6f60, UPDATE = 0x2a6fd0, DRAW = 0x2a7030,
              SHOW_PANEL = 0x2a7390, DTOR = 0x2a73e0;

// Plants the main screen with its text block and the panel with its two items, then constructs the
// view. Control goes from the panel to the text and back: activating an item hides the panel and
// fills the block, back on the main screen reverses that, and back on the panel fades the whole
// view out.
class TextView : public OptionScreensTest {
 protected:
  void SetUp() override {
    OptionScreensTest::SetUp();
    main = screen(TXV_SCREEN);
    block = child(main, TXV_BLOCK);
    panel = screen(TXV_PANEL_SCREEN);
    item_a = child(panel, TXV_ITEM_A);
    item_b = child(panel, TXV_ITEM_B);
    // The bits of 10.0f. Opening copies this word unchanged into the view's line height.
    put_u32(block + TXV_BLOCK_WORD88, 0x41200000);
    // An integer height of 30, which returns as the float lead-in 30.0f when an item fills the
    // block.
    put_u32(block + CR_BOX_H, 30);
    call<u32>(CTOR, TXV);
  }
  u32 main = 0, block = 0, panel = 0, item_a = 0, item_b = 0;
};

TEST_F(TextView, OpenShowsThePanelWithTheTextHidden) {
  EXPECT_EQ(get_u32(TXV), MENU_VT_TEXTVIEW);
  for (u32 cb : {TXV_MAIN_CB, TXV_PANEL_CB, TXV_ITEM_CB}) {
    EXPECT_EQ(get_u32(TXV + cb), TXV_CB_VT);
    EXPECT_EQ(get_u32(TXV + cb + MCB_TARGET), TXV);
  }
  // The handler's address is the third word of the callback record.
  EXPECT_EQ(get_u32(TXV + TXV_ITEM_CB + MCB_PMF + 8), op::TXV_ON_ITEM);
  struct Case {
    s32 previous;
    s32 next, music;
  };
  // Mode 3 returns to itself with music 6. Mode 12 returns to itself with music 7, and mode 2 is
  // also sent to 12.
  const Case cases[] = {{3, 3, 6}, {12, 12, 7}, {2, 12, 7}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.previous);
    calls.clear(), posted.clear();
    // Shown beforehand, so the check that opening hides the block cannot pass on an old value.
    put_u8(block + UE_HIDDEN, 0);
    call<void>(OPEN, TXV, k.previous);
    EXPECT_EQ(s32(get_u32(TXV + MOBJ_NEXT_MODE)), k.next);
    EXPECT_EQ(s32(get_u32(MUSIC_LAST_REQUEST)), k.music);
    EXPECT_EQ(get_u32(TXV + TXV_MAIN), main);
    EXPECT_EQ(get_u32(TXV + TXV_PANEL), panel);
    EXPECT_EQ(get_u32(TXV + TXV_LINE_HEIGHT), 0x41200000u);
    EXPECT_EQ(calls_of(NODE_PASS), (std::vector<Call>{{NODE_PASS, main, 0, 0, 0.0f}}));
    EXPECT_EQ(get_u32(main + US_INPUT_LISTENER), TXV + TXV_MAIN_CB);
    EXPECT_EQ(get_u32(panel + US_INPUT_LISTENER), TXV + TXV_PANEL_CB);
    EXPECT_EQ(get_u32(item_a + UE_LISTENER), TXV + TXV_ITEM_CB);
    EXPECT_EQ(get_u32(item_b + UE_LISTENER), TXV + TXV_ITEM_CB);
    EXPECT_EQ(get_u8(main + US_VISIBLE), 1);
    EXPECT_EQ(get_u8(panel + US_VISIBLE), 1);
    EXPECT_EQ(fade_state(panel), SF_RISING);
    EXPECT_EQ(get_u8(block + UE_HIDDEN), 1);
    EXPECT_EQ(get_u32(panel + US_FOCUS), item_a);
    EXPECT_EQ(posted, std::vector<s32>{TXV_SOUND_OPEN});
  }
}

TEST_F(TextView, AnItemFillsTheBlockWithItsBankAndBackReturns) {
  call<void>(OPEN, TXV, 3);
  const std::pair<u32, s32> items[] = {{0, TXV_BANK_A}, {1, TXV_BANK_B}};
  for (auto [which, bank] : items) {
    SCOPED_TRACE(bank);
    posted.clear();
    // Leftover count and scroll offset: filling must replace 77 with the bank's 3 lines and put
    // the offset back to 0.
    put_u32(block + CR_LINE_COUNT, 77);
    put_f32(block + CR_TOP_OFFSET, 5.0f);
    activate(which == 0 ? item_a : item_b);
    EXPECT_EQ(posted, std::vector<s32>{TXV_SOUND_SELECT});
    EXPECT_EQ(get_u8(panel + US_VISIBLE), 0);
    EXPECT_EQ(fade_state(panel), SF_FALLING);
    EXPECT_EQ(get_u8(block + UE_HIDDEN), 0);
    EXPECT_EQ(s32(get_u32(block + CR_BANK)), bank);
    // Stops here on a wrong count, because the next check reads the third line's record.
    ASSERT_EQ(get_u32(block + CR_LINE_COUNT), 3u);
    EXPECT_EQ(get_u16string(get_u32(roll_line(block, 2) + CRL_STRING)), label(bank, 3));
    EXPECT_EQ(get_f32(block + CR_LEAD_IN), 30.0f);
    EXPECT_EQ(get_f32(block + CR_TOP_OFFSET), 0.0f);
    // Back on the main screen: the block hidden, the panel shown again.
    press(main, 0x800);
    EXPECT_EQ(get_u8(block + UE_HIDDEN), 1);
    EXPECT_EQ(get_u8(panel + US_VISIBLE), 1);
    EXPECT_EQ(fade_state(panel), SF_RISING);
  }
  // Other bits on the main screen, and an id the panel lacks: nothing.
  posted.clear();
  press(main, 0x100);
  EXPECT_EQ(get_u8(panel + US_VISIBLE), 1);
  call<void>(op::TXV_ON_ITEM, TXV, 12);
  EXPECT_TRUE(posted.empty());
}

TEST_F(TextView, PanelInputMovesTheFocusAndLeaves) {
  call<void>(OPEN, TXV, 3);
  // Starting on the first item, 0x8 moves to the second and 0x4 back; another 0x4 wraps round to
  // the second. Mask 0x1 leaves the focus where it is.
  const std::pair<u32, u32> moves[] = {{0x8, 1}, {0x4, 0}, {0x4, 1}, {0x1, 1}};
  for (auto [mask, focused] : moves) {
    press(panel, mask);
    EXPECT_EQ(get_u32(panel + US_FOCUS), focused == 0 ? item_a : item_b) << mask;
  }
  put_u32(panel + US_FOCUS, 0);
  press(panel, 0x8);
  EXPECT_EQ(get_u32(panel + US_FOCUS), item_a) << "no focus: the first item";

  calls.clear();
  EXPECT_EQ(call<u32>(UPDATE, TXV, 0.5f), 0u);
  // Updates run panel first, while drawing below runs main first so that the panel lies on top.
  EXPECT_EQ(updated(), (std::vector<u32>{panel, main}));
  press(panel, 0x800);
  EXPECT_EQ(get_u8(panel + US_VISIBLE), 0);
  EXPECT_EQ(get_u8(main + US_VISIBLE), 0);
  EXPECT_EQ(fade_state(main), SF_FALLING);
  // Leaving waits for the main screen's fade: the update keeps returning 0 until that screen is
  // hidden, then 1.
  EXPECT_EQ(call<u32>(UPDATE, TXV, 0.5f), 0u);
  set_hidden(main);
  EXPECT_EQ(call<u32>(UPDATE, TXV, 0.5f), 1u);

  calls.clear();
  call<void>(DRAW, TXV, 0.25f);
  // One packet reservation, then one draw for each of the two screens.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].op, PACKET_RESERVE);
  EXPECT_EQ(drawn(), (std::vector<u32>{main, panel}));
  call<void>(SHOW_PANEL, TXV, 1u);
  EXPECT_EQ(get_u8(panel + US_VISIBLE), 1);
}

TEST_F(TextView, ReopeningLeavesTheBlockEmptyAndDestroyFreesOnlyOnAPositiveFlag) {
  call<void>(OPEN, TXV, 3);
  // Fills and shows the block, so the second opening has something to hide.
  activate(item_a);
  call<void>(OPEN, TXV, 4);
  EXPECT_EQ(get_u8(block + UE_HIDDEN), 1);
  // Read as a signed 16-bit number, 0 and 0x10000 are zero and 0x8000 is negative, so none of the
  // three is positive.
  for (u32 flags : {0u, 0x8000u, 0x10000u}) {
    // The destructor replaces the table word, so it is planted again for each flag.
    put_u32(TXV, MENU_VT_TEXTVIEW);
    EXPECT_EQ(call<u32>(DTOR, TXV, flags), TXV);
    EXPECT_EQ(get_u32(TXV), MENU_OBJECT_VT);
  }
  // A null object is accepted and gives 0, even with a positive flag.
  EXPECT_EQ(call<u32>(DTOR, 0u, 1u), 0u);
}

}  // namespace text_view_test
}  // namespace option_screens_test
