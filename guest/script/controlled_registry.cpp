// The registry of the two controlled objects (keys 0 and 1) and of which of them are bound to a
// pad. It ties them to the game camera: start-up makes the camera's path-controller set, an
// activated object becomes a camera target, the camera follows the lead object's pad (the active
// one with the lowest key), and a further object joins only when it is in view, near the lead and
// not hidden by world geometry. It also keeps each key's pad in the game state, key 1's pad
// enable bit, the scripts' join and leave notices and per-key statistics of the profile.
#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script_internal.h"
#include "guest/small_systems/notify_list.h"
#include "runtime/host/diag.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"

namespace guest {

namespace registry_detail {

// The world-state callback that walks the registered objects (another module's).
constexpr u32 REG_WORLD_CALLBACK = 0x15f890;

// Words of other modules.
constexpr u32 REG_PAD_DEVICE = 0x3ce450;
// The first is the address of a word holding a pointer; the second is a byte offset added to the
// pointer loaded from it.
constexpr u32 REG_GAME_OBJECT = 0x399500, REG_GAME_OBJECT_LEAVE_PART = 2848;
constexpr u32 REG_DISPLAY_WIDTH = 0x3999b4, REG_DISPLAY_HEIGHT = 0x3999bc;

// The camera's PathControllerSet.
constexpr u32 REG_CAMERA_SET_BYTES = 3904, REG_CAMERA_FRUSTUM = 32, REG_CAMERA_FLAGS = 3860;
constexpr u8 REG_CAMERA_FLAG_FOLLOW = 0x08;
// Fields of the controlled objects.
constexpr u32 REG_OBJ_CLASS = 8, REG_OBJ_POSITION = 112, REG_CLASS_PARENT = 4;
constexpr u32 REG_LOBJ_VOLUME = 340, REG_LOBJ_DEFINITION = 476, REG_LOBJ_HEALTH = 1328;
constexpr u32 REG_DEF_TARGET_B = 164, REG_DEF_TARGET_A = 168, REG_DEF_OFFSET_Z = 172;
constexpr u32 REG_PROFILE_LOWEST_ACTIVE_KEY = 112;
// The triangle mask of the join test's query.
constexpr u32 REG_JOIN_MASK = 0x2838;
// The view radius widens the in-view test around the object's position; the distance is the start
// value of the join limit, which registry_set_join_distance can replace.
constexpr f32 REG_JOIN_VIEW_RADIUS = 12.0f, REG_START_JOIN_DISTANCE = 200.0f;
constexpr s32 REG_STATE_CODE_RESTART = 22;
constexpr u32 REG_KIND_HEAD = 0x160150;

inline u32 reg_slot_at(u32 i) { return REGISTRY_SLOTS + RSLOTREC_BYTES * i; }
// Read as signed because a cleared slot holds -1, which the searches and comparisons rely on.
inline s32 reg_slot_key(u32 slot) { return s32(mem_load32(slot + RSLOTREC_KEY)); }
inline u32 reg_slot_object(u32 slot) { return mem_load32(slot + RSLOTREC_OBJECT); }
inline s32 reg_slot_pad(u32 slot) { return s32(mem_load32(slot + RSLOTREC_PAD)); }
inline bool reg_slot_active(u32 slot) { return mem_load8(slot + RSLOTREC_ACTIVE) != 0; }
// May be 0 when start-up found no memory for the camera set, so users of it test the result first.
inline u32 reg_camera() { return mem_load32(REGISTRY_CAMERA); }

// Adds in place with no clamping; the callers keep the counts right by checking the slot's state
// before they add or subtract.
void reg_add_to(u32 word, s32 delta) { mem_store32(word, u32(s32(mem_load32(word)) + delta)); }

// The game state's pad per key is separate from the slot's pad word: it outlives the slot being
// cleared, and -1 means that no pad is remembered.
s32 reg_game_state_pad(GuestContext& c, s32 key) {
  return state_get_pair10(c, GAME_STATE, key);
}
void reg_set_game_state_pad(GuestContext& c, s32 key, s32 pad) {
  state_set_pair10(c, GAME_STATE, key, pad);
}

// The current entry of the profile, or 0.
u32 reg_profile_entry(GuestContext& c) {
  return profile_current_entry(c, state_get_profile(c, GAME_STATE));
}

// Call it after a slot's activity flag has changed, because the key is worked out from the flags.
// With no active slot it stores -1; with no current profile entry it does nothing.
void reg_note_lowest_active_key(GuestContext& c) {
  const u32 entry = reg_profile_entry(c);
  if (entry != 0)
    mem_store32(entry + REG_PROFILE_LOWEST_ACTIVE_KEY, u32(registry_lowest_active_key(c)));
}

inline f32 reg_coord(u32 v, u32 i) { return mem_loadf(v + 4 * i); }

}  // namespace registry_detail

using namespace registry_detail;

// ---- lookups ----

s32 registry_index_of_object(GuestContext&, u32 object) {
  // Empty slots hold object 0, so without this test a search for 0 would return an empty slot as a
  // match.
  if (object == 0) return -1;
  for (u32 i = 0; i < REGISTRY_SLOT_COUNT; ++i)
    if (reg_slot_object(reg_slot_at(i)) == object) return s32(i);
  return -1;
}
GUEST_FUNCTION(registry_index_of_object, 0x15f980)

s32 registry_index_of_key(GuestContext&, s32 key) {
  // Compares keys without looking at the object, so a search for -1 would find a cleared slot.
  // Callers are expected to pass 0 or 1.
  for (u32 i = 0; i < REGISTRY_SLOT_COUNT; ++i)
    if (reg_slot_key(reg_slot_at(i)) == key) return s32(i);
  return -1;
}
GUEST_FUNCTION(registry_index_of_key, 0x15f9d0)

s32 registry_global_a(GuestContext&) { return s32(mem_load32(REGISTRY_COUNT)); }
GUEST_FUNCTION(registry_global_a, 0x15fba0)

s32 registry_active_count(GuestContext&) { return s32(mem_load32(REGISTRY_ACTIVE_COUNT_WORD)); }
GUEST_FUNCTION(registry_active_count, 0x15fbb0)

u32 registry_two_active(GuestContext& c) { return registry_active_count(c) == 2 ? 1 : 0; }
// Returns 1 for exactly two active slots, which is also the most the registry can hold.
GUEST_FUNCTION(registry_two_active, 0x160950)

s32 registry_word8_by_key(GuestContext& c, s32 key) {
  const s32 i = registry_index_of_key(c, key);
  // The result is -1 both for an unregistered key and for a registered one without a pad.
  return i < 0 ? -1 : reg_slot_pad(reg_slot_at(u32(i)));
}
GUEST_FUNCTION(registry_word8_by_key, 0x15fe40)

s32 registry_word8_by_object(GuestContext& c, u32 object) {
  const s32 i = registry_index_of_object(c, object);
  return i < 0 ? -1 : reg_slot_pad(reg_slot_at(u32(i)));
}
GUEST_FUNCTION(registry_word8_by_object, 0x15fe90, 0x160940)

u32 registry_object_by_key(GuestContext& c, s32 key) {
  const s32 i = registry_index_of_key(c, key);
  return i < 0 ? 0 : reg_slot_object(reg_slot_at(u32(i)));
}
GUEST_FUNCTION(registry_object_by_key, 0x15fee0, 0x160980)

u32 registry_active_by_object(GuestContext& c, u32 object) {
  const s32 i = registry_index_of_object(c, object);
  return i < 0 ? 0 : mem_load8(reg_slot_at(u32(i)) + RSLOTREC_ACTIVE);
}
GUEST_FUNCTION(registry_active_by_object, 0x1601a0)

u32 registry_active_by_key(GuestContext& c, s32 key) {
  const s32 i = registry_index_of_key(c, key);
  // A 0 does not tell an inactive key from an unregistered one; registry_object_by_key makes that
  // distinction.
  return i < 0 ? 0 : mem_load8(reg_slot_at(u32(i)) + RSLOTREC_ACTIVE);
}
GUEST_FUNCTION(registry_active_by_key, 0x1601e0)

s32 registry_key_by_word8(GuestContext&, s32 pad) {
  // Slots without a pad hold -1, so asking for pad -1 returns the key of the first such slot
  // rather than signalling a failed search.
  for (u32 i = 0; i < REGISTRY_SLOT_COUNT; ++i)
    if (reg_slot_pad(reg_slot_at(i)) == pad) return reg_slot_key(reg_slot_at(i));
  return -1;
}
GUEST_FUNCTION(registry_key_by_word8, 0x160100)

s32 registry_lowest_active_key(GuestContext&) {
  s32 lowest = -1;
  for (u32 i = 0; i < REGISTRY_SLOT_COUNT; ++i) {
    const u32 slot = reg_slot_at(i);
    // Slot order is registration order, not key order, so both slots are compared: with key 1 in
    // slot 0 and key 0 in slot 1, both active, the result is 0.
    if (reg_slot_active(slot) && (lowest < 0 || reg_slot_key(slot) < lowest))
      lowest = reg_slot_key(slot);
  }
  return lowest;
}
GUEST_FUNCTION(registry_lowest_active_key, 0x15ff20)

u32 registry_first_active_object(GuestContext& c) {
  // The -1 for no active slot has to be caught here, since a key search for -1 would match a
  // cleared slot.
  const s32 key = registry_lowest_active_key(c);
  return key < 0 ? 0 : registry_object_by_key(c, key);
}
GUEST_FUNCTION(registry_first_active_object, 0x1609f0)

u32 registry_other_object(GuestContext&, u32 object) {
  // Anything that is not slot 0's object gets slot 0's object back, even if it is not registered.
  // The result is 0 when the chosen slot is empty.
  return reg_slot_object(reg_slot_at(0)) == object ? reg_slot_object(reg_slot_at(1))
                                                   : reg_slot_object(reg_slot_at(0));
}
GUEST_FUNCTION(registry_other_object, 0x15ff80)

u32 registry_on_kind_event_2(GuestContext& c, u32 object) {
  return registry_is_kind_of_36f088(c, object) != 0 ? registry_other_object(c, object) : 0;
}
GUEST_FUNCTION(registry_on_kind_event_2, 0x160990)

u32 registry_is_kind_of_36f088(GuestContext& c, u32 object) {
  if (object == 0) return 0;
  // Follows the parent pointers from the object's own class up to the root, so objects of derived
  // classes count as well as those of the class itself.
  for (u32 d = mem_load32(object + REG_OBJ_CLASS); d != 0; d = mem_load32(d + REG_CLASS_PARENT)) {
    if (d == CONTROLLED_OBJECT_CLASS) return 1;
    // Reported once per step up the chain, with the guest address of this loop's head.
    guest_back_edge(c, REG_KIND_HEAD);
  }
  return 0;
}
GUEST_FUNCTION(registry_is_kind_of_36f088, 0x160150)

// Planar distance (z is not used); on a tie the earlier slot stays.
u32 registry_nearest_object(GuestContext&, u32 point) {
  u32 best = 0;
  f32 best_distance = 0.0f;
  for (u32 i = 0; i < REGISTRY_SLOT_COUNT; ++i) {
    const u32 object = reg_slot_object(reg_slot_at(i));
    if (object == 0) continue;
    const u32 p = object + REG_OBJ_POSITION;
    const f32 dx = fpu_sub(reg_coord(point, 0), reg_coord(p, 0)),
              dy = fpu_sub(reg_coord(point, 1), reg_coord(p, 1));
    // Squared distances order the same way as real ones, so no root is taken: offsets of 3 and 4
    // compare as 25.
    const f32 d = fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy));
    // The first object found is taken whatever its distance, because the starting 0 is no real
    // measurement.
    if (best == 0 || d < best_distance) {
      best = object;
      best_distance = d;
    }
  }
  return best;
}
GUEST_FUNCTION(registry_nearest_object, 0x15ffd0, 0x1609d0)

