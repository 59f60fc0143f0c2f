// The script natives for parts of the scene that have no script object: parameters of renderer
// and effect modules, fading draw parameters, world item and surface flags, point lights and the
// two light sets, the randomised world vector, flags of an object's component 2 and renderer
// module l. Most are thin setters: pop, convert (bytes from ints, colours from 0..255 to 0..1,
// directions normalised on VU0), call one service.
#include <cmath>
#include <iterator>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script_internal.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "guest/world/world_view.h"
#include "runtime/host/diag.h"

namespace guest {

namespace scene_natives_detail {

// LightDesc, 64 bytes.
constexpr u32 SC_LIGHT_VECTOR = 0, SC_LIGHT_KIND = 16, SC_LIGHT_COLOUR_A = 20,
              SC_LIGHT_COLOUR_B = 32;
// Offsets run without gaps: vector 0..15, kind 16..19, colour A 20..31, colour B 32..43, then five
// 4-byte values from 44, which end at 44 + 20 = 64, the full record. The loops below rely on both
// colours lying side by side.
constexpr u32 SC_LIGHT_VALUES = 44, SC_LIGHT_VALUE_COUNT = 5, SC_LIGHT_BYTES = 64;
// script.h has the same two numbers as COMPONENT_KEY_VOLUME and VOLUME_SUBREC.
constexpr u32 SC_COMPONENT_2 = 2, SC_COMPONENT_FLAGS = 32;
constexpr s32 SC_NO_LIGHT = -1;
constexpr f32 SC_COLOUR_SCALE = 255.0f;
constexpr u32 SC_LIGHT_POP_HEAD = 0x24b130;

// Takes the guest address of a popped int, not the int itself. The value wraps and is not clamped:
// 256 gives 0 and -1 gives 255.
inline u32 sc_byte_of(u32 a) { return mem_load32(a) & 0xff; }

// v.xyz *= 1 / sqrt(x*x + y*y + z*z) on VU0; w is kept.
void sc_normalize_in_place(GuestContext& c, u32 v) {
  using namespace vu0;
  // A whole 16-byte quadword is loaded and written back over itself, so v has to be a full vector
  // slot. The callers use frame offsets 0 and 16.
  lqc2(c, 1, v);
  normalize_xyz(c, 1, 3);
  sqc2(c, 1, v);
}

// A light description in a frame: +0 vector, both colour triples the same direction, values 0.0.
void sc_lightset_desc(u32 desc, u32 vector, u32 direction) {
  // A vector address of 0 means no vector: all 16 bytes are written as zero, so nothing stale from
  // the frame reaches the service. Otherwise w is copied along with x, y and z.
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(desc + SC_LIGHT_VECTOR + k, vector ? mem_load32(vector + k) : 0);
  mem_store32(desc + SC_LIGHT_KIND, 0);
  // Three components only, as each colour triple is 12 bytes. They are copied as raw words with no
  // division by 255, so a direction such as (0, -1, 0) keeps its sign.
  for (u32 k = 0; k < 12; k += 4) {
    mem_store32(desc + SC_LIGHT_COLOUR_A + k, mem_load32(direction + k));
    mem_store32(desc + SC_LIGHT_COLOUR_B + k, mem_load32(direction + k));
  }
  for (u32 i = 0; i < SC_LIGHT_VALUE_COUNT; ++i) mem_storef(desc + SC_LIGHT_VALUES + 4 * i, 0.0f);
}

// Natives of the form (float) -> service(f12).
void sc_float_call(GuestContext& c, void (*service)(GuestContext&, f32)) {
  // Pops write to guest memory, not to host variables, so each native opens a guest frame for its
  // arguments and reads them back from there.
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  service(c, mem_loadf(frame.at(0)));
}

// Natives of the form (bool) -> service(a0 = byte).
void sc_bool_call(GuestContext& c, void (*service)(GuestContext&, u32)) {
  GuestFrame frame(c, 16);
  script_pop_bool(c, frame.at(0));
  // Only the first byte of the slot is read; the other three are not looked at.
  service(c, u32(mem_load8(frame.at(0))));
}

// Natives of the form (float, float, float, float) -> service(f12..f15).
void sc_four_float_call(GuestContext& c, void (*service)(GuestContext&, f32, f32, f32, f32),
                        bool period_first) {
  GuestFrame frame(c, 16);
  // All four arguments are popped before the test below, so a call that returns early still
  // consumes the same cells as one that reaches the service.
  for (u32 i = 0; i < 4; ++i) script_pop_float(c, frame.at(4 * i));
  const f32 p = mem_loadf(frame.at(0));
  if (period_first && p <= 0.0f) return;
  service(c, p, mem_loadf(frame.at(4)), mem_loadf(frame.at(8)), mem_loadf(frame.at(12)));
}

// Natives of the form (object, bool): a byte of the object's component 2.
void sc_comp2_call(GuestContext& c, void (*service)(GuestContext&, u32, u32)) {
  // The bool is popped before the object is checked, so a null object or one without the component
  // changes nothing but still uses up both arguments.
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  script_pop_bool(c, frame.at(4));
  const u32 object = mem_load32(frame.at(0));
  if (object == 0) return;
  const u32 component = obj_find_component(c, object, SC_COMPONENT_2);
  if (component == 0) return;
  // The service receives the address 32 bytes into the component, not the component's own address.
  service(c, component + SC_COMPONENT_FLAGS, u32(mem_load8(frame.at(4))));
}

}  // namespace scene_natives_detail

using namespace scene_natives_detail;

void native_scene_noop2(GuestContext& c) {
  // The arguments are dropped, but they must still be popped: SCRIPT_ARG_COUNT tracks the cells
  // that the running native has not taken yet.
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  shared_return_void(c);
}
GUEST_FUNCTION(native_scene_noop2, 0x24ad30)

// The service raises b to at least 0.1.
void native_vu1draw_params3(GuestContext& c) {
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 3; ++i) script_pop_float(c, frame.at(4 * i));
  vu1draw_i_set_params(c, mem_loadf(frame.at(0)), mem_loadf(frame.at(4)), mem_loadf(frame.at(8)));
}
GUEST_FUNCTION(native_vu1draw_params3, 0x24ad60)

