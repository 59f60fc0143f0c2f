
#include <cstdlib>
#include <filesystem>

#include "guest/platform/libc.h"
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
  EXPECT_EQ(get_u8(0x70004000), 0x5a);
  EXPECT_EQ(get_u8(0x7fffc000), 0x5a);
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
  mem_store64(0x70003ffc, ~0ull);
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

// The page at address 0: what game code reaches there is counted and said once per place and
// direction, wherever it reached it from; the test counts it as expected.
struct NullReach {
  const char* what;
  u32 address;
  std::function<void()> access;
  const char* line;  // the line's start, "" for none
};

std::vector<NullReach> null_reaches() {
  static u8 buffer[16];
  return {
      {"word load at 0x14c", 0x14c, [] { mem_load32(0x14c); }, "[null] load of 4 bytes at 0000014c"},
      {"byte store at 0", 0, [] { mem_store8(0, 1); }, "[null] store of 1 bytes at 00000000"},
      {"word store at 0xefc", 0xefc, [] { mem_store32(0xefc, 1); },
       "[null] store of 4 bytes at 00000efc"},
      {"quadword load at 0xef8", 0xef8, [] { mem_load128(buffer, 0xef8); },
       "[null] load of 16 bytes at 00000ef8"},
      {"block read at 0x100", 0x100, [] { mem_read_block(0x100, buffer, 16); },
       "[null] load of 16 bytes at 00000100"},
      {"block write at 0xe00", 0xe00, [] { mem_write_block(0xe00, buffer, 8); },
       "[null] store of 8 bytes at 00000e00"},
      {"word store at 0xf00", 0xf00, [] { mem_store32(0xf00, 1); }, ""},
      {"word load in the game's data", 0x3bd000, [] { mem_load32(0x3bd000); }, ""},
      {"word load in the scratchpad", 0x70000000, [] { mem_load32(0x70000000); }, ""},
      {"word load through the kernel segment", 0x80000100, [] { mem_load32(0x80000100); }, ""},
  };
}

TEST_F(MemoryMap, ThePageAtAddressZeroIsReportedOncePerPlaceAndDirection) {
  for (const NullReach& r : null_reaches()) {
    SCOPED_TRACE(r.what);
    host::diag_limits_reset();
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
    EXPECT_EQ(expected.reached(), 2u);  // counted each time, said once
    EXPECT_EQ(err.rfind(r.line, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(MemoryMap, ThePageAtAddressZeroKeepsTheAccessesEffectAndNamesTheRoutine) {
  const test::NullPageExpected expected;
  testing::internal::CaptureStderr();
  mem_store32(0x20, 0x00636261);  // "abc"
  EXPECT_EQ(guest::strlen(ctx, 0x20), 3u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(null_page_reach.last_store.load(), 0x20u);
  EXPECT_EQ(null_page_reach.last_load.load(), 0x20u);
  EXPECT_NE(err.find("[null] load of 4 bytes at 00000020 by guest::strlen (0011f728)"),
            std::string::npos)
      << err;
}

TEST_F(MemoryMap, TheFixturesOwnWritersAndReadersAreNotCounted) {
  const test::NullPageExpected expected;
  put_u32(0x40, 7);
  put_string(0x80, "text");
  EXPECT_EQ(get_u32(0x40), 7u);
  EXPECT_EQ(get_string(0x80), "text");
  EXPECT_EQ(expected.reached(), 0u);
}

// The child run below sets this; any other run skips the test that reaches the page.
constexpr char NULL_PAGE_CHILD[] = "TARVEK_NULL_PAGE_CHILD";

TEST_F(MemoryMap, ReachesThePageWithoutSayingSoInTheChildRun) {
  if (std::getenv(NULL_PAGE_CHILD) == nullptr) GTEST_SKIP() << "only the child run below reaches it";
  mem_load32(0x14c);
}

// A test that reaches the page without a scope that expects it fails, as ctest runs it.
TEST(NullPageWatch, ATestThatReachesThePageUnexpectedFails) {
  test::ScratchDir scratch;
  std::vector<std::string> env = {std::string(NULL_PAGE_CHILD) + "=1"};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  const test::ChildRun run = test::run_self("MemoryMap.ReachesThePageWithoutSayingSoInTheChildRun",
                                            env, scratch.path() / "run.txt");
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.exited_with(1)) << run.out;
  EXPECT_NE(run.out.find("1 loads and stores of game code at the page at address 0"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("[  FAILED  ] MemoryMap.ReachesThePageWithoutSayingSoInTheChildRun"),
            std::string::npos)
      << run.out;
}

}  // namespace