u32 registry_nearest_to_object(GuestContext& c, u32 object) {
  // The object is not left out of the search: if registered, it is itself a candidate at distance
  // 0.
  return registry_nearest_object(c, object + REG_OBJ_POSITION);
}
GUEST_FUNCTION(registry_nearest_to_object, 0x160040, 0x1609e0)

f32 registry_float_by_flag(GuestContext&) {
  // A selector byte of 0 picks the distance that registry_set_join_distance writes; any other
  // value picks the alternative, which that setter leaves untouched.
  return mem_loadf(mem_load8(REGISTRY_JOIN_SELECTOR) == 0 ? REGISTRY_JOIN_DISTANCE
                                                          : REGISTRY_JOIN_DISTANCE_ALT);
}
GUEST_FUNCTION(registry_float_by_flag, 0x160480)

void registry_set_join_distance(GuestContext&, f32 distance) {
  mem_storef(REGISTRY_JOIN_DISTANCE, distance);
}
GUEST_FUNCTION(registry_set_join_distance, 0x160470)

u32 registry_get_static_byte(GuestContext&) { return mem_load8(REGISTRY_STATIC_BYTE); }
GUEST_FUNCTION(registry_get_static_byte, 0x1604a0)

void registry_set_global_byte(GuestContext&, u32 value) {
  // Just the low byte is kept, so a value of 0x100 reads back as 0.
  mem_store8(REGISTRY_GLOBAL_BYTE, u8(value));
}
GUEST_FUNCTION(registry_set_global_byte, 0x15ffb0)

