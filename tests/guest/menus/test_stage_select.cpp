// The stage select screen over planted profile entries and named records: which entries are
// selectable, the focus steps, the detail texts, and starting, asking the difficulty through the
// real chooser, quitting through the real message dialog.
#include "guest/small_systems/named_records.h"
#include "guest/system/system.h"
#include "tests/guest/menus/option_screens_fixture.h"

namespace option_screens_test {
namespace stage_select_test {

constexpr u32 SEL = MENU_SYSTEM + MSYS_STAGESEL;
constexpr u32 CTOR = 0x2a85e0, OPEN = 0x2a86c0, UPDATE = 0x2a8810, DRAW = 0x2a8aa0,
              REFRESH = 0x2a8d80, SELECTABLE = 0x2a9180, LAST = 0x2a9250, DTOR = 0x2a93a0;
// This is an address in the fixture's stub area. SetUp puts it in the game state's table, so a
// call through that slot runs the handler that returns movies.
constexpr u32 STATE_COUNT_OP = panels_test::STUBS + 0x240;
constexpr u32 NREC_TABLE_IMAGE = 0x5d7000, NREC_ARRAY = 0x5d7100;
constexpr u32 NAMES = 0x5d9000;
constexpr u32 UNLOCK_MASK = 0x40;

// Plants a complete stage select environment in guest memory: the list and backdrop screens, the
// chooser and message dialog screens with their real handlers, and the profile entries. The
// constructor runs last. Tests then set the entries with entries(), open the screen with the mode
// it was entered from, and drive it with press() and UPDATE. A fade never finishes by itself here;
// a test calls set_hidden() to end it.
class StageSelect : public OptionScreensTest {
 protected:
  void SetUp() override {
    OptionScreensTest::SetUp();
    list = screen(STSEL_SCREEN);
    child(list, 3);
    // Ids 5 to 27 are the 23 list items, one for each of entries 0 to 22, which is why the loops
    // below stop at 23.
    for (s32 id = 5; id <= 27; ++id) child(list, id);
    for (s32 id : {30, 31, 33, 34}) child(list, id);
    backdrop = screen(STSEL_BACKDROP_SCREEN);
    picture = child(backdrop, STSEL_CHILD_PICTURE);
    chooser_node = screen(CHOOSER_SCREEN_ID);
    for (s32 id : {4, 5, 6, 10, 20}) child(chooser_node, id);
    message = screen(MSGDLG_SCREEN_ID);
    for (s32 id : {100, 101, 102}) child(message, id);
    put_vtable(CHOOSER_VT, {0, 0, 0x2dbc60});
    put_vtable(MSGDLG_VT, {0, 0, 0x2dc380});
    // Each callback record is three words with the handler's address in the last. These handlers
    // are the real ones, so presses on the chooser and dialog run guest code.
    put_words(CHOOSER_INPUT_PMF, {0, 0xffffffff, 0x2dbb80});
    put_words(CHOOSER_OPTION_PMF, {0, 0xffffffff, 0x2dbac0});
    put_words(MSGDLG_PMF, {0, 0xffffffff, 0x2dc2f0});
    // This record and GST_FLAGS carry the same bit, so unlock() can switch the unlocked state by
    // writing GST_FLAGS alone.
    put_u32(BSEQ_RECORD_C + BSEQ_FLAGS, UNLOCK_MASK);
    put_u32(GAME_STATE, panels_test::STATE_VT);
    put_u32(panels_test::STATE_VT + GST_OP_COUNT, STATE_COUNT_OP);
    // Reads movies at each call, so a test can change the count between calls without registering
    // the handler again.
    on_call(STATE_COUNT_OP, [this](GuestContext& c) { reg_set_u32(c, R_V0, u32(movies)); });
    // Every entry named "e<i>", its name string index 40 of bank 3.
    for (u32 i = 0; i < PROFILE_ENTRIES; ++i) {
      put_string(NAMES + 16 * i, "e" + std::to_string(i));
      put_u32(entry(i) + PEN_NAME_ARG, NAMES + 16 * i);
      put_u32(entry(i) + PEN_STAGE_VALUE, 40);
    }
    call<u32>(CTOR, SEL);
  }
  static u32 entry(u32 i) { return PROFILE_RECORD + PRF_ENTRIES + PEN_BYTES * i; }
  // Entries present (+110) and open (+108).
  void entries(std::vector<u32> present, std::vector<u32> open) {
    // Clears both bytes of every entry first, so a second call replaces the earlier setup instead
    // of adding to it.
    for (u32 i = 0; i < PROFILE_ENTRIES; ++i) put_u8(entry(i) + PEN_ENABLED, 0), put_u8(entry(i) + PEN_UNLOCKED, 0);
    for (u32 i : present) put_u8(entry(i) + PEN_ENABLED, 1);
    for (u32 i : open) put_u8(entry(i) + PEN_UNLOCKED, 1);
  }
  u32 item(s32 i) { return find(list, STSEL_ITEM_FIRST + i); }
  s32 focus() { return s32(get_u32(SEL + STSEL_FOCUS)); }
  void unlock(bool on) { put_u32(GST_FLAGS, on ? UNLOCK_MASK : 0); }
  u32 list = 0, backdrop = 0, picture = 0, chooser_node = 0, message = 0;
  s32 movies = 0;
};

TEST_F(StageSelect, WhichEntriesMayBeChosen) {
  // Entry 1 and 3 are present but not open, and 20 is present and open yet is expected in none of
  // the cases.
  entries({0, 1, 2, 3, 19, 20}, {0, 2, 19, 20});
  struct Case {
    bool unlocked;
    s32 movies;
    std::vector<u32> selectable;
  };
  // Entry 19 needs a count of 16: at 15 it is left out, at 16 it joins 0 and 2. With the unlock
  // bit set neither the open byte nor the count matters, so 1 and 3 appear too and 19 passes with
  // a count of 0.
  const Case cases[] = {{false, 15, {0, 2}}, {false, 16, {0, 2, 19}}, {true, 0, {0, 1, 2, 3, 19}}};
  for (const Case& k : cases) {
    unlock(k.unlocked);
    movies = k.movies;
    std::vector<u32> got;
    for (s32 i = 0; i < 23; ++i)
      if (call<u32>(SELECTABLE, SEL, i) != 0) got.push_back(u32(i));
    EXPECT_EQ(got, k.selectable) << k.unlocked << " " << k.movies;
    // LAST gives the highest selectable entry, so it must agree with the end of the list just
    // collected.
    EXPECT_EQ(call<u32>(LAST, SEL), k.selectable.back());
  }
  entries({}, {});
  EXPECT_EQ(call<u32>(LAST, SEL), 0u) << "none: 0";
}

TEST_F(StageSelect, OpenPicksTheFocusAndTheNextModeByTheModeLeft) {
  // Entries 2 and 4 are present but not open. Entry 2 serves as a link target that must be
  // refused, and 4 as the completed entry taken at the end.
  entries({0, 1, 2, 3, 4, 5}, {0, 1, 3, 5});
  put_u32(entry(3) + PEN_NEXT, 5);
  put_u32(entry(1) + PEN_NEXT, 2);
  struct Case {
    s32 previous, current;
    s32 focus, next;
    u8 ask;
  };
  // From modes 4 and 13 the focus starts at the current entry; from 9 and 6 it jumps to the last
  // selectable one, 5. Coming from 9 gives next mode 13, and modes 9 and 13 clear the ask byte, so
  // a confirm starts without the chooser.
  const Case cases[] = {{4, 1, 1, 4, 1}, {9, 1, 5, 13, 0}, {6, 1, 5, 6, 1},
                        {13, 1, 1, 13, 0},  // the linked entry 2 is not open: kept
                        {13, 3, 5, 13, 0}};  // the linked entry 5 is open: taken
  for (const Case& k : cases) {
    SCOPED_TRACE(k.previous);
    put_u32(PROFILE_RECORD + PRF_CURRENT, u32(k.current));
    // Reset for each case, so the 4 checked below must come from this opening.
    put_u32(MUSIC_LAST_REQUEST, 0);
    call<void>(OPEN, SEL, k.previous);
    EXPECT_EQ(focus(), k.focus);
    EXPECT_EQ(s32(get_u32(SEL + MOBJ_NEXT_MODE)), k.next);
    EXPECT_EQ(get_u8(SEL + STSEL_ASK), k.ask);
    EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 4u);
    EXPECT_EQ(get_u8(find(list, 34) + UE_HIDDEN), k.next == 6 ? 1 : 0);
    EXPECT_EQ(text_of(find(list, 3)), label(1, 70));
    EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), SEL + STSEL_INPUT_CB);
    EXPECT_EQ(get_u8(list + US_VISIBLE), 1);
    EXPECT_EQ(fade_state(backdrop), SF_RISING);
  }
  // A current entry that is not open: the highest completed one becomes current.
  put_u8(entry(4) + PEN_COMPLETED, 1);
  put_u32(PROFILE_RECORD + PRF_CURRENT, 2);
  call<void>(OPEN, SEL, 4);
  EXPECT_EQ(get_u32(PROFILE_RECORD + PRF_CURRENT), 4u);
}

