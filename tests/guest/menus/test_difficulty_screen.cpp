// The difficulty screen on screen 3 through its listeners as the screen calls them, the start-up
// check sequence run by its own update, and the light mask of a game object over the render
// lists' real light selection.
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "tests/guest/menus/option_screens_fixture.h"
#include "tests/support/low_memory.h"

namespace option_screens_test {
namespace difficulty_test {

constexpr u32 DIFF = MENU_SYSTEM + MSYS_DIFFICULTY, CHK = MENU_SYSTEM + MSYS_STARTCHK;
constexpr u32 CTOR = 0x2a54f0, ENTER = 0x2a55c0, UPDATE = 0x2a5630, DRAW = 0x2a5670,
              HOOK_OPTION = 0x2a57a0, DTOR = 0x2a58c0;
constexpr u32 FRAME_TIME = 0x39992c;
constexpr u32 STATE_OP_24 = panels_test::STUBS + 0x230;

class DifficultyScreen : public OptionScreensTest {
 protected:
  void SetUp() override {
    OptionScreensTest::SetUp();
    node = screen(DIFF_SCREEN);
    for (s32 id : {4, 5, 6, 7, 9}) child(node, id);
    put_u32(panels_test::STATE_VT + MSCR_STATE_OP_ENTER, STATE_OP_24);
    on_call(STATE_OP_24, [this](GuestContext& c) {
      calls.push_back({STATE_OP_24, reg_u32(c, R_A0), reg_u32(c, R_A1), 0, 0.0f});
    });
    call<u32>(CTOR, DIFF);
  }
  void enter(s32 difficulty, s32 previous) {
    put_u32(GST_W08, u32(difficulty));
    call<void>(ENTER, DIFF, previous);
  }
  u32 node = 0;
};

TEST_F(DifficultyScreen, EnterShowsScreen3WithTheDifficultyFocused) {
  EXPECT_EQ(get_u32(DIFF), MENU_VT_DIFFICULTY);
  EXPECT_EQ(get_u32(DIFF + DIFF_OPTION_CB), DIFF_CB_VT);
  EXPECT_EQ(get_u32(DIFF + DIFF_INPUT_CB + MCB_TARGET), DIFF);
  EXPECT_EQ(get_u32(DIFF + DIFF_INPUT_CB + MCB_PMF + 8), op::DIFF_ON_INPUT);
  const std::pair<s32, s32> cases[] = {{0, 4}, {1, 5}, {2, 6}, {3, 0}, {-1, 0}};
  for (auto [difficulty, focused] : cases) {
    SCOPED_TRACE(difficulty);
    put_u32(node + US_FOCUS, 0);
    put_f32(FRAME_TIME, 0.25f);
    calls.clear();
    enter(difficulty, 8);
    EXPECT_EQ(get_u32(DIFF + MOBJ_NEXT_MODE), 8u);
    EXPECT_EQ(get_u32(DIFF + DIFF_NODE), node);
    EXPECT_EQ(get_u32(node + US_FOCUS), focused != 0 ? find(node, focused) : 0u);
    for (s32 id : {4, 5, 6, 7}) EXPECT_EQ(get_u32(find(node, id) + UE_LISTENER), DIFF + DIFF_OPTION_CB);
    EXPECT_EQ(get_u32(find(node, 9) + UE_LISTENER), 0u);
    EXPECT_EQ(get_u32(node + US_INPUT_LISTENER), DIFF + DIFF_INPUT_CB);
    EXPECT_EQ(get_u8(node + US_VISIBLE), 1);
    EXPECT_EQ(fade_state(node), SF_RISING);
    EXPECT_EQ(calls_of(STATE_OP_24), (std::vector<Call>{{STATE_OP_24, get_u32(MSCR_STATE_OBJECT_PTR), 0, 0, 0.0f}}));
    EXPECT_EQ(get_f32(FRAME_TIME), 0.0f) << "the frame timer starts again";
  }
}

TEST_F(DifficultyScreen, AnOptionSetsTheDifficultyAndEndsTheVisit) {
  struct Case {
    s32 option;
    s32 difficulty, next;
  };
  const Case cases[] = {{4, 0, 2}, {5, 1, 2}, {6, 2, 2}, {7, 2, 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.option);
    enter(2, 9);
    put_u32(GST_W08, 2);
    activate(find(node, k.option));
    EXPECT_EQ(s32(get_u32(GST_W08)), k.difficulty);
    EXPECT_EQ(s32(get_u32(DIFF + MOBJ_NEXT_MODE)), k.next);
    EXPECT_EQ(fade_state(node), SF_FALLING);
  }
  // An id of no option does nothing.
  enter(1, 9);
  call<void>(op::DIFF_ON_OPTION, DIFF, 8);
  EXPECT_EQ(fade_state(node), SF_RISING);
  EXPECT_EQ(get_u32(DIFF + MOBJ_NEXT_MODE), 9u);
}

TEST_F(DifficultyScreen, CancelFadesOutAndUpdateReportsTheEnd) {
  const std::pair<u32, bool> masks[] = {{0x800, true}, {0x900, true}, {0x100, false}, {0x1, false}};
  for (auto [mask, leaves] : masks) {
    enter(1, 5);
    press(node, mask);
    EXPECT_EQ(fade_state(node) == SF_FALLING, leaves) << mask;
    EXPECT_EQ(get_u32(GST_W08), 1u);
    EXPECT_EQ(get_u32(DIFF + MOBJ_NEXT_MODE), 5u);
  }
  calls.clear();
  EXPECT_EQ(call<u32>(UPDATE, DIFF, 0.5f), 0u) << "still fading";
  EXPECT_EQ(calls_of(panels_test::NODE_UPDATE), (std::vector<Call>{{panels_test::NODE_UPDATE, node, 0, 0, 0.5f}}));
  set_hidden(node);
  EXPECT_EQ(call<u32>(UPDATE, DIFF, 0.5f), 1u);
  // The menu manager leaves it for the mode it was entered from.
  put_u32(MENU_SYSTEM + MSYS_SCREEN, DIFF);
  put_u32(MENU_VT_DIFFICULTY + MOBJ_OP_LEAVE, 0x2a5620);  // the class's empty entry
  for (u32 mode = 0; mode < MENU_MODE_COUNT; ++mode) put_u32(MENU_MODE_TABLE + 4 * mode, MENU_MODE_CASE_FIRST);
  EXPECT_EQ(call<u32>(0x2a9710, 0x5d7000u), 1u);
  EXPECT_EQ(get_u32(0x5d7000), 5u);
}

TEST_F(DifficultyScreen, DrawSetsUpAndDrawsTheNodeAndDestroyKeepsStaticStorage) {
  enter(0, 4);
  calls.clear();
  call<void>(DRAW, DIFF, 0.75f);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, PACKET_RESERVE);
  EXPECT_EQ(calls[1].op, panels_test::NODE_DRAW);
  EXPECT_EQ(calls[1].f, 0.75f);
  EXPECT_EQ(call<u32>(DTOR, DIFF, 0x8000u), DIFF);
  EXPECT_EQ(get_u32(DIFF), MENU_OBJECT_VT);
  EXPECT_EQ(call<u32>(DTOR, 0u, 1u), 0u);
  // Without screen 3 the screen has nothing to run and finishes at once.
  put_u32(UI_SCREEN_TABLE, 0);
  enter(0, 4);
  EXPECT_EQ(get_u32(DIFF + DIFF_NODE), 0u);
  EXPECT_EQ(call<u32>(UPDATE, DIFF, 0.5f), 1u);
}

// Without screen 3 the choice is still made: the difficulty and the next mode are stored, the
// back option and the cancel bit change nothing, and no node fades (they wrote the fade of a node
// at address 0). The show says once that the screen is missing.
TEST_F(DifficultyScreen, WithoutItsNodeTheChoiceIsStoredAndNothingFades) {
  put_u32(UI_SCREEN_TABLE, 0);
  testing::internal::CaptureStderr();
  enter(2, 9);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[menu] screen 3 is not registered: the difficulty screen shows nothing\n");
  test::low_page_plant();
  call<void>(op::DIFF_ON_INPUT, DIFF, 0x800u);
  call<void>(op::DIFF_ON_OPTION, DIFF, 7);
  EXPECT_EQ(get_u32(GST_W08), 2u);
  EXPECT_EQ(get_u32(DIFF + MOBJ_NEXT_MODE), 9u);
  call<void>(op::DIFF_ON_OPTION, DIFF, 5);
  EXPECT_EQ(get_u32(GST_W08), 1u);
  EXPECT_EQ(get_u32(DIFF + MOBJ_NEXT_MODE), 2u);
  call<void>(HOOK_OPTION, DIFF, 4);
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  EXPECT_EQ(call<u32>(UPDATE, DIFF, 0.5f), 1u);
}

// ---- start-up check ----

using StartupCheck = OptionScreensTest;

TEST_F(StartupCheck, TheSequenceEndsInTheFirstUpdateAndLeavesForMode3) {
  put_words(CHK, {1, 1, 9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call<u32>(0x2e1d70, CHK), CHK);
  EXPECT_EQ(get_u32(CHK), MENU_VT_STARTCHK);
  for (u32 f : {SCHK_STATE, SCHK_PADS, SCHK_ITEMS, SCHK_CHILD}) EXPECT_EQ(get_u32(CHK + f), 0u) << f;
  EXPECT_EQ(get_u32(CHK + SCHK_PASSES), 9u) << "the pass count is not cleared";
  put_u32(CHK + SCHK_PASSES, 0);
  put_u32(CHK + SCHK_NEXT_ITEM, 0);
  call<void>(0x2e1dd0, CHK, 7);
  EXPECT_EQ(get_u32(CHK + MOBJ_NEXT_MODE), 3u);

  EXPECT_EQ(call<u32>(0x2e1eb0, CHK, 0.5f), 0u);
  EXPECT_EQ(get_u32(CHK + SCHK_STATE), 3u);
  EXPECT_EQ(get_u32(CHK + SCHK_PADS), 2u);
  EXPECT_EQ(get_u32(CHK + SCHK_NEXT_ITEM), 0u);
  EXPECT_EQ(get_u32(CHK + SCHK_PASSES), 2u);
  EXPECT_EQ(call<u32>(0x2e1eb0, CHK, 0.5f), 1u);
  EXPECT_EQ(get_u32(CHK + SCHK_PASSES), 2u);

  // Restarted: state 0, the pass counter kept, so no further pass is made.
  put_words(CHK + SCHK_W16, {5, 5, 5, 5});
  call<void>(0x2e1df0, CHK);
  EXPECT_EQ(get_u32(CHK + SCHK_STATE), 0u);
  EXPECT_EQ(get_u32(CHK + SCHK_W16), 0u);
  EXPECT_EQ(get_u32(CHK + SCHK_ITEMS), 0u);
  EXPECT_EQ(get_u32(CHK + SCHK_NEXT_ITEM), 0u);
  EXPECT_EQ(s32(get_u32(CHK + SCHK_W28)), -1);
  EXPECT_EQ(call<u32>(0x2e2080, CHK), 1u);
  EXPECT_EQ(get_u32(CHK + SCHK_PASSES), 2u);
}

TEST_F(StartupCheck, StepsMoveTheStateOnOnlyWhenTheirWorkIsDone) {
  // An item walk with items left: each item step succeeds, so the walk ends at the count.
  put_u32(CHK + SCHK_ITEMS, 3);
  put_u32(CHK + SCHK_NEXT_ITEM, 1);
  EXPECT_EQ(call<u32>(0x2e2000, CHK), 1u);
  EXPECT_EQ(get_u32(CHK + SCHK_NEXT_ITEM), 3u);
  EXPECT_EQ(get_u32(CHK + SCHK_STATE), 2u);
  put_u32(CHK + SCHK_ITEMS, 9);
  EXPECT_EQ(call<u32>(0x2e2120, CHK), 1u);
  EXPECT_EQ(get_u32(CHK + SCHK_ITEMS), 0u);
  EXPECT_EQ(get_u32(CHK + SCHK_PADS), 2u);
  EXPECT_EQ(call<u32>(0x2e1fc0, CHK), 1u);
  EXPECT_EQ(get_u32(CHK + SCHK_STATE), 1u);
  // Another state value: nothing runs.
  put_u32(CHK + SCHK_STATE, 7);
  EXPECT_EQ(call<u32>(0x2e1eb0, CHK, 0.5f), 0u);
  EXPECT_EQ(get_u32(CHK + SCHK_STATE), 7u);
  // The tag handler is installed; with no child nothing is drawn.
  put_u32(startup::G_MENU_SINGLETON, 0);
  call<void>(0x2e1e40, CHK);
  EXPECT_EQ(get_u32(startup::G_MENU_SINGLETON), MENU_TAG_HANDLER);
  calls.clear();
  call<void>(0x2e20f0, CHK);
  EXPECT_TRUE(calls.empty());
}

// ---- light mask ----

class LightMask : public OptionScreensTest {
 protected:
  // Light n at distance d on the x axis from the object at the origin; chain nodes in order.
  void chain(std::vector<std::pair<u32, f32>> lights) {
    u32 prev = HEAD;
    put_u32(HEAD, 0);
    for (u32 i = 0; i < lights.size(); ++i) {
      const u32 entry = light_entry(ctx, s32(lights[i].first));
      put_u32(entry + LE_INDEX, lights[i].first);
      put_vec4(entry + LE_POSITION, {lights[i].second, 0.0f, 0.0f, 1.0f});
      const u32 nd = NODES + 16 * i;
      put_words(nd, {0, entry});
      put_u32(prev == HEAD ? HEAD : prev + LMASK_NODE_NEXT, nd);
      prev = nd;
    }
  }
  static constexpr u32 OBJ = 0x5d8000, HEAD = 0x5d9000, NODES = 0x5d9100;
};

TEST_F(LightMask, OneBitPerChosenLight) {
  struct Case {
    std::vector<std::pair<u32, f32>> lights;
    u32 mask;
  };
  const Case cases[] = {
      {{}, 0},
      {{{5, 3.0f}}, 0x20},
      {{{1, 9.0f}, {2, 1.0f}, {3, 8.0f}, {4, 2.0f}, {7, 3.0f}}, 0x9e},  // candidates
      {{{31, 1.0f}, {0, 2.0f}}, 0x80000001},
  };
  put_vec4(OBJ + LMASK_POSITION, {0.0f, 0.0f, 0.0f, 1.0f});
  for (const Case& k : cases) {
    chain(k.lights);
    put_u32(OBJ + LMASK_MASK, 0xffff);
    call<void>(0x2e5040, OBJ, HEAD);
    const u32 mask = get_u32(OBJ + LMASK_MASK);
    if (k.lights.size() <= 3) {
      EXPECT_EQ(mask, k.mask) << k.lights.size();
      continue;
    }
    // More than three lights: the three the selection keeps, exactly three bits.
    EXPECT_EQ(__builtin_popcount(mask), 3);
    EXPECT_EQ(mask & ~k.mask, 0u);
  }
}

}  // namespace difficulty_test
}  // namespace option_screens_test
