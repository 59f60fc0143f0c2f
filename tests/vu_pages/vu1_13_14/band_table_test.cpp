// The band's page-table rows (found by unit, page and content hash; which listings reproduce
// their hash) and the runs of pairs that several contents share.
#include <cstring>

#include "tests/vu_pages/vu1_13_14/band_fixture.h"

namespace band1314 {
namespace {

struct Entry {
  u8 page;
  u64 hash;
  bool reproduced;  // the listing's image hashes to the content hash
};
constexpr Entry BAND[] = {
    {13, P13_STRIP_TAIL, true}, {13, P13_PALETTE_STRIP, false}, {13, P13_TEXTURED, false},
    {13, P13_LIT, true},        {13, P13_PAIR_TAIL, true},      {13, P13_LIT_TAIL, true},
    {13, P13_EDGE, true},       {13, P13_STRIP_EXTRUDE, true},  {13, P13_TEX_STRIP, false},
    {13, P13_TEX_TAIL, false},  {14, P14_TEXTURED, false},      {14, P14_STRIP_EXTRUDE, false},
    {14, P14_TWO_STRIP, false}, {14, P14_EDGE, false},          {14, P14_LIT_DRAIN, false},
    {14, P14_TEX_STRIP, false},
};

using BandTable = Band1314;

TEST_F(BandTable, EveryContentIsARowOfThePageTable) {
  use_game_table();
  for (const Entry& e : BAND) {
    SCOPED_TRACE(testing::Message() << "page " << int(e.page) << " " << std::hex << e.hash);
    const VuPageImage* img = vu_page_image_find(1, e.page, e.hash);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->hash_matched, e.reproduced);
    EXPECT_EQ(vu_page_hash(img->image) == e.hash, e.reproduced);
    EXPECT_EQ(table_rows(*img), 1);
    // The image in code memory finds its function: the game's own content, or the image built
    // from a listing that does not reproduce it (which tests and benchmarks load) by its own hash.
    load(e.page, e.hash);
    vu1_start(0);
    EXPECT_EQ(vu_page_slots[1][e.page], img->fn);
  }
}

TEST_F(BandTable, SharedRunsHoldTheSameWords) {
  struct Shared {
    u64 a, b;
    u32 first, last;  // slots
  } shared[] = {
      {P13_LIT_TAIL, P13_PAIR_TAIL, 0, 14},  {P13_LIT_TAIL, P13_STRIP_TAIL, 0, 14},
      {P13_LIT_TAIL, P13_TEX_TAIL, 0, 14},   {P13_LIT_TAIL, P13_LIT, 15, 63},
      {P13_PAIR_TAIL, P13_EDGE, 15, 63},     {P13_STRIP_TAIL, P13_STRIP_EXTRUDE, 15, 63},
      {P13_TEX_STRIP, P13_TEX_TAIL, 15, 63},
  };
  for (const Shared& s : shared) {
    const u8* a = vu_page_image_find(1, 13, s.a)->image;
    const u8* b = vu_page_image_find(1, 13, s.b)->image;
    EXPECT_EQ(std::memcmp(a + 8 * s.first, b + 8 * s.first, 8 * (s.last - s.first + 1)), 0)
        << std::hex << s.a << " " << s.b;
    EXPECT_NE(std::memcmp(a, b, 512), 0);
  }
}

}  // namespace
}  // namespace band1314
