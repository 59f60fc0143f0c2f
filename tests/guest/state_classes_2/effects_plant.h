// The effect handle registry as the tests of this directory plant it: `n` pooled effect objects
// (or the objects at the given addresses), empty definitions of the given effect ids, and the
// effect class's table of operations (game data) pointing at `ops` + slot, which the fixture
// answers; and the effect objects the registry now lends out.
#pragma once
#include <vector>

#include "guest/particles/particles.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/system/system.h"

namespace sc2_test {

constexpr u32 FX_DATA = 0x5cf000;

// The definitions (at `data`, their records after it) and the class table; the registry empty.
inline void plant_effect_definitions(GuestContext& c, u32 ops, std::initializer_list<s32> ids,
                                     u32 data = FX_DATA) {
  for (u32 slot = 0; slot < 80; slot += 4) mem_store32(guest::EOBJ_VTABLE + slot, ops + slot);
  mem_store32(guest::PS_EFFECT_DATA, data);
  mem_store32(data + guest::ED_EFFECT_COUNT, u32(ids.size()));
  mem_store32(data + guest::ED_EFFECTS, 0x40);
  u32 i = 0;
  for (s32 id : ids) {
    mem_store32(data + 0x40 + 8 * i, u32(id));
    mem_store32(data + 0x44 + 8 * i, data + 0x100 + 0x40 * i);
    ++i;
  }
  mem_store32(guest::HREG_NEXT_ID, 1);
  guest::handle_registry_reset(c);
}

// Effect objects constructed at `objects` and handed to the registry.
inline void plant_effect_objects(GuestContext& c, std::initializer_list<u32> objects) {
  for (u32 e : objects) {
    guest::effectobj_ctor(c, e);
    guest::handle_record_add(c, e);
  }
}

inline void plant_effects(GuestContext& c, u32 ops, std::initializer_list<s32> ids, u32 n) {
  plant_effect_definitions(c, ops, ids);
  for (u32 k = 0; k < n; ++k) plant_effect_objects(c, {guest::heap_alloc(c, guest::EOBJ_BYTES)});
}

// The registry's lent records: {id, effect object}, evictable list first.
struct LiveEffect {
  s32 id;
  u32 object;
};
// The lifetime the registry keeps for the record lending `object` (0 when none does).
inline f32 live_effect_lifetime(u32 object) {
  for (u32 list : {guest::HREG_EVICTABLE, guest::HREG_PERSISTENT})
    for (u32 r = mem_load32(list + 4); r != 0; r = mem_load32(r + 4))
      if (mem_load32(r + guest::HREC_OBJECT) == object) return mem_loadf(r + guest::HREC_LIFETIME);
  return 0.0f;
}
inline std::vector<LiveEffect> live_effects() {
  std::vector<LiveEffect> out;
  for (u32 list : {guest::HREG_EVICTABLE, guest::HREG_PERSISTENT})
    for (u32 r = mem_load32(list + 4); r != 0 && out.size() < 200; r = mem_load32(r + 4))
      out.push_back({s32(mem_load32(r + guest::HREC_ID)), mem_load32(r + guest::HREC_OBJECT)});
  return out;
}

}  // namespace sc2_test
