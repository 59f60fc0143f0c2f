// Operations on a whole large object and its parts: taking it out of play and back (flags, state
// machine, model, attach slots, collision volume, the global object set), putting it on the
// ground, choosing its three nearest lights, starting an animation on the model and its animated
// sub-parts, and asking the model's animation record for a value.
#include "guest/large_object/lobj_actions.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

constexpr u32 LOACT_SUB_MODEL = 204;
constexpr u32 LOACT_SNAP_BODY_INCLUDE = 8, LOACT_SNAP_TRI_EXCLUDE = 160;

void flag_value_reset(GuestContext& c, u32 o) {
  obj_vcall<void>(c, o, LOACT_SLOT_FLAG_VALUE, 0u, 0xffffffffu);
}

}  // namespace

// Answers -1 both when there is no model and when the model has no draw object, so the bone query
// is reached only with a non-zero record.
s32 lobj_model_rec1840_query(GuestContext& c, u32 o) {
  const u32 model = mem_load32(o + LO_MODEL);  // 0: the heap gave none
  const u32 record = model != 0 ? mem_load32(model + MO_DRAW_OBJECT) : 0;
  return record == 0 ? -1 : mdraw_bone0_anim(c, record);
}
GUEST_FUNCTION(lobj_model_rec1840_query, 0x16be00)

// The sub-parts start the animation whatever the model did, with t1 = -1.
void lobj_play_anim(GuestContext& c, u32 o, s32 anim, s32 a2, s32 a3, u8 t0, s32 t1, s32 t2, f32 rate) {
  const u32 model = mem_load32(o + LO_MODEL);
  if (model != 0 && mem_load32(model + MO_DRAW_OBJECT) != 0 && anim >= 0)
    model_obj_play_anim(c, model, anim, a2, a3, t0, t1, t2, rate);
  // The number of sub-parts is a bit field inside a byte, masked before the shift so that its
  // neighbours stay out of the count. Each entry below that count must hold a part, because the
  // loop reads through it directly.
  const u32 n = (mem_load8(o + LO_F495) & LO_F495_CHILDREN_MASK) >> LO_F495_CHILDREN_SHIFT;
  for (u32 i = 0; i < n; ++i) {
    const u32 part = mem_load32(o + LO_CHILDREN + 4 * i);
    model_obj_play_anim(c, mem_load32(part + LOACT_SUB_MODEL), anim, a2, a3, t0, -1, t2, rate);
  }
}
GUEST_FUNCTION(lobj_play_anim, 0x16be30)

void lobj_pick_lights(GuestContext& c, u32 o, u32 list) {
  mem_store32(o + LOACT_LIGHT_MASK, lightset_mask_near(c, o + LO_POSITION, list, 0x16c4a0));
}
GUEST_FUNCTION(lobj_pick_lights, 0x16c4a0)

void lobj_suspend(GuestContext& c, u32 o, u32 flag) {
  // This tests the whole flag, while the world bit below follows bit 0 alone: 0 notifies and
  // clears the bit, 1 skips the notice and sets it, 2 skips the notice and still clears it.
  if (flag == 0 && lobj_component_code_is14(c, o) != 0) lobj_component_notify14(c, o);
  obj_vcall<void>(c, o, LO_SLOT_DISABLE_A);
  obj_vcall<void>(c, o, LO_SLOT_DISABLE_B);
  lobj_events_flush(c, o);
  lobj_reaction_stop(c, o);
  flag_value_reset(c, o);
  if (const u32 runner = mem_load32(o + LO_RUNNER)) {
    // The record holds a pointer at LOACT_RUNNER_STATE_WORD, and the state handed to the start
    // operation is the first word behind that pointer.
    const u32 state = mem_load32(mem_load32(mem_load32(runner + LOACT_RUNNER_RECORD) + LOACT_RUNNER_STATE_WORD));
    cxx_vcall<void>(c, runner, LORUNNER_SLOT_START, state);
    cxx_vcall<void>(c, runner, LORUNNER_SLOT_SET, 0u);
  }
  if (const u32 model = mem_load32(o + LO_MODEL)) mo_vcall<void>(c, model, LO_MODEL_SLOT_PASSIVE);
  mem_store32(o + LO_GROUP, 0);
  mem_store32(o + LO_WORD208, 0);
  mem_store32(o + LO_WORD252, 0);
  // Repeated after the runner and model operations, so the last value sent to this slot here is
  // the reset, whatever they did in between.
  flag_value_reset(c, o);
  lobj_set_bits(o, LO_F488, LO_F488_SUSPENDED);
  if ((flag & 1) != 0)
    lobj_set_bits(o, LO_F493, LO_F493_SKIP_WORLD);
  else
    lobj_clear_bits(o, LO_F493, LO_F493_SKIP_WORLD);
  // The bit remembers that the link was detached here, and lobj_resume attaches it again only when
  // the bit is set. Clearing it in the other case keeps an old bit from attaching a link that was
  // not taken out.
  if (obj_find_component(c, o, LOACT_SET_COMPONENT) == 0) {
    lobj_clear_bits(o, LO_F494, LOACT_F494_OUT_OF_SET);
  } else {
    lobj_set_bits(o, LO_F494, LOACT_F494_OUT_OF_SET);
    rec56_detach(c, LO_MANAGER12, o + LO_LINK12, 0);
  }
  if (const u32 volume = mem_load32(o + LO_VOLUME)) rec_comp2_set_f60(c, volume + LOACT_VOLUME_RECORD, 1.0f);
  mem_store32(o + LO_MARKER_TIMER, 0);
}
GUEST_FUNCTION(lobj_suspend, 0x16c550)

