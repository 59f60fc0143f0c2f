// The queue of batches between the GS thread and the raster team: what the GS thread reads or
// writes of VRAM waits for exactly the queued batches that touch it, and a frame drawn through a
// queue of batches is the frame drawn one batch at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "runtime/gs/display.h"
#include "runtime/gs/raster_internal.h"
#include "tests/runtime/gs/raster_fixture.h"

using namespace gstest;

namespace {

constexpr u32 kTex = 0x1000;     // a 64 x 64 texture's base block
constexpr u32 kOther = 0x1800;   // a buffer no texture lies in
constexpr u32 kRed = 0x800000FFu, kGreen = 0x8000FF00u, kBlue = 0x80FF0000u;

u64 tex0_reg(u32 tbp, u32 tbw, u32 psm, u32 tw_log, u32 th_log, u32 cld = 0, u32 cbp = 0) {
  return u64(tbp) | u64(tbw) << 14 | u64(psm) << 20 | u64(tw_log) << 26 | u64(th_log) << 30 |
         u64(1) << 34 | u64(1) << 35 /* DECAL */ | u64(cbp) << 37 | u64(cld) << 61;
}

class Pipeline : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    raster_set_threads(4);
    raster_set_queue_depth(RASTER_QUEUE_MAX);
  }
  void TearDown() override {
    raster_hold(false);
    gs_batch_flush();
    raster_set_queue_depth(4);
    RasterTest::TearDown();
  }
  // A 64 x 64 sprite of one colour into the 64-wide buffer at block bp (untextured).
  void fill(u32 bp, u32 rgba) {
    gs_reg_write(GS_FRAME_1, u64(bp / 32) | u64(1) << 16 | u64(PSMCT32) << 24);
    attr(0);
    sprite(vtx(0, 0, 0, rgba), vtx(64, 64, 0, rgba));
  }
  // Hands the pending batch over; its number.
  u64 hand_over() {
    gs_batch_submit();
    return raster_batches_queued();
  }
  // A 16 x 16 sprite at the frame's corner textured 1:1 from tex0.
  void textured(u64 tex0) {
    gs_reg_write(GS_FRAME_1, u64(0) | u64(1) << 16 | u64(PSMCT32) << 24);
    gs_reg_write(GS_TEX0_1, tex0);
    attr(1 << 4 | 1 << 8);  // TME, FST
    sprite(vtx(0, 0, 0, 0x80808080u, 0.5f, 0.5f), vtx(16, 16, 0, 0x80808080u, 16.5f, 16.5f));
  }
  u32 at(u32 bp, u32 x, u32 y) const { return vram_read(PSMCT32, bp, 1, x, y); }
  // Whether the pending batch of two primitives shares memory, by the check the team makes.
  static bool two_share_memory() {
    gs_raster::PrimSetup setups[2];
    u64 off_rows = 0;
    for (int i = 0; i < 2; ++i) gs_raster::setup_prim(gs_batch.prims[i], setups[i], off_rows);
    return gs_raster::batch_shares_memory(gs_batch.prims, setups, 2);
  }
};

// The decode of a texture that a queued batch draws waits for that batch, not for the one after
// it, and the primitive samples what the batch drew. Held workers leave the batches to the GS
// thread, which draws exactly the ones it waits for.
TEST_F(Pipeline, ATextureReadAfterAQueuedWriteWaitsForThatWriteAlone) {
  raster_hold(true);
  fill(kTex, kRed);
  const u64 writer = hand_over();
  fill(kOther, kGreen);
  const u64 later = hand_over();
  ASSERT_GT(later, writer);
  EXPECT_EQ(raster_batches_drawn(), writer - 1);

  textured(tex0_reg(kTex, 1, PSMCT32, 6, 6));
  EXPECT_EQ(raster_last_wait(), writer);
  EXPECT_EQ(raster_batches_drawn(), writer);  // the later batch is still queued
  EXPECT_EQ(at(kOther, 5, 5), 0u);
  ASSERT_NE(gs_batch.prims[0].ctx().tex, nullptr);
  EXPECT_EQ(gs_batch.prims[0].ctx().tex->texels[0], kRed);

  raster_hold(false);
  gs_batch_flush();
  EXPECT_EQ(at(0, 3, 3), kRed);
  EXPECT_EQ(at(kOther, 5, 5), kGreen);
}

