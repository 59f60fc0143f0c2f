#include <string>

#include "runtime/gs/display.h"
#include "tests/runtime/gs/gs_fixture.h"

namespace {

using namespace gstest;

class Prim : public GsTest {
 protected:
  // A vertex at pixel (n, n) of context 1 (no offset); with fog, fog_of(n) by XYZF2 or XYZF3.
  static void vertex(int n, bool kick = true, bool fog = false) {
    u64 xy = u64(n * 16) | u64(n * 16) << 16;
    if (fog)
      gs_reg_write(kick ? GS_XYZF2 : GS_XYZF3, xy | u64(fog_of(n)) << 56);
    else
      gs_reg_write(kick ? GS_XYZ2 : GS_XYZ3, xy);
  }
  static u8 fog_of(int n) { return u8(0x21 + 37 * n); }
  // The queued primitives as lists of vertex numbers.
  static std::vector<std::vector<int>> queued() {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < gs_batch.count; ++i) {
      const GsPrim& p = gs_batch.prims[i];
      int n = p.kind == GS_KIND_POINT ? 1 : p.kind == GS_KIND_TRIANGLE ? 3 : 2;
      std::vector<int> v;
      for (int k = 0; k < n; ++k) v.push_back(int(p.v[k].x));
      out.push_back(v);
    }
    return out;
  }
  static void point(u32 frame_reg = 0) {
    if (frame_reg) gs_reg_write(GS_FRAME_1, frame_reg);
    gs_reg_write(GS_PRIM, 0);
    vertex(1);
  }
};

TEST_F(Prim, VertexQueuePerPrimitiveType) {
  using V = std::vector<std::vector<int>>;
  struct Case {
    const char* what;
    u32 prim;
    std::vector<std::pair<int, bool>> vertices;  // number, drawing kick
    u32 kind;
    V prims;
    int left;  // queued vertices afterwards
  } cases[] = {
      {"points", 0, {{1, 1}, {2, 1}, {3, 1}}, GS_KIND_POINT, {{1}, {2}, {3}}, 0},
      {"lines", 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, GS_KIND_LINE, {{1, 2}, {3, 4}}, 0},
      {"line strip", 2, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, GS_KIND_LINE, {{1, 2}, {2, 3}, {3, 4}}, 1},
      {"triangles", 3, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, GS_KIND_TRIANGLE,
       {{1, 2, 3}, {4, 5, 6}}, 0},
      {"strip", 4, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, GS_KIND_TRIANGLE,
       {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}}, 2},
      {"fan", 5, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, GS_KIND_TRIANGLE,
       {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}}, 2},
      {"sprites", 6, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, GS_KIND_SPRITE, {{1, 2}, {3, 4}}, 0},
      {"type 7 draws nothing", 7, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, 0, {}, 0},
      {"XYZ3 advances a strip without drawing", 4, {{1, 0}, {2, 0}, {3, 0}, {4, 1}},
       GS_KIND_TRIANGLE, {{2, 3, 4}}, 2},
      {"a line without kick discards both", 1, {{1, 1}, {2, 0}, {3, 1}, {4, 1}}, GS_KIND_LINE,
       {{3, 4}}, 0},
      {"undrawn points", 0, {{1, 0}, {2, 0}}, 0, {}, 0},
  };
  // Each case with and without fog: a primitive's vertex k carries the fog of the vertex it is
  // (which a strip or fan reached by moving its queue on, not by the write order).
  for (bool fog : {false, true})
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (fog ? ", with fog" : "");
      gs_batch_reset();
      gs.vertex_kicks = 0;
      gs_reg_write(GS_PRIM, c.prim);
      for (auto [n, kick] : c.vertices) vertex(n, kick, fog);
      EXPECT_EQ(queued(), c.prims) << what;
      for (int i = 0; i < gs_batch.count; ++i) {
        const GsPrim& p = gs_batch.prims[i];
        EXPECT_EQ(p.kind, c.kind) << what;
        if (size_t(i) >= c.prims.size()) continue;  // (a wrong count fails above)
        for (size_t k = 0; k < c.prims[i].size(); ++k)
          EXPECT_EQ(p.fog[k], fog ? fog_of(c.prims[i][k]) : 0)
              << what << ", primitive " << i << " vertex " << k;
      }
      EXPECT_EQ(gs.vq_count, c.left) << what;
      EXPECT_EQ(gs.vertex_kicks, int(c.vertices.size())) << what;
    }
}

