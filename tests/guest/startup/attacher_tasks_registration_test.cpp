// Every function of the attachment pool, the trigger handlers, the volley and the task-pool tasks
// is reached through ps2_call at each of its guest entries, with a result that shows its own
// work.
#include <functional>

#include "tests/guest/startup/attacher_tasks_test.h"

namespace startup_test {
namespace attacher_tasks_registration_cases {

constexpr u32 W = 0x650000;  // scratch record
constexpr u32 NODE = 0x660000, OBJ = 0x620000, EFFECT = 0x621000, CTRL = 0x630000;
constexpr u32 CTX = 0x670000, ARGS = 0x670100, CMD = 0x670200, INSTANCE = 0x671000;
constexpr u32 VT_TEST = 0x01e80000;

class AttacherTaskRegistration : public AttacherTasksTest {
 protected:
  void SetUp() override {
    AttacherTasksTest::SetUp();
    arena(0x10000);
    // Kind k uses case k mod 10; each constructor stores the test class and the kind.
    for (u32 k = 0; k < 29; ++k) put_u32(ATT_KIND_TABLE + 4 * k, ATT_CASES[k % 10]);
    for (u32 ctor : ATT_CTORS)
      stub_with(ctor, [](GuestContext& c) {
        mem_store32(reg_u32(c, R_A0), VT_TEST);
        mem_store32(reg_u32(c, R_A0) + 12, reg_u32(c, R_A1));
      });
    vobject(W + 0x800, VT_TEST, {8, 12, 16, 20, 24, 28});
    stub_with(slot_fn(W + 0x800, 24),
              [](GuestContext& c) { reg_set_u32(c, R_V0, mem_load32(reg_u32(c, R_A0) + 12)); });
    scene_object(OBJ, {32, 64, 132, 196});
    scene_object(EFFECT, {44});
    task_node = NODE, effect_handle = 5, effect_object = EFFECT;
    controllers = {CTRL};
    put_words(CTX, {CMD, INSTANCE});
    put_u32(CMD + 8, ARGS);
    registry(OBJ, 0);
  }
  u32 fn(u32 slot) { return get_u32(VT_TEST + slot); }
  u32 first_active() { return get_u32(get_u32(ATT_ACTIVE + 4) + 12); }
};

TEST_F(AttacherTaskRegistration, EveryEntryReachesItsFunction) {
  struct Row {
    u32 entry;
    std::function<void()> act, check;
  };
  const Row rows[] = {
      // attachment pool (built first, then used by the rows after it)
      {0x19a270,
       [&] {
         put_u32(ATT_FREE, 9);
         call<void>(0x19a270);
       },
       [&] { EXPECT_EQ(get_u32(ATT_FREE), 0u); }},
      {0x19a2b0, [&] { call<void>(0x19a2b0, ATT_SLOTS); },
       [&] { EXPECT_EQ(get_u32(ATT_FREE), 1u); }},
      {0x19a210, [&] { call<void>(0x19a210); },
       [&] {
         EXPECT_EQ(get_u32(ATT_FREE), 32u);
         EXPECT_EQ(get_u8(G_ATT_READY), 1);
       }},
      {0x19a400, [&] { EXPECT_EQ(call<u32>(0x19a400, OBJ, 3, W, W, 0u), 1u); },
       [&] {
         EXPECT_EQ(get_u32(ATT_ACTIVE), 1u);
         EXPECT_EQ(last(fn(8)).a[1], OBJ);
       }},
      {0x19a300, [&] { call<void>(0x19a300, 0.5f); },
       [&] {
         EXPECT_EQ(get_f32(G_ATT_CLOCK), 0.5f);
         EXPECT_EQ(count(fn(16)), 1u);
       }},
      {0x19a3a0, [&] { call<void>(0x19a3a0, 7u); }, [&] { EXPECT_EQ(last(fn(20)).a[1], 7u); }},
      {0x19a800, [&] { call<void>(0x19a800, 8u); }, [&] { EXPECT_EQ(last(fn(28)).a[1], 8u); }},
      {0x19a4c0,
       [&] {
         put_u32(first_active() + 4, OBJ);
         call<void>(0x19a4c0, OBJ, 3);
       },
       [&] { EXPECT_EQ(get_u8(first_active() + 8), 1); }},
      {0x19a550,
       [&] {
         put_u8(first_active() + 8, 0);
         call<void>(0x19a550);
       },
       [&] { EXPECT_EQ(get_u8(first_active() + 8), 1); }},
      {0x19a5d0, [&] { EXPECT_NE(call<u32>(0x19a5d0, 4), 0u); },
       [&] { EXPECT_EQ(get_u32(ATT_ACTIVE), 2u); }},
      {0x19a5a0, [&] { call<void>(0x19a5a0, get_u32(ATT_ACTIVE + 4)); },
       [&] {
         EXPECT_EQ(get_u32(ATT_ACTIVE), 1u);
         EXPECT_EQ(count(fn(12)), 1u);
       }},
      {0x19a6c0, [&] { call<void>(0x19a6c0, get_u32(ATT_ACTIVE + 4)); },
       [&] { EXPECT_EQ(get_u32(ATT_ACTIVE), 0u); }},
      {0x19a860, [&] { EXPECT_EQ(call<u32>(0x19a860, W), W); },
       [&] { EXPECT_EQ(get_u32(W), VT_ATTACHER); }},
      {0x19a920, [&] { EXPECT_EQ(call<u32>(0x19a920, 0u, 24), 2u); }, [] {}},
      {0x19a880,
       [&] {
         put_u32(W + 0x800 + 12, 3);
         call<void>(0x19a880, W + 0x800, OBJ);
       },
       [&] { EXPECT_EQ(get_u32(OBJ + 464), 4u); }},
      {0x19a9c0, [&] { EXPECT_EQ(call<u32>(0x19a9c0, W, 12u), W); },
       [&] { EXPECT_EQ(get_u32(W + 12), 12u); }},
      {0x19a740, [&] { EXPECT_EQ(call<u32>(0x19a740, 1u, 2u, W, 0u, 0.0f, 0.0f, 0.0f), 0u); },
       [&] { EXPECT_EQ(count(AT_SOUND_PLAY), 1u); }},
      // trigger handlers
      {0x19af80,
       [&] {
         put_words(0x35e170, {0x3004, 0, 0});
         call<void>(0x19af80);
       },
       [&] { EXPECT_EQ(get_u32(0x35e170 + 8), 0x19b250u); }},
      {0x19b080,
       [&] {
         // Keyed table 3 holds group 0, whose property 9000 names definition W + 0x400.
         put_words(W + 0x100, {16, 0, 1, 9000, 0, 0, W + 0x200});
         put_u32(W + 0x200 + 20, W + 0x400);
         keyed_directory(3, W + 0x300, {W + 0x100});
         EXPECT_EQ(call<u32>(0x19b080), 1u);
       },
       [&] {
         EXPECT_EQ(get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_LIB_COUNT), 1u);
         EXPECT_EQ(get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_LIBS), W + 0x400);
       }},
      {0x19b200, [&] { EXPECT_EQ(call<u32>(0x19b200, CTX), 0u); }, [] {}},
      {0x19b250,
       [&] {
         put_words(ARGS, {0, 3, 4});
         EXPECT_EQ(call<u32>(0x19b250, CTX), 1u);
       },
       [&] { EXPECT_EQ(last(AT_REC_TASK_SOUND_START).a[0], OBJ); }},
      {0x19b210,
       [&] {
         tally = 2;
         put_words(ARGS, {9, 0});
         EXPECT_EQ(call<u32>(0x19b210, CTX), 0u);
       },
       [&] { EXPECT_EQ(last(AT_GROUP_TALLY_APPLY).a[0], INSTANCE); }},
      {0x19b520, [&] { EXPECT_EQ(call<u32>(0x19b520, INSTANCE, 9u, 0), 0u); },
       [&] { EXPECT_EQ(count(AT_GROUP_TALLY_APPLY), 1u); }},
      {0x19b560, [&] { EXPECT_EQ(call<u32>(0x19b560, 0, 2), 1u); }, [] {}},
      {0x19b430, [&] { EXPECT_EQ(call<u32>(0x19b430, 5, 0u, 1.0f), 0u); }, [] {}},
      {0x19b330, [&] { EXPECT_EQ(call<u32>(0x19b330, INSTANCE, 0, 0u, 1.0f), 0u); }, [] {}},
      {0x19b4c0, [&] { EXPECT_EQ(call<u32>(0x19b4c0, INSTANCE, 0, 0u, 0), 0u); }, [] {}},
      // volley
      {0x19ab10,
       [&] {
         put_vec4(W + 0x100, {0.0f, 0.0f, 0.0f, 0.0f});
         put_vec4(OBJ + 112, {1.0f, 0.0f, 0.0f, 1.0f});
         put_vec4(EFFECT + 112, {5.0f, 0.0f, 0.0f, 1.0f});
         put_words(W, {EFFECT, OBJ});
         call<void>(0x19ab10, W + 0x100, 2, W, 0u);
       },
       [&] { EXPECT_EQ(get_u32(W), OBJ); }},
      {0x19ac30, [&] { call<void>(0x19ac30, OBJ, 1, 1, W, 0u, 5, 1.0f, 1.0f, 1.0f); },
       [&] { EXPECT_EQ(count(AT_POOL384_COLLECT_CYLINDER), 1u); }},
      // effect tasks
      {0x19b7e0, [&] { EXPECT_EQ(call<u32>(0x19b7e0, OBJ, 1, 0, 0, 1.0f), NODE); },
       [&] { EXPECT_EQ(get_u16(NODE), 19u); }},
      {0x19bae0, [&] { EXPECT_EQ(call<u32>(0x19bae0, W, W, 1, 1.0f), NODE); },
       [&] { EXPECT_EQ(get_u16(NODE), 20u); }},
      {0x19ba90,
       [&] {
         put_u32(NODE + 48, EFFECT);
         call<void>(0x19ba90, NODE);
       },
       [&] { EXPECT_EQ(get_u32(NODE + 48), 0u); }},
      {0x19b600,
       [&] {
         put_u8(CTRL + 3860, 8);
         call<void>(0x19b600, NODE, 0.1f);
       },
       [&] { EXPECT_EQ(count(AT_FX_VIEW_DRAW), 1u); }},
      {0x19b6a0,
       [&] {
         put_u32(NODE + 12, OBJ), put_u32(NODE + 20, EFFECT);
         put_f32(NODE + 28, 5.0f);
         put_f32(NODE + 32, 0.0f);
         call<void>(0x19b6a0, NODE, 0.5f);
       },
       [&] { EXPECT_EQ(get_f32(NODE + 32), 0.5f); }},
      {0x19b970,
       [&] {
         put_f32(NODE + 20, 1.0f), put_f32(NODE + 24, 2.0f);
         call<void>(0x19b970, NODE, 0.5f);
       },
       [&] { EXPECT_EQ(get_f32(NODE + 24), 2.5f); }},
      {0x19c490,
       [&] {
         put_f32(NODE + 20, 0.0f), put_f32(NODE + 24, 1.0f);
         call<void>(0x19c490, NODE, 0.5f);
       },
       [&] { EXPECT_EQ(last(AT_FXA_PARAM_SET).f[0], 0.5f); }},
      {0x19c570,
       [&] {
         put_f32(NODE + 20, 0.0f), put_f32(NODE + 24, 4.0f);
         call<void>(0x19c570, NODE, 1.0f);
       },
       [&] { EXPECT_EQ(last(AT_FXA_PARAM_SET).f[0], 0.75f); }},
      // motion, view-timeout and proximity tasks
      {0x19bc60,
       [&] {
         put_u8(NODE + 2, 0);
         call<void>(0x19bc60, NODE);
       },
       [&] { EXPECT_EQ(get_u8(NODE + 2), 1); }},
      {0x19bc80,
       [&] {
         put_u32(NODE + 12, OBJ), put_f32(NODE + 20, 0.0f);
         call<void>(0x19bc80, NODE, 0.5f);
       },
       [&] { EXPECT_EQ(get_f32(NODE + 20), 0.5f); }},
      {0x19c630, [&] { EXPECT_EQ(call<u32>(0x19c630, NODE, OBJ, 0u, 1.0f), NODE); },
       [&] { EXPECT_EQ(get_u16(NODE), 23u); }},
      {0x19c860, [&] { EXPECT_EQ(call<u32>(0x19c860, OBJ, 0u, 1.0f), NODE); },
       [&] { EXPECT_EQ(last(AT_REC_TASK_ATTACH).a[1], OBJ); }},
      {0x19c6d0,
       [&] {
         put_f32(NODE + 28, 0.0f);
         call<void>(0x19c6d0, NODE, 0.1f);
       },
       [&] { EXPECT_EQ(get_u8(NODE + 2) & 1, 1); }},
      {0x19c8f0, [&] { call<void>(0x19c8f0, NODE, W, 0u, 0u, OBJ, 2.0f); },
       [&] { EXPECT_EQ(get_f32(NODE + 48), 4.0f); }},
      {0x19cb40, [&] { EXPECT_EQ(call<u32>(0x19cb40, W, 0u, 0u, OBJ, 3.0f), NODE); },
       [&] { EXPECT_EQ(get_u16(NODE), 28u); }},
      {0x19c9a0,
       [&] {
         put_vec4(OBJ + 112, {100.0f, 0.0f, 0.0f, 1.0f});
         put_u8(NODE + 60, 1);
         call<void>(0x19c9a0, NODE, 0.1f);
       },
       [&] { EXPECT_EQ(get_u8(NODE + 60), 0); }},  // left; the call finds no script
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << r.entry);
    ASSERT_NE(guest_function_find(r.entry), nullptr);
    log.clear();
    r.act();
    r.check();
  }
}

