// The controlled object's lock-on drivers, the aim at its target and the target choices, on the
// real candidate lists, markers, target link and camera tests.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"
#include "tests/guest/controlled_objects/co_update_fixture.h"
#include "tests/guest/system/engine_config.h"

namespace co_update_test {
namespace {

class CoUpdateLockon : public CoUpdateTest {
 protected:
  // The second stick as the object's own input record reports it.
  void stick(f32 x, f32 y, f32 mag) {
    put_u8(OBJ + COB_PAD_INPUT + PIR_INPUT_ENABLED, 1);
    put_f32(OBJ + COB_PAD_INPUT + PIR_STICK2_DIR_X, x);
    put_f32(OBJ + COB_PAD_INPUT + PIR_STICK2_DIR_Y, y);
    put_f32(OBJ + COB_PAD_INPUT + PIR_STICK2_MAG, mag);
  }
};

TEST_F(CoUpdateLockon, EntryFlagReadsTheLockedEntrysNoSideByte) {
  list(OBJ + CO_CAND_LIST0, {1, 2}, {0, 1});
  list(OBJ + CO_CAND_LIST1, {3}, {1});
  struct Case {
    u8 active;
    s32 mode, index;
    u8 want;
  } cases[] = {{0, 0, 1, 0}, {1, 0, -1, 0}, {1, 2, 0, 0}, {1, 0, 1, 1}, {1, 0, 0, 0}, {1, 1, 0, 1}};
  for (const Case& k : cases) {
    lockon(k.mode, k.index);
    put_u8(OBJ + CO_LOCKON_ACTIVE, k.active);
    EXPECT_EQ(cobj_lockon_entry_flag(ctx, OBJ), k.want) << k.mode << " " << k.index;
  }
}

TEST_F(CoUpdateLockon, CycleStartLocksTheFirstEligibleCandidate) {
  const u32 a = cand(0, {0.2f, 0, 0, 1}), b = cand(1, {0.1f, 0, 0, 1});
  side(a);
  side(b);
  refused = {a};
  list(OBJ + CO_CAND_LIST1, {a, b});
  put_u8(OBJ + CO_PICK_PLAIN_OK, 1);
  put_u8(OBJ + CO_PICK_COMP12_OK, 1);
  put_f32(OBJ + CO_AIM_BLEND, 0.7f);
  cobj_lockon_update_cycle(ctx, OBJ, 1, 0.25f);
  EXPECT_EQ(get_u8(OBJ + CO_LOCKON_ACTIVE), 1);
  EXPECT_EQ(get_u32(OBJ + CO_LOCKON_MODE), 1u);
  EXPECT_EQ(get_u32(OBJ + CO_LOCKON_INDEX), 1u);
  EXPECT_EQ(linked(), b);
  EXPECT_EQ(get_f32(OBJ + CO_AIM_BLEND), 0.0f);
  EXPECT_EQ(get_f32(OBJ + CO_REFRESH_TIMER), 0.5f);  // dt + 0.5, less this frame's dt
  EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), 1);
  EXPECT_TRUE(events().empty());
}

TEST_F(CoUpdateLockon, CycleGateSkipsEverything) {
  put_u8(OBJ + COU_F489, COU_F489_NO_LOCKON);
  put_f32(OBJ + CO_RETARGET_TIMER, 1.0f);
  put_f32(OBJ + CO_REFRESH_TIMER, 1.0f);
  list(OBJ + CO_CAND_LIST1, {cand(0, {0, 0, 0, 1})});
  cobj_lockon_update_cycle(ctx, OBJ, 1, 0.25f);
  EXPECT_EQ(get_u8(OBJ + CO_LOCKON_ACTIVE), 0);
  EXPECT_EQ(get_f32(OBJ + CO_RETARGET_TIMER), 1.0f);
  EXPECT_EQ(get_f32(OBJ + CO_REFRESH_TIMER), 1.0f);
  EXPECT_EQ(linked(), 0u);
}

TEST_F(CoUpdateLockon, CycleKeepsAnAcceptableTargetAndReplacesAnotherWithEvent180) {
  const u32 plain = cand(0, {0.1f, 0, 0, 1}, false), held = cand(1, {0.2f, 0, 0, 1}), next = cand(2, {0.3f, 0, 0, 1});
  side(held);
  side(next);
  put_u8(OBJ + CO_PICK_PLAIN_OK, 1);
  put_u8(OBJ + CO_PICK_COMP12_OK, 1);
  struct Case {
    u32 current, want;
    bool event;
  } cases[] = {{held, held, false}, {plain, next, true}};
  for (const Case& k : cases) {
    ops.clear();
    list(OBJ + CO_CAND_LIST1, {next});
    lockon(1, -1);
    put_u32(CO_LINK + OKQ_TARGET, k.current);
    put_f32(OBJ + CO_REFRESH_TIMER, 5.0f);
    put_f32(OBJ + CO_AIM_BLEND, 0.5f);
    cobj_lockon_update_cycle(ctx, OBJ, 1, 0.25f);
    EXPECT_EQ(linked(), k.want);
    EXPECT_EQ(events() == std::vector<u32>{COU_EVENT_SWITCHED}, k.event);
    EXPECT_EQ(get_f32(OBJ + CO_AIM_BLEND), k.event ? 0.0f : 0.5f);
  }
}