TEST_F(Prim, PrimWriteEmptiesTheQueue) {
  gs_reg_write(GS_PRIM, 3);
  vertex(1);
  vertex(2);
  gs_reg_write(GS_PRIM, 3);
  vertex(3);
  vertex(4);
  EXPECT_EQ(gs_batch.count, 0);
  vertex(5);
  EXPECT_EQ(queued(), (std::vector<std::vector<int>>{{3, 4, 5}}));
}

TEST_F(Prim, VertexTakesTheCurrentAttributes) {
  gs_reg_write(GS_XYOFFSET_2, 0x7000ull << 32 | 0x7800);
  gs_reg_write(GS_RGBAQ, u64(f32_bits(0.25f)) << 32 | 0x80402010);
  gs_reg_write(GS_ST, u64(f32_bits(2.0f)) << 32 | f32_bits(1.5f));
  gs_reg_write(GS_UV, 0x0028ull << 16 | 0x0018);
  gs_reg_write(GS_PRIM, 1 << 9);  // a point in context 2
  gs_reg_write(GS_XYZF2, 0x7Bull << 56 | 0x00ABCDEFull << 32 | 0x7010ull << 16 | 0x8000);
  ASSERT_EQ(gs_batch.count, 1);
  const GsVertex& v = gs_batch.prims[0].v[0];
  EXPECT_EQ(v.x, 128.0f);
  EXPECT_EQ(v.y, 1.0f);
  EXPECT_EQ(v.z, 0xABCDEFu);
  EXPECT_EQ(gs_batch.prims[0].fog[0], 0x7B);
  EXPECT_EQ(v.r, 0x10u);
  EXPECT_EQ(v.g, 0x20u);
  EXPECT_EQ(v.b, 0x40u);
  EXPECT_EQ(v.a, 0x80u);
  EXPECT_EQ(v.q, 0.25f);
  EXPECT_EQ(v.s, 1.5f);
  EXPECT_EQ(v.t, 2.0f);
  EXPECT_EQ(v.u, 1.5f);
  EXPECT_EQ(v.v, 2.5f);
  // Below the offset the coordinate is negative.
  gs_reg_write(GS_XYZ2, 0x7000ull << 16 | 0x7700);
  EXPECT_EQ(gs_batch.prims[1].v[0].x, -16.0f);
}

TEST_F(Prim, QueuedPrimitiveOwnsItsDrawState) {
  gs_reg_write(GS_FRAME_1, 0x20);
  point();
  gs_reg_write(GS_FRAME_1, 0x40);
  vertex(2);
  ASSERT_EQ(gs_batch.count, 2);
  EXPECT_EQ(gs_batch.prims[0].ctx().fbp, 0x20u * 32);
  EXPECT_EQ(gs_batch.prims[1].ctx().fbp, 0x40u * 32);
  EXPECT_EQ(gs_batch.prims[1].ctx().reg, &gs_batch.prims[1].ctx().regs);
}

TEST_F(Prim, TextureInsideTheDestinationExtentFlushesFirst) {
  gs_reg_write(GS_FRAME_1, 10ull << 16 | 0x10);  // blocks 512 .. 512 + 10 x 512
  point();
  vertex(2);
  gs_reg_write(GS_TEX0_1, u64(1000));  // TBP0 inside the extent
  gs_reg_write(GS_PRIM, 1 << 4);       // textured point
  EXPECT_EQ(gs_flush_stats.flushes.load(), 0u);
  vertex(3);
  EXPECT_EQ(gs_flush_stats.flushes.load(), 1u);
  EXPECT_EQ(gs_flush_stats.prims.load(), 2u);
  EXPECT_EQ(gs_batch.count, 1);
  EXPECT_EQ(tex_cache_uses.load(), 1u);
  gs_reg_write(GS_TEX0_1, u64(400));  // below the extent: no hazard
  vertex(4);
  EXPECT_EQ(gs_flush_stats.flushes.load(), 1u);
}

