// VU1 pages 23 to 25 as the game runs them: the band fixture of pages 7 to 10 (every run made
// through the page functions and again interpreted, the two compared), the contents of this band,
// a stand-in that records the calls of routines whose pages are not loaded, and the arithmetic of
// the vertex and plane-projection programs for expected results.
#pragma once
#include <algorithm>
#include <vector>

#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band2325 {

using namespace band710;

// Content hashes of the band, by page and program set (A, B: textured vertex programs with a
// common or a per-vertex alpha; C: polygon clipper; D: plane projection of point pairs; E: plane
// projection of single points with two output streams).
constexpr u64 P23_VERTEX_A = 0x00c99cdfb27bb9db, P23_PAIRS = 0x17b8bb60b62392a1;
constexpr u64 P23_CLIPPER = 0x66fff14d3af3b07a, P23_POINTS = 0xb36610caefebfdf5;
constexpr u64 P23_VERTEX_B = 0xd775f6f4f6f61eeb;
constexpr u64 P24_VERTEX_A = 0x27f1775d156ff265, P24_CLIPPER = 0x5e0f9665afe80ad9;
constexpr u64 P24_PAIRS = 0x7a2dc951f6e7a307, P24_POINTS = 0xc0701e473341cc33;
constexpr u64 P24_VERTEX_B = 0xc59893d9b788024b;
constexpr u64 P25_VERTEX_A = 0x269b9c67bb3e258a, P25_PAIRS = 0x2778e6c477fe3910;
constexpr u64 P25_POINTS = 0x3f55159c70dda3be, P25_CLIPPER = 0x5d07d252d1dc8e51;
constexpr u64 P25_VERTEX_B = 0xa0db6629975daf69;

struct Call {
  u32 pair;   // the routine called
  u32 link;   // the return index in the link register
  u32 vi05, vi07;
  Qword vf16;
};

constexpr u32 MTIR_VI05_VF17X = op::lower(0x40, 0, 5, 17, 0x3fc);
constexpr u32 xgkick(u32 is) { return op::lower(0x40, 0, 0, is, 0x6fc); }

class Band2325 : public Vu1Band {
 protected:
  // A stand-in at `pair` for a routine of a page not loaded, returning through vi`link` (1 or 7):
  // it branches to a recorder that counts the calls in vi15 and keeps call n at data quadword
  // 500 + n (the pair, the link, vi05, vi07) and vf16 at 600 + n; with restore_vi05, vi05 is
  // reloaded from vf17.x on the way back (where the clipping pass keeps it). vi13 and vi15 are
  // its scratch.
  void stand_in(u32 pair, u32 link, bool restore_vi05 = false) {
    const u32 recorder = link == 7 ? 1996 : restore_vi05 ? 2008 : 1984;
    plant(recorder, op::iaddiu(15, 15, 1));
    plant(recorder + 1, op::isw(8, 13, 500, 15));
    plant(recorder + 2, op::isw(4, link, 500, 15));
    plant(recorder + 3, op::isw(2, 5, 500, 15));
    plant(recorder + 4, op::isw(1, 7, 500, 15));
    plant(recorder + 5, op::sq(16, 600, 15));
    plant(recorder + 6, op::jr(link));
    plant(recorder + 7, restore_vi05 ? MTIR_VI05_VF17X : VU_LOWER_NOP);
    plant(pair, op::b(pair, recorder));
    plant(pair + 1, op::iaddiu(13, 0, pair));
  }
  std::vector<Call> calls_made() {
    std::vector<Call> out;
    for (u32 n = 1; n <= vi(15); ++n)
      out.push_back({word(500 + n, 0), word(500 + n, 1), word(500 + n, 2), word(500 + n, 3),
                     qword(600 + n)});
    return out;
  }
  void expect_record(u32 qw, const Qword& want, const char* what) {
    expect_qw(qw, want[0], want[1], want[2], want[3], what);
  }
};

// ---- the arithmetic of the programs, in the VU's order of operations ----

struct V4 {
  f32 x, y, z, w;
  f32 operator[](int l) const { return l == 0 ? x : l == 1 ? y : l == 2 ? z : w; }
};

// The 4x4 transform as the ACC chains compute it: r3*1 + r2*z + r1*y + r0*x.
inline V4 transform(const V4 (&rows)[4], V4 p) {
  V4 r{};
  f32* o = &r.x;
  for (int l = 0; l < 4; ++l) {
    f32 a = rows[3][l];
    a = a + rows[2][l] * p.z;
    a = a + rows[1][l] * p.y;
    o[l] = a + rows[0][l] * p.x;
  }
  return r;
}

// x, y, z times the reciprocal of w (DIV Q, then MULq).
inline V4 divide(V4 c) {
  const f32 q = 1.0f / c.w;
  return {c.x * q, c.y * q, c.z * q, c.w};
}

inline f32 clamp_to(f32 v, f32 hi) { return std::min(std::max(v, 0.0f), hi); }

}  // namespace band2325
