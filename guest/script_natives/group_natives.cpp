// Module F: the group tally's configuration and evaluation, three flag bytes of the controlled
// objects of script type 6, and a word of an object's script instance.
#include "guest/script_natives/natives_private.h"
#include "guest/script_types_1/script_types_1.h"

namespace guest {
namespace group_natives_detail {

using namespace natives;

constexpr u32 ST06_FLAG4826 = 4826, ST06_FLAG4827 = 4827, ST06_FLAG4828 = 4828;
constexpr u32 SINST_WORD40 = 40;

void st06_flag(GuestContext& c, u32 field) {
  NativeArgs a(c);
  const u32 object = a.object();
  script_push_bool(c, native_is_kind(c, object, ST06_CLASS) ? mem_load8(object + field) : 0);
}

}  // namespace group_natives_detail

using namespace group_natives_detail;

// An object without a script instance (or none at all) gives 0.
void nat_instance_word40_get(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u32 inst = object != 0 ? mem_load32(object + SCRIPTABLE_INSTANCE) : 0;
  script_push_int(c, inst != 0 ? s32(mem_load32(inst + SINST_WORD40)) : 0);
}
GUEST_FUNCTION(nat_instance_word40_get, 0x1a83c0)

void nat_group_tally_config(GuestContext& c) {
  NativeArgs a(c);
  const f32 f = a.real();
  const s32 x = a.integer(), y = a.integer(), z = a.integer();
  tally_set_rule(c, x, y, z, f);
}
GUEST_FUNCTION(nat_group_tally_config, 0x1a8570)

void nat_group_tally_apply(GuestContext& c) {
  script_push_bool(c, group_tally_apply(c));
}
GUEST_FUNCTION(nat_group_tally_apply, 0x1a85c0)

void nat_st06_flag4827_get(GuestContext& c) { st06_flag(c, ST06_FLAG4827); }
GUEST_FUNCTION(nat_st06_flag4827_get, 0x1a83f0)

void nat_st06_flag4828_get(GuestContext& c) { st06_flag(c, ST06_FLAG4828); }
GUEST_FUNCTION(nat_st06_flag4828_get, 0x1a8470)

void nat_st06_flag4826_get(GuestContext& c) { st06_flag(c, ST06_FLAG4826); }
GUEST_FUNCTION(nat_st06_flag4826_get, 0x1a84f0)

void native_register_module_f(GuestContext& c) {
  static constexpr NativeEntry ROWS[] = {{0x372020, 0x1a83c0}, {0x372030, 0x1a8570},
                                         {0x372050, 0x1a85c0}, {0x372060, 0x1a83f0},
                                         {0x372070, 0x1a8470}, {0x372090, 0x1a84f0}};
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_f, 0x1a85f0)

}  // namespace guest
