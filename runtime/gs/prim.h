// The vertex queue, the primitive kick and the batch of primitives waiting to be drawn.
#pragma once
#include <smmintrin.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "runtime/core/types.h"
#include "runtime/gs/gs_regs.h"

enum : u32 { GS_KIND_POINT = 0, GS_KIND_LINE = 1, GS_KIND_TRIANGLE = 3, GS_KIND_SPRITE = 6 };

// One queued primitive: its kind, its vertices and its draw state, which it shares with the
// other primitives of its batch that have the same one (an entry of the batch's table).
struct alignas(64) GsPrim {
  const GsDrawCtx* state;
  u8 kind;
  u8 fog[3];  // the vertices' fog
  GsVertex v[3];
  // The primitive's draw state: whatever reads it goes through here.
  const GsDrawCtx& ctx() const { return *state; }
};
// The GS thread writes every record on lines the team read last, and takes each line back from
// the processors that read it: a record is two whole lines (colours as bytes, the fog beside the
// kind), shared with no other record.
static_assert(sizeof(GsPrim) == 128, "a primitive's record");

constexpr int GS_BATCH_MAX = 4096;

// VRAM blocks [lo, hi) (hi may lie past the end of VRAM, which wraps).
struct GsBlockRange {
  u32 lo, hi;
};
constexpr int GS_READ_RANGE_MAX = 16;

// The batch being built. What it writes is the destination ranges (vram.h); what the team reads
// of VRAM beside the buffers it writes is in reads (textures read from VRAM, depth buffers tested
// but not written), and whether it reads the CLUT buffers while drawing. Its primitives point
// into its table of draw states, one entry per run of primitives with the same state; both live
// in a slot of the team's queue, neither rewritten until the team has drawn the batch.
struct GsBatch {
  GsPrim* prims;  // GS_BATCH_MAX, in a slot of the team's queue (raster_setup)
  int count;
  GsDrawCtx* states;  // GS_BATCH_MAX, in the same slot
  int state_count;    // states[state_count - 1] is the last primitive's
  u32 dst_lo;  // lowest frame base in blocks
  u32 dst_hi;  // highest frame end
  GsBlockRange reads[GS_READ_RANGE_MAX];
  int read_count;
  bool reads_clut;
};
extern GsBatch gs_batch;

