#include "guest/model/model.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"
#include "tests/guest/model_draw/model_fixture.h"
#include "tests/guest/render/render_test_support.h"
#include "tests/guest/model_draw/draw_scene.h"

namespace model_test {
namespace model_draw_registration_test {

using Registration = ModelTest;

// Every guest entry of the model rendering code is in the function table and runs through
// ps2_call on its ordinary path (a sound resource and mesh planted).
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  const Built b = plant(sample_desc());
  constexpr u32 OBJ = 0x5f4000;
  struct Entry {
    u32 address;
    std::vector<u32> args;
  } entries[] = {
      {0x207df0, {b.tracks.at(0)[0]}},
      {0x207e20, {RES}},
      {0x207e80, {RES, 0}},
      {0x207fa0, {b.entries[0], 0}},
      {0x208000, {RES, 0, 0}},
      {0x208030, {RES}},
      {0x2080d0, {RES}},
      {0x2080f0, {RES}},
      {0x208110, {RES, 1}},
      {0x208150, {RES, 1, 0}},
      {0x208200, {RES}},
      {0x208220, {RES, 6, SCRATCH}},
      {0x2082f0, {RES, SCRATCH}},
      {0x208330, {RES}},
      {0x208360, {RES, 0}},
      {0x2083e0, {RES}},
      {0x208420, {RES}},
      {0x208460, {RES}},
      {0x208490, {RES, 1}},
      {0x2084e0, {RES}},
      {0x208510, {RES, 1}},
      {0x208570, {RES}},
      {0x2085b0, {b.counters}},
      {0x208620, {RES, 1}},
      {0x2088a0, {OBJ}},
      {0x209440, {OBJ, 0x5f5000, RECORD, 0}},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 4; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
  }
  // each left its mark: the last accessor's result, the relocation and the draw object
  EXPECT_EQ(reg_u32(ctx, R_V0), OBJ);
  EXPECT_EQ(get_u32(b.entries[0] + 96), b.data[0]);
  EXPECT_EQ(get_u32(OBJ), 0x395230u);
}

}  // namespace model_draw_registration_test


// ---- the model draw passes' building blocks: parameter block, packet kick, morph build,
// visibility, lights, afterimage ring and draw queue ----

namespace model_draw_registration_test {

class DrawRegistration : public render_test::RenderTest {};

TEST_F(DrawRegistration, EveryDrawEntryIsReachedThroughPs2Call) {
  init();
  begin(render_test::VIF1);
  // VU0 micro memory of end pairs: the vertex program's entries return at once
  for (u32 a = 0; a < 0x1000; a += 8) {
    const u32 lower = 0x8000033c, upper = 0x400002ff;
    std::memcpy(g_vu_code[0] + a, &lower, 4);
    std::memcpy(g_vu_code[0] + a + 4, &upper, 4);
  }
  vu_code_dirty[0] = true;
  constexpr u32 OBJ = 0x5e0000, INST = 0x5e1000, MESH = 0x5e2000, CAM = 0x5e3000;
  constexpr u32 M = 0x5e4000, V = 0x5e5000, CTL = 0x5e6000, ITEM = 0x5e7000, RING = 0x4e4cc0;
  put_u32(CTL + guest::MORPH_CTL_PARTS, CTL + 0x100);  // the morph controller's part records
  on_call(0x5c0000, [](GuestContext& c) { mem_store32(0x5c0f00, reg_u32(c, R_A0)); });
  put_mat4(M, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_u32(OBJ + 8, INST);
  put_u32(OBJ + 80, MESH);
  // Its owner, whose scene object holds the display component (key 2), as a model's has.
  constexpr u32 OWNER = 0x5e8000, SCENE = 0x5e9000, DISPLAY = 0x5e9800;
  put_u32(OBJ + 4, OWNER);
  put_u32(OWNER + 96, SCENE);
  put_u32(SCENE + 160, DISPLAY);
  put_u32(DISPLAY + 20, 2);
  put_u32(ITEM + 16, 0x5c0000);
  put_u32(ITEM + 4, 0x5c0e00);
  // The queue takes items of a model draw type: the registry's one type, index 0, is one.
  put_u32(guest::DTYPE_COUNT, 1);
  put_u32(guest::dtype_entry(0) + guest::DTE_ID, 0x2020);
  struct Entry {
    u32 address;
    std::vector<u32> args;
  } entries[] = {
      {0x215340, {INST}}, {0x2153b0, {INST}}, {0x210b70, {2, 0x70000000, 1}}, {0x210ab0, {}},
      {0x20ec00, {MESH, OBJ, 0}}, {0x20ce30, {}}, {0x20eb10, {}}, {0x20eb40, {1}},
      {0x2101d0, {0, V, V}}, {0x210230, {}}, {0x210250, {}}, {0x210280, {V, V}},
      {0x2102d0, {}}, {0x2102e0, {0, 0, V}}, {0x210370, {CAM, M}}, {0x210510, {CAM, M}},
      {0x2108e0, {M}}, {0x210910, {V}}, {0x210920, {1}}, {0x210f50, {0, 0, 128}},
      {0x211160, {0, 0}}, {0x211260, {1, 0, 1}}, {0x20f860, {MESH, MESH + 0x100, CTL}},
      {0x20ee40, {V, 1, V}}, {0x20f1f0, {V, 1, V}}, {0x20f4e0, {V, 1}}, {0x20f680, {V, 1}},
      {0x208cf0, {OBJ, CAM, M, V}}, {0x208e90, {1, V, V, V + 16}},
      {0x208fe0, {OBJ, CAM, M, V, V}}, {0x209160, {OBJ, 0, CAM, M}},
      {0x2092b0, {OBJ, 0, CAM, M}}, {0x210e80, {0}}, {0x211390, {1}},
      {0x208b20, {RING, V, 0, M}}, {0x208c00, {RING}}, {0x208c70, {RING, 0, 1}},
      {0x2098d0, {OBJ, V, CAM, M, 0}}, {0x209670, {OBJ, V, 0, M}},
      {0x20cb90, {CAM, ITEM, 0, OBJ, 0}}, {0x20cc00, {}}, {0x20cb80, {}}, {0x2093f0, {}},
      {0x209400, {}}, {0x20eaf0, {1}}, {0x20eb00, {}}, {0x2088e0, {OBJ}}, {0x2089d0, {OBJ}},
      {0x208a50, {OBJ}}, {0x209570, {OBJ, 1}}, {0x20ce10, {OBJ}}, {0x20ce20, {OBJ, 1}},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 8; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
  }
  // marks of a few: the trail ring recorded, the queue was flushed, the pass word is 1
  EXPECT_EQ(get_u32(RING + 4), 1u);
  EXPECT_EQ(get_u32(0x5c0f00), 0x5c0e00u);
  EXPECT_EQ(get_u32(0x399cf8), 0u);
  EXPECT_EQ(get_u32(0x399d24), 1u);
  EXPECT_EQ(get_u8(OBJ + 112), 1u);
}

}  // namespace model_draw_registration_test
}  // namespace model_test