TEST_F(StageSelect, TheFocusedEntrysTextsAndPicture) {
  entries({0, 1, 2, 19, 21}, {0, 1, 2, 19});
  movies = 20;
  struct Case {
    s32 focused;
    u8 completed, bonus;
    s32 level, count;
    std::u16string difficulty, second;
  };
  // The difficulty text adds string 23 + level of bank 3, so level 2 gives 25; the case with the
  // bonus byte set and level 5 adds nothing. The second text is label 600 with the bonus byte and
  // 601 without. Entry 19 shows its count less one instead, held at 0: 12 gives "11", while 1 and
  // 0 both give "0".
  const Case cases[] = {
      {0, 1, 0, 2, 0, label(1, 602) + label(3, 25), label(1, 601)},
      {1, 1, 1, 5, 0, label(1, 602), label(1, 600)},
      {19, 1, 0, 0, 1, label(1, 602) + label(3, 23), label(1, 610) + u"0"},
      {19, 1, 0, 1, 0, label(1, 602) + label(3, 24), label(1, 610) + u"0"},
      {19, 1, 0, 1, 12, label(1, 602) + label(3, 24), label(1, 610) + u"11"},
      {2, 0, 0, 0, 0, u"", u""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.focused);
    const u32 e = entry(u32(k.focused));
    put_u8(e + PEN_COMPLETED, k.completed);
    put_u8(e + PEN_BONUS_EVER, k.bonus);
    put_u32(e + PEN_BEST_VALUE, u32(k.level));
    put_u32(e + PEN_BEST_RESULT, u32(k.count));
    // Shows both texts and empties their strings, so hidden flags and strings left by the previous
    // case cannot satisfy the checks.
    for (s32 id : {31, 33}) put_u8(find(list, id) + UE_HIDDEN, 0), put_u32(find(list, id) + UTX_STRING, 0);
    call<void>(OPEN, SEL, 4);
    call<void>(REFRESH, SEL, k.focused);
    EXPECT_EQ(text_of(find(list, 30)), label(3, 40));
    for (s32 i = 0; i < 23; ++i) {
      // Entry 21 is present but not open, so its item must stay hidden.
      const bool selectable = i <= 2 || i == 19;
      EXPECT_EQ(get_u8(item(i) + UE_HIDDEN), selectable ? 0 : 1) << i;
      if (selectable) {
        EXPECT_EQ(get_u8(item(i) + UIM_COLOUR + 3), i == k.focused ? 255 : 100) << i;
      }
    }
    if (k.completed == 0) {
      EXPECT_EQ(get_u8(find(list, 31) + UE_HIDDEN), 1);
      EXPECT_EQ(get_u8(find(list, 33) + UE_HIDDEN), 1);
      continue;
    }
    EXPECT_EQ(get_u8(find(list, 33) + UE_HIDDEN), 0);
    EXPECT_EQ(text_of(find(list, 33)), k.difficulty);
    EXPECT_EQ(get_u8(find(list, 31) + UE_HIDDEN), 0);
    EXPECT_EQ(text_of(find(list, 31)), k.second);
  }
  // Pictures: by the named record's key; none without a record or key.
  put_u32(NAMEDREC_IMAGE, NREC_TABLE_IMAGE);
  put_u32(NREC_TABLE_IMAGE + TIMAGE_ROW_COUNT, 2);
  put_u32(NAMEDREC_RECORDS, NREC_ARRAY);
  // The records say "E1" and "E0" while the entries are named "e1" and "e0", so the lookup has to
  // ignore case. Entry 1's record has a zero key and entry 2 has no record; both must hide the
  // picture.
  put_string(NREC_ARRAY + NREC_NAME, "E1");
  put_u32(NREC_ARRAY + NREC_PICTURE, 0);
  put_string(NREC_ARRAY + NAMEDREC_BYTES + NREC_NAME, "E0");
  put_u32(NREC_ARRAY + NAMEDREC_BYTES + NREC_PICTURE, 8);
  const std::pair<s32, u8> pictures[] = {{0, 0}, {1, 1}, {2, 1}};
  for (auto [focused, hidden] : pictures) {
    // The values 7 and 5 are markers that show whether the refresh wrote the hidden byte and the
    // image.
    put_u8(picture + UE_HIDDEN, 7);
    put_u32(picture + UIM_IMAGE, 5);
    call<void>(REFRESH, SEL, focused);
    EXPECT_EQ(get_u8(picture + UE_HIDDEN), hidden) << focused;
    if (hidden == 0) {
      EXPECT_EQ(get_u32(picture + UIM_IMAGE), 0u) << "no keyed entry for it";
    }
  }
  EXPECT_EQ(namedrec_find(ctx, 0), 0u);
}

