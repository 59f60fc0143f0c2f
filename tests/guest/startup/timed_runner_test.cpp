// The timed state runner, its messages and the small methods beside it.
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "guest/math/math.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace timed_runner_cases {

constexpr u32 REC_RESET[] = {0x128ce0, 0x128d00, 0x12fea0};
constexpr u32 CLASS_NAME = 0x128cf0, RUNNER_RESET = 0x128d10, UPDATE = 0x128d20,
              FLAG_BYTE_SET = 0x128de0, QUERY = 0x128e10, ENTER = 0x128e70, LEAVE = 0x128ff0,
              MESSAGE_NAME = 0x1290e0, CHAIN_COUNT = 0x129380;

constexpr u32 R = 0x620000;         // the runner
constexpr u32 HOLDER = 0x621000;    // owner of the handler table (+24)
constexpr u32 TABLE = 0x621100;     // handler objects by kind
constexpr u32 H1 = 0x622000, H2 = 0x622100;
constexpr u32 OWNER = 0x623000;     // the runner's owner: a game object, table at +24
constexpr u32 S1 = 0x624000, S2 = 0x624100, S3 = 0x624200;  // state records of kinds 1, 2, 3
constexpr u32 NAMES = 0x625000;
constexpr u32 SEED_B = GP - 30680;  // the second random generator's seed
// Handler slots; owner slots.
constexpr u32 H_ENTER = 8, H_UPDATE = 12, H_LEAVE = 16, H_QUERY = 20;
constexpr u32 O_RECEIVE = 32, O_EVENT = 216, O_FIRED = 220;

class TimedRunner : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    put_u32(R + 4, HOLDER);
    put_u32(HOLDER + 24, TABLE);
    put_words(TABLE, {0, H1, 0, H2});  // kinds 1 and 3 have handlers, kind 2 none
    put_u32(HOLDER + 20, 4);           // the table's count of entries
    handler_table_ = new_vtable();
    vobject(H1, handler_table_, {H_ENTER, H_UPDATE, H_LEAVE, H_QUERY});
    put_u32(H2, handler_table_);
    put_u32(OWNER + 20, 0x5151);  // serial id
    owner_table_ = new_vtable();
    put_u32(OWNER + 24, owner_table_);
    for (u32 slot : {O_RECEIVE, O_EVENT, O_FIRED}) {
      put_u32(owner_table_ + slot, fake());
      stub(get_u32(owner_table_ + slot));
    }
    // The receive stand-in keeps a copy of the 36-byte message it is handed.
    stub_with(owner(O_RECEIVE), [this](GuestContext& c) {
      std::array<u32, 9> m{};
      for (u32 i = 0; i < 9; ++i) m[i] = mem_load32(reg_u32(c, R_A1) + 4 * i);
      messages.push_back(m);
    });
    // The enter stand-in notes the owner's queue and the messages it has had by then.
    stub_with(handler(H_ENTER), [this](GuestContext&) {
      queue_at_enter = queue();
      messages_at_enter = messages.size();
    });
    put_u32(R + 36, OWNER);
    state(S1, 1, "Idle", 1.0f, 3.0f);
    state(S2, 2, "Wait", 1.0f, 3.0f);
    state(S3, 3, "Run", 2.0f, 2.0f);
    put_string(0x366ed0, "Alert");
    put_string(0x366ed8, "Hurt");
  }
  void state(u32 s, u32 kind, const char* name, f32 lo, f32 hi) {
    const u32 text = NAMES + (s & 0xfff);
    put_string(text, name);
    put_u32(s, text);
    put_u32(s + 8, kind);
    put_f32(s + 16, lo);
    put_f32(s + 20, hi);
  }
  u32 handler(u32 slot) { return get_u32(handler_table_ + slot); }
  u32 owner(u32 slot) { return get_u32(owner_table_ + slot); }
  u32 owner_table_slot(u32 slot) const { return owner_table_ + slot; }
  std::vector<u32> events() {
    std::vector<u32> out;
    for (const Call& k : calls(owner(O_EVENT))) {
      EXPECT_EQ(k.a[0], OWNER);
      out.push_back(k.a[1]);
    }
    return out;
  }

  // The owner's queue of pending events as (kind, id).
  std::vector<std::pair<u32, u32>> queue() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 i = 0; i < get_u32(OWNER + 256); ++i) {
      const u32 e = get_u16(OWNER + 260 + 4 * i);
      out.emplace_back(e & 0x7f, (e >> 7) & 0x1ff);
    }
    return out;
  }
  void queue_event(u32 kind, u32 id) {
    const u32 n = get_u32(OWNER + 256);
    put_u16(OWNER + 260 + 4 * n, u16(kind | (id << 7)));
    put_u32(OWNER + 256, n + 1);
  }

  std::vector<std::array<u32, 9>> messages;
  std::vector<std::pair<u32, u32>> queue_at_enter;
  size_t messages_at_enter = 0;

 private:
  u32 handler_table_ = 0, owner_table_ = 0;
};