TEST_F(Prim, TextureOverlappingAWrittenDepthRangeFlushes) {
  gs_reg_write(GS_FRAME_1, 10ull << 16 | 0x100);  // frame far above
  gs_reg_write(GS_ZBUF_1, 0x10);                   // depth at block 512
  gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);      // ZTE, GEQUAL
  gs_reg_write(GS_SCISSOR_1, 63ull << 48 | 63ull << 16);
  point();
  ASSERT_EQ(dst_range_count, 2);
  EXPECT_EQ(dst_ranges[1].lo, 512u);
  gs_reg_write(GS_PRIM, 1 << 4);
  struct Case {
    u32 tbp0;
    u64 flushes;
  } cases[] = {{400, 0}, {500, 1}};  // extents [400, 464) and [500, 564)
  for (const Case& c : cases) {
    gs_reg_write(GS_TEX0_1, c.tbp0);
    vertex(2);
    EXPECT_EQ(gs_flush_stats.flushes.load(), c.flushes) << c.tbp0;
  }
  // With ZMSK the depth buffer is not written, so it is no hazard.
  gs_batch_flush();
  gs_reg_write(GS_ZBUF_1, 1ull << 32 | 0x10);
  gs_reg_write(GS_PRIM, 0);
  vertex(3);
  EXPECT_EQ(dst_range_count, 1);
  gs_reg_write(GS_PRIM, 1 << 4);
  gs_reg_write(GS_TEX0_1, 500);
  vertex(4);
  EXPECT_EQ(gs_flush_stats.flushes.load(), 2u);
  EXPECT_EQ(gs_batch.count, 2);
}

TEST_F(Prim, FullBatchFlushesBeforeTheNextPrimitive) {
  gs_reg_write(GS_PRIM, 0);
  for (int i = 0; i < GS_BATCH_MAX; ++i) vertex(1);
  EXPECT_EQ(gs_batch.count, GS_BATCH_MAX);
  EXPECT_EQ(gs_flush_stats.flushes.load(), 0u);
  vertex(1);
  EXPECT_EQ(gs_flush_stats.flushes.load(), 1u);
  EXPECT_EQ(gs_flush_stats.prims.load(), u64(GS_BATCH_MAX));
  EXPECT_EQ(gs_batch.count, 1);
}

TEST_F(Prim, DestinationBookkeepingAndPageCounters) {
  gs_reg_write(GS_FRAME_1, 4ull << 16 | 0x08);  // block 256, width 4
  gs_reg_write(GS_SCISSOR_1, 31ull << 48 | 255ull << 16);
  point();
  EXPECT_EQ(gs_batch.dst_lo, 256u);
  EXPECT_EQ(gs_batch.dst_hi, 256u + 4 * 512);
  ASSERT_EQ(dst_range_count, 1);  // no depth test: no depth range
  EXPECT_EQ(dst_ranges[0].lo, 256u);
  EXPECT_EQ(dst_ranges[0].hi, 256u + 4 * 32);  // one row of four pages
  gs_batch_flush();
  EXPECT_EQ(vram_pages_sum(8, 12), 4u);  // the written range counts in the page counters
  EXPECT_EQ(vram_page_writes[12], 0u);
  EXPECT_EQ(dst_range_count, 0);
  EXPECT_EQ(gs_batch.dst_lo, 0xFFFFFFFFu);
}

