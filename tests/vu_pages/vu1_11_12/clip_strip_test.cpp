// Page 11's clip-test loop (one 0/1 outside word per vertex record, stored where the record
// says) and the first part of the indexed strip expansion: the records of four strip vertices
// copied with drawing-kick words from the outside words of each vertex and the two before it.
#include "tests/vu_pages/vu1_11_12/band_fixture.h"

namespace band1112 {
namespace {

class ClipStrip : public Band {
 protected:
  void SetUp() override {
    Band::SetUp();
    begin();
  }
  void begin() {
    load(11, P11_CLIP_STRIP);
    // identity transform at qwords 5-8: the view volume is |x|, |y|, |z| <= 1
    putf(5, 1, 0, 0, 0), putf(6, 0, 1, 0, 0), putf(7, 0, 0, 1, 0), putf(8, 0, 0, 0, 1);
  }
  // Records from 100, three qwords each; record k names qword 200 + k for its outside word.
  void records(std::initializer_list<std::array<f32, 3>> positions) {
    u32 k = 0;
    for (const auto& p : positions) {
      putf(100 + 3 * k, p[0], p[1], p[2], 1234);
      put(101 + 3 * k, 0, 0, 0, 200 + k);
      put(200 + k, 0xeeee, 0xeeee, 0xeeee, 0xeeee);
      ++k;
    }
    vi(1) = 100;
  }
};

TEST_F(ClipStrip, OutsideWordsOfEveryRecord) {
  struct Case {
    u32 n;
    u32 outside[4];
  } cases[] = {{4, {0, 1, 1, 0}}, {1, {0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.n << " records");
    reset();
    begin();
    // inside; beyond x; beyond -z; inside; then what the pipeline reads past the end
    records(
        {{0.5f, 0, 0}, {2, 0, 0}, {0, 0, -3}, {0, -0.5f, 0.9f}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}});
    vi(7) = 3 * k.n;
    vi(5) = 0;  // no strip index: the set-up branches to 778
    vi(VU_REG_CLIP) = 0xabc;
    set_vf(1, 1, 2, 3, 4);
    EXPECT_EQ(run(704).pc, 780u);
    for (u32 r = 0; r < k.n; ++r)
      expect_qw(200 + r, 0xeeee, 0xeeee, 0xeeee, k.outside[r], "outside word");
    for (u32 r = k.n; r < 7; ++r)
      expect_qw(200 + r, 0xeeee, 0xeeee, 0xeeee, 0xeeee, "past the last record");
    EXPECT_EQ(vi(9), 106 + 3 * k.n);  // the record pointer ran one record past the end
    EXPECT_EQ(vi(VU_REG_CLIP), 0u);   // the strip set-up clears the history
    EXPECT_EQ(vf_bits(1), fq(1, 2, 3, 0));
  }
}

// Four strip vertices A, B, C, D from the index qword at 300: records at 400, 410, 420, 430 whose
// qword 0 carries the outside word in w (y and z make CLIP judgements that nothing tests).
class StripGroup : public ClipStrip {
 protected:
  static constexpr u32 RECORD[4] = {400, 410, 420, 430};
  void group(const s32 (&outside)[4], u32 count) {
    put(300, 0xabcd0000 | RECORD[0], RECORD[1], RECORD[2], RECORD[3]);
    for (u32 v = 0; v < 4; ++v) {
      put(RECORD[v], 0x1000 + v, 5, u32(-5), u32(outside[v]));
      fill(RECORD[v] + 1, 2, 0x100 * (v + 1));
    }
    vi(6) = 300, vi(5) = count, vi(4) = 500;
  }
  static u32 kick_word(bool f, u32 record) { return f ? 0xffff8000 | record : 0x7fff; }
};

TEST_F(StripGroup, KickWordsCoverTheTriangleEachVertexCompletes) {
  struct Case {
    s32 outside[4];
    bool f[4];
  } cases[] = {
      {{0, 0, 0, 0}, {false, false, false, false}},
      {{0, 1, 0, 0}, {false, true, true, true}},
      {{1, 0, 0, 0}, {true, true, true, false}},
      {{0, 0, 0, 5}, {false, false, false, true}},
      {{0, 0, -1, 0}, {false, false, false, false}},  // negative: not beyond
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.outside[0] << k.outside[1] << k.outside[2]
                                    << k.outside[3]);
    reset();
    begin();
    group(k.outside, 6);
    vi(VU_REG_CLIP) = 0xffffff;  // cleared before the first group
    EXPECT_EQ(run(724).pc, 770u);  // into page 12 (here the filler)
    EXPECT_EQ(qword(500), filled(0, 0x100));
    EXPECT_EQ(qword(501), filled(1, 0x100));
    expect_qw(502, 0x1000, 5, u32(-5), kick_word(k.f[0], RECORD[0]), "A");
    EXPECT_EQ(qword(503), filled(0, 0x200));
    EXPECT_EQ(qword(504), filled(1, 0x200));
    EXPECT_TRUE(qw_zero(505));
    // B's position and C's and D's records wait in registers for page 12
    EXPECT_EQ(vf_bits(11), (Qword{0x1001, 5, u32(-5), kick_word(k.f[1], RECORD[1])}));
    EXPECT_EQ(vf_bits(10), (Qword{0x1002, 5, u32(-5), kick_word(k.f[2], RECORD[2])}));
    EXPECT_EQ(vf_bits(9), (Qword{0x1003, 5, u32(-5), kick_word(k.f[3], RECORD[3])}));
    EXPECT_EQ(vf_bits(15), filled(0, 0x300));
    EXPECT_EQ(vf_bits(14), filled(1, 0x300));
    EXPECT_EQ(vf_bits(13), filled(0, 0x400));
    EXPECT_EQ(vf_bits(12), filled(1, 0x400));
    EXPECT_EQ(vi(7), 0u);  // 6 & 0x7ffc, less the group
    EXPECT_EQ(vi(8), 2u);  // the remainder
  }
}

TEST_F(StripGroup, FewerThanFourIndicesSkipTheGroups) {
  const s32 none[4] = {};
  group(none, 3);
  vi(VU_REG_CLIP) = 0xfff;
  set_vf(1, 1, 2, 3, 4);
  EXPECT_EQ(run(724).pc, 780u);  // 778 on page 12 (here the filler)
  EXPECT_EQ(vi(7), 0u);
  EXPECT_EQ(vi(8), 3u);
  EXPECT_EQ(vi(VU_REG_CLIP), 0u);
  EXPECT_EQ(vf_bits(1), fq(1, 2, 3, 0));  // the delay slot still runs
  EXPECT_TRUE(qw_zero(500));
}

}  // namespace
}  // namespace band1112
