// The four-operation handler classes (query refresh, proximity events, query-kind swap) and the
// script-order state: its ranges, facing, finishing and failing conditions and its report.
#include <set>

#include "guest/script_natives/script_natives.h"
#include "guest/state_handlers/target_queries.h"
#include "tests/guest/state_handlers/handler_fixture.h"

namespace sh_test {
namespace order_handlers_test {

constexpr u32 REFRESH = 0x1356b0, REFRESH_B = 0x135710, PROXIMITY = 0x1357f0;
constexpr u32 SWAP_ENTER = 0x136240, SWAP_RESTORE = 0x1362d0, ORDER_UPDATE = 0x135a70;
constexpr u32 QUERY = 0x5d6000, CTL = 0x5d6100, BLOCK = 0x5d6200, ORDER = 0x5d6400;
constexpr u32 INSTANCE = 0x5d6600, END_OBJECT = 0x5d6700;

TEST_F(Handlers, TheQueryRefreshesAndTheKindSwaps) {
  // The object's target query holds T, which is no longer targetable: the refresh asks again,
  // finds nothing (no bodies in the pool) and lets T go.
  const Obj t = large_object(1);
  put_u32(o.o + LOBJ_QUERY, QUERY);
  put_u32(QUERY + guest::OKQ_OWNER, o.o);
  put_u32(o.o + LOBJ_HEALTH, 1);
  put_u32(VT_LOBJ + guest::LOBJ_SLOT_ACCEPT, op(guest::LOBJ_SLOT_ACCEPT));
  stub(op(guest::LOBJ_SLOT_ACCEPT), 1);  // the owner would accept T
  put_u32(VT_LOBJ + guest::LOBJ_SLOT_PREFERRED, op(guest::LOBJ_SLOT_PREFERRED));
  stub(op(guest::LOBJ_SLOT_PREFERRED), 0);  // and prefers nobody
  for (u32 entry : {REFRESH, REFRESH_B}) {
    put_u32(QUERY + guest::OKQ_TARGET, t.o);
    EXPECT_EQ(call<s32>(entry, 0u, RUNNER, 0.1f), -1);
    EXPECT_EQ(get_u32(QUERY + guest::OKQ_TARGET), 0u) << std::hex << entry;
  }
  put_u32(QUERY + QUERY_KIND, 3);
  EXPECT_EQ(call<s32>(SWAP_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(get_u32(QUERY + QUERY_KIND), 1u);
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 3u);
  EXPECT_EQ(last(model_op(MODEL_OP_68)).a[0], o.model);
  EXPECT_EQ(last(model_op(MODEL_OP_68)).f[0], 1.0f);
  EXPECT_EQ(call<s32>(SWAP_RESTORE, 0u, RUNNER), -1);
  EXPECT_EQ(get_u32(QUERY + QUERY_KIND), 3u);
}

// The object at the origin with event distances 3, 5 and 7; radius 1 on both objects.
class Proximity : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    t = large_object(1);
    put_words(o.o + LOBJ_EVENT_DISTANCES, {f32_bits(3.0f), f32_bits(5.0f), f32_bits(7.0f)});
  }
  std::vector<u32> at(test::Vec4 p, u8 flags489 = 0) {
    put_vec4(t.o + LOBJ_POSITION, p);
    put_u8(t.o + LOBJ_FLAGS489, flags489);
    log.clear();
    EXPECT_EQ(call<s32>(PROXIMITY, 0u, RUNNER, 0.1f), -1);
    return events(o.o);
  }
  Obj t;
};

TEST_F(Proximity, EventsByTheGapBetweenTheRadii) {
  using V = std::vector<u32>;
  EXPECT_EQ(at({0, 0, 0, 1}), (V{EV_NEAR_A, EV_NEAR_B, EV_NEAR_C}));  // nobody active
  registry_slot(0, t.o, 1);
  EXPECT_EQ(at({5, 0, 0, 1}), (V{EV_NEAR_B, EV_NEAR_C}));  // gap 3: not below 3
  EXPECT_EQ(at({4.9f, 0, 0, 1}), (V{EV_NEAR_A, EV_NEAR_B, EV_NEAR_C}));
  EXPECT_EQ(at({0, 8.5f, 0, 1}), (V{EV_NEAR_C}));
  EXPECT_EQ(at({9, 0, 0, 1}), (V{}));
  // Horizontal distance when the other asks for it, unless it is beyond the second distance.
  EXPECT_EQ(at({3, 0, 10, 1}), (V{}));
  EXPECT_EQ(at({3, 0, 10, 1}, F489_HORIZONTAL), (V{EV_NEAR_A, EV_NEAR_B, EV_NEAR_C}));
  EXPECT_EQ(at({5.5f, 0, 10, 1}, F489_HORIZONTAL), (V{}));
  // No definition record: radius 0.
  EXPECT_EQ(at({6.5f, 0, 0, 1}), (V{EV_NEAR_B, EV_NEAR_C}));
  put_u32(o.o + LOBJ_DEF, 0);
  EXPECT_EQ(at({6.5f, 0, 0, 1}), (V{EV_NEAR_C}));
}

// The object at the origin facing -y (heading 0), its controller with order X; the order's
// target is a LargeObject reached through X's script instance. Ranges: near 2, far 6; 3 and 8
// for modes 9 to 11; radius 1 on both objects.
class ScriptOrder : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    t = large_object(1);
    put_u32(o.o + LOBJ_CONTROLLER, CTL);
    put_u32(o.o + LOBJ_QUERY, QUERY);
    put_u32(CTL + BCTL_ORDER, ORDER);
    put_u32(CTL + BCTL_CONDITIONS, BLOCK);
    put_u32(ORDER + guest::GOBJ_VTABLE, VT_LOBJ);
    put_u32(ORDER + guest::GOBJ_DESCRIPTOR, ST16_DESCRIPTOR);
    put_u32(ORDER + ST16_TARGET, INSTANCE);
    put_u32(INSTANCE + 16, t.o);
    put_u32(ORDER + ST16_END_OBJECT, END_OBJECT);
    put_f32(o.def + LDEF_NEAR, 2.0f);
    put_f32(o.def + LDEF_FAR, 6.0f);
    put_f32(o.def + LDEF_NEAR_B, 3.0f);
    put_f32(o.def + LDEF_FAR_B, 8.0f);
    put_u32(QUERY + guest::OKQ_OWNER, o.o);
    mode(5);
    record_messages(OMSG3_BYTES);
  }
  void mode(s32 m) { put_u32(ORDER + ST16_MODE, u32(m)); }
  // The conditions the frame set in the controller's byte array (cleared before it).
  std::set<u32> update(test::Vec4 target_at, f32 dt = 0.1f) {
    put_vec4(t.o + LOBJ_POSITION, target_at);
    put_u32(BLOCK + guest::FLAGS_COUNT, CONDITIONS);
    for (u32 i = 0; i < CONDITIONS; ++i) put_u8(BLOCK + guest::FLAGS_BYTES + i, 0);
    log.clear();
    messages.clear();
    EXPECT_EQ(call<s32>(ORDER_UPDATE, 0u, RUNNER, dt), -1);
    std::set<u32> set;
    for (u32 i = 0; i < CONDITIONS; ++i) {
      const u8 b = get_u8(BLOCK + guest::FLAGS_BYTES + i);
      EXPECT_LE(b, 1u) << i;
      if (b != 0) set.insert(i);
    }
    return set;
  }
  // The names of the reports the order received.
  std::vector<u32> reports() const {
    std::vector<u32> out;
    for (const auto& m : messages) {
      EXPECT_EQ(m[0], OMSG3_VTABLE);
      EXPECT_EQ(m[1], 3u | 40u << 16);
      EXPECT_EQ(m[5], ORDER);  // the order as the message's target
      EXPECT_EQ(m[8], o.o);    // linked to the object
      out.push_back(m[3]);
    }
    return out;
  }
  static constexpr u32 CONDITIONS = 0x100;
  Obj t;
};

