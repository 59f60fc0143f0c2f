// The band's page-table entries and the runs of pairs that several contents share.
#include <cstring>

#include "tests/vu_pages/vu1_11_12/band_fixture.h"

namespace band1112 {
namespace {

struct Entry {
  u8 page;
  u64 hash;
};
constexpr Entry BAND[] = {
    {11, P11_CLIP_STRIP}, {11, P11_TRANSFORM}, {11, P11_COPY}, {11, P11_DRAIN},
    {11, P11_COPY_TAIL},
};

using BandTable = Band;

// Each content reproduces its hash, and the run loop finds its function by that hash in the
// game's page table.
TEST_F(BandTable, EveryContentIsFoundByItsHash) {
  use_game_table();
  for (const Entry& e : BAND) {
    SCOPED_TRACE(testing::Message() << "page " << int(e.page) << " " << std::hex << e.hash);
    const VuPageImage* img = vu_page_image_find(1, e.page, e.hash);
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(img->hash_matched);
    EXPECT_EQ(vu_page_hash(img->image), e.hash);
    load(e.page, e.hash);
    vu1_start(0);
    EXPECT_EQ(vu_page_slots[1][e.page], img->fn);
  }
}

TEST_F(BandTable, SharedPiecesHoldTheSameWords) {
  struct Shared {
    u8 page;
    u64 a, b;
    u32 first, last;  // pair indices
  } shared[] = {
      {11, P11_COPY, P11_COPY_TAIL, 704, 730},
      {11, P11_TRANSFORM, P11_COPY_TAIL, 731, 767},
  };
  for (const Shared& s : shared) {
    const u8* a = vu_page_image_find(1, s.page, s.a)->image;
    const u8* b = vu_page_image_find(1, s.page, s.b)->image;
    const u32 from = 8 * (s.first - 64 * s.page), bytes = 8 * (s.last - s.first + 1);
    EXPECT_EQ(std::memcmp(a + from, b + from, bytes), 0) << std::hex << s.a << " " << s.b;
    EXPECT_NE(std::memcmp(a, b, 512), 0);  // and they differ elsewhere
  }
}

}  // namespace
}  // namespace band1112
