// The GameState variables: one accessor per variable at its fixed address. The object in a0 is
// ignored (the variables are reached by address) except where its table of operations is asked.
#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/platform/cxx.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {
namespace state_vars_detail {

// Aspect modes of the display set-up by screen mode 0, 1, 2.
constexpr s32 ASPECT_4_3 = 1, ASPECT_16_9_LETTERBOX = 2, ASPECT_16_9_FULL = 3;
constexpr s32 WIDE_FORCED = 2;  // value of the engine variable that allows mode 2 on any screen

// Bits at or past GST_COUNTED_BITS are left out of the sum, so a word can hold set bits that the
// result does not show. The constant must not exceed 32, because a larger shift of a u32 is
// undefined.
u32 count_low_bits(u32 word) {
  u32 n = 0;
  for (u32 bit = 0; bit < GST_COUNTED_BITS; ++bit) n += (word >> bit) & 1;
  return n;
}

}  // namespace state_vars_detail

using namespace state_vars_detail;

// The setter below stores only the low eight bits, so a value of 0x100 reads back here as 0.
u32 state_get_b8e(GuestContext&, u32) { return mem_load8(GST_B8E); }
GUEST_FUNCTION(state_get_b8e, 0x153060)
void state_set_b8e(GuestContext&, u32, u32 value) { mem_store8(GST_B8E, u8(value)); }
GUEST_FUNCTION(state_set_b8e, 0x153070)

s32 state_get_const2(GuestContext&) { return 2; }
GUEST_FUNCTION(state_get_const2, 0x153080, 0x17aa70)

// The two leading words take only values below 3 (a signed test: negative values pass).
void state_set_w00(GuestContext&, u32, s32 value) {
  // A refused value leaves the old word in place and the caller gets no sign of it; only reading
  // the word back shows whether the store happened. For example, 2 and -1 are stored, 3 is
  // dropped.
  if (value < 3) mem_store32(GST_W00, u32(value));
}
GUEST_FUNCTION(state_set_w00, 0x153090)
s32 state_get_w00(GuestContext&, u32) { return s32(mem_load32(GST_W00)); }
GUEST_FUNCTION(state_get_w00, 0x1530b0)
void state_set_w04(GuestContext&, u32, s32 value) {
  if (value < 3) mem_store32(GST_W04, u32(value));
}
GUEST_FUNCTION(state_set_w04, 0x1530c0)
s32 state_get_w04(GuestContext&, u32) { return s32(mem_load32(GST_W04)); }
GUEST_FUNCTION(state_get_w04, 0x1530e0)
s32 state_get_w08(GuestContext&, u32) { return s32(mem_load32(GST_W08)); }
GUEST_FUNCTION(state_get_w08, 0x1530f0)
void state_set_w08(GuestContext&, u32, s32 value) { mem_store32(GST_W08, u32(value)); }
GUEST_FUNCTION(state_set_w08, 0x153100)
s32 state_get_w0c(GuestContext&, u32) { return s32(mem_load32(GST_W0C)); }
GUEST_FUNCTION(state_get_w0c, 0x153110)
void state_set_w0c(GuestContext&, u32, s32 value) { mem_store32(GST_W0C, u32(value)); }
GUEST_FUNCTION(state_set_w0c, 0x153120)

void state_set_pair10(GuestContext&, u32, s32 index, s32 value) {
  // The signed test comes before the cast, so a negative index cannot turn into a huge unsigned
  // offset. Index 0 writes the word at GST_PAIR10, index 1 the word 4 bytes on, and any other
  // index writes nothing.
  if (index >= 0 && index < 2) mem_store32(GST_PAIR10 + 4 * u32(index), u32(value));
}
GUEST_FUNCTION(state_set_pair10, 0x153130)
s32 state_get_pair10(GuestContext&, u32, s32 index) {
  // A stored -1 gives the same answer as a bad index, so the caller cannot tell the two apart.
  if (index < 0 || index >= 2) return -1;
  return s32(mem_load32(GST_PAIR10 + 4 * u32(index)));
}
GUEST_FUNCTION(state_get_pair10, 0x153160)
s32 state_find_pair10(GuestContext&, u32, s32 value) {
  // Negative values are refused before the search. Without this, looking for -1 would match an
  // entry holding -1 and return its index as if something had been found.
  if (value < 0) return -1;
  // The lower index wins when both entries are equal: with 5 in each, a search for 5 returns 0.
  for (u32 i = 0; i < 2; ++i)
    if (s32(mem_load32(GST_PAIR10 + 4 * i)) == value) return s32(i);
  return -1;
}
GUEST_FUNCTION(state_find_pair10, 0x1531a0)

