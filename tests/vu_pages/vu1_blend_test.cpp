// The matrix-blend (skinning) subroutines of VU1, run whole through the translated pages 2 to 6
// as a caller runs them: records and matrices in data memory, a BAL vi15 into the routine's
// entry, output groups back. What comes out is checked against the record format and each
// routine's weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "tests/vu_pages/vu1_program.h"
#include "vu_pages/vu1_03_06/blend_format.h"

namespace vu1_blend_test {

using namespace vu1_program;

constexpr u64 BLEND_P2 = 0xa185a0a9a1eb2dc6, BLEND_P3 = 0x6e94068463f34979;
constexpr u64 BLEND_P4 = 0xe218d1550e7691f4, BLEND_P5 = 0x047eb5f2d52e3cdb;
constexpr u64 BLEND_P6 = 0x60fdc551b74f4d9c;
constexpr u32 LINK = 1000;  // the caller's return point: an end pair
constexpr u32 IN = 100, OUT = 300;

using Matrix = std::array<std::array<f32, 4>, 4>;  // x, y, z, translation rows

class Blend : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(2, BLEND_P2);
    load(3, BLEND_P3);
    load(4, BLEND_P4);
    load(5, BLEND_P5);
    load(6, BLEND_P6);
  }
  void put_record(u32 qw, const BlendVertexRecord& r) {
    std::memcpy(g_vu_data[1] + 16 * qw, &r, sizeof r);
  }
  BlendVertexOut out(u32 vertex) const {
    BlendVertexOut o;
    std::memcpy(&o, g_vu_data[1] + 16 * (OUT + 3 * vertex), sizeof o);
    return o;
  }
  void put_matrix(u32 base, const Matrix& m) {
    for (u32 r = 0; r < 4; ++r)
      putf(base + BLEND_MATRIX_ROW_X + r, m[r][0], m[r][1], m[r][2], m[r][3]);
  }
  void runs_as_interpreter(const std::function<u32(u32, u32)>& base);
  // Calls the routine with count vertices at IN, output at OUT and the caller's coefficients.
  u32 call(const BlendRoutine& rt, u32 count, f32 c2, f32 c1) {
    vi(1) = IN;
    vi(3) = OUT;
    vi(rt.count_reg) = count;
    vi(15) = LINK;
    vu1_vf[10][2] = c2;
    vu1_vf[10][3] = c1;
    return run(rt.entry).pc;
  }
};

// A point and a normal through a matrix as every routine builds them through ACC: translation,
// z, y, x for a point and z, y, x for a normal, each step rounded to single precision.
std::array<f32, 4> point(const Matrix& m, const f32 p[3]) {
  std::array<f32, 4> a{};
  for (int l = 0; l < 4; ++l) {
    f32 s = m[3][l] * 1.0f;
    s = s + m[2][l] * p[2];
    s = s + m[1][l] * p[1];
    a[l] = s + m[0][l] * p[0];
  }
  return a;
}
std::array<f32, 4> normal(const Matrix& m, const f32 n[3]) {
  std::array<f32, 4> a{};
  for (int l = 0; l < 4; ++l) {
    f32 s = m[2][l] * n[2];
    s = s + m[1][l] * n[1];
    a[l] = s + m[0][l] * n[0];
  }
  return a;
}

// Small integer rows: every product and sum below is exact, so any order of the blend sums
// gives these values.
Matrix int_matrix(int k) {
  Matrix m{};
  for (int r = 0; r < 4; ++r)
    for (int l = 0; l < 4; ++l) m[r][l] = f32(((r * 7 + l * 3 + k * 5) % 9) - 4);
  return m;
}

