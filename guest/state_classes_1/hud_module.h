// The HUD module: two player panels (meters, portrait, badge, the two-player split bar and its
// markers), the centre and corner images and the four tracker slots, laid out in the display's
// safe rectangle every frame and faded out after six idle seconds; and the marker sprite with
// its motion trail that the controlled objects carry. Its state is globals, a few objects in
// data page 0x5c and two panel records on the engine heap.
#pragma once
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "runtime/core/guest.h"

namespace guest {
namespace state_classes_1 {

// ---- module globals (f32 unless said) ----
constexpr u32 HUDM_CORNER_DX = 0x39a1dc, HUDM_CORNER_DY = 0x39a1e0;  // s32, never written
constexpr u32 HUDM_PANELS = 0x39a1e8;          // u32[2]: panel 0 (left), panel 1 (right)
constexpr u32 HUDM_CORNER_REQUEST = 0x39a1f0;  // u8: show the corner image this frame
constexpr u32 HUDM_CORNER_PRESENT = 0x39a1f4;  // u8
constexpr u32 HUDM_TABLE_ENTRY = 0x39a1f8;     // the keyed-table entry of the HUD's images
constexpr u32 HUDM_CORNER_VALUE = 0x39a1fc;    // id 7000's value
constexpr u32 HUDM_COUNTDOWN = 0x39a200, HUDM_IDLE = 0x39a204;
constexpr u32 HUDM_SAFE_W = 0x39a208, HUDM_SAFE_H = 0x39a20c;  // s32
constexpr u32 HUDM_X0 = 0x39a210, HUDM_X1 = 0x39a214, HUDM_Y0 = 0x39a218, HUDM_Y1 = 0x39a21c;
constexpr u32 HUDM_KEEP_ACTIVE = 0x39a220;  // u8: panels' idle clocks cleared every draw
constexpr u32 HUDM_PULSE_HEALTH = 0x39a224, HUDM_PULSE_SECOND = 0x39a228;
constexpr u32 HUDM_POSITIONS = 0x3635c0;  // {s32 x, s32 y}[2], one per panel
constexpr u32 HUDM_CORNER_IMAGE = 0x5c7230, HUDM_CENTRE_IMAGE = 0x5c7250;
constexpr u32 HUDM_SLOTS = 0x5c7280, HUDM_SLOT_STRIDE = 60, HUDM_SLOT_COUNT = 4;
constexpr u32 HUDM_TEXTS = 0x5c7370, HUDM_TEXT_STRIDE = 12, HUDM_TEXT_COUNT = 6;
// The HUD's images: keyed table 3, keys (8, k), then an id/value table.
constexpr u32 HUDM_KEY_SLOT = 3, HUDM_KEY = 8;
constexpr s32 HUDM_ID_CORNER = 7000, HUDM_ID_PORTRAIT = 7007, HUDM_ID_CENTRE_A = 7012,
              HUDM_ID_CENTRE_B = 7014, HUDM_ID_CENTRE_C = 7015, HUDM_ID_MARKER = 7022,
              HUDM_ID_BADGE = 4008;
// Game-state condition records (menu state bits): the meter's full pulse, the red split bar.
constexpr u32 HUDM_COND_FULL_HEALTH = 0x5ca990, HUDM_COND_RED_BAR = 0x5ca930;
constexpr u32 HUDM_MARKER_ALPHA_A = 0x39939c, HUDM_MARKER_ALPHA_B = 0x3993a0;  // f32, game data
constexpr u32 HUDM_FRAME_STEP = 0x399964;  // f32: the frame timer's previous step

// ---- HudPanel (216 bytes, heap) ----
constexpr u32 HPNL_BYTES = 216;
constexpr u32 HPNL_OWNER = 0, HPNL_PORTRAIT = 4, HPNL_BADGE = 8, HPNL_WIDGET = 12;
// The embedded sprite widget's fields, panel-relative.
constexpr u32 HPNL_W_WIDTH = 36, HPNL_W_WORDS = 52, HPNL_W_SIZE_W = 68, HPNL_W_SIZE_H = 72,
              HPNL_W_BYTE76 = 76, HPNL_W_BYTE77 = 77, HPNL_W_COLOUR = 84, HPNL_W_U0 = 88,
              HPNL_W_V0 = 92, HPNL_W_U1 = 96, HPNL_W_V1 = 100, HPNL_W_BYTE108 = 108,
              HPNL_MARKER_IMAGE = 112;
constexpr u32 HPNL_SHOWN = 116, HPNL_SIDE = 117, HPNL_SPLIT_ON = 118, HPNL_FROZEN = 119,
              HPNL_TIMED = 120;
constexpr u32 HPNL_BLINK = 124, HPNL_SHOWN_HEALTH = 128, HPNL_F132 = 132, HPNL_REF_HEALTH = 136,
              HPNL_REF_SECOND = 140, HPNL_FADE = 144, HPNL_IDLE = 148, HPNL_IDLE_STEPPED = 152,
              HPNL_BADGE_PULSE = 156, HPNL_BADGE_SPEED = 160, HPNL_BAR_W = 164,
              HPNL_BAR_X = 168, HPNL_BAR_Y = 172, HPNL_GLOW = 176, HPNL_GLOW_SPEED = 180,
              HPNL_SHARE0 = 184, HPNL_SHARE1 = 188, HPNL_LEVEL0 = 192, HPNL_LEVEL1 = 196,
              HPNL_FROZEN0 = 200, HPNL_FROZEN1 = 204, HPNL_TIMED_TOTAL = 208, HPNL_SCALE = 212;
// The sprite widget's operations (table at its +0).
constexpr u32 HPNL_WOP_DRAW = 8, HPNL_WOP_FLUSH = 12, HPNL_WOP_POSITION = 16, HPNL_WOP_SIZE = 20,
              HPNL_WOP_ALPHA = 40;

// Owner (ControlledObject) fields the panels read.
constexpr u32 HPNL_O_SECOND = 1360, HPNL_O_SECOND_MAX = 1364, HPNL_O_PLAYER = 3540,
              HPNL_O_CLEAR_IDLE = 3552, HPNL_O_FLAG_A = 4445, HPNL_O_FLAG_B = 4446,
              HPNL_O_FLAG_C = 4447;
constexpr u32 HPNL_O_OP_TIMER = 400, HPNL_O_OP_TIMED = 404;  // operations, table at +24

// ---- HudSlot (60 bytes), HudCornerImage (24 bytes), HudTextEntry (12 bytes) ----
constexpr u32 HTSLOT_X = 8, HTSLOT_Y = 12, HTSLOT_TRACKED = 24, HTSLOT_VISIBLE = 32,
              HTSLOT_ACTIVITY = 44, HTSLOT_FADE = 52, HTSLOT_SCALE = 56;
constexpr u32 HCRN_X = 8, HCRN_Y = 12, HCRN_IMAGE = 16, HCRN_VISIBLE = 20;
constexpr u32 HCRN_VT = 0x3963f0, HUDM_TICK_BASE_VT = 0x395ee8;
constexpr u32 HTXT_IN_USE = 8;

// ---- MarkerSprite (160 bytes) ----
constexpr u32 MSPR_VT = 0x395ef8;
constexpr u32 MSPR_WORD4 = 4, MSPR_ENABLED = 8, MSPR_SECOND = 12, MSPR_X = 52, MSPR_Y = 56,
              MSPR_ANGLE = 80, MSPR_SCALE = 84, MSPR_OFFSET_X = 88, MSPR_OFFSET_Y = 92,
              MSPR_DISTANCE = 96, MSPR_IMAGE = 100, MSPR_ALPHA1 = 104, MSPR_ALPHA2 = 108,
              MSPR_COLOUR = 112, MSPR_WHITE = 116, MSPR_VISIBLE = 117, MSPR_SHOW_SECOND = 118,
              MSPR_TRIGGER = 119, MSPR_START_X = 120, MSPR_START_Y = 124, MSPR_SAVED_X = 128,
              MSPR_SAVED_Y = 132, MSPR_SAVED_ALPHA1 = 136, MSPR_TRAIL_ALPHA = 140,
              MSPR_COUNTDOWN = 144, MSPR_SAVED_DISTANCE = 148, MSPR_START_DISTANCE = 152;

// An image's size through its class's size query (0 x 0 for an image of no Surface of its own).
inline void hud_image_size(GuestContext& c, u32 image, s32& w, s32& h) {
  GuestFrame frame(c, 16);
  keyed_image_size(c, image, frame.at(0), frame.at(4));
  w = s32(mem_load32(frame.at(0)));
  h = s32(mem_load32(frame.at(4)));
}
// A rectangle of one colour word (red in the low byte).
inline void hud_fill_rect(GuestContext& c, s32 x, s32 y, s32 w, s32 h, u32 rgba) {
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), rgba);
  draw2d_fill_rect(c, x, y, w, h, frame.at(0));
}
// The nearest integer: 0.5 added (taken off below zero), then truncated.
inline s32 hud_nearest(f32 v) { return fpu_cvt_w(v < 0.0f ? fpu_sub(v, 0.5f) : fpu_add(v, 0.5f)); }

}  // namespace state_classes_1

