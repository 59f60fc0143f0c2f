// The VU1 programs of pages 0 to 2 that only move data: the entry tables, the constant set-ups,
// the resume words in data memory, the copy handlers and their kicks. Three programs: input
// distribution (resume word in quadword 15), command handlers (quadword 109) and copy-and-kick
// handlers (quadword 26).
#include "tests/vu_pages/vu1_program.h"

namespace vu1_copy_programs {

using namespace vu1_program;

// Input distribution: entry table, end stubs with the set-up at 102, the input block copy.
constexpr u64 INPUT_P0 = 0x23bebd2758202f68, INPUT_P1 = 0xdf5ffd47330c47e9,
              INPUT_P2 = 0xe8bb0d6e71d97cf1;
// Command handlers: entry table with resume entries, stubs and set-up, upload handlers.
constexpr u64 COMMAND_P0 = 0x26ae9cca8530e65f, COMMAND_P1 = 0x38001062982ba291,
              COMMAND_P2 = 0x3c2f48d626a7d6cb;
// Copy-and-kick: entry table with entry records, resume stubs and set-up, set-up tail and
// handlers.
constexpr u64 COPY_P0 = 0x6b00ad84ccd05e36, COPY_P1 = 0x8cb9009f186546fb,
              COPY_P2 = 0x59de463c618da929;

constexpr u32 TAG = 0x10000;  // contents of the prefilled data memory

// The constant register both set-ups build: the listing adds I = 2.0 to vf00.w (1.0), so its w
// is 3.0 (the listing binds, not the 2.0 stated beside it).
const Qword VF31_SET_UP = fq(4095.0f, 4095.0f, 16777215.0f, 3.0f);

class Vu1CopyPrograms : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    fill(0, 1024, TAG);
  }
  Qword original(u32 qw) const { return filled(qw & 1023, TAG); }
  Qword with_x(Qword q, u32 x) const { return {x, q[1], q[2], q[3]}; }
};

// ---------------------------------------------------------------------------------------------
// Input distribution

