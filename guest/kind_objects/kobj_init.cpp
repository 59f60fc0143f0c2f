// The kind objects' initialiser: bound to their definition and damage row, placed, their target
// and owner told, the owner's collision filter, group and damage scale taken over, their looping
// sound started and, where the definition asks, offered to the live controlled objects. Also
// the start of the effect that follows an object, and the kind-0 form of the initialiser.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/sound/sound.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/system/config_values.h"
#include "guest/tables/tables.h"
#include "runtime/host/diag.h"

namespace guest {
namespace kobj_init_detail {

// Readies a kind object for flight in one fixed sequence: definition and row, target, speed and
// range, matrix, launch slot, owner's values, then a first flight and collision step. Later steps
// read what earlier ones stored, so the order matters. Class-specific work goes through the
// object's table, which lets kobj0_init reuse the whole sequence and add only its effect. Without
// a row it stops early with the object marked as finished. Sound, messages and the offer to
// controlled objects come after the first steps.
void call_slot(GuestContext& c, u32 o, u32 slot) { ps2_invoke<void>(c, cxx_vslot(o, slot, KOB_VTABLE), o); }

// The owner's collision filter, group and damage scale; then the group's collision flags.
void take_owner_values(GuestContext& c, u32 o, u32 owner, u32 def, s32 arg7) {
  // Runs after kobj_init has written the default flags and a damage scale of 1.0, because it
  // replaces them only in some cases. An owner of neither class leaves filters, group and scale as
  // they are.
  if (obj_is_kind_of(c, owner, LO_CLASS)) {
    const u32 body = mem_load32(owner + LO_BODY);
    mem_store32(o + KOB_FILTER_A, body);
    // The second filter repeats the body only when the owner has attachments; otherwise it is
    // cleared.
    mem_store32(o + KOB_FILTER_B, mem_load32(owner + LO_ATTACHMENTS) != 0 ? body : 0);
    mem_store32(o + KOB_GROUP, lobj_def_word(owner, LODEF_SIDE));
    mem_storef(o + KOB_DAMAGE_SCALE,
               obj_vcall<f32>(c, owner, KOB_LO_SLOT_SCALE));
  } else if (obj_is_kind_of(c, owner, STB1_CLASS)) {
    // This class supplies no damage scale, so the default of 1.0 stands.
    mem_store32(o + KOB_FILTER_A, mem_load32(owner + STB1_BODY));
    if (const u32 record = mem_load32(owner + STB1_DEF)) mem_store32(o + KOB_GROUP, mem_load32(record + SDEF_SIDE));
  }
  // An arg7 of -1 keeps the owner's group; any other value overrides it, 0 included.
  if (arg7 != -1) mem_store32(o + KOB_GROUP, u32(arg7));
  if (mem_load32(o + KOB_GROUP) != 0) {
    const bool wide = mem_load8(def + KDEF_WIDE_FLAGS) != 0;
    // Replaces the base flags rather than adding to them; group 0 keeps the base flags.
    mem_store32(o + KOB_COLL_FLAGS, wide ? (KOB_COLL_GROUP | KOB_COLL_GROUP_WIDE) : KOB_COLL_GROUP);
  }
}

void start_loop_sound(GuestContext& c, u32 o, u32 def) {
  const s32 bank = s32(mem_load32(def + KDEF_SOUND_BANK)), event = s32(mem_load32(def + KDEF_SOUND_EVENT));
  // Bank and event must both be positive. A definition with the flight sound byte set gets no loop
  // here.
  if (bank <= 0 || event <= 0 || mem_load8(def + KDEF_FLIGHT_SOUND) != 0) return;
  GuestFrame frame(c, KSND_BYTES);
  const u32 request = frame.at(0);
  kobj_sound_request(request, o, 0, u32(bank), u32(event));
  const u32 handle = sound_create(c, request);
  // Stored even when creation fails, so a reused block does not keep an older object's handle.
  mem_store32(o + KOB_SOUND, handle);
  if (handle != 0) sound_start(c, handle);
}

// The object joins list 1 of every live, enabled controlled object, at the front.
void offer_to_controlled(GuestContext& c, u32 o) {
  call_slot(c, o, KOB_SLOT_OFFER);
  const s32 n = registry_global_a(c);
  for (s32 i = 0; i < n; ++i) {
    const u32 other = registry_object_by_key(c, i);
    // The class test comes first because the alive test and the enabled slot are meant for objects
    // of that class.
    if (other != 0 && obj_is_kind_of(c, other, CONTROLLED_OBJECT_CLASS) && lobj_is_alive(c, other) != 0 &&
        obj_vcall<u32>(c, other, LO_SLOT_IS_ENABLED) != 0)
      cobj_lists_push(c, other, o, CAND_SELECT_1, 1);
    guest_back_edge(c, 0);
  }
}

}  // namespace kobj_init_detail

using namespace kobj_init_detail;

void kobj_init(GuestContext& c, u32 o, u32 owner, u32 placement, u32 target, u32 def, u32 aux,
               s32 arg6, s32 arg7, u32 extra, f32 scale, f32 speed, f32 range, f32 f4, f32 f5, f32 f6) {
  mem_store32(o + KOB_DEFINITION, def);
  const u32 row = def != 0 ? table_find(c, KOB_ROW_CATEGORY, s32(mem_load32(def + KDEF_ROW_ID))) : 0;
  // A failed lookup is stored as 0 too, which is what kobj_on_impact tests before dealing area
  // damage.
  if (def != 0) mem_store32(o + KOB_ROW3, row);
  if (row == 0) {
    // Stopped early: the block may hold an older object's state and timers, so the object
    // finishes in its first update instead of running them.
    mem_store32(o + KOB_STATE, KOB_STATE_FINISH);
    mem_store32(o + KOB_STATE_TIMER, 0);
    mem_store32(o + KOB_PULSE_TIMER, 0);
    return;
  }
  if (const u32 mid = mem_load32(o + KOB_HELPER_MID)) {
    GuestFrame frame(c, 64);
    mat4_identity(c, frame.at(0));
    cxx_vcall<void>(c, mid, KOB_HELPER_SLOT_LOCAL, frame.at(0));
  }
  if (target != 0) {
    kobj_send_link_notice(c, target, o, KNOTE_TAKEN);
    mem_store32(o + KOB_TARGET, target);
  }
  // Exactly -1.0 asks for the definition's value. The result may still be negative, and
  // kobj_ballistic_launch then works out the speed from the elevation angle.
  mem_storef(o + KOB_SPEED, speed == -1.0f ? mem_loadf(def + KDEF_SPEED) : speed);
  mem_storef(o + KOB_RANGE, range == -1.0f ? mem_loadf(def + KDEF_RANGE) : range);
  if (extra != 0) {
    mem_store32(o + KOB_EXTRA, extra);
    mem_storef(o + KOB_EXTRA_FLOATS, f4);
    mem_storef(o + KOB_EXTRA_FLOATS + 4, f5);
    mem_storef(o + KOB_EXTRA_FLOATS + 8, f6);
  }
  mem_store32(o + KOB_LIFETIME, mem_load32(def + KDEF_LIFETIME));
  // The launch slot below reads the matrix, target, speed and range, so all of them have to be in
  // place before it runs.
  obj_set_matrix(c, o, placement);
  call_slot(c, o, KOB_SLOT_PLACED);
  // The owner's link is preferred; the target's is used only when there is no owner.
  const u32 linked_from = owner != 0 ? owner : target;
  if (linked_from != 0)
    ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_SET_LINKED, KOB_VTABLE), o, mem_load32(linked_from + KOB_LINKED));
  call_slot(c, o, KOB_SLOT_START);
  // Zeroed before the first flight step, since the kind-0 step subtracts gravity times this time
  // from the launch's vertical speed.
  mem_storef(o + KOB_RUN_TIME, 0.0f);
  mem_store8(o + KOB_FINISHED, 0);
  mem_store8(o + KOB_BROKEN, 0);
  mem_store32(o + KOB_ARG6, u32(arg6));
  kobj_set_aux_resource(c, o, aux);
  mem_storef(o + KOB_DRAW_SCALE, scale);
  mem_storef(o + KOB_AGE, 0.0f);
  const bool wide = mem_load8(def + KDEF_WIDE_FLAGS) != 0;
  mem_store32(o + KOB_COLL_FLAGS, wide ? (KOB_COLL_BASE | KOB_COLL_WIDE) : KOB_COLL_BASE);
  mem_storef(o + KOB_DAMAGE_SCALE, 1.0f);
  // Must precede the first collision step, whose query leaves out the owner's body through the
  // filters set here. Without an owner arg7 has no effect.
  if (owner != 0) take_owner_values(c, o, owner, def, arg7);
  mem_store8(o + KOB_OWNER_CHECK, 0);
  mem_store32(o + KOB_OWNER_ID, 0);
  if (owner != 0 && obj_is_kind_of(c, owner, LO_CLASS) && (mem_load8(owner + LO_F494) & KOB_LO_SPAWNED) != 0) {
    // For a spawned owner the related id is remembered beside the owner's address.
    mem_store8(o + KOB_OWNER_CHECK, 1);
    mem_store32(o + KOB_OWNER_ID, mem_load32(owner + LO_RELATED_A));
  }
  // Stored before the first steps because a hit during them sends messages that name the owner.
  mem_store32(o + KOB_OWNER, owner);
  ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_FLY, KOB_VTABLE), o, KOB_INIT_STEP);
  ps2_invoke<s32>(c, cxx_vslot(o, KOB_SLOT_COLLIDE, KOB_VTABLE), o, KOB_INIT_STEP);
  mem_store32(o + KOB_STATE, KOB_STATE_FLIGHT);
  start_loop_sound(c, o, def);
  // The second word to the target: the link notice went out before launch, while this message
  // carries the owner, which is known only now.
  if (target != 0) {
    GuestFrame frame(c, KTN_BYTES + 8);
    const u32 msg = frame.at(0);
    kobj_message_header(msg, MSG_NO_TABLE, KTN_KIND, KTN_BYTES);
    mem_store32(msg + KTN_OWNER, mem_load32(o + KOB_OWNER));
    mem_store32(msg + KTN_OBJECT, o);
    kobj_send_message(c, target, msg);
  }
  if (owner != 0 && obj_is_kind_of(c, owner, LO_CLASS)) {
    // The launch event's name is the engine configuration's (the game's text is not located);
    // without it the owner's script is not told.
    const u32 component = mem_load32(owner + LO_COMPONENT);
    const u32 script = component != 0 ? mem_load32(component + KOB_LO_COMPONENT_SCRIPT) : 0;
    if (script != 0) {
      const CfgValues name = config_read(c, KOB_LAUNCH_EVENT_VAR, CFG_TEXT, 1, 1);
      if (name.given()) {
        st20_script_event(c, script, name.text(0));
      } else {
        static host::DiagLimit limit(1);
        if (limit.take())
          host::diag("[kobj] the launch event is %s: owners' scripts are not told of launches\n", name.said);
      }
    }
  }
  if (mem_load8(def + KDEF_CANDIDATE) != 0) offer_to_controlled(c, o);
}

