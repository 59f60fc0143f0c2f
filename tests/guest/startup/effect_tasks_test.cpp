// The effect tasks: creators, stop method and steps.
#include <cfloat>

#include "tests/guest/startup/attacher_tasks_test.h"

namespace startup_test {
namespace effect_tasks_cases {

constexpr u32 GROUNDFX_START = 0x19b7e0, ANCHORFX_START = 0x19bae0, ANCHORFX_STOP = 0x19ba90;
constexpr u32 VIEWFX_STEP = 0x19b600, GROUNDFX_STEP = 0x19b6a0, ANCHORFX_STEP = 0x19b970,
              FADE_STEP = 0x19c490, RECFADE_STEP = 0x19c570;

constexpr u32 NODE = 0x660000, OWNER = 0x620000, EFFECT = 0x621000, PLAYER = 0x622000;
constexpr u32 CTRL = 0x630000, CTRL_B = 0x632000, OFFSET = 0x640000, ROTATION = 0x640010;
constexpr u32 OWNER_FADE_DONE = 64, EFFECT_SET_ITEM = 44;

class EffectTasks : public AttacherTasksTest {
 protected:
  void SetUp() override {
    AttacherTasksTest::SetUp();
    scene_object(OWNER, {OWNER_FADE_DONE});
    scene_object(EFFECT, {EFFECT_SET_ITEM});
    put_vec4(OWNER + 112, {1.0f, 2.0f, 3.0f, 1.0f});
    put_vec4(OWNER + 128, {0.0f, 0.0f, 0.5f, 0.0f});
    put_u32(OWNER + 36, 17);  // world item
    put_vec4(EFFECT + 112, {-5.0f, -5.0f, -5.0f, 1.0f});
    put_u8(NODE + 2, 0x85);  // free: the remove bit and others left over
    task_node = NODE;
    effect_handle = 0x33, effect_object = EFFECT;
    controllers = {CTRL};
  }
  u8 flags() { return get_u8(NODE + 2); }
  bool removing() { return (flags() & TASK_REMOVE) != 0; }
  // The node's header after a start: the class's table and kind, in use, no links.
  void expect_started(u32 vtable, u16 kind) {
    EXPECT_EQ(get_u32(NODE + TASK_VTABLE), vtable);
    EXPECT_EQ(get_u16(NODE), kind);
    EXPECT_EQ(flags(), 0x86);
    EXPECT_EQ(get_u32(NODE + 4), 0u);
    EXPECT_EQ(get_u32(NODE + 8), 0u);
  }
};

// ---- ground effect ----

TEST_F(EffectTasks, GroundEffectStartsWithItsSoundAndAttachesToTheOwner) {
  put_words(NODE + 4, {9, 9, 9});
  EXPECT_EQ(call<u32>(GROUNDFX_START, OWNER, 12, 5, 6, 2.5f), NODE);
  expect_started(VT_TASK_GROUNDFX, 19);
  EXPECT_EQ(get_u32(NODE + 12), 0u);  // the attach sets the owner
  EXPECT_EQ(get_u32(NODE + 20), EFFECT);
  EXPECT_EQ(get_u32(NODE + 24), 0u);
  EXPECT_EQ(get_f32(NODE + 28), 2.5f);
  EXPECT_EQ(get_f32(NODE + 32), 0.0f);
  const Call h = last(AT_HANDLE_CREATE);
  EXPECT_EQ(h.a[0], 12u);
  EXPECT_EQ(h.a[1], OWNER + 112);
  EXPECT_EQ(h.a[2], OWNER + 128);
  EXPECT_EQ(h.a[3], 17u);
  EXPECT_EQ(h.a[4], 1u);
  EXPECT_EQ(h.f[0], -1.0f);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].position, (std::array<f32, 4>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(sounds[0].bank, 5u);
  EXPECT_EQ(sounds[0].event, 6u);
  EXPECT_EQ(sounds[0].word16, 0u);
  EXPECT_EQ(sounds[0].flag, 1);
  const Call a = last(AT_REC_TASK_ATTACH);
  EXPECT_EQ(a.a[0], NODE);
  EXPECT_EQ(a.a[1], OWNER);
  EXPECT_EQ(order({AT_HANDLE_CREATE, AT_SOUND_PLAY, AT_REC_TASK_ATTACH}),
            (std::vector<u32>{AT_HANDLE_CREATE, AT_SOUND_PLAY, AT_REC_TASK_ATTACH}));
}

TEST_F(EffectTasks, GroundEffectWithoutNodeObjectOrSound) {
  // A sound needs both ids.
  for (auto [bank, event] : {std::pair{0, 6}, std::pair{5, 0}}) {
    sounds.clear();
    EXPECT_EQ(call<u32>(GROUNDFX_START, OWNER, 12, bank, event, 1.0f), NODE);
    EXPECT_TRUE(sounds.empty());
  }
  // No free node: nothing is created.
  log.clear();
  task_node = 0;
  EXPECT_EQ(call<u32>(GROUNDFX_START, OWNER, 12, 5, 6, 1.0f), 0u);
  EXPECT_EQ(count(AT_HANDLE_CREATE), 0u);
  // No effect object: the node stays free, no sound, no attach.
  task_node = NODE;
  effect_object = 0;
  put_u8(NODE + 2, 0x85), put_u16(NODE, 3);
  log.clear(), sounds.clear();
  EXPECT_EQ(call<u32>(GROUNDFX_START, OWNER, 12, 5, 6, 1.0f), 0u);
  EXPECT_EQ(flags(), 0x85);
  EXPECT_EQ(get_u16(NODE), 3u);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(count(AT_REC_TASK_ATTACH), 0u);
}

class GroundStep : public EffectTasks {
 protected:
  void SetUp() override {
    EffectTasks::SetUp();
    call<u32>(GROUNDFX_START, OWNER, 12, 0, 0, 1.0f);
    put_u32(NODE + 12, OWNER);  // as the attach does
    stub_with(AT_COLL_QUERY_SEGMENT_EX, [this](GuestContext& c) {
      const u32 q = reg_u32(c, R_A1);
      pool = reg_u32(c, R_A0);
      start = get_vec4(q), end = get_vec4(q + 16), dir = get_vec4(q + 32);
      words = {mem_load32(q + 60), mem_load32(q + 64), mem_load32(q + 68), mem_load32(q + 72),
               mem_load32(q + 76), mem_load32(q + 80)};
      mem_store32(q + 148, ground_hit);
      mem_storef(q + 128, ground_t);
    });
  }
  u32 pool = 0;
  test::Vec4 start{}, end{}, dir{};
  std::array<u32, 6> words{};
};

TEST_F(GroundStep, TheEffectIsPutOnTheGroundUnderItsOwner) {
  ground_hit = 1, ground_t = 0.5f;
  call<void>(GROUNDFX_STEP, NODE, 0.25f);
  EXPECT_EQ(get_f32(NODE + 32), 0.25f);
  EXPECT_EQ(pool, AT_COLLISION_BODIES);
  EXPECT_EQ(start, (test::Vec4{1.0f, 2.0f, 4.0f, 1.0f}));
  EXPECT_EQ(end[0], 1.0f);
  EXPECT_EQ(end[1], 2.0f);
  EXPECT_EQ(end[2], -296.0f);
  EXPECT_EQ(dir[0], 0.0f);
  EXPECT_EQ(dir[1], 0.0f);
  EXPECT_EQ(dir[2], -300.0f);
  EXPECT_EQ(words, (std::array<u32, 6>{0, 0, 8, 0, 160, u32(-1)}));
  // Placed at start + direction x t, then turned as its owner.
  EXPECT_EQ(get_vec4(EFFECT + 112), (test::Vec4{1.0f, 2.0f, -146.0f, 1.0f}));
  ASSERT_EQ(matrices[EFFECT].size(), 2u);
  EXPECT_EQ(matrices[EFFECT][1][3], (test::Vec4{1.0f, 2.0f, -146.0f, 1.0f}));
  EXPECT_NE(matrices[EFFECT][1][0], (test::Vec4{1.0f, 0.0f, 0.0f, 0.0f}));  // rotated by 0.5
  EXPECT_FALSE(removing());
}

TEST_F(GroundStep, WithoutGroundTheEffectKeepsItsPlaceWhileItsTimeRuns) {
  ground_hit = 0, ground_t = 0.5f;
  for (u32 i = 0; i < 3; ++i) call<void>(GROUNDFX_STEP, NODE, 0.25f);
  EXPECT_EQ(get_f32(NODE + 32), 0.75f);
  EXPECT_EQ(count(AT_COLL_QUERY_SEGMENT_EX), 3u);
  EXPECT_TRUE(matrices[EFFECT].empty());
  EXPECT_EQ(get_vec4(EFFECT + 112), (test::Vec4{-5.0f, -5.0f, -5.0f, 1.0f}));
  // Elapsed equal to the duration still runs; beyond it the effect is stopped.
  call<void>(GROUNDFX_STEP, NODE, 0.25f);
  EXPECT_FALSE(removing());
  EXPECT_EQ(count(AT_COLL_QUERY_SEGMENT_EX), 4u);
  call<void>(GROUNDFX_STEP, NODE, 0.25f);
  EXPECT_TRUE(removing());
  EXPECT_EQ(count(AT_COLL_QUERY_SEGMENT_EX), 4u);
  const Call r = last(AT_HANDLE_RELEASE_BY_OBJECT);
  EXPECT_EQ(r.a[0], EFFECT);
  EXPECT_EQ(r.a[1], 1u);
}

// ---- anchored effect ----

TEST_F(EffectTasks, AnchoredEffectStartsAtTheControllersPointForTheFirstPlayer) {
  registry(0, PLAYER, false, true);
  put_vec4(CTRL + CTRL_VEC_A, {1.0f, 2.0f, 3.0f, 7.0f});
  put_vec4(CTRL + CTRL_VEC_B, {10.0f, 20.0f, 30.0f, 9.0f});
  put_u32(CTRL + CTRL_EFFECT_WORD, 0x2a);
  put_vec4(OFFSET, {0.5f, 0.25f, 2.0f, 1.0f});
  test::Vec4 start_seen{};
  stub_with(AT_HANDLE_CREATE, [this, &start_seen](GuestContext& c) {
    start_seen = get_vec4(reg_u32(c, R_A1));
    reg_set_u32(c, R_V0, effect_handle);
  });
  EXPECT_EQ(call<u32>(ANCHORFX_START, OFFSET, ROTATION, 44, 3.0f), NODE);
  EXPECT_EQ(start_seen, (test::Vec4{11.0f, 22.0f, 33.0f, 7.0f}));
  const Call h = last(AT_HANDLE_CREATE);
  EXPECT_EQ(h.a[0], 44u);
  EXPECT_EQ(h.a[2], ROTATION);
  EXPECT_EQ(h.a[3], 0x2au);
  EXPECT_EQ(h.a[4], 1u);
  EXPECT_EQ(h.f[0], -1.0f);
  EXPECT_EQ(last(AT_OBJSLOT_GET).a[0], 0u);
  expect_started(VT_TASK_ANCHORFX, 20);
  EXPECT_EQ(get_vec4(NODE + 32), (test::Vec4{0.5f, 0.25f, 2.0f, 1.0f}));
  EXPECT_EQ(get_u32(NODE + 48), EFFECT);
  EXPECT_EQ(get_f32(NODE + 20), 3.0f);
  EXPECT_EQ(get_f32(NODE + 24), 0.0f);
  EXPECT_EQ(last(AT_REC_TASK_ATTACH).a[1], PLAYER);
  // Without a node or an effect object there is no task.
  task_node = 0;
  EXPECT_EQ(call<u32>(ANCHORFX_START, OFFSET, ROTATION, 44, 3.0f), 0u);
  task_node = NODE, effect_object = 0;
  log.clear();
  EXPECT_EQ(call<u32>(ANCHORFX_START, OFFSET, ROTATION, 44, 3.0f), 0u);
  EXPECT_EQ(count(AT_REC_TASK_ATTACH), 0u);
}

class AnchorStep : public EffectTasks {
 protected:
  void SetUp() override {
    EffectTasks::SetUp();
    // The controller's frame: no rotation, placed at (100, 200, 300).
    put_mat4(CTRL + CTRL_FRAME, {{{1.0f, 0.0f, 0.0f, 0.0f},
                                  {0.0f, 1.0f, 0.0f, 0.0f},
                                  {0.0f, 0.0f, 1.0f, 0.0f},
                                  {100.0f, 200.0f, 300.0f, 1.0f}}});
    put_u32(CTRL + CTRL_EFFECT_WORD, 0x2b);
    put_vec4(OFFSET, {1.0f, 2.0f, 3.0f, 0.0f});
  }
  void start(f32 duration) {
    call<u32>(ANCHORFX_START, OFFSET, ROTATION, 44, duration);
    log.clear();
  }
};

TEST_F(AnchorStep, AnUnlimitedEffectFollowsTheControllersFrameUntilStopped) {
  start(0.0f);
  for (u32 i = 0; i < 3; ++i) {
    call<void>(ANCHORFX_STEP, NODE, 10.0f);
    EXPECT_FALSE(removing());
  }
  EXPECT_EQ(get_f32(NODE + 24), 30.0f);
  EXPECT_EQ(get_vec4(EFFECT + 112), (test::Vec4{101.0f, 202.0f, 303.0f, 1.0f}));
  const auto item = calls(object_slot(EFFECT, EFFECT_SET_ITEM));
  ASSERT_EQ(item.size(), 3u);
  EXPECT_EQ(item[0].a[0], EFFECT);
  EXPECT_EQ(item[0].a[1], 0x2bu);
  call<void>(ANCHORFX_STOP, NODE);
  EXPECT_TRUE(removing());
  EXPECT_EQ(get_u32(NODE + 48), 0u);
  EXPECT_EQ(last(AT_HANDLE_RELEASE_BY_OBJECT).a[0], EFFECT);
  EXPECT_EQ(last(AT_HANDLE_RELEASE_BY_OBJECT).a[1], 1u);
  // Once stopped, the step only counts time.
  log.clear();
  call<void>(ANCHORFX_STEP, NODE, 1.0f);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(get_f32(NODE + 24), 31.0f);
}

TEST_F(AnchorStep, ALimitedEffectEndsOnceItsTimeIsExceeded) {
  start(1.0f);
  call<void>(ANCHORFX_STEP, NODE, 0.5f);
  call<void>(ANCHORFX_STEP, NODE, 0.5f);  // at the limit: still placed
  EXPECT_FALSE(removing());
  EXPECT_EQ(count(object_slot(EFFECT, EFFECT_SET_ITEM)), 2u);
  call<void>(ANCHORFX_STEP, NODE, 0.5f);
  EXPECT_TRUE(removing());
  EXPECT_EQ(last(AT_HANDLE_RELEASE_BY_OBJECT).a[0], EFFECT);
  EXPECT_EQ(count(object_slot(EFFECT, EFFECT_SET_ITEM)), 2u);
}

// ---- view effect ----

TEST_F(EffectTasks, ViewEffectDrawsForEveryControllerThatAsksForIt) {
  put_u8(NODE + 2, 0x02);
  controllers = {CTRL, CTRL_B};
  put_u8(CTRL + CTRL_FLAGS, 0x08);
  put_u8(CTRL_B + CTRL_FLAGS, 0xf7);
  for (u32 i = 0; i < 7; ++i) put_f32(NODE + 48 + 4 * i, 1.5f + f32(i));
  call<void>(VIEWFX_STEP, NODE, 0.1f);
  ASSERT_EQ(count(AT_FX_VIEW_DRAW), 1u);
  const Call d = last(AT_FX_VIEW_DRAW);
  EXPECT_EQ(d.a[0], NODE + 32);
  EXPECT_EQ(d.a[1], CTRL);
  EXPECT_EQ(view_draws[0], (std::array<f32, 7>{1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f}));
  EXPECT_FALSE(removing());
  controllers.clear();
  call<void>(VIEWFX_STEP, NODE, 0.1f);
  EXPECT_EQ(count(AT_FX_VIEW_DRAW), 1u);
}

// ---- fades ----

TEST_F(EffectTasks, FadesLowerTheirParameterAndEndWithTheirCall) {
  struct Case {
    u32 entry;
    u32 end_call;
    u32 param;  // what the strand fade is given as its second key
  };
  const Case cases[] = {{FADE_STEP, object_slot(OWNER, OWNER_FADE_DONE), 0},
                        {RECFADE_STEP, AT_REC_HANDLE_NOTIFY, 0x77}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry);
    log.clear();
    put_u8(NODE + 2, 0x02);
    put_u32(NODE + 12, OWNER);
    put_f32(NODE + 20, 0.0f), put_f32(NODE + 24, 2.0f);
    put_u32(NODE + 28, 0x10005), put_u32(NODE + 32, 0x77);
    call<void>(k.entry, NODE, 0.5f);
    call<void>(k.entry, NODE, 1.0f);
    const auto levels = calls(AT_FXA_PARAM_SET);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].a[0], 0x10005u);
    EXPECT_EQ(levels[0].a[1], k.param);
    EXPECT_EQ(levels[0].f[0], 0.75f);
    EXPECT_EQ(levels[1].f[0], 0.25f);
    EXPECT_EQ(count(k.end_call), 0u);
    EXPECT_FALSE(removing());
    call<void>(k.entry, NODE, 1.0f);  // past the end: clamped to 1
    EXPECT_EQ(last(AT_FXA_PARAM_SET).f[0], 0.0f);
    ASSERT_EQ(count(k.end_call), 1u);
    if (k.entry == FADE_STEP) {
      EXPECT_EQ(last(k.end_call).a[0], OWNER);
    } else {
      EXPECT_EQ(last(k.end_call).a[0], 0x10005u);
      EXPECT_EQ(last(k.end_call).a[1], 0x77u);
    }
    EXPECT_TRUE(removing());
  }
}

