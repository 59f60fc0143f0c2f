#include "guest/draw_methods/draw_items.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world_view.h"
#include "tests/guest/world/draw_types_support.h"
#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {
namespace world_hooks_cases {

using namespace world_draw_test;

constexpr u32 VIS = 0x5d0000, CAMERA = 0x5c0000, SECONDARY = WORLD_STATE + WS_SLOT_AFTER;
constexpr u32 BLOCKS = 0x5e0000, SETS = 0x5e8000, FACE_DATA = 0x5f0000, DOME = 0x5f8000;

class WorldHooks : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    world(6);
    bring_up_draw_types(ctx);
    backdrops(8);
    put_u32(WORLD_STATE + WS_VISIT_ENTRIES, VIS);
    put_u32(WORLD_STATE + WS_VISIT_COUNT, 6);
    put_u32(WORLD_STATE + WS_SLOT_COUNT, 2);  // two secondary cameras in use
    for (u32 cam : {CAMERA, SECONDARY, SECONDARY + WCAM_BYTES}) view(cam);
  }
  // A view the backdrops are seen from: at the origin, unturned, depth limit 1.
  void view(u32 cam) {
    put_mat4(cam + VIEW_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    put_f32(cam + VIEW_DEPTH_LIMIT, 1.0f);
  }
  // The pass table of `n` render passes as the set-up leaves them bound: pass k is a backdrop
  // block whose face 0, the set pass_set(k), lies beyond the views' depth limit; its other faces
  // share one set within it, which no view submits.
  void backdrops(u32 n) {
    put_u32(IMG + WD_PASS_VALUE, n);
    put_u32(IMG + WD_PASS_RECORD, IMG + O_PASSES);
    const u32 near = batch_set(ctx, SETS + 0x100 * n, 1, {0x0010}, FACE_DATA + 0x100);
    for (u32 k = 0; k < 4; ++k) put_f32(FACE_DATA + 0x100 + 32 + 16 * k + 8, 0.5f);
    for (u32 k = 0; k < 4; ++k) put_f32(FACE_DATA + 32 + 16 * k + 8, 5.0f);
    for (u32 k = 0; k < n; ++k) {
      const u32 block = BLOCKS + 0x40 * k;
      put_u32(IMG + O_PASSES + 4 * k, block);
      put_u32(block, batch_set(ctx, pass_set(k), 1, {0x0010}, FACE_DATA));
      for (u32 f = 1; f < 6; ++f) put_u32(block + 4 * f, near);
    }
  }
  static u32 pass_set(u32 k) { return SETS + 0x100 * k; }
  // Item i is seen with the view's camera (camera -1) or through secondary camera `camera`.
  void visible(u32 i, s32 camera = -1) {
    put_u8(VIS + 8 * i, 1);
    put_u8(VIS + 8 * i + 1, camera >= 0 ? 1 : 0);
    put_u32(VIS + 8 * i + 4, u32(camera));
  }
  void keys(std::vector<s32> pass_keys) {
    for (u32 i = 0; i < pass_keys.size(); ++i) put_u32(item(i) + WI_PASS_KEY, u32(pass_keys[i]));
  }
  struct Drawn {
    u32 pass, camera;
    s32 slot;
    bool operator==(const Drawn&) const = default;
  };
  // (pass, view, view slot) of every render pass the draw types were handed this frame, the
  // view being the one current in the draw types when it was handed over.
  std::vector<Drawn> drawn() {
    std::vector<Drawn> out;
    for (const Queued& q : queued()) out.push_back({(q.set - SETS) / 0x100, q.view, q.slot});
    return out;
  }
  // The frame draw's set-up of the view before the world's pass hook.
  void new_view() {
    clear_queued(ctx);
    dtype_set_current(ctx, CAMERA, 1);
  }
};