u32 registry_get_global_byte(GuestContext&) { return mem_load8(REGISTRY_GLOBAL_BYTE); }
GUEST_FUNCTION(registry_get_global_byte, 0x15ffc0)

// ---- slots ----

void registry_slot_clear(GuestContext&, u32 slot) {
  // Defines an empty slot: key -1, object 0, pad -1, inactive. It leaves both counts alone, so a
  // caller emptying a used slot has to adjust them itself.
  mem_store32(slot + RSLOTREC_KEY, u32(-1));
  mem_store32(slot + RSLOTREC_OBJECT, 0);
  mem_store32(slot + RSLOTREC_PAD, u32(-1));
  mem_store8(slot + RSLOTREC_ACTIVE, 0);
}
GUEST_FUNCTION(registry_slot_clear, 0x160920)

u32 registry_slot_ctor(GuestContext& c, u32 slot) {
  registry_slot_clear(c, slot);
  return slot;
}
GUEST_FUNCTION(registry_slot_ctor, 0x160900)

// ---- life of the registry ----

// Without memory for the camera set (one line) the camera steps are left out: the set's own
// operations and every later user of it (object slot 0 stays empty) test for it.
void registry_startup(GuestContext& c) {
  // Resets counts and slots outright, with no deactivation or camera detach for anything
  // registered before.
  mem_store32(REGISTRY_COUNT, 0);
  mem_store32(REGISTRY_ACTIVE_COUNT_WORD, 0);
  mem_store8(REGISTRY_REQUEST_FLAG, 0);
  registry_slot_clear(c, reg_slot_at(0));
  registry_slot_clear(c, reg_slot_at(1));
  const u32 set = heap_alloc(c, REG_CAMERA_SET_BYTES);
  if (set != 0) ctrl_set_construct(c, set);
  // Stored even when it is 0, so the word does not keep a pointer from an earlier start-up.
  mem_store32(REGISTRY_CAMERA, set);
  static host::DiagLimit no_camera(4);
  if (set == 0 && no_camera.take())
    host::diag("[script] no room on the heap for the camera director (%u bytes): what the camera "
               "sees, places or follows is left out\n", REG_CAMERA_SET_BYTES);
  if (set != 0) {
    GuestFrame frame(c, 16);
    // Guest stack memory is not cleared on entry; the camera is placed with an all-zero vector.
    for (u32 k = 0; k < 16; k += 4) mem_store32(frame.at(k), 0);
    ctrl_set_place(c, set, frame.at(0), 0u);
    ctrl_set_viewport(c, set, mem_load32(REG_DISPLAY_WIDTH), mem_load32(REG_DISPLAY_HEIGHT), 0u,
                      0u, 2u);
    // Clears one bit and keeps the rest, so 0xff becomes 0xf7. registry_camera_flag_set turns the
    // same bit on later.
    mem_store8(set + REG_CAMERA_FLAGS,
               mem_load8(set + REG_CAMERA_FLAGS) & u8(~REG_CAMERA_FLAG_FOLLOW));
    objslot_add(c, set);
  }
  world_set_callback(c, REG_WORLD_CALLBACK);
  mem_storef(REGISTRY_JOIN_DISTANCE, REG_START_JOIN_DISTANCE);
}
GUEST_FUNCTION(registry_startup, 0x15fa10)

