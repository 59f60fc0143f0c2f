/*
 * Calls script natives by name with raw 32-bit argument words, then checks the words they leave in
 * guest memory, on the script stack and on stderr. The fixture plants a small world, two ramps and
 * a fresh light table before each test, so expected values follow from numbers set here. Inside a
 * test, state carries over from one call to the next: tables of cases run in order on the same
 * memory unless the loop resets it. Many checks plant a marker such as 0xeeee first, so that a
 * native that should do nothing can be told from one that wrote a zero.
 */
#include <functional>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/script/native_fixture.h"

namespace script_test {
namespace scene_natives_test {

using namespace guest;

constexpr u32 REGISTER = 0x24b620;
constexpr u32 COMPONENT = 0x740000;
// A loaded world's data: item 12's record and four portals; two world ramps (keys 4 and 5).
constexpr u32 WORLD = 0x750000, ITEM_TABLE = 0x750100, ITEM = 0x750200, PORTALS = 0x751000;
constexpr u32 RAMPS = 0x752000;

// The last two numbers of a row are the argument words the native takes and the results it pushes:
// LightCreate takes 15 and pushes 1. The order of rows matters, since the registration test pairs
// row i with import cell i.
const std::vector<NativeRow> NATIVES = {
    {0x383120, 0x24ad30, "NoOp2", 2, 0},        {0x383140, 0x24ad60, "Vu1Params3", 3, 0},
    {0x383160, 0x24add0, "FxrParamFlag", 1, 0}, {0x383170, 0x24ada0, "FxrBFlag", 1, 0},
    {0x383180, 0x24ae00, "FxrBytes3", 3, 0},    {0x383190, 0x24ae40, "FxrValue", 1, 0},
    {0x3831a0, 0x24ae70, "NoOp1", 1, 0},        {0x3831b0, 0x24aea0, "FxrValue2", 1, 0},
    {0x3831d0, 0x24aed0, "FxsFlagA", 1, 0},     {0x3831f0, 0x24af00, "FxsFlagB", 1, 0},
    {0x383210, 0x24af30, "FxsValueA", 1, 0},    {0x383230, 0x24af60, "FxsValueB", 1, 0},
    {0x383250, 0x24af90, "FxsWords3", 3, 0},    {0x383270, 0x24afd0, "DrawFadeA", 3, 0},
    {0x383290, 0x24b010, "DrawParamGet", 1, 1}, {0x3832b0, 0x24b050, "DrawFadeB", 3, 0},
    {0x3832d0, 0x24b090, "SurfaceSet", 2, 0},   {0x3832f0, 0x24b0c0, "NoOpObj3", 4, 0},
    {0x383310, 0x24b130, "LightCreate", 15, 1}, {0x383330, 0x24b250, "LightRelease", 1, 0},
    {0x383350, 0x24b100, "NoOpObj1", 2, 0},     {0x383370, 0x24b2a0, "RandBase", 4, 0},
    {0x383390, 0x24b2f0, "RandJitter", 4, 0},   {0x3833b0, 0x24b350, "Comp2Flag68", 2, 0},
    {0x3833c8, 0x24b3a0, "Comp2Flag70", 2, 0},  {0x3833d8, 0x24b3f0, "ItemSetFlag", 2, 0},
    {0x3833f0, 0x24b430, "ItemPresent", 1, 1},  {0x383410, 0x24b460, "LightSetBDir", 3, 0},
    {0x383430, 0x24b500, "LightSetADirs", 6, 0}, {0x383440, 0x24b5b0, "RenderLSet", 7, 0},
};

// The natives run through the interpreter into the real renderer modules, light table, drift
// module, world and component setters.
class SceneNatives : public NativeTest {
 protected:
  // The base fixture comes first, because the rest writes into the memory and context it provides.
  // light_init must run before a test creates a light: it leaves the free list starting at light
  // 0, which is why the tests expect the first created light to have index 0.
  void SetUp() override {
    NativeTest::SetUp();
    setup(NATIVES, REGISTER);
    light_init(ctx);
    put_u32(WORLD_DATA_WORD, WORLD);
    // The count must be above 12 for index 12 to be in range. The item table holds 4-byte
    // pointers, so the record's pointer sits at 0x750100 + 48.
    put_u32(WORLD + WD_ITEM_COUNT, 13);  // item 12 the one planted
    put_u32(WORLD + WD_ITEMS, ITEM_TABLE);
    put_u32(ITEM_TABLE + 4 * 12, ITEM);
    put_u32(WORLD + WD_PORTAL_COUNT, 4);
    put_u32(WORLD + WD_PORTALS, PORTALS);
    put_u32(WRAMP_COUNT, 2);
    put_u32(WRAMP_TABLE, RAMPS);
    for (u32 i = 0; i < 2; ++i) {
      // Keys 4 and 5 differ from the indexes 0 and 1, so a native that used the id as an index
      // would miss the ramp. The value 0.375 and speed 1.0 are the starting points from which the
      // fade cases derive their rates.
      put_u32(RAMPS + WRAMP_BYTES * i + WRAMP_KEY, 4 + i);
      put_f32(RAMPS + WRAMP_BYTES * i + WRAMP_VALUE, 0.375f);
      put_f32(RAMPS + WRAMP_BYTES * i + WRAMP_SPEED, 1.0f);
    }
  }
  // The instance's object holds one component, under `key`, with its appearance block naming it.
  void component_with_key(u32 key) {
    // The zero next link ends the list after this one component, so a search for another key finds
    // nothing. Calling this again with a different key renames the same component in place and
    // leaves its flag bytes alone.
    put_u32(NativeTest::OBJECT + GOBJ_COMPONENTS, COMPONENT);
    put_u32(COMPONENT + CLINK_NEXT, 0);
    put_u32(COMPONENT + CLINK_OWNER, NativeTest::OBJECT);
    put_u32(COMPONENT + CLINK_KEY, key);
    put_u32(COMPONENT + 32 + APP_COMPONENT, COMPONENT);
  }
  std::vector<f32> floats(u32 at, u32 n) {
    std::vector<f32> v;
    for (u32 i = 0; i < n; ++i) v.push_back(get_f32(at + 4 * i));
    return v;
  }
  u32 ramp(u32 i) { return RAMPS + WRAMP_BYTES * i; }
};

TEST_F(SceneNatives, RegistrationBindsEveryImportToItsNative) {
  // Each import's cell in the loaded image must hold the entry address of its own native; a
  // swapped pair would fail here by name.
  for (u32 i = 0; i < NATIVES.size(); ++i)
    EXPECT_EQ(get_u32(img.native_cells[i]), NATIVES[i].entry) << NATIVES[i].name;
}

// Setters: what each leaves in its module's state.
TEST_F(SceneNatives, SettersReachTheirModules) {
  struct Case {
    const char* name;
    const char* native;
    std::vector<u32> args;
    std::function<void()> check;
  } cases[] = {
      {"the service raises b to 0.1", "Vu1Params3", {F(1.0f), F(0.05f), F(3.0f)},
       [&] {
         EXPECT_EQ(get_f32(I_AMPLITUDE), 1.0f);
         EXPECT_EQ(get_f32(I_SCALE), 0.1f);
         EXPECT_EQ(get_f32(I_SPEED), 3.0f);
       }},
      {"flag as truth", "FxrParamFlag", {0x100}, [&] { EXPECT_EQ(get_u8(FOG_ENABLE), 1); }},
      {"flag off", "FxrBFlag", {0}, [&] { EXPECT_EQ(get_u8(PRECIP_ENABLED), 0); }},
      {"bytes masked", "FxrBytes3", {300, I(-1), 7},
       [&] { EXPECT_EQ(cells(FOG_END_RGB, 3), (std::vector<u32>{44, 255, 7})); }},
      {"value", "FxrValue", {F(0.75f)}, [&] { EXPECT_EQ(get_f32(FOG_RANGE), 0.75f); }},
      {"value 2", "FxrValue2", {F(-0.5f)}, [&] { EXPECT_EQ(get_f32(FOG_DENSITY), -0.5f); }},
      {"fxs flag a", "FxsFlagA", {2}, [&] { EXPECT_EQ(get_u8(MLIGHT_ENABLE), 1); }},
      {"fxs flag b", "FxsFlagB", {1}, [&] { EXPECT_EQ(get_u8(MLIGHT_MODULATE), 1); }},
      {"fxs value a", "FxsValueA", {F(9.0f)}, [&] { EXPECT_EQ(get_f32(MLIGHT_ANGLE_A), 9.0f); }},
      {"fxs value b", "FxsValueB", {F(8.0f)}, [&] { EXPECT_EQ(get_f32(MLIGHT_ANGLE_B), 8.0f); }},
      {"words unmasked", "FxsWords3", {300, I(-1), 7},
       [&] { EXPECT_EQ(cells(MLIGHT_RGB, 3), (std::vector<u32>{300, I(-1), 7})); }},
      {"fade a", "DrawFadeA", {4, F(2.0f), F(0.625f)},
       [&] {
         // Key 4 selects ramp 0. The rate is the distance to the target over the duration: (0.625
         // - 0.375) / 2.0 = 0.125.
         EXPECT_EQ(get_f32(ramp(0) + WRAMP_V_DURATION), 2.0f);
         EXPECT_EQ(get_f32(ramp(0) + WRAMP_V_TARGET), 0.625f);
         EXPECT_EQ(get_f32(ramp(0) + WRAMP_V_RATE), 0.125f);
       }},
      {"fade b", "DrawFadeB", {5, F(1.0f), F(0.5f)},
       [&] {
         // Key 5 selects ramp 1, and this fade works on the speed, not the value: (0.5 - 1.0) /
         // 1.0 = -0.5, negative because the speed falls.
         EXPECT_EQ(get_f32(ramp(1) + WRAMP_S_DURATION), 1.0f);
         EXPECT_EQ(get_f32(ramp(1) + WRAMP_S_TARGET), 0.5f);
         EXPECT_EQ(get_f32(ramp(1) + WRAMP_S_RATE), -0.5f);
       }},
      {"no such portal", "SurfaceSet", {I(-3), 9},
       [&] { EXPECT_EQ(get_u16(PORTALS + WP_OPEN), 0xeeee); }},
      {"portal 2", "SurfaceSet", {2, 9},
       [&] { EXPECT_EQ(get_u16(PORTALS + WP_BYTES * 2 + WP_OPEN), 1); }},
      {"item flag 5", "ItemSetFlag", {5, 12}, [&] { EXPECT_EQ(get_u32(ITEM + WI_HIDE), 1u); }},
      {"item flag 0", "ItemSetFlag", {0, 12}, [&] { EXPECT_EQ(get_u32(ITEM + WI_HIDE), 0u); }},
      {"random base", "RandBase", {F(2.0f), F(0.0f), F(3.0f), F(4.0f)},
       [&] {
         // The first argument is the strength and the other three form the vector, whose fourth
         // component is 0. The call also switches the drift on.
         EXPECT_EQ(get_f32(DRIFT_STRENGTH), 2.0f);
         EXPECT_EQ(get_vec4(DRIFT_CURRENT), (test::Vec4{0, 3, 4, 0}));
         EXPECT_EQ(get_u8(DRIFT_ENABLED), 1);
       }},
      {"jitter 0.5", "RandJitter", {F(0.5f), F(1.0f), F(2.0f), F(3.0f)},
       [&] {
         EXPECT_EQ(get_f32(DRIFT_PERIOD), 0.5f);
         EXPECT_EQ(get_vec4(DRIFT_VARIATION), (test::Vec4{1, 2, 3, 0}));
       }},
      {"module l off", "RenderLSet", {F(0.5f), F(0.25f), 256 + 10, 20, I(-2), 0, F(1.5f)},
       [&] {
         // The sixth argument is the switch. When it is 0 the other arguments are dropped, so the
         // intensity stays at the planted 9.0 and does not become 0.5. This case must come before
         // the next one, which overwrites that 9.0.
         EXPECT_EQ(get_u8(L_ENABLE), 0);
         EXPECT_EQ(get_f32(L_INTENSITY), 9.0f) << "only switched off";
       }},
      {"module l on at once", "RenderLSet", {F(0.5f), F(0.25f), 256 + 10, 20, I(-2), 7, F(0.0f)},
       [&] {
         EXPECT_EQ(get_u8(L_ENABLE), 1);
         EXPECT_EQ(get_f32(L_INTENSITY), 0.5f);
         EXPECT_EQ(get_f32(L_SPREAD), 0.25f);
         // Colours are cut to bytes: 256 + 10 leaves 10, and -2 leaves 254.
         EXPECT_EQ((std::vector<u32>{get_u8(L_RED), get_u8(L_GREEN), get_u8(L_BLUE)}),
                   (std::vector<u32>{10, 20, 254}));
       }},
  };
  // Starting values the cases rely on: the precipitation and module l flags begin at 1 so that
  // switching them off is visible, and every portal's word holds 0xeeee so that index -3 can be
  // seen to leave portal 0 untouched.
  put_u8(PRECIP_ENABLED, 1);
  put_u8(L_ENABLE, 1);
  put_f32(L_INTENSITY, 9.0f);
  for (u32 i = 0; i < 4; ++i) put_u16(PORTALS + WP_BYTES * i + WP_OPEN, 0xeeee);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    run_native(k.native, k.args);
    // Checked for each native before its effect: an argument left on the stack would shift
    // whatever the script pops next.
    EXPECT_EQ(unpopped(), 0);
    k.check();
  }
}

TEST_F(SceneNatives, NativesThatOnlyConsumeTheirArguments) {
  for (const char* n : {"NoOp2", "NoOp1", "NoOpObj3", "NoOpObj1"}) {
    SCOPED_TRACE(n);
    // The same four words go to natives whose rows list 2, 1, 4 and 2 arguments; the stack must
    // balance for each.
    run_native(n, {obj_ref(), F(1.0f), F(2.0f), F(3.0f)});
    EXPECT_EQ(unpopped(), 0);
  }
}

TEST_F(SceneNatives, JitterIgnoresAPeriodNotAboveZero) {
  // 7.0 is a marker that neither call may replace. The variation must stay zero as well, which
  // shows that a bad period drops the whole call and not just the period.
  put_f32(DRIFT_PERIOD, 7.0f);
  for (f32 p : {0.0f, -1.0f}) {
    run_native("RandJitter", {F(p), F(1.0f), F(2.0f), F(3.0f)});
    EXPECT_EQ(unpopped(), 0);
  }
  EXPECT_EQ(get_f32(DRIFT_PERIOD), 7.0f);
  EXPECT_EQ(get_vec4(DRIFT_VARIATION), (test::Vec4{0, 0, 0, 0}));
}

TEST_F(SceneNatives, DrawParamGetPushesTheRampsValueOr1) {
  // Key 4 finds the ramp planted with 0.375. Key 9 matches neither ramp and yields 1.0, not 0.
  run_native("DrawParamGet", {4});
  EXPECT_EQ(result_f(), 0.375f);
  run_native("DrawParamGet", {9});  // no ramp with the id
  EXPECT_EQ(result_f(), 1.0f);
}

TEST_F(SceneNatives, ItemPresentAsksTheStreamingDriver) {
  // The native reads the driver's state word for item 3, not the world's item table, where only
  // item 12 has a record. Item 4 is kept present throughout, so reading one stride too far would
  // give 1 where 0 is wanted. PRESENT + 1 must give 0: the test is for equality, not for a nonzero
  // state.
  const u32 state3 = guest::WORLD_DRIVER_STATES + guest::WORLD_DRIVER_STATE_STRIDE * 3;
  for (auto [state, want] : std::vector<std::pair<u32, u32>>{
           {guest::WORLD_DRIVER_PRESENT, 1}, {0, 0}, {guest::WORLD_DRIVER_PRESENT + 1, 0}}) {
    put_u32(state3, state);
    put_u32(state3 + guest::WORLD_DRIVER_STATE_STRIDE, guest::WORLD_DRIVER_PRESENT);  // item 4
    run_native("ItemPresent", {3});
    EXPECT_EQ(result(), want) << state;
  }
}

TEST_F(SceneNatives, LightCreateFillsALightFromTheDescription) {
  // Fifteen words in order: kind, position (3), colour A (3), colour B (3), radius, maximum
  // radius, fade-in, fade-out, period. Colours are divided by 255 without a clamp, so 510 becomes
  // 2.0.
  std::vector<u32> args = {2, F(1.0f), F(2.0f), F(3.0f)};
  for (f32 v : {255.0f, 128.0f, 0.0f, 51.0f, 25.5f, 510.0f, 0.5f, 0.25f, 2.0f, 4.0f, 8.0f})
    args.push_back(F(v));
  run_native("LightCreate", args);
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(result(), 0u);
  const u32 e = light_entry(ctx, 0);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_HEAD), e);
  EXPECT_EQ(get_u32(e + LE_KIND), 2u);
  EXPECT_EQ(get_vec4(e + LE_POSITION), (test::Vec4{1, 2, 3, 0}));
  // colour A as 0..1 is the base, colour B the maximum; then radius, maximum, fades, period
  EXPECT_EQ(floats(e + LE_BASE, 4), (std::vector<f32>{1.0f, 128.0f / 255.0f, 0.0f, 0.5f}));
  // The exact bits pin the rounding: 1/255 of the mantissa range is 32896.502, which rounds up to
  // 0x8081, where truncation would give 0x8080.
  EXPECT_EQ(get_u32(e + LE_BASE + 4), 0x3f008081u);  // 128 / 255 = 0.50196
  EXPECT_EQ(floats(e + LE_COLOUR_MAX, 4), (std::vector<f32>{0.2f, 0.1f, 2.0f, 0.25f}));
  EXPECT_EQ(floats(e + LE_FADE_IN, 2), (std::vector<f32>{2.0f, 4.0f}));
  EXPECT_EQ(get_f32(e + LE_PERIOD), 8.0f);
  EXPECT_EQ(get_u32(e + LE_STATE), LIGHT_FADING_IN);
  // a full light table
  put_u32(LIGHT_FREE_HEAD, 0);
  // A zero free head means there is no entry to take, and the script gets -1 instead of an index.
  run_native("LightCreate", args);
  EXPECT_EQ(s32(result()), -1);
}

