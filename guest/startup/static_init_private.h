// What the static initialisers share: the in-place forms of the small records they write
// (descriptors, empty lists, vectors, matrices), and the camera's constructor that they hand to
// the run-time's array construction.
#pragma once
#include <array>

#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"

namespace guest {
namespace static_init {

constexpr u32 CAMERA_INIT = 0x24dea0;  // the camera arrays' element constructor

}  // namespace static_init

// The front end's menu constructors, declared here: the front end's header shares names with
// the menu screens' headers, which the menu object's initialiser includes too.
u32 main_menu_ctor(GuestContext& c, u32 menu);
u32 component_menu_ctor(GuestContext& c, u32 menu);

namespace static_init {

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
