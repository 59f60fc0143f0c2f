// Modules H and L: typed keyed parameters added to objects of script type 27, and the two word
// setters of script type 14.
#include "guest/script_natives/natives_private.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"

namespace guest {
namespace param_natives_detail {

using namespace natives;

// The words are script type 14's: an object of another class is not written.
void st14_word_native(GuestContext& c, void (*setter)(GuestContext&, u32, s32),
                      const char* native) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 value = a.integer();
  if (native_is_kind(c, object, ST14_CLASS, native)) setter(c, object, value);
}

}  // namespace param_natives_detail

using namespace param_natives_detail;

// A null object, or one of another class, gets no parameter.
void nat_st27_param_int(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 key = a.integer(), value = a.integer();
  if (native_is_kind(c, object, ST27_CLASS))
    st27_queue_int(c, object, key, value);
}
GUEST_FUNCTION(nat_st27_param_int, 0x1a9cf0)

void nat_st27_param_float(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 key = a.integer();
  const f32 value = a.real();
  if (native_is_kind(c, object, ST27_CLASS))
    st27_queue_float(c, object, key, value);
}
GUEST_FUNCTION(nat_st27_param_float, 0x1a9d30)

void nat_st27_param_vector(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 key = a.integer();
  const u32 v = a.vector();
  if (native_is_kind(c, object, ST27_CLASS))
    st27_queue_vector(c, object, key, v);
}
GUEST_FUNCTION(nat_st27_param_vector, 0x1a9d70)

void native_register_module_h(GuestContext& c) {
  static constexpr NativeEntry ROWS[] = {
      {0x372430, 0x1a9cf0}, {0x372450, 0x1a9d30}, {0x372470, 0x1a9d70}};
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_h, 0x1a9db0)

void nat_st14_set_word432(GuestContext& c) {
  st14_word_native(c, st14_set_word432, "nat_st14_set_word432");
}
GUEST_FUNCTION(nat_st14_set_word432, 0x1ae990)

void nat_st14_set_word576(GuestContext& c) {
  st14_word_native(c, st14_set_word576, "nat_st14_set_word576");
}
GUEST_FUNCTION(nat_st14_set_word576, 0x1ae9d0)

void native_register_module_l(GuestContext& c) {
  static constexpr NativeEntry ROWS[] = {{0x373030, 0x1ae990}, {0x373050, 0x1ae9d0}};
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_l, 0x1aea10)

}  // namespace guest
