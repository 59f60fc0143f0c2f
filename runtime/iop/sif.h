// SIF: the EE side of the link to the emulated IOP.
#pragma once
#include "runtime/core/types.h"

// sceSifSetDma: walks `count` 16-byte transfer descriptors at the EE address `descriptors`.
u32 sif_dma(u32 descriptors, u32 count);
// sceSifGetReg.
u32 sif_get_reg(u32 reg);
// The event pump's turn: delivers at most one queued IOP-to-EE packet.
void sif_deliver_packet();
