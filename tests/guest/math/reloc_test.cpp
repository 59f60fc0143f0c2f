#include "guest/math/geometry.h"
#include "tests/support/guest_fixture.h"

namespace reloc_test {

constexpr u32 RELOCATE = 0x1af730, DIR = 0x100000, BASE = 0x200000;

class WorldImage : public test::GuestTest {
 protected:
  u32 at(u32 offset) { return get_u32(BASE + offset); }
};

TEST_F(WorldImage, EmptyImageFillsOnlyTheDirectory) {
  put_words(BASE + 8, {0, 8, 0xaaaa, 0xbbbb, 0, 4, 0xcccc, 0});
  call<u32>(RELOCATE, DIR, BASE);
  EXPECT_EQ(get_u32(DIR + 28), 0u);
  EXPECT_EQ(get_u32(DIR + 32), BASE + 12);
  EXPECT_EQ(get_u32(DIR + 4), 0u);
  EXPECT_EQ(get_u32(DIR + 8), BASE + 28);  // behind 8 skipped bytes
  EXPECT_EQ(get_u32(DIR + 12), 0u);
  EXPECT_EQ(get_u32(DIR + 16), BASE + 40);  // behind 4 skipped bytes
  EXPECT_EQ(at(16), 0xaaaau);
  EXPECT_EQ(at(20), 0xbbbbu);
  EXPECT_EQ(at(32), 0xccccu);
}

TEST_F(WorldImage, OffsetsAndIndicesBecomeAddressesOnce) {
  // two A records, one B record, two C records; table A, a 4-byte block, table B, an empty
  // block, table C
  put_words(BASE + 8, {2, 0x100, 0x120, 4, 0xdead, 1, 0x140, 0, 2, 0x180, 0x1c0});
  put_words(BASE + 0x140 + 8, {2, 0x200, 1});            // B: two entries, A index 1
  put_words(BASE + 0x200, {1, 7, 7, 0xffffffff, 8, 8});  // links to C1 and to none
  put_words(BASE + 0x180, {0});                          // C0: A index 0
  put_words(BASE + 0x180 + 28, {2, 0x240, 0x260});
  put_words(BASE + 0x240, {0, 0});
  put_words(BASE + 0x1c0, {1});
  put_words(BASE + 0x1c0 + 28, {0, 0x280, 0x2a0});
  call<u32>(RELOCATE, DIR, BASE);

  EXPECT_EQ(get_u32(DIR + 28), 2u);
  EXPECT_EQ(get_u32(DIR + 32), BASE + 12);
  EXPECT_EQ(get_u32(DIR + 4), 1u);
  EXPECT_EQ(get_u32(DIR + 8), BASE + 32);
  EXPECT_EQ(get_u32(DIR + 12), 2u);
  EXPECT_EQ(get_u32(DIR + 16), BASE + 44);
  // tables: each offset relocated exactly once
  EXPECT_EQ(at(12), BASE + 0x100);
  EXPECT_EQ(at(16), BASE + 0x120);
  EXPECT_EQ(at(24), 0xdeadu);
  EXPECT_EQ(at(32), BASE + 0x140);
  EXPECT_EQ(at(44), BASE + 0x180);
  EXPECT_EQ(at(48), BASE + 0x1c0);
  // B: entry array relocated, links from the relocated table C, -1 becomes 0, A index
  EXPECT_EQ(at(0x14c), BASE + 0x200);
  EXPECT_EQ(at(0x200), BASE + 0x1c0);
  EXPECT_EQ(at(0x204), 7u);
  EXPECT_EQ(at(0x20c), 0u);
  EXPECT_EQ(at(0x150), BASE + 0x120);
  // C: A index, further block, entry array with B indices
  EXPECT_EQ(at(0x180), BASE + 0x100);
  EXPECT_EQ(at(0x180 + 32), BASE + 0x240);
  EXPECT_EQ(at(0x180 + 36), BASE + 0x260);
  EXPECT_EQ(at(0x240), BASE + 0x140);
  EXPECT_EQ(at(0x244), BASE + 0x140);
  EXPECT_EQ(at(0x1c0), BASE + 0x120);
  EXPECT_EQ(at(0x1c0 + 32), BASE + 0x280);
  EXPECT_EQ(at(0x1c0 + 36), BASE + 0x2a0);
}

TEST_F(WorldImage, SecondRunAddsTheBaseAgain) {
  put_words(BASE + 8, {1, 0x40, 0, 0, 0, 0});
  call<u32>(RELOCATE, DIR, BASE);
  call<u32>(RELOCATE, DIR, BASE);
  EXPECT_EQ(at(12), 2 * BASE + 0x40);
}

}  // namespace reloc_test
