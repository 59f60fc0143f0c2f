// PLACEHOLDER until the DMA controller lands: no channel ever finishes.
#include "runtime/dma_vif_vu/dmac.h"

std::atomic<u32> dmac_pending{0};
u32 dmac_mask = 0;
