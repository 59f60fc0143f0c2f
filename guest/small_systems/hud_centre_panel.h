// The HUD's centre panel (one global object at 0x5c7250, a tick node): its setters, the
// layout of its four sprites and value bar, and its tick, which draws the first controlled
// character that asks to be shown.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 HCP_X = 8, HCP_Y = 12, HCP_VISIBLE = 16, HCP_BAR_VALUE = 20, HCP_BAR_ALPHA = 24,
              HCP_BAR_SPEED = 28, HCP_OPACITY = 32, HCP_SCALE = 36;
// The panel's sprites: frame, mirrored frame, icon, emblem.
constexpr u32 HCP_FRAME = 0x5ca260, HCP_MIRROR = 0x5ca290, HCP_ICON = 0x5ca2c0,
              HCP_EMBLEM = 0x5ca2f0;
constexpr u32 HPS_IMAGE = 0, HPS_COLOUR = 4, HPS_LEFT = 8, HPS_TOP = 12, HPS_WIDTH = 16,
              HPS_HEIGHT = 20, HPS_F24 = 24, HPS_F28 = 28, HPS_TEX_W = 32, HPS_TEX_H = 36,
              HPS_F40 = 40, HPS_MIRROR_LR = 44, HPS_MIRROR_TB = 45;
constexpr u32 HCP_EMBLEM_FADE = 0x5ca320, HCP_EMBLEM_FADE_RATE = 0x5ca32c;  // a ScreenFade
constexpr u32 HCP_COLOUR = 0x39a2b8;            // four shared colour bytes
constexpr u32 HCP_BAR_LEFT = 0x39a2a8, HCP_BAR_TOP = 0x39a2ac, HCP_BAR_WIDTH = 0x39a2b0,
              HCP_BAR_HEIGHT = 0x39a2b4;  // s32

constexpr u32 HCP_VTABLE = 0x3980e8, HCP_BASE_VTABLE = 0x395ee8, HCP_NEXT = 4;
// The character shown: a controlled object whose word +2268 is set, and what it shows.
constexpr u32 HCP_CHAR_SELECT = 2268, HCP_CHAR_BAR_VALUE = 4816, HCP_CHAR_SHOW_EMBLEM = 4824,
              HCP_CHAR_SHOW_BAR = 4825;

u32 panel_ctor(GuestContext& c, u32 panel);
void panel_tick(GuestContext& c, u32 panel, f32 step);
void panel_draw_bar(GuestContext& c, u32 panel, f32 step);
void panel_draw_emblem(GuestContext& c, u32 panel, f32 step);
void panel_draw_sprite(GuestContext& c, u32 panel, u32 sprite);
void panel_layout(GuestContext& c, u32 panel);
void panel_sprite_set_image(GuestContext& c, u32 panel, u32 image, u32 sprite);
void panel_set_position(GuestContext& c, u32 panel, f32 x, f32 y);
void panel_set_scale(GuestContext& c, u32 panel, f32 scale);
void panel_set_frame_image(GuestContext& c, u32 panel, u32 image);
void panel_set_icon_image(GuestContext& c, u32 panel, u32 image);
void panel_set_emblem_image(GuestContext& c, u32 panel, u32 image);
void panel_set_opacity(GuestContext& c, u32 panel, f32 opacity);
void panel_set_visible(GuestContext& c, u32 panel, u8 visible);

}  // namespace guest
