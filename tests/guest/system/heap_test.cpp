#include "tests/guest/system/system_test_data.h"

namespace heap_test {

constexpr u32 INIT = 0x1c3810, RESET = 0x1c3960, FREE_BYTES = 0x1c39d0, SET_TAG = 0x1c39e0;
constexpr u32 LOCK = 0x1c39f0, UNLOCK = 0x1c3a20, ALLOC = 0x1c3a50, ALLOC_ALIGNED = 0x1c3ae0;
constexpr u32 RELEASE_TO = 0x1c3be0, SET_ARENA = 0x1c3c30, MARK_TOP = 0x1c3c40;
constexpr u32 LOCK_TOP = 0x1c3c60, ALLOC_TOP = 0x1c3c70;

constexpr u32 SIZE = 0x399a54, RAM_END = 0x399a58, BASE = 0x399a5c, BOTTOM = 0x399a60;
constexpr u32 FREE = 0x399a64, TOP_USED = 0x399a68, TOP = 0x399a6c, MARK_TOP_USED = 0x399a70;
constexpr u32 MARK_TOP_PTR = 0x399a74, ARENA = 0x399a78, ARENA_FREE_WORD = 0x399a7c;
constexpr u32 BOTTOM_LOCK = 0x399a80, TOP_LOCK = 0x399a84, TAG = 0x399a88;

constexpr u32 REGION_BASE = 0x5eab80, REGION_SIZE = 0x1a15480, RAM_TOP = 0x2000000;

struct HeapWords {
  u32 bottom, free, top, top_used;
  bool operator==(const HeapWords&) const = default;
};

class Heap : public system_test::SystemTest {
 protected:
  // A heap as heap_reset leaves it, with `top_used` bytes already taken from the top.
  void plant(u32 bottom, u32 free, u32 top_used = 0) {
    put_u32(SIZE, REGION_SIZE);
    put_u32(BASE, REGION_BASE);
    put_u32(BOTTOM, bottom);
    put_u32(FREE, free);
    put_u32(TOP_USED, top_used);
    put_u32(TOP, bottom + free);
  }
  HeapWords words() { return {get_u32(BOTTOM), get_u32(FREE), get_u32(TOP), get_u32(TOP_USED)}; }
};

TEST_F(Heap, InitSetsUpTheRegionLogsTheMapAndLocks) {
  put_string(0x373ae0, "code %d\n");
  put_string(0x373af8, "static %d\n");
  put_string(0x373b08, "data %d\n");
  put_string(0x373b18, "stack %d\n");
  put_string(0x373b30, "kernel %d\n");
  put_string(0x373b50, "heap %d\n");
  put_string(0x373b60, "ram %d/%d\n");
  put_string(0x373b90, "reset\n");
  put_string(0x373bb0, "lock %d\n");
  put_u32(ARENA, 0x1234);
  put_u32(TOP_USED, 77);

  EXPECT_EQ(call<u32>(INIT), 1u);

  const char* lines[] = {"code 2397", "static 262", "data 2241", "stack 64", "kernel 64",
                         "heap 26709", "ram 31744/0", "reset", "lock 27350128"};
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(log_line(i), lines[i]) << i;
  EXPECT_EQ(get_u32(SIZE), REGION_SIZE);
  EXPECT_EQ(get_u32(BASE), REGION_BASE);
  EXPECT_EQ(get_u32(RAM_END), RAM_TOP);
  EXPECT_EQ(words(), (HeapWords{REGION_BASE + 16, REGION_SIZE - 16, RAM_TOP, 0}));
  EXPECT_EQ(get_u32(ARENA), 0u);
  EXPECT_EQ(get_u32(ARENA_FREE_WORD), 0u);
  EXPECT_EQ(get_u8(BOTTOM_LOCK), 1);
  EXPECT_EQ(get_u32(MARK_TOP_USED), 0u);
  EXPECT_EQ(get_u32(MARK_TOP_PTR), RAM_TOP);
  // the whole region reads 0xBB, the word first stored at its base too
  EXPECT_EQ(get_u32(REGION_BASE), 0xbbbbbbbbu);
  EXPECT_EQ(get_u8(RAM_TOP - 1), 0xbb);
  EXPECT_EQ(get_u8(REGION_BASE - 1), 0);
  EXPECT_EQ(call<u32>(FREE_BYTES), REGION_SIZE - 16);
}

TEST_F(Heap, ResetFillsOnlyBelowTheTopAllocationsAndUnlocks) {
  plant(REGION_BASE + 0x1000, REGION_SIZE - 0x1000 - 0x100, 0x100);
  const u32 top = get_u32(TOP);
  put_u32(top, 0x12345678);  // a top block
  put_u32(top - 4, 0);
  put_u8(BOTTOM_LOCK, 1);
  EXPECT_EQ(call<u32>(RESET), 1u);
  EXPECT_EQ(words(), (HeapWords{REGION_BASE + 16, REGION_SIZE - 0x100 - 16, top, 0x100}));
  EXPECT_EQ(get_u32(top - 4), 0xbbbbbbbbu);
  EXPECT_EQ(get_u32(top), 0x12345678u);
  EXPECT_EQ(get_u8(BOTTOM_LOCK), 0);
}

TEST_F(Heap, AllocationRoundsToSixteenAndKeepsSixteenFree) {
  struct Case {
    u32 free, size, block_size;  // block_size 0: refused
  };
  const Case cases[] = {
      {1000, 0, 0xffffffff},  // size 0: the bottom pointer, unchanged
      {15, 0, 0},
      {1000, 1, 16},        {1000, 17, 32},  {1000, 16, 16},
      {64 + 15, 64, 0},     {64 + 16, 64, 64},
      {1000, 0xffffffff, 0}, {1000, 0xfffffff1, 0},  {1000, 0xffffffe8, 0},  // no wrap to a small size
  };
  for (const Case& k : cases) {
    plant(REGION_BASE + 0x40, k.free);
    const HeapWords before = words();
    const u32 block = call<u32>(ALLOC, k.size);
    if (k.block_size == 0) {
      EXPECT_EQ(block, 0u) << k.size;
      EXPECT_EQ(words(), before) << k.size;
      continue;
    }
    const u32 taken = k.block_size == 0xffffffff ? 0 : k.block_size;
    EXPECT_EQ(block, REGION_BASE + 0x40) << k.size;
    EXPECT_EQ(words(), (HeapWords{before.bottom + taken, before.free - taken, before.top, 0})) << k.size;
  }
}

TEST_F(Heap, LockRefusesBottomAllocationsButNotArenaOnes) {
  plant(REGION_BASE + 16, 0x10000);
  call<u32>(LOCK);
  EXPECT_EQ(get_u8(BOTTOM_LOCK), 1);
  EXPECT_EQ(call<u32>(ALLOC, 32), 0u);
  EXPECT_EQ(call<u32>(ALLOC_ALIGNED, 32, 64), 0u);

  const u32 arena_free = 0x100000;
  put_u32(arena_free, 100);
  call<u32>(SET_ARENA, 0x200000, arena_free);
  call<u32>(SET_TAG, 0x373000);
  EXPECT_EQ(get_u32(TAG), 0x373000u);
  EXPECT_EQ(call<u32>(ALLOC, 40), 0x200000u);
  EXPECT_EQ(get_u32(ARENA), 0x200030u);
  EXPECT_EQ(get_u32(arena_free), 52u);
  EXPECT_EQ(call<u32>(ALLOC, 33), 0u);  // 48 + 16 > 52
  EXPECT_EQ(call<u32>(ALLOC, 32), 0x200030u);
  EXPECT_EQ(get_u32(arena_free), 20u);
  EXPECT_EQ(call<u32>(ALLOC_ALIGNED, 0, 64), 0u);  // 48 bytes to skip: 0 + 16 + 48 > 20
  EXPECT_EQ(words(), (HeapWords{REGION_BASE + 16, 0x10000, REGION_BASE + 16 + 0x10000, 0}));

  call<u32>(SET_ARENA, 0u, 0u);
  EXPECT_EQ(call<u32>(ALLOC, 32), 0u);  // locked again
  call<u32>(UNLOCK);
  EXPECT_EQ(get_u8(BOTTOM_LOCK), 0);
  EXPECT_EQ(call<u32>(ALLOC, 32), REGION_BASE + 16);
}

// An arena selected without its free-byte word (0, or an address in the page at address 0) has
// no room: its allocations are refused and its pointer stays.
TEST_F(Heap, AnArenaWithoutItsFreeWordGivesNothing) {
  for (u32 free_word : {0u, 0x40u}) {
    call<u32>(SET_ARENA, 0x200000, free_word);
    EXPECT_EQ(call<u32>(ALLOC, 32), 0u) << free_word;
    EXPECT_EQ(call<u32>(ALLOC_ALIGNED, 32, 64), 0u) << free_word;
    EXPECT_EQ(get_u32(ARENA), 0x200000u) << free_word;
  }
  call<u32>(SET_ARENA, 0u, 0u);
}

TEST_F(Heap, AlignedAllocationSkipsToTheAlignment) {
  struct Case {
    u32 bottom_offset, free, size, alignment;
    u32 block_offset, bottom_after_offset;  // block_offset 0: refused
  };
  const u32 b = 0x600000;  // a multiple of 128
  const Case cases[] = {
      {16, 1000, 100, 128, 128, 256},   // skips 112, takes 128
      {0, 1000, 100, 128, 0x0, 128},    // already aligned (block at b)
      {16, 112 + 128 + 15, 100, 128, 0xffffffff, 0},
      {16, 112 + 128 + 16, 100, 128, 128, 256},
      {16, 1000, 10, 4, 16, 28},        // alignment below 16 leaves the bottom unaligned
      {16, 1000, 10, 0, 0xffffffff, 0},  // alignment 0 serves nothing
      {16, 1000, 0xfffffff0, 128, 0xffffffff, 0},
  };
  for (const Case& k : cases) {
    plant(b + k.bottom_offset, k.free);
    const HeapWords before = words();
    const u32 block = call<u32>(ALLOC_ALIGNED, k.size, k.alignment);
    if (k.block_offset == 0xffffffff) {
      EXPECT_EQ(block, 0u) << k.size << "/" << k.alignment;
      EXPECT_EQ(words(), before);
      continue;
    }
    EXPECT_EQ(block, b + k.block_offset) << k.size << "/" << k.alignment;
    const u32 used = k.bottom_after_offset - k.bottom_offset;
    EXPECT_EQ(words(), (HeapWords{b + k.bottom_after_offset, k.free - used, before.top, 0}));
  }
}

TEST_F(Heap, ReleaseRewindsBySixteens) {
  plant(REGION_BASE + 0x1000, 0x10000);
  call<u32>(RELEASE_TO, REGION_BASE + 0x1000 - 20);
  EXPECT_EQ(words().bottom, REGION_BASE + 0x1000 - 16);
  EXPECT_EQ(words().free, 0x10000u + 16);

  // the loaders' pattern: everything but 256 bytes, then back to what the file used
  plant(REGION_BASE + 0x1000, 0x10000);
  const u32 block = call<u32>(ALLOC_ALIGNED, call<u32>(FREE_BYTES) - 256, 128);
  EXPECT_NE(block, 0u);
  call<u32>(RELEASE_TO, block + 0x345);
  EXPECT_EQ(words().bottom, block + 0x350);  // the distance is truncated: the mark rounds up
  EXPECT_EQ(words().free, words().top - words().bottom);
}

TEST_F(Heap, ReleaseToAMarkTheHeapNeverGaveKeepsOtherBlocksIntact) {
  const u32 top_block = REGION_BASE + 0x20000;
  struct Case {
    u32 mark, bottom_after;
  };
  const Case cases[] = {
      {0, REGION_BASE + 16},               // below the region: all bottom blocks released
      {REGION_BASE, REGION_BASE + 16},     // the reserved start stays reserved
      {0xfffffff0, REGION_BASE + 16},
      {top_block + 0x1000, top_block},     // above the top pointer: stops at it
      {REGION_BASE + 0x1800, REGION_BASE + 0x1800},  // forward inside the free space
  };
  for (const Case& k : cases) {
    plant(REGION_BASE + 0x1000, top_block - REGION_BASE - 0x1000, 0x100);
    call<u32>(RELEASE_TO, k.mark);
    EXPECT_EQ(words().bottom, k.bottom_after) << std::hex << k.mark;
    EXPECT_EQ(words().free, top_block - k.bottom_after) << std::hex << k.mark;
    EXPECT_EQ(words().top, top_block);
  }
  // after the worst of them the bottom allocator still cannot reach the top block
  plant(REGION_BASE + 0x1000, top_block - REGION_BASE - 0x1000, 0x100);
  call<u32>(RELEASE_TO, 0x7ffffff0u);
  EXPECT_EQ(call<u32>(ALLOC, 16), 0u);

  put_u32(BASE, 0);  // no region set up yet: nothing moves
  put_u32(TOP, 0);
  put_u32(BOTTOM, 0);
  call<u32>(RELEASE_TO, 0x100u);
  EXPECT_EQ(get_u32(BOTTOM), 0u);
}

TEST_F(Heap, TopAllocationsAlignDownAndFailWithoutTakingAnything) {
  const u32 top = 0x1fff000;  // a multiple of 64
  plant(top - 0x1000, 0x1000);
  EXPECT_EQ(call<u32>(ALLOC_TOP, 48, 64), top - 64);  // 16 bytes of waste
  EXPECT_EQ(words(), (HeapWords{top - 0x1000, 0x1000 - 64, top - 64, 64}));
  EXPECT_EQ(call<u32>(ALLOC_TOP, 3, 1), top - 67);  // no rounding, no reserve
  EXPECT_EQ(words().free, 0x1000u - 67);

  struct Case {
    u32 free, size, alignment;
  };
  const Case refused[] = {
      {100, 101, 16},  // more than is free
      {100, 96, 64},   // the size fits, its waste does not
      {100, 16, 0},
  };
  for (const Case& k : refused) {
    plant(top - k.free, k.free, 8);
    const HeapWords before = words();
    EXPECT_EQ(call<u32>(ALLOC_TOP, k.size, k.alignment), 0u) << k.size;
    EXPECT_EQ(words(), before) << k.size;
  }

  plant(top - 0x1000, 0x1000);
  call<u32>(MARK_TOP);
  call<u32>(LOCK_TOP);
  EXPECT_EQ(get_u8(TOP_LOCK), 1);
  EXPECT_EQ(call<u32>(ALLOC_TOP, 16, 16), 0u);
  EXPECT_EQ(get_u32(MARK_TOP_PTR), top);
}

}  // namespace heap_test
