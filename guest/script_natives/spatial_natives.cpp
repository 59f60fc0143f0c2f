// Module K, second part: random points in a box or an ellipsoid placed in the world, a grid cell's
// centre, the nearest point of an upright rectangle, a sphere against the current view, two
// forwarders to object operations, the counter object's values, the application mode, and an
// area message handing a data-table record to every scriptable object found in a cylinder.
#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/script_natives/natives_private.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"

namespace guest {

// The camera director's (guest/paths; its header's names meet the state handlers' in this
// library's sources).
void ctrl_quad_nearest_point(GuestContext& c, u32 p, u32 a, u32 b, u32 cc, u32 d, u32 out);
u32 objslot_get(GuestContext& c, s32 index);
namespace spatial_natives_detail {

using namespace natives;

constexpr u32 SINCOS_COEFFICIENTS = 0x372660, CSET_FRUSTUM = 32;
constexpr u32 APP_REQUEST_FLAG = 0x399868, APP_MODE_REQUEST = 2;
constexpr u32 REC_WORD36 = 36, REC_WORD40 = 40;
// BodyScan of the cylinder scan and the code-18 area message (48 bytes).

// The placement frame of position V and angles E with the local point P placed in it; the point
// (row 3 of the frame) pushed as a vector.
void push_placed(GuestContext& c, u32 m, u32 v, u32 e, u32 p) {
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, lane(e, 0), lane(e, 1), lane(e, 2));
  mat4_pretranslate_v(c, m, p);
  mat4_translate_v(c, m, v);
  script_push_vec3(c, m + 48);
}

void set_xyz(u32 v, f32 x, f32 y, f32 z) {
  mem_storef(v, x);
  mem_storef(v + 4, y);
  mem_storef(v + 8, z);
  mem_storef(v + 12, 0.0f);
}

// lo + (hi - lo) r for the symmetric range of a size.
f32 centred(f32 size, f32 r) {
  const f32 half = fpu_div(size, 2.0f);
  return fpu_acc_madd(fpu_neg(half), fpu_sub(half, fpu_neg(half)), r);
}

// The counter natives: a null object, or one outside the family (which holds no counter), answers
// 0.
void counter_native(GuestContext& c, bool maximum) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u32 max = a.space(4), value = a.space(4);
  mem_store32(max, 0);
  mem_store32(value, 0);
  const char* name = maximum ? "nat_stb1_counter_max" : "nat_stb1_counter_get";
  if (native_is_kind(c, object, STB1_CLASS, name)) stb1_get_pair(c, object, max, value);
  script_push_int(c, s32(mem_load32(maximum ? max : value)));
}

}  // namespace spatial_natives_detail

using namespace spatial_natives_detail;

void nat_random_point_in_ellipsoid(GuestContext& c) {
  NativeArgs a(c);
  const u32 v = a.vector(), e = a.vector();
  const f32 sx = a.real(), sz = a.real(), sy = a.real();
  const u32 m = a.space(64), p = a.space(16);
  mem_storef(v + 8, fpu_acc_madd(lane(v, 2), 0.5f, sz));
  const f32 theta = fpu_mul(MATH_TWO_PI, math_random_float2(c));
  math_cossin_vu0(c, theta, SINCOS_COEFFICIENTS);
  const f32 cs = c.vf[12].f[0], sn = c.vf[12].f[1];
  const f32 u = fpu_sub(fpu_mul(2.0f, math_random_float2(c)), 1.0f);
  const f32 w = fpu_sqrt(fpu_sub(1.0f, fpu_mul(u, u)));
  const f32 rho = fpu_mul(0.5f, fpu_sqrt(math_random_float2(c)));
  set_xyz(p, fpu_mul(fpu_mul(fpu_mul(w, cs), rho), sx), fpu_mul(fpu_mul(fpu_mul(w, sn), rho), sy),
          fpu_mul(fpu_mul(u, rho), sz));
  push_placed(c, m, v, e, p);
}
GUEST_FUNCTION(nat_random_point_in_ellipsoid, 0x1abe30)

void nat_random_point_in_box(GuestContext& c) {
  NativeArgs a(c);
  const u32 v = a.vector(), e = a.vector();
  const f32 sx = a.real(), sz = a.real(), sy = a.real();
  const u32 m = a.space(64), p = a.space(16);
  const f32 z = fpu_mul(sz, math_random_float2(c));
  const f32 y = centred(sy, math_random_float2(c));
  const f32 x = centred(sx, math_random_float2(c));
  set_xyz(p, x, y, z);
  push_placed(c, m, v, e, p);
}
GUEST_FUNCTION(nat_random_point_in_box, 0x1abca0)

// Columns or rows of 0 leave the cell size divided by 0 (clamped) and the index kept whole.
void nat_grid_cell_centre(GuestContext& c) {
  NativeArgs a(c);
  const u32 v = a.vector(), e = a.vector();
  const f32 width = a.real(), depth = a.real();
  const s32 n = a.integer(), rows = a.integer(), k = a.integer();
  const u32 m = a.space(64), p = a.space(16);
  const f32 cw = fpu_div(width, fpu_cvt_s(n)), ch = fpu_div(depth, fpu_cvt_s(rows));
  const s32 col = n != 0 && !(n == -1 && k == INT32_MIN) ? k % n : k;
  const s32 row = n != 0 && !(n == -1 && k == INT32_MIN) ? k / n : 0;
  const f32 x = fpu_sub(fpu_acc_madd(fpu_div(cw, 2.0f), cw, fpu_cvt_s(col)), fpu_div(width, 2.0f));
  const f32 y = fpu_sub(fpu_acc_madd(fpu_div(ch, 2.0f), ch, fpu_cvt_s(row)), fpu_div(depth, 2.0f));
  set_xyz(p, x, y, 0.0f);
  push_placed(c, m, v, e, p);
}
GUEST_FUNCTION(nat_grid_cell_centre, 0x1ac080)

