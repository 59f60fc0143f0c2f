// Aim chains: pooled records bound to a model carry chains of world objects; after the pose is
// evaluated each chain bone is turned about its joint towards the next chain object, carrying
// the later chain bones along (one root-to-tip pass, in place in the pose table).
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/pooled_records/softbody.h"

namespace guest {
namespace aim_chains_detail {

struct AimVec {
  f32 x, y, z;
};

AimVec ac_load(u32 a) { return {mem_loadf(a), mem_loadf(a + 4), mem_loadf(a + 8)}; }
void ac_store(u32 a, AimVec v, f32 w) {
  mem_storef(a, v.x);
  mem_storef(a + 4, v.y);
  mem_storef(a + 8, v.z);
  mem_storef(a + 12, w);
}
AimVec ac_sub(AimVec a, AimVec b) { return {fpu_sub(a.x, b.x), fpu_sub(a.y, b.y), fpu_sub(a.z, b.z)}; }
f32 ac_dot(AimVec a, AimVec b) {
  return fpu_add(fpu_add(fpu_mul(a.x, b.x), fpu_mul(a.y, b.y)), fpu_mul(a.z, b.z));
}
AimVec ac_scale(AimVec a, f32 s) { return {fpu_mul(a.x, s), fpu_mul(a.y, s), fpu_mul(a.z, s)}; }
AimVec ac_cross(AimVec a, AimVec b) {
  return {fpu_sub(fpu_mul(a.y, b.z), fpu_mul(a.z, b.y)), fpu_sub(fpu_mul(a.z, b.x), fpu_mul(a.x, b.z)),
          fpu_sub(fpu_mul(a.x, b.y), fpu_mul(a.y, b.x))};
}
// Scaled by the reciprocal of the root of the sum of squares.
AimVec ac_normalize(AimVec a) { return ac_scale(a, fpu_div(1.0f, fpu_sqrt(ac_dot(a, a)))); }

// A point through a row-vector matrix: x r0 + y r1 + z r2 + r3.
AimVec ac_point(u32 m, AimVec p) {
  const AimVec r0 = ac_load(m), r1 = ac_load(m + 16), r2 = ac_load(m + 32), r3 = ac_load(m + 48);
  AimVec o;
  o.x = fpu_add(fpu_add(fpu_add(fpu_mul(p.x, r0.x), fpu_mul(p.y, r1.x)), fpu_mul(p.z, r2.x)), r3.x);
  o.y = fpu_add(fpu_add(fpu_add(fpu_mul(p.x, r0.y), fpu_mul(p.y, r1.y)), fpu_mul(p.z, r2.y)), r3.y);
  o.z = fpu_add(fpu_add(fpu_add(fpu_mul(p.x, r0.z), fpu_mul(p.y, r1.z)), fpu_mul(p.z, r2.z)), r3.z);
  return o;
}

void ac_copy_mat(u32 dst, u32 src) {
  Reg128 q;
  for (u32 i = 0; i < 4; ++i) {
    mem_load128(&q, src + 16 * i);
    mem_store128(dst + 16 * i, &q);
  }
}

// The joint frame of bone b: its offset matrix times its pose-table entry.
void ac_joint_frame(GuestContext& c, u32 out, u32 records, u32 table, u32 b) {
  ac_copy_mat(out, records + ANIM_BONE_BYTES * b + ANIM_BONE_OFFSET);
  mat4_mul_inplace(c, out, table + MAT4_BYTES * (b + 1));
}

// An axis for directions that give no cross product: any one perpendicular to u.
AimVec ac_perpendicular(AimVec u) {
  const AimVec x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f};
  AimVec a = ac_cross(u, x);
  if (ac_dot(a, a) == 0.0f) a = ac_cross(u, y);
  return ac_normalize(a);
}

}  // namespace aim_chains_detail

