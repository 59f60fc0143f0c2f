// Class creation by name hash: the class-create table (built by its static initialiser from
// planted names), the kind's case through the planted jump table (game data), the object built
// by its class's real constructor in memory from the heap or the caller, and the failure paths.
#include <string>

#include "guest/script/script.h"
#include "guest/script_types_4/st47.h"
#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace class_create_cases {

constexpr u32 CREATE = 0x1a11e0, TABLE_INIT = 0x38e1f0;
constexpr u32 CASE_EMPTY = 0x1a2388;
constexpr u32 HEAP = 0x800000, HEAP_BYTES = 0x100000, GIVEN = 0x700000;
constexpr u32 REFERENCE = 0x780000;  // an object built by the constructor itself, to compare

// The 55 cases in address order with their object sizes and constructors.
struct Case {
  u32 address, bytes, ctor;
};
constexpr Case CASES[] = {
    {0x1a1274, 208, 0x23d310}, {0x1a12c4, 2368, 0x169970}, {0x1a1314, 4816, 0x2c7180},
    {0x1a1364, 4832, 0x2c6520}, {0x1a13b4, 4816, 0x2c7c70}, {0x1a1404, 4816, 0x185bb0},
    {0x1a1454, 5488, 0x2b3c10}, {0x1a14a4, 2384, 0x2a2f00}, {0x1a14f4, 2368, 0x2bd1e0},
    {0x1a1544, 2368, 0x2e48a0}, {0x1a1594, 2368, 0x2e18b0}, {0x1a15e4, 2400, 0x2c4850},
    {0x1a1634, 2960, 0x2d3b80}, {0x1a1684, 2368, 0x2c5c80}, {0x1a16d4, 608, 0x165dd0},
    {0x1a1710, 256, 0x158fe0},  {0x1a1760, 240, 0x12f1a0},  {0x1a17b0, 288, 0x139780},
    {0x1a1800, 240, 0x2a2690},  {0x1a1850, 224, 0x2cb470},  {0x1a18a0, 256, 0x29bfc0},
    {0x1a18f0, 288, 0x2ac070},  {0x1a1940, 224, 0x157780},  {0x1a1990, 480, 0x163a80},
    {0x1a19e0, 272, 0x156f10},  {0x1a1a30, 240, 0x2da110},  {0x1a1a80, 720, 0x160a80},
    {0x1a1ad0, 448, 0x1611a0},  {0x1a1b20, 288, 0x15a150},  {0x1a1b70, 352, 0x2b99c0},
    {0x1a1bc0, 224, 0x15d750},  {0x1a1c10, 272, 0x1678e0},  {0x1a1c60, 272, 0x164760},
    {0x1a1cb0, 224, 0x1655d0},  {0x1a1d00, 656, 0x192550},  {0x1a1d50, 720, 0x194860},
    {0x1a1da0, 656, 0x18f1d0},  {0x1a1df0, 672, 0x18da10},  {0x1a1e40, 224, 0x2e4c70},
    {0x1a1e90, 5248, 0x2b7b30}, {0x1a1ee0, 5264, 0x2b9300}, {0x1a1f30, 240, 0x2bd030},
    {0x1a1f80, 224, 0x2cf820},  {0x1a1fd0, 240, 0x2cf650},  {0x1a2020, 256, 0x2cf9b0},
    {0x1a2070, 288, 0x2d1ba0},  {0x1a20c0, 304, 0x2df6a0},  {0x1a2110, 1152, 0x2bddc0},
    {0x1a2160, 304, 0x2d8f10},  {0x1a21b0, 288, 0x2e0ac0},  {0x1a2200, 240, 0x2e13d0},
    {0x1a2250, 256, 0x2ba630},  {0x1a22a0, 224, 0x2d1990},  {0x1a22f0, 496, 0x2c03e0},
    {0x1a2340, 224, 0x2c4050}};
constexpr u32 SCRIPTABLE_CTOR = 0x23d310;

