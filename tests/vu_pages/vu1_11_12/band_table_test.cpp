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
    {11, P11_CLIP_STRIP},    {11, P11_TRANSFORM},      {11, P11_COPY},
    {11, P11_DRAIN},         {11, P11_COPY_TAIL},      {12, P12_EMPTY_ENTRIES},
    {12, P12_HEAD_A},        {12, P12_HEAD_B},         {12, P12_HEAD_C},
    {12, P12_INSTANCE},      {12, P12_ENTRIES},        {12, P12_ENTRIES_2},
    {12, P12_INDEXED_COPY},  {12, P12_COPY_CONSTANTS}, {12, P12_PALETTE_STRIP},
};

using BandTable = Band;

TEST_F(BandTable, EveryContentIsFoundByItsHash) {
  for (const Entry& e : BAND) expect_in_game_table(e.page, e.hash);
}

TEST_F(BandTable, SharedPiecesHoldTheSameWords) {
  struct Shared {
    u8 page;
    u64 a, b;
    u32 first, last;  // pair indices
  } shared[] = {
      {11, P11_COPY, P11_COPY_TAIL, 704, 730},
      {11, P11_TRANSFORM, P11_COPY_TAIL, 731, 767},
      // the entry table with head C
      {12, P12_HEAD_C, P12_EMPTY_ENTRIES, 800, 831},
      {12, P12_HEAD_C, P12_ENTRIES, 800, 831},
      {12, P12_HEAD_C, P12_INDEXED_COPY, 800, 831},
      // the table's other versions, up to their branch targets and heads
      {12, P12_ENTRIES, P12_ENTRIES_2, 800, 811},
      {12, P12_ENTRIES, P12_ENTRIES_2, 813, 822},
      {12, P12_HEAD_C, P12_HEAD_A, 800, 806},
      {12, P12_HEAD_C, P12_HEAD_B, 808, 811},
      {12, P12_HEAD_A, P12_HEAD_B, 813, 822},
      // pairs left behind by other programs
      {12, P12_HEAD_A, P12_HEAD_B, 768, 799},
      {12, P12_HEAD_A, P12_HEAD_C, 768, 799},
      {12, P12_HEAD_A, P12_PALETTE_STRIP, 768, 799},
      {12, P12_INSTANCE, P12_ENTRIES, 768, 799},
      {12, P12_INSTANCE, P12_ENTRIES_2, 768, 799},
      {12, P12_INDEXED_COPY, P12_COPY_CONSTANTS, 768, 798},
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
