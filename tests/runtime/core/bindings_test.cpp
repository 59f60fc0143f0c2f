// The binding step: slots of the game's tables bound to translated functions by the words the
// tables hold, tables the run-time builds from a parent's words, and what refuses a binding.
#include <algorithm>
#include <string>
#include <vector>

#include "guest/kind_objects/kind_objects.h"
#include "runtime/core/bindings.h"
#include "runtime/core/owned_memory.h"
#include "runtime/core/startup.h"
#include "tests/support/guest_fixture.h"

namespace bindings_test {

// Code the planted tables point into; words that no registration knows.
constexpr u32 CODE = 0x00250000, CODE_END = 0x00260000;
constexpr u32 TABLE = 0x00390000, OTHER_TABLE = 0x00390100;

// Bodies that leave a mark in v0.
void body_a(GuestContext& c) { reg_set_u32(c, R_V0, 0xa); }
void body_b(GuestContext& c) { reg_set_u32(c, R_V0, 0xb); }
void body_c(GuestContext& c) { reg_set_u32(c, R_V0, 0xc); }

class BindingsTest : public test::GuestTest {
 protected:
  // Runs the step over the given declarations with CODE as the executable's code; what it
  // printed.
  std::string bind(const std::vector<const GuestBuiltTable*>& tables,
                   const std::vector<const GuestSlot*>& slots,
                   const std::vector<const GuestTableParent*>& parents = {}) {
    guest_code_clear();
    guest_code_add(CODE, CODE_END);
    testing::internal::CaptureStderr();
    guest_bind_tables_from(tables.data(), u32(tables.size()), slots.data(), u32(slots.size()),
                           parents.data(), u32(parents.size()));
    return testing::internal::GetCapturedStderr();
  }
  u32 v0_of(u32 address) { return call<u32>(address); }
  static size_t lines(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }
};

TEST_F(BindingsTest, SlotBindsTheWordItsTableHolds) {
  put_vtable(TABLE, {CODE + 0x10, CODE + 0x20, CODE + 0x30});
  const GuestSlot a{TABLE, 4, body_a, "body_a"}, b{TABLE, 8, body_b, "body_b"};
  EXPECT_EQ(bind({}, {&a, &b}), "");
  EXPECT_EQ(v0_of(CODE + 0x20), 0xau);
  EXPECT_EQ(v0_of(CODE + 0x30), 0xbu);
  EXPECT_TRUE(guest_function_exists(CODE + 0x20));
  EXPECT_NE(guest_function_find(CODE + 0x30), nullptr);
  EXPECT_FALSE(guest_function_exists(CODE + 0x10));  // a slot nothing declares stays unbound
  // A second run starts again from the tables as they are now.
  put_u32(TABLE + 4, CODE + 0x40);
  bind({}, {&a});
  EXPECT_FALSE(guest_function_exists(CODE + 0x20));
  EXPECT_EQ(v0_of(CODE + 0x40), 0xau);
  EXPECT_FALSE(guest_function_exists(CODE + 0x30));
}

// Each refused word prints one line and binds nothing; the others bind.
TEST_F(BindingsTest, RefusedWords) {
  const u32 registered = guest_function_table[0].start;
  const std::string registered_name = guest_function_names[0];
  put_vtable(TABLE, {CODE + 0x10, 0, 0x00300000, registered});
  const GuestSlot first{TABLE, 0, body_a, "body_a"}, zero{TABLE, 4, body_b, "zero"},
      outside{TABLE, 8, body_b, "outside"}, on_entry{TABLE, 12, body_b, "on_entry"};
  guest_code_clear();
  guest_code_add(CODE, CODE_END);
  guest_code_add(registered, registered + 4);  // the registered entry is code of the executable
  testing::internal::CaptureStderr();
  const GuestSlot* const slots[] = {&first, &zero, &outside, &on_entry};
  guest_bind_tables_from(nullptr, 0, slots, 4);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines(out), 3u) << out;
  EXPECT_NE(out.find("[bind] zero: slot +4 of table 0x00390000 holds 0: not bound"), std::string::npos) << out;
  EXPECT_NE(out.find("[bind] outside: slot +8 of table 0x00390000 holds 0x00300000, outside the "
                     "executable's code: not bound"), std::string::npos) << out;
  EXPECT_NE(out.find("on_entry: slot +12 of table 0x00390000 holds 0x"), std::string::npos) << out;
  EXPECT_NE(out.find("where " + registered_name + " is"), std::string::npos) << out;
  EXPECT_EQ(v0_of(CODE + 0x10), 0xau);
  EXPECT_EQ(guest_function_find(registered), guest_function_table[0].fn);
  EXPECT_FALSE(guest_function_exists(0x00300000));
}

