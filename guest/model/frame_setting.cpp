// Frame setting: one step of game time for a model instance. The elapsed milliseconds become
// time units by the frame time factor; every enabled channel object gets its time step and then
// its fade step, finished cross-fades are promoted, and the events, the root motion and the look
// pitch follow. The pose is left for the next pose update.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"

namespace guest {
namespace frame_setting_detail {

constexpr f32 FRAME_MS_TO_S = 0.001f;        // 0x3a83126f
constexpr f32 FRAME_TWO_31 = 2147483648.0f;  // 2^31

void frame_call_objects(GuestContext& c, u32 inst, s32 step, u32 op, bool promote) {
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  if (mixer == 0) return;
  for (u32 ch = 0; ch < mem_load32(mixer + MIX_CHANNELS); ++ch, guest_back_edge(c, 0x213650)) {
    const u32 slot = mixer_slot(mixer, ch);
    for (u32 field : SLOT_OBJECTS) {
      const u32 o = mem_load32(slot + field);
      if (!chobj_enabled(mixer, o)) continue;
      cxx_vcall(c, o, op, step);
    }
    if (!promote || ch >= ANIM_MASK_CHANNELS) continue;  // a mask cannot name channel 32 on
    const u32 b = mem_load32(slot + SLOT_LAYER_B);
    if (chobj_enabled(mixer, b) && mem_load8(b + LAYER_EV_FADE_DONE) != 0)
      model_channel_promote(c, inst, 1u << ch);
  }
}

}  // namespace frame_setting_detail

using namespace frame_setting_detail;

void model_set_frame(GuestContext& c, u32 inst, u32 elapsed_ms) {
  mem_store8(inst + MINST_FLAGS, mem_load8(inst + MINST_FLAGS) & ~MINST_FLAG_POSED);
  const f32 x = fpu_mul(f32(elapsed_ms), mem_loadf(inst + MINST_TIME_FACTOR));
  s32 t;
  if (x < FRAME_TWO_31)
    t = fpu_cvt_w(x);
  else
    t = s32(u32(fpu_cvt_w(fpu_sub(x, FRAME_TWO_31))) | 0x80000000u);
  model_layers_step(c, inst, t);
  model_layers_post_step(c, inst, t);
  if (mem_load32(inst + MINST_LISTENER) != 0) model_anim_events_run(c, inst);
  model_root_motion_update(c, inst);

  // The look channel: the channel of list 6's first bone.
  const u32 r = mem_load32(inst + MINST_RESOURCE), mixer = mem_load32(inst + MINST_MIXER);
  if (r == 0 || mixer == 0) return;
  GuestFrame frame(c, 16);
  const u32 count = frame.at(0);
  mem_store32(count, 0);
  const u32 items = anim_res_list(c, r, ANIM_LIST_LOOK, count);
  if (mem_load32(count) == 0 || items == 0) return;
  const s32 ch = mixer_channel_of_bone(mixer, mem_load32(items));
  if (ch < 0) return;
  for (u32 field : {SLOT_LAYER_A, SLOT_LAYER_B}) {
    const u32 layer = mem_load32(mixer_slot(mixer, u32(ch)) + field);
    if (!chobj_enabled(mixer, layer) || (mem_load32(layer + LAYER_ANIM) & ANIM_SECOND_RES) != 0)
      continue;
    model_look_pitch_update(c, inst, s32(mem_load32(layer + LAYER_ANIM)),
                            s32(mem_load32(layer + LAYER_SET)));
  }
}
GUEST_FUNCTION(model_set_frame, 0x213430)

void model_layers_step(GuestContext& c, u32 inst, s32 step) {
  const f32 dt = fpu_mul(fpu_cvt_s(step), FRAME_MS_TO_S);
  mem_storef(inst + MINST_TIME_STEP, dt);

  // The look vector turns towards the target at no more than 2 pi per second.
  const f32 s = fpu_mul(dt, MATH_TWO_PI);
  const u32 look = inst + MINST_LOOK, target = inst + MINST_LOOK_TARGET;
  f32 d[3];
  for (u32 i = 0; i < 3; ++i) d[i] = fpu_sub(mem_loadf(target + 4 * i), mem_loadf(look + 4 * i));
  const f32 q = fpu_add(fpu_add(fpu_mul(d[0], d[0]), fpu_mul(d[1], d[1])), fpu_mul(d[2], d[2]));
  if (q <= fpu_mul(s, s)) {
    for (u32 i = 0; i < 16; i += 4) mem_store32(look + i, mem_load32(target + i));
  } else {
    const f32 k = fpu_div(s, fpu_sqrt(q));
    for (u32 i = 0; i < 3; ++i)
      mem_storef(look + 4 * i, fpu_add(mem_loadf(look + 4 * i), fpu_mul(d[i], k)));
  }
  for (u32 i = 0; i < 16; i += 4) mem_store32(target + i, 0);

  f32 elapsed = fpu_add(mem_loadf(inst + MINST_FLAG4_TIME), dt);
  const f32 length = mem_loadf(inst + MINST_FLAG4_LENGTH);
  if (elapsed > length) elapsed = length;
  mem_storef(inst + MINST_FLAG4_TIME, elapsed);

  frame_call_objects(c, inst, step, CHOBJ_OP_TIME, false);
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  if (mixer != 0) anim_mixer_mask_timer_step(c, mixer, dt);
}
GUEST_FUNCTION(model_layers_step, 0x213650)

void model_layers_post_step(GuestContext& c, u32 inst, s32 step) {
  frame_call_objects(c, inst, step, CHOBJ_OP_FADE, true);
}
GUEST_FUNCTION(model_layers_post_step, 0x213860)

void anim_mixer_mask_timer_step(GuestContext&, u32 mixer, f32 step) {
  const f32 length = mem_loadf(MASK_TRANSITION_LENGTH);
  const f32 timer = mem_loadf(mixer + MIX_MASK_TIMER);
  if (!(timer < length)) return;
  const f32 next = fpu_add(timer, step);
  mem_storef(mixer + MIX_MASK_TIMER, next);
  if (!(next < length)) mem_store8(mixer + MIX_MASK_DONE, 1);
}
GUEST_FUNCTION(anim_mixer_mask_timer_step, 0x218010)

}  // namespace guest
