// A player loads level after level in one process: the machine comes up once on the real code,
// then twenty times over the play phase enters the level (the level run test's: the textured
// room, the animated statue, the script and its sound bank), four passes of the main loop play it
// and the phase is left, which releases it. After the first round the host's heap and resident
// memory stay where they were (read where the sanitizers do not keep the books), no guest thread
// is left over, and every release gives the engine heap back to the same ends.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). What reaches the GIF goes nowhere (the GS is not fed; VU1 still runs the
// drawing's programs): the picture is the level run test's concern, and each load and release
// fades the screen over some fifty vertical blanks, whose full-screen drawing would be nearly all
// of this test's time.
#include <algorithm>
#include <string>

#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/core/threads.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/host_memory.h"

namespace level_cycles_test {

using namespace level_fixture;

class LevelCycles : public LevelMachine {
 protected:
  LevelCycles() : LevelMachine(Gif::NOWHERE) {}
};

// The engine heap's ends and its free bytes (the heap's words in the executable's data).
struct GuestHeap {
  u32 bottom, top, free;
  bool operator==(const GuestHeap&) const = default;
};
GuestHeap guest_heap(GuestContext& c) {
  return {mem_load32(0x399a60), mem_load32(0x399a6c), guest::heap_free_bytes(c)};
}

u32 guest_threads_in_use() {
  u32 n = 0;
  for (const GuestThread& t : guest_threads) n += t.in_use != 0;
  return n;
}

// Slack for what a round may still touch the first time after the first (a diagnostic's limit, a
// stack a little deeper): far below what a level's leftovers add up to over nineteen rounds.
constexpr u64 HEAP_SLACK_BYTES = 4 << 10, RESIDENT_SLACK_KIB = 64;
constexpr int ROUNDS = 20, FRAMES = 4;

TEST_F(LevelCycles, TwentyLevelsLoadedPlayedAndReleasedLeaveTheHostsMemoryAndTheHeapAsTheFirstDid) {
  using namespace guest;
  testing::internal::CaptureStderr();
  boot();
  make_play_phase();
  GuestHeap heap0{};
  u64 host_heap0 = 0, resident0 = 0, host_heap_max = 0, resident_max = 0;
  u32 threads0 = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << round;
    ASSERT_NE(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), 0u) << round;
    ASSERT_TRUE(frames(FRAMES)) << round;
    ASSERT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING) << round;
    leave_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_DATA), 0u) << round;

    const GuestHeap heap = guest_heap(ctx);
    const u64 host_heap = test::host_heap_bytes(), resident = test::host_resident_kib();
    if (round == 0) {
      heap0 = heap;
      host_heap0 = host_heap_max = host_heap;
      resident0 = resident_max = resident;
      threads0 = guest_threads_in_use();
      continue;
    }
    EXPECT_EQ(heap, heap0) << "round " << round;
    EXPECT_EQ(guest_threads_in_use(), threads0) << "round " << round;
    host_heap_max = std::max(host_heap_max, host_heap);
    resident_max = std::max(resident_max, resident);
  }
  if (test::HOST_MEMORY_READABLE) {
    EXPECT_LE(host_heap_max, host_heap0 + HEAP_SLACK_BYTES)
        << "the host's heap grew by " << host_heap_max - host_heap0 << " bytes";
    EXPECT_LE(resident_max, resident0 + RESIDENT_SLACK_KIB)
        << "the host's resident memory grew by " << resident_max - resident0 << " KiB";
  }
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_EQ(diag.find("[script]"), std::string::npos) << diag;
}

}  // namespace level_cycles_test
