// VU1 pages 13 and 14 as the game runs them, on the band fixture of pages 7 to 10: every run is
// made through the page functions and, from the same state, interpreted, and the two must agree.
// Code the band's programs reach outside pages 13 and 14 is E-bit filler, so the end pc of a run
// shows where control left (a branch to p ends the run at p + 2).
#pragma once
#include <algorithm>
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
constexpr u64 P13_EDGE = 0x3f4557e9079bee08;           // edge extrusion, first half of the loop
constexpr u64 P13_STRIP_EXTRUDE = 0x444932613509fcbb;  // vertex-strip extrusion, first half
constexpr u64 P13_TEX_STRIP = 0x1ed85a49dd49d0b7;      // textured strip copy A end, copy B start
constexpr u64 P13_TEX_TAIL = 0x68ed7829854c5232;       // batch tail + textured strip pairs
constexpr u64 P14_TEXTURED = 0xfa2d1012f35a5636;       // program B loop, kick, program C
constexpr u64 P14_STRIP_EXTRUDE = 0x1d0f29a00ad1a702;  // second half, last vertices, kick
constexpr u64 P14_TWO_STRIP = 0x645a14813b30f9b6;      // two-strip end, set-up, strip start
constexpr u64 P14_EDGE = 0x92c6a346f5ee8bac;           // edge extrusion, second half, epilogue
constexpr u64 P14_LIT_DRAIN = 0xb0a2257e7bff887c;      // lit vertex loop drain
constexpr u64 P14_TEX_STRIP = 0xb39ea2f0f081b8f0;      // copy B loop end, kick, clip-coded start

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

// A point, and the projection from l onto the plane z = h as the programs form it: t = (h - p.z)
// x (1 / (p.z - l.z)), p' = p + (p - l) t.
struct P3 {
  f32 x, y, z;
};
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 project(P3 p, P3 l, f32 h) {
  const P3 d = p - l;
  const f32 t = (h - p.z) * (1.0f / d.z);
  return {p.x + d.x * t, p.y + d.y * t, p.z + d.z * t};
}
// The z of a x b as OPMULA and OPMSUB form it, and the sign test of FMAND (-0.0 counts).
inline f32 cross_z(P3 a, P3 b) { return a.x * b.y - b.x * a.y; }
inline bool negative(f32 v) { return (f32_bits(v) >> 31) != 0; }

class Band1314 : public Vu1Band {
 protected:
  void set_v4(int r, const V4& v) { set_vf(r, v.x, v.y, v.z, v.w); }
  // A GIF packet at qw that XGKICK accepts: a tag with EOP and nloop PACKED loops of one reg.
  void packet(u32 qw, u32 nloop) {
    gif_tag(qw, nloop, 1);
    fill(qw + 1, nloop, 0x1000 * (qw + 1));
  }
};

// The textured batch layout that programs of both pages read: at TOP a header (count, EOP), per
// vertex a position with a raw w word, texture coordinates and an integer colour; the packet at
// TOP + 223 (tag, then STQ, RGBA and XYZ2 per vertex); state packets at qw 1, 6 and 11.
struct TexVertex {
  f32 x, y, z;
  u32 w;
  f32 s, t;
};
constexpr TexVertex TEX_VERTS[] = {
    {2, 4, 6, 0x00001234, 0.5f, 1},    // clip w 4
    {0, -2, 8, 0x8000ffff, 1, 0.25f},  // w 2; ADC bit set in the input word
    {6, 80, -8, 0x7f800000, 2, 4},     // w 8; y/w = 10 beyond the clamp bound 5
};

class TexturedPacket : public Band1314 {
 protected:
  // Transform rows x -> (1, 0, 0, 1), y, z and translation (0, 0, 0, 2): w = 2 + x.
  void layout(u32 top, u32 n, s16 pass_word, u32 header_high = 0) {
    set_top(top);
    set_vf(1, 1, 0, 0, 1), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 2);
    set_vf(31, 50, 5, 50, 0);
    put(top, header_high | 0x8000 | n, 0, 0, 0);
    for (u32 k = 0; k < 6; ++k) {  // records past the batch hold values that must not show
      const TexVertex v = k < n ? TEX_VERTS[k] : TexVertex{99, 99, 99, 0xdead, 9, 9};
      put(top + 1 + 3 * k, f32_bits(v.x), f32_bits(v.y), f32_bits(v.z), v.w);
      putf(top + 2 + 3 * k, v.s, v.t, 77, 77);
      put(top + 3 + 3 * k, 10 * k + 1, 10 * k + 2, 10 * k + 3, 10 * k + 4);
    }
    put(112, 0, 3u << 28, 0x412, 0);  // tag template: three PACKED registers per loop
    put(110, u32(s32(pass_word)), 0, 0, 0);
    packet(1, 4), packet(6, 4), packet(11, 4);
  }
  // The packet of n vertices; alpha replaces the colour's w word unless it is ~0u.
  void expect_packet(u32 top, u32 n, bool clamped, u32 alpha = ~0u) {
    expect_qw(top + 223, sext16(0x8000 | n), 3u << 28, 0x412, 0, "tag");
    for (u32 k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "vertex " << k);
      const TexVertex& v = TEX_VERTS[k];
      const f32 q = 1.0f / (2 + v.x);
      const u32 out = top + 224 + 3 * k;
      expect_qwf(out, v.s * q, v.t * q, q, 0, "STQ");
      expect_qw(out + 1, 10 * k + 1, 10 * k + 2, 10 * k + 3, alpha == ~0u ? 10 * k + 4 : alpha,
                "RGBA");
      f32 p[3] = {v.x * q, v.y * q, v.z * q};
      const f32 hi[3] = {50, 5, 50};
      for (int l = 0; clamped && l < 3; ++l) p[l] = std::min(std::max(p[l], 0.0f), hi[l]);
      expect_qw(out + 2, ftoi4(p[0]), ftoi4(p[1]), ftoi4(p[2]), v.w, "XYZ2");
    }
    EXPECT_TRUE(qw_zero(top + 224 + 3 * n));
  }
  // One kick of the packet, or the state packets and the packet three times.
  void expect_kicks(u32 top, u32 n, bool three) {
    ASSERT_EQ(kicks.size(), three ? 6u : 1u);
    const u32 state[3] = {1, 6, 11};
    for (u32 p = 0; p < (three ? 3u : 1u); ++p) {
      if (three) {
        EXPECT_TRUE(kicked(2 * p, state[p], 5)) << p;
      }
      EXPECT_TRUE(kicked(three ? 2 * p + 1 : 0, top + 223, 1 + 3 * n)) << p;
    }
  }
};

}  // namespace band1314
