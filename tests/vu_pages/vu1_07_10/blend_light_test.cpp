// The two-matrix blend routines (page 7 with the end of the second in page 8), the one-matrix
// palette routine, the transform-and-light program (page-8 start, page-9 loop and tail) and the
// indexed vertex gather and batch start of page 10.
#include <algorithm>
#include <array>

#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band710 {
namespace {

// Matrices: A at index 0 (quadwords 40-43), B at index 990 (wrapping to 6-9), B' at index 10.
// Vertex 0 at 100: p = (1, 2, 3), weight 1.0; vertex 1 at 103: p = (-1, 0, 2), weight 0.5.
class Blend : public Vu1Band {
 protected:
  void prepare() {
    reset();
    load({{7, P7_BLEND}, {8, P8_PALETTE}});
    putf(40, 1, 0, 0, 0), putf(41, 0, 1, 0, 0), putf(42, 0, 0, 1, 0), putf(43, 10, 0, 0, 1);
    putf(6, 2, 0, 0, 0), putf(7, 0, 2, 0, 0), putf(8, 0, 0, 2, 0), putf(9, 0, 20, 0, 1);
    putf(50, 3, 0, 0, 0), putf(51, 0, 3, 0, 0), putf(52, 0, 0, 3, 0), putf(53, 0, 0, 30, 1);
    put(100, 1, 2, 3, 0);
    put(101, 4096, 8192, 4096, 0x7fc01234);  // w passes bit for bit
    put(102, 3, 4, 5, 990);
    put(103, u32(-1), 0, 2, 0);
    put(104, 2048, 0, 2048, 0xffc0abcd);
    put(105, 0, 1, 0, 10);
    vi(3) = 300, vi(15) = 40;
  }
  void expect_vertex0() {
    expect_qwf(300, 11, 2, 3, 1, "A p");
    expect_qw(301, f32_bits(1), f32_bits(2), f32_bits(1), 0x7fc01234, "texture");
    expect_qwf(302, 3, 4, 5, 0, "normal by A");
  }
  void expect_vertex1() {
    expect_qwf(303, 3, 0, 19, 1, "0.5 A p + 0.5 B' p");
    expect_qw(304, f32_bits(0.5f), 0, f32_bits(0.5f), 0xffc0abcd, "texture");
    expect_qwf(305, 0, 1, 0, 0, "normal by A");
  }
};

TEST_F(Blend, BothRoutinesBlendTheTwoMatrices) {
  for (u32 routine : {1u, 2u})
    for (u32 count : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "routine " << routine << " count " << count);
      prepare();
      vi(10) = count;
      if (routine == 1) {  // page 6 has loaded q0 into vf10 and points vi01 at q1
        set_vfw(10, 1, 2, 3, 0);
        vi(1) = 101;
      } else {  // the blend factors f_z = 1, f_w = 0 make it t A p + (1 - t) B p as well
        set_vf(10, 0, 0, 1, 0);
        vi(1) = 100;
      }
      EXPECT_EQ(run(routine == 1 ? 448 : 484).pc, 42u);
      expect_vertex0();
      if (count == 2)
        expect_vertex1();
      else
        EXPECT_TRUE(qw_zero(303));
      EXPECT_EQ(vi(1), 100 + 3 * count);  // stepped back after reading one record too many
      EXPECT_EQ(vi(3), 300 + 3 * count);
    }
  prepare();
  vi(10) = 0, vi(1) = 100;
  EXPECT_EQ(run(484).pc, 42u);  // no vertex: straight to the return at 523
  EXPECT_TRUE(qw_zero(300));
  EXPECT_EQ(vi(1), 100u);
  EXPECT_EQ(vi(3), 300u);
}

TEST_F(Blend, OneMatrixRoutineThenTheProgramAt550) {
  for (u32 count : {0u, 2u}) {
    prepare();
    put(100, 1, 2, 3, 0);
    put(101, 4096, 8192, 12288, 0x7f800001);
    put(102, 3, 4, 5, 0);
    put(103, u32(-1), 0, 2, 10);
    put(104, 2048, 0, 0, 0x55);
    put(105, 0, 1, 0, 0);
    vi(8) = count, vi(1) = 100;
    vif_state[1].top = 600;  // the header's count is 0: the program goes on to 632
    EXPECT_EQ(run(525).pc, 634u);
    if (count == 0) {
      EXPECT_TRUE(qw_zero(300));
      continue;
    }
    expect_qwf(300, 11, 2, 3, 1, "A p");
    expect_qw(301, f32_bits(1), f32_bits(2), f32_bits(3), 0x7f800001, "texture");
    expect_qwf(302, 3, 4, 5, 0, "normal by A");
    expect_qwf(303, -3, 0, 36, 1, "B' p");
    expect_qw(304, f32_bits(0.5f), 0, 0, 0x55, "texture");
    expect_qwf(305, 0, 3, 0, 0, "normal by B'");
    EXPECT_TRUE(qw_zero(306));
  }
}