void registry_camera_flag_set(GuestContext& c) {
  // Reaches the camera set through object slot 0, where registry_startup added it, instead of
  // through the registry's own pointer.
  const u32 set = objslot_get(c, 0);
  if (set != 0)
    mem_store8(set + REG_CAMERA_FLAGS, mem_load8(set + REG_CAMERA_FLAGS) | REG_CAMERA_FLAG_FOLLOW);
}
GUEST_FUNCTION(registry_camera_flag_set, 0x15fbc0)

void registry_tick_state_countdowns(GuestContext& c) {
  for (u32 i = 0; i < REGISTRY_SLOT_COUNT; ++i) {
    const u32 object = reg_slot_object(reg_slot_at(i));
    if (object == 0) continue;
    // Just objects in this one state have their countdown advanced, and those without a record are
    // passed over.
    if (s32(lobj_get_state_code(c, object)) != REG_STATE_CODE_RESTART) continue;
    const u32 record = lobj_get_word2336(c, object);
    if (record != 0) coll_rec_countdown_tick(c, record);
  }
}
GUEST_FUNCTION(registry_tick_state_countdowns, 0x15fb10)

// An object registering under a key that is taken replaces the object registered there.
void registry_register(GuestContext& c, u32 object, s32 key) {
  // Two keys exist, and a key outside 0 and 1 is ignored without a message.
  if (key < 0 || key > 1) return;
  for (u32 i = 0; i < REGISTRY_SLOT_COUNT; ++i) {
    const u32 slot = reg_slot_at(i);
    // The replacement path returns before the count and the pad are touched, because the slot
    // stays occupied and keeps its activity.
    if (reg_slot_object(slot) != 0 && reg_slot_key(slot) == key) {
      registry_replace_object(c, reg_slot_object(slot), object);
      return;
    }
  }
  if (s32(mem_load32(REGISTRY_COUNT)) >= 2) return;
  for (u32 i = 0; i < REGISTRY_SLOT_COUNT; ++i) {
    const u32 slot = reg_slot_at(i);
    if (reg_slot_object(slot) != 0) continue;
    // Clearing first guarantees that the new entry starts without a pad and inactive, so the
    // activation below is not turned away as already done.
    registry_slot_clear(c, slot);
    mem_store32(slot + RSLOTREC_KEY, u32(key));
    mem_store32(slot + RSLOTREC_OBJECT, object);
    reg_add_to(REGISTRY_COUNT, 1);
    break;
  }
  // A pad remembered for this key makes the new object active at once. The key must already be in
  // the slot, since registry_activate finds the slot by key.
  const s32 pad = reg_game_state_pad(c, key);
  if (pad != -1) registry_activate(c, key, pad);
}
GUEST_FUNCTION(registry_register, 0x15fc10)

