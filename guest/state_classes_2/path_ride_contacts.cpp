// The path ride's contact strikes: the held object's release, then, once the ride has settled, a
// sphere swept along the object's movement of the frame; every object it touched is struck with
// one HitRecord per frame, and the contact effects play at most every half second.
#include <algorithm>

#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/state_classes_2/path_ride_support.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {

// The spawn table's membership test (guest/script_types_2).
u32 spawntab_contains(GuestContext& c, u32 object);

using namespace state_classes_2;

namespace prh_contacts_detail {

constexpr u32 PRH_CLASS_LARGE_OBJECT = 0x36e900;
constexpr f32 PRH_STRIKE_RADIUS_SQ = 64.0f;
constexpr u32 PRH_TRI_INCLUDE_ALL = 0xffffffff;

// The effects' vibration: motor, strength and duration of the slow mode 2 and the others.
struct PrhPulse {
  u32 motor;
  f32 strength, duration;
};
constexpr PrhPulse PRH_STRIKE_PULSE_SLOW{1, 0.3f, 0.3f}, PRH_STRIKE_PULSE{0, 0.5f, 0.75f};

// The held object is let go once it leaves the spawn table or its hold time has run out.
void prh_release_held(GuestContext& c, u32 d, f32 dt) {
  const u32 held = mem_load32(d + PRH_HELD);
  if (held != 0 && spawntab_contains(c, held) == 0) mem_store32(d + PRH_HELD, 0);
  const f32 hold = mem_loadf(d + PRH_HOLD_TIME);
  if (hold > 0.0f) mem_storef(d + PRH_HOLD_TIME, fpu_sub(hold, dt));
  const u32 still = mem_load32(d + PRH_HELD);
  if (still != 0 && !(mem_loadf(d + PRH_HOLD_TIME) > 0.0f)) {
    handlers::lobj_op(c, still, PRH_OBJ_OP_RELEASE);
    mem_store32(d + PRH_HELD, 0);
  }
}

// The record of this frame's strikes: its kind and amount from the data-table record of the
// speed mode (none outside modes 0 to 3).
void prh_build_hit(GuestContext& c, u32 d, u32 o, u32 hit) {
  for (u32 k = 0; k < HITR_BYTES; k += 4) mem_store32(hit + k, 0);
  mem_store32(hit + HITR_VTABLE, HITR_VTABLE_ADDRESS);
  mem_store16(hit + HITR_CODE, HITR_CODE_CONTACT);
  mem_store16(hit + HITR_SIZE, HITR_BYTES);
  mem_store32(hit + HITR_SOURCE, o);
  const u32 def = mem_load32(d + PRH_DEF);
  s32 id = -1;
  switch (s32(mem_load32(d + PRH_MODE))) {
    case PRH_MODE_NORMAL: id = s32(lobj_def_record_word(def, PRH_LDEF_HIT_NORMAL)); break;
    case PRH_MODE_SLOW1:
    case PRH_MODE_SLOW2: id = s32(lobj_def_record_word(def, PRH_LDEF_HIT_SLOW)); break;
    case PRH_MODE_BOOST: id = s32(lobj_def_record_word(def, PRH_LDEF_HIT_BOOST)); break;
    default: break;
  }
  const u32 rec = id != -1 ? table_find(c, PRH_HIT_TABLE, id) : 0;
  mem_store32(hit + HITR_DEF, rec);
  mem_store32(hit + HITR_KIND, rec == 0 ? HITR_KIND_DEFAULT : mem_load32(rec + PRH_HITDEF_KIND));
  mem_store32(hit + HITR_AMOUNT, rec == 0 ? 0 : mem_load32(rec + PRH_HITDEF_AMOUNT));
}

bool prh_answers_events(u32 large) {
  const u32 def = mem_load32(large + state_handlers::LOBJ_DEF);
  return def != 0 && mem_load8(def + PRH_STRUCK_LDEF_EVENTS) != 0;
}

}  // namespace prh_contacts_detail

using namespace prh_contacts_detail;

