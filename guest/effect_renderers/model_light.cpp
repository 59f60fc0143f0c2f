// Model light parameters: the script-set shape of the model renderer's second light (enable and
// modulate bytes, two angles in degrees, a colour of three integers), handed out in radians and
// as a colour vector of floats 0..1.
#include "guest/effect_renderers/effect_renderers.h"

namespace guest {
namespace model_light_detail {

constexpr f32 MLIGHT_PI = 3.1415927f;  // 0x40490fdb
const f32 MLIGHT_INV_255 = f32_from_bits(0x3b808081);

f32 radians(f32 degrees) { return fpu_mul(fpu_div(degrees, 180.0f), MLIGHT_PI); }

}  // namespace model_light_detail

void mlight_set_enable(GuestContext&, u32 on) { mem_store8(MLIGHT_ENABLE, u8(on)); }
GUEST_FUNCTION(mlight_set_enable, 0x274560)

void mlight_set_modulate(GuestContext&, u32 on) { mem_store8(MLIGHT_MODULATE, u8(on)); }
GUEST_FUNCTION(mlight_set_modulate, 0x274570)

void mlight_set_angle_a(GuestContext&, f32 degrees) { mem_storef(MLIGHT_ANGLE_A, degrees); }
GUEST_FUNCTION(mlight_set_angle_a, 0x274580)

void mlight_set_angle_b(GuestContext&, f32 degrees) { mem_storef(MLIGHT_ANGLE_B, degrees); }
GUEST_FUNCTION(mlight_set_angle_b, 0x274590)

void mlight_set_color(GuestContext&, s32 red, s32 green, s32 blue) {
  mem_store32(MLIGHT_RGB, u32(red));
  mem_store32(MLIGHT_RGB + 4, u32(green));
  mem_store32(MLIGHT_RGB + 8, u32(blue));
}
GUEST_FUNCTION(mlight_set_color, 0x2745a0)

u32 mlight_enabled(GuestContext&) { return mem_load8(MLIGHT_ENABLE); }
GUEST_FUNCTION(mlight_enabled, 0x2745b0)

u32 mlight_modulated(GuestContext&) { return mem_load8(MLIGHT_MODULATE); }
GUEST_FUNCTION(mlight_modulated, 0x2745c0)

f32 mlight_angle_a_rad(GuestContext&) {
  return model_light_detail::radians(mem_loadf(MLIGHT_ANGLE_A));
}
GUEST_FUNCTION(mlight_angle_a_rad, 0x2745d0)

f32 mlight_angle_b_rad(GuestContext&) {
  return model_light_detail::radians(mem_loadf(MLIGHT_ANGLE_B));
}
GUEST_FUNCTION(mlight_angle_b_rad, 0x274600)

void mlight_color_vec(GuestContext&, u32 out) {
  using namespace model_light_detail;
  for (u32 i = 0; i < 3; ++i)
    mem_storef(out + 4 * i,
               fpu_mul(fpu_cvt_s(s32(mem_load32(MLIGHT_RGB + 4 * i))), MLIGHT_INV_255));
  mem_storef(out + 12, 0.0f);
}
GUEST_FUNCTION(mlight_color_vec, 0x274630)

}  // namespace guest
