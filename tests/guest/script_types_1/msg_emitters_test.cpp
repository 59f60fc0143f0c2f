/*
 * Drives a pool of timed emitters that send a message to the chained listeners on an update until
 * their time is used up, then go back to the free list. SetUp starts the pool, lays out the
 * listener chain in guest memory and hooks the receive operation, so that messages land in
 * `received`. The tests activate a node by hand, which takes both a push on the active list and a
 * write to MSGE_ACTIVE_COUNT, since that count is kept apart from the list's own.
 */
#include "guest/system/system.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {
namespace msg_emitters_test {

constexpr u32 SOURCE = 0x7a0000, DATA = 0x7a1000, LINKS = 0x7a2000;
constexpr u32 LISTENER_A = 0x7a3000, LISTENER_B = 0x7a4000;

class Emitters : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    msgemit_startup(ctx);
    // the listener chain: A, an empty link, B
    put_u32(MSGE_LISTENERS + 12, LINKS);
    // Links lie 16 bytes apart, with the listener at +4 and the next link at +8. The middle one
    // has listener 0 and must be stepped over without ending the walk.
    put_words(LINKS, {0, LISTENER_A, LINKS + 16, 0, 0, 0, LINKS + 32, 0, 0, LISTENER_B, 0});
    for (u32 l : {LISTENER_A, LISTENER_B}) put_u32(l + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
    on_call(natives_test::FN_OPS + OBJ_SLOT_RECEIVE, [this](GuestContext& c) {
      std::vector<u32> words;
      // The 96 bytes are copied during the call, so later use of that guest memory cannot change
      // what was received.
      for (u32 w = 0; w < 96; w += 4) words.push_back(get_u32(reg_u32(c, R_A1) + w));
      received.push_back({reg_u32(c, R_A0), words});
    });
  }
  std::vector<u32> nodes(u32 list) {
    std::vector<u32> out;
    // The bound of 64 ends the walk if a broken list loops back on itself.
    for (u32 n = get_u32(list + PLIST_HEAD); n != 0 && out.size() < 64; n = get_u32(n + 4))
      out.push_back(n);
    return out;
  }
  struct Received {
    u32 listener;
    std::vector<u32> words;
  };
  std::vector<Received> received;
};

TEST_F(Emitters, StartUpFillsTheFreeListInOrder) {
  const std::vector<u32> free = nodes(MSGE_FREE);
  ASSERT_EQ(free.size(), MSGE_POOL);
  EXPECT_EQ(get_u32(MSGE_FREE + PLIST_COUNT), MSGE_POOL);
  EXPECT_EQ(get_u32(MSGE_ACTIVE + PLIST_COUNT), 0u);
  for (u32 i = 0; i < MSGE_POOL; ++i) {
    EXPECT_EQ(get_u32(free[i] + MSGE_NODE_RECORD), get_u32(MSGE_RECORDS + 4 * i));
    EXPECT_EQ(get_u8(get_u32(MSGE_RECORDS + 4 * i) + MSGE_DONE), 0u);
  }
  for (int i = 0; i < 3; ++i) msgemit_update(ctx, 0.02f);
  // Written as the same chain of additions the clock goes through, so that the rounding matches
  // bit for bit.
  EXPECT_EQ(get_f32(MSGE_CLOCK), (0.02f + 0.02f) + 0.02f);
  EXPECT_EQ(nodes(MSGE_FREE), free);
  EXPECT_TRUE(received.empty());
}