// A radius that is no number (a script's word of 0x7fffffff) is taken as 0, one line: the light
// outlives its level, and the next level's lighting took the NaN up. A number is kept.
TEST_F(SceneNatives, LightCreateTakesARadiusOfNoNumberAs0) {
  // Both first words are NaNs, one of each sign. -1.0 must survive unchanged, since the check is
  // for a number and not for a range. Bits are compared because a NaN never equals itself.
  struct Case {
    u32 radius_bits, want_bits;
    bool line;
  } cases[] = {{0x7fffffffu, F(0.0f), true}, {0xffc00000u, F(0.0f), true},
               {F(2.5f), F(2.5f), false}, {F(-1.0f), F(-1.0f), false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.radius_bits);
    // Rebuilding the table frees the light of the case before, so each case creates light 0 again.
    // Word 10 is the radius, after the kind, the position and the two colours.
    light_init(ctx);
    std::vector<u32> args(15, 0);
    args[10] = k.radius_bits;
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    run_native("LightCreate", args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("a radius that is no number: taken as 0") != std::string::npos, k.line)
        << err;
    EXPECT_EQ(result(), 0u);
    EXPECT_EQ(get_u32(light_entry(ctx, 0) + LE_BASE_RADIUS), k.want_bits);
  }
}

TEST_F(SceneNatives, LightReleaseIgnoresNoLight) {
  std::vector<u32> args(15, 0);
  // With all words zero the fade-out is 0, so a release frees the light in the same call instead
  // of starting a fade.
  run_native("LightCreate", args);  // light 0, without fade-out
  ASSERT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 1u);
  // The native takes a variable, not an index: it reads the light number from it and writes -1
  // back after a release. A variable already at -1 means no light and is left as it is.
  set_var(0xffffffff);
  run_native("LightRelease", {VAR});
  EXPECT_EQ(var(), 0xffffffffu);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 1u);
  set_var(0);
  testing::internal::CaptureStderr();
  run_native("LightRelease", {0});  // no variable
  EXPECT_NE(testing::internal::GetCapturedStderr().find("the script passed no variable"),
            std::string::npos);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 1u);
  run_native("LightRelease", {VAR});
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u) << "freed at once";
  EXPECT_EQ(get_u32(LIGHT_FREE_HEAD), light_entry(ctx, 0));
  EXPECT_EQ(var(), 0xffffffffu);
  // The variable now holds -1, so a repeated release cannot put the same entry on the free list
  // twice.
  run_native("LightRelease", {VAR});  // the second release does nothing
  EXPECT_EQ(get_u32(LIGHT_FREE_HEAD), light_entry(ctx, 0));
}

