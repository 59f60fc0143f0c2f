// The play phase's dialog laid out in one of its widgets: the real widget built, its settings,
// the backdrop and the answer items; the texts from the string banks (game data).
#include "guest/text_ui/widget.h"
#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace menu_layout_cases {

constexpr u32 GROUP = 0x630000, IMAGE = 0x631000;

class MenuLayout : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_play_members();
    put_f32(G_DISP_W, 640.0f);
    put_f32(G_DISP_H, 448.0f);
    title = string_bank(4, {{12, u"title"}})[12];
    body = string_bank(5, {{13, u"body"}})[13];
    answers = string_bank(3, {{8, u"yes"}, {9, u"no"}});
  }
  u32 title = 0, body = 0;
  std::map<u32, u32> answers;
  u32 word(u32 w, u32 field) { return get_u32(w + field); }
  // The widget's items, in list order.
  std::vector<u32> items(u32 w) {
    std::vector<u32> out;
    for (u32 i = get_u32(w + guest::W_HEAD); i != 0 && out.size() < 40; i = get_u32(i + guest::UI_NEXT))
      out.push_back(i);
    return out;
  }
  // The level's resource directory (keyed-table slot 3): three groups, sorted by their keys;
  // the middle one is the backdrop's group (23, 70) when `backdrop`, else (23, 69).
  // The backdrop group (when `backdrop`) holds an item of another kind and, when `image` is not
  // 0, item 7000 naming it.
  void directory(bool backdrop, u32 image = 0) {
    constexpr u32 DIR = 0x620000, OTHER_A = 0x621000, OTHER_B = 0x622000;
    put_u32(KEY_DIRS + 4 * 3, DIR);
    put_words(DIR + 8, {3, OTHER_A, GROUP, OTHER_B});
    put_words(OTHER_A, {1, 0, 0});
    put_words(GROUP, {23, backdrop ? 70u : 69u, image != 0 ? 2u : 1u, 7001, 0, 0, 0x999});
    if (image != 0) put_words(GROUP + 28, {7000, 0, 0, image});
    put_words(OTHER_B, {30, 1, 0});
  }
  // title entry 12 of bank 4, body entry 13 of bank 5
  void layout(u8 items, u32 second) {
    call<void>(LAYOUT_MENU, P, 0xdead, 12u, 4u, 13u, 5u, items, second);
  }
};

TEST_F(MenuLayout, CentresTheDialogForTheMenusPlayer) {
  stub(slot_fn(P + PP_MENU_WIDGET, MENU_OWNER_KEY), 1);
  // The registry: key 0 plays with pad 7, key 1 (the menu's owner) with pad 3.
  registry(0, 0, 0, 0);
  put_u32(guest::REGISTRY_SLOTS + guest::RSLOTREC_PAD, 7);
  put_u32(guest::REGISTRY_SLOTS + guest::RSLOTREC_BYTES + guest::RSLOTREC_PAD, 3);
  layout(0, 0);
  const u32 w = P + PP_WIDGET_A;
  EXPECT_EQ(word(w, guest::W_X), 160u);
  EXPECT_EQ(word(w, guest::W_Y), 124u);
  EXPECT_EQ(word(w, guest::W_WIDTH), 320u);
  EXPECT_EQ(word(w, guest::W_HEIGHT), 200u);
  EXPECT_EQ(word(w, guest::W_CAPTION), title);
  EXPECT_EQ(word(w, guest::W_BODY), body);
  EXPECT_EQ(word(w, guest::W_STATE), u32(guest::UIW_CLOSING)) << "built closed";
  EXPECT_EQ(word(w, guest::W_INPUT_MODE), 3u) << "the pad of the owning player";
  EXPECT_EQ(get_f32(w + guest::W_FADE + guest::WF_RATE), 4.0f) << "a quarter-second fade";
  EXPECT_EQ(count(slot_fn(P + PP_MENU_WIDGET, MENU_OWNER_KEY)), 2u);
  // the widget's settings after construction: both fonts 0, back closes, frame, no backdrop
  EXPECT_EQ(word(w, guest::W_CAPTION_FONT), 0u);
  EXPECT_EQ(word(w, guest::W_ITEM_FONT), 0u);
  EXPECT_EQ(get_u8(w + guest::W_BACK_CLOSES), 1);
  EXPECT_EQ(get_u8(w + guest::W_FRAME_ON), 1);
  EXPECT_EQ(get_u8(w + guest::W_BACKDROP_ON), 0);
  EXPECT_EQ(word(w, guest::W_COUNT), 0u);
}

