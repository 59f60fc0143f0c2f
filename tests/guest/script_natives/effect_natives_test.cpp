#include "guest/effects/effects.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/paths/paths.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_classes_2/stance_handlers.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_natives/natives_fixture.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/state_classes_2/effects_plant.h"
#include "tests/support/low_memory.h"

namespace natives_test {
namespace effect_natives_test {

using namespace guest::state_classes_2;

const std::vector<NativeRow> MODULE_E = {
    {0x371d50, 0x1a7670, "Task18", 11, 1},    {0x371d60, 0x1a78d0, "EndRef", 1, 0},
    {0x371d70, 0x1a7920, "Flash", 1, 0},      {0x371d90, 0x1a7870, "FxObject", 5, 1},
    {0x371da8, 0x1a7960, "Empty", 0, 0},      {0x371dc0, 0x1a7970, "ReleaseAll", 0, 0},
    {0x371de0, 0x1a7980, "Sphere", 4, 1},     {0x371e00, 0x1a79e0, "Cylinder", 4, 1},
    {0x371e20, 0x1a7a40, "Plane", 6, 1},      {0x371e40, 0x1a7b20, "RemoveCollider", 1, 0},
    {0x371e60, 0x1a7b50, "FxView", 8, 1},     {0x371e80, 0x1a7ba0, "EndRef2", 1, 0},
    {0x371ea0, 0x1a7790, "GStart", 6, 0},     {0x371ec0, 0x1a7800, "GStop", 0, 0},
    {0x371ee0, 0x1a7810, "EStart", 3, 0},     {0x371f00, 0x1a7860, "EStop", 0, 0},
    {0x371f18, 0x1a7bf0, "BodySphere", 5, 1}, {0x371f28, 0x1a7cf0, "BodyDetach", 2, 0},
    {0x371f40, 0x1a7d70, "NAdd", 7, 0},       {0x371f50, 0x1a7df0, "Task2", 4, 0},
    {0x371f60, 0x1a7f10, "Palette", 3, 0},    {0x371f80, 0x1a7fa0, "ESet", 3, 0},
    {0x371f98, 0x1a7ff0, "NSet", 2, 0},       {0x371fa8, 0x1a8030, "Cue", 2, 0},
    {0x371fc0, 0x1a80a0, "Task27", 6, 1},     {0x371fe0, 0x1a8120, "DetachRef", 1, 0},
    {0x372000, 0x1a8160, "Option", 1, 0},
};
const std::vector<NativeRow> MODULE_D = {{0x371d18, 0x1a7520, "Rumble", 9, 0}};
const std::vector<NativeRow> MODULE_F = {
    {0x372020, 0x1a83c0, "Word40", 1, 1},     {0x372030, 0x1a8570, "TallyConfig", 4, 0},
    {0x372050, 0x1a85c0, "TallyApply", 0, 1}, {0x372060, 0x1a83f0, "Flag4827", 1, 1},
    {0x372070, 0x1a8470, "Flag4828", 1, 1},   {0x372090, 0x1a84f0, "Flag4826", 1, 1},
};
constexpr u32 VAR = 0x10, BODY = 0x7d0000;
constexpr u32 FX_OPS = 0x0e8800;  // the effect objects' operations: recording stand-ins

class EffectNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    task_pool(1);
    std::vector<NativeRow> rows = MODULE_E;
    rows.insert(rows.end(), MODULE_D.begin(), MODULE_D.end());
    setup(rows, 0x1a8190);
    call<void>(0x1a7650);
    // the effect handle registry with effects 3 and 4 (their table of operations is game data)
    sc2_test::plant_effects(ctx, FX_OPS, {3, 4}, 4);
    for (u32 slot = 0; slot < 80; slot += 4) stub(FX_OPS + slot);
    // the particle colliders: the first two in use, the others free
    for (u32 i = 0; i < FX_COLLIDER_COUNT; ++i) put_u32(collider(i) + COL_KIND, i < 2 ? 0 : ~0u);
  }
  u32 var() { return get_u32(img.base + VAR); }
  static u32 collider(u32 i) { return FX_COLLIDERS + FX_COLLIDER_BYTES * i; }
  std::vector<s32> kinds() {
    std::vector<s32> out;
    for (u32 i = 0; i < FX_COLLIDER_COUNT; ++i) out.push_back(s32(get_u32(collider(i) + COL_KIND)));
    return out;
  }
};