void kobj_init_op(GuestContext& c, u32 o, u32 owner, u32 placement, u32 target, u32 def, u32 aux,
                  s32 arg6, s32 arg7, f32 scale, f32 speed, f32 range, f32 f4, f32 f5, f32 f6) {
  // Eight integer arguments fill the registers, so the ninth lies on the guest stack. It is read
  // before kobj_init opens frames of its own, which would move the stack pointer.
  const u32 extra = mem_load32(reg_u32(c, R_SP));
  kobj_init(c, o, owner, placement, target, def, aux, arg6, arg7, extra, scale, speed, range, f4, f5, f6);
}
GUEST_SLOT(kobj_init_op, KOB_VTABLE_ADDRESS, KOB_SLOT_INIT);
GUEST_SLOT(kobj_init_op, KOB3_VTABLE_ADDRESS, KOB_SLOT_INIT);

void kobj_start_effect(GuestContext& c, u32 o) {
  const s32 id = s32(mem_load32(mem_load32(o + KOB_DEFINITION) + KDEF_EFFECT));
  // An id of -1 means the definition has no following effect, and KOB_EFFECT is left untouched.
  if (id == -1) return;
  mem_store32(o + KOB_EFFECT, kobj_effect_create(c, o, id, o + KOB_POSITION));
}

void kobj0_init(GuestContext& c, u32 o, u32 owner, u32 placement, u32 target, u32 def, u32 aux,
                s32 arg6, s32 arg7, u32 extra, f32 scale, f32 speed, f32 range, f32 f4, f32 f5, f32 f6) {
  kobj_init(c, o, owner, placement, target, def, aux, arg6, arg7, extra, scale, speed, range, f4, f5, f6);
  // Follows kobj_init because it needs the definition and the position stored there.
  kobj_start_effect(c, o);
}

void kobj0_init_op(GuestContext& c, u32 o, u32 owner, u32 placement, u32 target, u32 def, u32 aux,
                   s32 arg6, s32 arg7, f32 scale, f32 speed, f32 range, f32 f4, f32 f5, f32 f6) {
  const u32 extra = mem_load32(reg_u32(c, R_SP));
  kobj0_init(c, o, owner, placement, target, def, aux, arg6, arg7, extra, scale, speed, range, f4, f5, f6);
}
GUEST_SLOT(kobj0_init_op, KOB0_VTABLE_ADDRESS, KOB_SLOT_INIT);

}  // namespace guest
