// The channel evaluators that the layers hand out in their drive entries: position evaluators
// (the position-key sampler), rotation samplers (packed keys left for the pose composition) and
// look rotation evaluators (a finished quaternion turned by the model's look vector about the
// bone's own position). Each mode of direction and end behaviour is its own entry, so the mode
// is fixed when the drive lists are built.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "runtime/host/diag.h"

namespace guest {
namespace evaluator_detail {

using namespace vu0;

inline void eval_store_words(u32 a, u32 x, u32 y, u32 z, u32 w) {
  Reg128 q;
  q.w[0] = x, q.w[1] = y, q.w[2] = z, q.w[3] = w;
  mem_store128(a, &q);
}

// (0.0, 0.0, 0.0, 1.0) as four floats; its first three words read as integers are 0.
inline void eval_store_identity(u32 a) { eval_store_words(a, 0, 0, 0, f32_bits(1.0f)); }

// A key unpacked as the words (x, y, z, time), each sign-extended from 16 bits.
inline void eval_unpack_pos_key(u32 key, u32 out) {
  eval_store_words(out, u32(s32(s16(mem_load16(key + 2)))), u32(s32(s16(mem_load16(key + 4)))),
                   u32(s32(s16(mem_load16(key + 6)))), u32(s32(s16(mem_load16(key)))));
}

// The bone's BoneChannels record in the layer, or 0 for a bone outside the layer's set (and for
// every bone of a layer whose bone map or channel records the heap refused).
inline u32 eval_bone_channels(u32 layer, u32 bone) {
  if (!anim_layer_holds_bones(layer)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[anim] layer %08x has no bone map or channels: bone %u is sampled without keys\n",
                 layer, bone);
    return 0;
  }
  const s8 m = s8(mem_load8(mem_load32(layer + LAYER_BONE_MAP) + bone));
  return m < 0 ? 0 : mem_load32(layer + LAYER_CHANNELS) + BCH_BYTES * u32(s32(m));
}

void eval_position(GuestContext& c, u32 sample, u32 bone, u32 layer, u32 loop, u32 backward) {
  const u32 ch = eval_bone_channels(layer, bone);
  const u32 keys = ch == 0 ? 0 : mem_load32(ch + BCH_POS_KEYS);
  if (keys == 0) {
    for (u32 f : {PSAMPLE_POS_A, PSAMPLE_POS_A + 4, PSAMPLE_POS_A + 8, PSAMPLE_POS_T})
      mem_store32(sample + f, 0);
    return;
  }
  anim_pos_key_sample(c, sample, mem_load16(layer + LAYER_FRAME), mem_load32(layer + LAYER_LENGTH),
                      keys, mem_load8(ch + BCH_POS_COUNT), loop, ch + BCH_POS_CURSOR, backward);
}

// A rotation channel with no keys gives the packed identities, factor 0 and a final rotation.
void eval_sample_rotation(GuestContext& c, u32 sample, u32 bone, u32 layer, u32 loop,
                          u32 backward) {
  const u32 ch = eval_bone_channels(layer, bone);
  if (ch == 0) {
    eval_store_identity(sample + PSAMPLE_ROT_A);
    eval_store_identity(sample + PSAMPLE_ROT_B);
    mem_storef(sample + PSAMPLE_ROT_T, 0.0f);
    mem_store32(sample + PSAMPLE_FINAL, 1);
    return;
  }
  anim_key_sample(c, ch + BCH_ROT, sample, mem_load16(layer + LAYER_FRAME),
                  s32(mem_load32(layer + LAYER_LENGTH)), loop, backward);
}

// Row 3 (x, y, z) of m plus or minus the vector at v, on VU0.
void eval_row3_offset(GuestContext& c, u32 m, u32 v, bool subtract) {
  lqc2(c, 1, m + 48);
  lqc2(c, 2, v);
  if (subtract)
    vsub(c, XYZ, 1, 1, 2);
  else
    vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, m + 48);
}

