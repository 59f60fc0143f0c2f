// Guest addresses the engine services share: the pad device and the DMA packet contexts.
#pragma once
#include "runtime/core/guest.h"

namespace guest::system_support {

// The pad device, and the words holding the addresses of the DMA packet contexts of channel 1
// (VIF1) and channel 2 (GIF). A packet context's slot +8 takes a setting word, slot +12 returns it.
constexpr u32 PAD_DEVICE = 0x3ce450;
constexpr u32 DMAPKT_VIF1_CONTEXT = 0x399ab0;
constexpr u32 DMAPKT_GIF_CONTEXT = 0x399ab4;
constexpr u32 DMAPKT_OP_SET = 8, DMAPKT_OP_GET = 12;

}  // namespace guest::system_support
