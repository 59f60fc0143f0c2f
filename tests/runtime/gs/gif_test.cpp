#include <algorithm>
#include <mutex>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/gs/display.h"
#include "tests/runtime/gs/gs_fixture.h"
#include "tests/support/wait.h"

namespace {

using namespace gstest;

class Gif : public GsTest {
 protected:
  void SetUp() override {
    // A thread-mode test's child starts the program afresh: a forked copy of a process whose
    // earlier tests started the raster team would wait for workers it lacks. (The flag is put
    // back after each test.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GsTest::SetUp();
  }
};

TEST_F(Gif, PackedTagWritesEachDescriptorInOrder) {
  // Two loops of {RGBAQ, A+D, NOP}: the second loop's values win.
  submit(3, {tag(2, 0, 3, 0xFE1),
             {0x0000002200000011ull, 0x0000004400000033ull}, ad(GS_FRAME_1, 0x1111), {~0ull, ~0ull},
             {0x0000000600000005ull, 0x0000000800000007ull}, ad(GS_FRAME_1, 0x2222), {~0ull, ~0ull}});
  EXPECT_EQ(gs.rgbaq, 0x08070605ull);
  EXPECT_EQ(gs.ctx[0].frame, 0x2222ull);
  EXPECT_EQ(gif_paths[3].active, 0);
  EXPECT_EQ(gif_queue.tags[3].load(), 1u);
  EXPECT_EQ(gif_queue.qwords[3].load(), 7u);
}

TEST_F(Gif, PackedNregZeroTakesSixteenDescriptorsPerLoop) {
  std::vector<Qw> p{tag(1, 0, 0, 0xEEEEEEEEEEEEEEEEull)};
  for (u32 i = 0; i < 16; ++i) p.push_back(ad(GS_SCISSOR_1, i + 1));
  // Had NREG 0 meant fewer descriptors, this quadword would be data instead of a tag.
  p.push_back(tag(0, 0, 1, 0, true, true, 0x7F));
  submit(1, p);
  EXPECT_EQ(gs.ctx[0].scissor, 16u);
  EXPECT_EQ(gs.prim, 0x7Fu);
  EXPECT_EQ(gif_queue.tags[1].load(), 2u);
}

TEST_F(Gif, PreAppliesOnlyToPackedTagsEvenWithNoLoops) {
  struct Case {
    u32 flg;
    u64 prim_after;
  } cases[] = {{0, 0x5A5}, {1, 0}, {2, 0}, {3, 0}};
  for (const Case& c : cases) {
    gs.prim = 0;
    submit(2, {tag(0, c.flg, 1, 0, false, true, 0x5A5), tag(0, 0, 1, 0)});
    EXPECT_EQ(gs.prim, c.prim_after) << "FLG " << c.flg;
    EXPECT_EQ(gif_paths[2].active, 0);
  }
}

TEST_F(Gif, ReglistEndingMidQuadwordIgnoresTheHighHalf) {
  // Three ST values in two quadwords; the high half of the second is not a register value.
  submit(3, {tag(3, 1, 1, 0x2), {0x100, 0x200}, {0x300, tag(0, 0, 1, 0, false, true, 0x3FF).lo},
             tag(0, 0, 1, 0, false, true, 0x12)});
  EXPECT_EQ(gs.st, 0x300u);
  EXPECT_EQ(gs.prim, 0x12u);
}

TEST_F(Gif, ReglistSkipsAdAndNopDescriptorsButAdvances) {
  submit(3, {tag(1, 1, 3, 0xFE1), {0xAB, u64(GS_FRAME_1) << 0}, {0xCAFE, 0x77}});
  EXPECT_EQ(gs.rgbaq, 0xABu);
  EXPECT_EQ(gs.ctx[0].frame, 0u);  // the A+D descriptor wrote nothing
  // A+D in PACKED mode writes the register named by bits 64-71.
  submit(3, {tag(1, 0, 1, 0xE), ad(GS_FRAME_1, 0xBEEF)});
  EXPECT_EQ(gs.ctx[0].frame, 0xBEEFu);
}

// Vertices of ST, RGBAQ and XYZF2 or XYZ2, the form most tags take: every register of every
// vertex reaches the queued primitives, however the packets cut the tags, and a tag that ends
// inside a packet leaves the next quadword to be read as a tag.
TEST_F(Gif, PackedVertexTagsQueueTheirVerticesHoweverThePacketsCutThem) {
  struct In {
    u32 x, y, z, fog;
    u8 r, g, b, a;
    f32 s, t, q;
    bool adc;  // moves the strip on without drawing
  };
  const In in[5] = {{0x1000, 0x2000, 0x123456, 0x11, 1, 2, 3, 4, 0.5f, 0.25f, 1.0f, false},
                    {0x1400, 0x2010, 0x234567, 0x22, 5, 6, 7, 8, 0.75f, 0.125f, 2.0f, false},
                    {0x1020, 0x2400, 0x345678, 0x33, 9, 10, 11, 12, 1.5f, 0.375f, 0.5f, false},
                    {0x1500, 0x2500, 0x456789, 0x44, 13, 14, 15, 16, 2.5f, 3.0f, 4.0f, true},
                    {0x1110, 0x2220, 0x56789A, 0x55, 17, 18, 19, 20, 0.0625f, 8.0f, 0.25f, false}};
  auto bits = [](f32 f) {
    u32 w;
    std::memcpy(&w, &f, 4);
    return u64(w);
  };
  // ST, RGBAQ (junk above each low byte) and the position of vertex k.
  auto vertex = [&](int k, bool fog) {
    const In& v = in[k];
    std::vector<Qw> q{{bits(v.s) | bits(v.t) << 32, bits(v.q)},
                      {u64(v.r) | 0xAB00 | (u64(v.g) | 0xCD00) << 32,
                       u64(v.b) | 0xEF00 | (u64(v.a) | 0x1200) << 32}};
    const u64 adc = u64(v.adc) << 47;
    if (fog)
      q.push_back({u64(v.x) | u64(v.y) << 32, u64(v.z) << 4 | u64(v.fog) << 36 | adc});
    else
      q.push_back({u64(v.x) | u64(v.y) << 32, u64(v.z) | adc});
    return q;
  };
  struct Case {
    const char* what;
    bool fog;
    std::vector<int> tag_loops;  // vertices per tag, the tags back to back
    std::vector<u32> cuts;       // quadwords per packet, the last packet takes the rest
  } cases[] = {
      {"one packet, XYZF2", true, {5}, {}},
      {"one packet, XYZ2", false, {5}, {}},
      {"cut after a vertex's ST", true, {5}, {2}},
      {"cut after a vertex's RGBAQ", false, {5}, {3, 3}},
      {"cut after two whole vertices and an ST", true, {5}, {8}},
      {"cut at vertices", false, {5}, {4, 6}},
      {"every quadword apart", true, {5}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"two tags in one packet", true, {2, 3}, {}},
      {"two tags, the second cut in its first vertex", false, {2, 3}, {9}},
  };
  for (const Case& c : cases) {
    gs_batch_reset();
    gs.vq_count = 0;
    std::vector<Qw> stream;
    int k = 0;
    for (size_t t = 0; t < c.tag_loops.size(); ++t) {
      const u64 regs = c.fog ? 0x412 : 0x512;
      const bool last = t + 1 == c.tag_loops.size();
      stream.push_back(tag(u32(c.tag_loops[t]), 0, 3, regs, last, t == 0, 4));
      for (int n = 0; n < c.tag_loops[t]; ++n, ++k)
        for (const Qw& q : vertex(k, c.fog)) stream.push_back(q);
    }
    size_t at = 0;
    for (u32 n : c.cuts) {
      submit(3, std::vector<Qw>(stream.begin() + long(at), stream.begin() + long(at + n)));
      at += n;
    }
    submit(3, std::vector<Qw>(stream.begin() + long(at), stream.end()));

    // A strip of five whose fourth vertex does not draw: (1 2 3) is not drawn.
    const int drawn[][3] = {{0, 1, 2}, {2, 3, 4}};
    ASSERT_EQ(gs_batch.count, 2) << c.what;
    for (int p = 0; p < 2; ++p) {
      const GsPrim& prim = gs_batch.prims[p];
      EXPECT_EQ(prim.kind, u32(GS_KIND_TRIANGLE)) << c.what;
      for (int j = 0; j < 3; ++j) {
        const In& e = in[drawn[p][j]];
        const GsVertex& v = prim.v[j];
        EXPECT_EQ(v.x, f32(e.x) / 16.0f) << c.what << ", primitive " << p << " vertex " << j;
        EXPECT_EQ(v.y, f32(e.y) / 16.0f) << c.what << ", primitive " << p << " vertex " << j;
        EXPECT_EQ(v.z, e.z) << c.what << ", primitive " << p << " vertex " << j;
        EXPECT_EQ(u32(prim.fog[j]), c.fog ? e.fog : 0u)
            << c.what << ", primitive " << p << " vertex " << j;
        EXPECT_EQ(std::vector<u32>({v.r, v.g, v.b, v.a}), std::vector<u32>({e.r, e.g, e.b, e.a}))
            << c.what << ", primitive " << p << " vertex " << j;
        EXPECT_EQ(std::vector<f32>({v.s, v.t, v.q}), std::vector<f32>({e.s, e.t, e.q}))
            << c.what << ", primitive " << p << " vertex " << j;
      }
    }
    // The registers as the last vertex left them.
    EXPECT_EQ(gs.st, bits(in[4].s) | bits(in[4].t) << 32) << c.what;
    EXPECT_EQ(gs.rgbaq, 0x14131211ull | bits(in[4].q) << 32) << c.what;
    EXPECT_EQ(gs.vq_count, 2) << c.what;
    EXPECT_EQ(gif_paths[3].active, 0) << c.what;
  }
}

// Every primitive type, with and without fog, gives the same primitives and leaves the same
// vertex queue from whole vertices (ST, RGBAQ, XYZ2 or XYZF2) in one packet or cut between
// packets, as from the same quadwords a packet each, which the GIF takes a register at a time.
TEST_F(Gif, WholeVerticesOfEveryPrimitiveTypeMatchTheRegisterAtATimeForm) {
  auto bits = [](f32 f) {
    u32 w;
    std::memcpy(&w, &f, 4);
    return u64(w);
  };
  constexpr int kVertices = 7;
  // Vertex k's ST, RGBAQ and position quadwords; the fourth does not draw (ADC).
  auto st = [&](int k) { return Qw{bits(0.5f * f32(k + 1)) | bits(0.25f * f32(k)) << 32, bits(f32(k + 2))}; };
  auto rgbaq = [](int k) {
    return Qw{u64(10 + k) | u64(20 + k) << 32, u64(30 + k) | u64(40 + k) << 32};
  };
  auto pos = [](int k, bool fog) {
    const u64 xy = u64(0x1000 + 0x130 * k) | u64(0x2000 + 0x70 * (k * k % 5)) << 32;
    const u64 adc = u64(k == 3) << 47;
    return fog ? Qw{xy, u64(0x10203 * (k + 1)) << 4 | u64(0x31 * (k + 1) & 0xFF) << 36 | adc}
               : Qw{xy, u64(0x40506 * (k + 1)) | adc};
  };
  struct Queued {
    std::vector<std::vector<u8>> prims;  // kind, fog and the used vertices' bytes
    int vq_count, vq_first, vertex_kicks;
  };
  auto run = [&](u32 prim, bool fog, const std::vector<u32>& cuts) {
    gs_batch_reset();
    gs_reg_write(GS_PRIM, 0);
    gs.vq_first = 0;  // (the queue's ring starts where the last case left it otherwise)
    gs.vertex_kicks = 0;
    const u64 xyz = fog ? 4 : 5;
    std::vector<Qw> stream{tag(kVertices, 0, 3, 2 | 1 << 4 | xyz << 8, true, true, prim)};
    for (int k = 0; k < kVertices; ++k) {
      stream.push_back(st(k));
      stream.push_back(rgbaq(k));
      stream.push_back(pos(k, fog));
    }
    size_t at = 0;
    for (u32 n : cuts) {
      submit(3, std::vector<Qw>(stream.begin() + long(at), stream.begin() + long(at + n)));
      at += n;
    }
    submit(3, std::vector<Qw>(stream.begin() + long(at), stream.end()));
    Queued out{{}, gs.vq_count, gs.vq_first, gs.vertex_kicks};
    for (int i = 0; i < gs_batch.count; ++i) {
      const GsPrim& p = gs_batch.prims[i];
      const int n = p.kind == GS_KIND_POINT ? 1 : p.kind == GS_KIND_TRIANGLE ? 3 : 2;
      std::vector<u8> bytes{p.kind, p.fog[0], p.fog[1], p.fog[2]};
      const u8* v = reinterpret_cast<const u8*>(p.v);
      bytes.insert(bytes.end(), v, v + n * sizeof(GsVertex));
      out.prims.push_back(bytes);
    }
    return out;
  };
  const std::vector<std::vector<u32>> cut_sets = {{}, {7}, {5, 9}, {4, 3, 3}};
  const std::vector<u32> apart(3 * kVertices, 1);
  for (u32 prim = 0; prim < 8; ++prim)
    for (bool fog : {false, true})
      for (const auto& cuts : cut_sets) {
        const std::string what = "PRIM " + std::to_string(prim) + (fog ? ", fog" : "") +
                                 ", " + std::to_string(cuts.size()) + " cuts";
        const Queued one = run(prim, fog, apart);
        const Queued whole = run(prim, fog, cuts);
        // (the register-at-a-time form draws something for every type but 7)
        if (prim != 7) {
          EXPECT_FALSE(one.prims.empty()) << what;
        }
        EXPECT_EQ(whole.prims, one.prims) << what;
        EXPECT_EQ(whole.vq_count, one.vq_count) << what;
        EXPECT_EQ(whole.vq_first, one.vq_first) << what;
        EXPECT_EQ(whole.vertex_kicks, kVertices) << what;
        EXPECT_EQ(one.vertex_kicks, kVertices) << what;
      }
}

// A long textured strip into the displayed buffer, as whole vertices and as one quadword at a
// time. With its texture below the frame, most of its triangles lie within what the run reached,
// a few reach further rows (the run grows by a full kick between short ones) and the batch fills
// up once; with its texture in the frame, every triangle reads what the one before drew (a batch
// of its own each). Both forms queue the same records, count the same tally, texture uses and
// hand-overs and note the same written range.
TEST_F(Gif, WholeVertexStripsKeepTheBookkeepingOfTheRegisterAtATimeForm) {
  constexpr int kVertices = GS_BATCH_MAX + 300;
  auto y16 = [](int k) {
    if (k == 40 || k == 41 || k == 1500 || k == GS_BATCH_MAX + 100) return u32(96 + k / 64) * 16 + 9;
    return u32(k * 7 % 16) * 16 + u32(k % 3) * 5;
  };
  struct Queued {
    u64 flushes, flushed_prims, uses;
    u32 tally;
    std::vector<std::pair<u32, u32>> ranges;
    std::vector<std::vector<u8>> prims;  // kind, fog, vertices' bytes and entry of the table
    int state_count;
  };
  auto run = [&](bool whole, u32 tbp0) {
    gs_prim_reset();
    gs_flush_stats.flushes.store(0);
    gs_flush_stats.prims.store(0);
    const u64 uses = tex_cache_uses.load();
    gs_priv_write(GS_DISPFB1_ADDR, 0x10);
    gs_reg_write(GS_FRAME_1, 10ull << 16 | 0x10);
    gs_reg_write(GS_SCISSOR_1, 447ull << 48 | 639ull << 16);
    gs_reg_write(GS_TEX0_1, u64(tbp0) | 6ull << 26 | 6ull << 30);
    gs_reg_write(GS_PRIM, 0);
    gs.vq_first = 0;
    std::vector<Qw> stream{tag(kVertices, 0, 3, 2 | 1 << 4 | 5 << 8, true, true, 4 | 1 << 4)};
    for (int k = 0; k < kVertices; ++k) {
      stream.push_back({0x3F000000ull | 0x3F000000ull << 32, 0x3F800000ull});
      stream.push_back({u64(k & 0xFF) | 0x80ull << 32, 0x40ull | 0x80ull << 32});
      stream.push_back({u64(k % 2 * 32 * 16 + k % 5) | u64(y16(k)) << 32, u64(0x1000 + k)});
    }
    if (whole) {
      submit(3, stream);
    } else {
      for (const Qw& q : stream) submit(3, {q});
    }
    Queued out{gs_flush_stats.flushes.load(), gs_flush_stats.prims.load(),
               tex_cache_uses.load() - uses, gs_fb_tally[0].count, {}, {}, gs_batch.state_count};
    for (int i = 0; i < dst_range_count; ++i) out.ranges.push_back({dst_ranges[i].lo, dst_ranges[i].hi});
    for (int i = 0; i < gs_batch.count; ++i) {
      const GsPrim& p = gs_batch.prims[i];
      std::vector<u8> bytes{p.kind, p.fog[0], p.fog[1], p.fog[2], u8(p.state - gs_batch.states)};
      const u8* v = reinterpret_cast<const u8*>(p.v);
      bytes.insert(bytes.end(), v, v + sizeof p.v);
      out.prims.push_back(bytes);
    }
    return out;
  };
  struct Case {
    const char* what;
    u32 tbp0;
    u64 flushes;
  } cases[] = {{"texture below the frame", 400, 1},
               // (the first triangle's batch waits for the next one: it meets what the first drew)
               {"texture in the frame", 0x10 * 32, u64(kVertices - 3)}};
  for (const Case& c : cases) {
    const Queued apart = run(false, c.tbp0);
    const Queued whole = run(true, c.tbp0);
    // (a strip of n vertices makes n - 2 triangles, each counted and textured)
    EXPECT_EQ(apart.flushes, c.flushes) << c.what;
    EXPECT_EQ(apart.flushed_prims + apart.prims.size(), u64(kVertices - 2)) << c.what;
    EXPECT_EQ(apart.tally, u32(kVertices - 2)) << c.what;
    EXPECT_EQ(apart.uses, u64(kVertices - 2)) << c.what;
    ASSERT_FALSE(apart.ranges.empty()) << c.what;
    EXPECT_EQ(whole.flushes, apart.flushes) << c.what;
    EXPECT_EQ(whole.flushed_prims, apart.flushed_prims) << c.what;
    EXPECT_EQ(whole.uses, apart.uses) << c.what;
    EXPECT_EQ(whole.tally, apart.tally) << c.what;
    EXPECT_EQ(whole.ranges, apart.ranges) << c.what;
    EXPECT_EQ(whole.state_count, apart.state_count) << c.what;
    EXPECT_EQ(whole.prims, apart.prims) << c.what;
  }
  // The last batch below the frame reaches the furthest row of its own triangles.
  const Queued below = run(true, 400);
  ASSERT_FALSE(below.ranges.empty());
  EXPECT_EQ(below.ranges.back().second,
            0x10u * 32 + psm_rect_end(PSMCT32, 10, 32, 96 + (GS_BATCH_MAX + 100) / 64));
}

// Strips of whole vertices (ST, RGBAQ, XYZF2 or XYZ2), the form most vertices take, against the
// same quadwords a packet each, which the GIF takes a register at a time: the vertices take the
// tag's UV and the context's offset wherever they lie (up to the top bits of their fields, the
// unused bits set), a strip goes on from the vertices an earlier tag left queued, vertices
// without a drawing kick move it on, and a triangle that takes the full kick inside the tag (too
// large, or every one with the copy log on, whose lines show the RGBAQ register as the
// triangle's last vertex left it) reads the strip's vertices where the other form has them.
// Both forms queue the same records, log the same lines, and leave the same queue and registers.
TEST_F(Gif, WholeVertexStripsMatchTheRegisterAtATimeForm) {
  struct Case {
    const char* what;
    bool fog;
    u64 uv, xyoffset;
    u32 x0, y0;  // the first vertex's position, in sixteenths
    int lead;    // vertices of an earlier tag the strip goes on from
    std::vector<int> no_kick;  // vertices with ADC
    int huge_at = -1;          // the vertex whose triangle is wider than 1024 pixels
    bool copy_log = false;
    int far_at = -1;  // a vertex 300 rows below the others
    bool huge_left = false;  // the huge triangle's vertex lies left of the others, not right
  } cases[] = {
      {"fog, a new strip", true, 0x1234 | 0x2345ull << 16, 0, 0x1000, 0x2000, 0, {}},
      {"no fog, a new strip", false, 0x3FFF | 0x3FFFull << 16, 0, 0x1000, 0x2000, 0, {}},
      {"on from one queued vertex", true, 0x10 | 0x20ull << 16, 0, 0x1000, 0x2000, 1, {}},
      {"on from two queued vertices", false, 0x10 | 0x20ull << 16, 0, 0x1000, 0x2000, 2, {}},
      {"on from two, the first of the tag without a kick", true, 0x77, 0, 0x1000, 0x2000, 2, {2}},
      {"kicks missing here and there", true, 0x77 << 16, 0, 0x1000, 0x2000, 0, {0, 3, 4, 9}},
      {"offset, near the top of the range", true, 0x155 | 0x2AAull << 16,
       0x7800ull | 0x7900ull << 32, 0xF000, 0xF100, 1, {}},
      {"offset past the positions", false, 0x1, 0xC000ull | 0xC000ull << 32, 0x8000, 0x8000, 0, {5}},
      {"a huge triangle inside", true, 0x42 | 0x24ull << 16, 0x8000ull | 0x8000ull << 32, 0x8000,
       0x8100, 0, {}, 7},
      {"a huge triangle where the strip goes on", false, 0x42, 0, 0x1000, 0x2000, 2, {}, 2},
      {"every triangle logged", true, 0x99 | 0x98ull << 16, 0x100ull | 0x200ull << 32, 0x1000,
       0x2000, 1, {6}, -1, true},
      // (its triangles reach it as the first, second and last vertex)
      {"a vertex far below", false, 0, 0, 0x1000, 0x2000, 0, {}, -1, false, 6},
      {"a vertex far below without a kick", true, 0, 0, 0x1000, 0x2000, 0, {6}, -1, false, 6},
      {"the strip goes on from a vertex far below", false, 0, 0, 0x1000, 0x2000, 2, {}, -1, false, 0},
      {"a huge triangle's vertex on the left", true, 0, 0, 0x9000, 0x2000, 0, {}, 5, false, -1, true},
  };
  constexpr int kVertices = 12;  // in the tag, after the lead
  auto bits = [](f32 f) { return u64(f32_bits(f)); };
  auto quadwords = [&](const Case& c, int k) {
    const u32 huge = k != c.huge_at ? 0 : c.huge_left ? -1100 * 16 : 1100 * 16;
    const u32 x = (c.x0 + u32(k) * 0x95 + u32(k % 3) * 0x3A3 + huge) & 0xFFFF;
    const u32 y = (c.y0 + u32(k % 2) * 0x1F1 + u32(k) * 0x13 + (k == c.far_at ? 300 * 16 : 0)) & 0xFFFF;
    const u64 adc = u64(std::find(c.no_kick.begin(), c.no_kick.end(), k) != c.no_kick.end()) << 47;
    // (junk in the bits no register takes: ST's top word, RGBAQ above each byte, XYZ's)
    const Qw st{bits(0.5f + f32(k)) | bits(0.25f * f32(k)) << 32, bits(1.0f + f32(k)) | 0xDEAD0000ull << 32};
    const Qw rgbaq{u64(0x100 | (10 + k)) | u64(0x200 | (20 + k)) << 32,
                   u64(0x300 | (30 + k)) | u64(0x400 | (40 + k)) << 32};
    const u64 xy = u64(x) | 0x5A5A0000ull | u64(y) << 32 | 0xA5A5ull << 48;
    const Qw pos = c.fog ? Qw{xy, 0x5 | u64(0xABCDE0 + k) << 4 | u64(0x31 * (k + 1) & 0xFF) << 36 |
                                      0x7ull << 44 | adc}
                         : Qw{xy, u64(0xFFFFFF00u + u32(k)) | adc | 0x7Full << 48};
    return std::vector<Qw>{st, rgbaq, pos};
  };
  struct Drawn {
    std::vector<std::vector<u8>> records;  // kind, fog, vertices and entry of the table
    std::vector<std::vector<u8>> queue;    // the queued vertices' bytes and fog, first to last
    u64 st, rgbaq;
    u32 saved_q;
    int vertex_kicks;
    u64 flushes, huge;
    std::vector<std::pair<u32, u32>> writes;  // the batch's written ranges
    std::string log;
  };
  auto draw = [&](const Case& c, bool whole) {
    if (c.copy_log) setenv("PS2_COPYLOG", "0", 1);
    host::env_reset_cache();
    gs_init();
    unsetenv("PS2_COPYLOG");
    host::env_reset_cache();
    gs_flush_stats.flushes.store(0);
    gs_stats.huge_prims.store(0);
    gs_priv_write(GS_DISPFB1_ADDR, 280);  // the frame below: short kicks once it is drawn
    gs_reg_write(GS_FRAME_1, 10ull << 16 | 280);
    gs_reg_write(GS_SCISSOR_1, 2047ull << 48 | 2047ull << 16);
    gs_reg_write(GS_XYOFFSET_1, c.xyoffset);
    gs_reg_write(GS_UV, c.uv);
    gs.vq_first = 1;  // (a ring that does not start at its first slot)
    gs.vertex_kicks = 0;
    const u64 regs = 2 | 1 << 4 | (c.fog ? 4 : 5) << 8;
    std::vector<std::vector<Qw>> tags;
    int k = 0;
    for (int n : {c.lead, kVertices}) {
      if (n == 0) continue;
      std::vector<Qw> t{tag(u32(n), 0, 3, regs, n == kVertices, tags.empty(), 4)};
      for (int end = k + n; k < end; ++k)
        for (const Qw& q : quadwords(c, k)) t.push_back(q);
      tags.push_back(t);
    }
    testing::internal::CaptureStderr();
    for (const std::vector<Qw>& t : tags) {
      if (whole) {
        submit(3, t);
      } else {
        for (const Qw& q : t) submit(3, {q});
      }
    }
    Drawn d;
    d.log = testing::internal::GetCapturedStderr();
    for (int i = 0; i < gs_batch.count; ++i) {
      const GsPrim& p = gs_batch.prims[i];
      std::vector<u8> bytes{p.kind, p.fog[0], p.fog[1], p.fog[2], u8(p.state - gs_batch.states)};
      const u8* v = reinterpret_cast<const u8*>(p.v);
      bytes.insert(bytes.end(), v, v + sizeof p.v);
      d.records.push_back(bytes);
    }
    for (int i = 0; i < gs.vq_count; ++i) {
      const int slot = (gs.vq_first + i) % 3;
      const u8* v = reinterpret_cast<const u8*>(&gs.vq[slot]);
      std::vector<u8> bytes(v, v + sizeof(GsVertex));
      bytes.push_back(gs.vq_fog[slot]);
      d.queue.push_back(bytes);
    }
    d.st = gs.st;
    d.rgbaq = gs.rgbaq;
    d.saved_q = gs.saved_q;
    d.vertex_kicks = gs.vertex_kicks;
    d.flushes = gs_flush_stats.flushes.load();
    d.huge = gs_stats.huge_prims.load();
    for (int i = 0; i < dst_range_count; ++i) d.writes.push_back({dst_ranges[i].lo, dst_ranges[i].hi});
    return d;
  };
  for (const Case& c : cases) {
    const Drawn apart = draw(c, false);
    const Drawn whole = draw(c, true);
    // (a strip of n vertices draws n - 2 triangles, less one for each vertex without a kick
    // after the first two)
    int drawn = c.lead + kVertices - 2;
    for (int k : c.no_kick) drawn -= k >= 2;
    EXPECT_EQ(int(apart.records.size()), drawn) << c.what;
    EXPECT_EQ(apart.queue.size(), 2u) << c.what;
    EXPECT_EQ(apart.vertex_kicks, c.lead + kVertices) << c.what;
    EXPECT_EQ(apart.log.empty(), !c.copy_log) << c.what;
    // (the huge triangle's vertex lies in three triangles)
    EXPECT_EQ(apart.huge, c.huge_at < 0 ? 0u : 3u) << c.what;
    EXPECT_EQ(whole.records, apart.records) << c.what;
    EXPECT_EQ(whole.queue, apart.queue) << c.what;
    EXPECT_EQ(whole.st, apart.st) << c.what;
    EXPECT_EQ(whole.rgbaq, apart.rgbaq) << c.what;
    EXPECT_EQ(whole.saved_q, apart.saved_q) << c.what;
    EXPECT_EQ(whole.vertex_kicks, apart.vertex_kicks) << c.what;
    EXPECT_EQ(whole.flushes, apart.flushes) << c.what;
    EXPECT_EQ(whole.huge, apart.huge) << c.what;
    EXPECT_EQ(whole.writes, apart.writes) << c.what;
    EXPECT_EQ(whole.log, apart.log) << c.what;
  }
}

// A tag's vertices take the XYOFFSET of the context their attributes choose (PRIM's, or
// PRMODE's without PRMODECONT), in the whole-vertex form (ST, RGBAQ, XYZ2) as in any other order.
TEST_F(Gif, PackedVerticesTakeTheOffsetOfTheContextTheirAttributesChoose) {
  constexpr u32 kCtxt = 1u << 9;
  const u32 off[2][2] = {{0x100, 0x200}, {0x340, 0x90}};  // x, y of XYOFFSET_1 and _2
  struct Case {
    const char* what;
    u64 regs;  // descriptors of one vertex
    u32 prmodecont, prim, prmode;
    int context;  // whose offset the vertices take
  } cases[] = {
      {"whole vertices, PRIM's first context", 0x512, 1, 3, kCtxt, 0},
      {"whole vertices, PRIM's second context", 0x512, 1, 3 | kCtxt, 0, 1},
      {"whole vertices, PRMODE's second context", 0x512, 0, 3, kCtxt, 1},
      {"whole vertices, PRMODE's first context", 0x512, 0, 3 | kCtxt, 0, 0},
      {"RGBAQ first, PRIM's second context", 0x521, 1, 3 | kCtxt, 0, 1},
      {"RGBAQ first, PRMODE's second context", 0x521, 0, 3, kCtxt, 1},
  };
  const u32 xy[3][2] = {{0x1000, 0x2000}, {0x1400, 0x2010}, {0x1020, 0x2400}};
  for (const Case& c : cases) {
    gs_batch_reset();
    submit(3, ad_packet({{GS_XYOFFSET_1, off[0][0] | u64(off[0][1]) << 32},
                         {GS_XYOFFSET_2, off[1][0] | u64(off[1][1]) << 32},
                         {GS_PRMODECONT, c.prmodecont},
                         {GS_PRMODE, c.prmode}}));
    std::vector<Qw> p{tag(3, 0, 3, c.regs, true, true, c.prim)};
    for (const auto& v : xy) {
      const Qw st{0x3F8000003F800000ull, 0x3F800000ull}, rgbaq{0x10, 0x20};
      const Qw pos{v[0] | u64(v[1]) << 32, 0x1234};
      if (c.regs == 0x512)
        p.insert(p.end(), {st, rgbaq, pos});
      else
        p.insert(p.end(), {rgbaq, st, pos});
    }
    submit(3, p);
    ASSERT_EQ(gs_batch.count, 1) << c.what;
    for (int j = 0; j < 3; ++j) {
      const GsVertex& v = gs_batch.prims[0].v[j];
      const u32* o = off[c.context];
      EXPECT_EQ(v.x, f32(s32(xy[j][0]) - s32(o[0])) / 16.0f) << c.what << ", vertex " << j;
      EXPECT_EQ(v.y, f32(s32(xy[j][1]) - s32(o[1])) / 16.0f) << c.what << ", vertex " << j;
    }
  }
}

TEST_F(Gif, ImageTagsFeedTheTransfer) {
  for (u32 flg : {2u, 3u}) {
    std::memset(vram_base(), 0, VRAM_BYTES);
    std::vector<Qw> p = ad_packet({{GS_BITBLTBUF, bitbltbuf(0, 1, PSMCT32)},
                                   {GS_TRXPOS, trxpos(0, 0)},
                                   {GS_TRXREG, trxreg(4, 2)},
                                   {GS_TRXDIR, 0}},
                                  false);
    p.push_back(tag(2, flg, 0, 0, true));
    p.push_back({0x0000000200000001ull, 0x0000000400000003ull});
    p.push_back({0x0000000600000005ull, 0x0000000800000007ull});
    submit(3, p);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(vram_read(PSMCT32, 0, 1, i % 4, i / 4), i + 1) << flg;
    EXPECT_EQ(gif_paths[3].active, 0);
  }
}

TEST_F(Gif, ImageDataSplitAcrossPacketsThenATag) {
  start_upload(0, 1, PSMCT32, 0, 0, 12, 1);
  submit(3, {tag(3, 2, 0, 0), {0x0000000200000001ull, 0x0000000400000003ull}});
  EXPECT_EQ(gif_paths[3].active, 1);
  // The last two image quadwords, then a tag that must not be taken as image data.
  submit(3, {{0x0000000600000005ull, 0x0000000800000007ull},
             {0x0000000A00000009ull, 0x0000000C0000000Bull},
             tag(0, 0, 1, 0, true, true, 0x33)});
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(vram_read(PSMCT32, 0, 1, i, 0), i + 1);
  EXPECT_EQ(gs.prim, 0x33u);
  EXPECT_EQ(gif_paths[3].active, 0);
}

TEST_F(Gif, TagDataSplitAcrossSubmissionsContinuesPerPath) {
  submit(1, {tag(2, 0, 1, 0xE), ad(GS_FRAME_1, 1)});
  submit(2, {tag(1, 0, 1, 0xE), ad(GS_FRAME_2, 2)});  // another path in between
  submit(1, {ad(GS_ZBUF_1, 3)});
  EXPECT_EQ(gs.ctx[0].frame, 1u);
  EXPECT_EQ(gs.ctx[1].frame, 2u);
  EXPECT_EQ(gs.ctx[0].zbuf, 3u);
  EXPECT_EQ(gif_paths[1].active, 0);
}

TEST_F(Gif, ZeroCountSubmitsNothing) {
  Qw q = tag(0, 0, 1, 0, false, true, 1);
  EXPECT_EQ(gif_submit(3, &q, 0), 0u);
  EXPECT_EQ(gs.prim, 0u);
  EXPECT_EQ(gif_submit(3, &q, 1), 1u);
  EXPECT_EQ(gs.prim, 1u);
}

TEST_F(Gif, SyncModeInterpretsOnTheSubmittingThread) {
  submit(3, ad_packet({{GS_FRAME_1, 5}}));
  EXPECT_TRUE(gif_queue.sync);
  EXPECT_EQ(gs.ctx[0].frame, 5u);  // no thread: the write is done when gif_submit returns
  renderer_switch_request.store(1);
  gs_thread_kick();  // synchronous mode: the display service runs at once and takes the request
  EXPECT_EQ(renderer_switch_request.load(), 0);
}

// Two packets: A writes FRAME_1 in two pieces, B writes FRAME_2.
std::vector<Qw> packet_a() {
  return {tag(1, 0, 1, 0xE), ad(GS_FRAME_1, 0xA1), tag(1, 0, 1, 0xE, true), ad(GS_ZBUF_1, 0xA2)};
}
std::vector<Qw> packet_b() { return ad_packet({{GS_FRAME_2, 0xB}}); }

TEST_F(Gif, MaskedPath3IsHeldAndUnmaskingReleasesOnePacket) {
  mem_store32(0x10003010, 1);  // GIF_MODE M3R through the I/O dispatch
  gif_path3_write(packet_a().data(), 4);
  gif_path3_write(packet_b().data(), 2);
  EXPECT_EQ(gs.ctx[0].frame, 0u);
  EXPECT_EQ(gif_queue.qwords[3].load(), 0u);

  mem_store32(0x10003010, 0);
  EXPECT_EQ(gs.ctx[0].frame, 0xA1u);
  EXPECT_EQ(gs.ctx[0].zbuf, 0xA2u);
  EXPECT_EQ(gs.ctx[1].frame, 0u);  // B waits for the next release point
  EXPECT_EQ(gif_queue.qwords[3].load(), 4u);

  gif_path3_release();
  EXPECT_EQ(gs.ctx[1].frame, 0xBu);
  EXPECT_EQ(gif_queue.qwords[3].load(), 6u);
}

TEST_F(Gif, EitherMaskHoldsPath3) {
  gif_set_m3r(1);
  gif_set_mskpath3(1);
  gif_path3_write(packet_b().data(), 2);
  gif_set_m3r(0);  // MSKPATH3 still set
  gif_path3_release();
  EXPECT_EQ(gs.ctx[1].frame, 0u);
  gif_set_mskpath3(0);
  EXPECT_EQ(gs.ctx[1].frame, 0xBu);
}

TEST_F(Gif, ReleaseSendsAnIncompleteTailInFull) {
  gif_set_mskpath3(1);
  std::vector<Qw> no_eop{tag(1, 0, 1, 0xE), ad(GS_FRAME_1, 0x77)};
  gif_path3_write(no_eop.data(), 2);
  gif_set_mskpath3(0);  // no complete packet: nothing leaves at the unmask
  EXPECT_EQ(gs.ctx[0].frame, 0u);
  gif_path3_release();
  EXPECT_EQ(gs.ctx[0].frame, 0x77u);
}

TEST_F(Gif, HeldDataFollowsAtTheNextWrite) {
  gif_set_m3r(1);
  gif_path3_write(packet_a().data(), 4);
  gif_path3_write(packet_b().data(), 2);
  gif_set_m3r(0);
  EXPECT_EQ(gs.ctx[1].frame, 0u);
  std::vector<Qw> c = ad_packet({{GS_ZBUF_2, 0xC}});
  gif_path3_write(c.data(), 2);  // pending data goes first, in order
  EXPECT_EQ(gs.ctx[1].frame, 0xBu);
  EXPECT_EQ(gs.ctx[1].zbuf, 0xCu);
}

TEST_F(Gif, HoldBufferGrowsAndKeepsOrder) {
  gif_set_m3r(1);
  for (u32 i = 1; i <= 3000; ++i) {
    std::vector<Qw> p = ad_packet({{GS_SCISSOR_1, i}});
    gif_path3_write(p.data(), 2);
    if (i == 1000) {  // release part of it so the start moves inside the buffer
      gif_set_m3r(0);
      EXPECT_EQ(gs.ctx[0].scissor, 1u);
      gif_set_m3r(1);
    }
  }
  gif_set_m3r(0);
  EXPECT_EQ(gs.ctx[0].scissor, 2u);
  gif_path3_release();
  EXPECT_EQ(gs.ctx[0].scissor, 3000u);
  EXPECT_EQ(gif_queue.tags[3].load(), 3000u);
}

// An empty write (no data pointer) while masked holds nothing; once unmasked it still releases
// what is held, as any write does.
TEST_F(Gif, EmptyPath3WritesCopyNothing) {
  gif_set_m3r(1);
  gif_path3_write(nullptr, 0);
  EXPECT_EQ(gif_path3_held(), 0u);
  std::vector<Qw> p = ad_packet({{GS_SCISSOR_1, 9}}, false);
  gif_path3_write(p.data(), u32(p.size()));
  gif_set_m3r(0);  // no complete packet: stays held
  EXPECT_EQ(gif_path3_held(), p.size());
  gif_path3_write(nullptr, 0);
  EXPECT_EQ(gif_path3_held(), 0u);
  EXPECT_EQ(gs.ctx[0].scissor, 9u);
}

// A masked PATH3 fed without end (a DMA chain that repeats its data) holds at most the limit,
// drops the rest with a line, and sends what it held once unmasked.
TEST_F(Gif, MaskedPath3HoldsAtMostTheLimit) {
  std::vector<Qw> chunk(0x10000);  // empty tags: each quadword is a packet piece of its own
  for (Qw& q : chunk) q = tag(0, 0, 1, 0, true);
  gif_set_m3r(1);
  testing::internal::CaptureStderr();
  const u32 chunks = u32(GIF_PATH3_HOLD_LIMIT / chunk.size()) + 8;
  for (u32 i = 0; i < chunks; ++i) gif_path3_write(chunk.data(), u32(chunk.size()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gif_path3_held(), GIF_PATH3_HOLD_LIMIT);
  EXPECT_LE(gif_path3_hold_capacity(), GIF_PATH3_HOLD_LIMIT);
  EXPECT_NE(err.find("[path3] 65536 qw dropped: masked PATH3 already holds 2097152 qw"),
            std::string::npos)
      << err;
  EXPECT_EQ(gif_queue.qwords[3].load(), 0u);
  gif_set_m3r(0);
  gif_path3_release();
  EXPECT_EQ(gif_path3_held(), 0u);
  EXPECT_EQ(gif_queue.qwords[3].load(), GIF_PATH3_HOLD_LIMIT);
  // Below the limit nothing is dropped.
  gif_set_m3r(1);
  gif_path3_write(chunk.data(), u32(chunk.size()));
  EXPECT_EQ(gif_path3_held(), chunk.size());
}

TEST_F(Gif, Path2IsGatheredUntilFullOrFlushed) {
  Qw empty = tag(0, 0, 1, 0);
  for (u32 i = 0; i < GIF_PATH2_QWORDS - 1; ++i) gif_path2_push(&empty);
  EXPECT_EQ(gif_queue.tags[2].load(), 0u);
  gif_path2_push(&empty);  // the 65536th submits at once
  EXPECT_EQ(gif_queue.tags[2].load(), 65536u);
  gif_path2_push(&empty);
  gif_path2_push(&empty);
  gif_path2_flush();
  EXPECT_EQ(gif_queue.qwords[2].load(), 65538u);
  gif_path2_flush();  // empty: nothing more
  EXPECT_EQ(gif_queue.qwords[2].load(), 65538u);
}

TEST_F(Gif, StatsLinePerPathWithData) {
  submit(1, {tag(0, 0, 1, 0), tag(0, 0, 1, 0)});
  submit(3, ad_packet({{GS_FRAME_1, 1}}));
  testing::internal::CaptureStderr();
  gif_stats_print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[gif] PATH1: 2 tags, 2 qwords\n[gif] PATH3: 1 tags, 2 qwords\n");
}

TEST_F(Gif, ThreadModeDrainsTheQueueOnTheConsumer) {
  // The mode is fixed by the first submission of a process: run it in a child of its own.
  if (gif_queue.initialised.load()) GTEST_SKIP() << "the queue mode is already fixed";
  EXPECT_EXIT(
      {
        unsetenv("PS2_GS_SYNC");
        host::env_reset_cache();
        gs_priv_write(GS_CSR_ADDR, 2);  // clear FINISH
        gs_priv_write(GS_IMR_ADDR, 0x7D00);  // FINISH unmasked
        for (u32 i = 1; i <= 200; ++i) submit(2, ad_packet({{GS_SCISSOR_1, i}}));
        // More than the backlog limit in large packets: the producer may wait for space.
        std::vector<Qw> big(0x100000, tag(0, 0, 1, 0));
        for (int i = 0; i < 5; ++i) submit(3, big);
        submit(2, ad_packet({{GS_FINISH, 0}}));
        gs_thread_kick();
        auto drained = [] {
          std::lock_guard<std::mutex> lk(gif_queue.lock);
          return gif_queue.backlog == 0 && gif_queue.head == nullptr;
        };
        test::wait_until([&] { return (gs_priv_read(GS_CSR_ADDR) & 2) && drained(); });
        bool ok = !gif_queue.sync &&
                  gif_queue.tags[2].load() == 201 && gif_queue.tags[3].load() == 0x500000 &&
                  gs.ctx[0].scissor == 200 && (intc_pending.load() & 1);
        std::_Exit(ok ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// With the consumer thread, a read of the VIF1 output FIFO waits until the GS has interpreted
// everything submitted: the upload and the local-to-host transfer queued behind a long backlog
// (the last piece still gathered as PATH2 data) are done before the pixels are taken.
TEST_F(Gif, ThreadModeFifoReadWaitsForTheQueuedTransfer) {
  if (gif_queue.initialised.load()) GTEST_SKIP() << "the queue mode is already fixed";
  EXPECT_EXIT(
      {
        unsetenv("PS2_GS_SYNC");
        host::env_reset_cache();
        std::vector<Qw> busy(0x40000, tag(0, 0, 1, 0));
        for (int i = 0; i < 4; ++i) submit(3, busy);
        submit(2, ad_packet({{GS_BITBLTBUF, bitbltbuf(96, 1, PSMCT32)},
                             {GS_TRXPOS, trxpos(3, 2)},
                             {GS_TRXREG, trxreg(4, 2)},
                             {GS_TRXDIR, 0}}));
        std::vector<Qw> image{tag(2, 2, 0, 0, true)};
        for (u64 i = 0; i < 2; ++i) image.push_back({(4 * i + 1) | (4 * i + 2) << 32,
                                                     (4 * i + 3) | (4 * i + 4) << 32});
        submit(2, image);
        const std::vector<Qw> down = ad_packet({{GS_BITBLTBUF, bitbltbuf(0, 0, 0, 96, 1, PSMCT32)},
                                                {GS_TRXPOS, trxpos(0, 0, 3, 2)},
                                                {GS_TRXREG, trxreg(4, 2)},
                                                {GS_TRXDIR, 1}});
        for (const Qw& q : down) gif_path2_push(&q);
        u32 got[12] = {};
        const u32 n = gif_fifo_read(got, 3);
        bool ok = !gif_queue.sync && n == 2;
        for (u32 i = 0; i < 8; ++i) ok = ok && got[i] == i + 1;
        std::_Exit(ok ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// With the consumer thread, the idle wait returns once the GS has interpreted everything
// submitted and drawn its last batch: the sprite queued behind a long backlog is in GS memory
// and nothing is left queued.
TEST_F(Gif, ThreadModeIdleWaitReturnsWithTheLastBatchDrawn) {
  if (gif_queue.initialised.load()) GTEST_SKIP() << "the queue mode is already fixed";
  EXPECT_EXIT(
      {
        unsetenv("PS2_GS_SYNC");
        host::env_reset_cache();
        std::vector<Qw> busy(0x40000, tag(0, 0, 1, 0));
        for (int i = 0; i < 4; ++i) submit(3, busy);
        const auto xy = [](u64 x, u64 y) { return (x << 4) | (y << 4) << 16; };
        submit(2, ad_packet({{GS_FRAME_1, 1ull << 16},              // 64 wide, PSMCT32 at 0
                             {GS_SCISSOR_1, 63ull << 16 | 31ull << 48},
                             {GS_TEST_1, 1ull << 16 | 1ull << 17},  // depth test: always
                             {GS_ZBUF_1, 1ull << 32},               // no depth writes
                             {GS_XYOFFSET_1, 0},
                             {GS_PRIM, 6},                          // sprite
                             {GS_RGBAQ, 0x80402010},
                             {GS_XYZ2, xy(4, 2)},
                             {GS_XYZ2, xy(20, 10)}}));
        gif_wait_idle();
        bool ok = !gif_queue.sync;
        {
          std::lock_guard<std::mutex> lk(gif_queue.lock);
          ok = ok && gif_queue.backlog == 0 && gif_queue.head == nullptr && gif_queue.idle;
        }
        for (u32 y = 0; y < 12; ++y)
          for (u32 x = 0; x < 24; ++x) {
            const bool inside = x >= 4 && x < 20 && y >= 2 && y < 10;
            ok = ok && vram_read(PSMCT32, 0, 1, x, y) == (inside ? 0x80402010u : 0u);
          }
        std::_Exit(ok ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// With the consumer thread, packets sent by `send(i, packet)` pass through the queue's ring of
// packet storage around it several times and past a full ring, with packets too large for it
// between them, and reach the GS whole and in order: each draws a point of its own colour, and
// the points that share a pixel (`share` packets in a row, and packets PIXELS apart) leave the
// last one's.
constexpr u32 PACKETS = 3000, PIXELS = 2000;
template <class Send>
bool points_reach_the_gs_in_order(Send send, u32 share = 1) {
  // A long packet first keeps the consumer busy while the ring fills.
  submit(3, std::vector<Qw>(0x100000, tag(0, 0, 1, 0)));
  submit(2, ad_packet({{GS_FRAME_1, 1ull << 16},  // 64 wide, PSMCT32 at 0
                       {GS_SCISSOR_1, 63ull << 16 | 63ull << 48},
                       {GS_TEST_1, 1ull << 16 | 1ull << 17},
                       {GS_ZBUF_1, 1ull << 32},
                       {GS_XYOFFSET_1, 0},
                       {GS_PRIM, 0}}));  // points
  const auto colour = [](u32 i) { return 0x01000000u | (i * 2654435761u & 0xffffff); };
  std::vector<u32> want(PIXELS, 0);
  for (u32 i = 0; i < PACKETS; ++i) {
    // NOP loops before the point: from none to more than the ring takes in one packet
    const u32 pad = i % 97 == 0 ? 40000 : (i * 7919) % 1200;
    std::vector<Qw> p{tag(pad, 0, 1, 0xF)};
    p.resize(1 + pad, Qw{0, 0});
    const u32 k = i / share % PIXELS;
    const u64 x = k % 64, y = k / 64;
    for (const Qw& q : ad_packet({{GS_RGBAQ, colour(i)}, {GS_XYZ2, (x << 4) | (y << 4) << 16}}))
      p.push_back(q);
    send(i, p);
    want[k] = colour(i);
  }
  gif_wait_idle();
  bool ok = !gif_queue.sync;
  for (u32 k = 0; k < PIXELS; ++k) ok = ok && vram_read(PSMCT32, 0, 1, k % 64, k / 64) == want[k];
  return ok;
}

// A packet written in place, ended (or kept open).
void in_place(int path, const std::vector<Qw>& p, bool keep = false) {
  u8* room = gif_packet_begin(path, u32(p.size()));
  std::memcpy(room, p.data(), p.size() * sizeof(Qw));
  if (keep)
    gif_packet_keep();
  else
    gif_packet_end();
}

bool packets_reach_the_gs_in_order() {
  return points_reach_the_gs_in_order([](u32 i, const std::vector<Qw>& p) {
    const int path = i % 2 ? 1 : 3;
    if (i % 3 == 0)
      in_place(path, p);
    else
      submit(path, p);
  });
}

// Packets kept open join the next ones of their path (of every length: past the keep limit,
// past what the ring takes in one packet, up to the ring's end and its unread packets): kept
// PATH1 packets in runs, ended by one of the path ended, a submission of another path or one
// begun in place on another path; two packets in a row draw the same pixel, so the order of
// each kept one with the next shows. Now and then a long packet holds the consumer while the
// ring fills. The last one, kept and short, is queued by the idle wait.
bool kept_packets_reach_the_gs_in_order() {
  const auto send = [](u32 i, const std::vector<Qw>& p) {
    if (i % 500 == 250) submit(3, std::vector<Qw>(0x40000, tag(0, 0, 1, 0)));
    if (i == PACKETS - 1) {
      in_place(1, std::vector<Qw>(p.end() - 3, p.end()), true);  // the point alone
      return;
    }
    switch (i % 9) {
      case 3: in_place(1, p); break;
      case 5: submit(i % 2 ? 2 : 3, p); break;
      case 7: in_place(3, p); break;
      default: in_place(1, p, true); break;
    }
  };
  return points_reach_the_gs_in_order(send, 2);
}

// run() with the consumer thread and a small ring of packet storage, which goes round and fills
// up often.
bool with_small_ring(bool (*run)()) {
  unsetenv("PS2_GS_SYNC");
  host::env_reset_cache();
  gif_packet_ring_bytes = 256 << 10;
  return run();
}

TEST_F(Gif, ThreadModePacketsGoThroughTheStorageWholeAndInOrder) {
  if (gif_queue.initialised.load()) GTEST_SKIP() << "the queue mode is already fixed";
  EXPECT_EXIT(std::_Exit(with_small_ring(packets_reach_the_gs_in_order) ? 0 : 3),
              testing::ExitedWithCode(0), "");
}

TEST_F(Gif, ThreadModeKeptPacketsJoinTheNextOnesWholeAndInOrder) {
  if (gif_queue.initialised.load()) GTEST_SKIP() << "the queue mode is already fixed";
  EXPECT_EXIT(std::_Exit(with_small_ring(kept_packets_reach_the_gs_in_order) ? 0 : 3),
              testing::ExitedWithCode(0), "");
}

}  // namespace
