// The streaming driver and the streamed block loader: priorities, set changes, the loader step's
// kind steps, releases deferred behind the render packets, and a whole change through the real
// file service.
#include <algorithm>
#include <array>
#include <cstdio>

#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/core/heap_refusal.h"
#include "runtime/host/diag.h"
#include "tests/guest/world/world_fixture.h"

namespace world_test {
namespace {

using namespace guest;

constexpr u32 RESIDENT_END = 0x10000;  // the streamed blocks lie behind the resident image
constexpr u32 CHUNK = 0x800;

// Items 0..n-1 joined by portals {a, b, depth}; item i needs the blocks `blocks[i]` (resource
// ids); block j lies at RESIDENT_END + 0x1000 j in the file.
struct LinkedWorld : WorldImage {
  LinkedWorld(u32 n, const std::vector<std::array<s32, 3>>& links,
              const std::vector<std::vector<u32>>& blocks = {}, u32 block_count = 0) {
    for (size_t k = 0; k < links.size(); ++k) {
      const u32 p = portal();
      w32(p + WP_NUMBER, u32(k));
      w32(p + WP_ITEM_0, u32(links[k][0]));
      w32(p + WP_ITEM_1, u32(links[k][1]));
      w32(p + WP_DEPTH_0, u32(links[k][2]));
      w32(p + WP_DEPTH_1, u32(links[k][2]));
    }
    for (u32 i = 0; i < n; ++i) {
      std::vector<u32> mine;
      for (size_t k = 0; k < links.size(); ++k)
        if (links[k][0] == s32(i) || links[k][1] == s32(i)) mine.push_back(u32(k));
      const u32 at = item("item" + std::to_string(i), mine);
      w32(at + WI_WANTED, (1u << n) - 1);
      w32(at + WI_WORD_88, 0x88 + i);
      w32(at + WI_WORD_172, 0x172);
      if (i < blocks.size() && !blocks[i].empty()) block_list(at, blocks[i]);
    }
    std::vector<std::pair<u32, u32>> list;
    for (u32 j = 0; j < block_count; ++j) list.push_back({RESIDENT_END + 0x1000 * j, CHUNK - 8});
    if (block_count != 0) sources(list);
    w32(WD_CHUNK_SIZE, CHUNK);
    w32(WD_CHUNK_COUNT, 4);
    finish();
  }
};

class WorldStream : public WorldTest {
 protected:
  // Asks for the item set `wanted` with the file service's slot at `file`: not the first change,
  // so it does not block.
  void change_with_file(u32 file, u32 wanted) {
    plant_file_slot(file);
    put_u32(WORLD_STREAM + WSTR_RESIDENT_COUNT, 1);
    call<u32>(0x22d720, 0, wanted, 0u);
  }
  void start(const WorldImage& w) {
    place_and_set_up(w);
    call<void>(0x22d680, w.r32(WD_RESIDENT_SIZE), w.r32(WD_CHUNK_SIZE), w.r32(WD_CHUNK_COUNT));
    guest::log_clear(ctx);
  }
  u32 ws(u32 field) { return get_u32(WORLD_STREAM + field); }
  s32 state(u32 item) { return s32(get_u32(WORLD_STREAM + WSTR_ITEMS + WSI_BYTES * item + WSI_STATE)); }
  u32 entry(u32 i) { return ws(WSTR_ENTRIES) + WSE_BYTES * i; }
  // Where the page map reads the file's offset to; 0 for an offset not mapped.
  u32 mapped(u32 offset) { return pagemap_translate(ctx, offset); }
  // The stream entries' kinds, in table order.
  std::vector<s32> kinds() {
    std::vector<s32> out;
    for (u32 i = 0; i < ws(WSTR_CAPACITY); ++i) out.push_back(s32(get_u32(entry(i) + WSE_KIND)));
    return out;
  }
  // Plants the entry-kind action tables as the game's switch cases: kind 0 its own case, kinds 1
  // to 5 one case; the release table: kinds 1 and 3 share one case.
  void plant_case_tables() {
    put_words(WSTR_FIND_CASES, {0x22e5b0, 0x22e5c8, 0x22e5c8, 0x22e5c8, 0x22e5c8, 0x22e5c8, 0x22e5f0});
    put_words(WSTR_RELEASE_CASES, {0x22e7c0, 0x22e690, 0x22e6a8, 0x22e690, 0x22e6d0, 0x22e6f8, 0x22e740});
  }
  void SetUp() override {
    WorldTest::SetUp();
    plant_case_tables();
    // The IOP command batch as the engine's start-up leaves it: the reads are queued there.
    guest::iopcmd_init(ctx, guest::iop_layout::IOPCMD_BASE);
  }
};

TEST_F(WorldStream, InitBuildsThePriorityMatrixAndTheTables) {
  // 0 - 1 - 2 in a row, 3 alone; depth 2 on every portal.
  LinkedWorld w(4, {{0, 1, 2}, {1, 2, 2}});
  start(w);
  const u32 m = ws(WSTR_PRIORITY);
  const u8 expect[4][4] = {{0, 1, 2, 255}, {1, 0, 1, 255}, {2, 1, 0, 255}, {255, 255, 255, 0}};
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_u8(m + 4 * r + k), expect[r][k]) << r << "," << k;
  EXPECT_EQ(ws(WSTR_MODE), 1u);
  EXPECT_EQ(ws(WSTR_ITEM_COUNT), 4u);
  EXPECT_EQ(ws(WSTR_CAPACITY), 4u);
  EXPECT_EQ(ws(WSTR_CHUNK_BYTES), CHUNK);
  EXPECT_EQ(ws(WSTR_RESIDENT_BYTES), w.r32(WD_RESIDENT_SIZE));
  EXPECT_EQ(ws(WSTR_ALLOCATED), 4 * WSE_BYTES + 16);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_ITEMS + WSI_BYTES * i), i);
    EXPECT_EQ(state(i), 0);
  }
  EXPECT_EQ(kinds(), (std::vector<s32>{0, 0, 0, 0}));
}