// An active record runs out: two messages with time left, a third when it finds the time used
// up, then it is retired.
TEST_F(Emitters, ActiveRecordSendsUntilRetired) {
  const u32 node = dlist_pop_front(ctx, MSGE_FREE), record = get_u32(node + MSGE_NODE_RECORD);
  dlist_push_back(ctx, MSGE_ACTIVE, node);
  put_u32(MSGE_ACTIVE_COUNT, 1);
  put_u32(record + MSGE_SOURCE, SOURCE);
  put_u32(SOURCE + GOBJ_DESCRIPTOR, natives_test::PLAIN);
  put_u32(record + MSGE_DATA, DATA);
  put_vec4(record + MSGE_POSITION, {1.0f, 2.0f, 3.0f, 4.0f});
  put_f32(record + MSGE_TIME, 0.05f);
  // The three words come out in another order: +44 lands in message word 18, +48 in word 16 and
  // +52 in word 19.
  put_words(DATA + 44, {0xaaaa, f32_bits(6.5f), 0xbbbb});

  // The time goes from 0.05 to about 0.02, then -0.01. The third update finds it used up, sends
  // once more and marks the record done; the fourth sends nothing and retires it. With two
  // listeners the total reads 4, 6, 6 from the second update on.
  msgemit_update(ctx, 0.03f);
  EXPECT_EQ(get_f32(record + MSGE_TIME), 0.05f - 0.03f);
  msgemit_update(ctx, 0.03f);
  EXPECT_EQ(get_f32(record + MSGE_TIME), (0.05f - 0.03f) - 0.03f);
  EXPECT_EQ(received.size(), 4u);
  msgemit_update(ctx, 0.03f);
  EXPECT_EQ(get_u8(record + MSGE_DONE), 1u);
  EXPECT_EQ(received.size(), 6u);
  EXPECT_EQ(get_u32(MSGE_ACTIVE + PLIST_COUNT), 1u);
  msgemit_update(ctx, 0.03f);
  EXPECT_EQ(received.size(), 6u);
  EXPECT_EQ(get_u32(MSGE_ACTIVE + PLIST_COUNT), 0u);
  EXPECT_EQ(get_u32(MSGE_ACTIVE_COUNT), 0u);
  EXPECT_EQ(nodes(MSGE_FREE).back(), node);

  EXPECT_EQ(received[0].listener, LISTENER_A);
  EXPECT_EQ(received[1].listener, LISTENER_B);
  const std::vector<u32>& m = received[5].words;
  EXPECT_EQ(m[0], OMSG6_TABLE);
  // The low half holds 6 and the high half the message's size in bytes, 96.
  EXPECT_EQ(m[1], 6u | (96u << 16));
  for (u32 w = 2; w < 8; ++w) EXPECT_EQ(m[w], 0u) << w;
  EXPECT_EQ(m[8], SOURCE);
  EXPECT_EQ(m[12], f32_bits(1.0f));
  EXPECT_EQ(m[15], f32_bits(4.0f));
  EXPECT_EQ(m[16], f32_bits(6.5f));
  EXPECT_EQ(m[17], DATA);
  EXPECT_EQ(m[18], 0xaaaau);
  EXPECT_EQ(m[19], 0xbbbbu);
  EXPECT_EQ(m[20], f32_bits(1.0f));
  EXPECT_EQ(s32(m[21]), -1);  // a plain object has no side
}

TEST_F(Emitters, RetireIgnoresANodeNotActive) {
  // This node stays on the free list while another is active, so retiring it, or 0, must move
  // nothing and leave both counts alone.
  const u32 node = get_u32(MSGE_FREE + PLIST_HEAD);
  const u32 other = dlist_pop_back(ctx, MSGE_FREE);
  dlist_push_back(ctx, MSGE_ACTIVE, other);
  put_u32(MSGE_ACTIVE_COUNT, 1);
  msgemit_retire(ctx, node);
  msgemit_retire(ctx, 0);
  EXPECT_EQ(get_u32(MSGE_ACTIVE + PLIST_COUNT), 1u);
  EXPECT_EQ(get_u32(MSGE_ACTIVE_COUNT), 1u);
  EXPECT_EQ(get_u32(MSGE_FREE + PLIST_COUNT), MSGE_POOL - 1);
}

}  // namespace msg_emitters_test
}  // namespace types1_test
