// The party monitor's level start, per-frame update, hit tally and script native.
#include "guest/small_systems/party_monitor.h"

#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {

// The side tests of the state handlers' library (its header's names clash with the world's).
u32 obj_side_pair_test(GuestContext& c, u32 a, u32 b);
// Takes two side numbers, where the function above takes two objects.
u32 side_pair_test(GuestContext& c, s32 a, s32 b);

namespace party_monitor_detail {

// Walks of guest lists stop after as many steps as the smallest of their records could fit in
// guest RAM (a list closed into a cycle must not hold the frame).
constexpr u32 PARTY_LIST_LIMIT = 0x2000000 / LO_GLOBAL_NEXT;
// 32 MB divided by 16-byte nodes allows 2097152 steps.
constexpr u32 PARTY_CONTACT_LIMIT = 0x2000000 / 16;
// A frame step shifts the hit window once per whole second; after this many shifts every slot
// already holds 0, so a longer step only starts a fresh window.
constexpr u32 PARTY_SHIFT_LIMIT = 64;

// The two member records lie inside the monitor itself. The index is not checked, so callers keep
// it to 0 or 1.
u32 party_member(u32 monitor, u32 i) { return monitor + PARTY_MEMBERS + PMEM_BYTES * i; }
// 0 when the registry had no object for this key at party_init; callers test for it before use.
u32 party_member_object(u32 monitor, u32 i) { return mem_load32(party_member(monitor, i) + PMEM_OBJECT); }
// Gives the address of a tuning field, not its value, because some fields are read as floats and
// others as integers.
u32 party_tuning(u32 monitor, u32 field) { return mem_load32(monitor + PARTY_TUNING) + field; }
u32 party_definition(u32 object) { return mem_load32(object + LO_DEFINITION); }

// The lead member's index (the lowest active slot key), -1 when there is none.
s32 party_lead(GuestContext& c) {
  const s32 key = registry_lowest_active_key(c);
  // A lowest active key of 2 or more belongs to no member record, so it counts as having no lead.
  return key == 0 || key == 1 ? key : -1;
}

// Left squared to spare a square root, so callers compare it with a squared range. Positions that
// differ by 3, 4 and 0 give 25.
f32 party_distance_sq(u32 a, u32 b) {
  f32 sum = 0.0f;
  for (u32 k = 0; k < 12; k += 4) {
    const f32 d = fpu_sub(mem_loadf(a + LO_POSITION + k), mem_loadf(b + LO_POSITION + k));
    sum = fpu_add(sum, fpu_mul(d, d));
  }
  return sum;
}

void party_call(GuestContext& c, u32 object, u32 slot, u32 value) {
  obj_vcall<void>(c, object, slot, value);
}

// The window timer is not reset, so the current second runs on across a clear.
void party_clear_tally(u32 member) {
  mem_store32(member + PMEM_AVERAGE, 0);
  mem_store32(member + PMEM_TOTAL, 0);
  for (u32 k = 0; k < PMEM_SLOT_COUNT; ++k) mem_store32(member + PMEM_SLOTS + 4 * k, 0);
}

void party_clear_targets(GuestContext& c, u32 monitor) {
  for (u32 i = 0; i < 2; ++i)
    if (const u32 o = party_member_object(monitor, i)) party_call(c, o, PARTY_SLOT_SET_TARGET, 0);
}

void party_scan_hostiles(GuestContext& c, u32 monitor) {
  // Worked out afresh in each update. The threat count, the boss search, the assist, member 0's
  // tracking and the boss's focus all read it, so the scan has to run before them.
  mem_store8(monitor + PARTY_HOSTILES, 0);
  u32 o = mem_load32(LOBJL_ENABLED_HEAD);
  for (u32 n = 0; o != 0 && n < PARTY_LIST_LIMIT; ++n, o = mem_load32(o + LO_GLOBAL_NEXT)) {
    if (party_definition(o) != 0 && party_hostile(c, o) && linkset_contains(c, PARTY_LINKSET, o) != 0) {
      mem_store8(monitor + PARTY_HOSTILES, 1);
      return;
    }
  }
}

void party_update_health(u32 monitor) {
  for (u32 i = 0; i < 2; ++i) {
    const u32 m = party_member(monitor, i), o = mem_load32(m + PMEM_OBJECT);
    // A member without an object keeps its last percentage, which is 0.0 after party_init.
    if (o == 0) continue;
    const f32 health = fpu_cvt_s(s32(mem_load32(o + LO_VITALITY + VITAL_HEALTH)));
    const f32 most = fpu_cvt_s(s32(mem_load32(o + LO_VITALITY + VITAL_HEALTH_MAX)));
    // The result is a percentage: 150 of 200 gives 75.0. The tuned health limits are compared with
    // it directly.
    mem_storef(m + PMEM_HEALTH, fpu_mul(fpu_div(health, most), 100.0f));
  }
}

// Runs as a pass of its own because each gap needs both members' new percentages. With 80 and 50,
// member 0 gets gaps 0 and -30, and member 1 gets 30 and 0.
void party_update_health_gaps(u32 monitor) {
  const u32 m0 = party_member(monitor, 0), m1 = party_member(monitor, 1);
  for (u32 i = 0; i < 2; ++i) {
    const u32 m = party_member(monitor, i);
    if (mem_load32(m + PMEM_OBJECT) == 0) continue;
    const f32 own = mem_loadf(m + PMEM_HEALTH);
    mem_storef(m + PMEM_GAP0, fpu_sub(mem_loadf(m0 + PMEM_HEALTH), own));
    mem_storef(m + PMEM_GAP1, fpu_sub(mem_loadf(m1 + PMEM_HEALTH), own));
  }
}

// Hostile, living large objects in contact with the lead whose reach covers it.
void party_count_threats(GuestContext& c, u32 monitor) {
  // Cleared ahead of the early returns, so a lost lead or the end of the fight leaves no old count
  // for party_assist_lead.
  mem_store32(monitor + PARTY_THREATS, 0);
  const s32 lead = party_lead(c);
  if (mem_load8(monitor + PARTY_HOSTILES) == 0 || lead < 0) return;
  const u32 l = party_member_object(monitor, u32(lead));
  if (l == 0) return;
  u32 count = 0;
  u32 node = mem_load32(l + PARTY_OBJ_CONTACTS);
  for (u32 n = 0; node != 0 && n < PARTY_CONTACT_LIMIT; ++n, node = mem_load32(node + PARTY_CONTACT_NEXT)) {
    const u32 o = mem_load32(node + PARTY_CONTACT_OBJECT);
    // The tests must pass before the definition is read below: a contact can be any object, and
    // only one of the large class is taken to have a definition with a reach.
    if (obj_side_pair_test(c, l, o) == 0 || !obj_is_kind_of(c, o, LO_CLASS) || lobj_is_alive(c, o) == 0 ||
        lobj_component_code(c, o) != PARTY_CONTACT_CODE)
      continue;
    const f32 reach = mem_loadf(party_definition(o) + PDEF_REACH);
    // Both sides are squared, and the edge counts: a reach of 5 covers a squared distance of 25.
    if (fpu_mul(reach, reach) >= party_distance_sq(o, l)) ++count;
  }
  mem_store32(monitor + PARTY_THREATS, count);
}

void party_update_counters(GuestContext& c, u32 monitor) {
  const u32 entry = profile_current_entry(c, state_get_profile(c, GAME_STATE));
  for (u32 i = 0; i < 2; ++i) {
    const u32 m = party_member(monitor, i);
    if (mem_load32(m + PMEM_OBJECT) == 0) continue;
    const u32 before = mem_load32(m + PMEM_COUNTER);
    // The old value is saved before the new one replaces it, and the changed byte holds for a
    // single update. Going from 4 to 6 sets it, and a second reading of 6 clears it. As party_init
    // stores 0, a first reading other than 0 counts as a change.
    mem_store32(m + PMEM_PREV_COUNTER, before);
    mem_store8(m + PMEM_CHANGED, 0);
    const u32 now = field_get_w16_indexed(c, entry, s32(i));
    mem_store32(m + PMEM_COUNTER, now);
    if (now != before) mem_store8(m + PMEM_CHANGED, 1);
  }
}

// A new boss starts both tallies afresh.
void party_find_boss(GuestContext& c, u32 monitor) {
  u32 boss = 0;
  if (mem_load8(monitor + PARTY_HOSTILES) != 0) {
    u32 o = mem_load32(LOBJL_ENABLED_HEAD);
    for (u32 n = 0; o != 0 && n < PARTY_LIST_LIMIT; ++n, o = mem_load32(o + LO_GLOBAL_NEXT)) {
      const u32 d = party_definition(o);
      // The first living object in list order whose definition has the boss word set is taken;
      // later ones are ignored.
      if (lobj_is_alive(c, o) != 0 && d != 0 && mem_load32(d + PDEF_BOSS) != 0) {
        boss = o;
        break;
      }
    }
  }
  // Compared before the stored boss is replaced below. Losing the boss clears nothing, but the
  // monitor then holds 0, so the same object found again later counts as new and the tallies
  // restart.
  if (boss != 0 && boss != mem_load32(monitor + PARTY_BOSS))
    for (u32 i = 0; i < 2; ++i) party_clear_tally(party_member(monitor, i));
  mem_store32(monitor + PARTY_BOSS, boss);
}

void party_assist_lead(GuestContext& c, u32 monitor) {
  const s32 lead = party_lead(c);
  if (mem_load8(monitor + PARTY_HOSTILES) == 0 || lead < 0) return;
  const u32 l = party_member_object(monitor, u32(lead));
  if (l == 0) return;
  const f32 p = mem_loadf(party_member(monitor, u32(lead)) + PMEM_HEALTH);
  // A lead above the weak limit needs no help. Below it, help also takes either the critical limit
  // or more threats than the tuned count. With limits 50 and 20 and a count of 2, a lead at 40
  // needs three threats, while one at 15 needs none.
  if (!(mem_loadf(party_tuning(monitor, PTUNE_WEAK_LEAD)) >= p)) return;
  if (!(mem_loadf(party_tuning(monitor, PTUNE_CRITICAL_LEAD)) >= p ||
        s32(mem_load32(monitor + PARTY_THREATS)) > s32(mem_load32(party_tuning(monitor, PTUNE_THREAT_COUNT)))))
    return;
  for (u32 i = 0; i < 2; ++i) {
    const u32 o = party_member_object(monitor, i);
    if (i == u32(lead) || o == 0) continue;
    const f32 d = party_distance_sq(o, l);
    // The other member is given the target the lead reports. party_clear_targets resets members'
    // targets at the start of each update, so this has to be repeated for as long as help is
    // needed.
    party_call(c, o, PARTY_SLOT_SET_TARGET, obj_vcall<u32>(c, l, PARTY_SLOT_TARGET));
    // The tuned range is already squared, like the distance. A member beyond it gets the event on
    // top of the target.
    if (!(mem_loadf(party_tuning(monitor, PTUNE_ASSIST_RANGE_SQ)) >= d)) party_call(c, o, PARTY_SLOT_EVENT, PARTY_EVENT_FAR);
  }
}

// The reverse of party_assist_lead: here the lead is well and another member is weak. It does not
// ask for hostiles, and the event is sent again in each update while the condition holds.
void party_warn_weak_members(GuestContext& c, u32 monitor) {
  const s32 lead = party_lead(c);
  if (lead < 0) return;
  const f32 p = mem_loadf(party_member(monitor, u32(lead)) + PMEM_HEALTH);
  if (mem_loadf(party_tuning(monitor, PTUNE_HEALTHY_LEAD)) > p) return;
  for (u32 i = 0; i < 2; ++i) {
    const u32 m = party_member(monitor, i), o = mem_load32(m + PMEM_OBJECT);
    if (i == u32(lead) || o == 0) continue;
    if (mem_loadf(party_tuning(monitor, PTUNE_WEAK_MEMBER)) >= mem_loadf(m + PMEM_HEALTH))
      party_call(c, o, PARTY_SLOT_EVENT, PARTY_EVENT_WEAK);
  }
}

void party_track_member0(GuestContext& c, u32 monitor, f32 step) {
  const u32 m = party_member(monitor, 0), p = mem_load32(m + PMEM_OBJECT);
  if (p == 0) return;
  const bool hostiles = mem_load8(monitor + PARTY_HOSTILES) != 0;
  // The probe is for a member 0 that is not the first active object in the registry.
  if (registry_first_active_object(c) != p && hostiles) party_probe_behind_target(c, m, p);
  // The window moves only while hostiles are present, so its timer and slots stand still between
  // fights. It rolls before party_boss_focus, which then sees the new average.
  if (hostiles) party_roll_hit_window(c, m, step);
}

// The boss's target: the member with the higher window average once it reaches the boss's
// threshold, for the tuned time.
void party_boss_focus(GuestContext& c, u32 monitor, f32 step) {
  const u32 boss = mem_load32(monitor + PARTY_BOSS);
  if (mem_load8(monitor + PARTY_HOSTILES) == 0 || boss == 0) return;
  // The target is dropped first and set again at the end only while the timer runs, so the boss is
  // released in the update after the time is used up.
  party_call(c, boss, PARTY_SLOT_SET_TARGET, 0);
  const u32 m0 = party_member(monitor, 0), m1 = party_member(monitor, 1);
  const s32 a0 = s32(mem_load32(m0 + PMEM_AVERAGE)), a1 = s32(mem_load32(m1 + PMEM_AVERAGE));
  // Equal averages favour member 0.
  const u32 hi = a0 < a1 ? m1 : m0;
  // Added as unsigned, since signed overflow is undefined in C++; a sum that is too large wraps
  // instead.
  const s32 sum_average = s32(u32(a0) + u32(a1));
  const s32 sum_total = s32(mem_load32(m0 + PMEM_TOTAL) + mem_load32(m1 + PMEM_TOTAL));
  const u32 d = party_definition(boss);
  const s32 target_limit = s32(mem_load32(d + PDEF_TARGET_LIMIT));
  const s32 average_limit = s32(mem_load32(d + PDEF_AVERAGE_LIMIT));
  const s32 total_limit = s32(mem_load32(d + PDEF_TOTAL_LIMIT));
  // A negative limit switches its rule off, as it does for the two limits below. A limit of 0 is
  // met even by an average of 0.
  if (target_limit >= 0 && s32(mem_load32(hi + PMEM_AVERAGE)) >= target_limit) {
    mem_store32(monitor + PARTY_BOSS_TARGET, mem_load32(hi + PMEM_OBJECT));
    // The time is a float copied as a raw word. It is stored again in each update in which the
    // limit is met, so the countdown starts over until the average falls below it.
    mem_store32(monitor + PARTY_BOSS_TIMER, mem_load32(party_tuning(monitor, PTUNE_BOSS_TIME)));
  }
  // Only set here, never cleared, so it stays on after the tallies fall. party_init and
  // party_nat_reset_tally turn it off.
  if (average_limit >= 0 && sum_average >= average_limit) mem_store8(monitor + PARTY_TALLY_REACHED, 1);
  if (total_limit >= 0 && sum_total >= total_limit) mem_store8(monitor + PARTY_TALLY_REACHED, 1);
  const f32 timer = mem_loadf(monitor + PARTY_BOSS_TIMER);
  // Tested after the timer may have been set, so a new target takes effect in the same update. A
  // time of 2.0 with steps of 0.5 holds it for four updates.
  if (timer > 0.0f) {
    party_call(c, boss, PARTY_SLOT_SET_TARGET, mem_load32(monitor + PARTY_BOSS_TARGET));
    mem_storef(monitor + PARTY_BOSS_TIMER, fpu_sub(timer, step));
  }
}

}  // namespace party_monitor_detail