void nat_nearest_point_on_rect(GuestContext& c) {
  NativeArgs a(c, 512);
  const u32 v = a.vector(), e = a.vector();
  const f32 width = a.real(), height = a.real();
  const u32 q = a.vector();
  const u32 m = a.space(64), k = a.space(64), local = a.space(16), out = a.space(16);
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, lane(e, 0), lane(e, 1), lane(e, 2));
  mat4_translate_v(c, m, v);
  const f32 hw = fpu_div(width, 2.0f);
  const f32 corners[4][3] = {
      {fpu_neg(hw), 0, height}, {hw, 0, height}, {hw, 0, 0}, {fpu_neg(hw), 0, 0}};
  for (u32 i = 0; i < 4; ++i) {
    set_xyz(local, corners[i][0], corners[i][1], corners[i][2]);
    mem_storef(local + 12, 1.0f);
    mat4_transform_point_persp(c, k + 16 * i, m, local);
  }
  ctrl_quad_nearest_point(c, q, k, k + 16, k + 32, k + 48, out);
  script_push_vec3(c, out);
}
GUEST_FUNCTION(nat_nearest_point_on_rect, 0x1ac220)

void nat_sphere_in_view(GuestContext& c) {
  NativeArgs a(c);
  const u32 centre = a.vector();
  const f32 radius = a.real();
  const u32 set = objslot_get(c, 0);  // without a director nothing is in view
  script_push_bool(c, set != 0 && view_test_sphere(c, set + CSET_FRUSTUM, centre, radius) != 0);
}
GUEST_FUNCTION(nat_sphere_in_view, 0x1ac3c0)

void nat_object_op60(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (native_has_table(object, "nat_object_op60"))
    obj_vcall<void>(c, object, 60);
}
GUEST_FUNCTION(nat_object_op60, 0x1ac410)

void nat_object_op64(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (native_has_table(object, "nat_object_op64"))
    obj_vcall<void>(c, object, 64);
}
GUEST_FUNCTION(nat_object_op64, 0x1ac450)

void nat_stb1_counter_max(GuestContext& c) { counter_native(c, true); }
GUEST_FUNCTION(nat_stb1_counter_max, 0x1ac490)

void nat_stb1_counter_get(GuestContext& c) { counter_native(c, false); }
GUEST_FUNCTION(nat_stb1_counter_get, 0x1ac4d0)

void nat_set_app_mode(GuestContext& c) {
  NativeArgs a(c);
  const s32 mode = a.integer();
  if (u32(mode) == APP_MODE_REQUEST)
    mem_store8(APP_REQUEST_FLAG, 1);
  else
    game_res_word_set(c, u32(mode));
}
GUEST_FUNCTION(nat_set_app_mode, 0x1ac510)

// Sends the code-18 message of a category-3 record to a receiver (its operation +32).
void natives::send_record_message(GuestContext& c, u32 receiver, u32 sender, u32 record) {
  if (!native_found_object(receiver, "a record message native", "receiver")) return;
  GuestFrame frame(c, 48);
  const u32 msg = frame.at(0);
  for (u32 k = 0; k < 48; k += 4) mem_store32(msg + k, 0);
  mem_store32(msg + SMSG_VTABLE, MSG_RECORD_TABLE);
  mem_store16(msg + SMSG_CODE, MSG_RECORD_CODE);
  mem_store16(msg + SMSG_SIZE, 48);
  mem_store32(msg + 32, sender);
  mem_store32(msg + 36, mem_load32(record + REC_WORD40));
  mem_store32(msg + 40, record);
  mem_store32(msg + 44, mem_load32(record + REC_WORD36));
  obj_vcall<void>(c, receiver, GOBJ_SLOT_MESSAGE, msg);
}

void nat_message_record_in_cylinder(GuestContext& c) {
  NativeArgs a(c, 512);
  const u32 sender = a.object();
  const u32 scan = a.space(BSCAN_BYTES);
  script_pop_vector(c, scan);
  const f32 radius = a.real(), height = a.real();
  const s32 id = a.integer();
  const u8 b1 = a.flag(), b2 = a.flag();
  mem_storef(scan + BSCAN_RADIUS, radius);
  mem_storef(scan + BSCAN_HEIGHT, height);
  const u32 record = table_find(c, RECORD_CATEGORY, id);
  if (record == 0 || sender == 0) return;
  mem_store32(scan + BSCAN_MASK, 8u | (b1 ? 1u : 0u) | (b2 ? 6u : 0u));
  mem_store32(scan + BSCAN_COUNT, 0);
  pool384_collect_halfheight(c, BODY_POOL, scan);
  for (u32 i = 0; i < mem_load32(scan + BSCAN_COUNT) && i < BSCAN_MAX; ++i) {
    const u32 o = mem_load32(scan + BSCAN_OWNERS + 4 * i);
    if (native_is_kind(c, o, CLASS_SCRIPTABLE)) send_record_message(c, o, sender, record);
  }
}
GUEST_FUNCTION(nat_message_record_in_cylinder, 0x1ac550)

}  // namespace guest