void native_fxr_b_flag(GuestContext& c) { sc_bool_call(c, precip_set_enabled); }
GUEST_FUNCTION(native_fxr_b_flag, 0x24ada0)

void native_fxr_param_flag(GuestContext& c) { sc_bool_call(c, fxr_param_flag_set); }
GUEST_FUNCTION(native_fxr_param_flag, 0x24add0)

void native_fxr_param_bytes3(GuestContext& c) {
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 3; ++i) script_pop_int(c, frame.at(4 * i));
  // Each int is cut to its low byte here, unlike native_fxs_words3, which hands over full signed
  // words.
  fxr_fog_set_end_color(c, sc_byte_of(frame.at(0)), sc_byte_of(frame.at(4)),
                        sc_byte_of(frame.at(8)));
}
GUEST_FUNCTION(native_fxr_param_bytes3, 0x24ae00)

void native_fxr_param_value(GuestContext& c) { sc_float_call(c, fxr_fog_set_depth_range); }
GUEST_FUNCTION(native_fxr_param_value, 0x24ae40)

void native_scene_noop1(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  shared_return_void(c);
}
GUEST_FUNCTION(native_scene_noop1, 0x24ae70)

void native_fxr_param_value2(GuestContext& c) { sc_float_call(c, fxr_fog_set_density); }
GUEST_FUNCTION(native_fxr_param_value2, 0x24aea0)

void native_fxs_flag_a(GuestContext& c) { sc_bool_call(c, mlight_set_enable); }
GUEST_FUNCTION(native_fxs_flag_a, 0x24aed0)

