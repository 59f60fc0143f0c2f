// What the frame cycle, the 2D drawers and the copy passes share inside guest/display: the 2D
// set-up every drawer runs and the GS register values of a Surface bound inline by a full-area
// pass.
#pragma once
#include "guest/display/display.h"
#include "guest/render/render.h"

namespace guest::draw2d_support {

// The 2D set-up of one drawer: which settings it applies (the rest come from the defaults
// record or, without `load_defaults`, from the caller's state).
struct Draw2dSetup {
  u32 texture;           // Surface to bind, 0 for none
  bool bind_texture;     // push and bind the texture state (even for texture 0)
  u32 tfx;               // texture function
  bool load_defaults;
  u32 tme;
  u32 blend_preset;
  bool alpha_test;       // ATE from the 2D flag (else 0)
  bool alpha_method_ref; // ATST and AREF from the 2D settings
  u32 depth_write;
  u32 prim;
};
void draw2d_setup(GuestContext& c, const Draw2dSetup& s);
// Restores what draw2d_setup changed: the render state, then the texture state when bound.
void draw2d_restore(GuestContext& c, bool texture_bound);

// The A+D value of a vertex: colour, texel position, screen position (fields masked to their
// 16 bits so that one field never spills into the next).
inline u64 d2s_rgbaq(u32 colour_word) { return u64(colour_word) | u64(0x3f800000) << 32; }
inline u64 d2s_uv(u32 u16x, u32 v16x) { return u64(u16x & 0xffff) | u64(v16x & 0xffff) << 16; }
inline u64 d2s_xyz(u32 x16, u32 y16, u32 z) {
  return u64(x16 & 0xffff) | u64(y16 & 0xffff) << 16 | u64(z) << 32;
}

// Colour bytes for textured drawing: red, green and blue halved, alpha quartered, rounding up.
inline u32 d2s_texture_colour(u32 word) {
  const u32 r = ((word & 0xff) + 1) >> 1, g = (((word >> 8) & 0xff) + 1) >> 1,
            b = (((word >> 16) & 0xff) + 1) >> 1, a = ((word >> 24) + 1) >> 2;
  return r | g << 8 | b << 16 | a << 24;
}

// Full-area passes (the frame and the inline Surface values are `pass_frame_*` in display.h).
// TEX0_1 of a Surface bound inline at its own height.
inline u64 d2s_tex0(u32 s, u32 psm) {
  return pass_tex0_value(s, psm, mem_load16(s + SURFACE_HEIGHT));
}
inline u32 d2s_psm_of(u32 s) { return surface_format_psm(s32(mem_load32(s + SURFACE_FORMAT))); }
// Strips of a copy pass, bounded by the room of its packet.
s32 d2s_strips_in_room(s32 strips);
// The settings every copy pass makes, then the emission.
void d2s_copy_pass_settings(GuestContext& c, s32 width, s32 height, u32 dst);

// GS registers of the A+D lists.
constexpr u32 D2S_RGBAQ = 0x01, D2S_UV = 0x03, D2S_XYZ2 = 0x05, D2S_XYZ3 = 0x0d;
constexpr u32 D2S_TEX1_FILTERED = 0x60;  // MMAG and MMIN linear

}  // namespace guest::draw2d_support
