// The sweep itself: the program run as a user runs it (tarvek_sweep, beside this program), over
// the levels of sweep_levels.h. Each unmodified level, played and left and played again, shows
// what a fresh machine shows and ends in its state, so that a swept run's pictures and state can
// be told from a fresh machine's; a fault planted in one routine for one word of one file is the
// one failure the sweep prints, with the file, the offset, the value, the fault and the routine
// the line names, for each of the oracles; a run of one level counts what it sweeps for levels it
// leaves out; a failed run's standard error is kept in a folder named from where the sweep
// starts; and the routine is read from each kind of line the runs give.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/system/iop_layout.h"
#include "runtime/core/calls.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/vram.h"
#include "runtime/host/clock.h"
#include "tests/support/guest_fixture.h"
#include "tests/sweep/guest_symbols.h"
#include "tests/sweep/sweep_pictures.h"
#include "tests/sweep/sweep_program.h"
#include "tests/sweep/sweep_runner.h"
#include "tests/sweep/sweep_state.h"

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
  EXPECT_NE(run.summary.find("targets 21 (drawn drawn-shot texts scenes scene-records keyed "
                             "front-end menus game-state cameras controllers effects particles "
                             "world systems classes data machines types models lives)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.summary.find("failures 0"), std::string::npos) << run.out;
}

// A plant in the routine the level's pack load calls for each resource object (the resource
// classes' shared entry that answers 1), for one value of one word of the statue skin's texels,
// which the load reads before it makes those objects: the sweep of the word's values, whose other
// runs pass, gives that value's run alone.
constexpr char PLANTED_FILE[] = "LEVELS/STATUE.TEX";
constexpr char PLANTED_AT[] = "404", PLANTED_VALUE[] = "7fffffff", PLANTED_ENTRY[] = "1a11c0";
constexpr char POPULATE[] = "guest::game_keytable_populate";

struct PlantCase {
  const char* kind;
  const char* faults;
  const char* routine;
  const char* line;  // what the line says
  bool heap;         // a plant the heap sweep makes too
};
const PlantCase PLANTS[] = {
    {"read0", "null-page", POPULATE,
     "[null] load of 4 bytes at 00000000 by guest::game_keytable_populate (0019fff0)", true},
    {"io", "io", POPULATE, "[io] r32 1f000000", true},
    {"spin", "load-does-not-end", POPULATE,
     "the swept level's load: 30000 passes of the pump (30 s of guest time) without its end, in "
     "guest::game_keytable_populate",
     true},
    {"call0", "run-ended", POPULATE, "ps2_call: no function starts at 0x00000000", true},
    // The clear colour, which the machine keeps: the next level's pictures differ, and its state.
    {"leftover", "frames-differ+state-differs", "-", "words of the shown buffer differ from a fresh machine's",
     false},
    // A field read through the kernel segment's view of the page, and one of a reference of
    // 0x7fffffff, which wraps into it.
    {"kernel", "null-page", POPULATE,
     "[null] load of 4 bytes at 80000010 by guest::game_keytable_populate (0019fff0)", false},
    {"wrap", "null-page", POPULATE,
     "[null] load of 4 bytes at 80000014 by guest::game_keytable_populate (0019fff0)", false},
    // A store into the scratchpad's mirror past its 16 KiB.
    {"mirror", "io", POPULATE,
     "[io] w32 70004010 past the scratchpad's 16 KiB by guest::game_keytable_populate (0019fff0)", false},
    // A word of the GS memory area that nothing the level draws reads: the pictures are a fresh
    // machine's, its state is not, and the routine is the one that stored the word.
    {"gsarea", "state-differs", POPULATE,
     "the first: word 003d2a54 (GSMEM_AREA+0x54 (guest/render/render.h), the program image) is "
     "00000001 where a fresh machine's is 00000000",
     false},
};

TEST_F(SweepProgram, AFaultPlantedForOneWordIsTheOneFailureTheSweepPrints) {
  for (const PlantCase& p : PLANTS) {
    SCOPED_TRACE(p.kind);
    const std::string plant = std::string(p.kind) + ":" + PLANTED_FILE + ":" + PLANTED_AT + ":" +
                              PLANTED_VALUE + ":" + PLANTED_ENTRY;
    const SweepRun run = sweep({"files", "--jobs", "2", "--target", "drawn", "--file", PLANTED_FILE,
                                "--words", "404:408", "--plant", plant});
    EXPECT_EQ(run.status, 1) << run.out;
    ASSERT_EQ(run.failures.size(), 1u) << run.out;
    const std::string want = std::string("drawn ") + PLANTED_FILE + " 0x000" + PLANTED_AT + " 0x" +
                             PLANTED_VALUE + " " + p.faults + " " + p.routine + " | ";
    EXPECT_TRUE(run.failures[0].starts_with(want)) << run.failures[0] << "\nnot " << want;
    EXPECT_NE(run.failures[0].find(p.line), std::string::npos) << run.failures[0];
    // The word's 28 values: each run but for a value that is the word's or gives what an
    // earlier value gave.
    const long long runs = summary_count(run.summary, "runs");
    EXPECT_GE(runs, 20) << run.summary;
    EXPECT_EQ(runs + summary_count(run.summary, "not-run-as-unmodified") +
                  summary_count(run.summary, "not-run-as-another-value"),
              28)
        << run.summary;
    EXPECT_NE(run.summary.find(", failures 1,"), std::string::npos) << run.summary;
  }
}

// A word no reader of the unmodified run reads has no run: the sound bank's image is 64 KiB, its
// records in its first bytes and the rest zero padding that lands in the bank's block, which
// nothing reads, and the world file has padding of its own; a word of the bank's records is run,
// and so is every word of a file another reader than the file service opens (the data level's
// movie, which the movie player reads itself). Each of a word's 28 values is run or counted.
TEST_F(SweepProgram, AWordNoReaderReadsIsNotRun) {
  struct Case {
    const char* target;
    const char* file;
    const char* words;
    bool read;
  };
  const Case cases[] = {
      {"drawn", "SND/L01.BNK", "8000:8004", false},
      {"drawn", "SND/L01.BNK", "fffc:10000", false},
      {"drawn", "LEVELS/L01.WLD", "8000:8004", false},
      {"drawn", "SND/L01.BNK", "10:14", true},
      {"drawn", "SND/L01.BNK", "10000:10004", true},  // a sample byte, in sound RAM
      {"data", "MOVIES/INTRO.NUT", "800:804", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.target) + " " + k.file + " " + k.words);
    const SweepRun run = sweep({"files", "--jobs", "2", "--target", k.target, "--file", k.file, "--words", k.words});
    EXPECT_EQ(run.status, 0) << run.out;
    const long long runs = summary_count(run.summary, "runs"), unread = summary_count(run.summary, "not-run-unread");
    EXPECT_EQ(runs + unread + summary_count(run.summary, "not-run-as-unmodified") +
                  summary_count(run.summary, "not-run-as-another-value"),
              28)
        << run.summary;
    if (k.read) {
      EXPECT_GT(runs, 0) << run.summary;
      EXPECT_EQ(unread, 0) << run.summary;
    } else {
      EXPECT_EQ(runs, 0) << run.summary;
      EXPECT_EQ(unread, 28) << run.summary;
    }
  }
}

