// The triangle clipping program of VU1 through its translated pages 4 to 6: the element walk
// that builds a triangle record and its z outcode, the x and y outcode with one clipping call
// per crossed plane, and the polygon clipper against one plane. The routines of page 7 that
// these call are stood in for by small routines with the same contract.
#include <gtest/gtest.h>

#include <vector>

#include "tests/vu_pages/vu1_program.h"

namespace vu1_triangle_test {

using namespace vu1_program;

constexpr u64 TRIANGLE_P4 = 0x4fa581b583d8e830, OUTCODE_P5 = 0x51a3c187165f2505;
constexpr u64 CLIPPER_P6 = 0x91480254b6e5c93f;

// ---- element walk and triangle record (262 to 319) ----

class TriangleWalk : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(4, TRIANGLE_P4);
    putf(99, 2, 0, 0, 0);  // the transformation: (2x, 2y, 2z, 1)
    putf(100, 0, 2, 0, 0);
    putf(101, 0, 0, 2, 0);
    putf(102, 0, 0, 0, 1);
    for (u32 q = 16; q <= 24; ++q) put(q, 0xeeee, 0, 0, 0);
  }
  struct Element {
    f32 x, y, z;
    u32 q1z, q1w;
  };
  // A block at base: header with the count, then three quadwords per element.
  void block(u32 base, u32 header_x, const std::vector<Element>& e) {
    put(109, 0, base, 0, 0);
    put(base, header_x, 0, 0, 0);
    for (u32 k = 0; k < e.size(); ++k) {
      const u32 q = base + 1 + 3 * k;
      putf(q, e[k].x, e[k].y, e[k].z, 99.0f);
      put(q + 1, 0x100 + k, 0x200 + k, e[k].q1z, e[k].q1w);
      put(q + 2, 0x300 + k, 0, 0, 0x400 + k);
    }
  }
};

TEST_F(TriangleWalk, NoElementsLeavesForTheLoopExit) {
  for (u32 header : {0x0000u, 0x8000u}) {
    block(200, header, {{1, 1, 1, 0, 64}, {1, 1, 1, 0, 64}, {1, 1, 1, 0, 64}});
    EXPECT_EQ(run(262).pc, 392u);  // 390, page 6
    EXPECT_EQ(word(16, 0), 0xeeeeu);
  }
}

TEST_F(TriangleWalk, AClosingElementWritesTheRecordAndTheZOutcode) {
  struct Case {
    f32 za, zb, zc;
    u32 vi7;
  } cases[] = {{0, 0.25f, -0.25f, 0}, {0.75f, 0, 0, 1}, {0, 0, -0.75f, 2}, {-0.75f, 0.75f, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vi7);
    block(200, 0x8000 | 10, {{1, 0.25f, c.za, 0, 0}, {-0.5f, 0, c.zb, 0, 0}, {0, 0.5f, c.zc, 0, 64}});
    EXPECT_EQ(run(262).pc, 322u);  // on into page 5
    expect_qwf(16, 2, 0.5f, 2 * c.za, 1, "A transformed");
    expect_qw(17, 0x100, 0x200, 201, 0, "A's q1, z = address of A's q0");
    expect_qw(18, 0x300, 0, 0, 0x400, "A's q2");
    expect_qwf(19, -1, 0, 2 * c.zb, 1, "B transformed");
    expect_qw(20, 0x101, 0x201, 204, 0);
    expect_qwf(22, 0, 1, 2 * c.zc, 1, "C transformed");
    expect_qw(23, 0x102, 0x202, 207, 64);
    expect_qw(24, 0x302, 0, 0, 0x402);
    EXPECT_EQ(vi(7), c.vi7);
    EXPECT_EQ(vi(4), 16u);
    EXPECT_EQ(vi(3), 32u);
    EXPECT_EQ(vfw(10, 0), 7u);    // elements left: one count per element walked
    EXPECT_EQ(vfw(11, 1), 210u);  // the element after C
    // The judgements of A, B and C, newest in bits 0 to 5: A beyond +x (2 > 1).
    EXPECT_EQ(vu1_vi[VU_REG_CLIP] >> 12 & 1, 1u);
  }
}

TEST_F(TriangleWalk, OnlyBit6OfWordWClosesAndBit15OfWordZVetoes) {
  // Only the low 16 bits of both words count; the elements before the closing one are taken
  // as A and B whatever they are.
  block(200, 10, {{0, 0, 0, 0, 0},                   // not closing
                  {0, 0, 0, 0x8000, 64},             // closing, but vetoed
                  {0, 0, 0, 0, 0x10000},             // bit 16 only
                  {0.5f, 0, 0, 0x10000, 0x10040}});  // closes: A, B are the two before
  EXPECT_EQ(run(262).pc, 322u);
  EXPECT_EQ(word(17, 0), 0x101u);
  EXPECT_EQ(word(17, 2), 204u);
  EXPECT_EQ(word(20, 0), 0x102u);
  EXPECT_EQ(fword(22, 0), 1.0f);
  EXPECT_EQ(vfw(10, 0), 6u);
  EXPECT_EQ(vfw(11, 1), 213u);
}