TEST_F(StageSelect, DirectionsStepOverEntriesThatCannotBeChosen) {
  entries({0, 1, 2, 3, 4, 5, 6}, {1, 3, 6});
  call<void>(OPEN, SEL, 4);
  struct Case {
    s32 from;
    u32 mask;
    s32 to;
  };
  // Masks 0x2 and 0x8 step forward, 0x1 and 0x4 backward, passing over closed entries: 1 goes to
  // 3. Forward from 6 wraps to 0 although 0 is not open, while backward from 1 passes 0 and wraps
  // to 6. Mask 0x200 moves nothing and posts no sound.
  const Case cases[] = {{1, 0x2, 3}, {3, 0x8, 6}, {6, 0x2, 0}, {0, 0x1, 6}, {3, 0x4, 1},
                        {1, 0x1, 6}, {3, 0x200, 3}};
  for (const Case& k : cases) {
    put_u32(SEL + STSEL_FOCUS, u32(k.from));
    posted.clear();
    press(list, k.mask);
    EXPECT_EQ(focus(), k.to) << k.from << " " << k.mask;
    EXPECT_EQ(posted, k.mask == 0x200 ? std::vector<s32>{} : std::vector<s32>{14});
    // Entry 0 is not open here, so its item's colour is left unchecked.
    if (k.mask != 0x200 && k.to != 0) {
      EXPECT_EQ(get_u8(item(k.to) + UIM_COLOUR + 3), 255);
    }
  }
}