// A planted reader of a padding word of the bank in guest memory, there in the unmodified run too
// (a stand-in over the packet ring's reserve, which each frame reaches through its pointer, that
// loads the word where the file service landed it): the word is read, its runs are made, and the
// planted value's fault is the one failure.
TEST_F(SweepProgram, AWordAReaderReadsInGuestMemoryIsRunAndItsFaultPrinted) {
  const SweepRun run = sweep({"files", "--jobs", "2", "--target", "drawn", "--file", "SND/L01.BNK", "--words",
                              "8000:8004", "--plant", "peek:SND/L01.BNK:8000:ffffffff:1c7cd0"});
  EXPECT_EQ(run.status, 1) << run.out;
  ASSERT_EQ(run.failures.size(), 1u) << run.out;
  EXPECT_TRUE(run.failures[0].starts_with("drawn SND/L01.BNK 0x008000 0xffffffff null-page "))
      << run.failures[0];
  EXPECT_NE(run.failures[0].find("[null] load of 4 bytes at 00000000"), std::string::npos) << run.failures[0];
  EXPECT_EQ(summary_count(run.summary, "not-run-unread"), 0) << run.summary;
  EXPECT_EQ(summary_count(run.summary, "runs") + summary_count(run.summary, "not-run-as-unmodified") +
                summary_count(run.summary, "not-run-as-another-value"),
            28)
      << run.summary;
}

// The engine's configuration, which the boot reads: a run of one of its words boots over it, and
// once it is put back the machine starts again and the sound level plays as on any other file's
// run; a stand-in that from the changed word's run on has every level loaded leave for the menus
// has the sound level leave, which is the one failure.
TEST_F(SweepProgram, ABootReadFileWhoseSoundLevelLeavesForTheMenusFails) {
  const SweepRun run = sweep({"files", "--jobs", "2", "--target", "drawn", "--file", "ENGINE.CFG",
                              "--words", "0:4", "--plant", std::string("leave:ENGINE.CFG:0:0:") + PLANTED_ENTRY});
  EXPECT_EQ(run.status, 1) << run.out;
  ASSERT_EQ(run.failures.size(), 1u) << run.out;
  EXPECT_TRUE(run.failures[0].starts_with("drawn ENGINE.CFG 0x000000 0x00000000 frames-differ - | "))
      << run.failures[0];
  EXPECT_NE(run.failures[0].find("frame 1 of the sound level: the level left for the menus"),
            std::string::npos)
      << run.failures[0];
  EXPECT_EQ(summary_count(run.summary, "runs") + summary_count(run.summary, "not-run-as-unmodified") +
                summary_count(run.summary, "not-run-as-another-value"),
            28)
      << run.summary;
}