// A word that bindings of two functions claim (in one table or in two, a slot named by offset
// or by another table's entry) says so on one line and binds neither, whatever their order;
// the same function claiming it through a second table is no conflict, and the other words bind.
TEST_F(BindingsTest, AWordTwoFunctionsClaimBindsNeither) {
  put_vtable(TABLE, {CODE + 0x10, CODE + 0x10, 0, CODE + 0x30});
  put_vtable(OTHER_TABLE, {CODE + 0x10, CODE + 0x40});
  const GuestSlot a{TABLE, 0, body_a, "body_a"}, a_again{OTHER_TABLE, 0, body_a, "body_a"},
      b{TABLE, 4, body_b, "body_b"}, free{TABLE, 12, body_b, "free"};
  for (const auto& order : {std::vector<const GuestSlot*>{&a, &a_again, &b, &free},
                            std::vector<const GuestSlot*>{&b, &free, &a_again, &a}}) {
    guest_code_clear();
    guest_code_add(CODE, CODE_END);
    testing::internal::CaptureStderr();
    guest_bind_tables_from(nullptr, 0, order.data(), u32(order.size()));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(out), 1u) << out;
    const std::string pair = order[0] == &a ? "body_a and body_b" : "body_b and body_a";
    EXPECT_NE(out.find("[bind] " + pair + " claim 0x00250010 ("), std::string::npos) << out;
    EXPECT_NE(out.find("): neither is bound\n"), std::string::npos) << out;
    EXPECT_FALSE(guest_function_exists(CODE + 0x10));
    EXPECT_EQ(v0_of(CODE + 0x30), 0xbu);
    EXPECT_EQ(guest_bindings_list().size(), 1u);
  }
  // A slot named by the entry another table holds there (+4 of OTHER_TABLE holds CODE + 0x40)
  // meets a slot named by its offset.
  put_u32(TABLE + 4, CODE + 0x50);
  const GuestSlot at_4{TABLE, 4, body_a, "at_4"}, found{TABLE, guest_slot_holding(OTHER_TABLE, CODE + 0x40), body_b, "found"};
  const std::string out = bind({}, {&at_4, &found});
  EXPECT_EQ(lines(out), 1u) << out;
  EXPECT_NE(out.find("[bind] at_4 and found claim 0x00250050 (slot +4 of table 0x00390000, slot +4 of table "
                     "0x00390000): neither is bound"), std::string::npos) << out;
  EXPECT_FALSE(guest_function_exists(CODE + 0x50));
}

