// Streams of exact operations (uploads in every format, local-to-local copies, read-backs to the
// host, flat unblended sprites, depth writes, point-sampled sprites of indexed textures with the
// CLUT loads of their TEX0 writes) run through the software GS and through the GPU rasterizer
// from the same GS memory: both must give the same GS memory and the same read-back bytes. The
// streams are drawn from seeds, with widths of 0 and 1, rectangles that wrap at 2048, the last
// pages of GS memory, frames whose rows of pages wrap onto their own, uploads that stop short,
// uploads that write a word many times, and CLUTs drawn or uploaded over after their load.
// GS_STREAM_SEED replays one seed (or is the first of GS_STREAM_SEEDS seeds); GS_STREAM_SEEDS
// alone runs that many from 1. The named streams are the ways the two once differed, each also
// checked against the values worked out by hand.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/state.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "tests/runtime/gs_gpu/gpu_render.h"

using namespace gputest;

namespace gpu_stream {

constexpr u32 kBlocks = VRAM_BYTES / 256;

enum OpKind { kUpload, kCopy, kRead, kSprites };

// Textured, its texels from (u, v) at its first corner on, one a pixel.
struct Sprite {
  u32 x0, y0, x1, y1, rgba, z;
  f32 u = 0, v = 0;
};

struct Op {
  explicit Op(OpKind k) : kind(k) {}
  OpKind kind;
  // Transfers: the registers' fields.
  u32 sbp = 0, sbw = 0, spsm = 0, dbp = 0, dbw = 0, dpsm = 0, sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
  std::vector<u8> data;  // an upload's bytes (fewer than its rectangle takes where it stops short)
  u32 piece = 16;        // handed over this many bytes at a time
  // An upload's data may be interrupted, once its first `cut` bytes are in, by sprites that
  // another path kicks (`between`, an operation of sprites).
  std::vector<Op> between;
  u32 cut = 0;
  // Sprites: the frame (fbp in pages), the depth buffer (ztst 0: no depth test), the scissor.
  u32 fbp = 0, fbw = 1, fpsm = PSMCT32, fbmsk = 0, zbp = 0, zpsm = PSMZ32, ztst = 0, zmsk = 0;
  u32 scx0 = 0, scx1 = 2047, scy0 = 0, scy1 = 2047;
  std::vector<Sprite> sprites;
  // Textured sprites: TEX0's fields, written before them (a CLUT load unless cld is 0, 6 or 7),
  // TEXCLUT and TEXA; point sampling under REPEAT.
  bool tme = false;
  u32 tpsm = PSMT8, tbp = 0, tbw = 1, tw_log = 4, th_log = 4, tcc = 1, tfx = 1;
  u32 cbp = 0, cpsm = 0, csm = 0, csa = 0, cld = 1, texclut = 0;
  u64 texa = 0;
  bool finish = false;  // FINISH after the sprites: the batch is drawn
};

// Bits a pixel of each format the transfers carry.
u32 bits_of(u32 psm) {
  switch (psm) {
    case PSMCT32: case PSMZ32: return 32;
    case PSMCT24: case PSMZ24: return 24;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: return 16;
    case PSMT8: case PSMT8H: return 8;
    default: return 4;
  }
}

u32 upload_bytes(u32 psm, u32 w, u32 h) { return u32((u64(w) * h * bits_of(psm) + 7) / 8); }

std::string describe(const Op& op) {
  char s[256];
  switch (op.kind) {
    case kUpload:
      std::snprintf(s, sizeof s, "upload psm %02x dbp %04x dbw %u at %u,%u %ux%u: %zu of %u bytes, by %u",
                    op.dpsm, op.dbp, op.dbw, op.dx, op.dy, op.w, op.h, op.data.size(),
                    upload_bytes(op.dpsm, op.w, op.h), op.piece);
      if (!op.between.empty()) return s + (", after byte " + std::to_string(op.cut) + ": " + describe(op.between[0]));
      return s;
    case kCopy:
      std::snprintf(s, sizeof s, "copy psm %02x sbp %04x sbw %u at %u,%u -> psm %02x dbp %04x dbw %u at %u,%u, %ux%u",
                    op.spsm, op.sbp, op.sbw, op.sx, op.sy, op.dpsm, op.dbp, op.dbw, op.dx, op.dy, op.w, op.h);
      return s;
    case kRead:
      std::snprintf(s, sizeof s, "read psm %02x sbp %04x sbw %u at %u,%u %ux%u", op.spsm, op.sbp, op.sbw, op.sx,
                    op.sy, op.w, op.h);
      return s;
    case kSprites: {
      std::string t;
      std::snprintf(s, sizeof s, "sprites fbp %u fbw %u fpsm %02x fbmsk %08x z %u/%02x/%u/%u scissor %u-%u,%u-%u",
                    op.fbp, op.fbw, op.fpsm, op.fbmsk, op.zbp, op.zpsm, op.ztst, op.zmsk, op.scx0, op.scx1,
                    op.scy0, op.scy1);
      t = s;
      if (op.tme) {
        std::snprintf(s, sizeof s,
                      ", texture psm %02x tbp %04x tbw %u %ux%u tcc %u tfx %u texa %llx, clut cbp %04x cpsm %u "
                      "csm %u csa %u cld %u texclut %x",
                      op.tpsm, op.tbp, op.tbw, 1u << op.tw_log, 1u << op.th_log, op.tcc, op.tfx,
                      (unsigned long long)op.texa, op.cbp, op.cpsm, op.csm, op.csa, op.cld, op.texclut);
        t += s;
      }
      t += ":";
      for (const Sprite& p : op.sprites) {
        std::snprintf(s, sizeof s, " [%u,%u..%u,%u %08x z %x", p.x0, p.y0, p.x1, p.y1, p.rgba, p.z);
        t += s;
        if (op.tme) {
          std::snprintf(s, sizeof s, " uv %g,%g", p.u, p.v);
          t += s;
        }
        t += "]";
      }
      return op.finish ? t + ", FINISH" : t;
    }
  }
  return "?";
}

// What a stream leaves: GS memory, and the bytes of every read-back in order.
struct Outcome {
  std::vector<u32> vram;
  std::vector<u8> readback;
};

// ---- Random streams ----

const u32 kFormats[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8,  PSMT4,  PSMT8H,
                        PSMT4HL, PSMT4HH, PSMZ32,  PSMZ24,   PSMZ16, PSMZ16S};

class StreamMaker {
 public:
  explicit StreamMaker(u32 seed) : g_(seed) {
    // A few pages most operations meet, the last ones among them, so that uploads land on
    // pages the GPU drew and sprites on pages the uploads wrote.
    hot_[0] = 0;
    hot_[1] = 511;
    hot_[2] = u32(g_.uni(500, 510));
    hot_[3] = u32(g_.uni(1, 499));
  }