void lobj_resume(GuestContext& c, u32 o) {
  // Both bits go, whichever flag the object was suspended with. The group and the two words zeroed
  // by lobj_suspend are not restored, so a caller that needs them must set them again.
  lobj_clear_bits(o, LO_F488, LO_F488_SUSPENDED);
  lobj_clear_bits(o, LO_F493, LO_F493_SKIP_WORLD);
  mem_store32(o + LO_MARKER_TIMER, 0);
  lobj_attachments_tell(c, o, LO_SLOT_ATTACH_ENABLE);
  if (const u32 runner = mem_load32(o + LO_RUNNER)) cxx_vcall<void>(c, runner, LORUNNER_SLOT_SET, 0u);
  if (const u32 model = mem_load32(o + LO_MODEL)) mo_vcall<void>(c, model, LOACT_MODEL_SLOT_RESUME);
  if (const u32 volume = mem_load32(o + LO_VOLUME)) rec_comp2_set_f56(c, volume + LOACT_VOLUME_RECORD, 1.0f);
  if ((mem_load8(o + LO_F494) & LOACT_F494_OUT_OF_SET) != 0) {
    lobj_clear_bits(o, LO_F494, LOACT_F494_OUT_OF_SET);
    cxx_vcall<void>(c, LO_MANAGER12, LO_MANAGER_SLOT_ATTACH, o + LO_LINK12, o, 0u);
  }
  lobj_snap_to_ground(c, o);
}
GUEST_FUNCTION(lobj_resume, 0x16c710)

void lobj_set_suspended(GuestContext& c, u32 o, u32, u32 state) {
  // The light form of suspend and resume: runner, model, volume and object set are left alone.
  // Only bit 0 counts, so 3 suspends and 2 resumes.
  if ((state & 1) != 0) {
    lobj_set_bits(o, LO_F488, LO_F488_SUSPENDED);
    lobj_set_bits(o, LO_F493, LO_F493_SKIP_WORLD);
  } else {
    lobj_clear_bits(o, LO_F488, LO_F488_SUSPENDED);
    lobj_clear_bits(o, LO_F493, LO_F493_SKIP_WORLD);
  }
  mem_store32(o + LO_MARKER_TIMER, 0);
  lobj_attachments_tell(c, o, (state & 1) != 0 ? LO_SLOT_ATTACH_DISABLE : LO_SLOT_ATTACH_ENABLE);
}

void lobj_attachments_tell(GuestContext& c, u32 o, u32 slot) {
  for (u32 i = 0; i < LO_ATTACHMENT_COUNT; ++i) {
    const u32 a = mem_load32(o + LO_ATTACHMENTS + 4 * i);
    // The question goes to the owner, not to the attachment, and is asked again for each filled
    // slot. While the owner answers 0, nothing is told, whichever slot was requested.
    if (a != 0 && obj_vcall<u32>(c, o, LO_SLOT_IS_ENABLED) != 0)
      obj_vcall<void>(c, a, slot);
  }
}

// A vertical segment from one unit above to one unit below the position.
void lobj_snap_to_ground(GuestContext& c, u32 o) {
  GuestFrame frame(c, CQ_BYTES + 16);
  const u32 q = frame.at(0), p = frame.at(CQ_BYTES);
  // Zeroing the whole query gives every field not filled in below a known value, the hit word
  // included.
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(q + k, 0);
  for (u32 k = 0; k < 16; k += 4) {
    mem_store32(q + CQ_START + k, mem_load32(o + LO_POSITION + k));
    mem_store32(q + CQ_END + k, mem_load32(o + LO_POSITION + k));
  }
  const f32 z = mem_loadf(o + LO_POSITION + 8);
  // Starting above the position also finds ground that the object has sunk into by less than one
  // unit.
  mem_storef(q + CQ_START + 8, fpu_add(z, 1.0f));
  mem_storef(q + CQ_END + 8, fpu_add(z, -1.0f));
  for (u32 k = 0; k < 16; k += 4)
    mem_storef(q + CQ_DIR + k, fpu_sub(mem_loadf(q + CQ_END + k), mem_loadf(q + CQ_START + k)));
  // Leaves the object's own body out, since the segment starts and ends around its position.
  mem_store32(q + CQ_EXCLUDE_A, mem_load32(o + LO_BODY));
  mem_store32(q + CQ_BODY_INCLUDE, LOACT_SNAP_BODY_INCLUDE);
  mem_store32(q + CQ_TRI_EXCLUDE, LOACT_SNAP_TRI_EXCLUDE);
  mem_store32(q + CQ_TRI_INCLUDE, LOACT_SNAP_TRI_INCLUDE);
  coll_query_segment_ex(c, LO_POOL384, q);
  // Without a hit the position stays as it was: an object at z 10 over ground at 8.5 is not moved,
  // as the segment ends at 9.
  if (mem_load32(q + CQ_HIT) == 0) return;
  // A fraction of the segment, not a distance, since the direction is not normalised. With z 10
  // the start is 11 and the direction -2, so t 0.75 gives 11 - 1.5 = 9.5.
  const f32 t = mem_loadf(q + CQ_T);
  for (u32 k = 0; k < 16; k += 4)
    mem_storef(p + k, fpu_add(mem_loadf(q + CQ_START + k), fpu_mul(t, mem_loadf(q + CQ_DIR + k))));
  obj_set_position(c, o, p);
}
GUEST_FUNCTION(lobj_snap_to_ground, 0x179210)

}  // namespace guest
