// GIF packets into the GS: all three paths, the PATH3 masks and hold, the privileged registers
// and the vertical blank's read-out, drawn by the software rasterizer (synchronous). Each input
// is played three times, by one worker, by a team of four behind the deepest queue of batches,
// and by one worker with every submission taken a quadword at a time and the pending batch
// drawn after each: the GS memory, what local-to-host transfers read back and the pictures read
// out must be equal (a difference aborts), as the GS thread waits for exactly the batches that
// touch what it reads or writes, and what it writes after a primitive lands after it.
//
// Input: a list of operations, each a byte (value % 8) and its fields:
//   0 submit: u8 path (% 3 + 1), u16 quadwords (% 2048), the data
//   1 PATH3 write: u16 quadwords (% 2048), the data
//   2 GIF_MODE M3R: u8 (bit 0)
//   3 VIF1 MSKPATH3: u8 (bit 0)
//   4 PATH3 release
//   5 privileged register store: u16 offset, u64 value
//   6 privileged register load: u16 offset
//   7 a vertical blank's display work (the read-out waits for what draws the shown rectangle)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/gs/display.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs/vram.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<u8> quadwords(fuzz::Input& in, u32 count) {
  std::vector<u8> q(size_t(count) * 16, 0);
  size_t got = 0;
  const u8* bytes = in.bytes(q.size(), &got);
  if (got) std::memcpy(q.data(), bytes, got);
  return q;
}

// What one play of an input leaves: the GS memory, and FNV-1a hashes of every byte that
// local-to-host transfers put in the VIF1 output FIFO and of every picture read out.
struct Play {
  std::vector<u32> vram;
  u64 readback = 0xcbf29ce484222325ull, pictures = 0xcbf29ce484222325ull;
};

void hash_into(u64& h, const void* data, size_t n) {
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
}

// The FIFO's contents, taken (a later local-to-host transfer replaces them).
void take_readback(Play& play) {
  u8 q[16 * 64];
  while (const u32 n = gs_xfer_host_take(q, 64)) hash_into(play.readback, q, size_t(n) * 16);
}

// in_order: each submission's quadwords go in one at a time, the pending batch handed over and
// drawn after each, so that every primitive is drawn before what follows it in GS order.
Play play(const u8* data, size_t size, int workers, int depth, bool in_order = false) {
  raster_set_threads(workers);
  raster_set_queue_depth(depth);
  gs_init();
  tex_cache_reset();
  std::memset(g_vram, 0, VRAM_BYTES);
  Play out;
  fuzz::Input in(data, size);
  while (!in.empty()) {
    switch (in.byte() % 8) {
      case 0: {
        const int path = in.byte() % 3 + 1;
        const u32 n = in.half() % 2048;
        const std::vector<u8> q = quadwords(in, n);
        if (!in_order) {
          gif_submit(path, q.data(), n);
          break;
        }
        for (u32 i = 0; i < n; ++i) {
          gif_submit(path, &q[size_t(i) * 16], 1);
          gs_batch_flush();
        }
        break;
      }
      case 1: {
        const u32 n = in.half() % 2048;
        const std::vector<u8> q = quadwords(in, n);
        gif_path3_write(q.data(), n);
        break;
      }
      case 2: gif_set_m3r(in.byte() & 1); break;
      case 3: gif_set_mskpath3(in.byte() & 1); break;
      case 4: gif_path3_release(); break;
      case 5: {
        const u32 offset = in.half() & 0x1ff0;
        gs_priv_write(0x12000000 | offset, in.dword());
        break;
      }
      case 6: (void)gs_priv_read(0x12000000 | (in.half() & 0x1ff0)); break;
      default: {
        gs_vsync();
        gs_display_service();
        const int size_of[2] = {display_width, display_height};
        hash_into(out.pictures, size_of, sizeof size_of);
        hash_into(out.pictures, display_pixels, size_t(display_width) * size_t(display_height) * 4);
        break;
      }
    }
    take_readback(out);
  }
  gs_batch_flush();
  take_readback(out);
  out.vram.assign(g_vram, g_vram + VRAM_WORDS);
  return out;
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  const Play alone = play(data, size, 1, 1);
  const Play team = play(data, size, 4, RASTER_QUEUE_MAX);
  const Play ordered = play(data, size, 1, 1, true);
  const auto expect_equal = [&alone](const Play& other, const char* what) {
    size_t differ = 0;
    for (u32 i = 0; i < VRAM_WORDS; ++i) differ += alone.vram[i] != other.vram[i];
    if (differ || alone.readback != other.readback || alone.pictures != other.pictures) {
      std::fprintf(stderr, "[fuzz] %s differs from one worker: %zu words of GS memory, read-back %s, pictures %s\n",
                   what, differ, alone.readback == other.readback ? "equal" : "differs",
                   alone.pictures == other.pictures ? "equal" : "differ");
      std::abort();
    }
  };
  expect_equal(team, "a team of four");
  expect_equal(ordered, "drawing each primitive before what follows it");
  return 0;
}
