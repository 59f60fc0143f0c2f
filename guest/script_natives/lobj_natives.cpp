// Module C, first part: natives over large and controlled objects and the two-slot object
// registry: links and flags, the controlled objects' lists, the awareness component's id lists,
// events, health, a kill, and float parameters with the definition record's defaults.

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/game_state/game_state.h"
#include "guest/script/script.h"
#include "guest/script_natives/lobj_natives.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"

namespace guest {
namespace lobj_natives_detail {

using namespace natives;

constexpr u8 F494_BIT5 = 0x20, F489_BIT3 = 0x08, F489_BIT4 = 0x10, F489_BIT5 = 0x20;
constexpr u8 F488_BIT0 = 0x01, F490_BIT2 = 0x04, F490_BIT3 = 0x08;

// Only a large object is active: an object of another class has none of its words (its class is
// asked first), and one without its table of operations is asked nothing through it.
bool lobj_active(GuestContext& c, u32 object) {
  return native_is_kind(c, object, LOBJ_CLASS) &&
         native_has_table(object, "a large object's native") && lobj_is_alive(c, object) != 0 &&
         obj_vcall<u32>(c, object, LOP_ACTIVE) != 0;
}

// The natives of the form (object, id): an event of one kind posted or fired. The queue (+256,
// +260) and the raise and fired operations (+216, +220) are a large object's: an object of
// another class has none of them.
void lobj_event(GuestContext& c, u32 kind, bool fire, const char* native) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 id = a.integer();
  // A posted event is raised, a fired one handled, through the object's table: a table that
  // lacks that operation is called nothing.
  if (!native_is_kind(c, object, LOBJ_CLASS, native) ||
      !native_has_operation(object, fire ? LO_SLOT_FIRED : LO_SLOT_RAISE, native, LO_VTABLE))
    return;
  if (fire)
    lobj_event_fire(c, object, kind, id);
  else
    lobj_event_post(c, object, kind, id);
}

// The natives of the form (object, bool): one bit of a flag byte of an object of the class (a
// large object's, or a controlled object's).
void lobj_bit(GuestContext& c, u32 field, u8 mask, u32 descriptor, const char* native) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 on = a.flag();
  if (native_is_kind(c, object, descriptor, native)) set_bit(object + field, mask, on);
}

// The two forget natives: every registered, live, active controlled object forgets `object`.
void forget_native(GuestContext& c, bool timed) {
  NativeArgs a(c);
  const u32 object = a.object();
  const f32 t = timed ? a.real() : 0.0f;
  if (object == 0) return;
  const s32 keys = registry_global_a(c);
  for (s32 key = 0; key < keys; ++key) {
    const u32 o = registry_object_by_key(c, key);
    if (o != 0 && registry_is_kind_of_36f088(c, o) != 0 && lobj_active(c, o)) {
      if (timed)
        cobj_lists_suppress(c, o, object, t);
      else
        cobj_forget_object(c, o, object);
    }
  }
}

// The component id-list natives: (object, script instance, which).
void comp_list_native(GuestContext& c, void (*service)(GuestContext&, u32, u32, u32),
                      bool large_test) {
  NativeArgs a(c);
  const u32 object = a.object(), instance = a.instance();
  const s32 which = a.integer();
  if (object == 0 || instance == 0) return;
  if (large_test && !obj_is_kind_of(c, object, LOBJ_CLASS)) return;
  if (!lobj_active(c, object)) return;
  const u32 comp = mem_load32(object + LOBJ_AWARENESS);
  if (comp != 0) service(c, comp, instance, u32(which));
}

}  // namespace lobj_natives_detail

using namespace lobj_natives_detail;

void nat_lobj_set_link1396(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  if (native_is_kind(c, x, LOBJ_CLASS)) mem_store32(x + LOBJ_LINK1396, y);
}
GUEST_FUNCTION(nat_lobj_set_link1396, 0x1a3c00)

void nat_registry_replace_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  if (native_is_kind(c, x, LOBJ_CLASS) && native_is_kind(c, y, LOBJ_CLASS))
    registry_replace_if_kind(c, x, y);
}
GUEST_FUNCTION(nat_registry_replace_object, 0x1a3c70)

void nat_pop_object_int_string(GuestContext& c) {
  NativeArgs a(c);
  a.object();
  a.integer();
  a.string();
}
GUEST_FUNCTION(nat_pop_object_int_string, 0x1a3d30)

