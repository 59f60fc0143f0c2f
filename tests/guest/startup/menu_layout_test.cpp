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
    stub_with(UI_STRING_GET, [](GuestContext& c) {
      reg_set_u32(c, R_V0, 0x500000 + 0x100 * reg_u32(c, R_A0) + reg_u32(c, R_A1));
    });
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
  const Call ctor = last(WIDGET_CTOR);
  EXPECT_EQ(ctor.a[0], P + PP_WIDGET_A);
  EXPECT_EQ(ctor.a[1], 160u);
  EXPECT_EQ(ctor.a[2], 124u);
  EXPECT_EQ(ctor.a[3], 320u);
  EXPECT_EQ(ctor.a[4], 200u);
  EXPECT_EQ(ctor.a[5], 0x500000u + 0x400 + 12);
  EXPECT_EQ(ctor.a[6], 0x500000u + 0x500 + 13);
  EXPECT_EQ(ctor.a[7], 0u);
  EXPECT_EQ(ctor.stack0, 3u);  // the pad of the owning player
  EXPECT_EQ(ctor.f[0], 0.25f);
  EXPECT_EQ(count(slot_fn(P + PP_MENU_WIDGET, MENU_OWNER_KEY)), 2u);
  // the widget's settings after construction
  const std::pair<u32, u32> sets[] = {{WIDGET_SET_WORD20, 0}, {WIDGET_SET_WORD28, 0},
                                      {WIDGET_SET_BYTE2645, 1}, {WIDGET_SET_BYTE2647, 1},
                                      {WIDGET_SET_BYTE2649, 0}};
  for (auto [fn, value] : sets) {
    EXPECT_EQ(last(fn).a[0], P + PP_WIDGET_A);
    EXPECT_EQ(last(fn).a[1], value);
  }
  EXPECT_EQ(count(WIDGET_ADD_ITEM), 0u);
  EXPECT_EQ(count(WIDGET_SELECT_ITEM), 0u);
}

TEST_F(MenuLayout, NoOwnerGivesNoPadAndOddSizesRoundTowardZero) {
  put_f32(G_DISP_W, 100.5f);  // (100 - 320) / 2
  put_f32(G_DISP_H, 201.0f);  // (201 - 200) / 2
  // Key 0 plays with pad 7: a look-up of the owner key 0 would give that pad.
  registry(0, 0, 0, 0);
  put_u32(guest::REGISTRY_SLOTS + guest::RSLOTREC_PAD, 7);
  layout(0, 1);
  const Call ctor = last(WIDGET_CTOR);
  EXPECT_EQ(ctor.a[0], P + PP_WIDGET_B);
  EXPECT_EQ(s32(ctor.a[1]), -110);
  EXPECT_EQ(s32(ctor.a[2]), 0);
  EXPECT_EQ(s32(ctor.stack0), -2);  // no pad: the registry was not asked
}

TEST_F(MenuLayout, BackdropGoesToTheDialogAndTheHud) {
  put_u32(P + PP_HUD_B + 2592, 0x77);
  struct Case {
    u32 group, image;
    bool hud;
  };
  const Case cases[] = {{GROUP, IMAGE, true}, {GROUP, 0, false}, {0, IMAGE, false}};
  for (const Case& k : cases) {
    log.clear();
    directory(k.group != 0, k.image);
    layout(0, 0);
    const auto images = calls(WIDGET_SET_W2592);
    ASSERT_EQ(images.size(), k.hud ? 2u : 1u);
    if (k.hud) {
      EXPECT_EQ(images[0].a[0], P + PP_HUD_B);
      EXPECT_EQ(images[0].a[1], IMAGE);
    }
    EXPECT_EQ(images.back().a[0], P + PP_WIDGET_A);
    EXPECT_EQ(images.back().a[1], k.hud ? IMAGE : 0u);
    EXPECT_EQ(last(WIDGET_SET_IMAGE_SIZE).a[1], 370u);
    EXPECT_EQ(last(WIDGET_SET_IMAGE_SIZE).a[2], 250u);
  }
}

TEST_F(MenuLayout, AnswerItemsWhenAsked) {
  layout(1, 0);
  const auto items = calls(WIDGET_ADD_ITEM);
  ASSERT_EQ(items.size(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(items[i].a[0], P + PP_WIDGET_A);
    EXPECT_EQ(items[i].a[1], i + 1);
    EXPECT_EQ(items[i].a[2] | items[i].a[3], 0u);
    EXPECT_EQ(items[i].a[4], 0x500000u + 0x300 + 8 + i);
    EXPECT_EQ(items[i].a[5] & items[i].a[6] & items[i].a[7], 1u);
    EXPECT_EQ(items[i].stack0, 3u);
    EXPECT_EQ(items[i].f[0], 0.0f);
  }
  EXPECT_EQ(last(WIDGET_SELECT_ITEM).a[0], P + PP_WIDGET_A);
  EXPECT_EQ(last(WIDGET_SELECT_ITEM).a[1], 2u);
  // only the low byte of t2 asks for them
  log.clear();
  call<void>(LAYOUT_MENU, P, 0u, 12u, 4u, 13u, 5u, 0x100u, 0u);
  EXPECT_EQ(count(WIDGET_ADD_ITEM), 0u);
}

}  // namespace menu_layout_cases
}  // namespace startup_test