TEST_F(CoUpdateLockon, CycleOfTheOtherModeReleasesTheTarget) {
  const u32 t = cand(0, {0.1f, 0, 0, 1});
  lockon(0, -1);
  put_u32(CO_LINK + OKQ_TARGET, t);
  put_f32(OBJ + CO_REFRESH_TIMER, 5.0f);
  cobj_lockon_update_cycle(ctx, OBJ, 1, 0.25f);
  EXPECT_EQ(linked(), 0u);
  EXPECT_EQ(get_u32(OBJ + CO_LOCKON_MODE), 0u);
}

// The re-target delay is not located: the stick counts the timer down in both variants, and a
// switch it asks for (above half, the timer below 0) is refused with one line.
TEST_F(CoUpdateLockon, TheStickCountsTheTimerDownAndItsSwitchIsRefused) {
  const u32 held = cand(0, {0, 0, 0, 1}), right = cand(1, {0.5f, 0, 0, 1});
  side(held);
  side(right);
  put_u8(OBJ + CO_PICK_COMP12_OK, 1);
  put_words(OBJ + CO_AIM_MARKER + AIMM_SCREEN, {f32_bits(320.0f), f32_bits(224.0f)});
  struct Case {
    f32 mag, timer;
    bool nearest;
    int lines;
  } cases[] = {{0.5f, -1.0f, false, 0}, {1.0f, 0.25f, false, 0}, {1.0f, 0.0f, false, 1},
               {1.0f, 0.0f, true, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mag << " " << k.timer << " " << k.nearest);
    host::diag_limits_reset();
    ops.clear();
    list(OBJ + CO_CAND_LIST1, {held, right});
    list(OBJ + CO_CAND_LIST0, {held, right});
    lockon(k.nearest ? 0 : 1, 0);
    put_u32(CO_LINK + OKQ_TARGET, held);
    put_f32(OBJ + CO_REFRESH_TIMER, 5.0f);
    put_f32(OBJ + CO_RETARGET_TIMER, k.timer);
    stick(1.0f, 0.0f, k.mag);
    testing::internal::CaptureStderr();
    if (k.nearest)
      cobj_lockon_update_nearest(ctx, OBJ, 0, 1, 0.25f);
    else
      cobj_lockon_update_cycle(ctx, OBJ, 1, 0.25f);
    const std::string err = testing::internal::GetCapturedStderr();
    if (!k.nearest) {
      EXPECT_EQ(linked(), held);
    }
    EXPECT_EQ(get_f32(OBJ + CO_RETARGET_TIMER), k.timer - 0.25f);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), k.lines) << err;
  }
}

