// Bodies that many identical guest functions share: the empty function, the store of 0 into one
// word, the constant results and the one-word field accessors of many classes. Every guest entry
// that the game's modules name for them is registered here, and only here.
#include "guest/platform/cxx.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"

namespace guest {

// The last two rows hold the nine empty static initialisers.
void shared_return_void(GuestContext&) {}
GUEST_FUNCTION(shared_return_void,
               0x1247b0,
               0x135690, 0x1356f0, 0x135750, 0x135790, 0x1357d0, 0x1359d0, 0x135a10, 0x135a50,
               0x136230, 0x136300, 0x136340,
               0x146090, 0x146af0, 0x146b40, 0x146be0,
               0x14ec00, 0x14ef80, 0x14f4e0, 0x150260, 0x1503b0, 0x151040, 0x151220,
               0x15a430, 0x15a710,
               0x1616b0, 0x163ae0, 0x166720, 0x167ed0,
               0x17ac40, 0x17ac90, 0x17ad80, 0x17ad90,
               0x1a11d0,
               0x197d10, 0x199340, 0x199380, 0x1994b0, 0x1994f0, 0x1999a0, 0x199e00, 0x19a170,
               0x19a180, 0x19a8f0, 0x19a900, 0x19a910,
               0x1a4a50, 0x1a6600, 0x1a7960, 0x1acd10, 0x1ad5b0,
               0x1bbb90, 0x1bd750,
               0x1c6fa0, 0x1c7020, 0x1cc800,
               0x1ef9e0, 0x1f06f0, 0x1f1510,
               0x222da0,
               0x240220, 0x240270, 0x241ef0, 0x2422a0, 0x242320,
               0x2541f0, 0x255440, 0x255450, 0x255680, 0x255690, 0x2556a0,
               0x259cb0, 0x259ce0,
               0x255930, 0x25b380, 0x262130, 0x262290,
               0x291540,
               0x29a290, 0x29a800, 0x29dc40, 0x29e130,
               0x2a2ef0, 0x2a3770,
               0x2a45c0, 0x2a4630, 0x2a47c0, 0x2a4920, 0x2a49d0, 0x2a5420,
               0x2a55b0, 0x2a5620, 0x2a5920, 0x2a6e20,
               0x2a6f50, 0x2a6fc0,
               0x2aa290, 0x2aa310,
               0x2ac320,
               0x2ad240, 0x2adfc0, 0x2ae4b0,
               0x2b2040,
               0x2b44c0, 0x2b6040, 0x2b6050,
               0x2b8520, 0x2b8990, 0x2b8a40, 0x2ba990,
               0x2bdc70, 0x2bdd70, 0x2bddb0,
               0x2bf0f0, 0x2bf100, 0x2bf110, 0x2bf120,
               0x2c4090, 0x2c4220,
               0x2da4d0, 0x2dae90, 0x2dd430,
               0x2d1bf0, 0x2d1eb0, 0x2d8f80, 0x2d94f0, 0x2e0b10, 0x2e0de0,
               0x2df6f0, 0x2df930,
               0x2e1dc0, 0x2e4d40,
               0x38e190, 0x390840, 0x390970, 0x390ae0, 0x390ba0, 0x390c70, 0x390d40, 0x3916b0,
               0x3921c0,
               0x2d46d0, 0x2d4f00, 0x2d5a10)

// The empty constructor: returns the memory it was given. (The same body stands at 0x1cec30 and
// 0x2429b0 as rstate_construct and softpt_ctor.) The second row: element constructors of static
// arrays.
u32 stb1_return_self(GuestContext&, u32 value) { return value; }
GUEST_FUNCTION(stb1_return_self, 0x192460, 0x1edfb0, 0x1fde60, 0x205150, 0x220290, 0x22d600,
               0x2434c0, 0x2434d0, 0x2443e0, 0x25b3d0, 0x262110)

void shared_store_zero(GuestContext&, u32 address) { mem_store32(address, 0); }
GUEST_FUNCTION(shared_store_zero, 0x124840, 0x1b7350, 0x1baeb0, 0x1e0c30, 0x24f030, 0x29f4d0)

f32 shared_return_float0(GuestContext&) { return 0.0f; }
GUEST_FUNCTION(shared_return_float0, 0x14aac0, 0x16de60, 0x16e090, 0x17ad10, 0x1c5820, 0x1c5830,
               0x1c5840, 0x1c5850, 0x1c5930, 0x1c5950)

// The integer result holds the float's bits as well: the body leaves them in v0.
f32 shared_return_float1(GuestContext& c) {
  reg_set_u32(c, R_V0, f32_bits(1.0f));
  return 1.0f;
}
GUEST_FUNCTION(shared_return_float1, 0x167490, 0x1674a0, 0x17ace0, 0x17acf0, 0x17ad00, 0x17ad20)

f32 shared_return_255f(GuestContext&) { return 255.0f; }
GUEST_FUNCTION(shared_return_255f, 0x1c5940, 0x1c5960, 0x1c5970)

// The store of 0 into word +20 (the restart of several task classes' times).
void shared_store_zero_at20(GuestContext&, u32 record) { mem_store32(record + 20, 0); }
GUEST_FUNCTION(shared_store_zero_at20, 0x19c480, 0x19c560, 0x24b890)

void field_set_w00(GuestContext&, u32 record, u32 value) { mem_store32(record, value); }
GUEST_FUNCTION(field_set_w00, 0x154e60, 0x249f20)

u32 field_get_w00(GuestContext&, u32 record) { return mem_load32(record); }
GUEST_FUNCTION(field_get_w00, 0x147420, 0x1540f0, 0x154e70, 0x2dbaa0, 0x2e5810)

u32 field_get_w04(GuestContext&, u32 record) { return mem_load32(record + 4); }
GUEST_FUNCTION(field_get_w04, 0x13ab50, 0x154e90, 0x1557e0, 0x1c2fe0, 0x2dc2d0, 0x2e56d0)

u32 field_get_w08(GuestContext&, u32 record) { return mem_load32(record + 8); }
GUEST_FUNCTION(field_get_w08, 0x154ed0, 0x1c46d0, 0x274100, 0x2dc2e0, 0x2e5820)

void field_set_w08(GuestContext&, u32 record, u32 value) { mem_store32(record + 8, value); }
GUEST_FUNCTION(field_set_w08, 0x154ec0, 0x1c3490, 0x1ea0e0)

u32 field_get_w12(GuestContext&, u32 record) { return mem_load32(record + 12); }
GUEST_FUNCTION(field_get_w12, 0x154fd0, 0x1888f0, 0x199500, 0x199510, 0x1999d0, 0x19a1b0,
               0x1c46e0, 0x23d1a0, 0x2dbf80, 0x2e58c0)

u32 field_get_b0(GuestContext&, u32 record) { return mem_load8(record); }
GUEST_FUNCTION(field_get_b0, 0x2dbef0, 0x2dc1e0, 0x2e07e0)

u32 field_get_w16(GuestContext&, u32 record) { return mem_load32(record + 16); }
GUEST_FUNCTION(field_get_w16, 0x19a160)

u32 field_get_w56(GuestContext&, u32 record) { return mem_load32(record + 56); }
GUEST_FUNCTION(field_get_w56, 0x147430)

u32 field_get_w92(GuestContext&, u32 record) { return mem_load32(record + 92); }
GUEST_FUNCTION(field_get_w92, 0x147440, 0x2dda90)

void field_set_w12(GuestContext&, u32 record, u32 value) { mem_store32(record + 12, value); }
GUEST_FUNCTION(field_set_w12, 0x154fc0, 0x188900, 0x1c3480, 0x2e58b0)

void field_set_w16(GuestContext&, u32 record, u32 value) { mem_store32(record + 16, value); }
GUEST_FUNCTION(field_set_w16, 0x2d21d0)

void field_set_w20(GuestContext&, u32 record, u32 value) { mem_store32(record + 20, value); }
GUEST_FUNCTION(field_set_w20, 0x1e5cb0, 0x2d21e0)

void field_set_w28(GuestContext&, u32 record, u32 value) { mem_store32(record + 28, value); }
GUEST_FUNCTION(field_set_w28, 0x1e5cc0, 0x2516d0)

u32 field_get_b116(GuestContext&, u32 record) { return mem_load8(record + 116); }
GUEST_FUNCTION(field_get_b116, 0x154f30, 0x292a10)

// The one-word setter at +48 (a UiWidget's y among them).
void field_set_w48(GuestContext&, u32 record, u32 value) { mem_store32(record + 48, value); }
GUEST_FUNCTION(field_set_w48, 0x154f90, 0x1e5c00)

// The jump to the handle registry's release of every effect object (the sequencer host's
// operation and a script native share it).
void shared_handle_release_all(GuestContext& c) { handle_release_all(c); }
GUEST_FUNCTION(shared_handle_release_all, 0x1529a0, 0x1a7970)

// The destructor of a static array's list node: a node is freed only when the flag asks for it
// (the exit destroys pass -1, so the static nodes stay).
u32 shared_node_dtor(GuestContext& c, u32 node, s16 flags) {
  if (node != 0 && flags > 0) operator_delete(c, node);
  return node;
}
GUEST_FUNCTION(shared_node_dtor, 0x139420, 0x1891c0, 0x249d00, 0x2c3fe0)

u32 dlist_clear(GuestContext&, u32 record) {
  for (u32 k = 0; k < 12; k += 4) mem_store32(record + k, 0);
  return record;
}
GUEST_FUNCTION(dlist_clear, 0x139470, 0x189210, 0x249d50, 0x2c4030)

}  // namespace guest