// Queues one primitive; p1 and p2 may be null for the kinds that do not use them. Byte i of fog
// is vertex i's fog.
void gs_prim_kick(u32 kind, const GsVertex* p0, const GsVertex* p1, const GsVertex* p2, u32 fog = 0);
// gs_vertex_kick inline, for the GIF's PACKED loop, which makes most vertices.
// The XYOFFSET of the context the primitive's attributes choose.
[[gnu::always_inline]] inline u64 gs_vertex_xyoffset() {
  const u64 attr = (gs.prmodecont & 1) ? gs.prim : gs.prmode;
  return gs.ctx[(attr >> 9) & 1].xyoffset;
}
// One vertex of primitive type Prim (PRIM's low three bits) into the queue, whose count and first
// index are n and f (the GIF's loop keeps them in registers over a run of vertices: the kick
// neither reads nor writes them); with the vertex registers as values (the GIF's loop has just
// written RGBAQ and ST), and the offset taken once for a run of vertices that writes no other
// register. The caller counts the vertex.
// prim_kick(kind, p0, p1, p2, fog) queues the primitive (gs_prim_kick's arguments).
template <u32 Prim, class Kick>
[[gnu::always_inline]] inline void gs_vertex_step(int& n, int& f, u32 x, u32 y, u32 z, u32 fog,
                                                  int kick, u64 rgbaq, u64 st, u64 uv, u64 xyoff,
                                                  Kick&& prim_kick) {
  // x and y less the offset, u and v: whole sixteenths, converted and scaled together (each
  // exact, as one at a time).
  const __m128 xyuv = _mm_mul_ps(
      _mm_cvtepi32_ps(_mm_setr_epi32(s32(x & 0xFFFF) - s32(xyoff & 0xFFFF),
                                     s32(y & 0xFFFF) - s32((xyoff >> 32) & 0xFFFF),
                                     s32(uv & 0x3FFF), s32((uv >> 16) & 0x3FFF))),
      _mm_set1_ps(0.0625f));

  // The queue is a ring: a strip moves on by its first index, not by copying vertices.
  GsVertex* q = gs.vq;
  u8* fogs = gs.vq_fog;
  auto at = [&f](int i) { return f + i < 3 ? f + i : f + i - 3; };
  if (n > 2) n = 2;  // (every kind empties or shortens a full queue: a new vertex replaces the last)
  // Stored in the pieces the kick copies it by (x y z rgba, s t q u, v): a load that spans
  // several smaller stores still in flight waits for them to land.
  static_assert(sizeof(GsVertex) == 36 && offsetof(GsVertex, r) == 12 && offsetof(GsVertex, s) == 16 &&
                    offsetof(GsVertex, v) == 32,
                "the vertex's pieces");
  const int slot = at(n);
  u8* to = reinterpret_cast<u8*>(&q[slot]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_unpacklo_epi64(_mm_castps_si128(xyuv),
                                      _mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(z)),
                                                         _mm_cvtsi32_si128(s32(u32(rgbaq))))));
  const __m128i st_q = _mm_insert_epi32(_mm_cvtsi64_si128(s64(st)), s32(u32(rgbaq >> 32)), 2);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16),
                   _mm_castps_si128(_mm_blend_ps(_mm_castsi128_ps(st_q),
                                                 _mm_shuffle_ps(xyuv, xyuv, _MM_SHUFFLE(2, 2, 2, 2)), 8)));
  const s32 v_bits = _mm_extract_ps(xyuv, 3);
  std::memcpy(to + 32, &v_bits, 4);
  fogs[slot] = u8(fog);
  auto fog_of = [&](int k) { return u32(fogs[at(k)]) << (8 * k); };
  // The vertex just stored is the primitive's last (at `slot`, its fog in hand): not worked out
  // again, nor read back.
  auto last_fog = [fog](int k) { return u32(u8(fog)) << (8 * k); };
  ++n;
  switch (Prim) {
    case 0:
      if (kick) prim_kick(GS_KIND_POINT, &q[slot], nullptr, nullptr, last_fog(0));
      n = 0;
      break;
    case 1:
      if (n == 2) {
        if (kick) prim_kick(GS_KIND_LINE, &q[at(0)], &q[slot], nullptr, fog_of(0) | last_fog(1));
        n = 0;
      }
      break;
    case 2:
      if (n == 2) {
        if (kick) prim_kick(GS_KIND_LINE, &q[at(0)], &q[slot], nullptr, fog_of(0) | last_fog(1));
        f = at(1);
        n = 1;
      }
      break;
    case 3:
      if (n == 3) {
        if (kick) prim_kick(GS_KIND_TRIANGLE, &q[at(0)], &q[at(1)], &q[slot],
                            fog_of(0) | fog_of(1) | last_fog(2));
        n = 0;
      }
      break;
    case 4:
      if (n == 3) {
        if (kick) prim_kick(GS_KIND_TRIANGLE, &q[at(0)], &q[at(1)], &q[slot],
                            fog_of(0) | fog_of(1) | last_fog(2));
        f = at(1);
        n = 2;
      }
      break;
    case 5:
      if (n == 3) {
        if (kick) prim_kick(GS_KIND_TRIANGLE, &q[at(0)], &q[at(1)], &q[slot],
                            fog_of(0) | fog_of(1) | last_fog(2));
        q[at(1)] = q[slot];
        fogs[at(1)] = u8(fog);
        n = 2;
      }
      break;
    case 6:
      if (n == 2) {
        if (kick) prim_kick(GS_KIND_SPRITE, &q[at(0)], &q[slot], nullptr, fog_of(0) | last_fog(1));
        n = 0;
      }
      break;
    default:
      n = 0;
      break;
  }
}
// The same with the queue's state and the primitive type read from the registers.
[[gnu::always_inline]] inline void gs_vertex_add_regs(u32 x, u32 y, u32 z, u32 fog, int kick,
                                                      u64 rgbaq, u64 st, u64 uv, u64 xyoff) {
  int n = gs.vq_count, f = gs.vq_first;
  switch (gs.prim & 7) {
#define GS_VERTEX_STEP(P) \
  case P: gs_vertex_step<P>(n, f, x, y, z, fog, kick, rgbaq, st, uv, xyoff, gs_prim_kick); break;
    GS_VERTEX_STEP(0) GS_VERTEX_STEP(1) GS_VERTEX_STEP(2) GS_VERTEX_STEP(3)
    GS_VERTEX_STEP(4) GS_VERTEX_STEP(5) GS_VERTEX_STEP(6) GS_VERTEX_STEP(7)
#undef GS_VERTEX_STEP
  }
  gs.vq_count = n;
  gs.vq_first = f;
  ++gs.vertex_kicks;
}
[[gnu::always_inline]] inline void gs_vertex_add(u32 x, u32 y, u32 z, u32 fog, int kick) {
  gs_vertex_add_regs(x, y, z, fog, kick, gs.rgbaq, gs.st, gs.uv, gs_vertex_xyoffset());
}

// The GIF's whole vertices of ST, RGBAQ and XYZ2 (xyz 5) or XYZF2 (4) from quadword i on, while
// the tag has loops and the packet quadwords, for primitive type prim (PRIM's low three bits):
// the vertex queue's state in registers, stored back at the end. Returns where it stopped. Here,
// beside the kick, so that the short kick is made in the loop.
u32 gs_vertex_run(u32 prim, u32 xyz, const u8* data, u32 i, u32 count, s32& loops, u64 uv, u64 xyoff);

// Empties the batch after its hand-over: the written ranges count in the page write counters,
// the destination, texture and read ranges and the extent start again.
void gs_batch_reset();
// GS start-up: reads the drawing diagnostics' switches and empties the batch.
void gs_prim_reset();

// Set when a primitive draws into the displayed frame buffer; the display read-out clears it.
extern std::atomic<bool> display_drawn;
// Per-frame tally of frame buffer targets.
struct GsFbTally {
  u32 fbp;
  u32 count;
};
extern GsFbTally gs_fb_tally[8];
