// Button sequences: a series pressed while the hold buttons stay down, latched buttons, resets,
// two pads, the toggle of the game-state flags and the shared pool of progress nodes.
#include "guest/system/system.h"
#include "tests/guest/menus/menus_fixture.h"

namespace menus_test {
namespace button_sequences_test {

constexpr u32 CTOR = 0x2e50f0, HAS_PROGRESS = 0x2e51c0, IS_COMPLETE = 0x2e5200, APPLY = 0x2e5250,
              BIT_TEST = 0x2e52b0, CLEAR = 0x2e52c0, RESET_PROGRESS = 0x2e5300, STEP = 0x2e5330,
              POLL = 0x2e5410, PROGRESS_FOR = 0x2e54b0, NEW_PRESSES = 0x2e5500,
              RESET_RECORDS = 0x2e5600, ALLOC = 0x2e5660, POOL_RESET = 0x2e5770,
              KEY = 0x2e5810, COUNT = 0x2e5820, NEXT = 0x2e56d0, HAS_NEXT = 0x2e56c0,
              LATCHED = 0x2e58c0;
constexpr u32 FLAG_WORD = 0x3ab9b4;
constexpr u32 R = BSEQ_RECORD_C, STEPS = 0x38d190, POOL = 0x730000;
constexpr u32 HOLD = 0x3, RELEVANT = 0x3 | 0xf0;
// The series: 0x10, 0x20, 0x40 with 0x80, 0x10 again.
constexpr u32 SERIES[] = {0x10, 0x20, 0xc0, 0x10};

class Sequences : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    plant_pads();
    put_u32(BPROG_POOL_BASE, POOL);
    put_u32(BPROG_POOL_COUNT, 0);
    put_words(STEPS, {SERIES[0], SERIES[1], SERIES[2], SERIES[3]});
    call<u32>(CTOR, R, 0x8u, 15, STEPS, 4u, HOLD, RELEVANT);
  }
  // One frame of pad `key` with these bits down; the pad's count after it.
  u32 frame(u32 bits, s32 key = 0) {
    held[u32(key)] = bits;
    call<void>(STEP, R, key);
    const u32 node = call<u32>(PROGRESS_FOR, R, key);
    return node != 0 ? call<u32>(COUNT, node) : 0xffffffffu;
  }
  // Pad 0 brought to `steps` matched steps, every button released in between.
  void advance(u32 steps) {
    for (u32 i = 0; i < steps; ++i) {
      frame(HOLD);
      frame(HOLD | SERIES[i]);
    }
    frame(HOLD);
  }
};

TEST_F(Sequences, ConstructionCopiesTheSteps) {
  EXPECT_EQ(get_u32(R + BSEQ_FLAGS), 0x8u);
  EXPECT_EQ(get_u32(R + BSEQ_SOUND), 15u);
  EXPECT_EQ(get_u32(R + BSEQ_HOLD), HOLD);
  EXPECT_EQ(get_u32(R + BSEQ_RELEVANT), RELEVANT);
  EXPECT_EQ(get_u32(R + BSEQ_STEP_COUNT), 4u);
  EXPECT_EQ(get_u32(R + BSEQ_HEAD), 0u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u32(R + BSEQ_STEPS + 4 * i), SERIES[i]);
  // More than 16 steps: the record's 16 step words only; its later fields stay its own.
  for (u32 i = 0; i < 20; ++i) put_u32(0x720000 + 4 * i, 100 + i);
  call<u32>(CTOR, R, 0x8u, 15, 0x720000u, 20u, HOLD, RELEVANT);
  EXPECT_EQ(get_u32(R + BSEQ_STEPS + 60), 115u);
  EXPECT_EQ(get_u32(R + BSEQ_STEP_COUNT), 20u);
  EXPECT_EQ(get_u32(R + 84), 0u);
}