TEST_F(Blend, EveryRoutineWeightsItsMatricesAsTheTableSays) {
  // Matrix bases; one with bits above 16 set, one whose rows wrap past the end of data memory.
  const u32 bases[4] = {0x30000 | 500, 520, 1000, 560};
  Matrix m[4];
  for (int k = 0; k < 4; ++k) {
    m[k] = int_matrix(k);
    put_matrix(bases[k] & 0xffff, m[k]);
  }
  EXPECT_EQ(fword(19, 0), m[2][3][0]);  // base 1000: its translation row wraps to 19
  const BlendVertexRecord records[3] = {
      {{1, 2, 3}, 0x7fc00001, {1024, -2048, 1024, 2048}, {1, 0, -1}, 512, {bases[0], bases[1], bases[2], bases[3]}},
      {{-3, 0, 5}, 0xdeadbeef, {4096, 0, 2048, 1024}, {0, 2, 0}, 0, {bases[0], bases[1], bases[2], bases[3]}},
      {{2, -1, 0}, 0x3f800000, {0, 4095, 512, 512}, {3, 1, 2}, 1024, {bases[0], bases[1], bases[2], bases[3]}}};
  const f32 coefficients[][2] = {{1, 0}, {0, 1}, {0.5f, 0.25f}};

  for (const BlendRoutine& rt : BLEND_ROUTINES) {
    if (rt.weighting == BlendWeighting::not_shown) continue;
    for (const auto& c : coefficients) {
      SCOPED_TRACE(testing::Message() << "routine " << rt.entry << " c2 " << c[0] << " c1 " << c[1]);
      std::memset(g_vu_data[1] + 16 * OUT, 0xee, 16 * 12);
      for (u32 v = 0; v < 3; ++v) put_record(IN + 4 * v, records[v]);
      put_record(IN + 12, BlendVertexRecord{});  // read ahead, never output
      EXPECT_EQ(call(rt, 3, c[0], c[1]), LINK + 2);
      EXPECT_EQ(vi(1), IN + 12);
      EXPECT_EQ(vi(3), OUT + 9);
      for (u32 v = 0; v < 3; ++v) {
        const BlendVertexRecord& r = records[v];
        const std::array<double, 4> wt = blend_weights(rt.weighting, r, c[0], c[1]);
        const f32 p[3] = {f32(r.position[0]), f32(r.position[1]), f32(r.position[2])};
        const f32 n[3] = {f32(r.normal[0]), f32(r.normal[1]), f32(r.normal[2])};
        const BlendVertexOut o = out(v);
        for (int l = 0; l < 4; ++l) {
          double want = 0;
          for (int k = 0; k < rt.matrices; ++k) want += wt[k] * point(m[k], p)[l];
          EXPECT_EQ(o.position[l], f32(want)) << "vertex " << v << " lane " << l;
          EXPECT_EQ(o.normal[l], normal(m[0], n)[l]) << "vertex " << v << " lane " << l;
        }
        for (int l = 0; l < 3; ++l) EXPECT_EQ(o.q1[l], r.q1[l] / 4096.0f);
        EXPECT_EQ(o.word, r.word);  // bit for bit, also a NaN pattern
      }
      EXPECT_EQ(word(OUT + 9, 0), 0xeeeeeeeeu);  // nothing for the record read ahead
    }
  }
}

TEST_F(Blend, AllWeightOnTheFirstMatrixGivesItsPointBitForBit) {
  // Rows that round: the remainder terms must cancel exactly, not merely nearly.
  Matrix m[4];
  for (int k = 0; k < 4; ++k)
    for (int r = 0; r < 4; ++r)
      for (int l = 0; l < 4; ++l) m[k][r][l] = 0.1f * f32(r + 1) + 0.37f * f32(l - k) + 0.013f;
  const u32 bases[4] = {500, 520, 540, 560};
  for (int k = 0; k < 4; ++k) put_matrix(bases[k], m[k]);
  const BlendVertexRecord rec = {{7, -3, 11}, 1, {100, 200, 4096, 0}, {5, -7, 3}, 0, {500, 520, 540, 560}};
  const f32 p[3] = {7, -3, 11}, n[3] = {5, -7, 3};
  for (const BlendRoutine& rt : BLEND_ROUTINES) {
    if (rt.weighting == BlendWeighting::not_shown) continue;
    for (const auto& c : {std::array<f32, 2>{1, 0}, std::array<f32, 2>{0, 1}}) {
      SCOPED_TRACE(testing::Message() << "routine " << rt.entry << " c1 " << c[1]);
      put_record(IN, rec);
      put_record(IN + 4, BlendVertexRecord{});
      EXPECT_EQ(call(rt, 1, c[0], c[1]), LINK + 2);
      const BlendVertexOut o = out(0);
      for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(f32_bits(o.position[l]), f32_bits(point(m[0], p)[l])) << l;
        EXPECT_EQ(f32_bits(o.normal[l]), f32_bits(normal(m[0], n)[l])) << l;
      }
    }
  }
  // With c1 = 1 the weight-split two-matrix routine gives the first matrix the remainder too:
  // P * (1 - w) + P * w, the first matrix's point only within float precision.
  BlendVertexRecord part = rec;
  part.q1[2] = 1229;
  put_record(IN, part);
  EXPECT_EQ(call(BLEND_ROUTINES[4], 1, 0, 1), LINK + 2);
  for (int l = 0; l < 4; ++l) EXPECT_NEAR(out(0).position[l], point(m[0], p)[l], 1e-5f) << l;
  // The two-matrix routine with no weight on the first matrix gives the second's point.
  BlendVertexRecord second = rec;
  second.q1[2] = 0;
  put_record(IN, second);
  EXPECT_EQ(call(BLEND_ROUTINES[3], 1, 1, 0), LINK + 2);
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f32_bits(out(0).position[l]), f32_bits(point(m[1], p)[l])) << l;
}

