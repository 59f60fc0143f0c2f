// The first group of path controllers the controller set runs (the set, the state block it
// fills, the controller base and the spring and curve steps are guest/paths'): the offset and
// anchor controllers (`OFFCTRL_*`, `ANCHCTRL_*`), the rail controller with its two curves
// (`RAILCTRL_*`, parameters `RAILP_*`), the follow controller (`FOLLOWCTRL_*`) and the
// notification record that hands a script function a vector (`NOTEREC_*`).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// Every controller of the group: a restart makes the next five updates restart frames.
constexpr s32 PCTRL_RESTART_FRAMES = 5;

// OffsetController (144 bytes): the default parameter record it may carry, the countdown, the
// two curves {value, rate} (pull-back distance A, field of view F), the kept look point and its
// velocity.
constexpr u32 OFFCTRL_TABLE = 0x395e90, OFFCTRL_BYTES = 144, OFFCTRL_DEFAULTS = 36;
constexpr u32 OFFCTRL_COUNTDOWN = 92, OFFCTRL_CURVE_A = 96, OFFCTRL_CURVE_F = 104;
constexpr u32 OFFCTRL_LOOK = 112;  // position, then the velocity at +128
// OffsetParams: fov goal, height, distance, pull-back bounds, direction, a word.
constexpr u32 OFFP_FOV = 0, OFFP_HEIGHT = 4, OFFP_DISTANCE = 8, OFFP_PULL_MIN = 12;
constexpr u32 OFFP_PULL_MAX = 16, OFFP_DIRECTION = 20, OFFP_WORD = 32;

// AnchorController (96 bytes).
constexpr u32 ANCHCTRL_TABLE = 0x395ec0, ANCHCTRL_BYTES = 96, ANCHCTRL_COUNTDOWN = 36;
constexpr u32 ANCHCTRL_CURVE_A = 40, ANCHCTRL_CURVE_F = 48, ANCHCTRL_LOOK = 64;
constexpr u32 ANCHCTRL_IDENTITY = 0x389258;

// RailController (1456 bytes): the track and view curves, the countdown, the smoothed track
// parameter (-1 after a restart), the curves and the kept look point.
constexpr u32 RAILCTRL_TABLE = 0x395f50, RAILCTRL_BYTES = 1456, RAILCTRL_TRACK = 48;
constexpr u32 RAILCTRL_VIEW = 720, RAILCTRL_COUNTDOWN = 1392, RAILCTRL_PARAM = 1396;
constexpr u32 RAILCTRL_CURVE_A = 1400, RAILCTRL_CURVE_F = 1408, RAILCTRL_LOOK = 1424;
constexpr u32 RAILCTRL_IDENTITY = 0x3892c8;
// RailParams: two lists of up to 32 points {x, y, z} and up to four zones {end, word}.
constexpr u32 RAILP_TRACK_COUNT = 24, RAILP_TRACK = 28, RAILP_VIEW_COUNT = 412, RAILP_VIEW = 416;
constexpr u32 RAILP_POINT_BYTES = 12, RAILP_POINT_ROOM = 32;
constexpr u32 RAILP_ZONE_COUNT = 800, RAILP_ZONE_ENDS = 804, RAILP_ZONE_WORDS = 820;
constexpr u32 RAILP_ZONE_ROOM = 4;

// FollowController (96 bytes): the countdown, the distance curve and the second curve, the
// smoothed point and its velocity; one blink phase for all of them and the text it blinks.
constexpr u32 FOLLOWCTRL_TABLE = 0x396070, FOLLOWCTRL_BYTES = 96, FOLLOWCTRL_UNUSED = 36;
constexpr u32 FOLLOWCTRL_COUNTDOWN = 40, FOLLOWCTRL_CURVE_A = 44, FOLLOWCTRL_CURVE_F = 52;
constexpr u32 FOLLOWCTRL_SMOOTH = 64;  // position, then the velocity at +80
constexpr u32 FOLLOWCTRL_IDENTITY = 0x3895f0;
constexpr u32 FOLLOWCTRL_BLINK_PHASE = 0x39a1d8, FOLLOWCTRL_TEXT = 0x3895d0;
constexpr s32 FOLLOWCTRL_TEXT_X = 320, FOLLOWCTRL_TEXT_Y = 240;

// The notification record that calls a script function with a vector: its target object, the
// target's script instance and the vector; the function's name.
constexpr u32 NOTEREC_TARGET = 20, NOTEREC_INSTANCE = 24, NOTEREC_VECTOR = 32;
constexpr u32 NOTEREC_FUNCTION = 0x3892b0;

u32 offctrl_ctor(GuestContext& c, u32 ctrl, u32 params);
u32 offctrl_ctor_default(GuestContext& c, u32 ctrl);
void offctrl_restart(GuestContext& c, u32 ctrl);
void offctrl_point(GuestContext& c, u32 out, u32 ctrl, u32 block);
void offctrl_restart_call16(GuestContext& c, u32 ctrl);
u32 offctrl_update(GuestContext& c, u32 ctrl, u32 block);
u32 anchctrl_ctor(GuestContext& c, u32 ctrl, u32 params);
void anchctrl_restart(GuestContext& c, u32 ctrl);
void anchctrl_point(GuestContext& c, u32 out, u32 ctrl, u32 block);
void anchctrl_restart_call16(GuestContext& c, u32 ctrl);
u32 anchctrl_update(GuestContext& c, u32 ctrl, u32 block);
u32 anchctrl_class_id(GuestContext& c);
u32 objref_notify_vector(GuestContext& c, u32 record);
u32 railctrl_ctor(GuestContext& c, u32 ctrl, u32 params);
void railctrl_restart(GuestContext& c, u32 ctrl);
void railctrl_point(GuestContext& c, u32 out, u32 ctrl, u32 block);
void railctrl_restart_call16(GuestContext& c, u32 ctrl);
u32 railctrl_update(GuestContext& c, u32 ctrl, u32 block);
void railctrl_prepare_paths(GuestContext& c, u32 ctrl);
u32 railctrl_zone_word(GuestContext& c, u32 ctrl, u32 block);
u32 railctrl_class_id(GuestContext& c);
u32 followctrl_ctor(GuestContext& c, u32 ctrl, u32 params);
void followctrl_restart(GuestContext& c, u32 ctrl);
void followctrl_restart_call16(GuestContext& c, u32 ctrl);
void followctrl_blink(GuestContext& c, u32 ctrl, u32 block, u32 out_a, u32 out_b);
u32 followctrl_update(GuestContext& c, u32 ctrl, u32 block);
u32 followctrl_class_id(GuestContext& c);

}  // namespace guest