TEST_F(EffectNatives, RegistrationBindsBothModules) { expect_bound(); }

// The palette native starts a large object's model cycling (a model with no texture holder keeps
// its palette): duration, time left and the period of one step.
TEST_F(EffectNatives, PaletteCyclesALargeObjectsModel) {
  constexpr u32 MODEL = 0x7e6000;
  make(1, LARGE);
  put_u32(obj(1) + 468, MODEL);
  put_u32(obj(2) + 468, MODEL);
  run("Palette", {ref(2), F(9), F(9)});  // not a large object
  EXPECT_EQ(get_f32(MODEL + 1188), 0.0f);
  run("Palette", {ref(1), F(3), F(4)});
  EXPECT_EQ(get_f32(MODEL + 1188), 3.0f);
  EXPECT_EQ(get_f32(MODEL + 1184), 3.0f);
  EXPECT_EQ(get_f32(MODEL + 148), 0.25f);
  EXPECT_EQ(get_f32(MODEL + 152), 0.25f);
}

// Each native's values land in the renderer's own fields; a switch turned off leaves the values.
TEST_F(EffectNatives, RendererSettersReachTheRenderers) {
  using namespace guest;
  constexpr f32 OLD = -7.0f;
  struct Case {
    const char* name;
    std::vector<u32> args;
    std::vector<std::pair<u32, f32>> floats;  // (field, value) after the native
    std::pair<u32, u8> flag;
  } cases[] = {
      {"EStart", {none_ref(), F(1), F(2)}, {{E_MAGNITUDE, 1}, {E_PERIOD, 2}}, {E_ACTIVE, 1}},
      {"ESet", {1, F(1), F(2)}, {{E_PERIOD, 1}, {E_MAGNITUDE, 2}}, {E_ACTIVE, 1}},
      {"ESet", {0, F(1), F(2)}, {{E_PERIOD, OLD}, {E_MAGNITUDE, OLD}}, {E_ACTIVE, 0}},
      {"EStop", {}, {{E_PERIOD, OLD}}, {E_ACTIVE, 0}},
      {"NSet", {1, F(3)}, {{N_BLEND_AMOUNT, 3}}, {N_BLEND_ON, 1}},
      {"NSet", {0, F(3)}, {{N_BLEND_AMOUNT, OLD}}, {N_BLEND_ON, 0}},
      {"GStart", {none_ref(), F(9), F(4), 1, 2, 0x103}, {{G_DURATION, 4}, {G_INTENSITY, 4}},
       {G_ACTIVE, 1}},
      {"GStop", {}, {{G_DURATION, OLD}}, {G_ACTIVE, 0}},
  };
  for (const Case& k : cases) {
    for (u32 a : {E_MAGNITUDE, E_PERIOD, N_BLEND_AMOUNT, G_DURATION, G_INTENSITY}) put_f32(a, OLD);
    for (u32 a : {E_ACTIVE, N_BLEND_ON, G_ACTIVE}) put_u8(a, 9);
    run(k.name, k.args);
    for (auto [field, value] : k.floats) EXPECT_EQ(get_f32(field), value) << k.name;
    EXPECT_EQ(get_u8(k.flag.first), k.flag.second) << k.name;
  }
  EXPECT_EQ((std::vector<u32>{get_u32(G_RED), get_u32(G_GREEN), get_u32(G_BLUE)}),
            (std::vector<u32>{1, 2, 3}));  // from GStart, each channel a byte
}

