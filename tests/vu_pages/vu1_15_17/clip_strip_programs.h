// The VU1 programs whose pages 15 to 17 run here: the strip renderer with clip flags, the
// indexed strip copier with its clip pre-pass, the edge-quad renderer and the twin-strip
// renderers. Content hashes and the judgements of the VU's CLIP, shared by their tests; the runs
// go through the band fixture of pages 7 to 10 (each run also made interpreted and compared).
#pragma once
#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace clip_strips {

using namespace band710;

constexpr u64 P15_CLIP_STRIP_LOOP = 0x72e45c3f71ff69ab, P15_EDGE_QUAD_2 = 0xf22d181404759c8d;
constexpr u64 P16_CLIP_STRIP_END = 0xf8bdb52a691c7c61, P16_COPIER_PREPASS = 0x264c79188c12c2f9;
constexpr u64 P16_COPIER_KICK_TAIL = 0x2cae86b8d608a237, P16_TWIN_STRIP_2 = 0x362abe1a6005d628;
constexpr u64 P17_COPIER_END = 0x0e972adf3193d9a5, P17_TWIN_MATRIX = 0x213a2a25122604a2;
constexpr u64 P17_EDGE_QUAD_2_3 = 0x33463591583d3b7e;

// The judgement of CLIPw.xyz of (x, y, z) against w: +x bit 0, -x bit 1, +y 2, -y 3, +z 4, -z 5.
inline u32 clip_bits(f32 x, f32 y, f32 z, f32 w) {
  const f32 u = w < 0 ? -w : w;
  return (x > u) | (x < -u) << 1 | (y > u) << 2 | (y < -u) << 3 | (z > u) << 4 | (z < -u) << 5;
}

}  // namespace clip_strips
