// The rasterizer's vector row kernels for triangles and sprites: eight pixels of a block row at
// a time, built for SSE4.1 (the baseline), AVX2 and AVX-512 (used where the processor has them).
#pragma once
#include "runtime/gs/raster_internal.h"

namespace gs_raster {

// Draw rows ylo..yhi of a triangle or a sprite with the vector path in use; false when there
// is none or the primitive's state is one it does not serve (the caller then draws it pixel by
// pixel). The batch must not reach any word of VRAM through two mappings.
bool rows_triangle(const GsPrim& p, const PrimSetup& s, s32 ylo, s32 yhi);
bool rows_sprite(const GsPrim& p, s32 ylo, s32 yhi);

}  // namespace gs_raster
