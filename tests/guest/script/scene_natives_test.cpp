#include "guest/world/world.h"
#include "tests/guest/script/native_fixture.h"

namespace script_test {
namespace scene_natives_test {

// Services called by guest address.
constexpr u32 VU1DRAW_PARAMS3_SET = 0x25a300, VU1DRAW_L_FADE_TO = 0x270fc0;
constexpr u32 FXR_B_SET_FLAG = 0x26e3e0, FXR_PARAM_FLAG_SET = 0x272c60;
constexpr u32 FXR_PARAM_SET_BYTES3 = 0x272c10, FXR_PARAM_SET_VALUE = 0x272c30;
constexpr u32 FXR_PARAM_SET_VALUE2 = 0x272c70;
constexpr u32 FXS_SET_FLAG_A = 0x274560, FXS_SET_FLAG_B = 0x274570, FXS_SET_VALUE_A = 0x274580;
constexpr u32 FXS_SET_VALUE_B = 0x274590, FXS_SET_WORDS3 = 0x2745a0;
constexpr u32 DRAW_PARAM_FADE_A = 0x220d30, DRAW_PARAM_FADE_B = 0x220dc0, DRAW_PARAM_GET = 0x220f60;
constexpr u32 WORLD_SURFACE_SET = 0x225840, WORLD_ITEM_SET_FLAG = 0x224e30;
constexpr u32 LIGHT_ALLOC = 0x1ecb70, LIGHT_RELEASE = 0x1ecc40;
constexpr u32 LIGHTSET_A_SET = 0x1ed0c0, LIGHTSET_B_SET = 0x1ed100;
constexpr u32 RANDVEC_SET_BASE = 0x23f330, RANDVEC_SET_JITTER = 0x23f3f0;
constexpr u32 COMP2_SET_B68 = 0x250fd0, COMP2_SET_B70 = 0x251110;
constexpr u32 REGISTER = 0x24b620;
constexpr u32 COMPONENT = 0x740000;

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

class SceneNatives : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    setup(NATIVES, REGISTER);
    for (u32 a : {VU1DRAW_PARAMS3_SET, VU1DRAW_L_FADE_TO, FXR_B_SET_FLAG, FXR_PARAM_FLAG_SET,
                  FXR_PARAM_SET_BYTES3, FXR_PARAM_SET_VALUE, FXR_PARAM_SET_VALUE2, FXS_SET_FLAG_A,
                  FXS_SET_FLAG_B, FXS_SET_VALUE_A, FXS_SET_VALUE_B, FXS_SET_WORDS3,
                  DRAW_PARAM_FADE_A, DRAW_PARAM_FADE_B, WORLD_SURFACE_SET, WORLD_ITEM_SET_FLAG,
                  LIGHT_RELEASE, RANDVEC_SET_BASE, RANDVEC_SET_JITTER, COMP2_SET_B68,
                  COMP2_SET_B70})
      stub(a);
  }
  // The 64-byte light description handed to a light service, as floats (kind as bits).
  void capture_desc(u32 service, u32 v0) {
    on_call(service, [this, service, v0](GuestContext& c) {
      seen.push_back({service, {reg_u32(c, R_A0)}, {}});
      desc.clear();
      for (u32 k = 0; k < 16; ++k) desc.push_back(get_f32(reg_u32(c, R_A0) + 4 * k));
      reg_set_u32(c, R_V0, v0);
    });
  }
  // The instance's object holds one component, under `key`.
  void component_with_key(u32 key) {
    put_u32(NativeTest::OBJECT + guest::GOBJ_COMPONENTS, COMPONENT);
    put_u32(COMPONENT + guest::CLINK_NEXT, 0);
    put_u32(COMPONENT + guest::CLINK_KEY, key);
  }
  std::vector<f32> desc;
};

TEST_F(SceneNatives, RegistrationBindsEveryImportToItsNative) {
  for (u32 i = 0; i < NATIVES.size(); ++i)
    EXPECT_EQ(get_u32(img.native_cells[i]), NATIVES[i].entry) << NATIVES[i].name;
}

