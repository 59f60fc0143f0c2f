// The behaviour set of a large object: the per-frame perception step with its alert and
// target-relation events, the world probes its handlers run (handlers of the game's probe class
// that the run-time builds from the engine configuration), and the neighbour scan that tells the
// object on which sides other large objects stand close to it.
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_behaviour.h"

#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/small_systems.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/config_values.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "runtime/core/bindings.h"
#include "runtime/core/calls.h"
#include "runtime/host/diag.h"

namespace guest {
namespace {

using namespace coll_vec;

// LargeObject fields of the perception step.
constexpr u32 BH_HEADING = 136, BH_SIGHT_RANGE = 1348, BH_CONE_DEGREES = 1352;
constexpr u32 BH_CLOSE_RANGE = 1356, BH_ROW0 = 48, BH_ROW1 = 64;
constexpr u32 BH_COMPONENT_STATE = 8, BH_SLOT_TARGET = 196, BH_SLOT_TARGET_QUERY = 288;
constexpr u8 BH_F494_ALWAYS = 0x08, BH_F488_FLAGGED = 0x20;
constexpr u32 BH_ALERTED = 0x1, BH_CALM = 0x2;
// Definition record fields.
constexpr u32 BHDEF_KIND = 40, BHDEF_RADIUS = 136, BHDEF_HEIGHT = 144, BHDEF_PROBE_LONG = 156;
constexpr u32 BHDEF_PROBE_SHORT = 160, BHDEF_RANGE_192 = 192, BHDEF_RANGE_196 = 196;
constexpr u32 BHDEF_RANGE_200 = 200, BHDEF_FRONT_DEGREES = 244, BHDEF_REAR_DEGREES = 248;
constexpr u32 BHDEF_HEIGHT_LIMIT = 332, BHDEF_FLAG = 336, BHDEF_SCAN_EXTRA = 484;
constexpr f32 BH_DEG_TO_RAD = 0.0174532924f;  // 0x3c8efa35
constexpr f32 BH_FACING_LIMIT = 0.707f;        // 0x3f34fdf4
constexpr f32 BH_PROBE_REACH = 7.0f, BH_PROBE_REACH_SHORT = 1.0f;
// The neighbour scan's body selection.
constexpr u32 BH_SCAN_MASK = 5;
// A list of large objects is walked at most this far (a damaged link cannot hold the frame).
constexpr u32 BH_LIST_LIMIT = 4096;
// The neighbour scan interval while the game's own is not located: the value with which the
// scan runs every frame.
constexpr f32 BH_SCAN_INTERVAL_UNLOCATED = 0.0f;

void post(GuestContext& c, u32 o, u32 code) { obj_vcall<void>(c, o, LO_SLOT_RAISE, code); }

f32 def_f32(u32 def, u32 field) { return def != 0 ? mem_loadf(def + field) : 0.0f; }

// The record of behaviour i, 0 when its block or the record is missing.
u32 record_at(u32 set, u32 i) {
  const u32 block = mem_load32(set + BSET_RECORDS);
  return block != 0 ? mem_load32(block + 4 * i) : 0;
}

// The cosine of an angle in degrees, by the game's sine polynomial at pi/2 + the angle.
f32 cos_degrees(f32 degrees) { return math_cos_approx(fpu_mul(degrees, BH_DEG_TO_RAD)); }

// The values of the probe handler of index i: four integers, the three flags 0 or 1.
CfgValues probe_values(GuestContext& c, u32 i) {
  CfgValues v = config_read(c, LOBJ_PROBE_VARS[i], CFG_INTEGER, 4, 4);
  for (u32 k = 1; k < 4 && v.given(); ++k)
    if (v.integer(k) != 0 && v.integer(k) != 1) v.refuse("gives a flag that is neither 0 nor 1");
  return v;
}

// The word the probe handlers' class holds as its run operation.
u32 probe_run_word() { return mem_load32(LOBJ_PROBE_CLASS + BHANDLER_SLOT_RUN); }

// The table of the four handlers, each index's probe handler of the game's class where the
// configuration gives it; none while the class's run operation is no translated function (a
// handler the step would call into nothing).
void build_handlers(GuestContext& c) {
  static_assert(BHANDLERS_OBJECTS + BSET_BEHAVIOURS * BHANDLER_OBJECT_BYTES <= owned::BEHAVIOUR_HANDLERS_END);
  const bool runs = guest_function_exists(probe_run_word());
  for (u32 i = 0; i < BSET_BEHAVIOURS; ++i) {
    const CfgValues v = probe_values(c, i);
    const u32 h = BHANDLERS_OBJECTS + BHANDLER_OBJECT_BYTES * i;
    const bool built = runs && v.given();
    mem_store32(BHANDLERS_TABLE + 4 * i, built ? h : 0);
    if (!built) continue;
    mem_store32(h, LOBJ_PROBE_CLASS);
    mem_store32(h + BPROBE_EVENT, u32(v.integer(0)));
    mem_store8(h + BPROBE_ALONG_VELOCITY, u8(v.integer(1)));
    mem_store8(h + BPROBE_NO_OFFSET, u8(v.integer(2)));
    mem_store8(h + BPROBE_SHORT, u8(v.integer(3)));
  }
  mem_store32(BHANDLERS_BUILT, 1);
}

}  // namespace

void lobj_parts_clear148(GuestContext&, u32 set) {
  for (u32 i = 0; i < BSET_BEHAVIOURS; ++i)
    if (const u32 r = record_at(set, i)) mem_store32(r + BREC_HIT, 0);
}
GUEST_FUNCTION(lobj_parts_clear148, 0x17c150)

void lobj_behaviours_run(GuestContext& c, u32 set) {
  const u32 owner = mem_load32(set + BSET_OWNER), mask = mem_load32(set + BSET_ENABLE);
  if (mem_load32(BHANDLERS_BUILT) == 0) build_handlers(c);
  u32 idle = 0;
  for (u32 i = 0; i < BSET_BEHAVIOURS; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    const u32 handler = mem_load32(BHANDLERS_TABLE + 4 * i), record = record_at(set, i);
    if (handler == 0) {
      idle |= 1u << i;
      continue;
    }
    // A record whose allocation failed is passed over.
    if (record != 0) cxx_vcall<void>(c, handler, BHANDLER_SLOT_RUN, owner, record);
  }
  static host::DiagLimit limit(1);
  if (idle != 0 && limit.take()) {
    u32 first = 0;
    while ((idle & (1u << first)) == 0) ++first;
    // A handler whose values are given was left out for its class.
    const CfgValues why = probe_values(c, first);
    if (why.given())
      host::diag("[lobj] perception probe handler %u not built: the run operation of its class %08x (slot +%u, "
                 "%08x) is no translated function: behaviours %x of %08x run nothing\n",
                 first, LOBJ_PROBE_CLASS, BHANDLER_SLOT_RUN, probe_run_word(), idle, owner);
    else
      host::diag("[lobj] perception probe handler %u %s: behaviours %x of %08x run nothing\n", first, why.said,
                 idle, owner);
  }
  const u32 model = mem_load32(owner + LO_MODEL);
  if (mo_vcall<u32>(c, model, LO_MODEL_SLOT_MODE) == LO_MODE_MOVING) post(c, owner, LOEV_MODEL_STATE);
}

void lobj_behaviours_update(GuestContext& c, u32 set, f32 dt) {
  lobj_alert_update(c, set, dt);
  lobj_behaviours_run(c, set);
  if (registry_active_by_object(c, mem_load32(set + BSET_OWNER)) == 0) lobj_neighbour_scan(c, set, dt);
}
GUEST_FUNCTION(lobj_behaviours_update, 0x17be40)

void behaviour_probe_run(GuestContext& c, u32 handler, u32 owner, u32 record) {
  const u32 def = mem_load32(owner + LO_DEFINITION);
  if (def == 0) return;
  GuestFrame frame(c, 64);
  const u32 r = frame.at(0);
  mat4_identity(c, r);
  mat4_rotate_z(c, r, mem_loadf(owner + BH_HEADING));
  const bool no_offset = mem_load8(handler + BPROBE_NO_OFFSET) != 0;
  const bool is_short = mem_load8(handler + BPROBE_SHORT) != 0;
  V3 offset{0.0f, 0.0f, 0.0f};
  if (!no_offset) offset = {0.0f, -1.0f, is_short ? BH_PROBE_REACH_SHORT : BH_PROBE_REACH};
  mem_storef(record + BREC_SPAN, no_offset ? 1.0f : 0.0f);
  mem_store32(record + BREC_HIT, 0);
  for (u32 k = 0; k < 16; k += 4) {
    mem_store32(record + BREC_START + k, mem_load32(owner + LO_POSITION + k));
    mem_store32(record + BREC_OFFSET + k, mem_load32(r + 48 + k));
    mem_store32(record + BREC_END + k, mem_load32(owner + LO_POSITION + k));
  }
  store(record + BREC_END, add(load(owner + LO_POSITION), rotate(offset, r)));
  mem_store32(record + BREC_MASK, 0);
  mem_store32(record + BREC_WORD80, u32(-1));
  f32 reach;
  if (mem_load8(handler + BPROBE_ALONG_VELOCITY) != 0) {
    store(record + BREC_DIRECTION, unit(load(owner + LO_VELOCITY)));
    reach = mem_loadf(def + BHDEF_PROBE_LONG);
  } else {
    store(record + BREC_DIRECTION, rotate({0.0f, -1.0f, 0.0f}, r));
    reach = mem_loadf(def + (is_short ? BHDEF_PROBE_LONG : BHDEF_PROBE_SHORT));
  }
  mem_storef(record + BREC_RADIUS, reach);
  coll_query_items(c, record);
  if (mem_load32(record + BREC_HIT) == 0) listmod_apply_vec(c, record);
  if (mem_load32(record + BREC_HIT) == 0) return;
  const bool counted = coll_rec_count_positive(c, mem_load32(record + BREC_RESULT)) != 0;
  post(c, owner, counted ? LOEV_PROBE_FLAGGED : mem_load32(handler + BPROBE_EVENT));
}
// The probe class's run operation, by the word its table holds: the class's only objects are
// the game's probe handler records, so the slot is the probe's own, shared with no other class.
GUEST_SLOT(behaviour_probe_run, LOBJ_PROBE_CLASS, BHANDLER_SLOT_RUN);

void lobj_alert_update(GuestContext& c, u32 set, f32) {
  const u32 o = mem_load32(set + BSET_OWNER);
  if (o == 0) return;
  const u32 def = mem_load32(o + LO_DEFINITION), component = mem_load32(o + LO_COMPONENT);
  if (def == 0 || component == 0) return;
  bool alert = false;
  const u32 link = mem_load32(o + LO_TARGET_LINK);
  const u32 t = link != 0 ? objkind_pair_relation(c, link) : 0;
  const f32 sight = mem_loadf(o + BH_SIGHT_RANGE);
  if (t != 0 && sight > length(sub(load(t + LO_POSITION), load(o + LO_POSITION)))) {
    post(c, o, LOEV_ALERT);
    alert = true;
  }
  const f32 heading = mem_loadf(o + BH_HEADING);
  const f32 cone = fpu_mul(mem_loadf(o + BH_CONE_DEGREES), BH_DEG_TO_RAD);
  u32 x = mem_load32(LOBJL_NEAR_HEAD);
  for (u32 n = 0; x != 0 && n < BH_LIST_LIMIT; ++n, x = mem_load32(x + LO_PENDING_LINK)) {
    if (x == o) continue;
    if (lobj_point_in_cone(c, x, o + LO_POSITION, heading, sight, sight, cone) != 0 &&
        obj_side_pair_test(c, x, o) == 0)
      alert = true;
  }
  if (obj_vcall<u32>(c, o, BH_SLOT_TARGET) != 0)
    lobj_target_relation_events(c, set, def, obj_vcall<u32>(c, o, BH_SLOT_TARGET));
  const u32 req = mem_load32(o + LO_SCRIPT_FLAGS_REQ), done = mem_load32(o + LO_SCRIPT_FLAGS_DONE);
  if (alert) {
    mem_store32(o + LO_SCRIPT_FLAGS_REQ, req | BH_ALERTED);
    mem_store32(o + LO_SCRIPT_FLAGS_DONE, done & ~BH_CALM);
  } else {
    mem_store32(o + LO_SCRIPT_FLAGS_DONE, done & ~BH_ALERTED);
    mem_store32(o + LO_SCRIPT_FLAGS_REQ, req | BH_CALM);
  }
  if (alert && t != 0) mem_store32(o + LO_WORD2316, st18_find_zone(c, o, t));
  const u32 now = mem_load32(o + LO_COMPONENT);
  const bool quiet = (mem_load8(o + LO_F494) & BH_F494_ALWAYS) == 0 &&
                     (now == 0 || mem_load32(now + BH_COMPONENT_STATE) == 0);
  if (!quiet) post(c, o, LOEV_PERCEIVING);
}
GUEST_FUNCTION(lobj_alert_update, 0x17bba0)

void lobj_target_relation_events(GuestContext& c, u32 set, u32 def, u32 target) {
  if (target == 0) return;
  const u32 o = mem_load32(set + BSET_OWNER);
  const f32 r_own = def_f32(def, BHDEF_RADIUS);
  f32 r_target = 0.0f;
  const bool large = obj_is_kind_of(c, target, LO_CLASS);
  const u32 tdef = large ? mem_load32(target + LO_DEFINITION) : 0;
  if (large) {
    if (lobj_is_alive(c, target) == 0) return;
    if (obj_vcall<u32>(c, target, LO_SLOT_IS_ENABLED) == 0) return;
    r_target = def_f32(tdef, BHDEF_RADIUS);
  }
  const V3 to_target = sub(load(target + LO_POSITION), load(o + LO_POSITION));
  const f32 gap = fpu_sub(length(to_target), fpu_add(r_own, r_target));
  const f32 dz = fpu_sub(mem_loadf(target + LO_POSITION + 8), mem_loadf(o + LO_POSITION + 8));
  if (dz < def_f32(def, BHDEF_HEIGHT_LIMIT)) {
    if (def_f32(def, BHDEF_RANGE_196) > gap) post(c, o, LOEV_RANGE_196);
    if (def_f32(def, BHDEF_RANGE_200) > gap) post(c, o, LOEV_RANGE_200);
    if (def_f32(def, BHDEF_RANGE_192) > gap) post(c, o, LOEV_RANGE_192);
  }
  if (mem_loadf(o + BH_CLOSE_RANGE) > gap) post(c, o, LOEV_CLOSE);
  if (large) {
    if (obj_side_pair_test(c, o, target) != 0) post(c, o, LOEV_SIDE_PAIR);
    if ((mem_load8(target + LO_F488) & BH_F488_FLAGGED) != 0) post(c, o, LOEV_FLAG_BIT5);
    if (obj_vcall<u32>(c, target, BH_SLOT_TARGET_QUERY) != 0)
      post(c, o, LOEV_TARGET_QUERY);
    if (tdef != 0) {
      const s32 kind = s32(mem_load32(tdef + BHDEF_KIND));
      if (kind == 1)
        post(c, o, LOEV_KIND_1);
      else if (kind == 2)
        post(c, o, LOEV_KIND_2);
      if (mem_load32(tdef + BHDEF_FLAG) != 0) post(c, o, LOEV_DEF_FLAG);
    }
    if (obj_is_kind_of(c, target, LOBJ_VARIANT_CLASS)) post(c, o, LOEV_VARIANT);
  }
  // Where the target lies in the owner's field of view (planar directions).
  const V3 facing = neg(load(o + BH_ROW1));
  const f32 inv = fpu_div(1.0f, fpu_sqrt(dot_xy(to_target, to_target)));
  const V3 d{fpu_mul(to_target.x, inv), fpu_mul(to_target.y, inv), to_target.z};
  const f32 cf = dot_xy(facing, d);
  const f32 front = cos_degrees(def_f32(def, BHDEF_FRONT_DEGREES));
  const f32 rear = cos_degrees(def_f32(def, BHDEF_REAR_DEGREES));
  if (front < cf)
    post(c, o, LOEV_FRONT_CONE);
  else if (fpu_neg(rear) > cf)
    post(c, o, LOEV_REAR_CONE);
  else
    post(c, o, fpu_sub(fpu_mul(d.x, facing.y), fpu_mul(d.y, facing.x)) <= 0.0f ? LOEV_SIDE_RIGHT
                                                                               : LOEV_SIDE_LEFT);
  // Where the owner stands relative to the target's facing.
  const V3 e = neg(d);
  const f32 c2 = dot_xy(neg(load(target + BH_ROW1)), e);
  if (c2 < -BH_FACING_LIMIT)
    post(c, o, LOEV_BEHIND_TARGET);
  else if (c2 < BH_FACING_LIMIT)
    post(c, o, LOEV_BESIDE_TARGET);
  if (c2 < 0.0f) post(c, o, LOEV_TARGET_REAR_HALF);
  if (dot_xy(neg(load(target + BH_ROW0)), e) < 0.0f) post(c, o, LOEV_TARGET_X_SIDE);
}

void lobj_neighbour_scan(GuestContext& c, u32 set, f32 dt) {
  const u32 o = mem_load32(set + BSET_OWNER), flags = set + BSET_SIDE_FLAGS;
  const f32 timer = fpu_sub(mem_loadf(set + BSET_SCAN_TIMER), dt);
  mem_storef(set + BSET_SCAN_TIMER, timer);
  const u32 def = mem_load32(o + LO_DEFINITION);
  if (!(timer > 0.0f) && def != 0) {
    static host::DiagLimit limit(1);
    if (limit.take())
      host::diag("[lobj] neighbour scan interval not located: neighbours are scanned every frame\n");
    mem_storef(set + BSET_SCAN_TIMER, fpu_mul(math_random_float(c), BH_SCAN_INTERVAL_UNLOCATED));
    mem_store32(flags, 0);
    GuestFrame frame(c, BSCAN_BYTES + 64);
    const u32 q = frame.at(0), inverse = frame.at(BSCAN_BYTES);
    for (u32 k = 0; k < 16; k += 4) mem_store32(q + BSCAN_POINT + k, mem_load32(o + LO_POSITION + k));
    const f32 radius = mem_loadf(def + BHDEF_RADIUS);
    mem_storef(q + BSCAN_RADIUS, fpu_add(radius, mem_loadf(def + BHDEF_SCAN_EXTRA)));
    mem_storef(q + BSCAN_HEIGHT, fpu_mul(2.0f, mem_loadf(def + BHDEF_HEIGHT)));
    mem_store32(q + BSCAN_MASK, BH_SCAN_MASK);
    if (pool384_collect_halfheight(c, LO_POOL384, q) != 0) {
      const u32 count = mem_load32(q + BSCAN_COUNT);
      for (u32 i = 0; i < count && i < BSCAN_MAX; ++i) {
        const u32 x = mem_load32(q + BSCAN_OWNERS + 4 * i);
        if (x == o || !obj_is_kind_of(c, x, LO_CLASS)) continue;
        const f32 reach = fpu_add(radius, def_f32(mem_load32(x + LO_DEFINITION), BHDEF_RADIUS));
        for (u32 k = 0; k < 64; k += 4) mem_store32(inverse + k, mem_load32(o + LO_MATRIX + k));
        mat4_invert_rigid(c, inverse);
        const V3 local = transform(load(x + LO_POSITION), inverse);
        if (reach > std::fabs(local.y)) mem_store8(flags + (local.x > 0.0f ? 0 : 1), 1);
        if (reach > std::fabs(local.x)) mem_store8(flags + (local.y > 0.0f ? 3 : 2), 1);
      }
    }
  }
  for (u32 k = 0; k < 4; ++k)
    if (mem_load8(flags + k) != 0) post(c, o, LOEV_NEIGHBOUR_FIRST + k);
}

}  // namespace guest
