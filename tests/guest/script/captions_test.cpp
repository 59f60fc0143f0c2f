#include <cmath>

#include "tests/guest/script/native_fixture.h"

namespace script_test {
namespace captions_test {

constexpr u32 UPDATE = 0x24f730, TABLE_SELECT = 0x24f6c0, DRAW = 0x24f520, SET_STATE = 0x24f8b0;
constexpr u32 TEXT_SELECT_FONT = 0x1e3230;
// The system settings' mode id, which picks the caption variant.
constexpr u32 SETTINGS_MODE_ID = 0x3bac50;
constexpr u32 TEXT_FONT_IS_LOADED = 0x1e3590, TEXT_RESET_LAYOUT = 0x1e3640;
constexpr u32 TEXT_BIND_FONT = 0x1e3660, TEXT_LAYOUT = 0x1e3680, TEXT_DRAW = 0x1e3700;
constexpr u32 OPTION = 0x399ed8, FRAME_STEP = 0x39992c;
constexpr u32 DISPLAY_W = 0x3999b4, DISPLAY_H = 0x3999bc, MARGIN_X = 0x3999dc, MARGIN_Y = 0x3999e0;
constexpr u32 TEXT_STATE = 0x3eecd0;
constexpr u32 TRACK = 0x700000, TABLE = 0x710000, TABLE_1 = 0x720000, TABLE_2 = 0x730000;
constexpr u32 INDEX = TRACK + 32, REMAINING = TRACK + 36, MODE = TRACK + 40;

struct Caption {
  f32 start, end;
  u32 always = 0;
};

class Captions : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    for (u32 a : {TEXT_SELECT_FONT, TEXT_FONT_IS_LOADED, TEXT_RESET_LAYOUT, TEXT_BIND_FONT,
                  TEXT_DRAW})
      stub(a);
    // the text laid out, and the layout state at that moment
    on_call(TEXT_LAYOUT, [this](GuestContext& c) {
      seen.push_back({TEXT_LAYOUT, {reg_u32(c, R_A0)}, {}});
      drawn.push_back(reg_u32(c, R_A0));
      state.clear();
      for (u32 k = 0; k < 60; k += 4) state.push_back(get_u32(TEXT_STATE + k));
      flags = {get_u8(TEXT_STATE + 684), get_u8(TEXT_STATE + 685)};
    });
    put_u32(DISPLAY_W, 640);
    put_u32(DISPLAY_H, 448);
    put_u32(MARGIN_X, 32);
    put_u32(MARGIN_Y, 24);
    put_f32(FRAME_STEP, 0.5f);
    put_u8(OPTION, 1);
    put_words(TRACK + 20, {TABLE, 0, 0, 0, 0, 0});
    table(TABLE, {{1.0f, 4.0f}, {5.0f, 6.0f}, {6.5f, 7.0f}});
  }
  // A caption table; caption i's text (one UTF-16 unit) lies at table + 0x100 + 4 * i.
  void table(u32 at, const std::vector<Caption>& captions) {
    put_u32(at + 8, u32(captions.size()));
    for (u32 i = 0; i < captions.size(); ++i) {
      const u32 c = at + 20 + 20 * i;
      put_words(c, {0x100 + 4 * i, captions[i].always, F(captions[i].start), F(captions[i].end)});
      put_u32(at + 0x100 + 4 * i, 'a' + i);
    }
  }
  u32 text_of(u32 at, u32 i) { return at + 0x100 + 4 * i; }
  void update(f32 t, u32 mode = 0) { call<u32>(UPDATE, TRACK, mode, t); }

  std::vector<u32> drawn, state;
  std::vector<u8> flags;
};

TEST_F(Captions, TableOfTheVariant) {
  struct Case {
    u32 variant;
    u32 t1, t2;
    u32 want;
  } cases[] = {
      {0, TABLE_1, TABLE_2, TABLE}, {1, TABLE_1, TABLE_2, TABLE_1}, {2, TABLE_1, TABLE_2, TABLE_2},
      {3, TABLE_1, TABLE_2, TABLE}, {1, 0, TABLE_2, TABLE},         {2, TABLE_1, 0, TABLE},
  };
  for (const Case& k : cases) {
    put_u32(SETTINGS_MODE_ID, k.variant);
    put_u32(TRACK + 24, k.t1);
    put_u32(TRACK + 28, k.t2);
    EXPECT_EQ(call<u32>(TABLE_SELECT, TRACK), k.want) << k.variant << " " << k.t1 << " " << k.t2;
  }
}

TEST_F(Captions, CaptionPickedUpLateStaysForItsDuration) {
  update(2.0f);  // one second after the start
  EXPECT_EQ(get_f32(REMAINING), 3.0f);
  for (f32 t = 2.5f; t < 20.0f; t += 0.5f) update(t);
  // 3.0 of frame time at 0.5 a frame: six frames, whatever the clock says
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), text_of(TABLE, 0)), 6);
  EXPECT_EQ(get_u32(MODE), 0u);
}

