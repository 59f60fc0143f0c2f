#include "guest/model_draw/model_draw.h"
#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {
namespace world_state_cases {

const Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
constexpr u32 NAME = 0x5a0000;

class WorldLoad : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    put_string(NAME, "castle");
    stubs({WORLD_DRIVER_INIT, WORLD_VIS_TABLE_INIT, LIGHT_SLOT_SET, WORLD_SET_CAMERA_INDEX,
           PORTAL_TABLE_RESET, PORTAL_TABLE_ADD, WORLD_LOAD_REPORT});
    // The reader stores the image as read; the fix-up leaves it relocated.
    stub(WORLD_RESOURCE_READ, [this](GuestContext&) {
      if (!readable) return 0u;
      put_u32(WORLD_STATE + WS_DATA, IMG);
      plant(0);
      return 1u;
    });
    stub(WORLD_RESOURCE_FIXUP, [this](GuestContext&) {
      plant(IMG);
      return 0u;
    });
    on_call(LIGHT_SLOT_SET_DIR, [this](GuestContext& c) {
      const u32 r = reg_u32(c, R_A0);
      for (u32 k = 0; k < 64; k += 4) direction_light.push_back(get_u32(r + k));
      seen.push_back({LIGHT_SLOT_SET_DIR, {r}, {}});
    });
  }
  // Two items and three surfaces: surface 0 linked and referenced by item 1, surface 1 plain
  // (referenced by both), surface 2 linked and referenced by none; an environment record.
  void plant(u32 base) {
    world(2, surfaces, base);
    put_u32(IMG + WD_CHUNK_SIZE, 0x800);
    put_u32(IMG + WD_CHUNK_COUNT, 9);
    put_words(IMG + WD_LIGHT_COLOUR, {F(0.5f), F(0.25f), F(1)});
    put_words(IMG + WD_LIGHT_DIR, {F(0), F(2), F(0)});
    put_words(IMG + WD_LIGHT2_COLOUR, {F(3), F(4), F(5)});
    if (with_env) env(7.5f);
    if (surfaces == 0) return;
    refs(0, {1});
    refs(1, {0, 1});
    for (u32 s = 0; s < 3; ++s) {
      link(s, 0, 1, s == 1 ? 0 : WP_FLAG_LINKED);
      put_u32(surface(s) + WP_NUMBER, 0x70 + s);
      put_f32(surface(s) + WP_RAMP_VALUE, f32(s));
      put_f32(surface(s) + WP_RAMP_SPEED, f32(10 + s));
    }
  }
  u32 surfaces = 3;
  bool readable = true, with_env = true;
  std::vector<u32> direction_light;
};

TEST_F(WorldLoad, ModuleInitStartsTheDependentModulesAndResetsTheBlock) {
  stubs({PAGEMAP_RESET, DRAWMOD_ANGLES_INIT, DRAWMOD_PAIR_CLEAR, VU1GEOM_A_INIT, FXB_INIT,
         VU1GEOM_B_INIT});
  put_f32(MDRAW_CLOCK, 5.0f);
  put_u32(WORLD_STATE + WS_CALLBACK, 0x123);
  put_u32(WORLD_STATE + WS_STATE, 1);
  call<void>(0x2236f0, 0.75f);
  EXPECT_EQ(order(), (std::vector<u32>{PAGEMAP_RESET, DRAWMOD_ANGLES_INIT, DRAWMOD_PAIR_CLEAR,
                                       VU1GEOM_A_INIT, FXB_INIT, VU1GEOM_B_INIT}));
  EXPECT_EQ(get_f32(MDRAW_CLOCK), 0.0f);  // the model-drawing clock reset between them
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_WORD_3F9C), 0xffffffffu);
  EXPECT_EQ(get_f32(WORLD_STATE + WS_MODULE_N_VALUE), 0.75f);
  EXPECT_EQ(get_mat4(WORLD_STATE + WS_MATRIX), IDENTITY);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_CALLBACK), 0u);
}

