// The controlled object's per-frame update and its overrides of the large object's operations.
#include "guest/controlled_objects/co_update.h"

#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/co_targeting.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/large_object/lobj_secondary.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/sequencer/sequencer.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/tables/tables.h"
#include "runtime/core/bindings.h"

namespace guest {

// The per-player record of the key takes the object (the HUD's player panel).
void hud_bind_panel(GuestContext& c, u32 index, u32 object);
void ptrtable_clear_target(GuestContext& c, u32 index);

namespace co_update_detail {

// The answer comes from the object's own table, so a class that overrides this slot changes what
// every branch of cobj_update sees.
u32 cou_condition(GuestContext& c, u32 o, u32 code) {
  return obj_vcall<u32>(c, o, COU_SLOT_CONDITION, code);
}
bool cou_suspended(u32 o) { return (mem_load8(o + COB_FLAGS488) & COB_SUSPENDED) != 0; }
// Gives 0 both when there is no link and when the link holds no target, so callers need only one
// test.
u32 cou_link_target(u32 o) {
  const u32 link = mem_load32(o + COB_TARGET_LINK);
  return link != 0 ? mem_load32(link + OKQ_TARGET) : 0;
}
// There is no range check here: the caller keeps i below the list's count and below CAND_CAPACITY.
u32 cou_list1_object(u32 o, s32 i) {
  return mem_load32(o + CO_CAND_LIST1 + CAND_ENTRIES + CAND_ENTRY_BYTES * u32(i) + CANDE_KEY);
}
// I = trunc(N x R - 0.0001): an index drawn from the list of N.
s32 cou_draw(GuestContext& c, s32 n) {
  // The small subtraction keeps the index below n even for a random value of 1.0: with n = 4,
  // 3.9999 truncates to 3. A random 0 gives -0.0001, which truncates to 0 and not to -1.
  return fpu_cvt_w(fpu_sub(fpu_mul(fpu_cvt_s(n), math_random_float(c)), 0.0001f));
}
// A list whose entries are not distinct could keep the draw of the next object going for
// ever: the draws are bounded, and a cycle without a next object ends after its hold time.
constexpr u32 COU_MAX_DRAWS = 64;

// Holds the part of a release that both lock-on branches of cobj_update share; each branch then
// lets go of its targets in its own way. Clearing the active byte makes that release run once and
// not on every frame.
void cou_release_common(GuestContext& c, u32 o) {
  mem_store8(o + CO_LOCKON_ACTIVE, 0);
  mem_store32(o + CO_LOCKON_MODE, u32(-1));
  cobj_aim_stop(c, o);
}

// The cycle's record in guest memory.
u32 cou_k32(u32 field) { return mem_load32(COU_CYCLE + field); }
f32 cou_kf(u32 field) { return mem_loadf(COU_CYCLE + field); }
void cou_set32(u32 field, u32 v) { mem_store32(COU_CYCLE + field, v); }
void cou_setf(u32 field, f32 v) { mem_storef(COU_CYCLE + field, v); }

// Places the cycle's effect on its current object unless list 2 holds that object.
void cou_place_effect(GuestContext& c, u32 o, f32 x, f32 y, u32 list) {
  // LEC_CURRENT must already be set by the caller. When list 2 holds the object, the handle and
  // effect words keep their earlier values and the cycle goes on timing as usual.
  const u32 current = cou_k32(LEC_CURRENT);
  if (cand_list4_contains(c, o + CO_CAND_LIST2, current) != 0) return;
  GuestFrame frame(c, 16);
  const u32 v = frame.at(0);
  mem_storef(v, x);
  mem_storef(v + 4, y);
  mem_store32(v + 8, 0);
  mem_store32(v + 12, 0);
  const s32 handle = handle_create(c, COU_CYCLE_EFFECT_KIND, current + COB_POSITION, v, mem_load32(o + LO_WORLD_ITEM),
                                   list, cou_kf(LEC_DURATION));
  cou_set32(LEC_HANDLE, u32(handle));
  cou_set32(LEC_EFFECT, handle_get_object(c, handle));
}
void cou_draw_extra(GuestContext& c) {
  const f32 low = cou_kf(LEC_EXTRA_MIN);
  // Interpolates between the two bounds: with a minimum of 0.5, a maximum of 2.0 and a random 0.5,
  // the extra hold is 1.25 seconds.
  cou_setf(LEC_EXTRA, fpu_add(low, fpu_mul(math_random_float(c), fpu_sub(cou_kf(LEC_EXTRA_MAX), low))));
}

// An idle cycle picks a current object and, from a list of two or more, tries to pick a different
// next one. An active cycle waits out the hold, hands over to the next object once and then goes
// idle, so one run covers at most two objects. The record is shared, so whichever object calls
// while it is idle supplies the list for the new run.
void cou_list1_cycle(GuestContext& c, u32 o) {
  const f32 now = mem_loadf(COU_GAME_CLOCK);
  if (mem_load8(COU_CYCLE + LEC_ACTIVE) == 0) {
    s32 n = s32(mem_load32(o + CO_CAND_LIST1 + CAND_COUNT));
    // Keeps every drawn index inside the 16 entries, whatever the count word says.
    if (n > CAND_CAPACITY) n = CAND_CAPACITY;
    if (n <= 0) return;
    if (n == 1) {
      mem_store8(COU_CYCLE + LEC_ACTIVE, 1);
      cou_setf(LEC_START, now);
      cou_set32(LEC_CURRENT, cou_list1_object(o, 0));
      cou_set32(LEC_NEXT, 0);
      cou_place_effect(c, o, 0.0f, 1.0f, 1);
    } else {
      const u32 current = cou_list1_object(o, cou_draw(c, n));
      cou_set32(LEC_CURRENT, current);
      cou_setf(LEC_START, now);
      mem_store8(COU_CYCLE + LEC_ACTIVE, 1);
      // The record's next word is 0 whenever the cycle is idle, so the loop draws at least once.
      // It draws again on an empty key as well as on the current object.
      u32 next = cou_k32(LEC_NEXT);
      for (u32 tries = 0; (next == current || next == 0) && tries < COU_MAX_DRAWS; ++tries)
        next = cou_list1_object(o, cou_draw(c, n));
      // If the draws ran out while still on the current object, 0 is stored, which ends the run
      // after this hold.
      cou_set32(LEC_NEXT, next == current ? 0 : next);
      cou_place_effect(c, o, 1.0f, 0.0f, 1);
    }
    cou_draw_extra(c);
    return;
  }
  // With a start of 10.0, a duration of 1.0 and an extra of 0.5, the object is held up to and
  // including clock time 11.5.
  if (cou_kf(LEC_START) >= fpu_sub(now, fpu_add(cou_kf(LEC_DURATION), cou_kf(LEC_EXTRA)))) return;  // still held
  // Going idle does not pick at once: the next call that finds the active byte clear starts a new
  // run.
  if (cou_k32(LEC_NEXT) == 0) {
    cou_set32(LEC_CURRENT, 0);
    mem_store8(COU_CYCLE + LEC_ACTIVE, 0);
    cou_set32(LEC_NEXT, 0);
    cou_setf(LEC_EXTRA, 0.0f);
    return;
  }
  // The next object must be copied before its word is cleared, and the current word set before
  // cou_place_effect reads it. The cleared next word makes this the last hold of the run.
  cou_set32(LEC_CURRENT, cou_k32(LEC_NEXT));
  cou_set32(LEC_NEXT, 0);
  cou_setf(LEC_START, now);
  cou_place_effect(c, o, 0.0f, 1.0f, 0);
  cou_draw_extra(c);
}

// An empty pick hides the marker and clears both sound bytes, which lets the sound start again
// when list 2 next yields an object.
void cou_list2_pick(GuestContext& c, u32 o) {
  const u32 p = cand_list4_pick(c, o + CO_CAND_LIST2, o, 0, 0);
  if (p == 0) {
    mem_store8(o + CO_MARKER_D + MNODE_VISIBLE, 0);
    mem_store8(o + CO_LIST2_SOUND_STARTED, 0);
    mem_store8(o + CO_LIST2_SOUND_TASK, 0);
    return;
  }
  cobj_aim_at(c, o, p, 2, 0);
  // The sound starts once per unbroken run of picks, even if the picked object changes in between.
  if (mem_load8(o + CO_LIST2_SOUND_STARTED) != 0) return;
  const u32 entry = profile_current_entry(c, state_get_profile(c, GAME_STATE));
  const u32 row = table_find_17_by_name(c, field_get_w04(c, entry));
  u32 task = 0;
  // Without a row (no match and no default) there is no sound to start.
  if (row != 0)
    task = rec_task_sound_start(c, o, mem_load32(row + COU_T17_SOUND_BANK), mem_load32(row + COU_T17_SOUND_EVENT), 1);
  // Set even when no sound was started, so a missing row or a refused task is not tried again each
  // frame. The second byte tells whether a task was really made.
  mem_store8(o + CO_LIST2_SOUND_STARTED, 1);
  mem_store8(o + CO_LIST2_SOUND_TASK, task != 0 ? 1 : 0);
}

// An object word of 0 marks a free slot. While a slot is filled, cobj_accepts_object refuses its
// object, so this countdown decides when that object can be accepted again.
void cou_recent_expire(u32 o, f32 dt) {
  for (u32 i = 0; i < CO_RECENT_COUNT; ++i) {
    const u32 e = o + CO_RECENT_OBJECTS + CO_RECENT_BYTES * i;
    if (mem_load32(e + CO_RECENT_OBJECT) == 0) continue;
    const f32 left = fpu_sub(mem_loadf(e + CO_RECENT_SECONDS), dt);
    mem_storef(e + CO_RECENT_SECONDS, left);
    if (left <= 0.0f) {
      mem_store32(e + CO_RECENT_OBJECT, 0);
      mem_storef(e + CO_RECENT_SECONDS, 0.0f);
    }
  }
}

// The gauge is recomputed from the elapsed time and not stepped from its present value: 500 ms of
// a 2000 ms refill with a maximum of 100 gives 25. Anything that lowers the gauge must therefore
// also rebase the elapsed time, as cobj_spend_gauge does.
void cou_gauge_refill(u32 o, f32 dt) {
  const s32 gauge = s32(mem_load32(o + COU_GAUGE)), most = s32(mem_load32(o + COU_GAUGE_MAX));
  if (gauge >= most) return;
  const f32 ms = mem_loadf(o + COU_GAUGE_REFILL_MS);
  // A refill time of zero or less means an instant refill and keeps the division below from seeing
  // zero.
  if (ms <= 0.0f) {
    mem_store32(o + COU_GAUGE, u32(most));
    return;
  }
  const f32 elapsed = fpu_add(mem_loadf(o + CO_GAUGE_REFILL_ELAPSED_MS), fpu_mul(dt, 1000.0f));
  mem_storef(o + CO_GAUGE_REFILL_ELAPSED_MS, elapsed);
  const s32 g = fpu_cvt_w(fpu_mul(fpu_div(elapsed, ms), fpu_cvt_s(most)));
  mem_store32(o + COU_GAUGE, u32(g < most ? g : most));
}

void cou_health_ratio(GuestContext& c, u32 o) {
  const u32 entry = profile_current_entry(c, state_get_profile(c, GAME_STATE));
  if (entry == 0) return;
  GuestFrame frame(c, 16);
  const u32 ratio = frame.at(0);
  // Both integers are converted before dividing, so 50 of 200 gives 0.25 and not 0. The ratio goes
  // through guest stack memory because pentry_set_f40 takes its address.
  mem_storef(ratio, fpu_div(fpu_cvt_s(s32(mem_load32(o + COU_HEALTH))), fpu_cvt_s(s32(mem_load32(o + COU_HEALTH_MAX)))));
  pentry_set_f40(c, entry, s32(mem_load32(o + CO_PLAYER_KEY)), ratio);
}

}  // namespace co_update_detail

using namespace co_update_detail;

// The base update and the attachment modes run even for a suspended object. After them one of
// three lock-on branches is taken, and the list 2 pick, the timers and the profile's ratio follow
// whichever branch ran.
void cobj_update(GuestContext& c, u32 o, f32 dt) {
  // facing_dir.xyz = the matrix's 3 x 3 part times (0, -1, 0): -(row 1), summed in the
  // product's order so that a zero lane stays +0.
  for (u32 k = 0; k < 3; ++k) {
    const f32 v = fpu_add(fpu_add(fpu_mul(mem_loadf(o + LO_MATRIX + k * 4), 0.0f),
                                  fpu_mul(mem_loadf(o + COB_MATRIX_ROW1 + k * 4), -1.0f)),
                          fpu_mul(mem_loadf(o + LO_MATRIX + 32 + k * 4), 0.0f));
    // Written before lobj_update, so the facing reflects the matrix as it stood when this frame's
    // update began.
    mem_storef(o + CO_FACING_DIR + 4 * k, v);
  }
  lobj_update(c, o, dt);
  // Later tests override earlier ones: 1 is the default, 2 needs a side target, 3 replaces either,
  // and suspension forces 0 over them all.
  s32 mode = cobj_has_side_target(c, o) != 0 ? 2 : 1;
  if (obj_vcall<u32>(c, o, COU_SLOT_ATTACH_MODE) != 0) mode = 3;
  if (cou_suspended(o)) mode = 0;
  for (u32 i = 0; i < LO_ATTACHMENT_COUNT; ++i)
    if (const u32 a = mem_load32(o + LO_ATTACHMENTS + 4 * i)) st14_set_mode(c, a, mode);
  // Leaving here also stops the recent objects' countdown and the gauge refill, so both resume
  // where they stood.
  if (cou_suspended(o)) return;

  if (registry_active_by_object(c, o) == 0) {
    // The conditions are asked in order and the first that holds wins, so when both hold the
    // lock-on runs with mode 0.
    if (cou_condition(c, o, COU_COND_QUERY0) != 0)
      cobj_lockon_from_query(c, o, 0);
    else if (cou_condition(c, o, COU_COND_QUERY1) != 0)
      cobj_lockon_from_query(c, o, 1);
    else
      cobj_aim_stop(c, o);
  } else if (mem_load32(o + COB_LINKED_RECEIVER) == 0) {
    if (cou_condition(c, o, COU_COND_CYCLE0) != 0) {
      cobj_lockon_update_cycle(c, o, 0, dt);
    } else if (cou_condition(c, o, COU_COND_CYCLE1) != 0) {
      cobj_lockon_update_cycle(c, o, 1, dt);
    } else {
      // Reached when neither cycle condition holds. A lock-on still active is released first, and
      // the list 1 effect cycle advances only on such frames.
      if (mem_load8(o + CO_LOCKON_ACTIVE) != 0) {
        cou_release_common(c, o);
        if (const u32 link = mem_load32(o + COB_TARGET_LINK)) objkind_force_target(c, link, 0, 1, 0);
        mem_storef(o + CO_REFRESH_TIMER, COU_REFRESH_PERIOD);
      }
      cou_list1_cycle(c, o);
    }
  } else {
    // With a linked receiver the targets are on the extra list, so the release empties that list
    // instead of forcing the link's target, and the list 1 cycle does not run.
    if (cou_condition(c, o, COU_COND_NEAREST0) != 0) {
      cobj_lockon_update_nearest(c, o, 0, 1, dt);
    } else if (cou_condition(c, o, COU_COND_NEAREST1) != 0) {
      cobj_lockon_update_nearest(c, o, 1, 1, dt);
    } else if (mem_load8(o + CO_LOCKON_ACTIVE) != 0) {
      cou_release_common(c, o);
      cobj_extra_release_all(c, o);
      mem_storef(o + CO_REFRESH_TIMER, COU_REFRESH_PERIOD);
    }
  }
  // Comes after the lock-on branches so that their cobj_aim_stop calls cannot undo this frame's
  // aim at the list 2 pick.
  cou_list2_pick(c, o);
  cou_recent_expire(o, dt);
  cou_gauge_refill(o, dt);
  cou_health_ratio(c, o);
}
GUEST_SLOT(cobj_update, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_UPDATE));