// Many vertices whose matrix indices (each record's w words) put a matrix at the end of data
// memory or past it (its four quadwords wrap to the start), in any pass of either routine's
// loop: every load of a matrix wraps as in the interpreter (run compares the two). Every
// quadword holds its own values, so a matrix read at a wrong address shows.
TEST_F(Blend, MatrixIndicesAtTheEndOfDataMemoryWrapInEveryPass) {
  constexpr u32 INDICES[] = {0,    10,   979,  980,  981,   982,   983, 984,
                             1000, 1023, 1024, 2000, 65493, 65500, 7,   65535};
  constexpr u32 COUNT = 40;
  for (bool flags : {false, true})
    for (u32 routine : {1u, 2u})
      for (u32 shift : {0u, 5u}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags << " routine " << routine
                                        << " shift " << shift);
        prepare();
        flags_on(flags);
        for (u32 q = 0; q < 1024; ++q)
          putf(q, f32(q) / 64, 0.5f - f32(q) / 128, f32(q % 7) + 1, f32(q % 5) / 4);
        for (u32 i = 0; i < COUNT; ++i) {
          const u32 r = 100 + 3 * i;
          put(r, i % 5 + 1, 2, u32(-3), INDICES[(i + shift) % 16]);
          put(r + 1, 4096, 2048 * (i % 3), 4096, 0x7fc01234 + i);
          put(r + 2, 3, 4, 5, INDICES[(7 * i + 3 + shift) % 16]);
        }
        vi(10) = COUNT;
        if (routine == 1) {  // page 6 has loaded the first record's q0 into vf10
          set_vfw(10, 1, 2, u32(-3), INDICES[shift % 16]);
          vi(1) = 101;
        } else {
          set_vf(10, 0, 0, 1, 0);
          vi(1) = 100;
        }
        EXPECT_EQ(run(routine == 1 ? 448 : 484).pc, 42u);
        EXPECT_EQ(vi(3), 300 + 3 * COUNT);
      }
}

// The transform-and-light program: records of position, texture (w: output address) and normal
// from TOP + 1; lights along x, y, z; the position matrix scales w to 2.
class TransformLight : public Vu1Band {
 protected:
  u32 top = 600;  // the records' header; the records follow it
  void prepare(u64 page8, bool loop, u32 header = 600) {
    reset();
    load(8, page8);
    if (loop) load(9, P9_LIGHT_LOOP);
    top = header;
    vif_state[1].top = top;
    // w = 2 + x: every vertex has its own Q
    putf(1, 1, 0, 0, 1), putf(2, 0, 1, 0, 0), putf(3, 0, 0, 1, 0), putf(4, 0, 0, 0, 2);
    putf(13, 1, 0, 0, 0), putf(14, 0, 1, 0, 0), putf(15, 0, 0, 1, 0);
    set_vf(2, 0.5f, 0, 0, 0), set_vf(3, 0, 0.5f, 0, 0), set_vf(4, 0, 0, 0.5f, 0);
    set_vf(5, 1, 1, 1, 0);
    set_vf(6, 0.1f, 0.1f, 0.1f, 0);
    set_vf(1, 0.5f, 0.5f, 0.5f, 0);
    set_vf(7, 0, 0, 0, 0.75f);
  }
  static std::array<f32, 3> normal(u32 i) {
    return {1.0f - 0.5f * f32(i), 0.5f, -0.25f + 0.5f * f32(i)};
  }
  void vertex(u32 i, u32 out) {
    const auto n = normal(i);
    putf(top + 1 + 3 * i, f32(i + 1), f32(2 * i), 3, 0);
    put(top + 2 + 3 * i, f32_bits(0.25f * f32(i)), f32_bits(1), 0, out);
    putf(top + 3 + 3 * i, n[0], n[1], n[2], 0);
  }
  // The pipeline keeps each vertex's own Q (the loop's MULq at 604 and 594, the epilogue's at 613
  // and 615 each use the DIV of their vertex).
  void expect_record(u32 i, u32 out) {
    const f32 w = f32(i + 3), q = 1.0f / w;
    expect_qw(out, ftoi4(f32(i + 1) * q), ftoi4(f32(2 * i) * q), ftoi4(3 * q), f32_bits(w),
              "position");
    expect_qwf(out + 1, 0.25f * f32(i) * q, q, q, f32_from_bits(out) * q, "texture by Q");
    const auto n = normal(i);
    f32 c[3];
    for (int k = 0; k < 3; ++k) {
      const f32 ix = std::max(n[0], 0.0f), iy = std::max(n[1], 0.0f), iz = std::max(n[2], 0.0f);
      const f32 l2[3] = {0.5f, 0, 0}, l3[3] = {0, 0.5f, 0}, l4[3] = {0, 0, 0.5f};
      f32 a = l2[k] * ix;
      a = a + l3[k] * iy;
      a = a + l4[k] * iz;
      a = a + 1.0f * 0.0f;
      c[k] = std::min(a + 0.1f * 1.0f, 0.5f);
    }
    expect_qwf(out + 2, c[0], c[1], c[2], 0.75f, "colour");
  }
};