TEST_F(ScriptOrder, RangesAreStrictAndMeasuredBetweenTheRadii) {
  using S = std::set<u32>;
  EXPECT_EQ(update({0, -4, 0, 1}), (S{COND_FAR, COND_FACING}));  // gap 2: not within near 2
  EXPECT_EQ(update({0, -3.9f, 0, 1}), (S{COND_NEAR, COND_FAR, COND_FACING}));
  EXPECT_EQ(update({0, -8, 0, 1}), (S{COND_FACING}));
  EXPECT_EQ(get_f32(CTL + BCTL_ORDER_TIME), 0.3f);
  // Modes 9 to 11 use the other ranges and the object's own target.
  mode(10);
  stub(op(LOBJ_OP_CURRENT_TARGET), t.o);
  EXPECT_EQ(update({0, -7, 0, 1}), (S{COND_FAR, COND_FACING}));
  EXPECT_EQ(count(op(LOBJ_OP_CURRENT_TARGET)), 0u);  // mode 10 still takes the order's target
  mode(9);
  EXPECT_EQ(update({0, -4.9f, 0, 1}), (S{COND_NEAR, COND_FAR, COND_FACING}));
  EXPECT_EQ(count(op(LOBJ_OP_CURRENT_TARGET)), 1u);
  // A target that is no LargeObject counts centre to centre.
  mode(5);
  put_u32(t.o + 8, 0);
  EXPECT_EQ(update({0, -5.9f, 0, 1}), (S{COND_FAR, COND_FACING}));
}

TEST_F(ScriptOrder, FacingWithinTheLimit) {
  using S = std::set<u32>;
  const f32 a = 10.0f * 0.017453292f;
  EXPECT_EQ(update({10 * std::sin(a), -10 * std::cos(a), 0, 1}), (S{}));
  EXPECT_EQ(update({0, -10, 50, 1}), (S{COND_FACING}));  // height does not count
  put_f32(o.o + LOBJ_HEADING, 1.5707964f);  // facing +x
  EXPECT_EQ(update({10, 0, 0, 1}), (S{COND_FACING}));
  EXPECT_EQ(update({0, -10, 0, 1}), (S{}));
}

