// Look-at support in the pose code: the layers' drive query, which picks a bone's evaluators and
// switches the look bones (list 6) to the look rotation evaluators when a look is possible; the
// pitch of those bones towards the owner's look target; and the bone-list controller's world
// point, taken from the pose after each update.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "runtime/host/diag.h"

namespace guest {
namespace look_support_detail {

constexpr f32 LOOK_MIN_WEIGHT = 0.05f;      // a weaker layer that is not fading in drives nothing
constexpr f32 LOOK_DEG = 0.017453292f;      // 0x3c8efa35, degrees to radians

// Evaluators by loop flag and direction: rotation with look, rotation, position.
constexpr u32 LOOK_EVALUATORS[2][2][3] = {
    {{ANIM_EVAL_LOOK_FWD, ANIM_EVAL_ROT_FWD, ANIM_EVAL_POS_FWD},
     {ANIM_EVAL_LOOK_BACK, ANIM_EVAL_ROT_BACK, ANIM_EVAL_POS_BACK}},
    {{ANIM_EVAL_LOOK_FWD_LOOP, ANIM_EVAL_ROT_FWD_LOOP, ANIM_EVAL_POS_FWD_LOOP},
     {ANIM_EVAL_LOOK_BACK_LOOP, ANIM_EVAL_ROT_BACK_LOOP, ANIM_EVAL_POS_BACK_LOOP}}};

}  // namespace look_support_detail

using namespace look_support_detail;

// Fills the three words of a drive entry for one bone: rotation evaluator, position evaluator and
// the address of the layer's weight. For a look bone it may also refresh the instance's look
// target through model_look_pitch_update, so the query is not free of side effects.
void anim_layer_drive_query(GuestContext& c, u32 out, u32 layer, u32 bone, u32 backward) {
  // A layer whose bone map or channel records the heap refused drives no bone: an entry of no
  // weight is not taken into the bone's list.
  if (!anim_layer_holds_bones(layer)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[anim] layer %08x has no bone map or channels: it drives no bone\n", layer);
    for (u32 f : {DENTRY_ROT, DENTRY_POS, DENTRY_WEIGHT}) mem_store32(out + f, 0);
    return;
  }
  const u32 r = mem_load32(layer + LAYER_OWN_RES), inst = mem_load32(layer + LAYER_INSTANCE);
  // The map holds one signed byte per bone, the index of its channel record. A byte of 2 for bone
  // 5 selects the record 2 * BCH_BYTES into the layer's channels.
  const s32 rank = s8(mem_load8(mem_load32(layer + LAYER_BONE_MAP) + bone));
  const u32 ch = mem_load32(layer + LAYER_CHANNELS) + u32(BCH_BYTES * rank);
  u32 look = 0;
  {
    GuestFrame frame(c, 16);
    const u32 count = frame.at(0);
    mem_store32(count, 0);
    const u32 items = r == 0 ? 0 : anim_res_list(c, r, ANIM_LIST_LOOK, count);
    // The first bone of the list always qualifies, the second only when the list holds exactly
    // two. In a list of three, only the first is a look bone here.
    if (items != 0 && mem_load32(count) != 0 &&
        (bone == mem_load32(items) ||
                       (mem_load32(count) == 2 && bone == mem_load32(items + 4)))) {
      // Animations with the ANIM_SECOND_RES bit get neither test, and the look target stays as it
      // was. For the others the pitch update runs first, and the layer test is asked only when it
      // returns 0.
      const u32 anim = mem_load32(layer + LAYER_ANIM);
      if ((anim & ANIM_SECOND_RES) == 0)
        look = s32(model_look_pitch_update(c, inst, s32(anim), s32(mem_load32(layer + LAYER_SET)))) > 0 ||
                       s32(model_look_layer_own(c, inst)) > 0
                   ? 1
                   : 0;
    }
  }
  // A looping layer played backward takes row [1][1], the three BACK_LOOP evaluators.
  const u32* ev = LOOK_EVALUATORS[mem_load8(layer + LAYER_LOOP) != 0][backward != 0 ? 1 : 0];
  // A track without rotation keys gets no rotation evaluator, even on a look bone.
  mem_store32(out + DENTRY_ROT, anim_bone_track_has_rot(c, ch) == 0 ? 0 : ev[look != 0 ? 0 : 1]);
  mem_store32(out + DENTRY_POS,
              mem_load32(ch + BCH_POS_KEYS) == 0 || mem_load8(ch + BCH_POS_COUNT) == 0 ? 0 : ev[2]);
  // Both conditions are needed: a weight of 0.01 still drives the bone while a fade runs in either
  // direction, but not once LAYER_FADING is clear.
  const bool idle = mem_load8(layer + LAYER_FADING) == 0 &&
                    mem_loadf(layer + LAYER_WEIGHT) < LOOK_MIN_WEIGHT;
  // The entry holds the weight's address, not its value, so a reader sees what later fade steps
  // store there.
  mem_store32(out + DENTRY_WEIGHT, idle ? 0 : layer + LAYER_WEIGHT);
}
GUEST_FUNCTION(anim_layer_drive_query, 0x219e50)

u32 model_look_pitch_update(GuestContext& c, u32 inst, s32 anim, s32 set) {
  // Returns 1 when the look evaluators may be used. Only mode 1 computes a pitch and stores a new
  // look target; mode 2 returns 1 and leaves the target alone.
  const u32 r = mem_load32(inst + MINST_RESOURCE), owner = mem_load32(inst + MINST_OWNER);
  if (owner != 0 && mem_load8(owner + MO_ANIM_STOPPED) != 0) return 0;
  if (r == 0 || anim_res_block28(c, r) == 0) return 0;
  const u32 e = anim_res_entry(c, r, u32(anim), u32(set));
  GuestFrame frame(c, 48);
  const u32 count = frame.at(0), target = frame.at(16), weight = frame.at(32);
  mem_store32(count, 0);
  // The count is kept for the end, where the pitch is shared among the bones of this list.
  anim_res_list(c, r, ANIM_LIST_LOOK, count);
  if (e == 0) return 0;
  const s8 mode = s8(mem_load8(e + ANIM_ENTRY_LOOK_MODE));
  if (mode == 2) return 1;
  if (mode != 1 || owner == 0) return 0;
  if (mo_vcall<u32>(c, owner, MO_SLOT_LOOK_VETO) != 0) return 0;
  if (model_obj_channel_target(c, owner, target, weight) == 0) return 0;
  const u32 k = anim_res_block28(c, r);
  if (mem_load32(k) == 0) return 0;  // no limits record
  // The block's first word is the byte offset from the block to its limits record.
  const u32 limits = k + mem_load32(k);
  const u32 p = mem_load32(owner + MO_OWNER) + GOBJ_POSITION;
  const f32 dx = fpu_sub(mem_loadf(target), mem_loadf(p));
  const f32 dy = fpu_sub(mem_loadf(target + 4), mem_loadf(p + 4));
  const f32 h = fpu_sqrt(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)));
  // Height is the third coordinate, and the difference is positive when the target is below the
  // reference height. With the position at the origin, a height of 100 and a target of (300, 400,
  // -400), h is 500 and y is 500, a pitch of about 45 degrees.
  const f32 y = fpu_sub(fpu_add(mem_loadf(p + 8), mem_loadf(limits + PITCH_LIMIT_HEIGHT)),
                        mem_loadf(target + 8));
  f32 theta = math_atan2_approx(y, h);
  while (theta > MATH_PI) theta = fpu_sub(theta, MATH_TWO_PI);
  while (theta < -MATH_PI) theta = fpu_add(theta, MATH_TWO_PI);
  theta = fpu_max(theta, fpu_mul(mem_loadf(limits + PITCH_LIMIT_LO), LOOK_DEG));
  // The limits are stored in degrees. The upper one is applied last, so it wins if the two cross.
  theta = fpu_min(theta, fpu_mul(mem_loadf(limits + PITCH_LIMIT_HI), LOOK_DEG));
  // Each bone turns by an equal share: a pitch held to 30 degrees over two bones gives 15 degrees
  // each, stored in radians.
  theta = fpu_div(theta, f32(mem_load32(count)));
  // This is the same scratch slot as target, so it may be written only after the last read of the
  // target's coordinates.
  const u32 look = frame.at(16);
  mem_storef(look, theta);
  // model_set_look_target stores four words, so the three besides the pitch are filled from the
  // instance's MINST_LOOK vector.
  for (u32 i = 4; i < 16; i += 4) mem_store32(look + i, mem_load32(inst + MINST_LOOK + i));
  model_set_look_target(c, inst, look);
  return 1;
}
GUEST_FUNCTION(model_look_pitch_update, 0x214b90)