TEST_F(TransformLight, TheHeaderCountChoosesTheWayIntoPage9) {
  for (u64 page8 : {P8_PALETTE, P8_PACKET_LIGHT}) {
    struct Case {
      u32 header, end, vi07, vi01;
    } cases[] = {{0, 634, 0, 601},
                 {16384, 634, 0, 601},
                 {1, 626, 0, 604},
                 {2, 578, 1, 604},
                 {5, 578, 4, 604}};
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << page8 << std::dec << " count " << k.header);
      prepare(page8, false);
      put(600, 0, k.header, 0, 0);
      vertex(0, 200);
      EXPECT_EQ(run(550).pc, k.end);
      EXPECT_EQ(vi(7), k.vi07);
      EXPECT_EQ(vi(1), k.vi01);
      EXPECT_EQ(vf(8, 2), 1.0f);
      if (k.header % 16384 == 0) continue;
      const f32 p[4] = {1, 0, 3, 3}, light[4] = {1, 0.5f, 0, 0};
      for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(vf(17, l), p[l]) << l;
        EXPECT_EQ(vf(19, l), light[l]) << l;
      }
    }
  }
}

TEST_F(TransformLight, EveryVertexIsStoredAtItsOwnAddress) {
  const std::vector<std::vector<u32>> runs = {
      {200}, {200, 210}, {200, 210, 200}, {230, 200, 220, 210}};
  for (const auto& outs : runs) {
    SCOPED_TRACE(outs.size());
    prepare(P8_PALETTE, true);
    put(600, 0, u32(outs.size()), 0, 0);
    for (u32 i = 0; i < outs.size(); ++i) vertex(i, outs[i]);
    put(12, 1, 0, 0, 0);  // the tail goes on at 695
    EXPECT_EQ(run(550).pc, 697u);
    for (u32 i = 0; i < outs.size(); ++i) {
      bool later = false;  // a later vertex with the same address overwrites this one
      for (u32 j = i + 1; j < outs.size(); ++j) later |= outs[j] == outs[i];
      if (!later) expect_record(i, outs[i]);
    }
  }
}

// A vertex whose w is zero takes its DIV's odd case (Q the largest value, the divide flags set),
// and the next ordinary DIV clears the non-sticky flag again, in whichever pass of the loop it
// comes. Stopped by the step limit after any pair, the page functions leave the pc, Q, the divide
// flags and everything else as the interpreter does.
TEST_F(TransformLight, AnOddDivisorInAnyPassLeavesQAndTheFlagsAsTheInterpreter) {
  struct Case {
    u32 count, odd;  // the vertex with w = 0 (none when not below count)
  } cases[] = {{4, 9}, {4, 1}, {4, 2}, {6, 0}, {6, 2}, {6, 3}};
  for (bool flags : {false, true})
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << " count " << k.count << " odd "
                                      << k.odd);
      prepare(P8_PALETTE, true);
      flags_on(flags);
      put(600, 0, k.count, 0, 0);
      for (u32 i = 0; i < k.count; ++i) vertex(i, 200 + 10 * i);
      if (k.odd < k.count) putf(601 + 3 * k.odd, -2, 0, 3, 0);  // w = 2 + x = 0
      put(12, 1, 0, 0, 0);
      const Vu1Snapshot before = capture();
      const Outcome whole = run_interpreted(550);
      EXPECT_EQ(whole.pc, 697u);
      EXPECT_EQ(vi(VU_REG_STATUS) & 0x800u, k.odd < k.count ? 0x800u : 0u) << "odd case taken";
      for (u32 limit = 1; limit <= whole.steps; ++limit) {
        SCOPED_TRACE(testing::Message() << "step limit " << limit);
        restore(before);
        vu_step_limit = limit;
        const Outcome interp = run_interpreted(550);
        const u32 status = vi(VU_REG_STATUS), q = vi(VU_REG_Q);
        restore(before);
        const Outcome paged = run(550);
        vu_step_limit = VU_STEP_LIMIT;
        EXPECT_EQ(paged.pc, interp.pc);
        EXPECT_EQ(paged.steps, interp.steps);
        EXPECT_EQ(paged.cycles, interp.cycles);
        EXPECT_EQ(vi(VU_REG_STATUS) & 0xc30u, status & 0xc30u) << "divide flags";
        EXPECT_EQ(vi(VU_REG_Q), q);
      }
      for (u32 i = 0; i < k.count; ++i)
        if (i != k.odd) expect_record(i, 200 + 10 * i);
    }
}