void registry_unregister(GuestContext& c, u32 object) {
  const s32 i = registry_index_of_object(c, object);
  if (i < 0) return;
  const u32 slot = reg_slot_at(u32(i));
  // Deactivation comes before the slot is cleared because it looks the slot up by key and still
  // needs its object and pad. It also lowers the active count, separately from the registered
  // count below.
  if (reg_slot_active(slot)) registry_deactivate(c, s32(mem_load32(object + CONTROLLED_KEY)));
  reg_add_to(REGISTRY_COUNT, -1);
  registry_slot_clear(c, slot);
}
GUEST_FUNCTION(registry_unregister, 0x15fd60)

// The slot keeps its key, pad and activity; only the object and its camera attachment change.
void registry_replace_object(GuestContext& c, u32 object, u32 replacement) {
  const s32 i = registry_index_of_object(c, object);
  if (i < 0) return;
  // The order matters: the old object is detached while it is still the registered one, and the
  // attach needs the replacement in the slot, since it looks the slot up by object.
  registry_detach_camera_target(c, object);
  mem_store32(reg_slot_at(u32(i)) + RSLOTREC_OBJECT, replacement);
  // The check is on, so a replacement that isn't the lead may fail the join test. It then stays
  // registered and active but is not a camera target; the result is dropped.
  registry_attach_camera_target(c, replacement, 1);
}
GUEST_FUNCTION(registry_replace_object, 0x15fdd0)