TEST_F(Vu1CopyPrograms, InputEntryTable) {
  load(0, INPUT_P0);
  struct Case {
    u32 start, end, steps;
  } cases[] = {
      {0, 102, 5},  {2, 7, 5},    {5, 7, 2},   {10, 185, 5}, {15, 211, 5}, {20, 22, 2},
      {25, 234, 7}, {26, 234, 6}, {30, 32, 2}, {35, 37, 2},  {40, 42, 2},  {45, 47, 2},
      {50, 52, 2},  {55, 57, 2},  {60, 62, 2}, {61, 66, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    fill(0, 1024, TAG);
    vi(1) = 0x1234;
    const Outcome r = run(c.start);
    EXPECT_EQ(r.pc, c.end);
    EXPECT_EQ(r.steps, c.steps);
    EXPECT_EQ(r.cycles, u64(c.steps));  // nothing stalls
    // Only the entry at 25 links vi01 (to 27); a start at 26 stores whatever vi01 holds.
    const u32 link = c.start == 25 ? 27 : 0x1234;
    EXPECT_EQ(vi(1), link);
    const bool stores = c.start == 25 || c.start == 26;
    EXPECT_EQ(qword(15), stores ? with_x(original(15), link) : original(15));
    for (u32 q = 0; q < 1024; ++q)
      if (q != 15) {
        ASSERT_EQ(qword(q), original(q)) << q;
      }
  }
}

TEST_F(Vu1CopyPrograms, InputEndStubs) {
  load(1, INPUT_P1);
  struct Case {
    u32 start, end, steps;
  } cases[] = {{64, 67, 3}, {66, 72, 6}, {67, 72, 5}, {70, 72, 2}, {97, 102, 5}, {100, 102, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const Outcome r = run(c.start);
    EXPECT_EQ(r.pc, c.end);
    EXPECT_EQ(r.steps, c.steps);
    EXPECT_EQ(r.cycles, u64(c.steps));
    for (u32 q = 0; q < 1024; ++q) ASSERT_EQ(qword(q), original(q)) << q;
  }
}

TEST_F(Vu1CopyPrograms, InputSetUpAt102) {
  load(1, INPUT_P1);
  set_top(1020);  // the five input quadwords run over the end of data memory
  vi(VU_REG_MAC) = 0x1234;
  const Outcome r = run(102);
  EXPECT_EQ(r.pc, 130u);  // ran on into 128 (not loaded here)
  EXPECT_EQ(r.steps, 28u);
  EXPECT_EQ(r.cycles, 28u);  // the store of vf31 at 121 does not wait
  EXPECT_EQ(vf_bits(29), fq(1, 1, 1, 1));
  EXPECT_EQ(vf_bits(30), fq(0, 0, 0, 128.0f));
  EXPECT_EQ(vf_bits(31), VF31_SET_UP);
  EXPECT_EQ(qword(16), VF31_SET_UP);
  EXPECT_EQ(vi(VU_REG_I), f32_bits(2.0f));
  EXPECT_EQ(vi(1), 0x8000u);
  EXPECT_EQ(qword(0), with_x(original(0), 0x8000));
  EXPECT_EQ(vi(2), 1025u);  // TOP + 5, a 16-bit register value
  EXPECT_EQ(vi(6), 9u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(vf_bits(20 + k), original(1020 + k)) << k;
  EXPECT_EQ(vf_bits(24), qword(0));  // TOP + 4 wrapped to quadword 0, after the set-up wrote it
  // Flags of the set-up's tracked slots stay off; the always slot at 112 (1.0 + 2.0) gives 0.
  EXPECT_EQ(vi(VU_REG_MAC), 0u);
}

TEST_F(Vu1CopyPrograms, InputBlockDistribution) {
  load(0, INPUT_P0);
  load(1, INPUT_P1);
  load(2, INPUT_P2);
  constexpr u32 TOP = 200, IN = 0x50000;
  for (u32 n : {0u, 2u, 12u}) {
    SCOPED_TRACE(n);
    fill(0, 1024, TAG);
    fill(TOP, 64, IN);
    const u32 count_word = 0x00050000 | n;  // upper bits of the count word are ignored
    put(TOP + 9, count_word, 1, 2, 3);
    set_top(TOP);
    // The entry at 0 branches to the end stub at 100 and the continue performs the set-up.
    EXPECT_EQ(run(0).pc, 102u);
    const Outcome r = resume();
    EXPECT_EQ(r.pc, 181u);
    auto in = [&](u32 i) { return filled(i, IN); };
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(qword(9 + i), in(i)) << i;
    EXPECT_EQ(qword(16), VF31_SET_UP);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(qword(17 + i), in(6 + i)) << i;
    EXPECT_EQ(qword(20), (Qword{count_word, 1, 2, 3}));
    EXPECT_EQ(qword(28), in(10));  // descending addresses for ascending input
    EXPECT_EQ(qword(27), in(11));
    // Two runs of n + 1 quadwords; where they overlap (n >= 10) the run at 90 holds.
    for (u32 i = 0; i <= n; ++i)
      if (80 + i < 90) {
        EXPECT_EQ(qword(80 + i), in(12 + i)) << i;
      }
    for (u32 i = 0; i <= n; ++i) EXPECT_EQ(qword(90 + i), in(13 + n + i)) << i;
    EXPECT_EQ(qword(91 + n), original(91 + n));  // nothing beyond the runs
    if (n < 9) {
      EXPECT_EQ(qword(81 + n), original(81 + n));
    }
    EXPECT_EQ(qword(29), fq(0, 0, 0, 1.0f));
    EXPECT_EQ(qword(15), with_x(original(15), 177));
    EXPECT_EQ(qword(0), with_x(original(0), 0x8000));
    EXPECT_EQ(vi(2), TOP + 14 + 2 * n);
    EXPECT_EQ(vi(6), 15u);
    EXPECT_EQ(vi(7), n);
    EXPECT_EQ(vi(8), 91 + n);
    EXPECT_EQ(vi(9), 0u);
    EXPECT_EQ(vi(1), 177u);

    // A continue stores 177 again and ends again; it reads no input.
    put(15, 0, 7, 8, 9);
    vi(1) = 0;
    const std::vector<Qword> before = snapshot();
    const Outcome again = resume();
    EXPECT_EQ(again.pc, 181u);
    EXPECT_EQ(again.steps, 6u);  // 181, 182, 177, 178, 179, 180
    EXPECT_EQ(vi(1), 177u);
    EXPECT_EQ(qword(15), (Qword{177, 7, 8, 9}));
    for (u32 q = 0; q < 1024; ++q)
      if (q != 15) {
        ASSERT_EQ(qword(q), before[q]) << q;
      }
  }
}

TEST_F(Vu1CopyPrograms, InputCopyStartAt183) {
  load(2, INPUT_P2);
  set_top(1022);
  const Outcome r = run(183);
  EXPECT_EQ(r.pc, 194u);  // ran on into 192 (not loaded here)
  EXPECT_EQ(vi(2), 1026u);
  EXPECT_EQ(vi(6), 3u);
  EXPECT_EQ(qword(1), original(1022));
  EXPECT_EQ(qword(2), original(1023));
  EXPECT_EQ(vf_bits(3), original(0));
  EXPECT_EQ(vf_bits(4), original(1));  // loaded before the store at 190 replaced quadword 1
}

// ---------------------------------------------------------------------------------------------
// Command handlers

TEST_F(Vu1CopyPrograms, CommandEntryBranches) {
  load(0, COMMAND_P0);
  const u32 cases[][2] = {{0, 100},  {5, 262},  {10, 160}, {15, 176}, {20, 121},
                          {25, 115}, {40, 129}, {45, 140}, {50, 186}, {55, 198}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    const Outcome r = run(c[0]);
    EXPECT_EQ(r.pc, c[1] + 2);
    EXPECT_EQ(r.steps, 4u);
  }
}

TEST_F(Vu1CopyPrograms, CommandResumeEntries) {
  load(0, COMMAND_P0);
  load(1, COMMAND_P1);  // entry 60 jumps with pair 64 as its delay slot
  struct Case {
    u32 entry;
    u32 vi02;
    u32 flag;  // quadword 110.x afterwards
  } cases[] = {{30, 1, 1}, {35, 0x777, 0}, {60, 0x777, 0x5555}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    fill(0, 1024, TAG);
    put(109, 0xabcdf12c, 1, 2, 3);  // low 16 bits 0xf12c: pair 300 modulo 2048
    put(110, 0x5555, 4, 5, 6);
    vi(2) = 0x777;
    const Outcome r = run(c.entry);
    EXPECT_EQ(r.pc, 302u);
    EXPECT_EQ(r.steps, 7u);
    EXPECT_EQ(vi(1), 0xf12cu);
    EXPECT_EQ(vi(2), c.vi02);
    EXPECT_EQ(qword(110), (Qword{c.flag, 4, 5, 6}));
  }
}

TEST_F(Vu1CopyPrograms, CommandSetUpAndReset) {
  load(0, COMMAND_P0);
  load(1, COMMAND_P1);
  set_top(777);
  const Outcome r = run(0);
  EXPECT_EQ(r.pc, 113u);
  EXPECT_EQ(r.steps, 15u);
  EXPECT_EQ(vi(2), 777u);
  EXPECT_EQ(vi(1), 109u);
  EXPECT_EQ(vi(VU_REG_I), f32_bits(128.0f));
  EXPECT_EQ(vf_bits(29), fq(1, 1, 1, 1));
  EXPECT_EQ(vf_bits(30), fq(0, 0, 0, 128.0f));
  EXPECT_EQ(vf_bits(31), fq(4095.0f, 4095.0f, 16777215.0f, 1.0f));
  EXPECT_EQ(qword(0), with_x(original(0), 0x8000));
  EXPECT_EQ(qword(109), with_x(original(109), 109));
  EXPECT_EQ(qword(110), with_x(original(110), 1));

  put(109, 0, 1, 2, 3);
  const Outcome reset = resume();  // 113, 114, then 109 to 112
  EXPECT_EQ(reset.pc, 113u);
  EXPECT_EQ(reset.steps, 6u);
  EXPECT_EQ(qword(109), (Qword{109, 1, 2, 3}));
}

TEST_F(Vu1CopyPrograms, CommandStubsToPage3) {
  load(1, COMMAND_P1);
  const u32 cases[][3] = {{65, 212, 4}, {70, 228, 4},  {85, 253, 4}, {90, 228, 4},
                          {95, 236, 4}, {72, 253, 17}, {84, 253, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    const Outcome r = run(c[0]);
    EXPECT_EQ(r.pc, c[1]);
    EXPECT_EQ(r.steps, c[2]);
  }
}

TEST_F(Vu1CopyPrograms, CommandHandlerAt121LeavesItsJumpPending) {
  const VuPageImage& page = load(1, COMMAND_P1);
  set_top(40);
  put(109, 0x0203, 0, 0, 0);
  const VuStep st = call(page, 121);
  EXPECT_EQ(st.pc, 128u);
  EXPECT_EQ(st.branch_pending, 1);
  EXPECT_EQ(st.branch_target, 0x203u);
  EXPECT_EQ(st.done, 0);
  EXPECT_EQ(st.steps, VU_STEP_LIMIT - 100000 + 7);
  EXPECT_EQ(vi(2), 44u);
  EXPECT_EQ(vi(1), 0x203u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(vf_bits(1 + k), original(40 + k)) << k;
}

TEST_F(Vu1CopyPrograms, CommandInputAndUploadHandlers) {
  load(0, COMMAND_P0);
  load(1, COMMAND_P1);
  load(2, COMMAND_P2);
  struct Case {
    u32 entry, top;
    std::vector<std::pair<u32, u32>> copies;  // (destination, source) quadwords
    u32 vi02, end;
    size_t kicks;
  };
  auto run_of = [](u32 dest, u32 src, u32 n) {
    std::vector<std::pair<u32, u32>> v;
    for (u32 i = 0; i < n; ++i) v.push_back({dest + i, src + i});
    return v;
  };
  std::vector<Case> cases = {
      // input handlers of page 1: 115 kicks in its own delay slot, 121 in pair 128
      {25, 300, {}, 302, 113, 1},
      {20, 300, {}, 304, 113, 1},
      // handler A: 15 quadwords to 1..15; from 1010 the block runs over the end of memory,
      // so the last quadword is the tag at 0 as it stands
      {40, 1010, run_of(1, 1010, 14), 1025, 113, 1},
      {45, 300, run_of(99, 300, 4), 308, 113, 1},
      {10, 300, run_of(103, 300, 6), 306, 113, 1},
      {15, 300, run_of(111, 300, 3), 303, 113, 1},
      {50, 300, {}, 304, 194, 0},  // handler E runs on into page 3 (not loaded here)
  };
  cases[2].copies.push_back({15, 0});
  for (const auto& c : run_of(114, 304, 4)) cases[3].copies.push_back(c);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    fill(0, 1024, TAG);
    set_top(500);
    ASSERT_EQ(run(0).pc, 113u);  // the set-up: continuation 109, tag 0x8000 at quadword 0
    kicks.clear();
    const std::vector<Qword> before = snapshot();
    set_top(c.top);
    const Outcome r = run(c.entry);
    EXPECT_EQ(r.pc, c.end);
    EXPECT_EQ(vi(2), c.vi02);
    EXPECT_EQ(vi(1), 109u);
    for (const auto& [dest, src] : c.copies) EXPECT_EQ(qword(dest), before[src & 1023]) << dest;
    ASSERT_EQ(kicks.size(), c.kicks);
    if (c.kicks) {
      // the kicked packet is the lone end-of-packet tag at quadword 0
      const Qword tag = before[0];
      EXPECT_EQ(kicks[0], std::vector<u32>(tag.begin(), tag.end()));
    }
  }
  // The two input handlers' registers
  fill(0, 1024, TAG);
  set_top(500);
  run(0);
  set_top(300);
  run(25);
  EXPECT_EQ(vf_bits(27), original(300));
  EXPECT_EQ(vf_bits(28), original(301));
  run(20);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(vf_bits(1 + k), original(300 + k)) << k;
  run(50);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(vf_bits(6 + k), original(300 + k)) << k;
}

// ---------------------------------------------------------------------------------------------
// Copy-and-kick

TEST_F(Vu1CopyPrograms, CopyEntryRecords) {
  load(0, COPY_P0);
  struct Case {
    u32 entry, end, steps, recorded;  // recorded 0: the entry records nothing
  } cases[] = {
      {0, 102, 5, 0},   {5, 223, 5, 0},   {10, 183, 5, 0},  {15, 163, 5, 0}, {20, 198, 5, 0},
      {25, 30, 5, 27},  {30, 257, 6, 32}, {35, 677, 6, 37}, {40, 45, 5, 42}, {45, 360, 6, 47},
      {50, 759, 6, 52}, {55, 60, 5, 57},  {60, 492, 6, 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    fill(0, 1024, TAG);
    vi(1) = 0x4321;
    const Outcome r = run(c.entry);
    EXPECT_EQ(r.pc, c.end);
    EXPECT_EQ(r.steps, c.steps);
    EXPECT_EQ(vi(1), c.recorded ? c.recorded : 0x4321u);
    EXPECT_EQ(qword(26), c.recorded ? with_x(original(26), c.recorded) : original(26));
  }
}

TEST_F(Vu1CopyPrograms, CopyResumeStubs) {
  load(1, COPY_P1);
  struct Case {
    u32 start, end, steps, recorded;
    u32 resumed_end, resumed_recorded;  // the continue from the end pc; 0: none
  } cases[] = {
      {65, 70, 5, 67, 237, 67},  // continue: 70, 71, 72, then 235
      {75, 80, 5, 77, 574, 82},  // continue: 80 records 82 and branches to 572
      {85, 249, 9, 87, 0, 0},    // 87 to 91, then 247
      {92, 97, 5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    fill(0, 1024, TAG);
    const Outcome r = run(c.start);
    EXPECT_EQ(r.pc, c.end);
    EXPECT_EQ(r.steps, c.steps);
    EXPECT_EQ(qword(26), c.recorded ? with_x(original(26), c.recorded) : original(26));
    if (c.recorded) {
      EXPECT_EQ(vi(1), c.recorded);
    }
    if (!c.resumed_end) continue;
    EXPECT_EQ(resume().pc, c.resumed_end);
    EXPECT_EQ(word(26, 0), c.resumed_recorded);
  }
}

TEST_F(Vu1CopyPrograms, CopySetUpAt100) {
  load(1, COPY_P1);
  set_top(1018);  // t + 6 and t + 7 wrap to quadwords 0 and 1
  const Outcome r = run(100);
  EXPECT_EQ(r.pc, 130u);  // ran on into 128 (not loaded here) without ending
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(qword(9 + i), original(1018 + i)) << i;
  EXPECT_EQ(vf_bits(20), with_x(original(0), 0x8000));  // quadword 0 after the set-up wrote it
  EXPECT_EQ(vf_bits(21), original(1));
  EXPECT_EQ(vi(2), 1026u);
  EXPECT_EQ(vi(6), 15u);
  EXPECT_EQ(vi(1), 0x8000u);
  EXPECT_EQ(vi(VU_REG_I), f32_bits(2.0f));
  EXPECT_EQ(qword(0), with_x(original(0), 0x8000));
  EXPECT_EQ(qword(29), VF31_SET_UP);
  EXPECT_EQ(vf_bits(29), fq(1, 1, 1, 1));
  EXPECT_EQ(vf_bits(30), fq(0, 0, 0, 128.0f));
  EXPECT_EQ(vf_bits(31), VF31_SET_UP);
}

TEST_F(Vu1CopyPrograms, CopySetUpTailAndHandlers) {
  load(0, COPY_P0);
  load(1, COPY_P1);
  load(2, COPY_P2);
  constexpr u32 IN = 0x70000;
  fill(300, 17, IN);
  set_top(300);
  const Outcome setup = run(0);  // 0 branches to the set-up at 100; the tail on page 2 ends it
  EXPECT_EQ(setup.pc, 159u);
  auto in = [&](u32 i) { return filled(i, IN); };
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(qword(9 + i), in(i)) << i;
  const u32 placed[][2] = {{30, 8},  {31, 9},  {32, 10}, {34, 11},
                           {35, 12}, {36, 13}, {37, 14}, {38, 15}};
  for (const auto& p : placed) EXPECT_EQ(qword(p[0]), in(p[1])) << p[0];
  EXPECT_EQ(vf_bits(25), in(16));  // the 17th quadword is loaded but not stored
  EXPECT_EQ(qword(28), with_x(original(28), 0));
  EXPECT_EQ(qword(27), with_x(original(27), 0));
  EXPECT_EQ(qword(26), with_x(original(26), 155));
  EXPECT_EQ(qword(29), VF31_SET_UP);

  put(26, 0, 1, 2, 3);
  const Outcome again = resume();  // 159 branches back to 155
  EXPECT_EQ(again.pc, 159u);
  EXPECT_EQ(again.steps, 6u);
  EXPECT_EQ(qword(26), (Qword{155, 1, 2, 3}));

  // Handler 161 (entry 15): header (x kept in 28.x, y the count), then the counted copy.
  struct Case {
    u32 count;
    u32 top;
    u32 steps;
  } cases[] = {{3, 600, 45}, {1, 600, 27}, {0, 39, 589842}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    put(c.top, 0xabcd0007, c.count, 0, 0);
    fill(c.top + 1, 3, IN + 0x1000);
    const std::vector<Qword> before = snapshot();
    kicks.clear();
    set_top(c.top);
    const Outcome r = run(15);
    EXPECT_EQ(r.pc, 159u);  // back through 26.x = 155
    EXPECT_EQ(r.steps, c.steps);
    EXPECT_EQ(word(28, 0), 7u);  // the low 16 bits of the header's x word
    ASSERT_EQ(kicks.size(), 1u);
    const Qword tag = before[0];
    EXPECT_EQ(kicks[0], std::vector<u32>(tag.begin(), tag.end()));
    if (c.count == 0) {
      // 65536 passes: the copy wraps around data memory; here every quadword lands on itself
      EXPECT_EQ(vi(4), 0u);
      for (u32 q = 0; q < 1024; ++q)
        if (q != 28 && q != 26) {
          ASSERT_EQ(qword(q), before[q]) << q;
        }
    } else {
      for (u32 i = 0; i < c.count; ++i) EXPECT_EQ(qword(40 + i), before[c.top + 1 + i]) << i;
      EXPECT_EQ(qword(40 + c.count), before[40 + c.count]);
    }
  }

  // A resume word left by a stub of page 1 that ends: the handler's jump ends the program.
  ASSERT_EQ(run(65).pc, 70u);  // 26.x = 67
  put(600, 5, 1, 0, 0);
  set_top(600);
  EXPECT_EQ(run(15).pc, 70u);  // 67, then the end at 68

  // Handler 181 (entry 10): four quadwords to 1..4 and a kick; page 3 goes on at 192.
  fill(700, 4, IN + 0x2000);
  set_top(700);
  kicks.clear();
  const Outcome r = run(10);
  EXPECT_EQ(r.pc, 194u);
  EXPECT_EQ(r.steps, 16u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(qword(1 + i), filled(i, IN + 0x2000)) << i;
  EXPECT_EQ(kicks.size(), 1u);
}

}  // namespace vu1_copy_programs
