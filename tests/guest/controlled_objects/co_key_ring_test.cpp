// The key level ring: marking by the three names (the trigger volumes' event names, texts the
// test plants where the game keeps them), clearing, and the merge, whose named events reach the
// listening keys' owners through their message operation.
#include <algorithm>
#include <string>

#include "guest/script/script.h"
#include "runtime/host/diag.h"
#include "tests/guest/controlled_objects/co_items_fixture.h"

namespace co_test {
namespace {

constexpr u32 KEYS = 0x6b0000, NAME_X = 0x6b8000;
// The trigger event's class table and layout (kind 8, 64 bytes, the owner's reference at +20, the
// subject at +32 and its position at +48).
constexpr u32 EVENT_TABLE = 0x3953d0, EVENT_KIND = 8, EVENT_BYTES = 64;
// Objects 5 on: the keys' owners, whose message operation records what they are told.
constexpr u32 OWNER_FIRST = 5;

class CoItemsKeyRing : public CoItemsTest {
 protected:
  void SetUp() override {
    CoItemsTest::SetUp();
    // The texts of the three events: game data no document gives.
    put_string(COI_KEY_NAME_A, "Enter");
    put_string(COI_KEY_NAME_B, "Leave");
    put_string(COI_KEY_NAME_C, "Inside");
    name_a = cobj_key_name(COI_LEVEL_A);
    name_b = cobj_key_name(COI_LEVEL_B);
    name_c = cobj_key_name(COI_LEVEL_C);
    put_string(NAME_X, "Other");
    o = make(0);
    cobj_key_ring_clear(ctx, o);
  }
  // Key record n: advancing the ring unless told otherwise, listening to `mask`, owned by a
  // recorded object.
  u32 key(u32 n, u32 advances = 1, u32 mask = 0) {
    const u32 k = KEYS + 0x80 * n;
    put_u32(k + COI_KEY_ADVANCES, advances);
    put_u32(k + COI_KEY_OBJECT, n < 4 ? make(OWNER_FIRST + n, LO_CLASS) : 0x6a0000 + n);
    put_u32(k + 64, mask);
    return k;
  }
  u8 level(u32 obj, s32 i) { return get_u8(obj + CO_KEY_RING + 8 * u32(i) + COI_RING_LEVEL); }
  u32 key_at(u32 obj, s32 i) { return get_u32(obj + CO_KEY_RING + 8 * u32(i)); }
  s32 newest(u32 obj) { return s32(get_u32(obj + CO_KEY_RING_NEWEST)); }
  static int lines(const std::string& err) { return int(std::count(err.begin(), err.end(), '\n')); }
  // The events the keys' owners were told.
  std::vector<Op> events() const {
    std::vector<Op> r;
    for (const Op& op : ops_of(OP_MESSAGE))
      if (op.object >= object(OWNER_FIRST)) r.push_back(op);
    return r;
  }
  u32 o = 0, name_a = 0, name_b = 0, name_c = 0;
};

// The names are the trigger volumes' entry, exit and inside events, where the game keeps them.
TEST_F(CoItemsKeyRing, TheThreeNamesAreTheTriggerEvents) {
  EXPECT_EQ(name_a, 0x36cf40u);
  EXPECT_EQ(name_b, 0x36cf50u);
  EXPECT_EQ(name_c, 0x36cf60u);
}

TEST_F(CoItemsKeyRing, MarkingMovesTheLevel) {
  const u32 k = key(1);
  struct Step {
    u32 name;
    s32 want_newest;
    u8 want;
  };
  const Step steps[] = {{name_c, -1, 3},   // C changes nothing, known or not
                        {name_a, 0, 0},    // new: the ring advances
                        {name_b, 0, 3},    // A then B: cleared
                        {name_a, 0, 0},    // a cleared level takes the new one
                        {name_c, 0, 0},    {NAME_X, 0, 0}};
  testing::internal::CaptureStderr();
  for (const Step& s : steps) {
    cobj_key_level_mark(ctx, o, k, s.name);
    EXPECT_EQ(newest(o), s.want_newest);
    EXPECT_EQ(level(o, 0), s.want);
  }
  cobj_key_level_mark(ctx, o, k, NAME_X);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines(err), 1) << "a name none of the three matches, said once: " << err;
  EXPECT_EQ(key_at(o, 0), k);
  put_u8(o + CO_KEY_RING + COI_RING_LEVEL, COI_LEVEL_C);
  for (u32 n : {name_a, name_b}) {
    cobj_key_level_mark(ctx, o, k, n);
    EXPECT_EQ(level(o, 0), COI_LEVEL_C);
  }
}

TEST_F(CoItemsKeyRing, TheRingKeepsTheTwentyNewest) {
  const u32 still = key(40, 0);
  cobj_key_level_mark(ctx, o, still, name_a);  // a cleared ring has no newest entry
  for (s32 i = 0; i < COI_RING_SIZE; ++i) EXPECT_EQ(key_at(o, i), 0u);
  for (u32 n = 1; n <= 21; ++n) cobj_key_level_mark(ctx, o, key(n), n % 2 ? name_a : name_b);
  EXPECT_EQ(newest(o), 0);
  EXPECT_EQ(key_at(o, 0), key(21));
  EXPECT_EQ(key_at(o, 1), key(2));
  EXPECT_EQ(level(o, 1), COI_LEVEL_B);
  cobj_key_level_mark(ctx, o, still, name_b);  // overwrites the newest entry
  EXPECT_EQ(newest(o), 0);
  EXPECT_EQ(key_at(o, 0), still);
  EXPECT_EQ(level(o, 0), COI_LEVEL_B);
}

// Each row of the merge: the other's level, this object's entry (-1 absent), the name marked
// and whether the key's owner is told, with the trigger event of that name from this object.
TEST_F(CoItemsKeyRing, MergeTakesOverTheOthersLevels) {
  struct Case {
    u8 theirs;
    s32 mine;
    u32 name;
    bool notify;
  };
  const Case cases[] = {
      {0, 2, name_a, true},  {0, 3, name_a, true},  {0, 0, 0, false},      {0, 1, 0, false},
      {0, -1, name_a, true}, {1, 0, 0, false},      {1, -1, name_c, false}, {2, 0, name_b, true},
      {2, 3, name_b, true},  {2, 1, 0, false},      {2, 2, 0, false},       {2, -1, name_b, true},
      {3, 0, name_b, true},  {3, 2, name_a, true},  {3, 1, 0, false},       {3, 3, 0, false},
      {3, -1, 0, false},     {7, -1, 0, false},
  };
  const u32 other = make(1);
  const u32 k = key(1, 1, 0x4);  // listens to objects that are not controlled
  const u32 owner = get_u32(k + COI_KEY_OBJECT);
  put_u32(o + LO_DESCRIPTOR, LO_CLASS);
  put_vec4(o + LO_POSITION, {1, 2, 3, 1});
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.theirs) + " " + std::to_string(t.mine));
    cobj_key_ring_clear(ctx, o);
    cobj_key_ring_clear(ctx, other);
    put_u32(other + CO_KEY_RING_NEWEST, 0);
    put_u32(other + CO_KEY_RING, k);
    put_u8(other + CO_KEY_RING + COI_RING_LEVEL, t.theirs);
    if (t.mine >= 0) {
      put_u32(o + CO_KEY_RING + 8 * 5, k);
      put_u8(o + CO_KEY_RING + 8 * 5 + COI_RING_LEVEL, u8(t.mine));
    }
    ops.clear();
    testing::internal::CaptureStderr();
    cobj_key_level_merge(ctx, o, other);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const auto marks = ops_of(COI_SLOT_KEY_MARK);
    ASSERT_EQ(marks.size(), t.name != 0 ? 1u : 0u);
    if (t.name != 0) {
      EXPECT_EQ(marks[0].a1, k);
      EXPECT_EQ(marks[0].a2, t.name);
    }
    const auto told = events();
    ASSERT_EQ(told.size(), t.notify ? 1u : 0u);
    if (!t.notify) continue;
    EXPECT_EQ(told[0].object, owner);
    EXPECT_EQ(told[0].msg[0], EVENT_TABLE);
    EXPECT_EQ(told[0].msg_kind, EVENT_KIND);
    EXPECT_EQ(told[0].msg_size, EVENT_BYTES);
    EXPECT_EQ(told[0].msg[2], name_hash(ctx, t.name));
    EXPECT_EQ(told[0].msg[3], t.name);
    EXPECT_EQ(told[0].msg[5], owner);   // the owner's reference
    EXPECT_EQ(told[0].msg_sender, o);   // the subject
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(told[0].msg[12 + i], get_u32(o + LO_POSITION + 4 * i));
    // The notice comes before the mark.
    const auto first = std::find_if(ops.begin(), ops.end(), [](const Op& op) {
      return op.slot == OP_MESSAGE || op.slot == COI_SLOT_KEY_MARK;
    });
    EXPECT_EQ(first->slot, OP_MESSAGE);
  }
  // A key that does not listen to this kind is marked and its owner not told.
  put_u32(k + 64, 0x1);
  put_u8(other + CO_KEY_RING + COI_RING_LEVEL, COI_LEVEL_A);
  cobj_key_ring_clear(ctx, o);
  ops.clear();
  cobj_key_level_merge(ctx, o, other);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ops_of(COI_SLOT_KEY_MARK).size(), 1u);
}