void eval_look(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table, u32 loop,
               u32 backward) {
  eval_sample_rotation(c, sample, bone, layer, loop, backward);
  anim_quat_unpack16(c, sample + PSAMPLE_ROT_A);
  anim_quat_unpack16(c, sample + PSAMPLE_ROT_B);
  GuestFrame frame(c, 0xa0);
  const u32 q = frame.at(0x00), m = frame.at(0x10), pinv = frame.at(0x50), o = frame.at(0x90);
  quat_interp_vu0_c60(c, sample + PSAMPLE_ROT_A, sample + PSAMPLE_ROT_B, q,
                      mem_loadf(sample + PSAMPLE_ROT_T));

  const u32 inst = mem_load32(draw + MDRAW_INSTANCE);
  const u32 r = mem_load32(inst + MINST_RESOURCE);
  const u32 record = anim_res_bone_records(c, r) + ANIM_BONE_BYTES * bone;
  const u32 parent = table + MAT4_BYTES * mem_load8(anim_res_bone_parents(c, r) + bone);

  quat_to_mat4(c, q, m);
  mat4_mul_inplace(c, m, record + ANIM_BONE_OFFSET);
  mat4_mul_inplace(c, m, parent);
  Reg128 row;
  mem_load128(&row, m + 48);
  mem_store128(o, &row);  // the bone's position in model space

  // Turned about the bone's own position by the look vector.
  eval_row3_offset(c, m, o, true);
  const u32 look = inst + MINST_LOOK;
  mat4_rotate_x(c, m, mem_loadf(look));
  mat4_rotate_y(c, m, mem_loadf(look + 4));
  mat4_rotate_z(c, m, mem_loadf(look + 8));
  eval_row3_offset(c, m, o, false);

  for (u32 i = 0; i < MAT4_BYTES; i += 16) {
    mem_load128(&row, parent + i);
    mem_store128(pinv + i, &row);
  }
  mat4_invert_rigid(c, pinv);
  mat4_mul_inplace(c, m, pinv);
  mat4_mul_inplace(c, m, record + ANIM_BONE_LOCAL);
  mat4_to_quat(c, sample + PSAMPLE_ROT_A, m);
  vec4_normalize(c, sample + PSAMPLE_ROT_A);
  mem_storef(sample + PSAMPLE_ROT_T, 0.0f);
  mem_store32(sample + PSAMPLE_FINAL, 1);
}

}  // namespace evaluator_detail

using namespace evaluator_detail;

void anim_pos_key_sample(GuestContext&, u32 sample, u32 time, u32 loop_end, u32 keys, u32 count,
                         u32 loop, u32 cursor, u32 backward) {
  const s32 tau = s32(time & 0xffff), end = s32(loop_end & 0xffff);
  const u32 n = count & 0xff;
  auto key = [keys](u32 j) { return keys + ANIM_KEY_BYTES * j; };
  auto t = [&](u32 j) { return s32(mem_load16(key(j))); };
  if (n == 0) {
    eval_store_identity(sample + PSAMPLE_POS_A);
    eval_store_identity(sample + PSAMPLE_POS_B);
    mem_storef(sample + PSAMPLE_POS_T, 0.0f);
    return;
  }
  if (n == 1) {
    eval_unpack_pos_key(key(0), sample + PSAMPLE_POS_A);
    eval_store_identity(sample + PSAMPLE_POS_B);
    mem_storef(sample + PSAMPLE_POS_T, 0.0f);
    return;
  }
  u32 k = mem_load8(cursor);
  // A cursor outside 1..n (a channel rebound with fewer keys) restarts at the bound position.
  if (k == 0 || k > n) mem_store8(cursor, u8(k = backward == 0 ? 1 : n));
  if (backward == 0) {
    if (tau < t(k - 1)) mem_store8(cursor, u8(k = 1));
    while (k < n && t(k) < tau) mem_store8(cursor, u8(++k));
  } else {
    if (k < n && t(k) < tau) mem_store8(cursor, u8(k = n - 1));
    while (k > 0 && tau < t(k - 1)) mem_store8(cursor, u8(--k));
  }
  u32 a, b;
  s32 tb;
  bool wrap = false;
  if (k == n) {
    a = n - 1, b = 0, tb = end, wrap = true;
    mem_store8(cursor, 1);
  } else if (k == 0) {
    a = n - 1, b = 0, tb = end, wrap = true;
    mem_store8(cursor, u8(n - 1));
  } else {
    a = k - 1, b = k, tb = t(k);
  }
  const s32 ta = t(a);
  const f32 factor =
      tb == ta || (wrap && loop == 0) ? 0.0f : fpu_div(fpu_cvt_s(tau - ta), fpu_cvt_s(tb - ta));
  eval_unpack_pos_key(key(a), sample + PSAMPLE_POS_A);
  eval_unpack_pos_key(key(b), sample + PSAMPLE_POS_B);
  mem_storef(sample + PSAMPLE_POS_T, factor);
}
GUEST_FUNCTION(anim_pos_key_sample, 0x208650)