u32 state_test_flags(GuestContext&, u32, u32 mask) {
  // One shared bit is enough; the whole mask need not be set. Flags 4 with mask 6 give 1, and a
  // mask of 0 always gives 0.
  return (mem_load32(GST_FLAGS) & mask) != 0 ? 1 : 0;
}
GUEST_FUNCTION(state_test_flags, 0x1531f0)
void state_change_flags(GuestContext&, u32, u32 mask, u32 set) {
  const u32 flags = mem_load32(GST_FLAGS);
  // Bits outside the mask keep their value. With flags 5 and mask 6, a non-zero `set` stores 7 and
  // a zero `set` stores 1.
  mem_store32(GST_FLAGS, set != 0 ? flags | mask : flags & ~mask);
}
GUEST_FUNCTION(state_change_flags, 0x153210)

void state_set_w58(GuestContext&, u32, s32 value) { mem_store32(GST_W58, u32(value)); }
GUEST_FUNCTION(state_set_w58, 0x153250)
s32 state_get_w58(GuestContext&, u32) { return s32(mem_load32(GST_W58)); }
GUEST_FUNCTION(state_get_w58, 0x153260)
s32 state_get_w84(GuestContext&, u32) { return s32(mem_load32(GST_W84)); }
GUEST_FUNCTION(state_get_w84, 0x153270)
void state_set_w84(GuestContext&, u32, s32 value) { mem_store32(GST_W84, u32(value)); }
GUEST_FUNCTION(state_set_w84, 0x153280)
s32 state_get_w88(GuestContext&, u32) { return s32(mem_load32(GST_W88)); }
GUEST_FUNCTION(state_get_w88, 0x153290)
void state_set_w88(GuestContext&, u32, s32 value) { mem_store32(GST_W88, u32(value)); }
GUEST_FUNCTION(state_set_w88, 0x1532a0)
void state_set_b8f(GuestContext&, u32, u32 value) { mem_store8(GST_B8F, u8(value)); }
GUEST_FUNCTION(state_set_b8f, 0x1532b0)
u32 state_get_b8f(GuestContext&, u32) { return mem_load8(GST_B8F); }
GUEST_FUNCTION(state_get_b8f, 0x1532c0)

u32 state_wide_mode_allowed(GuestContext& c) {
  // The lookup yields the address of the variable's value, or 0 when there is none, so it is
  // tested before the load. mode_override reads the same variable to pick a mode, so a value of 2
  // there both asks for mode 2 and permits it here.
  const u32 value = sys_var_find(c, GST_WIDE_VAR_NAME);
  if (value != 0 && s32(mem_load32(value)) == WIDE_FORCED) return 1;
  return sys_is_widescreen(c) == 1 ? 1 : 0;
}
GUEST_FUNCTION(state_wide_mode_allowed, 0x1532d0)

// Screen mode: 2 (16:9 full picture) only where the screen allows it, else 0 (4:3). A value
// outside 0..2 is kept but selects no aspect.
void state_set_w5c(GuestContext& c, u32, s32 mode) {
  // The replacement has to come before the store, so that GST_W5C holds the mode really applied. A
  // request for 2 on a screen that does not allow it reads back as 0.
  if (mode == 2 && state_wide_mode_allowed(c) == 0) mode = 0;
  mem_store32(GST_W5C, u32(mode));
  // There is no final else: for a mode such as -1, which mode_override lets through, the display
  // is not called and keeps the aspect it had.
  if (mode == 2)
    disp_set_aspect_mode(c, ASPECT_16_9_FULL);
  else if (mode == 1)
    disp_set_aspect_mode(c, ASPECT_16_9_LETTERBOX);
  else if (mode == 0)
    disp_set_aspect_mode(c, ASPECT_4_3);
}
GUEST_FUNCTION(state_set_w5c, 0x153340)
s32 state_get_w5c(GuestContext&, u32) { return s32(mem_load32(GST_W5C)); }
GUEST_FUNCTION(state_get_w5c, 0x1533e0)