  std::vector<Op> stream(int count) {
    std::vector<Op> ops;
    for (int i = 0; i < count; ++i) {
      const int k = g_.uni(0, 99);
      if (k >= 28 && k < 42) {
        textured_run(ops);
        continue;
      }
      ops.push_back(k < 28 ? sprites() : k < 75 ? upload() : k < 88 ? copy() : read());
    }
    return ops;
  }

 private:
  u32 page() { return g_.chance(70) ? hot_[g_.uni(0, 3)] : u32(g_.uni(0, 511)); }
  u32 block() { return g_.chance(60) ? page() * 32 : (page() * 32 + u32(g_.uni(0, 31))) & (kBlocks - 1); }
  u32 width() {
    const u32 widths[] = {0, 1, 1, 1, 2, 2, 3, 4, 10};
    return g_.pick(widths);
  }
  // A rectangle's corner: near 0, anywhere, or close enough to 2047 that it wraps.
  u32 corner(u32 size) {
    const int k = g_.uni(0, 9);
    if (k < 5) return u32(g_.uni(0, 7)) * 8;
    if (k < 8) return u32(g_.uni(0, 300));
    return 2048 - u32(g_.uni(1, int(size < 64 ? size : 64)));
  }
  // Halves the rectangle's height, then its width, until it holds at most `most` pixels.
  static void bound(u32& w, u32& h, u64 most) {
    while (u64(w) * h > most) {
      if (h > 1)
        h /= 2;
      else
        w /= 2;
    }
  }

  Op upload() {
    Op op(kUpload);
    op.dpsm = g_.pick(kFormats);
    const PsmPage pg = psm_page(op.dpsm);
    const u32 pw = 1u << pg.col_shift, ph = 1u << pg.row_shift;
    const int style = g_.uni(0, 9);
    if (style < 4) {  // whole pages of a buffer
      op.dbp = page() * 32;
      const u32 widths[] = {1, 1, 2, 4, 0};
      op.dbw = g_.pick(widths);
      op.dx = pw * u32(g_.uni(0, 2));
      op.dy = ph * u32(g_.uni(0, 2));
      op.w = pw * u32(g_.uni(1, 2));
      op.h = ph * u32(g_.uni(1, 2));
    } else if (style < 6) {  // past the width, or of width 0: words written many times
      op.dbp = page() * 32;
      op.dbw = u32(g_.uni(0, 1));
      op.dx = 0;
      op.dy = 0;
      op.w = pw * u32(g_.uni(1, 2));
      op.h = ph * u32(g_.uni(1, 16));
    } else {
      op.dbp = block();
      op.dbw = width();
      op.w = u32(g_.uni(1, 160));
      op.h = u32(g_.uni(1, 160));
      op.dx = corner(op.w);
      op.dy = corner(op.h);
    }
    bound(op.w, op.h, 32768);
    const u32 full = upload_bytes(op.dpsm, op.w, op.h);
    const int ending = g_.uni(0, 9);
    const u32 n = ending < 3 ? u32(g_.uni(0, int(full) - 1)) : ending < 4 ? full + u32(g_.uni(1, 64)) : full;
    op.data.resize(n);
    for (u8& b : op.data) b = u8(g_.word());
    const u32 pieces[] = {8, 16, 16, 48, 256, 4096};
    op.piece = g_.pick(pieces);
    if (n > 0 && g_.chance(25)) {  // sprites kicked between two pieces of the data, often over it
      Op between = sprites();
      if (g_.chance(70)) between.fbp = op.dbp / 32;
      op.between.push_back(between);
      op.cut = u32(g_.uni(0, int(n) - 1));
    }
    return op;
  }

  Op copy() {
    Op op(kCopy);
    op.spsm = g_.pick(kFormats);
    op.dpsm = g_.chance(70) ? op.spsm : g_.pick(kFormats);
    op.sbp = block();
    op.dbp = block();
    op.sbw = width();
    op.dbw = width();
    op.w = u32(g_.uni(1, 96));
    op.h = u32(g_.uni(1, 64));
    bound(op.w, op.h, 4096);
    op.sx = corner(op.w);
    op.sy = corner(op.h);
    op.dx = corner(op.w);
    op.dy = corner(op.h);
    return op;
  }

  Op read() {
    Op op(kRead);
    op.spsm = g_.pick(kFormats);
    op.sbp = block();
    op.sbw = width();
    op.w = u32(g_.uni(1, 96));
    op.h = u32(g_.uni(1, 64));
    bound(op.w, op.h, 4096);
    op.sx = corner(op.w);
    op.sy = corner(op.h);
    return op;
  }

