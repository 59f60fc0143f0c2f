// Track markers: ScriptType42, a scriptable object at a key time along a ScriptType39 path (the
// path keeps its markers in a list sorted by key time and calls the enabled ones as a mover
// passes them), ScriptType43, which then hands a script request to the task module with the
// mover's script instance, and ScriptType44, whose mode picks a script call, a timed script call
// or a switch of the mover onto other paths.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- ScriptType42: the marker base (224 bytes) ----
constexpr u32 ST42_VTABLE = 0x398020, ST42_CLASS = 0x38c438, ST42_CLASS_NAME = 0x38c440,
              ST42_INVOKERS = 0x398008, ST42_MEMBERS = 0x364470, ST42_METHOD_NAME = 0x38c458;
constexpr u32 ST42_NEXT = 208, ST42_KEY_TIME = 212, ST42_BYTES = 224;

u32 st42_ctor(GuestContext& c, u32 object);
void st42_set_position_param(GuestContext& c, u32 object);
void st42_bind_natives(GuestContext& c);

// ---- ScriptType43: the request marker (240 bytes) ----
// +224/+228 is the request pair the task module takes: the script request, then the instance
// handed to its call (the last mover's).
constexpr u32 ST43_VTABLE = 0x397fb0, ST43_CLASS = 0x38c400, ST43_CLASS_NAME = 0x38c410,
              ST43_INVOKERS = 0x397f98, ST43_MEMBERS = 0x364460, ST43_METHOD_NAME = 0x38c430;
constexpr u32 ST43_REQUEST = 224, ST43_INSTANCE = 228, ST43_BYTES = 240;

u32 st43_ctor(GuestContext& c, u32 object);
void st43_on_passed(GuestContext& c, u32 marker, u32 mover, u32 track);
void st43_setup(GuestContext& c, u32 object);
void st43_bind_natives(GuestContext& c);

// ---- ScriptType44: the mode marker (256 bytes) ----
// Mode 0 calls its script function 0x38c468 with the path when passed; mode 1 calls 0x38c470
// when the path's window reaches its key time less a lead; modes 2 and 3 put a passing mover on
// another path (2: by the screen half it is in) and relay the windows to those paths.
constexpr u32 ST44_VTABLE = 0x398090, ST44_CLASS = 0x38c460, ST44_CLASS_NAME = 0x38c480,
              ST44_INVOKERS = 0x398078, ST44_MEMBERS = 0x364480;
constexpr u32 ST44_METHOD_COUNT = 6;
constexpr u32 ST44_METHOD_NAMES[ST44_METHOD_COUNT] = {0x38c4a0, 0x38c4b0, 0x38c4d0,
                                                      0x38c4f0, 0x38c510, 0x38c530};
constexpr u32 ST44_FN_PASSED = 0x38c468, ST44_FN_WINDOW = 0x38c470;
constexpr u32 ST44_MODE = 224, ST44_LEAD = 228, ST44_OFFSET = 232, ST44_TRACK_LEFT = 236,
              ST44_TRACK_RIGHT = 240, ST44_TRACK = 244, ST44_SPARE = 248, ST44_BYTES = 256;
constexpr s32 ST44_MODE_CALL = 0, ST44_MODE_TIMED = 1, ST44_MODE_FORK = 2, ST44_MODE_SWITCH = 3;
// The mover's ride operation (mover, path, 1, 0.0) and its companion (a large object's word).
constexpr u32 ST44_MOVER_SLOT_RIDE = 420, ST44_MOVER_COMPANION = 2264;
constexpr u32 ST44_FORK_CUE = 53;
constexpr s32 ST44_RELAY_DEPTH = 3;  // linked paths see windows this many levels deep

u32 st44_ctor(GuestContext& c, u32 object);
void st44_on_passed(GuestContext& c, u32 marker, u32 mover, u32 track);
void st44_on_window(GuestContext& c, u32 marker, u32 depth, f32 from, f32 to);
u32 st44_is_switch_mode(GuestContext& c, u32 marker);
void st44_set_mode_call(GuestContext& c, u32 object);
void st44_set_mode_timed(GuestContext& c, u32 object);
void st44_set_mode_fork(GuestContext& c, u32 object);
void st44_set_mode_switch(GuestContext& c, u32 object);
void st44_attach_track(GuestContext& c, u32 object);
void st44_bind_natives(GuestContext& c);

}  // namespace guest
