// Rectangles and bars as they reach the GIF, the bar's members and its animated fill width.
#include <limits>

#include "guest/display/display.h"
#include "tests/guest/front_end/element_fixture.h"
#include "tests/guest/text_ui/text_fixture.h"

namespace front_end_test {
namespace element_shapes_test {

using namespace guest;

constexpr u32 BAR_CTOR = 0x291550, BAR_DRAW = 0x291640, BAR_UPDATE = 0x291690,
              BAR_POSITION = 0x291730, BAR_ALPHA = 0x2917a0, BAR_SETUP = 0x291800,
              BAR_FILL = 0x291a10, RECT_DRAW = 0x292a20, RECT_COLOURS = 0x292bf0;
constexpr u32 RECT = 0x440000, BAR = 0x441000, COLOURS = 0x442000, PAIRS = 0x442100;

class Shapes : public ElementTestOn<text_ui_test::TextTest> {
 protected:
  void SetUp() override {
    ElementTestOn<text_ui_test::TextTest>::SetUp();
    // The rectangle class's table (game data) with its real operations.
    put_vtable(UI_RECT_VT, {0, 0, RECT_DRAW, 0, SET_POSITION, SET_SIZE, 0, 0, 0, 0, SET_ALPHA});
  }
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  u32 pair(u32 at, s32 a, s32 b) {
    put_words(at, {u32(a), u32(b)});
    return at;
  }
  std::vector<s32> rect_of(u32 e) {
    return {s32(get_u32(e + UE_X)), s32(get_u32(e + UE_Y)), s32(get_u32(e + UE_W)), s32(get_u32(e + UE_H))};
  }
  static u32 back() { return BAR + UBR_BACK; }
  static u32 fill() { return BAR + UBR_FILL; }
};

TEST_F(Shapes, RectangleModes) {
  ui_element_init(RECT);
  put_u32(RECT, UI_RECT_VT);
  put_words(RECT + UE_X, {10, 20, 30, 40});
  put_f32(RECT + UE_ALPHA, 0.5f);
  call<void>(RECT_COLOURS, RECT, colour(COLOURS, 0x80ff0000), colour(COLOURS + 4, 0x80ff0000), 2);
  EXPECT_EQ(get_u32(RECT + URC_MODE), 0u);  // equal colours: flat
  for (s32 mode : {0, 1, 2, 3}) {
    call<void>(RECT_COLOURS, RECT, colour(COLOURS, 0x80ff0000), colour(COLOURS + 4, 0xff00ff00), mode);
    EXPECT_EQ(get_u32(RECT + URC_MODE), u32(mode));
    EXPECT_EQ(get_u32(RECT + URC_COLOUR2), 0xff00ff00u);
    sent();
    call<void>(RECT_DRAW, RECT, 0.0f);
    const auto drawn = sent();
    const u32 c1 = colour(PAIRS, 0x40ff0000), c2 = colour(PAIRS + 4, 0x7f00ff00);
    if (mode == 0) draw2d_fill_rect(ctx, 10, 20, 30, 40, c1);
    if (mode == 1) draw2d_fill_rect_hgrad(ctx, 10, 20, 30, 40, c1, c2);
    if (mode == 2) draw2d_fill_rect_vgrad(ctx, 10, 20, 30, 40, c1, c2);
    EXPECT_EQ(drawn, sent()) << mode;
    EXPECT_EQ(drawn.empty(), mode == 3);
  }
}

TEST_F(Shapes, BarMembersFollowTheBar) {
  for (u32 o = 0; o < UBR_BYTES; o += 4) put_u32(BAR + o, 0xbbbbbbbb);
  EXPECT_EQ(call<u32>(BAR_CTOR, BAR), BAR);
  EXPECT_EQ(get_u32(BAR), UI_BAR_VT);
  for (u32 m : {back(), fill()}) {
    EXPECT_EQ(get_u32(m), UI_RECT_VT);
    EXPECT_EQ(get_u32(m + URC_MODE), 0u);
    EXPECT_EQ(get_f32(m + UE_ALPHA), 1.0f);
    EXPECT_EQ(get_u32(m + URC_COLOUR1), 0xbbbbbbbbu);
  }
  EXPECT_EQ(get_u32(BAR + UBR_FILL_DX) | get_u32(BAR + UBR_FILL_DY), 0u);
  EXPECT_EQ(get_u32(BAR + UBR_FULL_W), 0xbbbbbbbbu);

  call<void>(BAR_POSITION, BAR, 100, 50);
  call<void>(BAR_SETUP, BAR, pair(PAIRS, 200, 12), colour(COLOURS, 0xff4080c0), colour(COLOURS + 4, 0xff000000), 1);
  EXPECT_EQ(rect_of(back()), (std::vector<s32>{100, 50, 200, 12}));
  EXPECT_EQ(get_u32(back() + URC_MODE), 1u);
  EXPECT_EQ(get_u32(fill() + URC_COLOUR1), 0xff204060u);
  EXPECT_EQ(get_u32(fill() + URC_COLOUR2), 0xff204060u);
  EXPECT_EQ(get_u32(fill() + URC_MODE), 0u);
  EXPECT_EQ(rect_of(fill()), (std::vector<s32>{100, 50, 200, 12}));
  EXPECT_EQ(get_u32(BAR + UBR_FULL_W), 200u);

  call<void>(BAR_FILL, BAR, pair(PAIRS, 2, 3), pair(PAIRS + 8, 150, 6), colour(COLOURS, 0xff0000ff),
             colour(COLOURS + 4, 0xff00ff00), 2);
  EXPECT_EQ(rect_of(fill()), (std::vector<s32>{102, 53, 150, 6}));
  EXPECT_EQ(get_u32(fill() + URC_MODE), 2u);
  call<void>(BAR_POSITION, BAR, -10, 5);
  EXPECT_EQ(rect_of(BAR).front(), -10);
  EXPECT_EQ(rect_of(back()), (std::vector<s32>{-10, 5, 200, 12}));
  EXPECT_EQ(rect_of(fill()), (std::vector<s32>{-8, 8, 150, 6}));
  call<void>(BAR_ALPHA, BAR, 0.5f);
  for (u32 e : {BAR, back(), fill()}) EXPECT_EQ(get_f32(e + UE_ALPHA), 0.5f);

  // Drawn back then fill, each as a free-standing rectangle.
  sent();
  call<void>(BAR_DRAW, BAR, 0.0f);
  const auto drawn = sent();
  call<void>(RECT_DRAW, back(), 0.0f);
  call<void>(RECT_DRAW, fill(), 0.0f);
  EXPECT_EQ(drawn, sent());
  EXPECT_FALSE(drawn.empty());
}

// Nothing of the bar's writes its value: over a heap block that held other words (a current of
// 1 towards 10, say), its update read them and showed a tenth of the bar. Made, it holds no
// value: it shows its full width and stays there.
TEST_F(Shapes, ABarWhoseValueNoOneSetShowsItsFullWidth) {
  const f32 held[] = {1.0f, 0.0f, 10.0f, 1.0f};
  for (u32 o = 0; o < UBR_BYTES; o += 4) put_u32(BAR + o, 0xbbbbbbbb);
  for (u32 i = 0; i < 4; ++i) put_f32(BAR + UBR_VALUE + 4 * i, held[i]);
  call<u32>(BAR_CTOR, BAR);
  call<void>(BAR_SETUP, BAR, pair(PAIRS, 200, 12), colour(COLOURS, 0xff4080c0), colour(COLOURS + 4, 0xff4080c0), 0);
  for (f32 dt : {0.0f, 0.5f}) {
    call<void>(BAR_UPDATE, BAR, dt);
    EXPECT_EQ(rect_of(fill())[2], 200) << dt;
  }
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_f32(BAR + UBR_VALUE + 4 * i), 0.0f) << i;
}

TEST_F(Shapes, BarFillWidthFollowsTheValue) {
  call<u32>(BAR_CTOR, BAR);
  put_u32(BAR + UE_H, 9);
  put_u32(BAR + UBR_FULL_W, 200);
  struct Case {
    f32 current, start, target, rate, dt;
    s32 width;
    f32 current_after;
  };
  const Case cases[] = {
      {2.9f, 0.0f, 10.0f, 1.0f, 0.0f, 40, 2.9f},     // 2 / 10 of the full width
      {9.5f, 0.0f, 10.0f, 1.0f, 1.0f, 200, 10.0f},   // reached: the full width
      {3.0f, 0.0f, 0.0f, 1.0f, 0.0f, 200, 3.0f},     // no target
      {0.5f, 0.0f, 0.9f, 0.0f, 0.0f, 200, 0.5f},     // a target below 1 truncates to 0
      {8.0f, 10.0f, 4.0f, 2.0f, 1.0f, 300, 6.0f},    // downward: 6 / 4 of it
      // A negative or NaN time is no time: the value stays.
      {2.9f, 0.0f, 10.0f, 1.0f, -1.0f, 40, 2.9f},
      {2.9f, 0.0f, 10.0f, 1.0f, std::numeric_limits<f32>::quiet_NaN(), 40, 2.9f},
  };
  for (const Case& k : cases) {
    put_f32(BAR + UBR_VALUE + UA_CURRENT, k.current);
    put_f32(BAR + UBR_VALUE + UA_START, k.start);
    put_f32(BAR + UBR_VALUE + UA_TARGET, k.target);
    put_f32(BAR + UBR_VALUE + UA_RATE, k.rate);
    call<void>(BAR_UPDATE, BAR, k.dt);
    EXPECT_EQ(get_f32(BAR + UBR_VALUE + UA_CURRENT), k.current_after);
    EXPECT_EQ(rect_of(fill())[2], k.width) << k.current;
    EXPECT_EQ(rect_of(fill())[3], 9);  // the bar's own height
  }
}

}  // namespace element_shapes_test
}  // namespace front_end_test
