// The counter-tier action state: the tier the counter reaches, the sequence it picks, the two
// countdowns and the direction reports.
#include "tests/guest/state_classes_1/class_fixture.h"

namespace sc1_test {
namespace counter_tier_test {

constexpr u32 ENTER = 0x2a19a0, UPDATE = 0x2a1ae0, READ = 0x2a1ed0;
constexpr u32 TARGET = 0x5d7000;

class CounterTier : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    const s32 thresholds[] = {2, 4, 6, 0, -3};  // the last positive one is index 2
    for (u32 i = 0; i < 5; ++i) put_u32(o.def + LDEF_TIER_THRESHOLDS + 4 * i, u32(thresholds[i]));
    for (u32 j = 0; j < 6; ++j) put_f32(o.def + LDEF_TIER_TIMES + 4 * j, 10.0f + f32(j));
    put_f32(o.def + LDEF_COUNTDOWN, 9.5f);
    for (u32 row = 0; row < 2; ++row) {
      for (u32 t = 0; t < 6; ++t) put_u32(CTIER_TABLE_A + 24 * row + 4 * t, 100 + 10 * row + t);
      for (u32 t = 0; t < 7; ++t) put_u32(CTIER_TABLE_B + 28 * row + 4 * t, 200 + 10 * row + t);
    }
    data({77, 0, 1, 0});
    EXPECT_EQ(read(READ), 1u);
    stub(op(LOBJ_OP_CURRENT_TARGET), 0);
    put_f32(o.o + LOBJ_COUNTDOWN, 100.0f);
  }
  void enter(u8 mode, s32 counter) {
    log.clear();
    put_u8(P + CTIER_MODE, mode);
    put_u32(o.o + LOBJ_COUNTER, u32(counter));
    EXPECT_EQ(call<s32>(ENTER, 0u, RUNNER), -1);
  }
  std::vector<u32> update(f32 dt) {
    log.clear();
    EXPECT_EQ(call<s32>(UPDATE, 0u, RUNNER, dt), -1);
    return events(o.o);
  }
};

TEST_F(CounterTier, TheReaderTakesFourFields) {
  EXPECT_EQ(get_u32(P + CTIER_DEFAULT_SEQ), 77u);
  EXPECT_EQ(get_u8(P + CTIER_MODE), 0u);
  EXPECT_EQ(get_u8(P + CTIER_ROW), 1u);
  EXPECT_EQ(get_u8(P + CTIER_RESTART), 0u);
  EXPECT_EQ(seq(), -1);
  put_u8(P + CTIER_RESTART, 0x55);
  put_u32(STATE + STATE_DATA_BYTES, 12);
  EXPECT_EQ(read(READ), 0u);
  EXPECT_EQ(get_u8(P + CTIER_RESTART), 0x55u);
}

TEST_F(CounterTier, TheCounterPicksTierSequenceAndTime) {
  // (mode, counter, sequence, start flag, tier time, top)
  const struct {
    u8 mode;
    s32 counter;
    u32 seq, flag;
    f32 time;
    u8 top;
  } cases[] = {
      {0, 0, 77, 1, 0.0f, 0},      // tier 0: the default sequence
      {1, 0, 210, 0, 0.0f, 0},     // table B row 1 tier 0
      {0, 1, 111, 1, 10.0f, 0},    // below the first threshold: tier 1
      {0, 2, 111, 1, 10.0f, 0},    // at a threshold: that tier
      {0, 3, 112, 1, 11.0f, 0},
      {0, 6, 113, 1, 12.0f, 0},
      {0, 7, 113, 1, 13.0f, 1},    // past all: 1 + index 2, time of that tier
      {1, 7, 214, 0, 0.0f, 1},     // mode 1 adds one; no tier time
      {1, 5, 213, 0, 0.0f, 0},
  };
  for (const auto& k : cases) {
    enter(k.mode, k.counter);
    EXPECT_EQ(u32(seq()), k.seq) << int(k.mode) << " " << k.counter;
    EXPECT_EQ(clips(), (std::vector<Clip>{{k.seq, 0xffffffff, k.flag, 1.0f, 0}}));
    EXPECT_EQ(get_f32(P + CTIER_COUNTDOWN), k.time) << k.counter;
    EXPECT_EQ(get_u8(P + CTIER_TOP), k.top) << k.counter;
  }
  // No positive threshold and a positive counter: no tier, the default sequence.
  for (u32 i = 0; i < 5; ++i) put_u32(o.def + LDEF_TIER_THRESHOLDS + 4 * i, 0);
  for (u8 mode : {0, 1}) {
    enter(mode, 3);
    EXPECT_EQ(seq(), 77);
    EXPECT_EQ(get_u8(P + CTIER_TOP), 1u);
  }
}

