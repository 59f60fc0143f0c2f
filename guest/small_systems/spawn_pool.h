// The spawn pool: 32 pickups built at level start, each held by a 16-byte wrapper that sits on
// the free or the active list; an emission sets free ones up around a source for a controlled
// object and puts them in the global object list, and the frame pass takes back those done.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 SPOOL_ACTIVE = 0x5ca0c0, SPOOL_FREE = 0x5ca0d0, SPOOL_OBJECTS = 0x5ca0e0,
              SPOOL_ACTIVE_COUNT = 0x39a2a0, SPOOL_NAME_FORMAT = 0x38b6e8;
constexpr u32 SPOOL_COUNT = 32, SPOOL_OBJECT_BYTES = 272;
// A wrapper: its list link (linked flag, next, prev) and the pooled object.
constexpr u32 SPW_NEXT = 4, SPW_OBJECT = 12, SPW_BYTES = 16;
// The pooled pickup (guest/state_classes_2, the homing pickup): its done byte.
constexpr u32 SPOOL_DONE = 204;

void spawnpool_start(GuestContext& c);
void spawnpool_reset_lists(GuestContext& c);
void spawnpool_frame(GuestContext& c);
void spawnpool_emit(GuestContext& c, u32 first, u32 source, s32 count, u32 third, u32 fourth,
                    u32 fifth, f32 value);
void spawnpool_add(GuestContext& c, u32 object);
u32 spawnpool_take(GuestContext& c);
void spawnpool_release(GuestContext& c, u32 wrapper);

}  // namespace guest
