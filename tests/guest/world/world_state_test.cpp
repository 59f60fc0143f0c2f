#include "guest/draw_methods/draw_items.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {
namespace world_state_cases {

const Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The module's start-up, reset, unload and light queries (the whole load is tested with the
// file service, in the file load's tests).
class WorldLoad : public WorldModuleTest {};

TEST_F(WorldLoad, ModuleInitStartsTheDependentModulesAndResetsTheBlock) {
  // What the dependent modules' start-ups reset: the page map, the drawing clock, the texture
  // projectors, the precipitation's random vectors and the wave surfaces' parameters.
  put_u32(PAGEMAP + PM_PAGE, 2048), put_u32(PAGEMAP + PM_USED, 3);
  put_f32(DRAW_CLOCK_TIME, 3.0f);
  put_u32(B_COPY_COUNT, 5), put_u32(B_PROJECTORS_IN_USE, 1);
  put_u32(PRECIP_RANDOM_VECS, 7);
  put_f32(I_SCALE, 0.0f);
  put_f32(WORLD_CLOCK, 3.0f);
  put_f32(DRAW_WAVE_SCALE_CACHE, 2.0f);
  put_f32(MDRAW_CLOCK, 5.0f);
  put_u32(WORLD_STATE + WS_CALLBACK, 0x123);
  put_u32(WORLD_STATE + WS_STATE, 1);
  call<void>(0x2236f0, 0.75f);
  EXPECT_EQ(get_u32(PAGEMAP + PM_PAGE), 0u);
  EXPECT_EQ(get_u32(PAGEMAP + PM_USED), 0u);
  EXPECT_EQ(get_f32(DRAW_CLOCK_TIME), 0.0f);
  EXPECT_EQ(get_u32(B_COPY_COUNT), 0u);
  EXPECT_EQ(get_u32(B_PROJECTORS_IN_USE), 0u);
  EXPECT_EQ(get_u32(PRECIP_RANDOM_VECS), 0u);
  EXPECT_EQ(get_f32(I_SCALE), 0.4f);
  EXPECT_EQ(get_f32(WORLD_CLOCK), 0.0f);  // the wave phases started
  EXPECT_EQ(get_f32(DRAW_WAVE_SCALE_CACHE), -1.0f);
  EXPECT_EQ(get_f32(MDRAW_CLOCK), 0.0f);  // the model-drawing clock reset between them
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_WORD_3F9C), 0xffffffffu);
  EXPECT_EQ(get_f32(WORLD_STATE + WS_MODULE_N_VALUE), 0.75f);
  EXPECT_EQ(get_mat4(WORLD_STATE + WS_MATRIX), IDENTITY);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_CALLBACK), 0u);
}

TEST_F(WorldLoad, UnloadResetAndItemMarks) {
  call<void>(0x223a60);  // no world: nothing to clear
  world(2);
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

// A world's load leaves tables on the heap that the frame update walks: the streaming driver's
// entries and priority matrix, the material index, the portal ramps. The unload and the module's
// start (a level's clear) forget them: the driver holds no item, the index no material, the table
// no ramp, and the frame update then reads or writes nothing of the tables, which the heap has
// taken back (the test fills them with a pattern, as later blocks would).
TEST_F(WorldLoad, UnloadAndModuleInitForgetTheWorldsTables) {
  constexpr u32 MATERIALS = 0x5c0000;
  for (const bool unload : {true, false}) {
    SCOPED_TRACE(unload ? "unload" : "module start");
    world(2);
    put_u32(WORLD_STATE + WS_STATE, 1);
    wstream_init(ctx, IMG_SIZE, 0x8000, 2);
    materials(MATERIALS, {{0, 0x5c1000}, {1, 0x5c2000}});
    world_ramp_init(ctx, 1);
    world_ramp_add(ctx, 7, 1.0f, 2.0f);
    ASSERT_NE(get_u32(WORLD_STREAM + WSTR_ENTRIES), 0u);
    ASSERT_NE(dtype_lookup_indexed(ctx, 1), 0u);
    ASSERT_EQ(get_u32(WORLD_RAMP_COUNT), 1u);
    // The tables' places: the entries, the priority matrix, the materials and the ramps.
    const std::pair<u32, u32> tables[] = {{get_u32(WORLD_STREAM + WSTR_ENTRIES), 2 * WSE_BYTES},
                                          {get_u32(WORLD_STREAM + WSTR_PRIORITY), 4},
                                          {MATERIALS, 2 * 16},
                                          {get_u32(WORLD_RAMP_ARRAY), RAMP_BYTES}};
    if (unload)
      call<void>(0x2239f0);
    else
      call<void>(0x2236f0, 1024.0f);
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_ITEM_COUNT), 0u);
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CAPACITY), 0u);
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_ENTRIES), 0u);
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_MODE), u32(WSTR_MODE_IDLE));
    EXPECT_EQ(call<u32>(0x22d880), 1u) << "settled";
    EXPECT_EQ(call<u32>(0x22d7c0), 0u) << "no item present";
    EXPECT_EQ(dtype_lookup_indexed(ctx, 0), 0u);
    EXPECT_EQ(dtype_lookup_indexed(ctx, 1), 0u);
    EXPECT_EQ(get_u32(WORLD_RAMP_COUNT), 0u);
    EXPECT_EQ(get_u32(WORLD_RAMP_ARRAY), 0u);
    // The tables in a pattern, as the heap's next blocks would fill them: the frame leaves it.
    for (auto [at, bytes] : tables)
      for (u32 w = 0; w < bytes; w += 4) put_u32(at + w, 0xbbbbbbbb);
    const test::IoWatch io;
    call<void>(0x223cd0, 1.0f / 60.0f);
    io.expect_none("the frame update");
    for (auto [at, bytes] : tables)
      for (u32 w = 0; w < bytes; w += 4) ASSERT_EQ(get_u32(at + w), 0xbbbbbbbbu) << std::hex << at + w;
  }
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
