// Layer time and fade steps: a layer's frame moves by its rate and wraps or stops at the
// animation's end, its fade weight moves linearly in time units, and both raise the one-step
// event bytes that the event collection reads. The dual-bone layer runs the same steps and then
// its play cycle (fade in, play once, fade out, idle).
#include "guest/model/model.h"
#include "runtime/host/diag.h"

namespace guest {
namespace layer_steps_detail {

inline void lstep_clear_entry(u32 out) {
  mem_store32(out + DENTRY_ROT, 0);
  mem_store32(out + DENTRY_POS, 0);
  mem_store32(out + DENTRY_WEIGHT, 0);
}

}  // namespace layer_steps_detail

void anim_layer_time_step(GuestContext& c, u32 layer, s32 step) {
  mem_store8(layer + LAYER_EV_STARTED, 0);
  mem_store8(layer + LAYER_EV_BOUNDARY, 0);
  const s32 k = fpu_cvt_w(fpu_mul(fpu_cvt_s(step), mem_loadf(layer + LAYER_RATE)));
  if (k == 0) return;
  const s32 frame = s32(mem_load32(layer + LAYER_FRAME));
  if (mem_load8(layer + LAYER_ENDED) != 0) {
    mem_store32(layer + LAYER_PREV_FRAME, u32(frame));
    return;
  }
  if (s32(mem_load32(layer + LAYER_PREV_FRAME)) == frame) mem_store8(layer + LAYER_EV_STARTED, 1);
  mem_store32(layer + LAYER_PREV_FRAME, u32(frame));
  const s32 next = frame + k;
  mem_store32(layer + LAYER_FRAME, u32(next));
  if (next < 0 || next >= s32(mem_load32(layer + LAYER_LENGTH))) anim_layer_wrap_frame(c, layer);
}
GUEST_FUNCTION(anim_layer_time_step, 0x21b260)

void anim_layer_wrap_frame(GuestContext&, u32 layer) {
  mem_store8(layer + LAYER_EV_BOUNDARY, 1);
  const s32 length = s32(mem_load32(layer + LAYER_LENGTH));
  s32 frame = s32(mem_load32(layer + LAYER_FRAME));
  // The guest subtracts or adds the length until the frame is in range; the remainder is the
  // same and does not take 2^31 / length passes for a frame far outside. A negative length
  // (malformed data) would never bring the frame into range: it is held like a length of 0.
  if (mem_load8(layer + LAYER_LOOP) != 0 && length > 0) {
    if (frame >= length)
      frame %= length;
    else if (frame < 0)
      frame = s32((s64(frame) % length + length) % length);
    mem_store32(layer + LAYER_FRAME, u32(frame));
    return;
  }
  const s32 hi = length - 1 < 0 ? 0 : length - 1;
  frame = frame < 0 ? 0 : frame;
  frame = frame > hi ? hi : frame;
  mem_store32(layer + LAYER_FRAME, u32(frame));
  mem_store8(layer + LAYER_ENDED, 1);
}
GUEST_FUNCTION(anim_layer_wrap_frame, 0x21b300)

void anim_layer_fade_step(GuestContext&, u32 layer, s32 step) {
  mem_store8(layer + LAYER_EV_FADE_DONE, 0);
  if (mem_load8(layer + LAYER_FADING) == 0) {
    mem_storef(layer + LAYER_WEIGHT, 1.0f);
    return;
  }
  const s32 n = step < 0 ? -step : step;
  s32 elapsed = s32(mem_load32(layer + LAYER_FADE_ELAPSED));
  const s32 length = s32(mem_load32(layer + LAYER_FADE_LENGTH));
  if (mem_load8(layer + LAYER_FADE_DIR) == 0) {
    if (elapsed != 0) mem_store8(layer + LAYER_EV_FADE_START, 0);
    elapsed += n;
    if (elapsed >= length) {
      elapsed = length;
      mem_store8(layer + LAYER_EV_FADE_DONE, 1);
      mem_store8(layer + LAYER_FADING, 0);
    }
  } else {
    if (elapsed != length) mem_store8(layer + LAYER_EV_FADE_START, 0);
    elapsed -= n;
    if (elapsed <= 0) {
      elapsed = 0;
      mem_store8(layer + LAYER_EV_FADE_DONE, 1);
      mem_store8(layer + LAYER_FADING, 0);
    }
  }
  mem_store32(layer + LAYER_FADE_ELAPSED, u32(elapsed));
  mem_storef(layer + LAYER_WEIGHT, fpu_div(fpu_cvt_s(elapsed), fpu_cvt_s(length)));
}
GUEST_FUNCTION(anim_layer_fade_step, 0x21b3e0)

void anim_layer_blend_out(GuestContext&, u32 layer, s32 length) {
  mem_store32(layer + LAYER_FADE_ELAPSED, u32(length));
  mem_store32(layer + LAYER_FADE_LENGTH, u32(length));
  mem_store8(layer + LAYER_FADE_DIR, 1);
  mem_store8(layer + LAYER_FADING, 1);
  mem_storef(layer + LAYER_WEIGHT, fpu_div(fpu_cvt_s(length), fpu_cvt_s(length)));
  mem_store8(layer + LAYER_EV_FADE_START, 1);
  mem_store8(layer + LAYER_EV_FADE_DONE, 0);
}
GUEST_FUNCTION(anim_layer_blend_out, 0x21b220)

void anim_dual_drive_query(GuestContext&, u32 out, u32 layer, u32 bone, u32) {
  using namespace layer_steps_detail;
  const bool active = s32(mem_load32(layer + DUAL_STATE)) != DUAL_IDLE;
  // The dual evaluators sample the layer's channel records: a layer whose bone map or channel
  // records the heap refused drives no bone.
  if (active && !anim_layer_holds_bones(layer)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[anim] dual layer %08x has no bone map or channels: it drives no bone\n", layer);
    lstep_clear_entry(out);
    return;
  }
  if (!active ||
      (bone != mem_load32(layer + DUAL_BONE_A) && bone != mem_load32(layer + DUAL_BONE_B))) {
    lstep_clear_entry(out);
    return;
  }
  mem_store32(out + DENTRY_ROT, ANIM_EVAL_ROT_DUAL);
  mem_store32(out + DENTRY_POS, ANIM_EVAL_POS_DUAL);
  mem_store32(out + DENTRY_WEIGHT, layer + LAYER_WEIGHT);
}
GUEST_FUNCTION(anim_dual_drive_query, 0x21b730)

void anim_dual_time_step(GuestContext& c, u32 layer, s32 step) {
  anim_layer_time_step(c, layer, step);
  if (s32(mem_load32(layer + DUAL_STATE)) == DUAL_PLAYING &&
      mem_load8(layer + LAYER_EV_BOUNDARY) != 0) {
    mem_store32(layer + DUAL_STATE, u32(DUAL_FADING_OUT));
    anim_layer_blend_out(c, layer, s32(mem_load32(layer + DUAL_FADE_OUT)));
  }
}
GUEST_FUNCTION(anim_dual_time_step, 0x21b950)

void anim_dual_fade_step(GuestContext& c, u32 layer, s32 step) {
  anim_layer_fade_step(c, layer, step);
  const s32 state = s32(mem_load32(layer + DUAL_STATE));
  const bool done = mem_load8(layer + LAYER_EV_FADE_DONE) != 0;
  if (state == DUAL_FADING_OUT && done) {
    mem_store32(layer + DUAL_STATE, u32(DUAL_IDLE));
    const u32 mixer = mem_load32(mem_load32(layer + LAYER_INSTANCE) + MINST_MIXER);
    if (mixer != 0) mem_store8(mixer + MIX_DIRTY, 1);
  } else if (state == DUAL_FADING_IN && done) {
    mem_store32(layer + DUAL_STATE, u32(DUAL_PLAYING));
  }
}
GUEST_FUNCTION(anim_dual_fade_step, 0x21b9b0)

}  // namespace guest