// The colliders take the first free slot of the effect module's four and answer it; with none
// free they answer -1 and leave the slots.
TEST_F(EffectNatives, CollidersAnswerTheirSlot) {
  EXPECT_EQ(run1("Sphere", {F(1), F(2), F(3), F(4)}), 2u);
  EXPECT_EQ(get_vec4(collider(2) + COL_CENTRE), (test::Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_f32(collider(2) + COL_RADIUS), 4.0f);
  EXPECT_EQ(run1("Cylinder", {F(1), F(2), F(3), F(5)}), 3u);
  EXPECT_EQ(get_vec4(collider(3) + COL_CENTRE)[2], 3.0f);
  EXPECT_EQ(get_f32(collider(3) + COL_RADIUS), 5.0f);
  EXPECT_EQ(kinds(), (std::vector<s32>{0, 0, COL_SPHERE, COL_CYLINDER}));
  run("RemoveCollider", {3});
  EXPECT_EQ(kinds()[3], COL_FREE);
  // a plane with no turn faces down: its normal and its distance from the origin
  EXPECT_EQ(run1("Plane", {F(1), F(2), F(3), F(0), F(0), F(0)}), 3u);
  EXPECT_EQ(kinds()[3], COL_PLANE);
  const auto n = get_vec4(collider(3) + COL_NORMAL);
  EXPECT_EQ((std::vector<f32>{n[0], n[1], n[2]}), (std::vector<f32>{0, -1, 0}));
  EXPECT_EQ(get_f32(collider(3) + COL_DISTANCE), 2.0f);
  EXPECT_EQ(run1("Sphere", {F(7), F(7), F(7), F(7)}), 0xffffffffu);
  EXPECT_EQ(run1("Plane", {F(1), F(2), F(3), F(0), F(0), F(0)}), 0xffffffffu);
  EXPECT_EQ(get_f32(collider(2) + COL_RADIUS), 4.0f);
  EXPECT_EQ(kinds(), (std::vector<s32>{0, 0, COL_SPHERE, COL_PLANE}));
  // every effect handle let go
  guest::handle_create(ctx, 3, BODY, BODY, 0, 1, -1.0f);
  ASSERT_EQ(sc2_test::live_effects().size(), 1u);
  run("ReleaseAll", {});
  EXPECT_TRUE(sc2_test::live_effects().empty());
}

TEST_F(EffectNatives, TasksAndReferences) {
  EXPECT_EQ(run1("Task18", {ref(1), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10)}),
            tasks);
  EXPECT_EQ(get_u16(tasks), 18u);
  EXPECT_EQ(get_u32(tasks + 16), 0x394b60u);
  EXPECT_EQ(get_f32(tasks + 40), 3.0f);
  EXPECT_EQ(get_f32(tasks + 72), 10.0f);
  EXPECT_EQ(attached()[0], (std::pair<u32, u32>{tasks, obj(1)}));
  EXPECT_EQ(run1("Task18", {ref(1), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10)}),
            0u);  // the pool is empty
  // ending runs the task's operation +12 and empties the variable; an empty one is left alone
  put_u32(0x394b60 + 12, 0x0e9100);
  u32 ended = 0;
  on_call(0x0e9100, [&](GuestContext& c) { ended = reg_u32(c, R_A0); });
  put_u32(img.base + VAR, tasks);
  run("EndRef2", {VAR});
  EXPECT_EQ(ended, tasks);
  EXPECT_EQ(var(), 0u);
  run("EndRef", {VAR});
  run("EndRef", {0});
  run("DetachRef", {VAR});
  EXPECT_TRUE(in_use(tasks));
  put_u32(img.base + VAR, tasks);
  run("DetachRef", {VAR});
  EXPECT_FALSE(in_use(tasks));
  EXPECT_TRUE(attached().empty());
  EXPECT_EQ(var(), 0u);
  // a kind-2 task on an owner
  run("Task2", {none_ref(), F(1), F(2), F(3)});
  EXPECT_FALSE(in_use(tasks));
  run("Task2", {ref(2), F(1), F(2), F(3)});
  EXPECT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, obj(2)}}));
  EXPECT_EQ(get_u16(tasks), 2u);
  EXPECT_EQ(get_u32(tasks + 16), 0x395780u);
  EXPECT_EQ((std::vector<f32>{get_f32(tasks + 24), get_f32(tasks + 32), get_f32(tasks + 36)}),
            (std::vector<f32>{3, 1, 2}));
  // task 27 needs both objects: the value task on the second, aimed at the first
  rec_task_detach(ctx, tasks);
  EXPECT_EQ(run1("Task27", {F(1), F(2), F(3), F(4), ref(1), none_ref()}), 0u);
  EXPECT_FALSE(in_use(tasks));
  EXPECT_EQ(run1("Task27", {F(1), F(2), F(3), F(4), ref(1), ref(2)}), tasks);
  EXPECT_EQ(get_u16(tasks), DVT_KIND);
  EXPECT_EQ(get_u32(tasks + 16), DVT_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(tasks + DVT_TARGET), obj(1));
  EXPECT_EQ((std::vector<f32>{get_f32(tasks + DVT_VALUE_NEAR), get_f32(tasks + DVT_VALUE_FAR),
                              get_f32(tasks + DVT_NEAR), get_f32(tasks + DVT_FAR)}),
            (std::vector<f32>{1, 2, 3, 4}));
  EXPECT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, obj(2)}}));
}