  Op sprites() {
    Op op(kSprites);
    const u32 fpsms[] = {PSMCT32, PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8};
    op.fpsm = g_.pick(fpsms);
    op.fbp = page();
    op.fbw = width();
    if (g_.chance(20)) op.fbmsk = g_.word() & 0x00FFFF00u;
    if (g_.chance(45)) {
      const u32 zpsms[] = {PSMZ32, PSMZ24, PSMZ16, PSMZ16S};
      op.zpsm = g_.pick(zpsms);
      op.zbp = page();
      op.ztst = u32(g_.uni(1, 3));  // always, greater or equal, greater
      op.zmsk = g_.chance(20);
    }
    op.scx0 = g_.chance(70) ? 0 : u32(g_.uni(0, 64));
    op.scy0 = g_.chance(70) ? 0 : u32(g_.uni(0, 32));
    op.scx1 = g_.chance(50) ? 2047 : op.scx0 + u32(g_.uni(0, 400));
    op.scy1 = g_.chance(50) ? 2047 : op.scy0 + u32(g_.uni(0, 200));
    // Now and then a frame 640 wide whose rows of pages pass the end of GS memory onto its own.
    const bool tall = g_.chance(6);
    if (tall) op.fbw = 10;
    const int n = g_.uni(1, 4);
    for (int i = 0; i < n; ++i) {
      const u32 sizes[] = {1, 2, 8, 32, 64, 100, 128, 192};
      Sprite p;
      p.x0 = g_.chance(60) ? u32(g_.uni(0, 4)) * 32 : u32(g_.uni(0, 400));
      p.y0 = g_.chance(60) ? u32(g_.uni(0, 4)) * 16 : u32(g_.uni(0, 200));
      if (tall && g_.chance(60)) p.y0 += 1600;
      p.x1 = p.x0 + g_.pick(sizes);
      p.y1 = p.y0 + g_.pick(sizes) / 2 + 1;
      p.rgba = g_.word();
      p.z = g_.word() >> u32(g_.uni(0, 24));
      op.sprites.push_back(p);
    }
    if (tall) op.scy1 = 2047;
    op.finish = g_.chance(30);
    return op;
  }

  // Textured sprites, often after flat sprites drawn over their CLUT's first page (which a load
  // then finds newer on the GPU), and often followed by sprites or an upload over the CLUT and
  // more sprites of the texture that keep the CLUT loaded (CLD 0).
  void textured_run(std::vector<Op>& ops) {
    Op t = textured();
    if (t.tme && g_.chance(40)) ops.push_back(over_clut(t.cbp, false));
    ops.push_back(t);
    if (!t.tme || !g_.chance(40)) return;
    ops.push_back(over_clut(t.cbp, g_.chance(40)));
    Op again = t;
    again.cld = 0;
    for (Sprite& p : again.sprites) {
      p.u = f32(g_.uni(0, 64));
      p.v = f32(g_.uni(0, 64));
    }
    ops.push_back(again);
  }

  // Flat sprites over part of the page a CLUT at block cbp begins in (a 32-bit buffer of width 1
  // there), or an upload over some of its entries.
  Op over_clut(u32 cbp, bool upload) {
    if (upload) {
      Op op(kUpload);
      op.dbp = cbp;
      op.dbw = 1;
      op.dpsm = g_.chance(70) ? PSMCT32 : PSMCT16;
      op.dx = u32(g_.uni(0, 8));
      op.dy = u32(g_.uni(0, 8));
      op.w = u32(g_.uni(1, 16));
      op.h = u32(g_.uni(1, 16));
      op.data.resize(upload_bytes(op.dpsm, op.w, op.h));
      for (u8& b : op.data) b = u8(g_.word());
      op.piece = 16;
      return op;
    }
    Op op(kSprites);
    op.fbp = cbp / 32;
    op.fbw = 1;
    op.fpsm = PSMCT32;
    const int n = g_.uni(1, 4);
    for (int i = 0; i < n; ++i) {
      Sprite p;
      p.x0 = u32(g_.uni(0, 15));
      p.y0 = u32(g_.uni(0, 15));
      p.x1 = p.x0 + u32(g_.uni(1, 48));
      p.y1 = p.y0 + u32(g_.uni(1, 16));
      p.rgba = g_.word();
      op.sprites.push_back(p);
    }
    op.finish = g_.chance(50);
    return op;
  }

  // Sprites of an indexed texture, its CLUT loaded by the TEX0 write or kept from before, most
  // often in the pages other operations meet. The texture lies apart from what the sprites
  // draw (where no place is found, they are flat): sprites that sample what they draw are left
  // out.
  Op textured() {
    Op op = sprites();
    const u32 tpsms[] = {PSMT8, PSMT8, PSMT4, PSMT4, PSMT8H, PSMT4HL, PSMT4HH};
    op.tpsm = g_.pick(tpsms);
    op.tbw = u32(g_.uni(1, 4));
    op.tw_log = u32(g_.uni(3, 7));
    op.th_log = u32(g_.uni(3, 7));
    s32 x1 = 0, y1 = 0;
    for (const Sprite& p : op.sprites) {
      x1 = s32(p.x1) > x1 ? s32(p.x1) : x1;
      y1 = s32(p.y1) > y1 ? s32(p.y1) : y1;
    }
    const u32 flo = op.fbp * 32, fhi = flo + psm_rect_end(op.fpsm, op.fbw, x1, y1);
    const u32 zlo = op.zbp * 32, zhi = op.ztst ? zlo + psm_rect_end(op.zpsm, op.fbw, x1, y1) : zlo;
    for (int tries = 0; tries < 8 && !op.tme; ++tries) {
      op.tbp = block();
      const u32 thi = op.tbp + psm_area_end(op.tpsm, op.tbw, (1u << op.tw_log) - 1, (1u << op.th_log) - 1);
      op.tme = !blocks_meet(op.tbp, thi, flo, fhi) && !blocks_meet(op.tbp, thi, zlo, zhi);
    }
    if (!op.tme) return op;
    op.tcc = u32(g_.uni(0, 1));
    op.tfx = u32(g_.uni(0, 3));
    op.texa = u64(g_.uni(0, 255)) | u64(g_.chance(50)) << 15 | u64(g_.uni(0, 255)) << 32;
    const u32 cpsms[] = {0, 0, 0, 2, 10};
    op.cpsm = g_.pick(cpsms);
    op.cbp = block();
    op.csm = g_.chance(20);
    if (op.csm) op.texclut = u32(g_.uni(0, 4)) | u32(g_.uni(0, 3)) << 6 | u32(g_.uni(0, 40)) << 12;
    op.csa = u32(g_.uni(0, 31));
    const u32 clds[] = {0, 0, 0, 1, 1, 1, 2, 3, 4, 5};
    op.cld = g_.pick(clds);
    for (Sprite& p : op.sprites) {
      p.u = f32(g_.uni(0, 64)) + (g_.chance(25) ? 0.5f : 0.0f);
      p.v = f32(g_.uni(0, 64)) + (g_.chance(25) ? 0.5f : 0.0f);
    }
    return op;
  }