// Primitives of one draw state add to the written range only past the rows the others reach:
// the range ends at the last row a primitive draws, whether it lies just inside or just past
// what the state's earlier primitives reach, at the scissor's edge too.
TEST_F(Prim, WrittenRangeGrowsByTheLastRowOfEachPrimitive) {
  struct Case {
    const char* what;
    u32 prim;
    u32 first_y16, next_y16;  // largest y of the two primitives, sixteenths
    u32 scissor_y1;
    s32 last_x, last_row;  // what the two reach
  } cases[] = {
      {"triangle to a whole row", 3, 32 * 16, 32 * 16, 63, 1, 31},
      {"triangle just past it", 3, 32 * 16, 32 * 16 + 1, 63, 1, 32},
      {"triangle half a row past", 3, 32 * 16, 32 * 16 + 8, 63, 1, 32},
      {"triangle within", 3, 32 * 16, 31 * 16 + 15, 63, 1, 31},
      {"triangle to the scissor's row", 3, 31 * 16 + 8, 32 * 16, 32, 1, 32},
      {"triangle to the row before it", 3, 31 * 16 + 8, 31 * 16 + 15, 32, 1, 31},
      {"triangle across the scissor's row after one to it", 3, 32 * 16, 40 * 16 + 3, 32, 1, 32},
      {"line across the scissor's row after one to it", 1, 32 * 16, 40 * 16, 32, 1, 32},
      {"sprite to a whole row", 6, 32 * 16, 32 * 16, 63, 1, 31},
      {"sprite just past it", 6, 32 * 16, 32 * 16 + 1, 63, 1, 32},
      {"line within", 1, 30 * 16 + 8, 30 * 16 + 15, 63, 1, 31},
      {"line to a whole row", 1, 30 * 16 + 8, 31 * 16, 63, 1, 32},
      {"point within", 0, 31 * 16 + 8, 31 * 16 + 15, 63, 0, 31},
      {"point on the next row", 0, 31 * 16 + 8, 32 * 16, 63, 0, 32},
  };
  auto xy = [](u32 x16, u32 y16) { return u64(x16) | u64(y16) << 16; };
  // A primitive from (0, 0) to two columns right and y16 down (a point and a line: at x 0).
  auto draw = [&](u32 prim, u32 y16) {
    switch (prim) {
      case 3:
        gs_reg_write(GS_XYZ2, xy(0, 0));
        gs_reg_write(GS_XYZ2, xy(32, 0));
        gs_reg_write(GS_XYZ2, xy(0, y16));
        break;
      case 6:
        gs_reg_write(GS_XYZ2, xy(0, 0));
        gs_reg_write(GS_XYZ2, xy(32, y16));
        break;
      case 1:
        gs_reg_write(GS_XYZ2, xy(0, 0));
        gs_reg_write(GS_XYZ2, xy(0, y16));
        break;
      default:
        gs_reg_write(GS_XYZ2, xy(0, y16));
        break;
    }
  };
  gs_reg_write(GS_FRAME_1, 1ull << 16);  // block 0, width 1
  for (const Case& c : cases) {
    gs_batch_reset();
    gs_reg_write(GS_SCISSOR_1, u64(c.scissor_y1) << 48 | 63ull << 16);
    gs_reg_write(GS_PRIM, c.prim);
    draw(c.prim, c.first_y16);
    draw(c.prim, c.next_y16);
    ASSERT_EQ(gs_batch.count, 2) << c.what;
    // A row more or less ends the range in another page row.
    ASSERT_NE(psm_rect_end(PSMCT32, 1, c.last_x, 31), psm_rect_end(PSMCT32, 1, c.last_x, 32));
    ASSERT_EQ(dst_range_count, 1) << c.what;
    EXPECT_EQ(dst_ranges[0].lo, 0u) << c.what;
    EXPECT_EQ(dst_ranges[0].hi, psm_rect_end(PSMCT32, 1, c.last_x, c.last_row)) << c.what;
    // Both in the batch's one entry for their draw state.
    ASSERT_EQ(gs_batch.state_count, 1) << c.what;
    EXPECT_EQ(gs_batch.prims[0].state, &gs_batch.states[0]) << c.what;
    EXPECT_EQ(gs_batch.prims[1].state, &gs_batch.states[0]) << c.what;
  }
}

TEST_F(Prim, DisplayedBufferAndTargetTally) {
  gs_priv_write(GS_DISPFB1_ADDR, 0x30);
  gs_priv_write(GS_DISPFB2_ADDR, 0x50);
  point(0x50);
  EXPECT_FALSE(display_drawn.load());
  gs_priv_write(GS_PMODE_ADDR, 2);  // circuit 2 shown
  vertex(1);
  EXPECT_TRUE(display_drawn.load());
  for (u32 fbp = 1; fbp <= 9; ++fbp) point(fbp);
  EXPECT_EQ(gs_fb_tally[0].fbp, 0x50u * 32);
  EXPECT_EQ(gs_fb_tally[0].count, 2u);
  EXPECT_EQ(gs_fb_tally[7].fbp, 7u * 32);  // the ninth target finds no room
  for (const GsFbTally& t : gs_fb_tally) EXPECT_NE(t.fbp, 8u * 32);
}