// An owner whose instance's object word names no object in guest RAM (a number where the object
// would be) starts no task: no node is taken, no effect made, nothing read through the word.
TEST_F(EffectNatives, AnOwnerThatNamesNoObjectStartsNoTask) {
  expect_no_object_starts_no_task(
      2,
      {
          {"Task18", {ref(2), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10)}, 1},
          {"Task2", {ref(2), F(1), F(2), F(3)}, 0},
          {"Task27", {F(1), F(2), F(3), F(4), ref(1), ref(2)}, 1},
          {"FxObject", {ref(2), 3, 0, 0, F(2)}, 1},
      },
      1, [] { EXPECT_TRUE(sc2_test::live_effects().empty()); });
}

// Task 27's target (the first object) whose instance's object word names no object in guest RAM
// starts no task, as a null target does: 0 is answered, and no step reads through the word. A
// real target there gets the value when the task steps (the owner at the eye, nearer than the
// near distance: the near value).
TEST_F(EffectNatives, ATask27TargetThatNamesNoObjectStartsNoTask) {
  constexpr u32 CAMERA = 0x7fb000, COMP = 0x7fc000, STEP = 0x2ae6a0, APPEARANCE_INIT = 0x250f80;
  put_u32(DVT_VTABLE_ADDRESS + 8, STEP);  // its step, where the game's table holds it
  put_u32(guest::OBJSLOT_COUNT, 1), put_u32(guest::OBJSLOT_ENTRY0, CAMERA);
  // the target's appearance component (key 2)
  put_u32(obj(1) + GOBJ_COMPONENTS, COMP);
  put_words(COMP, {0, obj(1)});
  put_u32(COMP + CLINK_KEY, 2);
  call<void>(APPEARANCE_INIT, COMP + 32, COMP);
  for (u32 word : {2u, 0xbbbbbbbbu, obj(1)}) {
    SCOPED_TRACE(word);
    put_u32(img.instances[1] + SINST_NATIVE, word);
    put_f32(COMP + guest::COMP2_F56, -7.0f);
    task_pool(1);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    const test::IoWatch io;
    u32 node = 1;
    EXPECT_TRUE(test::low_memory_kept([&] {
      node = run1("Task27", {F(1), F(2), F(3), F(4), ref(1), ref(2)});
      rec_task_step_all(ctx, 0.5f);
    }));
    io.expect_none("Task27");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("[null]"), std::string::npos) << err;
    if (word == obj(1)) {
      EXPECT_EQ(node, tasks);
      EXPECT_EQ(get_f32(COMP + guest::COMP2_F56), 1.0f);
      continue;
    }
    EXPECT_NE(err.find("names no object in guest RAM"), std::string::npos) << err;
    EXPECT_EQ(node, 0u);
    EXPECT_FALSE(in_use(tasks));
    EXPECT_EQ(get_f32(COMP + guest::COMP2_F56), -7.0f);
  }
}