  Corpus g_;
  u32 hot_[4];
};

// ---- Running a stream ----

class GpuStream : public GpuRender {
 protected:
  void SetUp() override {
    GpuRender::SetUp();
    if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  }
  void TearDown() override {
    gs_renderer.store(0);
    GpuRender::TearDown();
  }

  void apply(const Op& op, Outcome& o) {
    switch (op.kind) {
      case kUpload: {
        gs_reg_write(GS_BITBLTBUF, gstest::bitbltbuf(op.dbp, op.dbw, op.dpsm));
        gs_reg_write(GS_TRXPOS, gstest::trxpos(op.dx, op.dy));
        gs_reg_write(GS_TRXREG, gstest::trxreg(op.w, op.h));
        gs_reg_write(GS_TRXDIR, 0);
        bool cut = op.between.empty();
        for (size_t at = 0; at < op.data.size();) {
          size_t n = op.data.size() - at < op.piece ? op.data.size() - at : op.piece;
          if (!cut && op.cut < at + n) {  // the sprites come after the data's first `cut` bytes
            n = op.cut - at;
            if (n == 0) {
              apply(op.between[0], o);
              cut = true;
              continue;
            }
          }
          gs_xfer_data(op.data.data() + at, u32(n));
          at += n;
        }
        return;
      }
      case kCopy:
      case kRead: {
        gs_reg_write(GS_BITBLTBUF, gstest::bitbltbuf(op.dbp, op.dbw, op.dpsm, op.sbp, op.sbw, op.spsm));
        gs_reg_write(GS_TRXPOS, gstest::trxpos(op.dx, op.dy, op.sx, op.sy));
        gs_reg_write(GS_TRXREG, gstest::trxreg(op.w, op.h));
        gs_reg_write(GS_TRXDIR, op.kind == kCopy ? 2 : 1);
        if (op.kind == kRead) {
          std::vector<u8> bytes(size_t(gs_xfer_host_pending()) * 16);
          gs_xfer_host_take(bytes.data(), u32(bytes.size() / 16));
          o.readback.insert(o.readback.end(), bytes.begin(), bytes.end());
        }
        return;
      }
      case kSprites:
        frame(op.fbp, op.fbw, op.fpsm, op.fbmsk);
        zbuf(op.zbp, op.zpsm & 0xF, op.zmsk != 0);
        test(test_value(0, 0, 0, 0, 0, 0, op.ztst != 0, op.ztst));
        scissor(op.scx0, op.scx1, op.scy0, op.scy1);
        if (op.tme) {
          gs_reg_write(GS_TEXCLUT, op.texclut);
          gs_reg_write(GS_TEXA, op.texa);
          clamp(0);
          bilinear(false);
          tex0(tex0_value(op.tbp, op.tbw, op.tpsm, op.tw_log, op.th_log, op.tcc, op.tfx, op.cbp, op.cpsm, op.csm,
                          op.csa, op.cld));
        }
        attr(op.tme ? A_TME | A_FST : 0);
        for (const Sprite& p : op.sprites) {
          const f32 du = f32(p.x1 - p.x0), dv = f32(p.y1 - p.y0);
          sprite(gstest::vtx(f32(p.x0), f32(p.y0), p.z, p.rgba, p.u, p.v),
                 gstest::vtx(f32(p.x1), f32(p.y1), p.z, p.rgba, p.u + du, p.v + dv));
        }
        if (op.finish) gs_reg_write(GS_FINISH, 0);
        return;
    }
  }

  // The first `count` operations of a stream on a GS started afresh over `start`, with the
  // renderer given; what is queued is drawn at the end and GS memory read as a reader finds it.
  Outcome run(const std::vector<Op>& ops, size_t count, const std::vector<u32>& start, bool gpu) {
    gs_renderer.store(0);
    gs_init();
    gpu_coherence_reset();
    std::memcpy(g_vram, start.data(), VRAM_BYTES);
    gs_renderer.store(gpu ? 1 : 0);
    if (gpu) gpu_sync_for_cpu_write(0, kBlocks);  // the start goes up first
    Outcome o;
    for (size_t i = 0; i < count && i < ops.size(); ++i) apply(ops[i], o);
    gs_batch_flush();
    if (gpu) gpu_readback_all();
    o.vram.assign(g_vram, g_vram + VRAM_WORDS);
    gs_renderer.store(0);
    return o;
  }

  static bool same(const Outcome& a, const Outcome& b) { return a.vram == b.vram && a.readback == b.readback; }

