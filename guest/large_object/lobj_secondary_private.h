// Small helpers shared by the sources of lobj_secondary.h.
#pragma once
#include "guest/large_object/lobj_secondary.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_links.h"

namespace guest::losec {

// Event `id` raised through the object's own operation.
inline void raise(GuestContext& c, u32 o, u32 id) { obj_vcall<void>(c, o, LO_SLOT_RAISE, id); }
// The object's current target (its operation +196), asked anew on every call as the game does.
inline u32 target(GuestContext& c, u32 o) { return obj_vcall<u32>(c, o, LOSEC_TARGET_SLOT); }
inline bool is_large(GuestContext& c, u32 object) { return obj_is_kind_of(c, object, LO_CLASS); }
inline bool has_bits(u32 o, u32 byte, u8 mask) { return (mem_load8(o + byte) & mask) != 0; }
// The script-part object of a component (its +4), 0 without component.
inline u32 script_part(u32 component) { return component == 0 ? 0 : mem_load32(component + LOC_SCRIPT); }
inline void script_event(GuestContext& c, u32 part, u32 name) {
  st20_script_event(c, part, name);
}
inline u32 instance_of(u32 object) { return mem_load32(object + LOSEC_INSTANCE); }

}  // namespace guest::losec