// The driver's tables stay in their places whatever the world claims: an entry table the heap
// has no room for leaves no entries (none written over low memory), and an item count past the
// 32 places of the item state table (the load's check refuses such a world) fills only those.
TEST_F(WorldStream, InitKeepsToTheMemoryItHas) {
  LinkedWorld w(2, {{0, 1, 1}});
  start(w);
  const std::vector<u8> low = get_bytes(0, 2 * WSE_BYTES);
  put_u32(HEAP_FREE_WORD, 0x100);
  call<void>(0x22d680, w.r32(WD_RESIDENT_SIZE), CHUNK, 2000u);
  EXPECT_EQ(ws(WSTR_ENTRIES), 0u);
  EXPECT_EQ(ws(WSTR_CAPACITY), 0u);
  EXPECT_EQ(get_bytes(0, 2 * WSE_BYTES), low);

  put_u32(HEAP_FREE_WORD, HEAP_BYTES);
  put_u32(IMAGE + WD_ITEM_COUNT, 40);
  call<void>(0x22d680, w.r32(WD_RESIDENT_SIZE), CHUNK, 4u);
  EXPECT_EQ(ws(WSTR_ITEM_COUNT), 32u);
  EXPECT_EQ(ws(WSTR_ALLOCATED), 4 * WSE_BYTES + 32 * 32);
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_ITEMS + WSI_BYTES * 31), 31u);
  // The words after the table (the entry table, the chunk size) are the driver's own.
  EXPECT_NE(ws(WSTR_ENTRIES), 0u);
  EXPECT_EQ(ws(WSTR_CHUNK_BYTES), CHUNK);
}

