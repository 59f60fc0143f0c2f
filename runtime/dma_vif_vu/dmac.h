// The DMA controller.
#pragma once
#include <atomic>

#include "runtime/core/types.h"

// DMAC interrupt causes raised by finished channels, and their mask (D_STAT).
extern std::atomic<u32> dmac_pending;
extern u32 dmac_mask;