// ---- entering a state ----

TEST_F(TimedRunner, EnteringWithNothingPendingChangesNothing) {
  put_u32(R + 8, S1), put_u32(R + 12, 0), put_u32(R + 28, 4);
  call<void>(ENTER, R);
  EXPECT_EQ(get_u32(R + 8), S1);
  EXPECT_EQ(get_u32(R + 28), 4u);
  EXPECT_TRUE(log.empty());
}

// ... as does every state of a holder that was given no handler table.
TEST_F(TimedRunner, AStateWithoutHandlerBecomesCurrentQuietly) {
  for (const auto& [table, state] : {std::pair{TABLE, S2}, std::pair{0u, S3}}) {
    SCOPED_TRACE(table);
    put_u32(HOLDER + 24, table);
    put_u32(R + 12, state), put_f32(R + 20, 5.0f), put_f32(R + 24, 6.0f), put_u32(R + 28, 4);
    call<void>(ENTER, R);
    EXPECT_EQ(get_u32(R + 8), state);
    EXPECT_EQ(get_u32(R + 12), 0u);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(get_f32(R + 20), 5.0f);
    EXPECT_EQ(get_f32(R + 24), 6.0f);
    EXPECT_EQ(get_u32(R + 28), 4u);
  }
}

TEST_F(TimedRunner, EnteringTellsTheOwnerCallsTheHandlerAndPicksADuration) {
  put_u32(R + 12, S1), put_f32(R + 20, 5.0f), put_u32(R + 28, 4);
  queue_event(3, 9), queue_event(0, 4);  // one event of the entered kind, one of another
  put_u32(SEED_B, 0x13572468);
  const f32 u = guest::math_random_float2(ctx);  // the draw the entry will make
  put_u32(SEED_B, 0x13572468);
  call<void>(ENTER, R);
  EXPECT_EQ(get_u32(R + 8), S1);
  EXPECT_EQ(get_u32(R + 12), 0u);
  ASSERT_EQ(messages.size(), 1u);
  const auto& m = messages[0];
  EXPECT_EQ(m[0], 0x3928b0u);           // state entered
  EXPECT_EQ(m[1], 29u | (36u << 16));   // kind 29, 36 bytes
  EXPECT_EQ(m[2] | m[3] | m[4], 0u);
  EXPECT_EQ(m[5], OWNER);               // the target reference
  EXPECT_EQ(m[7], 0x5151u);
  EXPECT_EQ(m[8], get_u32(S1));         // the state's name
  EXPECT_EQ(last(owner(O_RECEIVE)).a[0], OWNER);
  const Call enter = last(handler(H_ENTER));
  EXPECT_EQ(enter.a[0], H1);
  EXPECT_EQ(enter.a[1], R);
  EXPECT_EQ(get_f32(R + 20), 0.0f);
  EXPECT_EQ(get_f32(R + 24), fpu_add(1.0f, fpu_mul(2.0f, u)));
  EXPECT_EQ(get_u32(R + 28), 5u);
  // the owner was told before the handler was entered, and the events of the entered kind are
  // fired (and taken from the queue) after it
  EXPECT_EQ(messages_at_enter, 1u);
  EXPECT_EQ(queue_at_enter, (std::vector<std::pair<u32, u32>>{{3, 9}, {0, 4}}));
  const Call fired = last(owner(O_FIRED));
  EXPECT_EQ(fired.a[0], OWNER);
  EXPECT_EQ(fired.a[1], 9u);
  EXPECT_EQ(count(owner(O_FIRED)), 1u);
  EXPECT_EQ(queue(), (std::vector<std::pair<u32, u32>>{{0, 4}}));
  EXPECT_EQ(count(owner(O_EVENT)), 0u);  // nothing posted for this name
}

