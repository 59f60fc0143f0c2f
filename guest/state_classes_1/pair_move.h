// The pair-move and avoid-turn states: objects coupled to a partner LargeObject that their model
// object names. The partner's fields on the model object (`PAIRM_*`), the pair definition
// (`PAIRDEF_*`) and the two classes' per-state data (`PAIRMV_*`, `AVTURN_*`).
#pragma once
#include "runtime/core/guest.h"

namespace guest {
namespace state_classes_1 {

// The model object's pair fields: the move vector from A to B, the value its operation +48 gets
// on entry, the partner, whether the partner must be in the spawn table, the mode, the definition.
constexpr u32 PAIRM_POINT_A = 2144, PAIRM_POINT_B = 2160, PAIRM_VALUE48 = 2176;
constexpr u32 PAIRM_PARTNER = 2180, PAIRM_SPAWN_CHECK = 2184, PAIRM_MODE = 2185;
constexpr u32 PAIRM_DEF = 2188;
// PairDef: event codes raised every frame, the move window, the partner's health threshold, the
// turn rate in degrees per second.
constexpr u32 PAIRDEF_EVENTS = 180, PAIRDEF_EVENT_COUNT = 212, PAIRDEF_EVENT_ROOM = 8;
constexpr u32 PAIRDEF_WINDOW_START = 304, PAIRDEF_WINDOW_END = 308, PAIRDEF_HEALTH = 312;
constexpr u32 PAIRDEF_TURN_RATE = 316;

// PairMoveData: the part of the move vector applied, the time since entry (-1: no move).
constexpr u32 PAIRMV_APPLIED = 16, PAIRMV_TIME = 32;
// AvoidTurnData.
constexpr u32 AVTURN_OBSTACLE = 16, AVTURN_POSITION = 32, AVTURN_RATE = 48, AVTURN_COUNT = 52;
constexpr u32 AVTURN_DELTA = 56, AVTURN_HEADING = 60, AVTURN_TARGET = 64, AVTURN_FLAG = 68;
constexpr u32 AVTURN_PROBED = 69, AVTURN_FOUND = 70;

// Object fields: the flag byte +493 (bit 3 steer, bit 4 linked), the countdown and the heading
// offset of the input, the part object inside the ScriptType20 component.
constexpr u32 LOBJ_PAIR_FLAGS = 493, LOBJ_PAIR_COUNTDOWN = 2236, LOBJ_INPUT_OFFSET = 2240;
constexpr u8 PAIR_F493_STEER = 0x08, PAIR_F493_LINKED = 0x10, PAIR_F493_ENTRY_SET = 0x70;
constexpr u32 PAIR_COMPONENT_PART = 44, PAIR_PART_OP_A = 24, PAIR_PART_OP_B = 28;
constexpr u32 PAIR_LOBJ_OP_228 = 228, PAIR_MODEL_OP_48 = 48, PAIR_MODEL_OP_68 = 68;
constexpr u32 PAIR_STATE_PAIRED = 26;

constexpr u32 PAIR_EV_LINKED = 162, PAIR_EV_LINKED_MODE = 163, PAIR_EV_PARTNER_DOWN = 181;
constexpr u32 PAIR_EV_PARTNER_WEAK = 182, PAIR_EV_COUNTDOWN = 183;

// Game data: the texts of the lookup and the script events, the probe length, the identity.
constexpr u32 PAIR_LOOKUP_NAME = 0x3891f0, PAIR_EVENT_MODE = 0x389208, PAIR_EVENT_PLAIN = 0x389220;
constexpr u32 AVTURN_PROBE_LENGTH = 0x399398, AVTURN_IDENTITY = 0x389238;
constexpr f32 PAIR_LOOKUP_A = 20.0f, PAIR_LOOKUP_B = 5.0f;
constexpr u32 AVTURN_PROBE_MASK = 0x0b00;

}  // namespace state_classes_1

s32 pairmv_enter(GuestContext& c, u32 handler, u32 runner);
s32 pairmv_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 pairmv_leave(GuestContext& c, u32 handler, u32 runner);
s32 avturn_enter(GuestContext& c, u32 handler, u32 runner);
s32 avturn_steer(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 avturn_move(GuestContext& c, u32 handler, u32 runner, f32 dt);
void avturn_probe(GuestContext& c, u32 handler, u32 runner);
void avturn_probe_dir(GuestContext& c, u32 handler, u32 runner, f32 degrees, f32 length);
u32 avturn_read_params(GuestContext& c, u32 data, u32 state);
u32 avturn_class_id(GuestContext& c);

}  // namespace guest