void prh_strike(GuestContext& c, u32 handler, u32 runner, u32 offsets, f32 dt) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return;
  prh_release_held(c, d, dt);
  if (mem_load8(d + PRH_SETTLED) == 0) return;

  GuestFrame frame(c, 16 + CQ_BYTES + 48);
  const u32 p = frame.at(0), q = frame.at(16), hit = frame.at(16 + CQ_BYTES);
  prh_object_position(c, p, handler, runner, offsets);
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(q + k, 0);
  const PrhVec start = prh_load(d + PRH_LAST_POS), end = prh_load(p);
  prh_store(q + CQ_START, start);
  prh_store(q + CQ_END, end);
  PrhVec dir = prh_sub(end, start);
  dir[3] = 0.0f;
  prh_store(q + CQ_DIR, dir);
  for (u32 k : {CQ_RADIUS, CQ_RADIUS_H, CQ_RADIUS_V}) mem_storef(q + k, PRH_STRIKE_RADIUS);
  mem_store32(q + CQ_BODY_INCLUDE, PRH_STRIKE_BODY_INCLUDE);
  mem_store32(q + CQ_BODY_EXCLUDE, PRH_STRIKE_BODY_EXCLUDE);
  mem_store32(q + CQ_TRI_INCLUDE, PRH_TRI_INCLUDE_ALL);
  mem_storef(q + CQ_RADIUS_SQ, PRH_STRIKE_RADIUS_SQ);
  coll_query_nearest_init(c, 0u, q);
  if (mem_load32(q + CQ_HIT) == 0) return;

  prh_build_hit(c, d, o, hit);
  const u32 count = std::min(mem_load32(q + CQ_TOUCH_COUNT), u32(CQ_TOUCH_LIMIT));
  auto owner = [&](u32 i) { return mem_load32(mem_load32(q + CQ_TOUCH_BODIES + 4 * i) + 4); };

  // The effects, at most every half second; mode 2 has its own.
  if (prh_effects_due(d)) {
    const bool slow2 = s32(mem_load32(d + PRH_MODE)) == PRH_MODE_SLOW2;
    const PrhPulse pulse = slow2 ? PRH_STRIKE_PULSE_SLOW : PRH_STRIKE_PULSE;
    prh_rumble(c, handler, runner, pulse.motor, pulse.strength, pulse.duration);
    if (!slow2) handlers::lobj_op(c, o, PRH_OBJ_OP_SIGNAL, PRH_SIGNAL_IMPACT);
    for (u32 i = 0; i < count; ++i) {
      const u32 ow = owner(i);
      if (ow == 0 || !obj_is_kind_of(c, ow, PRH_CLASS_LARGE_OBJECT)) {
        prh_event_call(c, o, PRH_EVENT_WORD_OTHER);
      } else if (prh_answers_events(ow)) {
        prh_event_call(c, o, slow2 ? PRH_EVENT_WORD_OTHER : PRH_EVENT_WORD_LARGE);
      }
    }
  }

  // Every struck object that qualifies gets the record; a living large object also learns on
  // which side of its heading line the rider is (the bit stays for the rest of the frame).
  for (u32 i = 0; i < count; ++i) {
    const u32 ow = owner(i);
    if (ow == 0) continue;
    if (!obj_is_kind_of(c, ow, PRH_CLASS_LARGE_OBJECT)) {
      if (obj_is_kind_of(c, ow, CLASS_GAME_OBJECT))
        st06_queue_message(c, o, ow, hit);
      continue;
    }
    if (spawntab_contains(c, ow) == 0 || !(s32(mem_load32(ow + PRH_STRUCK_HEALTH)) > 0) ||
        ow == mem_load32(d + PRH_HELD))
      continue;
    if (!obj_is_kind_of(c, ow, CLASS_GAME_OBJECT)) continue;
    const f32 h = mem_loadf(ow + state_handlers::LOBJ_HEADING);
    const f32 sx = math_sin_approx(h), sy = fpu_neg(math_sin_approx(fpu_add(h, MATH_HALF_PI)));
    GuestFrame at(c, 16);
    prh_object_position(c, at.at(0), handler, runner, offsets);
    const f32 dx = fpu_sub(mem_loadf(at.at(0)), mem_loadf(ow + state_handlers::LOBJ_POSITION));
    const f32 dy = fpu_sub(mem_loadf(at.at(0) + 4), mem_loadf(ow + state_handlers::LOBJ_POSITION + 4));
    if (fpu_add(fpu_mul(sx, dx), fpu_mul(sy, dy)) < 0.0f)
      mem_store32(hit + HITR_KIND, mem_load32(hit + HITR_KIND) | HITR_KIND_BEHIND);
    st06_queue_message(c, o, ow, hit);
  }
}
GUEST_FUNCTION(prh_strike, 0x2b0640)

}  // namespace guest
