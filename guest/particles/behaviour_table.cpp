// The behaviour table that turns the effect data's behaviour ids into function addresses, and
// the particle tests an emitter runs on each of its particles to decide which ones die.
#include "guest/particles/particles.h"

namespace guest {
namespace behaviour_table_detail {

struct BehaviourEntry {
  u16 id;
  u32 entry;
};
// The ids the lookup compares against, with the functions they name.
constexpr BehaviourEntry BEHAVIOURS[] = {
    {1000, 0x1f43b0}, {1001, 0x1f4fe0}, {1002, 0x1f54f0}, {1003, 0x1f6000}, {1004, 0x1f6580},
    {1005, 0x1f6cd0}, {1006, 0x1f7380}, {1007, 0x1f7930}, {1008, 0x1f4890}, {1009, 0x1f4bc0},
    {1010, 0x1f8130}, {1011, 0x1f8bc0}, {1012, 0x1f9c00}, {1013, 0x1fd200}, {2000, 0x1fa220},
    {2001, 0x1fa700}, {2002, 0x1fa810}, {2003, 0x1fa8e0}, {2004, 0x1faf20}, {2005, 0x1fb120},
    {2006, 0x1fb2a0}, {2007, 0x1fb710}, {2008, 0x1fa4c0}, {2009, 0x1fa5c0}, {2010, 0x1fb850},
    {2011, 0x1fbd90}, {2012, 0x1fc110}, {2013, 0x1fc9e0}, {2014, 0x1fce90}, {2015, 0x1fd5f0},
    {2016, 0x1fda30}, {2018, 0x1fa7d0}, {2019, 0x1fab20}, {3000, 0x1fda60}, {3001, 0x1fda90},
    {3002, 0x1fdab0}, {3003, 0x1fda40},
};

}  // namespace behaviour_table_detail

using namespace behaviour_table_detail;

// The whole register is compared: callers pass the id zero-extended.
u32 particle_behaviour_lookup(GuestContext&, u64 id) {
  for (const BehaviourEntry& b : BEHAVIOURS)
    if (id == b.id) return b.entry;
  return 0;
}
GUEST_FUNCTION(particle_behaviour_lookup, 0x1fdad0)

// Unordered comparisons (a NaN) count as not greater-or-equal: such a particle dies.
u32 particle_test_age(GuestContext&, u32, u32 rec, u32 p) {
  const f32 limit = mem_loadf(rec + BR_PARAMS), age = mem_loadf(p + PT_AGE);
  if (!(limit >= age)) return 1;
  return !(mem_loadf(p + PT_LIFETIME) >= age) ? 1 : 0;
}
GUEST_FUNCTION(particle_test_age, 0x1fda60)

u32 particle_test_alpha(GuestContext&, u32, u32 rec, u32 p) {
  return mem_loadf(rec + BR_PARAMS) > mem_loadf(p + PT_ALPHA) ? 1 : 0;
}
GUEST_FUNCTION(particle_test_alpha, 0x1fda90, 0x1fda40)

u32 particle_test_size(GuestContext&, u32, u32 rec, u32 p) {
  return mem_loadf(rec + BR_PARAMS) > mem_loadf(p + PT_SIZE) ? 1 : 0;
}
GUEST_FUNCTION(particle_test_size, 0x1fdab0)

}  // namespace guest