TEST_F(Blend, ACountOfZeroReturnsWithoutReadingOrWriting) {
  std::memset(g_vu_data[1] + 16 * OUT, 0xee, 16 * 3);
  for (const BlendRoutine& rt : BLEND_ROUTINES) {
    SCOPED_TRACE(rt.entry);
    const u32 end = call(rt, 0, 1, 0);
    // The entry branches to the routine's return; the routine of page 7 to its own code there.
    EXPECT_EQ(end, rt.weighting == BlendWeighting::not_shown ? rt.zero_count_target + 2u : LINK + 2);
    EXPECT_EQ(vi(1), IN);
    EXPECT_EQ(vi(3), OUT);
    EXPECT_EQ(word(OUT, 0), 0xeeeeeeeeu);
  }
}

TEST_F(Blend, RecordsWrapAtTheTopOfDataMemory) {
  // A record at 1022: its q2 and q3 are quadwords 0 and 1.
  const Matrix m0 = int_matrix(0), m1 = int_matrix(1);
  put_matrix(500, m0);
  put_matrix(520, m1);
  const BlendVertexRecord rec = {{1, 2, 3}, 5, {0, 0, 1024, 0}, {0, 0, 1}, 0, {500, 520, 0, 0}};
  std::memcpy(g_vu_data[1] + 16 * 1022, &rec, 32);
  std::memcpy(g_vu_data[1], reinterpret_cast<const u8*>(&rec) + 32, 32);
  vi(1) = 1022;
  vi(3) = OUT;
  vi(7) = 1;
  vi(15) = LINK;
  EXPECT_EQ(run(332).pc, LINK + 2);
  EXPECT_EQ(vi(1), 1026u);  // 16-bit pointer; the data address wraps
  const f32 p[3] = {1, 2, 3}, n[3] = {0, 0, 1};
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(out(0).position[l], f32(0.25 * point(m0, p)[l] + 0.75 * point(m1, p)[l])) << l;
    EXPECT_EQ(out(0).normal[l], normal(m0, n)[l]) << l;
  }
}

TEST_F(Blend, WeightSplitRoutinesKeepTheCallersCoefficients) {
  // The same records give different positions under other coefficients; the routines never
  // load vf10.zw.
  const u32 bases[3] = {500, 520, 540};
  for (int k = 0; k < 3; ++k) put_matrix(bases[k], int_matrix(k));
  const BlendVertexRecord rec = {{1, 1, 1}, 0, {0, 0, 2048, 1024}, {1, 0, 0}, 0, {500, 520, 540, 0}};
  for (const BlendRoutine* rt : {&BLEND_ROUTINES[2], &BLEND_ROUTINES[4]}) {
    put_record(IN, rec);
    call(*rt, 1, 1, 0);
    const f32 a = out(0).position[0];
    EXPECT_EQ(vf(10, 2), 1.0f);
    EXPECT_EQ(vf(10, 3), 0.0f);
    put_record(IN, rec);
    call(*rt, 1, 0, 1);
    EXPECT_NE(out(0).position[0], a) << rt->entry;
  }
}