// The names' addresses, entry by entry.
constexpr u32 NAMES[57] = {
    0x370a48, 0x370a58, 0x370a68, 0x370a78, 0x370a88, 0x370aa0, 0x370ac0, 0x370ae0, 0x370b00,
    0x370b18, 0x370b30, 0x370b48, 0x370b60, 0x370b70, 0x370b88, 0x370b98, 0x370ba8, 0x370bb8,
    0x370bc8, 0x370bd8, 0x370be8, 0x370bf8, 0x370c10, 0x370c28, 0x370c38, 0x370c50, 0x370c68,
    0x370c78, 0x370c90, 0x370ca0, 0x370cb0, 0x370cd0, 0x370cf0, 0x370d08, 0x370d20, 0x370d40,
    0x370d60, 0x370d70, 0x370d80, 0x370d90, 0x370da0, 0x370db0, 0x370dd0, 0x370df0, 0x370e10,
    0x370e30, 0x370e50, 0x370e70, 0x370e80, 0x370e90, 0x370ea0, 0x370eb8, 0x370ec8, 0x370ee0,
    0x370ef8, 0x370f10, 0x370f30};

class ClassCreate : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_heap(HEAP, HEAP_BYTES);
    // Every entry named "ST<i>" (entry 56 keeps an empty name: its hash is 0).
    for (u32 i = 0; i < 56; ++i) put_string(NAMES[i], "ST" + std::to_string(i));
    // The jump table in a plausible mapping: kinds 0-16 to cases 00-16, kind 17 (no entry) to
    // the empty case, kinds 18-55 to cases 17-54, kinds 56 and 57 to the empty case.
    for (u32 kind = 0; kind < 58; ++kind) {
      u32 target = CASE_EMPTY;
      if (kind < 17) target = CASES[kind].address;
      if (kind >= 18 && kind <= 55) target = CASES[kind - 1].address;
      put_u32(CLASS_CREATE_JUMP_TABLE + 4 * kind, target);
    }
    call<void>(TABLE_INIT);
    // ScriptType47's constructor lays itself out through its table (game data): a recorder.
    put_u32(guest::ST47_VTABLE + guest::ST47_SLOT_LAYOUT, fake());
    stub(get_u32(guest::ST47_VTABLE + guest::ST47_SLOT_LAYOUT));
  }
  // Whether `object` holds what the constructor at `ctor` builds: the class descriptor at +8 and
  // the table of virtual operations at +24 of an object it builds itself.
  void built_by(u32 object, u32 ctor, u32 bytes) {
    for (u32 k = 0; k < bytes; k += 4) put_u32(REFERENCE + k, 0);
    const u32 mark = get_u32(HEAP_BOTTOM_WORD), free = get_u32(HEAP_FREE_WORD);
    call<u32>(ctor, REFERENCE);
    put_u32(HEAP_BOTTOM_WORD, mark), put_u32(HEAP_FREE_WORD, free);
    EXPECT_NE(get_u32(REFERENCE + 8), 0u) << std::hex << ctor;
    EXPECT_EQ(get_u32(object + 8), get_u32(REFERENCE + 8)) << std::hex << ctor;
    EXPECT_EQ(get_u32(object + 24), get_u32(REFERENCE + 24)) << std::hex << ctor;
  }
  u32 hash(u32 entry) { return get_u32(CLASS_CREATE_TABLE + 12 * entry + 4); }
  u32 bottom() { return get_u32(HEAP_BOTTOM_WORD); }
  u32 create(u32 h, u32 memory = 0) { return call<u32>(CREATE, h, memory); }
};

// Entry i of the table has kind i (0-16) or i + 1 (17-24, 27-56), 27 (25) or 26 (26); with the
// mapping above, the case of every entry's kind is known.
const Case* case_of_entry(u32 i) {
  u32 kind = i <= 16 ? i : i + 1;
  if (i == 25) kind = 27;
  if (i == 26) kind = 26;
  if (kind < 17) return &CASES[kind];
  if (kind >= 18 && kind <= 55) return &CASES[kind - 1];
  return nullptr;
}