u32 model_look_layer_own(GuestContext& c, u32 inst) {
  // Judges the layers that drive the first look bone's mixer channel: returns 1 only if no enabled
  // layer there plays an animation with the ANIM_SECOND_RES bit.
  const u32 r = mem_load32(inst + MINST_RESOURCE), mixer = mem_load32(inst + MINST_MIXER);
  if (r == 0 || mixer == 0) return 0;
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  const u32 items = anim_res_list(c, r, ANIM_LIST_LOOK, frame.at(0));
  if (mem_load32(frame.at(0)) == 0 || items == 0) return 0;
  const s32 ch = mixer_channel_of_bone(mixer, mem_load32(items));
  if (ch < 0) return 0;
  u32 a = mem_load32(mixer_slot(mixer, u32(ch)) + SLOT_LAYER_A);
  u32 b = mem_load32(mixer_slot(mixer, u32(ch)) + SLOT_LAYER_B);
  // A disabled layer counts as absent. With the first absent the answer is 0, whatever the second
  // plays.
  if (!chobj_enabled(mixer, a)) a = 0;
  if (!chobj_enabled(mixer, b)) b = 0;
  if (a == 0) return 0;
  if (b == 0)
    return anim_id_is_own(c, inst, s32(mem_load32(a + LAYER_ANIM)), mem_load32(a + LAYER_SET));
  // The OR carries the bit if either id has it, so one such layer is enough to refuse.
  return ((mem_load32(a + LAYER_ANIM) | mem_load32(b + LAYER_ANIM)) & ANIM_SECOND_RES) == 0 ? 1 : 0;
}
GUEST_FUNCTION(model_look_layer_own, 0x214fc0)