TEST_F(EffectTasks, AZeroDurationEndsAtOnceAndAVanishedParameterEndsQuietly) {
  const u32 end_calls[] = {object_slot(OWNER, OWNER_FADE_DONE), AT_REC_HANDLE_NOTIFY};
  const u32 entries[] = {FADE_STEP, RECFADE_STEP};
  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    log.clear();
    put_u8(NODE + 2, 0x02), put_u32(NODE + 12, OWNER);
    put_f32(NODE + 20, 0.0f), put_f32(NODE + 24, 0.0f);
    param_result = 1;
    call<void>(entries[i], NODE, 0.0f);  // 0 / 0 gives the largest float: t = 1
    EXPECT_EQ(last(AT_FXA_PARAM_SET).f[0], 0.0f);
    EXPECT_EQ(count(end_calls[i]), 1u);
    EXPECT_TRUE(removing());

    log.clear();
    put_u8(NODE + 2, 0x02);
    put_f32(NODE + 20, -3.0f), put_f32(NODE + 24, 2.0f);  // below 0: clamped to 0
    param_result = 0;
    call<void>(entries[i], NODE, 1.0f);
    EXPECT_EQ(last(AT_FXA_PARAM_SET).f[0], 1.0f);
    EXPECT_EQ(count(end_calls[i]), 0u);
    EXPECT_TRUE(removing());
  }
}

}  // namespace effect_tasks_cases
}  // namespace startup_test
