// What the band drawing (raster.cpp), the team (raster_team.cpp) and the vector row kernels
// (raster_rows.cpp) share: the per-primitive set-up of a batch and the walk along a triangle's
// row. Every path steps the edge weights the same way, one pixel after the other, so all of them
// cover the same pixels and interpolate the same values.
#pragma once
#include <cmath>

#include "runtime/gs/pixel.h"
#include "runtime/gs/prim.h"

namespace gs_raster {

// What the flush works out once per primitive.
struct PrimSetup {
  s32 y0, y1;            // rows it may draw, within the scissor (y0 > y1: none)
  s32 bx0, bx1;          // triangles and sprites: columns of the box within the scissor
  f32 area, d0, d1, d2;  // triangles: edge function area and the weight steps along x
};

constexpr f32 kTol = -1e-6f;

// A batch is drawn in bands of 1 << shift rows over the 2048 rows a scissor can reach, the shift
// chosen by the team's size when it is handed over: short bands share a batch out among many
// workers, tall ones spare a lone worker a triangle's set-up and a kernel call per band. Bands
// are never shorter than 8 rows; the lists are sized for that many bands.
constexpr int kMinBandShift = 3;
constexpr int kMaxBandShift = 11;
constexpr int kBands = 2048 >> kMinBandShift;
// Test seam: every batch handed over from now on is drawn in bands of 1 << shift rows
// (kMinBandShift..kMaxBandShift); 0 goes back to the shift by team size.
void set_band_shift(int shift);

// The covered stretch of one row of a triangle: columns first..last of the box (offsets from
// bx0) and the weights at `first`, reached by stepping from the box's left edge.
struct TriRow {
  s32 first, last;
  f32 w0, w1, w2;
};

// False when the row covers nothing.
inline bool triangle_row(const GsPrim& p, const PrimSetup& su, s32 y, TriRow& row) {
  const GsVertex &v0 = p.v[0], &v1 = p.v[1], &v2 = p.v[2];
  const f32 x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
  const f32 area = su.area, fx = f32(su.bx0), fy = f32(y);
  const s32 W = su.bx1 - su.bx0;
  f32 w0 = ((x1 - fx) * (y2 - fy) - (y1 - fy) * (x2 - fx)) / area;
  f32 w1 = ((y0 - fy) * (x2 - fx) - (x0 - fx) * (y2 - fy)) / area;
  f32 w2 = 1.0f - w0 - w1;
  f32 lo = 0.0f, hi = f32(W);
  const f32 ws[3] = {w0, w1, w2}, ds[3] = {su.d0, su.d1, su.d2};
  for (int k = 0; k < 3; ++k) {
    if (ds[k] > 0.0f) {
      const f32 l = (kTol - ws[k]) / ds[k];
      if (l > lo) lo = l;
    } else if (ds[k] < 0.0f) {
      const f32 h = (kTol - ws[k]) / ds[k];
      if (h < hi) hi = h;
    } else if (ws[k] < kTol) {
      return false;
    }
  }
  if (!(lo <= hi + 1.0f)) return false;
  s32 first = s32(lo) - 1, last = s32(hi) + 1;
  if (first < 0) first = 0;
  if (last > W) last = W;
  if (first > last) return false;
  for (s32 c = 0; c < first; ++c) {
    w0 += su.d0;
    w1 += su.d1;
    w2 += su.d2;
  }
  row = {first, last, w0, w1, w2};
  return true;
}

// float to int truncation and ceiling, saturated.
inline s32 trunc_f(f32 v) { return gs_pixel::trunc_s32(v); }
inline s32 ceil_f(f32 v) { return gs_pixel::trunc_s32(std::ceil(v)); }

// Columns xa..xb-1 and rows ya..yb-1 of a sprite within the scissor; false when it covers
// nothing.
inline bool sprite_box(const GsPrim& p, s32& xa, s32& xb, s32& ya, s32& yb) {
  const GsDrawCtx& ctx = p.ctx();
  const GsVertex &a = p.v[0], &b = p.v[1];
  const f32 xmin = a.x < b.x ? a.x : b.x, xmax = a.x < b.x ? b.x : a.x;
  const f32 ymin = a.y < b.y ? a.y : b.y, ymax = a.y < b.y ? b.y : a.y;
  if (!(xmax - xmin > 0.0f) || !(ymax - ymin > 0.0f)) return false;
  xa = ceil_f(xmin);
  xb = ceil_f(xmax);
  if (xa < ctx.scax0) xa = ctx.scax0;
  if (xb > ctx.scax1 + 1) xb = ctx.scax1 + 1;
  ya = ceil_f(ymin);
  yb = ceil_f(ymax);
  if (ya < ctx.scay0) ya = ctx.scay0;
  if (yb > ctx.scay1 + 1) yb = ctx.scay1 + 1;
  return xa < xb && ya < yb;
}

// Depth from an interpolated value, saturated to the 32-bit range (the pixel stage then clamps
// it to the format's maximum) rather than wrapped: an edge pixel of a z = 0xFFFFFFFF primitive
// would otherwise write 0.
inline u32 depth_from(double v) {
  if (!(v > 0.0)) return 0;  // below 0, or NaN
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return u32(v);
}

// Not 0 while this thread draws a band of a batch (a number of its own for every band): the
// batch's draw states are not rewritten meanwhile, so the vector rows keep what they work out
// of a state for the primitives after it that share it.
extern constinit thread_local u64 raster_band_draw;

// The stepping of one primitive over rows ylo..yhi (raster.cpp); `vectors` lets the vector
// row kernels draw it.
void draw_point(const GsPrim& p);
void draw_line(const GsPrim& p, s32 ylo, s32 yhi);
void draw_sprite(const GsPrim& p, s32 ylo, s32 yhi, bool vectors);
void draw_triangle(const GsPrim& p, const PrimSetup& s, s32 ylo, s32 yhi, bool vectors);
// The rows a primitive may draw (and a triangle's or sprite's box); points and line steps off the
// scissor's rows add to off_rows.
void setup_prim(const GsPrim& p, PrimSetup& s, u64& off_rows);
// A primitive's drawing cost per row, roughly.
u32 prim_width(u32 kind, const PrimSetup& s);
// True when some word of VRAM may be reached through two mappings in the batch (a depth buffer
// over a frame, two frame formats, bases or widths over one page, a texture read from VRAM
// where the batch draws, unless every primitive reads it only in the band it draws), or from
// two rows of one mapping (pixels past the buffer's width, or rows of pages past VRAM's end,
// which wrap onto the buffer's first pages): pixels of different bands may then
// share words, and only drawing the primitives one after the other gives the same VRAM every
// time.
// The bands it goes by are the shortest: they nest in the bands of every height, so the answer
// holds for any band height the batch is drawn in, and the choice of drawing by band or in order
// (which take different row paths) does not depend on it.
bool batch_shares_memory(const GsPrim* prims, const PrimSetup* setups, int count);
// Draws every primitive whole, one after the other, pixel by pixel.
void draw_in_order(const GsPrim* prims, const PrimSetup* setups, int count);

}  // namespace gs_raster
