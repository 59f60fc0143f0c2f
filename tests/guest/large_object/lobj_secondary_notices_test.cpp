// The notice and named-event messages, the amount counter and the heal.
#include "guest/script_types_4/st21.h"
#include "tests/guest/large_object/lobj_secondary_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 OBJ3 = 0x744000, COMP3 = 0x7ae000, PART3 = 0x7ae800, GROUP = 0x7af000;
constexpr u32 GROUP_INSTANCE = 0x7af400, NODES3 = 0x7afc00;
constexpr u32 MEMBERS = 0x7b1000;  // a ScriptType21 member table

class LobjSecondaryNotices : public LobjSecondaryTest {
 protected:
  void SetUp() override {
    LobjSecondaryTest::SetUp();
    put_u32(OBJ + LO_DEFINITION, DEF);
    put_u32(OBJ2 + LO_DEFINITION, LOSEC_DEF2);
    put_u32(OBJ2 + LOSEC_CONTACT_RECORD, LOSEC_DATA);
    put_u32(LOSEC_MSG + LOSEC_MSG_SECOND, OBJ2);
  }
  // Object 2 at (x, y, 0); the object stands at the origin with heading 0.
  void other_at(f32 x, f32 y) { put_vec4(OBJ2 + LO_POSITION, {x, y, 0, 1}); }
  void registry_active() {
    put_u32(REGISTRY_SLOTS + RSLOTREC_OBJECT, OBJ);
    put_u8(REGISTRY_SLOTS + RSLOTREC_ACTIVE, 1);
  }
};

struct DirectionCase {
  const char* what;
  f32 x, y, arc;
  u8 rear, quadrant;
  bool active;
  std::vector<u32> attacked, approached;  // events after the notice of codes 27 and 28
};

TEST_F(LobjSecondaryNotices, DirectionEventsOfAttackedAndApproached) {
  const DirectionCase cases[] = {
      {"straight behind, no arc: only code 28 counts the edge", 0, -5, 0, 100, 100, false, {211, 215}, {27, 211, 215}},
      {"left side inside a wide arc", -5, 0, 360, 100, 0, false, {27}, {27}},
      {"right side", 5, 0, 0, 100, 100, false, {211, 213}, {211, 213}},
      {"ahead", 0, 5, 0, 100, 100, false, {211, 214}, {211, 214}},
      {"ahead on the left", -5, 2, 0, 0, 100, false, {211, 212}, {211, 212}},
      {"chances of 0", 0, -5, 360, 0, 0, false, {}, {}},
      {"registry slot active", 0, -5, 360, 100, 100, true, {}, {}},
  };
  for (const DirectionCase& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(REGISTRY_SLOTS + RSLOTREC_OBJECT, 0);
    if (k.active) registry_active();
    chances(OBJ, k.rear, k.quadrant, 0);
    put_u32(COMPONENT + LOSEC_COMP_GROUP, 0);
    put_f32(DEF + LOSEC_DEF_REAR_ARC, k.arc);
    other_at(k.x, k.y);
    // Code 28 from the other object within its reach.
    put_f32(LOSEC_DEF2 + LOSEC_DEF_REACH, 100.0f);
    put_u32(LOSEC_MSG + LOSEC_MSG_OBJECT, OBJ2);
    put_u32(LOSEC_MSG + LOSEC_MSG_SECOND, LOSEC_DATA);
    ops.clear();
    call(0x170e60, OBJ, LOSEC_MSG);
    std::vector<u32> want = {26};
    want.insert(want.end(), k.approached.begin(), k.approached.end());
    EXPECT_EQ(raised(OBJ), want);
    // Code 27 from the same place.
    put_u32(LOSEC_MSG + LOSEC_MSG_SECOND, OBJ2);
    ops.clear();
    call(0x170b20, OBJ, LOSEC_MSG);
    want = {25};
    want.insert(want.end(), k.attacked.begin(), k.attacked.end());
    EXPECT_EQ(raised(OBJ), want);
  }
}

TEST_F(LobjSecondaryNotices, AttackedStopsWithoutAttackerOrRecord) {
  chances(OBJ, 100, 100, 0);
  other_at(0, 5);
  for (auto [attacker, record] : {std::pair{0u, LOSEC_DATA}, {OBJ2, 0u}}) {
    ops.clear();
    put_u32(LOSEC_MSG + LOSEC_MSG_SECOND, attacker);
    put_u32(OBJ2 + LOSEC_CONTACT_RECORD, record);
    call(0x170b20, OBJ, LOSEC_MSG);
    EXPECT_EQ(raised(OBJ), std::vector<u32>{25});
  }
}

