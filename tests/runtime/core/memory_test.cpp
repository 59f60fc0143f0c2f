#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "guest/oslib/oslib.h"
#include "guest/platform/libc.h"
#include "runtime/core/threads.h"
#include "runtime/host/diag.h"
#include "tests/support/child_run.h"
#include "tests/support/guest_fixture.h"

extern char** environ;

namespace {

using test::GuestTest;
using MemoryMap = GuestTest;

TEST_F(MemoryMap, MirrorsAndKernelSegmentsReachTheSameRam) {
  put_u32(0x00123450, 0xdeadbeef);
  for (u32 a : {0x20123450u, 0x30123450u, 0x80123450u, 0xa0123450u})
    EXPECT_EQ(mem_load32(a), 0xdeadbeefu) << std::hex << a;
  EXPECT_EQ(mem_host_ptr(0x31ffffff), g_ram + 0x1ffffff);
  EXPECT_EQ(mem_host_ptr(0x81fffffc), g_ram + 0x1fffffc);
  EXPECT_EQ(mem_host_ptr(0x82000000), nullptr);  // past the 32 MiB kernel segment
}

TEST_F(MemoryMap, ScratchpadWrapsEvery16KiB) {
  put_u8(0x70000000, 0x5a);
  testing::internal::CaptureStderr();  // past the 16 KiB: the "[io]" lines of the test below
  EXPECT_EQ(get_u8(0x70004000), 0x5a);
  EXPECT_EQ(get_u8(0x7fffc000), 0x5a);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(mem_host_ptr(0x70003fff), g_spr + 0x3fff);
}

TEST_F(MemoryMap, VuWindowMapsFourMemoriesAndMarksCodeDirty) {
  struct Case {
    u32 address;
    u8* host;
    int dirty;  // which code flag the access sets, -1 none
  } cases[] = {
      {0x11000010, g_vu_code[0] + 0x10, 0},   {0x11004ff0, g_vu_data[0] + 0xff0, -1},
      {0x11008010, g_vu_code[1] + 0x10, 1},   {0x1100fff0, g_vu_data[1] + 0x3ff0, -1},
      {0x11001010, g_vu_code[0] + 0x10, 0},   // VU0 memories repeat every 4 KiB
      {0x91000010, g_vu_code[0] + 0x10, 0},   // through a kernel segment as well
  };
  for (const Case& c : cases) {
    vu_code_dirty[0] = vu_code_dirty[1] = false;
    EXPECT_EQ(mem_load32(c.address), 0u);  // a load, not a store
    EXPECT_EQ(mem_host_ptr(c.address), c.host) << std::hex << c.address;
    EXPECT_EQ(vu_code_dirty[0], c.dirty == 0) << std::hex << c.address;
    EXPECT_EQ(vu_code_dirty[1], c.dirty == 1) << std::hex << c.address;
  }
}

TEST_F(MemoryMap, UnknownRegisterReadsZeroAndIsReportedOncePerHashSlot) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(mem_load32(0x10002000), 0u);
  EXPECT_EQ(mem_load32(0x10002000), 0u);
  // Same hash slot: (a >> 4) ^ (a >> 20) equal, so it shares the flag and stays silent.
  u32 twin = 0x10002000 ^ (1u << 20) ^ (1u << 4);
  ASSERT_EQ(u16((twin >> 4) ^ (twin >> 20)), u16((0x10002000u >> 4) ^ (0x10002000u >> 20)));
  EXPECT_EQ(mem_load8(twin), 0u);
  mem_store16(0x10002100, 0xabcd);
  mem_store16(0x10002100, 0xabcd);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[io] r32 10002000\n[io] w16 10002100 = 0000abcd\n");
}