// The pulse's level and rate are not located: a held list-2 target raises event 268 and the
// colour stays as it was; the refusal says so once.
TEST_F(CoUpdateLockon, AHeldListTwoTargetRaisesItsEventAndKeepsTheColour) {
  const u32 t = cand(0, {0, 0, 0, 1});
  side(t);
  put_u32(OBJ + CO_LOCKON_COLOUR, 0x12345678u);
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 3; ++frame) {
    ops.clear();
    list(OBJ + CO_CAND_LIST1, {t});
    list(OBJ + CO_CAND_LIST2, {t});
    lockon(1, 0);
    put_u32(CO_LINK + OKQ_TARGET, t);
    put_f32(OBJ + CO_REFRESH_TIMER, 5.0f);
    cobj_lockon_update_cycle(ctx, OBJ, 1, 0.2f);
    EXPECT_EQ(get_u32(OBJ + CO_LOCKON_COLOUR), 0x12345678u) << frame;
    EXPECT_EQ(events(), std::vector<u32>{COU_EVENT_LIST2_HELD}) << frame;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// ---- the lock-on's values from the engine configuration ----

class CoLockonConfigured : public CoUpdateLockon, protected test::EngineConfig {
 protected:
  void SetUp() override {
    CoUpdateLockon::SetUp();
    engine_config_start(ctx);
  }
  void TearDown() override {
    engine_config_stop();
    CoUpdateLockon::TearDown();
  }
  void configure(const std::string& text) {
    ASSERT_TRUE(load_engine_config(ctx, text));
    host::diag_limits_reset();
  }
  // The lock-on on `held`, the stick at (x, y, mag), the timer as given; one update of the cycle
  // variant (mode 1) or of the nearest (mode 0); what was said.
  std::string frame_with_stick(bool nearest, f32 timer, f32 x, f32 mag, u32 held, u32 right) {
    ops.clear();
    list(OBJ + CO_CAND_LIST1, {held, right});
    list(OBJ + CO_CAND_LIST0, {held, right});
    lockon(nearest ? 0 : 1, 0);
    put_u32(CO_LINK + OKQ_TARGET, held);
    put_f32(OBJ + CO_REFRESH_TIMER, 5.0f);
    put_f32(OBJ + CO_RETARGET_TIMER, timer);
    put_f32(OBJ + CO_AIM_BLEND, 0.5f);
    stick(x, 0.0f, mag);
    testing::internal::CaptureStderr();
    if (nearest)
      cobj_lockon_update_nearest(ctx, OBJ, 0, 1, 0.25f);
    else
      cobj_lockon_update_cycle(ctx, OBJ, 1, 0.25f);
    return testing::internal::GetCapturedStderr();
  }
  // The highlight pulse's frames on a held list-2 target: the colour after each.
  std::vector<u32> pulse(u32 frames, f32 dt) {
    const u32 t = cand(0, {0, 0, 0, 1});
    side(t);
    stick(0.0f, 0.0f, 0.0f);
    std::vector<u32> colours;
    for (u32 i = 0; i < frames; ++i) {
      list(OBJ + CO_CAND_LIST1, {t});
      list(OBJ + CO_CAND_LIST2, {t});
      lockon(1, 0);
      put_u32(CO_LINK + OKQ_TARGET, t);
      put_f32(OBJ + CO_REFRESH_TIMER, 5.0f);
      cobj_lockon_update_cycle(ctx, OBJ, 1, dt);
      colours.push_back(get_u32(OBJ + CO_LOCKON_COLOUR));
    }
    return colours;
  }
};

// With the configured delay the second stick switches to the candidate on screen in its
// direction: the cycle variant posts event 180 and starts the aim's blend again, and the timer is
// loaded with the delay. At half or less, before the timer is below 0, or with nothing in the
// stick's direction, nothing switches. The nearest variant (mode 0) asks among the candidates of
// its sector, here none (they have no collision body), and says nothing.
TEST_F(CoLockonConfigured, TheSecondStickSwitchesTargetsWithTheConfiguredDelay) {
  configure("lockon_retarget_delay 0.75\n");
  const u32 held = cand(0, {0, 0, 0, 1}), right = cand(1, {0.5f, 0, 0, 1});
  side(held);
  side(right);
  put_u8(OBJ + CO_PICK_COMP12_OK, 1);
  put_words(OBJ + CO_AIM_MARKER + AIMM_SCREEN, {f32_bits(320.0f), f32_bits(224.0f)});
  struct Case {
    bool nearest;
    f32 timer, x, mag;
    bool switched;
    s32 index;  // the lock-on's index afterwards: written when the switch is asked for
  } cases[] = {
      {false, -1.0f, 1.0f, 1.0f, true, 1},   {false, 0.0f, 1.0f, 0.5f, false, 0},
      {false, 0.25f, 1.0f, 1.0f, false, 0},  {false, 0.0f, -1.0f, 1.0f, false, -1},
      {true, 0.0f, 1.0f, 1.0f, false, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.nearest << " " << k.timer << " " << k.x << " " << k.mag);
    EXPECT_EQ(frame_with_stick(k.nearest, k.timer, k.x, k.mag, held, right), "");
    EXPECT_EQ(linked(), k.switched ? right : held);
    EXPECT_EQ(get_f32(OBJ + CO_RETARGET_TIMER), k.switched ? 0.75f : k.timer - 0.25f);
    EXPECT_EQ(events(), k.switched ? std::vector<u32>{COU_EVENT_SWITCHED} : std::vector<u32>{});
    EXPECT_EQ(get_f32(OBJ + CO_AIM_BLEND), k.switched ? 0.0f : 0.5f);
    EXPECT_EQ(s32(get_u32(OBJ + CO_LOCKON_INDEX)), k.index);
  }
}

// The pulse starts from the configured level and moves by the configured rate, turning back at
// 1.0 and at 0.3; the highlight colour is its grey, (b, b, 255, 255) in memory.
TEST_F(CoLockonConfigured, TheHighlightPulsesWithinItsBounds) {
  configure("lockon_pulse_level 0.5\nlockon_pulse_rate 1.0\n");
  const std::vector<u32> colours = pulse(10, 0.2f);
  const std::vector<u32> greys = {178, 229, 255, 204, 153, 102, 76, 127, 178, 229};
  ASSERT_EQ(colours.size(), greys.size());
  for (size_t i = 0; i < greys.size(); ++i) EXPECT_EQ(colours[i], greys[i] * 0x101u | 0xffff0000u) << i;
  // The level is shared: another object's highlight goes on from it.
  EXPECT_EQ(get_f32(owned::CO_LOCKON_PULSE + COU_PULSE_LEVEL), 0.9f);
  EXPECT_EQ(get_f32(owned::CO_LOCKON_PULSE + COU_PULSE_RATE), 1.0f);
}

// A value of another kind, or a start level outside 0.3 to 1.0, is refused with one line naming
// the variable: the stick does not switch, the colour is not pulsed.
TEST_F(CoLockonConfigured, ValuesOfAnotherKindAreRefusedWithTheirLine) {
  const u32 held = cand(0, {0, 0, 0, 1}), right = cand(1, {0.5f, 0, 0, 1});
  side(held);
  side(right);
  put_u8(OBJ + CO_PICK_COMP12_OK, 1);
  put_words(OBJ + CO_AIM_MARKER + AIMM_SCREEN, {f32_bits(320.0f), f32_bits(224.0f)});
  struct Case {
    const char* config;
    const char* variable;
    const char* said;
  } delays[] = {
      {"lockon_retarget_delay 1\n", "lockon_retarget_delay",
       "gives an integer as value 1 where a number with a decimal point is read"},
      {"lockon_retarget_delay (0.5 0.5)\n", "lockon_retarget_delay", "gives 2 values where 1 is read"},
      {"lockon_retarget_delay -0.5\n", "lockon_retarget_delay", "is below 0.0"},
  };
  for (const Case& k : delays) {
    SCOPED_TRACE(k.config);
    configure(k.config);
    EXPECT_EQ(frame_with_stick(false, -1.0f, 1.0f, 1.0f, held, right),
              std::string("[cobj] the lock-on's re-target delay is refused (variable ") + k.variable + " " + k.said +
                  "): the second stick does not switch targets\n");
    EXPECT_EQ(linked(), held);
    EXPECT_TRUE(events().empty());
  }
  const Case pulses[] = {
      {"lockon_pulse_level 5\nlockon_pulse_rate 1.0\n", "lockon_pulse_level",
       "gives an integer as value 1 where a number with a decimal point is read"},
      {"lockon_pulse_level 1.5\nlockon_pulse_rate 1.0\n", "lockon_pulse_level", "is not within 0.3 to 1.0"},
      {"lockon_pulse_level 0.2\nlockon_pulse_rate 1.0\n", "lockon_pulse_level", "is not within 0.3 to 1.0"},
      {"lockon_pulse_level 0.5\nlockon_pulse_rate fast\n", "lockon_pulse_rate",
       "gives a text as value 1 where a number with a decimal point is read"},
      {"lockon_pulse_level 0.5\n", "lockon_pulse_rate", nullptr},
  };
  for (const Case& k : pulses) {
    SCOPED_TRACE(k.config);
    configure(k.config);
    put_u32(OBJ + CO_LOCKON_COLOUR, 0x12345678u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pulse(2, 0.2f), (std::vector<u32>{0x12345678u, 0x12345678u}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("[cobj] the lock-on highlight's pulse is ") +
                  (k.said != nullptr ? std::string("refused (variable ") + k.variable + " " + k.said
                                     : std::string("not configured (variable ") + k.variable) +
                  "): the highlight colour is not pulsed\n");
    EXPECT_EQ(get_u32(owned::CO_LOCKON_PULSE + COU_PULSE_STARTED), 0u);
  }
}

TEST_F(CoUpdateLockon, HighlightFlagOnlyForANewTargetWhileCondition180Holds) {
  const u32 t = cand(0, {0, 0, 0, 1});
  side(t);
  conditions = {COU_COND_HIGHLIGHT};
  list(OBJ + CO_CAND_LIST1, {t});
  put_u8(OBJ + CO_PICK_COMP12_OK, 1);
  cobj_lockon_update_cycle(ctx, OBJ, 1, 0.25f);  // start: the target is new
  EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_FLAG), 1);
  cobj_lockon_update_cycle(ctx, OBJ, 1, 0.25f);  // kept
  EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_FLAG), 0);
}

