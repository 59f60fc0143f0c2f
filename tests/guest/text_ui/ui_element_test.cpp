// The element base's operations: position, size and alpha, the placement it runs when attached
// (reference area, size, alignment, offset through the element's own operations), and the tween.
#include <cmath>

#include "guest/display/display.h"
#include "guest/text_ui/widget.h"
#include "tests/support/guest_fixture.h"

namespace text_ui_test {
namespace ui_element_test {

using namespace guest;

constexpr u32 PLACE = 0x1ea130, SET_POSITION = 0x1ea0d0, SET_SIZE = 0x1ea430, SET_SIZE_2 = 0x2912b0,
              SET_ALPHA = 0x1ea120, SET_ALPHA_2 = 0x2d2230, TWEEN = 0x1e97d0;
constexpr u32 ELEMENT = 0x400000, LINK = 0x400100, TWEEN_AT = 0x400200;
constexpr u32 BASE_VT = 0x5e0000, KEEPER_VT = 0x5e0100, KEEP_SIZE = 0x5f0000;

// Placement reaches the position and size operations through the element's table, so the placement
// tests point the element at a table first. The setter tests call the entries directly.
class Element : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_f32(DISP_WIDTH_F, 640.0f);
    put_f32(DISP_HEIGHT_F, 448.0f);
    put_vtable(BASE_VT, {0, 0, 0, 0, SET_POSITION, SET_SIZE});
    // A class that keeps its size in words of its own.
    put_vtable(KEEPER_VT, {0, 0, 0, 0, SET_POSITION, KEEP_SIZE});
    // Only records the size it is handed. The element's own width and height words keep their old
    // values.
    on_call(KEEP_SIZE, [this](GuestContext& c) { kept.push_back({reg_u32(c, R_A1), reg_u32(c, R_A2)}); });
  }
  // Read as signed, since a placed element can start left of the display, as at x = -78.
  std::vector<s32> rect(u32 e) {
    return {s32(get_u32(e + UE_X)), s32(get_u32(e + UE_Y)), s32(get_u32(e + UE_W)), s32(get_u32(e + UE_H))};
  }
  std::vector<std::pair<u32, u32>> kept;
};

// Sizes and offsets are fractions of the reference area unless their pixel flag is set. In the
// first row half of 640 x 448 is 320 x 224, centred at (640 - 320) / 2 = 160 and (448 - 224) / 2 =
// 112. Code 3 aligns to the bottom right: with pixel offsets of -8, x is 640 - 100 - 8 = 532 and y
// is 448 - 50 - 8 = 390.
TEST_F(Element, PlacementInTheReferenceArea) {
  struct Case {
    u32 link;          // 0 or LINK
    // With area 1 and no link the aspect mode picks the area: mode 2 starts at y = (448 - 360) / 2
    // = 44, mode 1 at x = (640 - 796) / 2 = -78.
    s32 area, aspect;  // +40, display aspect mode
    s32 align;
    f32 ox, oy, w, h;
    u8 offset_px, size_px;
    std::vector<s32> rect;
  };
  const Case cases[] = {
      {0, 0, 2, 4, 0.0f, 0.0f, 0.5f, 0.5f, 0, 0, {160, 112, 320, 224}},
      {0, 1, 2, 0, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, {0, 44, 640, 360}},      // letterbox band
      {0, 1, 1, 0, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, {-78, 0, 796, 448}},     // starts left of 0
      {0, 1, 3, 0, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, {0, 0, 640, 448}},
      {LINK, 0, 2, 4, 0.1f, 0.0f, 0.5f, 0.5f, 0, 0, {55, 32, 50, 25}},   // the link's rectangle
      {0, 0, 0, 1, 0.0f, 0.0f, 100.0f, 50.0f, 0, 1, {540, 0, 100, 50}},
      {0, 0, 0, 2, 0.0f, 0.0f, 100.0f, 50.0f, 0, 1, {0, 398, 100, 50}},
      {0, 0, 0, 3, -8.0f, -8.0f, 100.0f, 50.0f, 1, 1, {532, 390, 100, 50}},
      {0, 0, 0, 5, 0.25f, 0.5f, 100.0f, 50.0f, 0, 1, {160, 224, 100, 50}},  // as code 0
  };
  put_vtable(LINK, {});
  for (const Case& k : cases) {
    // In the linked row x is 20 + (100 - 50) / 2 + 0.1 x 100 = 55, and y is 20 + 12.5, cut to 32.
    put_words(LINK + UE_X, {20, 20, 100, 50});
    put_u32(ELEMENT, BASE_VT);
    put_u32(ELEMENT + UE_LINK, k.link);
    put_u32(ELEMENT + UE_LINK_ID, u32(k.area));
    put_u32(DISP_ASPECT_MODE, u32(k.aspect));
    put_u32(ELEMENT + UE_ALIGN, u32(k.align));
    put_f32(ELEMENT + UE_OFFSET_X, k.ox);
    put_f32(ELEMENT + UE_OFFSET_Y, k.oy);
    put_f32(ELEMENT + UE_SIZE_W, k.w);
    put_f32(ELEMENT + UE_SIZE_H, k.h);
    put_u8(ELEMENT + UE_OFFSET_PX, k.offset_px);
    put_u8(ELEMENT + UE_SIZE_PX, k.size_px);
    call<void>(PLACE, ELEMENT);
    EXPECT_EQ(rect(ELEMENT), k.rect) << k.align << " " << k.aspect;
  }
}