  // Both renderers run the stream; where they differ, the shortest prefix that differs is found
  // and reported with the stream. Returns the software renderer's outcome.
  Outcome expect_same(const std::vector<Op>& ops, const std::vector<u32>& start, const std::string& what) {
    const Outcome cpu = run(ops, ops.size(), start, false);
    const Outcome gpu = run(ops, ops.size(), start, true);
    if (same(cpu, gpu)) return cpu;
    size_t first = ops.size();
    Outcome c, g;
    for (size_t n = 1; n <= ops.size(); ++n) {
      c = run(ops, n, start, false);
      g = run(ops, n, start, true);
      if (!same(c, g)) {
        first = n;
        break;
      }
    }
    if (first == ops.size()) c = cpu, g = gpu;
    std::string text;
    for (size_t i = 0; i < ops.size(); ++i)
      text += (i + 1 == first ? "  > " : "    ") + std::to_string(i) + ": " + describe(ops[i]) + "\n";
    int n = 0;
    const std::string diffs = word_diffs(c.vram, g.vram, 10, &n);
    ADD_FAILURE() << what << ": the GPU path differs from the software GS after operation " << first - 1
                  << " (" << n << " words of GS memory; read-back bytes "
                  << (c.readback == g.readback ? "equal" : "differ") << ")\n"
                  << text << diffs;
    return cpu;
  }
};

// A start of random GS memory.
std::vector<u32> random_memory(u32 seed) {
  Corpus g(seed ^ 0x5a5a5a5au);
  std::vector<u32> v(VRAM_WORDS);
  for (u32& w : v) w = g.word();
  return v;
}

u32 env_u32(const char* name, u32 otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? u32(std::strtoul(v, nullptr, 0)) : otherwise;
}

TEST_F(GpuStream, RandomStreamsGiveTheSoftwareGsBytes) {
  const char* one = std::getenv("GS_STREAM_SEED");
  const u32 first = one && *one ? u32(std::strtoul(one, nullptr, 0)) : 1;
  const u32 seeds = env_u32("GS_STREAM_SEEDS", one && *one ? 1 : 60);
  for (u32 seed = first; seed < first + seeds; ++seed) {
    StreamMaker m(seed);
    const std::vector<Op> ops = m.stream(14);
    const std::string what = "seed " + std::to_string(seed) + " (replay: GS_STREAM_SEED=" + std::to_string(seed) + ")";
    SCOPED_TRACE(what);
    expect_same(ops, random_memory(seed), what);
    if (HasFailure()) break;
  }
}

// ---- Named streams ----

constexpr u32 kPage = 100;        // the page the GPU draws before the uploads
constexpr u32 kDrawn = 0xA0B0C0D0u;
constexpr u32 kOther = 0x11223344u;

Op sprites_op(u32 fbp, u32 fbw, u32 fpsm, std::vector<Sprite> sprites) {
  Op op(kSprites);
  op.fbp = fbp;
  op.fbw = fbw;
  op.fpsm = fpsm;
  op.sprites = std::move(sprites);
  return op;
}

Op depth_sprites_op(u32 fbp, u32 fbw, u32 fpsm, u32 zbp, u32 zpsm, u32 ztst, bool zmsk, std::vector<Sprite> sprites) {
  Op op = sprites_op(fbp, fbw, fpsm, std::move(sprites));
  op.zbp = zbp;
  op.zpsm = zpsm;
  op.ztst = ztst;
  op.zmsk = zmsk;
  return op;
}

// Point-sampled sprites of a 16 x 16 indexed texture, DECAL: the texel's colour, and with tcc 0
// the sprite's alpha (0x80).
Op textured_op(u32 fbp, u32 tpsm, u32 tbp, u32 cbp, u32 csa, u32 cld, u32 tcc, std::vector<Sprite> sprites) {
  Op op = sprites_op(fbp, 1, PSMCT32, std::move(sprites));
  op.tme = true;
  op.tpsm = tpsm;
  op.tbp = tbp;
  op.tbw = 2;
  op.tw_log = op.th_log = 4;
  op.tcc = tcc;
  op.tfx = 1;
  op.cbp = cbp;
  op.cpsm = 0;
  op.csm = 0;
  op.csa = csa;
  op.cld = cld;
  op.finish = true;
  return op;
}

Op finished(Op op) {
  op.finish = true;
  return op;
}

Op upload_op(u32 dbp, u32 dbw, u32 dpsm, u32 w, u32 h, std::vector<u8> data) {
  Op op(kUpload);
  op.dbp = dbp;
  op.dbw = dbw;
  op.dpsm = dpsm;
  op.w = w;
  op.h = h;
  op.data = std::move(data);
  return op;
}

// Byte i of an upload: a value of its own, so that pixels tell which they are.
u8 counted_byte(u32 i) { return u8(i * 7 + (i >> 8) * 13 + 1); }
std::vector<u8> counted(u32 n) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = counted_byte(i);
  return v;
}

u32 word_of(const Outcome& o, u32 psm, u32 bp, u32 bw, u32 x, u32 y) { return image_pixel(o.vram, psm, bp, bw, x, y); }

// The 24-bit pixel that an upload of `w` columns, counted bytes, sends at column x of row y.
u32 sent24(u32 w, u32 x, u32 y) {
  const u32 i = 3 * (y * w + x);
  return u32(counted_byte(i)) | u32(counted_byte(i + 1)) << 8 | u32(counted_byte(i + 2)) << 16;
}

// The palettes of the named CLUT streams: a 16 x 16 CSM1 palette of 32-bit entries at page 100
// (block 3200), drawn as four 8 x 8 sprites, one colour a quarter; what is drawn or uploaded over
// it after its load has other words.
constexpr u32 kPaletteBlock = kPage * 32;
constexpr u32 kLoaded[4] = {0x11111111u, 0x12345678u, 0x0F0E0D0Cu, 0x80402010u};
constexpr u32 kOver[4] = {0x22222222u, 0x33333333u, 0x44444444u, 0x55555555u};
constexpr u32 kTexture8 = 6400;   // a 16 x 16 PSMT8 texture, width 2: byte v x 16 + u counted
constexpr u32 kTexture4 = 6656;   // a 16 x 16 PSMT4 texture, width 2: nibble v x 16 + u counted
constexpr u32 kTextured = 300;    // the page the textured sprites draw in

Op palette_sprites(u32 fbp, const u32 (&colour)[4]) {
  return finished(sprites_op(fbp, 1, PSMCT32,
                             {{0, 0, 8, 8, colour[0], 0}, {8, 0, 16, 8, colour[1], 0},
                              {0, 8, 8, 16, colour[2], 0}, {8, 8, 16, 16, colour[3], 0}}));
}

