// ScriptType08: a large object with no fields of its own whose overrides concern its sub-parts:
// whether any part is ready, starting the last ready part with a chance the flags choose, and an
// acceptance test that lets the query bit through while the object's float query is positive.
// Its natives are the large object's, reached through its binder's constants.
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_4/st21.h"

namespace guest {
namespace st08_variant_detail {

u32 st08_part_count(u32 object) {
  return (mem_load8(object + ST08_PART_FLAGS) >> ST08_PART_SHIFT) & ST08_PART_MASK;
}

u32 st08_part(u32 object, u32 i) { return mem_load32(object + ST08_PARTS + 4 * i); }

bool st08_part_ready(u32 object, u32 i) {
  return mem_load32(st08_part(object, i) + ST08_PART_STATE) == 0;
}

f32 st08_chance(u32 flags) {
  if ((flags & ST08_FLAG_CHANCE_SURE) != 0) return f32_from_bits(ST08_CHANCE_SURE);
  if ((flags & ST08_FLAG_CHANCE_HALF) != 0) return f32_from_bits(ST08_CHANCE_HALF);
  if ((flags & ST08_FLAG_CHANCE_QUARTER) != 0) return f32_from_bits(ST08_CHANCE_QUARTER);
  return f32_from_bits(ST08_CHANCE_DEFAULT);
}

}  // namespace st08_variant_detail

using namespace st08_variant_detail;

u32 st08_ctor(GuestContext& c, u32 object) {
  lobj_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST08_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST08_CLASS);
  return object;
}
GUEST_FUNCTION(st08_ctor, 0x2bd1e0)

f32 st08_has_ready_part(GuestContext& c, u32 object) {
  for (u32 i = 0; i < st08_part_count(object); ++i) {
    if (st08_part_ready(object, i)) return 1.0f;
    guest_back_edge(c, 0x2bd220);
  }
  return 0.0f;
}
GUEST_FUNCTION(st08_has_ready_part, 0x2bd220)

// Only the ready part with the highest index is tried; one draw decides.
u32 st08_try_start_part(GuestContext& c, u32 object, u32 flags) {
  u32 i = st08_part_count(object);
  while (i > 0 && !st08_part_ready(object, i - 1)) {
    --i;
    guest_back_edge(c, 0x2bd270);
  }
  if (i == 0) return 0;
  const u32 candidate = st08_part(object, i - 1);
  const f32 p = st08_chance(flags);
  if (!(p >= math_random_float(c))) return 0;
  go464_start(c, candidate);
  return 1;
}
GUEST_FUNCTION(st08_try_start_part, 0x2bd270)

// The refusal bit is tested first, so a refused interaction never asks the float query.
u32 st08_accepts(GuestContext& c, u32 object, u32 flags) {
  if ((flags & ST08_FLAG_REFUSE) != 0) return 0;
  if ((flags & ST08_FLAG_QUERY) != 0) {
    const f32 v = obj_vcall<f32>(c, object, ST08_SLOT_QUERY);
    if (v > 0.0f) return 1;
  }
  return lobj_gate_test_c(c, object, flags);
}
GUEST_FUNCTION(st08_accepts, 0x2bd370)

void st08_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST08_INVOKERS, ST08_MEMBERS, ST08_CLASS_NAME, ST08_METHOD_NAMES,
                     ST08_METHOD_COUNT);
}
GUEST_FUNCTION(st08_bind_natives, 0x2bd400)

}  // namespace guest
