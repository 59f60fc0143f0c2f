// What the static initialisers share: the guest entries of the constructors of other modules
// that they call by address (not translated yet), and the in-place forms of the small records
// they write (descriptors, empty lists, vectors, matrices).
#pragma once
#include <array>

#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"

namespace guest {
namespace static_init {

// ---- constructors of other modules, called by guest address ----
constexpr u32 CAMERA_INIT = 0x24dea0;  // also an element constructor of camera arrays
constexpr u32 OBJMGR_CTOR_K1 = 0x144880, OBJMGR_CTOR_K2 = 0x143b90, OBJMGR_CTOR_K4 = 0x143ad0,
              OBJMGR_CTOR_K5 = 0x142e60, OBJMGR_CTOR_K6 = 0x144450, OBJMGR_CTOR_K9 = 0x1455b0,
              OBJMGR_CTOR_K11 = 0x144390,
              OBJMGR_CTOR_K12 = 0x299b20;
constexpr u32 CTRL_OWNER_CTOR = 0x14eb80;
constexpr u32 CTOR_NOOP = 0x192460;  // the empty constructor's first entry
constexpr u32 REC_KIND0_CTOR = 0x2434e0;
constexpr u32 S48_SINGLETON_CTOR = 0x2a3ce0, S52_SINGLETON_CTOR = 0x2d0740;
constexpr u32 MENU_BASE_CTOR = 0x2a6e30, MENU_SINGLETON_CTOR = 0x2e2180;
constexpr u32 MENU_STATE_RECORD_FILL = 0x2e50f0;

// ---- in-place forms ----
// A ClassDescriptor: the name text's address, then the parent's.
inline void fill_descriptor(u32 descriptor, u32 name, u32 parent) {
  mem_store32(descriptor + startup::DESC_NAME, name);
  mem_store32(descriptor + startup::DESC_PARENT, parent);
}

// The inline DList constructor: +4, +8, then +0 of the 12-byte header.
inline void empty_dlist(u32 list) {
  mem_store32(list + 4, 0);
  mem_store32(list + 8, 0);
  mem_store32(list + 0, 0);
}

// One 16-byte store of (x, y, z, w).
inline void store_vec4_bits(u32 a, u32 x, u32 y, u32 z, u32 w) {
  const u32 q[4] = {x, y, z, w};
  mem_store128(a, q);
}
inline void store_vec4(u32 a, f32 x, f32 y, f32 z, f32 w) {
  store_vec4_bits(a, f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w));
}

// A Mat4 written through mat4_set_16f: rows 0 and 1 in the float argument registers, rows 2 and
// 3 in the low words of the outgoing stack slots.
inline void store_mat4(GuestContext& c, u32 m, const std::array<f32, 16>& v) {
  GuestFrame frame(c, 64);
  for (u32 i = 0; i < 8; ++i) mem_storef(frame.at(8 * i), v[8 + i]);
  mat4_set_16f(c, m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

}  // namespace static_init
}  // namespace guest