void registry_replace_if_kind(GuestContext& c, u32 object, u32 replacement) {
  if (registry_is_kind_of_36f088(c, object) != 0 && registry_is_kind_of_36f088(c, replacement) != 0)
    registry_replace_object(c, object, replacement);
}
GUEST_FUNCTION(registry_replace_if_kind, 0x160a20)

u32 registry_activate(GuestContext& c, s32 key, s32 pad) {
  const s32 i = registry_index_of_key(c, key);
  if (i < 0) return 0;
  const u32 slot = reg_slot_at(u32(i));
  // Refusing a second activation keeps the active count at one per slot. The caller sees 0, and
  // the pad given here is not stored.
  if (reg_slot_active(slot)) return 0;
  // Flag and pad are written before the attach because the attach ignores inactive slots and reads
  // the pad of the lead object.
  mem_store8(slot + RSLOTREC_ACTIVE, 1);
  mem_store32(slot + RSLOTREC_PAD, u32(pad));
  reg_add_to(REGISTRY_ACTIVE_COUNT_WORD, 1);
  // Attaches without the join test, so an activated object becomes a target wherever it stands.
  registry_attach_camera_target(c, reg_slot_object(slot), 0);
  reg_set_game_state_pad(c, key, pad);
  if (key != 0) {
    // Activation passes 0 for this key's pad and deactivation passes 1, so the two calls must stay
    // paired on the same pad number.
    pad_set_enabled(c, REG_PAD_DEVICE, pad, 0u);
    notifylist_call_slot_on(c);
  }
  reg_note_lowest_active_key(c);
  return 1;
}
GUEST_FUNCTION(registry_activate, 0x160220)

// Key 0's object stays a camera target.
u32 registry_deactivate(GuestContext& c, s32 key) {
  const s32 i = registry_index_of_key(c, key);
  if (i < 0) return 0;
  const u32 slot = reg_slot_at(u32(i));
  // An inactive slot is left alone, so repeated calls can't lower the active count twice.
  if (!reg_slot_active(slot)) return 0;
  if (key != 0) {
    const u32 object = reg_slot_object(slot);
    // Taken before the slot's pad word is reset to -1 below, since the enable call needs the real
    // pad number.
    const s32 pad = reg_slot_pad(slot);
    registry_detach_camera_target(c, object);
    pad_set_enabled(c, REG_PAD_DEVICE, pad, 1u);
    // The drop handling runs just for an object that leaves with health above 0; at 0 or below it
    // is skipped.
    if (s32(mem_load32(object + REG_LOBJ_HEALTH)) > 0)
      game_play_on_player_drop(c, mem_load32(REG_GAME_OBJECT) + REG_GAME_OBJECT_LEAVE_PART);
    notifylist_call_slot_off(c);
  }
  mem_store8(slot + RSLOTREC_ACTIVE, 0);
  // The slot forgets the pad but the game state does not, so an object registered later under this
  // key is activated on the same pad again.
  mem_store32(slot + RSLOTREC_PAD, u32(-1));
  reg_add_to(REGISTRY_ACTIVE_COUNT_WORD, -1);
  // Runs after the flag is cleared: if both keys were active and key 0 leaves, the profile now
  // gets 1.
  reg_note_lowest_active_key(c);
  return 1;
}
GUEST_FUNCTION(registry_deactivate, 0x160340)