TEST_F(Sequences, TheSeriesWhileTheHoldButtonsStayDown) {
  struct Frame {
    u32 bits, count;
  };
  const Frame frames[] = {
      {HOLD, 0},
      {HOLD | 0x10, 1},         // step 0
      {HOLD | 0x10, 1},         // still down: latched, not pressed again
      {HOLD, 1},                // released
      {HOLD | 0x20, 2},         // step 1
      {HOLD, 2},
      {HOLD | 0x40, 2},         // half of step 2
      {HOLD | 0x40 | 0x80, 3},  // the rest of it
      {HOLD | 0x100, 3},        // not a relevant bit
      {HOLD, 3},
      {HOLD | 0x10, 4},         // complete
      {HOLD | 0x20, 4},         // ignored until applied
  };
  for (const Frame& f : frames) {
    EXPECT_EQ(frame(f.bits), f.count) << std::hex << f.bits;
    EXPECT_EQ(call<u32>(HAS_PROGRESS, R), f.count != 0 ? 1u : 0u);
    EXPECT_EQ(call<u32>(IS_COMPLETE, R), f.count == 4 ? 1u : 0u);
  }
  put_u32(FLAG_WORD, 0x1);
  sounds.clear();
  call<void>(APPLY, R);
  EXPECT_EQ(get_u32(FLAG_WORD), 0x9u);
  EXPECT_EQ(sounds, std::vector<s32>{15});
  EXPECT_EQ(call<u32>(COUNT, call<u32>(PROGRESS_FOR, R, 0)), 0u);
  EXPECT_EQ(call<u32>(BIT_TEST, R), 1u);
}

TEST_F(Sequences, WrongButtonsAndReleasedHoldsStartAgain) {
  struct Case {
    u32 bits, count;
  };
  const Case cases[] = {
      {0x1 | 0xc0, 0},          // a hold button released
      {0x0, 0},                 // everything released
      {HOLD | 0x10, 0},         // a relevant bit of another step
      {HOLD | 0x40 | 0x20, 0},  // part of the step and a wrong bit
      {HOLD | 0x40, 2},         // part of the step: unchanged
  };
  for (const Case& k : cases) {
    put_u32(BPROG_POOL_COUNT, 0);
    put_u32(R + BSEQ_HEAD, 0);
    advance(2);
    ASSERT_EQ(frame(HOLD), 2u);
    EXPECT_EQ(frame(k.bits), k.count) << std::hex << k.bits;
  }
  // A pad the device does not offer reports nothing: its hold buttons are missing.
  pads_ready = false;
  EXPECT_EQ(call<u32>(NEW_PRESSES, R, call<u32>(PROGRESS_FOR, R, 0)), 0u);
  call<void>(STEP, R, 0);
  pads_ready = true;
  EXPECT_EQ(call<u32>(COUNT, call<u32>(PROGRESS_FOR, R, 0)), 0u);
}

TEST_F(Sequences, PadsProgressApartAndPollingReachesBoth) {
  advance(2);
  EXPECT_EQ(frame(HOLD, 1), 0u);
  const u32 first = call<u32>(PROGRESS_FOR, R, 0), second = call<u32>(PROGRESS_FOR, R, 1);
  EXPECT_EQ(get_u32(R + BSEQ_HEAD), first);
  EXPECT_EQ(call<u32>(NEXT, first), second) << "new keys go at the end";
  EXPECT_EQ(call<u32>(HAS_NEXT, first), 1u);
  EXPECT_EQ(call<u32>(HAS_NEXT, second), 0u);
  EXPECT_EQ(call<u32>(KEY, second), 1u);
  EXPECT_EQ(get_u32(BPROG_POOL_COUNT), 2u);

  // Pad 1 runs the whole series through the poll while pad 0 holds still.
  held[0] = HOLD;
  for (u32 step : SERIES) {
    held[1] = HOLD | step;
    call<void>(POLL, R);
    held[1] = HOLD;
    call<void>(POLL, R);
  }
  EXPECT_EQ(call<u32>(COUNT, second), 4u);
  EXPECT_EQ(call<u32>(COUNT, first), 2u);
  EXPECT_EQ(call<u32>(IS_COMPLETE, R), 1u);
  call<void>(RESET_PROGRESS, R);
  EXPECT_EQ(call<u32>(COUNT, first) + call<u32>(COUNT, second), 0u);
  EXPECT_EQ(call<u32>(HAS_PROGRESS, R), 0u);
  EXPECT_EQ(call<u32>(IS_COMPLETE, R), 0u);
}

