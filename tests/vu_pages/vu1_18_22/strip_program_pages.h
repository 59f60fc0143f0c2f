// The VU1 programs whose pages 18 to 22 run here: the three-pass triangle-strip program, the end of
// the edge-quad renderer and of the two twin-strip renderers, and the batch programs entered
// through continuation stubs. Content hashes of the pages and the VU conversions their tests
// share; the runs go through the band fixture of pages 7 to 10 (each run also made interpreted
// and compared), with the contents of pages 15 to 17 where a program starts there.
#pragma once
#include "tests/vu_pages/vu1_15_17/clip_strip_programs.h"

namespace strip_pages {

using namespace clip_strips;

constexpr u64 P18_STRIP_SETUP = 0x12fe70d9ff259b45, P18_TWIN_STRIP = 0x3f3a53233a1c49b7;
constexpr u64 P18_EDGE_QUAD = 0x8d51959dd2e617e6;
constexpr u64 P19_DRAW_PASS = 0x0b7885579dda4c51, P19_DRAW_PASS_NO_FACING = 0x79395f063d11e947;
constexpr u64 P19_EDGE_QUAD_END = 0xbf7558613c9599f0;
constexpr u64 P20_CLIP_SCAN = 0xafa9fa518ea87937, P21_PROJECT_PASS = 0x716382df3056c8b6;
constexpr u64 P22_TEX_BATCH = 0x03906ed309b9b638, P22_FIXED_ALPHA = 0x17269f7651d4d9d1;
constexpr u64 P22_PAIR_BATCH = 0x488940548600ed3e, P22_STRIP_CLIP_SCAN = 0x5ef572e3bf77402c;
constexpr u64 P22_TEX_BATCH_OVER_SCAN = 0xc1ab21de6afcfcfb, P22_PLANE_PROJECT = 0xc3a494545c7490b1;

struct V3 {
  f32 x, y, z;
};
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The z of a x b as OPMULA then OPMSUB compute it (each product rounded, then the difference).
inline f32 cross_z(V3 a, V3 b) {
  const f32 p = a.x * b.y, q = b.x * a.y;
  return p - q;
}
inline bool sign(f32 v) { return (f32_bits(v) >> 31) != 0; }
// MAX with 0, then MINI with an upper bound (a NaN or -0 becomes +0).
inline f32 clamp(f32 v, f32 hi) {
  const f32 lo = v > 0.0f ? v : 0.0f;
  return lo < hi ? lo : hi;
}
// A strip flag value: +16 when the z sign flag differs from the parity (32 or 0), else -16;
// as ((flag - parity) AND 32) - 16.
inline u32 strip_flag(bool negative, u32 parity) {
  return ((negative ? 32u : 0u) != parity) ? 16u : 0xfffffff0u;
}

}  // namespace strip_pages