// Priorities 2, 2, 1 of items 0, 1, 2 from the current item 3: the exchange sort requests 2, 1, 0.
// Priorities 1, 1, 2 keep 0, 1, 2.
TEST_F(WorldStream, RequestOrderFollowsTheExchangeSort) {
  struct Case {
    std::vector<std::array<s32, 3>> links;
    std::vector<u32> order;  // items in the order of their requests
  } cases[] = {{{{3, 2, 4}, {2, 0, 4}, {2, 1, 4}}, {2, 1, 0}},
               {{{3, 0, 4}, {3, 1, 4}, {0, 2, 4}}, {0, 1, 2}}};
  for (const Case& k : cases) {
    LinkedWorld w(4, k.links, {{0}, {1}, {2}}, 3);
    start(w);
    put_u32(WORLD_STREAM + WSTR_RESIDENT_COUNT, 1);  // not the first change: no blocking
    EXPECT_EQ(call<u32>(0x22d720, 3, 0x7u, 0u), 0u);
    for (u32 n = 0; n < 3; ++n) {
      const u32 e = entry(n);
      EXPECT_EQ(get_u32(e + WSE_KIND), u32(WSE_QUEUED));
      EXPECT_EQ(get_u32(e + WSE_ITEMS), 1u << k.order[n]);
      EXPECT_EQ(get_u32(e + WSE_SEQUENCE), n);
      EXPECT_EQ(get_u32(e + WSE_OFFSET), RESIDENT_END + 0x1000 * get_u32(e + WSE_ID));
      EXPECT_EQ(get_u32(e + WSE_SIZE), CHUNK);  // rounded up to 2048
    }
    EXPECT_EQ(ws(WSTR_LOADING), 0x7u);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(state(i), WSTR_ITEM_LOADING);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"request item" + std::to_string(k.order[0]),
                                                      "request item" + std::to_string(k.order[1]),
                                                      "request item" + std::to_string(k.order[2])}));
  }
}

TEST_F(WorldStream, SharedBlocksEmptyListsAndTheHeldSet) {
  // Items 0 and 1 share block 0; item 2 has no blocks.
  LinkedWorld w(3, {{0, 1, 1}, {1, 2, 1}}, {{0}, {0}, {}}, 1);
  start(w);
  put_u32(WORLD_STREAM + WSTR_RESIDENT_COUNT, 1);
  EXPECT_EQ(call<u32>(0x22d720, 0, 0x7u, 0u), 0u);
  EXPECT_EQ(kinds(), (std::vector<s32>{1, 0, 0, 0}));
  EXPECT_EQ(get_u32(entry(0) + WSE_ITEMS), 0x3u);  // registered once, both bits
  EXPECT_EQ(state(2), WSTR_ITEM_PRESENT);         // at once, without a log line
  EXPECT_EQ(ws(WSTR_RESIDENT), 0x6u);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"request item0", "request item1", "held item1", "----",
                                                    "ready item1 0.00", "blocks 1 2k", "words 172 89",
                                                    "----"}));
  EXPECT_EQ(state(1), WSTR_ITEM_PRESENT);  // its one block was requested already
  // The held sets equal the wanted set: nothing to do.
  EXPECT_EQ(call<u32>(0x22d720, 1, 0x7u, 0u), 0u);
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CURRENT), 1u);
}