void nat_lobj_toggle_flag494_bit5(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), v = a.vector();
  if (!native_is_kind(c, object, LOBJ_CLASS, "nat_lobj_toggle_flag494_bit5")) return;
  // Setting the bit goes through the large object's own routine, which stores the vector too.
  if ((mem_load8(object + LOBJ_FLAGS494) & F494_BIT5) == 0) {
    lobj_set_flag494_bit5(c, object, v);
  } else {
    set_bit(object + LOBJ_FLAGS494, F494_BIT5, 0);
  }
}
GUEST_FUNCTION(nat_lobj_toggle_flag494_bit5, 0x1a3d60)

void nat_lobj_clear_flag494_bit5(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (native_is_kind(c, object, LOBJ_CLASS, "nat_lobj_clear_flag494_bit5"))
    set_bit(object + LOBJ_FLAGS494, F494_BIT5, 0);
}
GUEST_FUNCTION(nat_lobj_clear_flag494_bit5, 0x1a3dd0)

void nat_is_controlled_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  script_push_bool(
      c, native_is_kind(c, object, LOBJ_CLASS) && registry_is_kind_of_36f088(c, object) != 0);
}
GUEST_FUNCTION(nat_is_controlled_object, 0x1a3f00)

void nat_registry_key_is_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 key = a.integer();
  script_push_bool(c, object != 0 && registry_object_by_key(c, key) == object);
}
GUEST_FUNCTION(nat_registry_key_is_object, 0x1a3e20)

void nat_lobj_holder_query_is(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  constexpr const char* NAME = "nat_lobj_holder_query_is";
  // The holder word and the holder's carried-object query are large objects': no holder (its
  // word 0) carries nothing; nor does one without its table.
  const u32 holder = native_is_kind(c, x, LOBJ_CLASS, NAME) ? mem_load32(x + LOBJ_HOLDER) : 0;
  script_push_bool(c, native_is_kind(c, holder, LOBJ_CLASS, NAME) &&
                          native_has_table(holder, NAME) &&
                          obj_vcall<u32>(c, holder, LOP_CARRIED) == y);
}
GUEST_FUNCTION(nat_lobj_holder_query_is, 0x1a3e90)

void nat_registry_is_first_active(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  script_push_bool(c, object != 0 && registry_first_active_object(c) == object);
}
GUEST_FUNCTION(nat_registry_is_first_active, 0x1a3f90)

void nat_registry_pair_active(GuestContext& c) { script_push_bool(c, registry_two_active(c)); }
GUEST_FUNCTION(nat_registry_pair_active, 0x1a3ff0)

void nat_lobj_set_flags489_bits34(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 f3 = a.flag(), f4 = a.flag();
  // The flags and query are a large object's.
  if (!native_is_kind(c, object, LOBJ_CLASS, "nat_lobj_set_flags489_bits34")) return;
  set_bit(object + LOBJ_FLAGS489, F489_BIT3, f3);
  set_bit(object + LOBJ_FLAGS489, F489_BIT4, f4);
  const u32 query = mem_load32(object + LOBJ_QUERY);
  if (query != 0) mem_storef(query + OKQ_TIMER, 0.0f);
}
GUEST_FUNCTION(nat_lobj_set_flags489_bits34, 0x1a4020)

void nat_cobj_list_push(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  const s32 list = a.integer();
  const u8 value = a.flag();
  // A key word that names no object in guest RAM (whose class and components would be read) is
  // pushed nowhere.
  if (x == 0 || y == 0 ||
      !native_object_in_ram(y, LOBJ_LINK248, "nat_cobj_list_push", "nothing is pushed"))
    return;
  if (obj_is_kind_of(c, y, ST51_CLASS) && mem_load32(y + LOBJ_LINK248) == 0) return;
  // The lists are a controlled object's (past a large object's end).
  if (native_is_kind(c, x, COBJ_CLASS, "nat_cobj_list_push") && lobj_active(c, x))
    cobj_lists_push(c, x, y, list, s32(value));
}
GUEST_FUNCTION(nat_cobj_list_push, 0x1a40a0)

void nat_cobj_list_remove(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  const s32 list = a.integer();
  if (y != 0 && native_is_kind(c, x, COBJ_CLASS, "nat_cobj_list_remove") && lobj_active(c, x))
    cobj_lists_remove(c, x, y, list);
}
GUEST_FUNCTION(nat_cobj_list_remove, 0x1a4190)