// The keyed level's track set cut to 8 bytes: the level starts fewer sounds and streams, and
// the sound level after it numbers its own (the sound manager's serials, the IOP's voices') from
// where a fresh machine's does: it ends in a fresh machine's state.
TEST_F(SweepProgram, ALevelThatStartedFewerSoundsLeavesTheNextOneAFreshMachinesState) {
  const SweepRun run = sweep({"files", "--jobs", "2", "--target", "keyed", "--file",
                              "LEVELS/TRACKS.SET", "--no-words"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.failures.empty()) << run.out;
  EXPECT_EQ(summary_count(run.summary, "runs"), 3) << run.summary;
}

// Levels that leave the next one words of their own, each run against its cases: the next (the
// sound) level ends in a fresh machine's state. The keyed level's cue table cut to 8 bytes sends
// longer IOP command batches than the next level's (their records past its counts); its track
// set's word 0x44 makes a stream name longer than the next level's in the same record; the scenes
// level's scene word 0x18 starts a scene that sets the captions' state and the cloth module's
// timer; the scene-records level's scene cut to 8 bytes pauses the game clock for another time
// than the whole one (and counts other frame time in the sway's phases), and the next level,
// starting from a fresh machine's clocks and sway, stamps its kind slots and turns its sway as a
// fresh machine's does.
TEST_F(SweepProgram, ALevelLeavesTheNextOneNoWordOfItsOwn) {
  struct Case {
    const char* target;
    const char* file;
    std::vector<std::string> words;
    long long runs, not_compared;
  };
  const Case cases[] = {
      {"keyed", "LEVELS/CUES.TBL", {"--no-words"}, 3, 2},
      {"keyed", "LEVELS/TRACKS.SET", {"--words", "44:48"}, 24, -1},
      {"scenes", "LEVELS/SCENE0.SEQ", {"--words", "18:1c"}, 19, -1},
      {"scene-records", "LEVELS/SCENE2.SEQ", {"--no-words"}, 3, 1},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args{"files", "--jobs", "2", "--target", k.target, "--file", k.file};
    args.insert(args.end(), k.words.begin(), k.words.end());
    const SweepRun run = sweep(args);
    EXPECT_EQ(run.status, 0) << k.file << "\n" << run.out;
    EXPECT_TRUE(run.failures.empty()) << k.file << "\n" << run.out;
    EXPECT_EQ(summary_count(run.summary, "runs"), k.runs) << k.file << "\n" << run.summary;
    if (k.not_compared >= 0) {
      EXPECT_EQ(summary_count(run.summary, "state-not-compared-at-another-time"), k.not_compared)
          << k.file << "\n" << run.summary;
    }
  }
}

// The systems level's world words that give a node's own resource sorted batches of a kind-2 set
// (0x10070), or draw more sorted elements than the sorted draw's small arrays hold (0x100a4), or
// draw the wave surfaces (0x1008c): the batches of a set with no owner are listed with no matrix,
// and what the sorted draw's work arrays and the wave surfaces' capture header keep is no state
// of the next level's.
TEST_F(SweepProgram, TheSystemsWorldsSortedAndWaveDrawsReadNoOwnerAtZeroAndLeaveNothing) {
  struct Case {
    const char* words;
    long long runs;
  };
  for (const Case& k : {Case{"10070:10074", 23}, Case{"1008c:10090", 28}, Case{"100a4:100a8", 27}}) {
    const SweepRun run = sweep({"files", "--jobs", "2", "--target", "systems", "--file", "LEVELS/L01.WLD",
                                "--words", k.words});
    EXPECT_EQ(run.status, 0) << k.words << "\n" << run.out;
    EXPECT_TRUE(run.failures.empty()) << k.words << "\n" << run.out;
    EXPECT_EQ(summary_count(run.summary, "runs"), k.runs) << k.words << "\n" << run.summary;
  }
}

// The boot flow's pack, which the menus level reads as its play phase is made (before the swept
// level's load), shapes the machine: missing, cut or filled, the blocks that outlive the front end
// lie elsewhere in the heap. Once it is put back the machine starts again, and the sound level,
// its first, ends in a fresh machine's state.
TEST_F(SweepProgram, AFileReadAsThePlayPhaseIsMadeHasTheMachineStartAgain) {
  const SweepRun run = sweep({"files", "--jobs", "2", "--target", "menus", "--file",
                              "BOOT/COMMON.PAK", "--no-words"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.failures.empty()) << run.out;
  EXPECT_EQ(summary_count(run.summary, "runs"), 3) << run.summary;
}

// The keyed level's world file is the drawn level's. A run of the keyed level alone sweeps it
// there, and counts its cases as run for the level it leaves out; with the drawn level in the run
// they are the drawn level's.
TEST_F(SweepProgram, ARunOfOneLevelSweepsAndCountsWhatItLeftToLevelsItDoesNotRun) {
  const SweepRun alone = sweep({"files", "--jobs", "2", "--target", "keyed", "--file",
                                "LEVELS/L01.WLD", "--no-words"});
  EXPECT_EQ(alone.status, 0) << alone.out;
  EXPECT_EQ(summary_count(alone.summary, "run-for-an-earlier-level-not-swept"), 3) << alone.summary;
  EXPECT_EQ(summary_count(alone.summary, "not-run-swept-in-an-earlier-level"), 0) << alone.summary;
  EXPECT_EQ(summary_count(alone.summary, "runs"), 3) << alone.summary;
  const SweepRun both = sweep({"files", "--jobs", "2", "--target", "drawn", "--target", "keyed",
                               "--file", "LEVELS/L01.WLD", "--no-words"});
  EXPECT_EQ(both.status, 0) << both.out;
  EXPECT_EQ(summary_count(both.summary, "run-for-an-earlier-level-not-swept"), 0) << both.summary;
  EXPECT_EQ(summary_count(both.summary, "not-run-swept-in-an-earlier-level"), 3) << both.summary;
  EXPECT_EQ(summary_count(both.summary, "runs"), 3) << both.summary;
}

// `--keep` with a folder named from where the sweep starts keeps the failed run's standard error
// there (the runs are made in folders of their own).
TEST_F(SweepProgram, AFailedRunsStandardErrorIsKeptInARelativeFolder) {
  const std::string plant = std::string("read0:") + PLANTED_FILE + ":" + PLANTED_AT + ":" +
                            PLANTED_VALUE + ":" + PLANTED_ENTRY;
  const SweepRun run = sweep({"files", "--jobs", "2", "--target", "drawn", "--file", PLANTED_FILE,
                              "--words", "404:408", "--plant", plant, "--keep", "kept/runs"});
  ASSERT_EQ(run.failures.size(), 1u) << run.out;
  const std::filesystem::path folder = std::filesystem::absolute("kept/runs");
  const size_t at = run.failures[0].find(" (kept: " + folder.string() + "/");
  ASSERT_NE(at, std::string::npos) << run.failures[0];
  const std::string path = run.failures[0].substr(at + 8, run.failures[0].size() - at - 9);
  std::stringstream kept;
  kept << std::ifstream(path).rdbuf();
  EXPECT_NE(kept.str().find("[null] load of 4 bytes at 00000000 by guest::game_keytable_populate"),
            std::string::npos)
      << path << ":\n" << kept.str();
}

// A sweep stopped partway and started again with its journal goes on where it stopped: the
// chunks the journal ends run again, those it holds (a failure among them) do not, and the sweep
// says what one run of it says. A journal is not taken up by a sweep of other cases.
TEST_F(SweepProgram, ASweepStartedAgainWithItsJournalGoesOnWhereItStopped) {
  const std::string plant = std::string("read0:") + PLANTED_FILE + ":" + PLANTED_AT + ":" +
                            PLANTED_VALUE + ":" + PLANTED_ENTRY;
  const std::vector<std::string> command = {"files", "--target", "drawn", "--file", PLANTED_FILE, "--words",
                                            "404:408", "--plant", plant, "--chunk", "4"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = command;
    args.insert(args.end(), more.begin(), more.end());
    return sweep(args);
  };
  const auto before_time = [](const std::string& summary) { return summary.substr(0, summary.find(", time ")); };
  const auto lines_of = [](const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const auto chunks = [](const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("C\t") && std::count(l.begin(), l.end(), '\t') == 6;
    });
  };

  const SweepRun whole = with({"--jobs", "2", "--journal", "whole.journal"});
  ASSERT_EQ(whole.failures.size(), 1u) << whole.out;
  const std::vector<std::string> journal = lines_of("whole.journal");
  const long long all_chunks = chunks(journal);
  ASSERT_GE(all_chunks, 4) << whole.summary;

  // Stopped after the failed chunk's line and in the middle of a failure's line (a chunk's first
  // line; the first chunk's line is left out too when the failed one is the last).
  const size_t failed = size_t(std::find_if(journal.begin(), journal.end(),
                                            [](const std::string& l) { return l.starts_with("F\t"); }) -
                               journal.begin());
  ASSERT_LT(failed, journal.size());
  size_t end = failed;
  while (end < journal.size() && !journal[end].starts_with("C\t")) ++end;
  std::vector<std::string> cut(journal.begin(), journal.begin() + std::ptrdiff_t(end + 1));
  if (chunks(cut) == all_chunks) cut.erase(std::find_if(cut.begin(), cut.end(), [](const std::string& l) {
    return l.starts_with("C\t");
  }));
  ASSERT_LT(chunks(cut), all_chunks);
  {
    std::ofstream out("cut.journal");
    for (const std::string& l : cut) out << l << "\n";
    out << journal[failed].substr(0, journal[failed].size() / 2);  // a line cut short
  }
  const SweepRun again = with({"--jobs", "1", "--journal", "cut.journal"});
  EXPECT_EQ(again.status, whole.status) << again.out;
  EXPECT_EQ(again.failures, whole.failures) << again.out;
  EXPECT_EQ(before_time(again.summary), before_time(whole.summary)) << again.summary << "\n" << whole.summary;
  EXPECT_EQ(summary_count(again.summary, "sittings"), 2) << again.summary;
  // Each chunk ran once over the two sittings.
  EXPECT_EQ(chunks(lines_of("cut.journal")), all_chunks);

  // Started once more, it runs nothing and says the same.
  const SweepRun done = with({"--jobs", "2", "--journal", "cut.journal"});
  EXPECT_EQ(done.failures, whole.failures) << done.out;
  EXPECT_EQ(before_time(done.summary), before_time(whole.summary)) << done.summary;
  EXPECT_EQ(chunks(lines_of("cut.journal")), all_chunks);
  // Its workers' time by target holds the journal's chunks' time.
  {
    std::stringstream err;
    err << std::ifstream("sweep.err").rdbuf();
    const std::string said = "[sweep] worker seconds by target: drawn ";
    const size_t at = err.str().find(said);
    ASSERT_NE(at, std::string::npos) << err.str();
    double kept = 0;
    for (const std::string& l : lines_of("cut.journal"))
      if (l.starts_with("C\t")) kept += std::strtod(l.substr(l.rfind('\t') + 1).c_str(), nullptr);
    EXPECT_GE(std::strtoll(err.str().c_str() + at + said.size(), nullptr, 10), std::llround(kept))
        << err.str();
  }

  std::vector<std::string> other = command;
  other[6] = "408:40c";
  other.insert(other.end(), {"--jobs", "2", "--journal", "whole.journal"});
  const SweepRun refused = sweep(other);
  EXPECT_EQ(refused.status, 2) << refused.out;
  std::stringstream err;
  err << std::ifstream("sweep.err").rdbuf();
  EXPECT_NE(err.str().find("a journal of another sweep"), std::string::npos) << err.str();
}

// The heap sweep's unmodified run of every level, the reference its runs are told from: no
// failure, and each heap's blocks counted.
TEST_F(SweepProgram, EachLevelsRunWithNoBlockRefusedGivesNoFailure) {
  const SweepRun run = sweep({"heap", "--checks", "--jobs", "2", "--target", "all"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.failures.empty()) << run.out;
  EXPECT_TRUE(run.summary.starts_with("heap sweep: targets 21 (drawn drawn-shot texts scenes "
                                      "scene-records keyed front-end menus game-state cameras "
                                      "controllers effects particles world systems classes data machines types models lives), "
                                      "allocations "))
      << run.out;
  EXPECT_NE(run.summary.find("failures 0"), std::string::npos) << run.out;
  EXPECT_EQ(run.summary.find("bottom 0,"), std::string::npos) << "the engine heap's blocks";
  // A level's movie takes blocks of the movie arena, the movie system's set-up one of the IOP
  // heap, and its play blocks in a frame.
  for (const char* none : {"movie 0,", "iop 0,", "frames 0,"}) {
    EXPECT_EQ(run.summary.find(none), std::string::npos) << none << " in " << run.summary;
  }
}

// Loads whose blocks the heap refused: the cameras level's page map (its load then opens fewer
// files, sends fewer command batches and runs the frame clocks' update less often) and the classes
// level's packs (fewer files, fewer SIF calls). The level played again starts from a fresh
// machine's clocks and numbers its files, calls and batches from where a fresh machine's does: it
// stamps its kind slots and file slots alike, and ends in a fresh machine's state.
TEST_F(SweepProgram, ALoadCutShortLeavesTheNextLevelAFreshMachinesClocksAndSerials) {
  struct Case {
    const char* target;
    const char* blocks;
    long long runs;
  };
  for (const Case& k : {Case{"cameras", "15:17", 2}, Case{"classes", "6:7", 1}}) {
    SCOPED_TRACE(k.target);
    const SweepRun run = sweep({"heap", "--jobs", "2", "--target", k.target, "--heap", "bottom",
                                "--blocks", k.blocks});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.failures.empty()) << run.out;
    EXPECT_EQ(summary_count(run.summary, "runs"), k.runs) << run.summary;
    // Compared: no run's load again starts at another guest time (the count is said when not 0).
    EXPECT_EQ(summary_count(run.summary, "state-not-compared-at-another-time"), -1) << run.summary;
  }
}

// A plant in the resource classes' shared entry (called for each resource object of the level's
// pack), in the run where the drawn level's 28th block of the engine heap's bottom (a data table's
// record) answers none: of the runs of blocks 27 to 31, whose others pass, that run alone fails,
// with the block, the routine that asked for it, the fault and the routine the line names.
TEST_F(SweepProgram, AFaultPlantedAfterOneRefusedBlockIsTheOneFailureTheSweepPrints) {
  for (const PlantCase& p : PLANTS) {
    if (!p.heap) continue;  // the file sweep's own
    SCOPED_TRACE(p.kind);
    const SweepRun run = sweep({"heap", "--jobs", "2", "--target", "drawn", "--heap", "bottom",
                                "--blocks", "27:32", "--plant",
                                std::string(p.kind) + ":bottom:28:" + PLANTED_ENTRY});
    EXPECT_EQ(run.status, 1) << run.out;
    ASSERT_EQ(run.failures.size(), 1u) << run.out;
    const std::string want = std::string("drawn bottom 28 load 304 guest::table_load_begin ") +
                             p.faults + " " + p.routine + " | ";
    EXPECT_TRUE(run.failures[0].starts_with(want)) << run.failures[0] << "\nnot " << want;
    const std::string line = std::string(p.kind) == "read0"
                                 ? "[null] load of 4 bytes at 00000010 by " + std::string(POPULATE)
                             : std::string(p.kind) == "spin" ? std::string("without its end, in ") + POPULATE
                                                             : std::string(p.line);
    EXPECT_NE(run.failures[0].find(line), std::string::npos) << run.failures[0];
    EXPECT_NE(run.summary.find("swept 5, runs 5, "), std::string::npos) << run.summary;
    EXPECT_EQ(summary_count(run.summary, "failures"), 1) << run.summary;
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

// A word of the IOP command module that differs from a fresh machine's: the largest batch count,
// a statistic of the whole run, is set aside; its neighbour, the buffer being filled, is said by
// the name the module gives it. So are the glow pass's sizes, kept from its first call of the run,
// and not the word behind them.
class SweepState : public test::GuestTest {};

TEST_F(SweepState, WordsOfNoLaterUseAreSetAsideAndTheWordsAfterThemNamed) {
  std::string why;
  sweep::MachineState* fresh = sweep::state_shared(&why);
  ASSERT_NE(fresh, nullptr) << why;
  sweep::state_take(fresh);
  struct Case {
    u32 word;
    std::string said;  // empty: no difference
  };
  const Case cases[] = {
      {guest::iop_layout::IOPCMD_MAX_COUNT_AT, ""},
      {guest::iop_layout::IOPCMD_INDEX_AT,
       "word 003ec878 (IOPCMD_INDEX_AT (guest/system/iop_layout.h), the program image) is "},
      {guest::L_W2, ""},
      {guest::L_Y0_DONE, ""},
      {guest::L_Y0_DONE + 4, "word 0039a068 ("},
      // The sorted draw's work arrays, and the view matrix after them.
      {sweep::guest_symbol_address("SD_RAM_A"), ""},
      {sweep::guest_symbol_address("SD_VIEW_MATRIX") - 4, ""},
      {sweep::guest_symbol_address("SD_VIEW_MATRIX"), "word 0040c400 (SD_VIEW_MATRIX "},
      // The wave surfaces' capture header, and their elements after it.
      {guest::I_CAPTURE, ""},
      {guest::I_CAPTURE + guest::SURFACE_HEADER_BYTES - 4, ""},
      {guest::I_ELEMENTS, "word 00547680 (I_ELEMENTS "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const u32 was = get_u32(c.word);
    put_u32(c.word, was + 4);
    const std::string d = sweep::state_difference(*fresh, 0);
    if (c.said.empty()) {
      EXPECT_EQ(d, "");
    } else {
      EXPECT_NE(d.find(c.said), std::string::npos) << d;
    }
    put_u32(c.word, was);
  }
  sweep::state_unshare(fresh);
}

// Which of the command channel's two batches is being filled turns at each send, as the count of
// batches sent (handed over) does: a level that sent one batch fewer leaves the next its batches
// in each other's places. As the next level starts, between batches, the two trade places with
// the index and its state is a fresh machine's; with a batch still out nothing is moved.
TEST_F(SweepState, TheCommandBatchesTradePlacesWithTheirIndex) {
  using namespace guest::iop_layout;
  const u32 a = IOPCMD_BASE + IOPCMD_BATCH0, b = a + IOPCMD_BATCH_BYTES;
  const u32 sent = IOPCMD_BASE + IOPCMD_SENT;
  host::clock_use_manual(1000);  // the run's next level starts at the fresh machine's time
  for (bool out : {false, true}) {
    SCOPED_TRACE(out);
    put_u32(IOPCMD_INDEX_AT, 0);
    put_words(a, {1, 2, 0x24, 0xc});
    put_words(b, {0, 0, 0, 0});
    put_u32(sent, 6);
    put_u32(IOPCMD_ACKED_AT, 6);
    std::string why;
    sweep::MachineState* fresh = sweep::state_shared(&why);
    ASSERT_NE(fresh, nullptr) << why;
    sweep::state_take(fresh);
    sweep::Handover h;
    sweep::handover_take(&h);
    // The run: one batch fewer sent, its record in the other batch.
    put_u32(IOPCMD_INDEX_AT, 1);
    put_words(a, {0, 0, 0, 0});
    put_words(b, {1, 2, 0x24, 0xc});
    put_u32(sent, 5);
    put_u32(IOPCMD_ACKED_AT, out ? 4 : 5);
    ASSERT_TRUE(sweep::handover_join(h));
    if (out) put_u32(IOPCMD_ACKED_AT, 6);  // (its count is the fresh machine's, the batch not)
    const std::string d = sweep::state_difference(*fresh, 0);
    if (out) {
      EXPECT_NE(d, "");
      EXPECT_EQ(get_u32(IOPCMD_INDEX_AT), 1u);
      EXPECT_EQ(get_u32(b), 1u);
    } else {
      EXPECT_EQ(d, "");
      EXPECT_EQ(get_u32(a + 8), 0x24u);
      EXPECT_EQ(get_u32(b + 8), 0u);
    }
    sweep::state_unshare(fresh);
  }
  host::clock_use_real();
}

// A run's child compares with a fresh machine's state only the pages of RAM it wrote and those its
// worker's differ on (sweep_state.cpp): a word it changed is found, and so is one the worker had
// changed before the fork, also after an earlier fork had worked the worker's pages out; a state
// a child took anew is compared as it is now; a page written back to what it held is the fresh
// machine's; a child that forked (its pages shared again) still finds what it wrote. Each run is
// a real fork of this process.
TEST_F(SweepState, ARunFindsWhatItAndItsWorkerChangedOnThePagesItComparesOnly) {
  // Every page of RAM one of this process's own, as a machine that ran leaves it (a page never
  // touched is compared in every run).
  for (size_t at = 0; at < RAM_SIZE; at += 4096) {
    volatile u8* byte = g_ram + at;
    *byte = *byte;
  }
  std::string why;
  sweep::MachineState* fresh = sweep::state_shared(&why);
  ASSERT_NE(fresh, nullptr) << why;
  sweep::state_take(fresh);
  enum class Who { CHILD, WORKER, STATE_ANEW, CHILD_WRITES_BACK, CHILD_THAT_FORKED };
  const auto taken_in_a_child = [fresh](const std::function<void()>& before) {
    const sweep::Failure f = sweep::run_in_child([&] {
      before();
      sweep::state_take(fresh);
    });
    EXPECT_EQ(f.faults, "") << f.line;
  };
  struct Case {
    const char* what;
    Who who;
    u32 word;  // in the engine heap, each on a page of its own
  };
  const Case cases[] = {
      {"the child's store", Who::CHILD, 0x01000104},
      {"the worker's store before the fork", Who::WORKER, 0x01100208},
      {"a store of the child that took the state anew", Who::STATE_ANEW, 0x01180008},
      {"a store written back", Who::CHILD_WRITES_BACK, 0x0120030c},
      {"the store of a child that forked", Who::CHILD_THAT_FORKED, 0x01300410},
  };
  sweep::state_difference(*fresh, 0);  // in this process, which forked nothing: every page
  const u32 every_page = sweep::state_pages_compared();
  u32 most_compared = 0, forked_compared = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 was = get_u32(c.word);
    if (c.who == Who::WORKER) put_u32(c.word, was ^ 0x40);
    if (c.who == Who::STATE_ANEW) taken_in_a_child([&] { put_u32(c.word, was ^ 0x40); });
    // The child's finding, as its one fault's line: "<difference>|<first word>|<pages compared>".
    const sweep::Failure f = sweep::run_in_child([&] {
      pid_t held = -1;
      if (c.who != Who::WORKER && c.who != Who::STATE_ANEW) put_u32(c.word, was ^ 0x40);
      if (c.who == Who::CHILD_WRITES_BACK) put_u32(c.word, was);
      if (c.who == Who::CHILD_THAT_FORKED) {
        held = fork();  // it shares the child's pages until it is killed
        if (held == 0) {
          prctl(PR_SET_PDEATHSIG, SIGKILL);
          for (;;) pause();
        }
      }
      u32 first = 0;
      const std::string d = sweep::state_difference(*fresh, 0, &first);
      const u32 pages = sweep::state_pages_compared();
      if (held > 0) kill(held, SIGKILL);
      sweep::run::fault(sweep::Fault::FIXTURE, "-",
                        d + "|" + std::to_string(first) + "|" + std::to_string(pages));
    });
    if (c.who == Who::WORKER) put_u32(c.word, was);
    if (c.who == Who::STATE_ANEW) taken_in_a_child([] {});
    const size_t bar = f.line.rfind('|'), word_bar = f.line.rfind('|', bar - 1);
    ASSERT_NE(word_bar, std::string::npos) << f.line;
    const std::string difference = f.line.substr(0, word_bar);
    const u32 first = u32(std::stoul(f.line.substr(word_bar + 1, bar - word_bar - 1)));
    if (c.who == Who::CHILD_WRITES_BACK) {
      EXPECT_EQ(difference, "");
      EXPECT_EQ(first, 0u);
    }
    const u32 compared = u32(std::stoul(f.line.substr(bar + 1)));
    if (c.who == Who::CHILD_THAT_FORKED) forked_compared = compared;
    else most_compared = std::max(most_compared, compared);
    if (c.who != Who::CHILD_WRITES_BACK) {
      char said[80];
      std::snprintf(said, sizeof said, "in 1 place, the first: word %08x (", c.word);
      EXPECT_NE(difference.find(said), std::string::npos) << difference;
      EXPECT_EQ(first, c.word);
    }
  }
  sweep::state_unshare(fresh);
  // The shortcut itself: a child compared few of the pages of the state's regions, but the one
  // that forked compared them all.
  EXPECT_GT(every_page, 7000u);
  EXPECT_EQ(forked_compared, every_page);
  if (!sweep::state_pages_tracked()) GTEST_SKIP() << "this kernel does not track the pages a process writes";
  EXPECT_LT(most_compared, 16u);
}

// A frame's picture compared where it lies in GS memory says what comparing a picture taken of it
// says: each shown circuit's registers and the bytes of its span (the second's held after the
// first's), and nothing of GS memory outside them.
class SweepPictures : public test::GuestTest {};

TEST_F(SweepPictures, APictureComparedWhereItLiesSaysWhatThePictureTakenSays) {
  const auto dispfb = [](u32 fbp) { return u64(fbp) | u64(10) << 9; };  // 640 pixels wide, 32-bit
  constexpr u64 DISPLAY = u64(639) << 32 | u64(63) << 44;              // 640 by 64
  gs_priv.pmode.store(3);
  gs_priv.smode2.store(0);
  gs_priv.dispfb1.store(dispfb(0));
  gs_priv.display1.store(DISPLAY);
  gs_priv.dispfb2.store(dispfb(0x100));
  gs_priv.display2.store(DISPLAY);
  u8* vram = reinterpret_cast<u8*>(vram_base());
  for (u32 i = 0; i < VRAM_BYTES; ++i) vram[i] = u8((i * 2654435761u) >> 24);  // no two spans alike
  const auto fresh = std::make_unique<sweep::Picture>(), now = std::make_unique<sweep::Picture>();
  sweep::picture_take(fresh.get());
  ASSERT_GT(fresh->bytes[0], 0u);
  ASSERT_GT(fresh->from[1], fresh->from[0] + fresh->bytes[0]);
  const u32 end = fresh->from[1] + fresh->bytes[1];
  ASSERT_LT(end, VRAM_BYTES);
  struct Case {
    const char* what;
    std::function<void()> change;  // made, then made again to undo it
    bool same;
  };
  const Case cases[] = {
      {"nothing", [] {}, true},
      {"a byte of the first circuit's span", [&] { vram[fresh->from[0] + 100] ^= 1; }, false},
      {"the second circuit's last byte", [&] { vram[end - 1] ^= 1; }, false},
      {"a byte between the spans", [&] { vram[fresh->from[0] + fresh->bytes[0]] ^= 1; }, true},
      {"a byte past both", [&] { vram[end] ^= 1; }, true},
      {"the second circuit's base", [&] { gs_priv.dispfb2.store(gs_priv.dispfb2.load() ^ 1); }, false},
      {"the first circuit off", [] { gs_priv.pmode.store(gs_priv.pmode.load() ^ 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    sweep::picture_take(now.get());
    EXPECT_EQ(sweep::picture_same(*now, *fresh), c.same);
    EXPECT_EQ(sweep::picture_shows(*fresh), c.same);
    c.change();
  }
}

}  // namespace sweep_test