// The loader step: one read at a time, the oldest queued entry first, kinds stepped one a step,
// statuses 7 and 2, a page map without room, and a cancelled read.
TEST_F(WorldStream, LoaderStepReadsOneBlockAtATime) {
  LinkedWorld w(2, {{0, 1, 1}}, {{0, 1}, {}}, 2);
  start(w);
  change_with_file(FILE_DONE, 0x1u);
  EXPECT_EQ(kinds(), (std::vector<s32>{1, 1, 0, 0}));

  // No room: every stream slot of the page map in use, nothing is posted.
  constexpr u32 OTHERS = 0x40000;
  for (s32 k = 0; k < pagemap_slot_count(ctx); ++k) pagemap_map_slot(ctx, OTHERS + CHUNK * u32(k), CHUNK);
  call<void>(0x22daf0, WORLD_STREAM);
  EXPECT_EQ(kinds(), (std::vector<s32>{1, 1, 0, 0}));
  for (s32 k = 0; k < pagemap_slot_count(ctx); ++k) pagemap_unmap(ctx, OTHERS + CHUNK * u32(k));
  call<void>(0x22daf0, WORLD_STREAM);
  EXPECT_EQ(kinds(), (std::vector<s32>{2, 1, 0, 0}));
  EXPECT_EQ(ws(WSTR_IN_FLIGHT), 1u);
  // One slot mapped for the block, after the resident image in the page map's block.
  EXPECT_EQ(pagemap_slots_used(ctx), 1);
  const u32 slot = mapped(RESIDENT_END);
  EXPECT_GE(slot, IMAGE + w.r32(WD_RESIDENT_SIZE));
  EXPECT_EQ(get_u32(entry(0) + WSE_ADDRESS), slot);
  EXPECT_EQ(get_u32(slot_at(0) + SL_OFFSET), RESIDENT_END);  // the read went to the file service
  EXPECT_EQ(get_u32(slot_at(0) + SL_EE), slot);
  EXPECT_EQ(get_u32(slot_at(0) + SL_LENGTH), CHUNK);

  // Still reading: the item stays in the loading set.
  call<void>(0x22daf0, WORLD_STREAM);
  EXPECT_EQ(kinds(), (std::vector<s32>{2, 1, 0, 0}));
  EXPECT_EQ(ws(WSTR_LOADING), 0x1u);
  EXPECT_EQ(ws(WSTR_LAST_POLLED), entry(0));
  set_file_status(FILE_DONE);
  call<void>(0x22daf0, WORLD_STREAM);  // arrived (the next read waits for the next step)
  EXPECT_EQ(kinds(), (std::vector<s32>{3, 1, 0, 0}));
  EXPECT_EQ(ws(WSTR_ARRIVED), 0x1u);
  EXPECT_EQ(ws(WSTR_IN_FLIGHT), 0u);
  call<void>(0x22daf0, WORLD_STREAM);  // textures set up; the second read goes out
  EXPECT_EQ(kinds(), (std::vector<s32>{4, 2, 0, 0}));
  EXPECT_EQ(ws(WSTR_RELOCATED), 0x1u);
  EXPECT_EQ(state(0), WSTR_ITEM_LOADING);
  call<void>(0x22daf0, WORLD_STREAM);  // the first block waits for the item's second
  EXPECT_EQ(kinds(), (std::vector<s32>{4, 2, 0, 0}));
  EXPECT_EQ(ws(WSTR_RELOCATED), 0u);
  set_file_status(FILE_DONE);
  call<void>(0x22daf0, WORLD_STREAM);
  EXPECT_EQ(kinds(), (std::vector<s32>{4, 3, 0, 0}));
  call<void>(0x22daf0, WORLD_STREAM);  // the second is set up: both link in the same step
  EXPECT_EQ(kinds(), (std::vector<s32>{5, 5, 0, 0}));
  EXPECT_EQ(ws(WSTR_IN_FLIGHT), 0u);
  EXPECT_EQ(state(0), WSTR_ITEM_LOADED);
  EXPECT_EQ(ws(WSTR_RESIDENT), 0x1u);
  EXPECT_EQ(ws(WSTR_RESIDENT_COUNT), 1u);
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_NAMED), 2u);  // counted before they linked
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_NAMED_RESIDENT), 0u);
  call<void>(0x22daf0, WORLD_STREAM);  // settled: nothing beyond the poll
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_NAMED_RESIDENT), 0u);
  put_u32(WORLD_STREAM + WSTR_DEFERRED, 0x1);  // a step that runs counts them again
  call<void>(0x22daf0, WORLD_STREAM);
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_NAMED), 2u);
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_NAMED_RESIDENT), 2u);
  EXPECT_EQ(ws(WSTR_DEFERRED), 0u);

  // The item becomes present once its timer reaches the delay.
  call<void>(0x22d710, 0.5f);
  call<void>(0x22e400, WORLD_STREAM, 0.25f);
  EXPECT_EQ(state(0), WSTR_ITEM_LOADED);
  EXPECT_EQ(call<u32>(0x22d810, 0), 1u);
  EXPECT_EQ(call<u32>(0x22d880), 0u);
  call<void>(0x22e400, WORLD_STREAM, 0.25f);
  EXPECT_EQ(state(0), WSTR_ITEM_PRESENT);
  EXPECT_EQ(call<u32>(0x22d850, 0), 1u);
  EXPECT_EQ(call<u32>(0x22d7c0), 1u);
  EXPECT_EQ(call<u32>(0x22d880), 1u);
}

