// The model object with collision volume: construction, the pool elements and the volume's box,
// the records that follow its matrix, the model's operations, and every entry through ps2_call.
#include <cstdio>
#include <functional>
#include <string>

#include "guest/model/model.h"
#include "tests/guest/script_types_2/link_fixture.h"

namespace link_test {
namespace {

constexpr u32 OBJ26 = 0x1c90000, MODEL = 0x1ca0000, INSTANCE = 0x1ca1000, HELPER = 0x1ca2000;
constexpr u32 MODEL_OPS = 0x0e9800;

class ModelVolume : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    for (u32 slot : {ST26_MODEL_SLOT_LOAD, ST26_MODEL_SLOT_ADVANCE, ST26_MODEL_SLOT_POSE,
                     ST26_MODEL_SLOT_DRAW, MO_SLOT_ATTACH}) {
      put_u32(MO_TABLE + slot, MODEL_OPS + slot);
      on_call(MODEL_OPS + slot, [this, slot](GuestContext& c) {
        model_calls.push_back({slot, reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2),
                               reg_u32(c, R_A3), reg_u32(c, R_SP)});
        // The model's initialise gives it its instance, as the game's does from the heap.
        if (slot == ST26_MODEL_SLOT_LOAD) put_u32(reg_u32(c, R_A0) + MO_INSTANCE, load_instance);
      });
    }
    put_u32(MODEL, MO_TABLE);
    put_u32(MODEL + MO_INSTANCE, INSTANCE);
    put_string(ST26_NAME, "ScriptType26");
    st26_ctor(ctx, OBJ26);
    put_u32(OBJ26 + ST26_MODEL, MODEL);
  }
  void place26(Vec4 at) {
    put_vec4(OBJ26 + GOBJ_MATRIX + 48, at);
    put_vec4(OBJ26 + GOBJ_POSITION, at);
  }
  // A kind-0 record (handle 0) placed at the origin.
  u32 record() {
    describe(0, {{1, {0, 0, 0, 0}}}, 0, {});
    EXPECT_EQ(rec_handle_alloc(ctx, 0, DESC, 0), 0);
    put_mat4(REC128_RECORD + PREC_TRANSFORM, {});
    return REC128_RECORD;
  }
  struct ModelCall {
    u32 slot, a0, a1, a2, a3, sp;
  };
  std::vector<ModelCall> model_calls;
  u32 load_instance = INSTANCE;
};

TEST_F(ModelVolume, ConstructionAndPoolElements) {
  EXPECT_EQ(get_u32(OBJ26 + GOBJ_VTABLE), ST26_VTABLE);
  EXPECT_EQ(get_u32(OBJ26 + GOBJ_DESCRIPTOR), ST26_CLASS);
  EXPECT_NE(get_u32(OBJ26 + GOBJ_NAME), ST26_NAME) << "a heap copy";
  EXPECT_EQ(get_string(get_u32(OBJ26 + GOBJ_NAME)), "ScriptType26");
  EXPECT_EQ(s32(get_u32(OBJ26 + ST26_HANDLES + 4 * 31)), -1);
  EXPECT_EQ(s32(get_u32(OBJ26 + ST26_UNUSED_HANDLES + 4 * 63)), -1);
  put_words(ST26_VOLUME_FLOATS, {f32_bits(0.5f), f32_bits(1.5f), f32_bits(2.5f)});
  put_words(ST26_VOLUME_WORDS, {4, 5, 6});
  place26({10, 0, 0, 1});
  put_vec4(OBJ26 + ST26_BOX_MIN, {-1, -1, 0, 0});
  put_vec4(OBJ26 + ST26_BOX_MAX, {1, 1, 2, 0});
  st26_disable(ctx, OBJ26);  // never enabled: nothing
  st26_enable(ctx, OBJ26);
  const u32 e = get_u32(OBJ26 + ST26_ELEMENT), v = get_u32(OBJ26 + ST26_VOLUME);
  ASSERT_NE(e, 0u);
  ASSERT_NE(v, 0u);
  const Vec4 lo = get_vec4(v + 112), hi = get_vec4(v + 128);
  EXPECT_EQ((std::vector<f32>{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]}),
            (std::vector<f32>{9, -1, 0, 11, 1, 2}));
  EXPECT_EQ(get_f32(v + ST27_VOL_FLOATS + 4), 1.5f);
  EXPECT_EQ(get_u32(v + ST27_VOL_WORDS + 8), 6u);
  EXPECT_EQ(get_u8(OBJ26 + ST26_HELD), 1u);
  st26_enable(ctx, OBJ26);
  EXPECT_EQ(get_u32(OBJ26 + ST26_VOLUME), v) << "held once";
  const u32 other = pool272_take(ctx, VOLUME_POOL);
  EXPECT_NE(other, 0u);
  pool384_release(ctx, VOLUME_POOL, other, 0);
  // The refresh follows the position and the world item.
  put_u32(OBJ26 + GOBJ_PROPERTY, 3);
  place26({0, 5, 0, 1});
  st26_refresh(ctx, OBJ26);
  EXPECT_EQ(get_u32(v + ST27_VOL_ITEM), 3u);
  EXPECT_EQ(get_vec4(v + 112)[1], 4.0f);
  ASSERT_EQ(model_calls.size(), 1u);
  EXPECT_EQ(model_calls[0].slot, ST26_MODEL_SLOT_ADVANCE);
  EXPECT_EQ(model_calls[0].a1, 0u);
  st26_disable(ctx, OBJ26);
  EXPECT_EQ(get_u32(OBJ26 + ST26_ELEMENT), 0u);
  EXPECT_EQ(get_u32(OBJ26 + ST26_VOLUME), 0u);
  EXPECT_EQ(get_u32(v + CLINK_OWNER), 0u) << "detached";
  st26_enable(ctx, OBJ26);
  st26_teardown(ctx, OBJ26);
  EXPECT_EQ(get_u32(OBJ26 + ST26_VOLUME), 0u);
}

