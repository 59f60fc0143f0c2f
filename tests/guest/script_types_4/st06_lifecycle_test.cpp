// ScriptType06 on a real controlled object: its initialisation over the controlled object's,
// its update after the controlled object's (velocity, idle timer, message delivery) and its kill,
// one object taken through the three end to end.
#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "tests/guest/controlled_objects/co_update_fixture.h"

namespace co_update_test {
namespace st06_lifecycle_test {

constexpr u32 CO2 = lobj_test::OBJ2, NAME = lobj_test::TEXT;
constexpr u32 FN_RESOURCE = 0x0f9000, MSG = 0x792000;
constexpr u32 COMPONENT = 0x793000, STATE_RECORD = 0x793100, STATES = 0x793200, STATE_OBJECT = 0x794000;
constexpr u32 IMG_B = 0x7a2003;

class St06Life : public CoUpdateTest {
 protected:
  void SetUp() override {
    CoUpdateTest::SetUp();
    put_words(ST06_CLASS, {ST06_CLASS_NAME, COB_CLASS});
    // The class's table (game data): the large object's recorders, the class's own death
    // operation at +160, and a resource operation that keeps the kind resource as the object's
    // resource table.
    for (u32 s = 0; s < 0x220; s += 4) put_u32(ST06_VTABLE + s, get_u32(LO_VTABLE_ADDRESS + s));
    put_u32(ST06_VTABLE + ST06_SLOT_DIE, 0x2b4100);
    put_u32(ST06_VTABLE + LO_SLOT_RESOURCE, FN_RESOURCE);
    on_call(FN_RESOURCE, [](GuestContext& c) { mem_store32(reg_u32(c, R_A0) + LO_MODEL_TABLE, reg_u32(c, R_A1)); });
    // OBJ becomes a ScriptType06 standing where the fixture placed it, on the fixture's model.
    st06_ctor(ctx, OBJ);
    large(OBJ, {0, 0, 0, 1});
    put_u32(OBJ + COB_DEFINITION, CO_DEF);
    put_f32(OBJ + COB_SECTOR_SIZE, 100.0f);
    put_u32(OBJ + COB_TARGET_LINK, CO_LINK);
    st06_queue_clear(ctx, OBJ);
  }
  // The object's movement component in state `code`; its current state object is returned.
  u32 component_state(u32 o, u32 code) {
    put_u32(o + LO_COMPONENT, COMPONENT);
    put_u32(COMPONENT + 52, STATE_RECORD);
    put_words(STATE_RECORD + 4, {1, code});
    put_u32(COMPONENT + 84, STATES);
    put_u32(STATES + 4, STATE_OBJECT);
    return STATE_OBJECT;
  }
  // How often event 279 was raised on `o` (the controlled object's update raises others).
  size_t raised_279(u32 o) {
    size_t n = 0;
    for (const auto& op : ops_of(o, ST06_SLOT_RAISE)) n += op.a[0] == ST06_IDLE_EVENT ? 1 : 0;
    return n;
  }
};

TEST_F(St06Life, UpdateEstimatesVelocityAfterTheControlledObjectsUpdate) {
  struct Case {
    f32 step;
    f32 expect[3];
  } cases[] = {{0.5f, {2.0f, -4.0f, 6.0f}}, {0.0f, {0, 0, 0}}, {-1.0f, {0, 0, 0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.step);
    put_vec4(OBJ + GOBJ_MATRIX + 48, {1.5f, -2.0f, 3.5f, 1.0f});
    put_vec4(OBJ + ST06_PREV_TRANSLATION, {0.5f, 0.0f, 0.5f, 9.0f});
    put_f32(OBJ + CO_FACING_DIR + 4, 0.0f);
    ctx.vf[4].f[3] = 7.0f;
    call<void>(0x2b48a0, OBJ, k.step);
    EXPECT_EQ(get_f32(OBJ + CO_FACING_DIR + 4), -1.0f) << "the controlled object's update ran";
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_f32(OBJ + ST06_VELOCITY + 4 * i), k.expect[i]);
    // a stored estimate carries VU0's leftover w lane; none is stored as zero
    EXPECT_EQ(get_f32(OBJ + ST06_VELOCITY + 12), k.step > 0.0f ? 7.0f : 0.0f);
    EXPECT_EQ(get_f32(OBJ + ST06_PREV_TRANSLATION), 1.5f);
    EXPECT_EQ(get_f32(OBJ + ST06_PREV_TRANSLATION + 12), 1.0f);
  }
}

TEST_F(St06Life, IdleTimerRaisesEvent279OnlyAboveFifteen) {
  struct Case {
    f32 timer, step;
    bool phase3;
    f32 expect;
    u8 idle;
  } cases[] = {{14.5f, 0.5f, false, 15.0f, 0}, {14.75f, 0.5f, false, 15.25f, 1},
               {20.0f, 1.0f, true, 0.0f, 0},   {10.0f, 1.0f, false, 11.0f, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.timer);
    const u32 state = component_state(OBJ, k.phase3 ? 22 : 21);
    put_u32(state + ST06_STATE22_PHASE, 3);  // phase 3 counts in state 22 only
    put_f32(OBJ + ST06_IDLE_TIMER, k.timer);
    ops.clear();
    call<void>(0x2b48a0, OBJ, k.step);
    EXPECT_EQ(get_f32(OBJ + ST06_IDLE_TIMER), k.expect);
    EXPECT_EQ(get_u8(OBJ + ST06_IDLE), k.idle);
    EXPECT_EQ(raised_279(OBJ), k.idle);
  }
}

TEST_F(St06Life, TheUpdateDeliversTheTenQueuedMessages) {
  const u32 target = cand(0, {1, 0, 0, 1}, false);  // a plain object always receives
  for (u32 i = 0; i < 11; ++i) {
    put_words(MSG + 64 * i, {0xdead0000, 0x00ff00ee, 1, 2, 3, 4, 5, 6});
    put_words(MSG + 64 * i + ST06_MSG_PAYLOAD, {100 * i, 100 * i + 1, 100 * i + 2, 100 * i + 3});
    call<void>(0x2b4730, OBJ, target, MSG + 64 * i);
  }
  EXPECT_EQ(get_u32(OBJ + ST06_QUEUE_COUNT), 10u);
  call<void>(0x2b48a0, OBJ, 0.0f);
  const auto delivered = ops_of(target, ST06_SLOT_RECEIVE);
  ASSERT_EQ(delivered.size(), 10u);
  for (u32 i = 0; i < 10; ++i) {
    const u32 m = delivered[i].a[0];
    EXPECT_EQ(m, OBJ + ST06_QUEUE + ST06_SLOT_BYTES * i + ST06_SLOT_MESSAGE);
    EXPECT_EQ(get_u32(m), ST06_MSG_TABLE);
    EXPECT_EQ(get_u16(m + 4), 20u);
    EXPECT_EQ(get_u16(m + 6), 48u);
    EXPECT_EQ(get_u32(m + 8), 0u);
    for (u32 w = 0; w < 4; ++w) EXPECT_EQ(get_u32(m + 32 + 4 * w), 100 * i + w);
  }
  EXPECT_EQ(get_u32(OBJ + ST06_QUEUE_COUNT), 0u);
}

// One object constructed, initialised from its data (the arguments reach the large object's
// set-up unchanged), updated and killed, all through the class's guest entries.
TEST_F(St06Life, InitialisedUpdatedAndKilledEndToEnd) {
  put_string(NAME, "Hero");
  const u32 def = definition(0, "Hero");
  put_u32(def + 48, 25);  // health
  const u32 resource = keyed_record(3, 4, 9, {{4003, IMG_B}});
  put_u32(state_classes_1::TICKLIST_HEAD, 0);
  EXPECT_EQ(call<u32>(0x2b3c10, CO2), CO2);
  put_u32(PROFILE_RECORD, 1);  // current entry 1
  const u32 entry = profile_current_entry(ctx, PROFILE_RECORD);
  put_u32(entry + ST06_PROFILE_CATCHES, 9);
  put_u32(CO2 + ST06_QUEUE_COUNT, 4);

  call<void>(0x2b3fd0, CO2, 0u, 4u, 9u, NAME);
  EXPECT_EQ(get_u32(CO2 + LO_MODEL_TABLE), resource) << "the kind resource of keys (4, 9)";
  EXPECT_EQ(get_u32(CO2 + LO_DEFINITION), def) << "the definition of the name";
  EXPECT_EQ(get_u32(CO2 + ST06_HEALTH), 25u);
  EXPECT_NE(get_u32(CO2 + LO_MODEL), 0u) << "the model object of model argument 0";
  EXPECT_EQ(get_u32(CO2 + CO_LOOK_4003), IMG_B) << "the controlled object's set-up ran";
  EXPECT_EQ(s32(get_u32(CO2 + CO_LOCKON_MODE)), -1);
  const u32 companion = get_u32(CO2 + CO_COMPANION_OBJ);
  ASSERT_NE(companion, 0u);
  EXPECT_EQ(get_u32(companion + GOBJ_VTABLE), SPINM_VTABLE);
  EXPECT_EQ(get_u32(entry + ST06_PROFILE_CATCHES), 0u);
  EXPECT_EQ(get_u32(CO2 + ST06_QUEUE_COUNT), 0u);

  // The update: the controlled object's first (its facing and the companion left as it was),
  // then the class's velocity, idle timer and delivery.
  const u32 target = cand(0, {1, 0, 0, 1}, false);  // a plain object always receives
  put_words(MSG + ST06_MSG_PAYLOAD, {1, 2, 3, 4});
  st06_queue_message(ctx, CO2, target, MSG);
  put_mat4(CO2 + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 4, 6, 1}}});
  put_vec4(CO2 + ST06_PREV_TRANSLATION, {1, 2, 3, 1});
  call<void>(0x2b48a0, CO2, 0.5f);
  EXPECT_EQ(get_f32(CO2 + CO_FACING_DIR + 4), -1.0f);
  EXPECT_EQ(get_vec4(CO2 + ST06_VELOCITY).at(0), 2.0f);
  EXPECT_EQ(get_vec4(CO2 + ST06_VELOCITY).at(2), 6.0f);
  EXPECT_EQ(get_f32(CO2 + ST06_IDLE_TIMER), 10.5f);
  EXPECT_EQ(get_u8(CO2 + ST06_IDLE), 0u);
  ASSERT_EQ(ops_of(target, ST06_SLOT_RECEIVE).size(), 1u);
  EXPECT_EQ(get_u32(ops_of(target, ST06_SLOT_RECEIVE)[0].a[0] + ST06_MSG_PAYLOAD + 12), 4u);
  EXPECT_EQ(get_u32(CO2 + ST06_QUEUE_COUNT), 0u);

  // The kill: the class's death operation, the large object's death, the registry's request.
  put_u8(REGISTRY_REQUEST_FLAG, 0);
  call<void>(0x2b4160, CO2);
  EXPECT_EQ(get_u32(CO2 + ST06_HEALTH), 0u);
  EXPECT_NE(get_u8(CO2 + LO_F492) & LON_F492_DEAD, 0);
  EXPECT_EQ(get_u8(REGISTRY_REQUEST_FLAG), 1u);
}

}  // namespace st06_lifecycle_test
}  // namespace co_update_test