// A variable holding a number outside the light table (a script's own) names no light: the
// table is left as it was, the variable keeps its word, one line; it was read and its links
// written past the table, out to the I/O registers.
TEST_F(SceneNatives, LightReleaseOfANumberPastTheTableReleasesNothing) {
  std::vector<u32> args(15, 0);
  run_native("LightCreate", args);  // light 0
  ASSERT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 1u);
  // The edges of the bad range: the first number past the table, the largest and the smallest
  // signed word, and -2, the neighbour of the -1 that is accepted as no light.
  for (u32 word : {LIGHT_COUNT, 0x7fffffffu, 0x80000000u, 0xfffffffeu}) {
    SCOPED_TRACE(word);
    set_var(word);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    run_native("LightRelease", {VAR});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is no light: left alone"), std::string::npos) << err;
    EXPECT_EQ(var(), word);
    EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 1u);
    EXPECT_EQ(get_u32(LIGHT_ACTIVE_HEAD), light_entry(ctx, 0));
    // Light 0 is in use, so the free list still starts at light 1; a changed head would mean the
    // bad number had been linked in.
    EXPECT_EQ(get_u32(LIGHT_FREE_HEAD), light_entry(ctx, 1));
  }
}

TEST_F(SceneNatives, LightSetDirectionsAreNormalised) {
  // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The result is written to both the base and
  // the maximum colour slots of record B, with position and kind at 0.
  run_native("LightSetBDir", {F(0.0f), F(3.0f), F(4.0f)});
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(get_vec4(LIGHT_RECORD_B + LE_POSITION), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(LIGHT_RECORD_B + LE_KIND), 0u);
  EXPECT_EQ(floats(LIGHT_RECORD_B + LE_BASE, 4), (std::vector<f32>{0, 0.6f, 0.8f, 0}));
  EXPECT_EQ(floats(LIGHT_RECORD_B + LE_COLOUR_MAX, 3), (std::vector<f32>{0, 0.6f, 0.8f}));

  // Two directions in one call: (2, 0, 0) becomes (1, 0, 0) in the base and maximum slots of
  // record A, and (0, 0, -5) becomes (0, 0, -1) in its position slot.
  run_native("LightSetADirs", {F(2.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f), F(-5.0f)});
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(get_vec4(LIGHT_RECORD_A + LE_POSITION), (test::Vec4{0, 0, -1.0f, 0}));
  EXPECT_EQ(floats(LIGHT_RECORD_A + LE_BASE, 4), (std::vector<f32>{1.0f, 0, 0, 0}));
  EXPECT_EQ(floats(LIGHT_RECORD_A + LE_COLOUR_MAX, 3), (std::vector<f32>{1.0f, 0, 0}));
}

TEST_F(SceneNatives, ComponentFlagsNeedAnObjectWithComponent2) {
  struct Case {
    const char* native;
    u32 flag;
  } cases[] = {{"Comp2Flag68", COMP2_B68}, {"Comp2Flag70", COMP2_B70}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.native);
    // 0xee is neither truth value, so any write by the two calls that must do nothing would show.
    put_u8(COMPONENT + k.flag, 0xee);
    // The key is right here, so only the missing object can stop the write; the next call has the
    // object but the wrong key.
    component_with_key(2);
    run_native(k.native, {none_ref(), 1});  // no object: nothing is done
    EXPECT_EQ(get_u8(COMPONENT + k.flag), 0xee);
    component_with_key(1);  // an object without component 2
    run_native(k.native, {obj_ref(), 1});
    EXPECT_EQ(get_u8(COMPONENT + k.flag), 0xee);
    component_with_key(2);
    // Object and key both match now, and 6 is stored as 1.
    run_native(k.native, {obj_ref(), 6});
    EXPECT_EQ(unpopped(), 0);
    EXPECT_EQ(get_u8(COMPONENT + k.flag), 1) << "the truth value";
  }
}

}  // namespace scene_natives_test
}  // namespace script_test