// The primitives of a run (one draw state, each within the columns and rows the first reached)
// count in the target tally and, textured, as texture uses one by one, whether or not they draw
// into the displayed buffer; each takes the run's entry of the batch's table.
TEST_F(Prim, EveryPrimitiveOfARunCountsInTheTallyAndTextureUses) {
  struct Case {
    const char* what;
    bool displayed, textured;
  } cases[] = {{"displayed, textured", true, true},
               {"displayed, untextured", true, false},
               {"not displayed, textured", false, true},
               {"not displayed, untextured", false, false}};
  constexpr int kRun = 10;
  for (const Case& c : cases) {
    gs_prim_reset();
    const u64 uses = tex_cache_uses.load();
    gs_priv_write(GS_DISPFB1_ADDR, c.displayed ? 0x10 : 0x30);
    gs_reg_write(GS_FRAME_1, 10ull << 16 | 0x10);
    gs_reg_write(GS_SCISSOR_1, 447ull << 48 | 639ull << 16);
    gs_reg_write(GS_TEX0_1, u64(400));  // below the destination: no hazard
    gs_reg_write(GS_PRIM, c.textured ? 1 << 4 : 0);
    for (int n = kRun; n >= 1; --n) vertex(n);  // the first point reaches furthest
    EXPECT_EQ(display_drawn.load(), c.displayed) << c.what;
    EXPECT_EQ(gs_fb_tally[0].fbp, 0x10u * 32) << c.what;
    EXPECT_EQ(gs_fb_tally[0].count, u32(kRun)) << c.what;
    EXPECT_EQ(tex_cache_uses.load() - uses, c.textured ? u64(kRun) : 0u) << c.what;
    ASSERT_EQ(gs_batch.count, kRun) << c.what;
    EXPECT_EQ(gs_batch.state_count, 1) << c.what;
    for (int i = 0; i < kRun; ++i) {
      EXPECT_EQ(gs_batch.prims[i].state, &gs_batch.states[0]) << c.what << ", primitive " << i;
      EXPECT_EQ(gs_batch.prims[i].v[0].x, f32(kRun - i)) << c.what << ", primitive " << i;
    }
  }
}