TEST_F(AttacherTaskRegistration, TwinHandlersShareTheirBodies) {
  const std::vector<std::vector<u32>> twins = {{0x19b120, 0x19b1a0, 0x19b2d0},
                                               {0x19b140, 0x19b1c0, 0x19b2f0},
                                               {0x19b160, 0x19b1e0, 0x19b310},
                                               {0x19b180, 0x19b230}};
  put_words(INSTANCE + 12, {W});
  put_words(W, {0, 0, 0, 0, OBJ});  // participant 0: object OBJ, not a health-holding class
  for (const auto& group : twins) {
    for (u32 entry : group) {
      SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << entry);
      EXPECT_EQ(guest_function_find(entry), guest_function_find(group[0]));
      put_words(ARGS, {0, 6, 0});  // no seventh comparison: every condition answers 0
      EXPECT_EQ(call<u32>(entry, CTX), 0u);
    }
  }
  // the shared store of 0 into +20
  for (u32 entry : {0x19c480u, 0x19c560u, 0x24b890u}) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << entry);
    put_words(W, {1, 2, 3, 4, 5, 6, 7});
    call<void>(entry, W);
    EXPECT_EQ(get_u32(W + 20), 0u);
    EXPECT_EQ(get_u32(W + 16), 5u);
    EXPECT_EQ(get_u32(W + 24), 7u);
  }
}

}  // namespace attacher_tasks_registration_cases
}  // namespace startup_test