// ---- the camera record table, the draw callbacks and passes, the shadow volume ----

namespace model_test {
namespace model_draw_registration_test {

class CallbackRegistration : public draw_scene::DrawScene {};

TEST_F(CallbackRegistration, EveryCallbackEntryIsReachedThroughPs2Call) {
  using namespace draw_scene;
  put_u32(guest::WORLD_STATE + guest::WS_DATA, 0x5fd000);  // a world of 4 items
  put_u32(0x5fd000 + guest::WD_ITEM_COUNT, 4);
  put_u8(DISPLAY + 69, 1);
  put_u16(MESH + 4, 2);
  constexpr u32 W = 0x5e8000, CAMREC = 0x5e9000, STREAM = 0x5ea000;
  struct Entry {
    u32 address;
    std::vector<u32> args;
  } entries[] = {
      {0x21ba30, {}}, {0x21ba90, {}}, {0x21baf0, {CAMREC, 1}}, {0x21bbf0, {1}},
      {0x21bc10, {}}, {0x21bc60, {}}, {0x21bce0, {}}, {0x21bdb0, {0x4f5ac0}},
      {0x21bcf0, {0x4f5ac0, 0}}, {0x20bd30, {OBJ, CAMERA, SCENE + 48, TEX_A, 0, 0}},
      {0x20be30, {OBJ, CAMERA, SCENE + 48, TEX_A, 0, 0}},
      {0x20c250, {OBJ, CAMERA, SCENE + 48, TEX_A, 0}},
      {0x20c510, {OBJ, CAMERA, SCENE + 48, TEX_A, 0, 0, 0}},
      {0x20c700, {OBJ, CAMERA, SCENE + 48, TEX_A, 0, 0, 0}},
      {0x20c8b0, {OBJ, CAMERA, SCENE + 48, TEX_A, 0, 0, 0}}, {0x209d90, {DRAW_CALL}},
      {0x20a050, {DRAW_CALL}}, {0x20a930, {DRAW_CALL}}, {0x20ab40, {DRAW_CALL}},
      {0x20b7e0, {DRAW_CALL}}, {0x20b9c0, {DRAW_CALL}}, {0x20bc20, {DRAW_CALL}},
      {0x2113a0, {W, MESH, 0x70000000, 3}}, {0x2113d0, {W, STREAM, 8}},
      {0x2114c0, {W, STREAM, 8}}, {0x2116a0, {W, STREAM, 1}}, {0x2116f0, {W, STREAM, 0}},
      {0x20ed40, {MESH, 0x70000000, 2}}, {0x21bd50, {0x4f5ac0, 0}},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 8; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
  }
  // marks: the table holds one record, the work record was filled, the callbacks drew
  EXPECT_EQ(get_u32(0x4fdacc), 1u);
  EXPECT_EQ(get_u32(W + 8), 12u);
  EXPECT_GT(emitted().kicks, 5u);
}

}  // namespace model_draw_registration_test
}  // namespace model_test