// Natives that pass their arguments on: the service, its integer and float arguments.
TEST_F(SceneNatives, SettersGiveTheServicesTheirArguments) {
  struct Case {
    const char* name;
    const char* native;
    std::vector<u32> args;
    u32 service;
    std::vector<u32> ints;
    std::vector<f32> floats;
  } cases[] = {
      {"b passes unraised", "Vu1Params3", {F(1.0f), F(0.05f), F(3.0f)}, VU1DRAW_PARAMS3_SET, {},
       {1.0f, 0.05f, 3.0f}},
      {"flag as truth", "FxrParamFlag", {0x100}, FXR_PARAM_FLAG_SET, {1}, {}},
      {"flag off", "FxrBFlag", {0}, FXR_B_SET_FLAG, {0}, {}},
      {"bytes masked", "FxrBytes3", {300, I(-1), 7}, FXR_PARAM_SET_BYTES3, {44, 255, 7}, {}},
      {"value", "FxrValue", {F(0.75f)}, FXR_PARAM_SET_VALUE, {}, {0.75f}},
      {"value 2", "FxrValue2", {F(-0.5f)}, FXR_PARAM_SET_VALUE2, {}, {-0.5f}},
      {"fxs flag a", "FxsFlagA", {2}, FXS_SET_FLAG_A, {1}, {}},
      {"fxs flag b", "FxsFlagB", {1}, FXS_SET_FLAG_B, {1}, {}},
      {"fxs value a", "FxsValueA", {F(9.0f)}, FXS_SET_VALUE_A, {}, {9.0f}},
      {"fxs value b", "FxsValueB", {F(8.0f)}, FXS_SET_VALUE_B, {}, {8.0f}},
      {"words unmasked", "FxsWords3", {300, I(-1), 7}, FXS_SET_WORDS3, {300, I(-1), 7}, {}},
      {"fade a", "DrawFadeA", {5, F(2.0f), F(0.25f)}, DRAW_PARAM_FADE_A, {5}, {2.0f, 0.25f}},
      {"fade b", "DrawFadeB", {6, F(1.0f), F(0.5f)}, DRAW_PARAM_FADE_B, {6}, {1.0f, 0.5f}},
      {"surface", "SurfaceSet", {I(-3), 9}, WORLD_SURFACE_SET, {I(-3), 1}, {}},
      {"item flag 5", "ItemSetFlag", {5, 12}, WORLD_ITEM_SET_FLAG, {1, 12}, {}},
      {"item flag 0", "ItemSetFlag", {0, 12}, WORLD_ITEM_SET_FLAG, {0, 12}, {}},
      {"random base", "RandBase", {F(-1.0f), F(1.0f), F(2.0f), F(3.0f)}, RANDVEC_SET_BASE, {},
       {-1.0f, 1.0f, 2.0f, 3.0f}},
      {"jitter 0.5", "RandJitter", {F(0.5f), F(1.0f), F(2.0f), F(3.0f)}, RANDVEC_SET_JITTER, {},
       {0.5f, 1.0f, 2.0f, 3.0f}},
      {"module l off", "RenderLSet", {F(0.5f), F(0.25f), 256 + 10, 20, I(-2), 0, F(1.5f)},
       VU1DRAW_L_FADE_TO, {10, 20, 254, 0}, {0.5f, 0.25f, 1.5f}},
      {"module l on", "RenderLSet", {F(0.5f), F(0.25f), 1, 2, 3, 7, F(0.0f)}, VU1DRAW_L_FADE_TO,
       {1, 2, 3, 1}, {0.5f, 0.25f, 0.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    seen.clear();
    run_native(k.native, k.args);
    EXPECT_EQ(unpopped(), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].address, k.service);
    for (u32 i = 0; i < k.ints.size(); ++i) EXPECT_EQ(seen[0].a[i], k.ints[i]) << "a" << i;
    for (u32 i = 0; i < k.floats.size(); ++i) EXPECT_EQ(seen[0].f[i], k.floats[i]) << "f" << i;
  }
}

TEST_F(SceneNatives, NativesThatOnlyConsumeTheirArguments) {
  for (const char* n : {"NoOp2", "NoOp1", "NoOpObj3", "NoOpObj1"}) {
    SCOPED_TRACE(n);
    seen.clear();
    run_native(n, {obj_ref(), F(1.0f), F(2.0f), F(3.0f)});
    EXPECT_EQ(unpopped(), 0);
    EXPECT_TRUE(seen.empty());
  }
}

TEST_F(SceneNatives, JitterIgnoresAPeriodNotAboveZero) {
  for (f32 p : {0.0f, -1.0f}) {
    run_native("RandJitter", {F(p), F(1.0f), F(2.0f), F(3.0f)});
    EXPECT_EQ(unpopped(), 0);
  }
  EXPECT_TRUE(seen.empty());
}

TEST_F(SceneNatives, DrawParamGetPushesWhatTheServiceStoresFirst) {
  on_call(DRAW_PARAM_GET, [this](GuestContext& c) {
    put_f32(reg_u32(c, R_A1), 1.0f);  // the service's defaults
    put_u32(reg_u32(c, R_A2), 0);
    if (reg_u32(c, R_A0) == 4) {  // a record with the id
      put_f32(reg_u32(c, R_A1), 0.375f);
      put_u32(reg_u32(c, R_A2), 99);
    }
  });
  run_native("DrawParamGet", {4});
  EXPECT_EQ(result_f(), 0.375f);
  run_native("DrawParamGet", {5});
  EXPECT_EQ(result_f(), 1.0f);
}

TEST_F(SceneNatives, ItemPresentAsksTheStreamingDriver) {
  const u32 state3 = guest::WORLD_DRIVER_STATES + guest::WORLD_DRIVER_STATE_STRIDE * 3;
  for (auto [state, want] : std::vector<std::pair<u32, u32>>{
           {guest::WORLD_DRIVER_PRESENT, 1}, {0, 0}, {guest::WORLD_DRIVER_PRESENT + 1, 0}}) {
    put_u32(state3, state);
    put_u32(state3 + guest::WORLD_DRIVER_STATE_STRIDE, guest::WORLD_DRIVER_PRESENT);  // item 4
    run_native("ItemPresent", {3});
    EXPECT_EQ(result(), want) << state;
  }
}

TEST_F(SceneNatives, LightCreateBuildsTheDescription) {
  capture_desc(LIGHT_ALLOC, 5);
  std::vector<u32> args = {2, F(1.0f), F(2.0f), F(3.0f)};
  for (f32 v : {255.0f, 128.0f, 0.0f, 51.0f, 25.5f, 510.0f, 0.5f, 0.25f, 2.0f, 4.0f, 8.0f})
    args.push_back(F(v));
  run_native("LightCreate", args);
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(result(), 5u);
  ASSERT_EQ(desc.size(), 16u);
  const std::vector<f32> want = {1.0f, 2.0f, 3.0f, 0.0f, f32_from_bits(2), 1.0f, 128.0f / 255.0f,
                                 0.0f, 0.2f, 0.1f, 2.0f, 0.5f, 0.25f, 2.0f, 4.0f, 8.0f};
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(f32_bits(desc[k]), f32_bits(want[k])) << "+" << 4 * k;
  EXPECT_EQ(f32_bits(desc[6]), 0x3f008081u);  // 128 / 255 = 0.50196
  // a full light table
  capture_desc(LIGHT_ALLOC, 0xffffffff);
  run_native("LightCreate", args);
  EXPECT_EQ(s32(result()), -1);
}

TEST_F(SceneNatives, LightReleaseIgnoresNoLight) {
  set_var(0xffffffff);
  run_native("LightRelease", {VAR});
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(var(), 0xffffffffu);
  set_var(3);
  run_native("LightRelease", {VAR});
  ASSERT_EQ(calls_to(LIGHT_RELEASE).size(), 1u);
  EXPECT_EQ(calls_to(LIGHT_RELEASE)[0].a[0], 3u);
  EXPECT_EQ(var(), 0xffffffffu);
  run_native("LightRelease", {VAR});  // the second release does nothing
  EXPECT_EQ(calls_to(LIGHT_RELEASE).size(), 1u);
}

TEST_F(SceneNatives, LightSetDirectionsAreNormalised) {
  capture_desc(LIGHTSET_B_SET, 0);
  run_native("LightSetBDir", {F(0.0f), F(3.0f), F(4.0f)});
  EXPECT_EQ(unpopped(), 0);
  ASSERT_EQ(desc.size(), 16u);
  const std::vector<f32> want_b = {0, 0, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0.6f, 0.8f, 0, 0, 0, 0, 0};
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(f32_bits(desc[k]), f32_bits(want_b[k])) << "+" << 4 * k;

  capture_desc(LIGHTSET_A_SET, 0);
  run_native("LightSetADirs", {F(2.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f), F(-5.0f)});
  EXPECT_EQ(unpopped(), 0);
  ASSERT_EQ(desc.size(), 16u);
  const std::vector<f32> want_a = {0, 0, -1.0f, 0, 0, 1.0f, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0};
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(f32_bits(desc[k]), f32_bits(want_a[k])) << "+" << 4 * k;
}

TEST_F(SceneNatives, ComponentFlagsNeedAnObjectWithComponent2) {
  struct Case {
    const char* native;
    u32 service;
  } cases[] = {{"Comp2Flag68", COMP2_SET_B68}, {"Comp2Flag70", COMP2_SET_B70}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.native);
    seen.clear();
    component_with_key(2);
    run_native(k.native, {none_ref(), 1});  // no object: nothing is done
    EXPECT_TRUE(seen.empty());
    component_with_key(1);  // an object without component 2
    run_native(k.native, {obj_ref(), 1});
    EXPECT_TRUE(calls_to(k.service).empty());
    component_with_key(2);
    run_native(k.native, {obj_ref(), 6});
    EXPECT_EQ(unpopped(), 0);
    ASSERT_EQ(calls_to(k.service).size(), 1u);
    EXPECT_EQ(calls_to(k.service)[0].a[0], COMPONENT + 32);
    EXPECT_EQ(calls_to(k.service)[0].a[1], 1u);
  }
}

}  // namespace scene_natives_test
}  // namespace script_test
