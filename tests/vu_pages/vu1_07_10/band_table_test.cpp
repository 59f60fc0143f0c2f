// The band's page-table entries (found by unit, page and content hash), the pieces that several
// contents share, and the page-function contract at the edges: entry outside the page, the step
// limit, the E bit.
#include <cstring>

#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band710 {
namespace {

struct Entry {
  u8 page;
  u64 hash;
};
constexpr Entry BAND[] = {
    {7, P7_CLIP_TAIL},       {7, P7_TWO_STREAM},   {7, P7_PLANE_DISPATCH},
    {7, P7_LIT_STRIP},       {7, P7_BLEND},        {8, P8_PACKET_DISPATCH},
    {8, P8_PALETTE},         {8, P8_INSTANCED},    {8, P8_PAIR_POSITIONS},
    {8, P8_PACKET_TEXTURED}, {8, P8_PACKET_LIGHT}, {8, P8_EDGE_CLASSIFY},
    {8, P8_PACKET_ONLY},     {9, P9_MESH},         {9, P9_LIGHT_LOOP},
    {9, P9_PLANES},          {9, P9_PAIR_TAIL},    {10, P10_MESH_END},
    {10, P10_COPY_POINT},    {10, P10_GATHER},     {10, P10_STRIP},
};

using BandTable = Vu1Band;

TEST_F(BandTable, EveryContentIsFoundByItsHash) {
  use_game_table();
  for (const Entry& e : BAND) {
    SCOPED_TRACE(testing::Message() << "page " << int(e.page) << " " << std::hex << e.hash);
    const VuPageImage* img = vu_page_image_find(1, e.page, e.hash);
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(img->hash_matched);
    EXPECT_EQ(vu_page_hash(img->image), e.hash);
    EXPECT_EQ(table_rows(*img), 1);
    // The run loop's lookup picks the function when the content lies in code memory.
    load(e.page, e.hash);
    vu1_start(0);
    EXPECT_EQ(vu_page_slots[1][e.page], img->fn);
  }
}

TEST_F(BandTable, UnknownContentIsInterpreted) {
  use_game_table();
  load(7, P7_CLIP_TAIL);
  load(8, P8_PACKET_DISPATCH);
  g_vu_code[1][512 * 8 + 8 * 63] ^= 1;  // page 8, one bit of its last lower word
  vu_code_dirty[1] = true;
  vu1_start(0);
  EXPECT_NE(vu_page_slots[1][7], nullptr);
  EXPECT_EQ(vu_page_slots[1][8], nullptr);
  // Code memory nobody loaded gets no function of these entries.
  std::memset(g_vu_code[1] + 512 * 9, 0, 512);
  vu_code_dirty[1] = true;
  vu1_start(0);
  for (const Entry& e : BAND)
    EXPECT_NE(vu_page_slots[1][9], vu_page_image_find(1, e.page, e.hash)->fn);
}

TEST_F(BandTable, SharedPiecesHoldTheSameWords) {
  struct Shared {
    u64 a, b;
    u32 first, last;  // pair indices
  } shared[] = {
      {P8_PACKET_DISPATCH, P8_PACKET_TEXTURED, 512, 549},
      {P8_PACKET_DISPATCH, P8_PACKET_LIGHT, 512, 549},
      {P8_PACKET_DISPATCH, P8_PACKET_ONLY, 512, 549},
      {P8_PACKET_DISPATCH, P8_EDGE_CLASSIFY, 550, 575},
      {P8_PALETTE, P8_PACKET_LIGHT, 550, 575},
      {P8_INSTANCED, P8_PACKET_TEXTURED, 550, 575},
  };
  for (const Shared& s : shared) {
    const u8* a = vu_page_image_find(1, 8, s.a)->image;
    const u8* b = vu_page_image_find(1, 8, s.b)->image;
    EXPECT_EQ(
        std::memcmp(a + 8 * (s.first - 512), b + 8 * (s.first - 512), 8 * (s.last - s.first + 1)),
        0)
        << std::hex << s.a << " " << s.b;
    EXPECT_NE(std::memcmp(a, b, 512), 0);  // and they differ elsewhere
  }
}

// A page function called directly, as the run loop calls it.
class PageContract : public Vu1Band {
 protected:
  VuRunState& s = state;  // one run state for every call of a test
  VuStep st{};
  void SetUp() override {
    Vu1Band::SetUp();
    prepare();
  }
  void call(u64 hash, u8 page, u32 pc, u32 steps) {
    st = {};
    st.pc = pc;
    st.steps = steps;
    vu_page_image_find(1, page, hash)->fn(&s, &st);
  }
};

TEST_F(PageContract, EntryOutsideThePageRunsNothing) {
  vi(1) = 5;
  call(P7_TWO_STREAM, 7, 600, 0);
  EXPECT_EQ(st.pc, 600u);
  EXPECT_EQ(st.steps, 0u);
  EXPECT_EQ(s.cycle, 0u);
  EXPECT_EQ(vi(1), 5u);
  call(P7_TWO_STREAM, 7, 2048 + 600, 0);  // the pc is taken modulo the code size
  EXPECT_EQ(st.pc, 600u);
}

TEST_F(PageContract, StepLimit) {
  // pc 448 adds 32767 to vi01; with one step left it runs alone and the next pair returns.
  vi(1) = 1;
  call(P7_TWO_STREAM, 7, 448, 3999999);
  EXPECT_EQ(vi(1), 32768u);
  EXPECT_EQ(st.pc, 449u);
  EXPECT_EQ(st.steps, 4000000u);
  EXPECT_EQ(s.cycle, 1u);
  EXPECT_EQ(st.done, 0);
  call(P7_TWO_STREAM, 7, 448, 4000000);
  EXPECT_EQ(vi(1), 32768u);
  EXPECT_EQ(st.pc, 448u);
  EXPECT_EQ(s.cycle, 1u);
  // A stop in a delay slot keeps the branch: resuming at pc 453 runs it, then goes to 408.
  vi(11) = 7;
  call(P7_CLIP_TAIL, 7, 452, 3999999);
  EXPECT_EQ(st.pc, 453u);
  EXPECT_EQ(st.branch_pending, 1);
  EXPECT_EQ(st.branch_target, 408u);
  const u32 bt = st.branch_target;
  st.steps = 0;
  st.pc = 453;
  st.branch_target = bt;
  st.branch_pending = 1;
  vu_page_image_find(1, 7, P7_CLIP_TAIL)->fn(&s, &st);
  EXPECT_EQ(vi(11), 8u);
  EXPECT_EQ(st.pc, 408u);
  EXPECT_EQ(st.branch_pending, 0);
}

TEST_F(PageContract, EndBitRunsItsDelaySlot) {
  call(P7_LIT_STRIP, 7, 490, 0);
  EXPECT_EQ(st.done, 1);
  EXPECT_EQ(st.pc, 492u);
  EXPECT_EQ(st.steps, 2u);
  call(P8_INSTANCED, 8, 572, 0);
  EXPECT_EQ(st.done, 1);
  EXPECT_EQ(st.pc, 574u);
  call(P10_MESH_END, 10, 675, 0);
  EXPECT_EQ(st.done, 1);
  EXPECT_EQ(st.pc, 677u);
}

}  // namespace
}  // namespace band710