// A run that reaches further, row after row (primitives beyond the columns and rows its earlier
// ones reached), keeps the bookkeeping the full kick gives every primitive (PS2_AREALOG sends
// each primitive there), after each vertex written as a register and at the end of a tag of
// whole vertices: the ranges it writes and reads, the batch's extent, the hand-overs (a run
// growing into its texture, a texture in the extent of two frames), records, table entries,
// texture uses and the tally.
TEST_F(Prim, GrowingRunsKeepTheBookkeepingOfTheFullKick) {
  struct Case {
    const char* what;
    u32 prim;  // PRIM (type, TME)
    u64 frame, zbuf, test, tex0;
    u32 scissor_y1 = 447;
    // A point of another draw state before the run: into frame block 0 (width 10), or testing
    // a depth buffer at block 0xF6 x 32 without writing it (its range ends where the run's
    // depth buffer begins).
    enum { NONE, FRAME_0, DEPTH_BELOW } other_first = NONE;
    int reset_at = -1;  // the texture cache emptied before this vertex (registers only)
    u32 rows = 3;       // down about this many rows a vertex
  } cases[] = {
      {"triangles, frame only", 3, 10ull << 16 | 0x10, 0, 0, 0},
      {"strip, a frame in pages of 64 rows, depth written in pages of 32", 4,
       2ull << 24 | 10ull << 16 | 0x10, 0x100, 1 << 16 | 2 << 17, 0},
      {"strip, depth tested, not written", 4, 10ull << 16 | 0x10, 1ull << 32 | 0x100,
       1 << 16 | 2 << 17, 0},
      {"textured strip growing into its texture past the depth buffer's rows", 4 | 1 << 4,
       10ull << 16, 0x100, 1 << 16 | 2 << 17, u64(0x100 * 32 + 10 * 32 * 4) | 1ull << 14 | 6ull << 26 | 6ull << 30},
      {"textured strip, the texture between two frames", 4 | 1 << 4, 10ull << 16 | 0x140, 0, 0,
       u64(6000) | 1ull << 14 | 6ull << 26 | 6ull << 30, 447, Case::FRAME_0},
      // (the texture's range comes to touch the ranges of both depth buffers: added again, it
      // joins them)
      {"textured strip read from VRAM, depth tested, not written, after another's", 4 | 1 << 4,
       10ull << 16 | 0x10, 1ull << 32 | 0x100, 1 << 16 | 2 << 17,
       u64(0x100 * 32 + 640) | 16ull << 14 | 10ull << 26 | 9ull << 30, 447, Case::DEPTH_BELOW},
      {"textured strip, its texture too large to decode", 4 | 1 << 4, 10ull << 16 | 0x10, 0, 0,
       u64(8192) | 16ull << 14 | 10ull << 26 | 9ull << 30},
      {"textured triangles below the frame", 3 | 1 << 4, 10ull << 16 | 0x10, 0, 0,
       u64(400) | 1ull << 14 | 6ull << 26 | 6ull << 30},
      {"textured triangles below the frame, the cache emptied", 3 | 1 << 4, 10ull << 16 | 0x10, 0,
       0, u64(400) | 1ull << 14 | 6ull << 26 | 6ull << 30, 447, Case::NONE, 100},
      // (sprites reaching further right within a row of pages)
      {"sprites past the frame's width", 6, 1ull << 16 | 0x10, 0, 0, 0, 447, Case::NONE, -1, 1},
      {"lines past the scissor's row", 1, 10ull << 16 | 0x10, 0, 0, 0, 200},
      {"points", 0, 10ull << 16 | 0x10, 0, 0, 0},
  };
  constexpr int kVertices = 240;
  // Down a few rows a vertex, back up now and then, right and left across 300 columns.
  auto x16 = [](int k) { return u32(k * 53 % 300) * 16 + u32(k % 3) * 5; };
  auto y16 = [](const Case& c, int k) {
    return (u32(k) * c.rows - (k % 5 == 4 ? 20 : 0) + 20) * 16 + u32(k * 7 % 16);
  };
  auto bookkeeping = [] {
    char line[256];
    std::snprintf(line, sizeof line,
                  "flushes %llu of %llu, %d queued in %d entries, extent %x..%x, uses %llu, decodes %llu",
                  (unsigned long long)gs_flush_stats.flushes.load(),
                  (unsigned long long)gs_flush_stats.prims.load(), gs_batch.count, gs_batch.state_count,
                  gs_batch.dst_lo, gs_batch.dst_hi, (unsigned long long)tex_cache_uses.load(),
                  (unsigned long long)tex_cache_decodes.load());
    std::string s = line;
    for (int i = 0; i < dst_range_count; ++i) {
      const DstRange& r = dst_ranges[i];
      std::snprintf(line, sizeof line, "; writes %x..%x psm %x bp %x bw %u", r.lo, r.hi, r.psm, r.bp, r.bw);
      s += line;
    }
    for (int i = 0; i < gs_batch.read_count; ++i) {
      std::snprintf(line, sizeof line, "; reads %x..%x", gs_batch.reads[i].lo, gs_batch.reads[i].hi);
      s += line;
    }
    if (gs_batch.reads_clut) s += "; reads the CLUT";
    for (const GsFbTally& t : gs_fb_tally) {
      std::snprintf(line, sizeof line, "; tally %x %u", t.fbp, t.count);
      s += line;
    }
    return s;
  };
  auto records = [] {
    std::vector<std::vector<u8>> out;
    for (int i = 0; i < gs_batch.count; ++i) {
      const GsPrim& p = gs_batch.prims[i];
      std::vector<u8> bytes{p.kind, p.fog[0], p.fog[1], p.fog[2], u8(p.state - gs_batch.states)};
      const u8* v = reinterpret_cast<const u8*>(p.v);
      bytes.insert(bytes.end(), v, v + sizeof p.v);
      out.push_back(bytes);
    }
    return out;
  };
  struct Drawn {
    std::vector<std::string> steps;  // after each vertex (registers) or at the end (whole vertices)
    std::vector<std::vector<u8>> records;
  };
  auto draw = [&](const Case& c, bool whole, bool full_kicks) {
    if (full_kicks) setenv("PS2_AREALOG", "1", 1);
    host::env_reset_cache();
    gs_init();
    unsetenv("PS2_AREALOG");
    host::env_reset_cache();
    std::memset(vram_base(), 0, VRAM_BYTES);
    std::memset(vram_page_writes, 0, sizeof vram_page_writes);
    vram_write_gen = 1;
    tex_cache_reset();
    gs_flush_stats.flushes.store(0);
    gs_flush_stats.prims.store(0);
    gs_priv_write(GS_DISPFB1_ADDR, u32(c.frame & 0x1FF));
    gs_reg_write(GS_SCISSOR_1, u64(c.scissor_y1) << 48 | 639ull << 16);
    if (c.other_first != Case::NONE) {
      const bool depth = c.other_first == Case::DEPTH_BELOW;
      gs_reg_write(GS_FRAME_1, depth ? c.frame : 10ull << 16);
      gs_reg_write(GS_ZBUF_1, depth ? 1ull << 32 | 0xF6 : 0);
      gs_reg_write(GS_TEST_1, depth ? 1 << 16 | 2 << 17 : 0);
      gs_reg_write(GS_PRIM, 0);
      gs_reg_write(GS_XYZ2, 16 | 16 << 16);
    }
    gs_reg_write(GS_FRAME_1, c.frame);
    gs_reg_write(GS_ZBUF_1, c.zbuf);
    gs_reg_write(GS_TEST_1, c.test);
    gs_reg_write(GS_TEX0_1, c.tex0);
    Drawn d;
    if (whole) {
      std::vector<Qw> stream{tag(kVertices, 0, 3, 2 | 1 << 4 | 5 << 8, true, true, c.prim)};
      for (int k = 0; k < kVertices; ++k) {
        stream.push_back({0x3F000000ull | 0x3F000000ull << 32, 0x3F800000ull});
        stream.push_back({u64(k & 0xFF) | 0x80ull << 32, 0x40ull | 0x80ull << 32});
        stream.push_back({u64(x16(k)) | u64(y16(c, k)) << 32, u64(0x1000 + k)});
      }
      submit(3, stream);
      d.steps.push_back(bookkeeping());
    } else {
      gs_reg_write(GS_PRIM, c.prim);
      for (int k = 0; k < kVertices; ++k) {
        if (k == c.reset_at) tex_cache_reset();
        gs_reg_write(GS_XYZ2, u64(x16(k)) | u64(y16(c, k)) << 16 | u64(0x1000 + k) << 32);
        d.steps.push_back(bookkeeping());
      }
    }
    d.records = records();
    return d;
  };
  for (const Case& c : cases)
    for (bool whole : {false, true}) {
      const std::string what = std::string(c.what) + (whole ? ", whole vertices" : ", registers");
      const Drawn full = draw(c, whole, true);
      const Drawn run = draw(c, whole, false);
      ASSERT_EQ(run.steps.size(), full.steps.size()) << what;
      for (size_t i = 0; i < run.steps.size(); ++i)
        ASSERT_EQ(run.steps[i], full.steps[i]) << what << ", after vertex " << i;
      EXPECT_EQ(run.records, full.records) << what;
    }
}

