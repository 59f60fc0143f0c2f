// The key level ring: marking by the three names (the run-time's own texts), clearing, and the
// merge, whose named events to listening keys are refused (the message is not located).
#include <algorithm>
#include <string>

#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"
#include "tests/guest/controlled_objects/co_items_fixture.h"

namespace co_test {
namespace {

constexpr u32 KEYS = 0x6b0000, NAME_X = 0x6b8000;

class CoItemsKeyRing : public CoItemsTest {
 protected:
  void SetUp() override {
    CoItemsTest::SetUp();
    name_a = cobj_key_name(COI_LEVEL_A);
    name_b = cobj_key_name(COI_LEVEL_B);
    name_c = cobj_key_name(COI_LEVEL_C);
    put_string(NAME_X, "Other");
    o = make(0);
    cobj_key_ring_clear(ctx, o);
  }
  // Key record n: advancing the ring unless told otherwise, listening to `mask`.
  u32 key(u32 n, u32 advances = 1, u32 mask = 0) {
    const u32 k = KEYS + 0x80 * n;
    put_u32(k + COI_KEY_ADVANCES, advances);
    put_u32(k + COI_KEY_OBJECT, 0x6a0000 + n);
    put_u32(k + 64, mask);
    return k;
  }
  u8 level(u32 obj, s32 i) { return get_u8(obj + CO_KEY_RING + 8 * u32(i) + COI_RING_LEVEL); }
  u32 key_at(u32 obj, s32 i) { return get_u32(obj + CO_KEY_RING + 8 * u32(i)); }
  s32 newest(u32 obj) { return s32(get_u32(obj + CO_KEY_RING_NEWEST)); }
  static int lines(const std::string& err) { return int(std::count(err.begin(), err.end(), '\n')); }
  u32 o = 0, name_a = 0, name_b = 0, name_c = 0;
};

TEST_F(CoItemsKeyRing, TheThreeNamesAreDistinctTextsOfTheRunTime) {
  const std::string a = get_string(name_a), b = get_string(name_b), c = get_string(name_c);
  EXPECT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  for (u32 name : {name_a, name_b, name_c})
    EXPECT_TRUE(owned::holds(name, u32(get_string(name).size()) + 1)) << std::hex << name;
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
// and whether the key would be told (refused: one line).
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
  put_u32(o + LO_DESCRIPTOR, LO_CLASS);
  for (const Case& t : cases) {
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
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    cobj_key_level_merge(ctx, o, other);
    const std::string err = testing::internal::GetCapturedStderr();
    const auto marks = ops_of(COI_SLOT_KEY_MARK);
    ASSERT_EQ(marks.size(), t.name != 0 ? 1u : 0u) << int(t.theirs) << " " << t.mine;
    if (t.name != 0) {
      EXPECT_EQ(marks[0].a1, k);
      EXPECT_EQ(marks[0].a2, t.name);
    }
    EXPECT_EQ(lines(err), t.notify ? 1 : 0) << int(t.theirs) << " " << t.mine << err;
  }
  // A key that does not listen to this kind is marked and not even asked for.
  put_u32(k + 64, 0x1);
  put_u8(other + CO_KEY_RING + COI_RING_LEVEL, COI_LEVEL_A);
  cobj_key_ring_clear(ctx, o);
  ops.clear();
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  cobj_key_level_merge(ctx, o, other);
  EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), 0);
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

TEST_F(CoItemsKeyRing, ClassBitsAndListening) {
  const u32 p0 = make(1), p1 = make(2), plain = make(3, LO_CLASS), sided = make(4);
  register_player(0, p0, 0, 1);
  register_player(1, p1, 1, 0);
  put_u32(DEFS + 184, 2);
  put_u32(sided + LO_DEFINITION, DEFS);
  struct Case {
    u32 object, bits;
  };
  for (const Case& t : {Case{p0, 1 + 8 + 16}, Case{p1, 1 + 32}, Case{plain, 4}, Case{sided, 2}}) {
    EXPECT_EQ(obj_class_bits(ctx, t.object), t.bits);
  }
  const u32 k = key(1, 1, 0x30);
  EXPECT_EQ(obj_accepts_bits(ctx, k, 1 + 32), 1u);
  EXPECT_EQ(obj_accepts_bits(ctx, k, 1 + 8), 0u);
}

}  // namespace
}  // namespace co_test