TEST_F(ScriptOrder, ModesZeroToTwoFinishInsideTheNearRange) {
  mode(1);
  put_f32(ORDER + ST16_DURATION, 100.0f);
  EXPECT_EQ(update({0, -3.5f, 0, 1}).count(COND_FINISHED), 1u);
  EXPECT_EQ(last(op(LOBJ_OP_TAKE_OBJECT)).a[1], END_OBJECT);
  EXPECT_EQ(reports(), (std::vector<u32>{ORDER_DONE_NAME}));
  EXPECT_EQ(update({0, -5, 0, 1}).count(COND_FINISHED), 0u);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(count(op(LOBJ_OP_TAKE_OBJECT)), 0u);
  // Without a target the gap is 0: a positive near range finishes.
  put_u32(INSTANCE + 16, 0);
  put_u32(ORDER + ST16_TARGET, 0);
  mode(2);
  EXPECT_EQ(update({0, 0, 0, 1}).count(COND_FINISHED), 1u);
}

TEST_F(ScriptOrder, DurationAndCountFinishOnlyWhenPositive) {
  const struct {
    f32 duration, timer;
    s32 limit, count;
    bool finished;
  } cases[] = {
      {0.0f, 50.0f, 0, 50, false}, {1.0f, 0.9f, 0, 0, true},  // 0.9 + 0.1 reaches 1
      {1.0f, 0.8f, 0, 0, false},   {-1.0f, 5.0f, -1, 5, false},
      {0.0f, 0.0f, 3, 3, true},    {0.0f, 0.0f, 3, 2, false},
  };
  for (const auto& k : cases) {
    put_f32(ORDER + ST16_DURATION, k.duration);
    put_f32(CTL + BCTL_ORDER_TIME, k.timer);
    put_u32(ORDER + ST16_COUNT_LIMIT, u32(k.limit));
    put_u32(CTL + BCTL_ORDER_COUNT, u32(k.count));
    EXPECT_EQ(update({0, -20, 0, 1}).count(COND_FINISHED), k.finished ? 1u : 0u)
        << k.duration << " " << k.limit;
  }
}

TEST_F(ScriptOrder, AMissingTargetFailsTheOrderUnlessItFinished) {
  mode(11);
  stub(op(LOBJ_OP_CURRENT_TARGET), 0);
  EXPECT_EQ(update({0, 0, 0, 1}), (std::set<u32>{COND_NO_TARGET}));
  EXPECT_EQ(reports(), (std::vector<u32>{ORDER_FAILED_NAME}));
  // Finished as well: only the finished report.
  put_f32(ORDER + ST16_DURATION, 0.05f);
  EXPECT_EQ(update({0, 0, 0, 1}), (std::set<u32>{COND_NO_TARGET, COND_FINISHED}));
  EXPECT_EQ(reports(), (std::vector<u32>{ORDER_DONE_NAME}));
}

TEST_F(ScriptOrder, ModeEightForcesTheOrderAsTargetOthersReleaseIt) {
  // The query held T: mode 8 lets it go, targets the order and locks the query.
  put_u32(QUERY + guest::OKQ_TARGET, t.o);
  mode(8);
  update({0, -20, 0, 1});
  EXPECT_EQ(get_u32(QUERY + guest::OKQ_TARGET), ORDER);
  EXPECT_EQ(get_u8(QUERY + QUERY_FORCED), 1u);
  std::vector<u32> kinds;  // the notices' kinds, in order
  for (const auto& m : messages)
    if (m[0] == guest::TNOTICE_TABLE) kinds.push_back(m[guest::TNOTICE_KIND / 4]);
  EXPECT_EQ(kinds, (std::vector<u32>{guest::TNOTICE_RELEASED, guest::TNOTICE_REPLACED,
                                     guest::TNOTICE_TARGETED}));
  // Another mode with the query free forces nothing; with it forced, the target is released.
  put_u8(QUERY + QUERY_FORCED, 0);
  put_u32(QUERY + guest::OKQ_TARGET, t.o);
  mode(5);
  update({0, -20, 0, 1});
  EXPECT_EQ(get_u32(QUERY + guest::OKQ_TARGET), t.o);
  put_u8(QUERY + QUERY_FORCED, 1);
  update({0, -20, 0, 1});
  EXPECT_EQ(get_u32(QUERY + guest::OKQ_TARGET), 0u);
  EXPECT_EQ(get_u8(QUERY + QUERY_FORCED), 0u);
}

TEST_F(ScriptOrder, NoOrderNoFrame) {
  put_u32(CTL + BCTL_ORDER, 0);
  put_f32(CTL + BCTL_ORDER_TIME, 1.0f);
  EXPECT_TRUE(update({0, -1, 0, 1}).empty());
  EXPECT_EQ(get_f32(CTL + BCTL_ORDER_TIME), 1.0f);
  EXPECT_TRUE(log.empty());
}

}  // namespace order_handlers_test
}  // namespace sh_test