void native_fxs_flag_b(GuestContext& c) { sc_bool_call(c, mlight_set_modulate); }
GUEST_FUNCTION(native_fxs_flag_b, 0x24af00)

void native_fxs_value_a(GuestContext& c) { sc_float_call(c, mlight_set_angle_a); }
GUEST_FUNCTION(native_fxs_value_a, 0x24af30)

void native_fxs_value_b(GuestContext& c) { sc_float_call(c, mlight_set_angle_b); }
GUEST_FUNCTION(native_fxs_value_b, 0x24af60)

void native_fxs_words3(GuestContext& c) {
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 3; ++i) script_pop_int(c, frame.at(4 * i));
  // Full signed words are passed on, so any range limit is up to the service.
  mlight_set_color(c, s32(mem_load32(frame.at(0))), s32(mem_load32(frame.at(4))),
                   s32(mem_load32(frame.at(8))));
}
GUEST_FUNCTION(native_fxs_words3, 0x24af90)

void native_draw_param_fade_a(GuestContext& c) { script_native_int_float2(c, world_ramp_set_value); }
GUEST_FUNCTION(native_draw_param_fade_a, 0x24afd0)

// The service stores 1.0 first, so an id without a record gives 1.0.
void native_draw_param_get(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  // The service fills two outputs, at +4 and +8. Only the first goes back to the script; the
  // second just needs somewhere to be written.
  world_ramp_get(c, s32(mem_load32(frame.at(0))), frame.at(4), frame.at(8));
  script_push_float(c, mem_loadf(frame.at(4)));
}
GUEST_FUNCTION(native_draw_param_get, 0x24b010)

void native_draw_param_fade_b(GuestContext& c) { script_native_int_float2(c, world_ramp_set_speed); }
GUEST_FUNCTION(native_draw_param_fade_b, 0x24b050)

void native_world_surface_set(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_bool(c, frame.at(4));
  world_portal_set_open(c, s32(mem_load32(frame.at(0))), u32(mem_load8(frame.at(4))));
}
GUEST_FUNCTION(native_world_surface_set, 0x24b090)

void native_scene_noop_obj3(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  // The object takes the slot at 0, so the floats land at 4, 8 and 12 and exactly fill the frame.
  for (u32 i = 1; i <= 3; ++i) script_pop_float(c, frame.at(4 * i));
}
GUEST_FUNCTION(native_scene_noop_obj3, 0x24b0c0)

void native_scene_noop_obj1(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  script_pop_float(c, frame.at(4));
}
GUEST_FUNCTION(native_scene_noop_obj1, 0x24b100)

// kind, position, colour A and B as 0..255, five further values; pushes the light or -1.
void native_light_create(GuestContext& c) {
  // The 144 bytes hold kind at 0, position at 16..31, eleven floats from 32 to 75, and the
  // description at 80..143.
  GuestFrame frame(c, 32 + 48 + SC_LIGHT_BYTES);
  const u32 kind = frame.at(0), position = frame.at(16), values = frame.at(32);
  const u32 desc = frame.at(80);
  script_pop_int(c, kind);
  script_pop_vector(c, position);
  // Eleven floats are six colour components followed by the five further values.
  for (u32 i = 0; i < 11; ++i) {
    script_pop_float(c, values + 4 * i);
    guest_back_edge(c, SC_LIGHT_POP_HEAD);
  }
  for (u32 k = 0; k < 16; k += 4) mem_store32(desc + SC_LIGHT_VECTOR + k, mem_load32(position + k));
  mem_store32(desc + SC_LIGHT_KIND, mem_load32(kind));
  // One loop fills both colours because B directly follows A: i = 3 writes to 20 + 12 = 32, the
  // start of B. An input of 51 becomes 0.2; nothing is clamped, so 510 becomes 2.0.
  for (u32 i = 0; i < 6; ++i)
    mem_storef(desc + SC_LIGHT_COLOUR_A + 4 * i,
               fpu_div(mem_loadf(values + 4 * i), SC_COLOUR_SCALE));
  // The five values start after the six colour floats, at 6 * 4 = 24. They are copied as words and
  // are not scaled.
  for (u32 i = 0; i < SC_LIGHT_VALUE_COUNT; ++i)
    mem_store32(desc + SC_LIGHT_VALUES + 4 * i, mem_load32(values + 24 + 4 * i));
  // A radius that is no number lights nothing: taken as 0, one line (the light outlives the
  // level, and the next one's lighting took it up).
  if (std::isnan(mem_loadf(desc + SC_LIGHT_VALUES))) {
    // The limit is static, so all calls share it. It governs only the message; the radius is
    // replaced whether or not a line is printed.
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[script] light create: a radius that is no number: taken as 0\n");
    mem_storef(desc + SC_LIGHT_VALUES, 0.0f);
  }
  script_push_int(c, light_alloc(c, desc));
}
GUEST_FUNCTION(native_light_create, 0x24b130)

