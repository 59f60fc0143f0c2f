// The native sweep as a user runs it (tarvek_sweep natives, beside this program), on the drawn
// level: a native that does what it should with every value gives no failure; a fault planted in
// a native for one value of one argument is the one failure the sweep prints, with the native,
// the argument, the value, the fault and the routine the line names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/guest_fixture.h"
#include "tests/sweep/sweep_program.h"

namespace native_sweep_test {

using sweep_test::SweepRun;

SweepRun natives(std::vector<std::string> args) {
  args.insert(args.begin(), "natives");
  return sweep_test::sweep_program(TARVEK_SWEEP_PROGRAM, args);
}

class NativeSweepProgram : public testing::Test {
  test::ScratchDir scratch_;
};

// The random integer in a range: two integers, each given 0, -1, 0x7fffffff, 1, 2, -2, 0x8000,
// 0xffff and 0x10000 (the object values are no integer's), and its call with both sound; none
// fails.
constexpr char SOUND_NATIVE[] = "nat_random_int_range";

TEST_F(NativeSweepProgram, ASoundNativeGivesNoFailure) {
  const SweepRun run = natives({"--jobs", "2", "--target", "drawn", "--native", SOUND_NATIVE});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.failures.empty()) << run.out;
  EXPECT_NE(run.summary.find("targets 1 (drawn), natives 1, methods 0, sound-calls 1, "
                             "arguments 2, values 26, not-run-null-as-0 2, "
                             "not-run-number-as-object 6, not-run-object-as-number 0"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(sweep_test::summary_count(run.summary, "runs"), 19) << run.summary;
  EXPECT_EQ(sweep_test::summary_count(run.summary, "failures"), 0) << run.summary;
}

// A stand-in over the native reads the word at 0 when its second argument (cell 1) is
// 0x7fffffff: of the native's runs only that one fails, and its line says so.
TEST_F(NativeSweepProgram, AFaultPlantedForOneValueIsTheOneFailureTheSweepPrints) {
  const SweepRun run = natives({"--jobs", "2", "--target", "drawn", "--native", SOUND_NATIVE,
                                "--plant", std::string(SOUND_NATIVE) + ":1:7fffffff"});
  EXPECT_EQ(run.status, 1) << run.out;
  ASSERT_EQ(run.failures.size(), 1u) << run.out;
  const std::string want = std::string("drawn native ") + SOUND_NATIVE + " 1 0x7fffffff null-page ";
  EXPECT_TRUE(run.failures[0].starts_with(want)) << run.failures[0] << "\nnot " << want;
  EXPECT_NE(run.failures[0].find("[null] load of 4 bytes at 00000000"), std::string::npos)
      << run.failures[0];
  EXPECT_EQ(sweep_test::summary_count(run.summary, "runs"), 19) << run.summary;
  EXPECT_EQ(sweep_test::summary_count(run.summary, "failures"), 1) << run.summary;
}

// Natives whose calls reach game data the levels plant for them (the registry's effect objects'
// table, the weapon pieces' table, the flow controller's value, the camera director's modifier
// nodes' applies, the message box's class, placements and listeners): their call with every
// argument sound ends no run and leaves the level as the unmodified run does.
TEST_F(NativeSweepProgram, SoundCallsOfNativesOnPlantedTablesGiveNoFailure) {
  for (const char* native : {"effnative_create", "effnative_create_persistent",
                             "nat_effect_on_view", "wpool_native_take", "nat_flow_set_value",
                             "nat_flow_get_value", "nat_ctrl_add_node_a", "nat_ctrl_add_node_b",
                             "nat_msgbox_open", "nat_msgbox_close"}) {
    const SweepRun run =
        natives({"--jobs", "2", "--target", "drawn", "--native", native, "--sound"});
    EXPECT_EQ(run.status, 0) << native << "\n" << run.out;
    EXPECT_TRUE(run.failures.empty()) << native << "\n" << run.out;
    EXPECT_NE(run.summary.find("natives 1, "), std::string::npos) << native << ": " << run.summary;
    EXPECT_EQ(sweep_test::summary_count(run.summary, "runs"), 1) << native << ": " << run.summary;
    EXPECT_EQ(sweep_test::summary_count(run.summary, "failures"), 0) << native << ": " << run.summary;
  }
}

// Methods of the level of every class whose bodies call through operations that the classes'
// tables leave empty (the game data no document gives: the scriptable object's refresh and
// property setter, the large object's and the breakable props' operations, the controlled
// object's queries, the enable's notice): their calls with every argument sound leave each such
// operation out and end no run. (The large object family's Init reaches its class's own
// initialisation, with the keys the level holds.)
TEST_F(NativeSweepProgram, SoundCallsOfMethodsThroughEmptyTableSlotsGiveNoFailure) {
  std::vector<std::string> args = {"--jobs", "2", "--target", "classes", "--sound"};
  for (const char* method :
       {"native_obj_set_position", "native_obj_set_property", "lobj_native_slot72",
        "lobj_native_slot12", "lobj_native_slot200", "st06_native_phase0", "st16_set_i208",
        "st16_reset_matrix", "st35_native_bind", "st34_native_reset_state", "st43_setup",
        "st02_restore", "st06_native_set_b4825"})
    args.insert(args.end(), {"--native", method});
  const SweepRun run = natives(args);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.failures.empty()) << run.out;
  EXPECT_NE(run.summary.find("natives 0, methods 78, sound-calls 78, "), std::string::npos)
      << run.summary;
  EXPECT_NE(run.summary.find("runs 78, failures 0"), std::string::npos) << run.summary;
}

// The large object's Init on each living object of the level of every class (its twelve classes
// of the large object's family): its two keys are the keys of the resource the level holds for
// the object's class, in the probe and in every run, and only its name is swept (1 + 9 runs each);
// the keys of no resource would stop the thread for good, as the game does, which is no fault.
// None of its runs fails or is cut off.
TEST_F(NativeSweepProgram, TheLargeObjectsInitIsGivenTheKeysTheLevelHolds) {
  const SweepRun run =
      natives({"--jobs", "2", "--target", "classes", "--native", "lobj_native_slot72"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.failures.empty()) << run.out;
  EXPECT_NE(run.summary.find("natives 0, methods 12, sound-calls 12, arguments 36, "),
            std::string::npos)
      << run.summary;
  EXPECT_EQ(sweep_test::summary_count(run.summary, "runs"), 120) << run.summary;
  EXPECT_EQ(sweep_test::summary_count(run.summary, "failures"), 0) << run.summary;
}

// The native that sets the level's result word with a sound number ends the level (its phase
// goes on to the next): the sweep leaves that level as one that played on, and none of the
// native's runs fails for the leave. (A run may fail for what else its value does: 2 ends the
// level into the level-end menu, whose class table's open operation the levels' game data does not
// plant, and the play phase calls through it.)
TEST_F(NativeSweepProgram, ANativeThatEndsTheLevelIsNotFailedForItsLeave) {
  const SweepRun run = natives({"--jobs", "2", "--target", "drawn", "--native", "nat_set_app_mode"});
  EXPECT_NE(run.summary.find("natives 1, "), std::string::npos) << run.summary;
  EXPECT_EQ(sweep_test::summary_count(run.summary, "runs"), 10) << run.summary;
  for (const std::string& f : run.failures) {
    EXPECT_EQ(f.find("left for the menus"), std::string::npos) << f;
    EXPECT_EQ(f.find("the main loop ended"), std::string::npos) << f;
    EXPECT_EQ(f.find(" - sound "), std::string::npos) << f;
  }
  EXPECT_LE(run.failures.size(), 1u) << run.out;
}

}  // namespace native_sweep_test
