// ScriptType19, the registry point: enabling links the object at the head of the registry list,
// disabling takes it out; the list's flag byte keeps each object in it at most once.
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/script_types_5.h"

namespace guest {

u32 st19_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST19_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST19_CLASS);
  mem_store8(object + ST19_LINKED, 0);
  mem_store32(object + ST19_NEXT, 0);
  return object;
}
GUEST_FUNCTION(st19_ctor, 0x2cb470)

void st19_list_reset(GuestContext&) { mem_store32(ST19_HEAD, 0); }
GUEST_FUNCTION(st19_list_reset, 0x2cb2e0)

u32 st19_list_head(GuestContext&) { return mem_load32(ST19_HEAD); }

void st19_list_link(GuestContext&, u32 object) {
  if (mem_load8(object + ST19_LINKED) != 0) return;
  mem_store8(object + ST19_LINKED, 1);
  mem_store32(object + ST19_NEXT, mem_load32(ST19_HEAD));
  mem_store32(ST19_HEAD, object);
}

// An object still flagged after the list was reset is not found: the walk ends at the list's
// end and only the flag and link are cleared.
void st19_list_unlink(GuestContext& c, u32 object) {
  if (mem_load8(object + ST19_LINKED) == 0) return;
  const u32 next = mem_load32(object + ST19_NEXT);
  if (mem_load32(ST19_HEAD) == object) {
    mem_store32(ST19_HEAD, next);
  } else {
    for (u32 m = mem_load32(ST19_HEAD); m != 0; m = mem_load32(m + ST19_NEXT)) {
      if (mem_load32(m + ST19_NEXT) == object) {
        mem_store32(m + ST19_NEXT, next);
        break;
      }
      guest_back_edge(c, ST19_HEAD);
    }
  }
  mem_store8(object + ST19_LINKED, 0);
  mem_store32(object + ST19_NEXT, 0);
}

u32 st19_pick_near(GuestContext& c, u32 reference, f32 radius) {
  const f32 r2 = fpu_mul(radius, radius);
  const f32 px = mem_loadf(reference + GOBJ_POSITION), py = mem_loadf(reference + GOBJ_POSITION + 4),
            pz = mem_loadf(reference + GOBJ_POSITION + 8);
  u32 picks[ST19_PICK_LIMIT];
  u32 n = 0;
  for (u32 m = mem_load32(ST19_HEAD); m != 0 && n < ST19_PICK_LIMIT; m = mem_load32(m + ST19_NEXT)) {
    const f32 dx = fpu_sub(px, mem_loadf(m + GOBJ_POSITION)),
              dy = fpu_sub(py, mem_loadf(m + GOBJ_POSITION + 4)),
              dz = fpu_sub(pz, mem_loadf(m + GOBJ_POSITION + 8));
    const f32 d2 = fpu_add(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)), fpu_mul(dz, dz));
    if (d2 < r2) picks[n++] = m;
    guest_back_edge(c, ST19_HEAD);
  }
  if (n == 0) return 0;
  return picks[u32(rand(c)) % n];
}

void st19_enable(GuestContext& c, u32 object) {
  if (obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) != 0) return;
  scriptable_enable(c, object);
  st19_list_link(c, object);
}
GUEST_FUNCTION(st19_enable, 0x2cb4c0)

void st19_disable(GuestContext& c, u32 object) {
  if (obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) == 0) return;
  scriptable_disable(c, object);
  st19_list_unlink(c, object);
}
GUEST_FUNCTION(st19_disable, 0x2cb510)

void st19_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST19_INVOKERS, ST19_MEMBERS, ST19_CLASS_NAME, ST19_METHOD_NAMES, 3);
}
GUEST_FUNCTION(st19_bind_natives, 0x2cb560)

}  // namespace guest