TEST_F(TriangleWalk, ABlockAtTheTopOfDataMemoryWraps) {
  block(1020, 3, {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 64}});
  EXPECT_EQ(run(262).pc, 322u);
  EXPECT_EQ(fword(16, 0), 2.0f);
  EXPECT_EQ(fword(19, 0), 4.0f);  // B's q0 at 1024, that is 0
  EXPECT_EQ(fword(22, 0), 6.0f);
  EXPECT_EQ(word(17, 2), 1021u);
  EXPECT_EQ(word(20, 2), 1024u);  // the address as the integer register holds it
  EXPECT_EQ(word(21, 0), 0x301u);
}

// ---- x and y outcode and the per-plane calls (320 to 383) ----

class PlaneCalls : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(5, OUTCODE_P5);
    // The clipper at 393 records each call's plane bit and plane vector; 489 returns at once.
    plant(393, op::isw(8, 8, 600, 11));
    plant(394, op::sq(12, 610, 11));
    plant(395, op::iaddiu(11, 11, 1));
    plant(396, op::jr(2));
    plant(397, VU_LOWER_NOP);
    plant(489, op::jr(2));
    plant(490, VU_LOWER_NOP);
    plant(384, VU_LOWER_NOP);  // the delay slot of the last call, in page 6
    for (u32 q = 103; q <= 108; ++q) put(q, q, 0, 0, 0);
  }
  // The (plane bit, plane vector's quadword) of each call.
  std::vector<std::pair<u32, u32>> calls(u32 clip, u32 z_bits, u32 minus_z_mask) {
    vu1_vi[VU_REG_CLIP] = clip;
    vi(7) = z_bits;
    vi(3) = minus_z_mask;
    vi(4) = 16;
    vi(11) = 0;
    set_vfw(10, 0, 0, 0, 0);
    EXPECT_EQ(run(320).pc, 387u);  // on at 385 in page 6
    std::vector<std::pair<u32, u32>> out;
    for (u32 k = 0; k < vi(11); ++k) out.emplace_back(word(600 + k, 0), word(610 + k, 0));
    return out;
  }
};

TEST_F(PlaneCalls, OneCallPerCrossedPlaneInOrder) {
  using Calls = std::vector<std::pair<u32, u32>>;
  struct Case {
    u32 clip, z_bits, mask;
    Calls calls;
    u32 outcode;
  } cases[] = {
      {0, 0, 32, {}, 0},
      {0, 1, 32, {}, 16},                               // only +z: no plane is clipped
      {0, 2, 32, {{32, 108}}, 32},                      // -z
      {0x000002 | 0x001000, 0, 32, {{2, 104}, {1, 103}}, 3},  // one beyond -x, another +x
      {0x008208 | 0x004000 | 0x000082 | 0x041, 2, 32,
       {{32, 108}, {8, 106}, {4, 105}, {2, 104}, {1, 103}}, 47},
      {0, 2, 0, {}, 32},          // the -z test uses vi3, not a constant
      {0, 1, 16, {{16, 108}}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.clip << " " << c.z_bits << " " << c.mask);
    EXPECT_EQ(calls(c.clip, c.z_bits, c.mask), c.calls);
    EXPECT_EQ(vi(5), 3u);
    EXPECT_EQ(vi(6), 43u);
    EXPECT_EQ(vfw(10, 3), c.calls.empty() ? 0u : c.outcode);  // saved over each pair of calls
    if (c.calls.empty() || c.calls.back().first != 1) {
      EXPECT_EQ(vi(7), c.outcode);  // after the last pair of calls it is not restored here
    }
  }
}

// ---- the polygon clipper (393 to 447) and the triangle loop's return (384 to 392) ----