TEST_F(Prim, FastTestDropsFramesAwayFromScreenshots) {
  setenv("PS2_FASTTEST", "1", 1);
  setenv("PS2_SHOT", "100", 1);
  host::env_reset_cache();
  gs_init();
  unsetenv("PS2_FASTTEST");
  unsetenv("PS2_SHOT");
  gs_reg_write(GS_PRIM, 0);
  vsync_count.store(10);  // 90 frames before the next shot
  vertex(1);
  EXPECT_EQ(gs_batch.count, 0);
  EXPECT_EQ(gs.vertex_kicks, 2);  // the vertex and the dropped primitive
  vsync_count.store(85);
  vertex(1);
  EXPECT_EQ(gs_batch.count, 1);
}

TEST_F(Prim, DrawLogLines) {
  setenv("PS2_DRAWLOG", "0", 1);
  host::env_reset_cache();
  gs_init();
  unsetenv("PS2_DRAWLOG");
  gs_reg_write(GS_RGBAQ, u64(f32_bits(1.0f)) << 32 | 0x04030201);
  gs_reg_write(GS_PRIM, 6);
  testing::internal::CaptureStderr();
  vertex(1);
  vertex(2);
  vsync_count.store(1);
  vertex(3);
  vertex(4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[draw] t6 prim=006 frame=0 zbuf=0 test=0 alpha=0 tex0=0 | 1.0,1.0 z=00000000 "
            "c=01020304 q=1 | 2.0,2.0 z=00000000 c=01020304 q=1\n"
            "[drawcount] f0 1\n");
}

TEST_F(Prim, HugePrimitivesAreCountedAndShownLate) {
  vsync_count.store(6000);
  gs_reg_write(GS_XYOFFSET_1, 0x10ull << 32 | 0x20);
  gs_reg_write(GS_PRIM, 1);
  testing::internal::CaptureStderr();
  gs_reg_write(GS_XYZ2, 0x0020 | 0x0010 << 16);
  gs_reg_write(GS_XYZ2, 0x8020 | 0x0010 << 16);  // 2048 pixels wide
  gs_reg_write(GS_PRIM, 6);                       // sprites may be as large as they like
  gs_reg_write(GS_XYZ2, 0x0020);
  gs_reg_write(GS_XYZ2, 0x8020);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[huge] f6000 path0 t1 prim=001 frame=0 off=1000000020 | raw 0020,0010 z=00000000 "
            "q=0 | raw 8020,0010 z=00000000 q=0\n");
}

}  // namespace