// Records up to the end of data memory (the loop's loads of the next record read past the last
// one) and outputs whose three quadwords run past it wrap to its start, in whichever pass of the
// loop they meet the end, as in the interpreter (run compares the two).
TEST_F(TransformLight, RecordsAndOutputsAtTheEndOfDataMemoryWrapToItsStart) {
  for (bool flags : {false, true})
    for (u32 header = 1000; header <= 1014; ++header)
      for (u32 out : {200u, 1016u, 1020u, 1021u, 1022u, 1023u}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags << " header " << header << " out "
                                        << out);
        const u32 count = (1024 - header) / 3;
        prepare(P8_PALETTE, true, header);
        flags_on(flags);
        put(header, 0, count, 0, 0);
        for (u32 i = 0; i < count; ++i) vertex(i, out);
        put(12, 1, 0, 0, 0);
        EXPECT_EQ(run(550).pc, 697u);
        if (out == 200) expect_record(count - 1, 200);
      }
}

// The loop entered with its record pointer (vi01) a few quadwords from either end of data memory
// or of vi01's range: a pass whose loads (two quadwords either side of vi01) or whose outputs
// (three from each record's w) run over an end wraps them, as the interpreter does. Every
// quadword holds its own values, so a load or store at a wrong address shows.
TEST_F(TransformLight, LoopPassesNearEitherEndOfDataMemoryWrapTheirAccesses) {
  for (bool flags : {false, true})
    for (u32 vi01 : {65532u, 65533u, 65534u, 65535u, 0u, 1u, 2u, 3u, 1016u, 1017u, 1018u, 1019u,
                     1020u, 1021u, 1022u, 1023u, 1024u})
      for (u32 out : {200u, 1021u, 1022u, 1023u}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags << " vi01 " << vi01 << " out " << out);
        prepare(P8_PALETTE, true);
        flags_on(flags);
        for (u32 q = 0; q < 1024; ++q)
          put(q, f32_bits(f32(q) / 64), f32_bits(0.5f - f32(q) / 128), f32_bits(f32(q % 7)),
              (out + q) & 1023);
        for (int r = 16; r <= 21; ++r) set_vf(r, f32(r) / 8, -f32(r) / 16, 0.25f, 1.5f);
        set_vfw(8, f32_bits(0.75f), f32_bits(2), f32_bits(-1), out);
        vi(1) = vi01, vi(7) = 5, vi(8) = out;
        run(591);
      }
}

// With tracked flags on, the MAC values of a pass's last results (due in the next pass) join
// the status flags as in the interpreter: every value the loop reads is positive but vf17 at the
// loop's entry, which only the first pass's last results take (its MULq at 604), so those alone
// set the sticky sign flag.
TEST_F(TransformLight, TheMacValuesOfAPassesLastResultsReachTheStatus) {
  for (u32 vi07 : {2u, 3u, 4u}) {
    SCOPED_TRACE(testing::Message() << "vi07 " << vi07);
    prepare(P8_PALETTE, true);
    flags_on(true);
    for (u32 q = 0; q < 1024; ++q)
      put(q, f32_bits(1 + f32(q) / 64), f32_bits(2 + f32(q) / 128), f32_bits(f32(1 + q % 7)), 200);
    for (int r = 1; r <= 21; ++r) set_vf(r, f32(r) / 8, f32(r) / 16, 0.25f, 1.5f);
    set_vf(17, -1, -2, -3, 2);
    set_vfw(8, f32_bits(0.75f), f32_bits(2), f32_bits(1), 200);
    vi(1) = 300, vi(7) = vi07, vi(8) = 200, vi(VU_REG_STATUS) = 0;
    run(591);
    EXPECT_EQ(vi(VU_REG_STATUS) & 0x80u, 0x80u) << "sticky sign";
  }
}

