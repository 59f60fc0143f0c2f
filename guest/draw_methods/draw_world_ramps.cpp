// World ramps as the drawing methods use them (the value and phase of a keyed ramp, timed value
// and speed ramps started by scripts) and two small routines of the draw-type binding: a word
// relocation and the add-unless-present operation on a registry word list.
#include "guest/draw_methods/draw_vu1.h"

namespace guest {
namespace draw_ramps_detail {

// The last WorldRamp whose key is `key`, or 0.
u32 ramp_find(GuestContext& c, s32 key, u32 loop_pc) {
  u32 found = 0;
  const s32 n = s32(mem_load32(WRAMP_COUNT));
  const u32 table = mem_load32(WRAMP_TABLE);
  for (s32 i = 0; i < n; ++i) {
    const u32 r = table + WRAMP_BYTES * u32(i);
    if (s32(mem_load32(r + WRAMP_KEY)) == key) found = r;
    guest_back_edge(c, loop_pc);
  }
  return found;
}

}  // namespace draw_ramps_detail

using namespace draw_ramps_detail;

void world_ramp_get(GuestContext& c, s32 key, u32 value_out, u32 phase_out) {
  mem_storef(value_out, 1.0f);
  mem_storef(phase_out, 0.0f);
  if (const u32 r = ramp_find(c, key, 0x220f60); r != 0) {
    mem_store32(value_out, mem_load32(r + WRAMP_VALUE));
    mem_store32(phase_out, mem_load32(r + WRAMP_PHASE));
  }
}
GUEST_FUNCTION(world_ramp_get, 0x220f60)

void world_ramp_set_value(GuestContext& c, s32 key, f32 duration, f32 target) {
  const u32 r = ramp_find(c, key, 0x220d30);
  if (r == 0) return;
  mem_storef(r + WRAMP_V_ELAPSED, 0.0f);
  mem_storef(r + WRAMP_V_DURATION, duration);
  mem_storef(r + WRAMP_V_TARGET, target);
  const f32 rate = fpu_div(fpu_sub(target, mem_loadf(r + WRAMP_VALUE)), duration);
  mem_storef(r + WRAMP_V_RATE, rate);
  if (f32_from_bits(f32_bits(rate) & 0x7fffffff) > 1.0f) {
    mem_storef(r + WRAMP_V_ELAPSED, -1.0f);
    mem_storef(r + WRAMP_VALUE, target);
  }
}
GUEST_FUNCTION(world_ramp_set_value, 0x220d30)

void world_ramp_set_speed(GuestContext& c, s32 key, f32 duration, f32 target) {
  const u32 r = ramp_find(c, key, 0x220dc0);
  if (r == 0) return;
  mem_storef(r + WRAMP_S_ELAPSED, 0.0f);
  mem_storef(r + WRAMP_S_DURATION, duration);
  mem_storef(r + WRAMP_S_TARGET, target);
  mem_storef(r + WRAMP_S_RATE, fpu_div(fpu_sub(target, mem_loadf(r + WRAMP_SPEED)), duration));
}
GUEST_FUNCTION(world_ramp_set_speed, 0x220dc0)

void draw_res_relocate_word8(GuestContext&, u32 record, u32 base) {
  if (const u32 w = mem_load32(record + 8); w != 0) mem_store32(record + 8, w + base);
}
GUEST_FUNCTION(draw_res_relocate_word8, 0x228a00)

u32 dtype_list_add_unique(GuestContext& c, u32 list, u32 word) {
  const s32 n = s32(mem_load32(list + WLIST_COUNT));
  for (s32 i = 0; i < n; ++i) {
    if (mem_load32(list + WLIST_WORDS + 4 * u32(i)) == word) return 0;
    guest_back_edge(c, 0x22d610);
  }
  mem_store32(list + WLIST_WORDS + 4 * u32(n), word);
  mem_store32(list + WLIST_COUNT, u32(n + 1));
  return 1;
}
GUEST_FUNCTION(dtype_list_add_unique, 0x22d610)

}  // namespace guest
