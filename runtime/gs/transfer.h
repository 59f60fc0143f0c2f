// Image transfers into, within and out of VRAM, and the CLUT loads of indexed textures.
#pragma once
#include <atomic>

#include "runtime/core/types.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/vram.h"

// Starts the transfer that TRXDIR names.
void gs_xfer_start();
// Pixel data of a host-to-local transfer (IMAGE quadwords, HWREG writes).
void gs_xfer_data(const u8* bytes, u32 length);
// Stores one pixel at the transfer position and advances it.
void gs_xfer_pixel(u32 value);
// Forgets the transfer position, the tallies and the VIF1 output FIFO (GS start-up).
void gs_xfer_reset();

// A local-to-host transfer puts the rectangle's pixels, in transfer order and packed at the
// format's size (the last quadword padded with zeros), in the VIF1 output FIFO, where DMA
// channel 1 reads them towards memory. A new local-to-host transfer replaces what is left there.
// Bytes one transfer puts there, at most: the whole of VRAM (4 MiB). A larger rectangle would
// only read pixels again; the game reads less than 1 MiB at a time, the most one DMA transfer
// counts.
constexpr u32 GS_XFER_HOST_LIMIT = 0x400000;
// Moves up to `qwords` quadwords from the FIFO to dst; returns the quadwords moved. Any thread.
u32 gs_xfer_host_take(void* dst, u32 qwords);
// Quadwords waiting in the FIFO.
u32 gs_xfer_host_pending();

// The CLUT load step of a TEX0 write (the merged TEX0 for TEX2); returns the CLUT hash when a
// load happened, else 0.
u64 clut_load(u64 tex0);
// Reads the CLUT entries that tex0 names from VRAM into the CLUT buffers, with the hash and
// generation; returns the hash.
u64 clut_read(u64 tex0);
// FNV-1a 64 of the CLUT buffers (the 32-bit entries, then the 16-bit ones).
u64 clut_buffers_hash();
// The pixel of entry i of a CSM1 CLUT of n entries in its buffer of width 1: 256 entries lie as
// 16 x 16 in the GS's block order (bits 3 and 4 of the index exchanged), 16 as 8 x 2.
inline void clut_csm1_pixel(u32 i, u32 n, u32& x, u32& y) {
  const u32 s = n == 256 ? (i & ~0x18u) | ((i & 8) << 1) | ((i & 16) >> 1) : i;
  x = n == 256 ? s & 15 : s & 7;
  y = n == 256 ? s >> 4 : s >> 3;
}
// The blocks the entries of the CLUT that tex0 names lie in, with the current TEXCLUT: the span
// of their buffer up to the last entry's column and row (psm_area_span).
VramSpan clut_span(u64 tex0);
// RGBA5551 to 32-bit RGBA through the draw state's TEXA (inline: texels are decoded with it one
// by one).
inline u32 c16_to_32(const GsDrawCtx& ctx, u32 v) {
  const u32 r = (v & 0x1F) << 3, g = ((v >> 5) & 0x1F) << 3, b = ((v >> 10) & 0x1F) << 3;
  u32 a;
  if (v & 0x8000)
    a = u32((ctx.texa >> 32) & 0xFF);
  else if (((ctx.texa >> 15) & 1) && (v & 0x7FFF) == 0)
    a = 0;
  else
    a = u32(ctx.texa & 0xFF);
  return r | g << 8 | b << 16 | a << 24;
}

extern std::atomic<u64> gs_image_bytes;  // image bytes accepted (read by the frame statistics)
extern u64 clut_hash;         // FNV-1a of the last loaded CLUT contents
extern u32 clut_generation;   // grows when a load changes the contents; starts at 1
