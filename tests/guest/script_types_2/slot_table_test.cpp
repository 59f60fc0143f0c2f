/*
 * Checks the guest's eight-slot table of contact sources, which keeps one source from counting
 * again too soon. A source is reduced to a key built from its address and change counts. An
 * acquire stamps the slot that holds this key with the table's clock, or else takes over the slot
 * with the oldest stamp and records the source's tag there. The queries compare stamps with the
 * clock, which the tests move by hand.
 */
#include "tests/guest/script_types_2/st2_fixture.h"

namespace st2_test {
namespace slot_table_test {

constexpr u32 TABLE = 0x7a0000;

class SlotTable : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    // The pattern covers the table and one word more, so a field the reset misses, or a write past
    // SLOT8_BYTES, shows up.
    for (u32 w = 0; w < SLOT8_BYTES + 4; w += 4) put_u32(TABLE + w, 0x5a5a5a5a);
    EXPECT_EQ(call<u32>(0x1650c0, TABLE), TABLE);
  }
  void clock(f32 t) { put_f32(TABLE + SLOT8_CLOCK, t); }
  u32 key(u32 k) { return get_u32(TABLE + SLOT8_KEY + SLOT8_STRIDE * k); }
  s32 tag(u32 k) { return s32(get_u32(TABLE + SLOT8_TAG + SLOT8_STRIDE * k)); }
  f32 time(u32 k) { return get_f32(TABLE + SLOT8_TIME + SLOT8_STRIDE * k); }
  // Gives 0 while a slot with the source's key was stamped at most one second ago, otherwise 1.
  u32 none_close(u32 o) { return slot8_none_close(ctx, TABLE, o); }
  void acquire(u32 o) { slot8_acquire(ctx, TABLE, o); }
};

TEST_F(SlotTable, ResetEmptiesEverySlot) {
  clock(5.0f);
  acquire(controlled(0, 2));
  slot8_reset(ctx, TABLE);
  EXPECT_EQ(get_f32(TABLE + SLOT8_CLOCK), 0.0f);
  for (u32 k = 0; k < SLOT8_COUNT; ++k) {
    EXPECT_EQ(key(k), 0u);
    EXPECT_EQ(tag(k), -1);
    EXPECT_EQ(time(k), 0.0f);
  }
  EXPECT_EQ(get_u32(TABLE + SLOT8_BYTES), 0x5a5a5a5au) << "past the table";
  EXPECT_EQ(none_close(obj(1)), 1u);
  EXPECT_EQ(slot8_oldest_tag(ctx, TABLE), -1);
  EXPECT_EQ(slot8_other_tag_recent(ctx, TABLE, controlled(2, 3)), 0u);
}

TEST_F(SlotTable, KeysCombineAddressStateChangesAndActivations) {
  const u32 lobj = large(0, 7), bare = large(1, -1), plain = obj(2);
  const u32 held = piece(0, lobj), loose = piece(1, 0);
  put_u32(held + ST14_ACTIVATIONS, 3);
  put_u32(loose + ST14_ACTIVATIONS, 5);
  struct Row {
    u32 object, key;
  } rows[] = {{lobj, lobj + 7}, {bare, bare}, {plain, plain}, {held, held + 3 + 7},
              {loose, loose + 5}, {0, 0}};  // a contact with no source object: key 0
  for (const Row& r : rows) EXPECT_EQ(slot8_key_of(ctx, 0, r.object), r.key) << std::hex << r.object;
  // The key is a 32-bit sum, so adding 0xffffffff gives one less than the address.
  put_u32(RUNNERS + ST2_RUNNER_CHANGES, 0xffffffff);  // wraps
  EXPECT_EQ(slot8_key_of(ctx, 0, lobj), lobj - 1);
  // The sourceless contact is kept untagged like any other.
  acquire(0);
  EXPECT_EQ(key(0), 0u);
  EXPECT_EQ(tag(0), -1);
  EXPECT_EQ(none_close(0), 0u);
}

TEST_F(SlotTable, SameSourceIsRefusedForOneSecondInclusive) {
  const u32 o = controlled(0, 2);
  clock(2.0f);
  acquire(o);
  EXPECT_EQ(tag(0), 2);
  // The stamp is 2.0, so 3.0 is exactly one second later and still refused, while 3.0001 is
  // accepted.
  const std::pair<f32, u32> rows[] = {{2.0f, 0}, {2.5f, 0}, {3.0f, 0}, {3.0001f, 1}, {9.0f, 1}};
  for (auto [t, want] : rows) {
    clock(t);
    EXPECT_EQ(none_close(o), want) << t;
  }
  put_u32(o + ST2_COBJ_INDEX, 6);  // a refresh keeps the tag
  clock(4.0f);
  acquire(o);
  EXPECT_EQ(time(0), 4.0f);
  EXPECT_EQ(tag(0), 2);
  EXPECT_EQ(key(1), 0u);
}