// Ending a task a variable holds whose table word (+16) is 0: nothing is called through address
// 0 and the variable keeps it, with a line.
TEST_F(EffectNatives, EndingATaskWithoutItsTableCallsNothing) {
  put_u32(tasks + 16, 0);
  put_u32(img.base + VAR, tasks);
  testing::internal::CaptureStderr();
  run("EndRef", {VAR});
  run("EndRef2", {VAR});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("a task-ending native: the object at"),
            std::string::npos);
  EXPECT_EQ(var(), tasks);
}

TEST_F(EffectNatives, BodiesFlashOptionAndCues) {
  // the body pool with one free body; an empty pool gives none
  EXPECT_EQ(run1("BodySphere", {ref(1), F(2), 1, 0, 1}), 0u);
  put_u32(BODY_POOL + 36, BODY);
  EXPECT_EQ(run1("BodySphere", {none_ref(), F(2), 1, 1, 1}), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + 36), BODY);  // nothing taken
  put_u32(BODY + 240, 0x77);
  put_u32(BODY + guest::CB_KIND, 9);
  EXPECT_EQ(run1("BodySphere", {ref(1), F(2), 1, 0, 1}), BODY);
  EXPECT_EQ(get_u32(BODY + guest::CB_KIND), guest::SHAPE_SPHERE);  // a sphere of radius 2
  EXPECT_EQ(get_f32(BODY + guest::CB_SPHERE_RADIUS), 2.0f);
  EXPECT_EQ(get_f32(BODY + guest::CB_BOUND), 2.0f);
  EXPECT_EQ(get_u32(BODY + 20), 5u);  // initialised: the body's key
  EXPECT_EQ(get_u32(BODY + 168), 0x2040u);
  EXPECT_EQ(get_u8(BODY + 164), 1u);
  EXPECT_EQ(get_u32(BODY + 240), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + 28), 1u);    // taken
  EXPECT_EQ(get_u32(BODY_POOL + 12), BODY);  // attached() to its owner
  EXPECT_EQ(get_u32(BODY + 4), obj(1));
  put_u32(img.base + VAR, BODY);
  run("BodyDetach", {none_ref(), VAR});
  EXPECT_EQ(var(), BODY);
  put_u32(BODY + 160, 0x5f0000);       // filed under a collision node
  put_u32(obj(1) + 28, 0xffffffff);
  run("BodyDetach", {ref(1), VAR});
  EXPECT_EQ(get_u32(BODY + 160), 0u);  // out of the collision tree
  EXPECT_EQ(get_u32(BODY_POOL + 12), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + 36), BODY);  // back on the free list
  EXPECT_EQ(get_u32(BODY_POOL + 28), 0u);
  EXPECT_EQ(var(), 0u);
  // the flash restarts at 0.2 seconds whatever the argument
  run("Flash", {77});
  EXPECT_EQ(get_u8(0x399c24), 1u);
  EXPECT_EQ(get_f32(0x399230), 0.2f);
  EXPECT_EQ(get_f32(0x399234), 0.2f);
  run("Option", {3});
  EXPECT_EQ(get_u8(0x3998d4), 1u);
  // a missing cue table is logged; a cue the table does not hold is not played; a held one
  // becomes the sound system's effect command, in the IOP command batch
  using sound_test::BATCH0, sound_test::BATCH_PTR, sound_test::BATCH_INDEX;
  put_u32(BATCH_PTR, BATCH0);
  put_u32(BATCH_INDEX, 0);
  put_u32(BATCH0, 0);
  put_string(0x371d30, "no cue table %d\n");
  run("Cue", {5, 9});
  EXPECT_EQ(get_u32(BATCH0), 0u);
  const u32 cues = 0x7f8000, records = 0x7f8100;
  keyed_record(3, 28, 5, {{10001, cues}});
  put_words(cues + 24, {1, records});
  put_words(records + 64, {9, 6});  // the cue's id and its effect mode
  put_f32(records + 72, 0.5f);      // left depth
  // a table that is no object the directory made counts as missing (one line besides the log's)
  guest::res_object_forget(cues);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  run("Cue", {5, 9});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[sound] cue table refused: 007f8000 is no resource object the directory made\n");
  EXPECT_EQ(get_u32(BATCH0), 0u);
  keyed_record(3, 28, 5, {{10001, cues}});
  run("Cue", {5, 8});
  EXPECT_EQ(get_u32(BATCH0), 0u);
  run("Cue", {5, 9});
  ASSERT_EQ(get_u32(BATCH0), 1u);
  const u32 body = BATCH0 + 4 + 8;  // the first record's body
  EXPECT_EQ(get_u32(body), u32(SND_EFFECT));
  EXPECT_EQ(get_u32(body + 4), 6u);
  EXPECT_EQ(get_u16(body + 8), 8191u);
  // renderer n's table under key 2 of a keyed record
  put_u32(guest::N_REQUEST_COUNT, 0);
  run("NAdd", {F(1), F(2), F(3), 4, 5, F(0.5f), 1});
  EXPECT_EQ(get_u32(guest::N_REQUEST_COUNT), 0u);
  keyed_record(3, 4, 5, {{2, 0x7f9000}});
  run("NAdd", {F(1), F(2), F(3), 4, 5, F(0.5f), 1});
  ASSERT_EQ(get_u32(guest::N_REQUEST_COUNT), 1u);
  EXPECT_EQ(get_vec4(guest::N_REQUESTS + 16)[1], 2.0f);
  EXPECT_EQ(get_f32(guest::N_REQUESTS + 32), 0.5f);
  EXPECT_EQ(get_u8(guest::N_REQUESTS + 36), 1u);
}

