// Model bounds: the box merged from the boxes of the animations that the enabled layers play,
// its transform through a matrix on VU0, and the root position of an animation at a time.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/render/render.h"

namespace guest {
namespace model_bounds_detail {

constexpr u32 MB_FLT_MAX = 0x7f7fffff, MB_FLT_MAX_NEG = 0xff7fffff;
constexpr u32 MB_ENTRY_HAS_BOX = 0x2;
constexpr f32 MB_POS_UNIT = 0.0078125f;  // position keys are in 1/128 units
constexpr u32 MB_SAMPLE_KEY_A = 32, MB_SAMPLE_KEY_B = 48, MB_SAMPLE_FACTOR = 72;
constexpr u32 MB_SAMPLE_FLAG = 76;

void mb_fill(u32 at, u32 bits) {
  for (u32 i = 0; i < 12; i += 4) mem_store32(at + i, bits);
  mem_store32(at + 12, 0);
}
void mb_copy(u32 dst, u32 src) {
  Reg128 q;
  mem_load128(&q, src);
  mem_store128(dst, &q);
}

}  // namespace model_bounds_detail

u32 model_anim_bounds(GuestContext& c, u32 inst, u32 bmin, u32 bmax) {
  using namespace model_bounds_detail;
  mb_fill(bmin, MB_FLT_MAX);
  mb_fill(bmax, MB_FLT_MAX_NEG);
  u32 merged = 0;
  for (u32 k = 0; k < 2; ++k) {
    u32 last = 0;
    // The mixer and its channel count are read again at every step; a mask names channels
    // below 31 only.
    for (u32 i = 0; i < 31; ++i, guest_back_edge(c, 0x215ec0)) {
      const u32 mixer = mem_load32(inst + MINST_MIXER);
      if (mixer == 0 || i >= mem_load32(mixer + MIX_CHANNELS)) break;
      const u32 layer = mem_load32(mixer_slot(mixer, i) + SLOT_LAYER_A + 4 * k);
      if (!chobj_enabled(mixer, layer)) continue;
      const u32 res = mem_load32(layer + LAYER_RES);
      if (res == 0) continue;
      const u32 e = anim_res_entry(c, res, mem_load32(layer + LAYER_ANIM_NUMBER),
                                   mem_load32(layer + LAYER_SET));
      if (e == 0 || (mem_load32(e + ANIM_ENTRY_FLAGS) & MB_ENTRY_HAS_BOX) == 0 || e == last)
        continue;
      last = e;
      for (u32 l = 0; l < 12; l += 4) {
        mem_storef(bmin + l, fpu_min(mem_loadf(bmin + l), mem_loadf(e + ANIM_ENTRY_BOX_MIN + l)));
        mem_storef(bmax + l, fpu_max(mem_loadf(bmax + l), mem_loadf(e + ANIM_ENTRY_BOX_MAX + l)));
      }
      ++merged;
    }
  }
  if (merged >= 2) {
    for (u32 l = 0; l < 12; l += 4) {
      mem_storef(bmin + l, fpu_sub(mem_loadf(bmin + l), 1.0f));
      mem_storef(bmax + l, fpu_add(mem_loadf(bmax + l), 1.0f));
    }
  }
  return merged > 0 ? 1 : 0;
}
GUEST_FUNCTION(model_anim_bounds, 0x215ec0)

void model_bounds_transform(GuestContext& c, u32 inst, u32 m, u32 bmin, u32 bmax) {
  using namespace model_bounds_detail;
  GuestFrame frame(c, 32);
  const u32 lmin = frame.at(0), lmax = frame.at(16);
  if ((model_anim_bounds(c, inst, lmin, lmax) & 0xff) == 0) {
    mb_copy(lmin, inst + MINST_REF_BOX_MIN);
    mb_copy(lmax, inst + MINST_REF_BOX_MAX);
  }
  mb_copy(inst + MINST_BOX_MIN, lmin);
  mb_copy(inst + MINST_BOX_MAX, lmax);
  mb_fill(bmin, MB_FLT_MAX);
  mb_fill(bmax, MB_FLT_MAX_NEG);
  vu0prog_select(c, BOUNDS_VU0_LABEL, 1);
  for (u32 r = 0; r < 4; ++r) mem_load128(&c.vf[1 + r], m + 16 * r);
  mem_load128(&c.vf[5], lmin);
  mem_load128(&c.vf[6], lmax);
  mem_load128(&c.vf[7], bmin);
  mem_load128(&c.vf[8], bmax);
  // The program builds the corners' xyz in vf09-vf12 but takes the minimum and maximum over whole
  // registers: their w is set here (the fill's 0), or the box's would be whatever VU0's last user
  // left in them (another routine's, or a level left before).
  for (u32 r = 9; r <= 12; ++r) c.vf[r].f[3] = 0.0f;
  vu0::vcallms(c, POSE_VU0_BOX);
  vu0::op2(c, VU0_NOP, 0, 0, 0);
  mem_store128(bmin, &c.vf[7]);
  mem_store128(bmax, &c.vf[8]);
  vu0prog_release(c, BOUNDS_VU0_LABEL);
}
GUEST_FUNCTION(model_bounds_transform, 0x216090)

void model_bounds_point(u32 m, u32 bmin, u32 bmax) {
  for (u32 out : {bmin, bmax}) {
    for (u32 i = 0; i < 12; i += 4) mem_store32(out + i, mem_load32(m + 48 + i));
    mem_store32(out + 12, 0);
  }
}

void anim_root_pos_at_body(GuestContext& c, u32 out, u32 res, u32 anim, u32 set, u32 time,
                           u32 loop, u32 cursor, u32 reverse) {
  using namespace model_bounds_detail;
  const u32 track = anim_res_bone_track(c, res, anim, set, 0);
  if (track == 0) {
    for (u32 l = 0; l < 16; l += 4) mem_store32(out + l, 0);
    return;
  }
  const u32 keys = anim_track_pos_keys(c, track);
  const s32 length = anim_res_entry_word8(c, res, anim, set);
  GuestFrame frame(c, 80);
  const u32 s = frame.at(0);
  mem_store32(s + MB_SAMPLE_FLAG, 0);
  anim_pos_key_sample(c, s, time & 0xffff, u32(length), keys, mem_load8(track + ANIM_TRACK_POS_COUNT),
                      loop & 0xff, cursor, reverse & 0xff);
  const f32 f = mem_loadf(s + MB_SAMPLE_FACTOR);
  for (u32 l = 0; l < 12; l += 4) {
    const f32 a = fpu_mul(f32(s32(mem_load32(s + MB_SAMPLE_KEY_A + l))), MB_POS_UNIT);
    const f32 b = fpu_mul(f32(s32(mem_load32(s + MB_SAMPLE_KEY_B + l))), MB_POS_UNIT);
    mem_storef(out + l, fpu_add(fpu_sub(a, fpu_mul(a, f)), fpu_mul(b, f)));
  }
}

// The ninth argument (the reverse flag) arrives in the caller's argument area.
void anim_root_pos_at(GuestContext& c, u32 out, u32, u32 res, u32 anim, u32 set, u32 time, u32 loop,
                      u32 cursor) {
  anim_root_pos_at_body(c, out, res, anim, set, time, loop, cursor,
                        mem_load32(reg_u32(c, R_SP)));
}
GUEST_FUNCTION(anim_root_pos_at, 0x216190)

}  // namespace guest
