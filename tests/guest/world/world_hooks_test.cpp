#include "guest/effect_renderers/effect_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/world/world_view.h"
#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {
namespace world_hooks_cases {

constexpr u32 VIS = 0x5d0000, CAMERA = 0x5c0000, SECONDARY = WORLD_STATE + WS_SLOT_AFTER;

class WorldHooks : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    world(6);
    passes(8);
    put_u32(WORLD_STATE + WS_VISIT_ENTRIES, VIS);
    put_u32(WORLD_STATE + WS_VISIT_COUNT, 6);
    stubs({DTYPE_SET_CURRENT, RPASS_DRAW, VU1GEOM_N_DRAW});
    put_u32(WORLD_STATE + WS_SLOT_COUNT, 2);  // two secondary cameras in use
  }
  // Item i is seen with the view's camera (camera -1) or through secondary camera `camera`.
  void visible(u32 i, s32 camera = -1) {
    put_u8(VIS + 8 * i, 1);
    put_u8(VIS + 8 * i + 1, camera >= 0 ? 1 : 0);
    put_u32(VIS + 8 * i + 4, u32(camera));
  }
  void keys(std::vector<s32> pass_keys) {
    for (u32 i = 0; i < pass_keys.size(); ++i) put_u32(item(i) + WI_PASS_KEY, u32(pass_keys[i]));
  }
  // (pass, camera) of every pass drawn, each after the draw selection of its camera.
  std::vector<std::pair<u32, u32>> drawn() {
    std::vector<std::pair<u32, u32>> out;
    u32 current = 0;
    for (const script_test::ServiceCall& s : seen) {
      if (s.address == DTYPE_SET_CURRENT) current = s.a[0];
      if (s.address == RPASS_DRAW) {
        EXPECT_TRUE(current == s.a[1] || s.a[1] == CAMERA);
        out.push_back({s.a[0], s.a[1]});
      }
    }
    return out;
  }
};

TEST_F(WorldHooks, FrameUpdateStepsTheModulesAndEmptiesTheCameraSelection) {
  const u32 steps[] = {DRAWMOD_PAIR_UPDATE, VU1GEOM_A_UPDATE, RECMOD_FRAME_UPDATE,
                       DTYPE_FRAME_UPDATE, DRAWMOD_C_UPDATE};
  for (u32 a : steps) stub(a);
  put_u32(WORLD_STATE + WS_CAMERA_COUNT, 3);
  put_u32(WORLD_STATE + WS_SLOT_CURRENT, 1);
  // the streaming driver (busy, one item loading), the wave phases and one ramp turning at 2
  put_u32(WORLD_STREAM + WSTR_MODE, 2);
  put_u32(WORLD_STREAM + WSTR_ITEM_COUNT, 1);
  put_u32(WORLD_STREAM + WSTR_ITEMS + WSI_STATE, u32(WSTR_ITEM_LOADING));
  put_f32(WORLD_STREAM + WSTR_ITEMS + WSI_TIMER, 1.0f);
  put_f32(WORLD_CLOCK, 2.0f);
  put_u32(WORLD_RAMP_ARRAY, 0x5e0000);
  put_u32(WORLD_RAMP_COUNT, 1);
  put_f32(0x5e0000 + RAMP_ELAPSED, -1.0f);
  put_f32(0x5e0000 + RAMP_SPEED_ELAPSED, -1.0f);
  put_f32(0x5e0000 + RAMP_SPEED, 2.0f);
  call<void>(0x223cd0, 0.25f);
  EXPECT_EQ(get_f32(WORLD_STREAM + WSTR_ITEMS + WSI_TIMER), 1.25f);
  EXPECT_EQ(get_f32(WORLD_FRAME_TIME), 0.25f);
  EXPECT_EQ(get_f32(WORLD_CLOCK), 2.25f);
  EXPECT_EQ(get_f32(0x5e0000 + RAMP_PHASE), 0.5f);
  EXPECT_EQ(order(), std::vector<u32>(std::begin(steps), std::end(steps)));
  for (u32 a : steps) EXPECT_EQ(calls_to(a)[0].f[0], 0.25f);
  EXPECT_EQ(get_f32(MDRAW_LAST_STEP), 0.25f);  // the model-drawing step among them
  EXPECT_EQ(s32(get_u32(WORLD_STATE + WS_SLOT_CURRENT)), -1);  // no camera selected
  EXPECT_EQ(get_u32(WORLD_STATE + WS_CAMERA_COUNT), 0u);
}

TEST_F(WorldHooks, EachPassKeyIsDrawnOncePerCameraKind) {
  keys({2, 2, 5});
  for (u32 i = 0; i < 3; ++i) visible(i);
  call<void>(0x223e20, CAMERA);
  EXPECT_EQ(drawn(), (std::vector<std::pair<u32, u32>>{{0x9002, CAMERA}, {0x9005, CAMERA}}));

  // nothing visible: the default pass with the view's camera
  seen.clear();
  for (u32 i = 0; i < 3; ++i) put_u8(VIS + 8 * i, 0);
  put_u32(WORLD_PASS_STATE, 3);
  call<void>(0x223e20, CAMERA);
  EXPECT_EQ(drawn(), (std::vector<std::pair<u32, u32>>{{0x9003, CAMERA}}));

  // seen only through secondary cameras: first camera of a key wins, the default pass follows;
  // a camera not in use draws nothing but lists its key
  seen.clear();
  keys({1, 4, 1, 6, 6});
  visible(0, 1), visible(1, 0), visible(2, 0), visible(3, 7), visible(4, 0);
  call<void>(0x223e20, CAMERA);
  EXPECT_EQ(drawn(), (std::vector<std::pair<u32, u32>>{
                         {0x9001, SECONDARY + WCAM_BYTES}, {0x9004, SECONDARY}, {0x9003, CAMERA}}));
  EXPECT_EQ(s32(get_u32(WORLD_STATE + WS_SLOT_CURRENT)), 7);  // the last camera asked for
}