// Claims of two functions on one word that are a class's and its ancestor's, at one slot of
// their tables, are the subclass keeping its parent's operation there: the ancestor's function
// binds, with one line naming the subclass's. Ancestry follows the declared parents and a built
// table's parent, however far. Claims not in one line of descent (unrelated tables, siblings
// without their parent's claim, a loop of parents, two functions at one table) or at different
// slots bind neither. A class overrides a slot only where its word differs from each ancestor's
// there: a subclass's declaration on a slot that holds an ancestor's word binds nothing, with one
// line naming the ancestor, whether or not the ancestor declares the slot (the kind objects'
// tables: Kind0Object's and Kind3Object's over KindObject's); with a word of its own it binds.
TEST_F(BindingsTest, ASubclassTableKeepingItsParentsWordBindsTheParentsOperation) {
  constexpr u32 PARENT = TABLE, CHILD = OTHER_TABLE, GRANDCHILD = 0x00390200, SIBLING = 0x00390300;
  constexpr u32 OVER_BUILT = 0x00390400, LONE = 0x00390500, LOOP_A = 0x00390600, LOOP_B = 0x00390700;
  constexpr u32 WORD = CODE + 0x10, OWN_WORD = CODE + 0x20;
  // The kind objects' tables and their slots of the start and the deflection.
  constexpr u32 KOB = guest::KOB_VTABLE_ADDRESS, KOB0 = guest::KOB0_VTABLE_ADDRESS;
  constexpr u32 KOB3 = guest::KOB3_VTABLE_ADDRESS;
  constexpr u32 START = guest::KOB_SLOT_START, DEFLECT = guest::KOB_SLOT_DEFLECT;
  const u32 built = owned::BUILT_TABLES;
  const GuestBuiltTable built_child{built, PARENT, 16, "built_child"};
  const GuestTableParent child{CHILD, PARENT, "CHILD"}, grandchild{GRANDCHILD, CHILD, "GRANDCHILD"},
      sibling{SIBLING, PARENT, "SIBLING"}, over_built{OVER_BUILT, built, "OVER_BUILT"},
      loop_a{LOOP_A, LOOP_B, "LOOP_A"}, loop_b{LOOP_B, LOOP_A, "LOOP_B"},
      kob0{KOB0, KOB, "KOB0"}, kob3{KOB3, KOB, "KOB3"};
  enum Who { BASE, SUB, OTHER, NONE };  // body_a, body_b, body_c; NONE: the word, no declaration
  struct Claim {
    u32 table, offset;
    Who who;
    u32 word = WORD;
  };
  struct Case {
    const char* what;
    std::vector<Claim> claims;
    u32 mark;  // v0 of the body bound at WORD; 0: WORD binds none
    std::string line;
  };
  const std::string neither = "[bind] base and sub claim 0x00250010 (slot +8 of table 0x00390000, ";
  const Case cases[] = {
      {"parent and child", {{PARENT, 8, BASE}, {CHILD, 8, SUB}}, 0xa,
       "[bind] sub: table 0x00390100 keeps the word of its ancestor 0x00390000 at +8 (0x00250010): "
       "base is bound\n"},
      {"the child declared first", {{CHILD, 8, SUB}, {PARENT, 8, BASE}}, 0xa,
       "[bind] sub: table 0x00390100 keeps the word of its ancestor 0x00390000 at +8 (0x00250010): "
       "base is bound\n"},
      {"a grandchild through the declared chain", {{GRANDCHILD, 8, SUB}, {PARENT, 8, BASE}}, 0xa,
       "[bind] sub: table 0x00390200 keeps the word of its ancestor 0x00390000 at +8 (0x00250010): "
       "base is bound\n"},
      {"a grandchild through a built table", {{PARENT, 8, BASE}, {OVER_BUILT, 8, SUB}}, 0xa,
       "[bind] sub: table 0x00390400 keeps the word of its ancestor 0x00390000 at +8 (0x00250010): "
       "base is bound\n"},
      {"the child's operation kept by the grandchild", {{CHILD, 8, SUB}, {GRANDCHILD, 8, OTHER}}, 0xb,
       "[bind] other: table 0x00390200 keeps the word of its ancestor 0x00390100 at +8 (0x00250010): "
       "sub is bound\n"},
      {"two subclasses under their parent's claim",
       {{CHILD, 8, SUB}, {PARENT, 8, BASE}, {SIBLING, 8, OTHER}}, 0xa,
       "[bind] sub, other: tables 0x00390100, 0x00390300 keep the word of their ancestor 0x00390000 "
       "at +8 (0x00250010): base is bound\n"},
      {"the parent's operation claimed through the child too",
       {{PARENT, 8, BASE}, {CHILD, 8, BASE}, {GRANDCHILD, 8, SUB}}, 0xa,
       "[bind] sub: table 0x00390200 keeps the word of its ancestor 0x00390000 at +8 (0x00250010): "
       "base is bound\n"},
      {"siblings without their parent's claim", {{CHILD, 8, SUB}, {SIBLING, 8, OTHER}}, 0,
       "[bind] sub and other claim 0x00250010 (slot +8 of table 0x00390100, slot +8 of table "
       "0x00390300): neither is bound\n"},
      {"a table of no declared parent", {{PARENT, 8, BASE}, {LONE, 8, SUB}}, 0,
       neither + "slot +8 of table 0x00390500): neither is bound\n"},
      {"parent and child at different slots", {{PARENT, 8, BASE}, {CHILD, 12, SUB}}, 0,
       neither + "slot +12 of table 0x00390100): neither is bound\n"},
      {"two functions in one slot of the parent", {{PARENT, 8, BASE}, {PARENT, 8, SUB}, {CHILD, 8, OTHER}}, 0,
       neither + "slot +8 of table 0x00390000): neither is bound\n"
       "[bind] other: slot +8 of table 0x00390100 holds 0x00250010, as its ancestor 0x00390000 "
       "does there: not bound\n"},
      {"a loop of parents", {{LOOP_A, 8, BASE}, {LOOP_B, 8, SUB}}, 0,
       "[bind] base and sub claim 0x00250010 (slot +8 of table 0x00390600, slot +8 of table "
       "0x00390700): neither is bound\n"},
      {"the child keeping its parent's word where only the child declares the slot",
       {{PARENT, 8, NONE}, {CHILD, 8, SUB}}, 0,
       "[bind] sub: slot +8 of table 0x00390100 holds 0x00250010, as its ancestor 0x00390000 does "
       "there: not bound\n"},
      {"the child with a word of its own there", {{PARENT, 8, NONE, OWN_WORD}, {CHILD, 8, SUB}}, 0xb, ""},
      {"a grandchild keeping its grandparent's word", {{PARENT, 8, NONE}, {GRANDCHILD, 8, SUB}}, 0,
       "[bind] sub: slot +8 of table 0x00390200 holds 0x00250010, as its ancestor 0x00390000 does "
       "there: not bound\n"},
      {"a grandchild keeping the word its built parent copied", {{PARENT, 8, NONE}, {OVER_BUILT, 8, SUB}}, 0,
       "[bind] sub: slot +8 of table 0x00390400 holds 0x00250010, as its ancestor 0x00072400 does "
       "there: not bound\n"},
      {"siblings keeping their parent's word", {{PARENT, 8, NONE}, {CHILD, 8, SUB}, {SIBLING, 8, OTHER}}, 0,
       "[bind] sub: slot +8 of table 0x00390100 holds 0x00250010, as its ancestor 0x00390000 does "
       "there: not bound\n"
       "[bind] other: slot +8 of table 0x00390300 holds 0x00250010, as its ancestor 0x00390000 "
       "does there: not bound\n"},
      {"a table in a loop of parents is no ancestor", {{LOOP_A, 8, NONE}, {LOOP_B, 8, SUB}}, 0xb, ""},
      {"Kind0Object's start over KindObject's word", {{KOB, START, NONE}, {KOB0, START, SUB}}, 0,
       "[bind] sub: slot +92 of table 0x003943f0 holds 0x00250010, as its ancestor 0x00394500 does "
       "there: not bound\n"},
      {"Kind3Object's deflection over KindObject's word", {{KOB, DEFLECT, NONE}, {KOB3, DEFLECT, SUB}}, 0,
       "[bind] sub: slot +68 of table 0x00394570 holds 0x00250010, as its ancestor 0x00394500 does "
       "there: not bound\n"},
      {"Kind3Object's own deflection", {{KOB, DEFLECT, NONE, OWN_WORD}, {KOB3, DEFLECT, SUB}}, 0xb, ""},
  };
  const GuestFn bodies[] = {body_a, body_b, body_c};
  const char* const names[] = {"base", "sub", "other"};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case's tables hold only its words.
    for (u32 a = PARENT; a < LOOP_B + 0x100; a += 4) put_u32(a, 0);
    for (u32 a = KOB0; a < KOB3 + 0x100; a += 4) put_u32(a, 0);
    std::vector<GuestSlot> slots;
    for (const Claim& cl : k.claims) {
      put_u32(cl.table + cl.offset, cl.word);
      if (cl.who != NONE) slots.push_back(GuestSlot{cl.table, cl.offset, bodies[cl.who], names[cl.who]});
    }
    std::vector<const GuestSlot*> declared;
    for (const GuestSlot& g : slots) declared.push_back(&g);
    EXPECT_EQ(bind({&built_child}, declared,
                   {&child, &grandchild, &sibling, &over_built, &loop_a, &loop_b, &kob0, &kob3}),
              k.line);
    const bool bound = guest_function_exists(WORD);
    EXPECT_EQ(bound, k.mark != 0);
    if (bound && k.mark != 0) {
      EXPECT_EQ(v0_of(WORD), k.mark);
    }
    EXPECT_EQ(guest_bindings_list().size(), k.mark == 0 ? 0u : 1u);
  }
}