void model_aim_chains_solve(GuestContext& c, u32 inst, u32 world) {
  using namespace aim_chains_detail;
  const u32 r = mem_load32(inst + MINST_RESOURCE);
  const u32 table = mem_load32(POSE_SCRATCH_TABLE);
  if (r == 0 || table == 0) return;
  const s32 bones = s32(mem_load32(inst + MINST_BONES));
  const u32 records = anim_res_bone_records(c, r);
  GuestFrame frame(c, 320);
  const u32 winv = frame.at(0), rot = frame.at(64), cn = frame.at(128), cm = frame.at(192);
  const u32 axis = frame.at(256), joint = frame.at(272);
  ac_copy_mat(winv, world);
  mat4_invert_rigid(c, winv);
  // The handle list holds at most 16 words; what lies past them is not a handle.
  const s32 handles = std::min<s32>(s32(mem_load32(inst + MINST_HANDLE_COUNT)), MINST_MAX_HANDLES);
  for (s32 i = 0; i < handles; ++i) {
    const u32 rec = rec_handle_resolve(c, s32(mem_load32(inst + MINST_HANDLES + 4 * u32(i))));
    if (rec == 0) continue;
    for (s32 j = 0; j < s32(mem_load32(rec + POOLED_REC_ITEM_COUNT)); ++j) {
      const u32 item = pooled_rec_item(c, rec, j);
      if (item == 0) continue;
      u32 x = mem_load32(item + AIM_ITEM_FIRST), link = mem_load32(item + AIM_ITEM_LINKS);
      while (link != 0) {
        guest_back_edge(c, 0x2157b0);
        const u32 t = mem_load32(link + AIM_LINK_OBJECT);
        const s32 n = s32(mem_load32(x + AIM_OBJ_BONE));
        // Only the last object of a chain may be a non-bone: the chain cannot go on past one.
        if (n < 0 || n >= bones) break;
        ac_joint_frame(c, cn, records, table, u32(n));
        const AimVec j_pos = ac_load(cn + 48);
        const AimVec tm = ac_point(winv, ac_load(t));
        const s32 m = s32(mem_load32(t + AIM_OBJ_BONE));
        AimVec a;
        if (m < 0 || m >= bones) {
          const AimVec d3 = ac_sub(ac_load(t), ac_load(x));
          const f32 d = fpu_sqrt(ac_dot(d3, d3));
          const AimVec row0 = ac_load(cn);
          a = {fpu_add(j_pos.x, fpu_mul(d, row0.x)), fpu_add(j_pos.y, fpu_mul(d, row0.y)),
               fpu_add(j_pos.z, fpu_mul(d, row0.z))};
        } else {
          ac_joint_frame(c, cm, records, table, u32(m));
          a = ac_load(cm + 48);
        }
        const AimVec ua = ac_sub(a, j_pos), va = ac_sub(tm, j_pos);
        // A direction of zero length gives nothing to aim along.
        if (ac_dot(ua, ua) != 0.0f && ac_dot(va, va) != 0.0f) {
          const AimVec u = ac_normalize(ua), v = ac_normalize(va);
          const f32 cosine = ac_dot(u, v);
          if (cosine < f32_from_bits(AIM_ALIGNED_BITS)) {
            const f32 theta = math_acos_approx(cosine);
            AimVec ax = ac_cross(u, v);
            ax = ac_dot(ax, ax) == 0.0f ? ac_perpendicular(u) : ac_normalize(ax);
            ac_store(axis, ax, 0.0f);
            mat4_identity(c, rot);
            ac_store(rot + 48, {fpu_neg(j_pos.x), fpu_neg(j_pos.y), fpu_neg(j_pos.z)}, 1.0f);
            mat4_rotate_axis(c, rot, axis, theta);
            ac_store(joint, j_pos, 0.0f);
            mat4_translate_v(c, rot, joint);
            mat4_mul_inplace(c, table + MAT4_BYTES * u32(n + 1), rot);
            for (u32 l = link; l != 0; l = mem_load32(l + AIM_LINK_NEXT)) {
              guest_back_edge(c, 0x2157b0);
              const s32 k = s32(mem_load32(mem_load32(l + AIM_LINK_OBJECT) + AIM_OBJ_BONE));
              if (k >= 0 && k < bones) mat4_mul_inplace(c, table + MAT4_BYTES * u32(k + 1), rot);
            }
          }
        }
        x = t;
        link = mem_load32(link + AIM_LINK_NEXT);
      }
    }
  }
}
GUEST_FUNCTION(model_aim_chains_solve, 0x2157b0)

}  // namespace guest
