#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "runtime/core/memory.h"
#include "runtime/core/vu0_macro.h"
#include "runtime/dma_vif_vu/vu_fast.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/host/env.h"
#include "tests/runtime/dma_vif_vu/dma_fixture.h"

extern const VuPageEntry test_vu_page_table[];
extern const u32 test_vu_page_table_count;
namespace vu_page {
extern int test_page_calls;
}

namespace test {
namespace {

constexpr u32 E = 0x40000000, IBIT = 0x80000000;
constexpr u32 X = 8, Y = 4, Z = 2, W = 1, XYZW = 15;

// Upper words.
u32 up(u32 code, u32 dest, u32 fd, u32 fs, u32 ft) {
  return code | (fd << 6) | (fs << 11) | (ft << 16) | (dest << 21);
}
u32 up_special(u32 idx, u32 dest, u32 fs, u32 ft) {
  return (0x3c | (idx & 3)) | ((idx >> 2) << 6) | (fs << 11) | (ft << 16) | (dest << 21);
}
// Lower words.
u32 lo_special(u32 idx, u32 dest, u32 ft, u32 fs) {
  return (0x40u << 25) | (dest << 21) | (ft << 16) | (fs << 11) | ((idx >> 2) << 6) | 0x3c |
         (idx & 3);
}
u32 lo_div(u32 idx, u32 fs, u32 fsf, u32 ft, u32 ftf) {
  return lo_special(idx, (ftf << 2) | fsf, ft, fs);
}
u32 lo_op(u32 op, u32 it, u32 is, u32 imm) {
  return (op << 25) | (it << 16) | (is << 11) | (imm & 0x7ff);
}
u32 iaddiu(u32 it, u32 is, u32 imm) {
  return (0x08u << 25) | ((imm & 0x7800) << 10) | (it << 16) | (is << 11) | (imm & 0x7ff);
}

class Vu : public DmaTest {
 public:
  void SetUp() override {
    DmaTest::SetUp();
    vu_page_table_use(nullptr, 0);
  }
  void set_vf(u32 r, f32 x, f32 y, f32 z, f32 w) {
    vu1_vf[r][0] = x, vu1_vf[r][1] = y, vu1_vf[r][2] = z, vu1_vf[r][3] = w;
  }
  Qword vf_bits(u32 r) { return qword(vu1_vf[r]); }
  static u32 b(f32 v) { return f32_bits(v); }
  // Runs pairs from index 0 on VU1.
  void run(std::initializer_list<std::pair<u32, u32>> pairs) {
    put_vu_code(1, 0, pairs);
    vu1_start(0);
  }
};

struct UpperCase {
  const char* name;
  u32 word;
  bool to_acc;
  Qword expect;
};

// vf1 = (1, 2, 3, 4), vf2 = (10, 20, 30, 40), ACC = (100, 200, 300, 400), I = 0.5, Q = 2.
const UpperCase UPPER_CASES[] = {
    {"ADD", up(40, XYZW, 3, 1, 2), false, {f32_bits(11), f32_bits(22), f32_bits(33), f32_bits(44)}},
    {"SUB", up(44, XYZW, 3, 1, 2), false, {f32_bits(-9), f32_bits(-18), f32_bits(-27), f32_bits(-36)}},
    {"MUL xz", up(42, X | Z, 3, 1, 2), false, {f32_bits(10), 0, f32_bits(90), 0}},
    {"MADD", up(41, XYZW, 3, 1, 2), false, {f32_bits(110), f32_bits(240), f32_bits(390), f32_bits(560)}},
    {"MSUB", up(45, XYZW, 3, 1, 2), false, {f32_bits(90), f32_bits(160), f32_bits(210), f32_bits(240)}},
    {"MAX", up(43, XYZW, 3, 2, 1), false, {f32_bits(10), f32_bits(20), f32_bits(30), f32_bits(40)}},
    {"MINI", up(47, XYZW, 3, 2, 1), false, {f32_bits(1), f32_bits(2), f32_bits(3), f32_bits(4)}},
    {"ADDbc y", up(1, XYZW, 3, 1, 2), false, {f32_bits(21), f32_bits(22), f32_bits(23), f32_bits(24)}},
    {"MULbc w", up(27, XYZW, 3, 1, 2), false, {f32_bits(40), f32_bits(80), f32_bits(120), f32_bits(160)}},
    {"MULq", up(28, XYZW, 3, 1, 0), false, {f32_bits(2), f32_bits(4), f32_bits(6), f32_bits(8)}},
    {"ADDi", up(34, XYZW, 3, 1, 0), false, {f32_bits(1.5f), f32_bits(2.5f), f32_bits(3.5f), f32_bits(4.5f)}},
    {"MSUBi", up(39, XYZW, 3, 1, 0), false, {f32_bits(99.5f), f32_bits(199), f32_bits(298.5f), f32_bits(398)}},
    {"MULAbc x", up_special(24, XYZW, 1, 2), true, {f32_bits(10), f32_bits(20), f32_bits(30), f32_bits(40)}},
    {"ADDA", up_special(40, XYZW, 1, 2), true, {f32_bits(11), f32_bits(22), f32_bits(33), f32_bits(44)}},
    {"MADDAq", up_special(33, XYZW, 1, 0), true, {f32_bits(102), f32_bits(204), f32_bits(306), f32_bits(408)}},
    {"OPMULA", up_special(46, XYZW, 1, 2), true, {f32_bits(2 * 30), f32_bits(3 * 10), f32_bits(1 * 20), f32_bits(400)}},
    {"OPMSUB", up(46, XYZW, 3, 1, 2), false, {f32_bits(100 - 60), f32_bits(200 - 30), f32_bits(300 - 20), 0}},
    {"ITOF4", up_special(17, XYZW, 4, 3), false, {f32_bits(1), f32_bits(-2), f32_bits(0.0625f), 0}},
    {"FTOI4", up_special(21, XYZW, 5, 3), false, {16, 0xffffffe0, 0x7fffffff, 0x80000000}},
    {"ABS", up_special(29, XYZW, 5, 3), false, {f32_bits(1), f32_bits(2), f32_bits(134217728.0f), f32_bits(INFINITY) & 0x7fffffff}},
};

TEST_F(Vu, UpperOperations) {
  for (const UpperCase& k : UPPER_CASES) {
    SCOPED_TRACE(k.name);
    set_vf(1, 1, 2, 3, 4);
    set_vf(2, 10, 20, 30, 40);
    set_vf(3, 0, 0, 0, 0);
    // vf4 holds integers for ITOF4; vf5 floats for FTOI4 and ABS.
    u32 ints[4] = {16, u32(-32), 1, 0};
    std::memcpy(vu1_vf[4], ints, 16);
    set_vf(5, 1, -2, 134217728.0f, -INFINITY);
    vu1_acc[0] = 100, vu1_acc[1] = 200, vu1_acc[2] = 300, vu1_acc[3] = 400;
    vu1_vi[VU_REG_I] = b(0.5f);
    vu1_vi[VU_REG_Q] = b(2.0f);
    run({{LNOP, k.word | E}, {LNOP, UNOP}});
    EXPECT_EQ(k.to_acc ? qword(vu1_acc) : vf_bits(3), k.expect);
  }
}

TEST_F(Vu, OverflowClampsAndFlagsComeFourCyclesLater) {
  set_vf(1, 1e30f, -1e30f, 0.0f, 1e-30f);
  set_vf(2, 1e30f, 1e30f, 5.0f, 1e-10f);
  vu1_vi[2] = 0xffff;
  const u32 fmand_vi1 = lo_op(0x1a, 1, 2, 0), fmand_vi3 = lo_op(0x1a, 3, 2, 0);
  run({{LNOP, up(42, XYZW, 3, 1, 2)}, {LNOP, UNOP}, {LNOP, UNOP}, {fmand_vi1, UNOP},
       {fmand_vi3, UNOP | E}, {LNOP, UNOP}});
  EXPECT_EQ(vf_bits(3), (Qword{0x7f7fffff, 0xff7fffff, 0, b(1e-30f * 1e-10f)}));
  // Z for z, S for y, U for w (a denormal product); O never.
  const u32 mac = 0x0002 | 0x0040 | 0x0100;
  EXPECT_EQ(vu1_vi[1], 0u);  // third instruction after: the old MAC flag
  EXPECT_EQ(vu1_vi[3], mac);
  EXPECT_EQ(vu1_vi[VU_REG_MAC], mac);
  EXPECT_EQ(vu1_vi[VU_REG_STATUS], 0x1c7u);  // Z S U and their sticky bits
}

// The status after a MAC value, bit by bit: flag k (zero, sign, underflow, overflow) is set when
// any lane's bit of nibble k is, and so is its sticky copy at bit 6 + k; bits 4 to 11 stay.
u32 status_by_bits(u32 status, u32 mac) {
  u32 out = status & 0xff0;
  for (u32 k = 0; k < 4; ++k)
    if ((mac >> (4 * k)) & 15) out |= (1u << k) | (1u << (6 + k));
  return out;
}

TEST_F(Vu, StatusTakesEachFlagFromAnyLaneOfItsNibble) {
  const u32 before[] = {0, 0xfff, 0x030, 0xc00, 0x3cf, 0xffffffff};
  for (u32 status : before)
    for (u32 mac = 0; mac < 0x10000; ++mac)
      ASSERT_EQ(vu_fast::status_after(status, mac), status_by_bits(status, mac))
          << std::hex << status << " " << mac;
}

TEST_F(Vu, MacValuesFallingDueTogetherLeaveTheStatusOfEachInTurn) {
  // MAC values with no, one, some or all lanes of a nibble set, three falling due together.
  const u32 values[] = {0x0000, 0x0008, 0x0001, 0x000f, 0x0010, 0x0080, 0x00f0, 0x0100,
                        0x0800, 0x0f00, 0x1000, 0x8000, 0xf000, 0x1248, 0x8421, 0xffff};
  for (u32 status : {0u, 0x3cfu, 0xfffu})
    for (u32 a : values)
      for (u32 b : values)
        for (u32 c : {0x0000u, 0x0002u, 0x4000u}) {
          vu_fast::FlagSum sum;
          sum.add(0, a), sum.add(0, b), sum.add(0, c);
          VuRunState s{};
          s.status = status;
          sum.apply(&s);
          EXPECT_EQ(s.status, status_by_bits(status_by_bits(status_by_bits(status, a), b), c))
              << std::hex << status << " " << a << " " << b << " " << c;
          EXPECT_EQ(s.mac, c);
        }
}

struct DivCase {
  const char* name;
  u32 idx;
  f32 s, t;
  u32 q, status;
};

const DivCase DIV_CASES[] = {
    {"6/3", 56, 6, 3, f32_bits(2), 0},
    {"0/0", 56, 0, 0, 0x7f7fffff, 0x410},
    {"1/0", 56, 1, 0, 0x7f7fffff, 0x820},
    {"-1/0", 56, -1, 0, 0xff7fffff, 0x820},
    {"sqrt 9", 57, 0, 9, f32_bits(3), 0},
    {"sqrt -4", 57, 0, -4, f32_bits(2), 0x410},
    {"rsqrt 8/4", 58, 8, 4, f32_bits(4), 0},
    {"rsqrt -1/0", 58, -1, 0, 0xff7fffff, 0x820},
};

TEST_F(Vu, DividerResultsAndStatus) {
  for (const DivCase& k : DIV_CASES) {
    SCOPED_TRACE(k.name);
    set_vf(1, k.s, 0, 0, 0);
    set_vf(2, 0, k.t, 0, 0);
    vu1_vi[VU_REG_STATUS] = 0;
    run({{lo_div(k.idx, 1, 0, 2, 1), UNOP | E}, {LNOP, UNOP}});
    EXPECT_EQ(vu1_vi[VU_REG_Q], k.q);
    EXPECT_EQ(vu1_vi[VU_REG_STATUS], k.status);
  }
}

TEST_F(Vu, EfuResultsThroughWaitpAndMfp) {
  set_vf(1, 0, 0, 0, 0);
  set_vf(2, 3, 4, 12, 1);
  // ERCPR vf1x; WAITP; MFP.x vf3  | ELENG vf2; WAITP; MFP.y vf3
  run({{lo_special(122, 0, 0, 1), UNOP}, {lo_special(123, 0, 0, 0), UNOP},
       {lo_special(100, X, 3, 0), UNOP}, {lo_special(114, 0, 0, 2), UNOP},
       {lo_special(123, 0, 0, 0), UNOP}, {lo_special(100, Y, 3, 0), UNOP | E}, {LNOP, UNOP}});
  EXPECT_EQ(vf_bits(3)[0], 0x7f7fc99eu);  // the EFU's 3.4e38, not FLT_MAX
  EXPECT_EQ(vf_bits(3)[1], b(13.0f));
}

TEST_F(Vu, TwoClipsShiftEvenWhileTheFirstIsQueued) {
  set_vf(1, 2, -2, 0.5f, 0);
  set_vf(2, 0, 0, 0, -1);  // |w| = 1
  const u32 clip = up_special(31, X | Y | Z, 1, 2);
  vu1_vi[VU_REG_CLIP] = 0;
  run({{LNOP, clip}, {LNOP, clip | E}, {LNOP, UNOP}});
  const u32 j = 1 | 8;  // x > w, y < -w
  EXPECT_EQ(vu1_vi[VU_REG_CLIP], (j << 6) | j);
}

// VU1's run state as a start sets it up, for tests that step the interpreter themselves.
VuRunState vu1_run_state() {
  VuRunState s{};
  s.vf = vu1_vf;
  s.vi = vu1_vi;
  s.acc = vu1_acc;
  s.data = g_vu_data[1];
  s.data_qwords = 1024;
  s.code = g_vu_code[1];
  s.code_instrs = 2048;
  s.unit = 1;
  s.next_event = VU_NO_EVENT;
  return s;
}

TEST_F(Vu, StallsWaitForFieldsWrittenFourCyclesEarlier) {
  VuRunState s = vu1_run_state();
  put_vu_code(1, 0, {{LNOP, up(40, XYZW, 3, 1, 2)}, {LNOP, up(40, XYZW, 4, 3, 2)},
                     {LNOP, up(40, XYZW, 5, 0, 2)}, {lo_div(56, 1, 0, 2, 0), UNOP},
                     {lo_div(56, 1, 0, 2, 0), UNOP}});
  set_vf(1, 1, 1, 1, 1);
  set_vf(2, 2, 2, 2, 2);
  VuStep st{};
  vu_interp_step(&s, &st, 0);
  EXPECT_EQ(s.cycle, 1u);
  vu_interp_step(&s, &st, 0);  // reads vf3, ready at 4
  EXPECT_EQ(s.cycle, 5u);
  EXPECT_EQ(vu1_vf[4][0], 5.0f);
  vu_interp_step(&s, &st, 0);  // vf0 never stalls
  EXPECT_EQ(s.cycle, 6u);
  vu_interp_step(&s, &st, 0);  // DIV: Q due at 6 + 7
  EXPECT_EQ(s.q_due, 13u);
  vu_interp_step(&s, &st, 0);  // a second DIV waits for the first Q
  EXPECT_EQ(s.cycle, 14u);
  EXPECT_EQ(vu1_vi[VU_REG_Q], b(0.5f));
}

TEST_F(Vu, IBitLoadsIAfterTheUpperReadsIt) {
  set_vf(1, 2, 2, 2, 2);
  vu1_vi[VU_REG_I] = b(3.0f);
  run({{b(10.0f), up(30, XYZW, 3, 1, 0) | IBIT}, {LNOP, up(30, XYZW, 4, 1, 0) | E}, {LNOP, UNOP}});
  EXPECT_EQ(vu1_vf[3][0], 6.0f);
  EXPECT_EQ(vu1_vf[4][0], 20.0f);
}

TEST_F(Vu, BranchesTakeEffectAfterTheDelaySlot) {
  // 0: iaddiu vi1, vi0, 7   1: ibeq vi1, vi2 -> 5 (not taken)   2: b -> 6
  // 3: iaddiu vi3, vi0, 1 (delay slot, runs)   4: iaddiu vi4, vi0, 1 (skipped)
  // 6: bal vi15 -> 9 [e]   7: delay slot   9: not reached; TPC = 9
  vu1_vi[2] = 8;
  run({{iaddiu(1, 0, 7), UNOP}, {lo_op(0x28, 2, 1, 3), UNOP}, {lo_op(0x20, 0, 0, 3), UNOP},
       {iaddiu(3, 0, 1), UNOP}, {iaddiu(4, 0, 1), UNOP}, {LNOP, UNOP},
       {lo_op(0x21, 15, 0, 2), UNOP | E}, {iaddiu(5, 0, 9), UNOP}, {LNOP, UNOP},
       {iaddiu(6, 0, 1), UNOP}});
  EXPECT_EQ(vu1_vi[1], 7u);
  EXPECT_EQ(vu1_vi[3], 1u);
  EXPECT_EQ(vu1_vi[4], 0u);
  EXPECT_EQ(vu1_vi[5], 9u);
  EXPECT_EQ(vu1_vi[15], 8u);  // link: the pair after the delay slot
  EXPECT_EQ(vu1_vi[6], 0u);
  EXPECT_EQ(vu1_vi[VU_REG_TPC], 9u);  // E with a taken branch: the branch target
}

TEST_F(Vu, LoadsStoresAndIntegerRegistersNeverWriteZeroRegisters) {
  u32 q[4] = {b(1), b(2), b(3), b(4)};
  std::memcpy(g_vu_data[1] + 16 * 5, q, 16);
  run({{iaddiu(1, 0, 5), UNOP}, {(0x00u << 25) | (XYZW << 21) | (0 << 16) | (1 << 11), UNOP},
       {(0x00u << 25) | ((X | W) << 21) | (3 << 16) | (1 << 11), UNOP},
       {iaddiu(0, 0, 9), UNOP}, {lo_special(53, XYZW, 1, 3), UNOP},  // SQI vf3 -> (vi1++)
       {lo_special(61, XYZW, 0, 1), UNOP | E}, {LNOP, UNOP}});
  EXPECT_EQ(vf_bits(0), (Qword{0, 0, 0, b(1.0f)}));
  EXPECT_EQ(vf_bits(3), (Qword{b(1), 0, 0, b(4)}));
  EXPECT_EQ(vu1_vi[0], 0u);
  EXPECT_EQ(vu1_vi[1], 6u);
  EXPECT_EQ(vu_qword(1, 5), (Qword{b(1), 0, 0, b(4)}));
}

TEST_F(Vu, XtopOnVu0StoresZeroAndXgkickOnVu0DoesNothing) {
  vif_state[1].top = 0x123;
  put_vu_code(0, 0, {{0x800106bc, UNOP}, {lo_special(108, 0, 0, 0), UNOP | E}, {LNOP, UNOP}});
  ctx.vi[1] = 77;
  vu0_start_current(0);
  EXPECT_EQ(ctx.vi[1], 0u);
  EXPECT_TRUE(gif_rec.path1.empty());
  EXPECT_EQ(ctx.vf[0].f[3], 1.0f);
}

TEST_F(Vu, XgkickSendsAPacketThatWrapsPastTheEnd) {
  // IMAGE tag with NLOOP 2 and EOP at 1022: the packet is 1022, 1023, 0.
  u32 tag[4] = {0x8000 | 2, 2u << 26, 0, 0};
  std::memcpy(g_vu_data[1] + 16 * 1022, tag, 16);
  u32 d1[4] = {1, 1, 1, 1}, d2[4] = {2, 2, 2, 2};
  std::memcpy(g_vu_data[1] + 16 * 1023, d1, 16);
  std::memcpy(g_vu_data[1], d2, 16);
  run({{iaddiu(1, 0, 1022), UNOP}, {lo_special(108, 0, 0, 1), UNOP | E}, {LNOP, UNOP}});
  ASSERT_EQ(gif_rec.path1.size(), 3u);
  EXPECT_EQ(gif_rec.path1[0][0], 0x8002u);
  EXPECT_EQ(gif_rec.path1[1][0], 1u);
  EXPECT_EQ(gif_rec.path1[2][0], 2u);
  EXPECT_EQ(vu_stats.xgkicks, 1u);

  // Without an EOP inside data memory nothing is sent, with one message.
  std::memset(g_vu_data[1], 0, VU1_MEM_SIZE);
  u32 open[4] = {1, 0, 0, 0};  // PACKED, NLOOP 1, NREG 16, no EOP, repeated
  for (u32 q = 0; q < 1024; q += 17) std::memcpy(g_vu_data[1] + 16 * q, open, 16);
  testing::internal::CaptureStderr();
  vu1_start(0);
  vu1_start(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[vu1] XGKICK at 1022: no EOP found\n");
  EXPECT_EQ(gif_rec.path1.size(), 3u);
}

// With the GIF's own submit in the link, XGKICK writes the packet straight into the GIF's packet
// storage: one that wraps past the end of data memory reaches the GS whole and in order. The GS
// starts afresh, which lets the queue choose its mode again at the next packet (interpreted at
// once here); the idle wait makes the result the same where an earlier test of the process left
// the queue's consumer thread running.
TEST_F(Vu, XgkickHandsAWrappingPacketToTheGifItself) {
  setenv("PS2_GS_SYNC", "1", 1);
  host::env_reset_cache();
  gif_link_reset();
  gs_init();
  // A+D, NLOOP 2, EOP at 1023: FRAME_1 and then SCISSOR_1 from quadwords 0 and 1.
  const u64 tag[2] = {0x8000 | 2 | 1ull << 60, 0xe};
  const u64 frame[2] = {0x1234, GS_FRAME_1}, scissor[2] = {0x5678, GS_SCISSOR_1};
  std::memcpy(g_vu_data[1] + 16 * 1023, tag, 16);
  std::memcpy(g_vu_data[1], frame, 16);
  std::memcpy(g_vu_data[1] + 16, scissor, 16);
  run({{iaddiu(1, 0, 1023), UNOP}, {lo_special(108, 0, 0, 1), UNOP | E}, {LNOP, UNOP}});
  gif_wait_idle();
  unsetenv("PS2_GS_SYNC");
  EXPECT_EQ(gs.ctx[0].frame, 0x1234u);
  EXPECT_EQ(gs.ctx[0].scissor, 0x5678u);
  EXPECT_EQ(gif_queue.qwords[1].load(), 3u);
  EXPECT_EQ(vu_stats.kick_qwords, 3u);
}

// With the GIF's queue and its consumer thread, what a program kicks is queued by the time the
// guest runs on (kicks may join in one packet before that): after a start through CTC2, after a
// store to the VIF1 FIFO that starts it, and after a VIF1 transfer that starts it twice with
// new data between. Each kick writes FRAME_1; the GS ends with the last value. The queue's mode
// is fixed by a process's first packet: the test runs in a child started afresh (the
// "threadsafe" style runs the program again for this test alone), whatever this process chose.
TEST_F(Vu, KickedPacketsAreQueuedWhenTheGuestRunsOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto kicks_queued = [this] {
    unsetenv("PS2_GS_SYNC");
    host::env_reset_cache();
    gif_link_reset();
    gs_init();
    const u64 tag[2] = {0x8000 | 1 | 1ull << 60, 0xe};  // A+D, NLOOP 1, EOP
    std::memcpy(g_vu_data[1], tag, 16);
    const auto frame = [](u64 v) {
      const u64 ad[2] = {v, GS_FRAME_1};
      std::memcpy(g_vu_data[1] + 16, ad, 16);
    };
    // 0: xgkick vi00, the program's end.
    put_vu_code(1, 0, {{lo_special(108, 0, 0, 0), UNOP | E}, {LNOP, UNOP}});
    const auto queued = [] { return gif_queue.qwords[1].load(); };
    frame(0x11);
    vu1_start_hook(0);
    bool ok = queued() == 2;
    frame(0x22);
    const u32 mscal[4] = {0x14000000, 0, 0, 0};  // MSCAL 0
    ok = ok && dmac_fifo_write(0x10005000, mscal) && queued() == 4;
    // UNPACK V4-32 of FRAME_1's A+D quadword to quadword 1, MSCAL 0, twice.
    put_words(0x100000, {0x6c010001, 0x33, 0, GS_FRAME_1, 0, 0x14000000, 0x6c010001, 0x44, 0,
                         GS_FRAME_1, 0, 0x14000000});
    mem_store32(D_CTRL, 1);
    chan_write(DMA_VIF1, 0x10, 0x100000);  // MADR
    chan_write(DMA_VIF1, 0x20, 3);         // QWC
    chan_write(DMA_VIF1, 0x00, 0x101);     // from memory, normal, STR
    ok = ok && queued() == 8;
    gif_wait_idle();
    return ok && gs.ctx[0].frame == 0x44 && gif_queue.tags[1].load() == 4;
  };
  EXPECT_EXIT(std::_Exit(kicks_queued() ? 0 : 3), testing::ExitedWithCode(0), "");
}

// A loop that kicks the whole data memory (1024 quadwords) every second instruction: once the
// start's work is spent, the kicks are dropped with a line while the loop runs to the step limit.
TEST_F(Vu, KicksStopWhenTheStartsWorkIsSpent) {
  static u64 kicked;
  kicked = 0;
  gif_link.submit = [](int, const void*, u32 count) {
    kicked += count;
    return count;
  };
  u32 tag[4] = {0x8000 | 1023, 2u << 26, 0, 0};  // IMAGE, NLOOP 1023, EOP: all of memory
  std::memcpy(g_vu_data[1], tag, 16);
  // 0: xgkick vi0; 1: b 0; 2: nop (delay slot).
  put_vu_code(1, 0, {{lo_special(108, 0, 0, 0), UNOP}, {lo_op(0x20, 0, 0, 0x7fe), UNOP}, {LNOP, UNOP}});
  testing::internal::CaptureStderr();
  vu1_start_hook(0);  // CTC2 to CMSAR1: a guest action of its own
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(vu_stats.instrs, u64(VU_STEP_LIMIT));
  EXPECT_GE(kicked, VU_WORK_LIMIT - 8 * 2048 - 4 * 1024 - VU_START_COST - VU_WORK_LIMIT / 512);
  EXPECT_LT(kicked, VU_WORK_LIMIT);
  EXPECT_EQ(kicked % 1024, 0u);
  EXPECT_NE(err.find("[vu1] XGKICK at 0 of 1024 qw dropped"), std::string::npos) << err;
  // The next start has a budget of its own.
  const u64 before = kicked;
  put_vu_code(1, 0, {{lo_special(108, 0, 0, 0), UNOP | E}, {LNOP, UNOP}});
  vu1_start_hook(0);
  EXPECT_EQ(kicked, before + 1024);
}

TEST_F(Vu, StepLimitStopsAndMscntContinues) {
  // 0: b -> 0 with a nop delay slot: never ends.
  put_vu_code(1, 0, {{lo_op(0x20, 0, 0, 0x7ff), UNOP}, {LNOP, UNOP}});
  testing::internal::CaptureStderr();
  vu1_start(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[vu1] first microprogram start at 0x0000\n"
            "[vu1] program at 0x0000 hit the step limit (pc 0x0000)\n");
  EXPECT_EQ(vu_saved_pc[1], 0u);
  EXPECT_EQ(vu_stats.instrs, u64(VU_STEP_LIMIT));
  // The loop is replaced; a continue start picks up at the saved pc.
  put_vu_code(1, 0, {{iaddiu(7, 0, 3), UNOP | E}, {LNOP, UNOP}});
  vu1_start(0xffffffff);
  EXPECT_EQ(vu1_vi[7], 3u);
  EXPECT_EQ(vu1_vi[VU_REG_TPC], 2u);
}

TEST_F(Vu, PageHashIsFnv1aWithTheUnitsBasis) {
  std::vector<u8> zero(512, 0);
  EXPECT_EQ(vu_page_hash(zero.data()), 0x218035740d3f1b83ull);
}

class VuPages : public Vu {
 public:
  // The test page's program at pair 64, with the inputs of each run.
  void plant(bool status_op) {
    std::memset(g_vu_code[1], 0, VU1_MEM_SIZE);
    put_vu_code(1, 64, {{0x10010005, 0x01e208e8}, {LNOP, UNOP | E}, {LNOP, UNOP}});
    if (status_op) put_vu_code(1, 300, {{0x2c000000, UNOP}});  // FSAND: flags are needed
    set_vf(1, 1, -2, 0, 4);
    set_vf(2, -1, 1, 0, 1);
    set_vf(3, 0, 0, 0, 0);
    vu1_vi[1] = 0;
    vu1_vi[VU_REG_MAC] = 0;
    vu1_vi[VU_REG_STATUS] = 0;
  }
  struct Outcome {
    Qword vf3;
    u32 vi1, mac, status, tpc;
    bool operator==(const Outcome&) const = default;
  };
  Outcome outcome() {
    return {vf_bits(3), vu1_vi[1], vu1_vi[VU_REG_MAC], vu1_vi[VU_REG_STATUS],
            vu1_vi[VU_REG_TPC]};
  }
};

TEST_F(VuPages, TranslatedPageAgreesWithTheInterpreter) {
  ASSERT_EQ(test_vu_page_table_count, 1u);
  EXPECT_EQ(test_vu_page_table[0].hash, 0x0a3f446fddf92fdaull);
  plant(true);
  vu1_start(64 * 8);
  const Outcome interp = outcome();
  EXPECT_EQ(interp.vf3, (Qword{0, b(-1), 0, b(5)}));
  EXPECT_EQ(interp.mac, 0x4au);
  EXPECT_EQ(interp.tpc, 67u);

  vu_page_table_use(test_vu_page_table, test_vu_page_table_count);
  plant(true);
  vu_page::test_page_calls = 0;
  vu1_start(64 * 8);
  EXPECT_GT(vu_page::test_page_calls, 0);
  EXPECT_EQ(vu_page_slots[1][1], test_vu_page_table[0].fn);
  EXPECT_EQ(outcome(), interp);
}

TEST_F(VuPages, TrackedFlagsAreSkippedWhenNoStatusOpExists) {
  vu_page_table_use(test_vu_page_table, test_vu_page_table_count);
  plant(false);
  vu1_start(64 * 8);
  EXPECT_FALSE(vu_flags_needed[1]);
  EXPECT_EQ(vf_bits(3), (Qword{0, b(-1), 0, b(5)}));
  EXPECT_EQ(vu1_vi[VU_REG_MAC], 0u);  // the page left the MAC flag out
}

TEST_F(VuPages, ChangedContentFallsBackToTheInterpreter) {
  vu_page_table_use(test_vu_page_table, test_vu_page_table_count);
  plant(true);
  vu1_start(64 * 8);
  ASSERT_NE(vu_page_slots[1][1], nullptr);
  // An MPG over the page changes its content: the next lookup finds no function.
  vif_words(1, {(0x4au << 24) | (2u << 16) | 65u, LNOP, UNOP, LNOP, UNOP | E});
  vu_page::test_page_calls = 0;
  vu1_start(64 * 8);
  EXPECT_EQ(vu_page_slots[1][1], nullptr);
  EXPECT_EQ(vu_page::test_page_calls, 0);
  EXPECT_EQ(vu1_vi[VU_REG_TPC], 68u);  // the interpreter ran the changed page
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// Programs for the switches read once per process (each test runs in its own process).
void plant_vi_backup_program(Vu& t) {
  // 0: iaddiu vi1, vi0, 5   1: ibeq vi1, vi0 -> 6   2: nop   3: iaddiu vi2, vi0, 1 [e]
  // 4: nop   6: iaddiu vi3, vi0, 1 [e]   7: nop
  t.put_vu_code(1, 0, {{iaddiu(1, 0, 5), UNOP}, {lo_op(0x28, 0, 1, 4), UNOP}, {LNOP, UNOP},
                       {iaddiu(2, 0, 1), UNOP | E}, {LNOP, UNOP}, {LNOP, UNOP},
                       {iaddiu(3, 0, 1), UNOP | E}, {LNOP, UNOP}});
}

TEST_F(Vu, BranchSeesTheCurrentValueByDefault) {
  plant_vi_backup_program(*this);
  vu1_start(0);
  EXPECT_EQ(vu1_vi[2], 1u);
  EXPECT_EQ(vu1_vi[3], 0u);
}

TEST_F(Vu, ViBackupShowsABranchTheValueBeforeTheWrite) {
  setenv("PS2_VIBACKUP", "1", 1);
  plant_vi_backup_program(*this);
  vu1_start(0);
  unsetenv("PS2_VIBACKUP");
  EXPECT_EQ(vu1_vi[1], 5u);
  EXPECT_EQ(vu1_vi[2], 0u);
  EXPECT_EQ(vu1_vi[3], 1u);
}

u64 cycles_of_mula_then_madd(Vu& t) {
  VuRunState s = vu1_run_state();
  t.put_vu_code(1, 0, {{LNOP, up_special(42, XYZW, 1, 2)}, {LNOP, up(41, XYZW, 3, 1, 2)}});
  VuStep st{};
  vu_interp_step(&s, &st, 0);
  vu_interp_step(&s, &st, 0);
  return s.cycle;
}

TEST_F(Vu, AccumulatorReadsDoNotStallByDefault) { EXPECT_EQ(cycles_of_mula_then_madd(*this), 2u); }

TEST_F(Vu, AccumulatorStallWhenAsked) {
  setenv("PS2_VU_ACCSTALL", "1", 1);
  EXPECT_EQ(cycles_of_mula_then_madd(*this), 5u);
  unsetenv("PS2_VU_ACCSTALL");
}

TEST_F(VuPages, InterpreterSwitchGivesTheSameResults) {
  setenv("PS2_VUINTERP", "1", 1);
  vu_page_table_use(test_vu_page_table, test_vu_page_table_count);
  plant(true);
  vu_page::test_page_calls = 0;
  vu1_start(64 * 8);
  unsetenv("PS2_VUINTERP");
  EXPECT_EQ(vu_page::test_page_calls, 0);
  EXPECT_EQ(vf_bits(3), (Qword{0, b(-1), 0, b(5)}));
  EXPECT_EQ(vu1_vi[VU_REG_MAC], 0x4au);
  EXPECT_EQ(vu1_vi[VU_REG_TPC], 67u);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

u32 lo_alu(u32 fn, u32 id, u32 is, u32 it) {
  return (0x40u << 25) | (it << 16) | (is << 11) | (id << 6) | fn;
}
u32 lo_imm(u32 op, u32 it, u32 is, u32 imm, u32 dest = 0) {
  return (op << 25) | (dest << 21) | (it << 16) | (is << 11) | (imm & 0x7ff);
}
u32 lo_flag12(u32 op, u32 it, u32 imm12) {
  return (op << 25) | (((imm12 >> 11) & 1) << 21) | (it << 16) | (imm12 & 0x7ff);
}
u32 lo_flag24(u32 op, u32 imm24) { return (op << 25) | (imm24 & 0xffffff); }
u32 efu(u32 idx, u32 fs, u32 fsf = 0) { return lo_special(idx, fsf, 0, fs); }

enum Where { VI, VF, STATUS, CLIP, DATA };

struct LowerCase {
  const char* name;
  std::vector<std::pair<u32, u32>> program;  // an end pair follows
  Where where;
  u32 index, lane, expect;
};

const u32 WAITP = lo_special(123, 0, 0, 0);
const u32 MFP_X6 = lo_special(100, X, 6, 0);

// vi1 5, vi2 3, vi3 0xfffe, vi4 10, vi6 20 (data pointer); vf1 (1.5, -2, 3, 4),
// vf2 (3, 4, 12, 0) with vf2.w's bits 0x12345678; status 0xc3; clip 0x000003; R 0x3f800001.
const LowerCase LOWER_CASES[] = {
    {"IADD", {{lo_alu(0x30, 5, 1, 2), UNOP}}, VI, 5, 0, 8},
    {"ISUB", {{lo_alu(0x31, 5, 1, 2), UNOP}}, VI, 5, 0, 2},
    {"IADDI -3", {{lo_alu(0x32, 0x1d, 1, 5), UNOP}}, VI, 5, 0, 2},
    {"IAND", {{lo_alu(0x34, 5, 1, 2), UNOP}}, VI, 5, 0, 1},
    {"IOR", {{lo_alu(0x35, 5, 1, 2), UNOP}}, VI, 5, 0, 7},
    {"IADD wraps to 16 bits", {{lo_alu(0x30, 5, 3, 4), UNOP}}, VI, 5, 0, 8},
    {"ISUBIU wide", {{(0x09u << 25) | (1u << 21) | (5u << 16) | (4u << 11) | 1, UNOP}}, VI, 5, 0, 0xf809},
    {"MTIR", {{lo_special(60, 3 /* fsf w */, 5, 2), UNOP}}, VI, 5, 0, 0x5678},
    {"MR32", {{lo_special(49, XYZW, 5, 1), UNOP}}, VF, 5, 3, f32_bits(1.5f)},
    {"MFIR", {{lo_special(61, XYZW, 5, 3), UNOP}}, VF, 5, 1, 0xfffffffe},
    {"FSAND", {{lo_flag12(0x16, 5, 0x0ff), UNOP}}, VI, 5, 0, 0xc3},
    {"FSOR", {{lo_flag12(0x17, 5, 0x900), UNOP}}, VI, 5, 0, 0x9c3},
    {"FSEQ", {{lo_flag12(0x14, 5, 0x0c3), UNOP}}, VI, 5, 0, 1},
    {"FSSET", {{lo_flag12(0x15, 0, 0xfff), UNOP}}, STATUS, 0, 0, 0xfc3},
    {"FCSET", {{lo_flag24(0x11, 0x123456), UNOP}}, CLIP, 0, 0, 0x123456},
    {"FCEQ", {{lo_flag24(0x10, 0x000003), UNOP}}, VI, 1, 0, 1},
    {"FCAND", {{lo_flag24(0x12, 0x000002), UNOP}}, VI, 1, 0, 1},
    {"FCOR", {{lo_flag24(0x13, 0xfffffc), UNOP}}, VI, 1, 0, 1},
    {"FCOR miss", {{lo_flag24(0x13, 0xfffff8), UNOP}}, VI, 1, 0, 0},
    {"FCGET", {{lo_imm(0x1c, 5, 0, 0), UNOP}}, VI, 5, 0, 3},
    {"FMEQ", {{lo_imm(0x18, 5, 0, 0), UNOP}}, VI, 5, 0, 1},
    {"FMOR", {{lo_imm(0x1b, 5, 1, 0), UNOP}}, VI, 5, 0, 5},
    {"RINIT", {{lo_special(66, 3, 0, 2), UNOP}}, VI, VU_REG_R, 0, 0x3fb45678},
    {"RXOR", {{lo_special(67, 3, 0, 2), UNOP}}, VI, VU_REG_R, 0, 0x3fb45679},
    {"RNEXT", {{lo_special(64, XYZW, 5, 0), UNOP}}, VF, 5, 0, 0x3f800002},
    {"RGET", {{lo_special(65, X, 5, 0), UNOP}}, VF, 5, 0, 0x3f800001},
    {"ISW then ILW", {{lo_imm(0x05, 4, 6, 1, Y), UNOP}, {lo_imm(0x04, 5, 6, 1, Y | Z), UNOP}}, VI, 5, 0, 10},
    {"ISWR", {{lo_special(63, Z, 4, 6), UNOP}}, DATA, 20, 2, 10},
    {"ILWR", {{lo_special(63, W, 1, 6), UNOP}, {lo_special(62, W, 5, 6), UNOP}}, VI, 5, 0, 5},
    {"SQD", {{lo_special(55, XYZW, 6, 1), UNOP}}, DATA, 19, 1, f32_bits(-2.0f)},
    {"SQD moves the pointer", {{lo_special(55, XYZW, 6, 1), UNOP}}, VI, 6, 0, 19},
    {"SQD then LQI", {{lo_special(55, XYZW, 6, 1), UNOP}, {lo_special(52, XYZW, 5, 6), UNOP}}, VF, 5, 0, f32_bits(1.5f)},
    {"SQI then LQD", {{lo_special(53, XYZW, 6, 1), UNOP}, {lo_special(54, XYZW, 5, 6), UNOP}}, VF, 5, 0, f32_bits(1.5f)},
    {"LQI moves the pointer", {{lo_special(52, XYZW, 5, 6), UNOP}}, VI, 6, 0, 21},
    {"JR", {{iaddiu(7, 0, 5), UNOP}, {lo_imm(0x24, 0, 7, 0), UNOP}, {LNOP, UNOP},
            {iaddiu(8, 0, 1), UNOP}, {LNOP, UNOP}, {LNOP, UNOP}}, VI, 8, 0, 0},
    {"JALR links", {{iaddiu(7, 0, 5), UNOP}, {lo_imm(0x25, 9, 7, 0), UNOP}, {LNOP, UNOP},
                    {LNOP, UNOP}, {LNOP, UNOP}, {LNOP, UNOP}}, VI, 9, 0, 3},
    {"IBLTZ taken", {{lo_imm(0x2c, 0, 3, 2), UNOP}, {LNOP, UNOP}, {iaddiu(8, 0, 1), UNOP},
                     {LNOP, UNOP}}, VI, 8, 0, 0},
    {"IBGEZ not taken", {{lo_imm(0x2f, 0, 3, 2), UNOP}, {LNOP, UNOP}, {iaddiu(8, 0, 1), UNOP},
                         {LNOP, UNOP}}, VI, 8, 0, 1},
    {"IBGTZ taken", {{lo_imm(0x2d, 0, 1, 2), UNOP}, {LNOP, UNOP}, {iaddiu(8, 0, 1), UNOP},
                     {LNOP, UNOP}}, VI, 8, 0, 0},
    {"IBLEZ zero taken", {{lo_imm(0x2e, 0, 0, 2), UNOP}, {LNOP, UNOP}, {iaddiu(8, 0, 1), UNOP},
                          {LNOP, UNOP}}, VI, 8, 0, 0},
    {"IBNE not taken", {{lo_imm(0x29, 1, 1, 2), UNOP}, {LNOP, UNOP}, {iaddiu(8, 0, 1), UNOP},
                        {LNOP, UNOP}}, VI, 8, 0, 1},
    {"ESADD", {{efu(112, 2), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(169.0f)},
    {"ERSADD", {{efu(113, 2), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(1.0f / 169.0f)},
    {"ERLENG", {{efu(115, 2), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(1.0f / 13.0f)},
    {"EATANxy", {{efu(116, 2), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(std::atan2(4.0f, 3.0f))},
    {"EATANxz", {{efu(117, 2), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(std::atan2(12.0f, 3.0f))},
    {"ESUM", {{efu(118, 1), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(6.5f)},
    {"ESQRT", {{efu(120, 1, 1), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(std::sqrt(2.0f))},
    {"ERSQRT", {{efu(121, 1, 3), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(0.5f)},
    {"ESIN", {{efu(124, 1), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(std::sin(1.5f))},
    {"EATAN", {{efu(125, 1, 2), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(std::atan(3.0f))},
    {"EEXP", {{efu(126, 1), UNOP}, {WAITP, UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, f32_bits(std::exp(-1.5f))},
    {"MFP without WAITP sees the old P", {{efu(118, 1), UNOP}, {MFP_X6, UNOP}}, VF, 6, 0, 0},
};

TEST_F(Vu, LowerOperations) {
  for (const LowerCase& k : LOWER_CASES) {
    SCOPED_TRACE(k.name);
    std::memset(vu1_vi, 0, sizeof vu1_vi);
    std::memset(vu1_vf, 0, sizeof vu1_vf);
    std::memset(g_vu_data[1], 0, VU1_MEM_SIZE);
    vu_saved_p[1] = 0;
    vu1_vi[1] = 5, vu1_vi[2] = 3, vu1_vi[3] = 0xfffe, vu1_vi[4] = 10, vu1_vi[6] = 20;
    set_vf(1, 1.5f, -2, 3, 4);
    set_vf(2, 3, 4, 12, 0);
    u32 w = 0x12345678;
    std::memcpy(&vu1_vf[2][3], &w, 4);
    vu1_vi[VU_REG_STATUS] = 0xc3;
    vu1_vi[VU_REG_CLIP] = 3;
    vu1_vi[VU_REG_R] = 0x3f800001;
    std::vector<std::pair<u32, u32>> p = k.program;
    p.push_back({LNOP, UNOP | E});
    p.push_back({LNOP, UNOP});
    for (u32 i = 0; i < p.size(); ++i) put_vu_code(1, i, {p[i]});
    vu1_start(0);
    u32 got = 0;
    switch (k.where) {
      case VI: got = vu1_vi[k.index]; break;
      case VF: got = vf_bits(k.index)[k.lane]; break;
      case STATUS: got = vu1_vi[VU_REG_STATUS]; break;
      case CLIP: got = vu1_vi[VU_REG_CLIP]; break;
      case DATA: got = vu_data_word(1, k.index, int(k.lane)); break;
    }
    EXPECT_EQ(got, k.expect);
  }
}

// P lives on from start to start: a start's EFU result, whether still in flight at its end or
// waited for, is what the next start's MFP reads; a start with no EFU operation keeps the P it
// began with. A quotient still in flight at the end reaches Q. EFU operations on VU1 only.
struct CarryCase {
  const char* name;
  std::vector<std::pair<u32, u32>> first;  // an end pair follows
  bool vu0;
  u32 p, q;  // q 0: Q not looked at
};

TEST_F(Vu, PAndQCarryFromOneStartToTheNext) {
  const u32 div_y = lo_div(56, 2, 0, 2, 1);  // Q = vf2x / vf2y
  const CarryCase cases[] = {
      {"EATANxy in flight at the end", {{efu(116, 2), UNOP}}, false,
       f32_bits(std::atan2(4.0f, 3.0f)), 0},
      {"ESUM waited for", {{efu(118, 2), UNOP}, {WAITP, UNOP}}, false, f32_bits(19.0f), 0},
      {"ERCPR waited for, a quotient in flight", {{efu(122, 2, 1), UNOP}, {WAITP, UNOP},
                                                  {div_y, UNOP}},
       false, f32_bits(0.25f), f32_bits(0.75f)},
      {"a quotient in flight", {{div_y, UNOP}}, true, f32_bits(2.5f), f32_bits(0.75f)},
      {"nothing in flight", {{LNOP, UNOP}}, true, f32_bits(2.5f), 0},
  };
  constexpr u32 SECOND = 40;  // the reading start's pairs
  for (int unit = 0; unit < 2; ++unit)
    for (const CarryCase& k : cases) {
      if (unit == 0 && !k.vu0) continue;
      SCOPED_TRACE(std::string(k.name) + (unit ? " vu1" : " vu0"));
      f32(*vf)[4] = unit ? vu1_vf : reinterpret_cast<f32(*)[4]>(ctx.vf[0].f);
      u32* vi = unit ? vu1_vi : ctx.vi;
      const f32 v2[4] = {3, 4, 12, 0};
      std::memcpy(vf[2], v2, 16);
      vf[6][0] = 0;
      vi[VU_REG_Q] = 0;
      vu_saved_p[unit] = 2.5f;
      std::vector<std::pair<u32, u32>> p = k.first;
      p.push_back({LNOP, UNOP | E});
      p.push_back({LNOP, UNOP});
      for (u32 i = 0; i < p.size(); ++i) put_vu_code(unit, i, {p[i]});
      put_vu_code(unit, SECOND, {{MFP_X6, UNOP | E}, {LNOP, UNOP}});
      for (u32 at : {0u, SECOND * 8}) {
        if (unit)
          vu1_start(at);
        else
          vu0_start_current(at);
        EXPECT_EQ(f32_bits(vu_saved_p[unit]), k.p) << "after the start at " << at;
        if (k.q) {
          EXPECT_EQ(vi[VU_REG_Q], k.q) << "after the start at " << at;
        }
      }
      EXPECT_EQ(f32_bits(vf[6][0]), k.p);
    }
}

}  // namespace
}  // namespace test