// From the newest entry backwards, until an empty entry or the ring comes round; nothing from a
// cleared ring or from an object that is not controlled.
TEST_F(CoItemsKeyRing, MergeWalksTheOthersRingNewestFirst) {
  const u32 other = make(1);
  cobj_key_ring_clear(ctx, other);
  cobj_key_level_merge(ctx, o, other);
  const u32 plain = make(2, LO_CLASS);
  put_u32(plain + CO_KEY_RING_NEWEST, 0);
  put_u32(plain + CO_KEY_RING, key(9));
  cobj_key_level_merge(ctx, o, plain);
  EXPECT_TRUE(ops_of(COI_SLOT_KEY_MARK).empty());

  for (u32 n = 0; n < 20; ++n) {
    put_u32(other + CO_KEY_RING + 8 * n, key(n + 1));
    put_u8(other + CO_KEY_RING + 8 * n + COI_RING_LEVEL, COI_LEVEL_A);
  }
  put_u32(other + CO_KEY_RING_NEWEST, 1);
  cobj_key_level_merge(ctx, o, other);
  const auto marks = ops_of(COI_SLOT_KEY_MARK);
  ASSERT_EQ(marks.size(), 20u);
  EXPECT_EQ(marks[0].a1, key(2));
  EXPECT_EQ(marks[1].a1, key(1));
  EXPECT_EQ(marks[2].a1, key(20));
  EXPECT_EQ(marks[19].a1, key(3));
  ops.clear();
  put_u32(other + CO_KEY_RING + 8 * 19, 0);
  cobj_key_level_merge(ctx, o, other);
  EXPECT_EQ(ops_of(COI_SLOT_KEY_MARK).size(), 2u);
}