TEST_F(StageSelect, ConfirmStartsAtOnceOrAsksTheDifficulty) {
  entries({0, 1, 2}, {0, 1, 2});
  put_u32(PAD_DEVICE_ADDRESS + 8, 0x2);  // pad 1 enabled
  // Opened from mode 9: started at once, with the pressing pad made the active one.
  call<void>(OPEN, SEL, 9);
  // The press comes from pad 1, which must end up in GST_PAIR10.
  put_u32(list + US_INPUT_PAD, 1);
  posted.clear();
  press(list, 0x100);
  EXPECT_EQ(get_u32(PROFILE_RECORD + PRF_CURRENT), 2u);
  EXPECT_EQ(get_u32(SEL + MOBJ_NEXT_MODE), 2u);
  EXPECT_EQ(get_f32(backdrop + US_TRANSITION_RATE), 0.5f);
  EXPECT_EQ(get_u8(backdrop + US_VISIBLE), 0);
  EXPECT_EQ(get_u32(GST_PAIR10), 1u);
  EXPECT_EQ(posted, (std::vector<s32>{9, 22}));
  EXPECT_EQ(call<u32>(SELECTABLE, SEL, 2), 1u);
  // The update returns 0 while the backdrop is still fading and 1 once it is hidden; that 1
  // reports the screen as finished.
  EXPECT_EQ(call<u32>(UPDATE, SEL, 0.1f), 0u);
  set_hidden(backdrop);
  EXPECT_EQ(call<u32>(UPDATE, SEL, 0.1f), 1u);

  // Opened from mode 4: the chooser asks; its choice sets the difficulty and starts.
  const std::pair<s32, s32> choices[] = {{5, 1}, {6, 2}};
  for (auto [option, difficulty] : choices) {
    call<void>(OPEN, SEL, 4);
    put_u32(PROFILE_RECORD + PRF_CURRENT, 0);
    put_u32(SEL + STSEL_FOCUS, 0);
    // Plants pad 1 as the kept pad while only pad 0's bit is enabled. Starting entry 0 must set
    // bit 1 again, turning 0x1 into 0x3, and reset the kept pad to -1.
    put_u32(GST_PAIR10 + 4, 1);
    put_u32(PAD_DEVICE_ADDRESS + 8, 0x1);
    press(list, 0x100);
    EXPECT_EQ(get_u32(SEL + STSEL_CHOOSER + CHOOSER_SCREEN), chooser_node);
    EXPECT_EQ(get_u8(list + US_VISIBLE), 0);
    activate(find(chooser_node, option));
    // Ends the chooser's fade, so the next update can act on the choice.
    set_hidden(chooser_node);
    EXPECT_EQ(call<u32>(UPDATE, SEL, 0.1f), 0u);
    EXPECT_EQ(s32(get_u32(GST_W08)), difficulty);
    EXPECT_EQ(get_u32(SEL + MOBJ_NEXT_MODE), 2u);
    EXPECT_EQ(get_u8(backdrop + US_VISIBLE), 0);
    EXPECT_EQ(get_u32(PAD_DEVICE_ADDRESS + 8), 0x3u) << "entry 0: the kept pad enabled again";
    EXPECT_EQ(s32(get_u32(GST_PAIR10 + 4)), -1);
  }
  // Cancelled: the list comes back with sound 4.
  call<void>(OPEN, SEL, 4);
  press(list, 0x100);
  press(chooser_node, 0x800);
  set_hidden(chooser_node);
  posted.clear();
  call<u32>(UPDATE, SEL, 0.1f);
  EXPECT_EQ(posted, std::vector<s32>{4});
  EXPECT_EQ(get_u8(list + US_VISIBLE), 1);
  // Still the mode given to OPEN, since cancelling starts nothing.
  EXPECT_EQ(get_u32(SEL + MOBJ_NEXT_MODE), 4u);
  // An activated item asks too.
  call<void>(op::STSEL_ON_ITEM, SEL, 6);
  EXPECT_EQ(get_u32(PROFILE_RECORD + PRF_CURRENT), 1u);
  EXPECT_EQ(get_u32(SEL + STSEL_CHOOSER + CHOOSER_SCREEN), chooser_node);
}