TEST_F(ModelVolume, RecordsFollowTheMatrix) {
  const u32 rec = record();
  place26({1, 2, 3, 1});
  // Handles past the count are never examined.
  put_words(OBJ26 + ST26_HANDLES, {u32(-1), u32(-1), 0});
  put_u32(OBJ26 + ST26_HANDLE_COUNT, 2);
  st26_sync_attached_records(ctx, OBJ26);
  EXPECT_EQ(get_vec4(rec + PREC_TRANSFORM + 48), (Vec4{0, 0, 0, 0}));
  put_u32(OBJ26 + ST26_HANDLES + 4, 0);
  st26_sync_attached_records(ctx, OBJ26);
  EXPECT_EQ(get_vec4(rec + PREC_TRANSFORM + 48), (Vec4{1, 2, 3, 1}));
  // The model instance's records, then the model's pose operation.
  put_mat4(rec + PREC_TRANSFORM, {});
  put_words(INSTANCE + MINST_HANDLE_COUNT, {2, u32(-1), 0});
  st26_sync_model_records(ctx, OBJ26);
  EXPECT_EQ(get_vec4(rec + PREC_TRANSFORM + 48), (Vec4{1, 2, 3, 1}));
  ASSERT_EQ(model_calls.size(), 1u);
  EXPECT_EQ(model_calls[0].slot, ST26_MODEL_SLOT_POSE);
  EXPECT_EQ(model_calls[0].a0, MODEL);
  // The light mask goes to the model's draw operation between the two arguments.
  put_u32(OBJ26 + ST26_LIGHTS, 0x24);
  st26_push_lights(ctx, OBJ26, 7, 9);
  ASSERT_EQ(model_calls.size(), 2u);
  EXPECT_EQ((std::vector<u32>{model_calls[1].slot, model_calls[1].a1, model_calls[1].a2, model_calls[1].a3}),
            (std::vector<u32>{ST26_MODEL_SLOT_DRAW, 7, 0x24, 9}));
}

TEST_F(ModelVolume, SetupCreatesAndLoadsTheModel) {
  put_u8(HELPER_POOL_READY, 1);
  put_words(OBJ26 + GOBJ_XFORM_HELPER, {HELPER, HELPER + 0x100});
  put_u32(OBJ26 + ST26_HANDLE_COUNT, 5);
  st26_setup(ctx, OBJ26, 11, 12, 13, 14);
  const u32 model = get_u32(OBJ26 + ST26_MODEL);
  ASSERT_NE(model, 0u);
  EXPECT_NE(model, MODEL);
  EXPECT_EQ(get_u32(OBJ26 + ST26_HANDLE_COUNT), 0u);
  std::vector<u32> slots;
  for (const ModelCall& k : model_calls) slots.push_back(k.slot);
  EXPECT_EQ(slots, (std::vector<u32>{MO_SLOT_ATTACH, MO_SLOT_ATTACH, ST26_MODEL_SLOT_LOAD}));
  const ModelCall& load = model_calls.back();
  EXPECT_EQ((std::vector<u32>{load.a0, load.a1, load.a2, load.a3}), (std::vector<u32>{model, 11, 12, 13}));
  // Eleven stack slots, the tenth pointing at a zeroed block of the caller's frame.
  for (u32 i = 0; i < 11; ++i)
    EXPECT_EQ(get_u64(load.sp + 8 * i), i == 9 ? u64(load.sp + 88) : 0u) << i;
  EXPECT_EQ(get_u32(model_obj_get_instance(ctx, model) + MINST_BOUND), HELPER)
      << "the instance bound to the transform helper";
}

