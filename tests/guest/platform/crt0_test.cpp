#include <cstdlib>

#include "runtime/core/kernel.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/host/env.h"
#include "tests/support/guest_fixture.h"

namespace {

using test::ElfSegment;
using test::GuestTest;

constexpr u32 BOOT = 0x293b70, GAME_MAIN = 0x123f50;
constexpr u32 STACK = 0x5dab80, STACK_TOP = 0x5eab80;

std::vector<u8> bytes_of(std::initializer_list<u32> words) {
  std::vector<u8> out;
  for (u32 w : words)
    for (int i = 0; i < 4; ++i) out.push_back(u8(w >> (8 * i)));
  return out;
}

// What the executable brings for the start-up: the vector pairs of the kernel table search and
// the timer library's state (no handler yet, no handler walk).
const std::initializer_list<u32> LOCATE_PAIRS = {0x83, 0x1134c0, 0x5a, 0x113488};
const std::initializer_list<u32> TIMER_STATE = {0, 0, 0xffffffff, 0, 0, 0, 0, 0xffffffff, 0, 0};

class Crt0 : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    setenv("PS2_NOWINDOW", "1", 1);
    host::env_reset_cache();
  }
  void TearDown() override {
    unsetenv("PS2_NOWINDOW");
    GuestTest::TearDown();
  }
  // game_main's stand-in ends the run with what it was given and what the start-up set up.
  void game_main_reports() {
    on_call(GAME_MAIN, [](GuestContext& h) {
      const u32 argv = reg_u32(h, R_A1);
      char text[64] = {};
      for (u32 i = 0; i + 1 < sizeof text && mem_load8(mem_load32(argv) + i); ++i)
        text[i] = char(mem_load8(mem_load32(argv) + i));
      guest_fatal("game_main(%d, \"%s\", %u) gp=%08x sp=%08x table=%08x timer=%d ie=%d",
                  s32(reg_u32(h, R_A0)), text, mem_load32(argv + 4), reg_u32(h, R_GP),
                  reg_u32(h, R_SP), mem_load32(0x357dd0), s32(mem_load32(0x358d68)), int(ie_flag));
    });
  }
  std::vector<ElfSegment> synthetic_image() {
    return {
        {1, 0x100000, bytes_of({0x1000ffff, 0}), 0},  // b . ; nop
        {1, 0x357dd8, bytes_of(LOCATE_PAIRS), 0},
        {1, 0x358d60, bytes_of(TIMER_STATE), 0},
        {1, 0x3995c0, {}, STACK - 0x3995c0},  // zero-initialised data
    };
  }
  void boot(const char* elf) {
    char prog[] = "tarvek";
    std::string path = elf;
    char* argv[] = {prog, path.data(), nullptr};
    runtime_main(2, argv);
  }
};

constexpr const char* REACHES_GAME_MAIN =
    R"(game_main\(1, "cdrom0:\\KTAX_590\.47;1", 0\) gp=003a10f0 sp=005ea8e0 table=80000800 )"
    R"(timer=[1-9][0-9]* ie=1)";

TEST_F(Crt0, StartsTheSystemThenCallsGameMainWithTheDiscArgumentAndExitsWithItsResult) {
  put_words(0x357dd8, LOCATE_PAIRS);
  put_words(0x358d60, TIMER_STATE);
  put_u32(0x800 + 4 * 0x04, 0x280000);  // Exit served in user memory, so the run goes on
  s32 exit_status = 0;
  on_call(0x280000, [&](GuestContext& h) { exit_status = s32(reg_u32(h, R_A0)); });
  struct Seen {
    u32 argc, argv, argv1, gp, sp, heap_end, server;
    std::string arg0;
    bool ie;
  } seen{};
  on_call(GAME_MAIN, [&](GuestContext& h) {
    seen = {reg_u32(h, R_A0), reg_u32(h, R_A1),  mem_load32(reg_u32(h, R_A1) + 4),
            reg_u32(h, R_GP), reg_u32(h, R_SP), heap_end, mem_load32(0x3576b0),
            get_string(mem_load32(reg_u32(h, R_A1))), ie_flag};
    reg_set_u32(h, R_V0, 42);
  });
  ie_flag = false;
  call<u32>(BOOT);
  EXPECT_EQ(seen.argc, 1u);
  EXPECT_EQ(seen.arg0, "cdrom0:\\KTAX_590.47;1");
  EXPECT_EQ(seen.argv1, 0u);
  EXPECT_GE(seen.argv, seen.sp);  // above the stack pointer, inside the stack's top frame
  EXPECT_LT(seen.argv, STACK_TOP);
  EXPECT_EQ(seen.gp, 0x3a10f0u);
  EXPECT_EQ(seen.sp, STACK_TOP - 672);
  EXPECT_EQ(guest_threads[1].stack, STACK);
  EXPECT_EQ(guest_threads[1].gp, 0x3a10f0u);
  EXPECT_EQ(seen.heap_end, STACK);  // the heap ends where the kernel puts it for size -1
  EXPECT_GT(s32(seen.server), 1);   // the system libraries ran first
  EXPECT_TRUE(seen.ie);             // and interrupts are on
  EXPECT_EQ(exit_status, 42);
}

TEST_F(Crt0, BootOfASyntheticImageReachesGameMain) {
  test::write_elf("KTAX_590.47", synthetic_image());
  game_main_reports();
  EXPECT_GUEST_FATAL(boot("KTAX_590.47"), REACHES_GAME_MAIN);
}

TEST_F(Crt0, BootStopsOnTheFirstFunctionNotTranslatedYet) {
  test::write_elf("KTAX_590.47", synthetic_image());
  // While game_main is not translated the boot stops at it; once it is, somewhere beyond it.
  const std::string expect = guest_function_find(GAME_MAIN) == nullptr
                                 ? "ps2_call: no function starts at 0x00123f50 "
                                 : "ps2_call: no function starts at 0x";
  EXPECT_GUEST_FATAL(boot("KTAX_590.47"), expect);
  EXPECT_TRUE(std::filesystem::exists("ramdump.bin"));
}

TEST_F(Crt0, BootOfAnImageFromTheGnuMipsToolchainReachesGameMain) {
#ifdef TARVEK_MIPS_BOOT_ELF
  game_main_reports();
  EXPECT_GUEST_FATAL(boot(TARVEK_MIPS_BOOT_ELF), REACHES_GAME_MAIN);
#else
  GTEST_SKIP() << "mips-linux-gnu-gcc (Debian's gcc-mips-linux-gnu) is not installed";
#endif
}

}  // namespace