void native_light_release(GuestContext& c) {
  // There are two steps of indirection: the frame slot holds the address of the script's variable,
  // and that variable holds the light number.
  GuestFrame frame(c, 16);
  script_pop_instance_2(c, frame.at(0));
  const u32 variable = mem_load32(frame.at(0));
  if (script_no_variable(variable, "light release")) return;
  const s32 light = s32(mem_load32(variable));
  // The variable already holds no light, for example after an earlier release, so a repeated call
  // does nothing.
  if (light == SC_NO_LIGHT) return;
  // A number outside the light table (a script's own) names no light: one line.
  if (u32(light) >= LIGHT_COUNT) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[script] light release: %d is no light: left alone\n", light);
    return;
  }
  light_release(c, light);
  // Storing -1 after the release is what makes a second release through this variable return
  // early. Only this variable is reset.
  mem_store32(variable, u32(SC_NO_LIGHT));
}
GUEST_FUNCTION(native_light_release, 0x24b250)

void native_randvec_base(GuestContext& c) { sc_four_float_call(c, drift_set_direction, false); }
// Passing false skips the test of the first value, so zero and negative numbers reach the service
// here.
GUEST_FUNCTION(native_randvec_base, 0x24b2a0)

// A period of 0.0 or less is ignored.
void native_randvec_jitter(GuestContext& c) { sc_four_float_call(c, drift_set_variation, true); }
GUEST_FUNCTION(native_randvec_jitter, 0x24b2f0)

void native_comp2_flag_b68(GuestContext& c) { sc_comp2_call(c, rec_comp2_set_b68); }
GUEST_FUNCTION(native_comp2_flag_b68, 0x24b350)

void native_comp2_flag_b70(GuestContext& c) { sc_comp2_call(c, rec_comp2_set_b70); }
GUEST_FUNCTION(native_comp2_flag_b70, 0x24b3a0)

void native_world_item_set_flag(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  // Any non-zero int counts as set. Testing the whole word matters: 256 gives 1 here, while its
  // low byte would give 0. The flag is popped first and the item number second.
  world_item_set_mark(c, mem_load32(frame.at(0)) != 0 ? 1 : 0, s32(mem_load32(frame.at(4))));
}
GUEST_FUNCTION(native_world_item_set_flag, 0x24b3f0)

void native_world_item_present(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  const u32 present = world_item_is_present(c, s32(mem_load32(frame.at(0))));
  // Only the low byte of the service's answer decides the pushed bool.
  script_push_bool(c, present & 0xff);
}
GUEST_FUNCTION(native_world_item_present, 0x24b430)

void native_lightset_b_dir(GuestContext& c) {
  GuestFrame frame(c, 16 + SC_LIGHT_BYTES);
  const u32 direction = frame.at(0), desc = frame.at(16);
  script_pop_vector(c, direction);
  // This must come before the description is built, since the components are copied out of the
  // frame at that point.
  sc_normalize_in_place(c, direction);
  sc_lightset_desc(desc, 0, direction);
  lightset_set_b(c, desc);
}
GUEST_FUNCTION(native_lightset_b_dir, 0x24b460)

