// ScriptType11: a large object with a damage phase of its own (events dropped, damage taken from
// a separate pool of hit points, renderer module c drawn from the object) and up to five effects
// it spawns stacked above itself. Fields are named offsets; class data is read where it lies.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 ST11_CLASS = 0x38af60, ST11_VTABLE = 0x397450, ST11_CLASS_NAME = 0x38af68,
              ST11_INVOKERS = 0x397440, ST11_MEMBERS = 0x363f60;
constexpr u32 ST11_METHOD_NAMES[20] = {0x38af80, 0x38af98, 0x38afb0, 0x38afd0, 0x38afe8,
                                       0x38aff8, 0x38b008, 0x38b018, 0x38b028, 0x38b038,
                                       0x38b048, 0x38b058, 0x38b070, 0x38b080, 0x38b0a0,
                                       0x38b0c0, 0x38b0e0, 0x38b100, 0x38b120, 0x38b140};
constexpr u32 ST11_BYTE2368 = 2368, ST11_SPAWNED = 2369, ST11_PHASE = 2370, ST11_EFFECTS = 2372,
              ST11_PHASE_POINTS = 2392, ST11_BYTES = 2400;
constexpr u32 ST11_EFFECT_COUNT = 5;
constexpr s32 ST11_PHASE_START_POINTS = 1500;
// Damage: the flag that applies the definition's factor and that factor; the hit record's
// multiplier; the operations asked (halving query, controlled object's factor, raise event) and
// the code the object sends itself when the phase's points run out.
constexpr u32 ST11_FLAG_DEF_FACTOR = 0x100000, ST11_DEF_FACTOR = 480, ST11_HIT_MULTIPLIER = 120;
constexpr u32 ST11_SLOT_HALVES = 404, ST11_SLOT_FACTOR = 508, ST11_SLOT_RAISE = 216;
constexpr u32 ST11_PHASE_OVER_CODE = 234;
// Classes tested for the attacker.
constexpr u32 ST11_LARGE_CLASS = 0x36e900, ST11_KIND_CLASS = 0x36f448;
// The linked object's table and the key of the renderer's source in it.
constexpr u32 ST11_LINKED = 1748, ST11_LINKED_TABLE = 220;
constexpr s32 ST11_SOURCE_KEY = 210;
// The game's small-data floats of the drawing set-up: the origin's height, the start's two
// values, the four envelopes and the overlay times.
constexpr u32 ST11_ORIGIN_HEIGHT = 0x399438, ST11_START_A = 0x399430, ST11_START_B = 0x399434;
constexpr u32 ST11_ENV_SPEED[4] = {0x39a284, 0x39943c, 0x39a288, 0x399440};
constexpr u32 ST11_ENV_AMPLITUDE[4] = {0x39a28c, 0x399444, 0x39a290, 0x399448};
constexpr u32 ST11_ENV_SIZE[4] = {0x39944c, 0x399450, 0x399454, 0x399458};
constexpr u32 ST11_ENV_SHIFT[4] = {0x39a294, 0x39945c, 0x39a298, 0x399460};
constexpr u32 ST11_OVERLAY_TIMES[2] = {0x39a29c, 0x399464};
// The camera director's two points whose sum the effects turn toward.
constexpr u32 ST11_DIRECTOR_POINT_A = 1984, ST11_DIRECTOR_POINT_B = 3728;
constexpr u32 ST11_MAX_HANDLES = 2;  // the large object's model handles the sync pushes
// The event handler override's entry: the class's table holds it in the slot of the large
// object's own handler, which the large object's table holds in the same slot.
constexpr u32 ST11_HANDLE_EVENT_ENTRY = 0x2c48c0;

u32 st11_ctor(GuestContext& c, u32 object);
// Outside the phase the event goes on to the large object's own handler; inside it is dropped.
void st11_handle_event(GuestContext& c, u32 object, u32 event);
s32 st11_apply_damage(GuestContext& c, u32 object, u32 source, u32 hit, s32 amount, u32 flags);
void st11_spawn_effects(GuestContext& c, u32 object);
void st11_stop_effects(GuestContext& c, u32 object);
void st11_phase_start(GuestContext& c, u32 object);
void st11_phase_end(GuestContext& c, u32 object);
// The large object's per-frame velocity estimate, then (while the phase is on) the phase
// drawing's origin and axis moved to the object's current place.
void st11_clamp_distance(GuestContext& c, u32 object, f32 step);
void st11_sync_transform(GuestContext& c, u32 object);
void st11_bind_natives(GuestContext& c);

}  // namespace guest