TEST_F(CounterTier, RestartAndTheActiveObjectClearTheCountdowns) {
  put_u8(P + CTIER_RESTART, 1);
  enter(0, 3);
  EXPECT_EQ(get_u32(o.o + LOBJ_COUNTER), 0u);  // cleared before the tier is taken
  EXPECT_EQ(seq(), 77);
  EXPECT_EQ(get_f32(o.o + LOBJ_COUNTDOWN), 9.5f);
  put_u32(o.o + LOBJ_DEF, 0);
  enter(0, 3);
  EXPECT_EQ(get_f32(o.o + LOBJ_COUNTDOWN), -1.0f);
  put_u32(o.o + LOBJ_DEF, o.def);
  put_u8(P + CTIER_RESTART, 0);
  registry_slot(0, o.o, 1);
  registry_active_count(1);
  enter(0, 3);
  EXPECT_EQ(get_f32(P + CTIER_COUNTDOWN), 0.0f);
  EXPECT_EQ(get_f32(o.o + LOBJ_COUNTDOWN), -1.0f);  // not re-armed without the restart flag
  put_f32(o.o + LOBJ_COUNTDOWN, 100.0f);
  EXPECT_EQ(update(0.1f), (std::vector<u32>{EV_TIER_TIME_OUT}));
}

TEST_F(CounterTier, TheUpdateReportsCountdownsAndTheTopTierEveryFrame) {
  enter(0, 7);  // top tier, tier time 13
  put_f32(o.o + LOBJ_COUNTDOWN, 0.25f);
  EXPECT_EQ(update(0.25f), (std::vector<u32>{EV_TOP_TIER}));  // exactly 0: not yet out
  EXPECT_EQ(get_f32(P + CTIER_COUNTDOWN), 12.75f);
  EXPECT_EQ(update(0.25f), (std::vector<u32>{EV_COUNTDOWN_OUT, EV_TOP_TIER}));
  EXPECT_EQ(update(13.0f), (std::vector<u32>{EV_COUNTDOWN_OUT, EV_TIER_TIME_OUT, EV_TOP_TIER}));
  EXPECT_EQ(count(op(guest::GOBJ_SLOT_SET_MATRIX)), 0u);  // no target: no turn
  // A target: the object is turned (its rotation rebuilt, byte +144 cleared first).
  put_vec4(TARGET + LOBJ_POSITION, {10, 0, 0, 1});
  stub(op(LOBJ_OP_CURRENT_TARGET), TARGET);
  put_u8(o.o + LOBJ_BYTE144, 1);
  put_u32(o.o + guest::GOBJ_XFORM_HELPER, 0);
  update(0.1f);
  EXPECT_EQ(get_u8(o.o + LOBJ_BYTE144), 0u);
  EXPECT_EQ(count(op(guest::GOBJ_SLOT_SET_MATRIX)), 1u);
}

TEST_F(CounterTier, TheStickDirectionIsReportedPastThreeQuarters) {
  enter(0, 1);
  put_f32(P + CTIER_COUNTDOWN, 50.0f);
  tilt(0.75f);
  EXPECT_EQ(update(0.0f), (std::vector<u32>{}));
  tilt(0.8f);
  const struct {
    f32 deg;
    u32 code;
  } cases[] = {{-170, 215}, {-135, 212}, {-90, 212}, {-45, 212}, {0, 214},
               {45, 213},   {135, 213},  {136, 215}};
  for (const auto& k : cases) {
    put_f32(o.o + LOBJ_HEADING, heading_for(k.deg));  // stick straight ahead, camera at 0
    EXPECT_EQ(update(0.0f), (std::vector<u32>{EV_STEERING, k.code})) << k.deg;
  }
}

}  // namespace counter_tier_test
}  // namespace sc1_test