u32 anim_id_is_own(GuestContext&, u32, s32 anim, u32) {
  return (u32(anim) & ANIM_SECOND_RES) == 0 ? 1 : 0;
}
GUEST_FUNCTION(anim_id_is_own, 0x214fb0)

void model_set_look_target(GuestContext&, u32 inst, u32 v) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(inst + MINST_LOOK_TARGET + i, mem_load32(v + i));
}
GUEST_FUNCTION(model_set_look_target, 0x214b80)

u32 anim_bone_track_has_rot(GuestContext&, u32 channels) {
  // Both the key address and the key count must be nonzero.
  return mem_load32(channels + BCH_ROT) != 0 && mem_load8(channels + BCH_ROT_COUNT) != 0 ? 1 : 0;
}
GUEST_FUNCTION(anim_bone_track_has_rot, 0x217c80)

void model_bonelist_point_update(GuestContext& c, u32 inst, u32, u32 bone_records, u32 bit) {
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  // A zero mask must leave here, since the search below ends only at a set bit.
  if (mixer == 0 || bit == 0) return;
  u32 ch = 31;
  while ((bit >> ch) == 0) --ch;
  // The channel is the index of the highest set bit: 0x14 gives channel 4, which needs a mixer of
  // at least five channels.
  if (ch >= mem_load32(mixer + MIX_CHANNELS)) return;
  const u32 ctl = mem_load32(mixer_slot(mixer, ch) + SLOT_CONTROLLER);
  if (ctl != 0)
    anim_bonelist_ctl_point_update(c, ctl, mem_load32(POSE_SCRATCH_TABLE), bone_records);
}
GUEST_FUNCTION(model_bonelist_point_update, 0x215cf0)

void anim_bonelist_ctl_point_update(GuestContext& c, u32 ctl, u32 table, u32 bone_records) {
  const u32 items = mem_load32(ctl + BLCTL_BONES);
  if (items == 0) return;
  // Only the first bone of the controller's list sets the point.
  const u32 b = mem_load32(items);
  if (b >= ANIM_MAX_BONES) return;  // list 8 names no bone (-1)
  GuestFrame frame(c, MAT4_BYTES);
  const u32 x = frame.at(0);
  const u32 offset = bone_records + ANIM_BONE_BYTES * b + ANIM_BONE_OFFSET;
  // The multiplications overwrite their first matrix, so they work on a copy and the bone record
  // keeps its offset matrix.
  for (u32 i = 0; i < MAT4_BYTES; i += 4) mem_store32(x + i, mem_load32(offset + i));
  // The pose table has one matrix ahead of the bones' own, so bone 0 uses entry 1. The pose must
  // be applied before the world matrix.
  mat4_mul_inplace(c, x, table + MAT4_BYTES * (b + 1));
  mat4_mul_inplace(c, x, mem_load32(ctl + BLCTL_WORLD));
  // The point is the translation of the result, the three floats from byte 48.
  for (u32 i = 0; i < 12; i += 4) mem_store32(ctl + BLCTL_POINT + i, mem_load32(x + 48 + i));
}
GUEST_FUNCTION(anim_bonelist_ctl_point_update, 0x219c80)

}  // namespace guest
