// The players' item lists: the add rule over item chains and groups, removal, the capacity, and
// the walks over data that loops or names missing records.
#include <vector>

#include "tests/guest/game_state/game_state_fixture.h"

namespace game_state_test {
namespace item_lists_test {

constexpr u32 ADD12 = 0x155390, ADD13 = 0x1555c0, REMOVE13 = 0x155720, HAS12 = 0x1554c0,
              HAS13 = 0x155790;
constexpr u32 SLOT = WORK;

class ItemLists : public GameStateTest {
 protected:
  struct Item {
    s32 id, chain, group = -1;
  };
  void items12(const std::vector<Item>& items) {
    const u32 r = table(ITEM_CAT12, 188, u32(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
      put_u32(r + 188 * u32(i) + ITEM_ID, u32(items[i].id));
      put_u32(r + 188 * u32(i) + ITEM12_CHAIN, u32(items[i].chain));
    }
  }
  void items13(const std::vector<Item>& items) {
    const u32 r = table(ITEM_CAT13, 200, u32(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
      put_u32(r + 200 * u32(i) + ITEM_ID, u32(items[i].id));
      put_u32(r + 200 * u32(i) + ITEM13_CHAIN, u32(items[i].chain));
      put_u32(r + 200 * u32(i) + ITEM13_GROUP, u32(items[i].group));
    }
  }
  std::vector<u32> list(u32 count, u32 ids) {
    std::vector<u32> v;
    for (u32 i = 0; i < get_u32(SLOT + count); ++i) v.push_back(get_u32(SLOT + ids + 4 * i));
    return v;
  }
  std::vector<u32> list12() { return list(PSL_COUNT12, PSL_IDS12); }
  std::vector<u32> list13() { return list(PSL_COUNT13, PSL_IDS13); }
};

TEST_F(ItemLists, ChainsReplaceInPlace) {
  // chain 1 -> 2 -> 3; 7 alone
  items12({{1, 2}, {2, 3}, {3, -1}, {7, -1}});
  EXPECT_EQ(call<u32>(HAS12, SLOT, 1), 0u);
  call<void>(ADD12, SLOT, 7);
  call<void>(ADD12, SLOT, 1);
  call<void>(ADD12, SLOT, 7);  // already listed: no change
  EXPECT_EQ(list12(), (std::vector<u32>{7, 1}));
  call<void>(ADD12, SLOT, 3);  // 1's chain reaches 3
  EXPECT_EQ(list12(), (std::vector<u32>{7, 3}));
  call<void>(ADD12, SLOT, 2);  // 2's chain reaches the listed 3
  EXPECT_EQ(list12(), (std::vector<u32>{7, 2}));
  EXPECT_EQ(call<u32>(HAS12, SLOT, 2), 1u);
  EXPECT_EQ(call<u32>(HAS12, SLOT, 3), 0u);
}

TEST_F(ItemLists, GroupsRelateCategory13) {
  items13({{1, -1, 4}, {2, -1, 4}, {3, -1, -1}, {5, -1, -1}});
  call<void>(ADD13, SLOT, 3);
  call<void>(ADD13, SLOT, 1);
  call<void>(ADD13, SLOT, 5);  // group -1 relates nothing
  EXPECT_EQ(list13(), (std::vector<u32>{3, 1, 5}));
  call<void>(ADD13, SLOT, 2);  // same group as 1
  EXPECT_EQ(list13(), (std::vector<u32>{3, 2, 5}));
  EXPECT_EQ(call<u32>(HAS13, SLOT, 2), 1u);

  call<void>(REMOVE13, SLOT, 9);  // not listed
  EXPECT_EQ(list13(), (std::vector<u32>{3, 2, 5}));
  call<void>(REMOVE13, SLOT, 3);
  EXPECT_EQ(list13(), (std::vector<u32>{2, 5}));
  call<void>(REMOVE13, SLOT, 5);
  call<void>(REMOVE13, SLOT, 2);
  EXPECT_TRUE(list13().empty());
  EXPECT_EQ(call<u32>(HAS13, SLOT, 2), 0u);
}

TEST_F(ItemLists, DamagedDataStopsTheWalks) {
  // 1 -> 2 -> 1 loops; 4 names a record that does not exist; 9 alone
  items12({{1, 2}, {2, 1}, {4, 99}, {9, -1}});
  call<void>(ADD12, SLOT, 1);
  call<void>(ADD12, SLOT, 4);
  call<void>(ADD12, SLOT, 9);
  call<void>(ADD12, SLOT, 55);  // no record at all
  EXPECT_EQ(list12(), (std::vector<u32>{1, 4, 9, 55}));
}

TEST_F(ItemLists, AFullListTakesNoMore) {
  std::vector<Item> items;
  for (s32 i = 0; i < 52; ++i) items.push_back({100 + i, -1});
  items12(items);
  put_u32(SLOT + PSL_IDS12 + 4 * PSL_MAX_IDS, 0xdead);  // the word after the list
  for (s32 i = 0; i < 52; ++i) call<void>(ADD12, SLOT, 100 + i);
  EXPECT_EQ(get_u32(SLOT + PSL_COUNT12), PSL_MAX_IDS);
  EXPECT_EQ(get_u32(SLOT + PSL_IDS12 + 4 * 49), 149u);
  EXPECT_EQ(get_u32(SLOT + PSL_IDS12 + 4 * PSL_MAX_IDS), 0xdeadu);
}

TEST_F(ItemLists, FillTakesTheSlotsStartItemsInTableOrder) {
  // 5 -> 6 are related: the later start record replaces the earlier one
  const u32 r = table(ITEM_CAT13, 200, 4);
  const s32 rows[4][4] = {{5, 6, 0, 1}, {6, -1, 0, 1}, {7, -1, 1, 1}, {8, -1, 0, 0}};
  for (u32 i = 0; i < 4; ++i) {
    put_u32(r + 200 * i + ITEM_ID, u32(rows[i][0]));
    put_u32(r + 200 * i + ITEM13_CHAIN, u32(rows[i][1]));
    put_u32(r + 200 * i + ITEM13_GROUP, u32(-1));
    put_u32(r + 200 * i + ITEM_OWNER, u32(rows[i][2]));
    put_u32(r + 200 * i + ITEM13_START, u32(rows[i][3]));
  }
  put_u32(SLOT + PSL_INDEX, 0);
  call<void>(0x155530, SLOT);
  EXPECT_EQ(list13(), (std::vector<u32>{6}));
}

}  // namespace item_lists_test
}  // namespace game_state_test
