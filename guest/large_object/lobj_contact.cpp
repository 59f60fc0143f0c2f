// Two steps of the per-frame update: the contact probe that tells every object the large object
// touches about its contact data, and the attachment timer that keeps an attached effect on a
// model point and lets go of the attachments when it runs out.
#include "guest/large_object/large_object.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/math/math.h"
#include "guest/menus/menus.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

// Runs two independent per-frame steps on an object. lobj_contact_probe sweeps a short way ahead
// and sends each touched game object a message, which lobj_contact_message fills anew in one
// shared buffer. lobj_attachment_step works while LO_ATTACH_TIMER is not zero: it keeps an effect
// on its model point, counts down and, at zero or below, calls lobj_attachments_release.
constexpr u32 OWN_BODY_KEY = 5, PROBE_INCLUDE = 0x28f, BODY_OWNER = 4;
constexpr u32 COND_ALTERNATE_A = 289, COND_ALTERNATE_B = 279, LIST_ATTACH = 33, LIST_ALTERNATE = 13;

}  // namespace

void lobj_contact_message(u32 m, u32 o, u32 data, u32 receiver) {
  mem_store32(m + 0, LO_CONTACT_MESSAGE_TABLE);
  mem_store16(m + 4, CMSG_CODE);
  mem_store16(m + 6, CMSG_BYTES);
  for (u32 k = 8; k < 32; k += 4) mem_store32(m + k, 0);
  mem_store32(m + CMSG_SENDER, o);
  // The side is read through lobj_def_word, so an object without a definition record sends 0.
  mem_store32(m + CMSG_SIDE, lobj_def_word(o, LODEF_SIDE));
  mem_store32(m + CMSG_AMOUNT, mem_load32(data + CONTACT_DATA_AMOUNT));
  mem_store32(m + CMSG_DATA, data);
  u32 flags = mem_load32(data + CONTACT_DATA_FLAGS);
  // Behind the receiver: the sender lies against the receiver's facing (sin yaw, -cos yaw).
  const f32 yaw = mem_loadf(receiver + LO_ROTATION + 8);
  const f32 dx = fpu_sub(mem_loadf(o + LO_POSITION), mem_loadf(receiver + LO_POSITION));
  const f32 dy = fpu_sub(mem_loadf(o + LO_POSITION + 4), mem_loadf(receiver + LO_POSITION + 4));
  // A negative projection on the facing means behind. At yaw 0 the facing is (0, -1): a sender at
  // dy = 2 gives -2 and sets the flag, one at dy = -2 gives 2 and does not. Exactly sideways is 0
  // and doesn't count as behind.
  const f32 along = fpu_add(fpu_mul(dx, math_sin_approx(yaw)), fpu_mul(dy, fpu_neg(math_cos_approx(yaw))));
  if (along < 0.0f) flags |= CMSG_BEHIND;
  mem_store32(m + CMSG_FLAGS, flags);
}

