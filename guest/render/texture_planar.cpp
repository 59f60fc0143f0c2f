// Texture use of three-plane Surfaces (formats 12-15): the image exists only in GS memory,
// assembled there from the three plane Surfaces by full-area passes when it is acquired. The
// composite is always held in the persistent pool; the planes hold GS memory only while the
// passes are queued.
#include "guest/display/display.h"
#include "guest/render/render.h"

namespace guest {

void render_tex_acquire_planar(GuestContext& c, u32 s) {
  render_tex_upload_image(c, s, TEX_POOL_PERSISTENT, 0, TEX_LEVELS_ALL, 0);
  const u32 a = mem_load32(s + SURFACE_PLANE_A), b = mem_load32(s + SURFACE_PLANE_B),
            cp = mem_load32(s + SURFACE_PLANE_C);
  for (u32 plane : {a, b, cp})
    render_tex_upload_image(c, plane, TEX_POOL_PERSISTENT, TEX_PART_IMAGE | TEX_PART_PALETTE,
                            TEX_LEVELS_ALL, 0);
  // An image or a plane GS memory could not hold is not assembled (gsmem_use_refused).
  if (!gsmem_refused(s) && !gsmem_refused(a) && !gsmem_refused(b) && !gsmem_refused(cp)) {
    // Colour from plane A, the mask from plane C into alpha, then plane B blended in by it.
    draw2d_scaled_copy_columns(c, s, a, 0xff000000u, 0);
    const s32 format = s32(mem_load32(s + SURFACE_FORMAT));
    if (format == 14 || format == 15)
      draw2d_split_palette_copy(c, s, cp, 0x00ffffffu, 0);
    else
      draw2d_scaled_copy_columns(c, s, cp, 0x00ffffffu, 0);
    draw2d_blend_by_dest_alpha(c, s, b, 0xff000000u);
  }
  // The persistent pool is a stack: the planes come off in reverse order.
  for (u32 plane : {cp, b, a}) render_tex_release_image_b(c, plane);
}
GUEST_FUNCTION(render_tex_acquire_planar, 0x1cc660)

void render_tex_bind_planar(GuestContext& c, u32 s) { render_tex_bind_image(c, s, 0, 0); }
GUEST_FUNCTION(render_tex_bind_planar, 0x1cc7f0)

void render_tex_release_planar(GuestContext& c, u32 s) { render_tex_release_image_b(c, s); }
GUEST_FUNCTION(render_tex_release_planar, 0x1cc810)

}  // namespace guest
