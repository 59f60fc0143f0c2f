// What the drawn elements send: the line, the image element and its textured rectangle, the
// animated image's frames, the button's parts, and a screen drawing its children with the fades.
#include <limits>
#include <string>

#include "guest/display/display.h"
#include "guest/front_end/menu_natives.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"
#include "tests/guest/front_end/element_fixture.h"
#include "tests/guest/text_ui/text_fixture.h"
#include "tests/support/keyed_images.h"
#include "tests/support/pack_file_notes.h"

namespace front_end_test {
namespace element_images_test {

using namespace guest;

constexpr u32 LINE_DRAW = 0x293490, BUTTON_DRAW = 0x293630, BUTTON_ALPHA = 0x293660,
              BUTTON_INPUT = 0x2936c0, BUTTON_POSITION = 0x293710, ANIM_CTOR = 0x293a30,
              ANIM_DTOR = 0x293a70, ANIM_UPDATE = 0x293ac0, ANIM_DRAW = 0x293b60,
              IMAGE_CTOR = 0x290fa0, IMAGE_RECT = 0x291010, IMAGE_DRAW = 0x2912c0,
              SCREEN_CTOR = 0x28faa0, SCREEN_DRAW = 0x28fdc0;
constexpr u32 LINE = 0x420000, IMAGE = 0x421000, OBJECT = 0x422000, SURFACE = 0x423000,
              BUTTON = 0x424000, COLOURS = 0x425000, CORNERS = 0x425100;

class Drawn : public ElementTestOn<text_ui_test::TextTest> {
 protected:
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  // An image element over OBJECT, whose Surface is an 8 x 8 texture.
  void make_image(u32 colour, f32 alpha, u8 mode, u32 alpha_ref = UIM_ALPHA_TEST_OFF) {
    render_core_test::plant_surface(SURFACE, {8, 8, 0, 1, 0, -1, 0, 0xffffffff});
    test::plant_holder(OBJECT, RES_CLASS_SURFACE, SURFACE);
    test::note_image_surface(SURFACE);  // the image is a directory object's
    EXPECT_EQ(call<u32>(IMAGE_CTOR, IMAGE), IMAGE);
    EXPECT_EQ(get_u32(IMAGE + UIM_ALPHA_REF), UIM_ALPHA_TEST_OFF);
    EXPECT_EQ(get_u32(IMAGE + UIM_IMAGE), 0u);
    put_u32(IMAGE + UIM_IMAGE, OBJECT);
    put_words(IMAGE + UE_X, {10, 20, 128, 64});
    put_u32(IMAGE + UIM_COLOUR, colour);
    put_f32(IMAGE + UE_ALPHA, alpha);
    put_u8(IMAGE + UIM_MODE, mode);
    put_u32(IMAGE + UIM_ALPHA_REF, alpha_ref);
    for (u32 i = 0; i < 4; ++i) put_f32(IMAGE + UIM_SRC_LEFT + 4 * i, std::array{0.0f, 0.0f, 64.0f, 32.0f}[i]);
  }
  // What a textured rectangle puts on the screen: its corners (position, colour), texels, and the
  // primitive and alpha-test settings. (The texture's place in GS memory differs from one upload to
  // the next.)
  struct Sprite {
    std::vector<draw2d_test::Corner> corners;
    std::vector<u64> texels, prims, tests;
    bool operator==(const Sprite&) const = default;
  };
  static Sprite sprite(const std::vector<draw2d_test::GsWrite>& w) {
    return {draw2d_test::corners(w), values_of(w, 0x03), values_of(w, 0x00), values_of(w, 0x47)};
  }
  // The textured rectangle as the drawers draw it with the given corner colour and texels.
  Sprite expected_rect(u32 colour, u16 u0, u16 v0, u16 u1, u16 v1) {
    sent();
    render_tex_acquire(ctx, SURFACE, 0, 3, 0, get_u8(SURFACE + SURF_FRAME));
    draw2d_sprite_record(ctx, OBJECT, vertex_f(CORNERS, 10.0f, 20.0f, u0, v0, colour),
                         vertex_f(CORNERS + 16, 138.0f, 84.0f, u1, v1, colour));
    render_tex_release_a(ctx, SURFACE);
    return sprite(sent());
  }
};

TEST_F(Drawn, LineAlphaFollowsTheElement) {
  struct Case {
    u8 two;
    f32 alpha;
    u32 first, second;  // the colours the drawer gets
  };
  for (const Case& k : {Case{0, 0.5f, 0x64112233, 0}, Case{0, 1.0f, 0xc8112233, 0},
                        Case{1, 0.5f, 0x64112233, 0x40445566}}) {
    ui_element_init(LINE);
    put_words(LINE + UE_X, {5, 6});
    put_words(LINE + ULN_END_X, {300, 7, 0xc8112233, 0x80445566});
    put_u8(LINE + ULN_TWO_COLOURS, k.two);
    put_f32(LINE + UE_ALPHA, k.alpha);
    sent();
    call<void>(LINE_DRAW, LINE, 0.0f);
    const auto drawn = sent();
    if (k.two == 0)
      draw2d_line(ctx, 5, 6, 300, 7, colour(COLOURS, k.first));
    else
      draw2d_line_gradient(ctx, 5, 6, 300, 7, colour(COLOURS, k.first), colour(COLOURS + 4, k.second));
    EXPECT_EQ(drawn, sent()) << k.alpha;
    EXPECT_FALSE(drawn.empty());
  }
}

TEST_F(Drawn, ImageColourBlendAndAlphaTest) {
  struct Case {
    u8 mode;
    u32 alpha_ref;
    u32 colour;  // as drawn
    u8 blend_during;
  };
  for (const Case& k : {Case{0, UIM_ALPHA_TEST_OFF, 0xff7f7f7f, 1}, Case{1, 100, 0x7fffffff, 0}}) {
    make_image(0xffffffff, 0.5f, k.mode, k.alpha_ref);
    put_u8(DRAW2D_ALPHA_TEST_FLAG, k.alpha_ref == UIM_ALPHA_TEST_OFF ? 1 : 0);
    put_u8(DRAW2D_BLEND_OFF, 7);
    sent();
    call<void>(IMAGE_DRAW, IMAGE, 0.0f);
    const auto drawn = sent();
    EXPECT_EQ(get_u8(DRAW2D_BLEND_OFF), 7);  // restored
    EXPECT_EQ(get_u8(DRAW2D_ALPHA_TEST_FLAG), k.alpha_ref == UIM_ALPHA_TEST_OFF ? 0 : 1);
    if (k.alpha_ref != UIM_ALPHA_TEST_OFF) {
      EXPECT_EQ(get_u32(DRAW2D_ALPHA_METHOD), 3u);
      EXPECT_EQ(get_u32(DRAW2D_ALPHA_REF), k.alpha_ref);
    }
    put_u8(DRAW2D_BLEND_OFF, k.blend_during);
    EXPECT_EQ(sprite(drawn), expected_rect(k.colour, 0, 0, 64, 32)) << int(k.mode);
    EXPECT_EQ(draw2d_test::corners(drawn).size(), 2u);
    EXPECT_FALSE(drawn.empty());
  }
}

TEST_F(Drawn, ImageEdgeCases) {
  // No image object: nothing drawn, the alpha test left as it was.
  make_image(0xffffffff, 1.0f, 0);
  put_u32(IMAGE + UIM_IMAGE, 0);
  put_u8(DRAW2D_ALPHA_TEST_FLAG, 1);
  sent();
  call<void>(IMAGE_DRAW, IMAGE, 0.0f);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(get_u8(DRAW2D_ALPHA_TEST_FLAG), 1);
  // Negative and large source coordinates keep the low 16 bits of their integers.
  put_u8(DRAW2D_BLEND_OFF, 0);
  call<void>(IMAGE_RECT, OBJECT, 10, 20, 128, 64, colour(COLOURS, 0x80402010), 0u, 255u, -1.0f,
             3.9f, 65537.0f, 3e9f);
  const auto drawn = sent();
  EXPECT_EQ(sprite(drawn), expected_rect(0x80402010, 0xffff, 3, 1, u16(3000000000u)));
  // A Surface of 0: the corners are built, nothing is drawn.
  put_u32(OBJECT + IMAGE_HOLDER_SURFACE, 0);
  call<void>(IMAGE_RECT, OBJECT, 10, 20, 128, 64, COLOURS, 0u, 255u, 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Drawn, AnimatedImageStepsTheSharedSurface) {
  EXPECT_EQ(call<u32>(ANIM_CTOR, IMAGE), IMAGE);
  EXPECT_EQ(get_u32(IMAGE), UI_ANIM_IMAGE_VT);
  EXPECT_EQ(get_u32(IMAGE + UIM_ALPHA_REF), UIM_ALPHA_TEST_OFF);
  call<void>(ANIM_UPDATE, IMAGE, 0.3f);  // no image object: nothing
  make_image(0xffffffff, 1.0f, 0);
  struct Case {
    u32 count;
    u8 frame;
    f32 frame_time, left, dt;
    u8 frame_after;
    f32 left_after;
  };
  const Case cases[] = {
      {4, 1, 0.1f, 0.05f, 0.3f, 0, ((0.05f - 0.3f) + 0.1f + 0.1f) + 0.1f},
      {4, 1, 0.1f, 0.05f, 0.02f, 1, 0.05f - 0.02f},
      {1, 0, 0.1f, 0.05f, 0.3f, 0, 0.05f},        // one frame never changes
      {3, 2, 0.0f, 0.05f, 0.3f, 2, 0.05f - 0.3f},  // no frame time: refused, not looped
      {300, 255, 1.0f, 0.5f, 1.0f, 0, 0.5f},        // the frame byte wraps past 255
      // A negative or NaN time is no time: the frame and its time left are kept.
      {4, 1, 0.1f, 0.05f, -0.3f, 1, 0.05f},
      {4, 1, 0.1f, 0.05f, std::numeric_limits<f32>::quiet_NaN(), 1, 0.05f},
  };
  for (const Case& k : cases) {
    put_u32(SURFACE + SURF_FRAME_COUNT, k.count);
    put_u8(SURFACE + SURF_FRAME, k.frame);
    put_f32(SURFACE + SURF_FRAME_TIME, k.frame_time);
    put_f32(SURFACE + SURF_FRAME_LEFT, k.left);
    call<void>(ANIM_UPDATE, IMAGE, k.dt);
    EXPECT_EQ(get_u8(SURFACE + SURF_FRAME), k.frame_after) << k.count;
    EXPECT_EQ(get_f32(SURFACE + SURF_FRAME_LEFT), k.left_after) << k.count;
  }
  // A tiny frame time against a long step gives up rather than running on.
  put_u32(SURFACE + SURF_FRAME_COUNT, 2);
  put_f32(SURFACE + SURF_FRAME_TIME, 1e-30f);
  put_f32(SURFACE + SURF_FRAME_LEFT, 0.0f);
  call<void>(ANIM_UPDATE, IMAGE, 1e6f);
  EXPECT_LE(get_f32(SURFACE + SURF_FRAME_LEFT), 0.0f);

  // It draws as an image element, with the frame the update left.
  put_u32(SURFACE + SURF_FRAME_COUNT, 4);
  put_u8(SURFACE + SURF_FRAME, 2);
  sent();
  call<void>(ANIM_DRAW, IMAGE, 0.0f);
  const auto drawn = sent();
  call<void>(IMAGE_DRAW, IMAGE, 0.0f);
  EXPECT_EQ(sprite(drawn), sprite(sent()));
  EXPECT_EQ(draw2d_test::corners(drawn).size(), 2u);

  for (u32 flag : {0u, 1u, 0xffffu}) {
    put_u32(IMAGE, 0);
    EXPECT_EQ(call<u32>(ANIM_DTOR, IMAGE, flag), IMAGE);
    EXPECT_EQ(get_u32(IMAGE), UI_ANIM_IMAGE_VT);
  }
  EXPECT_EQ(call<u32>(ANIM_DTOR, 0u, 1u), 0u);
}

TEST_F(Drawn, AnImageWhoseKeyAnotherClassMadeFirstIsNotDrawnAndNothingIsWritten) {
  // A menu's two animated image elements over the images the menus' directory (slot 2) gives
  // under kind 23, key 1: id 7000 the sound image, an 8 x 8 Surface of its own; id 7001 of the key
  // a plain, save-data, font or world object was made first for, whose word +20 is no Surface its
  // class laid out (the plain object's own file, a three-plane image as stored, its plane words
  // offsets). Stepped and drawn, the second one neither steps nor draws, with one line, and
  // nothing is written where its word points nor in low memory; the first is drawn as it is drawn
  // alone.
  constexpr u32 SHARED_ELEMENT = 0x426000, MENU_SLOT = 2, KEY = 1;
  constexpr u32 SOUND_ID = 7000, SHARED_ID = 7001;
  auto element = [this](u32 at, u32 object) {
    EXPECT_EQ(call<u32>(ANIM_CTOR, at), at);
    put_u32(at + UIM_IMAGE, object);
    put_words(at + UE_X, {10, 20, 128, 64});
    put_u32(at + UIM_COLOUR, 0xffffffff);
    put_f32(at + UE_ALPHA, 1.0f);
    for (u32 i = 0; i < 4; ++i) put_f32(at + UIM_SRC_LEFT + 4 * i, std::array{0.0f, 0.0f, 8.0f, 8.0f}[i]);
  };
  for (const test::FirstMade first : test::ALL_FIRST_MADE) {
    SCOPED_TRACE(test::first_made_name(first));
    const test::KeyedImages k =
        test::keyed_images(ctx, MENU_SLOT, first,
                           {{u32(MN_IMAGE_KIND), KEY, SOUND_ID, false},
                            {u32(MN_IMAGE_KIND), KEY, SHARED_ID, true}},
                           0);
    ASSERT_TRUE(test::shared_word_as_made(k, first)) << std::hex << k.word;
    const u32 group = game_keytable_find(ctx, MENU_SLOT, MN_IMAGE_KIND, KEY);
    ASSERT_EQ(table16_find(ctx, group, SHARED_ID), k.shared) << "the shared object is the image";
    ASSERT_EQ(table16_find(ctx, group, SOUND_ID), k.sound);
    element(IMAGE, k.sound);
    element(SHARED_ELEMENT, k.shared);

    sent();
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::image_word_kept(k.word, [&] {
      for (u32 e : {SHARED_ELEMENT, IMAGE}) {
        call<void>(ANIM_UPDATE, e, 0.3f);
        call<void>(ANIM_DRAW, e, 0.0f);
      }
    })) << "what lay there unchanged";
    const std::string err = testing::internal::GetCapturedStderr();
    const auto drawn = sent();
    EXPECT_TRUE(test::one_image_refusal(err, k.shared, first)) << err;

    call<void>(ANIM_DRAW, IMAGE, 0.0f);
    const auto alone = sent();
    EXPECT_EQ(sprite(drawn), sprite(alone));
    EXPECT_EQ(draw2d_test::corners(drawn).size(), 2u);
    EXPECT_EQ(values_of(drawn, 0x03), (std::vector<u64>{0, 8 * 16 | u64(8 * 16) << 16}));
  }
}

TEST_F(Drawn, ButtonPartsAndConfirm) {
  ui_element_init(BUTTON);
  put_u32(BUTTON + UE_ID, 77);
  for (u32 i = 0; i < 8; ++i) {
    const u32 part = i < 4 ? BUTTON + UB_TEXTS + UB_TEXT_BYTES * i : BUTTON + UB_IMAGES + UB_IMAGE_BYTES * (i - 4);
    ui_element_init(part);
    put_u32(part, PROBE_VT);
  }
  auto image = [](u32 i) { return BUTTON + UB_IMAGES + UB_IMAGE_BYTES * i; };
  for (u32 state : {1u, 3u, 4u}) {
    calls.clear();
    put_u32(BUTTON + UE_FOCUS_STATE, state);
    call<void>(BUTTON_DRAW, BUTTON, 2.0f);
    if (state < 4)
      EXPECT_EQ(calls, (std::vector<Call>{{OP_DRAW, image(state), f32_bits(1.0f), 2.0f}}));
    else
      EXPECT_TRUE(calls.empty());  // no fifth image
  }
  call<void>(BUTTON_ALPHA, BUTTON, 0.25f);
  call<void>(BUTTON_POSITION, BUTTON, 30, -4);
  EXPECT_EQ(get_f32(BUTTON + UE_ALPHA), 0.25f);
  EXPECT_EQ(get_u32(BUTTON + UE_X), 30u);
  EXPECT_EQ(s32(get_u32(BUTTON + UE_Y)), -4);
  for (u32 i = 0; i < 4; ++i) {
    const u32 text = BUTTON + UB_TEXTS + UB_TEXT_BYTES * i;
    EXPECT_EQ(get_f32(image(i) + UE_ALPHA), 0.25f);
    EXPECT_EQ(get_f32(text + UE_ALPHA), 1.0f);  // texts keep theirs
    for (u32 part : {text, image(i)}) {
      EXPECT_EQ(get_u32(part + UE_X), 30u);
      EXPECT_EQ(s32(get_u32(part + UE_Y)), -4);
    }
  }
  EXPECT_EQ(call<u32>(BUTTON_INPUT, BUTTON, 0x100u), 1u);  // no listener: still handled
  put_u32(BUTTON + UE_LISTENER, LISTENER);
  EXPECT_EQ(call<u32>(BUTTON_INPUT, BUTTON, 0x10u), 0u);
  EXPECT_EQ(call<u32>(BUTTON_INPUT, BUTTON, 0x110u), 0u);
  EXPECT_TRUE(listened.empty());
  EXPECT_EQ(call<u32>(BUTTON_INPUT, BUTTON, 0x100u), 1u);
  ASSERT_EQ(listened.size(), 1u);
  EXPECT_EQ(listened[0][0], LISTENER);
  EXPECT_EQ(listened[0][1], 77u);
}

TEST_F(Drawn, ScreenDrawsChildrenThroughItsFades) {
  call<u32>(SCREEN_CTOR, SCREEN);
  const u32 a = probe(0, 1), b = probe(1, 2), hidden = probe(2, 3);
  for (u32 i = 0; i < 3; ++i) put_u32(ui_node_slot(SCREEN, 2 * i), probe(i, s32(i + 1)));
  put_f32(a + UE_ALPHA, 0.5f);
  put_f32(hidden + UE_ALPHA, 0.4f);
  put_u8(hidden + UE_HIDDEN, 1);
  put_u32(SCREEN + US_FOCUS, a);
  put_u32(SCREEN + US_SHOW_FADE + SF_STATE, SF_FALLING);  // drawn while it closes
  put_f32(SCREEN + US_SHOW_FADE + SF_LEVEL, 0.5f);
  put_f32(SCREEN + US_PULSE_FADE + SF_LEVEL, 0.8f);
  calls.clear();
  call<void>(SCREEN_DRAW, SCREEN, 4.0f);
  EXPECT_EQ(calls, (std::vector<Call>{{OP_DRAW, a, f32_bits(0.5f * 0.5f * 0.8f), 4.0f},
                                      {OP_DRAW, b, f32_bits(0.5f), 4.0f}}));
  EXPECT_EQ(get_f32(a + UE_ALPHA), 0.5f);
  EXPECT_EQ(get_f32(hidden + UE_ALPHA), 0.4f);
  put_f32(SCREEN + US_SHOW_FADE + SF_LEVEL, 0.0f);
  calls.clear();
  call<void>(SCREEN_DRAW, SCREEN, 4.0f);
  EXPECT_TRUE(calls.empty());

  // The focus-area overlay: drawn children that can take the focus only.
  put_u8(UI_FOCUS_DEBUG, 1);
  put_f32(SCREEN + US_SHOW_FADE + SF_LEVEL, 1.0f);
  put_words(a + UE_X, {1, 2, 30, 40});
  put_words(b + UE_X, {5, 6, 70, 80});
  unfocusable.insert(b);
  sent();
  call<void>(SCREEN_DRAW, SCREEN, 4.0f);
  const auto drawn = sent();
  draw2d_fill_rect(ctx, 1, 2, 30, 40, colour(COLOURS, 0x400000ff));
  EXPECT_EQ(drawn, sent());
  EXPECT_FALSE(drawn.empty());
}

}  // namespace element_images_test
}  // namespace front_end_test
