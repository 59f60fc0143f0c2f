// ScriptType47's construction, layout, image loading, enable, disable and teardown.
#include "guest/script_types_5/script_types_5.h"
#include "tests/guest/script_types_4/st47_fixture.h"

namespace st47_test {
namespace st47_object_test {

// One overlay object in guest memory is taken through its life: construction, image loading,
// layout, enable, disable and teardown. The constructor must come first, while loading and
// enabling are independent steps: loading puts the sprites on the tick list, and enabling adds the
// bar and takes an element from the callback pool. Layout reads the display's safe area and the
// map's size, so tests change those and compare the resulting scale and anchor. Repeated calls and
// calls out of turn check that nothing is listed or taken twice and that a missing element is
// tolerated.
constexpr u32 O = S47_OBJ;

class St47ObjectTest : public St47Test {
 protected:
  // Every sprite of the object: the map, the centre marker, the markers and warnings.
  static std::vector<u32> sprites() {
    // The bar is left out because it is a gauge with fields of its own, so the sprite checks do
    // not apply to it.
    std::vector<u32> out = {O + ST47_MAP, O + ST47_CENTRE};
    for (u32 i = 0; i < ST47_SLOTS; ++i) out.push_back(st47_marker(O, i));
    for (u32 i = 0; i < ST47_SLOTS; ++i) out.push_back(st47_warning(O, i));
    return out;
  }
};

TEST_F(St47ObjectTest, ConstructorLaysDownIdentityFieldsAndTheMapRectangle) {
  // The fill tells fields the constructor clears from those it leaves alone, such as
  // ST47_BAR_IMAGE_B below.
  for (u32 a = O; a < O + ST47_BYTES; a += 4) put_u32(a, 0xa5a5a5a5);
  EXPECT_EQ(construct(), O);
  EXPECT_EQ(get_u32(O + GOBJ_VTABLE), ST47_VTABLE);
  EXPECT_EQ(get_u32(O + GOBJ_DESCRIPTOR), 0x382710u);  // the scriptable object's, kept
  for (u32 f = ST47_ELEMENT; f <= 260; f += 4) EXPECT_EQ(get_u32(O + f), 0u) << f;
  for (u32 f : {ST47_SHOWN, ST47_LOADED, ST47_ENABLED}) EXPECT_EQ(get_u8(O + f), 0u) << f;
  EXPECT_EQ(get_u32(O + ST47_BAR_SOURCE), 0u);
  EXPECT_EQ(get_u32(O + ST47_BAR_IMAGE_A), 0u);
  EXPECT_EQ(get_u32(O + ST47_BAR_IMAGE_B), 0xa5a5a5a5u);  // left as allocated
  // As floats these four words are about 1098.2, -1277.1, -1058.9 and 1316.4, a square of 2375.3
  // world units a side.
  EXPECT_EQ(get_u32(O + ST47_MAP_TOP), 0x44894666u);
  EXPECT_EQ(get_u32(O + ST47_MAP_BOTTOM), 0xc49fa334u);
  EXPECT_EQ(get_u32(O + ST47_MAP_LEFT), 0xc4845ccdu);
  EXPECT_EQ(get_u32(O + ST47_MAP_RIGHT), 0x44a48ccdu);
  EXPECT_EQ(get_f32(O + ST47_PULSE), 1.0f);
  EXPECT_EQ(get_f32(O + ST47_PULSE_RATE), 1.0f);
  for (u32 s : sprites()) {
    EXPECT_EQ(get_u32(s + SIMG_VTABLE), SIMG_VTABLE_ADDRESS) << s;
    EXPECT_EQ(get_u8(s + SIMG_VISIBLE), 0u) << s;
    EXPECT_EQ(colour(s), 0xffffffffu) << s;
  }
  EXPECT_EQ(get_u32(O + ST47_BAR), HGAUGE_VTABLE);
  EXPECT_EQ(get_f32(O + ST47_BAR + HGAUGE_MAX), 1.0f);
  // The layout ran through slot +92 on the 20 x 20 sprites: NTSC area 32..608 x 32..416.
  EXPECT_EQ(get_f32(O + ST47_SCALE), 1.0f);
  // The unloaded map is 20 x 20, so the anchor is 608 - 0.55 * 20 = 597 across and 416 - 0.45 * 20
  // = 407 down.
  EXPECT_EQ(get_f32(O + ST47_ANCHOR_X), 597.0f);
  EXPECT_EQ(get_f32(O + ST47_ANCHOR_Y), 407.0f);
  // Construction lists nothing; the sprites wait for the image load and the bar for the enable.
  EXPECT_TRUE(tick_list().empty());
}

TEST_F(St47ObjectTest, LayoutScalesEverySpriteAndAnchorsTheMapInTheCorner) {
  struct Case {
    s32 x, y;
    f32 width, height, scale;
  } cases[] = {{32, 32, 640.0f, 448.0f, 1.0f}, {32, 32, 576.0f, 512.0f, 0.9f}};
  for (const Case& k : cases) {
    construct();
    all_images();
    call<void>(0x2be570, O);  // images first: the map is 256 x 256
    // The area changes after the load, so the second case passes only if the layout call itself
    // reads the new values.
    safe_area(k.x, k.width, k.y, k.height);
    call<void>(S47_LAYOUT, O);
    const f32 w = get_f32(O + ST47_MAP_WIDTH), h = get_f32(O + ST47_MAP_HEIGHT);
    // The factor is about 1.055, written as bits so that the product can be compared exactly.
    EXPECT_EQ(w, 256.0f * f32_from_bits(0x3f870a3d));
    EXPECT_NEAR(w, 270.08f, 1e-4f);
    // The second scale is 576 / 640 = 0.9; the greater height of 512 does not raise it.
    EXPECT_EQ(get_f32(O + ST47_SCALE), k.scale);
    for (u32 s : sprites()) EXPECT_EQ(get_f32(s + SIMG_SCALE), k.scale) << s;
    // right and bottom of the safe area less 0.55 and 0.45 of the unscaled map
    const f32 right = k.width - f32(k.x), bottom = k.height - f32(k.y);
    // In the second case right is 544 and bottom 480, which gives about (395.456, 358.464). The
    // 0.9 scale does not enter the anchor.
    EXPECT_NEAR(get_f32(O + ST47_ANCHOR_X), right - 0.55f * w, 1e-3f);
    EXPECT_NEAR(get_f32(O + ST47_ANCHOR_Y), bottom - 0.45f * h, 1e-3f);
  }
  // The NTSC figures: the anchor at about (459.456, 294.464).
  safe_area(32, 640.0f, 32, 448.0f);
  // Running the layout again on the same object gives the first case's figures, so nothing
  // accumulates from one call to the next.
  call<void>(S47_LAYOUT, O);
  EXPECT_NEAR(get_f32(O + ST47_ANCHOR_X), 459.456f, 1e-3f);
  EXPECT_NEAR(get_f32(O + ST47_ANCHOR_Y), 294.464f, 1e-3f);
}

TEST_F(St47ObjectTest, LoadingImagesSizesListsAndShowsTheSprites) {
  construct();
  all_images();
  // The load takes the sprites' visibility from this byte, so it has to be set beforehand; the
  // constructor leaves it at zero.
  put_u8(O + ST47_SHOWN, 1);
  call<void>(0x2be570, O);
  EXPECT_EQ(get_u8(O + ST47_LOADED), 1u);
  EXPECT_EQ(get_u32(O + ST47_MAP_IMAGE), s47_image(ST47_ID_MAP));
  EXPECT_EQ(get_u32(O + ST47_CENTRE_IMAGE), s47_image(ST47_ID_CENTRE));
  EXPECT_EQ(get_u32(O + ST47_MARKER_IMAGE), s47_image(ST47_ID_MARKER));
  EXPECT_EQ(get_u32(O + ST47_WARNING_IMAGE), s47_image(ST47_ID_WARNING));
  EXPECT_EQ(get_u32(O + ST47_BAR + HGAUGE_FRAME), s47_image(ST47_ID_BAR_A));
  EXPECT_EQ(get_u32(O + ST47_BAR + HGAUGE_ICON), s47_image(ST47_ID_BAR_B));
  // The second bar image is kept in the object as well as in the gauge's icon field.
  EXPECT_EQ(get_u32(O + ST47_BAR_IMAGE_B), s47_image(ST47_ID_BAR_B));
  struct Case {
    u32 sprite, image;
    u8 visible, centred;
    f32 w, h;
  };
  // The map differs from the other sprites: it is not centred, and its size is the image's times
  // about 1.055.
  std::vector<Case> cases = {
      {O + ST47_CENTRE, s47_image(ST47_ID_CENTRE), 1, 1, 16.0f, 12.0f},
      {O + ST47_MAP, s47_image(ST47_ID_MAP), 1, 0, 256.0f * f32_from_bits(0x3f870a3d),
       256.0f * f32_from_bits(0x3f870a3d)}};
  for (u32 i = 0; i < ST47_SLOTS; ++i) {
    cases.push_back({st47_marker(O, i), s47_image(ST47_ID_MARKER), 1, 1, 16.0f, 12.0f});
    // Warnings load hidden even though the overlay is shown.
    cases.push_back({st47_warning(O, i), s47_image(ST47_ID_WARNING), 0, 1, 16.0f, 12.0f});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sprite - O);
    EXPECT_EQ(get_u32(k.sprite + SIMG_IMAGE), k.image);
    EXPECT_EQ(get_u8(k.sprite + SIMG_VISIBLE), k.visible);
    EXPECT_EQ(get_u8(k.sprite + SIMG_CENTRED), k.centred);
    EXPECT_EQ(get_f32(k.sprite + SIMG_WIDTH), k.w);
    EXPECT_EQ(get_f32(k.sprite + SIMG_HEIGHT), k.h);
    EXPECT_TRUE(listed(k.sprite));
  }
  EXPECT_EQ(get_f32(O + ST47_MAP_WIDTH), cases[1].w);
  // The anchor follows the map's new size; the bar is not listed before the enable.
  EXPECT_NEAR(get_f32(O + ST47_ANCHOR_X), 459.456f, 1e-3f);
  EXPECT_FALSE(listed(O + ST47_BAR));
  EXPECT_EQ(tick_list().size(), 14u);
  // A second load with bigger images reloads the sizes and lists nothing twice.
  sizes[s47_image(ST47_ID_MARKER)] = {30, 40};
  call<void>(0x2be570, O);
  EXPECT_EQ(tick_list().size(), 14u);
  // The marker image was enlarged, not the warning image, yet the warning is now 40 high: warnings
  // take their size from the marker image.
  EXPECT_EQ(get_f32(st47_warning(O, 5) + SIMG_HEIGHT), 40.0f);
}

TEST_F(St47ObjectTest, HiddenOverlayLoadsItsSpritesHidden) {
  construct();
  all_images();
  call<void>(0x2be570, O);
  for (u32 s : sprites()) EXPECT_EQ(get_u8(s + SIMG_VISIBLE), 0u) << s - O;
}

TEST_F(St47ObjectTest, WithoutItsTableEntryTheLoadChangesNothing) {
  construct();
  images({});
  // Rewriting the header with a second key of 2 makes the lookup fail although the first key still
  // matches.
  put_words(S47_ENTRY, {u32(ST47_KEY1), 2, 0});  // the overlay's key is absent
  call<void>(0x2be570, O);
  EXPECT_EQ(get_u8(O + ST47_LOADED), 0u);
  EXPECT_TRUE(tick_list().empty());
  EXPECT_TRUE(size_queries.empty());
  // Sprites keep the constructor's 20 x 20 when the load finds no entry.
  EXPECT_EQ(get_f32(O + ST47_CENTRE + SIMG_WIDTH), 20.0f);
}

TEST_F(St47ObjectTest, AnImageTheEntryLacksKeepsItsGroupsSizeAndIsNotAsked) {
  construct();
  images({ST47_ID_MAP, ST47_ID_CENTRE, ST47_ID_WARNING});  // no target marker
  put_u8(O + ST47_SHOWN, 1);
  call<void>(0x2be570, O);
  // The centre is asked before the map. The warning image is present but not asked, because the
  // warnings' size comes from the absent marker image.
  EXPECT_EQ(size_queries, (std::vector<u32>{s47_image(ST47_ID_CENTRE), s47_image(ST47_ID_MAP)}));
  for (u32 i = 0; i < ST47_SLOTS; ++i) {
    EXPECT_EQ(get_u32(st47_marker(O, i) + SIMG_IMAGE), 0u);
    EXPECT_EQ(get_f32(st47_marker(O, i) + SIMG_WIDTH), 20.0f);
    EXPECT_EQ(get_f32(st47_warning(O, i) + SIMG_HEIGHT), 20.0f);
    EXPECT_EQ(get_u32(st47_warning(O, i) + SIMG_IMAGE), s47_image(ST47_ID_WARNING));
    // A sprite without an image still joins the tick list, so the count stays at fourteen.
    EXPECT_TRUE(listed(st47_marker(O, i)));
  }
  EXPECT_EQ(get_u32(O + ST47_BAR + HGAUGE_FRAME), 0u);
  EXPECT_EQ(tick_list().size(), 14u);
}

TEST_F(St47ObjectTest, EnablePlacesTheBarAndJoinsThePoolOnce) {
  // The bar's scale is 0.75 of the layout's: 0.75 * 1.0 = 0.75, and 0.75 * 0.9 = 0.675.
  struct Case {
    f32 width, height, scale;
  } cases[] = {{640.0f, 448.0f, 0.75f}, {576.0f, 512.0f, 0.675f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    construct();
    safe_area(32, k.width, 32, k.height);
    call<void>(S47_ENABLE, O);
    EXPECT_EQ(get_u8(O + ST47_SHOWN), 1u);
    EXPECT_EQ(get_u8(O + ST47_ENABLED), 1u);
    EXPECT_EQ(get_u8(O + SCRIPTABLE_ENABLED), 1u);
    const u32 bar = O + ST47_BAR;
    EXPECT_EQ(get_u8(bar + HGAUGE_VISIBLE), 1u);
    // Both screen sizes give the same place, 25 across and 20 down from the margins of 32.
    EXPECT_EQ(get_f32(bar + HGAUGE_X), 57.0f);
    EXPECT_EQ(get_f32(bar + HGAUGE_Y), 52.0f);
    EXPECT_EQ(get_f32(bar + HGAUGE_MAX), 1.0f);
    EXPECT_EQ(get_f32(bar + HGAUGE_LOW), 0.0f);
    EXPECT_EQ(get_f32(bar + HGAUGE_HIGH), 0.25f);
    EXPECT_EQ(get_f32(bar + HGAUGE_SCALE), k.scale);
    // No images were loaded, so the bar is alone in the list. In the second round this also needs
    // the disable that ended the first.
    EXPECT_EQ(tick_list(), std::vector<u32>{bar});
    const u32 e = get_u32(O + ST47_ELEMENT);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(elements_used(), 1u);
    // The callback slots 1, 2, 3, 5 and 6 hold the class's constants; 0 and 4 stay empty.
    for (u32 slot = 0; slot < 7; ++slot)
      for (u32 w = 0; w < 12; w += 4) {
        // Each of the seven callback slots takes 12 bytes from e + 28. A slot that no
        // ST47_CALLBACKS row names must read zero; for the others, the row's second value is the
        // address of the constant to compare.
        u32 want = 0;
        for (const auto& cb : ST47_CALLBACKS)
          if (cb[0] == slot) want = get_u32(cb[1] + w);
        EXPECT_EQ(get_u32(e + 28 + 12 * slot + w), want) << slot;
      }
    // A second enable sets only the shown byte: the bar keeps the first place and scale.
    put_u8(O + ST47_SHOWN, 0);
    // A very different area makes any repeated placement visible in the bar's position or scale.
    safe_area(0, 320.0f, 0, 240.0f);
    call<void>(S47_ENABLE, O);
    EXPECT_EQ(get_u8(O + ST47_SHOWN), 1u);
    EXPECT_EQ(get_f32(bar + HGAUGE_X), 57.0f);
    EXPECT_EQ(get_f32(bar + HGAUGE_SCALE), k.scale);
    EXPECT_EQ(get_u32(O + ST47_ELEMENT), e);
    EXPECT_EQ(elements_used(), 1u);
    // The element must go back before the next round, because the constructor zeroes ST47_ELEMENT.
    // Without this call the old element would stay taken and elements_used would read 2.
    call<void>(S47_DISABLE, O);
    safe_area(32, 640.0f, 32, 448.0f);
  }
}

TEST_F(St47ObjectTest, CallbackMembersGetNonNullConstantsIntoTheirPhaseLists) {
  // The constants must be in place before the enable, which copies them into the element.
  for (const auto& cb : ST47_CALLBACKS) put_words(cb[1], {0, 0xffffffff, S47_UPDATE});
  construct();
  call<void>(S47_ENABLE, O);
  const u32 e = get_u32(O + ST47_ELEMENT);
  ASSERT_NE(e, 0u);
  // The last of a slot's three words holds the function; for slot 3 that is e + 28 + 36 + 8 = e +
  // 72.
  for (const auto& cb : ST47_CALLBACKS) EXPECT_EQ(get_u32(e + 28 + 12 * cb[0] + 8), S47_UPDATE);
}

TEST_F(St47ObjectTest, DisableHidesTheBarAndGivesTheElementBack) {
  construct();
  all_images();
  call<void>(0x2be570, O);
  call<void>(S47_ENABLE, O);
  EXPECT_TRUE(listed(O + ST47_BAR));
  call<void>(S47_DISABLE, O);
  EXPECT_EQ(get_u8(O + ST47_SHOWN), 0u);
  EXPECT_EQ(get_u8(O + ST47_ENABLED), 0u);
  EXPECT_EQ(get_u8(O + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(O + ST47_ELEMENT), 0u);
  EXPECT_EQ(elements_used(), 0u);
  EXPECT_EQ(get_u8(O + ST47_BAR + HGAUGE_VISIBLE), 0u);
  EXPECT_FALSE(listed(O + ST47_BAR));
  // the sprites stay listed with their last visibility
  EXPECT_EQ(tick_list().size(), 14u);
  // The load ran while the shown byte was zero, so the map was hidden then and remains so after
  // the enable and disable.
  EXPECT_EQ(get_u8(O + ST47_MAP + SIMG_VISIBLE), 0u);
}

TEST_F(St47ObjectTest, DisableOfANeverEnabledObjectClearsOnlyTheShownByte) {
  construct();
  put_u8(O + ST47_SHOWN, 1);
  put_u8(O + ST47_ENABLED, 1);  // planted: the override must leave it
  put_u8(O + ST47_BAR + HGAUGE_VISIBLE, 1);
  // This is no real element, so an attempt to give it back would show up as a changed field.
  // Neither it nor the planted enabled byte makes the disable go further than the shown byte.
  put_u32(O + ST47_ELEMENT, 0x1234);
  // Calls recorded during construction are dropped, so the list shows what the disable alone did.
  ops.clear();
  call<void>(S47_DISABLE, O);
  EXPECT_EQ(get_u8(O + ST47_SHOWN), 0u);
  EXPECT_EQ(get_u8(O + ST47_ENABLED), 1u);
  EXPECT_EQ(get_u8(O + ST47_BAR + HGAUGE_VISIBLE), 1u);
  EXPECT_EQ(get_u32(O + ST47_ELEMENT), 0x1234u);
  EXPECT_TRUE(ops.empty());  // no notify: the scriptable disable did not run
}

TEST_F(St47ObjectTest, AnExhaustedPoolLeavesTheObjectEnabledWithoutAnElement) {
  // An empty pool replaces the fixture's four elements, so the enable gets none.
  callback_pool(0);
  construct();
  call<void>(S47_ENABLE, O);
  EXPECT_EQ(get_u8(O + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u8(O + ST47_ENABLED), 1u);
  EXPECT_EQ(get_u32(O + ST47_ELEMENT), 0u);
  for (u32 w = 0; w < 64; w += 4) EXPECT_EQ(get_u32(w), 0u);  // nothing written at address 0
  // The disable must cope with a null element and still unlist the bar and clear the scriptable
  // enabled byte.
  call<void>(S47_DISABLE, O);
  EXPECT_EQ(get_u8(O + SCRIPTABLE_ENABLED), 0u);
  EXPECT_FALSE(listed(O + ST47_BAR));
}

TEST_F(St47ObjectTest, TeardownReleasesTheElementOnlyWhenHeld) {
  construct();
  call<void>(0x2be4a0, O);  // never enabled: nothing to give back
  EXPECT_EQ(elements_used(), 0u);
  call<void>(S47_ENABLE, O);
  EXPECT_EQ(elements_used(), 1u);
  // The link may be in either component list, so the two heads are combined: nonzero means at
  // least one is in use, and zero after the teardown means both are empty.
  EXPECT_NE(get_u32(O + GOBJ_COMPONENTS) | get_u32(O + GOBJ_COMPONENTS2), 0u);  // its link
  call<void>(0x2be4a0, O);
  // The field is cleared along with the release, so the object no longer refers to an element the
  // pool can hand out again.
  EXPECT_EQ(get_u32(O + ST47_ELEMENT), 0u);
  EXPECT_EQ(elements_used(), 0u);
  EXPECT_EQ(get_u32(O + GOBJ_COMPONENTS) | get_u32(O + GOBJ_COMPONENTS2), 0u);  // lists emptied
}

}  // namespace st47_object_test
}  // namespace st47_test
