// What the game asks of a large object: alive or not, its state kinds, the component state's
// parameters, its matrices, side value and rank; restoring it.
#include "guest/script_types_1/script_types_1.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {
namespace {

// Three separate guest addresses, so a test can give the object's runner and its component
// different states. STATE is used for the runner, COMP_STATE for the component, and ENTRIES for
// the component's table of pointers to data entries.
constexpr u32 STATE = 0x720100, COMP_STATE = 0x721200, ENTRIES = 0x721300;

class LobjQueries : public LobjTest {
 protected:
  // The vtable words go in after the base set-up, so they replace whatever it leaves there. OBJ2
  // needs one too, since it plays the partner and the target object.
  void SetUp() override {
    LobjTest::SetUp();
    put_u32(OBJ + LO_VTABLE, LO_VTABLE_ADDRESS);
    put_u32(OBJ2 + LO_VTABLE, LO_VTABLE_ADDRESS);
  }
  // The object's component in a state of `kind` whose data entry is ENTRY (index 2).
  void component_state(u32 kind, bool driven = true) {
    put_u32(OBJ + LO_COMPONENT, COMPONENT);
    put_u32(COMPONENT + LOC_STATE, COMP_STATE);
    // The second word is the index into the entry table. Entries are four-byte pointers, so index
    // 2 is read at ENTRIES + 8, which is where ENTRY is stored below.
    put_words(COMP_STATE, {0, 2, kind});
    put_u32(COMPONENT + LOC_ENTRIES, ENTRIES);
    put_u32(ENTRIES + 8, ENTRY);
    // Whether the component drives the object is asked through a virtual slot, so it is given as a
    // canned answer and not as a field in memory.
    answers[{OBJ, LO_SLOT_COMPONENT_DRIVEN}] = driven ? 1 : 0;
  }
};

TEST_F(LobjQueries, AliveNeedsHealthAndALivingState) {
  struct Case {
    s32 health;
    bool runner;
    u32 state, kind, alive;
  };
  // Kinds 13 and 14 make the object not alive even with health 5, while 12 does not. Health of 0
  // or below decides alone, whatever the state.
  for (const Case& k : std::vector<Case>{{5, false, 0, 0, 1},
                                         {5, true, STATE, 14, 0},
                                         {5, true, STATE, 13, 0},
                                         {5, true, STATE, 12, 1},
                                         {5, true, 0, 0, 1},  // no current state: health decides
                                         {0, true, STATE, 2, 0},
                                         {-3, false, 0, 0, 0}}) {
    // The trace number joins health and kind: 5 and 14 print as 514, -3 and 0 as -300. The two
    // rows with health 5 and kind 0 both print 500.
    SCOPED_TRACE(k.health * 100 + s32(k.kind));
    put_u32(OBJ + LO_VITALITY + VITAL_HEALTH, u32(k.health));
    put_u32(OBJ + LO_RUNNER, k.runner ? RUNNER : 0);
    put_u32(RUNNER + LORUNNER_STATE, k.state);
    put_u32(STATE + LOSTATE_KIND, k.kind);
    EXPECT_EQ(call<u32>(0x174890, OBJ), k.alive);
    // The state kind does not depend on health: the row with health 0 still answers 2. It is 0
    // without a runner or without a current state.
    EXPECT_EQ(call<u32>(0x176010, OBJ), k.runner && k.state != 0 ? k.kind : 0u);
  }
}

// The partner is reached through the object's model: the word at MO_WORD_2180 names OBJ2, whose
// own component lies 0x400 above the first. A restart has to act on both components.
TEST_F(LobjQueries, ComponentKindsAndTheRestartOfKind14) {
  EXPECT_EQ(call<u32>(0x175e50, OBJ), 0u);  // no component
  EXPECT_EQ(call<u32>(0x172a70, OBJ), 0u);
  component_state(13);
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u32(MODEL + MO_WORD_2180, OBJ2);
  put_u32(OBJ2 + LO_COMPONENT, COMPONENT + 0x400);
  const u32 runner_vt = 0x725000;
  // Both components get the same chain, at the same distances: the owner record at +0x100, its
  // state list at +0x180, and the first state record at +0x1c0. The restart is expected to pass on
  // that last address.
  for (u32 comp : {COMPONENT, COMPONENT + 0x400u}) {
    put_u32(comp + LOC_RUNNER_PART, runner_vt);
    put_u32(comp + LOC_OWNER_RECORD, comp + 0x100);
    put_u32(comp + 0x100 + LOC_OWNER_STATES, comp + 0x180);
    put_u32(comp + 0x180, comp + 0x1c0);  // the first state record
  }
  // Calls through the runner vtable are recorded in ops from here on, so the empty list after the
  // kind 13 call really means that neither runner was touched.
  recorders(runner_vt, 0x0e8000);
  call(0x175ea0, OBJ);  // kind 13: nothing, to the partner neither
  EXPECT_TRUE(ops.empty());
  // Just the kind word changes, so the different outcome of the next restart can come from nothing
  // else.
  put_u32(COMP_STATE + LOSTATE_KIND, 14);
  EXPECT_EQ(call<u32>(0x176000, OBJ), 14u);
  EXPECT_EQ(call<u32>(0x175e50, OBJ), 1u);
  call(0x175ea0, OBJ);
  ASSERT_EQ(ops.size(), 4u);
  for (u32 i = 0; i < 2; ++i) {
    // The recorded object is the runner part inside the component, not the component itself.
    // Taking LOC_RUNNER_PART off again gives the component, and adding 0x1c0 gives its first state
    // record. The object's own component comes first, then the partner's.
    const u32 part = (i == 0 ? COMPONENT : COMPONENT + 0x400) + LOC_RUNNER_PART;
    EXPECT_EQ(ops[2 * i].object, part);
    EXPECT_EQ(ops[2 * i].slot, LORUNNER_SLOT_START);
    EXPECT_EQ(ops[2 * i].a[0], part - LOC_RUNNER_PART + 0x1c0);
    EXPECT_EQ(ops[2 * i + 1].slot, LORUNNER_SLOT_SET);
    EXPECT_EQ(ops[2 * i + 1].a[0], 0u);
  }
  // 20 and 23 sit just outside the accepted pair and pin both ends of the range.
  for (auto [kind, expected] : std::vector<std::pair<u32, u32>>{{21, 1}, {22, 1}, {20, 0}, {23, 0}}) {
    put_u32(COMP_STATE + LOSTATE_KIND, kind);
    EXPECT_EQ(call<u32>(0x172a70, OBJ), expected) << kind;
  }
}

TEST_F(LobjQueries, OverrideKeepsThePreviousParameters) {
  for (u32 kind : {21u, 22u}) {
    SCOPED_TRACE(kind);
    component_state(kind);
    // Kinds 21 and 22 keep their override blocks at different places in the same entry. Within a
    // block, the flag byte is at +0, a word that the override resets at +4, the previous target at
    // +8 and the previous value at +12.
    const u32 at = kind == 21 ? LOENTRY_OVERRIDE21 : LOENTRY_OVERRIDE22;
    put_u32(ENTRY + LOENTRY_TARGET, 0x1234);
    put_f32(ENTRY + LOENTRY_VALUE, 1.0f);
    // Starts at 99 so that the reset to 0 can be seen.
    put_u32(ENTRY + at + 4, 99);
    // The old pair 0x1234 and 1.0 must be saved before 0xabcd and 2.5 overwrite it. The two
    // queries at the end of the loop then read the new pair.
    call(0x172ac0, OBJ, 0xabcdu, 1u, 2.5f);
    EXPECT_EQ(get_u32(ENTRY + LOENTRY_TARGET), 0xabcdu);
    EXPECT_EQ(get_f32(ENTRY + LOENTRY_VALUE), 2.5f);
    EXPECT_EQ(get_u8(ENTRY + at), 1);
    EXPECT_EQ(get_u32(ENTRY + at + 4), 0u);
    EXPECT_EQ(get_u32(ENTRY + at + 8), 0x1234u);
    EXPECT_EQ(get_f32(ENTRY + at + 12), 1.0f);
    EXPECT_EQ(call<f32>(0x172bb0, OBJ), 2.5f);
    EXPECT_EQ(call<u32>(0x172c50, OBJ), 0xabcdu);
  }
  // Not driven by the component, or another kind: no override, zero answers.
  for (auto [kind, driven] : std::vector<std::pair<u32, bool>>{{21, false}, {20, true}}) {
    // The first case has an accepted kind but no driving component, the second a driving component
    // but the wrong kind, so each condition is shown to be needed by itself.
    component_state(kind, driven);
    // A nonzero target makes the 0 answer below a refusal and not an empty field. The entry's
    // value is likewise still 2.5 from the loop above, yet the query must answer 0.
    put_u32(ENTRY + LOENTRY_TARGET, 7);
    call(0x172ac0, OBJ, 0xabcdu, 1u, 2.5f);
    EXPECT_EQ(get_u32(ENTRY + LOENTRY_TARGET), 7u);
    EXPECT_EQ(call<f32>(0x172bb0, OBJ), 0.0f);
    EXPECT_EQ(call<u32>(0x172c50, OBJ), 0u);
  }
}

TEST_F(LobjQueries, ComponentValueAndTargetObject) {
  // There is nothing to compare here: the step passes if the call returns with no component set.
  call(0x173dc0, OBJ, 5u);  // no component: nothing
  component_state(1);
  put_u32(COMPONENT + LOC_SCRIPT, 0);
  // The words after the first start as 7 and 8, so the zeros expected below show that setting the
  // value also clears its two neighbours.
  put_words(COMPONENT + 16, {0, 7, 8});
  call(0x173dc0, OBJ, 5u);
  EXPECT_EQ(get_u32(COMPONENT + 16), 5u);
  EXPECT_EQ(get_u32(COMPONENT + 20), 0u);
  EXPECT_EQ(get_u32(COMPONENT + 24), 0u);
  // With no target link the answer is 0. Once a link exists, the answer is the object word inside
  // it, not the address of the link.
  EXPECT_EQ(call<u32>(0x1737e0, OBJ), 0u);
  put_u32(OBJ + LO_TARGET_LINK, 0x726000);
  put_u32(0x726000 + LO_TARGET_LINK_OBJECT, OBJ2);
  EXPECT_EQ(call<u32>(0x1737e0, OBJ), OBJ2);
}

TEST_F(LobjQueries, WorldMatrixFromTheFirstBoneLiftedByTheDefinition) {
  model(0);
  put_u32(OBJ + LO_MODEL, MODEL);
  // An identity bone leaves the object's matrix as it is, so the expected height is simply 30 +
  // 1.5 = 31.5, with x and y unchanged.
  put_mat4(BONES, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_mat4(OBJ + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  put_u32(OBJ + LO_DEFINITION, DEF);
  put_f32(DEF + LODEF_HEIGHT_OFFSET, 1.5f);
  // Both entry points must give the same matrix. They take the output first and the object second,
  // the reverse of 0x174c30.
  for (u32 entry : {0x16c9c0u, 0x16c8c0u}) {
    call(entry, OUT, OBJ);
    EXPECT_EQ(get_mat4(OUT)[3], (Vec4{10, 20, 31.5f, 1}));
    EXPECT_EQ(get_mat4(OUT)[1], (Vec4{0, 1, 0, 0}));
  }
  // A model of another kind: the first socket record as it stands; no definition, no lift.
  model(2);
  // The object's matrix still has the translation 10, 20, 30, so getting 4, 5, 6 shows that it is
  // not applied on this path.
  put_mat4(SOCKETS, {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  put_u32(OBJ + LO_DEFINITION, 0);
  call(0x16c9c0, OUT, OBJ);
  EXPECT_EQ(get_mat4(OUT), (Mat4{{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}}));
}

TEST_F(LobjQueries, ComponentMatrixFromTheStateOrTheObject) {
  put_mat4(OBJ + LO_MATRIX, {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}});
  // When the component does not drive the object, the whole object matrix is copied, fourth column
  // included.
  component_state(21, false);
  call(0x174c30, OBJ, OUT);
  EXPECT_EQ(get_mat4(OUT), get_mat4(OBJ + LO_MATRIX));
  component_state(21, true);
  // The fourth column of the output is filled beforehand with 7, 8, 9, 6, and the fourth component
  // of each source vector is 50. The result must keep the former and show no 50, because three
  // floats are written per row.
  put_mat4(OUT, {{{0, 0, 0, 7}, {0, 0, 0, 8}, {0, 0, 0, 9}, {0, 0, 0, 6}}});
  put_vec4(ENTRY + LOENTRY_AXES, {1, 0, 0, 50});
  put_vec4(ENTRY + LOENTRY_AXES + 16, {0, 0, 1, 50});
  put_vec4(ENTRY + LOENTRY_AXES + 32, {0, -1, 0, 50});
  put_vec4(ENTRY + LOENTRY_ORIGIN, {3, 4, 5, 50});
  call(0x174c30, OBJ, OUT);
  EXPECT_EQ(get_mat4(OUT), (Mat4{{{1, 0, 0, 7}, {0, 0, 1, 8}, {0, -1, 0, 9}, {3, 4, 5, 6}}}));
  put_u32(OBJ + LO_DEFINITION, DEF);
  put_u32(DEF + LODEF_SIDE, 2);
  EXPECT_EQ(call<u32>(0x16c8b0, OBJ), 2u);
  // A name that found no definition record: the side it loaded, 0.
  put_u32(OBJ + LO_DEFINITION, 0);
  EXPECT_EQ(call<u32>(0x16c8b0, OBJ), 0u);
}

TEST_F(LobjQueries, RankAgainstTheDefinitionThresholds) {
  put_u32(OBJ + LO_DEFINITION, DEF);
  // Five thresholds are followed by six values, 101 to 106. Level 30 passes 10, 20 and the 0, then
  // stops at 40: rank 4, value 104. Level 60 passes all five and takes the last value, 106.
  put_words(DEF + LODEF_THRESHOLDS, {10, 20, 0, 40, 50, 101, 102, 103, 104, 105, 106});
  struct Case {
    s32 level;
    u32 bonus, rank, value, result;
  };
  // The last two rows show the bonus: it raises the rank once all thresholds are passed, 5 + 2 =
  // 7, but leaves rank 1 alone at level 5. In both rows the value is 0.
  for (const Case& k : std::vector<Case>{{0, 0, 0, 0, 0},
                                         {5, 0, 1, 101, 0},
                                         {20, 0, 2, 102, 0},  // equal stops there
                                         {30, 0, 4, 104, 0},  // a threshold of 0 is passed
                                         {60, 0, 5, 106, 1},
                                         {60, 2, 7, 0, 1},
                                         {5, 1, 1, 0, 0}}) {
    SCOPED_TRACE(k.level);
    put_u32(OBJ + LO_RANK, u32(k.level));
    // Both outputs start as 0xeeee, so the zeros of the first row must have been written by the
    // call.
    put_words(OUT, {0xeeee, 0xeeee});
    EXPECT_EQ(call<u32>(0x176030, OBJ, k.bonus, OUT, OUT + 4), k.result);
    EXPECT_EQ(get_u32(OUT), k.rank);
    EXPECT_EQ(get_u32(OUT + 4), k.value);
  }
}

TEST_F(LobjQueries, RestoreRefillsHealthAndKeepsPresentEffects) {
  model(0);
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u32(OBJ + LO_DEFINITION, DEF);
  put_words(DEF + LODEF_EFFECT_A, {5, 6});
  const u32 v = OBJ + LO_VITALITY;
  // The current amount is followed by its maximum, so health goes from 1 to 9 and the counter from
  // 0 to 4.
  put_words(v + VITAL_HEALTH, {1, 9});
  put_words(v + VITAL_COUNTER, {0, 4});
  put_f32(v + VITAL_LEVEL, 0.5f);
  put_u32(OBJ + LO_ATTACHMENTS + 8, 0x727000);
  put_u32(0x727000 + ST14_LEVEL, 0);
  put_u32(OBJ + LO_EFFECT_A, 77);  // already there
  // This named float is what the restore slot must receive as its argument.
  named_float(NREC_F120, 3.0f);
  call(0x1760f0, OBJ);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_RESTORE).at(0).f, 3.0f);
  EXPECT_EQ(get_u32(v + VITAL_HEALTH), 9u);
  EXPECT_EQ(get_u32(v + VITAL_COUNTER), 4u);
  EXPECT_EQ(get_f32(v + VITAL_LEVEL), 0.0f);
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{31});
  EXPECT_EQ(get_u32(0x727000 + ST14_LEVEL), 1u) << "the attachment is raised again";
  // The registry has no record free: the missing effect stays 0, the present one is kept.
  EXPECT_EQ(get_u32(OBJ + LO_EFFECT_A), 77u);
  EXPECT_EQ(get_u32(OBJ + LO_EFFECT_B), 0u);
}

TEST_F(LobjQueries, SmallSetters) {
  call(0x176260, OBJ, 2.5f);
  EXPECT_EQ(get_f32(OBJ + LO_ATTACH_TIMER), 2.5f);
  call(0x176300, OBJ);
  // Without a definition the field gets -1. With one, it takes the definition's own number.
  EXPECT_EQ(get_f32(OBJ + LO_DEF_F472), -1.0f);
  put_u32(OBJ + LO_DEFINITION, DEF);
  put_f32(DEF + LODEF_F472, 0.75f);
  call(0x176300, OBJ);
  EXPECT_EQ(get_f32(OBJ + LO_DEF_F472), 0.75f);
  // 0x81 becomes 0x85: bit 2 is added, while bits 0 and 7, already set, must survive.
  put_u8(OBJ + LO_F488, 0x81);
  call(0x177550, OBJ);
  EXPECT_EQ(get_u8(OBJ + LO_F488), 0x85);
}

}  // namespace
}  // namespace lobj_test
