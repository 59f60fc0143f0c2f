// Drawing the world for a camera: the traversal from the camera's item through the open portals
// (each step narrowing the view, linked portals adding a view slot), the culling of each drawn
// item's draw tree with its light narrowing and submissions to the draw types, the level-of-
// detail factors of the frame, and the fog and screen overlay of the camera's item. Translated
// guest functions; records are guest addresses.
#pragma once
#include "guest/world/world.h"

namespace guest {

// WorldTravRec (20 bytes, one per recursion level on the guest stack).
constexpr u32 WTR_ITEM = 0, WTR_PORTAL = 4, WTR_INSIDE = 8, WTR_DEPTH = 12, WTR_SLOT = 16;
constexpr u32 WTR_BYTES = 20;

// Camera fields the traversal reads. The viewport block holds 16-bit values.
constexpr u32 WCAM_NEAR = 0, WCAM_FAR = 4, WCAM_FOV = 12, WCAM_FRUSTUM = 32, WCAM_FRUSTUM_FOV = 32 + 440;
constexpr u32 WCAM_VIEWPORT = 1888, WCAM_BYTES = WORLD_CAMERA_BYTES;
constexpr u32 WVP_WIDTH = 0, WVP_HEIGHT = 2, WVP_MODE = 4, WVP_X = 8, WVP_Y = 10;
constexpr u32 WCAM_CORNERS = 8;

// View slots (four per frame) in the world-state block.
constexpr u32 VIEW_SLOT_LIMIT = 4;
constexpr u32 WS_SLOT_MATRICES = 0x70, WS_SLOT_BEFORE = WS_CAMERA_ARRAY_A,
              WS_SLOT_AFTER = WS_CAMERA_ARRAY_B, WS_SLOT_CURRENT = WS_CAMERA_INDEX,
              WS_SLOT_COUNT = WS_CAMERA_COUNT, WS_SLOT_PORTALS = WS_CAMERA_TEXTURES;
// The flat-world flag and its per-item draw-enable bytes; the fog entry in force.
constexpr u32 WS_FLAT = WS_NO_SURFACES, WS_DRAW_ENABLE = WS_ALL_ITEMS, WS_FOG_CURRENT = WS_WORD_3F9C;

// The frame stamp of the draw-tree nodes: the counter the world's draw step advances.
constexpr u32 WORLD_FRAME_COUNTER = WORLD_VIEW_COUNTER;
constexpr u32 WORLD_LOD_TABLE = 0x50bff0, WORLD_LOD_ENTRIES = 8;
constexpr u32 WORLD_NODE_HOOK_ON = 0x399efc;
// The camera the VU1 draw routines send (the draw methods' word).
constexpr u32 WORLD_VU1_CAMERA = 0x399d58;
constexpr u32 WORLD_TOUCH_ASPECT_A = 0x3999ec, WORLD_TOUCH_ASPECT_B = 0x3999f0;
constexpr f32 WORLD_PORTAL_FAR = 1e7f;  // 0x4b189680: the empty bounds of a clipped portal
constexpr f32 WORLD_HALF_TURN = 3.14159274f;  // 0x40490fdb
constexpr f32 WORLD_FOG_BLEND_TIME = 2.0f;
// Light-list head (a cell list of the light table): first used cell; a cell's next and light.
constexpr u32 WLL_USED = 0, WLL_CELL_NEXT = 0, WLL_CELL_LIGHT = 4, WLIGHT_INDEX = 0;
// Record of an object drawn with several parts: their count and resources.
constexpr u32 OBJ_PARTS_RECORD = 140, OBJ_PARTS_ON = 144, PARTS_COUNT = 4, PARTS_RES = 8;
// FogEntry (32 bytes) and OverlayColourEntry (16 bytes).
constexpr u32 FE_MODE = 0, FE_VALUE_B = 4, FE_VALUE_A = 8, FE_COLOUR_A = 12, FE_COLOUR_B = 16,
              FE_VALUE_C = 20, FE_BYTES = 32, OVERLAY_COLOUR = 0, OVERLAY_BYTES = 16;

// ---- world view traversal ----
void world_draw_view(GuestContext& c, u32 world, s32 start, u32 camera);
void world_portal_traverse(GuestContext& c, u32 world, u32 rec, u32 camera);
u32 world_trav_init(GuestContext& c, u32 rec);
void world_visit_reset(GuestContext& c, u32 list);
void world_visit_mark(GuestContext& c, u32 list, u32 item, s32 slot);
u32 world_is_flat(GuestContext& c);
u32 world_item_draw_enabled(GuestContext& c, s32 item);
void draw_vu1_set_camera(GuestContext& c, u32 camera);

// ---- portals and the views through them ----
void world_portal_touch_test(GuestContext& c, u32 portal, u32 query);
u32 world_portal_link_camera(GuestContext& c, u32 world, u32 side, u32 portal, u32 src, u32 dst,
                             u32 out);
s32 world_view_slot_add(GuestContext& c, u32 state, u32 portal, u32 after, u32 before, u32 m);
u32 world_view_slot_camera(GuestContext& c, s32 slot);
s32 world_view_slot_current(GuestContext& c);
void world_view_slot_select(GuestContext& c, s32 slot);
void world_view_pass_clear(GuestContext& c);
void world_portal_set_open(GuestContext& c, s32 portal, u32 value);
void world_portal_segment_test(GuestContext& c, u32 portal, u32 query);

// ---- draw-tree culling, lights and submission ----
void world_item_draw_tree(GuestContext& c, u32 item, u32 camera);
void wtree_draw_visit(GuestContext& c, u32 node, s32 item, u32 camera, u32 lights, u32 test);
u32 light_list_mask(GuestContext& c, u32, u32, u32, u32, u32 lights);
void draw_res_submit(GuestContext& c, u32 res, u32, u32 flags, u32 mask, u32 placement);
void obj_draw_res_parts(GuestContext& c, u32 object, u32, u32 mask, u32 flags, u32 parts);
void world_lod_table_update(GuestContext& c, u32 camera);

// ---- fog and overlay of the camera's item ----
void world_fog_update(GuestContext& c, u32 world, s32 item);
void world_overlay_update(GuestContext& c, u32 world, s32 item);

}  // namespace guest
