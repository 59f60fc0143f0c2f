// The indexed strip copier with its clip pre-pass (page 16 contents 264c7918 and 2cae86b8, page
// 17 content 0e972adf): the pre-pass marks each listed pool vertex 1 when its transformed
// position lies outside the clip volume, then the copier copies the pool vertices named by the
// index list into the GIF packet, four at a time and then one at a time, giving each the ADC
// bit when it or one of the two vertices before it is marked; it leaves for instruction 1021.
// Also the kick tail of content 2cae86b8 (slots 0 to 19).
#include <vector>

#include "tests/vu_pages/vu1_15_17/clip_strip_programs.h"

namespace clip_strips {
namespace indexed_copier {

constexpr u32 T = 400;      // the pre-pass list (XTOP)
constexpr u32 POOL = 200;   // pool vertex i at POOL + 3i
constexpr u32 INDEX = 60;   // index qwords
constexpr u32 OUT = 700;    // packet pointer
constexpr u32 EXIT = 1023;  // after the branch to 1021 (filler there ends the run)

struct Entry {
  f32 x, y, z;
  u32 vertex;  // pool vertex whose test value it sets
};

class IndexedStripCopier : public Vu1Band {
 protected:
  void prepare(u64 page16, const std::vector<Entry>& list, u32 header_y,
               const std::vector<u32>& order) {
    reset();
    load({{16, page16}, {17, P17_COPIER_END}});
    set_top(T);
    putf(5, 1, 0, 0, 0), putf(6, 0, 1, 0, 0), putf(7, 0, 0, 1, 0), putf(8, 0, 0, 0, 1);
    put(T, 0, header_y, 0, 0);
    for (size_t k = 0; k < list.size(); ++k) {
      const Entry& e = list[k];
      putf(T + 1 + 3 * k, e.x, e.y, e.z, 9);
      put(T + 2 + 3 * k, 0, 0, 0, POOL + 3 * e.vertex);
    }
    for (u32 i = 0; i < 10; ++i) {
      const u32 v = POOL + 3 * i;
      put(v, 16 * i + 1, 16 * i + 2, 16 * i + 3, 0);  // position words, test value 0
      put(v + 1, 0x100 + i, 1, 2, 3);
      put(v + 2, 0x200 + i, 4, 5, 6);
    }
    for (size_t k = 0; k < order.size(); ++k) {
      const u32 q = INDEX + u32(k / 4), l = u32(k % 4);
      const Qword old = qword(q);
      Qword w = old;
      w[l] = order[k] >= 0x8000 ? order[k] : POOL + 3 * order[k];
      put(q, w[0], w[1], w[2], w[3]);
    }
    vi(3) = OUT, vi(4) = u32(order.size()), vi(5) = INDEX;
  }