// A pad that the other key holds is swapped with this key's former pad.
u32 registry_assign_pad(GuestContext& c, s32 key, s32 pad) {
  if (pad < 0 || (key != 0 && key != 1)) return 0;
  const s32 other = key == 0 ? 1 : 0;
  // The swap must precede the overwrite, while this key's old pad can still be read. With key 0 on
  // pad 0 and key 1 on pad 1, giving pad 1 to key 0 moves key 1 to pad 0.
  if (reg_game_state_pad(c, other) == pad)
    reg_set_game_state_pad(c, other, reg_game_state_pad(c, key));
  reg_set_game_state_pad(c, key, pad);
  // The slots are refreshed from the game state for both keys, since the swap may have changed
  // either. A key without a slot keeps its pad in the game state alone.
  for (s32 k : {key, other}) {
    const s32 i = registry_index_of_key(c, k);
    if (i >= 0) mem_store32(reg_slot_at(u32(i)) + RSLOTREC_PAD, u32(reg_game_state_pad(c, k)));
  }
  return 1;
}
GUEST_FUNCTION(registry_assign_pad, 0x1604b0)

// ---- the camera ----

u32 registry_attach_camera_target(GuestContext& c, u32 object, u32 check) {
  const s32 i = registry_index_of_object(c, object);
  // Nothing to attach counts as success; 0 is kept for an object that the join test turned away.
  if (i < 0 || !reg_slot_active(reg_slot_at(u32(i)))) return 1;
  const u32 set = reg_camera();
  const u32 lead = registry_first_active_object(c);
  if (lead == 0 || lead == object) {
    // The lead object needs no join test: its pad becomes the camera's subject, and it is then
    // added as a target like any other.
    const u32 pad_slot = pad_get_slot(c, REG_PAD_DEVICE, 0u, reg_slot_pad(reg_slot_at(u32(i))));
    if (set != 0) ctrl_set_subject(c, set, pad_slot);
  } else if (check != 0 && registry_join_test(c, object) == 0) {
    // Leaves before any change, so a refused object's collision volume and the camera's target
    // list stay as they were.
    return 0;
  }
  GuestFrame frame(c, 16);
  const u32 offset = frame.at(0);
  // x, y and the fourth word stay 0; the definition below supplies at most the z offset.
  for (u32 k = 0; k < 16; k += 4) mem_store32(offset + k, 0);
  f32 a = 0.0f, b = 0.0f;
  const u32 def = mem_load32(object + REG_LOBJ_DEFINITION);
  if (def != 0) {
    // Both target values are halved before they are passed on, so 3.0 in the definition reaches
    // the camera as 1.5. Without a definition they stay 0.
    a = fpu_div(mem_loadf(def + REG_DEF_TARGET_A), 2.0f);
    b = fpu_div(mem_loadf(def + REG_DEF_TARGET_B), 2.0f);
    mem_store32(offset + 8, mem_load32(def + REG_DEF_OFFSET_Z));
  }
  if (set != 0) ctrl_target_add(c, set, object, offset, 1u, a, b);
  const u32 volume = mem_load32(object + REG_LOBJ_VOLUME);
  // The volume gets 0 on attach and 1 on detach, and an object without a volume skips the step.
  // This happens even when there is no camera set.
  if (volume != 0) rec_comp2_init(c, volume, 0);
  return 1;
}
GUEST_FUNCTION(registry_attach_camera_target, 0x1605d0)

