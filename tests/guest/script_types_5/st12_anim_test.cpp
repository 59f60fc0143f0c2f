// ScriptType12's animation event machine on planted event and id tables: start, queue with and
// without the lock, drop; the end message; the random follow-up; the gate of play requests.
#include "guest/large_object/large_object.h"
#include "tests/guest/script_types_5/st12_fixture.h"

namespace types5_test {
namespace st12_anim_test {

constexpr u32 EVENT = 0x2d5830, BY_ID = 0x2d5930, START = 0x2d5990, MESSAGE = 0x2d5720;
constexpr u32 PLAY = 0x7ea000, MSG = 0x640000, RANDOM_SEED = 0x3991bc;
// The values an event table byte can take to have an effect; other values drop the event.
constexpr s8 NOW = 3, LOCK = 2, QUEUE = 1;

// One call of the play operation with its arguments in register order. The last field is the
// object's starting flag as it stood during the call, which cannot be read afterwards because the
// machine clears it again.
struct Play {
  u32 object;
  s32 id, a2, a3, t0, t1, t2;
  f32 rate;
  u8 starting;
  bool operator==(const Play&) const = default;
};

// Replaces the play operation with a recorder and plants small id and event tables, so a test can
// raise an event and compare the resulting plays with the object's state, pending and busy bytes.
class St12Anim : public St12Test {
 protected:
  void SetUp() override {
    St12Test::SetUp();
    for (u32 e = 0; e < 12; ++e) put_u32(ST12_ANIM_IDS + 4 * e, 100 + e);
    put_u32(ST12_ANIM_IDS + 4 * 9, 107);  // id 107 twice: events 7 and 9
    // Every state's row: 1, 6, 10, 11 start at once; 2 queues and locks; 3 queues; 4 and 5
    // (a value outside 1..3) are dropped; 0 starts at once.
    for (u32 s = 0; s < 12; ++s) {
      // Besides the events named above, 7 and 9 also start at once, and 8 queues and locks as 2
      // does.
      const s8 row[12] = {NOW, NOW, LOCK, QUEUE, 0, 7, NOW, NOW, LOCK, NOW, NOW, NOW};
      // The table is 12 rows of 12 bytes, row by state and column by event, so state s and event e
      // meet at byte 12 * s + e.
      for (u32 e = 0; e < 12; ++e) put_u8(ST12_ANIM_EVENTS + 12 * s + e, u8(row[e]));
    }
    put_u32(ST12_VTABLE + ST12_SLOT_PLAY_ANIM, PLAY);
    on_call(PLAY, [this](GuestContext& c) {
      const u32 o = reg_u32(c, R_A0);
      plays.push_back({o, s32(reg_u32(c, R_A1)), s32(reg_u32(c, R_A2)), s32(reg_u32(c, R_A3)),
                       s32(reg_u32(c, R_T0)), s32(reg_u32(c, R_T1)), s32(reg_u32(c, R_T2)), c.fpr[12].f,
                       get_u8(o + ST12_ANIM_STARTING)});
    });
  }
  // The expected record for an id: apart from the id, the machine passes the same arguments each
  // time, and the starting flag has to be 1 while the call runs.
  Play play(s32 id) const { return {S12, id, 250, 0, 1, -1, 0, 1.0f, 1}; }
  u8 pending() { return get_u8(S12 + ST12_PENDING_EVENT); }
  u8 busy() { return get_u8(S12 + ST12_ANIM_BUSY); }
  // The animation end message (code 2, size 80, word +40 = 3), or another one.
  u32 end_message(s16 code = ST12_MSG_END_CODE, s16 size = ST12_MSG_END_SIZE, u32 kind = 3) {
    // The whole 80 bytes are cleared first, so no word of an earlier message remains in the shared
    // buffer.
    for (u32 w = 0; w < 80; w += 4) put_u32(MSG + w, 0);
    put_u16(MSG + ST12_MSG_CODE, u16(code));
    put_u16(MSG + ST12_MSG_SIZE, u16(size));
    put_u32(MSG + ST12_MSG_KIND, kind);
    for (u32 k = 0; k < 8; ++k) put_u32(LO_MSG_CASES + 4 * k, 0x1733d8);  // sub-codes: nothing
    return MSG;
  }
  // A seed from which the engine's generator draws `fraction` next.
  void next_random(f32 fraction) {
    // An odd number is its own inverse modulo 8, so the start value is right in 3 bits. Each step
    // doubles that: 6, 12, 24, then more than 32, so five steps are enough.
    u32 inverse = 435898247u;  // Newton steps for the inverse of the odd multiplier mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 435898247u * inverse;
    // The draw is the new seed over 2^31, so 0.75 needs a next seed of 1610612736.
    const u32 want = u32(fraction * 2147483648.0);
    // Solves seed * 435898247 + 938284287 = want modulo 2^32. The subtraction may wrap below zero,
    // which unsigned arithmetic allows for.
    put_u32(RANDOM_SEED, (want - 938284287u) * inverse);
  }

