// UiMessageBox: a UiWidget for short notices and questions, with a wrapped caption, a height
// fitted to its caption and items, and nine screen placements.
#pragma once
#include "guest/text_ui/widget.h"

namespace guest {

constexpr u32 MSGBOX_VT = 0x397f10, UI_WIDGET_VT = 0x395190;
constexpr u32 MB_CAPTION_H = 2668, MB_ITEMS_H = 2672, MB_ANCHOR = 2676, MB_BYTES = 2680;
// The placement's jump table over the anchors (game data), and the routine's code range.
constexpr u32 MSGBOX_PLACEMENTS = 0x38b760, MSGBOX_PLACEMENT_COUNT = 10;
constexpr u32 MSGBOX_PLACE_ENTRY = 0x2cb190, MSGBOX_PLACE_END = 0x2cb2a0;

u32 msgbox_ctor(GuestContext& c, u32 o);
void msgbox_setup(GuestContext& c, u32 m);
void msgbox_fit_height(GuestContext& c, u32 m);
void msgbox_draw_caption(GuestContext& c, u32 m, s32 x, u32 y_at, s32 lh, u32 colour);
void msgbox_draw_items(GuestContext& c, u32 m, s32 x, u32 y_at, s32 lh);
void msgbox_draw_frame(GuestContext& c, u32 m);
void msgbox_place(GuestContext& c, u32 m, s32 anchor);
void msgbox_update(GuestContext& c, u32 m, f32 dt);
void msgbox_set_timeout(GuestContext& c, u32 m, f32 seconds);

}  // namespace guest