void nat_cobj_lists_clear(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 list = a.integer();
  // The lists are a controlled object's: an object of another class has none.
  if (native_is_kind(c, object, COBJ_CLASS)) cobj_lists_clear(c, object, list);
}
GUEST_FUNCTION(nat_cobj_lists_clear, 0x1a4220)

void nat_cobjs_forget_object(GuestContext& c) { forget_native(c, false); }
GUEST_FUNCTION(nat_cobjs_forget_object, 0x1a4260)

void nat_cobjs_forget_object_timed(GuestContext& c) { forget_native(c, true); }
GUEST_FUNCTION(nat_cobjs_forget_object_timed, 0x1a4320)

void nat_lobj_comp_list_add(GuestContext& c) { comp_list_native(c, bctl_list_add, true); }
GUEST_FUNCTION(nat_lobj_comp_list_add, 0x1a43e0)

void nat_lobj_comp_list_remove(GuestContext& c) { comp_list_native(c, bctl_list_remove, false); }
GUEST_FUNCTION(nat_lobj_comp_list_remove, 0x1a44f0)

void nat_lobj_comp_list_clear(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 which = a.integer();
  if (!native_is_kind(c, object, LOBJ_CLASS)) return;
  const u32 comp = mem_load32(object + LOBJ_AWARENESS);
  if (comp != 0) bctl_list_clear(c, comp, u32(which));
}
GUEST_FUNCTION(nat_lobj_comp_list_clear, 0x1a4590)

// The word is a large object's required group and a ScriptType51's integer parameter; every
// other class has a field of its own there, or ends before it.
void nat_obj_set_link248(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  if (native_is_kind(c, x, LOBJ_CLASS) || native_is_kind(c, x, ST51_CLASS, "nat_obj_set_link248"))
    mem_store32(x + LOBJ_LINK248, y);
}
GUEST_FUNCTION(nat_obj_set_link248, 0x1a4630)

void nat_lobj_event_post2(GuestContext& c) { lobj_event(c, 2, false, "nat_lobj_event_post2"); }
GUEST_FUNCTION(nat_lobj_event_post2, 0x1a4670)

void nat_lobj_event_fire2(GuestContext& c) { lobj_event(c, 2, true, "nat_lobj_event_fire2"); }
GUEST_FUNCTION(nat_lobj_event_fire2, 0x1a46b0)

void nat_lobj_event_post3(GuestContext& c) { lobj_event(c, 3, false, "nat_lobj_event_post3"); }
GUEST_FUNCTION(nat_lobj_event_post3, 0x1a46f0)

void nat_lobj_event_post0(GuestContext& c) { lobj_event(c, 0, false, "nat_lobj_event_post0"); }
GUEST_FUNCTION(nat_lobj_event_post0, 0x1a4730)

void nat_lobj_event_post_delayed(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 id = a.integer();
  const f32 delay = a.real();
  constexpr const char* NAME = "nat_lobj_event_post_delayed";
  if (native_is_kind(c, object, LOBJ_CLASS, NAME) &&
      native_has_operation(object, LO_SLOT_RAISE, NAME, LO_VTABLE))
    lobj_event_post_delayed(c, object, u32(id), delay);
}
GUEST_FUNCTION(nat_lobj_event_post_delayed, 0x1a4770)

void nat_lobj_health_compare(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 op = a.integer(), value = a.integer();
  bool r = false;
  if (native_is_kind(c, object, LOBJ_CLASS, "nat_lobj_health_compare")) {
    const s32 health = s32(mem_load32(object + LOBJ_HEALTH));
    switch (op) {
      case 0: r = health < value; break;
      case 1: r = health <= value; break;
      case 2: r = health == value; break;
      case 3: r = health >= value; break;
      case 4: r = health > value; break;
      default: break;
    }
  }
  script_push_bool(c, r);
}
GUEST_FUNCTION(nat_lobj_health_compare, 0x1a47c0)

void nat_registry_first_instance(GuestContext& c) {
  const u32 object = registry_first_active_object(c);
  if (object == 0)
    script_push_int(c, 0);
  else
    script_push_instance(c, mem_load32(object + SCRIPTABLE_INSTANCE));
}
GUEST_FUNCTION(nat_registry_first_instance, 0x1a4890)

void nat_lobj_set_flag488_bit0(GuestContext& c) {
  lobj_bit(c, LOBJ_FLAGS488, F488_BIT0, LOBJ_CLASS, "nat_lobj_set_flag488_bit0");
}
GUEST_FUNCTION(nat_lobj_set_flag488_bit0, 0x1a48e0)

