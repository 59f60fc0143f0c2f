// What the engine services need of code not translated yet: guest entry addresses.
#pragma once
#include "runtime/core/guest.h"

namespace guest::system_support {

// Console library routines called by guest entry address.
constexpr u32 OS_INTC_ENABLE = 0x109e28;
constexpr u32 OS_INTR_DISABLE = 0x1133a0;
constexpr u32 OS_INTR_ENABLE = 0x1133f0;
constexpr u32 DRAW2D_FADE_RECT = 0x1bf8a0;

// Engine and game routines that more than one of these services call, by guest entry address
// until they are translated.
constexpr u32 DISP_MODE_APPLY = 0x1bda80;
constexpr u32 DISP_CLIP_RESET = 0x1bf430;
constexpr u32 DISP_WAIT_PACKETS = 0x1be0b0;
constexpr u32 LOG_LAYOUT = 0x1b9380;
constexpr u32 PAD_UPDATE = 0x1c29b0;
constexpr u32 SYS_VAR_FIND = 0x1b8cb0;

// The pad device, and the words holding the addresses of the DMA packet contexts of channel 1
// (VIF1) and channel 2 (GIF). A packet context's slot +8 takes a setting word, slot +12 returns it.
constexpr u32 PAD_DEVICE = 0x3ce450;
constexpr u32 DMAPKT_VIF1_CONTEXT = 0x399ab0;
constexpr u32 DMAPKT_GIF_CONTEXT = 0x399ab4;
constexpr u32 DMAPKT_OP_SET = 8, DMAPKT_OP_GET = 12;

}  // namespace guest::system_support
