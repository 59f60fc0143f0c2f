// The DMAC and VIF reach the GIF and the GS privileged registers through this table, so that
// tests can record what is handed over. It starts out pointing at the GIF's own functions.
#pragma once
#include "runtime/core/types.h"

struct GifLink {
  u32 (*submit)(int path, const void* qwords, u32 count);
  void (*path2_push)(const void* qword);
  void (*path2_flush)();
  void (*path3_write)(const void* qwords, u32 count);
  void (*path3_release)();
  void (*set_mskpath3)(u32 bit);
  void (*priv_write)(u32 address, u64 value);
  u64 (*priv_read)(u32 address);
  // The VIF1 output FIFO read towards memory: quadwords moved to dst, at most `qwords`.
  u32 (*fifo_read)(void* dst, u32 qwords);
};
extern GifLink gif_link;

// Points every entry back at the GIF's functions.
void gif_link_reset();
