// ScreenMarker: the on-screen marker a controlled object carries by value (at its +3184). Each
// frame its tick draws a two-part gauge image at the point the owner supplies (the lower part
// blue by the owner's fraction), shrunk with depth, optionally a direction sprite pointing round
// it, and on the owner's trigger a trail of fading copies from the last steady point.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 SMARK_VTABLE = 0x397f88, SMARK_BASE_VTABLE = 0x395ee8;
constexpr u32 SMARK_TICK_ENTRY = 0x2cf3b0;
// Fields. The pointer is an embedded DirSprite (DSPR_* from +8).
constexpr u32 SMARK_NEXT = 4, SMARK_POINTER = 8, SMARK_X = 48, SMARK_Y = 52, SMARK_OFFSET_X = 56,
              SMARK_OFFSET_Y = 60, SMARK_DEPTH = 64, SMARK_WORD68 = 68, SMARK_F72 = 72,
              SMARK_SIZE_FACTOR = 76, SMARK_IMAGE = 80, SMARK_OWNER = 84, SMARK_LEVEL = 88,
              SMARK_LEVEL_SCALE = 92, SMARK_VISIBLE = 96, SMARK_SHOW_POINTER = 97,
              SMARK_TRIGGER = 98, SMARK_TIMER_ON = 99, SMARK_TIMER = 100, SMARK_STEADY_X = 104,
              SMARK_STEADY_Y = 108, SMARK_SAVED_X = 112, SMARK_SAVED_Y = 116,
              SMARK_SAVED_LEVEL = 120, SMARK_TRAIL_LEVEL = 124, SMARK_TRAIL_FRAMES = 128,
              SMARK_SAVED_DEPTH = 132, SMARK_STEADY_DEPTH = 136, SMARK_BYTES = 140;
// The owner's words the gauge shows (a large object's amount, its maximum, the blue fraction).
constexpr u32 SMARK_OWNER_AMOUNT = 1360, SMARK_OWNER_AMOUNT_MAX = 1364,
              SMARK_OWNER_FRACTION = 1388;
// A corner of the drawing (20 bytes): screen position, texel position, colour bytes.
constexpr u32 SMARK_V_X = 0, SMARK_V_Y = 4, SMARK_V_U = 8, SMARK_V_V = 12, SMARK_V_COLOUR = 16,
              SMARK_V_BYTES = 20;
// Colours, red in the low byte; alpha goes on top.
constexpr u32 SMARK_WHITE = 0xffffff, SMARK_GREEN = 0x00ff00, SMARK_BLUE = 0xff0000;
// The trail: frames after a trigger, its first level, copies drawn.
constexpr s32 SMARK_TRAIL_START_FRAMES = 6, SMARK_TRAIL_START_LEVEL = 80;
constexpr u32 SMARK_TRAIL_COPIES = 10;

u32 smarker_ctor(GuestContext& c, u32 m);
void smarker_set_timer(GuestContext& c, u32 m, u8 on, f32 seconds);
void smarker_tick(GuestContext& c, u32 m, f32 step);
void smarker_draw(GuestContext& c, u32 m);
void smarker_draw_image(GuestContext& c, u32 image, u32 first, u32 second);
void smarker_draw_sprite(GuestContext& c, u32 first, u32 second, u32 surface);

}  // namespace guest