void state_set_w60(GuestContext& c, u32, s32 value) {
  // The word is kept for state_get_w60, and the sound side is told at once; storing to GST_W60
  // directly would change the reported setting but not the output mode.
  mem_store32(GST_W60, u32(value));
  sound_set_output_mode(c, u32(value));
}
GUEST_FUNCTION(state_set_w60, 0x1533f0)
s32 state_get_w60(GuestContext&, u32) { return s32(mem_load32(GST_W60)); }
GUEST_FUNCTION(state_get_w60, 0x153400)

void state_set_f64(GuestContext& c, u32, f32 volume) {
  // Sound and movies each take their own master volume, so both calls are needed to keep them
  // level with the stored value.
  mem_storef(GST_F64, volume);
  sound_set_master_volume(c, volume);
  movie_set_master_volume(c, volume);
}
GUEST_FUNCTION(state_set_f64, 0x153410)
f32 state_get_f64(GuestContext&, u32) { return mem_loadf(GST_F64); }
GUEST_FUNCTION(state_get_f64, 0x153450)
void state_set_f68(GuestContext&, u32, f32 value) { mem_storef(GST_F68, value); }
// Unlike state_set_f64, this setter and those of f6c and f70 pass the value to nothing else; it
// matters only to code that reads it back.
GUEST_FUNCTION(state_set_f68, 0x153460)
f32 state_get_f68(GuestContext&, u32) { return mem_loadf(GST_F68); }
GUEST_FUNCTION(state_get_f68, 0x153470)
void state_set_f6c(GuestContext&, u32, f32 value) { mem_storef(GST_F6C, value); }
GUEST_FUNCTION(state_set_f6c, 0x153480)
f32 state_get_f6c(GuestContext&, u32) { return mem_loadf(GST_F6C); }
GUEST_FUNCTION(state_get_f6c, 0x153490)
void state_set_f70(GuestContext&, u32, f32 value) { mem_storef(GST_F70, value); }
GUEST_FUNCTION(state_set_f70, 0x1534a0)
f32 state_get_f70(GuestContext&, u32) { return mem_loadf(GST_F70); }
GUEST_FUNCTION(state_get_f70, 0x1534b0)

void state_set_b8c(GuestContext&, u32, u32 value) {
  // The two copies are written together and must stay equal. state_get_b8c reads only GST_B8C, so
  // a write to the mirror alone would go unseen there.
  mem_store8(GST_B8C_MIRROR, u8(value));
  mem_store8(GST_B8C, u8(value));
}
GUEST_FUNCTION(state_set_b8c, 0x1534c0)
u32 state_get_b8c(GuestContext&, u32) { return mem_load8(GST_B8C); }
GUEST_FUNCTION(state_get_b8c, 0x1534d0)
void state_set_w74(GuestContext&, u32, s32 value) { mem_store32(GST_W74, u32(value)); }
GUEST_FUNCTION(state_set_w74, 0x1534e0)
s32 state_get_w74(GuestContext&, u32) { return s32(mem_load32(GST_W74)); }
GUEST_FUNCTION(state_get_w74, 0x1534f0)
void state_set_w78(GuestContext&, u32, s32 value) { mem_store32(GST_W78, u32(value)); }
GUEST_FUNCTION(state_set_w78, 0x153500)
s32 state_get_w78(GuestContext&, u32) { return s32(mem_load32(GST_W78)); }
GUEST_FUNCTION(state_get_w78, 0x153510)

void state_set_b8d(GuestContext& c, u32, u32 value) {
  // The byte keeps the low eight bits, while the rumble call receives the argument uncut; for 0
  // and 1 the two agree.
  mem_store8(GST_B8D, u8(value));
  rumble_set_enabled_all(c, value);
}
GUEST_FUNCTION(state_set_b8d, 0x153520)
u32 state_get_b8d(GuestContext&, u32) { return mem_load8(GST_B8D); }
GUEST_FUNCTION(state_get_b8d, 0x153530)
void state_set_w7c(GuestContext&, u32, s32 value) { mem_store32(GST_W7C, u32(value)); }
GUEST_FUNCTION(state_set_w7c, 0x153540)
s32 state_get_w7c(GuestContext&, u32) { return s32(mem_load32(GST_W7C)); }
GUEST_FUNCTION(state_get_w7c, 0x153550)
void state_set_w80(GuestContext&, u32, s32 value) { mem_store32(GST_W80, u32(value)); }
GUEST_FUNCTION(state_set_w80, 0x153560)
void state_set_b90(GuestContext&, u32, u32 value) { mem_store8(GST_B90, u8(value)); }
GUEST_FUNCTION(state_set_b90, 0x153570)
u32 state_get_b90(GuestContext&, u32) { return mem_load8(GST_B90); }
GUEST_FUNCTION(state_get_b90, 0x153580)
void state_set_b91(GuestContext&, u32, u32 value) { mem_store8(GST_B91, u8(value)); }
GUEST_FUNCTION(state_set_b91, 0x153590)
u32 state_get_b91(GuestContext&, u32) { return mem_load8(GST_B91); }
GUEST_FUNCTION(state_get_b91, 0x1535a0)
s32 state_get_w80(GuestContext&, u32) { return s32(mem_load32(GST_W80)); }
GUEST_FUNCTION(state_get_w80, 0x1535b0)