TEST_F(MemoryMap, GifVifStatusBlock) {
  u32 seen_m3r = 99;
  static u32* out;
  out = &seen_m3r;
  io_handlers.gif_set_m3r = [](u32 m3r) { *out = m3r; };
  testing::internal::CaptureStderr();
  EXPECT_EQ(mem_load32(0x10003020), 0u);  // GIF_STAT
  EXPECT_EQ(mem_load32(0x10003800), 0u);  // VIF0_STAT
  EXPECT_EQ(mem_load32(0x10003c00), 0u);  // VIF1_STAT
  mem_store32(0x10003010, 0x5);           // GIF_MODE
  mem_store32(0x10003090, 0x5);           // accepted and ignored
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen_m3r, 1u);
  EXPECT_EQ(err, "");
  io_handlers.gif_set_m3r = nullptr;
}

TEST_F(MemoryMap, IoHandlersSeeTheirAddressesInOrder) {
  static std::vector<std::string> log;
  log.clear();
  io_handlers.reg_read64 = [](u32 a, u64* v) {
    if (a < 0x10008000 || a >= 0x1000e060) return false;
    *v = 0x1122334455667788ull;
    return true;
  };
  io_handlers.timer_intc_read = [](u32 a, u32* v) {
    if (a >= 0x10002000) return false;
    *v = 0xa1b2c3d4;
    return true;
  };
  io_handlers.fifo_write = [](u32 a, const void*) {
    log.push_back("fifo");
    return a == 0x10005000;
  };
  io_handlers.reg_write = [](u32 a, u64) {
    log.push_back("reg");
    return a == 0x10008000;
  };
  EXPECT_EQ(mem_load16(0x1000800a), 0x5566u);  // shifted by the byte offset in the doubleword
  EXPECT_EQ(mem_load8(0x10000001), 0xc3u);     // shifted by the byte offset in the word
  alignas(16) u8 q[16] = {};
  mem_load128(q, 0x10008000);
  EXPECT_EQ(q[0], 0x88);
  EXPECT_EQ(q[8], 0);  // only the low 64 bits come from the handler
  mem_store128(0x10005000, q);
  mem_store32(0x10008000, 1);  // narrow stores skip the FIFO step
  EXPECT_EQ(log, (std::vector<std::string>{"fifo", "reg"}));
  io_handlers = {};
}

TEST_F(MemoryMap, AccessesCrossingARegionEndStayInHostMemory) {
  // The start is inside the region; the width runs past it into the spare bytes.
  alignas(16) u8 q[16];
  std::memset(q, 0xee, sizeof q);
  mem_store128(0x01fffff8, q);
  testing::internal::CaptureStderr();  // its last 4 bytes are past the scratchpad: an "[io]" line
  mem_store64(0x70003ffc, ~0ull);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[io] w64 70003ffc past the scratchpad"),
            std::string::npos);
  mem_store64(0x1100fffc, ~0ull);
  EXPECT_EQ(mem_load64(0x01fffffc) & 0xffffffff, 0xeeeeeeeeu);
  EXPECT_EQ(get_u32(0x70003ffc), 0xffffffffu);
  // Bulk copies clamp to the region of their start.
  std::vector<u8> buf(64, 0x77);
  EXPECT_EQ(mem_write_block(0x01fffff0, buf.data(), buf.size()), 16u);
  EXPECT_EQ(mem_read_block(0x70003ff8, buf.data(), buf.size()), 8u);
  EXPECT_EQ(buf[8], 0);  // the rest of the host buffer is zeroed
  EXPECT_EQ(mem_region_left(0x11004ffc), 4u);
  EXPECT_EQ(mem_region_left(0x10000000), 0u);
}

TEST_F(MemoryMap, WatchReportsStoresIntoWatchedGranules) {
  watch_granules[0] = 0x00100010;
  watch_granules[1] = 0x00100010;
  testing::internal::CaptureStderr();
  mem_store32(0x00100014, 0x3f800000);
  mem_store32(0x00100020, 1);  // outside the granule
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(0x00100014), 0x3f800000u);
  EXPECT_NE(err.find("[wstore] f0 00100014 <- 4 bytes 3f800000 00000000 00000000 00000000 (1 0 0) by "),
            std::string::npos)
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// The page at address 0: what game code reaches there, through any view of RAM below the kernel
// segment, is counted and said once per routine and direction; the test counts it as expected.
struct NullReach {
  const char* what;
  std::function<void()> access;
  const char* line;  // the line's start, "" for none
};

