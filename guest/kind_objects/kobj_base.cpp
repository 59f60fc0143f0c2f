// The KindObject base class: construction in a slot block, the world's update subscription and
// collision volume, the link record other objects follow it by, link notices and the teardown
// that gives back everything the object took from shared pools. The four operations of the
// object's life (its end, messages, entering and leaving the world) are bound to the words
// their slots hold where those lie in the family's own code.
#include "guest/draw_methods/draw_items.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/core/bindings.h"
#include "runtime/host/diag.h"

namespace guest {
namespace kobj_base_detail {

void ensure_helper_pool(GuestContext& c) {
  if (mem_load8(OBJHELPER_GUARD) == 0) {
    objhelper_pool_init(c, OBJHELPER_POOL);
    mem_store8(OBJHELPER_GUARD, 1);
  }
}

// Hangs helper `child` under `parent` (0 detaches); nothing for a missing child.
void helper_attach(GuestContext& c, u32 child, u32 parent) {
  if (child != 0) cxx_vcall<void>(c, child, KOB_HELPER_SLOT_ATTACH, parent);
}

// Both GameObject helpers made, as the constructor and the teardown ask for them.
void ensure_helpers_twice(GuestContext& c, u32 object) {
  obj_ensure_helpers(c, object);
  obj_ensure_helpers(c, object);
}

// Member-function records: an operation in a slot of the object's table, and a plain function.
void store_member_virtual(u32 at, u32 slot, u32 table_at) {
  mem_store32(at + PMF_DELTA, 0);
  mem_store32(at + PMF_INDEX, slot);
  mem_store32(at + PMF_FUNCTION, table_at);
}
void store_member_plain(u32 at, u32 function) {
  mem_store32(at + PMF_DELTA, 0);
  mem_store32(at + PMF_INDEX, 0xffffffffu);
  mem_store32(at + PMF_FUNCTION, function);
}

// The subscription's record: the object's per-frame update through its own table, in the slot
// where the Kind3Object table holds kobj3_update. Without that slot, an empty record (the
// subscription calls nothing).
void store_update_member(u32 at) {
  u32 slot = 0;
  if (guest_table_slot_of(KOB3_VTABLE_ADDRESS, KOB3_UPDATE_ENTRY, slot)) {
    store_member_virtual(at, slot, KOB_VTABLE);
    return;
  }
  static host::DiagLimit limit(1);
  if (limit.take())
    host::diag("[kobj] table 0x%08x holds no per-frame update: kind objects are not updated\n",
               KOB3_VTABLE_ADDRESS);
  store_member_virtual(at, 0, 0);
}

}  // namespace kobj_base_detail

using namespace kobj_base_detail;

void kobj_message_header(u32 message, u32 table, u16 kind, u16 size) {
  mem_store32(message + KMSG_TABLE, table);
  mem_store16(message + KMSG_KIND, kind);
  mem_store16(message + KMSG_SIZE, size);
  for (u32 k = KMSG_ZERO; k < KMSG_PAYLOAD; k += 4) mem_store32(message + k, 0);
}

void kobj_send_link_notice(GuestContext& c, u32 receiver, u32 sender, u32 code) {
  GuestFrame frame(c, 48);
  const u32 msg = frame.at(0);
  kobj_message_header(msg, KNOTE_TABLE, KNOTE_KIND, KNOTE_BYTES);
  mem_store32(msg + KNOTE_SENDER, sender);
  mem_store32(msg + KNOTE_CODE, code);
  kobj_send_message(c, receiver, msg);
}

// A receiver of 0, of no table or of no message operation hears nothing (one line): 0, as a
// message it does not take. So does a receiver word that names no memory above the page (a
// number a script gave for an object, a word no one wrote), or whose table word does, and one
// whose operation word is no function.
s32 kobj_send_message(GuestContext& c, u32 receiver, u32 message) {
  const auto word_in_ram = [](u32 base, u32 field) {
    return base != 0 && mem_plain_ram(base) && u64(base) + field + 4 <= RAM_SIZE;
  };
  const u32 table = word_in_ram(receiver, KOB_VTABLE) ? mem_load32(receiver + KOB_VTABLE) : 0;
  const u32 op = word_in_ram(table, KOB_SLOT_MESSAGE) ? mem_load32(table + KOB_SLOT_MESSAGE) : 0;
  if (op == 0 || !guest_function_exists(op)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[kobj] message of kind %u to %08x (table %08x): no message operation, not sent\n",
                 mem_load16(message + KMSG_KIND), receiver, table);
    return 0;
  }
  return ps2_invoke<s32>(c, op, receiver, message);
}

