// A large object whose blocks the heap could not give: its model object (0 at +468), its
// behaviour component or its target link. What needs the block is left out and nothing is read
// or written from address 0 up: low memory holds a pattern while each case runs, so that a read
// through 0 would answer the pattern (a table there names no function) and a write through 0
// would change it.
#include <functional>

#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_secondary.h"
#include "tests/guest/large_object/lobj_actions_fixture.h"
#include "tests/support/low_memory.h"

namespace lobj_test {
namespace {

constexpr u32 PAIR_RECORD = 0x7a0000, MESSAGE = 0x7a1000, TABLE = 0x7a2000;

class LobjMissingBlocks : public LobjActionsTest {
 protected:
  void SetUp() override {
    LobjActionsTest::SetUp();
    made();
    put_u32(OBJ + LO_MODEL, 0);
    put_u32(OBJ + LO_COMPONENT, 0);
    put_u32(OBJ + LO_TARGET_LINK, 0);
    put_u32(OBJ + LO_VTABLE, LO_VTABLE_ADDRESS);
  }
  u32 message(u16 code, std::initializer_list<u32> payload) {
    for (u32 w = 0; w < 0x60; w += 4) put_u32(MESSAGE + w, 0);
    put_u16(MESSAGE + OMSG_CODE, code);
    u32 at = MESSAGE + OMSG_PAYLOAD;
    for (u32 w : payload) put_u32(at, w), at += 4;
    return MESSAGE;
  }
  size_t model_calls() const {
    size_t n = 0;
    for (const Op& op : ops) n += op.object == 0 || op.object == MODEL;
    return n;
  }
};

struct Case {
  const char* what;
  std::function<void()> run;  // runs the operation and checks its answer
};

TEST_F(LobjMissingBlocks, WithoutItsModelObjectTheModelsStepsAreLeftOut) {
  const Case cases[] = {
      {"the draw-record query", [this] { EXPECT_EQ(call<s32>(0x16be00, OBJ), -1); }},
      {"the pair test: no layers", [this] {
         for (u32 w = 0; w < 0x40; w += 4) put_u32(PAIR_RECORD + w, 0);
         EXPECT_EQ(call<u32>(0x175ba0, OBJ, PAIR_RECORD), 0u);
       }},
      {"the draw", [this] {
         put_u8(OBJ + LO_F495, LOACT_F495_DRAWN);
         call(0x16bf30, OBJ, 3u, 4u);
       }},
      {"the set values", [this] {
         call(0x172a10, OBJ, 3u);
         call(0x172a10, OBJ, 0u);
         EXPECT_EQ(call<u32>(0x172a50, OBJ), 0u);
       }},
      {"the velocity", [this] {
         put_u8(OBJ + LO_F495, 0x10);  // updated once
         put_vec4(OBJ + LO_VELOCITY, {1, 2, 3, 4});
         call(0x178840, OBJ, 0.5f);
         EXPECT_EQ(get_vec4(OBJ + LO_VELOCITY), (Vec4{1, 2, 3, 4})) << "not taken";
       }},
      {"the model's set-up", [this] {
         call(0x16bad0, OBJ, TABLE);
         EXPECT_EQ(get_u32(OBJ + LO_MODEL_TABLE), TABLE);
       }},
      {"the update", [this] { call(0x177580, OBJ, 0.25f); }},
      {"the partner told of a death: none without a model", [this] {
         constexpr u32 STATE = 0x7a3000, OWNER_RECORD = 0x7a3100;
         put_u32(OBJ + LO_COMPONENT, COMPONENT);
         put_u32(COMPONENT + LOC_STATE, STATE);
         put_words(STATE, {0, 0, 14});
         put_u32(COMPONENT + LOC_RUNNER_PART, state_handlers::VT_CONTROLLER_RUNNER);
         put_u32(COMPONENT + LOC_OWNER_RECORD, OWNER_RECORD);
         put_u32(OWNER_RECORD + LOC_OWNER_STATES, STATE);
         call(0x175ea0, OBJ);
         put_u32(OBJ + LO_COMPONENT, 0);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ops.clear();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::low_memory_kept(k.run)) << "low memory changed";
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(model_calls(), 0u) << "a call through a model object at 0";
  }
}

TEST_F(LobjMissingBlocks, WithoutItsComponentOrTargetLinkNothingOfThemIsTouched) {
  const Case cases[] = {
      {"the component's state code", [this] { EXPECT_EQ(call<u32>(0x176000, OBJ), 0u); }},
      {"a named event", [this] {
         call(0x171140, OBJ, message(29, {u32(-7)}));
       }},
      {"an attack passed on to the group", [this] {
         put_u32(OBJ2 + LOSEC_CONTACT_RECORD, PAIR_RECORD);
         call(0x170b20, OBJ, message(27, {0, OBJ2}));
       }},
      {"the target link cleared and destroyed", [this] {
         EXPECT_EQ(call<u32>(0x172cf0, OBJ, message(23, {0, 3})), 1u);
         EXPECT_EQ(call<u32>(0x172cf0, OBJ, message(23, {0, 0})), 1u);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_TRUE(test::low_memory_kept(k.run)) << "low memory changed";
  }
}

}  // namespace
}  // namespace lobj_test