std::vector<NullReach> null_reaches() {
  static u8 buffer[16];
  static GuestContext regs;
  return {
      {"word load at 0x14c", [] { mem_load32(0x14c); }, "[null] load of 4 bytes at 0000014c"},
      {"byte store at 0", [] { mem_store8(0, 1); }, "[null] store of 1 bytes at 00000000"},
      {"word store at 0xefc", [] { mem_store32(0xefc, 1); }, "[null] store of 4 bytes at 00000efc"},
      {"quadword load at 0xef8", [] { mem_load128(buffer, 0xef8); },
       "[null] load of 16 bytes at 00000ef8"},
      {"block read at 0x100", [] { mem_read_block(0x100, buffer, 16); },
       "[null] load of 16 bytes at 00000100"},
      {"block write at 0xe00", [] { mem_write_block(0xe00, buffer, 8); },
       "[null] store of 8 bytes at 00000e00"},
      // The uncached views of RAM, and its other mirrors below the kernel segment.
      {"byte load through 0x20000000", [] { mem_load8(0x20000010); },
       "[null] load of 1 bytes at 20000010"},
      {"halfword store through 0x20000000", [] { mem_store16(0x20000eee, 1); },
       "[null] store of 2 bytes at 20000eee"},
      {"word load through 0x30000000", [] { mem_load32(0x30000140); },
       "[null] load of 4 bytes at 30000140"},
      {"doubleword store through 0x30000000", [] { mem_store64(0x30000240, 1); },
       "[null] store of 8 bytes at 30000240"},
      {"float load through 0x30000000", [] { mem_loadf(0x30000004); },
       "[null] load of 4 bytes at 30000004"},
      {"quadword store through 0x30000000", [] { mem_store128(0x30000e00, buffer); },
       "[null] store of 16 bytes at 30000e00"},
      {"quadword load through 0x20000000", [] { mem_load128(buffer, 0x20000000); },
       "[null] load of 16 bytes at 20000000"},
      {"block read through 0x30000000", [] { mem_read_block(0x30000100, buffer, 16); },
       "[null] load of 16 bytes at 30000100"},
      {"block write through 0x20000000", [] { mem_write_block(0x20000e00, buffer, 8); },
       "[null] store of 8 bytes at 20000e00"},
      {"word load through 0x40000000", [] { mem_load32(0x40000100); },
       "[null] load of 4 bytes at 40000100"},
      {"word store through 0x60000000", [] { mem_store32(0x60000100, 1); },
       "[null] store of 4 bytes at 60000100"},
      // An unaligned store merges into what is there: it is one store, not a load and a store.
      {"SWL at 0x101", [] { mem_swl(regs, R_T0, 0x101); }, "[null] store of 4 bytes at 00000100"},
      {"SWR through 0x30000000", [] { mem_swr(regs, R_T0, 0x30000203); },
       "[null] store of 4 bytes at 30000200"},
      {"SDL at 0x305", [] { mem_sdl(regs, R_T0, 0x305); }, "[null] store of 8 bytes at 00000300"},
      {"SDR through 0x20000000", [] { mem_sdr(regs, R_T0, 0x20000401); },
       "[null] store of 8 bytes at 20000400"},
      {"LWL at 0x502", [] { mem_lwl(regs, R_T0, 0x502); }, "[null] load of 4 bytes at 00000500"},
      {"LDR through 0x30000000", [] { mem_ldr(regs, R_T0, 0x30000603); },
       "[null] load of 8 bytes at 30000600"},
      {"word store at 0xf00", [] { mem_store32(0xf00, 1); }, ""},
      {"word store at 0x20000f00", [] { mem_store32(0x20000f00, 1); }, ""},
      {"word load at 0x30000f00", [] { mem_load32(0x30000f00); }, ""},
      {"word load in the game's data", [] { mem_load32(0x3bd000); }, ""},
      {"word load in the scratchpad", [] { mem_load32(0x70000000); }, ""},
      // The kernel segment's views, reached by the run-time itself (no translated function).
      {"word load through the kernel segment", [] { mem_load32(0x80000100); }, ""},
      {"word store through the kernel segment", [] { mem_store32(0xa0000100, 1); }, ""},
      {"block read through the kernel segment", [] { mem_read_block(0x80000100, buffer, 16); }, ""},
  };
}