TEST_F(CoUpdateLockon, NearestStartsOnlyWithATargetAndKeepsItWhileOnScreen) {
  cobj_lockon_update_nearest(ctx, OBJ, 1, 1, 0.25f);
  EXPECT_EQ(get_u8(OBJ + CO_LOCKON_ACTIVE), 0);
  EXPECT_EQ(get_f32(OBJ + CO_REFRESH_TIMER), 0.5f);
  const u32 near = cand(0, {0.1f, 0, 0, 1}), far = cand(1, {0.6f, 0.6f, 0, 1});
  list(OBJ + CO_CAND_LIST1, {far, near}, {1, 1});
  cobj_lockon_update_nearest(ctx, OBJ, 1, 1, 0.25f);
  EXPECT_EQ(get_u8(OBJ + CO_LOCKON_ACTIVE), 1);
  EXPECT_EQ(linked(), near);
  // Kept while its entry says no side and it stays on screen; off screen the nearest is taken.
  put_u32(OBJ + CO_LOCKON_INDEX, 0);
  put_u32(CO_LINK + OKQ_TARGET, far);
  cobj_lockon_update_nearest(ctx, OBJ, 1, 1, 0.25f);
  EXPECT_EQ(linked(), far);
  put_u32(CO_LINK + OKQ_TARGET, far);
  put_mat4(far + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {6, 0, 0, 1}}});
  cobj_lockon_update_nearest(ctx, OBJ, 1, 1, 0.25f);
  EXPECT_EQ(linked(), near);
  EXPECT_TRUE(events().empty());
}

