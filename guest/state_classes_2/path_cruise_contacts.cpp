// The path cruise's two contact tests, both a sphere of radius 8 swept from where the object was
// last placed to where the current offsets place it. The bump test meets the world's surfaces:
// at most every half second the rider reacts, an effect starts at the contact and the pads
// vibrate. The strike test meets objects: the rider reacts, every struck game object gets a
// HitRecord (marked when the rider comes from behind it) and the pads vibrate. The slow mode 2
// reacts more softly, vibrates motor 1 and strikes harder.
#include <algorithm>

#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_classes_2/path_cruise.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {

using namespace state_classes_2;

namespace pch_contacts_detail {

constexpr f32 PCH_SWEEP_RADIUS = 8.0f, PCH_SWEEP_RADIUS_SQ = 64.0f, PCH_BUMP_PERIOD = 0.5f;
constexpr s32 PCH_MODE_SOFT = 2;
constexpr u32 PCH_REACT_PUSH = 100;

// The reaction and vibration of the speed mode.
struct PchReaction {
  u32 push, motor;
  f32 strength, duration;
  bool signal;
  u32 amount;
};
constexpr PchReaction PCH_REACT_SOFT{0, 1, 0.5f, 0.3f, false, PCH_AMOUNT_SLOW2};
constexpr PchReaction PCH_REACT_HARD{PCH_REACT_PUSH, 0, 1.0f, 0.5f, true, PCH_AMOUNT};

const PchReaction& pch_reaction(u32 d) {
  return s32(mem_load32(d + PCH_MODE)) == PCH_MODE_SOFT ? PCH_REACT_SOFT : PCH_REACT_HARD;
}
void pch_react(GuestContext& c, u32 o, const PchReaction& r) {
  handlers::lobj_op(c, o, PRH_OBJ_OP_EVENT_CALL, 0u, 0u, r.push, 0u);
  if (r.signal) handlers::lobj_op(c, o, PRH_OBJ_OP_SIGNAL, PRH_SIGNAL_IMPACT);
}
void pch_vibrate(GuestContext& c, u32 o, const PchReaction& r) {
  const u32 partner = mem_load32(o + PRH_OBJ_PARTNER);
  for (u32 who : {o, partner}) {
    if (who == 0) continue;
    const s32 pad = registry_word8_by_object(c, who);
    if (pad >= 0) rumble_start(c, u32(pad), r.motor, r.strength, r.duration);
  }
}

// The sweep from the last placed position to the position for `offsets`.
void pch_sweep(GuestContext& c, u32 handler, u32 runner, u32 offsets, u32 q) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(q + k, 0);
  pch_object_position(c, q + CQ_END, handler, runner, offsets);
  const PrhVec start = prh_load(d + PCH_LAST_POS), end = prh_load(q + CQ_END);
  prh_store(q + CQ_START, start);
  PrhVec dir = prh_sub(end, start);
  dir[3] = 0.0f;
  prh_store(q + CQ_DIR, dir);
  for (u32 k : {CQ_RADIUS, CQ_RADIUS_H, CQ_RADIUS_V}) mem_storef(q + k, PCH_SWEEP_RADIUS);
}

}  // namespace pch_contacts_detail

using namespace pch_contacts_detail;