TEST_F(WorldHooks, LayerEntriesOfTheVisibleItems) {
  keys({0, 0, 0, 0});
  for (u32 i = 0; i < 4; ++i) put_u32(item(i) + WI_LAYER_KEY, i == 1 ? 0xffffffff : 3 + i / 3);
  for (u32 i = 0; i < 4; ++i) visible(i);
  call<void>(0x224030, CAMERA);
  EXPECT_TRUE(seen.empty());  // no layer data: not even entry 0
  put_u32(IMG + WD_MODULE_N, IMG + 0x5000);
  call<void>(0x224030, CAMERA);
  std::vector<u32> layers;
  for (const script_test::ServiceCall& s : calls_to(VU1GEOM_N_DRAW)) layers.push_back(s.a[0]);
  EXPECT_EQ(layers, (std::vector<u32>{3, 4}));
  seen.clear();
  for (u32 i = 0; i < 4; ++i) put_u8(VIS + 8 * i, i == 1);  // only the item without layer
  call<void>(0x224030, CAMERA);
  EXPECT_EQ(order(), (std::vector<u32>{DTYPE_SET_CURRENT, VU1GEOM_N_DRAW}));
  EXPECT_EQ(calls_to(DTYPE_SET_CURRENT)[0].a[0], CAMERA);
  EXPECT_EQ(calls_to(VU1GEOM_N_DRAW)[0].a[0], 0u);
}

TEST_F(WorldHooks, SelectionViewAndCallback) {
  // the streaming driver idle with something resident: the selection does not wait, the logged
  // one does; each asks for the item's wanted set (items without blocks are resident at once)
  put_u32(WORLD_STREAM + WSTR_MODE, u32(WSTR_MODE_IDLE));
  put_u32(WORLD_STREAM + WSTR_ITEM_COUNT, 6);
  put_u32(WORLD_STREAM + WSTR_RESIDENT_COUNT, 1);
  put_u32(item(1) + WI_WANTED, 6);
  auto driver = [&] {
    return std::vector<u32>{get_u32(WORLD_STREAM + WSTR_CURRENT),
                            get_u8(WORLD_STREAM + WSTR_BLOCKING),
                            get_u32(WORLD_STREAM + WSTR_RESIDENT)};
  };
  EXPECT_EQ(call<u32>(0x223d50, 2), 0u);
  EXPECT_EQ(driver(), (std::vector<u32>{2, 0, 4}));
  call<void>(0x224e80, 1);
  EXPECT_EQ(driver(), (std::vector<u32>{1, 1, 6}));
  EXPECT_EQ(logged("world: selecting item item1"), 1u);

  // the view: visits forgotten, the view pass with the camera (a flat world with nothing drawn),
  // the item's fog taken at once (none before), no overlay table: the overlay off
  seen.clear();
  stub(VU1GEOM_A_PREPARE);
  visible(5, 1);
  put_u8(WORLD_STATE + WS_FLAT, 1);
  put_u32(WORLD_STATE + WS_DRAW_ENABLE, 0x5d1000);
  put_u32(IMG + WD_FOG_TABLE, IMG + 0x6000);
  put_u32(item(3) + WI_FOG_INDEX, 2);
  put_u32(WORLD_STATE + WS_FOG_CURRENT, 0xffffffff);
  put_u8(FXR_FILTER_ENABLE, 1);
  put_u32(WORLD_VIEW_COUNTER, 41);
  call<void>(0x223d90, 3, CAMERA, 0);
  EXPECT_EQ(get_u32(WORLD_VIEW_COUNTER), 42u);
  EXPECT_EQ(get_u8(VIS + 8 * 5), 0u);
  EXPECT_EQ(s32(get_u32(VIS + 8 * 5 + 4)), -1);
  EXPECT_EQ(get_u32(WORLD_VU1_CAMERA), CAMERA);
  EXPECT_EQ(calls_to(VU1GEOM_A_PREPARE)[0].a[0], CAMERA);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_FOG_CURRENT), 2u);
  EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 0u);

  // settled while no item loads; any present while one is
  const u32 states = WORLD_STREAM + WSTR_ITEMS + WSI_STATE;
  for (u32 i = 0; i < 6; ++i) put_u32(states + WSI_BYTES * i, u32(WSTR_ITEM_ABSENT));
  EXPECT_EQ(call<u32>(0x224240), 1u);
  EXPECT_EQ(call<u32>(0x224e60), 0u);
  put_u32(states + WSI_BYTES * 5, u32(WSTR_ITEM_LOADED));
  EXPECT_EQ(call<u32>(0x224240), 0u);
  put_u32(states + WSI_BYTES * 4, u32(WSTR_ITEM_PRESENT));
  EXPECT_EQ(call<u32>(0x224e60), 1u);

  call<void>(0x224210, 5);  // no callback: nothing
  stub(0x15f890);
  call<void>(0x224200, 0x15f890);
  call<void>(0x224210, 5);
  EXPECT_EQ(calls_to(0x15f890)[0].a[0], 5u);
}

}  // namespace world_hooks_cases
}  // namespace world_module_test
