// Two camera controllers of the controller set and the controllers' link list. The path camera
// (`PathCameraController`) slides along a spline path near the focus point and looks at a
// smoothed focus; the aim camera (`AimCameraController`) frames the view from a followed large
// object's aim record. Every controller keeps up to five linked script instances whose objects
// are switched on and off with the controller (the list at +8, `CTRLB_LISTENER_COUNT` of the
// controller set's header). The record handed to their operations is the set's `CtrlViewState`
// (`CVS_*`, guest/paths/paths.h).
#pragma once
#include "runtime/core/guest.h"

namespace guest {
namespace state_classes_2 {

// ---- PathCameraController (784 bytes, table 0x3967b0 after the base table) ----
constexpr u32 PCC_TABLE = 0x3967b0, PCC_DESCRIPTOR = 0x389e40, PCC_BYTES = 784;
constexpr u32 PCC_PATH = 48, PCC_SETTLE = 720, PCC_DISTANCE = 724, PCC_FOV = 732;
constexpr u32 PCC_LOOK = 752;  // smoothed look-at point, its rate at +16
constexpr s32 PCC_SETTLE_FRAMES = 5;
// The smoothed path parameter every path camera shares.
constexpr u32 PCC_PATH_PARAM = 0x3993b0;
// Its parameter record.
constexpr u32 PCCP_HEIGHT = 4, PCCP_KEY = 16, PCCP_POINT_COUNT = 36, PCCP_POINTS = 40;
constexpr u32 PCCP_POINT_BYTES = 12, PCCP_POINT_ROOM = 32;
constexpr u32 PCCP_ZONE_COUNT = 424, PCCP_ZONE_BOUNDS = 428, PCCP_ZONE_VALUES = 444;
constexpr u32 PCCP_ZONE_ROOM = 4, PCCP_LINKS = 460;
// Flags of the view state the path camera reads.
constexpr u32 PCC_FLAG_RESTART = 1, PCC_FLAG_SNAP = 2, PCC_FLAG_NO_HEIGHT = 8;

// ---- AimCameraController (52 bytes, table 0x396810 after the base table) ----
constexpr u32 ACC_TABLE = 0x396810, ACC_DESCRIPTOR = 0x389e60, ACC_BYTES = 52;
constexpr u32 ACC_YAW = 36, ACC_PITCH = 40, ACC_SCREEN_X = 44, ACC_SCREEN_Y = 48;
// Its parameter record: field of view, yaw and pitch limits (degrees), their rates, the
// followed object's script instance reference, the world item the camera is in, the links.
constexpr u32 ACCP_FOV = 0, ACCP_YAW_LIMIT = 4, ACCP_PITCH_LIMIT = 8, ACCP_TARGET = 20;
constexpr u32 ACCP_ITEM = 24, ACCP_LINKS = 28;
// The followed large object: the aim test (table slot +416), the word handed on (+44), the
// component whose current state data is the aim record.
constexpr u32 ACC_OBJ_OP_AIMING = 416, ACC_OBJ_OP_ITEM = 44, ACC_OBJ_COMPONENT = 1720;
// The aim record.
constexpr u32 AIMR_FRAME_OWNER = 12, AIMR_VALUE = 112, AIMR_POINT = 128, AIMR_RIGHT = 144;
constexpr u32 AIMR_FORWARD = 160, AIMR_UP = 176, AIMR_OUT_POINT = 192, AIMR_OUT_RIGHT = 208;
constexpr u32 AIMR_OUT_FORWARD = 224, AIMR_OUT_UP = 240, AIMR_AIM_X = 256, AIMR_AIM_Y = 260;
constexpr u32 AIMR_DISTANCE_REC = 352, AIMR_ZOOM = 512, AIMR_BYTES = AIMR_ZOOM + 4;
constexpr u32 AIMR_FRAME_WIDTH = 5252, AIMR_FRAME_HEIGHT = 5256;  // of the frame owner
constexpr u32 AIMR_DIST_D = 64, AIMR_DIST_BIAS = 68;              // of the distance record
// Script instances: the native-object flag byte and bit, the native object.
constexpr u32 ACC_INST_FLAGS = 27, ACC_INST_HAS_NATIVE = 0x40, ACC_INST_NATIVE = 16;
constexpr u32 ACC_CLASS_LARGE_OBJECT = 0x36e900;

// ---- the link list ----
constexpr u32 CLINK_ROOM = 5;
constexpr u32 CLINK_OBJ_TABLE = 24, CLINK_OP_ENABLE = 60, CLINK_OP_DISABLE = 64;

}  // namespace state_classes_2

// The path camera.
u32 pcc_construct(GuestContext& c, u32 ctrl, u32 params);
void pcc_restart(GuestContext& c, u32 ctrl);
void pcc_focus_point(GuestContext& c, u32 out, u32 ctrl, u32 block);
u32 pcc_begin(GuestContext& c, u32 ctrl, u32 block);
u32 pcc_step(GuestContext& c, u32 ctrl, u32 block);
u32 pcc_get_key(GuestContext& c, u32 ctrl);
u32 pcc_zone_value(GuestContext& c, u32 ctrl, u32 block);
u32 pcc_get_descriptor(GuestContext& c);
// The aim camera.
u32 acc_construct(GuestContext& c, u32 ctrl, u32 params);
void acc_reset(GuestContext& c, u32 ctrl);
u32 acc_step(GuestContext& c, u32 ctrl, u32 block);
f32 acc_angle0(GuestContext& c, u32 ctrl);
f32 acc_angle4(GuestContext& c, u32 ctrl);
f32 acc_angle8(GuestContext& c, u32 ctrl);
u32 acc_target(GuestContext& c, u32 ctrl);
void acc_track_item(GuestContext& c, u32 ctrl, u32 from, u32 to);
u32 acc_get_descriptor(GuestContext& c);
// The link list.
void ctrl_link_add(GuestContext& c, u32 ctrl, u32 reference);
void ctrl_links_enable(GuestContext& c, u32 ctrl);
void ctrl_links_disable(GuestContext& c, u32 ctrl);

}  // namespace guest