TEST_F(ClassCreate, EveryEntryBuildsItsClassInHeapMemoryOfItsSize) {
  for (u32 i = 0; i < 56; ++i) {
    SCOPED_TRACE(i);
    log.clear();
    const Case* k = case_of_entry(i);
    const u32 before = bottom();
    const u32 object = create(hash(i));
    if (k == nullptr) {  // kinds 56 and 57 take the empty case
      EXPECT_EQ(object, 0u);
      EXPECT_EQ(bottom(), before);
      continue;
    }
    EXPECT_EQ(object, before);
    EXPECT_GE(bottom(), before + k->bytes);
    if (k->ctor == SCRIPTABLE_CTOR) {
      EXPECT_EQ(get_u32(object + 8), DESC_SCRIPTABLE_OBJECT);
    }
    built_by(object, k->ctor, k->bytes);
  }
}

TEST_F(ClassCreate, GivenMemoryIsUsedInPlace) {
  const u32 before = bottom();
  EXPECT_EQ(create(hash(20), GIVEN), GIVEN);
  built_by(GIVEN, case_of_entry(20)->ctor, case_of_entry(20)->bytes);
  EXPECT_EQ(create(hash(0), GIVEN + 0x1000), GIVEN + 0x1000);
  EXPECT_EQ(get_u32(GIVEN + 0x1000 + 8), DESC_SCRIPTABLE_OBJECT);
  EXPECT_EQ(bottom(), before);
}

TEST_F(ClassCreate, FailuresGiveZeroAndBuildNothing) {
  const u32 before = bottom();
  // a hash no entry has
  EXPECT_EQ(create(0x12345678), 0u);
  // a kind beyond the jump table
  put_u32(CLASS_CREATE_TABLE + 12 * 3 + 8, 58);
  EXPECT_EQ(create(hash(3)), 0u);
  // a table word of 0 names no case
  put_u32(CLASS_CREATE_TABLE + 12 * 4 + 8, 0);
  put_u32(CLASS_CREATE_JUMP_TABLE, 0);
  EXPECT_EQ(create(hash(4)), 0u);
  EXPECT_EQ(bottom(), before);
  // no memory for the object: nothing is taken, nothing built
  put_u32(HEAP_FREE_WORD, 100);
  EXPECT_EQ(create(hash(2)), 0u);
  EXPECT_EQ(bottom(), before);
}

// The empty name's hash is 0: a0 = 0 finds the first entry whose hash is 0 (entry 56, kind 57,
// the empty case here), and two entries of one name give the first one's class.
TEST_F(ClassCreate, HashZeroAndCollisionsTakeTheFirstEntryInTableOrder) {
  EXPECT_EQ(hash(56), 0u);
  EXPECT_EQ(create(0), 0u);
  put_string(NAMES[10], "SAME");
  put_string(NAMES[40], "SAME");
  call<void>(TABLE_INIT);
  EXPECT_EQ(hash(10), hash(40));
  EXPECT_EQ(hash(10), guest::name_hash(ctx, NAMES[10]));
  const u32 object = create(hash(40));
  ASSERT_NE(object, 0u);
  built_by(object, case_of_entry(10)->ctor, case_of_entry(10)->bytes);
}

// ScriptType16's constructor answers nothing: the case answers the object it built.
TEST_F(ClassCreate, TheScriptType16CaseAnswersItsObject) {
  const u32 before = bottom();
  reg_set_u32(ctx, R_V0, 0x5555);
  EXPECT_EQ(create(hash(16)), before);
  built_by(before, 0x12f1a0, 240);
}

// A case address that the function does not know is followed as a jump, with the arguments as
// they came and a2 cleared.
TEST_F(ClassCreate, AnUnknownCaseIsFollowedAsAJump) {
  const u32 elsewhere = fake();
  stub(elsewhere, 0x5151);
  put_u32(CLASS_CREATE_JUMP_TABLE + 4 * 5, elsewhere);
  reg_set_u32(ctx, R_A2, 0x77);
  EXPECT_EQ(create(hash(5), GIVEN), 0x5151u);
  const Call k = last(elsewhere);
  EXPECT_EQ(k.a[0], hash(5));
  EXPECT_EQ(k.a[1], GIVEN);
  EXPECT_EQ(k.a[2], 0u);
}

}  // namespace class_create_cases
}  // namespace startup_test
