// VU1 pages 13 and 14 as the game runs them, on the band fixture of pages 7 to 10: every run is
// made through the page functions and, from the same state, interpreted, and the two must agree.
// Code the band's programs reach outside pages 13 and 14 is E-bit filler, so the end pc of a run
// shows where control left (a branch to p ends the run at p + 2).
#pragma once
#include <array>

#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band1314 {

using namespace band710;

// Content hashes of the band, by page.
constexpr u64 P13_STRIP_TAIL = 0x018e21dd1311c6d5;     // batch tail + projected strip loop
constexpr u64 P13_PALETTE_STRIP = 0x1556a25539916a88;  // palette-skinned strip, vertex loop
constexpr u64 P13_TEXTURED = 0x6d3d917528e19a14;       // textured batch programs A and B
constexpr u64 P13_LIT = 0x7eca9c2e0f47e3c8;            // lit and textured vertex loop
constexpr u64 P13_PAIR_TAIL = 0xd261383b647010f4;      // batch tail + point-pair loop
constexpr u64 P13_LIT_TAIL = 0xd30192e574a493a6;       // batch tail + lit loop remainder
constexpr u64 P14_TEXTURED = 0xfa2d1012f35a5636;       // program B loop, kick, program C

// The same value as the VU forms it: a float multiply-add chain rounded at every step.
struct V4 {
  f32 x, y, z, w;
  f32 operator[](int l) const { return l == 0 ? x : l == 1 ? y : l == 2 ? z : w; }
};
// ((t + r2 * c) + r1 * b) + r0 * a, lane by lane: the order of MULAw, MADDAz, MADDAy, MADDx with
// (a, b, c) = (x, y, z) and t the translation row.
inline V4 chain(const V4& r0, const V4& r1, const V4& r2, const V4& t, f32 a, f32 b, f32 c) {
  auto lane = [&](int l) { return ((t[l] * 1.0f + r2[l] * c) + r1[l] * b) + r0[l] * a; };
  return {lane(0), lane(1), lane(2), lane(3)};
}

class Band1314 : public Vu1Band {
 protected:
  void set_v4(int r, const V4& v) { set_vf(r, v.x, v.y, v.z, v.w); }
  // A GIF packet at qw that XGKICK accepts: a tag with EOP and nloop PACKED loops of one reg.
  void packet(u32 qw, u32 nloop) {
    gif_tag(qw, nloop, 1);
    fill(qw + 1, nloop, 0x1000 * (qw + 1));
  }
};

}  // namespace band1314
