// The model draw object: the renderer-side record that ties a model-carrying object, its model
// instance and its mesh together, with its two initialisers; and the check of a mesh's header
// and records before a draw object takes the mesh up.
#include "guest/draw_methods/draw_chain.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_object_detail {

constexpr f32 MDRAW_FILL_LIGHT_TURN = 2.6179938f;  // 150 degrees

inline void mdraw_store_quad(u32 a, f32 x, f32 y, f32 z, f32 w) {
  Reg128 q;
  q.f[0] = x, q.f[1] = y, q.f[2] = z, q.f[3] = w;
  mem_store128(a, &q);
}

}  // namespace draw_object_detail

using namespace draw_object_detail;

// The header, streams, records and pre-built packets lie in the bytes the mesh came with (the
// draw changes its records' flags): a mesh that binding refused keeps its words as its file gave
// them, offsets that would name low memory as its records.
bool model_mesh_ok(u32 mesh) {
  const u64 end = u64(mesh) + res_bytes_left(mesh);
  auto inside = [mesh, end](u64 a, u64 bytes) { return a >= mesh && a + bytes <= end; };
  if (!guest_span_ok(mesh, MESH_HEADER_BYTES) || !inside(mesh, MESH_HEADER_BYTES)) return false;
  auto stream_ok = [mesh, &inside](u32 offset_field, u64 bytes) {
    return bytes == 0 || inside(u64(mesh) + 16 * u64(mem_load16(mesh + offset_field)), bytes);
  };
  if (!stream_ok(MESH_SECTION_OFS, 16 * u64(mem_load16(mesh + MESH_SECTION_LEN)))) return false;
  if (!stream_ok(MESH_VERTEX_OFS, MESH_VERTEX_BYTES * u64(mem_load16(mesh + MESH_VERTEX_COUNT))))
    return false;
  const u64 faces = mem_load16(mesh + MESH_FACE_COUNT);
  if (!stream_ok(MESH_FACE_OFS, (faces + 7) / 8 * MESH_FACE_GROUP_BYTES)) return false;
  if (!stream_ok(MESH_EDGE_OFS, MESH_EDGE_BYTES * u64(mem_load16(mesh + MESH_EDGE_COUNT))))
    return false;
  const u32 sets = mem_load32(mesh + MESH_BONE_SETS);
  if (sets != 0 && !guest_span_ok(sets, 2 * ANIM_BONE_SET_BYTES)) return false;
  const s32 count = s32(mem_load32(mesh + MESH_PACKET_COUNT));
  if (count <= 0) return true;
  const u32 records = mem_load32(mesh + MESH_PACKETS);
  if (!inside(records, MPKT_BYTES * u64(count))) return false;
  for (s32 i = 0; i < count; ++i) {
    const u32 p = records + MPKT_BYTES * u32(i);
    if (mem_load16(p + MPKT_KIND) != MPKT_KIND_PACKET) continue;
    const u32 address = mem_load32(p + MPKT_ADDRESS), qwc = mem_load16(p + MPKT_QWC);
    if (qwc != 0 && (!inside(address, 16 * u64(qwc)) || vif1_codes_fault(address, qwc) != nullptr))
      return false;
  }
  return true;
}

u32 mdraw_base_init(GuestContext&, u32 object) {
  mem_store32(object + MDRAW_TABLE, MDRAW_BASE_VTABLE);
  mem_store32(object + MDRAW_INSTANCE, 0);
  mem_store32(object + MDRAW_MORPH, 0);
  mem_store32(object + MDRAW_WORD16, 0);
  mdraw_store_quad(object + MDRAW_VEC64, 0.0f, 50.0f, 50.0f, 0.0f);
  return object;
}
GUEST_FUNCTION(mdraw_base_init, 0x2088a0)

u32 mdraw_mesh_taken(u32 record) {
  // The record is a mesh holder: its word is a mesh only where a pack resource of the class of
  // meshes starts that a binding bound (the draw changes the flags of the mesh's records and
  // follows its addresses). Anything else is none; the holder's binding, which comes first, gave
  // the line for it.
  static_assert(MODEL_RES_MESH == startup::RES_DATA, "the record is a mesh holder");
  const u32 mesh = keyed_bound_mesh(record);
  // A mesh its binding refused (which said so), or whose records would lead the draw code outside
  // its bytes, is not taken up.
  if (mesh == 0 || res_refused(mesh)) return 0;
  if (!model_mesh_ok(mesh)) {
    res_refused_mark(mesh);
    static host::DiagLimit limit(16);
    if (limit.take()) host::diag("[model] mesh at %08x refused: malformed\n", mesh);
    return 0;
  }
  return mesh;
}

u32 mdraw_object_init(GuestContext& c, u32 object, u32 owner, u32 record, u8 detached) {
  mdraw_base_init(c, object);
  mem_store32(object + MDRAW_TABLE, MDRAW_VTABLE);
  mem_store8(object + MDRAW_DETACHED, detached);
  mem_store32(object + MDRAW_OWNER, owner);
  // Without a mesh taken up the draw object draws nothing.
  const u32 mesh = mdraw_mesh_taken(record);
  mem_store32(object + MDRAW_MESH, mesh);
  mem_store32(object + MDRAW_INSTANCE, 0);
  if (mesh != 0) {
    mdraw_store_quad(object + MDRAW_COLOR, mem_loadf(mesh + MESH_COLOR),
                     mem_loadf(mesh + MESH_COLOR + 4), mem_loadf(mesh + MESH_COLOR + 8), 0.0f);
    mem_store32(object + MDRAW_SPECULAR, mem_load32(mesh + MESH_SPECULAR));
    mem_store32(object + MDRAW_SPEC_EXP, mem_load32(mesh + MESH_SPEC_EXP));
    if (mem_load16(mesh + MESH_SPEC_SWITCH) != 1) mem_storef(object + MDRAW_SPECULAR, 0.0f);
  } else {
    mdraw_store_quad(object + MDRAW_COLOR, 0.0f, 0.0f, 0.0f, 0.0f);
    mem_storef(object + MDRAW_SPECULAR, 0.0f);
    mem_storef(object + MDRAW_SPEC_EXP, 0.0f);
  }
  mat4_identity(c, MDRAW_FILL_LIGHT_MATRIX);
  mat4_rotate_z(c, MDRAW_FILL_LIGHT_MATRIX, MDRAW_FILL_LIGHT_TURN);
  mem_storef(object + MDRAW_LOD_DISTANCE, 0.0f);
  mem_store8(object + MDRAW_FLAGS, mem_load8(object + MDRAW_FLAGS) & ~MDRAW_FLAG_VARIANT);
  mdraw_store_quad(object + MDRAW_SHADOW, 0.0f, 0.0f, 0.0f, 0.0f);
  return object;
}
GUEST_FUNCTION(mdraw_object_init, 0x209440)

}  // namespace guest
