// Root motion: the travel of bone 0 in the primary channel's layers, measured from each layer's
// last evaluation, blended by the cross-fade weight and added to the instance's accumulator. A
// looping animation's jump from its last frame to its first is bridged.
#include "guest/math/math.h"
#include "guest/model/model.h"

namespace guest {
namespace root_motion_detail {

constexpr f32 ROOT_KEY_SCALE = 0.0078125f;  // 1/128

struct RootVec {
  f32 v[3];
};

inline RootVec root_load(u32 a) {
  return {{mem_loadf(a), mem_loadf(a + 4), mem_loadf(a + 8)}};
}
inline void root_store(u32 a, const RootVec& r) {
  for (u32 i = 0; i < 3; ++i) mem_storef(a + 4 * i, r.v[i]);
}
// (a - b) + (c - d), lane by lane.
inline RootVec root_span(const RootVec& a, const RootVec& b, const RootVec& c, const RootVec& d) {
  RootVec o;
  for (u32 i = 0; i < 3; ++i) o.v[i] = fpu_add(fpu_sub(a.v[i], b.v[i]), fpu_sub(c.v[i], d.v[i]));
  return o;
}

// The layer's displacement, scaled.
RootVec root_delta_scaled(GuestContext& c, u32 layer, u32 backward, f32 scale) {
  GuestFrame frame(c, 16);
  anim_layer_root_delta(c, frame.at(0), layer, backward);
  RootVec d = root_load(frame.at(0));
  for (f32& x : d.v) x = fpu_mul(x, scale);
  return d;
}

inline void root_accumulate(u32 inst, const RootVec& d) {
  const u32 a = inst + MINST_ROOT_MOTION;
  for (u32 i = 0; i < 3; ++i) mem_storef(a + 4 * i, fpu_add(mem_loadf(a + 4 * i), d.v[i]));
}

}  // namespace root_motion_detail

using namespace root_motion_detail;

void model_root_motion_update(GuestContext& c, u32 inst) {
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  // Without a primary channel (no channel 0 to 7 holds the root) nothing is measured.
  if (mixer == 0 || mem_load8(inst + MINST_PRIMARY_SET) == 0) return;
  // A layer the heap had no room for is 0: it measures nothing, and nothing is read through it.
  const u32 layer_a = mem_load32(inst + MINST_PRIMARY_LAYER_A);
  const u32 layer_b = mem_load32(inst + MINST_PRIMARY_LAYER_B);
  if (layer_a == 0) return;
  const u32 enables = mem_load32(mixer + MIX_ENABLES);
  if (mem_load8(enables + mem_load8(inst + MINST_PRIMARY_INDEX_A)) == 0) return;
  const u32 backward = mem_loadf(inst + MINST_TIME_FACTOR) < 0.0f ? 1 : 0;
  const f32 s = mem_loadf(inst + MINST_ROOT_SCALE);
  const bool b_on =
      layer_b != 0 && mem_load8(enables + mem_load8(inst + MINST_PRIMARY_INDEX_B)) != 0;
  if ((mem_load8(inst + MINST_FLAGS) & MINST_FLAG_ROOT_INCOMING) != 0 && b_on) {
    root_accumulate(inst, root_delta_scaled(c, layer_b, backward, s));
    return;
  }
  RootVec d = root_delta_scaled(c, layer_a, backward, s);
  if (b_on) {
    const RootVec db = root_delta_scaled(c, layer_b, backward, s);
    const f32 w = mem_loadf(layer_b + LAYER_WEIGHT);
    const f32 keep = fpu_sub(1.0f, w);
    for (u32 i = 0; i < 3; ++i) d.v[i] = fpu_add(fpu_mul(d.v[i], keep), fpu_mul(db.v[i], w));
  }
  root_accumulate(inst, d);
}
GUEST_FUNCTION(model_root_motion_update, 0x214520)

void anim_layer_root_delta(GuestContext& c, u32 out, u32 layer, u32 backward) {
  GuestFrame frame(c, 48);
  // Bone 0's persistent key cursor; a layer without bone 0 in its set samples from a scratch one.
  const u32 bone0 = mem_load32(layer + LAYER_BONE0);
  u32 cursor = bone0 + BCH_POS_CURSOR;
  if (bone0 == 0) {
    cursor = frame.at(32);
    mem_store8(cursor, 1);
  }
  anim_layer_root_pos(c, frame.at(0), layer, mem_load32(layer + LAYER_FRAME), cursor, backward);
  const RootVec cur = root_load(frame.at(0));
  const RootVec prev = root_load(layer + LAYER_ROOT_PREV);
  RootVec d;
  if (mem_load8(layer + LAYER_EV_BOUNDARY) != 0 && mem_load8(layer + LAYER_LOOP) != 0) {
    anim_layer_root_pos(c, frame.at(16), layer, 0, cursor, backward);
    const RootVec first = root_load(frame.at(16));
    const RootVec last = root_load(layer + LAYER_ROOT_LAST);
    if (s32(mem_load32(layer + LAYER_FRAME)) < s32(mem_load32(layer + LAYER_PREV_FRAME)))
      d = root_span(last, prev, cur, first);  // wrapped forwards
    else
      d = root_span(first, prev, cur, last);  // wrapped backwards
  } else {
    for (u32 i = 0; i < 3; ++i) d.v[i] = fpu_sub(cur.v[i], prev.v[i]);
  }
  root_store(layer + LAYER_ROOT_PREV, cur);
  root_store(out, d);
  mem_store32(out + 12, 0);
}
GUEST_FUNCTION(anim_layer_root_delta, 0x21b4c0)

void anim_layer_root_pos(GuestContext& c, u32 out, u32 layer, u32 frame_no, u32 cursor,
                         u32 backward) {
  const u32 track = mem_load32(layer + LAYER_ROOT_TRACK);
  if (track == 0) {
    for (u32 i = 0; i < 16; i += 4) mem_store32(out + i, 0);
    return;
  }
  GuestFrame frame(c, PSAMPLE_BYTES);
  const u32 sample = frame.at(0);
  anim_pos_key_sample(c, sample, frame_no & 0xffff, mem_load32(layer + LAYER_LENGTH),
                      mem_load32(layer + LAYER_ROOT_POS_KEYS),
                      mem_load8(track + ANIM_TRACK_POS_COUNT), mem_load8(layer + LAYER_LOOP),
                      cursor, backward);
  const f32 t = mem_loadf(sample + PSAMPLE_POS_T);
  for (u32 i = 0; i < 3; ++i) {
    const f32 a = fpu_mul(fpu_cvt_s(s32(mem_load32(sample + PSAMPLE_POS_A + 4 * i))), ROOT_KEY_SCALE);
    const f32 b = fpu_mul(fpu_cvt_s(s32(mem_load32(sample + PSAMPLE_POS_B + 4 * i))), ROOT_KEY_SCALE);
    mem_storef(out + 4 * i, fpu_add(a, fpu_mul(fpu_sub(b, a), t)));
  }
  mem_store32(out + 12, 0);
}
GUEST_FUNCTION(anim_layer_root_pos, 0x21b5c0)

}  // namespace guest
