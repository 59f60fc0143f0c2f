// PLACEHOLDER until the SIF command layer lands: no transfers, no packets.
#include "runtime/iop/sif.h"

u32 sif_dma(u32, u32) { return 0; }
u32 sif_get_reg(u32) { return 0; }
void sif_deliver_packet() {}
