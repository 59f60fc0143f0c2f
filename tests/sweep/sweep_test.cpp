// The sweep itself: the program run as a user runs it (tarvek_sweep, beside this program), over
// the levels of sweep_levels.h. Each unmodified level, played and left and played again, shows
// what a fresh machine shows, so that a swept run's pictures can be told from a fresh machine's;
// a fault planted in one routine for one word of one file is the one failure the sweep prints,
// with the file, the offset, the value, the fault and the routine the line names, for each of
// the oracles; and the routine is read from each kind of line the runs give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/calls.h"
#include "tests/support/guest_fixture.h"
#include "tests/sweep/sweep_program.h"
#include "tests/sweep/sweep_runner.h"

namespace sweep_test {

// tarvek_sweep with `args`; its working files in the test's scratch directory.
SweepRun sweep(const std::vector<std::string>& args) {
  return sweep_program(TARVEK_SWEEP_PROGRAM, args);
}

class SweepProgram : public testing::Test {
  test::ScratchDir scratch_;
};

TEST_F(SweepProgram, EachUnmodifiedLevelPlayedAgainShowsWhatAFreshMachineShows) {
  const SweepRun run = sweep({"files", "--checks", "--jobs", "2"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.failures.empty()) << run.out;
  EXPECT_NE(run.summary.find("targets 10 (drawn drawn-shot texts scenes keyed front-end cameras "
                             "effects world systems)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.summary.find("failures 0"), std::string::npos) << run.out;
}

// A plant in the routine the level's pack load calls for each resource object (the resource
// classes' shared entry that answers 1), for one word of the statue skin's texels, which the
// load reads before it makes those objects: the sweep of the words round it, whose other runs
// pass, gives that word's run alone.
constexpr char PLANTED_FILE[] = "LEVELS/STATUE.TEX";
constexpr char PLANTED_AT[] = "404", PLANTED_VALUE[] = "7fffffff", PLANTED_ENTRY[] = "1a11c0";
constexpr char POPULATE[] = "guest::game_keytable_populate";

struct PlantCase {
  const char* kind;
  const char* faults;
  const char* routine;
  const char* line;  // what the line says
};
const PlantCase PLANTS[] = {
    {"read0", "null-page", POPULATE,
     "[null] load of 4 bytes at 00000000 by guest::game_keytable_populate (0019fff0)"},
    {"io", "io", POPULATE, "[io] r32 1f000000"},
    {"spin", "load-does-not-end", POPULATE,
     "the swept level's load: 30000 passes of the pump (30 s of guest time) without its end, in "
     "guest::game_keytable_populate"},
    {"call0", "run-ended", POPULATE, "ps2_call: no function starts at 0x00000000"},
    {"leftover", "frames-differ", "-", "words of the shown buffer differ from a fresh machine's"},
};

TEST_F(SweepProgram, AFaultPlantedForOneWordIsTheOneFailureTheSweepPrints) {
  for (const PlantCase& p : PLANTS) {
    SCOPED_TRACE(p.kind);
    const std::string plant = std::string(p.kind) + ":" + PLANTED_FILE + ":" + PLANTED_AT + ":" +
                              PLANTED_VALUE + ":" + PLANTED_ENTRY;
    const SweepRun run = sweep({"files", "--jobs", "2", "--target", "drawn", "--file", PLANTED_FILE,
                                "--words", "400:410", "--plant", plant});
    EXPECT_EQ(run.status, 1) << run.out;
    ASSERT_EQ(run.failures.size(), 1u) << run.out;
    const std::string want = std::string("drawn ") + PLANTED_FILE + " 0x000" + PLANTED_AT + " 0x" +
                             PLANTED_VALUE + " " + p.faults + " " + p.routine + " | ";
    EXPECT_TRUE(run.failures[0].starts_with(want)) << run.failures[0] << "\nnot " << want;
    EXPECT_NE(run.failures[0].find(p.line), std::string::npos) << run.failures[0];
    // The 4 words from 0x400, 5 values each, all run.
    EXPECT_NE(run.summary.find("runs 20, failures 1"), std::string::npos) << run.summary;
  }
}

// The heap sweep's unmodified run of every level, the reference its runs are told from: no
// failure, and each heap's blocks counted.
TEST_F(SweepProgram, EachLevelsRunWithNoBlockRefusedGivesNoFailure) {
  const SweepRun run = sweep({"heap", "--checks", "--jobs", "2", "--target", "all"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.failures.empty()) << run.out;
  EXPECT_TRUE(run.summary.starts_with("heap sweep: targets 10 (drawn drawn-shot texts scenes keyed "
                                      "front-end cameras effects world systems), allocations "))
      << run.out;
  EXPECT_NE(run.summary.find("failures 0"), std::string::npos) << run.out;
  EXPECT_EQ(run.summary.find("bottom 0,"), std::string::npos) << "the engine heap's blocks";
}

// A plant in the resource classes' shared entry (called for each resource object of the level's
// pack), in the run where the drawn level's 26th block of the engine heap's bottom (the world's
// item flags) answers none: of the runs of blocks 24 to 28, whose others pass, that run alone
// fails, with the block, the routine that asked for it, the fault and the routine the line names.
TEST_F(SweepProgram, AFaultPlantedAfterOneRefusedBlockIsTheOneFailureTheSweepPrints) {
  for (const PlantCase& p : PLANTS) {
    if (std::string(p.kind) == "leftover") continue;  // the file sweep's own
    SCOPED_TRACE(p.kind);
    const SweepRun run = sweep({"heap", "--jobs", "2", "--target", "drawn", "--heap", "bottom",
                                "--blocks", "24:29", "--plant",
                                std::string(p.kind) + ":bottom:26:" + PLANTED_ENTRY});
    EXPECT_EQ(run.status, 1) << run.out;
    ASSERT_EQ(run.failures.size(), 1u) << run.out;
    const std::string want = std::string("drawn bottom 26 load 1 guest::world_load ") + p.faults +
                             " " + p.routine + " | ";
    EXPECT_TRUE(run.failures[0].starts_with(want)) << run.failures[0] << "\nnot " << want;
    const std::string line = std::string(p.kind) == "read0"
                                 ? "[null] load of 4 bytes at 00000010 by " + std::string(POPULATE)
                             : std::string(p.kind) == "spin" ? std::string("without its end, in ") + POPULATE
                                                             : std::string(p.line);
    EXPECT_NE(run.failures[0].find(line), std::string::npos) << run.failures[0];
    EXPECT_NE(run.summary.find("swept 5, runs 5, failures 1"), std::string::npos) << run.summary;
  }
}

TEST(SweepRoutines, TheRoutineIsReadFromEachKindOfLine) {
  // A return address inside a translated function, and the name the table gives it.
  u32 i = guest_function_count / 2;
  while (guest_function_table[i].end - guest_function_table[i].start < 16) ++i;
  const GuestFunctionEntry& f = guest_function_table[i];
  char fatal[160];
  std::snprintf(fatal, sizeof fatal,
                "ps2_call: no function starts at 0x00000000 (nearest 0x00000000, ra=0x%08x)",
                f.start + 4);
  const std::string named = std::string("guest::") + guest_function_names[i];
  struct Case {
    std::string text, routine;
  };
  const Case cases[] = {
      {"[null] load of 4 bytes at 00000010 by guest::world_block_ok (0012ab30) < guest::wstream_loader_step",
       "guest::world_block_ok"},
      {"[null] store of 1 bytes at 00000000", "-"},
      {fatal, named},
      {"ps2_call: no function starts at 0x00000000 (nearest 0x00000000, ra=0x00000000)", "-"},
      {"\n[sweep] signal 11 (Segmentation fault)\n./tarvek_sweep(+0x1234) [0x5600]\n"
       "./tarvek_sweep(_ZN5guest14world_fog_drawER12GuestContextj+0x4c) [0x5610]\n"
       "./tarvek_sweep(_ZN5guest9frame_runER12GuestContext+0x10) [0x5620]\n",
       "guest::world_fog_draw"},
      {"==123==ERROR: AddressSanitizer: heap-buffer-overflow\n    #0 0x55 in __memcpy_avx\n"
       "    #1 0x56 in guest::bink_copy_frame(GuestContext&, unsigned int) movie_bink.cpp:40\n",
       "guest::bink_copy_frame"},
      {"[softbody] no heap for the constraint pool of kind 0", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(sweep::routine_named(c.text), c.routine) << c.text;
}

}  // namespace sweep_test