// The colour of entry i of the palette drawn in `colour`: its pixel is (i' & 15, i' >> 4), i' the
// index with bits 3 and 4 exchanged.
u32 entry_colour(const u32 (&colour)[4], u32 i) {
  const u32 j = (i & 0xE7u) | ((i & 0x08u) << 1) | ((i & 0x10u) >> 1);
  return colour[((j & 15) >= 8 ? 1 : 0) + ((j >> 4) >= 8 ? 2 : 0)];
}

// The texel index at (u, v) of the two textures.
u32 index8(u32 u, u32 v) { return counted_byte(v * 16 + u); }
u32 index4(u32 u, u32 v) { return (counted_byte((v * 16 + u) / 2) >> ((u & 1) * 4)) & 15; }

// The stream's start: the palette drawn by the GPU, both textures uploaded.
std::vector<Op> palette_start() {
  return {palette_sprites(kPage, kLoaded), upload_op(kTexture8, 2, PSMT8, 16, 16, counted(256)),
          upload_op(kTexture4, 2, PSMT4, 16, 16, counted(128))};
}

// The start, sprites of the 8-bit texture that load the CLUT (columns 0-15), what comes over
// the palette after the load, and sprites (columns 16-31) of a texture that keep the CLUT.
std::vector<Op> palette_stream(Op over, u32 tpsm, u32 tbp, u32 csa) {
  std::vector<Op> ops = palette_start();
  ops.push_back(textured_op(kTextured, PSMT8, kTexture8, kPaletteBlock, 0, 1, 1, {{0, 0, 16, 16, 0, 0}}));
  ops.push_back(std::move(over));
  ops.push_back(textured_op(kTextured, tpsm, tbp, kPaletteBlock, csa, 0, 1, {{16, 0, 32, 16, 0, 0}}));
  return ops;
}

// The 16 x 16 pixels of the textured page from column x0: each the loaded palette's entry that
// `index` gives, plus offset, with alpha 0x80 where tcc is 0.
void expect_entries(const Outcome& o, u32 x0, u32 (*index)(u32, u32), u32 offset, bool tcc) {
  for (u32 v = 0; v < 16; ++v)
    for (u32 u = 0; u < 16; ++u) {
      const u32 c = entry_colour(kLoaded, index(u, v) + offset);
      ASSERT_EQ(word_of(o, PSMCT32, kTextured * 32, 1, x0 + u, v), tcc ? c : (c & 0xFFFFFFu) | 0x80000000u)
          << "column " << x0 + u << ", row " << v;
    }
}

struct Named {
  const char* name;
  std::vector<Op> (*ops)();
  void (*by_hand)(const Outcome&);
  bool every_team = false;  // the software GS gives it with 1, 2 and 4 workers
};

