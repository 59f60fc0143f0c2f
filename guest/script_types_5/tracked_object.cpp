// ScriptType50: holds one of the HUD's tracked-object gauge slots while enabled.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_script_types.h"

namespace guest {
namespace tracked_object_detail {

// Mode 0, 1, 2: the resource key and the registration kind.
constexpr u32 ST50_SLOT_ENABLE = 60;
constexpr s32 ST50_KEYS[3] = {7017, 7019, 7020}, ST50_KINDS[3] = {104, 105, 106};

}  // namespace tracked_object_detail

using namespace tracked_object_detail;

// Mode, kind, link and resource wait for the reset.
u32 st50_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST50_VTABLE);
  mem_store32(object + ST50_GAUGE, ST50_GAUGE_VTABLE);
  mem_store32(object + ST50_GAUGE_CURRENT, 0);
  mem_store32(object + ST50_GAUGE_MAX, 0);
  mem_store32(object + GOBJ_DESCRIPTOR, ST50_CLASS);
  return object;
}
GUEST_FUNCTION(st50_ctor, 0x2e13d0)

void st50_reset(GuestContext&, u32 object) {
  mem_store32(object + ST50_LINKED, 0);
  mem_store32(object + ST50_RESOURCE, 0);
  mem_store32(object + ST50_MODE, u32(-1));
  mem_store32(object + ST50_KIND, 0);
}
GUEST_FUNCTION(st50_reset, 0x2e1430, 0x2e1570)

// Without its keyed entry the object is enabled but holds no slot; another mode keeps the kind
// and resource it had.
void st50_enable(GuestContext& c, u32 object) {
  scriptable_enable(c, object);
  const u32 entry = game_keytable_find(c, 3, 8, 3);
  if (entry == 0) return;
  const s32 mode = s32(mem_load32(object + ST50_MODE));
  if (mode >= 0 && mode <= 2) {
    mem_store32(object + ST50_RESOURCE, table16_find(c, entry, ST50_KEYS[mode]));
    mem_store32(object + ST50_KIND, u32(ST50_KINDS[mode]));
  }
  hud_slot_attach(c, object, s32(mem_load32(object + ST50_KIND)), ST50_SLOT_WORD);
}
GUEST_FUNCTION(st50_enable, 0x2e1450)

void st50_disable(GuestContext& c, u32 object) {
  hud_slot_detach(c, object);
  scriptable_disable(c, object);
}
GUEST_FUNCTION(st50_disable, 0x2e1510)

void st50_set_linked(GuestContext& c, u32 object) {
  script_pop_native_object(c, object + ST50_LINKED);
}
GUEST_FUNCTION(st50_set_linked, 0x2e1540)

// Enabling again refreshes kind and resource; a slot already held keeps the old ones.
void st50_set_mode(GuestContext& c, u32 object) {
  script_pop_int(c, object + ST50_MODE);
  obj_vcall<void>(c, object, ST50_SLOT_ENABLE);
}
GUEST_FUNCTION(st50_set_mode, 0x2e1580)

// Its disable call (0x2e15c0) is an entry of the shared forward.

u32 st50_gauge(GuestContext&, u32 object) {
  mem_store32(object + ST50_GAUGE_MAX, 100);
  const u32 linked = mem_load32(object + ST50_LINKED);
  mem_store32(object + ST50_GAUGE_CURRENT, linked != 0 ? mem_load32(linked + ST50_LINKED_VALUE) : 0);
  return object + ST50_GAUGE;
}
GUEST_FUNCTION(st50_gauge, 0x2e15d0)

u32 st50_resource(GuestContext&, u32 object) { return mem_load32(object + ST50_RESOURCE); }
GUEST_FUNCTION(st50_resource, 0x2e1600)

void st50_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST50_INVOKERS, ST50_MEMBERS, ST50_CLASS_NAME, ST50_METHOD_NAMES, 4);
}
GUEST_FUNCTION(st50_bind_natives, 0x2e1610)

}  // namespace guest