TEST_F(CoUpdateLockon, FromQueryAimsAtTheNamedTarget) {
  cobj_lockon_from_query(ctx, OBJ, 1);
  EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), 0);
  queried = cand(0, {0, 0, 0, 1});
  cobj_lockon_from_query(ctx, OBJ, 1);
  const auto q = ops_of(OBJ, COU_SLOT_QUERY_TARGET);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].a[0], 1u);
  EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), 1);
}

// A switch notice asks for the switch with a zero direction, which no candidate lies along.
TEST_F(CoUpdateLockon, ASwitchNoticeDropsTheTargetWhenNoCandidateLiesAlongAZeroDirection) {
  constexpr u32 MSG = SCRATCH + 0x900;
  put_u32(TNOTICE_TABLE + OMSG_SLOT_DEFAULT, FN_LO + 4);
  const u32 held = cand(0, {0, 0, 0, 1}), right = cand(1, {0.5f, 0, 0, 1});
  side(held);
  side(right);
  put_u8(OBJ + CO_PICK_COMP12_OK, 1);
  list(OBJ + CO_CAND_LIST1, {held, right});
  lockon(1, 0);
  put_u32(CO_LINK + OKQ_TARGET, held);
  put_f32(OBJ + CO_AIM_BLEND, 0.5f);
  put_u32(MSG, TNOTICE_TABLE);
  put_u16(MSG + 4, TNOTICE_CODE);
  put_u16(MSG + 6, TNOTICE_BYTES);
  put_u32(MSG + TNOTICE_OTHER, held);
  put_u32(MSG + TNOTICE_KIND, CO_NOTICE_SWITCH);
  cobj_handle_message(ctx, OBJ, MSG);
  EXPECT_EQ(linked(), 0u);
  EXPECT_EQ(s32(get_u32(OBJ + CO_LOCKON_INDEX)), -1);
  EXPECT_EQ(events(), std::vector<u32>{COU_EVENT_SWITCHED});
  EXPECT_EQ(get_f32(OBJ + CO_AIM_BLEND), 0.0f);
}

// ---- aim ----

// The aim object's table: its +44 keeps the word it is given, its set-matrix the matrix.
class CoUpdateAim : public CoUpdateTest {
 protected:
  static constexpr u32 AIM = CANDS + 0x10000, AIM_TABLE = SCRATCH + 0x800, FN_AIM = 0x0e9000;
  void SetUp() override {
    CoUpdateTest::SetUp();
    put_u32(AIM + LO_DESCRIPTOR, GAME_OBJECT_CLASS);
    put_u32(AIM + GOBJ_VTABLE, AIM_TABLE);
    put_u32(AIM_TABLE + COU_SLOT_AIM_OBJ_LINK, FN_AIM);
    put_u32(AIM_TABLE + GOBJ_SLOT_SET_MATRIX, FN_AIM + 4);
    on_call(FN_AIM, [this](GuestContext& c) { aim_words.push_back(reg_u32(c, R_A1)); });
    on_call(FN_AIM + 4, [this](GuestContext& c) { aim_matrices.push_back(get_mat4(reg_u32(c, R_A1))); });
    put_u32(OBJ + CO_AIM_OBJ, AIM);
    put_u32(OBJ + LO_WORLD_ITEM, 0x1234);
  }
  std::vector<u32> aim_words;
  std::vector<test::Mat4> aim_matrices;
};