// Module.
void hud_reset(GuestContext& c);
u32 hud_panel_ctor(GuestContext& c, u32 p);
void hud_update_screen_metrics(GuestContext& c);
void hud_layout_pass(GuestContext& c, f32 dt);
void hud_draw_panels(GuestContext& c, f32 dt);
f32 hud_panel_activity_time(GuestContext& c, u32 p);
void hud_reset_idle_time(GuestContext& c);
void hud_arm_countdown(GuestContext& c);
void hud_bind_panel(GuestContext& c, u32 index, u32 object);
void ptrtable_clear_target(GuestContext& c, u32 index);
void hud_set_panel_shown(GuestContext& c, u32 index, u8 shown);
u32 hud_find_panel_position(GuestContext& c, u32 object, u32 x, u32 y);
// Panels.
void hud_panel_draw_meters(GuestContext& c, u32 p, s32 x, s32 y);
void hud_panel_draw_split_bar(GuestContext& c, u32 p, f32 dt);
void hud_panel_draw_marker(GuestContext& c, u32 p, u32 side, s32 x, s32 y, u32 alpha, u32 dt);
void hud_panel_bind(GuestContext& c, u32 p, u32 owner);
void hud_panel_draw(GuestContext& c, u32 p, s32 x, s32 y, f32 dt);
void hud_panel_draw_portrait(GuestContext& c, u32 p, s32 x, s32 y);
void hud_panel_draw_badge(GuestContext& c, u32 p, s32 x, s32 y, s32 n, f32 dt);
void hud_panel_marker_flush(GuestContext& c, u32 p, f32 dt);
// Corner image.
u32 hud_corner_image_ctor(GuestContext& c, u32 image);
void hud_corner_image_tick(GuestContext& c, u32 image, f32 dt);
// Marker sprite.
void marker_draw(GuestContext& c, u32 m);
void marker_draw_trail(GuestContext& c, u32 m, f32 dt);
u32 marker_ctor(GuestContext& c, u32 m);

// Plain functions (no guest entry of their own).
// The controlled object's test that its target is a large object of the opposing side.
u32 lobj_linked_side_test(GuestContext& c, u32 object);

}  // namespace guest
