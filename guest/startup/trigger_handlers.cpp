// The game's side of the trigger module (the timed routine player of the object core): the
// start-up step that installs the game's handlers for fourteen command ids, the one that
// registers the trigger definitions of the keyed tables, and the handlers: conditions on health,
// participant state, player activity and the group tally, and a sound played on a player.
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/attacher_tasks_private.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace startup;

namespace trigger_handlers_detail {

struct TrigHandlerRow {
  u32 id, handler;
};

// Command id -> handler entry, in the order of installation.
constexpr TrigHandlerRow TRIG_INSTALLED[] = {
    {0x1003, 0x19b120}, {0x1004, 0x19b140}, {0x1005, 0x19b160}, {0x1006, 0x19b180},
    {0x2001, 0x19b1a0}, {0x2002, 0x19b1c0}, {0x2003, 0x19b1e0}, {0x2004, 0x19b200},
    {0x2005, 0x19b210}, {0x2007, 0x19b230}, {0x3004, 0x19b250}, {0x4002, 0x19b2d0},
    {0x4003, 0x19b2f0}, {0x4004, 0x19b310}};

// Keyed table 3, group (16, i), property 9000: a resource object whose word +20 is the
// trigger definition.
constexpr u32 TRIG_KEYTABLE = 3, TRIG_GROUP_KEY = 16, TRIG_PROPERTY = 9000, TRIG_RESOBJ_DATA = 20;

// Participants of a trigger instance and the health pairs of the two object classes.
constexpr u32 TRIG_PART_TYPE = 4, TRIG_PART_OBJECT = 16, TRIG_PART_STATE = 40;
constexpr u32 TRIG_LOBJ_HEALTH = 1328, TRIG_LOBJ_HEALTH_MAX = 1332;
constexpr u32 TRIG_STB1_VALUE = 560, TRIG_STB1_VALUE_MAX = 564;
constexpr s32 TRIG_EXPECT_ACTIVE = 2, TRIG_EXPECT_INACTIVE = 3;

// The argument array of the command that the call context names.
inline u32 trig_args(u32 context) {
  return mem_load32(mem_load32(context + RCTX_COMMAND) + RCMD_PARAM);
}
// Whether the array holds `n` arguments inside the bytes of the definitions it came in: a
// command whose arguments do not is not met (an action is done, having done nothing).
bool trig_args_held(u32 context, u32 n) {
  if (res_bytes_hold(trig_args(context), 4ull * n)) return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[trigger] command arguments at 0x%08x lie outside their definitions\n",
               trig_args(context));
  return false;
}
inline u32 trig_arg(u32 context, u32 i) { return mem_load32(trig_args(context) + 4 * i); }
inline f32 trig_arg_f(u32 context, u32 i) { return mem_loadf(trig_args(context) + 4 * i); }
inline u32 trig_instance(u32 context) { return mem_load32(context + RCTX_RUN); }

// The participants are the run's four actors: another index names none.
inline u32 trig_participant(u32 instance, s32 index) {
  return routine_run_actor(instance, u32(index), "trigger condition");
}

// The objects under keys 1 and 0 of the object-slot table; any other key names none.
u32 trig_player_object(GuestContext& c, s32 key) {
  if (key == 1) return registry_object_by_key(c, 1);
  if (key == 0) return registry_object_by_key(c, 0);
  return 0;
}

u32 trig_compare_fraction(GuestContext& c, u32 op, u32 object, u32 value, u32 maximum,
                          f32 fraction) {
  return routine_compare_float(c, op, mem_loadf(object + value),
                               fpu_mul(mem_loadf(object + maximum), fraction));
}

}  // namespace trigger_handlers_detail

using namespace trigger_handlers_detail;

// ---- start-up ----

void game_trigger_handlers_install(GuestContext& c) {
  for (const TrigHandlerRow& h : TRIG_INSTALLED) routine_register_handler(c, h.id, h.handler);
}
GUEST_FUNCTION(game_trigger_handlers_install, 0x19af80)

// A group without the property is logged and skipped; so is one whose property's object the
// directory made of another class (another class's object first for its key: its word is no
// routine library), with one line and none of its words read. The first definition the module
// refuses (it holds 8) ends the load with 0.
u32 game_trigger_defs_load(GuestContext& c) {
  for (s32 i = 0; i < s32(routine_library_capacity(c)); ++i) {
    const u32 group = game_keytable_find(c, TRIG_KEYTABLE, s32(TRIG_GROUP_KEY), i);
    if (group != 0) {
      const u32 property = table16_find(c, group, s32(TRIG_PROPERTY));
      if (property == 0) {
        log_printf(c, TRIG_FMT_NO_DEFINITION, u64(s64(i)));
      } else if (const u32 cls = res_type_class(TRIG_PROPERTY); !res_holder_of(property, cls)) {
        static host::DiagLimit limit(8);
        if (limit.take())
          host::diag("[keytable] trigger group %d: %s: no definitions\n", i,
                     res_holder_refusal(property).c_str());
      } else if (routine_add_library(c, mem_load32(property + TRIG_RESOBJ_DATA)) == 0) {
        return 0;
      }
    }
    guest_back_edge(c, 0x19b080);
  }
  return 1;
}
GUEST_FUNCTION(game_trigger_defs_load, 0x19b080)