TEST_F(WorldHooks, FrameUpdateStepsTheModulesAndEmptiesTheCameraSelection) {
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
  // The modules stepped with it: the drawing clock, one cloth sheet of one particle moving at
  // 3 along x, the drift (running, period 1), an animated material of two frames whose frame is
  // due, and the environment sway, which follows the frame clock's own step.
  constexpr u32 SHEETS = 0x5e1000, PARTICLES = 0x5e1100, MATERIALS = 0x5e1200;
  constexpr u32 SURFACE = 0x5e1300;
  // A Surface's image animation: frame count +100, frame +111, period +112, time left +116.
  constexpr u32 FRAMES = 100, FRAME = 111, PERIOD = 112, LEFT = 116;
  put_f32(DRAW_CLOCK_TIME, 1.0f);
  put_u32(A_SHEET_TABLE, SHEETS), put_u32(A_SHEET_COUNT, 1);
  put_words(SHEETS + CSHEET_PARTICLES, {PARTICLES});
  put_words(SHEETS + CSHEET_W, {1, 1});
  put_vec4(PARTICLES + CPART_VELOCITY, {3, 0, 0, 0});
  put_f32(PARTICLES + CPART_MASS, 1.0f);
  put_u8(DRIFT_ENABLED, 1), put_f32(DRIFT_PERIOD, 1.0f);
  materials(MATERIALS, {{1, SURFACE}});
  put_u32(SURFACE + FRAMES, 2);
  put_f32(SURFACE + PERIOD, 1.0f);   // a frame a second
  put_f32(SURFACE + LEFT, 0.125f);   // the next frame due in 1/8 s
  put_f32(FRAME_TIME_STEP, 0.5f);
  call<void>(0x223cd0, 0.25f);
  EXPECT_EQ(get_f32(WORLD_STREAM + WSTR_ITEMS + WSI_TIMER), 1.25f);
  EXPECT_EQ(get_f32(WORLD_FRAME_TIME), 0.25f);
  EXPECT_EQ(get_f32(WORLD_CLOCK), 2.25f);
  EXPECT_EQ(get_f32(0x5e0000 + RAMP_PHASE), 0.5f);
  EXPECT_EQ(get_f32(DRAW_CLOCK_STEP), 0.25f);
  EXPECT_EQ(get_f32(DRAW_CLOCK_TIME), 1.25f);
  EXPECT_NEAR(get_f32(PARTICLES + CPART_POSITION), 0.1f, 1e-5f);  // a step of at most ~1/30 s
  EXPECT_EQ(get_f32(DRIFT_TIMER), 0.25f);
  EXPECT_EQ(get_u8(SURFACE + FRAME), 1u);  // the material's next frame
  EXPECT_EQ(get_f32(SURFACE + LEFT), 0.875f);
  EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_WINDOW), 0.5f);
  EXPECT_EQ(get_f32(ENV_SWAY_B + ESW_WINDOW), 0.5f);
  EXPECT_EQ(get_f32(MDRAW_LAST_STEP), 0.25f);  // the model-drawing step among them
  EXPECT_EQ(s32(get_u32(WORLD_STATE + WS_SLOT_CURRENT)), -1);  // no camera selected
  EXPECT_EQ(get_u32(WORLD_STATE + WS_CAMERA_COUNT), 0u);
}

TEST_F(WorldHooks, EachPassKeyIsDrawnOncePerCameraKind) {
  keys({2, 2, 5});
  for (u32 i = 0; i < 3; ++i) visible(i);
  new_view();
  call<void>(0x223e20, CAMERA);
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{2, CAMERA, -1}, {5, CAMERA, -1}}));

  // nothing visible: the default pass with the view's camera
  for (u32 i = 0; i < 3; ++i) put_u8(VIS + 8 * i, 0);
  put_u32(WORLD_PASS_STATE, 3);
  new_view();
  call<void>(0x223e20, CAMERA);
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{3, CAMERA, -1}}));

  // seen only through secondary cameras: first camera of a key wins, the default pass follows
  // (seen from the view's camera, handed over under the view and slot the loop left current); a
  // camera not in use draws nothing but lists its key
  keys({1, 4, 1, 6, 6});
  visible(0, 1), visible(1, 0), visible(2, 0), visible(3, 7), visible(4, 0);
  new_view();
  call<void>(0x223e20, CAMERA);
  EXPECT_EQ(drawn(), (std::vector<Drawn>{
                         {1, SECONDARY + WCAM_BYTES, 1}, {4, SECONDARY, 0}, {3, SECONDARY, 7}}));
  EXPECT_EQ(s32(get_u32(WORLD_STATE + WS_SLOT_CURRENT)), 7);  // the last camera asked for
}

TEST_F(WorldHooks, LayerEntriesOfTheVisibleItems) {
  // The dome block the set-up handed to renderer module n: six sets, set k of one batch.
  put_u32(DOME, 6);
  for (u32 k = 0; k < 6; ++k)
    batch_set(ctx, DOME + 4 + DSET_BYTES * k, 1, {0x1012}, 0, DOME + 0x100 + DB_BYTES * k);
  put_u32(N_DOME_BLOCK, DOME);
  vu1draw_n_set_dome_flag(ctx, 1);
  auto layers = [&] {
    std::vector<u32> out;
    for (const Queued& q : queued()) {
      EXPECT_EQ(q.view, CAMERA);
      out.push_back((q.set - DOME - 4) / DSET_BYTES);
    }
    clear_queued(ctx);
    return out;
  };
  keys({0, 0, 0, 0});
  for (u32 i = 0; i < 4; ++i) put_u32(item(i) + WI_LAYER_KEY, i == 1 ? 0xffffffff : 3 + i / 3);
  for (u32 i = 0; i < 4; ++i) visible(i);
  call<void>(0x224030, CAMERA);
  EXPECT_TRUE(layers().empty());  // no layer data: not even entry 0
  put_u32(IMG + WD_MODULE_N, IMG + 0x5000);
  call<void>(0x224030, CAMERA);
  EXPECT_EQ(layers(), (std::vector<u32>{3, 4}));
  for (u32 i = 0; i < 4; ++i) put_u8(VIS + 8 * i, i == 1);  // only the item without layer
  put_u32(DTYPE_VIEW, 0);
  call<void>(0x224030, CAMERA);
  EXPECT_EQ(layers(), std::vector<u32>{0});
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

  // The callback is a game function the world keeps the address of (a recorder here).
  constexpr u32 CALLBACK = 0x0e7300;
  call<void>(0x224210, 5);  // no callback: nothing
  stub(CALLBACK);
  call<void>(0x224200, CALLBACK);
  call<void>(0x224210, 5);
  EXPECT_EQ(calls_to(CALLBACK)[0].a[0], 5u);
}

}  // namespace world_hooks_cases
}  // namespace world_module_test