  // The copier's output for `order` (pool vertex numbers, or raw index words from 0x8000 on),
  // with the test values as the pool holds them now.
  void expect_packet(const std::vector<u32>& order, const std::vector<u32>& test) {
    for (size_t k = 0; k < order.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "index " << k);
      const u32 addr = order[k] >= 0x8000 ? order[k] : POOL + 3 * order[k];
      const u32 v = addr & 1023;
      bool flagged = false;
      for (size_t j = k >= 2 ? k - 2 : 0; j <= k; ++j) flagged |= test[j] != 0;
      const u32 o = OUT + 3 * u32(k);
      const Qword a = qword(v + 1), b = qword(v + 2), p = qword(v);
      expect_qw(o, a[0], a[1], a[2], a[3], "pool v+1");
      expect_qw(o + 1, b[0], b[1], b[2], b[3], "pool v+2");
      expect_qw(o + 2, p[0], p[1], p[2], sext16(addr | (flagged ? 0x8000 : 0x7fff)),
                "pool v+0 with its ADC word");
    }
    EXPECT_EQ(vi(3), OUT + 3 * u32(order.size()));
  }
  std::vector<u32> tests_of(const std::vector<u32>& order) const {
    std::vector<u32> t;
    for (u32 i : order) t.push_back(word(i >= 0x8000 ? i & 1023 : POOL + 3 * i, 3));
    return t;
  }
};

TEST_F(IndexedStripCopier, PrePassMarksTheListedVerticesThenTheStripIsCopied) {
  // Entries outside: x beyond +w, z beyond -w, y beyond -w; on a plane (x = w) counts inside.
  const std::vector<Entry> list = {{0.5f, 0, 0, 0},  {1.5f, 0, 0, 2},   {1, -1, 1, 3},
                                   {0, 0, -1.25f, 5}, {0.25f, -3, 0, 7}, {-0.5f, 0.5f, 0.5f, 8}};
  const std::vector<u32> order = {0, 2, 3, 4, 5, 6, 7};  // one unrolled pass, then three singles
  prepare(P16_COPIER_PREPASS, list, u32(list.size()), order);
  EXPECT_EQ(run(1024).pc, EXIT);
  const u32 want[10] = {0, 0, 1, 0, 0, 1, 0, 1, 0, 0};
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(word(POOL + 3 * i, 3), want[i]) << "test value " << i;
  expect_packet(order, tests_of(order));
  EXPECT_TRUE(kicks.empty());
}

TEST_F(IndexedStripCopier, ListLengthIsTheLow14BitsOfWordY) {
  // 0x4001: one entry; an empty list (0xc000) writes nothing and goes straight to the copier.
  for (u32 header : {0x4001u, 0xc000u}) {
    SCOPED_TRACE(header);
    prepare(P16_COPIER_PREPASS, {{2, 0, 0, 1}, {2, 0, 0, 2}}, header, {1, 2, 0});
    EXPECT_EQ(run(1024).pc, EXIT);
    EXPECT_EQ(word(POOL + 3 * 1, 3), header == 0x4001 ? 1u : 0u);
    EXPECT_EQ(word(POOL + 3 * 2, 3), 0u);  // the second entry is past the list
    expect_packet({1, 2, 0}, tests_of({1, 2, 0}));
  }
}

TEST_F(IndexedStripCopier, CopierAloneFromEitherContent) {
  // Entered at the copier (slot 30): counts 0 to 9, a marked vertex carrying its bit over two
  // vertices, across the unrolled passes and into the single loop; the first vertex of a strip
  // sees no earlier judgements (the clip flags are cleared).
  for (u64 page16 : {P16_COPIER_PREPASS, P16_COPIER_KICK_TAIL})
    for (u32 count : {0u, 1u, 3u, 4u, 5u, 8u, 9u}) {
      SCOPED_TRACE(testing::Message() << std::hex << page16 << std::dec << " count " << count);
      const std::vector<u32> all = {3, 1, 4, 0, 5, 9, 2, 6, 5};
      const std::vector<u32> order(all.begin(), all.begin() + count);
      prepare(page16, {}, 0, order);
      put(POOL + 3 * 4, 49, 50, 51, 1);  // vertex 4 marked
      put(POOL + 3 * 6, 97, 98, 99, 1);  // vertex 6 marked
      vi(VU_REG_CLIP) = 0xffffff;        // stale judgements, cleared before the first vertex
      EXPECT_EQ(run(1024 + 30).pc, EXIT);
      expect_packet(order, tests_of(order));
      for (u32 q = OUT + 3 * count; q < OUT + 12; ++q) EXPECT_TRUE(qw_zero(q)) << q;
    }
}

TEST_F(IndexedStripCopier, IndexWordsAboveTheDataMemory) {
  // The address is ORed into the ADC word: bit 15 set whatever the test values; the loads wrap.
  const std::vector<u32> order = {0, 0x8000 | (POOL + 3 * 2), 1, 0xfc00 | (POOL + 3)};
  prepare(P16_COPIER_PREPASS, {}, 0, order);
  EXPECT_EQ(run(1024 + 30).pc, EXIT);
  expect_packet(order, tests_of(order));
  EXPECT_EQ(word(OUT + 5, 3), 0xffffffffu);  // 0x80ce OR 0x7fff, unmarked
}

TEST_F(IndexedStripCopier, KickTailKicksOnceOrThreeTimesAndLeaves) {
  struct Case {
    u32 pass_word, vi10, pc;
  } cases[] = {{1, 0, 923}, {0x7fff, 5, 7}, {0, 0, 923}, {0x8000, 0x40, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pass_word << " " << c.vi10);
    reset();
    load(16, P16_COPIER_KICK_TAIL);
    put(110, c.pass_word, 0, 0, 0);
    for (u32 q : {1u, 6u, 11u}) gif_tag(q, 0);
    constexpr u32 base = 300, packet = base + 223;
    gif_tag(packet, 2);
    set_vfw(13, 0x11, 0x22, 0x33, 0x44);
    vi(2) = base, vi(3) = packet + 2, vi(5) = 602, vi(9) = 0xabcd, vi(10) = c.vi10;
    EXPECT_EQ(run(1024).pc, c.pc);
    EXPECT_EQ(word(600, 3), 0xabcdu) << "clip word of the last vertex";
    expect_qw(packet + 2, 0x11, 0x22, 0x33, 0x44, "last qword");
    EXPECT_EQ(vi(3), packet);  // the SQI's increment is overwritten
    if (s16(u16(c.pass_word)) > 0) {
      ASSERT_EQ(kicks.size(), 1u);
      EXPECT_TRUE(kicked(0, packet, 3));
    } else {
      ASSERT_EQ(kicks.size(), 6u);
      for (u32 p = 0; p < 3; ++p) {
        EXPECT_TRUE(kicked(2 * p, 1 + 5 * p, 1));
        EXPECT_TRUE(kicked(2 * p + 1, packet, 3));
      }
    }
  }
}

}  // namespace indexed_copier
}  // namespace clip_strips
