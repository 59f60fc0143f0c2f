// The vector row kernels (raster_rows.inc) built three times: for SSE4.1, and for AVX2 and for
// AVX-512 (the AVX2 source with AVX-512's 32 registers and encodings, vectors kept at 256 bits)
// inside target regions. Every header is included before those regions, so nothing outside the
// kernels is ever built for them and the program still runs on any x86-64 with SSE4.1.
#include "runtime/gs/raster_rows.h"

#include <immintrin.h>

#include <cmath>

#include "runtime/gs/pixel.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/raster_internal.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/vram.h"
#include "runtime/host/env.h"

namespace gs_raster {

// Depth records of the kernels are left unset where no path reads them (see Depth).
#pragma GCC diagnostic push
#if !defined(__clang__)  // a g++ warning only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define GS_ROWS_AVX2 0
#define GS_ROWS_AVX512 0
#define GS_ROWS_NS rows_sse41
#include "runtime/gs/raster_rows.inc"
#undef GS_ROWS_NS
#undef GS_ROWS_AVX512
#undef GS_ROWS_AVX2

// clang takes no target from the GCC pragma: it applies the attribute to each function instead.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define GS_ROWS_AVX2 1
#define GS_ROWS_AVX512 0
#define GS_ROWS_NS rows_avx2
#include "runtime/gs/raster_rows.inc"
#undef GS_ROWS_NS
#undef GS_ROWS_AVX512
#undef GS_ROWS_AVX2
#ifdef __clang__
#pragma clang attribute pop
#pragma clang attribute push( \
    __attribute__((target("avx2,avx512f,avx512vl,avx512dq,avx512bw"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512dq,avx512bw,prefer-vector-width=256")
#endif
#define GS_ROWS_AVX2 1
#define GS_ROWS_AVX512 1
#define GS_ROWS_NS rows_avx512
#include "runtime/gs/raster_rows.inc"
#undef GS_ROWS_NS
#undef GS_ROWS_AVX512
#undef GS_ROWS_AVX2
#ifdef __clang__
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop

namespace {

int best_vectors() {
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw"))
    return RASTER_VECTORS_AVX512;
  return __builtin_cpu_supports("avx2") ? RASTER_VECTORS_AVX2 : RASTER_VECTORS_SSE41;
}

// The level in use: the best the processor has, or PS2_GS_VECTORS when it asks for less.
int vectors_level() {
  static const int level = [] {
    const int best = best_vectors();
    if (!host::env_get("PS2_GS_VECTORS")) return best;
    const s64 want = host::env_int("PS2_GS_VECTORS", best);
    return want < 0 ? 0 : want > best ? best : int(want);
  }();
  return level;
}

// Read for every primitive the team draws; kept off the words the GS thread writes per primitive.
OwnLine<int> level_override{-1};

inline int level_now() {
  return level_override.value >= 0 ? level_override.value : vectors_level();
}

}  // namespace

bool rows_triangle(const GsPrim& p, const PrimSetup& s, s32 ylo, s32 yhi) {
  switch (level_now()) {
    case RASTER_VECTORS_AVX512: return rows_avx512::triangle_rows(p, s, ylo, yhi);
    case RASTER_VECTORS_AVX2: return rows_avx2::triangle_rows(p, s, ylo, yhi);
    case RASTER_VECTORS_SSE41: return rows_sse41::triangle_rows(p, s, ylo, yhi);
    default: return false;
  }
}

bool rows_sprite(const GsPrim& p, s32 ylo, s32 yhi) {
  switch (level_now()) {
    case RASTER_VECTORS_AVX512: return rows_avx512::sprite_rows(p, ylo, yhi);
    case RASTER_VECTORS_AVX2: return rows_avx2::sprite_rows(p, ylo, yhi);
    case RASTER_VECTORS_SSE41: return rows_sse41::sprite_rows(p, ylo, yhi);
    default: return false;
  }
}

}  // namespace gs_raster

int raster_vectors() { return gs_raster::level_now(); }

int raster_set_vectors(int level) {
  const int best = gs_raster::best_vectors();
  gs_raster::level_override.value = level < 0 ? -1 : level > best ? best : level;
  return raster_vectors();
}