// ---- overrides ----

void cobj_enable(GuestContext& c, u32 o) {
  if (lobj_unmade(o)) return;  // nor does it register as a player's object
  // An object already enabled stops here, so it is not registered or bound to its panel a second
  // time.
  if (obj_vcall<u32>(c, o, COU_SLOT_IS_ENABLED) != 0) return;
  lobj_enable(c, o);
  registry_register(c, o, s32(mem_load32(o + CO_PLAYER_KEY)));
  hud_bind_panel(c, mem_load32(o + CO_PLAYER_KEY), o);
}
GUEST_FUNCTION(cobj_enable, 0x17cba0)

void cobj_disable(GuestContext& c, u32 o) {
  // Mirrors cobj_enable: the registry entry and the player's table target are dropped before the
  // base disable runs, and an object that is not enabled is left alone.
  if (obj_vcall<u32>(c, o, COU_SLOT_IS_ENABLED) == 0) return;
  registry_unregister(c, o);
  ptrtable_clear_target(c, mem_load32(o + CO_PLAYER_KEY));
  lobj_disable(c, o);
}
GUEST_FUNCTION(cobj_disable, 0x17cc00)

void cobj_noop(GuestContext&, u32) {}

void cobj_suspend(GuestContext& c, u32 o, u32 flag) {
  lobj_suspend(c, o, flag);
  cobj_aim_stop(c, o);
  mem_storef(o + CO_OUT_OF_VIEW_TIME, 0.0f);
}
GUEST_SLOT(cobj_suspend, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_SUSPEND));