TEST_F(SlotTable, NinthSourceTakesTheOldestSlot) {
  // Stamps start at 1 because unused slots hold time 0: each new source then finds an unused slot
  // older than the filled ones, and slots fill in order.
  for (u32 i = 0; i < 8; ++i) {
    clock(f32(i + 1));
    acquire(obj(i));
  }
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(key(i), obj(i));
  clock(9.0f);
  acquire(0x7c0000);
  EXPECT_EQ(key(0), 0x7c0000u);
  EXPECT_EQ(key(1), obj(1));
  // Times fall from 10 to 3 across the slots, so slot 7 would be the oldest until slot 3 is set to
  // 1, which puts the minimum in the middle.
  for (u32 i = 0; i < 8; ++i) put_f32(TABLE + SLOT8_TIME + SLOT8_STRIDE * i, 10.0f - f32(i));
  put_f32(TABLE + SLOT8_TIME + SLOT8_STRIDE * 3, 1.0f);
  clock(20.0f);
  acquire(0x7c1000);
  EXPECT_EQ(key(3), 0x7c1000u);
  EXPECT_EQ(time(3), 20.0f);
  EXPECT_EQ(tag(3), -1) << "a plain object has no tag";
}

TEST_F(SlotTable, EqualTimesReplaceTheLowestSlot) {
  acquire(obj(0));
  acquire(obj(1));  // every slot still holds the reset time: slot 0 again
  EXPECT_EQ(key(0), obj(1));
  EXPECT_EQ(key(1), 0u);
  EXPECT_EQ(none_close(obj(0)), 1u);
}

TEST_F(SlotTable, NewActivationIsANewSource) {
  const u32 owner = controlled(0, 4, 1);
  const u32 p = piece(0, owner);
  clock(1.0f);
  acquire(p);
  EXPECT_EQ(tag(0), 4) << "a piece is tagged by its controlled owner";
  EXPECT_EQ(none_close(p), 0u);
  // The activation count is part of the key, so the stored key no longer matches although the
  // address is the same.
  st14_activate(ctx, p);
  EXPECT_EQ(none_close(p), 1u);
  put_u32(RUNNERS + ST2_RUNNER_CHANGES, 2);  // the owner entered a new state
  EXPECT_EQ(none_close(p), 1u);
}

TEST_F(SlotTable, OtherTagRecentNeedsAnotherPositiveTagWithin03) {
  const u32 me = controlled(0, 1), other = controlled(1, 2), zero = controlled(2, 0);
  clock(1.0f);
  acquire(zero);
  clock(2.0f);
  acquire(me);
  EXPECT_EQ(slot8_other_tag_recent(ctx, TABLE, me), 0u) << "own tag and tag 0 do not count";
  acquire(other);
  const std::pair<f32, u32> rows[] = {{2.0f, 1}, {2.25f, 1}, {2.5f, 0}, {4.0f, 0}};
  for (auto [t, want] : rows) {
    clock(t);
    EXPECT_EQ(slot8_other_tag_recent(ctx, TABLE, me), want) << t;
  }
  clock(2.25f);
  EXPECT_EQ(slot8_other_tag_recent(ctx, TABLE, large(3)), 0u) << "an untagged source";
  EXPECT_EQ(slot8_other_tag_recent(ctx, TABLE, other), 1u) << "tag 1 touched 0.25 s ago";
  // 0.3 s exactly is not recent
  put_f32(TABLE + SLOT8_TIME + SLOT8_STRIDE * 2, 0.0f);
  // Stamps of zero make the difference exactly 0.3f; 2.3f - 2.0f would round to slightly less and
  // count as recent.
  put_f32(TABLE + SLOT8_TIME + SLOT8_STRIDE * 1, 0.0f);
  clock(0.3f);
  EXPECT_EQ(slot8_other_tag_recent(ctx, TABLE, me), 0u);
}

TEST_F(SlotTable, OldestTagSkipsUntaggedSlots) {
  clock(1.0f);
  acquire(obj(3));  // untagged, oldest
  clock(2.0f);
  acquire(controlled(0, 5));
  clock(3.0f);
  acquire(controlled(1, 7));
  // The unused slots (time 0) and the plain object (time 1) are older but carry tag -1, so the
  // answer comes from the stamp at 2.0.
  EXPECT_EQ(slot8_oldest_tag(ctx, TABLE), 5);
  clock(4.0f);
  acquire(controlled(0, 5));  // refreshed: now the newest
  EXPECT_EQ(slot8_oldest_tag(ctx, TABLE), 7);
}

}  // namespace slot_table_test
}  // namespace st2_test
