// The portal surface pass, run at the start of the render lists' second pass: with view slots
// present it clears the back buffer's alpha, clamps the near distance of the item cameras and
// draws every slot's portal surface into the alpha channel only, with the camera in front of the
// portal; a textured surface follows its world ramp and is handed on once more when the camera
// is not at the portal. Also the camera-to-portal distance.
#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "guest/world/world.h"

namespace guest {
namespace draw_portal_detail {

constexpr f32 PORTAL_NEAR = 2.0f;
constexpr u32 PORTAL_KEY_PLAIN = 0, PORTAL_KEY_TEXTURED = 14;
constexpr s32 PORTAL_VARIANT = 63;

// Walks the camera chain of each item whose bit is set in the mask and lowers near distances above
// the limit; smaller ones stay as they are. The mask has 32 bits, so item 33 tests bit 1.
void clamp_item_cameras(GuestContext& c) {
  const u32 mask = dedup_used_mask(c);
  const s32 items = world_item_count(c);
  for (s32 i = 0; i < items; ++i) {
    if ((mask >> (u32(i) & 31) & 1) == 0) continue;
    for (u32 cam = dedup_get_entry(c, u32(i)); cam != 0; cam = mem_load32(cam + DCAM_CHAIN)) {
      if (mem_loadf(cam + DCAM_NEAR) > PORTAL_NEAR)
        camera_set_near(c, cam, PORTAL_NEAR);
      guest_back_edge(c, 0x225020);
    }
  }
}

void draw_slot(GuestContext& c, u32 portal, u32 cam) {
  const u32 tex = mem_load32(portal + WPORTAL_TEXTURE);
  if (tex != 0) {
    // The texture state is pushed only for a textured portal, so the release and pop at the end
    // sit under the same test.
    texstate_push(c);
    render_tex_acquire(c, tex, 0, 3, 0, 0);
    render_tex_bind(c, tex, 0, 0);
    texstate_set_filter(c, 1, 1);
    texstate_emit(c);
  }
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 1);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_texture_enable(c, tex != 0 ? 1 : 0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  // Method 6 with reference 0 passes only pixels whose alpha is above 0.
  rstate_set_alpha_ref(c, 0);
  rstate_set_blend_enable(c, 0);
  // Set bits in the frame mask protect the colour channels, leaving alpha writable. Depth is still
  // written, as enabled above.
  rstate_set_frame_mask(c, 0xffffff);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  rstate_emit(c);
  draw_vu1_set_programs(c);
  // The camera's matrices and scissor have to be in place before the table call below starts the
  // geometry.
  camera_set_tag(c, cam, 1);
  draw_vu1_upload_matrix3(c, cam);
  draw_vu1_upload_matrix(c, cam);
  disp_scissor_from_rect(c, cam + DCAM_VIEWPORT, 1);
  const u32 data = mem_load32(portal + WPORTAL_DATA), qwc = mem_load16(portal + WPORTAL_QWC);
  if (tex == 0) {
    draw_vu1_call_table(c, PORTAL_KEY_PLAIN, data, qwc, PORTAL_VARIANT);
  } else {
    // Frame layout: matrix in bytes 0 to 63, the two ramp results at 64 and 68, and the camera
    // point at 80, which keeps it 16-byte aligned.
    GuestFrame f(c, 96);
    const u32 m = f.at(0), value = f.at(64), phase = f.at(68), point = f.at(80);
    world_ramp_get(c, s32(mem_load32(portal + WPORTAL_NUMBER)), value, phase);
    mat4_identity(c, m);
    // The ramp's phase is used as an angle in radians; at 0 the identity already is the right
    // rotation.
    if (const f32 a = mem_loadf(phase); a != 0.0f) {
      const f32 sa = draw_sine(a), ca = draw_sine(fpu_add(a, 1.5707964f));
      mem_storef(m, ca);
      mem_storef(m + 4, sa);
      mem_storef(m + 16, -sa);
      mem_storef(m + 20, ca);
    }
    // The exponent is about 1/35, which lifts even small ramp values close to 1. A value of 0.5
    // gives u near 0.98 and a scale near 1.96; a value of 1 gives scale 0.
    const f32 u = powf(c, mem_loadf(value), f32_from_bits(0x3cea0ea1));
    // A ramp value of 0 gives u = 0, and then the surface is neither drawn nor handed on.
    if (u != 0.0f) {
      const f32 s = fpu_sub(100.0f, fpu_mul(100.0f, u));
      mat4_scale(c, m, s, s, 1.0f);
      draw_vu1_upload_mat4(c, m);
      draw_vu1_call_table(c, PORTAL_KEY_TEXTURED, data, qwc, PORTAL_VARIANT);
      camera_get_vec(c, point, cam);
      const f32 d = world_portal_camera_distance(c, point, s32(mem_load32(portal + WPORTAL_NUMBER)));
      // The extra submit needs the camera more than one unit from the nearest point of the portal.
      if (d > 1.0f) vu1draw_i_submit(c, data, cam, m, tex);
    }
  }
  rstate_pop(c);
  if (tex != 0) {
    render_tex_release_a(c, tex);
    texstate_pop(c);
  }
  if (world_has_pass_index(c) == 0) {
    GuestFrame f(c, 16);
    const u32 rgb = f.at(0);
    // The three colour bytes share this word, cleared first so that each has a defined value
    // before the call fills them.
    mem_store32(rgb, 0);
    world_get_clear_colour(c, rgb, rgb + 1, rgb + 2);
    // The clear depth is this camera's far distance turned into a Z value, so it agrees with the
    // depth of what the same camera draws.
    const u32 z = u32(camera_depth_to_z(c, cam, mem_loadf(cam + DCAM_FAR)));
    disp_clear_surface(c, mem_load8(rgb), mem_load8(rgb + 1), mem_load8(rgb + 2), z);
  }
}

}  // namespace draw_portal_detail

using namespace draw_portal_detail;

void draw_portal_surfaces(GuestContext& c) {
  const s32 n = s32(mem_load32(VIEW_SLOT_COUNT));
  if (n <= 0) return;
  // Alpha has to be cleared before the loop, since the slots then mark their surfaces in it.
  draw2d_fill_strips(c, DRAW_BACK_SURFACE, 0xffffff, 0, 0, 0, 0);
  clamp_item_cameras(c);
  // Portal pointers and cameras are parallel arrays indexed by slot: slot 2 uses the third pointer
  // and the camera 3968 bytes in.
  for (s32 k = 0; k < s32(mem_load32(VIEW_SLOT_COUNT)); ++k) {
    draw_slot(c, mem_load32(VIEW_SLOT_PORTALS + 4 * u32(k)),
              VIEW_SLOT_CAMERAS + DCAM_BYTES * u32(k));
    guest_back_edge(c, 0x225020);
  }
}
GUEST_FUNCTION(draw_portal_surfaces, 0x225020)

f32 world_portal_camera_distance(GuestContext& c, u32 point, s32 number) {
  // `number` indexes the world's portal table directly, so the caller must pass a valid portal
  // number.
  const u32 portal = mem_load32(mem_load32(WORLD_DATA_WORD) + WDATA_PORTALS) +
                     WPORTAL_BYTES * u32(number);
  GuestFrame f(c, 32);
  const u32 closest = f.at(0), s = f.at(16), t = f.at(20);
  // The search starts at 100000.0, which is therefore also the largest distance returned.
  f32 best = f32_from_bits(0x47c35000);
  // The portal is two triangles, each with corners 16 bytes apart; the smaller distance wins. An
  // offset of (3, 0, 4) from the closest point sums to 25 and gives 5.
  for (u32 tri : {WPORTAL_TRI0, WPORTAL_TRI1}) {
    const u32 a = portal + tri;
    vec3_triangle_closest_point(c, 0, a, a + 16, a + 32, point, closest, s, t);
    f32 sum = 0.0f;
    for (u32 k = 0; k < 3; ++k) {
      const f32 d = fpu_sub(mem_loadf(point + 4 * k), mem_loadf(closest + 4 * k));
      sum = fpu_add(sum, fpu_mul(d, d));
    }
    const f32 e = fpu_sqrt(sum);
    if (e < best) best = e;
  }
  return best;
}
GUEST_FUNCTION(world_portal_camera_distance, 0x2256b0)

}  // namespace guest