// Whether a key's owner is told depends on the kinds it listens to and this object's: a
// controlled object (1), active (8), registered under key 0 (16) or else key 1 (32); an object
// whose definition's side is 2 or more is only that (2).
TEST_F(CoItemsKeyRing, TheKeysListeningDecidesWhoIsTold) {
  const u32 p0 = make(1), p1 = make(2), sided = make(3);
  register_player(0, p0, 0, 1);
  register_player(1, p1, 1, 0);
  put_u32(DEFS + 184, 2);
  put_u32(sided + LO_DEFINITION, DEFS);
  const u32 other = make(4);
  struct Case {
    u32 object, mask;
    bool told;
  };
  for (const Case& t : {Case{p0, 0x10, true}, Case{p0, 0x20, false}, Case{p1, 0x20, true},
                        Case{p1, 0x08, false}, Case{sided, 0x02, true}, Case{sided, 0x01, false}}) {
    SCOPED_TRACE(std::to_string(t.object) + " " + std::to_string(t.mask));
    const u32 k = key(1, 1, t.mask);
    cobj_key_ring_clear(ctx, t.object);
    cobj_key_ring_clear(ctx, other);
    put_u32(other + CO_KEY_RING_NEWEST, 0);
    put_u32(other + CO_KEY_RING, k);
    put_u8(other + CO_KEY_RING + COI_RING_LEVEL, COI_LEVEL_A);
    ops.clear();
    cobj_key_level_merge(ctx, t.object, other);
    EXPECT_EQ(events().size(), t.told ? 1u : 0u);
  }
}

}  // namespace
}  // namespace co_test
