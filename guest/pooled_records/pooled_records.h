// Pooled records and lookup modules: the task pool whose per-frame tasks follow sounds, animate
// objects and call scripts, with the task classes of those modules. Record layouts are field
// offsets; every function is also a guest entry.
#pragma once
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "runtime/core/guest.h"

namespace guest {

// TaskNode words: kind, flags, next and owner (and task_node_begin, the base construction) come
// with the object core; the pending link, the table of virtual operations and the remove bit
// with the start-up's task classes.
using startup::TASK_PENDING;
using startup::TASK_REMOVE;
using startup::TASK_SLOT_STEP;
using startup::TASK_VTABLE;

// ---- Task pool statics ----
constexpr u32 TASK_POOL_BASE = 0x399eac, TASK_POOL_COUNT = 0x399eb0, TASK_POOL_STRIDE = 0x399eb4;
constexpr u32 TASK_WALKING = 0x399eb8, TASK_ACTIVE_HEAD = 0x399ebc;
constexpr u32 TASK_PENDING_ADD = 0x399ec0, TASK_PENDING_REMOVE = 0x399ec4;

// ---- TimedTask ----
constexpr u32 TASK_ELAPSED = 20, TASK_DELAY = 24;
constexpr u32 TASK_SLOT_START = 12;
constexpr u32 TASK_VT_TIMED = 0x393818;

// GameObject fields the tasks use.
constexpr u32 OBJ_POSITION = 112, OBJ_OWN_TASKS = 168, OBJ_OWN_TASK_FLAG = 172;

// ---- ScriptCallTask (kind 13, 40 bytes) ----
constexpr u16 TASK_KIND_SCRIPT_CALL = 13;
constexpr u32 TASK_VT_SCRIPT_CALL = 0x395810;
constexpr u32 STASK_NAME = 28, STASK_INSTANCE = 32, STASK_ARG = 36, STASK_BYTES = 40;

// ---- SoundFollowTask (kind 12, 64 bytes) and SoundLineTask (kind 16, 192 bytes) ----
constexpr u16 TASK_KIND_SOUND_FOLLOW = 12, TASK_KIND_SOUND_LINE = 16;
constexpr u32 TASK_VT_SOUND_FOLLOW = 0x395830, TASK_VT_SOUND_LINE = 0x395820;
constexpr u32 SFT_POSITION = 32, SFT_HANDLE = 48, SFT_END_WHEN_DONE = 52, SFT_ENDED = 53;
constexpr u32 SFT_BYTES = 64;
constexpr u32 SLT_POINTS = 32, SLT_POSITION = 160, SLT_COUNT = 176, SLT_HANDLE = 180;
constexpr u32 SLT_BYTES = 192, SLT_MAX_POINTS = 8;

// ---- Drift module ----
constexpr u32 DRIFT_STRENGTH = 0x399de0, DRIFT_PERIOD = 0x399de4, DRIFT_TIMER = 0x399de8;
constexpr u32 DRIFT_ENABLED = 0x399dec, DRIFT_BASE = 0x50ee50, DRIFT_TARGET = 0x50ee60;
constexpr u32 DRIFT_VARIATION = 0x50ee70, DRIFT_CURRENT = 0x50ee80;
constexpr u32 DRIFT_POINT = 0x50ee90, DRIFT_GRID = 0x50eef0;
// DriftPoint (96 bytes), DriftGrid (80 bytes) and a grid cell (24 bytes).
constexpr u32 DPT_POSITION = 16, DPT_VELOCITY = 64, DPT_ACTIVE = 80;
constexpr u32 DGR_EXTENT = 32, DGR_SPACING = 44, DGR_COUNTS = 56, DGR_CELLS = 68;
constexpr u32 DGR_GENERATION = 72, DGR_ACTIVE = 76;
constexpr u32 DCELL_CLOSED = 0, DCELL_GENERATION = 4, DCELL_SNAPSHOT = 8, DCELL_VALUE = 12;
constexpr u32 DCELL_RATE = 16, DCELL_DIVISOR = 20, DCELL_BYTES = 24;

// ---- Task pool ----
void rec_task_pool_init(GuestContext& c, u32 count, u32 size);
u32 rec_task_alloc(GuestContext& c, u32 size);
void rec_task_attach(GuestContext& c, u32 node, u32 owner);
void rec_task_detach(GuestContext& c, u32 node);
u32 rec_task_find(GuestContext& c, u32 owner, u32 kind, u32 out);
void rec_task_detach_owner(GuestContext& c, u32 owner);
void rec_task_step_all(GuestContext& c, f32 dt);
void rec_task_walk_begin(GuestContext& c);
void rec_task_walk_end(GuestContext& c);
u32 rec_task_script_init(GuestContext& c, u32 rec, u32 name, u32 instance);
u32 rec_task_script_init_delayed(GuestContext& c, u32 rec, u32 name, u32 instance, f32 delay);
void rec_task_script_set_arg(GuestContext& c, u32 rec, u32 object);
void rec_task_script_step(GuestContext& c, u32 rec, f32 dt);
void rec_task_script_fire(GuestContext& c, u32 rec);

// ---- Sound tasks ----
u32 rec_task_sound_start(GuestContext& c, u32 owner, u32 bank, u32 event, u32 end_when_done);
void rec_task_sound_step(GuestContext& c, u32 node, f32 dt);
void rec_task_sound_end(GuestContext& c, u32 node);
u32 rec_task_line_sound_start(GuestContext& c, u32 owner, u32 bank, u32 event, u32 count,
                              u32 points);
void rec_task_line_sound_step(GuestContext& c, u32 node, f32 dt);
void rec_task_line_sound_end(GuestContext& c, u32 node);

// ---- Drift module ----
void drift_init(GuestContext& c);
void drift_update(GuestContext& c, f32 dt);
void drift_set_direction(GuestContext& c, f32 strength, f32 x, f32 y, f32 z);
void drift_set_variation(GuestContext& c, f32 period, f32 x, f32 y, f32 z);
void drift_point_init(GuestContext& c, u32 rec);
void drift_point_step(GuestContext& c, u32 rec, f32 dt);
void drift_grid_init(GuestContext& c, u32 rec);
void drift_grid_step(GuestContext& c, u32 rec, f32 dt);

inline void rec_task_set_remove(u32 node) {
  mem_store8(node + TASK_FLAGS, mem_load8(node + TASK_FLAGS) | TASK_REMOVE);
}

}  // namespace guest
