#include "tests/guest/oslib/kernel_lib_support.h"
#include "tests/support/low_memory.h"

namespace {

using test::OslibTest;
using namespace test::os;
using OsSysInit = OslibTest;

constexpr u32 SYS_INIT = 0x113658, LOCK_SEMA_ID = 0x113468, TABLE_LOCATE = 0x113548,
              FIND_WORD = 0x1134c0, KCOPY_BYTES = 0x113840, TABLE_READ = 0x113510,
              PATCH_MAIN = 0x112c70, OSD_IS_OLD = 0x113718, ARGS_BUILD = 0x113880,
              TLB_INIT = 0x112e38, EXEC_PS2 = 0x1139a0, LOAD_EXEC_PS2 = 0x113a10, EXIT = 0x113a58,
              EXEC_OSD = 0x113a80, TLB_HANDLER_SET = 0x112b20, EXC_HANDLER_SET = 0x112b80,
              TLB_ENTRY_SET_USER = 0x112d68;
constexpr u32 KCOPY_WORDS[] = {0x112c18, 0x113488, 0x1136d0, 0x113af0};

u32 vector_slot(u32 n) { return SYSCALL_OVERRIDE_TABLE + 4 * n; }

class OsSysInitTest : public OslibTest {
 protected:
  void SetUp() override {
    OslibTest::SetUp();
    // The vector pairs of the executable that make the table search work, as the game's data
    // has them: the word search for call 0x83 and a word copy for kCopy.
    put_words(0x357dd8, {0x83, 0x1134c0, 0x5a, 0x113488});
  }
  // Kernel call n served by a stand-in in user memory: each call is recorded with a0..t0.
  void record_calls(u32 n, u32 stand_in, u32 result = 0) {
    put_u32(vector_slot(n), stand_in);
    on_call(stand_in, [this, result](GuestContext& h) {
      calls.push_back({reg_u32(h, R_A0), reg_u32(h, R_A1), reg_u32(h, R_A2), reg_u32(h, R_A3),
                       reg_u32(h, R_T0)});
      reg_set_u32(h, R_V0, result);
    });
  }
  std::vector<std::array<u32, 5>> calls;
};

TEST_F(OsSysInitTest, BringsUpLocksTableTimerServerAndCallbacks) {
  timer_state_as_loaded();
  put_u32(0x3a1e88 + 16 * 3, 0x200000);  // a stale built-in reboot callback
  call<u32>(SYS_INIT);

  // Lock semaphores: count 1 of 1, the second one's id reported.
  const u32 a = get_u32(0x357de8), b = get_u32(0x357dec);
  ASSERT_GE(s32(a), 1);
  ASSERT_GE(s32(b), 1);
  EXPECT_NE(a, b);
  for (u32 s : {a, b}) {
    EXPECT_EQ(guest_semas[s].count, 1);
    EXPECT_EQ(guest_semas[s].max_count, 1);
  }
  EXPECT_EQ(guest_semas[a].option, 0x365da0);
  EXPECT_EQ(guest_semas[b].option, 0x365db0);
  EXPECT_EQ(call<u32>(LOCK_SEMA_ID), b);

  // The kernel's call table is the run-time's vector table, seen through the kernel segment.
  EXPECT_EQ(get_u32(0x357dd0), 0x80000000u | SYSCALL_OVERRIDE_TABLE);
  EXPECT_EQ(get_u32(vector_slot(0x83)), 0x1134c0u);
  EXPECT_EQ(get_u32(vector_slot(0x5a)), 0x113488u);

  // The timer library counts on timer 2 at bus clock / 256 with both interrupts.
  EXPECT_GE(s32(state(guest::TLS_HANDLER_ID)), 1);
  EXPECT_EQ(get_u32(T2_MODE) & 0x383, 0x382u);
  EXPECT_EQ(intc_mask & (1u << 11), 1u << 11);

  // The request server waits on its semaphore; the main thread runs behind it.
  const s32 server = s32(get_u32(0x3576b0));
  ASSERT_GT(server, 1);
  EXPECT_EQ(guest_threads[server].status, u32(THS_WAIT));
  EXPECT_EQ(guest_threads[server].priority, 0);
  EXPECT_EQ(guest_threads[1].priority, 1);
  EXPECT_EQ(current_thread_id, 1u);

  EXPECT_EQ(get_u32(0x3a1e88 + 16 * 3), 0u);
  EXPECT_TRUE(ie_flag);
}

TEST_F(OsSysInitTest, TableSearchStopsWhenAHandlerIsNeverFound) {
  put_u32(0x357de4, 0x113490);  // the word copy is never installed, so never found
  call<u32>(TABLE_LOCATE);
  EXPECT_EQ(get_u32(0x357dd0), 0u);
}

TEST_F(OsSysInitTest, KernelPatchInstallsWhatKCallReturns) {
  put_u32(vector_slot(0x5a), 0x113488);
  const u32 numbers[5] = {0x70, 0x71, 0x72, 0x75, 0x79};
  for (u32 i = 0; i < 5; ++i) {
    put_u32(0x357b18 + 8 * i, numbers[i]);
    put_u32(vector_slot(numbers[i]), 0x1234);
  }
  put_words(0x357780, {0xaaaa0001, 0xaaaa0002});
  put_words(0x357780 + 812, {0xaaaa00cc});
  call<u32>(PATCH_MAIN);
  for (u32 n : numbers) EXPECT_EQ(get_u32(vector_slot(n)), 0u) << n;  // kCall unserved: 0
  EXPECT_EQ(get_u32(0x75000), 0xaaaa0001u);  // kCopy through the word copy, kernel segment
  EXPECT_EQ(get_u32(0x75000 + 812), 0xaaaa00ccu);
  EXPECT_EQ(get_u32(0x75000 + 816), 0u);

  // With kCall answered in user memory, its results are installed.
  put_u32(vector_slot(0x5b), 0x200000);
  on_call(0x200000, [](GuestContext& h) { reg_set_u32(h, R_V0, 0x300000 + reg_u32(h, R_A0)); });
  call<u32>(PATCH_MAIN);
  for (u32 n : numbers) EXPECT_EQ(get_u32(vector_slot(n)), 0x300000 + n) << n;
  EXPECT_EQ(get_u32(0x357af8), 0x300003u);  // the kernel's argument block
}

TEST_F(OsSysInitTest, FindWordStopsBelowTheEnd) {
  put_words(0x1000, {5, 7, 9, 7});
  struct Case {
    u32 start, end, value, found;
  } cases[] = {
      {0x1000, 0x1010, 7, 0x1004},
      {0x1000, 0x1010, 9, 0x1008},
      {0x1000, 0x100c, 9, 0x1008},  // the last word below the end
      {0x1000, 0x1008, 9, 0},
      {0x1004, 0x1004, 7, 0},       // start equal to end: the first word matches but is not below
      {0x1000, 0x1010, 8, 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(call<u32>(FIND_WORD, k.start, k.end, k.value), k.found) << std::hex << k.start;
}

TEST_F(OsSysInitTest, KernelCopiesByWordsAndBytes) {
  for (u32 entry : KCOPY_WORDS) {
    put_words(0x1000, {0x11111111, 0x22222222});
    put_words(0x2000, {0, 0});
    EXPECT_EQ(call<s32>(entry, 0x2000u, 0x1000u, 3u), 0);
    EXPECT_EQ(get_u32(0x2000), 0u) << std::hex << entry;  // below one word: nothing
    call<s32>(entry, 0x2000u, 0x1000u, 6u);
    EXPECT_EQ(get_u32(0x2000), 0x11111111u) << std::hex << entry;
    EXPECT_EQ(get_u32(0x2004), 0u) << std::hex << entry;
  }
  put_string(0x1000, "abcdef");
  EXPECT_EQ(call<s32>(KCOPY_BYTES, 0x3001u, 0x1000u, 3u), 0);
  EXPECT_EQ(get_string(0x3001), "abc");
}

TEST_F(OsSysInitTest, TableReadCopiesTheSlotThroughKCopy) {
  call<u32>(TABLE_LOCATE);
  put_u32(vector_slot(0x3c), 0x00abc000);
  EXPECT_EQ(call<u32>(TABLE_READ, 0x3cu), 0x00abc000u);
  EXPECT_EQ(call<s32>(OSD_IS_OLD), 1);  // the run-time's configuration word keeps bits 13-15 clear
}

TEST_F(OsSysInitTest, ArgumentBlockHoldsTheNameAndAtMostFifteenArguments) {
  put_words(0x3585b0, {0x5a, 0x113840});  // the builder's pair: kCopy by bytes
  put_u32(0x357af8, 0x60000);  // B
  put_string(0x5000, "prog");
  put_bytes(0x60000, std::vector<u8>(256, 0xee));
  for (u32 i = 0; i < 20; ++i) {
    put_string(0x5100 + 16 * i, std::string(1, char('A' + i)) + "x");
    put_u32(0x5400 + 4 * i, 0x5100 + 16 * i);
  }
  EXPECT_EQ(call<u32>(ARGS_BUILD, 0x5000u, 20u, 0x5400u), 0x60040u);
  EXPECT_EQ(get_u32(0x60000), 0x60040u);
  EXPECT_EQ(get_string(0x60040), "prog");
  for (u32 i = 0; i < 15; ++i) {
    const u32 p = get_u32(0x60004 + 4 * i);
    EXPECT_EQ(p, 0x60045 + 3 * i) << i;
    EXPECT_EQ(get_string(p), std::string(1, char('A' + i)) + "x") << i;
  }
  EXPECT_EQ(get_u8(0x60045 + 3 * 15), 0xeeu);  // the sixteenth argument is not copied

  put_bytes(0x61000, std::vector<u8>(128, 0xee));
  put_u32(0x357af8, 0x61000);
  call<u32>(ARGS_BUILD, 0x5000u, u32(-3), 0x5400u);  // a negative count: the name only
  EXPECT_EQ(get_string(0x61040), "prog");
  EXPECT_EQ(get_u32(0x61004), 0xeeeeeeeeu);
}

// A TLB table of three sets at 0x357db0; SetTLBEntry recorded by a user-memory stand-in.
class OsTlb : public OsSysInitTest {
 protected:
  void table(u32 c1, u32 c2, u32 c3) {
    put_words(0x357db0, {c1, c2, c3, 0, 0x70000, 0x71000, 0x72000});
    for (u32 set = 0; set < 3; ++set)
      for (u32 i = 0; i < 48; ++i)
        put_words(0x70000 + 0x1000 * set + 16 * i, {set, 0x100 * set + i, 2 * i, 3 * i});
  }
};

TEST_F(OsTlb, FortyEightEntriesFillNothingFortyFillTheRest) {
  record_calls(0x56, 0x210000);
  table(20, 20, 8);
  call<u32>(TLB_INIT);
  ASSERT_EQ(calls.size(), 48u);
  for (u32 i = 0; i < 48; ++i) {
    const u32 set = i < 20 ? 0 : i < 40 ? 1 : 2;
    const u32 k = i < 20 ? i : i < 40 ? i - 20 : i - 40;
    EXPECT_EQ(calls[i], (std::array<u32, 5>{i, set, 0x100 * set + k, 2 * k, 3 * k})) << i;
  }
  EXPECT_EQ(get_u32(0x357dbc), 40u);  // wired: the first two sets
  EXPECT_EQ(ctx.cop0[6], 40u);

  calls.clear();
  table(30, 10, 0);
  call<u32>(TLB_INIT);
  ASSERT_EQ(calls.size(), 48u);
  for (u32 i = 40; i < 48; ++i)
    EXPECT_EQ(calls[i], (std::array<u32, 5>{i, 0, 0xe0000000 + 0x2000 * i, 0, 0})) << i;
  EXPECT_EQ(calls[40][2], 0xe0050000u);
  EXPECT_EQ(calls[47][2], 0xe005e000u);
}

TEST_F(OsTlb, TooManyEntriesEndTheProgramOnce) {
  table(30, 10, 9);  // 49 in all
  EXPECT_GUEST_FATAL(call<u32>(TLB_INIT), "guest Exit\\(1\\)");
  table(49, 0, 0);
  EXPECT_GUEST_FATAL(call<u32>(EXIT, 0u), "guest Exit\\(1\\)");  // the exit's own TLB set-up fails
}

TEST_F(OsSysInitTest, ExitEndsTheProgramWithItsStatus) {
  EXPECT_GUEST_FATAL(call<u32>(EXIT, 7u), "guest Exit\\(7\\)");
}

TEST_F(OsSysInitTest, ExecWrappersHandTheKernelTheArgumentVector) {
  put_words(0x3585b0, {0x5a, 0x113840});
  put_u32(0x357af8, 0x60000);
  put_string(0x365dc0, "name");
  put_string(0x5000, "file");
  record_calls(0x07, 0x220000, 9);
  EXPECT_EQ(call<s32>(EXEC_PS2, 0x100000u, 0x3a10f0u, 0u, 0u), 9);
  EXPECT_EQ(calls.back(), (std::array<u32, 5>{0x100000, 0x3a10f0, 0, 0x60004, calls.back()[4]}));
  EXPECT_EQ(get_string(0x60040), "name");
  record_calls(0x06, 0x230000);
  call<s32>(LOAD_EXEC_PS2, 0x5000u, 0u, 0u);
  EXPECT_EQ(calls.back()[0], 0x60040u);  // the copied file name
  EXPECT_EQ(calls.back()[2], 0x60004u);
  record_calls(0x7b, 0x240000);
  call<s32>(EXEC_OSD, 0u, 0u);
  EXPECT_EQ(calls.back()[1], 0x60004u);
  EXPECT_EQ(get_string(0x60040), "name");
}

TEST_F(OsSysInitTest, ExceptionHooks) {
  put_u32(0x357ab8 + 4 * 5, 0x1111);
  EXPECT_EQ(call<s32>(EXC_HANDLER_SET, 5u, 0x2222u), 0x1111);
  EXPECT_EQ(get_u32(0x357ab8 + 4 * 5), 0x2222u);
  for (u32 cause : {0u, 14u}) {
    EXPECT_EQ(call<s32>(EXC_HANDLER_SET, cause, 0x3333u), -1) << cause;
    EXPECT_EQ(get_u32(0x357ab8 + 4 * cause), 0u) << cause;
  }
  EXPECT_EQ(call<u32>(TLB_HANDLER_SET, 0x4444u), 0x4444u);
  EXPECT_EQ(get_u32(0x357ab0), 0x4444u);

  struct Case {
    u32 index;
    s32 result;
  } cases[] = {{12, -1}, {13, 13}, {47, 47}, {48, -1}};
  for (const Case& k : cases)
    EXPECT_EQ(call<s32>(TLB_ENTRY_SET_USER, k.index, 0u, 0u, 0u, 0u), k.result) << k.index;
}

// Called by address (nothing installs it here), the TLB vector saves the state, runs the hook
// with the exception registers, restores the state and resumes at EPC.
TEST_F(OsSysInitTest, ExceptionVectorSavesCallsTheHookAndRestores) {
  put_u32(0x357ab0, 0x250000);
  ctx.cop0[13] = 0x8;         // Cause
  ctx.cop0[14] = 0x260000;    // EPC
  ctx.cop0[8] = 0x1234;       // BadVAddr
  reg_set_u32(ctx, R_S0, 0x5555);
  std::array<u32, 6> seen{};
  on_call(0x250000, [&](GuestContext& h) {
    seen = {reg_u32(h, R_A1), reg_u32(h, R_A2), reg_u32(h, R_A3), reg_u32(h, R_T0),
            reg_u32(h, R_SP), get_u32(0x39f840 + 16 * R_S0)};
    reg_set_u32(h, R_S0, 0);
  });
  u32 resumed_s0 = 0;
  on_call(0x260000, [&](GuestContext& h) { resumed_s0 = reg_u32(h, R_S0); });
  call<u32>(0x113040);
  EXPECT_EQ(seen, (std::array<u32, 6>{0x8, 0x260000, 0x1234, 0x39f840, 0x39f840, 0x5555}));
  EXPECT_EQ(resumed_s0, 0x5555u);

  put_u32(0x357ab8 + 8, 0x270000);  // cause 2's hook for the other vector, then its break
  on_call(0x270000, [](GuestContext&) {});
  EXPECT_GUEST_FATAL(call<u32>(0x113280), "^break 0x0 at 0x00113280");
}

// The kernel library's words of 0 and the page at address 0 are followed nowhere: a word search
// from the page (its kernel view is the kernel's and is still searched), a table read without a
// table found or past its 256 slots, an argument block, name or vector of 0, a TLB set without
// its records, an exception vector without its hook. Each is said by one line.
TEST_F(OsSysInitTest, WordsOfZeroAndThePageAreFollowedNowhere) {
  test::low_page_plant();
  record_calls(0x56, 0x210000);
  testing::internal::CaptureStderr();
  for (u32 start : {0u, 0x20000000u, 0x30000800u})
    EXPECT_EQ(call<u32>(FIND_WORD, start, start + 0x10, test::low_page_word(8)), 0u) << start;
  EXPECT_EQ(call<u32>(FIND_WORD, 0x80000000u, 0x80000010u, test::low_page_word(8)), 0x80000008u);
  put_u32(vector_slot(0x3c), 0x00abc000);
  EXPECT_EQ(call<u32>(TABLE_READ, 0x3cu), 0u);  // no table located: its base word is 0
  call<u32>(TABLE_LOCATE);
  EXPECT_EQ(call<u32>(TABLE_READ, 0x3cu), 0x00abc000u);
  EXPECT_EQ(call<u32>(TABLE_READ, 0x100u), 0u);
  // The argument block: kCall gave none (0), or the name or a string is at 0.
  put_words(0x3585b0, {0x5a, 0x113840});
  put_string(0x5000, "prog");
  put_words(0x5400, {0x5100, 0, 0x5110});
  put_string(0x5100, "a");
  put_string(0x5110, "b");
  put_u32(0x357af8, 0);
  EXPECT_EQ(call<u32>(ARGS_BUILD, 0x5000u, 3u, 0x5400u), 0u);
  put_u32(0x357af8, 0x60000);
  put_bytes(0x60000, std::vector<u8>(128, 0xee));
  EXPECT_EQ(call<u32>(ARGS_BUILD, 0u, 3u, 0x5400u), 0u);
  EXPECT_EQ(get_u32(0x60000), 0xeeeeeeeeu);  // nothing built
  EXPECT_EQ(call<u32>(ARGS_BUILD, 0x5000u, 3u, 0x5400u), 0x60040u);
  EXPECT_EQ(get_string(get_u32(0x60004)), "a");
  EXPECT_EQ(get_u32(0x60008), 0xeeeeeeeeu);  // the arguments end at the string of 0
  put_bytes(0x60000, std::vector<u8>(128, 0xee));
  EXPECT_EQ(call<u32>(ARGS_BUILD, 0x5000u, 3u, 0u), 0x60040u);  // no vector: the name only
  EXPECT_EQ(get_u32(0x60004), 0xeeeeeeeeu);
  // A TLB set of ten records whose pointer is 0: left out, all 48 entries parked.
  calls.clear();
  put_words(0x357db0, {10, 0, 0, 0, 0, 0, 0});
  call<u32>(TLB_INIT);
  ASSERT_EQ(calls.size(), 48u);
  for (u32 i = 0; i < 48; ++i) EXPECT_EQ(calls[i][2], 0xe0000000 + 0x2000 * i) << i;
  // The TLB vector without its hook resumes at EPC; the other vector reaches its break.
  put_u32(0x357ab0, 0);
  ctx.cop0[14] = 0x260000;
  bool resumed = false;
  on_call(0x260000, [&](GuestContext&) { resumed = true; });
  call<u32>(0x113040);
  EXPECT_TRUE(resumed);
  const std::string err = testing::internal::GetCapturedStderr();
  for (const char* said : {"word search from the page", "kernel call table slot",
                           "kernel argument block", "TLB set of records"})
    EXPECT_NE(err.find(said), std::string::npos) << said << "\n" << err;
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  EXPECT_GUEST_FATAL(call<u32>(0x113280), "^break 0x0 at 0x00113280");
}

}  // namespace
