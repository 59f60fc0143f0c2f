// Streams of exact operations (uploads in every format, local-to-local copies, read-backs to the
// host, flat unblended sprites, depth writes) run through the software GS and through the GPU
// rasterizer from the same GS memory: both must give the same GS memory and the same read-back
// bytes. The streams are drawn from seeds, with widths of 0 and 1, rectangles that wrap at 2048,
// the last pages of GS memory, uploads that stop short and uploads that write a word many times.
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

struct Sprite {
  u32 x0, y0, x1, y1, rgba, z;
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
      std::snprintf(s, sizeof s, "sprites fbp %u fbw %u fpsm %02x fbmsk %08x z %u/%02x/%u/%u scissor %u-%u,%u-%u:",
                    op.fbp, op.fbw, op.fpsm, op.fbmsk, op.zbp, op.zpsm, op.ztst, op.zmsk, op.scx0, op.scx1,
                    op.scy0, op.scy1);
      t = s;
      for (const Sprite& p : op.sprites) {
        std::snprintf(s, sizeof s, " [%u,%u..%u,%u %08x z %x]", p.x0, p.y0, p.x1, p.y1, p.rgba, p.z);
        t += s;
      }
      return t;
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
      ops.push_back(k < 40 ? sprites() : k < 75 ? upload() : k < 88 ? copy() : read());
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
    const int n = g_.uni(1, 4);
    for (int i = 0; i < n; ++i) {
      const u32 sizes[] = {1, 2, 8, 32, 64, 100, 128, 192};
      Sprite p;
      p.x0 = g_.chance(60) ? u32(g_.uni(0, 4)) * 32 : u32(g_.uni(0, 400));
      p.y0 = g_.chance(60) ? u32(g_.uni(0, 4)) * 16 : u32(g_.uni(0, 200));
      p.x1 = p.x0 + g_.pick(sizes);
      p.y1 = p.y0 + g_.pick(sizes) / 2 + 1;
      p.rgba = g_.word();
      p.z = g_.word() >> u32(g_.uni(0, 24));
      op.sprites.push_back(p);
    }
    // No buffer may reach its own pages twice around the end of GS memory: the software
    // rasterizer's bands would then meet in an order of their own.
    u32 x1 = 0, y1 = 0;
    for (const Sprite& p : op.sprites) {
      x1 = p.x1 > x1 ? p.x1 : x1;
      y1 = p.y1 > y1 ? p.y1 : y1;
    }
    if (psm_area_end(op.fpsm, op.fbw, x1, y1) >= kBlocks || psm_area_end(op.zpsm, op.fbw, x1, y1) >= kBlocks)
      op.fbw = 1;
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
        attr(0);
        for (const Sprite& p : op.sprites)
          sprite(gstest::vtx(f32(p.x0), f32(p.y0), p.z, p.rgba), gstest::vtx(f32(p.x1), f32(p.y1), p.z, p.rgba));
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

struct Named {
  const char* name;
  std::vector<Op> (*ops)();
  void (*by_hand)(const Outcome&);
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
}

INSTANTIATE_TEST_SUITE_P(Streams, GpuNamedStream, testing::ValuesIn(kNamed),
                         [](const testing::TestParamInfo<Named>& i) { return std::string(i.param.name); });

}  // namespace gpu_stream
