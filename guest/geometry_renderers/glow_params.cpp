// Module l's parameters: the glow's intensity, spread and colour and its enable flag, with their
// start-up values, setters and reader, and the end callback of draw type 0x8070 that runs the
// glow while it is enabled.
#include "guest/geometry_renderers/geometry_renderers.h"

namespace guest {
namespace glow_params_detail {

constexpr f32 L_START_INTENSITY = 0.6f;                  // 0x3f19999a
constexpr u32 L_START_SPREAD = 0x3fb33333;               // 1.4
constexpr u8 L_START_RED = 128, L_START_GREEN = 128, L_START_BLUE = 68;

}  // namespace glow_params_detail

void vu1draw_l_init(GuestContext&) {
  using namespace glow_params_detail;
  mem_storef(L_INTENSITY, L_START_INTENSITY);
  mem_store32(L_SPREAD, L_START_SPREAD);
  mem_store8(L_RED, L_START_RED);
  mem_store8(L_GREEN, L_START_GREEN);
  mem_store8(L_BLUE, L_START_BLUE);
  mem_store8(L_ENABLE, 0);
  mem_store32(L_WORD_30, 0);
}
GUEST_FUNCTION(vu1draw_l_init, 0x260ab0)

void vu1draw_l_set_value(GuestContext&, f32 intensity) { mem_storef(L_INTENSITY, intensity); }
GUEST_FUNCTION(vu1draw_l_set_value, 0x260af0)

void vu1draw_l_set_value2(GuestContext&, f32 spread) { mem_storef(L_SPREAD, spread); }
GUEST_FUNCTION(vu1draw_l_set_value2, 0x260b00)

void vu1draw_l_set_bytes3(GuestContext&, u32 red, u32 green, u32 blue) {
  mem_store8(L_RED, u8(red));
  mem_store8(L_GREEN, u8(green));
  mem_store8(L_BLUE, u8(blue));
}
GUEST_FUNCTION(vu1draw_l_set_bytes3, 0x260b10)

void vu1draw_l_set_flag(GuestContext&, u32 on) { mem_store8(L_ENABLE, u8(on)); }
GUEST_FUNCTION(vu1draw_l_set_flag, 0x260b20)

void vu1draw_l_get_params(GuestContext&, u32 intensity, u32 spread, u32 red, u32 green,
                          u32 blue) {
  mem_store32(intensity, mem_load32(L_INTENSITY));
  mem_store32(spread, mem_load32(L_SPREAD));
  mem_store8(red, mem_load8(L_RED));
  mem_store8(green, mem_load8(L_GREEN));
  mem_store8(blue, mem_load8(L_BLUE));
}
GUEST_FUNCTION(vu1draw_l_get_params, 0x260b30)

void vu1draw_l_end(GuestContext& c) {
  if (mem_load8(L_ENABLE) != 0) vu1draw_l_draw_glow(c);
}
GUEST_FUNCTION(vu1draw_l_end, 0x260b60)

}  // namespace guest