using namespace party_monitor_detail;

bool party_hostile(GuestContext& c, u32 object) {
  // Hostility is judged from side 0 against the side value lobj_get_def184 gives for the object,
  // not from a particular member.
  return side_pair_test(c, 0, s32(lobj_get_def184(c, object))) != 0;
}

// Looks the member objects up once. party_update works with these stored addresses and does not
// ask the registry again, so a changed registry needs another party_init.
void party_init(GuestContext& c, u32 monitor) {
  mem_store32(monitor + PARTY_TUNING, PARTY_TUNING_RECORD);
  mem_store32(monitor + PARTY_WORD4, 0);
  mem_store32(monitor + PARTY_FOUND, 0);
  for (u32 i = 0; i < 2; ++i) {
    const u32 object = registry_object_by_key(c, s32(i));
    // Ends at 0, 1 or 2, the number of keys that had an object.
    if (object != 0) mem_store32(monitor + PARTY_FOUND, mem_load32(monitor + PARTY_FOUND) + 1);
    const u32 m = party_member(monitor, i);
    mem_store32(m + PMEM_TAG, mem_load32(PARTY_MEMBER_TAGS + 4 * i));
    mem_store32(m + PMEM_OBJECT, object);
    mem_storef(m + PMEM_HEALTH, 0.0f);
    mem_store32(m + PMEM_COUNTER, 0);
    mem_store32(m + PMEM_PREV_COUNTER, 0);
    // The first window second runs its full length before anything is shifted.
    mem_storef(m + PMEM_WINDOW_TIMER, 1.0f);
    party_clear_tally(m);
    mem_store8(m + PMEM_CHANGED, 0);
  }
  // The boss timer is a float, but the zero word is also 0.0, so it can share this loop.
  for (u32 w : {PARTY_BOSS_TARGET, PARTY_BOSS_TIMER, PARTY_BOSS, PARTY_THREATS}) mem_store32(monitor + w, 0);
  for (u32 b : {PARTY_TALLY_REACHED, PARTY_HOSTILES, PARTY_BYTE161, PARTY_BYTE162}) mem_store8(monitor + b, 0);
}

