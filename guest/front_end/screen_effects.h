// Small front-end services: the switchable full-screen tint pass and the task that shakes a game
// object for a while.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- screen tint ----
constexpr u32 TINT_RED = 0x39a1c0, TINT_GREEN = 0x39a1c4, TINT_BLUE = 0x39a1c8, TINT_ENABLE = 0x39a1cc;
constexpr s32 TINT_STRIP = 32;  // pixels per strip

void screen_tint_init(GuestContext& c);
void screen_tint_set_color(GuestContext& c, u32 red, u32 green, u32 blue);
void screen_tint_enable(GuestContext& c, u32 flag);
void screen_tint_pass(GuestContext& c);
void screen_tint_draw(GuestContext& c);

// ---- ShakeTask: a task-pool node (the TaskNode words first, guest/script and guest/startup) ----
constexpr u32 SHK_ELAPSED = 20, SHK_DURATION = 24, SHK_AMPLITUDE = 28, SHK_OFFSET = 32,
              SHK_APPLIED = 48;
constexpr u32 SHAKE_TASK_VT = 0x395c40;
// The TaskNode's first word: kind in the low half, then the remove-requested and in-use bits.
constexpr u32 SHK_KIND_AND_FLAGS = 0x3ffff, SHK_IN_USE = 1u << 17;

u32 shake_task_init(GuestContext& c, u32 node, u32 owner, f32 duration, f32 amplitude);
void shake_task_step(GuestContext& c, u32 node, f32 dt);

}  // namespace guest