TEST_F(CoUpdateAim, AimObjectLooksFromTheOriginAtTheTarget) {
  const u32 t = cand(0, {0, -4, 0, 1});
  origin = {0, 0, 0, 1};
  cobj_aim_at(ctx, OBJ, t, 1, 0);
  const test::Mat4 want{{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(aim_matrices, std::vector<test::Mat4>{want});
  EXPECT_EQ(aim_words, std::vector<u32>{0x1234});
  EXPECT_EQ(get_u32(OBJ + CO_TARGET_POINT + 4), f32_bits(-4.0f));  // the markers followed it
}

TEST_F(CoUpdateAim, AimPointsAtAPlainTargetsPosition) {
  const u32 t = cand(0, {3, 0, 0, 1}, false);
  origin = {0, 0, 0, 1};
  cobj_aim_at(ctx, OBJ, t, 1, 0);
  const test::Mat4 want{{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(aim_matrices, std::vector<test::Mat4>{want});
}

TEST_F(CoUpdateAim, ADeadTargetStopsTheAimUnlessALinkedReceiverKeepsIt) {
  const u32 t = cand(0, {0, -4, 0, 1});
  put_u32(t + COU_HEALTH, 0);
  for (u32 receiver : {0u, 1u}) {
    put_u32(OBJ + CO_AIM_OBJ, AIM);
    put_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE, 1);
    put_u32(OBJ + COB_LINKED_RECEIVER, receiver);
    cobj_aim_at(ctx, OBJ, t, 1, 0);
    EXPECT_EQ(get_u32(OBJ + CO_AIM_OBJ), receiver != 0 ? AIM : 0u);
    EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), receiver != 0 ? 1 : 0);
  }
}

TEST_F(CoUpdateAim, WithoutAnAimObjectOnlyTheMarkersAndOriginRun) {
  put_u32(OBJ + CO_AIM_OBJ, 0);
  cobj_aim_at(ctx, OBJ, cand(0, {0, -4, 0, 1}), 1, 0);
  EXPECT_EQ(origin_calls.size(), 2u);  // the markers' and the aim's
  EXPECT_TRUE(aim_words.empty());
  EXPECT_TRUE(aim_matrices.empty());
}

TEST_F(CoUpdateAim, StopResetsTheMarkersAndLetsBothObjectsGo) {
  put_u32(OBJ + CO_EFFECT_OBJ, AIM + 0x1000);
  for (u32 node : {CO_MARKER_A, CO_MARKER_B}) {
    put_u8(OBJ + node + MNODE_VISIBLE, 1);
    put_f32(OBJ + node + MNODE_SCALE, 0.5f);
    put_f32(OBJ + node + MNODE_SPIN, 2.0f);
  }
  put_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE, 1);
  cobj_aim_stop(ctx, OBJ);
  for (u32 node : {CO_MARKER_A, CO_MARKER_B}) {
    EXPECT_EQ(get_u8(OBJ + node + MNODE_VISIBLE), 0);
    EXPECT_EQ(get_f32(OBJ + node + MNODE_SCALE), 1.0f);
    EXPECT_EQ(get_u32(OBJ + node + MNODE_SPIN), 0u);
  }
  EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), 0);
  EXPECT_EQ(get_u32(OBJ + CO_AIM_OBJ), 0u);
  EXPECT_EQ(get_u32(OBJ + CO_EFFECT_OBJ), 0u);
}

// ---- target choice ----

class CoLockonConfig : public CoUpdateTest, protected test::EngineConfig {
 protected:
  void SetUp() override {
    CoUpdateTest::SetUp();
    engine_config_start(ctx);
  }
  void TearDown() override {
    engine_config_stop();
    CoUpdateTest::TearDown();
  }
  // The configuration file holding these text definitions, loaded afresh.
  void configure(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::string file;
    for (const auto& [name, value] : texts) file += name + " \"" + value + "\"\n";
    ASSERT_TRUE(load_engine_config(ctx, file));
  }
  // The configuration file of these lines, as written.
  void configure_lines(const std::string& lines) { ASSERT_TRUE(load_engine_config(ctx, lines)); }
  // The action with the "[cobj]" lines it gives, every refusal counted afresh; its origin the
  // object's position, as the action's callers give a point.
  std::string act(s32 code) {
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    cobj_lockon_action(ctx, OBJ, code, OBJ + LO_POSITION, 0, 0);
    return testing::internal::GetCapturedStderr();
  }
};