// The two levels, read when the event is not positional, are 0 dB: never what the frame held.
void kobj_sound_request(u32 request, u32 o, u32 word16, u32 bank, u32 event) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(request + KSND_POSITION + k, mem_load32(o + KOB_POSITION + k));
  mem_store32(request + KSND_WORD16, word16);
  mem_storef(request + SR_VOLUME_L, 0.0f);
  mem_storef(request + SR_VOLUME_R, 0.0f);
  mem_store32(request + KSND_BANK, bank);
  mem_store32(request + KSND_EVENT, event);
  mem_store8(request + KSND_BYTE36, 1);
}

u32 kobj_effect_create(GuestContext& c, u32 o, s32 id, u32 position) {
  return u32(handle_create(c, id, position, o + KOB_VECTOR2, mem_load32(o + KOB_LINKED), 0, -1.0f));
}

void kobj_effect_release(GuestContext& c, u32 o, u32 mode) {
  if (const u32 effect = mem_load32(o + KOB_EFFECT)) {
    handle_release(c, s32(effect), mode);
    mem_store32(o + KOB_EFFECT, 0);
  }
}

u32 kobj_ctor(GuestContext& c, u32 o) {
  obj_constructor(c, o);
  mem_store32(o + KOB_VTABLE, KOB_VTABLE_ADDRESS);
  draw_item_init(c, o + KOB_DRAW_ITEM);
  mem_store32(o + KOB_BODY_HEAD, 0);
  mem_store32(o + KOB_BODY_TAIL, 0);
  mem_store32(o + KOB_BODY_NODES, 0);
  rec56_init(c, o + KOB_LINK);
  const u32 name = mem_load32(KOB_CLASS);  // the class name text kept with the descriptor
  mem_store32(o + KOB_DESCRIPTOR, KOB_CLASS);
  mem_store32(o + KOB_NAME, name);
  mem_store32(o + KOB_NAME_HASH, name_hash_of(c, name));
  for (u32 f : {KOB_RUN_TIME, KOB_TARGET, KOB_FLIGHT_TIME, KOB_LIFETIME, KOB_DEFINITION, KOB_ROW3,
                KOB_AGE})
    mem_store32(o + f, 0);
  mem_store8(o + KOB_FINISHED, 0);
  mem_storef(o + KOB_WORD1032, KOB_WORD1032_START);
  mem_store32(o + KOB_WORD1036, 0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(o + KOB_PROBE_POSITION + k, 0);
  mem_store32(o + KOB_GROUP, u32(-1));
  mem_store32(o + KOB_EXTRA, 0);
  mem_store32(o + KOB_ATTACH_COUNT, 0);
  mem_store8(o + KOB_BROKEN, 0);
  for (u32 f : {KOB_EFFECT, KOB_ELEMENT, KOB_VOLUME}) mem_store32(o + f, 0);

  ensure_helper_pool(c);
  const u32 mid = objhelper_pool_alloc(c, OBJHELPER_POOL);
  mem_store32(o + KOB_HELPER_MID, mid);
  obj_ensure_helpers(c, o);
  const u32 first = mem_load32(o + KOB_HELPER_A);
  obj_ensure_helpers(c, o);
  // The chain becomes +176, then +976, then +180; an exhausted pool leaves its link out.
  if (mid != 0) {
    helper_attach(c, mem_load32(o + KOB_HELPER_B), mid);
    helper_attach(c, mid, first);
    GuestFrame frame(c, 64);
    mat4_identity(c, frame.at(0));
    cxx_vcall<void>(c, mid, KOB_HELPER_SLOT_LOCAL, frame.at(0));
  }
  mem_store32(o + KOB_SOUND, 0);
  mem_store32(o + KOB_AUX, 0);
  mem_storef(o + KOB_GRACE, KOB_GRACE_START);
  return o;
}

void kobj_create_volumes(GuestContext& c, u32 o) {
  GuestFrame frame(c, 64);
  const u32 element = pool188_take(c, KOB_ELEMENT_POOL);
  mem_store32(o + KOB_ELEMENT, element);
  if (element != 0) {
    store_update_member(frame.at(0));
    obj_set_vec3_at(c, element, s32(KOB_ELEMENT_UPDATE), frame.at(0));
    pool188_attach(c, KOB_ELEMENT_POOL, element, o, 0);
  }
  const u32 resource = mem_load32(o + KOB_RESOURCE);
  if (resource == 0) {
    mem_store32(o + KOB_VOLUME, 0);
    return;
  }
  const u32 centre = frame.at(0), half = frame.at(16), radius = frame.at(32);
  draw_res_bounds(c, resource, centre, half, radius);
  const u32 volume = pool272_take(c, KOB_VOLUME_POOL);
  mem_store32(o + KOB_VOLUME, volume);
  if (volume == 0) return;
  store_member_plain(volume + KOB_VOLUME_DRAW, KOB_DRAW_ENTRY);
  volume_set_sphere(c, volume, centre, mem_loadf(radius));
  volume_set_local_box(c, volume, o + KOB_MATRIX);
  pool272_attach(c, KOB_VOLUME_POOL, volume, o, 0);
}

void kobj_release_volumes(GuestContext& c, u32 o) {
  obj_destroy_lists(c, o);
  if (const u32 element = mem_load32(o + KOB_ELEMENT)) {
    pool188_release(c, KOB_ELEMENT_POOL, element, 0);
    mem_store32(o + KOB_ELEMENT, 0);
  }
  if (const u32 volume = mem_load32(o + KOB_VOLUME)) {
    pool384_release(c, KOB_VOLUME_POOL, volume, 0);
    mem_store32(o + KOB_VOLUME, 0);
  }
}
GUEST_SLOT(kobj_release_volumes, KOB_VTABLE_ADDRESS, KOB_LEAVE_OP);
GUEST_SLOT(kobj_release_volumes, KOB0_VTABLE_ADDRESS, KOB_LEAVE_OP);
GUEST_SLOT(kobj_release_volumes, KOB3_VTABLE_ADDRESS, KOB_LEAVE_OP);
GUEST_SLOT(kobj_release_volumes, KOB1_VTABLE_ADDRESS, KOB_LEAVE_OP);
GUEST_SLOT(kobj_release_volumes, KOB2_VTABLE_ADDRESS, KOB_LEAVE_OP);
GUEST_SLOT(kobj_release_volumes, KOB5_VTABLE_ADDRESS, KOB_LEAVE_OP);
GUEST_SLOT(kobj_release_volumes, KOB6_VTABLE_ADDRESS, KOB_LEAVE_OP);
GUEST_SLOT(kobj_release_volumes, KOB7_VTABLE_ADDRESS, KOB_LEAVE_OP);

// Right after the object is linked into the global object list: from then on the update pass
// steps it and other objects' queries find it, until kobj_release_volumes as it leaves.
void kobj_enter_world(GuestContext& c, u32 o) {
  kobj_create_volumes(c, o);
  kobj_link_attach(c, o);
}
GUEST_SLOT(kobj_enter_world, KOB_VTABLE_ADDRESS, KOB_ENTER_OP);
GUEST_SLOT(kobj_enter_world, KOB0_VTABLE_ADDRESS, KOB_ENTER_OP);
GUEST_SLOT(kobj_enter_world, KOB3_VTABLE_ADDRESS, KOB_ENTER_OP);
GUEST_SLOT(kobj_enter_world, KOB1_VTABLE_ADDRESS, KOB_ENTER_OP);
GUEST_SLOT(kobj_enter_world, KOB2_VTABLE_ADDRESS, KOB_ENTER_OP);
GUEST_SLOT(kobj_enter_world, KOB5_VTABLE_ADDRESS, KOB_ENTER_OP);
GUEST_SLOT(kobj_enter_world, KOB6_VTABLE_ADDRESS, KOB_ENTER_OP);
GUEST_SLOT(kobj_enter_world, KOB7_VTABLE_ADDRESS, KOB_ENTER_OP);

void kobj_link_attach(GuestContext& c, u32 o) {
  if (obj_find_component(c, o, KOB_LINK_KEY) != 0) return;
  objlist_init(c, o + KOB_LISTENERS, o);
  objlist_free_all(c, o + KOB_LISTENERS);
  mem_store32(o + KOB_LINK_SIDE, u32(-1));
  cxx_vcall<void>(c, KOB_LINK_SET, KOB_LINK_SET_SLOT_ATTACH, o + KOB_LINK, o, 0u);
}

s32 kobj_on_message(GuestContext& c, u32 o, u32 message) {
  if (s16(mem_load16(message + KMSG_KIND)) != s16(KNOTE_KIND)) return 1;
  const u32 code = mem_load32(message + KNOTE_CODE);
  if (code == KNOTE_TAKEN)
    objlist_add_unique(c, o + KOB_LISTENERS, mem_load32(message + KNOTE_SENDER));
  else if (code == KNOTE_GONE)
    kobj_release_target(c, o);
  return 1;
}
GUEST_SLOT(kobj_on_message, KOB_VTABLE_ADDRESS, KOB_MESSAGE_OP);
GUEST_SLOT(kobj_on_message, KOB0_VTABLE_ADDRESS, KOB_MESSAGE_OP);
GUEST_SLOT(kobj_on_message, KOB3_VTABLE_ADDRESS, KOB_MESSAGE_OP);
GUEST_SLOT(kobj_on_message, KOB1_VTABLE_ADDRESS, KOB_MESSAGE_OP);
GUEST_SLOT(kobj_on_message, KOB2_VTABLE_ADDRESS, KOB_MESSAGE_OP);
GUEST_SLOT(kobj_on_message, KOB5_VTABLE_ADDRESS, KOB_MESSAGE_OP);
GUEST_SLOT(kobj_on_message, KOB6_VTABLE_ADDRESS, KOB_MESSAGE_OP);
GUEST_SLOT(kobj_on_message, KOB7_VTABLE_ADDRESS, KOB_MESSAGE_OP);

void kobj_shutdown(GuestContext& c, u32 o) {
  ensure_helpers_twice(c, o);
  helper_attach(c, mem_load32(o + KOB_HELPER_B), mem_load32(o + KOB_HELPER_A));
  helper_attach(c, mem_load32(o + KOB_HELPER_MID), 0);
  ensure_helper_pool(c);
  if (const u32 mid = mem_load32(o + KOB_HELPER_MID)) objhelper_pool_free(c, OBJHELPER_POOL, mid);
  mem_store32(o + KOB_HELPER_MID, 0);
  obj_release_helpers(c, o);
  kobj_release_target(c, o);
  for (u32 node = dlist_pop_front(c, o + KOB_BODY_NODES); node != 0;
       node = dlist_pop_front(c, o + KOB_BODY_NODES)) {
    stb1_body_node_clear(c, node);
    stb1_body_node_give(c, node);
  }
  if (mem_load32(o + KOB_SOUND) != 0) {
    sound_key_off(c, mem_load32(o + KOB_SOUND));
    sound_release(c, o + KOB_SOUND);
  }
  kobj_effect_release(c, o, 1);
}
// The object's end, before its slot is reused.
GUEST_SLOT(kobj_shutdown, KOB_VTABLE_ADDRESS, KOB_END_OP);
GUEST_SLOT(kobj_shutdown, KOB0_VTABLE_ADDRESS, KOB_END_OP);
GUEST_SLOT(kobj_shutdown, KOB3_VTABLE_ADDRESS, KOB_END_OP);
GUEST_SLOT(kobj_shutdown, KOB1_VTABLE_ADDRESS, KOB_END_OP);
GUEST_SLOT(kobj_shutdown, KOB2_VTABLE_ADDRESS, KOB_END_OP);
GUEST_SLOT(kobj_shutdown, KOB5_VTABLE_ADDRESS, KOB_END_OP);
GUEST_SLOT(kobj_shutdown, KOB6_VTABLE_ADDRESS, KOB_END_OP);
GUEST_SLOT(kobj_shutdown, KOB7_VTABLE_ADDRESS, KOB_END_OP);

// ---- Owner, target link and flight sound ----

u32 kobj_get_owner(GuestContext& c, u32 o) {
  const u32 owner = mem_load32(o + KOB_OWNER);
  if (owner != 0 && mem_load8(o + KOB_OWNER_CHECK) != 0 && spawntab_contains(c, owner) == 0) {
    mem_store32(o + KOB_OWNER, 0);
    return 0;
  }
  return owner;
}

void kobj_release_target(GuestContext& c, u32 o) {
  const u32 target = mem_load32(o + KOB_TARGET);
  if (target == 0) return;
  kobj_send_link_notice(c, target, o, KNOTE_RELEASED);
  mem_store32(o + KOB_TARGET, 0);
}

void kobj_flight_sound_update(GuestContext& c, u32 o) {
  const u32 def = mem_load32(o + KOB_DEFINITION);
  if (def != 0 && mem_load8(def + KDEF_FLIGHT_SOUND) != 0) {
    GuestFrame frame(c, 128);
    const u32 listener = frame.at(0), orientation = frame.at(16);
    sound_get_listener(c, listener, orientation);
    f32 d2 = 0.0f;
    for (u32 i = 0; i < 3; ++i) {
      const f32 d = fpu_sub(mem_loadf(o + KOB_POSITION + 4 * i), mem_loadf(listener + 4 * i));
      d2 = fpu_add(d2, fpu_mul(d, d));
    }
    const f32 range = mem_loadf(KOB_SOUND_RANGE);
    if (fpu_mul(range, range) > d2) {
      const s32 bank = s32(mem_load32(def + KDEF_SOUND_BANK));
      const s32 event = s32(mem_load32(def + KDEF_SOUND_EVENT));
      if (mem_load32(o + KOB_SOUND) == 0 && bank > 0 && event > 0) {
        const u32 request = frame.at(80);
        kobj_sound_request(request, o, 0, u32(bank), u32(event));
        const u32 handle = sound_create(c, request);
        mem_store32(o + KOB_SOUND, handle);
        if (handle != 0) sound_start(c, handle);
      }
    } else if (mem_load32(o + KOB_SOUND) != 0) {
      sound_key_off(c, mem_load32(o + KOB_SOUND));
      sound_release(c, o + KOB_SOUND);
    }
  }
  const u32 handle = mem_load32(o + KOB_SOUND);
  if (handle == 0) return;
  if (mem_load32(o + KOB_STATE) == 0) {
    sound_set_position(c, handle, o + KOB_POSITION);
  } else {
    sound_key_off(c, handle);
    sound_release(c, o + KOB_SOUND);
  }
}

// ---- Definition readers ----

u32 kobj_get_target(GuestContext&, u32 o) {
  const u32 def = mem_load32(o + KOB_DEFINITION);
  if (def != 0 && mem_load8(def + KDEF_HIDES_TARGET) != 0) return 0;
  return mem_load32(o + KOB_TARGET);
}
GUEST_FUNCTION(kobj_get_target, 0x1899e0)

f32 kobj_get_length(GuestContext&, u32 o) {
  const u32 def = mem_load32(o + KOB_DEFINITION);
  return def != 0 ? mem_loadf(def + KDEF_LENGTH) : 0.0f;
}

u32 kobj_get_def_byte192(GuestContext&, u32 o) {
  const u32 def = mem_load32(o + KOB_DEFINITION);
  return def != 0 ? mem_load8(def + KDEF_BYTE192) : 0;
}
GUEST_FUNCTION(kobj_get_def_byte192, 0x18a170)

}  // namespace guest