// Without a camera nothing is in view: only the lead's own position joins.
u32 registry_join_test(GuestContext& c, u32 object) {
  // With nobody active there is no lead to be near, so the object may join.
  const u32 lead = registry_first_active_object(c);
  if (lead == 0) return 1;
  const u32 p = object + REG_OBJ_POSITION, l = lead + REG_OBJ_POSITION;
  const f32 dx = fpu_sub(reg_coord(p, 0), reg_coord(l, 0)),
            dy = fpu_sub(reg_coord(p, 1), reg_coord(l, 1));
  const f32 dz = fpu_sub(reg_coord(p, 2), reg_coord(l, 2));
  if (dx == 0.0f && dy == 0.0f && dz == 0.0f) return 1;
  const u32 set = reg_camera();
  if (set == 0) return 0;
  // The tested sphere is centred on the object, so one whose position lies slightly outside the
  // view can still pass.
  if (view_test_sphere(c, set + REG_CAMERA_FRUSTUM, p, REG_JOIN_VIEW_RADIUS) == 0) return 0;
  // Unlike registry_nearest_object, this distance counts z, so an object straight above the lead
  // can be too far away.
  const f32 d = fpu_sqrt(fpu_add(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)), fpu_mul(dz, dz)));
  // The limit itself is included: with a limit of 200, an object exactly 200 away goes on to the
  // visibility query.
  if (!(registry_float_by_flag(c) >= d)) return 0;

  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  // The whole query is zeroed because stack memory holds old data; the hit word in particular has
  // to start at 0 for the result below.
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(q + k, 0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(q + CQ_START + k, mem_load32(p + k));
  camera_get_vec(c, q + CQ_END, set);
  // The direction is the full difference from object to camera, not a unit vector, so start plus
  // direction gives the end point.
  for (u32 k = 0; k < 3; ++k)
    mem_storef(q + CQ_DIR + 4 * k,
               fpu_sub(reg_coord(q + CQ_END, k), reg_coord(q + CQ_START, k)));
  mem_store32(q + CQ_RADIUS, 0);
  mem_store32(q + CQ_EXCLUDE_A, 0);
  mem_store32(q + CQ_EXCLUDE_B, 0);
  mem_store32(q + CQ_BODY_EXCLUDE, 0);
  mem_store32(q + CQ_TRI_EXCLUDE, REG_JOIN_MASK);
  // All bits are set, so the include mask rules out no triangle and the exclude mask above does
  // the selecting.
  mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
  mem_store32(q + CQ_RADIUS_SQ, 0);
  coll_query_segment(c, q);
  // A hit means that geometry stands between the object and the camera, so the object may join
  // just when the segment is clear.
  return mem_load32(q + CQ_HIT) == 0 ? 1 : 0;
}
GUEST_FUNCTION(registry_join_test, 0x160750)

u32 registry_detach_camera_target(GuestContext& c, u32 object) {
  // Works by object alone and does not look at the slot, so it can run before or after the
  // registry entry changes. The result is 1 in every case.
  const u32 set = reg_camera();
  if (set != 0) ctrl_target_release(c, set, object);
  const u32 volume = mem_load32(object + REG_LOBJ_VOLUME);
  if (volume != 0) rec_comp2_init(c, volume, 1);
  return 1;
}
GUEST_FUNCTION(registry_detach_camera_target, 0x1608b0)

// ---- per-key statistics ----

void registry_on_kind_event(GuestContext& c, u32 object) {
  if (registry_is_kind_of_36f088(c, object) == 0) return;
  // The entry is 0 when the profile has no current one, and the event then goes uncounted.
  const u32 entry = reg_profile_entry(c);
  if (entry != 0)
    pentry_inc_i16(c, entry, s32(mem_load32(object + CONTROLLED_KEY)));
}
GUEST_FUNCTION(registry_on_kind_event, 0x160050)

void registry_on_kind_amount(GuestContext& c, u32 object, f32 amount) {
  // Objects of other classes are filtered out before their key field is read, since that field has
  // a meaning just for controlled objects.
  if (registry_is_kind_of_36f088(c, object) == 0) return;
  const u32 entry = reg_profile_entry(c);
  if (entry != 0)
    pentry_add_f32(c, entry, s32(mem_load32(object + CONTROLLED_KEY)), amount);
}
GUEST_FUNCTION(registry_on_kind_amount, 0x1600a0)

}  // namespace guest
