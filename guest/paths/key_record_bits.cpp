// The key-record helpers of the controlled objects' key ring: the bits an object's kind gives
// and the test of a key record's listening mask against them.
#include "guest/paths/paths.h"
#include "guest/script/script.h"

namespace guest {
namespace {
constexpr u32 KRB_DEFINITION = 476, KRB_DEF_SIDE = 184, KRB_LISTEN_MASK = 64;
}  // namespace

u32 obj_class_bits(GuestContext& c, u32 object) {
  if (s32(mem_load32(mem_load32(object + KRB_DEFINITION) + KRB_DEF_SIDE)) >= 2) return 2;
  u32 bits = registry_is_kind_of_36f088(c, object) != 0 ? 1 : 4;
  if (registry_active_by_object(c, object) != 0) bits += 8;
  if (registry_object_by_key(c, 0) == object)
    bits += 16;
  else if (registry_object_by_key(c, 1) == object)
    bits += 32;
  return bits;
}

u32 obj_accepts_bits(GuestContext&, u32 key, u32 bits) {
  return (mem_load32(key + KRB_LISTEN_MASK) & bits) != 0 ? 1 : 0;
}

}  // namespace guest