void pch_strike(GuestContext& c, u32 handler, u32 runner, u32 offsets, f32) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return;
  GuestFrame frame(c, CQ_BYTES + HITR_BYTES + 16);
  const u32 q = frame.at(0), hit = frame.at(CQ_BYTES), at = frame.at(CQ_BYTES + HITR_BYTES);
  pch_sweep(c, handler, runner, offsets, q);
  const u32 partner = mem_load32(o + PRH_OBJ_PARTNER);
  mem_store32(q + CQ_EXCLUDE_A, mem_load32(o + PCH_OBJ_QUERY_WORD));
  mem_store32(q + CQ_EXCLUDE_B, partner != 0 ? mem_load32(partner + PCH_OBJ_QUERY_WORD) : 0);
  mem_store32(q + CQ_BODY_INCLUDE, PCH_STRIKE_BODY_INCLUDE);
  mem_store32(q + CQ_TRI_INCLUDE, 0xffffffff);
  mem_storef(q + CQ_RADIUS_SQ, PCH_SWEEP_RADIUS_SQ);
  coll_query_nearest_init(c, 0u, q);
  if (mem_load32(q + CQ_HIT) == 0) return;

  for (u32 k = 0; k < HITR_BYTES; k += 4) mem_store32(hit + k, 0);
  mem_store32(hit + HITR_VTABLE, HITR_VTABLE_ADDRESS);
  mem_store16(hit + HITR_CODE, HITR_CODE_CONTACT);
  mem_store16(hit + HITR_SIZE, HITR_BYTES);
  mem_store32(hit + HITR_SOURCE, o);
  const PchReaction& r = pch_reaction(d);
  pch_react(c, o, r);
  mem_store32(hit + HITR_AMOUNT, r.amount);
  // The query keeps at most eight bodies.
  const u32 count = std::min(mem_load32(q + CQ_TOUCH_COUNT), u32(CQ_TOUCH_LIMIT));
  for (u32 i = 0; i < count; ++i) {
    const u32 g = mem_load32(mem_load32(q + CQ_TOUCH_BODIES + 4 * i) + 4);
    if (g == 0 || !obj_is_kind_of(c, g, CLASS_GAME_OBJECT)) continue;
    mem_store32(hit + HITR_KIND, HITR_KIND_DEFAULT);
    const f32 h = mem_loadf(g + state_handlers::LOBJ_HEADING);
    const f32 fx = math_sin_approx(h), fy = fpu_neg(math_sin_approx(fpu_add(h, MATH_HALF_PI)));
    pch_object_position(c, at, handler, runner, offsets);
    const f32 dx = fpu_sub(mem_loadf(at), mem_loadf(g + state_handlers::LOBJ_POSITION));
    const f32 dy = fpu_sub(mem_loadf(at + 4), mem_loadf(g + state_handlers::LOBJ_POSITION + 4));
    if (fpu_add(fpu_mul(fx, dx), fpu_mul(fy, dy)) < 0.0f)
      mem_store32(hit + HITR_KIND, HITR_KIND_DEFAULT | HITR_KIND_BEHIND);
    obj_vcall<void>(c, g, PCH_STRUCK_OP_MESSAGE, hit);
  }
  pch_vibrate(c, o, r);
}
GUEST_FUNCTION(pch_strike, 0x2ca070)

void pch_bump(GuestContext& c, u32 handler, u32 runner, u32 offsets, u32, u32, f32) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return;
  GuestFrame frame(c, CQ_BYTES + 16);
  const u32 q = frame.at(0), point = frame.at(CQ_BYTES);
  pch_sweep(c, handler, runner, offsets, q);
  mem_store32(q + CQ_TRI_INCLUDE, PCH_BUMP_TRI_INCLUDE);
  coll_query_ellipsoid(c, q);
  if (mem_load32(q + CQ_HIT) == 0 || mem_load32(q + CQ_TRI) == 0) return;
  const f32 now = mem_loadf(PRH_CLOCK_TIME);
  if (mem_loadf(d + PCH_BUMP_TIME) > now) return;  // still cooling down
  mem_storef(d + PCH_BUMP_TIME, fpu_add(now, PCH_BUMP_PERIOD));
  const PchReaction& r = pch_reaction(d);
  pch_react(c, o, r);
  prh_store(point, prh_add(prh_load(q + CQ_START), prh_scale(prh_load(q + CQ_DIR), mem_loadf(q + CQ_T))));
  handle_create(c, s32(PCH_BUMP_EFFECT), point, o + PCH_OBJ_ROTATION,
                mem_load32(o + PCH_OBJ_EFFECT_WORD), 0, -1.0f);
  pch_vibrate(c, o, r);
}
GUEST_FUNCTION(pch_bump, 0x2ca650)

}  // namespace guest
