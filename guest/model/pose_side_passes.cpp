// Side passes of the pose update over the pose table in the scratchpad: the socket matrices
// (composed on VU0), the foot-contact events of two watched bones, and the two matrix palettes
// that the draw code uploads.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"

namespace guest {
namespace pose_side_detail {

// The first register must be at least 1, because VU0 holds vf0 constant.
void ps_load_rows(GuestContext& c, u32 first, u32 m) {
  for (u32 r = 0; r < 4; ++r) mem_load128(&c.vf[first + r], m + 16 * r);
}
void ps_store_rows(GuestContext& c, u32 first, u32 m) {
  for (u32 r = 0; r < 4; ++r) mem_store128(m + 16 * r, &c.vf[first + r]);
}

// Both watched bones of one channel's pass.
struct FootWatch {
  u32 list;
  u8 bit;
  // Offset in the instance of the bone's last measured height, which tells rising from falling.
  u32 height;
};
constexpr FootWatch PS_FEET[2] = {{ANIM_LIST_FOOT_B, MINST_FLAG_FOOT_B, MINST_FOOT_B_HEIGHT},
                                  {ANIM_LIST_FOOT_A, MINST_FLAG_FOOT_A, MINST_FOOT_A_HEIGHT}};

}  // namespace pose_side_detail

// The microprogram reads fixed registers: the bone's pose in vf1 to vf4, its offset matrix in vf5
// to vf8, world in vf9 to vf12. The caller must have POSE_VU0_LABEL selected, as model_pose_update
// does.
void model_socket_matrices_update(GuestContext& c, u32 inst, u32 table, u32 world) {
  using namespace pose_side_detail;
  const u32 r = mem_load32(inst + MINST_RESOURCE), sockets = mem_load32(inst + MINST_SOCKETS);
  if (r == 0) return;
  GuestFrame frame(c, 16);
  // anim_res_records172 writes the count as a halfword, so the word is cleared first and masked
  // below.
  mem_store32(frame.at(0), 0);
  const u32 recs = anim_res_records172(c, r, frame.at(0));
  const u32 n = recs == 0 || sockets == 0 ? 0 : (mem_load32(frame.at(0)) & 0xffff);
  const u32 records = anim_res_bone_records(c, r);
  // World and the ones in vf31 are loaded once, so the microprogram must leave those registers as
  // they are.
  ps_load_rows(c, 9, world);
  for (u32 l = 0; l < 4; ++l) c.vf[31].f[l] = 1.0f;
  for (u32 i = 0; i < n; ++i, guest_back_edge(c, 0x215d80)) {
    const u32 b = mem_load32(recs + ANIM_SOCKET_BYTES * i + ANIM_SOCKET_BONE);
    ps_load_rows(c, 1, table + MAT4_BYTES * (b + 1));
    ps_load_rows(c, 5, records + ANIM_BONE_BYTES * b + ANIM_BONE_OFFSET);
    vu0::vcallms(c, POSE_VU0_SOCKET);
    // As a macro instruction the VNOP waits for the microprogram to end, so the stores below read
    // finished registers.
    vu0::op2(c, VU0_NOP, 0, 0, 0);
    const u32 out = sockets + MINST_SOCKET_BYTES * i;
    ps_store_rows(c, 17, out);
    ps_store_rows(c, 13, out + MAT4_BYTES);
  }
}
GUEST_FUNCTION(model_socket_matrices_update, 0x215d80)

void model_foot_events_update(GuestContext& c, u32 inst, u32 table, u32 world) {
  using namespace pose_side_detail;
  const u32 listener = mem_load32(inst + MINST_LISTENER), mixer = mem_load32(inst + MINST_MIXER);
  const u32 r = mem_load32(inst + MINST_RESOURCE);
  if (listener == 0 || mixer == 0 || r == 0) return;
  const u32 channels = mem_load32(mixer + MIX_CHANNELS);
  GuestFrame frame(c, 32);
  const u32 count = frame.at(0), pos = frame.at(16);
  for (u32 i = 0; i < channels && i < 31; ++i, guest_back_edge(c, 0x2146b0)) {
    const u32 layer = mem_load32(mixer_slot(mixer, i) + SLOT_LAYER_A);
    if (!chobj_enabled(mixer, layer)) continue;
    const u32 anim = mem_load32(layer + LAYER_ANIM);
    const u32 res = mem_load32(inst + ((anim & ANIM_SECOND_RES) != 0 ? MINST_RESOURCE2 : MINST_RESOURCE));
    if (res == 0) continue;
    const u32 e = anim_res_entry(c, res, anim & 0x7fff, mem_load32(layer + LAYER_SET));
    // An enabled channel whose entry names no foot event ends the pass for the channels after it
    // too, and the stored heights stay as they were.
    if (e == 0 || mem_load32(e + ANIM_ENTRY_FOOT_EVENT) == 0) return;
    const f32 h = mem_loadf(anim_res_index_block(c, r) + ANIM_INDEX_FOOT_HEIGHT);
    for (const FootWatch& f : PS_FEET) {
      // anim_res_list leaves the count untouched when the resource has no such list, so an old
      // value must not remain.
      mem_store32(count, 0);
      const u32 items = anim_res_list(c, r, f.list, count);
      if (items == 0 || mem_load32(count) == 0) continue;
      const u32 k = mem_load32(items);
      if (k >= ANIM_MAX_BONES) continue;  // -1: no bone
      // Entry 0 of the table is the root, so bone k sits at entry k + 1; its translation row
      // starts at byte 48.
      const u32 row3 = table + MAT4_BYTES * (k + 1) + 48;
      const f32 vx = mem_loadf(row3), vy = mem_loadf(row3 + 4), z = mem_loadf(row3 + 8);
      const f32 prev = mem_loadf(inst + f.height);
      const u8 flags = mem_load8(inst + MINST_FLAGS);
      // The bit keeps one landing from firing twice. With h = 5 and heights 8, 4, 3, 6, the event
      // goes out at 4, 3 adds nothing, and 6 clears the bit for the next landing.
      if ((flags & f.bit) == 0) {
        if (z < prev && z < h) {
          mem_store8(inst + MINST_FLAGS, flags | f.bit);
          for (u32 l = 0; l < 3; ++l) {
            const f32 w = fpu_add(fpu_add(fpu_add(fpu_mul(vx, mem_loadf(world + 4 * l)),
                                                  fpu_mul(vy, mem_loadf(world + 16 + 4 * l))),
                                          fpu_mul(z, mem_loadf(world + 32 + 4 * l))),
                                  mem_loadf(world + 48 + 4 * l));
            mem_storef(pos + 4 * l, w);
          }
          mem_storef(pos + 12, 1.0f);
          model_event_send(c, listener, anim, 0, MODEL_EV_FOOT, 0, k,
                           mem_load32(e + ANIM_ENTRY_FOOT_EVENT),
                           mem_load32(e + ANIM_ENTRY_FOOT_EVENT2), 0xffffffffu, pos);
        }
      } else if (z > prev && z > h) {
        mem_store8(inst + MINST_FLAGS, flags & u8(~f.bit));
      }
      // A later channel in the same call measures the same pose, finds prev equal to z, and so
      // neither fires nor clears.
      mem_storef(inst + f.height, z);
    }
  }
}
GUEST_FUNCTION(model_foot_events_update, 0x2146b0)

void model_palettes_build(GuestContext& c, u32, u32 inst, u32, u32 table) {
  // A missing link leaves mesh at 0, and mdraw_palettes_from_pose then uses the default scale and
  // offset and puts all bones in both palettes.
  const u32 owner = mem_load32(inst + MINST_OWNER);
  const u32 draw = owner == 0 ? 0 : mem_load32(owner + MODEL_OBJ_DRAW_OBJECT);
  const u32 mesh = draw == 0 ? 0 : mem_load32(draw + MDRAW_MESH);
  const u32 r = mem_load32(inst + MINST_RESOURCE);
  mdraw_palettes_from_pose(c, mesh, table, r == 0 ? 0 : anim_res_section_count(c, r));
}
GUEST_FUNCTION(model_palettes_build, 0x218f70)

void mdraw_palettes_from_pose(GuestContext& c, u32 mesh, u32 table, u32 bones) {
  using namespace pose_side_detail;
  bones = std::min<u32>(bones, ANIM_MAX_BONES);
  u32 sets = 0, n_a = bones;
  const u32 scale = mesh == 0 ? POSE_PALETTE_SCALE : mesh + MESH_PALETTE_SCALE;
  const u32 offset = mesh == 0 ? POSE_PALETTE_OFFSET : mesh + MESH_PALETTE_OFFSET;
  if (mesh != 0) {
    n_a = mem_load16(mesh + MESH_PALETTE_A);
    sets = mem_load32(mesh + MESH_BONE_SETS);
  }
  // Palette rows never go past the end of the table in the scratchpad.
  const u32 end = table + MAT4_BYTES * POSE_TABLE_MAX;
  // The palettes follow the root and the bone poses. B's start depends on the mesh's count for A,
  // not on the rows written: with 20 bones and n_a = 12, A begins at entry 21 and B at 33. A count
  // below the number of bones set A selects would let A run into B.
  u32 a = table + MAT4_BYTES * (bones + 1);
  u32 b_at = a + MAT4_BYTES * n_a;
  mem_load128(&c.vf[5], scale);
  mem_load128(&c.vf[6], offset);
  for (u32 b = 0; b < bones; ++b, guest_back_edge(c, 0x210960)) {
    bool in_a = true, in_b = true;
    if (mesh != 0) {
      // Without the bone-set block the mesh selects no bone.
      in_a = sets != 0 && anim_bone_set_has(sets, b);
      in_b = sets != 0 && anim_bone_set_has(sets + ANIM_BONE_SET_BYTES, b);
    }
    ps_load_rows(c, 1, table + MAT4_BYTES * (b + 1));
    // Puts scale and offset in front of the pose: a vertex x of 3 with scale 2 and offset 1 enters
    // the pose as 7. The offset's w multiplies the pose's translation row, so it has to be 1 to
    // keep that whole.
    vu0::vmulbc(c, vu0::XYZW, 7, 1, 5, vu0::BX);
    vu0::vmulbc(c, vu0::XYZW, 8, 2, 5, vu0::BY);
    vu0::vmulbc(c, vu0::XYZW, 9, 3, 5, vu0::BZ);
    vu0::vmulabc(c, vu0::XYZW, 1, 6, vu0::BX);
    vu0::vmaddabc(c, vu0::XYZW, 2, 6, vu0::BY);
    vu0::vmaddabc(c, vu0::XYZW, 3, 6, vu0::BZ);
    vu0::vmaddbc(c, vu0::XYZW, 10, 4, 6, vu0::BW);
    if (in_a) {
      if (a + MAT4_BYTES <= end) ps_store_rows(c, 7, a);
      a += MAT4_BYTES;
    }
    if (in_b) {
      if (b_at + MAT4_BYTES <= end) ps_store_rows(c, 7, b_at);
      b_at += MAT4_BYTES;
    }
  }
}
GUEST_FUNCTION(mdraw_palettes_from_pose, 0x210960)

}  // namespace guest
