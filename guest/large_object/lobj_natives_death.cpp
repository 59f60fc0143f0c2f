// The large object's death: the kill (silent in two profile states, else the class's own death),
// the death with its script events sent once, the scripted death, the common end (health 0, the
// dead flag, the link record let go, the reward), the reward of pickups, and the fade tasks that
// hand the object to the pending list.
#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/small_systems/spawn_pool.h"
#include "guest/state_classes_1/sc1_links.h"

namespace guest {
namespace {

void lon_call_slot(GuestContext& c, u32 o, u32 slot) { obj_vcall<void>(c, o, slot); }

void lon_cues(GuestContext& c, u32 o) {
  cue_request(c, o, LON_CUE_DEATH);
  if (const u32 killer = mem_load32(o + LO_KILLER)) cue_request(c, killer, LON_CUE_KILLER);
}

// An object the heap gave no component has no script part to tell, nor has a component without
// its script object.
void lon_component_event(GuestContext& c, u32 o, u32 name) {
  const u32 component = mem_load32(o + LO_COMPONENT);
  if (component == 0) return;
  if (const u32 script = mem_load32(component + LOC_SCRIPT)) st20_script_event(c, script, name);
}

void lon_related_event(GuestContext& c, u32 related) {
  if (related != 0) script_call(c, mem_load32(related + SCRIPTABLE_INSTANCE), LON_FN_DEATH_RELATED);
}

// The end that every death reaches.
void lon_death_core(GuestContext& c, u32 o) {
  mem_store32(o + LON_HEALTH, 0);
  lobj_set_bits(o, LO_F492, LON_F492_DEAD);
  if (obj_find_component(c, o, LON_LINK12_KEY) != 0)
    rec56_detach(c, LO_MANAGER12, o + LO_LINK12, 0);
  if (mem_load8(o + LO_F494) & LON_F494_CLEAR_ON_DEATH) {
    lobj_clear_bits(o, LO_F488, LON_F488_CLEARED);
    lobj_clear_bits(o, LO_F495, LON_F495_CLEARED);
  }
  lobj_drop_reward(c, o, mem_load32(o + LO_KILLER));
}

bool lon_silent_death(GuestContext& c) {
  const u32 profile = mem_load32(state_get_profile(c, 0));
  if (profile == LON_PROFILE_SILENT) return true;
  if (profile != LON_PROFILE_NAMED) return false;
  const u32 record = namedrec_table_get(c);
  return record != 0 && strcmp(c, record + LON_NAMED_RECORD_NAME, LON_SILENT_RECORD_NAME) == 0;
}

// A kind-2 fade task from the pool, or 0 when the pool has none free.
u32 lon_fade_task(GuestContext& c, u8 notify, f32 start, f32 from, f32 to, f32 end) {
  const u32 node = rec_task_alloc(c, LON_FADE_BYTES);
  if (node == 0) return 0;
  task_node_begin(node);
  task_node_class(node, LON_FADE_VTABLE, LON_FADE_KIND);
  mem_store8(node + LON_FADE_NOTIFY, notify);
  mem_storef(node + LON_FADE_START, start);
  mem_storef(node + LON_FADE_FROM, from);
  mem_storef(node + LON_FADE_TO, to);
  mem_storef(node + LON_FADE_END, end);
  mem_store32(node + LON_FADE_WORD20, 0);
  return node;
}

}  // namespace

void lobj_kill(GuestContext& c, u32 o) {
  if (!lon_silent_death(c)) {
    lon_call_slot(c, o, LON_SLOT_DIE);
    return;
  }
  lon_cues(c, o);
  lon_death_core(c, o);
}
GUEST_FUNCTION(lobj_kill, 0x171420)

void lobj_die(GuestContext& c, u32 o) {
  if ((mem_load8(o + LO_F495) & LON_F495_EVENTS_SENT) == 0) {
    script_call(c, mem_load32(o + SCRIPTABLE_INSTANCE), LON_FN_DEATH);
    lon_related_event(c, mem_load32(o + LO_RELATED_B));
    lon_component_event(c, o, LON_FN_DEATH_COMPONENT);
    lon_related_event(c, mem_load32(o + LO_RELATED_A));
    lon_cues(c, o);
    lobj_set_bits(o, LO_F495, LON_F495_EVENTS_SENT);
  }
  lon_death_core(c, o);
}
GUEST_FUNCTION(lobj_die, 0x171570)

void lobj_die_scripted(GuestContext& c, u32 o) {
  mem_store32(o + LON_HEALTH, 0);
  if ((mem_load8(o + LO_F495) & LON_F495_EVENTS_SENT) == 0) lon_call_slot(c, o, LON_SLOT_DIE);
  script_call(c, mem_load32(o + SCRIPTABLE_INSTANCE), LON_FN_SCRIPTED);
  lon_component_event(c, o, LON_FN_SCRIPTED_COMPONENT);
  lon_call_slot(c, o, LON_SLOT_AFTER_DEATH);
}
GUEST_FUNCTION(lobj_die_scripted, 0x1716d0)

// A receiver that refuses (or none at all) leaves the reward pending for a later death call.
void lobj_drop_reward(GuestContext& c, u32 o, u32 receiver) {
  if ((mem_load8(o + LO_F495) & LON_F495_REWARD) == 0) return;
  if (receiver == 0) receiver = registry_nearest_object(c, o + LO_POSITION);
  if (receiver == 0 || mem_load32(receiver + LO_SWITCH_VALUE) != 0) return;
  const f32 cap = namedrec_get_f112(c);
  const f32 total = fpu_add(mem_loadf(o + LO_HIT_VALUE), mem_loadf(o + LO_GAUGE));
  const f32 amount = cap < total ? cap : total;
  const s32 n = fpu_cvt_w(fpu_add(fpu_div(amount, LON_PICKUP_VALUE), LON_PICKUP_ROUNDING));
  if (n != 0)
    spawnpool_emit(c, o, receiver, n, mem_load32(o + LO_REWARD_WORDS), mem_load32(o + LO_REWARD_WORDS + 4),
                   mem_load32(o + LO_REWARD_WORDS + 8), amount);
  lobj_clear_bits(o, LO_F495, LON_F495_REWARD);
}
GUEST_FUNCTION(lobj_drop_reward, 0x171c10)

void lobj_fade_out(GuestContext& c, u32 o, f32 seconds) {
  const f32 now = mem_loadf(o + LO_FADE_CLOCK);
  if (const u32 node = lon_fade_task(c, 1, now, 1.0f, 0.0f, fpu_add(now, seconds))) rec_task_attach(c, node, o);
  if (mem_load8(o + LO_F489) & LON_F489_FADE_SPAWN) tagpool_spawn(c, o, s16(mem_load16(o + LO_POOL_ID)));
  lobjlist_near_push(c, o);
}
GUEST_FUNCTION(lobj_fade_out, 0x171750)

void lobj_fade_in(GuestContext& c, u32 o, f32 seconds) {
  if (const u32 node = lon_fade_task(c, 0, 0.0f, 0.0f, 1.0f, seconds)) rec_task_attach(c, node, o);
}
GUEST_FUNCTION(lobj_fade_in, 0x1738a0)

}  // namespace guest