TEST_F(LobjSecondaryNotices, AttackedPassesTheGroupEventToLinkedLargeObjects) {
  put_string(LOSEC_GROUP_EVENT, "GroupAlert");
  journal({{"GroupAlert", 0}}, 3);
  registry_active();  // no direction events; the pass-on still runs
  chances(OBJ, 100, 100, 0);
  put_u32(COMPONENT + LOSEC_COMP_GROUP, GROUP);
  put_u32(GROUP + LOSEC_INSTANCE, GROUP_INSTANCE);
  // The group's list (instances of the script): a large object (object 2), a plain game object,
  // no instance.
  const u32 i1 = instance(1), i2 = instance(2), base = get_u32(VM_BASE);
  put_words(GROUP_INSTANCE + 36, {3, i1 - base, i2 - base, 0});  // references
  put_u32(i1 + SINST_NATIVE, OBJ2);
  put_u32(i2 + SINST_NATIVE, game_object(0));
  // Object 2's linked objects: object 3 (component with a script part), a game object, object
  // 3 again without component after the walk.
  made(OBJ3);
  put_u32(OBJ3 + LO_COMPONENT, COMP3);
  put_u32(COMP3 + LOC_SCRIPT, PART3);
  put_u32(PART3 + SCRIPTABLE_INSTANCE, instance(0));
  const u32 n1 = NODES3, n2 = NODES3 + 0x20;
  put_u32(OBJ2 + LOSEC_LINKED_HEAD, n1);
  put_words(n1, {0, n2, 0, OBJ3});
  put_words(n2, {0, 0, 0, script_test::object_at(0)});
  call(0x170b20, OBJ, LOSEC_MSG);
  EXPECT_EQ(raised(OBJ), std::vector<u32>{25});
  EXPECT_EQ(tick(instance(0), "GroupAlert"), 1u);  // object 3's part, once
  EXPECT_EQ(get_u32(script.base), 1u);
}

TEST_F(LobjSecondaryNotices, ApproachedActsOnlyWithinReach) {
  put_string(LOSEC_APPROACHED_FUNCTION, "Approached");
  journal({{"Approached", 1}});
  put_u32(OBJ + LOSEC_INSTANCE, instance(0));
  put_u32(OBJ2 + LOSEC_INSTANCE, instance(1));
  chances(OBJ, 0, 100, 0);
  other_at(3, 4);  // 5 apart
  put_f32(DEF + LODEF_RADIUS, 1.0f);
  put_f32(LOSEC_DEF2 + LODEF_RADIUS, 1.0f);
  put_u32(LOSEC_MSG + LOSEC_MSG_OBJECT, OBJ2);
  put_u32(LOSEC_MSG + LOSEC_MSG_SECOND, LOSEC_DATA);
  struct Case {
    f32 reach;
    bool acts;
  } cases[] = {{3.0f, true}, {2.99f, false}, {10.0f, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reach);
    ops.clear();
    const u32 before = get_u32(script.base);
    put_f32(LOSEC_DEF2 + LOSEC_DEF_REACH, k.reach);
    call(0x170e60, OBJ, LOSEC_MSG);
    EXPECT_EQ(raised(OBJ).size(), k.acts ? 3u : 1u);  // 26, then 211 and a quadrant
    EXPECT_EQ(get_u32(script.base), before + (k.acts ? 1 : 0));
    if (k.acts) {
      EXPECT_EQ(arg("Approached", 0), instance(1) - get_u32(VM_BASE));
    }
  }
  // Missing definition of the other object: only the notice.
  ops.clear();
  put_u32(OBJ2 + LO_DEFINITION, 0);
  call(0x170e60, OBJ, LOSEC_MSG);
  EXPECT_EQ(raised(OBJ), std::vector<u32>{26});
}

TEST_F(LobjSecondaryNotices, NamedEventsFormTheirNamesFromTheNumber) {
  put_string(LOSEC_NAMED_FORMAT, "Ev%d");
  put_string(LOSEC_NAMED_MEMBER_FORMAT, "Mem%d");
  put_string(LOSEC_NAMED2_FORMAT, "Alt%d");
  put_string(LOSEC_NAMED2_MEMBER_FORMAT, "AltMem%d");
  journal({{"Ev-7", 0}, {"Mem-7", 1}, {"Alt-7", 0}, {"AltMem-7", 1}});
  put_u32(OBJ + LOSEC_INSTANCE, instance(0));
  put_u32(MEMBERS + LOSEC_INSTANCE, instance(1));
  chances(OBJ, 0, 0, 100);
  put_u32(LOSEC_PART + SCRIPTABLE_INSTANCE, instance(2));  // the component's script part
  put_u32(COMPONENT + LOSEC_COMP_MEMBERS, MEMBERS);
  put_u32(MEMBERS + ST21_COUNT, 2);  // two members, neither the object
  put_words(MEMBERS + ST21_TABLE, {OBJ2, 1, OBJ3, 1});
  put_u32(LOSEC_MSG + LOSEC_MSG_OBJECT, u32(-7));
  call(0x171140, OBJ, LOSEC_MSG);
  EXPECT_EQ(tick(instance(0), "Ev-7"), 1u);
  EXPECT_EQ(tick(instance(2), "Ev-7"), 2u);  // the part's event with the same name
  EXPECT_EQ(tick(instance(1), "Mem-7"), 3u);
  EXPECT_EQ(arg("Mem-7", 0), u32(-1));  // not in the member table
  EXPECT_EQ(get_u8(OBJ + LO_F495) & LOSEC_F495_NOTICE, LOSEC_F495_NOTICE);  // a chance of 100 sets it

  // The object the third member: its index goes to the table's function.
  put_u32(MEMBERS + ST21_COUNT, 3);
  put_words(MEMBERS + ST21_TABLE + 2 * ST21_ENTRY_BYTES, {OBJ, 1});
  call(0x171270, OBJ, LOSEC_MSG);
  EXPECT_EQ(tick(instance(0), "Alt-7"), 4u);
  EXPECT_EQ(tick(instance(2), "Alt-7"), 5u);
  EXPECT_EQ(tick(instance(1), "AltMem-7"), 6u);
  EXPECT_EQ(arg("AltMem-7", 0), 2u);
  // Without member table object: no member call.
  put_u32(COMPONENT + LOSEC_COMP_MEMBERS, 0);
  call(0x171140, OBJ, LOSEC_MSG);
  EXPECT_EQ(get_u32(script.base), 8u);  // the object's and the part's event, no member call
}

