// The class binder list: the binding builder of every script class with methods, the builder of
// the task base class and one registrar of global natives, run once in a fixed order at start-up.
// Builders translated already are called directly, the others by guest address.
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/state_handlers/target_queries.h"

namespace guest {
namespace class_binders_detail {

constexpr u32 ST00_BIND = 0x23d580, ST17_BIND = 0x139c70;

// The builders in the order they run (the order fixes the bindings' places on the heap).
constexpr u32 CLASS_BINDERS[] = {
    0x23d580, 0x179680, 0x2c7310, 0x2c6940, 0x2c7d20, 0x185bf0, 0x2b4f80, 0x2a3180,
    0x2bd400, 0x2e4940, 0x2e1970, 0x2c50e0, 0x2d5f00, 0x2c5cc0, 0x15d690, 0x1937c0,
    0x196cb0, 0x18fb80, 0x18e7a0, 0x166830, 0x159910, 0x163650, 0x15a880, 0x2ba270,
    0x12f4c0, 0x139c70, 0x2a2930, 0x2cb560, 0x29cd10, 0x2ac9b0, 0x1577d0, 0x164160,
    0x1573a0, 0x2da5f0, 0x15de20, 0x15d940, 0x167b50, 0x164a90, 0x165710, 0x2b8d20,
    0x2b93c0, 0x2cf8c0, 0x2bd0f0, 0x2cf730, 0x2cff30, 0x2d95b0, 0x2d1f20, 0x2df9a0,
    0x2bed70, 0x2e0e50, 0x2e1610, 0x2ba7c0, 0x2d1a20, 0x2c0c80, 0x2c43a0};
static_assert(sizeof(CLASS_BINDERS) / sizeof(CLASS_BINDERS[0]) == 55);

}  // namespace class_binders_detail

using namespace class_binders_detail;

void native_register_all_classes(GuestContext& c) {
  for (u32 binder : CLASS_BINDERS) {
    if (binder == ST00_BIND)
      st00_bind_natives(c);
    else if (binder == ST17_BIND)
      st17_bind_natives(c);
    else
      ps2_call(c, binder);
  }
}
GUEST_FUNCTION(native_register_all_classes, 0x1a9b20)

}  // namespace guest
