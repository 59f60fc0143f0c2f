// The perception step of a large object: the behaviour set embedded at +1724 turns what the
// object perceives each frame into event codes for its state machine (the object's operation
// +216): alert and target relations, up to four world probes, the model's state 15 and, for
// objects that are not active players, the neighbours on each side; and the drawing of an
// attached part.
#pragma once
#include "runtime/core/guest.h"
#include "runtime/core/owned_memory.h"

namespace guest {

// ---- BehaviourSet (at LargeObject +1724) ----
constexpr u32 BSET_RECORDS = 0, BSET_OWNER = 4, BSET_ENABLE = 8, BSET_SCAN_TIMER = 12;
constexpr u32 BSET_SIDE_FLAGS = 16, BSET_BEHAVIOURS = 4;
// BehaviourRecord: a 176-byte collision query the probe fills.
constexpr u32 BREC_START = 0, BREC_END = 16, BREC_OFFSET = 32, BREC_RADIUS = 48, BREC_SPAN = 56;
constexpr u32 BREC_MASK = 76, BREC_WORD80 = 80, BREC_DIRECTION = 112, BREC_RESULT = 144;
constexpr u32 BREC_HIT = 148;
// A behaviour handler object (its table at +0, run operation +8) and the probe handler's fields.
constexpr u32 BHANDLER_SLOT_RUN = 8;
constexpr u32 BPROBE_EVENT = 4, BPROBE_ALONG_VELOCITY = 8, BPROBE_NO_OFFSET = 9, BPROBE_SHORT = 10;

// ---- Game data ----
// The probe handlers' class: the game's four handler records hold this table of operations at +0
// (its static initialiser writes them), and its run operation, the word its slot +8 holds, is
// behaviour_probe_run. The game's table of the four handler objects by index lies at no known
// place: the run-time builds one in its own memory the first time the step runs
// (owned::BEHAVIOUR_HANDLERS: a word set once built, the four pointers, then four probe handler
// objects of 16 bytes of the game's class), each probe handler from the engine configuration's
// variable of its index, four integers: its event code and its along-velocity, no-offset and
// short flags (0 or 1). An index without its variable, or every index while the class's run
// operation is no translated function, holds no handler: the behaviour runs nothing (one line).
// The longest time between neighbour scans is not located either (taken as 0: every frame
// scans; said once).
constexpr u32 LOBJ_PROBE_CLASS = 0x393ea8;
constexpr u32 BHANDLERS_BUILT = owned::BEHAVIOUR_HANDLERS, BHANDLERS_TABLE = owned::BEHAVIOUR_HANDLERS + 4;
constexpr u32 BHANDLERS_OBJECTS = owned::BEHAVIOUR_HANDLERS + 32, BHANDLER_OBJECT_BYTES = 16;
inline constexpr const char* LOBJ_PROBE_VARS[BSET_BEHAVIOURS] = {"perception_probe_0", "perception_probe_1",
                                                                 "perception_probe_2", "perception_probe_3"};
// The class whose targets raise event 87, and the zone lookup the alert keeps in +2316.
constexpr u32 LOBJ_VARIANT_CLASS = 0x3897f8;

// ---- Event codes posted to the owner ----
constexpr u32 LOEV_PERCEIVING = 23, LOEV_RANGE_196 = 61, LOEV_RANGE_200 = 62, LOEV_RANGE_192 = 63;
constexpr u32 LOEV_CLOSE = 64, LOEV_ALERT = 65, LOEV_BEHIND_TARGET = 66, LOEV_BESIDE_TARGET = 67;
constexpr u32 LOEV_TARGET_X_SIDE = 68, LOEV_TARGET_REAR_HALF = 69, LOEV_FRONT_CONE = 78;
constexpr u32 LOEV_SIDE_PAIR = 79, LOEV_KIND_2 = 80, LOEV_FLAG_BIT5 = 81, LOEV_TARGET_QUERY = 82;
constexpr u32 LOEV_KIND_1 = 83, LOEV_SIDE_RIGHT = 84, LOEV_SIDE_LEFT = 85, LOEV_REAR_CONE = 86;
constexpr u32 LOEV_VARIANT = 87, LOEV_DEF_FLAG = 156, LOEV_PROBE_FLAGGED = 233;
constexpr u32 LOEV_MODEL_STATE = 244, LOEV_NEIGHBOUR_FIRST = 269;

// ---- Drawing of an attached part (LAP_*): the owner-side component it copies from ----
constexpr u32 LAPDRAW_COMPONENT_KEY = 2, LAPDRAW_COLOUR = 32, LAPDRAW_SCALE_A = 56;
constexpr u32 LAPDRAW_SCALE_B = 60, LAPDRAW_BYTES = 68;
constexpr u32 LAPDRAW_ITEM_COLOUR = 80, LAPDRAW_ITEM_BYTES = 124, LAPDRAW_ITEM_SCALE = 160;

// ---- Operations ----
void lobj_part_draw(GuestContext& c, u32 part, u32 type, u32 word, u32 flags, u32 vec);
void lobj_behaviours_update(GuestContext& c, u32 set, f32 dt);
void lobj_behaviours_run(GuestContext& c, u32 set);
void lobj_parts_clear148(GuestContext& c, u32 set);
void behaviour_probe_run(GuestContext& c, u32 handler, u32 owner, u32 record);
void lobj_alert_update(GuestContext& c, u32 set, f32 dt);
void lobj_target_relation_events(GuestContext& c, u32 set, u32 def, u32 target);
void lobj_neighbour_scan(GuestContext& c, u32 set, f32 dt);

}  // namespace guest
