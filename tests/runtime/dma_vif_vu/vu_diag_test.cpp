#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "tests/runtime/dma_vif_vu/dma_fixture.h"

extern const VuPageEntry test_vu_page_table[];
extern const u32 test_vu_page_table_count;
namespace vu_page {
void test_u1_p01(VuRunState* s, VuStep* st);
}

namespace test {
namespace {

using VuDiag = DmaTest;

// The test page's program: add.xyzw vf03, vf01, vf02 | iaddiu vi01, vi00, 5; nop [e]; nop.
void plant_test_page() {
  const u32 words[6] = {0x10010005, 0x01e208e8, LNOP, 0x400002ff, LNOP, UNOP};
  std::memcpy(g_vu_code[1] + 64 * 8, words, sizeof words);
  vu_code_dirty[1] = true;
}

// A page that gets vi1 wrong.
void wrong_page(VuRunState* s, VuStep* st) {
  vu_page::test_u1_p01(s, st);
  s->vi[1] = 6;
}

TEST_F(VuDiag, VerificationAgreesWithAFaithfulPageAndKicksOnce) {
  setenv("PS2_VUVERIFY", "1", 1);
  vu_page_table_use(test_vu_page_table, test_vu_page_table_count);
  plant_test_page();
  // An XGKICK program at 0 in the interpreter: iaddiu vi2, vi0, 10; xgkick vi2 [e]; nop.
  const u32 kick[6] = {0x1002000a, UNOP, 0x800006fc | (2u << 11), 0x400002ff, LNOP, UNOP};
  std::memcpy(g_vu_code[1], kick, sizeof kick);
  u32 tag[4] = {0x8000, 0, 0, 0};
  std::memcpy(g_vu_data[1] + 16 * 10, tag, 16);
  testing::internal::CaptureStderr();
  vu1_start(64 * 8);
  vu1_start(0);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_VUVERIFY");
  EXPECT_EQ(err.find("[vuverify]"), std::string::npos) << err;
  EXPECT_EQ(gif_rec.path1.size(), 1u);
  EXPECT_EQ(vu1_vi[1], 5u);
  EXPECT_EQ(vu_stats.instrs, 6u);  // the interpreter's half is not counted
}

TEST_F(VuDiag, VerificationReportsTheFirstDifference) {
  setenv("PS2_VUVERIFY", "1", 1);
  static const VuPageEntry table[] = {{1, 1, 0x0a3f446fddf92fdaull, wrong_page}};
  vu_page_table_use(table, 1);
  plant_test_page();
  testing::internal::CaptureStderr();
  vu1_start(64 * 8);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_VUVERIFY");
  EXPECT_NE(err.find("[vuverify] run 1 prog 0x0200: vi1 interp 0005 pages 0006\n"),
            std::string::npos)
      << err;
}

TEST_F(VuDiag, PageDumpWritesUntranslatedPagesOnce) {
  setenv("PS2_VUDUMP", "1", 1);
  setenv("PS2_VUINTERP", "1", 1);
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  vu1_start(0);
  vu_code_dirty[1] = true;
  vu1_start(0);
  unsetenv("PS2_VUDUMP");
  unsetenv("PS2_VUINTERP");
  EXPECT_EQ(std::filesystem::file_size("vu_pages/u1_p09_218035740d3f1b83.bin"), 512u);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator("vu_pages")) files += e.is_regular_file();
  EXPECT_EQ(files, 32u);
}

TEST_F(VuDiag, Vu0DumpAndFlagLog) {
  setenv("PS2_VU0DUMP", "2", 1);
  setenv("PS2_VUFLAGLOG", "1", 1);
  put_vu_code(0, 3, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  put_vu_code(1, 5, {{0x2c000000, UNOP}});  // FSAND: this code needs the status flag
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  testing::internal::CaptureStderr();
  vu0_start_current(24);
  EXPECT_FALSE(std::filesystem::exists("vu0_code.bin"));
  vu0_start_current(24);
  vu1_start(0);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_VU0DUMP");
  unsetenv("PS2_VUFLAGLOG");
  EXPECT_EQ(std::filesystem::file_size("vu0_code.bin"), 4096u);
  EXPECT_NE(err.find("[vu0hist] 0x0018 x2\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[vuflags] unit 1 pc 0028 lo 2c000000 hi 000002ff\n"), std::string::npos)
      << err;
}

TEST_F(VuDiag, StatsLines) {
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  vu1_start(0);
  testing::internal::CaptureStderr();
  vu_stats_print();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("[vu] VU1 starts 1 (2 instr, 0 XGKICKs), VU0 micro starts 0, ray tests 0 "
                      "hits 0\n[vu] time: VU1 ",
                      0),
            0u)
      << err;
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// iaddiu vi1, vi0, 100; xgkick vi1 [e]; nop -- a PACKED packet at qw 100 of RGBAQ, XYZ2 pairs.
void plant_kick(DmaTest& t, u32 x0, u32 y0, u32 x1, u32 y1) {
  t.put_vu_code(1, 0, {{0x10010064, UNOP}, {0x800006fc | (1u << 11), UNOP_E}, {LNOP, UNOP}});
  const u32 q[5][4] = {{0x8002, 0x20000000, 0x51, 0},
                       {1, 2, 3, 4},
                       {x0, y0, 0, 0},
                       {1, 2, 3, 4},
                       {x1, y1, 0, 0x8000}};  // ADC: not drawn
  std::memcpy(g_vu_data[1] + 16 * 100, q, sizeof q);
}

TEST_F(VuDiag, TallyCountsStartsKicksAndVertices) {
  setenv("PS2_VUTALLY", "1", 1);
  plant_kick(*this, 32768, 33000, 100, 100);
  vu1_start(0);
  testing::internal::CaptureStderr();
  vu_stats_print();
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_VUTALLY");
  EXPECT_EQ(gif_rec.path1.size(), 5u);
  EXPECT_NE(err.find("[vutally] prog 0x0000 starts 1 instr 3 kicks 1 drawn 1 adc 1 inbox 1 bbox "
                     "x 320..320 y 238..238\n"),
            std::string::npos)
      << err;
}

TEST_F(VuDiag, KickDumpAndBadVertexSearch) {
  setenv("PS2_KICKDUMP", "1", 1);
  setenv("PS2_KICKFIND", "1", 1);
  plant_kick(*this, 16, 16, 0, 0);
  testing::internal::CaptureStderr();
  vu1_start(0);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_KICKDUMP");
  unsetenv("PS2_KICKFIND");
  EXPECT_NE(err.find("[xgkick] prog 0x0000\n[xgkick] #1 addr 100 len 5\n     0: 00008002 "
                     "20000000 00000051 00000000\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[kickfind] kick #1 prog 0x0000 addr 100 len 5, bad vertex at qw 2\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(std::filesystem::file_size("vu1_regs.bin"), 32u * 16 + 32 * 4);
}

TEST_F(VuDiag, MatrixLogOncePerCombination) {
  setenv("PS2_MATLOG", "5", 1);
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  for (int r = 1; r <= 4; ++r)
    for (int l = 0; l < 4; ++l) vu1_vf[r][l] = f32(r * 10 + l);
  testing::internal::CaptureStderr();
  vsync_count = 4;
  vu1_start(0);
  vsync_count = 6;
  vu1_start(0);
  vu1_start(0);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_MATLOG");
  EXPECT_EQ(err.find("[mat] f4"), std::string::npos);
  const std::string line =
      "[mat] f6 prog 0x0000 vf1 10 11 12 13 | vf2 20 21 22 23 | vf3 30 31 32 33 | vf4 40 41 42 "
      "43\n";
  ASSERT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos);
}

}  // namespace
}  // namespace test
