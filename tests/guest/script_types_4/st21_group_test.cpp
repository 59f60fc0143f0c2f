// ScriptType21: construction, joining and leaving the group (with the enable and disable the
// first and last member bring), the per-frame events by member value, the queries and natives,
// teardown and the binder.
#include "guest/script_types_4/st21.h"
#include "guest/world/world.h"
#include "tests/guest/script_types_4/st21_fixture.h"

namespace types4_test {
namespace st21_group_test {

// Guest addresses for the test objects. Each component lies 0x1000 past its object, so the fields
// planted for one do not run into the other.
constexpr u32 A = 0x610000, B = 0x620000, C = 0x630000, COMP_A = 0x611000, COMP_B = 0x621000,
              COMP_C = 0x631000, PLAIN = 0x640000, OTHER_GROUP = 0x650000;
// Entry points of the group's natives. They take their arguments from the script's argument cells
// and push their results, so the tests call them through native() and read answers with pushed().
// LINKED and GAP are called with group 0 because they need no group.
constexpr u32 ADD = 0x2ac480, REMOVE = 0x2ac590, CLEAR = 0x2ac6d0, GET_COUNT = 0x2ac750,
              GET_MEMBER = 0x2ac760, GET_INDEX = 0x2ac7e0, SET_VALUE = 0x2ac820,
              LINKED = 0x2ac880, GAP = 0x2ac950;

// St21Test::SetUp constructs S21_GROUP afresh, so each test starts with an empty, disabled group.
// Joining and leaving go through the natives, and native() also checks that every argument was
// popped.
class St21GroupTest : public St21Test {
 protected:
  void add(u32 o) { native(ADD, {arg(o)}); }
  void remove(u32 o) { native(REMOVE, {arg(o)}); }
  bool enabled() { return get_u8(S21_GROUP + SCRIPTABLE_ENABLED) != 0; }
  // The members in table order (entries below the count).
  std::vector<u32> members() {
    std::vector<u32> out;
    // Trusts the count in guest memory, so it must not be called after a test has planted a bad
    // count.
    for (u32 i = 0; i < count(); ++i) out.push_back(member_at(i));
    return out;
  }
  // (member, event id) of each event operation called, in order.
  std::vector<std::pair<u32, u32>> events() {
    std::vector<std::pair<u32, u32>> out;
    for (const T4Op& k : ops_at(ST21_SLOT_EVENT)) out.push_back({k.object, k.a1});
    // Drops every recorded operation, not just the events, so the next call reports only what
    // happened since this one.
    ops.clear();
    return out;
  }
};

TEST_F(St21GroupTest, ConstructorGivesAnEmptyDisabledGroup) {
  // A non-zero fill shows which words the constructor really writes. The table keeps the pattern,
  // so entries at or past the count hold garbage and must not be read as members.
  for (u32 k = 0; k < ST21_BYTES; k += 4) put_u32(OTHER_GROUP + k, 0xa5a5a5a5);
  EXPECT_EQ(call<u32>(0x2ac070, OTHER_GROUP), OTHER_GROUP);
  EXPECT_EQ(get_u32(OTHER_GROUP + GOBJ_VTABLE), ST21_VTABLE);
  EXPECT_EQ(get_u32(OTHER_GROUP + GOBJ_DESCRIPTOR), ST21_CLASS);
  EXPECT_EQ(get_u32(OTHER_GROUP + ST21_ELEMENT), 0u);
  EXPECT_EQ(get_u32(OTHER_GROUP + ST21_COUNT), 0u);
  EXPECT_EQ(get_u8(OTHER_GROUP + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(OTHER_GROUP + SCRIPTABLE_INSTANCE), 0u);
  EXPECT_EQ(get_u32(OTHER_GROUP + ST21_TABLE), 0xa5a5a5a5u) << "the table is not cleared";
}

TEST_F(St21GroupTest, TheFirstMemberEnablesTheGroupAndLinksBack) {
  add(large(A, COMP_A));
  EXPECT_EQ(members(), (std::vector<u32>{A}));
  EXPECT_EQ(value_at(0), 0u);
  // large() planted 0xdead in this word, so reading the group's address proves that joining wrote
  // the link.
  EXPECT_EQ(get_u32(COMP_A + ST21_COMPONENT_GROUP), S21_GROUP);
  EXPECT_TRUE(enabled());
  EXPECT_NE(get_u32(S21_GROUP + ST21_ELEMENT), 0u);
  EXPECT_EQ(elements_used(), 1u);
  // A second member finds the group enabled: no second element.
  add(large(B, COMP_B));
  EXPECT_EQ(members(), (std::vector<u32>{A, B}));
  EXPECT_EQ(elements_used(), 1u);
}

TEST_F(St21GroupTest, BadMembersAreIgnored) {
  add(large(A, COMP_A));
  put_u32(S21_GROUP + ST21_TABLE + 4, 7);  // A's value survives a second add
  put_u32(PLAIN + GOBJ_DESCRIPTOR, CLASS_SCRIPTABLE);
  put_u32(PLAIN + ST21_MEMBER_COMPONENT, COMP_C);
  // Three reasons for refusal: A is already a member, PLAIN is not a large object, and 0 is no
  // object. Re-adding A must not rewrite its entry, since a new entry starts with value 0 and the
  // 7 would be lost.
  for (u32 o : {A, PLAIN, 0u}) {
    SCOPED_TRACE(o);
    add(o);
    EXPECT_EQ(members(), (std::vector<u32>{A}));
    EXPECT_EQ(value_at(0), 7u);
  }
  EXPECT_EQ(get_u32(COMP_C + ST21_COMPONENT_GROUP), 0u) << "no link for a refused object";
}

TEST_F(St21GroupTest, AMemberWithoutAComponentJoinsUnlinked) {
  add(large(A, 0));
  EXPECT_EQ(members(), (std::vector<u32>{A}));
  EXPECT_TRUE(enabled());
}

TEST_F(St21GroupTest, ANinthMemberIsRefused) {
  std::vector<u32> eight;
  for (u32 i = 0; i < 8; ++i) eight.push_back(large(0x690100 + 0x2000 * i, 0x691100 + 0x2000 * i));
  for (u32 o : eight) add(o);
  EXPECT_EQ(members(), eight);
  // Entries take 8 bytes, so the ninth begins at table + 64. The marker shows whether a refused
  // add wrote there.
  put_u32(S21_GROUP + ST21_TABLE + 8 * 8, 0x5555);  // the ninth entry the allocation holds
  add(large(C, COMP_C));
  EXPECT_EQ(count(), 8u);
  EXPECT_EQ(get_u32(S21_GROUP + ST21_TABLE + 8 * 8), 0x5555u);
  // Still the value large() planted: a refused object must not be linked to a group that does not
  // hold it.
  EXPECT_EQ(get_u32(COMP_C + ST21_COMPONENT_GROUP), 0xdeadu);
  // A count the class never writes counts as full, and scans stay inside the table.
  put_u32(S21_GROUP + ST21_COUNT, 0x7fffffff);
  add(large(C, COMP_C));
  EXPECT_EQ(get_u32(S21_GROUP + ST21_TABLE + 8 * 8), 0x5555u);
  // C is in no entry, so a search trusting the count would run far past the table; the answer must
  // still be -1.
  EXPECT_EQ(call<s32>(0x2ac200, S21_GROUP, C), -1);
}

TEST_F(St21GroupTest, RemovingTheMiddleMemberMovesTheLastDown) {
  for (u32 o : {large(A, COMP_A), large(B, COMP_B), large(C, COMP_C)}) add(o);
  native(SET_VALUE, {1, 22});
  native(SET_VALUE, {2, 33});
  // Before this the entries are A 0, B 22, C 33. The last entry is copied over index 1 and the
  // count drops to 2, leaving A 0, C 33. Member order is therefore not kept, and an index taken
  // before a removal may name another member afterwards.
  remove(B);
  EXPECT_EQ(members(), (std::vector<u32>{A, C}));
  EXPECT_EQ(value_at(1), 33u) << "the value moves with its member";
  EXPECT_EQ(get_u32(COMP_B + ST21_COMPONENT_GROUP), 0u);
  EXPECT_EQ(get_u32(COMP_A + ST21_COMPONENT_GROUP), S21_GROUP);
  remove(B);  // no member any more
  remove(PLAIN);
  EXPECT_EQ(members(), (std::vector<u32>{A, C}));
  remove(A);
  EXPECT_TRUE(enabled());
  remove(C);
  EXPECT_EQ(count(), 0u);
  EXPECT_FALSE(enabled()) << "the last member leaving disables the group";
  EXPECT_EQ(get_u32(S21_GROUP + ST21_ELEMENT), 0u);
  EXPECT_EQ(elements_used(), 0u);
}

TEST_F(St21GroupTest, ClearUnlinksAndDisablesButKeepsTheEntries) {
  for (u32 o : {large(A, COMP_A), large(B, 0)}) add(o);
  native(CLEAR, {});
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(get_u32(COMP_A + ST21_COMPONENT_GROUP), 0u);
  EXPECT_EQ(member_at(1), B) << "entries stay";
  EXPECT_FALSE(enabled());
  EXPECT_EQ(elements_used(), 0u);
  // An empty group is not disabled by a clear.
  call<void>(0x2ac110, S21_GROUP);
  ASSERT_TRUE(enabled());
  native(CLEAR, {});
  EXPECT_TRUE(enabled());
  EXPECT_EQ(elements_used(), 1u);
}

TEST_F(St21GroupTest, EachFrameTheScriptRunsAndValuesOneToFiveSendEvents) {
  // The callback constant names the update as a plain member function.
  put_words(ST21_CALLBACK, {0, 0xffffffff, 0x2ac330});
  // The event id is 238 plus the value, so 1 gives 239 and 5 gives 243. The values 0, 6 and -1 lie
  // just outside the range at either end and must send nothing.
  const s32 values[8] = {1, 2, 3, 4, 5, 0, 6, -1};
  std::vector<u32> objects;
  for (u32 i = 0; i < 8; ++i) {
    objects.push_back(large(0x690100 + 0x2000 * i, 0));
    add(objects.back());
    native(SET_VALUE, {i, u32(values[i])});
  }
  // The group's own script, which its update runs (the members joined by the instances of the
  // script before it).
  counting_script(S21_GROUP, {ST21_FN_UPDATE});
  ops.clear();
  // Reaches the update through the pool element the group took when its first member enabled it.
  // The later direct call bypasses the pool.
  pool188_frame(ctx, UPDSUB_POOL, 0.5f);
  EXPECT_EQ(script_calls(), 1u);
  const std::vector<std::pair<u32, u32>> want = {
      {objects[0], 239}, {objects[1], 240}, {objects[2], 241}, {objects[3], 242}, {objects[4], 243}};
  EXPECT_EQ(events(), want);
  call<void>(0x2ac330, S21_GROUP, 0.5f);
  EXPECT_EQ(script_calls(), 2u);
  EXPECT_EQ(events(), want) << "the same events every update";
}

TEST_F(St21GroupTest, QueriesAnswerByMember) {
  for (u32 o : {large(A, COMP_A), large(B, COMP_B)}) add(o);
  native(SET_VALUE, {1, u32(-4)});
  struct Case {
    u32 object;
    s32 index, value;
  };
  // A non-member's value reads 0, the same as that of a member never given one, so only the index
  // tells them apart.
  for (const Case k : {Case{A, 0, 0}, Case{B, 1, -4}, Case{C, -1, 0}, Case{0, -1, 0}}) {
    SCOPED_TRACE(k.object);
    EXPECT_EQ(call<s32>(0x2ac200, S21_GROUP, k.object), k.index);
    EXPECT_EQ(call<s32>(0x2ac240, S21_GROUP, k.object), k.value);
    native(GET_INDEX, {arg(k.object)});
    EXPECT_EQ(pushed(), (std::vector<u32>{u32(k.index)}));
  }
  native(GET_COUNT, {});
  EXPECT_EQ(pushed(), (std::vector<u32>{2}));
}

TEST_F(St21GroupTest, ValuesAndInstancesOnlyWithinTheCount) {
  for (u32 o : {large(A, COMP_A), large(B, COMP_B)}) add(o);
  put_u32(A + SCRIPTABLE_INSTANCE, S21_INSTANCES + 0x1140);
  put_u32(B + SCRIPTABLE_INSTANCE, S21_INSTANCES + 0x1280);
  put_u32(S21_GROUP + ST21_TABLE + 8 * 2 + 4, 0x77);  // the stale entry past the count
  // With two members, 2 is the first index past the end, and -1 would address the 8 bytes before
  // the table. A read out of range still pushes one cell, 0.
  for (s32 i : {2, -1}) {
    native(SET_VALUE, {u32(i), 9});
    native(GET_MEMBER, {u32(i)});
    EXPECT_EQ(pushed(), (std::vector<u32>{0})) << i;
  }
  EXPECT_EQ(get_u32(S21_GROUP + ST21_TABLE + 8 * 2 + 4), 0x77u);
  EXPECT_EQ(value_at(0), 0u);
  EXPECT_EQ(value_at(1), 0u);
  native(GET_MEMBER, {1});
  // The native pushes the reference cell of the member's script instance, not the object's
  // address: here 0x1280 + 0x40 = 0x12c0.
  EXPECT_EQ(pushed(), (std::vector<u32>{ref(S21_INSTANCES + 0x1280)}));
  native(SET_VALUE, {0, 5});
  EXPECT_EQ(value_at(0), 5u);
}

TEST_F(St21GroupTest, TheLinkedInstanceOfALargeObject) {
  constexpr u32 LINKED_OBJ = 0x660000;
  put_u32(LINKED_OBJ + SCRIPTABLE_INSTANCE, S21_INSTANCES + 0x1300);
  put_u32(PLAIN + GOBJ_DESCRIPTOR, CLASS_SCRIPTABLE);
  // With a recorded table, a mistaken query to PLAIN would show up in the asked count.
  put_u32(PLAIN + GOBJ_VTABLE, S21_MEMBER_TABLE);
  const u32 CELL = ref(S21_INSTANCES + 0x1300);
  struct Case {
    u32 object, linked, linked_class, cell;
    size_t asked;
  };
  // The large() call in the first row runs while the array is built, so A is a large object for
  // the later rows too.
  const Case cases[] = {
      {large(A, 0), LINKED_OBJ, CLASS_SCRIPTABLE, CELL, 1},
      {A, LINKED_OBJ, LO_CLASS, CELL, 1},           // a large object is scriptable too
      {A, LINKED_OBJ, CLASS_GAME_OBJECT, 0, 1},      // not scriptable
      {A, 0, CLASS_SCRIPTABLE, 0, 1},                // nothing linked
      {PLAIN, LINKED_OBJ, CLASS_SCRIPTABLE, 0, 0},   // not a large object: not asked
      {0, LINKED_OBJ, CLASS_SCRIPTABLE, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.object);
    put_u32(LINKED_OBJ + GOBJ_DESCRIPTOR, k.linked_class);
    answers[ST21_SLOT_LINKED] = k.linked;
    ops.clear();
    native(LINKED, {arg(k.object)}, 0);
    EXPECT_EQ(pushed(), (std::vector<u32>{k.cell}));
    EXPECT_EQ(ops_at(ST21_SLOT_LINKED).size(), k.asked);
  }
}

TEST_F(St21GroupTest, TheGapLessBothRadii) {
  constexpr u32 DEF_A = 0x612000, DEF_B = 0x622000;
  large(A, 0);
  large(B, 0);
  put_u32(A + LO_DEFINITION, DEF_A);
  put_u32(B + LO_DEFINITION, DEF_B);
  put_f32(DEF_A + LODEF_RADIUS, 1.0f);
  put_f32(DEF_B + LODEF_RADIUS, 2.0f);
  put_u32(PLAIN + GOBJ_DESCRIPTOR, CLASS_SCRIPTABLE);
  put_u32(PLAIN + LO_DEFINITION, DEF_B);  // no large object: its radius does not count
  struct Case {
    u32 a, b;
    test::Vec4 pa, pb;
    f32 gap;
  };
  // The first row is a 6-8-10 triangle: 10 - 1 - 2 = 7. A missing object gives 0, which a pair
  // that just touches would give as well. The distances are whole numbers because the result is
  // compared bit for bit.
  const Case cases[] = {
      {A, B, {0, 0, 0, 1}, {6, 8, 0, 1}, 7.0f},
      {A, B, {1, 1, 1, 1}, {1, 1, 3, 1}, -1.0f},  // overlapping: negative, not clamped
      {A, PLAIN, {0, 0, 0, 1}, {0, 0, 10, 1}, 9.0f},
      {A, 0, {0, 0, 0, 1}, {0, 0, 10, 1}, 0.0f},
      {0, B, {0, 0, 0, 1}, {0, 0, 10, 1}, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gap);
    put_vec4(A + LO_POSITION, k.pa);
    // For a missing second object the position goes to B, so nothing is written near address 0.
    put_vec4((k.b != 0 ? k.b : B) + LO_POSITION, k.pb);
    native(GAP, {arg(k.a), arg(k.b)}, 0);
    EXPECT_EQ(pushed(), (std::vector<u32>{F(k.gap)}));
  }
}

TEST_F(St21GroupTest, TeardownGivesTheElementBackAndKeepsTheMembers) {
  call<void>(0x2ac0c0, S21_GROUP);  // never enabled: nothing to give back
  EXPECT_EQ(elements_used(), 0u);
  add(large(A, COMP_A));
  ASSERT_EQ(elements_used(), 1u);
  // Teardown is not a clear: only the pool element goes, while the count, the entries and the
  // component's pointer to the group all remain.
  call<void>(0x2ac0c0, S21_GROUP);
  EXPECT_EQ(elements_used(), 0u);
  EXPECT_EQ(get_u32(S21_GROUP + ST21_ELEMENT), 0u);
  EXPECT_EQ(members(), (std::vector<u32>{A}));
  EXPECT_EQ(get_u32(COMP_A + ST21_COMPONENT_GROUP), S21_GROUP);
}

TEST_F(St21GroupTest, TheBinderRegistersNineMethodsWhileAnImageIsLoaded) {
  // The expected addresses come from the ST21 tables, not from the constants above.
  expect_binder(0x2ac9b0, ST21_INVOKERS, ST21_MEMBERS, ST21_METHOD_COUNT);
}

}  // namespace st21_group_test
}  // namespace types4_test
