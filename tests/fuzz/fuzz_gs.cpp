// GIF packets into the GS: all three paths, the PATH3 masks and hold, the privileged registers
// and the vertical blank's read-out, drawn by the software rasterizer (synchronous, one worker).
//
// Input: a list of operations, each a byte (value % 8) and its fields:
//   0 submit: u8 path (% 3 + 1), u16 quadwords (% 2048), the data
//   1 PATH3 write: u16 quadwords (% 2048), the data
//   2 GIF_MODE M3R: u8 (bit 0)
//   3 VIF1 MSKPATH3: u8 (bit 0)
//   4 PATH3 release
//   5 privileged register store: u16 offset, u64 value
//   6 privileged register load: u16 offset
//   7 draw what is queued and run a vertical blank's display work
#include <vector>

#include "runtime/gs/display.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/texture.h"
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

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  gs_init();
  tex_cache_reset();
  std::memset(g_vram, 0, VRAM_BYTES);
  fuzz::Input in(data, size);
  while (!in.empty()) {
    switch (in.byte() % 8) {
      case 0: {
        const int path = in.byte() % 3 + 1;
        const u32 n = in.half() % 2048;
        const std::vector<u8> q = quadwords(in, n);
        gif_submit(path, q.data(), n);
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
      default:
        gs_batch_flush();
        gs_vsync();
        gs_display_service();
        break;
    }
  }
  gs_batch_flush();
  return 0;
}