TEST_F(TransformLight, TheTailSplitsVi05AndChoosesTheGather) {
  struct Case {
    u32 word12, vi05, end, vi01, vi07;
  } cases[] = {{1, 7, 697, 4, 3}, {0, 3, 678, 0, 3}, {0, 5, 642, 4, 1}};
  for (const Case& k : cases) {
    prepare(P8_PALETTE, true);
    put(600, 0, 0, 0, 0);  // no vertex: straight to the tail at 632
    put(12, k.word12, 0, 0, 0);
    vi(5) = k.vi05;
    EXPECT_EQ(run(550).pc, k.end) << k.vi05;
    EXPECT_EQ(vi(1), k.vi01);
    EXPECT_EQ(vi(7), k.vi07);
    EXPECT_EQ(vi(8), k.word12);
  }
}

// The gather: index quadwords at 50 (four addresses each), vertex records at the addresses.
class Gather : public Vu1Band {
 protected:
  void prepare() {
    reset();
    load(10, P10_GATHER);
    for (u32 a : {100u, 110u, 120u, 130u, 140u, 150u}) {
      putf(a, f32(a), f32(a) + 0.5f, f32(a) + 0.25f, 99);
      putf(a + 1, f32(a), 1, 0, 0);
      putf(a + 2, f32(a), 2, 0, 0);
    }
    put(50, 100, 110, 120, 0x8082);  // 0x8082 wraps to 130 and gives a negative w
    put(51, 140, 150, 100, 0);
    vi(4) = 300, vi(3) = 200, vi(2) = 10;
    gif_tag(210, 0, 1);
  }
  void expect_vertex(u32 out, u32 a, u32 w_word) {
    expect_qwf(out, f32(a), 1, 0, 0, "attribute 1");
    expect_qwf(out + 1, f32(a), 2, 0, 0, "attribute 2");
    expect_qw(out + 2, f32_bits(f32(a)), f32_bits(f32(a) + 0.5f), f32_bits(f32(a) + 0.25f), w_word,
              "position");
  }
};

TEST_F(Gather, GroupsOfFourThenSingleVerticesThenTheKick) {
  prepare();
  vi(6) = 50, vi(1) = 4, vi(7) = 2;
  EXPECT_EQ(run(640).pc, 63u);
  expect_vertex(300, 100, 100);
  expect_vertex(303, 110, 110);
  expect_vertex(306, 120, 120);
  expect_vertex(309, 130, 0xffff8082);
  expect_vertex(312, 140, 140);
  expect_vertex(315, 150, 150);
  EXPECT_TRUE(qw_zero(318));
  EXPECT_EQ(vi(4), 318u);
  EXPECT_EQ(vi(6), 51u);
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_TRUE(kicked(0, 210, 1));

  // No group: single vertices from x, y, z of the index quadword, or none at all.
  for (u32 singles : {0u, 3u}) {
    prepare();
    vi(6) = 51, vi(7) = singles;
    EXPECT_EQ(run(676).pc, 63u);
    if (singles) {
      expect_vertex(300, 140, 140);
      expect_vertex(303, 150, 150);
      expect_vertex(306, 100, 100);
    }
    EXPECT_EQ(vi(4), 300 + 3 * singles);
    EXPECT_EQ(kicks.size(), 1u);
  }
}

TEST_F(Gather, BatchStartReadsTheCount) {
  struct Case {
    u32 header, end, count;
  } cases[] = {{5, 706, 5}, {0x4005, 706, 5}, {0, 726, 0}};
  for (const Case& k : cases) {
    prepare();
    vif_state[1].top = 600;
    put(600, 0, k.header, 0, 0);
    vi(VU_REG_CLIP) = 0x123;
    EXPECT_EQ(run(695).pc, k.end);
    EXPECT_EQ(vi(8), k.count);
    EXPECT_EQ(vi(7), 3 * k.count);
    EXPECT_EQ(vi(1), 601u);
    EXPECT_EQ(vi(3), 600u);
    EXPECT_EQ(vi(VU_REG_CLIP), 0u);
  }
}

}  // namespace
}  // namespace band710
