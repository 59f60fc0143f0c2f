// The edge-hang state: a large object takes hold of a world edge segment that one of its four
// edge probes found, reaches a hang point 7.3 below it (a ballistic jump or a straight move and a
// drop), hangs there and moves sideways along the chain of linked segments. The per-state data
// (`EHANG_*`), the segment record (`ESEG_*`) and the object fields the class reads.
#pragma once
#include "runtime/core/guest.h"

namespace guest {
namespace state_classes_1 {

// EdgeHangData (220 bytes after the common header).
constexpr u32 EHANG_FACING = 12, EHANG_SPEED = 16, EHANG_TURN_RATE = 20, EHANG_TARGET = 32;
constexpr u32 EHANG_GRAB = 48, EHANG_VELOCITY = 64, EHANG_FREE_A = 80, EHANG_FREE_B = 81;
constexpr u32 EHANG_STOPPED_A = 82, EHANG_STOPPED_B = 83, EHANG_LAUNCH = 96, EHANG_LAUNCH_VZ = 104;
constexpr u32 EHANG_LAUNCH_TIME = 112, EHANG_DECEL = 116, EHANG_LAUNCHED = 120;
constexpr u32 EHANG_LAUNCH_START = 124, EHANG_CORNER_DIR = 128, EHANG_NEXT_FACING = 144;
constexpr u32 EHANG_SEG_FACING = 148, EHANG_SEG_LENGTH = 152, EHANG_MARGIN = 156;
constexpr u32 EHANG_SIDE = 160, EHANG_SEARCH = 164, EHANG_EVAL_TIMER = 168;
constexpr u32 EHANG_EVAL_RESULT = 172, EHANG_EVAL_HEADING = 176, EHANG_EVAL_POINT = 192;
constexpr u32 EHANG_IN_PLACE = 208, EHANG_SELECTOR = 212, EHANG_HEADING_OFFSET = 216;
// Flag bits: the approach runs; the straight approach waits for its drop; the drop started.
constexpr u32 EHANG_BIT_APPROACH = 0, EHANG_BIT_WAIT_DROP = 1, EHANG_BIT_DROP = 2;
constexpr f32 EHANG_NO_ANGLE = -100000.0f;  // 0xc7c35000
constexpr f32 EHANG_MARGIN_RESET = 1.4f;    // 0x3fb33333
constexpr f32 EHANG_DROP = 7.3f;            // 0x40e9999a
constexpr s32 EHANG_SIDE_A = 1, EHANG_SIDE_B = 2;

// EdgeSegment: one 64-byte element of a world item's element block.
constexpr u32 ESEG_A = 0, ESEG_B = 16, ESEG_FLAGS = 32, ESEG_LINKED_A = 36, ESEG_LINKED_B = 40;
constexpr u32 ESEG_NEXT_A = 48, ESEG_NEXT_B = 56;
constexpr u32 ESEG_FLAG_A = 0x1, ESEG_FLAG_B = 0x2;

// Sequences and events of the class.
constexpr s32 EHANG_SEQ_JUMP = 161, EHANG_SEQ_STILL = 166, EHANG_SEQ_RIGHT = 167;
constexpr s32 EHANG_SEQ_LEFT = 168, EHANG_SEQ_CLIMB = 171;
constexpr u32 EHANG_EV_FREE_A = 265, EHANG_EV_FREE_B = 266, EHANG_EV_HANGING = 285;
constexpr u32 EHANG_EV_END_A = 218, EHANG_EV_END_B = 219;
constexpr u32 EHANG_QUEUED_KIND = 4, EHANG_QUEUED_ID = 288;

// The object's words the class uses besides the handler library's.
// (+1724 the four edge probes, collision queries whose hit point, segment and hit word are read;
// +1720 the controller: +4 a record with a point at +224, +16 its order, +28 an object; +1744 a
// record with a point at +16.)
constexpr u32 LOBJ_EDGE_SEGMENT = 2336;
constexpr u32 EHANG_PROBE_COUNT = 4, EHANG_COMPONENT_RECORD = 4;
constexpr u32 EHANG_RECORD_POINT = 224, EHANG_QUERY_POINT = 16;
constexpr u32 EHANG_PROBE_POINT = 32, EHANG_PROBE_SEGMENT = 144;
// The neighbour search's query: radius, limit, element mask and the orientation it tests.
constexpr u32 EHQ_RADIUS = 48, EHQ_LIMIT = 56, EHQ_MASK = 80, EHQ_ORIENTATION = 112;

// Game data: the target selector's case table (8 words), the script function the move by the
// pad calls, the class's identity record, the launch's vertical deceleration.
constexpr u32 EHANG_TARGET_CASES = 0x389190, EHANG_TARGET_CASE_COUNT = 8;
constexpr u32 EHANG_MOVE_FUNCTION = 0x389178, EHANG_IDENTITY = 0x3891b0;
constexpr u32 EHANG_DECEL_WORD = 0x39910c;
// The case bodies the table names.
constexpr u32 EHANG_CASE_CURRENT_TARGET = 0x295f94, EHANG_CASE_ATTACHED = 0x295fb0;
constexpr u32 EHANG_CASE_NEAREST_TAG = 0x295fd4, EHANG_CASE_OBJECT_2316 = 0x296004;
constexpr u32 EHANG_CASE_COMPONENT_POINT = 0x296010, EHANG_CASE_LINKED = 0x296034;
constexpr u32 EHANG_CASE_QUERY_POINT = 0x296044, EHANG_CASE_FIRST_ACTIVE = 0x29605c;


}  // namespace state_classes_1

s32 edgehang_enter(GuestContext& c, u32 handler, u32 runner);
s32 edgehang_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 edgehang_frame(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 edgehang_release(GuestContext& c, u32 handler, u32 runner);
u32 edgehang_read_params(GuestContext& c, u32 data, u32 state);
void edgehang_launch(GuestContext& c, u32 handler, u32 runner, u32 target);
void edgehang_link_neighbours(GuestContext& c, u32 handler, u32 runner, f32 to_a, f32 to_b,
                              f32 facing);
u32 edgehang_identity(GuestContext& c);

}  // namespace guest
