#include <cmath>

#include "guest/script_natives/script_natives.h"
#include "guest/startup/startup.h"
#include "tests/support/guest_fixture.h"

namespace script_natives_test {
namespace timer_steps_test {

using namespace guest;

constexpr u32 SCALED = 0x1aa510, REPEAT = 0x1aa5c0, ONCE = 0x1aa660;
constexpr u32 NODE = 0x600000, OWNER = 0x601000, VTABLE = 0x602000, NAME = 0x603000;
constexpr u32 INSTANCE = 0x604000, FN_RECEIVE = 0x0e1000;

struct Message {
  u32 receiver;
  std::array<u32, 8> words;
};

class TimerSteps : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_words(0x3826f8, {0, 0});
    put_words(0x382660, {0, 0x3826f8});
    put_words(0x382710, {0, 0x382660});  // the owner is a ScriptableObject
    put_u32(OWNER + 8, 0x382710);
    put_u32(OWNER + 20, 77);
    put_u32(OWNER + 24, VTABLE);
    put_u32(OWNER + 196, INSTANCE);
    put_u32(VTABLE + 32, FN_RECEIVE);
    put_string(NAME, "OnTick");
    on_call(FN_RECEIVE, [this](GuestContext& c) {
      Message m{reg_u32(c, R_A0), {}};
      for (u32 i = 0; i < 8; ++i) m.words[i] = get_u32(reg_u32(c, R_A1) + 4 * i);
      messages.push_back(m);
    });
    put_u32(NODE + 12, OWNER);
    put_u32(NODE + 28, NAME);
  }
  // Steps the timer n times; the 1-based steps on which it fired.
  std::vector<u32> steps(u32 entry, u32 n, f32 dt) {
    std::vector<u32> fired;
    for (u32 i = 1; i <= n; ++i) {
      const size_t before = messages.size();
      call<void>(entry, NODE, dt);
      if (messages.size() != before) fired.push_back(i);
    }
    return fired;
  }
  std::vector<Message> messages;
};

TEST_F(TimerSteps, RepeatingTimersFireWhenThePeriodIsReached) {
  put_f32(NODE + 24, 1.0f);
  EXPECT_EQ(steps(REPEAT, 6, 0.4f), (std::vector<u32>{3, 6}));
  EXPECT_EQ(get_f32(NODE + 20), 0.0f);
  const Message& m = messages[0];
  EXPECT_EQ(m.receiver, OWNER);
  EXPECT_EQ(m.words[0], MSG_NAMED_EVENT_TABLE);
  EXPECT_EQ(m.words[1], 1u | (32u << 16));
  EXPECT_EQ(m.words[2], name_hash(ctx, NAME));
  EXPECT_EQ(m.words[3], NAME);
  EXPECT_EQ(m.words[4], 0u);
  EXPECT_EQ(m.words[5], OWNER);
  EXPECT_EQ(m.words[6], INSTANCE);
  EXPECT_EQ(m.words[7], 77u);
  // the scaled timer with factor 0.5: four steps of 0.5 to reach 1.0
  messages.clear();
  put_f32(TIMER_SCALE, 0.5f);
  EXPECT_EQ(steps(SCALED, 8, 0.5f), (std::vector<u32>{4, 8}));
  // period 0 fires on every step; a large step fires once and restarts at 0
  put_f32(NODE + 24, 0.0f);
  EXPECT_EQ(steps(REPEAT, 3, 0.0f), (std::vector<u32>{1, 2, 3}));
  put_f32(NODE + 24, 1.0f);
  EXPECT_EQ(steps(REPEAT, 1, 10.0f), (std::vector<u32>{1}));
  EXPECT_EQ(get_f32(NODE + 20), 0.0f);
}

// A time below 0 or NaN is no time for every timer, and so is the scaled timer's factor below 0
// or NaN: none runs back, none fires.
TEST_F(TimerSteps, NoTimerRunsOnATimeOrFactorBelowZeroOrNaN) {
  put_f32(NODE + 24, 1.0f);
  for (u32 entry : {REPEAT, SCALED, ONCE}) {
    put_f32(TIMER_SCALE, 1.0f);
    for (f32 dt : {-0.4f, std::nanf(""), -std::nanf("")}) {
      put_f32(NODE + 20, 0.5f);
      put_u8(NODE + 2, 0);
      EXPECT_TRUE(steps(entry, 2, dt).empty()) << std::hex << entry << " " << dt;
      EXPECT_EQ(get_f32(NODE + 20), 0.5f) << std::hex << entry << " " << dt;
      EXPECT_EQ(get_u8(NODE + 2), 0) << std::hex << entry << " " << dt;
    }
  }
  for (f32 factor : {-0.5f, std::nanf(""), -std::nanf("")}) {
    put_f32(TIMER_SCALE, factor);
    put_f32(NODE + 20, 0.5f);
    EXPECT_TRUE(steps(SCALED, 2, 0.4f).empty()) << factor;
    EXPECT_EQ(get_f32(NODE + 20), 0.5f) << factor;
  }
}

TEST_F(TimerSteps, OneShotAsksForRemovalAndPostsExpiry) {
  put_f32(NODE + 24, 1.0f);
  put_u8(NODE + 2, 0x02);
  EXPECT_EQ(steps(ONCE, 2, 0.6f), (std::vector<u32>{2}));
  EXPECT_EQ(get_u8(NODE + 2), 0x03u);
  EXPECT_EQ(get_f32(NODE + 20), 1.2f);  // kept
  const Message& m = messages[0];
  EXPECT_EQ(m.words[0], MSG_EXPIRY_TABLE);
  EXPECT_EQ(m.words[1], 4u | (32u << 16));
  EXPECT_EQ(m.words[2] | m.words[3] | m.words[4], 0u);
  EXPECT_EQ(m.words[5], OWNER);
  EXPECT_EQ(m.words[6], INSTANCE);
  // a plain game object gets no instance word
  put_u32(OWNER + 8, 0x382660);
  call<void>(ONCE, NODE, 0.0f);
  EXPECT_EQ(messages.back().words[6], 0u);
}

// A timer whose owner word is 0, or whose owner has no table of operations, tells no one when it
// is due (nothing is read at the page or called through address 0) and removes itself, with a
// line.
TEST_F(TimerSteps, ATimerWithoutAnOwnerRemovesItself) {
  for (u32 entry : {REPEAT, SCALED, ONCE}) {
    for (bool table : {false, true}) {
      SCOPED_TRACE(entry);
      put_u32(NODE + 12, table ? OWNER : 0);
      put_u32(OWNER + 24, table ? 0 : VTABLE);
      put_u8(NODE + 2, 0x02);
      put_f32(NODE + 20, 0.0f);
      put_f32(NODE + 24, 1.0f);
      put_f32(TIMER_SCALE, 1.0f);
      testing::internal::CaptureStderr();
      EXPECT_TRUE(steps(entry, 2, 0.6f).empty());
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(table ? "has no table of operations" : "the owner word is 0"),
                std::string::npos) << err;
      EXPECT_EQ(get_u8(NODE + 2), 0x03u);  // removal asked for
    }
  }
}

}  // namespace timer_steps_test
}  // namespace script_natives_test
