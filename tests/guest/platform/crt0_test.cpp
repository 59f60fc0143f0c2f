#include <cstdlib>

#include "runtime/core/kernel.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "guest/platform/cxx.h"
#include "runtime/host/env.h"
#include "tests/support/guest_fixture.h"

namespace {

using test::ElfSegment;
using test::GuestTest;

constexpr u32 BOOT = 0x293b70;
constexpr u32 STACK = 0x5dab80, STACK_TOP = 0x5eab80;
// The game's main first runs the executable's static initialisers through their table: each
// entry names this stand-in here, which ends the run with what the start-up set up.
constexpr u32 STATIC_INIT = 0x01dff000;
constexpr u32 STATIC_INIT_COUNT =
    (guest::CXX_STATIC_CTOR_TABLE_END - guest::CXX_STATIC_CTOR_TABLE) / 4;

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
  // The first static initialiser ends the run with what the game's main found: the argument
  // vector in the stack's top frame (a word there naming the text, the next word 0), the
  // registers, the kernel's heap end and the main thread, and what the system libraries set up.
  static void game_main_reports() {
    guest_function_override(STATIC_INIT, [](GuestContext& h) {
      const u32 sp = reg_u32(h, R_SP);
      std::string arg0 = "<none>";
      u32 argv = 0;
      for (u32 a = sp; a + 8 <= STACK_TOP && argv == 0; a += 4) {
        const u32 text = mem_load32(a);
        if (text < sp || text >= STACK_TOP || mem_load32(a + 4) != 0) continue;
        argv = a, arg0.clear();
        for (u32 i = 0; i < 64 && mem_load8(text + i) != 0; ++i) arg0 += char(mem_load8(text + i));
      }
      guest_fatal("game_main: argv=%s \"%s\" gp=%08x sp=%08x stack=%08x heap_end=%08x "
                  "table=%08x timer=%d server=%d ie=%d",
                  argv != 0 ? "in the top frame" : "missing", arg0.c_str(), reg_u32(h, R_GP), sp,
                  guest_threads[1].stack, heap_end, mem_load32(0x357dd0),
                  s32(mem_load32(0x358d68)), s32(mem_load32(0x3576b0)), int(ie_flag));
    });
  }
  static std::vector<u8> static_init_table() {
    std::vector<u8> out;
    for (u32 i = 0; i < STATIC_INIT_COUNT; ++i)
      for (int b = 0; b < 4; ++b) out.push_back(u8(STATIC_INIT >> (8 * b)));
    return out;
  }
  std::vector<ElfSegment> synthetic_image(bool with_initialisers = true) {
    std::vector<ElfSegment> image = {
        {1, 0x100000, bytes_of({0x1000ffff, 0}), 0},  // b . ; nop
        {1, 0x357dd8, bytes_of(LOCATE_PAIRS), 0},
        {1, 0x358d60, bytes_of(TIMER_STATE), 0},
        {1, 0x3995c0, {}, STACK - 0x3995c0},  // zero-initialised data
    };
    if (with_initialisers)
      image.push_back({1, guest::CXX_STATIC_CTOR_TABLE, static_init_table(), 0});
    return image;
  }
  void boot(const char* elf) {
    char prog[] = "tarvek";
    std::string path = elf;
    char* argv[] = {prog, path.data(), nullptr};
    runtime_main(2, argv);
  }
};

// The argument vector of a disc boot above the stack pointer, the global pointer, the main
// thread's stack, the kernel's heap end for size -1 (the stack's base), the kernel table found,
// the timer library and the thread request server started, interrupts on.
constexpr const char* REACHES_GAME_MAIN =
    R"(game_main: argv=in the top frame "cdrom0:\\KTAX_590\.47;1" gp=003a10f0 sp=005ea8e0 )"
    R"(stack=005dab80 heap_end=005dab80 table=80001000 timer=[1-9][0-9]* )"
    R"(server=([2-9]|[1-9][0-9]+) ie=1)";

// (That the game's main runs with this vector to its end and the program exits with its result
// is tested with the game's start-up, tests/guest/startup/main_loop_test.cpp.)
TEST_F(Crt0, StartsTheSystemThenCallsGameMainWithTheDiscArgument) {
  put_words(0x357dd8, LOCATE_PAIRS);
  put_words(0x358d60, TIMER_STATE);
  for (u32 i = 0; i < STATIC_INIT_COUNT; ++i)
    put_u32(guest::CXX_STATIC_CTOR_TABLE + 4 * i, STATIC_INIT);
  game_main_reports();
  ie_flag = false;
  EXPECT_GUEST_FATAL(call<u32>(BOOT), REACHES_GAME_MAIN);
}

TEST_F(Crt0, BootOfASyntheticImageReachesGameMain) {
  test::write_elf("KTAX_590.47", synthetic_image());
  game_main_reports();
  EXPECT_GUEST_FATAL(boot("KTAX_590.47"), REACHES_GAME_MAIN);
}

TEST_F(Crt0, BootStopsOnTheFirstFunctionNotTranslatedYet) {
  // Without the static initialisers' table the game's main calls its first (empty) entry.
  test::write_elf("KTAX_590.47", synthetic_image(false));
  EXPECT_GUEST_FATAL(boot("KTAX_590.47"), "ps2_call: no function starts at 0x00000000 ");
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
