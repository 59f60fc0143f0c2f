/*
 * Small VU programs are planted in code memory and started, and the tests check what the
 * diagnostic tools print to stderr, write to files or keep in tables. Environment variables select
 * the tools; table-driven tests set them through Switches, which also makes the tools forget
 * earlier runs. Several tools behave differently once the game counts as in game, which the tests
 * control through respawn_frame_mark and vsync_count. VU1 and VU0 starts take byte addresses,
 * while put_vu_code takes instruction pairs of 8 bytes. Output files go to paths relative to the
 * working directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/vu_diag.h"
#include "runtime/host/env.h"
#include "tests/runtime/dma_vif_vu/dma_fixture.h"

extern const VuPageEntry test_vu_page_table[];
extern const u32 test_vu_page_table_count;
namespace vu_page {
// Declared so that tampering_page can run the real page and then change one result.
void test_u1_p01(VuRunState* s, VuStep* st);
}

namespace test {
namespace {

class VuDiag : public DmaTest {
 protected:
  void SetUp() override {
    DmaTest::SetUp();
    respawn_frame_mark = 0;
    vsync_count = 0;
  }
  // Both frame globals are cleared again before the base tears down, so a test that ended in game
  // does not leave that state to the next one.
  void TearDown() override {
    respawn_frame_mark = 0;
    vsync_count = 0;
    DmaTest::TearDown();
  }
  // Past the loading screens: the respawn mark at frame 10 and 251 frames later.
  static void set_in_game(bool on) {
    respawn_frame_mark = on ? 10 : 0;
    vsync_count = on ? 261 : 0;
  }
};

// Sets the given switches for one case and forgets the tools' state, as start-up would; the
// variables go away again at the end of the case.
class Switches {
 public:
  // A null value leaves the variable alone, while an empty string is set as an empty value; the
  // tables use both, and they can give different results.
  Switches(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (const auto& [name, value] : vars) {
      if (!value) continue;
      setenv(name, value, 1);
      names_.push_back(name);
    }
    // The cache is dropped after the variables are set, so that the next lookup sees the new
    // values, and before the tools are reset.
    host::env_reset_cache();
    vu_diag_reset();
  }
  // The cache must go as well, or the values just unset would still be found there.
  ~Switches() {
    for (const char* name : names_) unsetenv(name);
    host::env_reset_cache();
  }

 private:
  // Pointers only: the names must outlive this object, as string literals do.
  std::vector<const char*> names_;
};

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each match, so overlapping matches would count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The test page's program: add.xyzw vf03, vf01, vf02 | iaddiu vi01, vi00, 5; nop [e]; nop.
void plant_test_page() {
  // Each pair is stored lower word first. 0x400002ff is the upper NOP with the end bit; the last
  // pair is its delay slot.
  const u32 words[6] = {0x10010005, 0x01e208e8, LNOP, 0x400002ff, LNOP, UNOP};
  // Pair 64 is byte 0x200, the start of page 1 with 512 bytes to a page.
  std::memcpy(g_vu_code[1] + 64 * 8, words, sizeof words);
  // A plain copy does not go through an MPG upload, so the change has to be flagged by hand.
  vu_code_dirty[1] = true;
}

TEST_F(VuDiag, VerificationAgreesWithAFaithfulPageAndKicksOnce) {
  setenv("PS2_VUVERIFY", "1", 1);
  vu_page_table_use(test_vu_page_table, test_vu_page_table_count);
  plant_test_page();
  // An XGKICK program at 0 in the interpreter: iaddiu vi2, vi0, 10; xgkick vi2 [e]; nop.
  const u32 kick[6] = {0x1002000a, UNOP, 0x800006fc | (2u << 11), 0x400002ff, LNOP, UNOP};
  // No start has run since plant_test_page, so the dirty flag it set covers this copy too.
  std::memcpy(g_vu_code[1], kick, sizeof kick);
  // The program kicks address 10, where this tag has the end bit and a loop count of 0. The packet
  // is a single quadword, and a second kick from the checking run would make path1 hold two.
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
  // Two programs of three pairs each. Counting both halves of a verified run would give more.
  EXPECT_EQ(vu_stats.instrs, 6u);  // the interpreter's half is not counted
}

// The test page, with one thing changed after it ran.
int tamper = 0;
// Runs the faithful page first, so that the selected change is the sole difference from the
// interpreter. The selector is a global because the page function's signature has no room for it.
void tampering_page(VuRunState* s, VuStep* st) {
  vu_page::test_u1_p01(s, st);
  switch (tamper) {
    case 0: s->vi[1] = 6; break;
    // Two differences at once: the report must name the register and not go on to the memory.
    case 1:
      s->vf[3][1] = 1.0f;
      s->data[16 * 7] = 1;
      break;
    case 2: s->acc[2] = 2.0f; break;
    // The program counter is in pairs: 64 + 3 = 67 is byte 0x218, and one more is 0x220, as the
    // report shows.
    case 3: st->pc += 1; break;
    case 4: s->data[16 * 7] = 1; break;
    case 5:  // not compared: vf0, the control registers, the upper half of a vi
      s->vf[0][0] = 5.0f;
      s->status = 0x80;
      s->vi[VU_REG_CMSAR0] = 0x40;
      s->vi[2] |= 0x10000;
      break;
  }
}

TEST_F(VuDiag, VerificationReportsTheFirstDifference) {
  // The same key as the test page, but leading to the altered function.
  static const VuPageEntry table[] = {{1, 1, 0x0a3f446fddf92fdaull, tampering_page}};
  vu_page_table_use(table, 1);
  struct Case {
    int tamper;
    const char* line;  // nullptr: no mismatch
  };
  const Case cases[] = {
      {0, "vi1 interp 0005 pages 0006"},
      {1, "vf3[1] interp 00000000 pages 3f800000"},  // before the memory difference
      {2, "acc[2] interp 00000000 pages 40000000"},
      {3, "end pc interp 0x0218 pages 0x0220"},
      {4, "mem qw 7 interp 00000000 00000000 00000000 00000000 pages 00000001 00000000 "
          "00000000 00000000"},
      {5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tamper);
    // Cases 1 and 4 both store 1 in quadword 7. If it stayed there, case 4 would store a value
    // already present and no difference would be seen.
    std::memset(g_vu_data[1], 0, VU1_MEM_SIZE);
    vu_reset();
    // Resets the tools in every round, which is why each report can expect run 1.
    Switches sw({{"PS2_VUVERIFY", "1"}});
    plant_test_page();
    tamper = c.tamper;
    testing::internal::CaptureStderr();
    vu1_start(64 * 8);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.line)
      EXPECT_NE(err.find(std::string("[vuverify] run 1 prog 0x0200: ") + c.line + "\n"),
                std::string::npos)
          << err;
    else
      EXPECT_EQ(err.find("[vuverify]"), std::string::npos) << err;
  }
}

TEST_F(VuDiag, VerificationPrintsFortyMismatches) {
  Switches sw({{"PS2_VUVERIFY", "1"}});
  static const VuPageEntry table[] = {{1, 1, 0x0a3f446fddf92fdaull, tampering_page}};
  vu_page_table_use(table, 1);
  plant_test_page();
  // The selector keeps its value between tests, and the last case of the test above leaves the one
  // that must not be reported.
  tamper = 0;
  testing::internal::CaptureStderr();
  // Every run mismatches on vi1, so the 41st is the first that must stay silent.
  for (int i = 0; i < 41; ++i) vu1_start(64 * 8);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(err, "[vuverify] run "), 40u);
  EXPECT_NE(err.find("[vuverify] run 40 prog"), std::string::npos);
}

TEST_F(VuDiag, PageDumpWritesUntranslatedPagesOnce) {
  // A table without rows: the all-zero pages are untranslated too.
  static const VuPageEntry no_rows[1] = {};
  // The array has one unused element because C++ has no zero-length arrays; the count passed is
  // what makes the table empty.
  vu_page_table_use(no_rows, 0);
  setenv("PS2_VUDUMP", "1", 1);
  setenv("PS2_VUINTERP", "1", 1);
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  vu1_start(0);
  // Marks the code as changed without changing it, so the second start looks at the same pages
  // again and must add no files.
  vu_code_dirty[1] = true;
  vu1_start(0);
  unsetenv("PS2_VUDUMP");
  unsetenv("PS2_VUINTERP");
  EXPECT_EQ(std::filesystem::file_size("vu_pages/u1_p09_218035740d3f1b83.bin"), 512u);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator("vu_pages")) files += e.is_regular_file();
  // 16384 bytes of VU1 code in pages of 512 bytes make 32 files.
  EXPECT_EQ(files, 32u);
}

TEST_F(VuDiag, Vu0DumpAtTheChosenStart) {
  struct Case {
    const char* value;
    int written_at;  // start that writes the code; 0: none
  };
  // The value is read as decimal, so 010 means the tenth start and not the eighth. Zero, an empty
  // value and no value turn the dump off.
  const Case cases[] = {{"1", 1}, {"3", 3}, {"010", 10}, {"0", 0}, {"", 0}, {nullptr, 0}};
  put_vu_code(0, 3, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(absent)");
    Switches sw({{"PS2_VU0DUMP", c.value}});
    // Removed first, because the loop learns which start wrote the file from the moment it
    // appears.
    std::filesystem::remove("vu0_code.bin");
    testing::internal::CaptureStderr();
    int written_at = 0;
    // Twelve starts go past the largest number in the table, 10, so a row that expects no file has
    // had its chance to write one.
    for (int i = 1; i <= 12 && !written_at; ++i) {
      // Byte 24 is pair 3, shown as 0x0018 in the histogram; its count equals the starts made so
      // far.
      vu0_start_current(24);
      if (std::filesystem::exists("vu0_code.bin")) written_at = i;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written_at, c.written_at);
    if (c.written_at) {
      EXPECT_EQ(std::filesystem::file_size("vu0_code.bin"), 4096u);
      EXPECT_NE(err.find("[vu0hist] 0x0018 x" + std::to_string(c.written_at) + "\n"),
                std::string::npos)
          << err;
    } else {
      EXPECT_EQ(err.find("[vu0hist]"), std::string::npos) << err;
    }
  }
}

TEST_F(VuDiag, FlagLog) {
  setenv("PS2_VUFLAGLOG", "1", 1);
  // Pair 5, byte 0x28, is never executed, since the program at 0 ends at pair 1. The log therefore
  // comes from scanning the code and not from running it.
  put_vu_code(1, 5, {{0x2c000000, UNOP}});  // FSAND: this code needs the status flag
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  testing::internal::CaptureStderr();
  for (int i = 0; i < 45; ++i) {
    // Flagged before each of the 45 starts so that the code is scanned anew; the log still stops
    // at 40 lines.
    vu_code_dirty[1] = true;
    vu1_start(0);
  }
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_VUFLAGLOG");
  EXPECT_EQ(count_of(err, "[vuflags] unit 1 pc 0028 lo 2c000000 hi 000002ff\n"), 40u) << err;
}

TEST_F(VuDiag, StatsLines) {
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  vu1_start(0);
  testing::internal::CaptureStderr();
  vu_stats_print();
  std::string err = testing::internal::GetCapturedStderr();
  // rfind with position 0 tests for a prefix. The times that follow vary from run to run and are
  // left out.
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
  // The tag asks for 2 loops of 2 registers, RGBAQ and XYZ2, with the end bit set: 1 + 2 * 2 = 5
  // quadwords. The vertices are quadwords 2 and 4 of the packet.
  const u32 q[5][4] = {{0x8002, 0x20000000, 0x51, 0},
                       {1, 2, 3, 4},
                       {x0, y0, 0, 0},
                       {1, 2, 3, 4},
                       {x1, y1, 0, 0x8000}};  // ADC: not drawn
  std::memcpy(g_vu_data[1] + 16 * 100, q, sizeof q);
}

TEST_F(VuDiag, TallyCountsStartsKicksAndVertices) {
  setenv("PS2_VUTALLY", "1", 1);
  // Coordinates are in sixteenths of a pixel: 32768 / 16 = 2048 is shown as x 320, and 33000 / 16
  // = 2062.5 as y 238. The second vertex has ADC set, so it is counted as adc and does not stretch
  // the box.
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
  // 16 is one pixel from the coordinate origin, far off the screen, so the drawn vertex in
  // quadword 2 is reported as bad. The registers are written out too: 32 vectors of 16 bytes and
  // 32 integers of 4.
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
  // Each component gets a value of its own, so a swapped row or column would change the printed
  // line.
  for (int r = 1; r <= 4; ++r)
    for (int l = 0; l < 4; ++l) vu1_vf[r][l] = f32(r * 10 + l);
  testing::internal::CaptureStderr();
  // Frame 4 lies before the window that opens at 5; frame 6 is inside it. The third start repeats
  // the same program and matrices and must not be printed again.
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
  // An assertion, because the next check adds 1 to the position: with nothing found, npos + 1
  // wraps to 0 and that check would pass without any line.
  ASSERT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos);
}

// A kicking program at any pair: iaddiu vi1, vi0, 100; xgkick vi1 [e]; nop.
void plant_kicker(DmaTest& t, u32 at) {
  // The packet itself is not planted here; vi1 points at quadword 100, which plant_kick must have
  // filled.
  t.put_vu_code(1, at, {{0x10010064, UNOP}, {0x800006fc | (1u << 11), UNOP_E}, {LNOP, UNOP}});
}

TEST_F(VuDiag, KickDumpByProgramWaitsForTheGame) {
  plant_kick(*this, 32768, 33000, 100, 100);
  plant_kicker(*this, 16);  // a second program at 0x80
  struct Case {
    const char* kickdump;
    const char* kickprog;
    bool in_game;
    std::vector<std::string> dumped;  // "prog#kick"
  };
  // Kicks alternate, so odd numbers belong to program 0 and even ones to 0x80. Without a program
  // list three dumps follow from the given kick on, in game or not. With a list, each listed
  // program gets two dumps and only in game. An empty list matches nothing, unlike an absent one.
  const Case cases[] = {
      {"1", nullptr, false, {"0000#1", "0080#2", "0000#3"}},
      {"010", nullptr, false, {"0080#10", "0000#11", "0080#12"}},  // decimal
      {"0", nullptr, true, {}},
      {nullptr, "0", true, {}},
      {"1", "0x80", false, {}},
      {"1", "0x80", true, {"0080#2", "0080#4"}},
      {"5", "0,128", true, {"0000#5", "0080#6", "0000#7", "0080#8"}},
      {"1", "8,16,24,32,0x80", true, {}},  // four addresses at most
      {"1", "", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kickdump ? c.kickdump : "-") + " / " +
                 (c.kickprog ? c.kickprog : "-"));
    Switches sw({{"PS2_KICKDUMP", c.kickdump}, {"PS2_KICKPROG", c.kickprog}});
    set_in_game(c.in_game);
    // The kick numbers in the dumps come from this counter, so it restarts with each row.
    vu_stats.xgkicks = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6; ++i) {
      vu1_start(0);
      vu1_start(0x80);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> dumped;
    unsigned prog = 0, kick = 0;
    for (size_t at = err.find("[xgkick] prog "); at != std::string::npos;
         at = err.find("[xgkick] prog ", at + 1)) {
      ASSERT_EQ(std::sscanf(err.c_str() + at, "[xgkick] prog 0x%x\n[xgkick] #%u", &prog, &kick),
                2)
          << err;
      char text[32];
      std::snprintf(text, sizeof text, "%04x#%u", prog, kick);
      dumped.push_back(text);
    }
    EXPECT_EQ(dumped, c.dumped) << err;
    EXPECT_EQ(count_of(err, "     4: "), dumped.size());  // the whole 5-quadword packet
  }
}

TEST_F(VuDiag, MatrixLogFrames) {
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  struct Case {
    const char* matlog;
    u32 mark, frame;
    bool logged;
  };
  // The window is three frames long, starting at the given frame; for 0 it starts 250 frames after
  // the mark, 10 + 250 = 260 to 262. The two 010 rows tell decimal from octal: 8 would open an
  // octal window, and 12 is the last frame of the decimal one.
  const Case cases[] = {
      {"0", 0, 250, false},  // 0 waits for the respawn mark
      {"0", 0, 2, false},     {"0", 10, 259, false}, {"0", 10, 260, true},
      {"0", 10, 262, true},   {"0", 10, 263, false}, {"260", 0, 260, true},
      {"010", 0, 8, false},   {"010", 0, 12, true},  {nullptr, 10, 260, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.matlog ? c.matlog : "-") + " at " + std::to_string(c.frame));
    Switches sw({{"PS2_MATLOG", c.matlog}});
    respawn_frame_mark = c.mark;
    vsync_count = c.frame;
    testing::internal::CaptureStderr();
    vu1_start(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("[mat] f" + std::to_string(c.frame) + " prog 0x0000 vf1 ") !=
                  std::string::npos,
              c.logged)
        << err;
  }
}

TEST_F(VuDiag, MatrixLogKeepsTwoHundredFiftySixEntries) {
  Switches sw({{"PS2_MATLOG", "7"}});
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  vsync_count = 7;
  testing::internal::CaptureStderr();
  // 257 different values meet a table of 256, so the last, 256, is dropped.
  for (int i = 0; i < 257; ++i) {
    vu1_vf[1][0] = f32(i);
    vu1_start(0);
  }
  // The first value again. It must still be known: had the full table thrown out old entries, this
  // start would print a 257th line.
  vu1_vf[1][0] = 0.0f;
  vu1_start(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(err, "[mat] f7 "), 256u);
  EXPECT_EQ(err.find("[mat] f7 prog 0x0000 vf1 256 "), std::string::npos);
}

TEST_F(VuDiag, CodeDumpAtTheFirstStartOfTheAddress) {
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  put_vu_code(1, 16, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  struct Case {
    const char* address;
    const char* ingame;
    u32 dumped;  // the data marker of the start that dumped; 0: none
  };
  const Case cases[] = {
      {"0x80", nullptr, 2}, {"128", nullptr, 2}, {"0x80", "1", 3},
      {"0x40", nullptr, 0}, {nullptr, "1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address ? c.address : "-") + (c.ingame ? " in game" : ""));
    Switches sw({{"PS2_VU1CODEDUMP", c.address}, {"PS2_VU1DUMP_INGAME", c.ingame}});
    for (const char* name : {"vu1_code.bin", "vu1_data.bin", "vu1_regs.bin"})
      std::filesystem::remove(name);
    set_in_game(false);
    testing::internal::CaptureStderr();
    // One start of another program, then three of 0x80, the last two in game. Without the in-game
    // switch the dump belongs to start 2, with it to start 3, and a fourth start must not dump
    // again.
    const u32 order[] = {0, 0x80, 0x80, 0x80};
    for (u32 marker = 1; marker <= 4; ++marker) {
      if (marker == 3) set_in_game(true);
      // The planted programs do not touch data memory, so the marker found in the dumped file
      // names the start that wrote it.
      std::memcpy(g_vu_data[1] + 16 * 500, &marker, 4);
      vu1_start(order[marker - 1]);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (!c.dumped) {
      EXPECT_FALSE(std::filesystem::exists("vu1_data.bin"));
      EXPECT_EQ(err.find("[vu1] dumped"), std::string::npos);
      continue;
    }
    EXPECT_EQ(count_of(err, "[vu1] dumped code at first start of 0x0080\n"), 1u) << err;
    std::ifstream data("vu1_data.bin", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(data), {}};
    ASSERT_EQ(bytes.size(), 16384u);
    u32 marker;
    std::memcpy(&marker, bytes.data() + 16 * 500, 4);
    EXPECT_EQ(marker, c.dumped);
    EXPECT_EQ(std::filesystem::file_size("vu1_code.bin"), 16384u);
    EXPECT_EQ(std::filesystem::file_size("vu1_regs.bin"), 32u * 16 + 32 * 4);
  }
}

// No switch is set: the counts are kept without one. The first in-game start throws the old counts
// away, so 0x80 moves to entry 0 with a single start. Programs are stored as pair numbers, 0x80 /
// 8 = 16.
TEST_F(VuDiag, TallyStartsAfreshOnceInGame) {
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  put_vu_code(1, 16, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  vu1_start(0);
  vu1_start(0);
  vu1_start(0x80);
  EXPECT_EQ(vu_prog_tally[0].starts, 2u);
  set_in_game(true);
  vu1_start(0x80);
  EXPECT_EQ(vu_prog_tally[0].prog, 16u);
  EXPECT_EQ(vu_prog_tally[0].starts, 1u);
  EXPECT_EQ(vu_prog_tally[0].instrs, 2u);
  EXPECT_EQ(vu_prog_tally[1].starts, 0u);
  vu1_start(0x80);  // once only
  vu1_start(0);
  EXPECT_EQ(vu_prog_tally[0].starts, 2u);
  EXPECT_EQ(vu_prog_tally[1].prog, 0u);
  EXPECT_EQ(vu_prog_tally[1].starts, 1u);
}

TEST_F(VuDiag, TallyHoldsSixtyFourPrograms) {
  // Every pair carries the end bit, so each can serve as a program; going up to 80 leaves a delay
  // slot after the last one started.
  for (u32 i = 0; i < 80; ++i) put_vu_code(1, i, {{LNOP, UNOP_E}});
  // 65 programs for 64 entries. The last finds no room and must not displace another, and a
  // program already listed goes on counting.
  for (u32 i = 0; i <= 64; ++i) vu1_start(i * 8);
  for (u32 i = 0; i < 64; ++i) {
    EXPECT_EQ(vu_prog_tally[i].prog, i);
    EXPECT_EQ(vu_prog_tally[i].starts, 1u);
  }
  vu1_start(0);
  EXPECT_EQ(vu_prog_tally[0].starts, 2u);
}

// An MPG code that loads the given number of pairs at a pair address. The fields are not masked,
// so both must fit.
u32 mpg(u32 pair, u32 pairs) { return 0x4a000000u | (pairs << 16) | pair; }

TEST_F(VuDiag, ImageCensusCountsCodeChangesInGame) {
  Switches sw({{"PS2_VUIMAGES", "1"}});
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  // Before the game is in game a change only clears the mark.
  vif_words(1, {mpg(5 * 64, 1), 7, 0});
  ASSERT_TRUE(vu1_code_changed);
  vu1_start(0);
  EXPECT_FALSE(vu1_code_changed);
  set_in_game(true);
  vu1_start(0);  // no change: nothing counted
  std::string per_page[2];
  for (int n : {200, 256}) {
    // The comparison serves as the index: 0 for 200, 1 for 256. Page 5 alone has many versions;
    // the other 31 pages have one each.
    std::string& line = per_page[n == 256];
    for (int p = 0; p < 32; ++p) line += p == 5 ? " " + std::to_string(n) : " 1";
  }
  testing::internal::CaptureStderr();
  for (u32 i = 1; i <= 400; ++i) {
    // i % 300 gives 200 different contents after 200 uploads and 300 after 400, with values
    // repeating from i = 301. The page totals are 31 + 200 = 231 and then 31 + 256 = 287, since a
    // page's distinct contents stop counting at 256 while full images go on to 300.
    vif_words(1, {mpg(5 * 64, 1), i % 300, 0});  // 300 different contents of page 5
    vu1_start(0);
    // Had the change made before the game been counted, the 200th would fall on this round and its
    // line would already be out.
    if (i == 199) {
      EXPECT_EQ(testing::internal::GetCapturedStderr().find("[vuimg]"), std::string::npos);
      testing::internal::CaptureStderr();
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[vuimg] 200 code changes, 200 distinct full images, 231 distinct pages; per page:" +
                per_page[0] + "\n" +
                "[vuimg] 400 code changes, 300 distinct full images, 287 distinct pages; "
                "per page:" +
                per_page[1] + "\n");
}

}  // namespace
}  // namespace test
