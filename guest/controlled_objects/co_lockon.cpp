// The controlled object's lock-on: the two per-frame drivers (first eligible candidate, nearest
// on screen) with the second stick's switch and the highlight's pulse, the target a class names,
// the aim at the chosen target and its stop, and the choices among the candidates (nearest, the
// extra list's order, the switch in a direction).
#include <cfloat>
#include <utility>

#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/co_targeting.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_steering.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/config_values.h"
#include "guest/world/world_collision.h"
#include "runtime/core/owned_memory.h"

namespace guest {

namespace co_lockon_detail {

using coll_vec::V3;

u32 col_vslot(u32 o, u32 slot) { return cxx_vslot(o, slot, GOBJ_VTABLE); }
u32 col_accepts(GuestContext& c, u32 o, u32 other) {
  return obj_vcall<u32>(c, o, COB_SLOT_ACCEPT, other);
}
void col_post(GuestContext& c, u32 o, u32 code) { obj_vcall<void>(c, o, COB_SLOT_POST_EVENT, code); }
// Gives 0 both for an object without a link and for a link that holds no target, so callers need
// only one test.
u32 col_link_target(u32 o) {
  const u32 link = mem_load32(o + COB_TARGET_LINK);
  return link != 0 ? mem_load32(link + OKQ_TARGET) : 0;
}
// Without a link nothing is stored. A target of 0 is still passed on, which is how the drivers
// hand over "no target".
void col_link_set(GuestContext& c, u32 o, u32 target, u8 lock) {
  if (const u32 link = mem_load32(o + COB_TARGET_LINK)) objkind_force_target(c, link, target, 1, lock);
}
f32 col_range(u32 o) { return mem_loadf(o + COB_SECTOR_SIZE); }
f32 col_angle(u32 o) { return lobj_def_f32(o, COB_DEF_SECTOR_ANGLE); }  // 0 without a definition
bool col_has_side(GuestContext& c, u32 t) { return obj_find_component(c, t, COB_COMPONENT_SIDE) != 0; }

// A list's count held to its capacity.
s32 col_count(u32 list, s32 capacity) {
  const s32 n = s32(mem_load32(list + CAND_COUNT));
  return n < 0 ? 0 : (n > capacity ? capacity : n);
}
u32 col_key(u32 list, s32 i) { return mem_load32(list + CAND_ENTRIES + CAND_ENTRY_BYTES * u32(i) + CANDE_KEY); }
// The count is read from memory on each call, so the loops that use it in their condition follow
// the list's current length.
s32 col_extra_count(u32 o) { return col_count(o + CO_EXTRA_COUNT, EXTRA_CAPACITY); }
u32 col_extra(u32 o, s32 i) { return mem_load32(o + CO_EXTRA_TARGETS + 4 * u32(i)); }

// 1 / sqrt(x), as the FPU's reciprocal square root gives it (zero stays zero when multiplied).
f32 col_rsqrt(f32 x) { return fpu_div(1.0f, fpu_sqrt(x)); }
V3 col_normalised(V3 v) { return coll_vec::scale(v, col_rsqrt(coll_vec::dot(v, v))); }

// The second stick through the object's input record: the last of its holder chain, else its own.
// The stick counts the re-target timer down; above half, with the timer below 0, it asks for the
// candidate on screen in its direction (x, -y). The target switched to, or 0: none, the one the
// frame has already chosen (`chosen`), or a switch without the configured delay, which is refused
// before anything is asked.
u32 col_stick_switch(GuestContext& c, u32 o, u32 current, u32 chosen, f32 dt) {
  const u32 chain = mem_load32(o + COU_INPUT_CHAIN);
  const u32 record = chain != 0 ? objkind_chain_last(c, chain) : o + COB_PAD_INPUT;
  GuestFrame frame(c, 32);
  const u32 x = frame.at(0), y = frame.at(4), mag = frame.at(8), dir = frame.at(16);
  cobj_get_input2_vec3(c, record, x, y, mag);
  // The timer runs down on each call, whether or not the stick is used, so after a quiet spell the
  // first push can switch at once.
  const f32 timer = fpu_sub(mem_loadf(o + CO_RETARGET_TIMER), dt);
  mem_storef(o + CO_RETARGET_TIMER, timer);
  if (!(mem_loadf(mag) > COU_STICK_SWITCH && timer < 0.0f)) return 0;
  // The delay is read before cobj_switch_target because that call rewrites CO_LOCKON_INDEX. A
  // refusal here therefore leaves the lock-on as it was.
  f32 delay = 0.0f;
  if (!cobj_retarget_delay(c, delay)) return 0;
  const f32 sx = mem_loadf(x), sy = fpu_neg(mem_loadf(y));
  // The direction is made a unit vector because the choice uses it in a cosine. A stick at (0.6,
  // 0.8) has squared length 1.0 and gives (0.6, -0.8).
  const f32 inv = col_rsqrt(fpu_add(fpu_mul(sx, sx), fpu_mul(sy, sy)));
  mem_storef(dir, fpu_mul(sx, inv));
  mem_storef(dir + 4, fpu_mul(sy, inv));
  const u32 s = cobj_switch_target(c, o, current, dir);
  // The timer is left below 0 here, so a stick still held over asks again next frame. Only a
  // switch that is handed back starts the delay.
  if (s == 0 || s == chosen) return 0;
  mem_storef(o + CO_RETARGET_TIMER, delay);
  return s;
}

// The highlight's pulse: the shared level moves by the rate, turning back at 1.0 and at 0.3, and
// gives the highlight colour its grey (b, b, 255, 255 in memory). The start values are taken from
// the configuration the first time; without them the colour is not pulsed.
void col_pulse(GuestContext& c, u32 o, f32 dt) {
  // The level and the rate lie in one global block, not in the object, so each object that pulses
  // in a frame moves the same level on.
  const u32 p = owned::CO_LOCKON_PULSE;
  static_assert(owned::CO_LOCKON_PULSE + COU_PULSE_BYTES <= owned::CO_LOCKON_PULSE_END);
  if (mem_load32(p + COU_PULSE_STARTED) == 0) {
    const CfgValues level =
        config_read_real(c, COU_PULSE_LEVEL_VAR, COU_PULSE_LOW, COU_PULSE_HIGH, "is not within 0.3 to 1.0");
    // The started mark is still 0 on this return and on the one for the rate, so the configuration
    // is read again at the next pulse.
    if (!level.given()) return co_refuse(COM_PULSE, level);
    const CfgValues rate = config_read_real(c, COU_PULSE_RATE_VAR, -FLT_MAX, FLT_MAX, "is not a finite rate");
    if (!rate.given()) return co_refuse(COM_PULSE, rate);
    mem_storef(p + COU_PULSE_LEVEL, level.real(0));
    mem_storef(p + COU_PULSE_RATE, rate.real(0));
    mem_store32(p + COU_PULSE_STARTED, 1);
  }
  // With level 0.95, rate 2.0 and dt 0.05 the sum is 1.05; it is held to 1.0 and the rate becomes
  // -2.0, so the next equal step gives 0.9.
  f32 level = fpu_add(mem_loadf(p + COU_PULSE_LEVEL), fpu_mul(dt, mem_loadf(p + COU_PULSE_RATE)));
  f32 rate = mem_loadf(p + COU_PULSE_RATE);
  if (level > COU_PULSE_HIGH) {
    level = COU_PULSE_HIGH;
    rate = fpu_neg(rate);
  }
  if (level < COU_PULSE_LOW) {
    level = COU_PULSE_LOW;
    rate = fpu_neg(rate);
  }
  mem_storef(p + COU_PULSE_LEVEL, level);
  mem_storef(p + COU_PULSE_RATE, rate);
  // The level stays within 0.3 to 1.0, so b runs from about 76 to 255 and fits one byte; the
  // shifted copy below can't spill into its neighbour. For example, b = 0x80 gives 0xffff8080.
  const u32 b = u32(fpu_cvt_w(fpu_mul(255.0f, level)));
  mem_store32(o + CO_LOCKON_COLOUR, b | b << 8 | 0xffff0000u);
}

// Takes the same range and angle as the sector tests in this file, so gathering and the later
// checks agree on the sector.
void col_gather(GuestContext& c, u32 o, s32 need_sight) {
  cobj_extra_gather(c, o, need_sight, col_range(o), col_angle(o));
}

// The candidates are gathered again when the refresh timer runs out (the variant without sight
// keeps the extra list sorted).
void col_refresh(GuestContext& c, u32 o, f32 dt, s32 need_sight) {
  const f32 refresh = fpu_sub(mem_loadf(o + CO_REFRESH_TIMER), dt);
  mem_storef(o + CO_REFRESH_TIMER, refresh);
  if (refresh > 0.0f) return;
  col_gather(c, o, need_sight);
  // A new gather may change the extra list's order, so it is sorted again. The variant with sight
  // skips this because it scores the candidates itself when it picks.
  if (need_sight == 0) cobj_sort_extra_targets(c, o);
  // The full period is set again and any overrun is dropped.
  mem_storef(o + CO_REFRESH_TIMER, COU_REFRESH_PERIOD);
}

// The candidate's priority: 0 for list 0; an extra candidate's from its definition, else none.
s32 col_priority(GuestContext& c, u32 cand, bool extra) {
  if (!extra) return 0;
  if (!obj_is_kind_of(c, cand, LO_CLASS)) return -1;
  const u32 def = mem_load32(cand + COB_DEFINITION);
  return def != 0 ? s32(mem_load32(def + COU_DEF_PRIORITY)) : -1;
}
// A lower number ranks higher and -1 means no priority: 0 outranks 2, 2 outranks -1, and -1
// outranks nothing.
bool col_outranks(s32 p, s32 b) { return p != -1 && (b == -1 || p < b); }

}  // namespace co_lockon_detail

using namespace co_lockon_detail;

// ---- lock-on ----

u8 cobj_lockon_entry_flag(GuestContext&, u32 o) {
  // The stored index means something only while the lock-on is active in mode 0 or 1, since the
  // mode decides which list it points into. In other states the answer is 0.
  const s32 index = s32(mem_load32(o + CO_LOCKON_INDEX)), mode = s32(mem_load32(o + CO_LOCKON_MODE));
  if (mem_load8(o + CO_LOCKON_ACTIVE) == 0 || index < 0 || (mode != 0 && mode != 1)) return 0;
  const u32 list = mode == 0 ? CO_CAND_LIST0 : CO_CAND_LIST1;
  return mem_load8(o + list + CAND_ENTRIES + CAND_ENTRY_BYTES * u32(index) + CANDE_NO_SIDE);
}

bool cobj_retarget_delay(GuestContext& c, f32& seconds) {
  return co_configured_seconds(c, COU_RETARGET_DELAY_VAR, COM_RETARGET_DELAY, seconds);
}

void cobj_lockon_from_query(GuestContext& c, u32 o, s32 mode) {
  // A query that answers 0 leaves the present aim alone; passing the 0 on to cobj_aim_at would
  // stop it.
  const u32 t = obj_vcall<u32>(c, o, COU_SLOT_QUERY_TARGET, mode);
  if (t != 0) cobj_aim_at(c, o, t, mode, 0);
}

void cobj_lockon_update_cycle(GuestContext& c, u32 o, s32 mode, f32 dt) {
  // While one of these conditions holds, the timers, the link and the aim all stay as the last
  // frame left them.
  if ((mem_load8(o + COU_F489) & COU_F489_NO_LOCKON) != 0 || s32(lobj_get_state_code(c, o)) == COU_STATE_NO_LOCKON ||
      lobj_component_code_is14(c, o) != 0)
    return;
  const u32 t = col_link_target(o);
  // `n` is this frame's choice and `held` the target carried over from the last frame. `held`
  // stays 0 when the lock-on starts, so a first target counts as new for the highlight flag below.
  u32 n = 0, held = 0;
  if (mem_load8(o + CO_LOCKON_ACTIVE) == 0) {
    col_gather(c, o, 0);
    cobj_sort_extra_targets(c, o);
    // dt is added because col_refresh takes it off again later in this same frame, which leaves
    // one whole period.
    mem_storef(o + CO_REFRESH_TIMER, fpu_add(dt, COU_REFRESH_PERIOD));
    n = cobj_pick_from_lists(c, o, mode);
    // The lock-on becomes active even when nothing was picked. The next frame then finds no held
    // target and picks again without restarting.
    mem_store8(o + CO_LOCKON_ACTIVE, 1);
    mem_store32(o + CO_LOCKON_MODE, u32(mode));
    mem_storef(o + CO_AIM_BLEND, 0.0f);
  } else if (s32(mem_load32(o + CO_LOCKON_MODE)) == mode) {
    held = n = t;
    bool ok = false;
    if (t != 0) {
      // Mode 1 keeps its target without a sector test: a set entry flag is enough, or a side
      // component on an LO_CLASS object. The other mode also needs the target inside the sector.
      if (mode == 1)
        ok = cobj_lockon_entry_flag(c, o) != 0 || (col_has_side(c, t) && obj_is_kind_of(c, t, LO_CLASS));
      else
        ok = cobj_sector_test(c, o, t, col_range(o), col_angle(o)) != 0 &&
             (col_has_side(c, t) || cobj_lockon_entry_flag(c, o) != 0);
    }
    if (!ok) {
      n = cobj_pick_from_lists(c, o, mode);
      // The event marks a change from one target to another; losing the target, or gaining one
      // from none, posts nothing here.
      if (t != 0 && n != 0 && t != n) col_post(c, o, COU_EVENT_SWITCHED);
      mem_storef(o + CO_AIM_BLEND, 0.0f);
    }
  }
  col_refresh(c, o, dt, 0);
  // The held target `t` is what the stick switches away from, while `n` is passed so that a switch
  // to the target just chosen doesn't count as one.
  if (const u32 s = col_stick_switch(c, o, t, n, dt)) {
    n = s;
    col_post(c, o, COU_EVENT_SWITCHED);
    mem_storef(o + CO_AIM_BLEND, 0.0f);
  }
  // The lock argument is 1 only when mode 1 has found nothing; with a target, or in mode 0, it is
  // 0.
  col_link_set(c, o, n, mode == 1 && n == 0 ? 1 : 0);
  const s32 flag = obj_vcall<u32>(c, o, COU_SLOT_CONDITION, COU_COND_HIGHLIGHT) != 0 && n != held ? 1 : 0;
  if (mode == 1 && n != 0 && cand_list4_contains(c, o + CO_CAND_LIST2, n) != 0) {
    col_post(c, o, COU_EVENT_LIST2_HELD);
    col_pulse(c, o, dt);
  }
  cobj_aim_at(c, o, n, mode, flag);
}

void cobj_lockon_update_nearest(GuestContext& c, u32 o, s32 mode, s32 keep_current, f32 dt) {
  const u32 t = col_link_target(o);
  u32 n = 0;
  // A change of mode starts the lock-on afresh here, whereas cobj_lockon_update_cycle starts only
  // from the inactive state.
  if (mem_load8(o + CO_LOCKON_ACTIVE) == 0 || s32(mem_load32(o + CO_LOCKON_MODE)) != mode) {
    col_gather(c, o, 1);
    mem_storef(o + CO_REFRESH_TIMER, fpu_add(dt, COU_REFRESH_PERIOD));
    n = cobj_pick_nearest_target(c, o, mode);
    // Unlike the cycling driver, this one becomes active only with a target, so from the inactive
    // state each frame without one gathers and picks again.
    if (n != 0) {
      mem_store8(o + CO_LOCKON_ACTIVE, 1);
      mem_store32(o + CO_LOCKON_MODE, u32(mode));
    }
  } else {
    bool ok = false;
    // With keep_current at 0 the nearest target is chosen anew each frame; otherwise the held one
    // stays while it qualifies and is on screen, even if another comes nearer.
    if (keep_current != 0 && t != 0) {
      ok = mode == 1 ? cobj_lockon_entry_flag(c, o) != 0 : (col_has_side(c, t) || cobj_lockon_entry_flag(c, o) != 0);
      ok = ok && obj_is_on_screen(c, objslot_get(c, 0), t) != 0;
    }
    n = ok ? t : cobj_pick_nearest_target(c, o, mode);
  }
  col_refresh(c, o, dt, 1);
  if (mode == 0)
    if (const u32 s = col_stick_switch(c, o, t, n, dt)) n = s;
  col_link_set(c, o, n, 1);
  cobj_aim_at(c, o, n, mode, 0);
}

// ---- aim ----

void cobj_aim_at(GuestContext& c, u32 o, u32 target, s32 mode, s32 flag) {
  // A target with no health left ends the aim, unless the object has a linked receiver; then it is
  // still aimed at.
  if (target == 0 || (s32(mem_load32(target + COU_HEALTH)) <= 0 && mem_load32(o + COB_LINKED_RECEIVER) == 0)) {
    cobj_aim_stop(c, o);
    return;
  }
  cobj_target_markers_update(c, o, target, mode, flag);
  GuestFrame frame(c, 160);
  const u32 m = frame.at(0), origin = frame.at(64), axes = frame.at(80), point = frame.at(128);
  obj_world_position(c, point, target);  // by the target's class, as the markers take it
  const V3 p = coll_vec::load(point);
  ps2_invoke<void>(c, col_vslot(o, COU_SLOT_AIM_ORIGIN), origin, o);
  // The markers are already updated at this point, so an object without an aim object still shows
  // its target.
  const u32 aim = mem_load32(o + CO_AIM_OBJ);
  if (aim == 0) return;
  const V3 at = coll_vec::load(origin);
  const V3 f = col_normalised(coll_vec::sub(p, at));
  // For a target along +y, f is (0, 1, 0), r is (1, 0, 0) and u is (0, 0, 1). u needs no scaling,
  // being the cross product of two perpendicular unit vectors.
  const V3 r = col_normalised(coll_vec::cross(f, V3{0.0f, 0.0f, 1.0f}));
  const V3 u = coll_vec::cross(r, f);
  coll_vec::store(axes, r);
  coll_vec::store(axes + 16, f);
  coll_vec::store(axes + 32, u);
  mat4_identity(c, m);
  mat4_set_axes(c, m, axes, axes + 16, axes + 32);
  // Offset 48 is the matrix's fourth row, the translation, so the aim object sits at the aim
  // origin and its second axis points at the target.
  coll_vec::store(m + 48, at);
  obj_vcall<void>(c, aim, COU_SLOT_AIM_OBJ_LINK, mem_load32(o + LO_WORLD_ITEM));
  obj_set_matrix(c, aim, m);
}

void cobj_aim_stop(GuestContext& c, u32 o) {
  for (u32 node : {CO_MARKER_B, CO_MARKER_A}) {
    mem_store8(o + node + MNODE_VISIBLE, 0);
    mem_storef(o + node + MNODE_SCALE, 1.0f);
    mem_store32(o + node + MNODE_SPIN, 0);
  }
  mem_store8(o + CO_AIM_MARKER + AIMM_VISIBLE, 0);
  for (u32 field : {CO_EFFECT_OBJ, CO_AIM_OBJ}) {
    const u32 x = mem_load32(o + field);
    if (x == 0) continue;
    handle_release_by_object(c, x, 0);
    // Clearing the field after the release makes a repeated stop harmless: the next call finds 0
    // and releases nothing twice.
    mem_store32(o + field, 0);
  }
}

// ---- target choice ----

u32 cobj_pick_nearest_target(GuestContext& c, u32 o, s32 mode) {
  const u32 camera = objslot_get(c, 0);
  f32 best_score = COU_FAR_SCORE;
  u32 best = 0;
  if (mode == 1) {
    const u32 list = o + CO_CAND_LIST1;
    const s32 n = col_count(list, CAND_CAPACITY);
    for (s32 i = 0; i < n; ++i) {
      const u32 cand = col_key(list, i);
      if (cand == 0) continue;
      if (obj_is_kind_of(c, cand, CLASS_SCRIPTABLE) && col_accepts(c, o, cand) == 0) continue;
      if (obj_is_on_screen(c, camera, cand) == 0) continue;
      const f32 s = obj_target_score(c, cand);
      // The lowest score wins, and on a tie the earlier entry stays.
      if (s < best_score) {
        best_score = s;
        best = cand;
      }
    }
    return best;
  }
  if (mode != 0) return 0;
  s32 best_priority = -1;
  auto consider = [&](u32 cand, bool extra) {
    if (cand == 0 || col_accepts(c, o, cand) == 0) return;
    const s32 p = col_priority(c, cand, extra);
    // Candidates that can't win on priority are dropped before the screen test and the scoring.
    if (!(p == best_priority || col_outranks(p, best_priority))) return;
    if (obj_is_on_screen(c, camera, cand) == 0) return;
    const f32 s = obj_target_score(c, cand);
    // Priority goes before score. Against a best of priority 2 and score 5, a candidate of
    // priority 1 and score 90 wins, while one of priority 2 needs a score below 5.
    if (col_outranks(p, best_priority) || (p == best_priority && s < best_score)) {
      best = cand;
      best_score = s;
      best_priority = p;
    }
  };
  const u32 list = o + CO_CAND_LIST0;
  const s32 n = col_count(list, CAND_CAPACITY);
  // List 0 goes in with priority 0, so once one of its entries is chosen an extra target of
  // priority 0 competes on score and one with a positive number can't win.
  for (s32 i = 0; i < n; ++i) consider(col_key(list, i), false);
  for (s32 i = 0; i < col_extra_count(o); ++i) consider(col_extra(o, i), true);
  return best;
}

void cobj_sort_extra_targets(GuestContext& c, u32 o) {
  f32 score[EXTRA_CAPACITY];
  for (f32& s : score) s = COU_FAR_SCORE;
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  for (s32 i = 0; i < col_extra_count(o); ++i) {
    score[i] = COU_FAR_SCORE;
    const u32 e = col_extra(o, i);
    // Empty and refused entries keep the far score and so sink towards the end of the list.
    if (e == 0 || col_accepts(c, o, e) == 0) continue;
    obj_world_position(c, p, e);
    score[i] = objkind_facing_score(c, p, o + COB_POSITION, o + CO_FACING_DIR, 0.0f);
  }
  const s32 n = col_extra_count(o);
  if (n < 2) return;
  // A bubble sort: pass k settles the k-th entry from the end, and a pass without a swap ends it.
  // Scores 3, 1, 2 become 1, 2, 3 in the first pass, and the second finds nothing to do. Equal
  // scores keep their order.
  for (s32 k = 1; k < n; ++k) {
    bool swapped = false;
    for (s32 j = 0; j < n - k; ++j) {
      if (!(score[j + 1] < score[j])) continue;
      // The score moves with its handle; otherwise later comparisons would use another target's
      // score.
      std::swap(score[j], score[j + 1]);
      const u32 a = col_extra(o, j), b = col_extra(o, j + 1);
      mem_store32(o + CO_EXTRA_TARGETS + 4 * u32(j), b);
      mem_store32(o + CO_EXTRA_TARGETS + 4 * u32(j + 1), a);
      swapped = true;
    }
    if (!swapped) break;
  }
}

u32 cobj_switch_target(GuestContext& c, u32 o, u32 current, u32 direction) {
  const u32 camera = objslot_get(c, 0);
  if (camera == 0) return 0;
  const s32 mode = s32(mem_load32(o + CO_LOCKON_MODE));
  if (mode != 0 && mode != 1) return 0;
  // The frame holds the candidate array and, behind it, the 16-byte reference point.
  // COU_SWITCH_ROOM has to cover CAND_CAPACITY plus EXTRA_CAPACITY, the most that the loops below
  // can append.
  GuestFrame frame(c, 4 * COU_SWITCH_ROOM + 16);
  const u32 a = frame.at(0), ref = frame.at(4 * COU_SWITCH_ROOM);
  u32 count = 0;
  auto append = [&](u32 cand) { mem_store32(a + 4 * count++, cand); };
  const u32 list = o + (mode == 1 ? CO_CAND_LIST1 : CO_CAND_LIST0);
  const s32 n = col_count(list, CAND_CAPACITY);
  if (mode == 1) {
    // The two flags admit candidates by kind: one for those with a side component, which also
    // opens the extra list, and one for the rest.
    const bool comp12_ok = mem_load8(o + CO_PICK_COMP12_OK) != 0, plain_ok = mem_load8(o + CO_PICK_PLAIN_OK) != 0;
    for (s32 i = 0; i < n; ++i) {
      const u32 cand = col_key(list, i);
      if ((col_has_side(c, cand) ? comp12_ok : plain_ok) && col_accepts(c, o, cand) != 0) append(cand);
    }
    if (comp12_ok)
      for (s32 i = 0; i < col_extra_count(o); ++i) {
        const u32 e = col_extra(o, i);
        if (obj_is_kind_of(c, e, LO_CLASS) && col_accepts(c, o, e) != 0) append(e);
      }
  } else {
    for (s32 i = 0; i < n; ++i) {
      const u32 cand = col_key(list, i);
      if (col_accepts(c, o, cand) != 0 && cobj_sector_test(c, o, cand, col_range(o), col_angle(o)) != 0) append(cand);
    }
    for (s32 i = 0; i < col_extra_count(o); ++i) {
      const u32 e = col_extra(o, i);
      // Acceptance is not asked here because cobj_pick_target_by_direction asks it of each
      // candidate it considers in mode 0.
      if (cobj_sector_test(c, o, e, col_range(o), col_angle(o)) != 0) append(e);
    }
  }
  if (current == 0) {
    // With no current target the switch is measured from the object's own position, projected to
    // the screen in place.
    for (u32 k = 0; k < 16; k += 4) mem_store32(ref + k, mem_load32(o + COB_POSITION + k));
    camera_world_to_screen(c, camera, ref, ref);
  } else {
    // With a current target it is measured from the screen position kept in the marker that
    // belongs to the mode.
    const u32 screen = o + (mode == 0 ? CO_MARKER_B + MNODE_SCREEN : CO_AIM_MARKER + AIMM_SCREEN);
    mem_store32(ref, mem_load32(screen));
    mem_store32(ref + 4, mem_load32(screen + 4));
    mem_store32(ref + 8, 0);
    mem_store32(ref + 12, 0);
  }
  const u32 best = cobj_pick_target_by_direction(c, o, current, ref, direction, count, a, mode == 0 ? 1 : 0);
  // The index is looked up in the mode's own list, not in the extra list; cobj_lockon_entry_flag
  // reads its entry through it later.
  mem_store32(o + CO_LOCKON_INDEX, u32(cand_list_index_of(c, list, best)));
  return best;
}

u32 cobj_pick_target_by_direction(GuestContext& c, u32 o, u32 exclude, u32 reference, u32 direction, u32 count,
                                  u32 candidates, u8 players_excluded) {
  const u32 camera = objslot_get(c, 0);
  // These start values set the first bar at 100000 / 0.001^4, about 1e17, so practically any
  // candidate ahead of the direction beats it.
  f32 best_cos = 0.001f, best_dist = 100000.0f;
  u32 best = 0;
  GuestFrame frame(c, 16);
  const u32 q = frame.at(0);
  const f32 dx = mem_loadf(direction), dy = mem_loadf(direction + 4);
  const f32 rx = mem_loadf(reference), ry = mem_loadf(reference + 4);
  auto fourth = [](f32 v) { return fpu_mul(fpu_mul(fpu_mul(v, v), v), v); };
  for (u32 i = 0; i < count; ++i) {
    const u32 cand = mem_load32(candidates + 4 * i);
    if (cand == 0 || cand == exclude) continue;
    if (players_excluded != 0) {
      if (obj_is_kind_of(c, cand, LO_CLASS) && obj_is_kind_of(c, cand, COB_CLASS)) continue;
      if (col_accepts(c, o, cand) == 0) continue;
    }
    if (obj_is_on_screen(c, camera, cand) == 0) continue;
    obj_screen_position(c, q, camera, cand);
    const f32 ex = fpu_sub(mem_loadf(q), rx), ey = fpu_sub(mem_loadf(q + 4), ry);
    const f32 sq = fpu_add(fpu_mul(ex, ex), fpu_mul(ey, ey));
    const f32 d = fpu_sqrt(sq), inv = col_rsqrt(sq);
    const f32 cosine = fpu_add(fpu_mul(fpu_mul(ex, inv), dx), fpu_mul(fpu_mul(ey, inv), dy));
    // Candidates at a right angle to the direction or behind it are dropped, which also keeps the
    // division below away from a zero cosine.
    if (!(cosine > 0.0f)) continue;
    // The lowest distance / cosine^4 wins, so direction weighs far more than distance. A candidate
    // 200 away straight ahead scores 200, while one 100 away at 60 degrees scores 100 / 0.0625 =
    // 1600 and loses.
    if (fpu_div(best_dist, fourth(best_cos)) > fpu_div(d, fourth(cosine))) {
      best = cand;
      best_dist = d;
      best_cos = cosine;
    }
  }
  return best;
}

}  // namespace guest