TEST_F(StageSelect, QuitAsksWhenProgressIsUnsavedAndBackIsIgnoredInMode6) {
  entries({0}, {0});
  call<void>(OPEN, SEL, 4);
  // With this byte at 0 the quit button leaves for mode 3 at once; at 1 the message dialog asks
  // first.
  put_u8(GST_B8F, 0);
  press(list, 0x400);
  EXPECT_EQ(get_u32(SEL + MOBJ_NEXT_MODE), 3u);
  EXPECT_EQ(get_u8(backdrop + US_VISIBLE), 0);

  // Refusing with 0x800 keeps next mode 4 and the backdrop up; accepting with 0x100 sets mode 3
  // and fades it out. Either answer clears the dialog's active byte.
  const std::pair<u32, u32> answers[] = {{0x800, 4}, {0x100, 3}};
  for (auto [mask, next] : answers) {
    call<void>(OPEN, SEL, 4);
    put_u8(GST_B8F, 1);
    press(list, 0x400);
    EXPECT_EQ(get_u32(SEL + MOBJ_NEXT_MODE), 4u);
    EXPECT_EQ(get_u32(SEL + STSEL_DIALOG + MSGDLG_SCREEN), message);
    EXPECT_EQ(text_of(find(message, 100)), label(1, 53));
    press(message, mask);
    set_hidden(message);
    call<u32>(UPDATE, SEL, 0.1f);
    EXPECT_EQ(get_u8(SEL + STSEL_DIALOG + MSGDLG_ACTIVE), 0);
    EXPECT_EQ(get_u32(SEL + MOBJ_NEXT_MODE), next);
    EXPECT_EQ(fade_state(backdrop), next == 3 ? SF_FALLING : SF_RISING);
  }
  call<void>(OPEN, SEL, 6);
  press(list, 0x800);
  EXPECT_EQ(fade_state(backdrop), SF_RISING) << "ignored in mode 6";
  call<void>(OPEN, SEL, 5);
  press(list, 0x800);
  EXPECT_EQ(fade_state(backdrop), SF_FALLING);
  EXPECT_EQ(get_u32(SEL + MOBJ_NEXT_MODE), 5u);

  calls.clear();
  call<void>(DRAW, SEL);
  // The backdrop is drawn first so that the list lies over it.
  EXPECT_EQ(drawn(), (std::vector<u32>{backdrop, list}));
  EXPECT_EQ(call<u32>(DTOR, SEL, 0u), SEL);
  // Destruction puts the base menu object's table back, and with flag 0 returns the object's
  // address.
  EXPECT_EQ(get_u32(SEL), MENU_OBJECT_VT);
}

}  // namespace stage_select_test
}  // namespace option_screens_test
