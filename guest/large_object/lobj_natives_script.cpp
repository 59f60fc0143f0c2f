// The large object's script natives: each pops its arguments in script order, makes one call
// (mostly through the object's own table) or reads one field, and pushes its result; and the
// binder that registers the class's 19 methods from the game's member constants.
#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"

namespace guest {
namespace {

// The jump of a native to an operation of the object's table: the object in a0, every other
// register as the invoke path left it.
void lon_jump(GuestContext& c, u32 o, u32 slot) {
  reg_set_u32(c, R_A0, o);
  obj_vjump(c, o, slot);
}

u32 lon_word(u32 at) { return mem_load32(at); }

// Pops `n` ints to `at` on, then two vectors to `p` and `q`.
void lon_pop_ints_vectors(GuestContext& c, u32 at, u32 n, u32 p, u32 q) {
  for (u32 k = 0; k < n; ++k) script_pop_int(c, at + 4 * k);
  script_pop_vector(c, p);
  script_pop_vector(c, q);
}

}  // namespace

void lobj_native_slot160_and_log(GuestContext& c, u32 o) {
  obj_vcall<void>(c, o, LON_SLOT_DIE);
  evlog_add_type3_single3(c, o);
}
GUEST_FUNCTION(lobj_native_slot160_and_log, 0x1791d0)

void lobj_native_slot72(GuestContext& c, u32 o) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  script_pop_string(c, frame.at(8));
  obj_vcall<void>(c, o, LON_SLOT_72, 0u, lon_word(frame.at(0)), lon_word(frame.at(4)),
                   lon_word(frame.at(8)));
}
GUEST_FUNCTION(lobj_native_slot72, 0x1792f0)

void lobj_native_slot12(GuestContext& c, u32 o) { lon_jump(c, o, LON_SLOT_12); }
GUEST_FUNCTION(lobj_native_slot12, 0x179350)

void lobj_native_slot84(GuestContext& c, u32 o) {
  GuestFrame frame(c, 64);
  const u32 p = frame.at(16), q = frame.at(32);
  lon_pop_ints_vectors(c, frame.at(0), 3, p, q);
  script_pop_int(c, frame.at(48));
  script_pop_int(c, frame.at(52));
  obj_vcall<void>(c, o, LON_SLOT_84, lon_word(frame.at(0)), lon_word(frame.at(4)),
                   lon_word(frame.at(8)), p, q, lon_word(frame.at(48)), lon_word(frame.at(52)));
}
GUEST_FUNCTION(lobj_native_slot84, 0x179360)

void lobj_native_slot92(GuestContext& c, u32 o) {
  GuestFrame frame(c, 48);
  const u32 p = frame.at(16), q = frame.at(32);
  lon_pop_ints_vectors(c, frame.at(0), 4, p, q);
  obj_vcall<void>(c, o, LON_SLOT_92, lon_word(frame.at(0)), lon_word(frame.at(4)),
                   lon_word(frame.at(8)), lon_word(frame.at(12)), p, q);
}
GUEST_FUNCTION(lobj_native_slot92, 0x1793f0)

void lobj_native_attach_child(GuestContext& c, u32 o) {
  GuestFrame frame(c, 48);
  const u32 p = frame.at(16), q = frame.at(32);
  lon_pop_ints_vectors(c, frame.at(0), 3, p, q);
  lobj_child_attach(c, o, s32(lon_word(frame.at(0))), s32(lon_word(frame.at(4))), lon_word(frame.at(8)), p, q);
}
GUEST_FUNCTION(lobj_native_attach_child, 0x179470)

// A missing or detached instance pops as 0: no call.
void lobj_native_slot484_kind14(GuestContext& c, u32 o) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_native_object(c, frame.at(4));
  script_pop_int(c, frame.at(8));
  const u32 other = lon_word(frame.at(4));
  if (other == 0 || !obj_is_kind_of(c, other, LON_ST14_CLASS)) return;
  obj_vcall<void>(c, o, LON_SLOT_484, lon_word(frame.at(0)), other, lon_word(frame.at(8)));
}
GUEST_FUNCTION(lobj_native_slot484_kind14, 0x1794e0)

void lobj_native_set_flag488_bit0(GuestContext& c, u32 o) {
  GuestFrame frame(c, 16);
  script_pop_bool(c, frame.at(0));
  mem_store8(o + LO_F488, u8((mem_load8(o + LO_F488) & ~LON_F488_SCRIPT_BIT) | mem_load8(frame.at(0))));
}
GUEST_FUNCTION(lobj_native_set_flag488_bit0, 0x179570)

void lobj_native_get_health(GuestContext& c, u32 o) { script_push_int(c, s32(mem_load32(o + LON_HEALTH))); }
GUEST_FUNCTION(lobj_native_get_health, 0x1795c0)

void lobj_native_get_health_max(GuestContext& c, u32 o) { script_push_int(c, s32(mem_load32(o + LON_HEALTH_MAX))); }
GUEST_FUNCTION(lobj_native_get_health_max, 0x1795d0)

void lobj_native_attach_model_parts(GuestContext& c, u32 o) { lobj_model_parts_attach(c, o); }
GUEST_FUNCTION(lobj_native_attach_model_parts, 0x1795e0)

void lobj_native_set_byte2313(GuestContext& c, u32 o) {
  GuestFrame frame(c, 16);
  script_pop_bool(c, frame.at(0));
  mem_store8(o + LO_VOLUME_BYTE, mem_load8(frame.at(0)));
}
GUEST_FUNCTION(lobj_native_set_byte2313, 0x1795f0)

void lobj_native_slot200(GuestContext& c, u32 o) { lon_jump(c, o, LON_SLOT_200); }
GUEST_FUNCTION(lobj_native_slot200, 0x179670)

void lobj_bind_natives(GuestContext& c) {
  bind_class_methods(c, LON_INVOKERS, LON_MEMBERS, LON_CLASS_NAME, LON_METHOD_NAMES, LON_METHOD_COUNT);
}
GUEST_FUNCTION(lobj_bind_natives, 0x179680)

}  // namespace guest