void cobj_set_suspended(GuestContext& c, u32 o, u32 word, u32 state) {
  lobj_set_suspended(c, o, word, state);
  mem_storef(o + CO_OUT_OF_VIEW_TIME, 0.0f);
}

// A refused spend returns before the restart and leaves the refill progress untouched. After a
// successful one the restart is needed, or the next cou_gauge_refill would overwrite the lowered
// gauge from the old elapsed time.
u32 cobj_spend_gauge(GuestContext& c, u32 o, s32 amount) {
  if (lobj_amount_spend(c, o, amount) == 0) return 0;
  cobj_gauge_refill_restart(c, o);
  return 1;
}
GUEST_SLOT(cobj_spend_gauge, COB_VTABLE_ADDRESS, COI_SLOT_SPEND);

// The base aim point comes first. Without one, only an object the registry does not report as
// active falls back to the position of the other registered object; otherwise the result is 0.
u32 cobj_goal_position(GuestContext& c, u32 o, u32 out) {
  if (lobj_get_aim_point(c, o, out) != 0) return 1;
  if (registry_active_by_object(c, o) != 0) return 0;
  const u32 partner = registry_other_object(c, o);
  if (partner == 0) return 0;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  lobj_get_world_matrix(c, m, partner);
  // Copies the four words of the matrix's last row, at byte 48, which holds the translation.
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(m + 48 + k));
  return 1;
}
GUEST_SLOT(cobj_goal_position, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_AIM_POINT));