TEST_F(EffectNatives, EffectObjectsThroughTheTaskCreators) {
  EXPECT_EQ(run1("FxObject", {ref(1), 3, 0, 0, F(2)}), tasks);
  EXPECT_EQ(get_u16(tasks), 19u);
  ASSERT_EQ(sc2_test::live_effects().size(), 1u);
  EXPECT_EQ(sc2_test::live_effects()[0].id, 1);
  EXPECT_EQ(get_u32(get_u32(tasks + 20) + guest::EOBJ_TYPE), 3u);  // effect 3 under the task
  rec_task_detach(ctx, tasks);
  // the camera controller set of the view effect
  put_u32(guest::OBJSLOT_COUNT, 1), put_u32(guest::OBJSLOT_ENTRY0, 0x7fb000);
  EXPECT_EQ(run1("FxView", {F(1), F(2), F(3), F(0), F(0), F(0), 4, F(2)}), tasks);
  EXPECT_EQ(get_u16(tasks), 20u);
  EXPECT_EQ(get_u32(get_u32(tasks + 48) + guest::EOBJ_TYPE), 4u);
}

TEST_F(EffectNatives, RumbleWithFalloff) {
  put_words(0x3ac9b0, {0, obj(1), 0, 1, 1, obj(2), 1, 1});  // keys 0 and 1, pads 0 and 1
  put_u8(0x399a9c, 1);
  put_u8(0x399a9d, 1);
  // the strength of the effect each pad runs (its 10 effect records of 12 bytes), then cleared
  auto strengths = [&] {
    std::vector<f32> out;
    for (u32 pad = 0; pad < 2; ++pad) {
      f32 s = -1.0f;
      for (u32 i = 0; i < 10; ++i) {
        const u32 e = 0x3cfd00 + 120 * pad + 12 * i;
        if (get_f32(e + 4) > 0.0f) s = get_f32(e + 8);
        for (u32 k = 0; k < 12; k += 4) put_u32(e + k, 0);
      }
      out.push_back(s);
    }
    return out;
  };
  put_vec4(obj(1) + 112, {0, 0, 0, 1});
  put_vec4(obj(2) + 112, {10, 0, 0, 1});
  run("Rumble", {0, F(0.8f), F(1.0f), 0, F(0), F(0), F(0), F(5), F(0)});
  EXPECT_EQ(strengths(), (std::vector<f32>{0.8f, 0.8f}));
  run("Rumble", {0, F(0.8f), F(1.0f), 1, F(0), F(0), F(0), F(10), F(0)});
  EXPECT_EQ(strengths(), (std::vector<f32>{0.8f, -1.0f}));  // the second exactly at the edge
  run("Rumble", {0, F(0.8f), F(1.0f), 1, F(5), F(0), F(0), F(10), F(0)});
  EXPECT_EQ(strengths(), (std::vector<f32>{0.4f, 0.4f}));
  put_words(0x3ac9b0, {0, 0, 0, 1, 1, 0, 1, 1});  // slots with pads but no objects
  run("Rumble", {0, F(0.8f), F(1.0f), 0, F(0), F(0), F(0), F(5), F(0)});
  EXPECT_EQ(strengths(), (std::vector<f32>{0.8f, 0.8f}));
}

class GroupNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    setup(MODULE_F, 0x1a85f0);
  }
};

TEST_F(GroupNatives, TallyFlagsAndInstanceWord) {
  expect_bound();
  // the rule as the tally keeps it, then its answer over no engaged objects (a count of 0)
  run("TallyConfig", {F(1.5f), 2, 3, 4});
  EXPECT_EQ(get_f32(TALLY_RULE + TALLY_FACTOR), 1.5f);
  EXPECT_EQ(cells(TALLY_RULE + TALLY_MODE, 3), (std::vector<u32>{2, 3, 4}));
  EXPECT_EQ(run1("TallyApply", {}), 0u) << "mode 2 answers no";
  run("TallyConfig", {F(1.0f), 1, 1, 0});  // by count: threshold 0 >= count 0
  EXPECT_EQ(run1("TallyApply", {}), 1u);
  run("TallyConfig", {F(1.0f), 1, 1, ~0u});
  EXPECT_EQ(run1("TallyApply", {}), 0u);
  put_words(0x389f48, {0, CONTROLLED});
  make(1, 0x389f48);
  put_u8(obj(1) + 4826, 0);
  put_u8(obj(1) + 4827, 3);
  put_u8(obj(1) + 4828, 1);
  put_u8(obj(2) + 4827, 1);
  EXPECT_EQ(run1("Flag4827", {ref(1)}), 3u);
  EXPECT_EQ(run1("Flag4828", {ref(1)}), 1u);
  EXPECT_EQ(run1("Flag4826", {ref(1)}), 0u);
  EXPECT_EQ(run1("Flag4827", {ref(2)}), 0u);  // another class
  EXPECT_EQ(run1("Flag4827", {none_ref()}), 0u);
  put_u32(img.instances[2] + 40, 0x1234);
  EXPECT_EQ(run1("Word40", {ref(2)}), 0x1234u);
  EXPECT_EQ(run1("Word40", {none_ref()}), 0u);
}

}  // namespace effect_natives_test
}  // namespace natives_test
