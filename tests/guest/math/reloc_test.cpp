#include <string>
#include <vector>

#include "guest/math/geometry.h"
#include "guest/system/system.h"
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

// An image that a pack resource of `bytes` bytes holds, as the keyed directory notes it: every
// word the passes read or write, every table, every offset's place and every index must lie in
// it, and no word may be written twice; otherwise the image is refused whole (nothing of it or
// around it written, its directory record naming no tables, one line). Each case starts from the
// image of OffsetsAndIndicesBecomeAddressesOnce, which needs 0x2a1 bytes (its last further block
// starts at +0x2a0), and changes one thing.
TEST_F(WorldImage, AnImageIsRelocatedOnlyInsideItsBytes) {
  constexpr u32 BYTES = 0x2a1, AROUND = 0x400;
  auto plant = [] {
    for (u32 a = BASE - AROUND; a < BASE + BYTES + AROUND; a += 4) mem_store32(a, 0);
    const auto put = [](u32 at, std::initializer_list<u32> w) {
      for (u32 v : w) mem_store32(at, v), at += 4;
    };
    put(BASE + 8, {2, 0x100, 0x120, 4, 0xdead, 1, 0x140, 0, 2, 0x180, 0x1c0});
    put(BASE + 0x140 + 8, {2, 0x200, 1});
    put(BASE + 0x200, {1, 7, 7, 0xffffffff, 8, 8});
    put(BASE + 0x180 + 28, {2, 0x240, 0x260});
    put(BASE + 0x1c0, {1});
    put(BASE + 0x1c0 + 28, {0, 0x280, 0x2a0});
  };
  struct Case {
    const char* what;
    u32 at, word;  // the word changed (at 0: none)
    u32 bytes;
    const char* refused;  // why, or nullptr: relocated
  } cases[] = {
      {"the image holding what it claims", 0, 0, BYTES, nullptr},
      {"the image ending where its last further block starts", 0, 0, BYTES - 1, "an offset leaves it"},
      {"table A counted past the image", BASE + 8, 0xb0, BYTES, "a table leaves it"},
      {"table C counted past the image", BASE + 40, 0x100, BYTES, "a table leaves it"},
      {"a table A entry past the image", BASE + 16, BYTES, BYTES, "an offset leaves it"},
      {"a table A entry wrapping round to before it", BASE + 16, 0xfffffff0, BYTES,
       "an offset leaves it"},
      {"table B's length word past the image", BASE + 20, 0x1000, BYTES, "a word it reads lies"},
      {"a kind-B entry array past the image", BASE + 0x14c, 0x2a0, BYTES, "a word it reads lies"},
      {"a kind-B link naming no entry of table C", BASE + 0x200, 2, BYTES, "an index names no"},
      {"a kind-B index naming no entry of table A", BASE + 0x150, 2, BYTES, "an index names no"},
      {"a kind-C link of -1, which names no entry", BASE + 0x240, 0xffffffff, BYTES,
       "an index names no"},
      // Its first link the kind-B link of -1 that the kind-B pass made 0, which it would take for
      // an index of table B.
      {"a kind-C entry array on a kind-B record's entries", BASE + 0x1a0, 0x20c, BYTES,
       "a word would be written twice"},
      {"a kind-C record whose fields are a kind-B record's", BASE + 48, 0x130, BYTES,
       "an offset leaves it"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    plant();
    if (k.at != 0) mem_store32(k.at, k.word);
    guest::res_bytes_forget(3);
    guest::res_bytes_note(3, BASE, k.bytes);
    for (u32 f = 0; f < 36; f += 4) put_u32(DIR + f, 0x5555);
    std::vector<u32> before;
    for (u32 a = BASE - AROUND; a < BASE + BYTES + AROUND; a += 4) before.push_back(get_u32(a));
    testing::internal::CaptureStderr();
    const u32 result = call<u32>(RELOCATE, DIR, BASE);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, k.refused ? 0u : 1u);
    if (k.refused == nullptr) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(DIR + 16), BASE + 44);
      EXPECT_EQ(at(0x1c0 + 36), BASE + 0x2a0);
      continue;
    }
    EXPECT_EQ(err.rfind("[reloc] image 0x00200000", 0), 0u) << err;
    EXPECT_NE(err.find(k.refused), std::string::npos) << err;
    for (u32 a = BASE - AROUND, i = 0; a < BASE + BYTES + AROUND; a += 4, ++i)
      ASSERT_EQ(get_u32(a), before[i]) << std::hex << "written at 0x" << a;
    for (u32 f : {4u, 8u, 12u, 16u, 28u, 32u}) EXPECT_EQ(get_u32(DIR + f), 0u) << f;
  }
}

// The directory record must not lie in the image it is filled from (which is then left as it
// is, the record with it), and there must be an image.
TEST_F(WorldImage, ADirectoryInTheImageOrNoImageIsRefused) {
  put_words(BASE + 8, {1, 0x40, 0, 0, 0, 0});
  guest::res_bytes_note(3, BASE, 0x80);
  EXPECT_EQ(call<u32>(RELOCATE, BASE + 0x40, BASE), 0u);
  EXPECT_EQ(at(12), 0x40u);
  EXPECT_EQ(call<u32>(RELOCATE, DIR, 0u), 0u);
  EXPECT_EQ(get_u32(DIR + 32), 0u) << "no table at 12";
  EXPECT_EQ(call<u32>(RELOCATE, DIR, BASE), 1u);
  EXPECT_EQ(at(12), BASE + 0x40);
}

}  // namespace reloc_test