// Each routine over many records of mixed values, with MAC flags kept or not: the same
// registers, data memory, end pc and pair count as the same call with every page interpreted.
// base(v, k): record v's base of its k-th matrix.
void Blend::runs_as_interpreter(const std::function<u32(u32, u32)>& base) {
  constexpr u32 RECORDS = 40;
  u32 x = 12345;
  const auto next = [&x] { return x = x * 1103515245u + 12345u; };
  for (bool flags : {false, true}) {
    flags_on(flags);
    for (const BlendRoutine& rt : BLEND_ROUTINES) {
      SCOPED_TRACE(testing::Message() << "routine " << rt.entry << (flags ? " flags on" : ""));
      for (u32 q = 0; q < 1024; ++q) put(q, next(), next(), next(), next());
      for (u32 k = 0; k < 4; ++k) put_matrix(500 + 20 * k, int_matrix(int(k + rt.entry)));
      for (u32 v = 0; v <= RECORDS; ++v) {
        const s32 i = s32(next() % 64) - 32;
        const BlendVertexRecord r = {{i, i / 3, 7 - i}, next(),
                                     {s32(next() % 4096), s32(next() % 4096), s32(next() % 2048),
                                      s32(next() % 2048)},
                                     {i % 5, 1, -2}, s32(next() % 1024),
                                     {base(v, 0), base(v, 1), base(v, 2), base(v, 3)}};
        put_record(IN + 4 * v, r);
      }
      for (int r = 1; r < 32; ++r)
        set_vf(r, f32(next() % 17) - 8, 0.5f * f32(next() % 9), 1, f32(r));
      vi(1) = IN, vi(3) = OUT, vi(rt.count_reg) = RECORDS, vi(15) = LINK;
      const auto before = snapshot();
      f32 vf_before[32][4];
      std::memcpy(vf_before, vu1_vf, sizeof vf_before);
      const std::vector<u32> vi_before(vu1_vi, vu1_vi + 32);
      const Outcome paged = run(rt.entry);
      const auto data = snapshot();
      f32 vf_paged[32][4];
      std::memcpy(vf_paged, vu1_vf, sizeof vf_paged);
      const std::vector<u32> vi_paged(vu1_vi, vu1_vi + 32);
      for (u32 q = 0; q < 1024; ++q) put(q, before[q][0], before[q][1], before[q][2], before[q][3]);
      std::memcpy(vu1_vf, vf_before, sizeof vf_before);
      std::copy(vi_before.begin(), vi_before.end(), vu1_vi);
      const Outcome interp = run_interpreted(rt.entry);
      EXPECT_EQ(paged.pc, interp.pc);
      EXPECT_EQ(paged.steps, interp.steps);
      EXPECT_EQ(std::memcmp(vf_paged, vu1_vf, sizeof vf_paged), 0);
      for (int r = 0; r < 16; ++r) EXPECT_EQ(vi_paged[r], vi(r)) << "vi" << r;
      if (flags) {
        EXPECT_EQ(vi_paged[VU_REG_MAC], vi(VU_REG_MAC));
        EXPECT_EQ(vi_paged[VU_REG_STATUS], vi(VU_REG_STATUS));
      }
      EXPECT_EQ(data, snapshot());
    }
  }
}

// (The three-matrix loop runs from page 3 on into page 4 and back as one block.)
TEST_F(Blend, EveryRoutineRunsAsTheInterpreterOverManyRecords) {
  runs_as_interpreter([](u32, u32 k) { return 500 + 20 * k; });
}

// Matrix bases that put a matrix's rows at the end of data memory or past it, in any pass of a
// routine's loop (its four rows then wrap to the start, some or all of them; a base beyond data
// memory wraps whole): every matrix load wraps as in the interpreter. Every quadword holds its
// own bits, so a row read at a wrong address shows.
TEST_F(Blend, MatrixBasesAtTheEndOfDataMemoryWrapInEveryPass) {
  constexpr u32 BASES[] = {500,  979,  980,  981,   982,   983, 984,  1000,
                           1023, 1024, 2000, 65493, 65500, 7,   65535, 520};
  runs_as_interpreter([&](u32 v, u32 k) { return BASES[(v * (k + 3) + 5 * k) % 16]; });
}

}  // namespace vu1_blend_test