TEST_F(LobjSecondaryNotices, NamedEventDrawsTheNoticeBit) {
  struct Case {
    u8 chance, before, after;
  } cases[] = {{0, LOSEC_F495_NOTICE, 0}, {101, LOSEC_F495_NOTICE, LOSEC_F495_NOTICE}, {101, 0, 0},
               {100, 0, LOSEC_F495_NOTICE}};
  for (const Case& k : cases) {
    chances(OBJ, 0, 0, k.chance);
    put_u8(OBJ + LO_F495, u8(0x81 | k.before));
    call(0x171140, OBJ, LOSEC_MSG);
    EXPECT_EQ(get_u8(OBJ + LO_F495), u8(0x81 | k.after)) << int(k.chance);
  }
}

TEST_F(LobjSecondaryNotices, AmountCounter) {
  struct Case {
    s32 counter, amount;
    bool notice;
    u32 spent;
    s32 after;
  } cases[] = {{5, 5, true, 1, 0}, {5, 6, true, 0, 5}, {5, 2, false, 1, 3}, {-1, -3, false, 1, 2}};
  // The notice that the counter is spent reaches onlookers within 50.0 across and 10.0 up (the
  // object stands at the origin): the first only.
  put_string(LOSEC_SPENT_EVENT, "Spent");
  journal({{"Spent", 4}}, 3);  // a float and a vector
  onlookers({{{45, 0, 5, 1}, instance(0)}, {{51, 0, 5, 1}, instance(1)}, {{45, 0, 15.5f, 1}, instance(2)}});
  u32 notices = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.amount);
    put_u32(OBJ + LOSEC_AMOUNT, u32(k.counter));
    EXPECT_EQ(call<u32>(0x170a10, OBJ, k.amount), k.spent);
    EXPECT_EQ(s32(get_u32(OBJ + LOSEC_AMOUNT)), k.after);
    if (k.notice) ++notices;
    EXPECT_EQ(get_u32(script.base), notices);
  }
  EXPECT_EQ(tick(instance(0), "Spent"), notices);
  EXPECT_EQ(arg("Spent", 0), f32_bits(50.0f));  // the notice's reach
  EXPECT_EQ(tick(instance(1), "Spent") + tick(instance(2), "Spent"), 0u);
  // The tests are signed.
  put_u32(OBJ + LOSEC_AMOUNT, u32(-1));
  put_u32(OBJ + LOSEC_AMOUNT_LIMIT, 0);
  EXPECT_EQ(call<u32>(0x1709e0, OBJ, 0), 0u);
  EXPECT_EQ(call<u32>(0x1709e0, OBJ, -1), 1u);
  EXPECT_EQ(call<u32>(0x1709f0, OBJ), 0u);
  put_u32(OBJ + LOSEC_AMOUNT_LIMIT, u32(-2));
  EXPECT_EQ(call<u32>(0x1709f0, OBJ), 1u);
}

TEST_F(LobjSecondaryNotices, HealUpToTheMaximum) {
  struct Case {
    s32 health, amount;
    u32 applied;
    s32 after;
  } cases[] = {{10, 5, 1, 15}, {38, 5, 1, 40}, {35, 5, 1, 40}, {10, -15, 1, -5}, {0, 5, 0, 0}};
  for (const Case& k : cases) {
    put_u32(OBJ + LOSEC_HEALTH, u32(k.health));
    put_u32(OBJ + LOSEC_HEALTH_MAX, 40);
    EXPECT_EQ(call<u32>(0x170ab0, OBJ, 0u, k.amount), k.applied) << k.health << " " << k.amount;
    EXPECT_EQ(s32(get_u32(OBJ + LOSEC_HEALTH)), k.after);
  }
}

}  // namespace
}  // namespace lobj_test
