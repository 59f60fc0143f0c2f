/*
 * Checks the two intrusive lists of large objects, enabled and near, where the links and the
 * membership bits live in the objects themselves. A push sets the bit and a remove clears it, so
 * the bit decides whether either call does anything. One table-driven test runs the same steps on
 * both lists, and the others cover stale flags after a reset and the controlled objects that
 * forget an object leaving the enabled list.
 */
#include "guest/script/script.h"
#include "tests/guest/script_types_2/st2_fixture.h"

namespace st2_test {
namespace lobj_lists_test {

struct ListDesc {
  u32 head, flag_byte;
  u8 bit;
  u32 link, push, remove;
};
const ListDesc LISTS[] = {
    {LOBJL_ENABLED_HEAD, ST2_LOBJ_FLAGS491, LOBJL_ENABLED_BIT, ST2_LOBJ_ENABLED_NEXT, 0x1690a0,
     0x169140},
    {LOBJL_NEAR_HEAD, ST2_LOBJ_FLAGS492, LOBJL_NEAR_BIT, ST2_LOBJ_NEAR_NEXT, 0x169210, 0x169250}};

class LobjLists : public St2Test {
 protected:
  std::vector<u32> members(const ListDesc& l) {
    std::vector<u32> out;
    // The cap of 10 ends the walk if a bad link makes the chain circular.
    for (u32 o = get_u32(l.head); o != 0 && out.size() < 10; o = get_u32(o + l.link)) out.push_back(o);
    return out;
  }
};

TEST_F(LobjLists, PushAndRemoveKeepTheOrderAndTheFlags) {
  for (const ListDesc& l : LISTS) {
    const u32 a = large(0), b = large(1), c = large(2);
    put_u8(a + l.flag_byte, 0x10);  // other bits stay
    // The second push of b finds its bit set and leaves the list alone; linking it again would
    // make the chain loop.
    for (u32 o : {a, b, c, b}) call<void>(l.push, o);
    EXPECT_EQ(members(l), (std::vector<u32>{c, b, a})) << "newest first, no double link";
    EXPECT_EQ(get_u8(a + l.flag_byte), 0x10 | l.bit);
    call<void>(l.remove, b);  // middle
    EXPECT_EQ(members(l), (std::vector<u32>{c, a}));
    EXPECT_EQ(get_u8(b + l.flag_byte) & l.bit, 0);
    EXPECT_EQ(get_u32(b + l.link), 0u);
    call<void>(l.remove, b);  // not flagged: nothing
    call<void>(l.remove, a);  // last
    EXPECT_EQ(members(l), (std::vector<u32>{c}));
    EXPECT_EQ(get_u8(a + l.flag_byte), 0x10);
    call<void>(l.push, a);
    call<void>(l.remove, a);  // head
    EXPECT_EQ(members(l), (std::vector<u32>{c}));
    call<void>(l.remove, c);
    EXPECT_EQ(get_u32(l.head), 0u);
  }
}

TEST_F(LobjLists, AnObjectLeftFlaggedAfterAResetIsOnlyUnflagged) {
  const u32 a = large(0), b = large(1);
  lobjlist_enabled_push(ctx, a);
  spawntab_reset(ctx);  // clears the heads, not the objects
  lobjlist_enabled_push(ctx, b);
  // The heads were cleared while a kept its bit, so a is flagged but not linked. Removing it must
  // leave b as the head.
  lobjlist_enabled_remove(ctx, a);
  EXPECT_EQ(get_u32(LOBJL_ENABLED_HEAD), b);
  EXPECT_EQ(get_u8(a + ST2_LOBJ_FLAGS491) & LOBJL_ENABLED_BIT, 0);
}

TEST_F(LobjLists, LeavingTheEnabledListTellsTheControlledObjects) {
  const u32 leaving = large(0), player = controlled(1, 0), other = controlled(2, 1);
  // The first slot acts as a gate: unless it holds a controlled object, the second is not told
  // either, as the row with large(3) and other shows.
  struct Row {
    u32 first, second;  // the registry's two slots, both active
    std::vector<u32> told;
  } rows[] = {{0, 0, {}},
              {leaving, other, {}},
              {large(3), other, {}},
              {player, 0, {player}},
              {player, other, {player, other}},
              {player, leaving, {player}}};
  // Each controlled object holds the leaving object in its list 0; those told forget it.
  auto plant = [&] {
    // The list head is cleared first, so each row starts with exactly one candidate whatever the
    // previous row left.
    for (const u32 o : {player, other}) {
      put_u32(o + CO_CAND_LIST0, 0);
      cand_list_push(ctx, o + CO_CAND_LIST0, leaving, 0);
    }
  };
  auto told = [&] {
    std::vector<u32> v;
    for (const u32 o : {player, other})
      if (cand_list_contains(ctx, o + CO_CAND_LIST0, leaving) == 0) v.push_back(o);
    return v;
  };
  for (const Row& r : rows) {
    plant();
    // A registry slot is four words, with the object in the second and the active mark in the
    // fourth.
    put_words(REGISTRY_SLOTS, {0, r.first, 0, 1, 1, r.second, 0, 1});
    lobjlist_enabled_push(ctx, leaving);
    call<void>(0x169140, leaving);
    EXPECT_EQ(told(), r.told) << std::hex << r.first;
  }
  plant();
  lobjlist_notify_controlled(ctx, other, leaving);
  // A direct call tells only the object it is given, without going through the registry.
  EXPECT_EQ(told(), std::vector<u32>{other});
  plant();
  call<void>(0x1690e0, other, other);  // the leaving object itself
  call<void>(0x1690e0, 0u, leaving);
  lobjlist_near_push(ctx, leaving);
  lobjlist_near_remove(ctx, leaving);  // the near list tells no one
  EXPECT_TRUE(told().empty());
}

}  // namespace lobj_lists_test
}  // namespace st2_test
