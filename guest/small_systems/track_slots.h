// The four tracked-object gauges of the HUD (global tick nodes at 0x5c7280, 60 bytes apart): the
// share left of a tracked object, or of a pair, as a frame, a mirrored icon and a red bar. The
// HUD module fills, lays out and fades them; the tick draws.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 TRKS_VTABLE = 0x398100, TRKS_BASE_VTABLE = 0x395ee8;
constexpr u32 TRKS_NEXT = 4, TRKS_X = 8, TRKS_Y = 12, TRKS_FRAME = 16, TRKS_ICON = 20,
              TRKS_FIRST = 24, TRKS_SECOND = 28, TRKS_VISIBLE = 32, TRKS_STYLE = 33,
              TRKS_KIND = 36, TRKS_WORD = 40, TRKS_STILL = 44, TRKS_SHOWN = 48,
              TRKS_OPACITY = 52, TRKS_SCALE = 56, TRKS_BYTES = 60;
constexpr u32 TRKS_OP_RESET = 12;
// Tracked classes and where their values lie.
constexpr u32 TRKS_LOBJ_CLASS = 0x36e900, TRKS_STB1_CLASS = 0x36f718, TRKS_ST50_CLASS = 0x38ce00,
              TRKS_ST09_CLASS = 0x38d0a8;
constexpr u32 TRKS_LOBJ_GAUGE = 1324, TRKS_STB1_GAUGE = 556, TRKS_ST50_OP_GAUGE = 72;
constexpr u32 TRKS_GAUGE_CURRENT = 4, TRKS_GAUGE_MAX = 8;

u32 trackslot_ctor(GuestContext& c, u32 slot);
void trackslot_reset(GuestContext& c, u32 slot);
void trackslot_tick(GuestContext& c, u32 slot, f32 step);

}  // namespace guest