// The service normalises the vector +0 once more.
void native_lightset_a_dirs(GuestContext& c) {
  GuestFrame frame(c, 32 + SC_LIGHT_BYTES);
  const u32 a = frame.at(0), b = frame.at(16), desc = frame.at(32);
  script_pop_vector(c, a);
  script_pop_vector(c, b);
  sc_normalize_in_place(c, a);
  sc_normalize_in_place(c, b);
  // The arguments cross over: the second popped vector goes to +0, and the first fills both colour
  // triples.
  sc_lightset_desc(desc, b, a);
  lightset_set_a(c, desc);
}
GUEST_FUNCTION(native_lightset_a_dirs, 0x24b500)

// The task that the service may return is not kept.
void native_render_l_set(GuestContext& c) {
  GuestFrame frame(c, 32);
  // The seven arguments take 28 of the 32 bytes: floats at 0 and 4, ints at 8, 12 and 16, the bool
  // at 20 and the last float at 24.
  const u32 args = frame.at(0);
  script_pop_float(c, args);
  script_pop_float(c, args + 4);
  for (u32 i = 0; i < 3; ++i) script_pop_int(c, args + 8 + 4 * i);
  script_pop_bool(c, args + 20);
  script_pop_float(c, args + 24);
  // The service's parameter order differs from the pop order: the three bytes and the flag come
  // first, then the floats from 0, 4 and 24.
  fxl_transition_start(c, sc_byte_of(args + 8), sc_byte_of(args + 12), sc_byte_of(args + 16),
                       u32(mem_load8(args + 20)), mem_loadf(args), mem_loadf(args + 4),
                       mem_loadf(args + 24));
}
GUEST_FUNCTION(native_render_l_set, 0x24b5b0)

namespace scene_natives_detail {

// Each row pairs the guest address of a name with a native's entry address, which must match the
// one in that native's GUEST_FUNCTION line. Rows do not strictly follow entry order: 0x24add0
// precedes 0x24ada0, and 0x24b100 comes after 0x24b250.
constexpr ScriptNativeRow SC_SCENE_NATIVES[] = {
    {0x383120, 0x24ad30}, {0x383140, 0x24ad60}, {0x383160, 0x24add0}, {0x383170, 0x24ada0},
    {0x383180, 0x24ae00}, {0x383190, 0x24ae40}, {0x3831a0, 0x24ae70}, {0x3831b0, 0x24aea0},
    {0x3831d0, 0x24aed0}, {0x3831f0, 0x24af00}, {0x383210, 0x24af30}, {0x383230, 0x24af60},
    {0x383250, 0x24af90}, {0x383270, 0x24afd0}, {0x383290, 0x24b010}, {0x3832b0, 0x24b050},
    {0x3832d0, 0x24b090}, {0x3832f0, 0x24b0c0}, {0x383310, 0x24b130}, {0x383330, 0x24b250},
    {0x383350, 0x24b100}, {0x383370, 0x24b2a0}, {0x383390, 0x24b2f0}, {0x3833b0, 0x24b350},
    {0x3833c8, 0x24b3a0}, {0x3833d8, 0x24b3f0}, {0x3833f0, 0x24b430}, {0x383410, 0x24b460},
    {0x383430, 0x24b500}, {0x383440, 0x24b5b0},
};

}  // namespace scene_natives_detail

void scene_register_natives(GuestContext& c) {
  // The result of each registration is ignored, so the loop runs through the whole table whatever
  // a single call returns.
  for (const ScriptNativeRow& n : SC_SCENE_NATIVES) script_register_native(c, n.name, n.native);
}
GUEST_FUNCTION(scene_register_natives, 0x24b620)

}  // namespace guest