u32 state_get_profile(GuestContext&, u32) { return PROFILE_RECORD; }
// The result is a constant guest address that does not depend on the object passed. The save and
// load hooks use it to reach the profile they carry.
GUEST_FUNCTION(state_get_profile, 0x1535c0)

// The flag object's own operations.
u32 state_get_b16f8(GuestContext& c, u32) { return field_get_b0(c, GST_FLAG_BYTE) & 0xff; }
GUEST_FUNCTION(state_get_b16f8, 0x1535e0)
void state_set_b16f8(GuestContext& c, u32, u32 value) { flag_set(c, GST_FLAG_BYTE, value); }
GUEST_FUNCTION(state_set_b16f8, 0x1535f0)
// Both leave a0 naming the flag object for the caller, as the game's code does.
void state_b16f8_noop(GuestContext& c) { reg_set_u32(c, R_A0, GST_FLAG_BYTE); }
// state_reset_b16f8 makes this its last call, so it too returns with a0 set this way.
GUEST_FUNCTION(state_b16f8_noop, 0x153600, 0x153620)
u32 state_b16f8_true(GuestContext& c) {
  reg_set_u32(c, R_A0, GST_FLAG_BYTE);
  return 1;
}
GUEST_FUNCTION(state_b16f8_true, 0x153610)

void state_set_bit(GuestContext&, u32, u32 bit) {
  // The mask keeps the shift inside the word, so bit 33 sets bit 1. Bits are only added here, and
  // state_load_bits also ORs its words in, so a load merges with what is already set.
  mem_store32(GST_BITS_A, mem_load32(GST_BITS_A) | (1u << (bit & 31)));
}
GUEST_FUNCTION(state_set_bit, 0x153630)
u32 state_test_bit(GuestContext&, u32, u32 bit) { return (mem_load32(GST_BITS_A) >> (bit & 31)) & 1; }
GUEST_FUNCTION(state_test_bit, 0x153650)
u32 state_count_bits(GuestContext&, u32) { return count_low_bits(mem_load32(GST_BITS_A)); }
GUEST_FUNCTION(state_count_bits, 0x153670)

u32 state_count_over_15(GuestContext& c, u32 self) {
  // The count is asked through the object's table, so `self` must be a real object here, unlike in
  // the plain accessors. A count of 15 gives 0 and 16 gives 1.
  return cxx_vcall<s32>(c, self, GST_OP_COUNT) >= 16 ? 1 : 0;
}
GUEST_FUNCTION(state_count_over_15, 0x1536b0)

void state_set_bit_b(GuestContext&, u32, u32 bit) {
  // This second word is independent of GST_BITS_A but wraps the index the same way: bit 35 sets
  // bit 3.
  mem_store32(GST_BITS_B, mem_load32(GST_BITS_B) | (1u << (bit & 31)));
}
GUEST_FUNCTION(state_set_bit_b, 0x1536e0)
u32 state_test_bit_b(GuestContext&, u32, u32 bit) {
  return (mem_load32(GST_BITS_B) >> (bit & 31)) & 1;
}
GUEST_FUNCTION(state_test_bit_b, 0x153700)
u32 state_count_bits_b(GuestContext&, u32) { return count_low_bits(mem_load32(GST_BITS_B)); }
GUEST_FUNCTION(state_count_bits_b, 0x153720)
void state_mark_w1708(GuestContext&, u32) { mem_store32(GST_MARK, 1); }
// The mark is only ever raised here, and state_load_bits likewise sets it when the third saved
// word is non-zero but does not lower it when that word is zero.
GUEST_FUNCTION(state_mark_w1708, 0x153760)
u32 state_test_w1708(GuestContext&, u32) { return mem_load32(GST_MARK) != 0 ? 1 : 0; }
GUEST_FUNCTION(state_test_w1708, 0x153770)

}  // namespace guest