void nat_obj_kill(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (!native_has_table(object, "nat_obj_kill")) return;
  seq_reset_named(c, mem_load32(object + GOBJ_NAME));
  if (native_has_operation(object, LOP_172, "nat_obj_kill"))
    obj_vcall<void>(c, object, LOP_172);
  spawntab_despawn(c, object);
}
GUEST_FUNCTION(nat_obj_kill, 0x1a4a60)

void nat_obj_call160_log(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (!native_has_table(object, "nat_obj_call160_log")) return;
  if (native_has_operation(object, LOP_160, "nat_obj_call160_log"))
    obj_vcall<void>(c, object, LOP_160);
  evlog_add_type3_single(c, object);
}
GUEST_FUNCTION(nat_obj_call160_log, 0x1a4af0)

void nat_lobj_set_flag489_bit5(GuestContext& c) {
  lobj_bit(c, LOBJ_FLAGS489, F489_BIT5, LOBJ_CLASS, "nat_lobj_set_flag489_bit5");
}
GUEST_FUNCTION(nat_lobj_set_flag489_bit5, 0x1a4b40)

void nat_lobj_set_word2016(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 on = a.flag();
  const s32 n = a.integer();
  if (native_is_kind(c, object, LOBJ_CLASS, "nat_lobj_set_word2016"))
    mem_store32(object + LOBJ_W2016, on != 0 ? u32(n) : 0);
}
GUEST_FUNCTION(nat_lobj_set_word2016, 0x1a4b90)

// 0.0 (either sign) takes the definition's default.
void nat_lobj_set_floats1336(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  f32 v[3];
  for (f32& x : v) x = a.real();
  if (!native_is_kind(c, object, LOBJ_CLASS)) return;
  // Without a definition a value that would take its default is left as it was.
  const bool defaults = v[0] == 0.0f || v[1] == 0.0f || v[2] == 0.0f;
  const u32 def = defaults ? native_definition(object, "nat_lobj_set_floats1336") : 0;
  for (u32 i = 0; i < 3; ++i) {
    if (v[i] != 0.0f)
      mem_storef(object + LOBJ_F1336 + 4 * i, v[i]);
    else if (def != 0)
      mem_storef(object + LOBJ_F1336 + 4 * i, mem_loadf(def + LDEF_F204 + 4 * i));
  }
}
GUEST_FUNCTION(nat_lobj_set_floats1336, 0x1a4be0)

void nat_lobj_set_health(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 health = a.integer(), maximum = a.integer();
  if (!native_is_kind(c, object, LOBJ_CLASS)) return;
  if (health != -1) mem_store32(object + LOBJ_HEALTH, u32(health));
  if (maximum != -1) {
    const s32 now = s32(mem_load32(object + LOBJ_HEALTH));
    mem_store32(object + LOBJ_HEALTH_MAX, u32(maximum > now ? maximum : now));
  }
}
GUEST_FUNCTION(nat_lobj_set_health, 0x1a4cd0)

void nat_lobj_set_floats1348(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const f32 fa = a.real(), fb = a.real();
  if (!native_is_kind(c, object, LOBJ_CLASS)) return;
  // Without a definition a value that would take its default is left as it was.
  const u32 def =
      fa == -1.0f || fb == -1.0f ? native_definition(object, "nat_lobj_set_floats1348") : 0;
  if (fa != -1.0f || def != 0)
    mem_storef(object + LOBJ_SENSE_RANGE, fa == -1.0f ? mem_loadf(def + LDEF_F216) : fa);
  if (fb != -1.0f || def != 0)
    mem_storef(object + LOBJ_SENSE_ANGLE, fb == -1.0f ? mem_loadf(def + LDEF_F252) : fb);
}
GUEST_FUNCTION(nat_lobj_set_floats1348, 0x1a4d80)

void nat_lobj_set_flag490_bit2(GuestContext& c) {
  lobj_bit(c, LOBJ_FLAGS490, F490_BIT2, LOBJ_CLASS, "nat_lobj_set_flag490_bit2");
}
GUEST_FUNCTION(nat_lobj_set_flag490_bit2, 0x1a4930)

void nat_cobj_set_flag490_bit3(GuestContext& c) {
  lobj_bit(c, LOBJ_FLAGS490, F490_BIT3, COBJ_CLASS, "nat_cobj_set_flag490_bit3");
}
GUEST_FUNCTION(nat_cobj_set_flag490_bit3, 0x1a49c0)

}  // namespace guest