// The page map made as the world's load makes it, the heap without room for its slots' pointers
// or their records (the blocks after the map's own): it has no slots, so no block is ever read.
// Each queued block is refused unread, one line each, one a step, and the item's loading set
// empties, where the blocking change once waited for ever.
TEST_F(WorldStream, APageMapWithoutSlotsRefusesEachBlockUnread) {
  for (const u64 refused : {2u, 3u}) {
    SCOPED_TRACE(refused);
    LinkedWorld w(2, {{0, 1, 1}}, {{0, 1}, {}}, 2);
    start(w);
    ASSERT_GT(pagemap_slot_count(ctx), 0);
    heap_refuse(GuestHeap::BOTTOM, heap_refusal.given[size_t(GuestHeap::BOTTOM)] + refused);
    map(w);
    heap_refuse(GuestHeap::BOTTOM, 0);
    ASSERT_EQ(pagemap_slot_count(ctx), 0);
    change_with_file(FILE_DONE, 0x1u);
    EXPECT_EQ(kinds(), (std::vector<s32>{1, 1, 0, 0}));
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(0x22daf0, WORLD_STREAM);
    EXPECT_EQ(kinds(), (std::vector<s32>{0, 1, 0, 0}));
    call<void>(0x22daf0, WORLD_STREAM);
    EXPECT_EQ(kinds(), (std::vector<s32>{0, 0, 0, 0}));
    call<void>(0x22daf0, WORLD_STREAM);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ws(WSTR_IN_FLIGHT), 0u);
    EXPECT_EQ(ws(WSTR_LOADING), 0u);
    EXPECT_EQ(get_u32(slot_at(0) + SL_OFFSET), 0u) << "no read went to the file service";
    for (const u32 block : {0u, 1u}) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "[world] streamed block %u at file offset 0x%08x: no memory of the page map "
                    "holds it; refused\n",
                    block, RESIDENT_END + 0x1000 * block);
      EXPECT_NE(err.find(line), std::string::npos) << err;
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  }
}

// Item 1's block named at a file offset whose page memory already holds: block 0's own offset,
// a place inside block 0's page (the block running on into the page after it), and a page of the
// resident image. Mapping a slot there took the page over, and the refusal's unmapping then left
// block 0 (read and waiting for its set-up) at address 0, or the image's page with no memory.
// Such a block is refused unread, one line, and block 0 and the image keep their pages; the
// block at its own place links beside block 0.
TEST_F(WorldStream, ABlockOnPagesInMemoryIsRefusedAndTheirHoldersKeepThem) {
  const u32 offsets[] = {RESIDENT_END + 0x1000, RESIDENT_END, RESIDENT_END + 0x7f0, 0x800};
  for (const u32 offset : offsets) {
    SCOPED_TRACE(offset);
    LinkedWorld w(2, {{0, 1, 1}}, {{0}, {1}}, 2);
    start(w);
    const std::vector<u8> image_page = get_bytes(mapped(0x800), CHUNK);
    put_u32(world_table132_get(ctx, 1) + CHUNK_OFFSET, offset);
    change_with_file(FILE_DONE, 0x3u);
    ASSERT_EQ(kinds(), (std::vector<s32>{1, 1, 0, 0}));
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    for (int step = 0; step < 8; ++step) {
      set_file_status(FILE_DONE);
      call<void>(0x22daf0, WORLD_STREAM);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const bool sound = offset == RESIDENT_END + 0x1000;
    EXPECT_EQ(kinds(), (std::vector<s32>{WSE_LINKED, sound ? WSE_LINKED : WSE_FREE, 0, 0}));
    const u32 block0 = get_u32(entry(0) + WSE_ADDRESS);
    EXPECT_NE(block0, 0u);
    EXPECT_EQ(mapped(RESIDENT_END), block0);
    EXPECT_EQ(get_u32(entry(1) + WSE_ADDRESS), sound ? mapped(offset) : 0u);
    EXPECT_EQ(pagemap_slots_used(ctx), sound ? 2 : 1);
    EXPECT_EQ(mapped(0x800), IMAGE + 0x800);
    EXPECT_EQ(get_bytes(IMAGE + 0x800, CHUNK), image_page);
    EXPECT_EQ(ws(WSTR_IN_FLIGHT), 0u);
    EXPECT_EQ(ws(WSTR_LOADING), 0u);
    EXPECT_EQ(ws(WSTR_RESIDENT) & 0x1u, 0x1u);
    char line[128];
    std::snprintf(line, sizeof line,
                  "[world] streamed block 1 at file offset 0x%08x: the page map holds other "
                  "data on its pages; refused\n",
                  offset);
    EXPECT_EQ(err.find(line) != std::string::npos, !sound) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), sound ? 0 : 1) << err;
  }
}