// Free recent slots hold 0, so a null object is refused as long as any slot is free.
u32 cobj_accepts_object(GuestContext& c, u32 o, u32 other) {
  for (u32 i = 0; i < CO_RECENT_COUNT; ++i)
    if (mem_load32(o + CO_RECENT_OBJECTS + CO_RECENT_BYTES * i + CO_RECENT_OBJECT) == other) return 0;
  // While this object is active, one of this class must already be in list 0 to be accepted; the
  // base test still has the last word on the rest.
  if (obj_is_kind_of(c, other, CO_STB1_CLASS) && registry_active_by_object(c, o) != 0 &&
      cand_list_contains(c, o + CO_CAND_LIST0, other) == 0)
    return 0;
  return lobj_target_test(c, o, other);
}
GUEST_SLOT(cobj_accepts_object, COB_VTABLE_ADDRESS, COB_SLOT_ACCEPT);

u32 cobj_list2_pick(GuestContext& c, u32 o) { return cand_list4_pick(c, o + CO_CAND_LIST2, o, 0, 0); }
GUEST_SLOT(cobj_list2_pick, COB_VTABLE_ADDRESS, cob_own_slot(COU_SLOT_PREFERRED_TARGET));

u32 cobj_mask_test(GuestContext& c, u32 o, u32 mask) {
  // While the sequencer locks input the answer is 1 for every mask, and the base test is not
  // asked.
  if (seq_input_locked(c) != 0) return 1;
  return lobj_gate_test_b(c, o, mask);
}
GUEST_SLOT(cobj_mask_test, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_MASK_TEST));

u32 cobj_has_side_target(GuestContext& c, u32 o) {
  if (cou_suspended(o)) return 0;
  const u32 t = cou_link_target(o);
  // The side test is made only against large objects; no target or one of another kind counts as
  // no side target.
  if (t == 0 || !obj_is_kind_of(c, t, LO_CLASS)) return 0;
  return obj_side_pair_test(c, o, t) != 0 ? 1 : 0;
}

}  // namespace guest
