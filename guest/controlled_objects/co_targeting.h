// Targeting of a controlled object: taking objects off its extra candidate list and answering
// the target notices other objects send it, the line-of-sight and view-cone tests, and the
// screen markers that follow its target (pinned to the safe rectangle's edge, with a direction
// toward it, when the target lies off screen or behind the camera).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- MarkerNode (160 bytes) fields the marker update writes ----
constexpr u32 MNODE_DIRECTION = 16, MNODE_SCREEN = 52, MNODE_TARGET_POINT = 64, MNODE_SPIN = 80;
constexpr u32 MNODE_SCALE = 84, MNODE_DISTANCE = 96, MNODE_LEVEL = 104, MNODE_UNSEEN = 116;
constexpr u32 MNODE_VISIBLE = 117, MNODE_OFF_SCREEN = 118, MNODE_FLAG = 119;
// ---- AimMarker (144 bytes) fields ----
constexpr u32 AIMM_DIRECTION = 12, AIMM_SCREEN = 48, AIMM_DISTANCE = 64, AIMM_SCALE = 76;
constexpr u32 AIMM_VISIBLE = 96, AIMM_PINNED = 97, AIMM_FLAG = 98;
// ---- MarkerDesc (36 bytes, on the stack of the marker update) ----
constexpr u32 MDESC_FLAG = 0, MDESC_AWAY = 1, MDESC_DISTANCE = 4, MDESC_BLEND = 8;
constexpr u32 MDESC_BLEND_TIME = 12, MDESC_SCREEN = 16, MDESC_POINT = 20, MDESC_DIRECTION = 24;
constexpr u32 MDESC_ORIGIN = 28, MDESC_VIEW = 32, MDESC_BYTES = 36;

// ---- Target notices (message code 23) a controlled object answers ----
constexpr u32 CO_NOTICE_WITHDRAWN = 0, CO_NOTICE_RELEASED = 2, CO_NOTICE_SWITCH = 3;
constexpr u32 CO_NOTICE_DROP = 4;
constexpr u32 CO_EVENT_TARGET_SWITCHED = 180, CO_EXTRA_MAX = 32;

// ---- Game data and classes ----
// The name whose part objects block a line of sight is game data whose place in the executable
// is not located: it is taken from the engine's configuration file, the text of the variable
// CO_LOS_BLOCKING_VAR (its hash taken afresh at each test). Without it no part blocks.
inline constexpr char CO_LOS_BLOCKING_VAR[] = "los_blocking_name";
constexpr u32 CO_PART_OBJECT_CLASS = 0x36fb38, CO_STB1_CLASS = 0x36f718;
constexpr u32 CO_HEIGHT_TARGET_CLASS = 0x36e6a0;

// ---- Operations ----
void cobj_extra_remove(GuestContext& c, u32 self, u32 object);
u32 cobj_handle_message(GuestContext& c, u32 self, u32 message);
s32 los_clear(GuestContext& c, u32 a, u32 b);
s32 view_cone_check(GuestContext& c, u32 m, u32 p);
void cobj_target_markers_update(GuestContext& c, u32 obj, u32 target, s32 mode, s32 flag);
void marker_node_fill(GuestContext& c, u32 node, s32 no_spin, u32 desc);

}  // namespace guest
