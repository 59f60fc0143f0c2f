// Effect renderers and small modules: the tube renderer and the precipitation effect (VU1
// microprograms fed from VIF packets), the depth fog and its palette, the full-screen colour
// filter and capture cross-fade, the world data page map, and the small modules (cell and
// grouped-table resources, world draw entries, model light parameters, the timed transition of
// module l's parameters, the engine hook routines and the fade-toggle record).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- full-screen colour filter (one byte used in each word slot) ----
constexpr u32 FXR_FILTER_RED = 0x39a0e8, FXR_FILTER_GREEN = 0x39a0ec, FXR_FILTER_BLUE = 0x39a0f0;
constexpr u32 FXR_FILTER_ENABLE = 0x39a0f4, FXR_FILTER_OVERRIDE = 0x39a0f8;
constexpr u32 FXR_OVERRIDE_RED = 0x39a0fc, FXR_OVERRIDE_GREEN = 0x39a100;
constexpr u32 FXR_OVERRIDE_BLUE = 0x39a104;

void fxr_overlay_color_set(GuestContext& c, u32 enable, u32 red, u32 green, u32 blue);

}  // namespace guest