// A texture read from VRAM while the batch is drawn (1024 x 512: no decoded image), and the CLUT
// of such an indexed one, are not changed under a queued batch: the upload over the texture and
// the CLUT load wait for the batch that samples them, which draws the texels and colours it was
// queued with.
TEST_F(Pipeline, WritesIntoWhatAQueuedBatchReadsWaitForIt) {
  struct Case {
    const char* what;
    u32 psm;
    bool clut;  // else the texture itself is written over
  } cases[] = {{"upload over a 32-bit texture", PSMCT32, false},
               {"CLUT load under an 8-bit texture", PSMT8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(vram_base(), 0, VRAM_BYTES);
    constexpr u32 kBig = 0x2000, kClut = 0x3F00;
    // Texel (0, 0)..: red in 32 bits; index 1 in 8 bits, whose CLUT entry is red.
    start_upload(kBig, 16, c.psm, 0, 0, 32, 32);
    for (u32 i = 0; i < 32 * 32; ++i) gs_xfer_pixel(c.psm == PSMT8 ? 1 : kRed);
    start_upload(kClut, 1, PSMCT32, 0, 0, 8, 2);
    for (u32 i = 0; i < 16; ++i) gs_xfer_pixel(i == 1 ? kRed : 0);
    gs_batch_flush();
    raster_hold(true);
    textured(tex0_reg(kBig, 16, c.psm, 10, 9, c.psm == PSMT8 ? 1 : 0, kClut));
    ASSERT_EQ(gs_batch.prims[0].ctx().tex, nullptr);
    const u64 reader = hand_over();
    if (c.clut) {
      start_upload(kClut, 1, PSMCT32, 0, 0, 8, 2);  // index 1 blue from now on
      for (u32 i = 0; i < 16; ++i) gs_xfer_pixel(i == 1 ? kBlue : 0);
      EXPECT_EQ(raster_batches_drawn(), reader - 1);  // the CLUT's VRAM is not what it reads
      gs_reg_write(GS_TEX0_1, tex0_reg(kBig, 16, c.psm, 10, 9, 1, kClut));
    } else {
      start_upload(kBig, 16, c.psm, 0, 0, 32, 32);
      for (u32 i = 0; i < 32 * 32; ++i) gs_xfer_pixel(kBlue);
    }
    EXPECT_EQ(raster_last_wait(), reader);
    EXPECT_EQ(raster_batches_drawn(), reader);
    EXPECT_EQ(at(0, 3, 3), kRed);
    raster_hold(false);
    textured(tex0_reg(kBig, 16, c.psm, 10, 9));  // drawn again: the new texels or colours
    gs_batch_flush();
    EXPECT_EQ(at(0, 3, 3), kBlue);
  }
}

// GS start-up and the texture cache's reset draw the queued batches first: those draw into the
// VRAM the start-up clears and sample the decoded images the reset frees. (Held workers: without
// the wait the batch would still be queued.)
TEST_F(Pipeline, StartUpAndTheTextureCacheResetDrawTheQueuedBatchesFirst) {
  struct Case {
    const char* what;
    void (*reset)();
    u32 want;  // the pixel the batch drew, after the reset
  } cases[] = {{"the texture cache's reset", tex_cache_reset, kRed}, {"GS start-up", gs_init, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gs_reg_write(GS_SCISSOR_1, u64(63) << 16 | u64(63) << 48);
    fill(kTex, kRed);
    gs_batch_flush();
    raster_hold(true);
    textured(tex0_reg(kTex, 1, PSMCT32, 6, 6));  // samples the decoded image of kTex
    ASSERT_NE(gs_batch.prims[0].ctx().tex, nullptr);
    const u64 queued = hand_over();
    ASSERT_LT(raster_batches_drawn(), queued);
    c.reset();
    EXPECT_EQ(raster_batches_drawn(), queued);
    EXPECT_EQ(at(0, 3, 3), c.want);
    raster_hold(false);
  }
}

// A screen copy reads a frame buffer from VRAM that a later primitive of its batch draws over:
// the batch is drawn by band when every row the copy reads at a row lies in that row's band,
// else primitive by primitive.
TEST_F(Pipeline, AScreenCopyThatReadsItsOwnBandsIsDrawnByBand) {
  struct Case {
    const char* what;
    f32 dv;          // texel rows below the drawn row
    bool bilinear;
    bool in_order;
  } cases[] = {
      {"onto the same rows", 0.0f, false, false},
      {"a quarter row down, within the row", 0.25f, false, false},
      {"three rows down", 3.0f, false, true},
      {"bilinear at the texel centres (the row below read too)", 0.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gs_batch_reset();
    gs_reg_write(GS_SCISSOR_1, u64(127) << 16 | u64(127) << 48);
    gs_reg_write(GS_FRAME_1, u64(0x400 / 32) | u64(2) << 16 | u64(PSMCT32) << 24);
    gs_reg_write(GS_TEX0_1, tex0_reg(0, 2, PSMCT32, 10, 9));  // the buffer at 0, from VRAM
    gs_reg_write(GS_TEX1_1, c.bilinear ? 1 << 5 : 0);
    attr(1 << 4 | 1 << 8);
    sprite(vtx(0, 0, 0, 0x80808080u, 0.5f, 0.5f + c.dv), vtx(128, 128, 0, 0x80808080u, 128.5f, 128.5f + c.dv));
    gs_reg_write(GS_FRAME_1, u64(0) | u64(2) << 16 | u64(PSMCT32) << 24);  // then over the source
    attr(0);
    sprite(vtx(0, 0, 0, kRed), vtx(128, 128, 0, kRed));
    ASSERT_EQ(gs_batch.count, 2);
    ASSERT_EQ(gs_batch.prims[0].ctx().tex, nullptr);
    EXPECT_EQ(two_share_memory(), c.in_order);
  }
  gs_reg_write(GS_TEX1_1, 0);
  gs_batch_reset();
}

// Primitives of one draw state reach the frame up to the furthest row any of them draws: a later
// one that reaches further down, into the depth buffer below the frame, makes the batch one that
// shares memory, wherever it lies in the batch.
TEST_F(Pipeline, APrimitiveOfTheSameStateThatReachesFurtherIsCounted) {
  struct Case {
    const char* what;
    u32 kind;
    f32 first_rows, second_rows;  // the rows each primitive reaches down to
    bool shares;
  } cases[] = {
      {"triangles, the second within the first's rows", GS_KIND_TRIANGLE, 20, 30, false},
      {"triangles, the second into the depth buffer", GS_KIND_TRIANGLE, 20, 100, true},
      {"triangles, the first into the depth buffer", GS_KIND_TRIANGLE, 100, 20, true},
      {"sprites, the second into the depth buffer", GS_KIND_SPRITE, 20, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gs_batch_reset();
    frame(0, 1, PSMCT32);  // 64 wide: rows 64 and on lie in the third page
    zbuf(2, PSMZ32);       // the third page
    gs_reg_write(GS_SCISSOR_1, u64(63) << 16 | u64(127) << 48);
    gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);  // GEQUAL: the depth buffer is read
    attr(0);
    for (f32 rows : {c.first_rows, c.second_rows}) {
      if (c.kind == GS_KIND_TRIANGLE)
        tri(vtx(0, 0, 1, kRed), vtx(60, 0, 1, kRed), vtx(0, rows, 1, kRed));
      else
        sprite(vtx(0, 0, 1, kRed), vtx(60, rows, 1, kRed));
    }
    ASSERT_EQ(gs_batch.count, 2);
    ASSERT_EQ(&gs_batch.prims[0].ctx(), &gs_batch.prims[1].ctx());
    EXPECT_EQ(two_share_memory(), c.shares);
  }
  gs_reg_write(GS_TEST_1, 0);
  gs_batch_reset();
}

// A strip or fan that goes on across hand-overs draws the vertices it was given, its queued ones
// included, also when the slot of the batch before is written again (two slots, held workers: the
// GS thread draws the first batch to free its slot while the second, which began with vertices
// the first one had, is still queued).
TEST_F(Pipeline, StripsAndFansAcrossHandOversDrawTheVerticesTheyWereGiven) {
  struct Case {
    const char* what;
    u32 prim;
    std::vector<int> hand_overs;  // after these vertices
  } cases[] = {
      {"strip, two vertices queued at each hand-over", 4, {6, 10}},
      {"strip, batches of one primitive", 4, {3, 4, 5, 11}},
      {"fan, its first vertex carried through three batches", 5, {5, 9, 12}},
  };
  constexpr int kVertices = 30;
  auto draw = [&](const Case& c, bool hand_overs) {
    std::memset(vram_base(), 0, VRAM_BYTES);
    gs_reg_write(GS_SCISSOR_1, u64(127) << 16 | u64(127) << 48);
    gs_reg_write(GS_FRAME_1, u64(0) | u64(2) << 16 | u64(PSMCT32) << 24);
    gs_reg_write(GS_PRIM, c.prim | 1 << 3);  // Gouraud: every vertex's colour shows
    for (int k = 0; k < kVertices; ++k) {
      u32 x = 0, y = 0;
      if (c.prim == 4) {
        x = u32(k / 2) * 9, y = k % 2 ? 120 : 4 + u32(k % 5);
      } else if (k > 0) {
        const f32 a = f32(k) * 0.2f;
        x = u32(64.0f + 60.0f * std::cos(a)), y = u32(64.0f + 60.0f * std::sin(a));
      } else {
        x = y = 64;
      }
      gs_reg_write(GS_RGBAQ, u64(0x80000000u | (u32(k) * 0x2F1D37u & 0xFFFFFF)) | u64(0x3F800000) << 32);
      gs_reg_write(GS_XYZ2, u64(x * 16) | u64(y * 16) << 16);
      if (hand_overs)
        for (int h : c.hand_overs)
          if (k + 1 == h) gs_reg_write(GS_FINISH, 0);
    }
    gs_batch_flush();
    return std::vector<u32>(g_vram, g_vram + 128 * 128);
  };
  raster_set_queue_depth(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<u32> whole = draw(c, false);
    raster_hold(true);
    const u64 before = raster_batches_queued();
    const std::vector<u32> cut = draw(c, true);
    raster_hold(false);
    EXPECT_EQ(raster_batches_queued() - before, c.hand_overs.size() + 1);
    EXPECT_NE(std::count(whole.begin(), whole.end(), 0u), 128 * 128);
    EXPECT_TRUE(cut == whole);
  }
}

// One frame's work through the GS: uploads, CLUT loads, textures decoded and read from VRAM,
// screen copies onto the same rows and shifted ones, local copies, depth, drawing into textures
// and the CLUT, and hand-overs all along.
void draw_frame(RasterTest& t, unsigned seed) {
  std::mt19937 rng(seed);
  auto f = [&](f32 lo, f32 hi) { return lo + (hi - lo) * f32(rng() % 10000) / 10000.0f; };
  constexpr u32 kFrames[3] = {0x0, 0x200, 0x400};  // 128 x 128 32-bit buffers, width 2
  constexpr u32 kTexA = 0x800, kTexB = 0x900, kClut = 0xA00, kDepth = 0xC00;
  gs_reg_write(GS_SCISSOR_1, u64(127) << 16 | u64(127) << 48);
  gs_reg_write(GS_ZBUF_1, u64(kDepth / 32) | u64(PSMZ24 & 0xF) << 24);
  for (int op = 0; op < 400; ++op) {
    const u32 pick = rng() % 16;  // now and then into the textures or the CLUT
    const u32 target = pick < 13 ? kFrames[pick % 3] : pick < 15 ? kTexA : kClut;
    gs_reg_write(GS_FRAME_1, u64(target / 32) | u64(2) << 16 | u64(PSMCT32) << 24);
    gs_reg_write(GS_TEST_1, (rng() % 2) ? 1 << 16 | (rng() % 4) << 17 : 0);
    gs_reg_write(GS_ALPHA_1, (rng() & 0xFF) | u64(rng() & 0xFF) << 32);
    switch (rng() % 8) {
      case 0: {  // an upload: a texture, or the CLUT
        const bool clut = rng() % 3 == 0;
        const u32 bp = clut ? kClut : (rng() & 1) ? kTexA : kTexB;
        const u32 w = clut ? 16 : 32, h = clut ? 16 : 32, psm = clut || (rng() & 1) ? PSMCT32 : PSMT8;
        gs_reg_write(GS_BITBLTBUF, bitbltbuf(bp, 1, psm));
        gs_reg_write(GS_TRXPOS, trxpos(0, 0));
        gs_reg_write(GS_TRXREG, trxreg(w, h));
        gs_reg_write(GS_TRXDIR, 0);
        for (u32 i = 0; i < w * h; ++i) gs_xfer_pixel(rng() % 4 == 0 ? 0 : rng());
        break;
      }
      case 1: {  // a copy of rows onto the same rows of another buffer, read from VRAM
        const u32 from = kFrames[rng() % 3];
        gs_reg_write(GS_TEX0_1, tex0_reg(from, 2, PSMCT32, 10, 9));
        t.attr(1 << 4 | 1 << 8);
        const f32 dx = (rng() & 1) ? 0.0f : f(0, 8);  // along the row, or shifted down
        const f32 dy = (rng() & 1) ? 0.0f : f(0, 12);
        for (int s = 0; s < 4; ++s) {
          const f32 x = f32(s * 32);
          t.sprite(vtx(x, 0, 0, 0x80808080u, x + 0.5f + dx, 0.5f + dy),
                   vtx(x + 32, 128, 0, 0x80808080u, x + 32.5f + dx, 128.5f + dy));
        }
        break;
      }
      case 2:  // a local copy from one texture to the other
        gs_reg_write(GS_BITBLTBUF, bitbltbuf(kTexB, 1, PSMCT32, kTexA, 1, PSMCT32));
        gs_reg_write(GS_TRXPOS, trxpos(rng() % 8, rng() % 8));
        gs_reg_write(GS_TRXREG, trxreg(24, 24));
        gs_reg_write(GS_TRXDIR, 2);
        break;
      case 3:
        gs_reg_write(GS_FINISH, 0);  // a hand-over
        break;
      default: {  // primitives, flat or textured from a decoded texture (with its CLUT)
        const bool tex = rng() % 2;
        const u32 psm = (rng() & 1) ? PSMCT32 : PSMT8;
        gs_reg_write(GS_TEX0_1, tex0_reg((rng() & 1) ? kTexA : kTexB, 1, psm, 5, 5, psm == PSMT8 ? 1 : 0, kClut));
        t.attr((rng() & 1) << 3 | tex << 4 | (rng() & 1) << 6 | 1 << 8);
        for (int n = 0; n < 8; ++n) {
          GsVertex v[3];
          for (GsVertex& p : v) p = vtx(f(-8, 136), f(-8, 136), rng(), rng(), f(0, 32), f(0, 32));
          if (rng() & 1)
            t.tri(v[0], v[1], v[2]);
          else
            t.sprite(v[0], v[1]);
        }
        break;
      }
    }
  }
  gs_batch_flush();
}

// What the frame at block 0 holds where it differs from what the GS leaves of the upload.
std::string interrupted_upload_diffs(const InterruptedUpload& c) {
  return interrupted_upload_diffs(c, kGreen, kRed, [](u32 x, u32 y) { return vram_read(PSMCT32, 0, 1, x, y); });
}

// The data after the sprite lies on top of it, what came before under it, as the GS draws them:
// the data waits for the pending sprite, by every team.
TEST_F(Pipeline, AnUploadsDataAfterASpriteOverItsRectangleLiesOnTop) {
  for (int team : {1, 2, 4})
    for (const InterruptedUpload& c : interrupted_uploads) {
      SCOPED_TRACE(testing::Message() << team << " workers, " << c.w << " x " << c.h << ", "
                                      << c.before << " quadwords before");
      raster_set_threads(team);
      std::memset(vram_base(), 0, VRAM_BYTES);
      submit(1, interrupted_upload(c, kGreen, kRed));
      gs_batch_flush();
      EXPECT_EQ(interrupted_upload_diffs(c), "");
    }
}

// The same with the GS consumer thread, which takes the packet in one stretch and hands the
// batches over itself. (The queue's mode is fixed by a process's first packet: each team draws in
// a child of its own.)
class GsThread : public RasterTest {};

TEST_F(GsThread, AnUploadsDataAfterASpriteOverItsRectangleLiesOnTop) {
  if (gif_queue.initialised.load()) GTEST_SKIP() << "the queue mode is already fixed";
  for (const char* team : {"1", "2", "4"}) {
    SCOPED_TRACE(testing::Message() << team << " workers");
    EXPECT_EXIT(
        {
          unsetenv("PS2_GS_SYNC");
          setenv("PS2_GS_THREADS", team, 1);
          host::env_reset_cache();
          gs_renderer.store(0);
          bool ok = true;
          for (const InterruptedUpload& c : interrupted_uploads) {
            std::memset(vram_base(), 0, VRAM_BYTES);
            submit(1, interrupted_upload(c, kGreen, kRed));
            gif_wait_idle();
            const std::string diffs = interrupted_upload_diffs(c);
            if (!diffs.empty()) std::fprintf(stderr, "%u x %u, %u before: %s\n", c.w, c.h, c.before, diffs.c_str());
            ok = ok && diffs.empty();
          }
          std::_Exit(ok && !gif_queue.sync && raster_threads() == std::atoi(team) ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
  }
}

// A texture decoded from an upload's rectangle between two pieces of its data has the first
// piece's texels; one decoded after the second piece has its texels too: the second piece counts
// the pages again.
TEST_F(Pipeline, ATextureDecodedBetweenTwoPiecesOfItsUploadIsDecodedAgainAfterTheSecond) {
  const u64 tex = tex0_reg(kTex, 1, PSMCT32, 6, 6);
  const std::vector<u32> red(32, kRed), blue(32, kBlue);
  start_upload(kTex, 1, PSMCT32, 0, 0, 8, 8);
  gs_xfer_data(reinterpret_cast<const u8*>(red.data()), 128);  // rows 0-3
  textured(tex);
  ASSERT_NE(gs_batch.prims[0].ctx().tex, nullptr);
  gs_xfer_data(reinterpret_cast<const u8*>(blue.data()), 128);  // rows 4-7
  gs_batch_flush();
  EXPECT_EQ(at(0, 3, 2), kRed);
  EXPECT_EQ(at(0, 3, 5), 0u) << "sampled before the second piece";
  textured(tex);
  gs_batch_flush();
  EXPECT_EQ(at(0, 3, 2), kRed);
  EXPECT_EQ(at(0, 3, 5), kBlue);
}

TEST_F(Pipeline, AFrameDrawnThroughAQueueEqualsItDrawnOneBatchAtATime) {
  std::vector<u32> first;
  struct Config {
    int workers, depth;
  } configs[] = {{1, 1}, {4, 1}, {4, RASTER_QUEUE_MAX}, {RASTER_MAX_THREADS, 3}, {2, 2}};
  for (const Config& c : configs) {
    SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.depth << " batches");
    raster_set_threads(c.workers);
    raster_set_queue_depth(c.depth);
    std::memset(vram_base(), 0, VRAM_BYTES);
    tex_cache_reset();
    const u64 before = gs_flush_stats.flushes.load();
    draw_frame(*this, 5);
    EXPECT_GT(gs_flush_stats.flushes.load() - before, 20u);  // many batches went through
    std::vector<u32> now(g_vram, g_vram + VRAM_WORDS);
    if (first.empty())
      first = now;
    else
      EXPECT_TRUE(now == first);
  }
}

}  // namespace