TEST_F(MenuLayout, NoOwnerGivesNoPadAndOddSizesRoundTowardZero) {
  put_f32(G_DISP_W, 100.5f);  // (100 - 320) / 2
  put_f32(G_DISP_H, 201.0f);  // (201 - 200) / 2
  // Key 0 plays with pad 7: a look-up of the owner key 0 would give that pad.
  registry(0, 0, 0, 0);
  put_u32(guest::REGISTRY_SLOTS + guest::RSLOTREC_PAD, 7);
  layout(0, 1);
  const u32 w = P + PP_WIDGET_B;
  EXPECT_EQ(s32(word(w, guest::W_X)), -110);
  EXPECT_EQ(s32(word(w, guest::W_Y)), 0);
  EXPECT_EQ(s32(word(w, guest::W_INPUT_MODE)), -2);  // no pad: the registry was not asked
  EXPECT_EQ(word(P + PP_WIDGET_A, guest::W_CAPTION), 0u) << "the other widget untouched";
}

TEST_F(MenuLayout, BackdropGoesToTheDialogAndTheHud) {
  put_u32(P + PP_HUD_B + 2592, 0x77);
  struct Case {
    u32 group, image;
    bool hud;
  };
  const Case cases[] = {{GROUP, IMAGE, true}, {GROUP, 0, false}, {0, IMAGE, false}};
  for (const Case& k : cases) {
    put_u32(P + PP_HUD_B + guest::W_FRAME_IMAGE, 0x77);
    directory(k.group != 0, k.image);
    layout(0, 0);
    EXPECT_EQ(word(P + PP_HUD_B, guest::W_FRAME_IMAGE), k.hud ? IMAGE : 0x77u);
    EXPECT_EQ(word(P + PP_WIDGET_A, guest::W_FRAME_IMAGE), k.hud ? IMAGE : 0u);
    EXPECT_EQ(word(P + PP_WIDGET_A, guest::W_BOX_W), 370u);
    EXPECT_EQ(word(P + PP_WIDGET_A, guest::W_BOX_H), 250u);
  }
}

TEST_F(MenuLayout, AnswerItemsWhenAsked) {
  const u32 w = P + PP_WIDGET_A;
  layout(1, 0);
  const std::vector<u32> cells = items(w);
  ASSERT_EQ(cells.size(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(get_u32(cells[i] + guest::UI_ID), i + 1);
    EXPECT_EQ(get_u32(cells[i] + guest::UI_ABS_X) | get_u32(cells[i] + guest::UI_ABS_Y), 0u);
    EXPECT_EQ(get_u32(cells[i] + guest::UI_TEXT), answers[8 + i]);
    EXPECT_EQ(get_u8(cells[i] + guest::UI_CLOSES) & get_u8(cells[i] + guest::UI_SELECTABLE), 1);
    EXPECT_EQ(get_u32(cells[i] + guest::UI_HALIGN), 1u);
    EXPECT_EQ(get_u32(cells[i] + guest::UI_VALIGN), 3u);  // the ninth argument
    EXPECT_EQ(get_f32(cells[i] + guest::UI_DELAY), 0.0f);
  }
  EXPECT_EQ(word(w, guest::W_CURRENT), cells[1]) << "the second answer selected";
  // only the low byte of t2 asks for them
  call<void>(LAYOUT_MENU, P, 0u, 12u, 4u, 13u, 5u, 0x100u, 0u);
  EXPECT_EQ(word(w, guest::W_COUNT), 0u);
}

}  // namespace menu_layout_cases
}  // namespace startup_test