// Code 4 on a list-2 target calls the target's script that the configuration names; without the
// variable the call is refused with one line.
TEST_F(CoLockonConfig, TheTargetsScriptIsTheConfiguredOne) {
  const u32 t = cand(0, {0, 0, 0, 1});
  list(OBJ + CO_CAND_LIST2, {t});
  lockon(1);
  put_u32(CO_LINK + OKQ_TARGET, t);
  answers[{OBJ, COI_SLOT_SPEND}] = 1;
  const test::ScriptImage img = counting_script(t, {{"Struck", 0}});
  struct Case {
    bool configured;
    u32 calls;
  } cases[] = {{true, 1}, {false, 1}, {true, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.configured);
    configure(k.configured ? std::vector<std::pair<std::string, std::string>>{{"LOCKON_SCRIPT_A", "Struck"}}
                           : std::vector<std::pair<std::string, std::string>>{});
    const std::string err = act(4);
    EXPECT_EQ(get_u32(img.base + 0), k.calls);
    EXPECT_EQ(err.find("lockon_script_a") != std::string::npos, !k.configured) << err;
  }
}

// The kind table entry of an action (code 3 here) is looked up under the configured name;
// without it the step is refused with one line.
TEST_F(CoLockonConfig, TheKindTableIsTheConfiguredOne) {
  lockon(1);
  answers[{OBJ, COI_SLOT_SPEND}] = 1;
  configure({});
  EXPECT_NE(act(3).find("lockon_kind_table"), std::string::npos);
  configure({{"lockon_kind_table", "Blast"}});
  EXPECT_EQ(act(3).find("lockon_kind_table"), std::string::npos);
  EXPECT_EQ(get_f32(OBJ + COI_ACTION_TIMER), 2.0f);
}

