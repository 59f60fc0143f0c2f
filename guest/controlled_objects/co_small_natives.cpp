// The controlled object's small script-called operations, its kill override, the position of
// its model's anchor point and the matrix forwarder of a holder.
#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/script_types_5/script_types_5.h"
#include "runtime/core/bindings.h"

namespace guest {

void cobj_native_set_player_key(GuestContext& c, u32 obj) {
  NativeArgs args(c, 16);
  mem_store32(obj + CO_PLAYER_KEY, u32(args.integer()));
}

void cobj_native_recent_add(GuestContext& c, u32 obj) {
  NativeArgs args(c, 16);
  const f32 seconds = args.real();
  if (obj_vcall<u32>(c, obj, COI_SLOT_TARGET_QUERY, COI_RECENT_QUERY_MODE) == 0) return;
  cobj_recent_add(c, obj, obj_vcall<u32>(c, obj, COI_SLOT_TARGET_QUERY, COI_RECENT_QUERY_MODE),
                  seconds);
}

// The integer names the companion's model. An object whose companion the heap could not give
// has nothing to show.
void cobj_native_show_companion(GuestContext& c, u32 obj) {
  NativeArgs args(c, 16);
  const s32 value = args.integer();
  if (const u32 companion = mem_load32(obj + CO_COMPANION_OBJ)) spinmarker_set_model(c, companion, value);
}

void cobj_kill(GuestContext& c, u32 obj) {
  lobj_kill(c, obj);
  mem_store8(REGISTRY_REQUEST_FLAG, 1);
}
GUEST_SLOT(cobj_kill, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_KILL));

// A character torn down before its companion was made (or whose companion the heap could not
// give) has no companion to end.
void cobj_companion_then_base(GuestContext& c, u32 obj) {
  if (const u32 companion = mem_load32(obj + CO_COMPANION_OBJ))
    obj_vcall<void>(c, companion, COI_COMPANION_SLOT);
  lobj_teardown(c, obj);
}
constexpr GuestSlotRef CSN_TEARDOWN_SLOT =
    guest_slot_holding_in_code(LO_VTABLE_ADDRESS, COU_BASE_TEARDOWN, COB_CODE_FIRST, COB_CODE_LAST);
GUEST_SLOT(cobj_companion_then_base, COB_VTABLE_ADDRESS, CSN_TEARDOWN_SLOT);

// The aim origin (+496): the markers and the aim look from the anchor bone's point in the world
// (a Vec4 through its first argument, the object second).
void cobj_model_anchor_point(GuestContext& c, u32 out, u32 obj) {
  const u32 model = mem_load32(obj + LO_MODEL);
  if (model == 0) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, 0);
    return;
  }
  const s32 bone = model_obj_res_list_entry(c, model, COI_ANCHOR_LIST, 0);
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  lobj_bone_world_matrix(c, m, obj, bone);
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(m + 48 + k));
}
GUEST_SLOT(cobj_model_anchor_point, COB_VTABLE_ADDRESS, cob_own_slot(COU_SLOT_AIM_ORIGIN));

void obj_forward_set_matrix(GuestContext& c, u32 holder, u32 matrix) {
  obj_set_matrix(c, mem_load32(holder + COI_HOLDER_OBJECT), matrix);
}
// The model's placement, a reading by shape and data: a model's +96 is its owner, the steering's
// next step starts from the owner's matrix and the model's frame step copies the owner's
// position into the model, so a placement of the model alone would be undone at once. Bound
// only to a word of the controlled object's code, the class the operation belongs to.
GUEST_SLOT(obj_forward_set_matrix, MO_TABLE, cob_own_slot(MO_SLOT_PLACEMENT));

}  // namespace guest
