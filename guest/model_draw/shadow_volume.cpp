// The shadow volume draw callback: level of detail, the shadow light point, the skinning
// matrices to VU1 and VU0, the parameter block, then the three stream steps and the mesh's
// prebuilt section sent by reference.
#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

// Draws a model's shadow volume from its mesh streams. mdraw_draw_streamed leaves early when there
// is no mesh or the display component has shadows switched off; otherwise it fills the VU1
// parameter block, sends it after the matrices and calls mdraw_svol_draw. That sets up a small
// work record, which tells the stream steps where their shared scratch areas lie, and runs them in
// a fixed order, as the faces read the vertex records and the side edges need the face classes.
u32 mdraw_draw_streamed(GuestContext& c, u32 call) {
  const u32 d = mem_load32(call + MDCALL_OBJECT), owner = mem_load32(d + MDRAW_OWNER);
  if (mem_load32(d + MDRAW_MESH) == 0) return 1;  // no mesh taken up: nothing to draw
  const u32 scene = mem_load32(owner + MODEL_OBJ_SCENE);
  const u32 k = obj_find_component(c, scene, MDISPLAY_COMPONENT_KEY);
  if (mem_load8(k + MDISPLAY_SHADOW_ON) == 0) return 1;
  GuestFrame f(c, CAMERA_BYTES + 80);
  const u32 v_local = f.at(0), m = f.at(CAMERA_BYTES), p = f.at(CAMERA_BYTES + 64);
  for (u32 i = 0; i < 16; ++i) mem_store32(m + 4 * i, mem_load32(scene + GOBJ_MATRIX + 4 * i));
  const u32 camera = mem_load32(call + MDCALL_CAMERA), mesh = mem_load32(d + MDRAW_MESH);
  mdraw_params_reset(c);
  mem_store8(MDRAW_SHADOW_KEEP_OUT, 1);
  mdraw_lod_setup_boxed(c, d, u32(s32(s8(mem_load8(call + MDCALL_KIND)))), camera, m);
  u32 v = camera;
  // Offscreen drawing uses a viewport of half the surface size. It is set on a copy in this frame,
  // so the camera passed in stays as it was.
  if (dtype_offscreen_mode_get(c) != 0) {
    v = v_local;
    camera_init_copy(c, v, camera);
    camera_set_viewport(c, v, s32(mem_load16(SVOL_DRAW_SURFACE_W) >> 1),
                        s32(mem_load16(SVOL_DRAW_SURFACE_H) >> 1), 0, 0, 2);
    camera_apply_viewport(c, v);
    disp_scissor_from_rect(c, v + CAM_VIEWPORT, 1);
  }
  // The fourth row of the world matrix, the model's position, is the point handed to the shadow
  // set-up.
  for (u32 i = 0; i < 4; ++i) mem_store32(p + 4 * i, mem_load32(m + 48 + 4 * i));
  mdraw_shadow_setup(c, d, p, v, m);
  const u32 s = mdraw_palette_b_to_spr(c, mem_load32(d + MDRAW_INSTANCE));
  mdraw_matrices_send(c, s32(mem_load16(mesh + MESH_PALETTE_B)), s, 1);
  mdraw_params_set_streamed(c, v, m);
  mdraw_params_set_dir_w(c, mem_loadf(owner + MODEL_OBJ_SHADOW_W));
  mdraw_params_send(c);
  mdraw_svol_draw(c, mesh, s, mem_load16(mesh + MESH_PALETTE_B));
  return 1;
}
GUEST_FUNCTION(mdraw_draw_streamed, 0x20b7e0)

void mdraw_svol_draw(GuestContext& c, u32 mesh, u32 s, u32 n) {
  // A refused mesh (0) has no streams to follow.
  if (mesh == 0 || mem_load16(mesh + MESH_SHADOW_LEVEL) < 2) return;
  GuestFrame f(c, 16);
  const u32 w = f.at(0);
  mdraw_svol_work_init(c, w, mesh, s, n);
  mdraw_svol_vertices(c, w, mesh + 16 * mem_load16(mesh + MESH_VERTEX_OFS),
                      mem_load16(mesh + MESH_VERTEX_COUNT));
  mdraw_svol_faces(c, w, mesh + 16 * mem_load16(mesh + MESH_FACE_OFS),
                   mem_load16(mesh + MESH_FACE_COUNT));
  mdraw_svol_section_send(c, w, mesh + 16 * mem_load16(mesh + MESH_SECTION_OFS),
                          mem_load16(mesh + MESH_SECTION_LEN));
  // The sides come last because they keep their edge list in the fourth word of the vertex
  // records, which the face step loads whole.
  mdraw_svol_sides(c, w, mesh + 16 * mem_load16(mesh + MESH_EDGE_OFS),
                   mem_load16(mesh + MESH_EDGE_COUNT));
}
GUEST_FUNCTION(mdraw_svol_draw, 0x20ed40)

u32 mdraw_svol_work_init(GuestContext&, u32 w, u32, u32, u32 n) {
  // mdraw_svol_sides places its VU1 buffers by this count, so 5 matrices reserve the room of 12: 4
  // * 12 + 40 = 88 qwords ahead of the buffers.
  mem_store32(w + SVOL_MATRICES, n < 12 ? 12 : n);
  mem_store32(w + SVOL_RECORDS, SVOL_RECORD_AREA);
  mem_store32(w + SVOL_FACES, SVOL_FACE_AREA);
  return w;
}
GUEST_FUNCTION(mdraw_svol_work_init, 0x2113a0)

void mdraw_svol_section_send(GuestContext& c, u32, u32 a, u32 q) {
  u32 entry = 8;
  // The VU1 entry depends on clipping: 8 with no clip flags, else 11 for a small model and 14 for
  // the rest. The level-of-detail set-up publishes both values, so it must have run for this
  // model.
  if (mem_load32(MVP_CLIP_FLAGS) != 0) entry = mem_load32(MDRAW_SMALL_MODEL) == 1 ? 11 : 14;
  // The section's span is checked again: mesh memory can change after the mesh was taken up.
  if (!guest_span_ok(a, u64(q) * 16)) {
    static host::DiagLimit limit(16);
    if (limit.take()) host::diag("[model] shadow section at %08x (%u qwords) skipped\n", a, q);
    return;
  }
  dmapkt_add_ref(c, mem_load32(DPK_VIF1_CONTEXT_WORD), a, q, VIFCODE_FLUSH, 0x14000000u | entry);
}
GUEST_FUNCTION(mdraw_svol_section_send, 0x2116a0)

}  // namespace guest