TEST_F(Sequences, ApplyTogglesAllTheRecordsBits) {
  call<u32>(CTOR, R, 0x18u, 15, STEPS, 4u, HOLD, RELEVANT);
  const std::pair<u32, u32> cases[] = {{0x10, 0x0}, {0x0, 0x18}, {0x18, 0x0}, {0x21, 0x39}};
  for (auto [before, after] : cases) {
    put_u32(FLAG_WORD, before);
    EXPECT_EQ(call<u32>(BIT_TEST, R), (before & 0x18) != 0 ? 1u : 0u);
    call<void>(APPLY, R);
    EXPECT_EQ(get_u32(FLAG_WORD), after) << before;
  }
  // A record of no steps is never complete.
  call<u32>(CTOR, R, 0x8u, 15, STEPS, 0u, HOLD, RELEVANT);
  frame(HOLD);
  EXPECT_EQ(call<u32>(IS_COMPLETE, R), 0u);
}

TEST_F(Sequences, ThePoolOfSixteenNodes) {
  for (u32 i = 0; i < BPROG_POOL_NODES; ++i) {
    const u32 node = call<u32>(ALLOC, s32(i));
    EXPECT_EQ(node, POOL + 16 * i);
    EXPECT_EQ(call<u32>(KEY, node), i);
    EXPECT_EQ(call<u32>(LATCHED, node), 0u);
  }
  EXPECT_EQ(call<u32>(ALLOC, 3), 0u) << "used up";
  // With the pool used up a new pad gets no node and makes no progress.
  EXPECT_EQ(call<u32>(PROGRESS_FOR, R, 0), 0u);
  call<void>(STEP, R, 0);
  EXPECT_EQ(get_u32(R + BSEQ_HEAD), 0u);
  // No pool yet: no node either.
  put_u32(BPROG_POOL_BASE, 0);
  put_u32(BPROG_POOL_COUNT, 0);
  EXPECT_EQ(call<u32>(ALLOC, 3), 0u);

  // The reset at each menu visit: every record's bits and list cleared, a fresh block.
  heap_init(ctx);
  heap_unlock(ctx);
  for (u32 r : {BSEQ_RECORD_A, BSEQ_RECORD_B, BSEQ_RECORD_C}) put_u32(r + BSEQ_HEAD, 0x1234);
  put_words(BSEQ_RECORD_A, {0x10});
  put_words(BSEQ_RECORD_B, {0x1});
  put_u32(FLAG_WORD, 0x1f);
  put_u32(BPROG_POOL_COUNT, 9);
  const u32 free = heap_free_bytes(ctx);
  call<void>(RESET_RECORDS);
  EXPECT_EQ(get_u32(FLAG_WORD), 0x6u);
  for (u32 r : {BSEQ_RECORD_A, BSEQ_RECORD_B, BSEQ_RECORD_C}) EXPECT_EQ(get_u32(r + BSEQ_HEAD), 0u);
  EXPECT_EQ(get_u32(BPROG_POOL_COUNT), 0u);
  EXPECT_NE(get_u32(BPROG_POOL_BASE), 0u);
  EXPECT_EQ(heap_free_bytes(ctx), free - 256);
  // The clear alone keeps the pool.
  put_u32(R + BSEQ_HEAD, 0x1234);
  put_u32(FLAG_WORD, 0xff);
  call<void>(CLEAR, R);
  EXPECT_EQ(get_u32(FLAG_WORD), 0xf7u);
  EXPECT_EQ(get_u32(R + BSEQ_HEAD), 0u);
  call<void>(POOL_RESET);
  EXPECT_EQ(heap_free_bytes(ctx), free - 512);
}

// A locked heap gives the reset no pool: no node is handed out however often one is asked for,
// and nothing is written from address 0 up.
TEST_F(Sequences, APoolTheHeapCouldNotGiveHoldsNoNode) {
  heap_init(ctx);  // the bottom allocator locked, as after start-up
  for (u32 a = 0; a < 256; a += 4) put_u32(a, 0xdeadbeef);
  call<void>(POOL_RESET);
  EXPECT_EQ(get_u32(BPROG_POOL_BASE), 0u);
  for (s32 key = 0; key < 4; ++key) EXPECT_EQ(call<u32>(ALLOC, key), 0u) << key;
  EXPECT_EQ(call<u32>(PROGRESS_FOR, R, 0), 0u);
  for (u32 a = 0; a < 256; a += 4) EXPECT_EQ(get_u32(a), 0xdeadbeefu) << a;
}

}  // namespace button_sequences_test
}  // namespace menus_test