  std::vector<Play> plays;
};

// Event 6 is a start-now entry, so the busy byte does not hold it back, and the start leaves that
// byte at 1. The event number becomes the new state.
TEST_F(St12Anim, AStartNowEventStartsEvenWhileBusyWithTheFixedArguments) {
  put_u8(S12 + ST12_ANIM_BUSY, 1);
  call<void>(EVENT, S12, 6);
  EXPECT_EQ(plays, std::vector<Play>{play(106)});
  EXPECT_EQ(get_u8(S12 + ST12_ANIM_STATE), 6);
  EXPECT_EQ(get_u8(S12 + ST12_ANIM_STARTING), 0);
  EXPECT_EQ(busy(), 1);
}

// Each step raises one event and gives the pending and busy bytes expected right after it. A plain
// queue entry leaves busy at 0, so a later event may replace it; a lock entry sets busy to 1, and
// from then on queue and lock entries are dropped.
TEST_F(St12Anim, QueuedEventsWaitAndTheLockDropsFurtherOnes) {
  struct Step {
    s32 event;
    u8 pending, busy;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"lock, then queue and lock are dropped", {{2, 2, 1}, {3, 2, 1}, {8, 2, 1}}},
      {"queue, then lock overwrites", {{3, 3, 0}, {2, 2, 1}, {3, 2, 1}}},
      {"dropped entries change nothing", {{4, 0, 0}, {5, 0, 0}, {3, 3, 0}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Both bytes are reset for each case, as a lock left by the previous one would drop the first
    // event.
    put_u8(S12 + ST12_PENDING_EVENT, 0);
    put_u8(S12 + ST12_ANIM_BUSY, 0);
    for (const Step& s : k.steps) {
      call<void>(EVENT, S12, s.event);
      EXPECT_EQ(pending(), s.pending) << s.event;
      EXPECT_EQ(busy(), s.busy) << s.event;
    }
    EXPECT_TRUE(plays.empty());
  }
}

TEST_F(St12Anim, TheRowOfTheCurrentStateDecides) {
  // Byte 64 of the table. The same event is raised twice with just the state byte changed in
  // between, so the second play can come from nothing but the choice of row.
  put_u8(ST12_ANIM_EVENTS + 12 * 5 + 4, u8(NOW));  // in state 5 event 4 starts at once
  call<void>(EVENT, S12, 4);
  EXPECT_TRUE(plays.empty());
  put_u8(S12 + ST12_ANIM_STATE, 5);
  call<void>(EVENT, S12, 4);
  EXPECT_EQ(plays, std::vector<Play>{play(104)});
}

// Ids 107 belong to events 7 and 9, so the played id alone cannot show which was raised; the state
// byte, 7, does. An unknown id leaves both the plays and the state as they were.
TEST_F(St12Anim, ByIdRaisesTheLowestEventWithTheIdAndIgnoresUnknownIds) {
  call<void>(BY_ID, S12, 107);
  EXPECT_EQ(plays, std::vector<Play>{play(107)});
  EXPECT_EQ(get_u8(S12 + ST12_ANIM_STATE), 7);
  plays.clear();
  call<void>(BY_ID, S12, 999);
  EXPECT_TRUE(plays.empty());
  EXPECT_EQ(get_u8(S12 + ST12_ANIM_STATE), 7);
}

TEST_F(St12Anim, TheEndMessageStartsThePendingEventOrEventZero) {
  put_u8(S12 + ST12_ANIM_STATE, 0);
  EXPECT_EQ(call<u32>(MESSAGE, S12, end_message()), 1u) << "the large object's answer";
  EXPECT_EQ(plays, std::vector<Play>{play(100)});
  EXPECT_EQ(s12_at(S12, ST12_SLOT_RAISE).at(0).a1, ST12_EVENT_ANIM_END);
  plays.clear();
  // The table entry of event 2 is a lock, yet the end message starts it: a pending event is played
  // without consulting the row again, and both the pending and busy bytes are cleared.
  call<void>(EVENT, S12, 2);  // queued with the lock
  call<void>(MESSAGE, S12, end_message());
  EXPECT_EQ(plays, std::vector<Play>{play(102)});
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(busy(), 0);
  EXPECT_EQ(get_u8(S12 + ST12_ANIM_STATE), 2);
}

TEST_F(St12Anim, OtherMessagesStartNothing) {
  // Each entry differs from the real end message in one field: a size one too large, a size too
  // small, or another kind word.
  const std::array<u32, 3> others[] = {{2, 81, 3}, {2, 40, 3}, {2, 80, 4}};
  for (auto [code, size, kind] : others) {
    call<void>(MESSAGE, S12, end_message(s16(code), s16(size), kind));
    EXPECT_TRUE(plays.empty()) << code << " " << size << " " << kind;
  }
  EXPECT_TRUE(s12_at(S12, ST12_SLOT_RAISE).empty());
}

// The outcome depends on the state and on the draw: state 1 gets a follow-up at 0.45 but none at
// 0.35, and state 4 gets none even at 0.95. Events 10 and 11 play as ids 110 and 111.
TEST_F(St12Anim, AfterAnEndInAStateOfFlightARandomEventMayFollow) {
  struct Case {
    s8 state;
    f32 draw;
    s32 follow;  // -1: none
  } cases[] = {{1, 0.45f, 11}, {2, 0.65f, 11}, {3, 0.75f, 10}, {6, 0.95f, 10}, {1, 0.35f, -1}, {4, 0.95f, -1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.state) << " " << k.draw);
    plays.clear();
    // The row of every state starts events 10 and 11 at once; the follow-up comes first.
    put_u8(S12 + ST12_ANIM_STATE, u8(k.state));
    // With nothing pending the end message also starts event 0, so id 100 closes the expected list
    // in every case. The state is planted anew each round because that start changes it.
    put_u8(S12 + ST12_PENDING_EVENT, 0);
    next_random(k.draw);
    call<void>(MESSAGE, S12, end_message());
    std::vector<Play> want;
    if (k.follow >= 0) want.push_back(play(100 + k.follow));
    want.push_back(play(100));
    EXPECT_EQ(plays, want);
  }
}

TEST_F(St12Anim, OnlyTheMachinesOwnStartsReachTheModel) {
  put_u32(S12 + LO_MODEL, S12_MODEL);
  put_u32(ST12_VTABLE + ST12_SLOT_PLAY_ANIM, S12_PLAY_ANIM);  // the class's own override
  // These are the very arguments the machine passes for id 100, so the starting flag is what makes
  // the difference.
  call<void>(S12_PLAY_ANIM, S12, 100, 250, 0, u8(1), -1, 0, 1.0f);
  EXPECT_TRUE(s12_model_ops.empty()) << "a request from elsewhere does nothing";
  call<void>(START, S12, 3);
  EXPECT_EQ(get_u8(S12 + ST12_ANIM_STATE), 3);
  EXPECT_TRUE(s12_model_ops.empty()) << "the start alone does not open the gate";
  // Event 1 starts at once and opens the gate for its own play call. The model's may-start query
  // answers 0, so that query is the single operation recorded.
  call<void>(EVENT, S12, 1);
  ASSERT_EQ(s12_model_ops.size(), 1u);
  EXPECT_EQ(s12_model_ops[0].slot, MO_SLOT_MAY_START);
  EXPECT_EQ(s12_model_ops[0].object, S12_MODEL);
}

}  // namespace st12_anim_test
}  // namespace types5_test
