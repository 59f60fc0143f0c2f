// A vertex for the primitive kick, for the rasterizer's tests and benches.
#pragma once
#include "runtime/gs/prim.h"

namespace gstest {

// At (x, y) with depth z, colour rgba (red in the low byte), texel (u, v) and q 1.
inline GsVertex vtx(f32 x, f32 y, u32 z = 0, u32 rgba = 0x80808080u, f32 u = 0, f32 v = 0) {
  GsVertex p{};
  p.x = x;
  p.y = y;
  p.z = z;
  p.r = rgba & 0xFF;
  p.g = (rgba >> 8) & 0xFF;
  p.b = (rgba >> 16) & 0xFF;
  p.a = rgba >> 24;
  p.q = 1.0f;
  p.u = u;
  p.v = v;
  return p;
}

}  // namespace gstest