void lobj_contact_probe(GuestContext& c, u32 o) {
  const u32 data = mem_load32(o + LO_CONTACT_DATA);
  if (data == 0) return;
  const u32 d = mem_load32(o + LO_DEFINITION);
  const f32 r = mem_loadf(d + LODEF_RADIUS), h = mem_loadf(d + LODEF_HEIGHT);
  GuestFrame frame(c, CQ_BYTES + 64);
  const u32 q = frame.at(0), m = frame.at(CQ_BYTES);
  for (u32 k = 0; k < 16; k += 4) mem_store32(q + CQ_START + k, mem_load32(o + LO_POSITION + k));
  // The sweep starts above the object's position by the height in its definition.
  mem_storef(q + CQ_START + 8, fpu_add(mem_loadf(q + CQ_START + 8), h));
  // The sweep is half a radius long, with the full radius as its thickness: radius 2 moves the end
  // 1 unit ahead of the start.
  const f32 reach = fpu_mul(r, 0.5f);
  for (u32 k = 0; k < 16; k += 4) {
    // Forward is the negated backward axis, row 1 of the world matrix.
    const f32 end = fpu_sub(mem_loadf(q + CQ_START + k), fpu_mul(mem_loadf(o + LO_MATRIX + 16 + k), reach));
    mem_storef(q + CQ_END + k, end);
    mem_storef(q + CQ_DIR + k, fpu_sub(end, mem_loadf(q + CQ_START + k)));
  }
  mem_storef(q + CQ_RADIUS, r);
  // The object's own body is left out, or the probe would find the object itself.
  mem_store32(q + CQ_EXCLUDE_A, obj_find_component(c, o, OWN_BODY_KEY));
  mem_store32(q + CQ_EXCLUDE_B, 0);
  mem_store32(q + CQ_BODY_INCLUDE, PROBE_INCLUDE);
  mem_store32(q + CQ_BODY_EXCLUDE, 0);
  coll_query_nearest_init(c, 0, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  const u32 count = mem_load32(q + CQ_TOUCH_COUNT);
  // The touch count is also held to the size of the body list, so no entry past its end is read.
  for (u32 i = 0; i < count && i < u32(CQ_TOUCH_LIMIT); ++i) {
    const u32 receiver = mem_load32(mem_load32(q + CQ_TOUCH_BODIES + 4 * i) + BODY_OWNER);
    // A body without an owner, or with one that is no game object, is passed over and the rest
    // still get their message.
    if (receiver == 0 || !obj_is_kind_of(c, receiver, CLASS_GAME_OBJECT)) continue;
    lobj_contact_message(m, o, data, receiver);
    obj_vcall<void>(c, receiver, LO_SLOT_RECEIVE, m);
  }
}
GUEST_FUNCTION(lobj_contact_probe, 0x178c20)

void lobj_attachment_step(GuestContext& c, u32 o, f32 dt) {
  // Exactly 0 means that no time is running.
  if (mem_loadf(o + LO_ATTACH_TIMER) == 0.0f) return;
  const u32 model = mem_load32(o + LO_MODEL);
  s32 point = model_obj_res_list_entry(c, model, LIST_ATTACH, 0);
  // Either condition moves the effect to the first entry of the other model list.
  if (obj_vcall<u32>(c, o, LO_SLOT_CONDITION, COND_ALTERNATE_A) != 0 ||
      obj_vcall<u32>(c, o, LO_SLOT_CONDITION, COND_ALTERNATE_B) != 0)
    point = model_obj_res_list_entry(c, model, LIST_ALTERNATE, 0);
  // Point 0 leaves the effect unmoved, but the timer below still runs.
  if (point != 0)
    if (const u32 effect = handle_get_object(c, s32(mem_load32(o + LO_EFFECT_B))))
      obj_vcall<void>(c, effect, LO_EFFECT_SLOT_ATTACH, o, u32(point));
  // While the menu state bit is set the time stands still, though the effect has already been kept
  // in place above.
  if (menu_state_bit_test(c, LO_MENU_STATE) == 0)
    mem_storef(o + LO_ATTACH_TIMER, fpu_sub(mem_loadf(o + LO_ATTACH_TIMER), dt));
  // Tested right after the countdown: 0.02 left with a step of 0.03 gives -0.01 and releases in
  // this same step.
  if (mem_loadf(o + LO_ATTACH_TIMER) <= 0.0f) lobj_attachments_release(c, o);
}
GUEST_FUNCTION(lobj_attachment_step, 0x178420)

void lobj_attachments_release(GuestContext& c, u32 o) {
  // The attachments stay in their slots; only their word 432 is cleared.
  for (u32 k = 0; k < LO_ATTACHMENT_COUNT; ++k)
    if (const u32 a = mem_load32(o + LO_ATTACHMENTS + 4 * k)) st14_set_word432(c, a, 0);
  for (u32 f : {LO_EFFECT_A, LO_EFFECT_B}) {
    if (const u32 h = mem_load32(o + f)) {
      handle_release(c, s32(h), 1);
      // Zeroing the handle keeps a second call from releasing it again.
      mem_store32(o + f, 0);
    }
  }
}
GUEST_FUNCTION(lobj_attachments_release, 0x176270)

}  // namespace guest