// Position evaluators.
void anim_eval_pos_fwd(GuestContext& c, u32 sample, u32, u32 bone, u32 layer) {
  eval_position(c, sample, bone, layer, 0, 0);
}
GUEST_FUNCTION(anim_eval_pos_fwd, 0x21a0c0)

void anim_eval_pos_back(GuestContext& c, u32 sample, u32, u32 bone, u32 layer) {
  eval_position(c, sample, bone, layer, 0, 1);
}
GUEST_FUNCTION(anim_eval_pos_back, 0x21a390)

void anim_eval_pos_fwd_loop(GuestContext& c, u32 sample, u32, u32 bone, u32 layer) {
  eval_position(c, sample, bone, layer, 1, 0);
}
GUEST_FUNCTION(anim_eval_pos_fwd_loop, 0x21a660)

void anim_eval_pos_back_loop(GuestContext& c, u32 sample, u32, u32 bone, u32 layer) {
  eval_position(c, sample, bone, layer, 1, 1);
}
GUEST_FUNCTION(anim_eval_pos_back_loop, 0x21a930)

void anim_eval_pos_dual(GuestContext& c, u32 sample, u32, u32 bone, u32 layer) {
  eval_position(c, sample, bone, layer, mem_load8(layer + LAYER_LOOP), 0);
}
GUEST_FUNCTION(anim_eval_pos_dual, 0x21b6c0)

// Rotation samplers.
void anim_eval_rot_fwd(GuestContext& c, u32 sample, u32, u32 bone, u32 layer, u32, u32) {
  eval_sample_rotation(c, sample, bone, layer, 0, 0);
}
GUEST_FUNCTION(anim_eval_rot_fwd, 0x21a130)

void anim_eval_rot_back(GuestContext& c, u32 sample, u32, u32 bone, u32 layer, u32, u32) {
  eval_sample_rotation(c, sample, bone, layer, 0, 1);
}
GUEST_FUNCTION(anim_eval_rot_back, 0x21a400)

void anim_eval_rot_fwd_loop(GuestContext& c, u32 sample, u32, u32 bone, u32 layer, u32, u32) {
  eval_sample_rotation(c, sample, bone, layer, 1, 0);
}
GUEST_FUNCTION(anim_eval_rot_fwd_loop, 0x21a6d0)

void anim_eval_rot_back_loop(GuestContext& c, u32 sample, u32, u32 bone, u32 layer, u32, u32) {
  eval_sample_rotation(c, sample, bone, layer, 1, 1);
}
GUEST_FUNCTION(anim_eval_rot_back_loop, 0x21a9a0)

void anim_eval_rot_dual(GuestContext& c, u32 sample, u32, u32 bone, u32 layer, u32, u32) {
  eval_sample_rotation(c, sample, bone, layer, mem_load8(layer + LAYER_LOOP), 0);
}
GUEST_FUNCTION(anim_eval_rot_dual, 0x21b680)

// Look rotation evaluators.
void anim_eval_look_fwd(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                        u32) {
  eval_look(c, sample, draw, bone, layer, table, 0, 0);
}
GUEST_FUNCTION(anim_eval_look_fwd, 0x21a170)

void anim_eval_look_back(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                         u32) {
  eval_look(c, sample, draw, bone, layer, table, 0, 1);
}
GUEST_FUNCTION(anim_eval_look_back, 0x21a440)

void anim_eval_look_fwd_loop(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                             u32) {
  eval_look(c, sample, draw, bone, layer, table, 1, 0);
}
GUEST_FUNCTION(anim_eval_look_fwd_loop, 0x21a710)

void anim_eval_look_back_loop(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                              u32) {
  eval_look(c, sample, draw, bone, layer, table, 1, 1);
}
GUEST_FUNCTION(anim_eval_look_back_loop, 0x21a9e0)

}  // namespace guest
