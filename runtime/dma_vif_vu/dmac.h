// The DMA controller: ten channels, their register blocks and the control registers. Every
// transfer runs to completion inside the CHCR write that starts it. Channel 1 runs either way:
// from memory into VIF1, or from VIF1's output FIFO (GS local-to-host transfers) into memory.
#pragma once
#include <atomic>

#include "runtime/core/types.h"

// DMAC interrupt causes raised by finished channels, and their mask (D_STAT).
extern std::atomic<u32> dmac_pending;
extern u32 dmac_mask;

enum : int {
  DMA_VIF0 = 0,
  DMA_VIF1 = 1,
  DMA_GIF = 2,
  DMA_FROM_IPU = 3,
  DMA_TO_IPU = 4,
  DMA_SIF0 = 5,
  DMA_SIF1 = 6,
  DMA_SIF2 = 7,
  DMA_FROM_SPR = 8,
  DMA_TO_SPR = 9,
  DMA_CHANNELS = 10,
};

struct DmaChannel {
  u32 chcr;
  u32 madr;
  u32 qwc;  // 16 bits used
  u32 tadr;
  u32 asr0;
  u32 asr1;
  u32 sadr;  // scratchpad address, kept & 0x3ff0
};
extern DmaChannel dma_channels[DMA_CHANNELS];

// Quadwords one source chain may move, at most: 64 MiB, twice the whole of guest RAM. A frame's
// display lists move a few MiB; a chain of tags that repeat data (up to 1 MiB each) for ever is
// cut here with a line, as the tag limit alone would let it move a terabyte.
constexpr u32 DMA_KICK_QWORD_LIMIT = 0x400000;

// Quadwords handed to each channel's consumer (plus one per tag sent to a VIF).
struct DmacStats {
  u64 qwords[DMA_CHANNELS];
};
extern DmacStats dmac_stats;

// CHCR fields. DIR (channel 1): set from memory to VIF1, clear from VIF1's output FIFO to
// memory.
constexpr u32 CHCR_DIR = 1u << 0;
constexpr u32 CHCR_MOD_CHAIN = 1u << 2;
constexpr u32 CHCR_ASP_SHIFT = 4;
constexpr u32 CHCR_TTE = 1u << 6;
constexpr u32 CHCR_TIE = 1u << 7;
constexpr u32 CHCR_STR = 1u << 8;

// Control registers and neighbours.
constexpr u32 D_CTRL = 0x1000e000;
constexpr u32 D_STAT = 0x1000e010;
constexpr u32 D_PCR = 0x1000e020;
constexpr u32 D_SQWC = 0x1000e030;
constexpr u32 D_RBSR = 0x1000e040;
constexpr u32 D_RBOR = 0x1000e050;
constexpr u32 D_ENABLER = 0x1000f520;
constexpr u32 D_ENABLEW = 0x1000f590;
constexpr u32 DMAC_GS_PRIV_BEGIN = 0x12000000;
constexpr u32 DMAC_GS_PRIV_END = 0x12002000;

// Guest address of channel n's register block.
u32 dma_channel_base(int channel);

// Resets the controller, both VIFs and both VU units and registers the I/O handlers. Start-up calls it once.
void dmac_init();

// Register file. Reads return true when the address is served, with the 64-bit register that
// holds it (the caller shifts for the byte offset).
bool dmac_reg_read(u32 address, u64* out);
bool dmac_reg_read64(u32 address, u64* out);
bool dmac_reg_write(u32 address, u64 value);
// One quadword stored to a FIFO window of VIF0, VIF1 or the GIF.
bool dmac_fifo_write(u32 address, const void* qword);

void dmac_transfer(int channel);
// Returns the quadwords really moved (guest counts are clipped at the end of their region).
u32 dmac_normal_copy(int channel, u32 address, u32 qwc);
void dmac_feed(int channel, const void* source, u32 qwc, int is_tag);

// Host pointer for a DMA address (bit 31: scratchpad), and the quadwords that remain in its
// region from there.
u8* dmac_resolve(u32 address, u32* qwords_left);