// ---- handlers (a0 = the call context; a non-zero result completes the command) ----

u32 game_trig_participant_health(GuestContext& c, u32 context) {
  if (!trig_args_held(context, 3)) return 0;
  return game_cond_health_fraction(c, trig_instance(context), s32(trig_arg(context, 0)),
                                   trig_arg(context, 1), trig_arg_f(context, 2));
}
GUEST_FUNCTION(game_trig_participant_health, 0x19b120, 0x19b1a0, 0x19b2d0)

u32 game_trig_player_health(GuestContext& c, u32 context) {
  if (!trig_args_held(context, 3)) return 0;
  return game_cond_player_health(c, s32(trig_arg(context, 0)), trig_arg(context, 1),
                                 trig_arg_f(context, 2));
}
GUEST_FUNCTION(game_trig_player_health, 0x19b140, 0x19b1c0, 0x19b2f0)

u32 game_trig_participant_state(GuestContext& c, u32 context) {
  if (!trig_args_held(context, 3)) return 0;
  return game_cond_participant_state(c, trig_instance(context), s32(trig_arg(context, 0)),
                                     trig_arg(context, 1), s32(trig_arg(context, 2)));
}
GUEST_FUNCTION(game_trig_participant_state, 0x19b160, 0x19b1e0, 0x19b310)

u32 game_trig_player_active(GuestContext& c, u32 context) {
  if (!trig_args_held(context, 2)) return 0;
  return game_cond_player_active(c, s32(trig_arg(context, 0)), s32(trig_arg(context, 1)));
}
GUEST_FUNCTION(game_trig_player_active, 0x19b180, 0x19b230)

u32 game_trig_group_tally(GuestContext& c, u32 context) {
  if (!trig_args_held(context, 2)) return 0;
  return game_cond_group_tally(c, trig_instance(context), trig_arg(context, 0),
                               s32(trig_arg(context, 1)));
}
GUEST_FUNCTION(game_trig_group_tally, 0x19b210)

// An action: done at once, whether or not a player was there to play the sound.
u32 game_trig_player_sound(GuestContext& c, u32 context) {
  if (!trig_args_held(context, 3)) return 1;
  const u32 object = trig_player_object(c, s32(trig_arg(context, 0)));
  if (object != 0)
    rec_task_sound_start(c, object, trig_arg(context, 1), trig_arg(context, 2), 1);
  return 1;
}
GUEST_FUNCTION(game_trig_player_sound, 0x19b250)

// ---- conditions ----

u32 game_cond_health_fraction(GuestContext& c, u32 instance, s32 index, u32 op, f32 fraction) {
  const u32 participant = trig_participant(instance, index);
  if (participant == 0) return 0;
  const u32 object = mem_load32(participant + TRIG_PART_OBJECT);
  if (object == 0) return 0;
  if (obj_is_kind_of(c, object, DESC_LARGE_OBJECT))
    return trig_compare_fraction(c, op, object, TRIG_LOBJ_HEALTH, TRIG_LOBJ_HEALTH_MAX, fraction);
  if (obj_is_kind_of(c, object, DESC_SCRIPT_TYPE_BASE1))
    return trig_compare_fraction(c, op, object, TRIG_STB1_VALUE, TRIG_STB1_VALUE_MAX, fraction);
  return 0;
}
GUEST_FUNCTION(game_cond_health_fraction, 0x19b330)

u32 game_cond_player_health(GuestContext& c, s32 key, u32 op, f32 fraction) {
  const u32 object = trig_player_object(c, key);
  if (object == 0) return 0;
  return trig_compare_fraction(c, op, object, TRIG_LOBJ_HEALTH, TRIG_LOBJ_HEALTH_MAX, fraction);
}
GUEST_FUNCTION(game_cond_player_health, 0x19b430)

u32 game_cond_participant_state(GuestContext& c, u32 instance, s32 index, u32 op, s32 value) {
  const u32 participant = trig_participant(instance, index);
  if (participant == 0) return 0;
  if (mem_load32(participant + TRIG_PART_TYPE) != mem_load32(TRIG_PARTICIPANT_TYPE)) return 0;
  const s32 state = mem_load32(participant + TRIG_PART_STATE) != 0 ? 1 : 0;
  return routine_compare_int(c, op, state, value);
}
GUEST_FUNCTION(game_cond_participant_state, 0x19b4c0)

// The tally reads no argument: the instance is not handed on.
u32 game_cond_group_tally(GuestContext& c, u32, u32 op, s32 value) {
  const u32 tally = group_tally_apply(c);
  return routine_compare_int(c, op, s32(tally & 0xff), value);
}
GUEST_FUNCTION(game_cond_group_tally, 0x19b520)

// The first active object is asked for and not used; a key other than 0 and 1 tests no object,
// whose active byte counts as 0.
u32 game_cond_player_active(GuestContext& c, s32 key, s32 expected) {
  registry_first_active_object(c);
  const u32 active = registry_active_by_object(c, trig_player_object(c, key));
  return (active != 0 && expected == TRIG_EXPECT_ACTIVE) ||
                 (active == 0 && expected == TRIG_EXPECT_INACTIVE)
             ? 1
             : 0;
}
GUEST_FUNCTION(game_cond_player_active, 0x19b560)

}  // namespace guest
