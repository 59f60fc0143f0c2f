// The spin's stream, entry and turn; the distance-driven value task's creation and step.
#include "tests/guest/state_classes_2/stance_fixture.h"

namespace sc2_test {
namespace spin_test {

// Calls the spin's reader, entry and update, and the value task's creation and step, by guest
// address on memory the fixture lays out. The spin tests feed words to the reader and check the
// fields left at D, then the clip started and the heading turned. The value tasks come from a
// two-node pool; a step measures the owner's distance from the camera and writes the interpolated
// value into a component of the target.
constexpr u32 ENTER = 0x2ae8e0, UPDATE = 0x2ae970, READ = 0x2aea20;
constexpr u32 CREATE = 0x2ae7c0, STEP = 0x2ae6a0;
constexpr u32 POOL_BASE = 0x399eac, POOL_COUNT = 0x399eb0, POOL_STRIDE = 0x399eb4;
// HANDLE_RECORD is the same address as the fixture's ORDER, so one test cannot use both this
// record and order_of.
constexpr u32 ACTIVE_HEAD = 0x399ebc, HANDLES = 0x3ac6a0, HANDLE_RECORD = 0x5ce000;

using Spin = StanceTest;

TEST_F(Spin, ReadFieldsSetsTheAnimationArgumentDefaultAfterFourWords) {
  const u32 U = 0xabababab;
  struct Case {
    std::initializer_list<u32> words;
    u32 result, turn, arg;
  };
  // The default -1 for the argument depends on the fourth word: with three words both the turn
  // rate and the argument keep the fill pattern.
  const Case cases[] = {
      {{4, 1, f32_bits(1.5f), f32_bits(90.0f), f32_bits(2.9f)}, 1, f32_bits(90.0f), f32_bits(2.9f)},
      {{4, 1, f32_bits(1.5f), f32_bits(90.0f)}, 0, f32_bits(90.0f), f32_bits(-1.0f)},
      {{4, 1, f32_bits(1.5f)}, 0, U, U},
  };
  for (const Case& k : cases) {
    for (u32 i = 0; i < 28; i += 4) put_u32(D + i, U);
    data(k.words);
    EXPECT_EQ(read(READ), k.result);
    EXPECT_EQ(d32(PARAMS_FLAGS), 0u);
    EXPECT_EQ(d32(SPH_ANIM), 4u);
    EXPECT_EQ(d8(SPH_FLAG), 1u);
    EXPECT_EQ(get_f32(D + SPH_RATE), 1.5f);
    EXPECT_EQ(d32(SPH_TURN_RATE), k.turn);
    EXPECT_EQ(d32(SPH_ARG), k.arg);
  }
}

TEST_F(Spin, EnterStartsTheAnimationAndUnlocksTheHeading) {
  data({4, 1, f32_bits(1.5f), f32_bits(90.0f)});
  read(READ);
  put_u8(o.o + STH_OBJ_LOCK, 1);
  EXPECT_EQ(run(ENTER), -1);
  // The stream had no fifth word, so the argument is the default -1.0, which reaches the clip as
  // the integer 0xffffffff.
  EXPECT_EQ(clips(), (std::vector<Clip>{{4, 0xffffffff, 1, 1.5f, 0}}));
  EXPECT_EQ(get_u8(o.o + STH_OBJ_LOCK), 0u);
}

TEST_F(Spin, UpdateTurnsTheHeadingAtTheRate) {
  struct Case {
    f32 rate, dt, from, to;
  };
  // Rates are degrees per second, headings radians: 90 x 0.5 is 45 degrees, or 0.7853982.
  const Case cases[] = {{90.0f, 0.5f, 0.25f, 0.25f + 0.7853982f},
                        {-180.0f, 0.25f, 0.0f, -0.7853982f},
                        {90.0f, 0.0f, 1.0f, 1.0f}};
  for (const Case& k : cases) {
    log.clear();
    put_f32(D + SPH_TURN_RATE, k.rate);
    put_f32(o.o + LOBJ_HEADING, k.from);
    EXPECT_EQ(run(UPDATE, k.dt), -1);
    // log.clear() does not empty the recorded matrices, but neighbouring cases expect different
    // headings, so a leftover matrix would fail.
    EXPECT_NEAR(heading_set(), k.to, 1e-3f);
  }
}

class ValueTask : public StanceTest {
 protected:
  void SetUp() override {
    StanceTest::SetUp();
    put_u32(POOL_BASE, TASK_POOL);
    put_u32(POOL_COUNT, 2);
    put_u32(POOL_STRIDE, TASK_STRIDE);
    comp = add_component(t.o, DVT_COMPONENT_KEY);
    put_u32(comp + 48, comp);  // the appearance block names its component, owned by t
    put_u32(comp + 4, t.o);
    // Eye plus offset gives (0, 0, 0, 1), the origin the distances below count from.
    put_vec4(CAMSET + DVT_SET_EYE, {0, 0, 1, 1});
    put_vec4(CAMSET + DVT_SET_EYE_OFFSET, {0, 0, -1, 0});
  }
  u32 create(u32 target) {
    return call<u32>(CREATE, target, o.o, 1.0f, 0.0f, 10.0f, 20.0f);
  }
  u32 comp = 0;
};

TEST_F(ValueTask, CreateFillsAndAttachesAPoolNode) {
  put_u8(TASK_POOL + 2, 0x82);  // the first node is in use
  put_u8(TASK_POOL + TASK_STRIDE + 2, 0x81);
  put_u32(ACTIVE_HEAD, 0x5cf000);
  const u32 node = create(t.o);
  EXPECT_EQ(node, TASK_POOL + TASK_STRIDE);
  EXPECT_EQ(get_u16(node), DVT_KIND);
  EXPECT_EQ(get_u8(node + 2), 0x82u);
  EXPECT_EQ(get_u32(node + 16), DVT_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(node + DVT_TARGET), t.o);
  const f32 values[] = {1.0f, 0.0f, 10.0f, 20.0f};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_f32(node + DVT_VALUE_NEAR + 4 * i), values[i]);
  EXPECT_EQ(get_u32(node + 12), o.o);
  // The node goes in at the front of the active list: it links to the old head and becomes the
  // head.
  EXPECT_EQ(get_u32(node + 4), 0x5cf000u);
  EXPECT_EQ(get_u32(ACTIVE_HEAD), node);
  // An exhausted pool makes nothing.
  EXPECT_EQ(create(t.o), 0u);
}

TEST_F(ValueTask, StepInterpolatesByTheOwnersDistanceFromTheCamera) {
  const u32 node = create(t.o);
  struct Case {
    f32 near_d, far_d, distance, value;
  };
  // Between the distances the value is linear: at 12, 1 - (12 - 10) / (20 - 10) = 0.8. Outside it
  // is clamped, and with equal distances the border itself takes the far value.
  const Case cases[] = {{10, 20, 15, 0.5f}, {10, 20, 5, 1.0f},  {10, 20, 25, 0.0f},
                        {10, 20, 12, 0.8f}, {10, 10, 5, 1.0f},  {10, 10, 10, 0.0f},
                        {10, 10, 11, 0.0f}};
  for (const Case& k : cases) {
    put_f32(node + DVT_NEAR, k.near_d);
    put_f32(node + DVT_FAR, k.far_d);
    place(o, {0, k.distance, 0, 1});  // the eye is at the origin
    // No case expects -7, so a step that writes nothing is caught.
    put_f32(comp + 56, -7.0f);
    call<void>(STEP, node, 0.016f);
    EXPECT_NEAR(get_f32(comp + 56), k.value, 1e-6f) << k.distance;
  }
}

TEST_F(ValueTask, AHandleProxyPassesTheValueToItsObject) {
  const Obj proxy = large_object(2, DVT_PROXY_CLASS);
  put_u32(proxy.o + DVT_PROXY_HANDLE, 5);
  put_u32(HANDLES + 4, HANDLE_RECORD);
  // The object is at +12 and the handle at +24, which must equal the proxy's 5 for the object to
  // be found.
  put_words(HANDLE_RECORD, {0, 0, 0, t.o, 0, 0, 5});
  const u32 node = create(proxy.o);
  place(o, {0, 15, 0, 1});
  call<void>(STEP, node, 0.016f);
  EXPECT_EQ(get_f32(comp + 56), 0.5f);
  // A released handle names nothing: nothing changes.
  put_u32(HANDLE_RECORD + 24, 6);
  put_f32(comp + 56, -7.0f);
  call<void>(STEP, node, 0.016f);
  EXPECT_EQ(get_f32(comp + 56), -7.0f);
  // A target without component 2: nothing to set.
  const Obj bare = large_object(3);
  put_u32(node + DVT_TARGET, bare.o);
  call<void>(STEP, node, 0.016f);
  EXPECT_EQ(get_f32(comp + 56), -7.0f);
}

}  // namespace spin_test
}  // namespace sc2_test