TEST_F(WorldLoad, LoadSetsTheWorldUpInOrder) {
  put_f32(WORLD_STATE + WS_MODULE_N_VALUE, 0.75f);
  ASSERT_EQ(call<u32>(0x223ab0, NAME), 1u);
  EXPECT_EQ(order(), (std::vector<u32>{WORLD_RESOURCE_READ, WORLD_RESOURCE_FIXUP, WORLD_DRIVER_INIT,
                                       WORLD_VIS_TABLE_INIT, LIGHT_SLOT_SET_DIR, LIGHT_SLOT_SET,
                                       WORLD_SET_CAMERA_INDEX, PORTAL_TABLE_RESET, PORTAL_TABLE_ADD,
                                       PORTAL_TABLE_ADD, WORLD_LOAD_REPORT}));
  EXPECT_EQ(calls_to(WORLD_RESOURCE_READ)[0].a[1], NAME);
  EXPECT_EQ(calls_to(WORLD_RESOURCE_FIXUP)[0].f[0], 0.75f);
  const script_test::ServiceCall driver = calls_to(WORLD_DRIVER_INIT)[0];
  EXPECT_EQ((std::vector<u32>{driver.a[0], driver.a[1], driver.a[2]}),
            (std::vector<u32>{IMG_SIZE, 0x800, 9}));
  EXPECT_EQ(calls_to(WORLD_VIS_TABLE_INIT)[0].a[0], WORLD_STATE + WS_VISIT_COUNT);
  // the direction light as the file has it (normalised by the light module), range 1e6
  std::vector<u32> want(16, 0);
  want[1] = F(2);
  want[4] = 1;
  want[5] = F(0.5f), want[6] = F(0.25f), want[7] = F(1);
  want[11] = F(1000000.0f);
  EXPECT_EQ(direction_light, want);
  EXPECT_EQ(s32(calls_to(WORLD_SET_CAMERA_INDEX)[0].a[0]), -1);
  // two linked surfaces in array order; only item 1 references one
  EXPECT_EQ(calls_to(PORTAL_TABLE_RESET)[0].a[0], 2u);
  EXPECT_EQ(calls_to(PORTAL_TABLE_ADD)[1].a[0], 0x72u);
  EXPECT_EQ(calls_to(PORTAL_TABLE_ADD)[1].f[0], 2.0f);
  EXPECT_EQ(calls_to(PORTAL_TABLE_ADD)[1].f[1], 12.0f);
  EXPECT_EQ(get_u8(WORLD_STATE + WS_HAS_PORTALS), 1u);
  const u32 portal_bytes = get_u32(WORLD_STATE + WS_PORTAL_BYTES);
  EXPECT_EQ(get_u8(portal_bytes), 0u);
  EXPECT_EQ(get_u8(portal_bytes + 1), 1u);
  EXPECT_EQ(get_u8(WORLD_STATE + WS_NO_SURFACES), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_ALL_ITEMS), 0u);
  // the light point: -25 times the file's direction, at the environment's light height
  EXPECT_EQ(get_vec4(WORLD_STATE + WS_LIGHT_POINT), (Vec4{-0.0f, -50, 7.5f, 0}));
  EXPECT_EQ(calls_to(WORLD_LOAD_REPORT)[0].a[1], NAME);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u);
  EXPECT_EQ(logged("world: loading castle"), 1u);
}

TEST_F(WorldLoad, AWorldWithoutSurfacesOrEnvironment) {
  surfaces = 0;
  with_env = false;
  ASSERT_EQ(call<u32>(0x223ab0, NAME), 1u);
  EXPECT_EQ(get_u8(WORLD_STATE + WS_NO_SURFACES), 1u);
  const u32 all = get_u32(WORLD_STATE + WS_ALL_ITEMS);
  ASSERT_NE(all, 0u);
  EXPECT_EQ(get_u16(all), 0x0101u);
  EXPECT_EQ(get_u8(WORLD_STATE + WS_HAS_PORTALS), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_PORTAL_BYTES), 0u);
  EXPECT_EQ(calls_to(PORTAL_TABLE_RESET)[0].a[0], 0u);
  EXPECT_TRUE(calls_to(PORTAL_TABLE_ADD).empty());
  EXPECT_EQ(get_f32(WORLD_STATE + WS_LIGHT_POINT + 8), 30.0f);
}

TEST_F(WorldLoad, AnUnreadableWorldLeavesNoWorld) {
  readable = false;
  EXPECT_EQ(call<u32>(0x223ab0, NAME), 0u);
  EXPECT_EQ(order(), (std::vector<u32>{WORLD_RESOURCE_READ}));
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 0u);
}

TEST_F(WorldLoad, UnloadResetAndItemMarks) {
  call<void>(0x223a60);  // no world: nothing to clear
  ASSERT_EQ(call<u32>(0x223ab0, NAME), 1u);
  for (u32 i = 0; i < 2; ++i) put_u32(item(i) + WI_HIDE, 0x55);
  call<void>(0x223a60);
  EXPECT_EQ(get_u32(item(0) + WI_HIDE), 0u);
  EXPECT_EQ(get_u32(item(1) + WI_HIDE), 0u);
  put_f32(WORLD_DRIVER_TRANSITION_TIME, 2.0f);
  call<void>(0x223a50);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 0u);
  EXPECT_EQ(get_f32(WORLD_DRIVER_TRANSITION_TIME), 0.0f);
  put_u32(WORLD_STATE + WS_STATE, 1);
  call<void>(0x2239f0);  // no request pending
  for (u32 at = 0; at < WS_BYTES; at += 4) ASSERT_EQ(get_u32(WORLD_STATE + at), 0u) << at;
}

TEST_F(WorldLoad, LightDirectionAndHeight) {
  world(1);
  put_words(IMG + WD_LIGHT_DIR, {F(1), F(2), F(3)});
  put_vec4(0x5b0000, {9, 9, 9, 9});
  call<void>(0x224940, 0x5b0000);
  EXPECT_EQ(get_vec4(0x5b0000), (Vec4{1, 2, 3, 0}));
  put_f32(0x5b0010, 4.0f);
  EXPECT_EQ(call<u32>(0x224980, 0x5b0010), 0u);
  EXPECT_EQ(get_f32(0x5b0010), 4.0f);
  env(12.0f);
  EXPECT_EQ(call<u32>(0x224980, 0x5b0010), 1u);
  EXPECT_EQ(get_f32(0x5b0010), 12.0f);
}

}  // namespace world_state_cases
}  // namespace world_module_test
