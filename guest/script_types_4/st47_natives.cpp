// ScriptType47's natives: its six targets, its tracked object and its bar source (a missing or
// detached instance gives 0, which empties the field), the image loading, and the binder. Show
// and hide are the class's entries of the shared forwarders to table slots +60 and +64.
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/st47.h"

namespace guest {
namespace st47_natives_detail {

void st47_pop_object_into(GuestContext& c, u32 field) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  mem_store32(field, mem_load32(frame.at(0)));
}

}  // namespace st47_natives_detail

using namespace st47_natives_detail;

// Each object is stored before the next is popped; the stages stay as they were.
void st47_set_targets(GuestContext& c, u32 object) {
  for (u32 i = 0; i < ST47_SLOTS; ++i) st47_pop_object_into(c, object + ST47_TARGETS + 4 * i);
}
GUEST_FUNCTION(st47_set_targets, 0x2be4f0)

void st47_set_tracked(GuestContext& c, u32 object) {
  st47_pop_object_into(c, object + ST47_TRACKED);
}
GUEST_FUNCTION(st47_set_tracked, 0x2be540)

void st47_load(GuestContext& c, u32 object) { st47_load_images(c, object); }
GUEST_FUNCTION(st47_load, 0x2be570)

void st47_set_bar_source(GuestContext& c, u32 object) {
  st47_pop_object_into(c, object + ST47_BAR_SOURCE);
}
GUEST_FUNCTION(st47_set_bar_source, 0x2be5a0)

void st47_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST47_INVOKERS, ST47_MEMBERS, ST47_CLASS_NAME, ST47_METHOD_NAMES,
                     ST47_METHOD_COUNT);
}
GUEST_FUNCTION(st47_bind_natives, 0x2bed70)

}  // namespace guest
