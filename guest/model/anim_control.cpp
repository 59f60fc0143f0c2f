// Animation control of the model object: start by number (through the animation-set values) or
// directly, the set-value stack, stop and resume, frame queries and the forwarders to the model
// instance and its second (morph) instance.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"

namespace guest {

namespace anim_control_detail {

// The compiler's unsigned 32-bit integer to float conversion.
f32 u32_to_f32(u32 v) {
  // The value is converted as signed, so inputs from 2^31 up come out 2^32 too low and the next
  // line adds that back: 0x80000000 converts to -2147483648 and returns 2147483648.
  const f32 f = fpu_cvt_s(s32(v));
  return s32(v) < 0 ? fpu_add(f, 4294967296.0f) : f;
}

// Replays the current animation after a set change, but only if it is not stopped and the two
// values lead to different entries. The new value must already be in the slot, because the replay
// reads the set from there and not from these arguments.
void restart_test(GuestContext& c, u32 obj, u32 old_value, u32 new_value) {
  if (mem_load8(obj + MO_ANIM_STOPPED) != 0) return;
  const s32 anim = s32(mem_load32(obj + MO_CURRENT_ANIM));
  if (model_obj_anim_differs(c, obj, anim, old_value, new_value) != 1) return;
  // The -1 asks for the entry's own blend length, and the rate of 1.0 lets the entry's reference
  // frame count decide the speed.
  model_obj_play_anim(c, obj, anim, -1, 1, 1, -1, 0, 1.0f);
}

}  // namespace anim_control_detail

// Without an instance nothing starts and the object keeps its animation state.
void model_obj_play_anim(GuestContext& c, u32 obj, s32 anim, s32 blend_frames, s32 blend_arg,
                         u8 mode_byte, s32 mode_word_b, s32 mode_word_a, f32 rate) {
  if (!model_obj_has_instance(obj)) return;
  if (mo_vcall<u32>(c, obj, MO_SLOT_MAY_START) == 0) return;
  // Both stay 0 without a resource. The rate is then used as given and a blend length of -1 is
  // passed on unchanged.
  u32 entry = 0, set = 0;
  const u32 r = model_obj_get_anim_res(c, obj);
  if (r != 0) {
    set = model_obj_slot_value(c, obj);
    entry = anim_res_entry(c, r, u32(anim), set);
  }
  // A rate of exactly 1.0 is treated as a request for the entry's own speed; any other rate is
  // kept. With 60 frames and a reference of 30 the rate becomes 2.0.
  if (entry != 0 && rate == 1.0f) {
    const u32 n = mem_load32(entry + AENTRY_REF_FRAMES);
    if (n != AENTRY_NO_REF)
      rate = fpu_div(anim_control_detail::u32_to_f32(mem_load32(entry + AENTRY_FRAMES)),
                     anim_control_detail::u32_to_f32(n));
  }
  if (blend_frames == -1 && entry != 0) blend_frames = s32(mem_load16(entry + AENTRY_BLEND));
  const u32 inst = mem_load32(obj + MO_INSTANCE);
  const u32 second = mem_load32(obj + MO_SECOND_INSTANCE);
  // A pending yaw forces the immediate start even when a blend was asked for, and is read here
  // because it is cleared further down.
  const bool yaw = mem_loadf(obj + MO_PENDING_YAW) != 0.0f;
  if (blend_frames == 0 || yaw) {
    // Mind the order of the two mode words: this function takes b before a, while the calls below
    // and model_obj_play_anim_direct take a before b.
    model_anim_set(c, inst, anim, s32(set), mode_byte, mode_word_a, u32(mode_word_b), rate);
    if (second != 0)
      morph_anim_start_now(c, second, anim, s32(set), u32(mode_byte), mode_word_a, rate);
  } else {
    model_anim_blend(c, inst, anim, s32(set), blend_frames, s8(blend_arg), mode_byte, mode_word_a,
                     u32(mode_word_b), rate);
    if (second != 0)
      morph_anim_start_fade(c, second, anim, s32(set), blend_frames, blend_arg, u32(mode_byte),
                            mode_word_a, rate);
  }
  if (yaw) {
    const u32 owner = mem_load32(obj + MO_OWNER);
    GuestFrame frame(c, 16);
    const u32 v = frame.at(0);
    // The turn is made on a 16-byte stack copy, so the owner's vector changes only through
    // obj_set_rotation.
    for (u32 i = 0; i < 16; i += 8) mem_store64(v + i, mem_load64(owner + GOBJ_VECTOR2 + i));
    mem_storef(v + 8, fpu_add(mem_loadf(v + 8), mem_loadf(obj + MO_PENDING_YAW)));
    obj_set_rotation(c, owner, v);
    obj_vcall<void>(c, owner, GOBJ_SLOT_REFRESH);
    // Cleared so that the turn is applied once; left set, it would turn the owner again and
    // suppress the blend at the next start.
    mem_storef(obj + MO_PENDING_YAW, 0.0f);
  }
  mem_store32(obj + MO_CURRENT_ANIM, u32(anim));
  // Both flags are dropped first, so without an entry MOF_ANIM_FLAG ends up off and does not
  // linger from the previous animation.
  u8 f = mem_load8(obj + MO_FLAGS) & u8(~(MOF_EXPLICIT_ANIM | MOF_ANIM_FLAG));
  if (entry != 0 && (mem_load32(entry + AENTRY_FLAGS) & AENTRY_FLAG_COPIED) != 0) f |= MOF_ANIM_FLAG;
  mem_store8(obj + MO_FLAGS, f);
}
GUEST_FUNCTION(model_obj_play_anim, 0x234220)

void model_obj_play_anim_direct(GuestContext& c, u32 obj, s32 anim, s32 set, s32 blend_frames,
                                s32 blend_arg, s32 mode_word_a, s32 mode_word_b, u8 mode_byte,
                                f32 rate) {
  // Unlike the start by number, this path does not ask the may-start slot, takes the set from the
  // caller instead of the stack, and leaves the rate, the blend length and any pending yaw alone.
  if (!model_obj_has_instance(obj)) return;
  model_anim_start(c, mem_load32(obj + MO_INSTANCE), anim, set, blend_frames, s8(blend_arg),
                   mode_word_a, u32(mode_word_b), mode_byte, rate);
  const u32 second = mem_load32(obj + MO_SECOND_INSTANCE);
  if (second != 0)
    morph_anim_start(c, second, anim, set, blend_frames, blend_arg, mode_word_a, u32(mode_byte),
                     rate);
  model_obj_signal_owner(c, obj);
  mem_store32(obj + MO_CURRENT_ANIM, u32(anim));
  const u8 f = mem_load8(obj + MO_FLAGS);
  // The explicit mark stays until the next start by number clears it.
  mem_store8(obj + MO_FLAGS, u8((f | MOF_EXPLICIT_ANIM) & ~MOF_ANIM_FLAG));
}
GUEST_FUNCTION(model_obj_play_anim_direct, 0x234550)

// No resource (or no instance) has no animation.
u32 model_obj_has_anim(GuestContext& c, u32 obj, u32 anim) {
  const u32 r = model_obj_get_anim_res(c, obj);
  return r == 0 ? 0 : anim_res_has_entry(c, r, anim);
}
GUEST_FUNCTION(model_obj_has_anim, 0x234540)

u32 model_obj_anim_differs(GuestContext& c, u32 obj, s32 anim, u32 set_a, u32 set_b) {
  if (set_a == set_b) return 0;
  const u32 r = model_obj_get_anim_res(c, obj);
  if (r == 0) return 0;
  // Entry addresses are compared, not their contents. Two sets that share an entry, or that both
  // lack one, count as no difference.
  return anim_res_entry(c, r, u32(anim), set_a) != anim_res_entry(c, r, u32(anim), set_b) ? 1 : 0;
}
GUEST_FUNCTION(model_obj_anim_differs, 0x234ab0)

void model_obj_push_anim_set(GuestContext& c, u32 obj, u32 value) {
  const s32 i = s32(mem_load32(obj + MO_ANIM_SET_INDEX));
  // Read before the index moves, since afterwards the slot would give the new value and the
  // comparison would find no change.
  const u32 old_value = model_obj_slot_value(c, obj);
  // The stack has four slots, 0 to 3. A push from index 1 goes to 2, but a push at index 3 stays
  // there and overwrites the top value, which later pops cannot bring back.
  const s32 next = i + 1 >= 4 ? 3 : i + 1;
  mem_store32(obj + MO_ANIM_SET_INDEX, u32(next));
  mem_store32(obj + MO_ANIM_SET_VALUES + 4 * u32(next), value);
  anim_control_detail::restart_test(c, obj, old_value, value);
}
GUEST_FUNCTION(model_obj_push_anim_set, 0x234b40)

void model_obj_pop_anim_set(GuestContext& c, u32 obj) {
  const s32 i = s32(mem_load32(obj + MO_ANIM_SET_INDEX));
  const u32 old_value = model_obj_slot_value(c, obj);
  // Popping at index 0 stays at 0. The old and new values are then equal and nothing restarts.
  const s32 next = i - 1 < 0 ? 0 : i - 1;
  mem_store32(obj + MO_ANIM_SET_INDEX, u32(next));
  anim_control_detail::restart_test(c, obj, old_value, model_obj_slot_value(c, obj));
}
GUEST_FUNCTION(model_obj_pop_anim_set, 0x234bf0)

void model_obj_stop_anim_base(GuestContext& c, u32 obj) {
  // While this byte is set, pushes and pops still move the set stack but do not replay the
  // animation.
  mem_store8(obj + MO_ANIM_STOPPED, 1);
  mo_vcall<void>(c, obj, MO_SLOT_STOP_HOOK, 1.0f);
}
GUEST_FUNCTION(model_obj_stop_anim_base, 0x232e90)

void model_obj_stop_anim(GuestContext& c, u32 obj) {
  model_obj_stop_anim_base(c, obj);
  // The base stop leaves the animating flag alone; clearing it is what this version adds.
  mem_store8(obj + MO_FLAGS, mem_load8(obj + MO_FLAGS) & u8(~MOF_ANIMATING));
}
GUEST_FUNCTION(model_obj_stop_anim, 0x2346d0)

void model_obj_resume_anim(GuestContext& c, u32 obj) {
  // The stopped byte and the flag change even without an instance. Set changes made during the
  // stop are not replayed here.
  mem_store8(obj + MO_ANIM_STOPPED, 0);
  mem_store8(obj + MO_FLAGS, mem_load8(obj + MO_FLAGS) | MOF_ANIMATING);
  // The drive state is rebuilt from the mixer's channel objects.
  if (!model_obj_has_instance(obj)) return;
  const u32 mixer = mem_load32(mem_load32(obj + MO_INSTANCE) + MINST_MIXER);
  if (mixer != 0) anim_mixer_build_drive_lists(c, mixer);
}
GUEST_FUNCTION(model_obj_resume_anim, 0x234710)

void model_obj_set_frame_rate(GuestContext&, u32 obj, f32 rate) {
  if (model_obj_has_instance(obj))
    mem_storef(mem_load32(obj + MO_INSTANCE) + MINST_TIME_FACTOR, rate);
  // The second instance is tested on its own, so it gets the rate even when the main instance is
  // missing.
  const u32 second = mem_load32(obj + MO_SECOND_INSTANCE);
  if (second != 0) mem_storef(second + MO_SECOND_RATE, rate);
}
GUEST_FUNCTION(model_obj_set_frame_rate, 0x234650)

// Without an instance: the factor an instance starts with.
f32 model_obj_get_frame_rate(GuestContext&, u32 obj) {
  if (!model_obj_has_instance(obj)) return 1.0f;
  return mem_loadf(mem_load32(obj + MO_INSTANCE) + MINST_TIME_FACTOR);
}
GUEST_FUNCTION(model_obj_get_frame_rate, 0x234670)

void model_obj_adjust_channels(GuestContext& c, u32 obj, s32 value, f32 f) {
  if (!model_obj_has_instance(obj)) return;
  model_anim_set_rate(c, mem_load32(obj + MO_INSTANCE), value, s32(model_obj_slot_value(c, obj)), f);
}
GUEST_FUNCTION(model_obj_adjust_channels, 0x234680)

s32 model_obj_current_frame(GuestContext& c, u32 obj, s32 anim) {
  if (!model_obj_has_instance(obj)) return -1;  // nothing plays
  return model_anim_layer_word8(c, mem_load32(obj + MO_INSTANCE), anim);
}
GUEST_FUNCTION(model_obj_current_frame, 0x234980)

u32 model_obj_near_anim_end(GuestContext& c, u32 obj, s32 anim, s32 margin) {
  // For margins of 0 and up the test is frame + margin >= length - 1: with length 30 and margin 5
  // it holds from frame 24. Without an instance both frame and length are -1, so it holds for such
  // margins too.
  const s32 f = model_obj_current_frame(c, obj, anim);
  // A negative margin asks about the start instead: -5 gives 1 for frames below 5, including the
  // -1 of a missing instance. The unsigned negation avoids signed overflow for the lowest value.
  if (margin < 0) return f < s32(0u - u32(margin)) ? 1 : 0;
  // Without an instance the length is as without a resource.
  const s32 n = !model_obj_has_instance(obj)
                    ? -1
                    : model_anim_length(c, mem_load32(obj + MO_INSTANCE), anim,
                                        s32(model_obj_slot_value(c, obj)));
  // Wrapping sums as the guest's 32-bit compare sees them.
  return s32(u32(f) + u32(margin)) >= s32(u32(n) - 1) ? 1 : 0;
}
GUEST_FUNCTION(model_obj_near_anim_end, 0x234990)

u32 model_obj_drive_query(GuestContext& c, u32 obj) {
  if (!model_obj_has_instance(obj)) return 0;
  return model_primary_anim_flagged(c, mem_load32(obj + MO_INSTANCE));
}
GUEST_FUNCTION(model_obj_drive_query, 0x234a50)

void model_obj_set_aux_anim_res(GuestContext&, u32 obj, u32 resource) {
  if (model_obj_has_instance(obj))
    mem_store32(mem_load32(obj + MO_INSTANCE) + MINST_RESOURCE2, resource);
  const u32 second = mem_load32(obj + MO_SECOND_INSTANCE);
  if (second != 0) mem_store32(second + MO_SECOND_RES, resource);
}
GUEST_FUNCTION(model_obj_set_aux_anim_res, 0x234a80)

u32 model_obj_get_anim_res(GuestContext&, u32 obj) {
  // A result of 0 covers both a missing instance and an instance without a resource, so callers
  // need a single test.
  if (!model_obj_has_instance(obj)) return 0;
  return mem_load32(mem_load32(obj + MO_INSTANCE) + MINST_RESOURCE);
}
GUEST_FUNCTION(model_obj_get_anim_res, 0x234aa0)

void model_obj_set_flag20(GuestContext&, u32 obj, u32 on) {
  if (!model_obj_has_instance(obj)) return;
  const u32 inst = mem_load32(obj + MO_INSTANCE);
  // Only bit 0 of the argument counts, so passing 2 clears the flag; the other flag bits are kept.
  const u8 f = mem_load8(inst + MINST_FLAGS);
  mem_store8(inst + MINST_FLAGS,
             (on & 1) != 0 ? u8(f | MINST_FLAG_ROOT_INCOMING) : u8(f & ~MINST_FLAG_ROOT_INCOMING));
}
GUEST_FUNCTION(model_obj_set_flag20, 0x234000)

}  // namespace guest