TEST_F(WorldStream, CancelledReadWaitsForTheStreamsEnd) {
  LinkedWorld w(2, {{0, 1, 1}}, {{0}, {1}}, 2);
  start(w);
  change_with_file(FILE_POSTED, 0x3u);
  call<void>(0x22daf0, WORLD_STREAM);
  EXPECT_EQ(kinds(), (std::vector<s32>{2, 1, 0, 0}));
  // Item 0 is not wanted any more: its read is cancelled, the entry freed at once.
  EXPECT_EQ(call<u32>(0x22e640, WORLD_STREAM, 0x2u), 1u);
  EXPECT_EQ(kinds(), (std::vector<s32>{0, 1, 0, 0}));
  EXPECT_EQ(get_u8(WORLD_STREAM + WSTR_CANCEL), 1u);
  EXPECT_EQ(ws(WSTR_IN_FLIGHT), 1u);
  put_u32(WORLD_STREAM + WSTR_LOADING, 0x2);
  call<void>(0x22daf0, WORLD_STREAM);  // still running: no new read
  EXPECT_EQ(kinds(), (std::vector<s32>{0, 1, 0, 0}));
  set_file_status(19);
  call<void>(0x22daf0, WORLD_STREAM);
  EXPECT_EQ(get_u8(WORLD_STREAM + WSTR_CANCEL), 0u);
  EXPECT_EQ(kinds(), (std::vector<s32>{0, 2, 0, 0}));
  EXPECT_EQ(ws(WSTR_IN_FLIGHT), 1u);
  // A read that ends without data frees its entry.
  set_file_status(FILE_ENDED_EMPTY);
  call<void>(0x22daf0, WORLD_STREAM);
  EXPECT_EQ(kinds(), (std::vector<s32>{0, 0, 0, 0}));
  EXPECT_EQ(ws(WSTR_IN_FLIGHT), 0u);
  // Both slots given back to the page map.
  EXPECT_EQ(pagemap_slots_used(ctx), 0);
  EXPECT_EQ(mapped(RESIDENT_END), 0u);
  EXPECT_EQ(mapped(RESIDENT_END + 0x1000), 0u);
}

// A linked block released while its chains may be in flight is unlinked at once and freed once
// the render packet context's end count reaches the start count taken at the release. A
// non-blocking change then waits in mode 0 with its items leaving.
TEST_F(WorldStream, ReleaseOfALinkedBlockIsDeferred) {
  LinkedWorld w(2, {{0, 1, 1}}, {{0}, {}}, 1);
  start(w);
  change_with_file(FILE_DONE, 0x1u);
  call<void>(0x22daf0, WORLD_STREAM);
  set_file_status(FILE_DONE);
  call<void>(0x22daf0, WORLD_STREAM);
  call<void>(0x22daf0, WORLD_STREAM);
  ASSERT_EQ(kinds()[0], WSE_LINKED);
  put_u32(FAKE_VIF1 + DPK_FRAMES_BEGUN, 7);
  put_u32(FAKE_VIF1 + DPK_DONE_COUNT, 5);

  EXPECT_EQ(call<u32>(0x22d720, 1, 0x2u, 0u), 0u);
  EXPECT_EQ(kinds()[0], WSE_RELEASED);
  EXPECT_EQ(get_u32(entry(0) + WSE_STAMP), 7u);
  EXPECT_EQ(ws(WSTR_MODE), 0u);
  EXPECT_EQ(ws(WSTR_PENDING), 0x2u);
  EXPECT_EQ(ws(WSTR_DEFERRED), 0x2u);
  EXPECT_EQ(state(0), WSTR_ITEM_LEAVING);
  // Another set asked for meanwhile: the pending change is retried first.
  EXPECT_EQ(call<u32>(0x22d720, 0, 0x1u, 0u), 0u);
  EXPECT_EQ(ws(WSTR_PENDING), 0x2u);
  put_u32(FAKE_VIF1 + DPK_DONE_COUNT, 7);
  call<void>(0x22d6a0, 0.0f);  // the frame's update retries the pending set
  EXPECT_EQ(kinds()[0], WSE_FREE);
  EXPECT_EQ(ws(WSTR_MODE), 1u);
  EXPECT_EQ(ws(WSTR_DEFERRED), 0u);
  EXPECT_EQ(state(0), WSTR_ITEM_ABSENT);
  EXPECT_EQ(state(1), WSTR_ITEM_PRESENT);
  EXPECT_EQ(pagemap_slots_used(ctx), 0);  // its slot given back
  EXPECT_EQ(mapped(RESIDENT_END), 0u);
  EXPECT_EQ(waits, 0);
}