// The same body reached through a second table, or at its own entry, is no conflict.
TEST_F(BindingsTest, SameBodyTwiceIsQuiet) {
  const u32 registered = guest_function_table[0].start;
  put_vtable(TABLE, {CODE + 0x10, registered});
  put_vtable(OTHER_TABLE, {CODE + 0x10});
  const GuestSlot a{TABLE, 0, body_a, "body_a"}, again{OTHER_TABLE, 0, body_a, "body_a"},
      own{TABLE, 4, body_b, guest_function_names[0]};
  guest_code_clear();
  guest_code_add(CODE, CODE_END);
  guest_code_add(registered, registered + 4);
  testing::internal::CaptureStderr();
  const GuestSlot* const slots[] = {&a, &again, &own};
  guest_bind_tables_from(nullptr, 0, slots, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(guest_bindings_list().size(), 1u);
  EXPECT_EQ(guest_function_find(registered), guest_function_table[0].fn);
}

TEST_F(BindingsTest, SlotNamedByTheEntryAnotherTableHoldsThere) {
  const u32 entry = guest_function_table[0].start;
  put_vtable(OTHER_TABLE, {CODE, CODE, CODE, entry});  // the entry lies in slot +12
  put_vtable(TABLE, {0, 0, 0, CODE + 0x44});
  const GuestSlot found{TABLE, guest_slot_holding(OTHER_TABLE, entry), body_a, "found"};
  const GuestSlot missing{TABLE, guest_slot_holding(OTHER_TABLE, entry + 4), body_b, "missing"};
  const std::string out = bind({}, {&found, &missing});
  EXPECT_EQ(v0_of(CODE + 0x44), 0xau);
  EXPECT_EQ(lines(out), 1u) << out;
  EXPECT_NE(out.find("missing: table 0x00390100 holds"), std::string::npos) << out;
}

// A slot that may hold an operation other classes share binds only a word of its class's own
// code, strictly between two of its entries; a word elsewhere is told once however many of the
// family's tables hold it, and binds nothing. On a table the run-time builds the slot is the
// class's own.
TEST_F(BindingsTest, SlotBoundOnlyToAWordOfItsClassesCode) {
  constexpr u32 FIRST = CODE + 0x100, LAST = CODE + 0x200;
  constexpr GuestSlotRef END = guest_slot_in_code(0, FIRST, LAST), ENTER = guest_slot_in_code(4, FIRST, LAST);
  constexpr GuestSlotRef LEAVE = guest_slot_in_code(8, FIRST, LAST), NOTE = guest_slot_in_code(12, FIRST, LAST);
  // Inside; below the first entry (shared by the derived table); at the last entry; past it.
  put_vtable(TABLE, {CODE + 0x180, CODE + 0x80, LAST, CODE + 0x300});
  put_vtable(OTHER_TABLE, {CODE + 0x180, CODE + 0x80});
  const u32 built = owned::BUILT_TABLES;
  const GuestBuiltTable child{built, TABLE, 16, "child"};
  const GuestSlot end{TABLE, END, body_a, "end"}, enter{TABLE, ENTER, body_b, "enter"},
      enter_derived{OTHER_TABLE, ENTER, body_b, "enter"}, leave{TABLE, LEAVE, body_a, "leave"},
      note{TABLE, NOTE, body_b, "note"}, enter_built{built, ENTER, body_b, "enter"};
  const std::string out = bind({&child}, {&end, &enter, &enter_derived, &leave, &note, &enter_built});
  EXPECT_EQ(lines(out), 3u) << out;
  EXPECT_NE(out.find("[bind] enter: slot +4 of table 0x00390000 holds 0x00250080, outside its "
                     "class's own code (0x00250100 to 0x00250200): not bound\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("[bind] leave: slot +8 of table 0x00390000 holds 0x00250200, outside"), std::string::npos) << out;
  EXPECT_NE(out.find("[bind] note: slot +12 of table 0x00390000 holds 0x00250300, outside"), std::string::npos) << out;
  EXPECT_EQ(v0_of(CODE + 0x180), 0xau);
  for (u32 word : {CODE + 0x80, LAST, CODE + 0x300}) EXPECT_FALSE(guest_function_exists(word)) << std::hex << word;
  // The built table's own entry in the slot, bound whatever its parent held there.
  const u32 entry = get_u32(built + 4);
  EXPECT_GE(entry, owned::TABLE_ENTRIES);
  EXPECT_EQ(v0_of(entry), 0xbu);
  // A slot named by the entry another table holds there keeps to the class's code the same way.
  put_vtable(OTHER_TABLE, {CODE + 0x10, CODE + 0x14});
  put_vtable(TABLE, {CODE + 0x1f0, CODE + 0x2f0});
  const GuestSlot inside{TABLE, guest_slot_holding_in_code(OTHER_TABLE, CODE + 0x10, FIRST, LAST), body_a, "inside"},
      past{TABLE, guest_slot_holding_in_code(OTHER_TABLE, CODE + 0x14, FIRST, LAST), body_b, "past"};
  const std::string held = bind({}, {&inside, &past});
  EXPECT_EQ(lines(held), 1u) << held;
  EXPECT_NE(held.find("[bind] past: slot +4 of table 0x00390000 holds 0x002502f0, outside its class's own code"),
            std::string::npos) << held;
  EXPECT_EQ(v0_of(CODE + 0x1f0), 0xau);
  EXPECT_FALSE(guest_function_exists(CODE + 0x2f0));
}

// A built table starts as its parent's words; each slot declared on it gets an entry of the
// run-time's own, bound to its function, and a table built on a built table sees those entries.
TEST_F(BindingsTest, BuiltTables) {
  put_vtable(TABLE, {CODE + 0x10, CODE + 0x20, CODE + 0x30, CODE + 0x40});
  const u32 child = owned::BUILT_TABLES, grandchild = owned::BUILT_TABLES + 16;
  const GuestBuiltTable t1{child, TABLE, 16, "child"}, t2{grandchild, child, 16, "grandchild"};
  const GuestSlot s1{child, 4, body_a, "body_a"}, s2{grandchild, 8, body_b, "body_b"};
  // The grandchild first in the list: parents are built first all the same.
  EXPECT_EQ(bind({&t2, &t1}, {&s1, &s2}), "");
  const u32 e1 = get_u32(child + 4), e2 = get_u32(grandchild + 8);
  EXPECT_EQ(get_u32(child), CODE + 0x10);
  EXPECT_EQ(get_u32(child + 8), CODE + 0x30);
  EXPECT_EQ(get_u32(child + 12), CODE + 0x40);
  EXPECT_EQ(get_u32(grandchild + 4), e1);  // inherited from the built parent
  EXPECT_EQ(get_u32(grandchild), CODE + 0x10);
  EXPECT_GE(e1, owned::TABLE_ENTRIES);
  EXPECT_LT(e2, owned::TABLE_ENTRIES_END);
  EXPECT_NE(e1, e2);
  EXPECT_EQ(v0_of(e1), 0xau);
  EXPECT_EQ(v0_of(e2), 0xbu);
  EXPECT_EQ(get_u32(TABLE + 4), CODE + 0x20);  // the game's table is only read
}

TEST_F(BindingsTest, BuiltTableRefusals) {
  put_vtable(TABLE, {CODE + 0x10, CODE + 0x20});
  const GuestBuiltTable outside{owned::BUILT_TABLES_END - 4, TABLE, 8, "outside"},
      a{owned::BUILT_TABLES, owned::BUILT_TABLES + 8, 8, "a"},
      b{owned::BUILT_TABLES + 8, owned::BUILT_TABLES, 8, "b"};
  const GuestSlot past{owned::BUILT_TABLES_END - 4, 0, body_a, "past"};
  const std::string out = bind({&outside, &a, &b}, {&past});
  EXPECT_NE(out.find("table outside at 0x"), std::string::npos) << out;
  EXPECT_NE(out.find("table a: its parents form a cycle"), std::string::npos) << out;
  EXPECT_NE(out.find("table b: its parents form a cycle"), std::string::npos) << out;
  EXPECT_TRUE(guest_bindings_list().empty());
  EXPECT_EQ(get_u32(owned::BUILT_TABLES), 0u);
  const GuestBuiltTable small{owned::BUILT_TABLES, TABLE, 8, "small"};
  const GuestSlot beyond{owned::BUILT_TABLES, 8, body_a, "beyond"};
  EXPECT_NE(bind({&small}, {&beyond}).find("beyond: slot +8 lies outside table small"),
            std::string::npos);
}

// The loader records the executable segments as the game's code; a new load forgets the last
// one's. (A segment in the run-time's own part of RAM refuses the executable: startup_test.cpp.)
TEST_F(BindingsTest, LoaderRecordsTheExecutableCode) {
  test::write_elf("code.elf", {{1, 0x00200000, {1, 2, 3, 4}, 0x100}});
  testing::internal::CaptureStderr();
  startup_load_elf("code.elf");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(guest_code_holds(0x00200000));
  EXPECT_TRUE(guest_code_holds(0x002000ff));
  EXPECT_FALSE(guest_code_holds(0x00200100));
  EXPECT_FALSE(guest_code_holds(CODE));
  test::write_elf("next.elf", {{1, 0x00300000, {1, 2, 3, 4}, 0}});
  startup_load_elf("next.elf");
  EXPECT_TRUE(guest_code_holds(0x00300000));
  EXPECT_FALSE(guest_code_holds(0x00200000));
}

// A game table's word that names one of the run-time's own table entries binds nothing, with one
// line, even where the executable's code is recorded over them (as a loader that took a segment
// there once did): the built table's operation keeps its entry.
TEST_F(BindingsTest, AGameWordOnTheRunTimesTableEntriesBindsNothing) {
  put_vtable(TABLE, {CODE + 0x10, CODE + 0x20});
  const u32 built = owned::BUILT_TABLES;
  const GuestBuiltTable child{built, TABLE, 8, "child"};
  const GuestSlot own{built, 4, body_a, "own"}, game{OTHER_TABLE, 0, body_b, "game"};
  guest_code_clear();
  guest_code_add(CODE, CODE_END);
  guest_code_add(owned::TABLE_ENTRIES, owned::TABLE_ENTRIES_END);
  // The game table's word: the entry the built slot is given (the first one).
  put_u32(OTHER_TABLE, owned::TABLE_ENTRIES);
  testing::internal::CaptureStderr();
  const GuestBuiltTable* const tables[] = {&child};
  const GuestSlot* const slots[] = {&own, &game};
  guest_bind_tables_from(tables, 1, slots, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[bind] game: slot +0 of table 0x00390100 holds 0x0006e000, an entry of the run-time's "
            "own tables: not bound\n");
  ASSERT_EQ(get_u32(built + 4), owned::TABLE_ENTRIES);
  const char* name = nullptr;
  EXPECT_NE(guest_bound_find(owned::TABLE_ENTRIES, &name), nullptr);
  EXPECT_STREQ(name, "own");
  EXPECT_EQ(v0_of(owned::TABLE_ENTRIES), 0xau);
  EXPECT_EQ(guest_bindings_list().size(), 1u);
}

}  // namespace bindings_test
