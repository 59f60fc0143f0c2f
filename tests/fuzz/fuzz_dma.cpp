// DMA chains: guest RAM and scratchpad images, DMAC, VIF and GIF register stores, FIFO stores and
// channel kicks. VIF chains reach the real VIFs and units (their GS output is only counted); GIF
// chains reach the real PATH3 hold and the GS.
//
// Input: a list of operations, each a byte (value % 6) and its fields:
//   0 RAM block: u32 address (low 2 MiB), u16 length (% 4096), the bytes
//   1 scratchpad block: u16 offset, u16 length (% 4096), the bytes
//   2 register store: u8 (bit 0: GS privileged block), u16 offset, u64 value
//   3 kick: u8 channel (% 10), u16 CHCR, u32 MADR, u16 QWC, u32 TADR
//   4 FIFO store: u8 (% 3: VIF0, VIF1, GIF), 16 bytes
//   5 GIF_MODE store: u8 (M3R in bit 0)
// The page at address 0 is not watched: every access here is the input's own.
#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/gs/raster.h"
#include "tests/fuzz/fuzz_support.h"

int fuzz::one_input(const u8* data, size_t size) {
  using fuzz::Input;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  fuzz::reset_dma_units();
  Input in(data, size);
  // No game code runs here: the blocks the input plants and the transfers its own register
  // stores start are the target's, wherever in RAM the input puts them.
  const NullPageQuiet quiet;
  while (!in.empty()) {
    switch (in.byte() % 6) {
      case 0: {
        const u32 address = in.word() & fuzz::LOW_RAM_MASK;
        size_t got = 0;
        const u8* bytes = in.bytes(in.half() % 4096, &got);
        mem_write_block(address, bytes, got);
        break;
      }
      case 1: {
        const u32 offset = in.half() & (SPR_SIZE - 1);
        size_t got = 0;
        const u8* bytes = in.bytes(in.half() % 4096, &got);
        mem_write_block(0x70000000 + offset, bytes, got);
        break;
      }
      case 2: {
        const u8 which = in.byte();
        const u16 offset = in.half();
        const u64 value = in.dword();
        if (which & 1)
          mem_store64(0x12000000 | (offset & 0x1ff8), value);
        else
          mem_store32(0x10000000 | (offset & 0xfff0), u32(value));
        break;
      }
      case 3: {
        const int channel = in.byte() % DMA_CHANNELS;
        const u32 chcr = in.half(), madr = in.word(), qwc = in.half(), tadr = in.word();
        const u32 base = dma_channel_base(channel);
        mem_store32(D_CTRL, 1);
        mem_store32(base + 0x10, madr);
        mem_store32(base + 0x20, qwc);
        mem_store32(base + 0x30, tadr);
        mem_store32(base, chcr | CHCR_STR);
        break;
      }
      case 4: {
        static const u32 windows[3] = {0x10004000, 0x10005000, 0x10006000};
        const u32 address = windows[in.byte() % 3];
        u8 q[16] = {};
        size_t got = 0;
        std::memcpy(q, in.bytes(16, &got), got);
        mem_store128(address, q);
        break;
      }
      default:
        mem_store32(0x10003010, in.byte() & 1);
        break;
    }
  }
  gs_batch_flush();
  return 0;
}