// The order matters. Targets are cleared before the assist sets them; the hostile scan comes
// before the steps that depend on it; health comes before its gaps and the lead checks; the threat
// count comes before the assist; the boss search comes before the focus, so a new boss meets empty
// tallies.
void party_update(GuestContext& c, u32 monitor, f32 step) {
  party_clear_targets(c, monitor);
  party_scan_hostiles(c, monitor);
  party_update_health(monitor);
  party_update_health_gaps(monitor);
  party_count_threats(c, monitor);
  party_update_counters(c, monitor);
  party_find_boss(c, monitor);
  party_assist_lead(c, monitor);
  party_warn_weak_members(c, monitor);
  party_track_member0(c, monitor, step);
  party_boss_focus(c, monitor, step);
}

void party_roll_hit_window(GuestContext&, u32 member, f32 step) {
  f32 timer = fpu_sub(mem_loadf(member + PMEM_WINDOW_TIMER), step);
  // One pass for each whole second gone by. A timer of 0.25 and a step of 0.5 give -0.25, one
  // shift, and 0.75 left; the remainder carries over, so uneven steps do not drift.
  for (u32 n = 0; timer <= 0.0f; ++n) {
    if (n == PARTY_SHIFT_LIMIT) {
      timer = 1.0f;
      break;
    }
    // Goes upwards so that each slot is read before it is overwritten; downwards, the last value
    // would spread over all of them.
    for (u32 k = 0; k + 1 < PMEM_SLOT_COUNT; ++k)
      mem_store32(member + PMEM_SLOTS + 4 * k, mem_load32(member + PMEM_SLOTS + 4 * (k + 1)));
    mem_store32(member + PMEM_CURRENT, 0);
    u32 sum = 0;
    // The last slot is left out of the sum. The division is by integers: slots of 10, 20, 30, 40
    // and 52 sum to 152 and average 30.
    for (u32 k = 0; k + 1 < PMEM_SLOT_COUNT; ++k) sum += mem_load32(member + PMEM_SLOTS + 4 * k);
    mem_store32(member + PMEM_AVERAGE, u32(s32(sum) / 5));
    timer = fpu_add(timer, 1.0f);
  }
  mem_storef(member + PMEM_WINDOW_TIMER, timer);
}

