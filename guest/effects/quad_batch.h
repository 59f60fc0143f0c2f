// The packet the three quad renderers share: a prologue that loads four corners into VU1 data
// memory at 0, then batches of at most ten quad records, each unpacked into the VU1 double
// buffer and drawn by one continuation of the quad program.
#pragma once
#include "guest/effects/effects.h"

namespace guest::quad_batch {

// Scratchpad matrix the renderers build each quad's transform in.
constexpr u32 QUAD_MATRIX = 0x70000000;
// Alpha factor of a dimmed draw.
constexpr f32 DIM_ALPHA = 0.75f;

struct Corner {
  f32 x, y, z;
  u32 w;
};
// The unit quad in the x-z plane the billboards use.
constexpr Corner BILLBOARD_CORNERS[4] = {
    {-1.0f, 0.0f, 1.0f, 0x8000}, {1.0f, 0.0f, 1.0f, 0x8000}, {-1.0f, 0.0f, -1.0f, 0}, {1.0f, 0.0f, -1.0f, 0}};

struct Batch {
  u32 ctx = 0, block = 0, write = 0, n = 0;
  f32 w = 0.0f;
};

void prologue(GuestContext& c, const Corner (&corners)[4]);
// Opens the first batch of a call (it starts the program) with (camera +8) - 1.0.
Batch open_first(GuestContext& c, u32 camera);
// After every item: closes the batch when it is full (one record short of full when records
// come in pairs) and opens the next unless no item is left. False: the renderer is done.
bool step(GuestContext& c, Batch& b, bool pairs, bool more);
// End of the items with a batch open: an empty batch is given up, any other closed.
void finish(GuestContext& c, Batch& b);

// One record: the matrix at `matrix`, the colour, texture slot `slot` with its selectors.
void record(GuestContext& c, Batch& b, u32 matrix, const f32 (&rgba)[4], s32 slot, u8 fu, u8 fv);
// The record or cross-faded pair of particle p, with the transform at QUAD_MATRIX.
void particle_records(GuestContext& c, Batch& b, u32 p, bool cross_fade, bool dim);

}  // namespace guest::quad_batch
