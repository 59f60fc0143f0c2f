// The charge-and-aim state of the pad-driven kind: while current, the object's level rises, a
// ray of 250 units runs from its outer state's matrix along that matrix's negative second axis,
// and a projected spot marks where the ray meets the world; a held sound follows the object.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/state_classes_2/fire_support.h"
#include "guest/state_classes_2/path_ride_support.h"

namespace guest {

using namespace fire_handlers;

namespace {

constexpr f32 CAH_RAY_LENGTH = 250.0f, CAH_QUERY_RADIUS_SQ = 9.0f;
constexpr u32 CAH_TRI_EXCLUDE = 128, CAH_TRI_INCLUDE = 0xffffffff;
constexpr f32 CAH_SPOT_HOLD = 0.1f, CAH_SPOT_FADE = 0.0f, CAH_SPOT_SIZE = 0.1f;
constexpr u32 CAH_QUERY_RADIUS_SQ_AT = 156;

}  // namespace

// Casts the ray from the matrix's translation row (+48) and, on a hit, hands the spot's position,
// a copy of the matrix and the looked-up key to the projector. A miss, or a hit that names neither
// body nor triangle, adds no projector.
void cah_aim_spot(GuestContext& c, u32 runner, u32 m) {
  using namespace state_classes_2;
  namespace sh = state_handlers;
  const u32 o = object_of(runner);
  const PrhVec p = prh_load(m + 48), y = prh_load(m + 16);
  PrhVec e = p;
  for (int i = 0; i < 3; ++i) e[i] = fpu_sub(p[i], fpu_mul(CAH_RAY_LENGTH, y[i]));
  const u32 k = table16_find(c, mem_load32(o + FH_OBJ_TABLE332), s32(FH_KEY_SPOT_TYPE));
  GuestFrame frame(c, CQ_BYTES + 16 + 64);
  const u32 q = frame.at(0), h = frame.at(CQ_BYTES), mc = frame.at(CQ_BYTES + 16);
  // The query record lies in a stack frame, so its words are cleared first; the fields not set
  // below go in as 0.
  for (u32 w = 0; w < CQ_BYTES; w += 4) mem_store32(q + w, 0);
  prh_store(q + CQ_START, p);
  prh_store(q + CQ_END, e);
  PrhVec dir = prh_sub(e, p);
  // The direction keeps the ray's full length instead of being normalised, so the parameter t is a
  // fraction of the ray: t = 0.5 lies 125 units out when the axis has unit length.
  dir[3] = 0.0f;
  prh_store(q + CQ_DIR, dir);
  mem_store32(q + CQ_EXCLUDE_A, mem_load32(o + FH_OBJ_SKIP_BODY));
  mem_store32(q + CQ_TRI_EXCLUDE, CAH_TRI_EXCLUDE);
  mem_store32(q + CQ_TRI_INCLUDE, CAH_TRI_INCLUDE);
  mem_storef(q + CAH_QUERY_RADIUS_SQ_AT, CAH_QUERY_RADIUS_SQ);
  coll_query_segment_ex(c, 0u, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  f32 t = mem_loadf(q + CQ_T);  // a primitive's hit: the point at the query's own parameter
  if (mem_load32(q + CQ_BODY) == 0) {
    const u32 tri = mem_load32(q + CQ_TRI);
    if (tri == 0) return;
    const PrhVec a = prh_load(tri + sh::TRI_A);
    const PrhVec n = prh_unit(c, prh_cross(c, prh_sub(prh_load(tri + sh::TRI_B), a),
                                           prh_sub(prh_load(tri + sh::TRI_C), a)));
    prh_to_vf(c, PRH_VF_A, n);
    prh_to_vf(c, PRH_VF_B, prh_sub(p, a));
    const f32 above = vu0::dot(c, PRH_VF_T, PRH_VF_A, PRH_VF_B);
    prh_to_vf(c, PRH_VF_B, dir);
    const f32 along = vu0::dot(c, PRH_VF_T, PRH_VF_A, PRH_VF_B);
    // Ray against the triangle's plane: t = -(n·(p-a)) / (n·dir). With p 10 units above a floor
    // and the ray straight down, above = 10 and along = -250, so t = 0.04 and the spot lies 10
    // units away. The triangle's winding does not matter, since a flipped normal changes both
    // signs.
    t = fpu_div(fpu_neg(above), along);
  }
  PrhVec spot = prh_add(p, prh_scale(dir, t));
  spot[3] = p[3];
  prh_store(h, spot);
  for (u32 w = 0; w < 64; w += 4) mem_store32(mc + w, mem_load32(m + w));
  vu1draw_b_add_projector(c, h, mc, k, CAH_SPOT_HOLD, CAH_SPOT_FADE, CAH_SPOT_SIZE);
}
GUEST_FUNCTION(cah_aim_spot, 0x2bb0a0)

s32 cah_enter(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return -1;
  fh_start_anim(c, o, d);
  // The handle is kept in the data object so that cah_update can move the sound and cah_leave can
  // stop it; 0 means no sound.
  mem_store32(d + CAH_SOUND, fh_held_sound(c, FH_EVENT_CHARGE, 1, o + LOBJ_POSITION));
  mem_store32(d + CAH_WORD28, 0);
  mem_store32(d + CAH_WORD32, 0);
  return -1;
}
GUEST_FUNCTION(cah_enter, 0x2bb390)

s32 cah_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 d = state_data(runner), o = object_of(runner);
  // The class test comes before the gauge and the ray, so an object of another kind is left
  // unchanged.
  if (d == 0 || !fh_pad_kind(c, o)) return -1;
  st06_gauge_add(c, o, dt);
  GuestFrame frame(c, 64);
  lobj_node_matrix(c, frame.at(0), o);
  cah_aim_spot(c, runner, frame.at(0));
  // fh_held_sound copied the position once at creation, so a moving object has to pass it on again
  // every update.
  if (const u32 h = mem_load32(d + CAH_SOUND)) sound_set_position(c, h, o + LOBJ_POSITION);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(cah_update, 0x2bb440)

s32 cah_leave(GuestContext& c, u32, u32 runner) {
  // Takes the address of the handle word, not the handle: the word is zeroed on release, so a
  // repeated leave does nothing.
  if (const u32 d = state_data(runner)) fh_sound_stop(c, d + CAH_SOUND);
  return -1;
}
GUEST_FUNCTION(cah_leave, 0x2bb520, 0x2d2a00)

u32 cah_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  ParamStream in(c, state);
  if (!fh_read_anim(in, d)) return in.result();
  // The default is stored before the read because this argument is optional, unlike the three head
  // values, whose failure ends the read above.
  mem_storef(d + FH_ANIM_ARG, -1.0f);
  in.real(d + FH_ANIM_ARG);
  return in.result();
}
GUEST_FUNCTION(cah_read_fields, 0x2bb580, 0x2d2a60)

u32 cah_get_descriptor(GuestContext&, u32) { return CAH_DESCRIPTOR; }
GUEST_FUNCTION(cah_get_descriptor, 0x2bb640)

}  // namespace guest