// A script or kind table name of another kind is refused with one line naming the variable: the
// script is not called, no kind table entry applied, as without the variable.
TEST_F(CoLockonConfig, ANameOfAnotherKindIsRefusedWithItsLine) {
  const u32 t = cand(0, {0, 0, 0, 1});
  list(OBJ + CO_CAND_LIST2, {t});
  lockon(1);
  put_u32(CO_LINK + OKQ_TARGET, t);
  answers[{OBJ, COI_SLOT_SPEND}] = 1;
  const test::ScriptImage img = counting_script(t, {{"Struck", 0}});
  configure_lines("lockon_script_a 4\nlockon_kind_table (Blast Other)\n");
  std::string err = act(4);
  EXPECT_EQ(get_u32(img.base + 0), 0u);
  EXPECT_NE(err.find("[cobj] the lock-on action's target script is refused (variable lockon_script_a gives an "
                     "integer as value 1 where a text is read): it is not called\n"),
            std::string::npos)
      << err;
  put_f32(OBJ + COI_ACTION_TIMER, 0.0f);
  err = act(3);
  EXPECT_NE(err.find("[cobj] the lock-on action's kind table is refused (variable lockon_kind_table gives 2 values "
                     "where 1 is read): no kind table entry is applied\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(get_f32(OBJ + COI_ACTION_TIMER), 2.0f);
}

TEST_F(CoUpdateTest, NearestOfList1AsksOnlyScriptableCandidates) {
  const u32 plain = cand(0, {0.3f, 0, 0, 1}, false), refused_near = cand(1, {0.05f, 0, 0, 1});
  const u32 off = cand(2, {6, 0, 0, 1}), far = cand(3, {0.5f, 0, 0, 1});
  refused = {refused_near};
  list(OBJ + CO_CAND_LIST1, {far, 0, plain, refused_near, off});
  EXPECT_EQ(cobj_pick_nearest_target(ctx, OBJ, 1), plain);
  for (const auto& op : ops_of(OBJ, COB_SLOT_ACCEPT)) EXPECT_NE(op.a[0], plain);
  EXPECT_EQ(cobj_pick_nearest_target(ctx, OBJ, 2), 0u);
}

TEST_F(CoUpdateTest, NearestOfList0RanksByPriorityBeforeScore) {
  const u32 listed = cand(0, {0.9f, 0, 0, 1}), first = cand(1, {0.5f, 0, 0, 1}), second = cand(2, {0.1f, 0, 0, 1});
  const u32 none = cand(3, {0, 0, 0, 1}, false);
  put_u32(first + COB_DEFINITION, CO_DEF + 0x400);
  put_u32(CO_DEF + 0x400 + COU_DEF_PRIORITY, 1);
  put_u32(second + COB_DEFINITION, CO_DEF + 0x800);
  put_u32(CO_DEF + 0x800 + COU_DEF_PRIORITY, 2);
  struct Case {
    std::vector<u32> list0, extra;
    u32 want;
  } cases[] = {{{listed}, {none, second, first}, listed},
               {{}, {none, second, first}, first},
               {{}, {none, second}, second},
               {{}, {none}, none},
               {{}, {}, 0}};
  for (const Case& k : cases) {
    list(OBJ + CO_CAND_LIST0, k.list0);
    extra(k.extra);
    EXPECT_EQ(cobj_pick_nearest_target(ctx, OBJ, 0), k.want);
  }
}

TEST_F(CoUpdateTest, SortOrdersTheExtraListByFacingScore) {
  put_vec4(OBJ + CO_FACING_DIR, {0, -1, 0, 0});
  const u32 far = cand(0, {0, -3, 0, 1}), near = cand(1, {0, -1, 0, 1}), behind = cand(2, {0, 2, 0, 1});
  const u32 no = cand(3, {0, -0.5f, 0, 1});
  refused = {no};
  extra({0, far, no, behind, near});
  cobj_sort_extra_targets(ctx, OBJ);
  EXPECT_EQ(extras(), (std::vector<u32>{near, far, behind, 0, no}));
  extra({far});
  cobj_sort_extra_targets(ctx, OBJ);
  EXPECT_EQ(extras(), std::vector<u32>{far});
}

TEST_F(CoUpdateTest, DirectionPicksTheCandidateAheadOnScreen) {
  const u32 right = cand(0, {0.5f, 0, 0, 1}), diagonal = cand(1, {0.5f, 0.5f, 0, 1});
  const u32 left = cand(2, {-0.5f, 0, 0, 1}), across = cand(3, {0, 0.5f, 0, 1});
  const u32 player = cand(4, {0.25f, 0, 0, 1});
  put_u32(player + LO_DESCRIPTOR, COB_CLASS);
  put_words(SCRATCH + 0x200, {f32_bits(320.0f), f32_bits(224.0f), 0, 0});
  put_words(SCRATCH + 0x210, {f32_bits(1.0f), 0, 0, 0});
  const u32 ref = SCRATCH + 0x200, dir = SCRATCH + 0x210, cands = SCRATCH + 0x300;
  put_words(cands, {left, across, diagonal, right, player});
  struct Case {
    u32 exclude;
    u8 players_excluded;
    u32 want;
  } cases[] = {{0, 0, player}, {0, 1, right}, {right, 1, diagonal}};
  for (const Case& k : cases)
    EXPECT_EQ(cobj_pick_target_by_direction(ctx, OBJ, k.exclude, ref, dir, 5, cands, k.players_excluded), k.want);
  put_words(cands, {left, across});
  EXPECT_EQ(cobj_pick_target_by_direction(ctx, OBJ, 0, ref, dir, 2, cands, 0), 0u);
}

TEST_F(CoUpdateTest, SwitchInMode1TakesAllowedListEntriesAndExtraLargeObjects) {
  const u32 with_side = cand(0, {0.75f, 0, 0, 1}), plain = cand(1, {0.25f, 0, 0, 1});
  const u32 extra_large = cand(2, {0.5f, 0, 0, 1}), extra_plain = cand(3, {0.1f, 0, 0, 1}, false);
  side(with_side);
  list(OBJ + CO_CAND_LIST1, {plain, with_side});
  extra({extra_plain, extra_large});
  lockon(1, 0);
  put_words(SCRATCH, {f32_bits(1.0f), 0, 0, 0});
  struct Case {
    u8 plain_ok, comp12_ok;
    u32 want;
    s32 index;
  } cases[] = {{1, 0, plain, 0}, {0, 1, extra_large, -1}, {0, 0, 0, -1}};
  for (const Case& k : cases) {
    put_u8(OBJ + CO_PICK_PLAIN_OK, k.plain_ok);
    put_u8(OBJ + CO_PICK_COMP12_OK, k.comp12_ok);
    EXPECT_EQ(cobj_switch_target(ctx, OBJ, 0, SCRATCH), k.want);
    EXPECT_EQ(s32(get_u32(OBJ + CO_LOCKON_INDEX)), k.index);
  }
  lockon(5, 0);
  EXPECT_EQ(cobj_switch_target(ctx, OBJ, 0, SCRATCH), 0u);
}

TEST_F(CoUpdateTest, SwitchInMode0NeedsTheSectorTest) {
  const u32 a = cand(0, {0.5f, 0, 0, 1});  // no collision body: outside every sector
  list(OBJ + CO_CAND_LIST0, {a});
  lockon(0, 0);
  put_words(SCRATCH, {f32_bits(1.0f), 0, 0, 0});
  EXPECT_EQ(cobj_switch_target(ctx, OBJ, 0, SCRATCH), 0u);
  EXPECT_EQ(s32(get_u32(OBJ + CO_LOCKON_INDEX)), -1);
}

}  // namespace
}  // namespace co_update_test