namespace {

using namespace gstest;

class PrimLogs : public GsTest {
 protected:
  void TearDown() override {
    respawn_frame_mark.store(0);
    GsTest::TearDown();
  }
  static std::pair<u32, u64> xyz2(f32 x, f32 y) {
    return {GS_XYZ2, u64(u32(x * 16)) | u64(u32(y * 16)) << 16};
  }
};

TEST_F(PrimLogs, RegionLogShowsTexturedPath1TrianglesInTheBox) {
  setenv("PS2_REGIONLOG", "0,0,100,100", 1);
  host::env_reset_cache();
  gs_init();
  unsetenv("PS2_REGIONLOG");
  respawn_frame_mark.store(10);
  vsync_count.store(261);
  testing::internal::CaptureStderr();
  submit(1, ad_packet({{GS_PRIM, 3 | 1 << 4}, xyz2(0, 0), xyz2(30, 0), xyz2(0, 30)}));
  submit(2, ad_packet({{GS_PRIM, 3 | 1 << 4}, xyz2(0, 0), xyz2(30, 0), xyz2(0, 30)}));  // PATH2
  submit(1, ad_packet({{GS_PRIM, 3 | 1 << 4 | 1 << 8}, xyz2(0, 0), xyz2(30, 0), xyz2(0, 30)}));
  submit(1, ad_packet({{GS_PRIM, 3 | 1 << 4}, xyz2(300, 0), xyz2(330, 0), xyz2(300, 30)}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[region] f261 prim=013 frame=0 zbuf=0 test=0 alpha=0 tex0=0 tex1=0 clamp=0 fba=0 "
            "texa=0\n         v 0.0,0.0 z=00000000 c=00000000 stq=0,0,0 | 30.0,0.0 z=00000000 | "
            "0.0,30.0 z=00000000\n");
}

TEST_F(PrimLogs, AreaStatisticsOverThreeFrames) {
  setenv("PS2_AREALOG", "1", 1);
  host::env_reset_cache();
  gs_init();
  unsetenv("PS2_AREALOG");
  respawn_frame_mark.store(10);
  gs_reg_write(GS_SCISSOR_1, 2047ull << 48 | 2047ull << 16);
  gs_reg_write(GS_FRAME_1, 10ull << 16 | 0x40);
  testing::internal::CaptureStderr();
  vsync_count.store(411);
  submit(1, ad_packet({{GS_PRIM, 6 | 1 << 6}, xyz2(0, 0), xyz2(1000, 1000)}));
  vsync_count.store(413);
  submit(1, ad_packet({{GS_PRIM, 3 | 1 << 4}, xyz2(0, 0), xyz2(1000, 0), xyz2(0, 1000)}));
  gs_reg_write(GS_FRAME_1, 0x20);
  submit(1, ad_packet({{GS_PRIM, 0}, xyz2(5, 5)}));
  vsync_count.store(414);
  submit(1, ad_packet({xyz2(5, 5), xyz2(5, 5)}));  // prints once, then nothing more
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[area] fbp 00800 fbw 10 psm 00:       2 prims (1 textured, 1 blended),     1.50 "
            "Mpixels\n"
            "[area] fbp 00400 fbw  0 psm 00:       1 prims (0 textured, 0 blended),     0.00 "
            "Mpixels\n");
}

TEST_F(PrimLogs, CaptureFileGetsOneLinePerPrimitive) {
  testing::internal::CaptureStderr();
  capture_request.store(1);
  gs_capture_poll();  // capture 00 logs frames 1 to 4
  submit(3, ad_packet({{GS_PRIM, 1}, xyz2(0, 0), xyz2(1, 1)}));  // frame 0: not logged
  vsync_count.store(1);
  gs_reg_write(GS_ST, u64(f32_bits(0.5f)) << 32 | f32_bits(0.25f));
  gs_reg_write(GS_UV, 0x20ull << 16 | 0x10);
  submit(3, ad_packet({{GS_PRIM, 1}, xyz2(1, 2), xyz2(3.5f, 4)}));
  vsync_count.store(5);
  gs_capture_poll();  // closes the log
  testing::internal::GetCapturedStderr();
  std::FILE* f = std::fopen("capture/00_draws.txt", "r");
  ASSERT_NE(f, nullptr);
  char buf[512] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n),
            "f1 t1 path3 prim=001 frame=0 zbuf=0 test=0 alpha=0 tex0=0 tex1=0 clamp=0 texa=0 "
            "fba=0 scissor=0 | 1.00,2.00 z=00000000 c=00000000 stq=0.25,0.5,0 uv=1.00,2.00 | "
            "3.50,4.00 z=00000000 c=00000000 stq=0.25,0.5,0 uv=1.00,2.00\n");
}

}  // namespace