// A segment cast from the engaged hostile away from the player: when it meets something (or a
// body whose owner is flagged), the player hears of it.
void party_probe_behind_target(GuestContext& c, u32, u32 player) {
  // A player without its target link has no target to look behind.
  const u32 link = mem_load32(player + PARTY_OBJ_ENGAGED);
  const u32 t = link != 0 ? mem_load32(link + PARTY_ENGAGED_OBJECT) : 0;
  // A target that has left the hostile side, or is not a large object, ends the probe before its
  // definition is read.
  if (t == 0 || !obj_is_kind_of(c, t, LO_CLASS) || !party_hostile(c, t)) return;
  f32 d[3];
  f32 sq = 0.0f;
  for (u32 k = 0; k < 3; ++k) {
    // Points from the player to the target, so carrying it on from the target leads to the far
    // side.
    d[k] = fpu_sub(mem_loadf(t + LO_POSITION + 4 * k), mem_loadf(player + LO_POSITION + 4 * k));
    sq = fpu_add(sq, fpu_mul(d[k], d[k]));
  }
  const f32 dist = fpu_sqrt(sq);
  const u32 td = party_definition(t);  // a target without a definition has no probe range
  if (td == 0 || !(mem_loadf(td + PDEF_PROBE_RANGE) >= dist)) return;
  // Read from the global monitor, because the function is given only a member and the player.
  const f32 length = mem_loadf(mem_load32(PARTY + PARTY_TUNING) + PTUNE_PROBE_LENGTH);
  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  // Zeroes the whole query first, so fields not filled in below hold 0 and not whatever the frame
  // held before.
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(q + k, 0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(q + CQ_START + k, mem_load32(t + LO_POSITION + k));
  for (u32 k = 0; k < 3; ++k) {
    // The offset divided by its length and multiplied by the probe length: an offset of 3, 4, 0 at
    // distance 5 with length 10 gives 6, 8, 0. The end point is the target's position plus this.
    const f32 along = fpu_mul(fpu_div(d[k], dist), length);
    mem_storef(q + CQ_DIR + 4 * k, along);
    mem_storef(q + CQ_END + 4 * k, fpu_add(mem_loadf(t + LO_POSITION + 4 * k), along));
  }
  mem_store32(q + CQ_END + 12, mem_load32(t + LO_POSITION + 12));
  // Both ends rise by the same 1.0 in the third component, so the segment stays parallel to the
  // direction stored above.
  mem_storef(q + CQ_START + 8, fpu_add(mem_loadf(q + CQ_START + 8), 1.0f));
  mem_storef(q + CQ_END + 8, fpu_add(mem_loadf(q + CQ_END + 8), 1.0f));
  // Leaves the player's own body out of the query, so the player cannot be what the segment meets.
  mem_store32(q + CQ_EXCLUDE_A, obj_find_component(c, player, PARTY_COMPONENT_BODY));
  mem_store32(q + CQ_EXCLUDE_B, 0);
  mem_store32(q + CQ_BODY_INCLUDE, 8);
  mem_store32(q + CQ_BODY_EXCLUDE, 0);
  mem_store32(q + CQ_TRI_EXCLUDE, 160);
  mem_store32(q + CQ_TRI_INCLUDE, 2816);
  coll_query_segment_ex(c, PARTY_BODY_POOL, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  const u32 body = mem_load32(q + CQ_BODY);
  // The test for no body comes first because the owner can only be read through a body.
  if (body == 0 || mem_load8(mem_load32(body + CB_OWNER) + PARTY_OBJ_HIT_FLAG) != 0)
    party_call(c, player, PARTY_SLOT_EVENT, PARTY_EVENT_BLOCKED);
}

// Hits by a controlled object on a boss (or on anything without a definition record) count for
// its player; an index other than 0 or 1 counts for nobody.
void party_add_hit(GuestContext& c, u32 monitor, u32 source, u32 struck, s32 amount) {
  if (amount == 0 || source == 0 || registry_is_kind_of_36f088(c, source) == 0 || struck == 0) return;
  const u32 d = party_definition(struck);
  // With a definition present, its boss word decides; hits on ordinary enemies are not tallied.
  if (d != 0 && mem_load32(d + PDEF_BOSS) == 0) return;
  const u32 k = mem_load32(source + PARTY_OBJ_PLAYER_INDEX);
  // The index is unsigned, so a stored -1 becomes a very large number and is turned away by the
  // same test.
  if (k > 1) return;
  const u32 m = party_member(monitor, k);
  // The amount goes into two tallies: the current one is moved on and zeroed by
  // party_roll_hit_window, while the total grows until a new boss, party_init or
  // party_nat_reset_tally clears it.
  mem_store32(m + PMEM_CURRENT, mem_load32(m + PMEM_CURRENT) + u32(amount));
  mem_store32(m + PMEM_TOTAL, mem_load32(m + PMEM_TOTAL) + u32(amount));
}

void party_start(GuestContext& c, s32 flag) {
  // Runs for a flag of 0 too, so a disabled monitor holds fresh members. party_report_hit does not
  // test the flag and still adds to them.
  party_init(c, PARTY);
  mem_store8(PARTY_ENABLED, u8(flag));
}

void party_register_natives(GuestContext& c) {
  script_register_native(c, PARTY_NATIVE_NAME, PARTY_NATIVE_RESET);
}
GUEST_FUNCTION(party_register_natives, 0x136380)

void party_frame(GuestContext& c, f32 step) {
  if (mem_load8(PARTY_ENABLED) != 0) party_update(c, PARTY, step);
}

void party_report_hit(GuestContext& c, u32 source, u32 struck, s32 amount) {
  party_add_hit(c, PARTY, source, struck, amount);
}
GUEST_FUNCTION(party_report_hit, 0x1363c0)

// Also run once from the static initialisers.
void party_nat_reset_tally(GuestContext&) {
  mem_store8(PARTY + PARTY_TALLY_REACHED, 0);
  // Only the totals go back to 0; the window slots and averages remain. If the boss's average
  // limit is still met, the next party_boss_focus sets the reached byte again.
  for (u32 i = 0; i < 2; ++i) mem_store32(party_member(PARTY, i) + PMEM_TOTAL, 0);
}
GUEST_FUNCTION(party_nat_reset_tally, 0x137240)

}  // namespace guest
