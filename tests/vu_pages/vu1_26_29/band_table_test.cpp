// The band's contents in the page table, and the pieces that several contents share.
#include <cstring>

#include "tests/vu_pages/vu1_26_29/band_fixture.h"

namespace band2629 {
namespace {

struct Entry {
  u8 page;
  u64 hash;
};
constexpr Entry BAND[] = {
    {26, P26_TWO_STREAM_END}, {26, P26_KICK_ZERO},      {26, P26_STRIP_FTOI},
    {26, P26_KICK_PAIR_LOOP}, {26, P26_STRIP_ZERO},     {27, P27_TWO_STREAM},
    {27, P27_PAIR_END_START}, {26, P26_STUB_STRIP_END}, {26, P26_STUB_STRIP},
    {26, P26_STRIP_LQ},       {26, P26_PAIR_LOOP},      {26, P26_STUB_PAIR_LOOP},
    {29, P29_PAIR_END},       {28, P28_STRIP_PAIR},     {28, P28_STRIP_LOOP},
    {28, P28_PAIR_LOOP},
};

using BandTable = Vu1Band2629;

// Each image reproduces its content hash, and the run loop's lookup in the game's page table
// finds its function when the image lies in code memory.
TEST_F(BandTable, EveryContentIsLookedUpByItsHash) {
  use_game_table();
  for (const Entry& e : BAND) {
    SCOPED_TRACE(testing::Message() << "page " << int(e.page) << " " << std::hex << e.hash);
    const VuPageImage* img = vu_page_image_find(1, e.page, e.hash);
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(img->hash_matched && vu_page_hash(img->image) == e.hash);
    load(e.page, e.hash);
    vu1_start(0);
    EXPECT_EQ(vu_page_slots[1][e.page], img->fn);
  }
}

TEST_F(BandTable, SharedPiecesHoldTheSameWords) {
  struct Shared {
    u8 page_a;
    u64 a;
    u32 first_a;
    u8 page_b;
    u64 b;
    u32 first_b, count;  // slots
  } shared[] = {
      // the kick ending of the vertex programs, and the jump stub
      {26, P26_KICK_ZERO, 0, 26, P26_KICK_PAIR_LOOP, 0, 4},
      {26, P26_STUB_STRIP_END, 0, 26, P26_STUB_STRIP, 0, 4},
      {26, P26_STUB_STRIP_END, 0, 26, P26_STUB_PAIR_LOOP, 0, 4},
      // program 1576's tail and 1711's head behind either opening
      {26, P26_TWO_STREAM_END, 4, 26, P26_STUB_STRIP_END, 4, 60},
      // the strip subroutine with any of its openings and last pairs
      {26, P26_STRIP_FTOI, 0, 26, P26_STRIP_ZERO, 0, 63},
      {26, P26_STRIP_FTOI, 0, 26, P26_STRIP_LQ, 0, 63},
      {26, P26_STRIP_LQ, 4, 26, P26_STUB_STRIP, 4, 60},
      // the point-pair loop behind the kick ending or the stub, and its two copies 147 apart
      {26, P26_PAIR_LOOP, 4, 26, P26_KICK_PAIR_LOOP, 4, 60},
      {26, P26_PAIR_LOOP, 4, 26, P26_STUB_PAIR_LOOP, 4, 60},
      {26, P26_PAIR_LOOP, 0, 28, P28_PAIR_LOOP, 19, 45},
      {26, P26_PAIR_LOOP, 45, 29, P29_PAIR_END, 0, 19},
      {27, P27_PAIR_END_START, 0, 29, P29_PAIR_END, 19, 11},
      // page 28 of the vertex-strip routine, then program 1741's loop body
      {28, P28_STRIP_LOOP, 0, 28, P28_STRIP_PAIR, 0, 50},
      {28, P28_PAIR_LOOP, 50, 28, P28_STRIP_PAIR, 50, 14},
  };
  for (const Shared& s : shared) {
    SCOPED_TRACE(testing::Message() << std::hex << s.a << " " << s.b);
    const VuPageImage* a = vu_page_image_find(1, s.page_a, s.a);
    const VuPageImage* b = vu_page_image_find(1, s.page_b, s.b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::memcmp(a->image + 8 * s.first_a, b->image + 8 * s.first_b, 8 * s.count), 0);
  }
}

}  // namespace
}  // namespace band2629