TEST_F(TimedRunner, EqualBoundsGiveThatDurationWhateverTheDraw) {
  for (u32 seed : {0u, 1u, 0x7fffffffu, 0xdeadbeefu}) {
    put_u32(SEED_B, seed);
    put_u32(R + 12, S3);
    call<void>(ENTER, R);
    EXPECT_EQ(get_f32(R + 24), 2.0f) << seed;
  }
}

TEST_F(TimedRunner, StateNamesPostTheirEvents) {
  struct Case {
    const char* name;
    std::vector<u32> posted;
  };
  const Case cases[] = {{"Idle", {}}, {"AlertIdle", {11}}, {"IdleHurt", {12}},
                        {"HurtAlert", {11, 12}}, {"alert", {}}};
  for (const Case& k : cases) {
    log.clear();
    put_u32(OWNER + 256, 0);
    state(S1, 1, k.name, 1.0f, 1.0f);
    put_u32(R + 12, S1);
    call<void>(ENTER, R);
    // queued on the owner as events of kind 0, each raised through the owner's operation, all
    // before the handler is entered
    std::vector<std::pair<u32, u32>> queued;
    for (u32 id : k.posted) queued.emplace_back(0, id);
    EXPECT_EQ(queue(), queued) << k.name;
    EXPECT_EQ(queue_at_enter, queued) << k.name;
    EXPECT_EQ(events(), k.posted) << k.name;
  }
}