TEST_F(MemoryMap, ThePageAtAddressZeroIsReportedOncePerRoutineAndDirection) {
  for (const NullReach& r : null_reaches()) {
    SCOPED_TRACE(r.what);
    host::diag_limits_reset();
    const u64 loads = null_page_reach.loads.load(), stores = null_page_reach.stores.load();
    const test::NullPageExpected expected;
    testing::internal::CaptureStderr();
    r.access();
    r.access();
    const std::string err = testing::internal::GetCapturedStderr();
    if (*r.line == '\0') {
      EXPECT_EQ(expected.reached(), 0u);
      EXPECT_EQ(err.find("[null]"), std::string::npos) << err;
      continue;
    }
    // Counted each time, in its own direction; said once.
    const bool store = std::string_view(r.line).starts_with("[null] store");
    EXPECT_EQ(null_page_reach.loads.load() - loads, store ? 0u : 2u);
    EXPECT_EQ(null_page_reach.stores.load() - stores, store ? 2u : 0u);
    EXPECT_EQ(err.rfind(r.line, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

}  // namespace

// Two routines of game code as the report names them: one that walks the page byte by byte, one
// that loads a word of it.
namespace guest::null_page_test {

[[gnu::noinline]] void store_bytes_from_zero(u32 count) {
  for (u32 a = 0; a < count; ++a) mem_store8(a, u8(a));
}

[[gnu::noinline]] u32 load_word_at(u32 a) { return mem_load32(a); }

[[gnu::noinline]] void store_word_at(u32 a, u32 v) { mem_store32(a, v); }

[[gnu::noinline]] void read_block_at(u32 a, u32 bytes) {
  u8 buffer[64];
  mem_read_block(a, buffer, std::min<u32>(bytes, sizeof buffer));
}

}  // namespace guest::null_page_test

namespace {

// The limit on lines counts routines and directions, not the places one routine reached: a loop
// over the page is one line, and every routine after it still has its own.
TEST_F(MemoryMap, AByteLoopOfOneRoutineLeavesTheNextRoutineItsLine) {
  const test::NullPageExpected expected;
  testing::internal::CaptureStderr();
  guest::null_page_test::store_bytes_from_zero(100);
  guest::null_page_test::store_bytes_from_zero(100);
  guest::null_page_test::load_word_at(0x200);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(expected.reached(), 201u);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("[null] store of 1 bytes at 00000000 by guest::null_page_test::store_bytes_from_zero"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[null] load of 4 bytes at 00000200 by guest::null_page_test::load_word_at"),
            std::string::npos)
      << err;
}

// The kernel segment's views of the page (from 0x80000000, 0xa0000000, 0xc0000000, 0xe0000000,
// and 0x7fffffff + f that wraps into the first) are the page for game code: counted and said, the
// access kept. The kernel library's own search of the kernel segment is the kernel's.
TEST_F(MemoryMap, TheKernelSegmentsViewsOfThePageAreThePageForGameCode) {
  using namespace guest::null_page_test;
  put_u32(0x10, 0x1234);
  const struct {
    const char* what;
    std::function<void()> access;
    const char* line;  // "" for none
  } cases[] = {
      {"a field through 0x80000010", [] { EXPECT_EQ(load_word_at(0x80000010), 0x1234u); },
       "[null] load of 4 bytes at 80000010 by guest::null_page_test::load_word_at"},
      {"a field through 0x7fffffff + 0x11", [] { EXPECT_EQ(load_word_at(0x7fffffffu + 0x11), 0x1234u); },
       "[null] load of 4 bytes at 80000010 by guest::null_page_test::load_word_at"},
      {"a store through 0xa0000e00", [] { store_word_at(0xa0000e00, 5); },
       "[null] store of 4 bytes at a0000e00 by guest::null_page_test::store_word_at"},
      {"a load through 0xc0000100", [] { load_word_at(0xc0000100); },
       "[null] load of 4 bytes at c0000100 by guest::null_page_test::load_word_at"},
      {"a load through 0xe0000efc", [] { load_word_at(0xe0000efc); },
       "[null] load of 4 bytes at e0000efc by guest::null_page_test::load_word_at"},
      {"a block read through 0x80000e00", [] { read_block_at(0x80000e00, 16); },
       "[null] load of 16 bytes at 80000e00 by guest::null_page_test::read_block_at"},
      {"a load through 0x80000f00", [] { load_word_at(0x80000f00); }, ""},
      {"a store through 0xa0100000", [] { store_word_at(0xa0100000, 5); }, ""},
      {"the kernel library's search",
       [] { EXPECT_EQ(guest::os_find_word(guest_current_context(), 0x80000000, 0x80000100, 0x1234), 0x80000010u); },
       ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    const test::NullPageExpected expected;
    testing::internal::CaptureStderr();
    k.access();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(expected.reached(), *k.line == '\0' ? 0u : 1u) << err;
    if (*k.line == '\0')
      EXPECT_EQ(err.find("[null]"), std::string::npos) << err;
    else
      EXPECT_EQ(err.rfind(k.line, 0), 0u) << err;
  }
  EXPECT_EQ(get_u32(0xe00), 5u) << "the store kept its effect";
  // A transfer's span that reaches the page through a kernel view.
  EXPECT_TRUE(mem_null_page_span(0x7ffffff0, 0x20));
  EXPECT_TRUE(mem_null_page_span(0xa0000ef0, 4));
  EXPECT_FALSE(mem_null_page_span(0x80000f00, 0x100));
}

// Past the scratchpad's 16 KiB, through its mirrors up to 0x7fffffff: the access keeps its effect
// (the scratchpad's bytes again) and is unclaimed, counted and said with the routine that made it,
// once per address slot. Inside the 16 KiB nothing is counted.
TEST_F(MemoryMap, AnAccessPastTheScratchpadThroughItsMirrorsIsUnclaimed) {
  using namespace guest::null_page_test;
  put_u32(0x70003ffc, 0x5a5a);
  const struct {
    const char* what;
    std::function<void()> access;
    u64 loads, stores;
    const char* line;  // "" for none
  } cases[] = {
      {"the scratchpad's last word through 0x7ffffffc",
       [] { EXPECT_EQ(load_word_at(0x7ffffffc), 0x5a5au); }, 1, 0,
       "[io] r32 7ffffffc past the scratchpad's 16 KiB by guest::null_page_test::load_word_at"},
      {"a store at 0x70004000", [] { store_word_at(0x70004000, 9); }, 0, 1,
       "[io] w32 70004000 past the scratchpad's 16 KiB by guest::null_page_test::store_word_at"},
      {"a block read at 0x7fff0010", [] { read_block_at(0x7fff0010, 16); }, 1, 0,
       "[io] r128 7fff0010 past the scratchpad's 16 KiB by guest::null_page_test::read_block_at"},
      {"the scratchpad's last word at 0x70003ffc", [] { EXPECT_EQ(load_word_at(0x70003ffc), 0x5a5au); },
       0, 0, ""},
      {"a store at 0x70000000", [] { store_word_at(0x70000010, 3); }, 0, 0, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const u64 loads = io_unclaimed.loads.load(), stores = io_unclaimed.stores.load();
    testing::internal::CaptureStderr();
    k.access();
    k.access();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(io_unclaimed.loads.load() - loads, 2 * k.loads);
    EXPECT_EQ(io_unclaimed.stores.load() - stores, 2 * k.stores);
    if (*k.line == '\0') {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(err.rfind(k.line, 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
  EXPECT_EQ(get_u32(0x70000000), 9u) << "the store kept its effect";
  EXPECT_EQ(io_unclaimed.last_store.load(), 0x70004000u);
}

TEST_F(MemoryMap, ThePageAtAddressZeroKeepsTheAccessesEffectAndNamesTheRoutine) {
  const test::NullPageExpected expected;
  testing::internal::CaptureStderr();
  mem_store32(0x20, 0x00636261);  // "abc"
  EXPECT_EQ(guest::strlen(ctx, 0x20), 3u);
  mem_store8(0x30000021, 'x');
  EXPECT_EQ(get_u32(0x20), 0x00637861u);  // through the uncached view, the same bytes
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(null_page_reach.last_store.load(), 0x30000021u);
  EXPECT_EQ(null_page_reach.last_load.load(), 0x20u);
  EXPECT_NE(err.find("[null] load of 4 bytes at 00000020 by guest::strlen (0011f728)"),
            std::string::npos)
      << err;
}

TEST_F(MemoryMap, TheFixturesOwnWritersAndReadersAreNotCounted) {
  const test::NullPageExpected expected;
  put_u32(0x40, 7);
  put_string(0x80, "text");
  put_u32(0x30000044, 8);
  EXPECT_EQ(get_u32(0x40), 7u);
  EXPECT_EQ(get_string(0x80), "text");
  EXPECT_EQ(get_u32(0x20000044), 8u);
  EXPECT_EQ(expected.reached(), 0u);
}

// Scopes inside one another excuse an access once: the accesses they took are all the test may
// make, and one more fails it.
TEST_F(MemoryMap, NestedExpectedScopesExcuseEachAccessOnce) {
  const u64 excused = test::null_page_excused.load();
  {
    const test::NullPageExpected outer;
    {
      const test::NullPageExpected inner;
      testing::internal::CaptureStderr();
      mem_load32(0x14c);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(inner.reached(), 1u);
    }
    {
      const test::NullPageExpected second;
      const test::NullPageExpected third;
      testing::internal::CaptureStderr();
      mem_store32(0x30000150, 1);
      testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(outer.reached(), 2u);
  }
  EXPECT_EQ(test::null_page_excused.load() - excused, 2u);
}

// Reaches the page with no scope that expects it: a test that must fail, run only by the child
// run below.
const bool child_case_held = test::child_case<MemoryMap>(
    "MemoryMap", "ReachesThePageWithoutSayingSo", [] { mem_load32(0x14c); }, __FILE__, __LINE__);

// A test that reaches the page without a scope that expects it fails, as ctest runs it.
TEST(NullPageWatch, ATestThatReachesThePageUnexpectedFails) {
  test::ScratchDir scratch;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  const test::ChildRun run =
      test::run_child_case("MemoryMap.ReachesThePageWithoutSayingSo", env, scratch.path() / "run.txt");
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.exited_with(1)) << run.out;
  EXPECT_NE(run.out.find("[==========] 1 test from 1 test suite ran."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 loads and stores of game code at the page at address 0"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("[  FAILED  ] MemoryMap.ReachesThePageWithoutSayingSo"), std::string::npos)
      << run.out;
}

// No other run holds the child's case: this one lists no test of that name, so a run of the
// whole suite neither runs nor skips it.
TEST(NullPageWatch, TheChildCaseIsNoTestOfAWholeRun) {
  EXPECT_FALSE(child_case_held);
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j)
      EXPECT_STRNE(suite.GetTestInfo(j)->name(), "ReachesThePageWithoutSayingSo") << suite.name();
  }
}

}  // namespace