// Placement reads the size back from the element after the size operation. Here that is still 0 x
// 0, so the corner lands on the display's centre; the 320 x 112 passed on would have given 160,
// 168.
TEST_F(Element, AlignmentUsesTheSizeTheClassStored) {
  put_u32(ELEMENT, KEEPER_VT);
  put_u32(ELEMENT + UE_ALIGN, UI_ALIGN_CENTRE);
  put_f32(ELEMENT + UE_SIZE_W, 0.5f);
  put_f32(ELEMENT + UE_SIZE_H, 0.25f);
  call<void>(PLACE, ELEMENT);
  EXPECT_EQ(kept, (std::vector<std::pair<u32, u32>>{{320, 112}}));
  EXPECT_EQ(rect(ELEMENT), (std::vector<s32>{320, 224, 0, 0}));  // centred with size 0
}

TEST_F(Element, BaseSettersAtEachEntry) {
  call<void>(SET_POSITION, ELEMENT, -3, 9);
  // The widths differ so that the second entry cannot pass on what the first one left behind.
  for (auto [entry, w] : {std::pair{SET_SIZE, 5u}, {SET_SIZE_2, 6u}}) {
    call<void>(entry, ELEMENT, w, 7);
    EXPECT_EQ(rect(ELEMENT), (std::vector<s32>{-3, 9, s32(w), 7}));
  }
  for (auto [entry, a] : {std::pair{SET_ALPHA, 0.25f}, {SET_ALPHA_2, 0.75f}}) {
    call<void>(entry, ELEMENT, a);
    EXPECT_EQ(get_f32(ELEMENT + UE_ALPHA), a);
  }
}

// A step is rate x time, and its direction comes from start against target, not from the current
// value: 5 with start 9 and target 1 falls by 3 x 0.5 to 3.5. A step past the target ends on it,
// so 0.9 + 0.5 gives 1.
TEST_F(Element, TweenMovesTowardTheTargetAndStops) {
  struct Case {
    f32 current, start, target, rate, dt, after;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, 2.0f, 0.25f, 0.5f},
      {0.5f, 0.0f, 1.0f, 2.0f, 0.25f, 1.0f},
      {0.9f, 0.0f, 1.0f, 2.0f, 0.25f, 1.0f},          // stops at the target
      {1.0f, 0.0f, 1.0f, 2.0f, 0.25f, 1.0f},          // there: nothing
      {0.8f, 0.5f, 0.5f, 1.0f, 0.1f, 0.8f - 0.1f},    // start = target: downward
      {0.2f, 0.5f, 0.5f, 1.0f, 0.1f, 0.5f},           // below such a target: jumps to it
      {5.0f, 9.0f, 1.0f, 3.0f, 0.5f, 3.5f},
      {-3e38f, -3e38f, 3e38f, 1e38f, 1e38f, -3e38f + 3.4028235e38f},  // the step is clamped
      // a time below 0 or NaN is no time
      {0.5f, 0.0f, 1.0f, 2.0f, -0.25f, 0.5f},
      {0.8f, 0.5f, 0.5f, 1.0f, -0.1f, 0.8f},
      {0.5f, 0.0f, 1.0f, 2.0f, std::nanf(""), 0.5f},
      {0.8f, 0.5f, 0.5f, 1.0f, -std::nanf(""), 0.8f},
  };
  for (const Case& k : cases) {
    put_f32(TWEEN_AT + UA_CURRENT, k.current);
    put_f32(TWEEN_AT + UA_START, k.start);
    put_f32(TWEEN_AT + UA_TARGET, k.target);
    put_f32(TWEEN_AT + UA_RATE, k.rate);
    call<void>(TWEEN, TWEEN_AT, k.dt);
    EXPECT_EQ(get_f32(TWEEN_AT + UA_CURRENT), k.after) << k.current;
    // The start must survive each step, because the next one takes its direction from it.
    EXPECT_EQ(get_f32(TWEEN_AT + UA_START), k.start);
  }
}

}  // namespace ui_element_test
}  // namespace text_ui_test