// An owner whose table leaves its receive and event operations empty (a word of 0): the calls of
// both are left out, one line for each slot however often, and the handler is still entered.
TEST_F(TimedRunner, AnOwnerWithoutTheOperationsIsToldNothing) {
  put_u32(owner_table_slot(O_RECEIVE), 0);
  put_u32(owner_table_slot(O_EVENT), 0);
  state(S1, 1, "HurtAlert", 1.0f, 1.0f);
  put_u32(R + 12, S1);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  call<void>(ENTER, R);
  // The events are queued, as when the operation is there.
  EXPECT_EQ(queue(), (std::vector<std::pair<u32, u32>>{{0, 11}, {0, 12}}));
  put_u32(R + 12, S1);
  call<void>(ENTER, R);  // the second time, no line more
  const std::string said = testing::internal::GetCapturedStderr();
  const auto times = [&](const std::string& part) {
    size_t n = 0;
    for (size_t at = said.find(part); at != std::string::npos; at = said.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(get_u32(R + 8), S1);
  EXPECT_EQ(count(handler(H_ENTER)), 2u);
  EXPECT_TRUE(messages.empty());
  for (u32 slot : {O_RECEIVE, O_EVENT}) {
    char line[120];
    std::snprintf(line, sizeof line,
                  "[object] the table 0x%08x of the object at 0x%08x holds no operation at +%u: "
                  "the call is left out\n",
                  get_u32(OWNER + 24), OWNER, slot);
    EXPECT_EQ(times(line), 1u) << said;
  }
  EXPECT_EQ(times("[object]"), 2u) << said;
}

// ---- the update ----

TEST_F(TimedRunner, UpdatePostsTheTimesThatHavePassed) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  struct Case {
    f32 time;  // after the update's step
    f32 lo, hi, duration;
    std::vector<u32> posted;
  };
  const Case cases[] = {
      {0.5f, 1.0f, 3.0f, 2.0f, {}},
      {1.0f, 1.0f, 3.0f, 2.0f, {}},  // reaching a time is not passing it
      {1.5f, 1.0f, 3.0f, 2.0f, {13}},
      {2.5f, 1.0f, 3.0f, 2.0f, {13, 15}},
      {3.5f, 1.0f, 3.0f, 2.0f, {13, 14, 15}},
      {0.5f, 1.0f, 3.0f, nan, {15}},
      {nan, 1.0f, 3.0f, 2.0f, {13, 14, 15}},  // a NaN time posts all three
  };
  for (const Case& k : cases) {
    log.clear();
    state(S1, 1, "Idle", k.lo, k.hi);
    put_u32(R + 8, S1);
    put_f32(R + 20, std::isnan(k.time) ? k.time : fpu_sub(k.time, 0.25f));
    put_f32(R + 24, k.duration);
    EXPECT_EQ(call<s32>(UPDATE, R, 0.25f), -1);  // the base update's result
    EXPECT_EQ(count(handler(H_UPDATE)), 1u);
    EXPECT_EQ(events(), k.posted) << k.time << " " << k.duration;
  }
  // without a current state nothing runs or is posted
  log.clear();
  put_u32(R + 8, 0);
  EXPECT_EQ(call<s32>(UPDATE, R, 0.25f), 0);
  EXPECT_TRUE(log.empty());
}

// ---- leaving, queries ----

TEST_F(TimedRunner, LeavingTellsTheOwnerAndTheHandlerTheNextKind) {
  put_u32(R + 8, S1);
  put_u32(OWNER + 500, 7);
  call<void>(LEAVE, R, S3);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0][0], 0x3928a0u);  // state left
  EXPECT_EQ(messages[0][1], 30u | (36u << 16));
  EXPECT_EQ(messages[0][5], OWNER);
  EXPECT_EQ(messages[0][8], get_u32(S1));
  EXPECT_EQ(get_u32(OWNER + 500), 0u);
  const Call leave = last(handler(H_LEAVE));
  EXPECT_EQ(leave.a[0], H1);
  EXPECT_EQ(leave.a[1], R);
  EXPECT_EQ(leave.a[2], 3u);
  EXPECT_EQ(get_u32(R + 8), S1);  // the runner still holds the state
  // a state without handler, or none at all, is left quietly
  for (u32 current : {S2, 0u}) {
    log.clear();
    messages.clear();
    put_u32(R + 8, current);
    put_u32(OWNER + 500, 7);
    call<void>(LEAVE, R, S3);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(get_u32(OWNER + 500), 7u);
  }
}

TEST_F(TimedRunner, QueryAsksTheHandlerOfTheCurrentState) {
  put_u32(R + 8, S1);
  EXPECT_EQ(call<s32>(QUERY, R), -1);
  EXPECT_EQ(last(handler(H_QUERY)).a[0], H1);
  EXPECT_EQ(last(handler(H_QUERY)).a[1], R);
  for (u32 current : {S2, 0u}) {
    log.clear();
    put_u32(R + 8, current);
    EXPECT_EQ(call<s32>(QUERY, R), 0);
    EXPECT_TRUE(log.empty());
  }
}