class Clipper : public Vu1Program {
 protected:
  static constexpr u32 IN = 100, OUT = 300, LINK = 1000;
  void SetUp() override {
    Vu1Program::SetUp();
    load(6, CLIPPER_P6);
    // Page 7 as the clipper expects it: the third store and the count of the both-inside path,
    // the step to the next edge, the return, and an intersection routine that records which
    // vertices it was given (inside in x, outside in y of the vertex it writes at vi7).
    const u32 page7[][2] = {{448, op::sq(13, u32(-1), 7)}, {449, op::iaddiu(3, 3, 1)},
                            {450, op::iaddiu(9, 10, 0)},   {451, op::iaddiu(10, 10, 3)},
                            {452, op::b(452, 408)},        {453, op::iaddiu(11, 11, 1)},
                            {454, op::jr(2)},              {455, VU_LOWER_NOP},
                            {456, op::isw(8, 12, 0, 7)},   {457, op::isw(4, 13, 0, 7)},
                            {458, op::jr(14)},             {459, VU_LOWER_NOP},
                            {495, op::jr(2)},              {496, VU_LOWER_NOP}};
    for (const auto& p : page7) plant(p[0], p[1]);
  }
  // Vertex k: marker 1000 + k in its first quadword, its flag word in the second's w.
  void polygon(const std::vector<u32>& flags) {
    for (u32 k = 0; k < flags.size(); ++k) {
      put(IN + 3 * k, 1000 + k, 0, 0, 0);
      put(IN + 3 * k + 1, 0, 0, 0, flags[k]);
      put(IN + 3 * k + 2, 0, 0, 2000 + k, 0);
    }
  }
  // The written vertices: a copied vertex by its marker, an intersection as 1 000 000 + the
  // inside vertex's address * 1000 + the outside vertex's address.
  std::vector<u32> clip(u32 n, u32 mask) {
    for (u32 q = OUT; q < OUT + 30; ++q) put(q, 0, 0, 0, 0);
    vi(4) = IN;
    vi(5) = n;
    vi(6) = OUT;
    vi(8) = mask;
    vi(2) = LINK;
    EXPECT_EQ(run(393).pc, LINK + 2);
    EXPECT_EQ(vi(7), OUT + 3 * vi(3));
    std::vector<u32> out;
    for (u32 j = 0; j < vi(3); ++j) {
      const u32 x = word(OUT + 3 * j, 0), y = word(OUT + 3 * j, 1);
      out.push_back(x >= 1000 ? x : 1000000 + x * 1000 + y);
    }
    return out;
  }
  static u32 cut(u32 inside, u32 outside) { return 1000000 + (IN + 3 * inside) * 1000 + IN + 3 * outside; }
};

TEST_F(Clipper, SutherlandHodgmanAgainstOnePlane) {
  struct Case {
    std::vector<u32> flags;
    std::vector<u32> out;
  } cases[] = {
      {{0, 0, 0}, {1001, 1002, 1000}},                                // all inside: starts with vertex 1
      {{4, 4, 4}, {}},                                                // all outside
      {{0, 4, 0}, {cut(0, 1), cut(2, 1), 1002, 1000}},                // one outside: four
      {{0, 4, 4}, {cut(0, 1), cut(3, 2), 1000}},                      // two outside: three
      {{0, 0xfffb, 8}, {1001, 1002, 1000}},                           // other bits do not count
      {{4, 0, 0, 0}, {cut(1, 0), 1001, 1002, 1003, cut(3, 4)}},       // a quad entering first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.size());
    polygon(c.flags);
    EXPECT_EQ(clip(u32(c.flags.size()), 4), c.out);
    // Vertex 0 was repeated after the last vertex.
    EXPECT_EQ(word(IN + 3 * c.flags.size(), 0), 1000u);
    EXPECT_EQ(word(IN + 3 * c.flags.size() + 2, 2), 2000u);
  }
  // A copied vertex carries all three quadwords.
  polygon({0, 0, 0});
  clip(3, 4);
  EXPECT_EQ(word(OUT + 2, 2), 2001u);
}

TEST_F(Clipper, NoVerticesReturnsAtOnce) {
  polygon({0});
  put(IN + 1, 0, 0, 0, 77);
  EXPECT_EQ(clip(0, 4), std::vector<u32>{});
  EXPECT_EQ(word(IN + 1, 3), 77u);  // vertex 0 copied onto itself
}

TEST_F(Clipper, TriangleLoopReturnAndExit) {
  // From 385: a call at 495 (here it returns at once), the loop registers back from vf10.x and
  // vf11.y, and the branch to the loop head at 272 in page 4.
  set_vfw(10, 0x12345, 0, 0, 0);
  set_vfw(11, 0, 0xfffe0213, 0, 0);
  EXPECT_EQ(run(385).pc, 274u);
  EXPECT_EQ(vi(2), 0x2345u);
  EXPECT_EQ(vi(3), 0x0213u);
  // From 390: the continuation in [109].x, masked to 11 bits when it is dispatched.
  put(109, 0x0800 + 40, 0, 0, 0);
  EXPECT_EQ(run(390).pc, 42u);
}

}  // namespace vu1_triangle_test
