// Animation events of the model object: the instance raises them through the object's event
// interface (object + 112); the object builds an AnimEvent record and hands it to its owner.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"

namespace guest {

// Builds an event record in a stack frame, fills its words by kind and passes its address to the
// object's owner through the owner's message slot. The interface entry turns its pointer back into
// the object and calls the send entry, which picks up two more words from the caller's stack and
// calls this body. The record lives in this call's frame, so its address is good only until the
// owner's message call returns.
void model_obj_send_anim_event_body(GuestContext& c, u32 obj, u32 p1, u32 p2, u32 kind, u32 p3,
                                    u32 p4, u32 pos, u32 p5, u32 w0, u32 w1) {
  GuestFrame frame(c, AEV_BYTES);
  const u32 rec = frame.at(0);
  mem_store32(rec, AEV_TABLE);
  mem_store16(rec + AEV_CODE, 2);
  mem_store16(rec + AEV_SIZE, u16(AEV_BYTES));
  for (u32 i = 16; i < 32; i += 4) mem_store32(rec + i, 0);
  name_key_init(c, rec, AEV_NAME);
  mem_store32(rec + AEV_P4, p4);
  for (u32 i = 0; i < 16; i += 8) mem_store64(rec + AEV_POS + i, mem_load64(pos + i));
  // A kind outside the table ends here with no message sent; the test also keeps the table read
  // below in range.
  if (kind >= AEV_KINDS) return;
  const u32 fill = mem_load32(AEV_JUMP_TABLE + 4 * kind);
  const u32 words = rec + AEV_WORDS;
  switch (fill) {
    case AEV_FILL_P3:
      mem_store32(words, p3);
      break;
    case AEV_FILL_P5_USER:
      mem_store32(words, p5);
      mem_store32(words + 4, w0);
      mem_store32(words + 8, mem_load32(obj + MO_EVENT_USER_WORD));
      mem_store32(words + 12, w1);
      break;
    case AEV_FILL_OVERRIDE:
      if (mem_load32(obj + MO_EVENT_OVERRIDE_A) != 0) {
        mem_store32(words, mem_load32(obj + MO_EVENT_OVERRIDE_A));
        mem_store32(words + 4, mem_load32(obj + MO_EVENT_OVERRIDE_B));
      } else {
        mem_store32(words, p5);
        mem_store32(words + 4, w0);
      }
      mem_store32(words + 8, mem_load32(obj + MO_EVENT_USER_WORD));
      break;
    case AEV_FILL_NONE:
      break;
    default:
      // Any other table word is taken as a guest address and tail-called with the object in a0;
      // the stores and the owner call below are then skipped.
      reg_set_u32(c, R_A0, obj);
      ps2_call_tail(c, fill);
      return;
  }
  mem_store32(rec + AEV_KIND, kind);
  mem_store32(rec + AEV_P1, p1);
  mem_store32(rec + AEV_P2, p2);
  const u32 owner = mem_load32(obj + MO_OWNER);
  if (owner != 0) obj_vcall<void>(c, owner, GOBJ_SLOT_MESSAGE, rec);
}

void model_obj_send_anim_event(GuestContext& c, u32 obj, u32 p1, u32 p2, u32 kind, u32 p3, u32 p4,
                               u32 pos, u32 p5) {
  // w0 and w1 are the caller's first two outgoing argument words.
  const u32 sp = reg_u32(c, R_SP);
  model_obj_send_anim_event_body(c, obj, p1, p2, kind, p3, p4, pos, p5, mem_load32(sp),
                                 mem_load32(sp + 8));
}
GUEST_FUNCTION(model_obj_send_anim_event, 0x234740)

void model_obj_iface_anim_event(GuestContext& c, u32 iface, u32 p1, u32 p2, u32 kind, u32 p3,
                                u32 p4, u32 pos, u32 p5) {
  // No frame is opened here, so the two words read at the stack pointer are still those of this
  // entry's caller.
  model_obj_send_anim_event(c, iface - MO_EVENT_IFACE, p1, p2, kind, p3, p4, pos, p5);
}
GUEST_FUNCTION(model_obj_iface_anim_event, 0x2365e0)

}  // namespace guest