// The whole path through the real file service: the world file's image is loaded, the first
// change blocks until item 1's block is read, set up and linked onto its collision tree; a
// blocking change away from it waits for the render packets once and frees the block.
TEST_F(WorldStream, BlockingChangesThroughTheFileService) {
  LinkedWorld w(2, {{0, 1, 1}}, {{}, {0}}, 1);
  const u32 root = w.node(CN_BYTES, 0, 0x10000);
  w.w32(w.item_offsets[1] + WI_COLL_ROOT, root);
  w.finish();
  std::vector<u8> file = w.bytes;
  file.resize(RESIDENT_END + CHUNK, 0);
  FileImage block(BLK_HEADER_BYTES);
  const u32 batch = block.alloc(CTB_BYTES), tris = block.alloc(64);
  block.w32(batch + CTB_KEY, 0x10000);
  block.w32(batch + CTB_TRIS, RESIDENT_END + tris);
  block.w32(BLK_BATCH_COUNT, 1);
  block.w32(BLK_BATCHES, RESIDENT_END + block.table({RESIDENT_END + batch}));
  std::copy(block.bytes.begin(), block.bytes.end(), file.begin() + RESIDENT_END);
  make_file("WORLD.WLD", file);
  bring_iop_up();
  put_string(NAME, "WORLD.WLD");
  ASSERT_EQ(call<u32>(0x228690, WORLD_STATE, NAME), 1u);
  start(w);

  EXPECT_EQ(call<u32>(0x22d720, 0, 0x3u, 0u), 1u);  // the first change blocks
  EXPECT_EQ(kinds()[0], WSE_LINKED);
  const u32 node = IMAGE + root, slot = mapped(RESIDENT_END);
  EXPECT_EQ(get_u32(entry(0) + WSE_ADDRESS), slot);
  EXPECT_EQ(get_u32(node + CN_TRI_BATCH), slot + batch);
  EXPECT_EQ(get_u32(get_u32(node + CN_TRI_BATCH) + CTB_TRIS), slot + tris);
  // Item 0 has no blocks: it joined the resident set at once, and the loader steps that
  // followed rebuilt the set from the linked entries only.
  EXPECT_EQ(ws(WSTR_RESIDENT), 0x2u);
  EXPECT_EQ(state(0), WSTR_ITEM_PRESENT);
  EXPECT_EQ(state(1), WSTR_ITEM_LOADED);
  EXPECT_GT(frames, 0);

  put_u32(FAKE_VIF1 + DPK_FRAMES_BEGUN, 3);
  EXPECT_EQ(call<u32>(0x22d720, 0, 0x1u, 1u), 1u);  // blocking: done at once
  EXPECT_EQ(waits, 2);                               // both contexts drained once
  EXPECT_EQ(kinds()[0], WSE_FREE);
  EXPECT_EQ(get_u32(node + CN_TRI_BATCH), 0u);
  EXPECT_EQ(state(1), WSTR_ITEM_ABSENT);
  EXPECT_EQ(ws(WSTR_RESIDENT), 0x1u);  // item 0 asked for again
}

}  // namespace
}  // namespace world_test