// A heap without room for the model object leaves the object without a model (one line): its
// set-up, refresh, pose pass and lights call nothing (a call through a table at address 0 would end
// the run), and no record is bound to bones it does not have.
TEST_F(ModelVolume, WithoutRoomForTheModelObjectNothingOfTheModelIsCalled) {
  put_u8(HELPER_POOL_READY, 1);
  put_words(OBJ26 + GOBJ_XFORM_HELPER, {HELPER, HELPER + 0x100});
  put_u32(OBJ26 + ST26_HANDLE_COUNT, 5);
  put_u32(HEAP_FREE, 0);
  testing::internal::CaptureStderr();
  st26_setup(ctx, OBJ26, 11, 12, 13, 14);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(OBJ26 + ST26_MODEL), 0u);
  EXPECT_EQ(get_u32(OBJ26 + ST26_HANDLE_COUNT), 0u);
  char line[80];
  std::snprintf(line, sizeof line,
                "[st26] object at %08x: no room on the heap for its model object\n", OBJ26);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  put_u32(INSTANCE + MINST_HANDLE_COUNT, 2);  // what address 0's instance field would not hold
  st26_refresh(ctx, OBJ26);
  st26_sync_model_records(ctx, OBJ26);
  st26_push_lights(ctx, OBJ26, 7, 9);
  EXPECT_TRUE(model_calls.empty());
}

// A model whose initialise gave it no instance: nothing is bound to the transform helper.
TEST_F(ModelVolume, AModelWithoutAnInstanceBindsNothing) {
  put_u8(HELPER_POOL_READY, 1);
  put_words(OBJ26 + GOBJ_XFORM_HELPER, {HELPER, HELPER + 0x100});
  load_instance = 0;
  put_u32(XNODE_MATRIX_COUNT + HELPER, 0x11);
  put_u32(0x124, 0xa5a5a5a5);
  st26_setup(ctx, OBJ26, 11, 12, 13, 14);
  EXPECT_NE(get_u32(OBJ26 + ST26_MODEL), 0u);
  EXPECT_EQ(get_u32(HELPER + XNODE_MATRIX_COUNT), 0x11u);
  EXPECT_EQ(get_u32(0x124), 0xa5a5a5a5u) << "an instance at 0 would take the helper at +292";
}

// Every entry, each with its own effect.
TEST_F(ModelVolume, EveryEntryIsReachedThroughPs2Call) {
  constexpr u32 B = 0x1cb0000;
  u32 v0 = 0;
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  const std::vector<Entry> entries = {
      {0x160a80, [&] { v0 = inv(0x160a80, {B}); }, [&] { return v0 == B && get_u32(B + GOBJ_VTABLE) == ST26_VTABLE; }},
      {0x160c90, [&] { inv(0x160c90, {OBJ26}); }, [&] { return get_u32(OBJ26 + ST26_VOLUME) != 0; }},
      {0x161070, [&] { put_u32(OBJ26 + GOBJ_PROPERTY, 4); inv(0x161070, {OBJ26}); },
       [&] { return get_u32(get_u32(OBJ26 + ST26_VOLUME) + ST27_VOL_ITEM) == 4; }},
      {0x160dd0, [&] { inv(0x160dd0, {OBJ26}); }, [&] { return get_u32(OBJ26 + ST26_VOLUME) == 0; }},
      {0x160e80, [&] { st26_enable(ctx, OBJ26); inv(0x160e80, {OBJ26}); }, [&] { return get_u32(OBJ26 + ST26_ELEMENT) == 0; }},
      {0x16103c, [&] { place26({4, 4, 4, 1}); inv(0x16103c, {OBJ26}); }, [&] { return get_vec4(OBJ26 + ST26_REST + 48)[0] == 4.0f; }},
      {0x160ef0, [&] { record(); put_words(OBJ26 + ST26_HANDLE_COUNT, {1, 0}); inv(0x160ef0, {OBJ26}); },
       [&] { return get_vec4(REC128_RECORD + PREC_TRANSFORM + 48)[0] == 4.0f; }},
      {0x1610f0, [&] { model_calls.clear(); put_u32(INSTANCE + MINST_HANDLE_COUNT, 0); inv(0x1610f0, {OBJ26}); },
       [&] { return model_calls.size() == 1 && model_calls[0].slot == ST26_MODEL_SLOT_POSE; }},
      {0x160f70, [&] { model_calls.clear(); inv(0x160f70, {OBJ26, 1, 2}); },
       [&] { return model_calls.size() == 1 && model_calls[0].slot == ST26_MODEL_SLOT_DRAW; }},
      {0x160f90, [&] { put_u32(OBJ26 + ST26_LIGHTS, 0xff); put_u32(WORK, 0); inv(0x160f90, {OBJ26, WORK}); },
       [&] { return get_u32(OBJ26 + ST26_LIGHTS) == 0; }},
      {0x160b60, [&] {
         put_u8(HELPER_POOL_READY, 1);
         put_words(OBJ26 + GOBJ_XFORM_HELPER, {HELPER, HELPER + 0x100});
         inv(0x160b60, {OBJ26, 1, 2, 3, 4});
       },
       [&] { return get_u32(OBJ26 + ST26_MODEL) != MODEL && get_u32(OBJ26 + ST26_MODEL) != 0; }},
  };
  for (const Entry& e : entries) {
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

}  // namespace
}  // namespace link_test