// A state's kind names a handler only below the table's count: a word past the table (here one
// naming H1) is no handler of it, whether the state is entered, queried or left.
TEST_F(TimedRunner, AKindPastTheTablesCountHasNoHandler) {
  constexpr u32 S4 = 0x624300;
  state(S4, 4, "Past", 1.0f, 1.0f);
  put_u32(TABLE + 16, H1);
  for (u32 count : {4u, 0u, 0x80000000u}) {
    SCOPED_TRACE(count);
    put_u32(HOLDER + 20, count);
    log.clear();
    messages.clear();
    put_u32(R + 12, S4), put_u32(R + 28, 4);
    call<void>(ENTER, R);
    EXPECT_EQ(get_u32(R + 8), S4);
    EXPECT_EQ(call<s32>(QUERY, R), 0);
    call<void>(LEAVE, R, S1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(get_u32(R + 28), 4u);
  }
}

// ---- message names ----

TEST_F(TimedRunner, MessageNamesByKindUnlessNamed) {
  constexpr u32 M = 0x626000;
  struct Case {
    u16 kind;
    u32 name, want;
  };
  const Case cases[] = {
      {0, 0, 0x367118},  {10, 0, 0x3670a0}, {11, 0, 0x367098}, {21, 0, 0x366f90},
      {29, 0, 0x366ef0}, {30, 0, 0x366ee0}, {31, 0, 0},        {0xffff, 0, 0},
      {29, 0x3ab000, 0x3ab000},  // an explicit name wins
  };
  for (const Case& k : cases) {
    put_u16(M + 4, k.kind);
    put_u32(M + 12, k.name);
    EXPECT_EQ(call<u32>(MESSAGE_NAME, M), k.want) << k.kind;
  }
}

// ---- small methods ----

TEST_F(TimedRunner, SmallMethods) {
  constexpr u32 REC = 0x627000;
  for (u32 entry : REC_RESET) {
    put_words(REC, {0x11, 0x22, 0x33, 0x44});
    call<void>(entry, REC);
    EXPECT_EQ(get_u32(REC), 0x11u);
    EXPECT_EQ(get_u32(REC + 4), 0u);
    EXPECT_EQ(get_u32(REC + 8), u32(-1));
    EXPECT_EQ(get_u32(REC + 12), 0x44u);
  }
  EXPECT_EQ(call<u32>(CLASS_NAME), 0x366ec0u);
  put_words(R, {0x99, 1, 2, 3, 4, 0x55});
  call<void>(RUNNER_RESET, R);
  EXPECT_EQ(get_u32(R), 0x99u);
  for (u32 off : {4u, 8u, 12u, 16u}) EXPECT_EQ(get_u32(R + off), 0u);
  EXPECT_EQ(get_u32(R + 20), 0x55u);
}

TEST_F(TimedRunner, FlagByteGoesToTheControllersConditionFlags) {
  constexpr u32 OBJ = 0x628000, CONTROLLER = 0x629000, FLAGS = 0x62a000;
  put_u32(OBJ + 1720, CONTROLLER);
  put_u32(CONTROLLER + 168, FLAGS);
  put_u32(FLAGS, 8);  // a byte array of eight flags, its bytes at +8
  call<void>(FLAG_BYTE_SET, OBJ, 5u);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_u8(FLAGS + 8 + i), i == 5 ? 1u : 0u) << i;
  call<void>(FLAG_BYTE_SET, OBJ, 8u);  // past the array's end: nothing written
  EXPECT_EQ(get_u8(FLAGS + 16), 0u);
  put_u8(FLAGS + 8 + 5, 0);
  put_u32(OBJ + 1720, 0);
  call<void>(FLAG_BYTE_SET, OBJ, 5u);
  EXPECT_EQ(get_u8(FLAGS + 8 + 5), 0u);
}

TEST_F(TimedRunner, ChainCountInstallsTheList) {
  constexpr u32 GRAPH = 0x62b000, LIST = 0x62c000;
  put_words(LIST, {0x10, 0x20, 0x30, 0});
  call<void>(CHAIN_COUNT, GRAPH, LIST);
  EXPECT_EQ(get_u32(GRAPH + 24), LIST);
  EXPECT_EQ(get_u32(GRAPH + 20), 3u);
}

}  // namespace timed_runner_cases
}  // namespace startup_test
