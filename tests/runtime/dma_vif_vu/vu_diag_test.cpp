#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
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
