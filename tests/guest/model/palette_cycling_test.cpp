#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/model/model_obj_extras_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace model_extras_test {
namespace palette_cycling_test {

constexpr u32 PALETTE_COPY = 0x2359d0, PALETTE_CYCLE = 0x235d70;
constexpr u32 PERIOD = 148, COUNTDOWN = 152, STEP = 156, PALETTE = 160, TIME_LEFT = 1184;
constexpr u32 DURATION = 1188, TEX_HOLDER0 = 1204;
constexpr u32 HOLDER = 0x640000, SURFACE = 0x640100, IMAGE = 0x641000;

class Palette : public ModelObjTest {
 protected:
  // A palette texture whose stored entry k (CSM1 order) is 0x5a000000 | k * 0x010203.
  void put_texture(u32 format = 4) {
    put_u32(OBJ + TEX_HOLDER0, HOLDER);
    test::plant_holder(HOLDER, guest::RES_CLASS_SURFACE, SURFACE);
    put_u32(SURFACE + 12, format);
    put_u32(SURFACE + 96, IMAGE);
    for (u32 k = 0; k < 256; ++k) put_u32(IMAGE + 4 * k, 0x5a000000u | (k * 0x010203u & 0xffffff));
  }
  // The stored position of index i: entries 8-15 and 16-23 of each block of 32 exchanged.
  static u32 stored(u32 i) {
    const u32 r = i % 32;
    return i - r + (r >= 8 && r < 16 ? r + 8 : r >= 16 && r < 24 ? r - 8 : r);
  }
  u32 entry(u32 i) { return get_u32(OBJ + PALETTE + 4 * i); }
  void cycle(f32 step) { call<void>(PALETTE_CYCLE, OBJ, step); }
};

TEST_F(Palette, CopyUndoesCsm1AndTurnsRedIntoAlpha) {
  put_texture();
  call<void>(PALETTE_COPY, OBJ, 10.0f, 2.0f, 1.0f);
  for (u32 i = 0; i < 256; ++i) {
    const u32 rgb = stored(i) * 0x010203u & 0xffffff;
    ASSERT_EQ(entry(i), (rgb & 0xff) << 24 | rgb) << i;
  }
  EXPECT_EQ(get_f32(OBJ + TIME_LEFT), 9.0f);
  EXPECT_EQ(get_f32(OBJ + DURATION), 10.0f);
  EXPECT_EQ(get_f32(OBJ + PERIOD), 0.5f);
  EXPECT_EQ(get_f32(OBJ + COUNTDOWN), 0.5f);
}

TEST_F(Palette, AnotherFormatChangesNothing) {
  put_texture(2);
  put_u32(OBJ + PALETTE + 40, 0x12345678);
  put_f32(OBJ + PERIOD, 3.0f);
  put_f32(OBJ + TIME_LEFT, -1.0f);
  call<void>(PALETTE_COPY, OBJ, 10.0f, 2.0f, 0.0f);
  EXPECT_EQ(get_u32(OBJ + PALETTE + 40), 0x12345678u);
  EXPECT_EQ(get_f32(OBJ + PERIOD), 3.0f);
  EXPECT_EQ(get_f32(OBJ + TIME_LEFT), -1.0f);
  EXPECT_EQ(get_f32(OBJ + DURATION), 0.0f);
}

// A holder whose Surface was not made (its word +20 is 0), or a Surface without its palette
// image, has no palette: nothing is copied or set, and nothing is read from the page at 0.
TEST_F(Palette, AHolderWithoutItsSurfaceOrImageNamesNoPalette) {
  for (u32 cut : {HOLDER + 20, SURFACE + 96}) {
    SCOPED_TRACE(cut);
    put_texture();
    put_u32(cut, 0);
    put_u32(OBJ + PALETTE + 40, 0x12345678);
    put_f32(OBJ + PERIOD, 3.0f);
    call<void>(PALETTE_COPY, OBJ, 10.0f, 2.0f, 0.0f);
    EXPECT_EQ(get_u32(OBJ + PALETTE + 40), 0x12345678u);
    EXPECT_EQ(get_f32(OBJ + PERIOD), 3.0f);
  }
}

// A skin holder the directory made of another class (a save object first for the skin's key,
// here its word +20 naming the palette texture), or one that is no object the directory made,
// names no Surface: nothing is copied or set, one line.
TEST_F(Palette, AHolderOfAnotherClassNamesNoPalette) {
  const struct Case {
    u32 cls;  // the class the directory made the holder of, 0 for none
    const char* line;
  } cases[] = {{0x394c70, "is of another class (00394c70): no palette to cycle"},
               {0, "00640000 is no resource object the directory made: no palette to cycle"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    put_texture();
    if (k.cls != 0)
      guest::res_object_note(HOLDER, k.cls);  // as the directory notes a save object
    else
      guest::res_object_forget(HOLDER);
    put_u32(OBJ + PALETTE + 40, 0x12345678);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(PALETTE_COPY, OBJ, 10.0f, 2.0f, 0.0f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(OBJ + PALETTE + 40), 0x12345678u) << "nothing copied";
    EXPECT_EQ(get_f32(OBJ + DURATION), 0.0f);
    EXPECT_NE(err.find(k.line), std::string::npos) << err;
  }
}

TEST_F(Palette, StepsAtTheRateAndRotatesAlphaOnly) {
  put_texture();
  call<void>(PALETTE_COPY, OBJ, 100.0f, 2.0f, 0.0f);
  std::vector<u32> before(256);
  for (u32 i = 0; i < 256; ++i) before[i] = entry(i);
  // countdown 0.5 -> 0.3 -> 0.1 -> -0.1: a step on every third call of 0.2
  for (u32 call_no = 1; call_no <= 9; ++call_no) {
    cycle(0.2f);
    EXPECT_EQ(get_u32(OBJ + STEP), call_no / 3) << call_no;
  }
  EXPECT_EQ(get_f32(OBJ + COUNTDOWN), 0.5f);
  // three steps: alpha(i) = old alpha(i + 3), colours in place
  for (u32 i = 0; i < 256; ++i)
    ASSERT_EQ(entry(i), (before[i] & 0xffffff) | (before[(i + 3) % 256] & 0xff000000)) << i;
  // 256 steps bring everything back
  for (u32 k = 0; k < 253; ++k) {
    put_f32(OBJ + COUNTDOWN, 0.0f);
    cycle(0.0f);
  }
  EXPECT_EQ(get_u32(OBJ + STEP), 0u);
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(entry(i), before[i]) << i;
}

TEST_F(Palette, OneStepPerCallAndTheTimeRunsOut) {
  put_texture();
  call<void>(PALETTE_COPY, OBJ, 1.0f, 10.0f, 0.0f);  // period 0.1
  cycle(0.75f);  // however large the frame step: one step, countdown reloaded
  EXPECT_EQ(get_u32(OBJ + STEP), 1u);
  EXPECT_EQ(get_f32(OBJ + COUNTDOWN), get_f32(OBJ + PERIOD));
  EXPECT_EQ(get_f32(OBJ + TIME_LEFT), 0.25f);
  cycle(0.25f);
  EXPECT_EQ(get_u32(OBJ + STEP), 2u);
  EXPECT_EQ(get_f32(OBJ + TIME_LEFT), 0.0f);
  cycle(1.0f);  // off: nothing moves
  EXPECT_EQ(get_u32(OBJ + STEP), 2u);
  EXPECT_EQ(get_f32(OBJ + TIME_LEFT), 0.0f);
}

TEST_F(Palette, EdgeStartsAndRates) {
  // a duration equal to the elapsed time never starts
  put_texture();
  call<void>(PALETTE_COPY, OBJ, 2.0f, 1.0f, 2.0f);
  cycle(5.0f);
  EXPECT_EQ(get_u32(OBJ + STEP), 0u);
  // rate 0: the largest float as period; the time runs down without a step
  call<void>(PALETTE_COPY, OBJ, 2.0f, 0.0f, 0.0f);
  EXPECT_EQ(f32_bits(get_f32(OBJ + PERIOD)), 0x7f7fffffu);
  cycle(1.0f);
  EXPECT_EQ(get_u32(OBJ + STEP), 0u);
  EXPECT_EQ(get_f32(OBJ + TIME_LEFT), 1.0f);
  // without a texture holder: the timers start and the counter advances, no palette moves
  put_u32(OBJ + TEX_HOLDER0, 0);
  put_u32(OBJ + PALETTE, 0x11000000);
  put_u32(OBJ + PALETTE + 4, 0x22000000);
  call<void>(PALETTE_COPY, OBJ, 3.0f, 4.0f, 1.0f);
  EXPECT_EQ(get_f32(OBJ + TIME_LEFT), 2.0f);
  EXPECT_EQ(get_f32(OBJ + PERIOD), 0.25f);
  cycle(0.25f);
  EXPECT_EQ(get_u32(OBJ + STEP), 1u);
  EXPECT_EQ(get_u32(OBJ + PALETTE), 0x11000000u);
}

}  // namespace palette_cycling_test
}  // namespace model_extras_test