TEST_F(Captions, DrawingFollowsTheOptionAndTheAlwaysFlag) {
  table(TABLE, {{1.0f, 2.0f, 0}, {2.0f, 3.0f, 1}});
  put_u8(OPTION, 0);
  std::vector<u32> index, texts;
  std::vector<f32> remaining;
  for (f32 t = 1.0f; t <= 3.0f; t += 0.5f) {
    update(t);
    index.push_back(get_u32(INDEX));
    remaining.push_back(get_f32(REMAINING));
  }
  // only the second caption is drawn, but both advance as with the option on
  EXPECT_EQ(drawn, (std::vector<u32>{text_of(TABLE, 1), text_of(TABLE, 1)}));
  EXPECT_EQ(index, (std::vector<u32>{0, 0, 1, 1, 2}));
  EXPECT_EQ(remaining, (std::vector<f32>{1.0f, 0.5f, 1.0f, 0.5f, 0.0f}));
  put_u8(OPTION, 1);
  call<u32>(DRAW, TABLE + 0x100, 0, 0);
  EXPECT_EQ(drawn.size(), 3u);
}

TEST_F(Captions, BetweenCaptionsNothingChanges) {
  update(1.0f);
  put_f32(REMAINING, 0.25f);
  update(4.5f);  // the first has run out: the index moves to the second, not yet due
  EXPECT_EQ(get_u32(INDEX), 1u);
  EXPECT_EQ(get_f32(REMAINING), -0.25f);
  drawn.clear();
  for (f32 t : {4.6f, 4.9f}) update(t);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(get_u32(INDEX), 1u);
  EXPECT_EQ(get_f32(REMAINING), -0.25f);
  update(5.0f);
  EXPECT_EQ(drawn, std::vector<u32>{text_of(TABLE, 1)});
}

TEST_F(Captions, PassingTwoCaptionsInOneCall) {
  put_u32(INDEX, 0);
  update(6.2f);  // past the end of caption 0 and of caption 1, before caption 2
  EXPECT_EQ(get_u32(INDEX), 1u);
  EXPECT_TRUE(drawn.empty());
  update(6.2f);
  EXPECT_EQ(get_u32(INDEX), 2u);
  // past the end of caption 0 and inside caption 1: caption 1 is picked up at once
  put_u32(INDEX, 0);
  update(5.5f);
  EXPECT_EQ(get_u32(INDEX), 1u);
  EXPECT_EQ(get_f32(REMAINING), 1.0f);
  EXPECT_EQ(drawn, std::vector<u32>{text_of(TABLE, 1)});
  // the last caption passed: the index reaches the count and nothing more is drawn
  put_f32(REMAINING, 0.0f);
  put_u32(INDEX, 2);
  update(8.0f);
  EXPECT_EQ(get_u32(INDEX), 3u);
  update(6.6f);
  EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(Captions, NanTimeDrawsNothing) {
  update(std::nanf(""));
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(get_u32(INDEX), 0u);
}

TEST_F(Captions, LayoutStateAndTextBox) {
  struct Case {
    u32 mode;
    s32 x, width;
  } cases[] = {{0, 32, 576}, {1, 32, 576}, {2, 96, 448}, {0xffffffff, 96, 448}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    seen.clear();
    put_f32(REMAINING, 0.0f);
    put_u32(INDEX, 0);
    update(1.5f, k.mode);
    EXPECT_EQ(get_u32(MODE), k.mode);
    ASSERT_EQ(state.size(), 15u);
    EXPECT_EQ(state[0], 0u);
    EXPECT_EQ(state[1], 4u);
    EXPECT_EQ(state[7], 0xffffffffu);  // +28 colour
    EXPECT_EQ(state[8], 0xff000000u);  // +32
    EXPECT_EQ(s32(state[9]), k.x);
    EXPECT_EQ(state[10], 24u);          // y = the vertical margin
    EXPECT_EQ(s32(state[11]), k.width);
    EXPECT_EQ(state[12], 400u);         // height
    EXPECT_EQ(state[13], 2u);
    EXPECT_EQ(state[14], 1u);
    EXPECT_EQ(flags, (std::vector<u8>{1, 1}));
    EXPECT_EQ(get_u8(TEXT_STATE + 685), 0);  // cleared after drawing
    // the order of the text module's calls, all with font 3
    std::vector<u32> order;
    for (const ServiceCall& s : seen) order.push_back(s.address);
    EXPECT_EQ(order, (std::vector<u32>{TEXT_FONT_IS_LOADED, TEXT_SELECT_FONT, TEXT_RESET_LAYOUT,
                                       TEXT_LAYOUT, TEXT_DRAW, TEXT_BIND_FONT}));
    for (u32 a : {TEXT_FONT_IS_LOADED, TEXT_SELECT_FONT, TEXT_BIND_FONT})
      EXPECT_EQ(calls_to(a)[0].a[0], 3u);
  }
}

TEST_F(Captions, SetState) {
  put_u8(0x399ee0, 7);
  put_u32(0x399edc, 7);
  call<u32>(SET_STATE, 5);
  EXPECT_EQ(get_u8(0x3992fc), 5);
  EXPECT_EQ(get_u8(0x399ee0), 7);
  call<u32>(SET_STATE, 0x100);  // the low byte counts
  EXPECT_EQ(get_u8(0x3992fc), 0);
  EXPECT_EQ(get_u8(0x399ee0), 0);
  EXPECT_EQ(get_f32(0x3992f8), -1.0f);
  EXPECT_EQ(get_u32(0x399edc), 0u);
}

}  // namespace captions_test
}  // namespace script_test