const Named kNamed[] = {
    // A one-pixel sprite at page 100, then 16 x 1 bytes of PSMT8 into that page: one byte a
    // pixel, beside the pixel the GPU drew.
    {"EightBitUploadIntoADrawnPage",
     [] {
       return std::vector<Op>{sprites_op(kPage, 1, PSMCT32, {{40, 20, 41, 21, kDrawn, 0}}),
                              upload_op(kPage * 32, 2, PSMT8, 16, 1, counted(16))};
     },
     [](const Outcome& o) {
       const std::vector<u8> b = counted(16);
       for (u32 x = 0; x < 16; ++x) ASSERT_EQ(word_of(o, PSMT8, kPage * 32, 2, x, 0), b[x]) << "byte " << x;
       ASSERT_EQ(word_of(o, PSMCT32, kPage * 32, 1, 40, 20), kDrawn);
     }},
    // A 64 x 32 sprite at page 100, then 64 x 512 of PSMCT24 with width 0: every row of pages
    // lies over the first, each word is written 16 times and the last write stays.
    {"OneWordWrittenManyTimesOverADrawnPage",
     [] {
       return std::vector<Op>{sprites_op(kPage, 1, PSMCT32, {{0, 0, 64, 32, kDrawn, 0}}),
                              upload_op(kPage * 32, 0, PSMCT24, 64, 512, counted(64 * 512 * 3))};
     },
     [](const Outcome& o) {
       for (u32 y = 0; y < 32; ++y)
         for (u32 x = 0; x < 64; ++x)
           ASSERT_EQ(word_of(o, PSMCT32, kPage * 32, 1, x, y), (kDrawn & 0xFF000000u) | sent24(64, x, 480 + y))
               << x << "," << y;
     }},
    // The same with 8-bit values in the high byte.
    {"HighByteUploadOfWidthZeroOverADrawnPage",
     [] {
       return std::vector<Op>{sprites_op(kPage, 1, PSMCT32, {{0, 0, 64, 32, kDrawn, 0}}),
                              upload_op(kPage * 32, 0, PSMT8H, 64, 512, counted(64 * 512))};
     },
     [](const Outcome& o) {
       for (u32 y = 0; y < 32; ++y)
         for (u32 x = 0; x < 64; ++x)
           ASSERT_EQ(word_of(o, PSMCT32, kPage * 32, 1, x, y),
                     (kDrawn & 0xFFFFFFu) | u32(counted_byte((480 + y) * 64 + x)) << 24)
               << x << "," << y;
     }},
    // And with 4-bit values in bits 24-27, 512 x 256 past a width of 1 over pages 100-114: the
    // pixel of column x and row y lies in page 100 + y / 32 + x / 64, and the last of the
    // transfer's rows of pages that reaches a page writes it last.
    {"FourBitHighUploadPastTheWidthOverDrawnPages",
     [] {
       return std::vector<Op>{sprites_op(kPage, 1, PSMCT32, {{0, 0, 64, 480, kDrawn, 0}}),
                              upload_op(kPage * 32, 1, PSMT4HL, 512, 256, counted(512 * 256 / 2))};
     },
     [](const Outcome& o) {
       for (u32 k = 0; k < 15; ++k) {
         const u32 r = k < 7 ? k : 7, m = k - r;  // the last row of pages, and its page column
         for (u32 y = 0; y < 32; ++y)
           for (u32 x = 0; x < 64; ++x) {
             const u32 i = (32 * r + y) * 512 + 64 * m + x;
             const u32 nibble = (counted_byte(i / 2) >> ((i & 1) * 4)) & 0xF;
             ASSERT_EQ(word_of(o, PSMCT32, kPage * 32, 1, x, 32 * k + y), (kDrawn & 0xF0FFFFFFu) | nibble << 24)
                 << "page " << kPage + k << ": " << x << "," << y;
           }
       }
     }},
    // The GPU draws page 100, then a PSMCT32 upload covering the whole page ends 4,096 bytes
    // early: only the pixels that arrive are written, rows 16-31 keep the sprite.
    {"UploadStoppingShortOverAPageItCovers",
     [] {
       return std::vector<Op>{sprites_op(kPage, 1, PSMCT32, {{0, 0, 64, 32, kDrawn, 0}}),
                              upload_op(kPage * 32, 1, PSMCT32, 64, 32, counted(64 * 32 * 4 - 4096))};
     },
     [](const Outcome& o) {
       const std::vector<u8> b = counted(64 * 32 * 4);
       for (u32 y = 0; y < 32; ++y)
         for (u32 x = 0; x < 64; ++x) {
           u32 sent;
           std::memcpy(&sent, &b[(y * 64 + x) * 4], 4);
           ASSERT_EQ(word_of(o, PSMCT32, kPage * 32, 1, x, y), y < 16 ? sent : kDrawn) << x << "," << y;
         }
     }},
    // The same around the end of GS memory: 64 x 64 from page 511, whose rows 32-63 lie in
    // page 0, stopping half-way through page 0.
    {"UploadStoppingShortAroundTheEnd",
     [] {
       return std::vector<Op>{sprites_op(511, 1, PSMCT32, {{0, 0, 64, 64, kDrawn, 0}}),
                              upload_op(511 * 32, 1, PSMCT32, 64, 64, counted(64 * 48 * 4))};
     },
     [](const Outcome& o) {
       const std::vector<u8> b = counted(64 * 48 * 4);
       for (u32 y = 0; y < 64; ++y)
         for (u32 x = 0; x < 64; ++x) {
           u32 sent = 0;
           if (y < 48) std::memcpy(&sent, &b[(y * 64 + x) * 4], 4);
           ASSERT_EQ(word_of(o, PSMCT32, 511 * 32, 1, x, y), y < 48 ? sent : kDrawn) << x << "," << y;
         }
     }},
    // And over a 16-bit page (64 x 64 pixels), stopping after 40 rows: the sprite's halfwords
    // stay in the rest, beside the words of a page drawn in another format.
    {"SixteenBitUploadStoppingShort",
     [] {
       return std::vector<Op>{sprites_op(kPage, 1, PSMCT16, {{0, 0, 64, 64, 0x80F8F8F8u, 0}}),
                              sprites_op(kPage + 1, 1, PSMCT32, {{0, 0, 64, 32, kOther, 0}}),
                              upload_op(kPage * 32, 1, PSMCT16, 64, 64, counted(64 * 40 * 2))};
     },
     [](const Outcome& o) {
       const std::vector<u8> b = counted(64 * 40 * 2);
       for (u32 y = 0; y < 64; ++y)
         for (u32 x = 0; x < 64; ++x) {
           const u32 sent = y < 40 ? u32(b[(y * 64 + x) * 2]) | u32(b[(y * 64 + x) * 2 + 1]) << 8 : 0xFFFFu;
           ASSERT_EQ(word_of(o, PSMCT16, kPage * 32, 1, x, y), sent) << x << "," << y;
         }
       ASSERT_EQ(word_of(o, PSMCT32, (kPage + 1) * 32, 1, 10, 10), kOther);
     }},
    // The GPU draws pages 100 and 101; an upload of both sends half a row, a sprite over them
    // comes between (the rest of the upload then covers page 101 whole), and the upload goes on
    // to row 40 and stops short: the first half row lies under the sprite, rows 40-63 keep it,
    // the rest is the data.
    {"UploadInterruptedOverItsPagesStoppingShort",
     [] {
       Op upload = upload_op(kPage * 32, 1, PSMCT32, 64, 64, counted(64 * 40 * 4));
       upload.between.push_back(sprites_op(kPage, 1, PSMCT32, {{0, 0, 64, 64, kOther, 0}}));
       upload.cut = 32 * 4;
       return std::vector<Op>{sprites_op(kPage, 1, PSMCT32, {{0, 0, 64, 64, kDrawn, 0}}), upload};
     },
     [](const Outcome& o) {
       const std::vector<u8> b = counted(64 * 40 * 4);
       for (u32 y = 0; y < 64; ++y)
         for (u32 x = 0; x < 64; ++x) {
           u32 sent = kOther;
           if (y < 40 && (y > 0 || x >= 32)) std::memcpy(&sent, &b[(y * 64 + x) * 4], 4);
           ASSERT_EQ(word_of(o, PSMCT32, kPage * 32, 1, x, y), sent) << x << "," << y;
         }
     }},
    // Width 1: a 128 x 64 sprite of colour X, then one of colour A over columns 64-127 of rows
    // 0-31, which share page 1 with rows 32-63 of the first. Drawn in order, page 1 is A.
    {"SpritesMeetingPastTheWidth",
     [] {
       return std::vector<Op>{sprites_op(0, 1, PSMCT32, {{0, 0, 128, 64, kOther, 0}, {64, 0, 128, 32, kDrawn, 0}})};
     },
     [](const Outcome& o) {
       for (u32 y = 0; y < 32; ++y)
         for (u32 x = 0; x < 64; ++x) {
           ASSERT_EQ(word_of(o, PSMCT32, 0, 1, x, y), kOther) << "page 0: " << x << "," << y;
           ASSERT_EQ(word_of(o, PSMCT32, 0, 1, x, 32 + y), kDrawn) << "page 1: " << x << "," << y;
           ASSERT_EQ(word_of(o, PSMCT32, 0, 1, x, 64 + y), kOther) << "page 2: " << x << "," << y;
         }
     }},
    // One sprite draws page 10; the next, in the same batch, tests depth against page 10 as
    // a depth buffer without writing it, and fails everywhere against what the first drew.
    {"DepthTestedAgainstWhatTheBatchDraws",
     [] {
       return std::vector<Op>{sprites_op(10, 1, PSMCT32, {{0, 0, 64, 32, 0x80000000u, 0}}),
                              depth_sprites_op(20, 1, PSMCT32, 10, PSMZ32, 2, true,
                                               {{0, 0, 64, 32, kDrawn, 0x40000000u}})};
     },
     [](const Outcome& o) {
       for (u32 y = 0; y < 32; ++y)
         for (u32 x = 0; x < 64; ++x) ASSERT_EQ(word_of(o, PSMCT32, 20 * 32, 1, x, y), 0u) << x << "," << y;
     }},
    // An 8-bit texture's CLUT loaded from the page the GPU drew, which is then drawn over: a
    // sprite that keeps the CLUT (CLD 0) takes the entries as they were loaded.
    {"PaletteDrawnOverAfterItsLoad",
     [] { return palette_stream(palette_sprites(kPage, kOver), PSMT8, kTexture8, 0); },
     [](const Outcome& o) {
       expect_entries(o, 0, index8, 0, true);
       expect_entries(o, 16, index8, 0, true);
       ASSERT_EQ(word_of(o, PSMCT32, kPaletteBlock, 1, 0, 0), kOver[0]);
     }},
    // The same with the palette's blocks uploaded over after the load.
    {"PaletteUploadedOverAfterItsLoad",
     [] {
       return palette_stream(upload_op(kPaletteBlock, 1, PSMCT32, 16, 16, counted(16 * 16 * 4)), PSMT8, kTexture8, 0);
     },
     [](const Outcome& o) {
       expect_entries(o, 0, index8, 0, true);
       expect_entries(o, 16, index8, 0, true);
       const std::vector<u8> b = counted(4);
       ASSERT_EQ(word_of(o, PSMCT32, kPaletteBlock, 1, 0, 0),
                 u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24);
     }},
    // After the 8-bit texture's load and the palette drawn over, a 4-bit texture with CLD 0 and
    // CSA 5 takes entries 80 to 95 of the loaded CLUT.
    {"FourBitTextureAfterThePaletteIsDrawnOver",
     [] { return palette_stream(palette_sprites(kPage, kOver), PSMT4, kTexture4, 5); },
     [](const Outcome& o) {
       expect_entries(o, 0, index8, 0, true);
       expect_entries(o, 16, index4, 80, true);
     }},
    // A GS started afresh holds a zero CLUT, whatever an earlier run loaded: this stream's CLD 0
    // sprite comes before its load (which the GPU copies, as the run before left it).
    {"ClutOfAFreshGsAfterAnEarlierRun",
     [] {
       std::vector<Op> ops = palette_start();
       const u32 alpha = 0x80000000u;
       ops.push_back(textured_op(kTextured, PSMT8, kTexture8, kPaletteBlock, 0, 0, 0, {{0, 0, 16, 16, alpha, 0}}));
       ops.push_back(textured_op(kTextured, PSMT8, kTexture8, kPaletteBlock, 0, 1, 0, {{16, 0, 32, 16, alpha, 0}}));
       return ops;
     },
     [](const Outcome& o) {
       for (u32 v = 0; v < 16; ++v)
         for (u32 u = 0; u < 16; ++u)
           ASSERT_EQ(word_of(o, PSMCT32, kTextured * 32, 1, u, v), 0x80000000u) << "column " << u << ", row " << v;
       expect_entries(o, 16, index8, 0, false);
     }},
    // A frame 640 wide from page 0: its rows 1664-1695 lie in pages 520-529, which wrap onto
    // pages 8-17, those of rows 0-31 from column 512. A sprite over columns 0-63 of those rows,
    // then one over columns 512-575 of rows 0-31, in one batch: the second writes page 8 last.
    {"FrameWrappingOntoItsOwnPages",
     [] {
       return std::vector<Op>{
           sprites_op(0, 10, PSMCT32, {{0, 1664, 64, 1696, kOther, 0}, {512, 0, 576, 32, kDrawn, 0}})};
     },
     [](const Outcome& o) {
       for (u32 y = 0; y < 32; ++y)
         for (u32 x = 0; x < 64; ++x) {
           ASSERT_EQ(word_of(o, PSMCT32, 0, 10, 512 + x, y), kDrawn) << x << "," << y;
           ASSERT_EQ(word_of(o, PSMCT32, 0, 10, x, 1664 + y), kDrawn) << x << "," << 1664 + y;
         }
       ASSERT_EQ(word_of(o, PSMCT32, 0, 10, 576, 0), 0u);  // page 9 is drawn by neither
     },
     true},
};

void PrintTo(const Named& n, std::ostream* os) { *os << n.name; }

class GpuNamedStream : public GpuStream, public testing::WithParamInterface<Named> {};

TEST_P(GpuNamedStream, GivesTheSoftwareGsBytesAndTheHand) {
  const std::vector<Op> ops = GetParam().ops();
  const std::vector<u32> start(VRAM_WORDS, 0);
  const Outcome cpu = expect_same(ops, start, GetParam().name);
  {
    SCOPED_TRACE("software GS");
    GetParam().by_hand(cpu);
  }
  const Outcome gpu = run(ops, ops.size(), start, true);
  {
    SCOPED_TRACE("GPU rasterizer");
    GetParam().by_hand(gpu);
  }
  if (!GetParam().every_team) return;
  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(testing::Message() << "software GS, " << workers << " workers");
    raster_set_threads(workers);
    const Outcome team = run(ops, ops.size(), start, false);
    GetParam().by_hand(team);
    EXPECT_TRUE(team.vram == gpu.vram);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, GpuNamedStream, testing::ValuesIn(kNamed),
                         [](const testing::TestParamInfo<Named>& i) { return std::string(i.param.name); });

}  // namespace gpu_stream
