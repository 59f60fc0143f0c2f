// VIF streams into both units: UNPACK, MPG, MSCAL and the rest, with the microprograms they
// start run by the interpreter (the GS output of XGKICK and DIRECT is only counted).
//
// Input: a list of operations, each a byte (value % 5) and its fields:
//   0 transfer: u8 unit, u16 quadwords (% 1024), the data (a DMA block of its own)
//   1 tag: u8 unit, 16 bytes (a DMA tag sent with TTE: its upper words are two VIF codes)
//   2 code block: u8 unit, u16 offset, u16 length (% 2048), the bytes
//   3 data block: u8 unit, u16 offset, u16 length (% 2048), the bytes
//   4 macro-mode start: u8 unit, u16 instruction index (VCALLMS for VU0, CTC2 CMSAR1 for VU1)
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/core/vu0_macro.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/fuzz/fuzz_support.h"

int fuzz::one_input(const u8* data, size_t size) {
  using fuzz::Input;
  fuzz::runtime_once();
  fuzz::reset_dma_units();
  Input in(data, size);
  std::vector<u8> block;
  while (!in.empty()) {
    const u8 op = in.byte() % 5;
    const int unit = in.byte() & 1;
    const u32 mem_size = unit ? VU1_MEM_SIZE : VU0_MEM_SIZE;
    switch (op) {
      case 0: {
        const u32 qwc = in.half() % 1024;
        block.assign(size_t(qwc) * 16, 0);
        size_t got = 0;
        const u8* bytes = in.bytes(block.size(), &got);
        if (got) std::memcpy(block.data(), bytes, got);
        vu_work_begin();  // as a DMA kick does
        vif_feed(unit, block.data(), qwc, 0);
        break;
      }
      case 1: {
        u8 q[16] = {};
        size_t got = 0;
        std::memcpy(q, in.bytes(16, &got), got);
        vu_work_begin();
        vif_feed(unit, q, 1, 1);
        break;
      }
      case 2:
      case 3: {
        const u32 offset = in.half() % mem_size;
        size_t got = 0;
        const u8* bytes = in.bytes(in.half() % 2048, &got);
        u8* mem = op == 2 ? g_vu_code[unit] : g_vu_data[unit];
        for (size_t i = 0; i < got; ++i) mem[(offset + i) % mem_size] = bytes[i];
        if (op == 2) vu_code_dirty[unit] = true;
        break;
      }
      default: {
        const u32 index = in.half();
        if (unit == 0)
          vu0_start_hook(g_main_context, (index & 0x7fff) * 8);
        else
          vu1_start_hook((index & 0xffff) * 8);
        break;
      }
    }
  }
  return 0;
}
